/*
 * Compares the internal calls declared in managed images with the bodies listed in native tables,
 * without registering or calling any. Both sides are reduced to InternalCallType descriptions: the
 * native ones come ready in the entries, the managed ones are built here from Mono metadata.
 * CheckInternalCalls then joins them by full name and sorts the differences into missing, orphan
 * and mismatched. The report turns the result into text. The describing code here has to stay in
 * step with Describe in InternalCall.h, or matching prototypes would be reported as different.
 */
#include "Runtime/bindings/InternalCallCheck.h"

#include <map>

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/row-indexes.h>
#include <mono/metadata/tokentype.h>

namespace
{
// The runtime's own name for the class of an internal call: a nested class
// follows its enclosing class after a '/'.
std::string ClassNameForCall(MonoClass* klass)
{
    std::string name;
    // Recurses outwards, so the namespace is taken from the outermost class. Class B inside class
    // A of namespace N becomes "N.A/B"; a class without a namespace gets no prefix.
    if (MonoClass* outer = mono_class_get_nesting_type(klass))
        name = ClassNameForCall(outer) + "/";
    else if (const char* ns = mono_class_get_namespace(klass); ns && *ns)
        name = std::string(ns) + ".";
    return name + mono_class_get_name(klass);
}

bool IsCoreClassOrSubclass(MonoClass* klass, const char* name)
{
    MonoClass* core = mono_class_from_name(mono_get_corlib(), "System", name);
    // The last argument leaves interfaces out of the subclass test. A null class, or a name not
    // found in the core library, answers false.
    return klass && core && (klass == core || mono_class_is_subclass_of(klass, core, false));
}

// Describes a type as if it were passed by value; DescribeManaged adds the reference part.
// Signedness is dropped, so int and uint both become a 4-byte integer.
InternalCallType DescribeValue(MonoType* type)
{
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_VOID: return {kCallTypeVoid, kCallTypeVoid, 0};
    case MONO_TYPE_BOOLEAN:
    case MONO_TYPE_I1:
    case MONO_TYPE_U1: return {kCallTypeInteger, kCallTypeVoid, 1};
    case MONO_TYPE_CHAR:
    case MONO_TYPE_I2:
    case MONO_TYPE_U2: return {kCallTypeInteger, kCallTypeVoid, 2};
    case MONO_TYPE_I4:
    case MONO_TYPE_U4: return {kCallTypeInteger, kCallTypeVoid, 4};
    case MONO_TYPE_I8:
    case MONO_TYPE_U8: return {kCallTypeInteger, kCallTypeVoid, 8};
    case MONO_TYPE_R4: return {kCallTypeFloat, kCallTypeVoid, 4};
    case MONO_TYPE_R8: return {kCallTypeFloat, kCallTypeVoid, 8};
    // Native-sized integers count as pointers, not integers. A body must therefore take such a
    // value as a pointer type; one declared with intptr_t is described as an integer and would not
    // match.
    case MONO_TYPE_I:
    case MONO_TYPE_U:
    case MONO_TYPE_PTR:
    case MONO_TYPE_FNPTR: return {kCallTypePointer, kCallTypeVoid, uint16_t(sizeof(void*))};
    case MONO_TYPE_STRING: return {kCallTypeString, kCallTypeVoid, uint16_t(sizeof(void*))};
    case MONO_TYPE_SZARRAY:
    case MONO_TYPE_ARRAY: return {kCallTypeArray, kCallTypeVoid, uint16_t(sizeof(void*))};
    // These codes do not settle the kind alone: a generic instance may be a structure or a class.
    // The class decides, and the order of the tests below matters.
    case MONO_TYPE_VALUETYPE:
    case MONO_TYPE_GENERICINST:
    case MONO_TYPE_CLASS:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        // Must come before the value type test, because an enumeration is a value type too. One
        // over int becomes a 4-byte integer, as on the native side, and not a 4-byte structure.
        if (klass && mono_class_is_enum(klass))
            return DescribeValue(mono_class_enum_basetype(klass));
        if (klass && mono_class_is_valuetype(klass))
            return {kCallTypeStruct, kCallTypeVoid, uint16_t(mono_class_value_size(klass, nullptr))};
        // Type and Array are picked out before the general case, since they are objects as well
        // and would otherwise lose their more exact kind.
        if (IsCoreClassOrSubclass(klass, "Type"))
            return {kCallTypeSystemType, kCallTypeVoid, uint16_t(sizeof(void*))};
        if (IsCoreClassOrSubclass(klass, "Array"))
            return {kCallTypeArray, kCallTypeVoid, uint16_t(sizeof(void*))};
        return {kCallTypeObject, kCallTypeVoid, uint16_t(sizeof(void*))};
    }
    // System.Object has a type code of its own and ends here, as does any code not listed above.
    default: return {kCallTypeObject, kCallTypeVoid, uint16_t(sizeof(void*))};
    }
}

