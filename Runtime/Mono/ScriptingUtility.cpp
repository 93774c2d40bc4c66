/*
 * Gives the engine its access to the Mono runtime: the two native fields of managed engine
 * objects, strings, arrays, reflection, method calls, GC handles and raising exceptions.
 * SetEngineObjectClass has to run before the instance ID and native pointer accessors have any
 * effect, since they work from the offsets it stores. Method lookups end in MakeScriptingMethod,
 * which pairs a method with its instance flag; PrepareDirectCall or PrepareDirectBoolCall can then
 * add a code address to the result. The raise functions throw ScriptingPendingException instead of
 * returning, so code after them does not run.
 */
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/foundation/LogReport.h"

// Exported by the runtime but missing from its public headers.
extern "C" void* mono_thread_internal_current(void);
extern "C" void* mono_method_get_generic_container(MonoMethod* method);

// The "not found" answer of the lookups; callers test its method field for null.
const ScriptingMethod kNullScriptingMethod = {};

namespace
{
// Byte offset from the start of the managed object, or -1 while the layout is unknown.
int s_InstanceIDOffset = -1;
MonoImage* s_EngineImage = nullptr;
} // namespace

// Changes together with s_InstanceIDOffset: SetEngineObjectClass sets both or leaves both at -1.
int scripting_detail::g_CachedPtrOffset = -1;

// --- Managed engine objects ---------------------------------------------------

void SetEngineObjectClass(MonoClass* objectClass)
{
    // Both offsets are dropped first, so that a null class, or one lacking a field, does not leave
    // offsets of an earlier class in use.
    s_InstanceIDOffset = -1;
    scripting_detail::g_CachedPtrOffset = -1;
    if (objectClass == nullptr)
        return;
    MonoClassField* id = mono_class_get_field_from_name(objectClass, "instanceId");
    MonoClassField* ptr = mono_class_get_field_from_name(objectClass, "nativeHandle");
    // Both fields or neither: HasEngineObjectLayout tests the ID offset alone and answers for the
    // pair.
    if (id && ptr)
    {
        s_InstanceIDOffset = int(mono_field_get_offset(id));
        scripting_detail::g_CachedPtrOffset = int(mono_field_get_offset(ptr));
    }
    else
    {
        ErrorString("The managed Object class has no instanceId or nativeHandle field.");
    }
}

bool HasEngineObjectLayout()
{
    return s_InstanceIDOffset >= 0;
}

// 0 stands for a null object and an unknown layout as well as for a stored ID of 0; a caller
// cannot tell these apart.
int GetInstanceIDFromManaged(MonoObject* object)
{
    if (object == nullptr || s_InstanceIDOffset < 0)
        return 0;
    int id;
    std::memcpy(&id, reinterpret_cast<char*>(object) + s_InstanceIDOffset, sizeof(id));
    return id;
}

void SetInstanceIDOfManaged(MonoObject* object, int instanceID)
{
    if (object == nullptr || s_InstanceIDOffset < 0)
        return;
    std::memcpy(reinterpret_cast<char*>(object) + s_InstanceIDOffset, &instanceID, sizeof(instanceID));
}

// The value is a native address, not a managed reference, so it is written as plain bytes without
// the write barrier that SetManagedArrayElementRef needs.
void SetCachedPtrOfManaged(MonoObject* object, void* native)
{
    if (object == nullptr || scripting_detail::g_CachedPtrOffset < 0)
        return;
    std::memcpy(reinterpret_cast<char*>(object) + scripting_detail::g_CachedPtrOffset, &native, sizeof(native));
}

// RaiseKavraException looks up its class in this image; while it is null, that raise falls back to
// System.Exception.
void SetEngineAssemblyImage(MonoImage* image)
{
    s_EngineImage = image;
}

MonoImage* GetEngineAssemblyImage()
{
    return s_EngineImage;
}

// --- Strings --------------------------------------------------------------------

EngineString ManagedStringToUtf8(MonoString* string)
{
    return ScriptingStringToCpp(string);
}

// Answers the empty string, not null, for null input, for text that fails the check and when the
// runtime makes no string.
MonoString* NewManagedString(const char* utf8)
{
    MonoDomain* domain = mono_domain_get();
    // The runtime replaces some invalid sequences instead of refusing them.
    if (utf8 == nullptr || !IsValidUtf8Text(utf8))
        return mono_string_empty(domain);
    MonoString* result = mono_string_new(domain, utf8);
    return result ? result : mono_string_empty(domain);
}

