/*
 * Offers a command runner one call per kind of script field command and turns each field command
 * into one named Transfer call on the wrapped transfer object. The same code serves both
 * directions: the managed value is loaded, transferred, and stored back if the transfer object is
 * reading. Nested classes recurse: a NestedValue runs its own commands on the same back end from
 * inside its Transfer. Array elements that a reading back end constructs know nothing of their
 * commands, so NestedArray publishes them in a thread-local pointer for the length of that one
 * transfer.
 */
#pragma once
// Script fields through any transfer back end (the data builder's JSON
// reader and writer, for one): each field is moved into its native form,
// handed to the back end under its name, and stored back when reading.
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Mono/ScriptFieldRunner.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/foundation/math/Vector4.h"

namespace script_fields
{
// Gives a layer mask the shape of a record with one child, m_Bits, instead of a bare number. Plain
// and PlainArray copy raw managed bytes into it, so it has to stay trivially copyable and four
// bytes long; another member would make Plain copy past the managed field.
struct LayerMaskValue
{
    UInt32 m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

template<class TransferFunction>
class GenericBackEnd;

// What elements made while reading an array of a nested class belong to.
template<class TransferFunction>
struct NestedElementSource
{
    GenericBackEnd<TransferFunction>* backEnd;
    const Command* begin;
    const Command* end;
    MonoClass* elementClass;
};

// Null except while NestedArray is inside its transfer call. It points at a local variable of that
// call, so it must not be kept beyond it.
template<class TransferFunction>
inline thread_local const NestedElementSource<TransferFunction>* t_NestedElementSource = nullptr;

// One nested class value: runs the nested commands when transferred. An
// element without data (made by a reading back end) gets a new object, a
// boxed one for structs, held by a pinned handle until the array is filled.
template<class TransferFunction>
struct NestedValue
{
    GenericBackEnd<TransferFunction>* backEnd = nullptr;
    const Command* begin = nullptr;
    const Command* end = nullptr;
    // Null data means that no object has been attached yet; NestedArray skips elements still in
    // this state when it fills the managed array.
    Context context{true, nullptr, nullptr};
    // Zero means no handle. There is deliberately no destructor that frees it: the vector copies
    // these values as it grows, and a handle freed by one copy would be lost to the others.
    // NestedArray frees the handles instead.
    ScriptingGCHandle handle = 0;

    static const char* GetTypeString() { return "Generic Mono"; }
    void Transfer(TransferFunction& transfer)
    {
        // A null back end marks an element that was default-constructed by the vector. Once it is
        // set, a second transfer of the same element reuses the object made here.
        if (backEnd == nullptr)
        {
            const NestedElementSource<TransferFunction>* source = t_NestedElementSource<TransferFunction>;
            if (source == nullptr)
                return;
            backEnd = source->backEnd;
            begin = source->begin;
            end = source->end;
            MonoClass* klass = source->elementClass;
            MonoObject* object = IsValueTypeClass(klass) ? NewManagedObject(klass) : NewConstructedManagedObject(klass);
            if (object == nullptr)
                return;
            // The context below keeps a raw address in vector memory that the garbage collector
            // does not scan, so the object must neither move nor be collected before it is in the
            // array.
            handle = NewGCHandle(object, true);
            // The data address is the start of the object, header included, even for a boxed
            // struct; hence the true flag.
            context = Context{true, reinterpret_cast<UInt8*>(object), klass};
        }
        (void)transfer;
        // The fields go to the transfer object wrapped by the back end, not to the parameter, so a
        // transfer object has to pass itself when it calls this.
        RunCommands(*backEnd, begin, end, context);
    }
};

template<class TransferFunction>
class GenericBackEnd
{
public:
    // Keeps a reference, so the transfer object has to outlive this back end and every nested run
    // started from it.
    explicit GenericBackEnd(TransferFunction& transfer) : m_Transfer(transfer) {}