// By-reference is a flag beside the type code, so DescribeValue does not see it. For a ref int the
// result is kCallTypeByRef with an integer pointee and size 4, the size of the pointee and not of
// the address.
InternalCallType DescribeManaged(MonoType* type)
{
    const InternalCallType value = DescribeValue(type);
    if (!mono_type_is_byref(type))
        return value;
    return {kCallTypeByRef, value.kind, value.size};
}

// The native side may take any reference as a plain object; everything else
// must agree in kind and size.
bool Compatible(const InternalCallType& managed, const InternalCallType& native)
{
    auto isReference = [](uint8_t kind) {
        return kind == kCallTypeObject || kind == kCallTypeString || kind == kCallTypeArray ||
               kind == kCallTypeSystemType;
    };
    // A reference parameter matches only another reference parameter, with a pointee of equal
    // size. The freedom to use a plain object then applies to the pointee.
    if (managed.kind == kCallTypeByRef || native.kind == kCallTypeByRef)
    {
        if (managed.kind != native.kind || managed.size != native.size)
            return false;
        if (native.pointee == kCallTypeObject)
            return isReference(managed.pointee);
        return managed.pointee == native.pointee;
    }
    if (native.kind == kCallTypeObject)
        return isReference(managed.kind);
    // The allowance works one way: a body taking MonoString* does not match a managed parameter
    // declared as object.
    return managed == native;
}

bool SamePrototype(const ManagedInternalCall& managed, const InternalCallSignature& native)
{
    // The counts are compared first so that the loop cannot index past the native parameters.
    if (managed.parameters.size() != native.parameterCount || !Compatible(managed.result, native.result))
        return false;
    for (size_t i = 0; i < managed.parameters.size(); ++i)
        if (!Compatible(managed.parameters[i], native.parameters[i]))
            return false;
    return true;
}

std::string TypeText(const InternalCallType& type)
{
    // Only kinds whose size can vary carry it in the text, in bytes: a float is "float4", and a
    // reference to a 12-byte structure is "ref struct12".
    auto kindText = [](uint8_t kind, uint16_t size) -> std::string {
        switch (kind)
        {
        case kCallTypeVoid: return "void";
        case kCallTypeInteger: return "int" + std::to_string(size);
        case kCallTypeFloat: return "float" + std::to_string(size);
        case kCallTypePointer: return "IntPtr";
        case kCallTypeObject: return "object";
        case kCallTypeString: return "string";
        case kCallTypeArray: return "array";
        case kCallTypeSystemType: return "Type";
        case kCallTypeStruct: return "struct" + std::to_string(size);
        default: return "?";
        }
    };
    if (type.kind == kCallTypeByRef)
        return "ref " + kindText(type.pointee, type.size);
    return kindText(type.kind, type.size);
}
} // namespace

// Gives both sides the same notation, so a mismatch can be read by eye: an int and a ref to an
// 8-byte structure with no result read "(int4, ref struct8) -> void".
std::string DescribeInternalCallPrototype(const InternalCallType& result, const InternalCallType* parameters,
                                          size_t count)
{
    std::string text = "(";
    for (size_t i = 0; i < count; ++i)
    {
        if (i != 0)
            text += ", ";
        text += TypeText(parameters[i]);
    }
    return text + ") -> " + TypeText(result);
}