// For the five bytes a, b, zero, c, d, find gives 2 and only "ab" is converted. Without a zero
// byte find gives npos, and substr keeps the whole view. The copy also supplies the terminator
// that a view need not have.
MonoString* NewManagedString(std::string_view utf8)
{
    // The runtime stops at the first zero byte, as for C text.
    EngineString copy(utf8.substr(0, utf8.find('\0')));
    return NewManagedString(copy.c_str());
}

// The text must end in a zero unit, as the loop below has no other limit. The length counts UTF-16
// units, so a character outside the basic plane counts as two.
MonoString* NewManagedStringFromUtf16(const mono_unichar2* utf16)
{
    MonoDomain* domain = mono_domain_get();
    if (utf16 == nullptr)
        return mono_string_empty(domain);
    int32_t length = 0;
    while (utf16[length] != 0)
        ++length;
    MonoString* result = mono_string_new_utf16(domain, utf16, length);
    return result ? result : mono_string_empty(domain);
}

// byteLength counts bytes, not characters, and the text needs no terminator. The check covers
// exactly these bytes; if it fails, the result is empty rather than the part before the fault.
MonoString* NewManagedStringWithLength(const char* utf8, int byteLength)
{
    MonoDomain* domain = mono_domain_get();
    if (utf8 == nullptr || byteLength <= 0 || !IsValidUtf8Text(std::string_view(utf8, size_t(byteLength))))
        return mono_string_empty(domain);
    MonoString* result = mono_string_new_len(domain, utf8, unsigned(byteLength));
    return result ? result : mono_string_empty(domain);
}

// --- Arrays ---------------------------------------------------------------------

int ManagedArrayLength(MonoArray* array)
{
    return array ? int(mono_array_length(array)) : 0;
}

// Neither null nor the index is checked here. The address is index * elementSize bytes past the
// first element, so index 3 with size 12 gives byte 36; elementSize must therefore be the array's
// own stride.
void* ManagedArrayElementAddress(MonoArray* array, int index, int elementSize)
{
    return mono_array_addr_with_size(array, elementSize, uintptr_t(index));
}

// Only for arrays of references: the stride is one pointer, which would land inside or across
// elements of most value-type arrays.
MonoObject** ManagedArrayElementSlot(MonoArray* array, int index)
{
    return reinterpret_cast<MonoObject**>(mono_array_addr_with_size(array, int(sizeof(MonoObject*)), uintptr_t(index)));
}

namespace
{
// A reference slot outside the array is another object's header: refuse it
// rather than damage the heap.
bool IsReferenceIndexInside(MonoArray* array, int index)
{
    // A null array counts as length 0, so it is refused and logged in the same way as a bad index.
    const int length = ManagedArrayLength(array);
    if (array != nullptr && index >= 0 && index < length)
        return true;
    ErrorString(FormatString("A reference at index %d is outside the managed array of length %d.", index, length));
    return false;
}
} // namespace

// Null may mean an empty slot or a refused index; only the second is logged.
MonoObject* GetManagedArrayElementRef(MonoArray* array, int index)
{
    return IsReferenceIndexInside(array, index) ? *ManagedArrayElementSlot(array, index) : nullptr;
}

void SetManagedArrayElementRef(MonoArray* array, int index, MonoObject* object)
{
    if (!IsReferenceIndexInside(array, index))
        return;
    // Through the write barrier: the collector must see the new reference.
    mono_gc_wbarrier_set_arrayref(array, ManagedArrayElementSlot(array, index), object);
}

// Null when the native element is too large, so callers test the result before copying. A native
// record of 16 bytes is refused for a managed element of 12; one of 8 bytes passes, which means
// that a fitting size does not prove equal strides.
MonoArray* NewManagedArray(MonoClass* elementClass, int elementSize, int count)
{
    // Callers copy count * elementSize bytes in: a native record larger than
    // the managed element would write past the array.
    if (elementClass != nullptr && elementSize > mono_class_array_element_size(elementClass))
    {
        ErrorString(FormatString("An array of %s cannot hold native elements of %d bytes (the managed element has %d).",
                                 mono_class_get_name(elementClass), elementSize,
                                 mono_class_array_element_size(elementClass)));
        return nullptr;
    }
    // A negative count becomes 0. Cast directly, -1 would turn into the largest uintptr_t and ask
    // for an impossible array.
    return mono_array_new(mono_domain_get(), elementClass, uintptr_t(count < 0 ? 0 : count));
}