    // The current value is loaded even when reading, so a back end that leaves the value untouched
    // for a name it does not find keeps what the field had. With no data behind the context
    // nothing is transferred, not even the name.
    void Field(const Command& c, const Context& context)
    {
        if (context.data == nullptr)
            return;
        UInt8* address = FieldAddress(context, c);
        switch (c.kind)
        {
        case kScriptFieldBool:
        {
            // Goes through a comparison because a managed byte other than 0 or 1 is not a valid
            // C++ bool. A byte of 5 is transferred as true and comes back as 1 after reading.
            bool value = *address != 0;
            m_Transfer.Transfer(value, c.field.name, c.field.metaFlags);
            if (m_Transfer.IsReading())
                *address = value ? 1 : 0;
            break;
        }
        case kScriptFieldUInt8: Plain<UInt8>(c, address); break;
        case kScriptFieldSInt8: Plain<SInt8>(c, address); break;
        case kScriptFieldUInt16: Plain<UInt16>(c, address); break;
        case kScriptFieldSInt16: Plain<SInt16>(c, address); break;
        case kScriptFieldInt32: Plain<SInt32>(c, address); break;
        case kScriptFieldUInt32: Plain<UInt32>(c, address); break;
        case kScriptFieldSInt64: Plain<SInt64>(c, address); break;
        case kScriptFieldUInt64: Plain<UInt64>(c, address); break;
        case kScriptFieldFloat: Plain<float>(c, address); break;
        case kScriptFieldDouble: Plain<double>(c, address); break;
        case kScriptFieldVector3: Plain<Vector3f>(c, address); break;
        case kScriptFieldVector2: Plain<Vector2f>(c, address); break;
        case kScriptFieldVector4: Plain<Vector4f>(c, address); break;
        case kScriptFieldRect: Plain<Rectf>(c, address); break;
        case kScriptFieldQuaternion: Plain<Quaternionf>(c, address); break;
        case kScriptFieldMatrix4x4: Plain<Matrix4x4f>(c, address); break; // both keep columns
        case kScriptFieldBounds: Plain<AABB>(c, address); break;
        case kScriptFieldColor: Plain<ColorRGBAf>(c, address); break;
        case kScriptFieldColor32: Plain<ColorRGBA32>(c, address); break;
        case kScriptFieldLayerMask: Plain<LayerMaskValue>(c, address); break;
        case kScriptFieldString:
        {
            // The text is copied within this statement, before the temporary conversion result
            // goes away. Copying through c_str() ends the text at the first zero character.
            std::string text = ManagedStringToUtf8(reinterpret_cast<MonoString*>(LoadReference(address))).c_str();
            m_Transfer.Transfer(text, c.field.name, c.field.metaFlags);
            if (m_Transfer.IsReading())
                StoreReference(address, reinterpret_cast<MonoObject*>(NewManagedString(text.c_str())));
            break;
        }
        case kScriptFieldAnimationCurve: RecordField<AnimationCurve>(c, address); break;
        case kScriptFieldGradient: RecordField<Gradient>(c, address); break;
        case kScriptFieldRectOffset: RecordField<ScriptRectOffsetRecord>(c, address); break;
        case kScriptFieldGUIStyle: RecordField<ScriptGUIStyleRecord>(c, address); break;
        case kScriptFieldObjectReference:
        {
            ScriptPPtr reference;
            // References travel as instance IDs; on reading, Resolve turns the ID back into a
            // managed object that suits the field's class.
            reference.id = GetInstanceIDFromManaged(LoadReference(address));
            m_Transfer.Transfer(reference, c.field.name, c.field.metaFlags);
            if (m_Transfer.IsReading())
                StoreReference(address, Resolve(reference.id, c.field.fieldClass, c.field.name));
            break;
        }
        // A kind without a case transfers nothing and leaves the field as it is.
        default: break;
        }
    }

