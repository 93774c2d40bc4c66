#pragma once
// Managed strings to engine strings, as the internal-call bodies take them.
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/foundation/StringUtils.h"

// UTF-8 text of a managed string; null gives the empty string. Short ASCII
// strings (up to 256 code units) are copied without asking the runtime.
EngineString ScriptingStringToCpp(MonoString* string);
inline EngineString ScriptingStringToCpp(MonoString* const* stringRef)
{
    return ScriptingStringToCpp(stringRef ? *stringRef : nullptr);
}

// The conversion of string arguments of the bindings (the same conversion).
inline EngineString BindingStringToCpp(MonoString* string)
{
    return ScriptingStringToCpp(string);
}

inline bool IsNullScriptingObject(const MonoObject* object)
{
    return object == nullptr;
}
template<class T>
inline bool IsNullScriptingObject(T* const* reference)
{
    return reference == nullptr || *reference == nullptr;
}

// Number of UTF-16 code units; 0 for null.
int GetScriptingStringLength(MonoString* string);

// True when every unit is below 128 (true for an empty run).
bool IsAsciiUtf16(const mono_unichar2* units, size_t count);
// Copies units to bytes; stops with false at the first unit of 128 or more.
bool CopyAsciiUtf16(char* destination, const mono_unichar2* units, size_t count);