// Both lengths must be 0 or more, as they are cast to unsigned without the clamp of
// NewManagedArray. The null passed for the lower bounds makes each dimension start at index 0.
MonoArray* NewManagedArray2D(int length0, int length1, MonoClass* elementClass)
{
    uintptr_t lengths[2] = {uintptr_t(length0), uintptr_t(length1)};
    return mono_array_new_full(mono_domain_get(), mono_array_class_get(elementClass, 2), lengths, nullptr);
}

MonoArray* NewManagedArray3D(int length0, int length1, int length2, MonoClass* elementClass)
{
    uintptr_t lengths[3] = {uintptr_t(length0), uintptr_t(length1), uintptr_t(length2)};
    return mono_array_new_full(mono_domain_get(), mono_array_class_get(elementClass, 3), lengths, nullptr);
}

// Rank 1 gives the ordinary one-dimensional array class; higher ranks give the rectangular ones,
// not arrays of arrays.
MonoClass* GetArrayClass(MonoClass* elementClass, int rank)
{
    return mono_array_class_get(elementClass, uint32_t(rank));
}

// Expects the array class, whereas ManagedArrayElementSize expects the class of the element: for
// an int array pass int[] here and int there, and both answer 4.
int ArrayClassElementSize(MonoClass* arrayClass)
{
    return mono_array_element_size(arrayClass);
}

int ManagedArrayElementSize(MonoClass* elementClass)
{
    return mono_class_array_element_size(elementClass);
}

// --- Classes and types ------------------------------------------------------------

const char* GetManagedClassName(MonoClass* klass)
{
    return mono_class_get_name(klass);
}
const char* GetManagedClassNamespace(MonoClass* klass)
{
    return mono_class_get_namespace(klass);
}
MonoImage* GetManagedClassImage(MonoClass* klass)
{
    return mono_class_get_image(klass);
}
const char* GetManagedClassImageName(MonoClass* klass)
{
    return mono_image_get_name(mono_class_get_image(klass));
}
MonoClass* GetManagedParentClass(MonoClass* klass)
{
    return mono_class_get_parent(klass);
}
UInt32 GetManagedClassFlags(MonoClass* klass)
{
    return mono_class_get_flags(klass);
}

// A class counts as a subclass of itself. The last argument, true, makes interfaces count too, so
// a class also passes for an interface it implements.
bool IsSubclassOf(MonoClass* klass, MonoClass* parent)
{
    if (klass == nullptr || parent == nullptr)
        return false;
    return mono_class_is_subclass_of(klass, parent, true) != 0;
}