    void Array(const Command& c, const Context& context)
    {
        if (context.data == nullptr)
            return;
        ArrayHolder holder;
        holder.Open(c, context);
        switch (c.kind)
        {
        // Bools share the byte path because std::vector<bool> packs its bits and has no data() to
        // copy into. Unlike a single bool field, the elements are transferred as UInt8 and keep
        // their exact byte value.
        case kScriptFieldBool:
        case kScriptFieldUInt8: PlainArray<UInt8>(c, holder); break;
        case kScriptFieldSInt8: PlainArray<SInt8>(c, holder); break;
        case kScriptFieldUInt16: PlainArray<UInt16>(c, holder); break;
        case kScriptFieldSInt16: PlainArray<SInt16>(c, holder); break;
        case kScriptFieldInt32: PlainArray<SInt32>(c, holder); break;
        case kScriptFieldUInt32: PlainArray<UInt32>(c, holder); break;
        case kScriptFieldSInt64: PlainArray<SInt64>(c, holder); break;
        case kScriptFieldUInt64: PlainArray<UInt64>(c, holder); break;
        case kScriptFieldFloat: PlainArray<float>(c, holder); break;
        case kScriptFieldDouble: PlainArray<double>(c, holder); break;
        case kScriptFieldVector3: PlainArray<Vector3f>(c, holder); break;
        case kScriptFieldVector2: PlainArray<Vector2f>(c, holder); break;
        case kScriptFieldVector4: PlainArray<Vector4f>(c, holder); break;
        case kScriptFieldRect: PlainArray<Rectf>(c, holder); break;
        case kScriptFieldQuaternion: PlainArray<Quaternionf>(c, holder); break;
        case kScriptFieldMatrix4x4: PlainArray<Matrix4x4f>(c, holder); break;
        case kScriptFieldBounds: PlainArray<AABB>(c, holder); break;
        case kScriptFieldColor: PlainArray<ColorRGBAf>(c, holder); break;
        case kScriptFieldColor32: PlainArray<ColorRGBA32>(c, holder); break;
        case kScriptFieldLayerMask: PlainArray<LayerMaskValue>(c, holder); break;
        case kScriptFieldString:
        {
            // A count below zero becomes an empty vector. Without the clamp, -1 would turn into a
            // huge size_t and the allocation would fail.
            std::vector<std::string> texts(size_t(std::max(holder.count, 0)));
            for (size_t i = 0; i < texts.size(); ++i)
                texts[i] =
                    ManagedStringToUtf8(reinterpret_cast<MonoString*>(GetManagedArrayElementRef(holder.array, int(i))))
                        .c_str();
            m_Transfer.Transfer(texts, c.field.name, c.field.metaFlags);
            if (!m_Transfer.IsReading())
                break;
            // The number of elements read may differ from the old count, for example 5 after 2, so
            // the array gets its new length before any element is set. Store follows once all are
            // filled in.
            holder.Resize(int(texts.size()));
            for (size_t i = 0; i < texts.size(); ++i)
                SetManagedArrayElementRef(holder.array, int(i),
                                          reinterpret_cast<MonoObject*>(NewManagedString(texts[i].c_str())));
            holder.Store();
            break;
        }
        case kScriptFieldObjectReference:
        {
            std::vector<ScriptPPtr> references(size_t(std::max(holder.count, 0)));
            for (size_t i = 0; i < references.size(); ++i)
                references[i].id = GetInstanceIDFromManaged(GetManagedArrayElementRef(holder.array, int(i)));
            m_Transfer.Transfer(references, c.field.name, c.field.metaFlags);
            if (!m_Transfer.IsReading())
                break;
            holder.Resize(int(references.size()));
            // Checked against the element class, where a single field uses the field's class. A
            // problem is reported under the array's name, without an index.
            for (size_t i = 0; i < references.size(); ++i)
                SetManagedArrayElementRef(holder.array, int(i),
                                          Resolve(references[i].id, c.elementClass, c.field.name));
            holder.Store();
            break;
        }
        case kScriptFieldAnimationCurve: RecordArray<AnimationCurve>(c, holder); break;
        case kScriptFieldGradient: RecordArray<Gradient>(c, holder); break;
        case kScriptFieldRectOffset: RecordArray<ScriptRectOffsetRecord>(c, holder); break;
        case kScriptFieldGUIStyle: RecordArray<ScriptGUIStyleRecord>(c, holder); break;
        default: break;
        }
    }

