#pragma once
// What every script field back end shares: field addresses, reference
// stores, nested data, arrays and lists as (array, count), and the loop that
// runs a program's commands.
#include <algorithm>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptFieldRecords.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingExceptions.h"

namespace script_fields
{
typedef ScriptTransferCommand Command;
typedef ScriptTransferContext Context;

inline UInt8* FieldAddress(const Context& context, const Command& command)
{
    return context.data + command.field.offset - (context.hasObjectHeader ? 0 : kManagedObjectHeaderSize);
}

inline MonoObject* LoadReference(const void* slot)
{
    return *static_cast<MonoObject* const*>(slot);
}

// Every reference store goes through the collector's write barrier.
inline void StoreReference(void* slot, MonoObject* value)
{
    mono_gc_wbarrier_generic_store(slot, value);
}

// Bytes of a value of the kind that is stored as it lies in memory; 0 for
// kinds with their own encoding.
inline int PlainSize(ScriptFieldKind kind)
{
    switch (kind)
    {
    case kScriptFieldBool:
    case kScriptFieldUInt8:
    case kScriptFieldSInt8: return 1;
    case kScriptFieldUInt16:
    case kScriptFieldSInt16: return 2;
    case kScriptFieldInt32:
    case kScriptFieldUInt32:
    case kScriptFieldFloat:
    case kScriptFieldColor32:
    case kScriptFieldLayerMask: return 4;
    case kScriptFieldSInt64:
    case kScriptFieldUInt64:
    case kScriptFieldDouble:
    case kScriptFieldVector2: return 8;
    case kScriptFieldVector3: return 12;
    case kScriptFieldVector4:
    case kScriptFieldRect:
    case kScriptFieldQuaternion:
    case kScriptFieldColor: return 16;
    case kScriptFieldBounds: return 24;
    case kScriptFieldMatrix4x4: return 64;
    default: return 0;
    }
}

// The managed matrix keeps its floats column by column; the stream row by row.
inline void TransposeMatrix(const float* from, float* to)
{
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            to[col * 4 + row] = from[row * 4 + col];
}

inline void InvokeCallback(const Command& command, const Context& context)
{
    if (context.data == nullptr)
        return;
    MonoObject* exception = nullptr;
    InvokeManagedMethod(command.method.method, reinterpret_cast<MonoObject*>(context.data), nullptr, &exception);
    if (exception)
        LogScriptingException(exception, 0, "");
}

// The data of a nested class field. A class field holding null receives a
// new constructed object. Without data (describing an array element) a class
// is given an unconstructed object that is stored nowhere.
inline Context LocateNested(const Command& command, const Context& context)
{
    MonoClass* klass = command.field.fieldClass;
    const bool isClass = command.field.typeCode == MONO_TYPE_CLASS;
    if (context.data == nullptr)
        return Context{isClass, isClass ? reinterpret_cast<UInt8*>(NewManagedObject(klass)) : nullptr, klass};
    UInt8* address = FieldAddress(context, command);
    if (!isClass)
        return Context{false, address, klass};
    MonoObject* object = LoadReference(address);
    if (object == nullptr)
    {
        object = NewConstructedManagedObject(klass);
        StoreReference(address, object);
    }
    return Context{true, reinterpret_cast<UInt8*>(object), klass};
}

// An array or list field seen as (array, count); count -1 for a null array.
// A null list is stood in for by a new list, stored only by Store.
struct ArrayHolder
{
    const Command* command = nullptr;
    UInt8* fieldAddress = nullptr;
    MonoObject* list = nullptr;
    MonoArray* array = nullptr;
    int count = -1;

    void Open(const Command& c, const Context& context)
    {
        command = &c;
        fieldAddress = FieldAddress(context, c);
        if (!c.isList)
        {
            array = reinterpret_cast<MonoArray*>(LoadReference(fieldAddress));
            count = array ? ManagedArrayLength(array) : -1;
            return;
        }
        list = LoadReference(fieldAddress);
        if (list == nullptr)
            list = NewConstructedManagedObject(c.field.fieldClass);
        if (list == nullptr)
            return;
        array = reinterpret_cast<MonoArray*>(LoadReference(ListBytes() + c.listItemsOffset));
        const int size = *reinterpret_cast<const SInt32*>(ListBytes() + c.listSizeOffset);
        // A damaged list never lets a size past its items be used.
        count = array ? std::min(std::max(size, 0), ManagedArrayLength(array)) : -1;
    }

