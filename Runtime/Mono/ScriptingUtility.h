#pragma once
// The thin layer through which the engine talks to the scripting runtime:
// queries on classes, fields and methods, managed objects, strings, arrays,
// GC handles, thread attachment, and raising managed exceptions.
#include <cstdarg>
#include <cstring>
#include <vector>

#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"

// A managed method with whether it takes an instance. Copied freely.
struct ScriptingMethod
{
    MonoMethod* method = nullptr;
    bool isInstance = false;
    // The method's code address for a direct call (see PrepareDirectCall);
    // null when calls go through the runtime's invoke.
    void* directCall = nullptr;
    // Set when directCall is a method answering a bool (PrepareDirectBoolCall).
    bool directAnswersBool = false;

    bool IsNull() const { return method == nullptr; }
    explicit operator bool() const { return method != nullptr; }
    bool operator==(const ScriptingMethod& o) const { return method == o.method; }
    bool operator!=(const ScriptingMethod& o) const { return method != o.method; }
};
extern const ScriptingMethod kNullScriptingMethod;

// Method search options.
enum ScriptingMethodSearchFlags
{
    kSearchInstanceOnly = 1,
    kSearchStaticOnly = 2,
    kSearchNoParameters = 4,
    kSearchDontUseBaseClasses = 8
};

// --- Managed engine objects ---------------------------------------------------
// The instance ID and native pointer fields of the managed engine object class
// are found by name once the engine assembly is loaded; until then the
// accessors answer 0/null and the setters do nothing.
void SetEngineObjectClass(MonoClass* objectClass);
bool HasEngineObjectLayout();
int GetInstanceIDFromManaged(MonoObject* object);
void SetInstanceIDOfManaged(MonoObject* object, int instanceID);
namespace scripting_detail
{
// Offset of the native pointer field in managed engine objects, -1 unknown.
extern int g_CachedPtrOffset;
} // namespace scripting_detail
// Inline: every per-frame script call asks it.
inline void* GetCachedPtrFromManaged(MonoObject* object)
{
    const int offset = scripting_detail::g_CachedPtrOffset;
    if (object == nullptr || offset < 0)
        return nullptr;
    void* native;
    std::memcpy(&native, reinterpret_cast<char*>(object) + offset, sizeof(native));
    return native;
}
void SetCachedPtrOfManaged(MonoObject* object, void* native);
inline MonoObject* NoManagedObject()
{
    return nullptr;
}

// --- Strings --------------------------------------------------------------------
EngineString ManagedStringToUtf8(MonoString* string);
// Never null: invalid or null text gives the empty managed string.
MonoString* NewManagedString(const char* utf8);
MonoString* NewManagedString(std::string_view utf8);
MonoString* NewManagedStringFromUtf16(const mono_unichar2* utf16);
MonoString* NewManagedStringWithLength(const char* utf8, int byteLength);

// --- Arrays ---------------------------------------------------------------------
int ManagedArrayLength(MonoArray* array);
void* ManagedArrayElementAddress(MonoArray* array, int index, int elementSize);
MonoObject** ManagedArrayElementSlot(MonoArray* array, int index);
MonoObject* GetManagedArrayElementRef(MonoArray* array, int index);
void SetManagedArrayElementRef(MonoArray* array, int index, MonoObject* object);
MonoArray* NewManagedArray(MonoClass* elementClass, int elementSize, int count);
MonoArray* NewManagedArray2D(int length0, int length1, MonoClass* elementClass);
MonoArray* NewManagedArray3D(int length0, int length1, int length2, MonoClass* elementClass);
MonoClass* GetArrayClass(MonoClass* elementClass, int rank);
int ArrayClassElementSize(MonoClass* arrayClass);
int ManagedArrayElementSize(MonoClass* elementClass);

// --- Classes and types ------------------------------------------------------------
const char* GetManagedClassName(MonoClass* klass);
const char* GetManagedClassNamespace(MonoClass* klass);
MonoImage* GetManagedClassImage(MonoClass* klass);
const char* GetManagedClassImageName(MonoClass* klass);
MonoClass* GetManagedParentClass(MonoClass* klass);
UInt32 GetManagedClassFlags(MonoClass* klass);
bool IsSubclassOf(MonoClass* klass, MonoClass* parent);
bool IsEnumClass(MonoClass* klass);
bool IsValueTypeClass(MonoClass* klass);
bool IsAbstractClass(MonoClass* klass);
bool IsInterfaceOrGenericParameter(MonoClass* klass);
bool IsGenericScriptClass(MonoClass* klass);
MonoType* GetEnumBaseType(MonoClass* klass);
MonoType* GetManagedClassType(MonoClass* klass);
int GetManagedTypeCode(MonoType* type);
MonoClass* GetTypeClass(MonoType* type);
MonoClass* ClassFromType(MonoType* type);
EngineString GetTypeName(MonoType* type);
int GetManagedClassInstanceSize(MonoClass* klass);
MonoImage* GetCoreLibraryImage();
MonoClass* FindClassInImage(MonoImage* image, const char* nameSpace, const char* name);
MonoReflectionType* SystemTypeOfClass(MonoClass* klass);
MonoClass* ClassFromSystemType(MonoReflectionType* type);
inline MonoClass* ScriptingClassFromSystemType(MonoReflectionType* type)
{
    return ClassFromSystemType(type);
}
bool ClassHasAttribute(MonoClass* klass, MonoClass* attributeClass);
bool FieldHasAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass);
bool MethodHasAttribute(MonoMethod* method, MonoClass* attributeClass);