    // Transfers one nested class or struct as a child value. Its commands read and write directly
    // in the memory that LocateNested finds, so nothing is stored back afterwards. The back end is
    // set beforehand, which keeps NestedValue from making a new object, and its handle stays zero.
    void NestedBlock(const Command& c, const Context& context, const Command* begin, const Command* end)
    {
        if (context.data == nullptr)
            return;
        NestedValue<TransferFunction> value;
        value.backEnd = this;
        value.begin = begin;
        value.end = end;
        value.context = LocateNested(c, context);
        m_Transfer.Transfer(value, c.field.name, c.field.metaFlags);
    }

    // Works in a fixed order: gather the elements when writing, publish the element source,
    // transfer, restore the source, fill the managed array when reading, and free the handles
    // last.
    void NestedArray(const Command& c, const Context& context, const Command* begin, const Command* end)
    {
        if (context.data == nullptr)
            return;
        ArrayHolder holder;
        holder.Open(c, context);
        std::vector<NestedValue<TransferFunction>> elements;
        // When reading, the vector starts empty, so elements made by the back end get new objects
        // and the old ones are not reused. This differs from PlainArray, which hands over the
        // current values first.
        if (!m_Transfer.IsReading())
        {
            ForEachNestedElement(c, holder.array, holder.count, [&](const Context& element) {
                NestedValue<TransferFunction> value;
                value.backEnd = this;
                value.begin = begin;
                value.end = end;
                value.context = element;
                // Class elements live in the array, which the stack holds;
                // pin them, since the vector is not scanned.
                if (element.hasObjectHeader)
                    value.handle = NewGCHandle(reinterpret_cast<MonoObject*>(element.data), true);
                elements.push_back(value);
            });
        }
        const NestedElementSource<TransferFunction> source = {this, begin, end, c.elementClass};
        // Nested arrays can contain nested arrays. If each A holds an array of B, reading the
        // first A's B elements replaces the source; putting the previous one back lets the second
        // A find its own commands again.
        const NestedElementSource<TransferFunction>* previous = t_NestedElementSource<TransferFunction>;
        t_NestedElementSource<TransferFunction> = &source;
        m_Transfer.Transfer(elements, c.field.name, c.field.metaFlags);
        t_NestedElementSource<TransferFunction> = previous;
        if (m_Transfer.IsReading())
        {
            holder.Resize(int(elements.size()));
            const bool isValue = IsValueTypeClass(c.elementClass);
            for (size_t i = 0; i < elements.size(); ++i)
            {
                // No object was made for this element, so its slot stays as Resize left it.
                MonoObject* object = reinterpret_cast<MonoObject*>(elements[i].context.data);
                if (object == nullptr)
                    continue;
                // Structs were read into a box, so their contents are copied out into the array
                // slot. mono_value_copy is used rather than memcpy because a struct may hold
                // references that the garbage collector has to learn about. Class elements just
                // have their reference stored.
                if (isValue)
                    mono_value_copy(holder.ElementAddress(int(i)), mono_object_unbox(object), c.elementClass);
                else
                    SetManagedArrayElementRef(holder.array, int(i), object);
            }
            holder.Store();
        }
        // Must come after the array is filled, since until then these handles are what keeps newly
        // made objects alive and in place.
        for (const NestedValue<TransferFunction>& element : elements)
        {
            if (element.handle)
                FreeGCHandle(element.handle);
        }
    }

    // Reading runs the commands marked after, once fields have been read; otherwise those marked
    // before run, so the object can prepare its fields. A command without the matching mark does
    // nothing in that direction.
    void Callback(const Command& c, const Context& context)
    {
        if (m_Transfer.IsReading() ? c.after : c.before)
            InvokeCallback(c, context);
    }

private:
    // A reference that names an object the field cannot hold stays null; a
    // back end that checks what it is given (a description) hears of it.
    MonoObject* Resolve(int instanceID, MonoClass* fieldClass, const char* name)
    {
        MonoObject* object = ResolveReference(instanceID, m_Transfer.GetFlags(), fieldClass);
        // Checked at compile time, so a transfer type without ReportFieldProblem still builds and
        // simply gets the null.
        if constexpr (requires(TransferFunction & t, const std::string& text) { t.ReportFieldProblem(name, text); })
        {
            // ID 0 stands for no reference, so null is the right answer there. A null for any
            // other ID, say 42, is reported.
            if (object == nullptr && instanceID != 0)
                m_Transfer.ReportFieldProblem(name,
                                              std::string("the referenced object does not fit the field's class ") +
                                                  (fieldClass ? mono_class_get_name(fieldClass) : "Object"));
        }
        return object;
    }