bool IsEnumClass(MonoClass* klass)
{
    return mono_class_is_enum(klass) != 0;
}
bool IsValueTypeClass(MonoClass* klass)
{
    return mono_class_is_valuetype(klass) != 0;
}
// Also true for interfaces and for C# static classes, since metadata marks both as abstract.
bool IsAbstractClass(MonoClass* klass)
{
    return (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0;
}

bool IsInterfaceOrGenericParameter(MonoClass* klass)
{
    if (mono_class_get_flags(klass) & MONO_TYPE_ATTR_INTERFACE)
        return true;
    // VAR is a type parameter of a class, MVAR one of a method. Neither names a concrete class
    // that could be instantiated.
    int code = mono_type_get_type(mono_class_get_type(klass));
    return code == MONO_TYPE_VAR || code == MONO_TYPE_MVAR;
}

bool IsGenericScriptClass(MonoClass* klass)
{
    // A constructed generic type, or a generic type definition (whose
    // metadata name carries the arity after a backquote).
    if (mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST)
        return true;
    // Reached by the open definition, whose name looks like List`1, where the digit is the number
    // of type parameters.
    const char* name = mono_class_get_name(klass);
    return name && std::strchr(name, '`') != nullptr;
}

MonoType* GetEnumBaseType(MonoClass* klass)
{
    return mono_class_enum_basetype(klass);
}
MonoType* GetManagedClassType(MonoClass* klass)
{
    return mono_class_get_type(klass);
}
int GetManagedTypeCode(MonoType* type)
{
    return mono_type_get_type(type);
}
MonoClass* GetTypeClass(MonoType* type)
{
    return mono_type_get_class(type);
}
MonoClass* ClassFromType(MonoType* type)
{
    return mono_class_from_mono_type(type);
}

// The runtime allocates the name for the caller, so it is copied into the result and then released
// with mono_free.
EngineString GetTypeName(MonoType* type)
{
    char* name = mono_type_get_name(type);
    EngineString result(name ? name : "");
    mono_free(name);
    return result;
}

int GetManagedClassInstanceSize(MonoClass* klass)
{
    // The class is initialised first because its size depends on its field layout. The size
    // includes the object header, for value types too.
    mono_class_init(klass);
    return mono_class_instance_size(klass);
}

MonoImage* GetCoreLibraryImage()
{
    return mono_get_corlib();
}

MonoClass* FindClassInImage(MonoImage* image, const char* nameSpace, const char* name)
{
    if (image == nullptr)
        return nullptr;
    return mono_class_from_name(image, nameSpace, name);
}

// The type object belongs to the current domain, so it should not be kept beyond that domain's
// life.
MonoReflectionType* SystemTypeOfClass(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    return mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
}

MonoClass* ClassFromSystemType(MonoReflectionType* type)
{
    if (type == nullptr)
        return nullptr;
    return mono_class_from_mono_type(mono_reflection_type_get_type(type));
}

// Takes over the attribute list and frees it, so a caller must not use the list afterwards. Null
// is the runtime's answer for an item without attributes.
static bool HasAttributeAndFree(MonoCustomAttrInfo* attributes, MonoClass* attributeClass)
{
    if (attributes == nullptr)
        return false;
    bool has = mono_custom_attrs_has_attr(attributes, attributeClass) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

bool ClassHasAttribute(MonoClass* klass, MonoClass* attributeClass)
{
    if (klass == nullptr || attributeClass == nullptr)
        return false;
    return HasAttributeAndFree(mono_custom_attrs_from_class(klass), attributeClass);
}

bool FieldHasAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass)
{
    if (klass == nullptr || field == nullptr || attributeClass == nullptr)
        return false;
    return HasAttributeAndFree(mono_custom_attrs_from_field(klass, field), attributeClass);
}

bool MethodHasAttribute(MonoMethod* method, MonoClass* attributeClass)
{
    if (method == nullptr || attributeClass == nullptr)
        return false;
    return HasAttributeAndFree(mono_custom_attrs_from_method(method), attributeClass);
}

// --- Fields -----------------------------------------------------------------------

void CollectManagedFields(MonoClass* klass, std::vector<MonoClassField*>& out)
{
    // The runtime keeps its position in iter, which has to start as null. Only fields declared by
    // klass itself come out, static ones included; for inherited fields the caller walks the
    // parents. Results are appended and out is not cleared.
    void* iter = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iter))
        out.push_back(field);
}

// Searches the base classes as well, unlike CollectManagedFields.
MonoClassField* GetFieldByName(MonoClass* klass, const char* name)
{
    return mono_class_get_field_from_name(klass, name);
}
const char* GetFieldName(MonoClassField* field)
{
    return mono_field_get_name(field);
}
MonoType* GetFieldType(MonoClassField* field)
{
    return mono_field_get_type(field);
}
UInt32 GetFieldFlags(MonoClassField* field)
{
    return mono_field_get_flags(field);
}
MonoClass* GetFieldParent(MonoClassField* field)
{
    return mono_field_get_parent(field);
}
// Counted from the start of a boxed object, header included, even for fields of value types. For a
// bare struct the header size has to be subtracted first.
int GetFieldOffset(MonoClassField* field)
{
    return int(mono_field_get_offset(field));
}
MonoClass* GetFieldClass(MonoClassField* field)
{
    return mono_class_from_mono_type(mono_field_get_type(field));
}

// Comparing the image keeps out a script's own class named List`1. Both the open definition and
// constructed lists pass, because they share name and image.
bool IsCoreLibraryList(MonoClass* klass)
{
    return klass && std::strcmp(mono_class_get_name(klass), "List`1") == 0 &&
           mono_class_get_image(klass) == mono_get_corlib();
}

