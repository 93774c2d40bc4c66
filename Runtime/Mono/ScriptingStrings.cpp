/*
 * Turns managed UTF-16 strings into engine UTF-8 strings: short ASCII text through a stack buffer,
 * the rest through the runtime's converter, whose allocation is freed here.
 */
#include "Runtime/Mono/ScriptingStrings.h"

bool IsAsciiUtf16(const mono_unichar2* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
    }
    return true;
}

bool CopyAsciiUtf16(char* destination, const mono_unichar2* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        destination[i] = char(units[i]);
    }
    return true;
}

EngineString ScriptingStringToCpp(MonoString* string)
{
    if (string == nullptr)
        return EngineString();
    int length = mono_string_length(string);
    if (length == 0)
        return EngineString();

    // A unit of 128 or more may leave the buffer partly filled; it is then ignored and the runtime
    // converts the whole string from its start.
    const int kStackCopy = 256;
    if (length <= kStackCopy)
    {
        char buffer[kStackCopy];
        if (CopyAsciiUtf16(buffer, mono_string_chars(string), size_t(length)))
            return EngineString(buffer, size_t(length));
    }

    MonoError error;
    char* utf8 = mono_string_to_utf8_checked(string, &error);
    if (!mono_error_ok(&error))
    {
        // The error owns memory and must be cleaned up; the caller sees only an empty string.
        mono_error_cleanup(&error);
        return EngineString();
    }
    EngineString result(utf8 ? utf8 : "");
    mono_free(utf8);
    return result;
}

int GetScriptingStringLength(MonoString* string)
{
    return string ? mono_string_length(string) : 0;
}