    UInt8* ListBytes() const { return reinterpret_cast<UInt8*>(list); }

    // A new array of `length` elements unless the current count fits.
    void Resize(int length)
    {
        if (count == length && array != nullptr)
            return;
        array = NewManagedArray(command->elementClass, command->elementSize, length);
        count = length;
    }

    void Store()
    {
        if (!command->isList)
        {
            StoreReference(fieldAddress, reinterpret_cast<MonoObject*>(array));
            return;
        }
        if (list == nullptr)
            return;
        StoreReference(ListBytes() + command->listItemsOffset, reinterpret_cast<MonoObject*>(array));
        *reinterpret_cast<SInt32*>(ListBytes() + command->listSizeOffset) = count < 0 ? 0 : count;
        StoreReference(fieldAddress, list);
    }

    void* ElementAddress(int index) const { return ManagedArrayElementAddress(array, index, command->elementSize); }
};

// Runs `run` over each element of an array of a nested class: structs in
// place, class elements as objects (a null slot gets a new constructed one).
template<class F>
void ForEachNestedElement(const Command& command, MonoArray* array, int count, F&& run)
{
    if (array == nullptr)
        return;
    count = std::min(count, ManagedArrayLength(array));
    MonoClass* klass = command.elementClass;
    const bool isValue = IsValueTypeClass(klass);
    for (int i = 0; i < count; ++i)
    {
        if (isValue)
        {
            run(Context{false, static_cast<UInt8*>(ManagedArrayElementAddress(array, i, command.elementSize)), klass});
            continue;
        }
        MonoObject* element = GetManagedArrayElementRef(array, i);
        if (element == nullptr)
        {
            element = NewConstructedManagedObject(klass);
            SetManagedArrayElementRef(array, i, element);
        }
        run(Context{true, reinterpret_cast<UInt8*>(element), klass});
    }
}

template<class BackEnd>
void RunCommands(BackEnd& backEnd, const Command* begin, const Command* end, const Context& context)
{
    const Command* c = begin;
    while (c < end)
    {
        switch (c->type)
        {
        case kScriptCommandField:
            backEnd.Field(*c, context);
            ++c;
            break;
        case kScriptCommandArray:
            backEnd.Array(*c, context);
            ++c;
            break;
        case kScriptCommandNestedBlock:
        case kScriptCommandNestedArray:
        {
            const Command* blockBegin = c + 1;
            const Command* blockEnd = std::min(blockBegin + c->count, end);
            if (c->type == kScriptCommandNestedBlock)
                backEnd.NestedBlock(*c, context, blockBegin, blockEnd);
            else
                backEnd.NestedArray(*c, context, blockBegin, blockEnd);
            c = blockEnd;
            break;
        }
        case kScriptCommandCallback:
            backEnd.Callback(*c, context);
            ++c;
            break;
        }
    }
}

struct ScriptPPtr
{
    static constexpr bool kIsTransferPPtr = true;
    static const char* GetTypeString() { return "PPtr<Object>"; }
    int GetInstanceID() const { return id; }
    void SetInstanceID(int value) { id = value; }
    int id = 0;
};

// An object of the field's class, or null: data never makes a field hold an
// object of a class it cannot take.
inline MonoObject* ResolveReference(int instanceID, UInt32 flags, MonoClass* fieldClass)
{
    MonoObject* object = ManagedObjectFromInstanceID(instanceID, flags);
    if (object && fieldClass && !IsSubclassOf(GetClassOfManagedObject(object), fieldClass))
        return nullptr;
    return object;
}

// Runs the program of the key for the instance (built on the spot without a
// cache) through a back end made from the transfer object.
template<class BackEnd, class Transfer>
void RunProgram(Transfer& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache,
                ScriptTransferKey key)
{
    if (instance == nullptr)
        return;
    if (klass == nullptr)
        klass = GetClassOfManagedObject(instance);
    bool depthReported = false;
    const ScriptTransferProgram* program = GetScriptTransferProgram(cache, key, depthReported);
    ScriptTransferProgram uncached;
    if (program == nullptr)
    {
        BuildScriptTransferProgram(klass, 0, key, uncached, false);
        program = &uncached;
    }
    BackEnd backEnd(transfer);
    const Command* begin = program->commands.data();
    RunCommands(backEnd, begin, begin + program->commands.size(),
                Context{true, reinterpret_cast<UInt8*>(instance), klass});
}
} // namespace script_fields