MonoClassField* GetListItemsField(MonoClass* klass)
{
    if (!IsCoreLibraryList(klass))
        return nullptr;
    return mono_class_get_field_from_name(klass, "_items");
}

// The number of elements in use. The _items array is usually longer: a list of 3 elements may hold
// an array of 4, and the slots past _size are not part of the list.
MonoClassField* GetListSizeField(MonoClass* klass)
{
    if (!IsCoreLibraryList(klass))
        return nullptr;
    return mono_class_get_field_from_name(klass, "_size");
}

// --- Methods and invocation -----------------------------------------------------

ScriptingMethod MakeScriptingMethod(MonoMethod* method)
{
    if (method == nullptr)
        return kNullScriptingMethod;
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr)
    {
        MonoClass* klass = mono_method_get_class(method);
        LogReport(FormatString("Error looking up signature for method %s.%s", klass ? mono_class_get_name(klass) : "",
                               mono_method_get_name(method)),
                  0, "", 0, kLogModeError, 0, 0);
        return kNullScriptingMethod;
    }
    ScriptingMethod result;
    result.method = method;
    result.isInstance = mono_signature_is_instance(signature) != 0;
    return result;
}

namespace
{
// The code address the managed `prepare` method hands out for `method`, or
// null when it cannot be called directly.
void* AskDirectCallAddress(const ScriptingMethod& prepare, MonoMethod* method)
{
    MonoReflectionMethod* info = mono_method_get_object(mono_domain_get(), method, nullptr);
    if (info == nullptr)
        return nullptr;
    // For a reference argument the runtime expects the object pointer itself in the array, not the
    // address of a variable holding it.
    void* arguments[1] = {info};
    MonoObject* exception = nullptr;
    MonoObject* entry = mono_runtime_invoke(prepare.method, nullptr, arguments, &exception);
    // The address comes back as a boxed pointer-sized value and is read from the box. An exception
    // thrown by the prepare method is not reported; it just counts as "no address".
    return exception == nullptr && entry != nullptr ? *static_cast<void**>(mono_object_unbox(entry)) : nullptr;
}
} // namespace

// Does nothing for static methods, for a method that already has an address or while the managed
// helpers are missing. When no address is given, directCall stays null, and a later call asks
// again.
void PrepareDirectCall(ScriptingMethod& method)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    if (method.method == nullptr || !method.isInstance || method.directCall != nullptr || common == nullptr ||
        common->directCallPrepare.method == nullptr || common->directCallEntry == nullptr)
        return;
    method.directCall = AskDirectCallAddress(common->directCallPrepare, method.method);
}

void PrepareDirectBoolCall(ScriptingMethod& method)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    if (method.method == nullptr || !method.isInstance || method.directCall != nullptr || common == nullptr ||
        common->directCallBoolPrepare.method == nullptr || common->directCallBoolEntry == nullptr)
        return;
    // Answers are remembered by method, null ones too, so a method that was refused once is not
    // asked about again through managed code.
    auto known = common->directBoolCalls.find(method.method);
    if (known == common->directBoolCalls.end())
        known = common->directBoolCalls
                    .emplace(method.method, AskDirectCallAddress(common->directCallBoolPrepare, method.method))
                    .first;
    method.directCall = known->second;
    // Set only along with an address, so the flag never claims a bool answer for a method without
    // a direct call.
    method.directAnswersBool = known->second != nullptr;
}

const char* GetMethodName(MonoMethod* method)
{
    return mono_method_get_name(method);
}

// -1 means that the signature could not be read, which differs from 0 for a method without
// parameters.
int GetMethodParamCount(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature ? int(mono_signature_get_param_count(signature)) : -1;
}

MonoType* GetMethodReturnType(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    return signature ? mono_signature_get_return_type(signature) : nullptr;
}

MonoType* GetMethodParamType(MonoMethod* method, int index)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr || index < 0 || uint32_t(index) >= mono_signature_get_param_count(signature))
        return nullptr;
    // The runtime hands out parameter types only one after another, so index 2 takes three steps
    // and the last type read is the answer.
    void* iter = nullptr;
    MonoType* type = nullptr;
    for (int i = 0; i <= index; ++i)
        type = mono_signature_get_params(signature, &iter);
    return type;
}

MonoClass* GetMethodClass(MonoMethod* method)
{
    return mono_method_get_class(method);
}