std::vector<ManagedInternalCall> ListManagedInternalCalls(MonoImage* image)
{
    std::vector<ManagedInternalCall> calls;
    if (image == nullptr)
        return calls;
    const MonoTableInfo* methods = mono_image_get_table_info(image, MONO_TABLE_METHOD);
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_METHOD);
    for (int row = 0; row < rows; ++row)
    {
        // The flag is read straight from the metadata row, so methods that are not internal calls
        // are passed over before a MonoMethod is asked for.
        const uint32_t implFlags = mono_metadata_decode_row_col(methods, row, MONO_METHOD_IMPLFLAGS);
        if ((implFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) == 0)
            continue;
        // Table rows count from 0 here but tokens count from 1: row 0 has the token 0x06000001.
        MonoMethod* method = mono_get_method(image, MONO_TOKEN_METHOD_DEF | uint32_t(row + 1), nullptr);
        if (method == nullptr)
            continue;
        MonoClass* klass = mono_method_get_class(method);
        ManagedInternalCall call;
        call.name = ClassNameForCall(klass) + "::" + mono_method_get_name(method);
        MonoMethodSignature* signature = mono_method_signature(method);
        if (signature == nullptr)
            continue;
        call.result = DescribeManaged(mono_signature_get_return_type(signature));
        // The signature's own parameter list leaves out the receiver, so it is added first, where
        // the native body takes it.
        if (mono_signature_is_instance(signature))
        {
            // The receiver: a reference, or the address of a value type.
            if (mono_class_is_valuetype(klass))
                call.parameters.push_back(
                    {kCallTypeByRef, kCallTypeStruct, uint16_t(mono_class_value_size(klass, nullptr))});
            else
                call.parameters.push_back({kCallTypeObject, kCallTypeVoid, uint16_t(sizeof(void*))});
        }
        // Mono keeps its position in this pointer. It must start as null for each signature, and a
        // null parameter ends the loop.
        void* iterator = nullptr;
        while (MonoType* parameter = mono_signature_get_params(signature, &iterator))
            call.parameters.push_back(DescribeManaged(parameter));
        calls.push_back(std::move(call));
    }
    return calls;
}

InternalCallReport CheckInternalCalls(const std::vector<MonoImage*>& images,
                                      const std::vector<const InternalCallTable*>& tables)
{
    InternalCallReport report;
    // A list per name keeps repeated registrations visible instead of letting one overwrite
    // another. It points into the tables, which must outlive this call. The map's order also sorts
    // the report by name.
    std::map<std::string, std::vector<const InternalCallEntry*>> native;
    for (const InternalCallTable* table : tables)
    {
        for (size_t i = 0; i < table->count; ++i)
        {
            native[table->entries[i].name].push_back(&table->entries[i]);
            ++report.native;
        }
    }
    std::map<std::string, std::vector<ManagedInternalCall>> managed;
    for (MonoImage* image : images)
    {
        for (ManagedInternalCall& call : ListManagedInternalCalls(image))
        {
            ++report.managed;
            // Overloads share one name, hence a list here too. The key is copied before push_back
            // moves the call, so the name is still intact when it is used.
            managed[call.name].push_back(std::move(call));
        }
    }

    for (const auto& [name, declarations] : managed)
    {
        auto found = native.find(name);
        if (found == native.end())
        {
            report.missing.push_back({name, "declared in managed code but registered by no table"});
            continue;
        }
        // With several bodies there is no single prototype to compare, so the name is reported
        // once and its declarations are skipped.
        if (found->second.size() > 1)
        {
            report.mismatched.push_back(
                {name, "registered " + std::to_string(found->second.size()) + " times; one body per name"});
            continue;
        }
        const InternalCallSignature& signature = *found->second.front()->signature;
        // Every overload is held against the one body, and each that differs gets a line of its
        // own.
        for (const ManagedInternalCall& declaration : declarations)
        {
            if (SamePrototype(declaration, signature))
                continue;
            report.mismatched.push_back(
                {name,
                 "managed " +
                     DescribeInternalCallPrototype(declaration.result, declaration.parameters.data(),
                                                   declaration.parameters.size()) +
                     ", native " +
                     DescribeInternalCallPrototype(signature.result, signature.parameters, signature.parameterCount)});
        }
    }
    // The opposite direction: names that only the native side knows. A name registered twice
    // appears once here, though both entries count in report.native.
    for (const auto& [name, entries] : native)
    {
        if (managed.find(name) == managed.end())
            report.orphan.push_back({name, "registered but declared by no managed method"});
    }
    return report;
}

std::string InternalCallReport::Summary() const
{
    // The managed and native figures count declarations and entries, while missing and orphan
    // count distinct names, so the figures need not add up.
    return "icalls: managed=" + std::to_string(managed) + " native=" + std::to_string(native) +
           " missing=" + std::to_string(missing.size()) + " orphan=" + std::to_string(orphan.size()) +
           " mismatched=" + std::to_string(mismatched.size());
}

std::string InternalCallReport::Describe() const
{
    std::string text = Summary() + "\n";
    auto list = [&](const char* label, const std::vector<InternalCallProblem>& problems) {
        for (const InternalCallProblem& problem : problems)
            text += std::string(label) + " " + problem.name + ": " + problem.detail + "\n";
    };
    list("missing", missing);
    list("orphan", orphan);
    list("mismatched", mismatched);
    return text;
}