    // Copies sizeof(T) bytes each way, so T must match the managed field in size and layout; the
    // switch in Field makes that choice and no size is checked here. The memcpy avoids accessing
    // managed memory as a T, and the assertion ensures that such a copy is valid for T.
    template<class T>
    void Plain(const Command& c, UInt8* address)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(static_cast<void*>(&value), address, sizeof(T));
        m_Transfer.Transfer(value, c.field.name, c.field.metaFlags);
        if (m_Transfer.IsReading())
            std::memcpy(address, static_cast<const void*>(&value), sizeof(T));
    }

    template<class T>
    void PlainArray(const Command& c, ArrayHolder& holder)
    {
        std::vector<T> values(size_t(std::max(holder.count, 0)));
        // If the sizes differ, say 12 bytes native against 16 managed, copying would shift every
        // element after the first. The values then stay as constructed, and after the transfer a
        // read returns without touching the managed array.
        if (!values.empty() && int(sizeof(T)) == c.elementSize)
            std::memcpy(static_cast<void*>(values.data()), holder.ElementAddress(0), values.size() * sizeof(T));
        m_Transfer.Transfer(values, c.field.name, c.field.metaFlags);
        if (!m_Transfer.IsReading() || int(sizeof(T)) != c.elementSize)
            return;
        holder.Resize(int(values.size()));
        // An array that was read as empty has no element 0 to take the address of, but it is still
        // stored, so the field ends up with length zero.
        if (!values.empty())
            std::memcpy(holder.ElementAddress(0), static_cast<const void*>(values.data()), values.size() * sizeof(T));
        holder.Store();
    }

    // For classes whose data is converted to a native record rather than copied as bytes. When
    // reading, the conversion gets the object loaded at the start, and whatever the local variable
    // holds afterwards is stored in the field.
    template<class R>
    void RecordField(const Command& c, UInt8* address)
    {
        R record;
        MonoObject* object = LoadReference(address);
        ManagedToNativeRecord(object, record);
        m_Transfer.Transfer(record, c.field.name, c.field.metaFlags);
        if (!m_Transfer.IsReading())
            return;
        NativeRecordToManaged(c.field.fieldClass, record, object);
        StoreReference(address, object);
    }

    template<class R>
    void RecordArray(const Command& c, ArrayHolder& holder)
    {
        std::vector<R> records(size_t(std::max(holder.count, 0)));
        for (size_t i = 0; i < records.size(); ++i)
            ManagedToNativeRecord(GetManagedArrayElementRef(holder.array, int(i)), records[i]);
        m_Transfer.Transfer(records, c.field.name, c.field.metaFlags);
        if (!m_Transfer.IsReading())
            return;
        holder.Resize(int(records.size()));
        for (size_t i = 0; i < records.size(); ++i)
        {
            // Fetched again from the resized array, whose length may no longer match the one the
            // records were loaded from.
            MonoObject* element = GetManagedArrayElementRef(holder.array, int(i));
            NativeRecordToManaged(c.elementClass, records[i], element);
            SetManagedArrayElementRef(holder.array, int(i), element);
        }
        holder.Store();
    }

    // Shared by all nesting levels, and asked for its direction at each step.
    TransferFunction& m_Transfer;
};
} // namespace script_fields

// Runs the class's fields through the transfer object: its back end's
// program is the binary reader's (every field, nothing left out).
template<class TransferFunction>
void TransferScriptFieldsGeneric(TransferFunction& transfer, MonoObject* instance, MonoClass* klass,
                                 MonoScriptCache* cache)
{
    // The same key is passed whether the transfer reads or writes, so both directions use one
    // program and Callback picks out the callbacks that apply.
    script_fields::RunProgram<script_fields::GenericBackEnd<TransferFunction>>(transfer, instance, klass, cache,
                                                                               kScriptReadKey);
}