// True for a method whose own type parameters are still open. It cannot be invoked that way, so
// MethodMatches passes it over.
bool IsGenericMethodDefinition(MonoMethod* method)
{
    return mono_method_get_generic_container(method) != nullptr;
}

// Appends the methods klass itself declares, constructors included; inherited ones are not
// visited. A method with an unreadable signature is logged by MakeScriptingMethod and left out.
void CollectManagedMethods(MonoClass* klass, std::vector<ScriptingMethod>& out)
{
    void* iter = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iter))
    {
        ScriptingMethod m = MakeScriptingMethod(method);
        if (m.method)
            out.push_back(m);
    }
}

// The filters add up: instance-only together with static-only matches nothing, and so does
// kSearchNoParameters with a parameterCount of 2.
static bool MethodMatches(MonoMethod* method, const char* name, int parameterCount, int options)
{
    const char* methodName = mono_method_get_name(method);
    if (methodName[0] != name[0] || std::strcmp(methodName, name) != 0)
        return false;
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr)
        return false;
    int count = int(mono_signature_get_param_count(signature));
    // -1 accepts every parameter count.
    if (parameterCount != -1 && count != parameterCount)
        return false;
    if (IsGenericMethodDefinition(method))
        return false;
    bool isInstance = mono_signature_is_instance(signature) != 0;
    if ((options & kSearchInstanceOnly) && !isInstance)
        return false;
    if ((options & kSearchStaticOnly) && isInstance)
        return false;
    if ((options & kSearchNoParameters) && count != 0)
        return false;
    return true;
}

// The first match wins, and parameter types are not compared. With parameterCount -1, or with two
// overloads of equal count, the result depends on the order in which the runtime lists the
// methods.
ScriptingMethod FindMethodInClass(MonoClass* klass, const char* name, int parameterCount, int options)
{
    if (klass == nullptr || name == nullptr || name[0] == '\0')
        return kNullScriptingMethod;
    void* iter = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iter))
    {
        if (MethodMatches(method, name, parameterCount, options))
            return MakeScriptingMethod(method);
    }
    return kNullScriptingMethod;
}

// Goes from the class towards its root, so a redeclared or overriding method is found before the
// one in the base class. Parameter counts are ignored unless kSearchNoParameters is given.
ScriptingMethod FindMethodInClassHierarchy(MonoClass* klass, const char* name, int options)
{
    for (MonoClass* c = klass; c != nullptr; c = mono_class_get_parent(c))
    {
        ScriptingMethod m = FindMethodInClass(c, name, -1, options);
        // With kSearchDontUseBaseClasses the first round answers either way, found or not.
        if (m.method || (options & kSearchDontUseBaseClasses))
            return m;
    }
    return kNullScriptingMethod;
}

// Gives the override that belongs to the object's actual class; a method that is not virtual comes
// back as itself.
ScriptingMethod ResolveVirtualMethod(MonoObject* object, const ScriptingMethod& method)
{
    if (object == nullptr || method.method == nullptr)
        return kNullScriptingMethod;
    return MakeScriptingMethod(mono_object_get_virtual_method(object, method.method));
}

// The runtime calls exactly the method it is given, without virtual dispatch. To reach an
// override, pass the method through ResolveVirtualMethod first.
MonoObject* InvokeManagedMethod(MonoMethod* method, MonoObject* object, void** arguments, MonoObject** exception)
{
    return mono_runtime_invoke(method, object, arguments, exception);
}

// Looks only at the object's own class, and does nothing when that has no parameterless
// constructor. A null in exception therefore does not prove that a constructor ran.
void FindAndInvokeDefaultConstructor(MonoObject* object, MonoObject** exception)
{
    *exception = nullptr;
    MonoClass* klass = mono_object_get_class(object);
    void* iter = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iter))
    {
        MonoMethodSignature* signature = mono_method_signature(method);
        if (signature == nullptr)
        {
            LogReport(FormatString("Error looking up signature for method %s.%s", mono_class_get_name(klass),
                                   mono_method_get_name(method)),
                      0, "", 0, kLogModeError, 0, 0);
            continue;
        }
        // The exact name also leaves out the static constructor, which is called .cctor and has no
        // parameters either.
        if (std::strcmp(mono_method_get_name(method), ".ctor") != 0 || mono_signature_get_param_count(signature) != 0)
            continue;
        // Managed code may only run on a thread known to the runtime. On any other thread this
        // logs and returns with exception still null.
        if (!IsCurrentThreadAttached())
        {
            LogReport("Thread is not attached to scripting runtime", 0, "", 0, kLogModeScriptingError, 0, 0);
            return;
        }
        mono_runtime_invoke(method, object, nullptr, exception);
        return;
    }
}