// --- Fields -----------------------------------------------------------------------
void CollectManagedFields(MonoClass* klass, std::vector<MonoClassField*>& out);
MonoClassField* GetFieldByName(MonoClass* klass, const char* name);
const char* GetFieldName(MonoClassField* field);
MonoType* GetFieldType(MonoClassField* field);
UInt32 GetFieldFlags(MonoClassField* field);
MonoClass* GetFieldParent(MonoClassField* field);
int GetFieldOffset(MonoClassField* field);
MonoClass* GetFieldClass(MonoClassField* field);
inline bool IsPublicFieldFlags(UInt32 flags)
{
    return (flags & 0xF) == 6;
}
bool IsCoreLibraryList(MonoClass* klass);
// The items array field of a core-library List`1, found by name ("_items").
MonoClassField* GetListItemsField(MonoClass* klass);
// Its element count field ("_size").
MonoClassField* GetListSizeField(MonoClass* klass);

// --- Methods and invocation -----------------------------------------------------
ScriptingMethod MakeScriptingMethod(MonoMethod* method);
// Gives a per-frame message (an instance method of a class that takes and
// returns nothing) its direct call, made once per method; others are left
// to the runtime's invoke.
void PrepareDirectCall(ScriptingMethod& method);
// The same for an instance method without parameters answering a bool (a
// coroutine's MoveNext), called by ScriptingInvocationNoArgs::InvokeBool.
// Addresses are kept per method until the scripts are reloaded.
void PrepareDirectBoolCall(ScriptingMethod& method);
inline bool IsInstanceScriptingMethod(const ScriptingMethod& m)
{
    return m.isInstance;
}
const char* GetMethodName(MonoMethod* method);
int GetMethodParamCount(MonoMethod* method);
MonoType* GetMethodReturnType(MonoMethod* method);
MonoType* GetMethodParamType(MonoMethod* method, int index);
MonoClass* GetMethodClass(MonoMethod* method);
bool IsGenericMethodDefinition(MonoMethod* method);
// Own methods of a class (not inherited ones) in declaration order.
void CollectManagedMethods(MonoClass* klass, std::vector<ScriptingMethod>& out);
ScriptingMethod FindMethodInClass(MonoClass* klass, const char* name, int parameterCount = -1, int options = 0);
// The class and then its parents, nearest first, unless kSearchDontUseBaseClasses.
ScriptingMethod FindMethodInClassHierarchy(MonoClass* klass, const char* name, int options = 0);
ScriptingMethod ResolveVirtualMethod(MonoObject* object, const ScriptingMethod& method);
MonoObject* InvokeManagedMethod(MonoMethod* method, MonoObject* object, void** arguments, MonoObject** exception);
void FindAndInvokeDefaultConstructor(MonoObject* object, MonoObject** exception);
void RunDefaultConstructor(MonoObject* object);
void InitManagedObject(MonoObject* object);

// --- Objects, handles, threads -------------------------------------------------
MonoObject* NewManagedObject(MonoClass* klass);
MonoClass* GetClassOfManagedObject(MonoObject* object);
MonoObject* BoxValue(MonoClass* klass, void* value);
void* UnboxValue(MonoObject* object);
// A pinned handle keeps the object at its address; a weak one follows it.
ScriptingGCHandle NewGCHandle(MonoObject* object, bool pinned = true);
ScriptingGCHandle NewWeakGCHandle(MonoObject* object);
void FreeGCHandle(ScriptingGCHandle handle);
MonoObject* GetGCHandleTarget(ScriptingGCHandle handle);
MonoDomain* GetCurrentDomain();
MonoThread* AttachThread(MonoDomain* domain);
void DetachThread(MonoThread* thread);
bool IsCurrentThreadAttached();
bool IsBoxedTrue(MonoObject* object);

// --- Raising managed exceptions ---------------------------------------------------
// Raising works only inside an internal-call body run through
// ScriptingInternalCall (ScriptingRaise.h): the native frames unwind with their
// destructors, and the exception is thrown when the call returns to managed code.
// Messages are printf-formatted into 5120 bytes (longer ones are cut).
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* name, const char* format, ...)
    KAVRA_PRINTF_FORMAT(3, 4);
[[noreturn]] void RaiseSystemException(const char* name, const char* format, ...) KAVRA_PRINTF_FORMAT(2, 3);
[[noreturn]] void RaiseKavraException(const char* format, ...) KAVRA_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseIndexOutOfRangeFormatted(const char* format, ...) KAVRA_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseNullReferenceFormatted(const char* format, ...) KAVRA_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseArgumentError(const char* format, ...) KAVRA_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseSecurityError(const char* format, ...) KAVRA_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseNullReference();
[[noreturn]] void RaiseIndexOutOfRange();
// Throws an already built managed exception.
[[noreturn]] void RaiseManagedExceptionObject(MonoException* exception);

template<class T>
inline T* CheckNotNullOrRaise(T* pointer)
{
    if (pointer == nullptr)
        RaiseManagedException("System", "NullReferenceException", "%s", "(null)");
    return pointer;
}

// "Unsupported enum type '%s' used for field '%s' in class '%s'".
EngineString FormatUnsupportedEnumMessage(MonoClassField* field);

// The image the first engine assembly was loaded from, for RaiseKavraException.
void SetEngineAssemblyImage(MonoImage* image);
MonoImage* GetEngineAssemblyImage();
