#pragma once
// Internal calls: managed methods without a body, bound by their full managed
// name ("Namespace.Class::Method") to one native function (a "body") each.
//
// Bodies are listed in registration tables, one per class group:
//
//     const InternalCallEntry kTimeCalls[] = {
//         InternalCall<&Time_get_deltaTime>("KavraEngine.Time::get_deltaTime"),
//     };
//     KAVRA_INTERNAL_CALL_TABLE(Time, kTimeCalls);
//
// An entry registers a thunk around the body: the body runs inside the one
// exception boundary (a Raise* inside it becomes the managed exception of the
// call, after every native frame has unwound), and the entry carries the
// body's C++ prototype, which the consistency check compares with the managed
// declaration. Structures cross by value only as trivially copyable records.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Mono/ScriptingRaise.h"

// What one argument or result is, as far as the two sides must agree.
enum InternalCallTypeKind : uint8_t
{
    kCallTypeVoid,
    kCallTypeInteger,    // bool, char, integers and enumerations
    kCallTypeFloat,      // float, double
    kCallTypePointer,    // IntPtr: a native address the managed side only holds
    kCallTypeObject,     // any managed reference
    kCallTypeString,     // System.String
    kCallTypeArray,      // an array
    kCallTypeSystemType, // System.Type
    kCallTypeStruct,     // a value type by value
    kCallTypeByRef,      // ref / out: the pointee is described by pointee and size
};

struct InternalCallType
{
    uint8_t kind = kCallTypeVoid;
    uint8_t pointee = kCallTypeVoid; // for kCallTypeByRef
    uint16_t size = 0;               // bytes of the value, or of the pointee for kCallTypeByRef

    friend bool operator==(const InternalCallType&, const InternalCallType&) = default;
};

struct InternalCallSignature
{
    InternalCallType result;
    uint16_t parameterCount = 0;
    const InternalCallType* parameters = nullptr;
};

struct InternalCallEntry
{
    const char* name;
    const void* function;
    const InternalCallSignature* signature;
};

struct InternalCallTable
{
    const char* group;
    const InternalCallEntry* entries;
    size_t count;
};

namespace icall_detail
{
template<class T>
struct ManagedReferenceKind
{
    static constexpr int value = -1;
};
template<>
struct ManagedReferenceKind<MonoObject>
{
    static constexpr int value = kCallTypeObject;
};
template<>
struct ManagedReferenceKind<MonoException>
{
    static constexpr int value = kCallTypeObject;
};
template<>
struct ManagedReferenceKind<MonoString>
{
    static constexpr int value = kCallTypeString;
};
template<>
struct ManagedReferenceKind<MonoArray>
{
    static constexpr int value = kCallTypeArray;
};
template<>
struct ManagedReferenceKind<MonoReflectionType>
{
    static constexpr int value = kCallTypeSystemType;
};

template<class T>
constexpr InternalCallType Describe()
{
    if constexpr (std::is_void_v<T>)
        return {kCallTypeVoid, kCallTypeVoid, 0};
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return {kCallTypeInteger, kCallTypeVoid, uint16_t(sizeof(T))};
    else if constexpr (std::is_floating_point_v<T>)
        return {kCallTypeFloat, kCallTypeVoid, uint16_t(sizeof(T))};
    else if constexpr (std::is_pointer_v<T>)
    {
        using P = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (ManagedReferenceKind<P>::value >= 0)
            return {uint8_t(ManagedReferenceKind<P>::value), kCallTypeVoid, uint16_t(sizeof(void*))};
        else if constexpr (std::is_void_v<P> || std::is_function_v<P>)
            return {kCallTypePointer, kCallTypeVoid, uint16_t(sizeof(void*))};
        else if constexpr (std::is_class_v<P> && !std::is_trivially_copyable_v<P>)
            return {kCallTypePointer, kCallTypeVoid, uint16_t(sizeof(void*))}; // a native record's address
        else
        {
            constexpr InternalCallType inner = Describe<P>();
            return {kCallTypeByRef, inner.kind, inner.size};
        }
    }
    else
    {
        // A structure with a copy constructor of its own takes another return
        // path in the ABI than the runtime uses: only plain records cross.
        static_assert(std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>,
                      "structures cross an internal call only as trivially copyable records");
        return {kCallTypeStruct, kCallTypeVoid, uint16_t(sizeof(T))};
    }
}

template<class R, class... A>
struct SignatureOf
{
    static constexpr InternalCallType parameters[sizeof...(A) + 1] = {Describe<A>()..., InternalCallType{}};
    static constexpr InternalCallSignature value = {Describe<R>(), uint16_t(sizeof...(A)), parameters};
};

// Turns a C++ exception that escaped a body into the pending managed
// exception of the call (the body's own raises never get here).
void SetPendingFromNativeException(const std::exception* exception, bool outOfMemory) noexcept;

template<auto Body>
struct Thunk;

template<class R, class... A, R (*Body)(A...)>
struct Thunk<Body>
{
    static R Call(A... arguments) noexcept
    {
        try
        {
            return Body(arguments...);
        }
        catch (ScriptingPendingException& pending)
        {
            pending.SetPending();
        }
        catch (const std::bad_alloc&)
        {
            SetPendingFromNativeException(nullptr, true);
        }
        catch (const std::exception& exception)
        {
            SetPendingFromNativeException(&exception, false);
        }
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
    static constexpr const InternalCallSignature* Signature() { return &SignatureOf<R, A...>::value; }
};

template<class R, class... A, R (*Body)(A...) noexcept>
struct Thunk<Body> : Thunk<static_cast<R (*)(A...)>(Body)>
{
};
} // namespace icall_detail

// One table entry: the name, the body behind its exception boundary and the
// body's prototype.
template<auto Body>
constexpr InternalCallEntry InternalCall(const char* name)
{
    using T = icall_detail::Thunk<Body>;
    return InternalCallEntry{name, reinterpret_cast<const void*>(&T::Call), T::Signature()};
}

// The signature a body of this C++ type would carry.
template<class F>
struct InternalCallSignatureOf;
template<class R, class... A>
struct InternalCallSignatureOf<R (*)(A...)>
{
    static constexpr const InternalCallSignature* value = &icall_detail::SignatureOf<R, A...>::value;
};

// Defines the table k<Group>InternalCalls over an entry array.
#define KAVRA_INTERNAL_CALL_TABLE(Group, entries)           \
    extern const InternalCallTable k##Group##InternalCalls; \
    const InternalCallTable k##Group##InternalCalls = {#Group, entries, sizeof(entries) / sizeof(entries[0])}

// Registers every entry of the table with the runtime. A name that another
// entry registered before is refused with an error in the log; the earlier
// body stays. The same entry registered again is skipped. Needs the runtime
// started; answers how many names were added.
int RegisterInternalCallTable(const InternalCallTable& table);

// Every registered entry, in registration order.
const std::vector<const InternalCallEntry*>& GetRegisteredInternalCalls();
// The registered entry of that name, or null.
const InternalCallEntry* FindRegisteredInternalCall(std::string_view name);
// The group whose table registered the name, or null.
const char* FindInternalCallGroup(std::string_view name);