// An exception from the constructor is logged and goes no further, so the caller keeps an object
// that may be only partly set up.
void RunDefaultConstructor(MonoObject* object)
{
    if (object == nullptr)
        return;
    MonoObject* exception = nullptr;
    FindAndInvokeDefaultConstructor(object, &exception);
    if (exception)
        LogScriptingException(exception, 0, "");
}

// Lets the runtime find and run the parameterless constructor. Unlike RunDefaultConstructor,
// nothing here catches or logs what it throws.
void InitManagedObject(MonoObject* object)
{
    mono_runtime_object_init(object);
}

// --- Objects, handles, threads -------------------------------------------------

MonoObject* NewManagedObject(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    // Allocation only: the fields are zero and no constructor has run. RunDefaultConstructor or
    // InitManagedObject does that as a separate step.
    return mono_object_new(mono_domain_get(), klass);
}

MonoClass* GetClassOfManagedObject(MonoObject* object)
{
    return mono_object_get_class(object);
}
// The value is copied into a new object, so later changes to the native value do not reach it.
MonoObject* BoxValue(MonoClass* klass, void* value)
{
    return mono_value_box(mono_domain_get(), klass, value);
}
// The address points into the boxed object, so it is usable only while that object stays alive.
void* UnboxValue(MonoObject* object)
{
    return mono_object_unbox(object);
}
// A strong handle: it keeps the object alive until FreeGCHandle. Pinning also keeps the object at
// its address, which native code needs if it stores raw pointers into it.
ScriptingGCHandle NewGCHandle(MonoObject* object, bool pinned)
{
    return mono_gchandle_new(object, pinned);
}
// Does not keep the object alive. The false means that resurrection is not tracked, so the target
// reads as null once the object is found unreachable, even if its finalizer has yet to run.
ScriptingGCHandle NewWeakGCHandle(MonoObject* object)
{
    return mono_gchandle_new_weakref(object, false);
}

void FreeGCHandle(ScriptingGCHandle handle)
{
    if (handle)
        mono_gchandle_free(handle);
}

// Null for handle 0, and also for a weak handle whose object has been collected.
MonoObject* GetGCHandleTarget(ScriptingGCHandle handle)
{
    return handle ? mono_gchandle_get_target(handle) : nullptr;
}
MonoDomain* GetCurrentDomain()
{
    return mono_domain_get();
}
MonoThread* AttachThread(MonoDomain* domain)
{
    return mono_thread_attach(domain);
}

void DetachThread(MonoThread* thread)
{
    if (thread)
        mono_thread_detach(thread);
}

bool IsCurrentThreadAttached()
{
    // The order matters: without a root domain the runtime is not up, and the thread is then not
    // asked for.
    return mono_get_root_domain() != nullptr && mono_thread_internal_current() != nullptr;
}

bool IsBoxedTrue(MonoObject* object)
{
    // Only a real boxed Boolean can count as true; null and a boxed int of 1 both give false.
    if (object == nullptr || mono_object_get_class(object) != mono_get_boolean_class())
        return false;
    return *static_cast<mono_bool*>(mono_object_unbox(object)) != 0 ||
           *static_cast<unsigned char*>(mono_object_unbox(object)) != 0;
}

// --- Raising managed exceptions ---------------------------------------------------

namespace
{
// In bytes with the terminator, so a formatted message keeps at most 5119 bytes.
const int kRaiseMessageSize = 5120;

// Builds the exception and throws it as a C++ exception, so the native frames up to the
// internal-call boundary unwind normally.
[[noreturn]] void RaiseInImage(MonoImage* image, const char* nameSpace, const char* name, const char* message)
{
    // The class is looked up beforehand so that a missing image or class still raises something:
    // System.Exception with the same message.
    MonoClass* klass = image ? mono_class_from_name(image, nameSpace, name) : nullptr;
    MonoException* exception;
    if (klass)
        exception = mono_exception_from_name_msg(image, nameSpace, name, message);
    else
        exception = mono_exception_from_name_msg(mono_get_corlib(), "System", "Exception", message);
    // A message the runtime could not take must not turn the raise into success.
    if (exception == nullptr)
        exception = mono_exception_from_name_msg(klass ? image : mono_get_corlib(), klass ? nameSpace : "System",
                                                 klass ? name : "Exception", "");
    throw ScriptingPendingException(exception);
}

// A message cut at the buffer's end must not end inside a UTF-8 sequence:
// the runtime would refuse the whole text.
void CutAtCharacterBoundary(char* message, int written)
{
    // vsnprintf answers the length the whole text would have had. 5119 still fits beside the
    // terminator, 5120 or more was cut. A negative answer for a formatting error leaves here too.
    if (written < kRaiseMessageSize)
        return;
    size_t end = kRaiseMessageSize - 1;
    size_t start = end;
    // Steps back over continuation bytes (binary 10xxxxxx), which leaves the lead byte of the last
    // character at start - 1.
    while (start > 0 && (static_cast<unsigned char>(message[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return;
    const unsigned char lead = static_cast<unsigned char>(message[start - 1]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Say the cut left only E2 82 of a three-byte character at 5117 and 5118. Then start is 5118,
    // the lead is at 5117, and 5117 + 3 = 5120 exceeds end, 5119, so the text now ends at 5117.
    // With the lead at 5116 the sum is 5119 and the whole character stays.
    if (start - 1 + length > end)
        message[start - 1] = '\0';
}

} // namespace

// A macro because va_start must stand in the variadic function itself. It expects that function's
// last named parameter to be called format.
#define KAVRA_RAISE_FORMATTED(image, nameSpace, name)                           \
    va_list args;                                                               \
    va_start(args, format);                                                     \
    char message[kRaiseMessageSize];                                            \
    const int written = std::vsnprintf(message, sizeof(message), format, args); \
    va_end(args);                                                               \
    CutAtCharacterBoundary(message, written);                                   \
    RaiseInImage(image, nameSpace, name, message)

// The format follows printf, so text that may contain a percent sign goes in through %s. A name
// not found in the core library raises System.Exception instead.
void RaiseManagedException(const char* nameSpace, const char* name, const char* format, ...)
{
    KAVRA_RAISE_FORMATTED(mono_get_corlib(), nameSpace, name);
}

void RaiseSystemException(const char* name, const char* format, ...)
{
    KAVRA_RAISE_FORMATTED(mono_get_corlib(), "System", name);
}

void RaiseKavraException(const char* format, ...)
{
    KAVRA_RAISE_FORMATTED(s_EngineImage, "KavraEngine", "KavraException");
}

void RaiseIndexOutOfRangeFormatted(const char* format, ...)
{
    KAVRA_RAISE_FORMATTED(mono_get_corlib(), "System", "IndexOutOfRangeException");
}

void RaiseNullReferenceFormatted(const char* format, ...)
{
    KAVRA_RAISE_FORMATTED(mono_get_corlib(), "System", "NullReferenceException");
}

void RaiseArgumentError(const char* format, ...)
{
    KAVRA_RAISE_FORMATTED(mono_get_corlib(), "System", "ArgumentException");
}

void RaiseSecurityError(const char* format, ...)
{
    KAVRA_RAISE_FORMATTED(mono_get_corlib(), "System.Security", "SecurityException");
}

#undef KAVRA_RAISE_FORMATTED

void RaiseNullReference()
{
    RaiseInImage(mono_get_corlib(), "System", "NullReferenceException", "");
}

void RaiseIndexOutOfRange()
{
    RaiseInImage(mono_get_corlib(), "System", "IndexOutOfRangeException", "");
}

// The exception must not be null: the carrier would hold handle 0, SetPending would set nothing,
// and the script would receive a default result without an exception.
void RaiseManagedExceptionObject(MonoException* exception)
{
    throw ScriptingPendingException(exception);
}

// Only builds the text; raising is up to the caller. The type name is allocated by the runtime and
// may be freed only after FormatString has used it.
EngineString FormatUnsupportedEnumMessage(MonoClassField* field)
{
    char* typeName = mono_type_get_name(mono_field_get_type(field));
    EngineString result =
        FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName ? typeName : "",
                     mono_field_get_name(field), mono_class_get_name(mono_field_get_parent(field)));
    mono_free(typeName);
    return result;
}
