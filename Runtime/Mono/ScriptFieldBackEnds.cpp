// Running script field transfer programs through the four back ends: binary
// read, binary write, type tree and reference remapping.
#include <cstring>
#include <string>

#include "Runtime/Mono/ScriptFieldRunner.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/persistence/TransferBackEnds.h"

namespace
{
using namespace script_fields;

// The fewest stream bytes one element of the kind takes; bounds a count read
// from data by the bytes that remain.
size_t MinimalStreamSize(ScriptFieldKind kind)
{
    // Each value is a lower bound: one set too high would make ReadCount refuse good data. A
    // string counts only its 32-bit length, so 100 strings need at least 400 bytes left, and a
    // reference counts its two 32-bit IDs.
    switch (kind)
    {
    case kScriptFieldString: return 4;
    case kScriptFieldObjectReference: return 8;
    case kScriptFieldAnimationCurve: return 12;
    case kScriptFieldGradient: return 68;
    case kScriptFieldRectOffset: return 16;
    case kScriptFieldGUIStyle: return 312;
    default: return size_t(PlainSize(kind));
    }
}

// Fixed-size values go through the caches' inline paths; only a value that
// crosses a cache block takes the slow copy.
template<size_t N>
struct FixedBytes
{
    // An array of bytes has no padding and no alignment need, so the value is exactly N bytes for
    // any N.
    UInt8 bytes[N];
};

template<size_t N>
inline void ReadFixed(BlockCachedReader& cache, void* destination)
{
    FixedBytes<N> value;
    cache.ReadValue(value);
    std::memcpy(destination, &value, N);
}

template<size_t N>
inline void WriteFixed(BlockCachedWriter& cache, const void* source)
{
    FixedBytes<N> value;
    std::memcpy(&value, source, N);
    cache.WriteValue(value);
}

void ReadPlain(BlockCachedReader& cache, void* destination, int size)
{
    // Turns a size known at run time into one fixed at compile time. A size without a case is
    // still read correctly by the general path, so a new case here changes speed and not layout.
    switch (size)
    {
    case 1: ReadFixed<1>(cache, destination); break;
    case 2: ReadFixed<2>(cache, destination); break;
    case 4: ReadFixed<4>(cache, destination); break;
    case 8: ReadFixed<8>(cache, destination); break;
    case 12: ReadFixed<12>(cache, destination); break;
    case 16: ReadFixed<16>(cache, destination); break;
    case 24: ReadFixed<24>(cache, destination); break;
    case 64: ReadFixed<64>(cache, destination); break;
    default: cache.Read(destination, size_t(size)); break;
    }
}

void WritePlain(BlockCachedWriter& cache, const void* source, int size)
{
    // Copies the same bytes as ReadPlain takes for each size, with no padding; callers align
    // afterwards.
    switch (size)
    {
    case 1: WriteFixed<1>(cache, source); break;
    case 2: WriteFixed<2>(cache, source); break;
    case 4: WriteFixed<4>(cache, source); break;
    case 8: WriteFixed<8>(cache, source); break;
    case 12: WriteFixed<12>(cache, source); break;
    case 16: WriteFixed<16>(cache, source); break;
    case 24: WriteFixed<24>(cache, source); break;
    case 64: WriteFixed<64>(cache, source); break;
    default: cache.Write(source, size_t(size)); break;
    }
}

// The fewest stream bytes one element of a nested class takes: every field
// takes at least 4 (one-byte values are padded); an empty class counts 1 so
// a count still cannot pass the data.
size_t MinimalNestedSize(const Command* begin, const Command* end)
{
    // The first command that takes data settles the answer, so a class of three ints counts 4 and
    // not 12. Callbacks and nested blocks put no bytes of their own in the stream, so the walk
    // goes past them.
    for (const Command* c = begin; c < end; ++c)
    {
        if (c->type != kScriptCommandCallback && c->type != kScriptCommandNestedBlock &&
            c->type != kScriptCommandNestedArray)
            return 4;
        // Even an empty nested array takes the 4 bytes of its count.
        if (c->type == kScriptCommandNestedArray)
            return 4;
    }
    return 1;
}

// ---------------------------------------------------------------------------
class ReadBackEnd
{
public:
    // Plain values go straight to the cached reader, while records and references go through the
    // object reader. Both work on the same data, so the order of the calls is the stream layout
    // and has to match WriteBackEnd.
    explicit ReadBackEnd(BinaryObjectReader& reader) : m_Reader(reader), m_Cache(reader.GetCachedReader()) {}

    void Field(const Command& c, const Context& context)
    {
        UInt8* address = FieldAddress(context, c);
        const int size = PlainSize(c.kind);
        // Kinds that need a managed object or a conversion return from inside the switch; the
        // plain kinds fall through to the byte copy below.
        switch (c.kind)
        {
        case kScriptFieldString: StoreReference(address, reinterpret_cast<MonoObject*>(ReadString())); return;
        case kScriptFieldObjectReference: StoreReference(address, ReadReference(c.field.fieldClass)); return;
        case kScriptFieldMatrix4x4: ReadMatrix(address); return;
        case kScriptFieldAnimationCurve: ReadRecordField<AnimationCurve>(address, c); return;
        case kScriptFieldGradient: ReadRecordField<Gradient>(address, c); return;
        case kScriptFieldRectOffset: ReadRecordField<ScriptRectOffsetRecord>(address, c); return;
        case kScriptFieldGUIStyle:
            ReadRecordField<ScriptGUIStyleRecord>(address, c);
            // Runs last, on the style as it now stands in the field, so the managed method sees
            // the values just read.
            CallGUIStyleAfterDeserialize(LoadReference(address));
            return;
        default: break;
        }
        if (size == 0)
            return;
        ReadPlain(m_Cache, address, size);
        // Any nonzero byte becomes 1, since managed code expects a bool to be 0 or 1; a stored 2
        // would otherwise compare unequal to true.
        if (c.kind == kScriptFieldBool)
            *address = *address != 0;
        // A single bool takes 1 byte and then 3 of padding, so that the next field starts on a
        // multiple of 4.
        if (size < 4)
            m_Cache.Align();
    }

    void Array(const Command& c, const Context& context)
    {
        ArrayHolder holder;
        holder.Open(c, context);
        // The count is checked against the data left before Resize allocates for it, so a damaged
        // count cannot ask for a huge array. A refused count comes back as 0 and the array is
        // sized to 0.
        const int count = ReadCount(MinimalStreamSize(c.kind));
        holder.Resize(count);
        const int size = PlainSize(c.kind);
        switch (c.kind)
        {
        case kScriptFieldString:
            for (int i = 0; i < count; ++i)
                SetManagedArrayElementRef(holder.array, i, reinterpret_cast<MonoObject*>(ReadString()));
            break;
        case kScriptFieldObjectReference:
        {
            // All the IDs are taken from the stream first and resolved afterwards, so object
            // lookups do not come between the reads of this array.
            DynamicArray<SInt32> ids(size_t(count), kMemTempAlloc);
            for (int i = 0; i < count; ++i)
                ids[size_t(i)] = ReadInstanceID();
            for (int i = 0; i < count; ++i)
                SetManagedArrayElementRef(holder.array, i,
                                          ResolveReference(ids[size_t(i)], m_Reader.GetFlags(), c.elementClass));
            break;
        }
        case kScriptFieldMatrix4x4:
            for (int i = 0; i < count; ++i)
                ReadMatrix(static_cast<UInt8*>(holder.ElementAddress(i)));
            break;
        case kScriptFieldAnimationCurve: ReadRecordElements<AnimationCurve>(holder, count); break;
        case kScriptFieldGradient: ReadRecordElements<Gradient>(holder, count); break;
        case kScriptFieldRectOffset: ReadRecordElements<ScriptRectOffsetRecord>(holder, count); break;
        case kScriptFieldGUIStyle:
            ReadRecordElements<ScriptGUIStyleRecord>(holder, count);
            // A second loop, so the first of these calls comes only when every element has been
            // read and set.
            for (int i = 0; i < count; ++i)
                CallGUIStyleAfterDeserialize(GetManagedArrayElementRef(holder.array, i));
            break;
        default:
            if (count > 0 && size > 0)
            {
                UInt8* data = static_cast<UInt8*>(holder.ElementAddress(0));
                // Plain elements lie side by side in the managed array, so they are filled by one
                // copy. The count test above keeps ElementAddress(0) from being asked of an empty
                // array.
                m_Cache.ReadBlocks(data, size_t(count) * size_t(size));
                if (c.kind == kScriptFieldBool)
                    for (int i = 0; i < count; ++i)
                        data[i] = data[i] != 0;
            }
            // Elements are packed and the padding comes once, after the last one: five bools take
            // 5 bytes and then 3 of padding, where five separate bool fields would take 20.
            if (size > 0 && size < 4)
                m_Cache.Align();
            break;
        }
        holder.Store();
    }

    void NestedBlock(const Command& c, const Context& context, const Command* begin, const Command* end)
    {
        // A nested block has no header in the stream: its fields follow as if they belonged to the
        // outer class, and only the base address changes.
        RunCommands(*this, begin, end, LocateNested(c, context));
    }

    void NestedArray(const Command& c, const Context& context, const Command* begin, const Command* end)
    {
        ArrayHolder holder;
        holder.Open(c, context);
        const int count = ReadCount(MinimalNestedSize(begin, end));
        holder.Resize(count);
        // The same range of commands runs once for each element, with the context moved to that
        // element.
        ForEachNestedElement(c, holder.array, count,
                             [&](const Context& element) { RunCommands(*this, begin, end, element); });
        holder.Store();
    }

    void Callback(const Command& c, const Context& context)
    {
        // Loading answers only the callbacks marked after; those marked before are run by
        // WriteBackEnd.
        if (c.after)
            InvokeCallback(c, context);
    }

private:
    // A negative count, or one whose elements cannot fit in the rest of the
    // object's data, fails the reader and reads as 0.
    int ReadCount(size_t minimalElementSize)
    {
        SInt32 count = 0;
        m_Cache.ReadValue(count);
        if (count < 0)
        {
            m_Cache.FailRead(size_t(0xFFFFFFFFu));
            return 0;
        }
        // Multiplied in 64 bits because 32 could wrap: 0x20000000 elements of 8 bytes make exactly
        // 2^32, which would become 0 and pass the test. The minimum of 1 keeps a kind of size 0
        // from letting every count through.
        const UInt64 needed = UInt64(count) * std::max<size_t>(minimalElementSize, 1);
        if (needed > m_Cache.BytesLeftInWindow())
        {
            m_Cache.FailRead(size_t(needed));
            return 0;
        }
        // If reading the count itself failed, its value cannot be relied on and 0 is returned.
        return m_Cache.HasFailed() ? 0 : count;
    }

    MonoString* ReadString()
    {
        // The length is in bytes and not in characters. m_Text is a member so that its storage is
        // reused from string to string.
        const int byteCount = ReadCount(1);
        m_Text.resize(size_t(byteCount));
        if (byteCount > 0)
            m_Reader.ReadDirect(m_Text.data(), size_t(byteCount));
        // Needed after an empty or failed string too, to stay in step with the writer. A 5-byte
        // text takes 4 + 5 bytes and 3 of padding, 12 in all.
        m_Cache.Align();
        // Text after an embedded zero is dropped.
        return NewManagedString(m_Text.c_str());
    }

    SInt32 ReadInstanceID()
    {
        ScriptPPtr pptr;
        m_Reader.TransferPPtr(pptr);
        return pptr.id;
    }

    MonoObject* ReadReference(MonoClass* fieldClass)
    {
        return ResolveReference(ReadInstanceID(), m_Reader.GetFlags(), fieldClass);
    }

    void ReadMatrix(UInt8* address)
    {
        // The stream holds the matrix by rows and memory holds it by columns: the value at row 0,
        // column 1 is float 1 here and float 4 at the address. The local copy keeps source and
        // destination apart during the transpose.
        float rows[16];
        ReadPlain(m_Cache, rows, int(sizeof(rows)));
        TransposeMatrix(rows, reinterpret_cast<float*>(address));
    }

    template<class Record>
    void ReadRecordField(UInt8* address, const Command& c)
    {
        Record record;
        m_Reader.Transfer(record, c.field.name);
        // The object already in the field is handed to the conversion, and whatever the variable
        // holds afterwards is stored back.
        MonoObject* object = LoadReference(address);
        NativeRecordToManaged(c.field.fieldClass, record, object);
        StoreReference(address, object);
    }

    template<class Record>
    void ReadRecordElements(ArrayHolder& holder, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Record record;
            m_Reader.Transfer(record, "data");
            MonoObject* element = GetManagedArrayElementRef(holder.array, i);
            NativeRecordToManaged(holder.command->elementClass, record, element);
            SetManagedArrayElementRef(holder.array, i, element);
        }
    }

    BinaryObjectReader& m_Reader;
    BlockCachedReader& m_Cache;
    std::string m_Text;
};

// ---------------------------------------------------------------------------
class WriteBackEnd
{
public:
    explicit WriteBackEnd(BinaryObjectWriter& writer) : m_Writer(writer), m_Cache(writer.GetCachedWriter()) {}

    // Has to put out exactly the bytes that ReadBackEnd::Field takes in: a change of order, width
    // or padding here needs the same change there and in TypeTreeBackEnd.
    void Field(const Command& c, const Context& context)
    {
        UInt8* address = FieldAddress(context, c);
        const int size = PlainSize(c.kind);
        switch (c.kind)
        {
        case kScriptFieldString: WriteString(reinterpret_cast<MonoString*>(LoadReference(address))); return;
        case kScriptFieldObjectReference: WriteInstanceID(GetInstanceIDFromManaged(LoadReference(address))); return;
        case kScriptFieldMatrix4x4: WriteMatrix(address); return;
        case kScriptFieldAnimationCurve: WriteRecord<AnimationCurve>(LoadReference(address)); return;
        case kScriptFieldGradient: WriteRecord<Gradient>(LoadReference(address)); return;
        case kScriptFieldRectOffset: WriteRecord<ScriptRectOffsetRecord>(LoadReference(address)); return;
        case kScriptFieldGUIStyle: WriteRecord<ScriptGUIStyleRecord>(LoadReference(address)); return;
        default: break;
        }
        if (size == 0)
            return;
        // A bool goes out as the byte it is in memory; the reader is the side that reduces it to 0
        // or 1.
        WritePlain(m_Cache, address, size);
        if (size < 4)
            m_Cache.Align();
    }

    void Array(const Command& c, const Context& context)
    {
        ArrayHolder holder;
        holder.Open(c, context);
        // A null array writes as empty and stays null.
        const int count = std::max(holder.count, 0);
        m_Cache.WriteValue(SInt32(count));
        const int size = PlainSize(c.kind);
        switch (c.kind)
        {
        case kScriptFieldString:
            for (int i = 0; i < count; ++i)
                WriteString(reinterpret_cast<MonoString*>(GetManagedArrayElementRef(holder.array, i)));
            break;
        case kScriptFieldObjectReference:
            for (int i = 0; i < count; ++i)
                WriteInstanceID(GetInstanceIDFromManaged(GetManagedArrayElementRef(holder.array, i)));
            break;
        case kScriptFieldMatrix4x4:
            for (int i = 0; i < count; ++i)
                WriteMatrix(static_cast<UInt8*>(holder.ElementAddress(i)));
            break;
        case kScriptFieldAnimationCurve: WriteRecordElements<AnimationCurve>(holder, count); break;
        case kScriptFieldGradient: WriteRecordElements<Gradient>(holder, count); break;
        case kScriptFieldRectOffset: WriteRecordElements<ScriptRectOffsetRecord>(holder, count); break;
        case kScriptFieldGUIStyle: WriteRecordElements<ScriptGUIStyleRecord>(holder, count); break;
        default:
            if (count > 0 && size > 0)
                m_Cache.WriteBlocks(holder.ElementAddress(0), size_t(count) * size_t(size));
            // The same test as in the reader. It holds for an empty array as well, where the
            // stream stands just after the 32-bit count.
            if (size > 0 && size < 4)
                m_Cache.Align();
            break;
        }
    }

    void NestedBlock(const Command& c, const Context& context, const Command* begin, const Command* end)
    {
        RunCommands(*this, begin, end, LocateNested(c, context));
    }

    void NestedArray(const Command& c, const Context& context, const Command* begin, const Command* end)
    {
        ArrayHolder holder;
        holder.Open(c, context);
        const int count = std::max(holder.count, 0);
        m_Cache.WriteValue(SInt32(count));
        // For a null array the count is 0, so the stream gets the count and nothing else.
        ForEachNestedElement(c, holder.array, count,
                             [&](const Context& element) { RunCommands(*this, begin, end, element); });
    }

    void Callback(const Command& c, const Context& context)
    {
        // Callbacks marked before let the script bring its fields up to date for the write. Those
        // marked after have no place here, as writing loads nothing into the instance.
        if (c.before)
            InvokeCallback(c, context);
    }

private:
    void WriteString(MonoString* string)
    {
        const EngineString text = ManagedStringToUtf8(string);
        // Measured up to the first zero byte, as the reader drops what follows one: a text of
        // "ab", a zero and "c" is written with length 2. Characters outside ASCII count more than
        // one byte each.
        const size_t length = std::strlen(text.c_str());
        m_Cache.WriteValue(SInt32(length));
        if (length > 0)
            m_Cache.Write(text.c_str(), length);
        m_Cache.Align();
    }

    void WriteInstanceID(SInt32 id)
    {
        ScriptPPtr pptr;
        pptr.id = id;
        m_Writer.TransferPPtr(pptr);
    }

    void WriteMatrix(const UInt8* address)
    {
        float columns[16];
        float rows[16];
        std::memcpy(columns, address, sizeof(columns));
        TransposeMatrix(columns, rows); // the transpose is its own inverse
        WritePlain(m_Cache, rows, int(sizeof(rows)));
    }

    template<class Record>
    void WriteRecord(MonoObject* object)
    {
        // The stream has no mark for a missing object, so a whole record is written in every case.
        Record record;
        ManagedToNativeRecord(object, record);
        m_Writer.Transfer(record, "data");
    }

    template<class Record>
    void WriteRecordElements(ArrayHolder& holder, int count)
    {
        for (int i = 0; i < count; ++i)
            WriteRecord<Record>(GetManagedArrayElementRef(holder.array, i));
    }

    BinaryObjectWriter& m_Writer;
    BlockCachedWriter& m_Cache;
};

// ---------------------------------------------------------------------------
class TypeTreeBackEnd
{
public:
    // Builds a description of the stream layout instead of moving values, so each node, size and
    // alignment here has to agree with what ReadBackEnd and WriteBackEnd do.
    explicit TypeTreeBackEnd(TypeTreeBuilder& builder) : m_Builder(builder) {}

    void Field(const Command& c, const Context& context)
    {
        // The context has no data while the element of a nested array is described; testing for
        // that avoids making a false address out of null plus an offset.
        const void* address = context.data ? FieldAddress(context, c) : nullptr;
        Describe(c.kind, c.field.name, c.field.metaFlags, c.field.fieldClass, address, false);
    }

    void Array(const Command& c, const Context&)
    {
        m_Builder.BeginNode(c.field.name, "vector", nullptr, c.field.metaFlags);
        m_Builder.BeginArrayNode("Array", "Array", nullptr, 0);
        // The element is described once, whatever the array holds. The last argument keeps
        // Describe from aligning each element, because the streams pad only after the whole array.
        Describe(c.kind, "data", 0, c.elementClass, nullptr, true);
        m_Builder.EndArrayNode();
        const bool byteElements = c.kind == kScriptFieldBool || c.kind == kScriptFieldUInt8;
        // One-byte bool and UInt8 arrays call Align here, with the vector node still open, and
        // again below once it is closed; the other small kinds call it only below.
        if (byteElements)
            m_Builder.Align();
        m_Builder.EndNode();
        if (byteElements || c.kind == kScriptFieldSInt8 || c.kind == kScriptFieldSInt16 || c.kind == kScriptFieldUInt16)
            m_Builder.Align();
    }

    void NestedBlock(const Command& c, const Context& context, const Command* begin, const Command* end)
    {
        const Context nested = LocateNested(c, context);
        m_Builder.BeginNode(c.field.name, GetManagedClassName(c.field.fieldClass), nested.data, c.field.metaFlags);
        RunCommands(*this, begin, end, nested);
        m_Builder.EndNode();
    }

    void NestedArray(const Command& c, const Context&, const Command* begin, const Command* end)
    {
        m_Builder.BeginNode(c.field.name, GetManagedClassName(c.elementClass), nullptr, c.field.metaFlags);
        m_Builder.BeginArrayNode("Array", "Array", nullptr, 0);
        m_Builder.BeginNode("data", "Generic Mono", nullptr, 0);
        // The null data makes Field pass null addresses, so the commands describe the class
        // without needing any element to exist. No alignment follows the array, since small fields
        // inside the element pad themselves.
        RunCommands(*this, begin, end, Context{true, nullptr, c.elementClass});
        m_Builder.EndNode();
        m_Builder.EndArrayNode();
        m_Builder.EndNode();
    }

    // Describing a layout invokes no script callbacks.
    void Callback(const Command&, const Context&) {}

private:
    void Leaf(const char* name, const char* type, int size, UInt32 metaFlags, const void* data)
    {
        m_Builder.BeginNode(name, type, data, metaFlags);
        // The size is set by hand because these nodes do not go through the builder's Transfer.
        m_Builder.GetCurrentNode()->m_ByteSize = size;
        m_Builder.EndNode();
    }

    template<class T>
    void Value(const char* name, UInt32 metaFlags)
    {
        // Only the type matters: a default value lets the builder lay out the nodes of T, and
        // nothing of the instance is read.
        T value{};
        m_Builder.Transfer(value, name, metaFlags);
    }

    void Describe(ScriptFieldKind kind, const char* name, UInt32 metaFlags, MonoClass* klass, const void* data,
                  bool element)
    {
        switch (kind)
        {
        // A bool and a byte share one description, so changing a field from one to the other
        // leaves the layout the same.
        case kScriptFieldBool:
        case kScriptFieldUInt8: Leaf(name, "UInt8", 1, metaFlags, data); break;
        case kScriptFieldSInt8: Leaf(name, "SInt8", 1, metaFlags, data); break;
        case kScriptFieldUInt16: Leaf(name, "UInt16", 2, metaFlags, data); break;
        case kScriptFieldSInt16: Leaf(name, "SInt16", 2, metaFlags, data); break;
        case kScriptFieldInt32: Leaf(name, "int", 4, metaFlags, data); break;
        case kScriptFieldUInt32: Leaf(name, "unsigned int", 4, metaFlags, data); break;
        case kScriptFieldSInt64: Leaf(name, "SInt64", 8, metaFlags, data); break;
        case kScriptFieldUInt64: Leaf(name, "UInt64", 8, metaFlags, data); break;
        case kScriptFieldFloat: Leaf(name, "float", 4, metaFlags, data); break;
        case kScriptFieldDouble: Leaf(name, "double", 8, metaFlags, data); break;
        case kScriptFieldString: DescribeScriptString(m_Builder, name, metaFlags); break;
        case kScriptFieldVector3: Value<Vector3f>(name, metaFlags); break;
        case kScriptFieldVector2: Value<Vector2f>(name, metaFlags); break;
        case kScriptFieldVector4: Value<Vector4f>(name, metaFlags); break;
        case kScriptFieldRect: Value<Rectf>(name, metaFlags); break;
        case kScriptFieldQuaternion: Value<Quaternionf>(name, metaFlags); break;
        case kScriptFieldMatrix4x4: Value<Matrix4x4f>(name, metaFlags); break;
        case kScriptFieldBounds: Value<AABB>(name, metaFlags); break;
        case kScriptFieldColor: Value<ColorRGBAf>(name, metaFlags); break;
        case kScriptFieldColor32: Value<ColorRGBA32>(name, metaFlags); break;
        case kScriptFieldLayerMask:
            // The mask is a node around a single child, and the child carries the 4 bytes.
            m_Builder.BeginNode(name, "BitField", data, metaFlags);
            Leaf("m_Bits", "unsigned int", 4, 0, data);
            m_Builder.EndNode();
            break;
        case kScriptFieldAnimationCurve: Value<AnimationCurve>(name, metaFlags); break;
        case kScriptFieldGradient: Value<Gradient>(name, metaFlags); break;
        case kScriptFieldRectOffset: Value<ScriptRectOffsetRecord>(name, metaFlags); break;
        case kScriptFieldGUIStyle: Value<ScriptGUIStyleRecord>(name, metaFlags); break;
        case kScriptFieldObjectReference:
        {
            // A field of class Texture2D gives "PPtr<$Texture2D>"; without a class the name is
            // "PPtr<$Object>". The two ints below are the 8 bytes that MinimalStreamSize counts
            // for a reference.
            const std::string type = std::string("PPtr<$") + (klass ? GetManagedClassName(klass) : "Object") + ">";
            m_Builder.BeginNode(name, type.c_str(), nullptr, metaFlags);
            Leaf("m_FileID", "int", 4, kHideInEditorMask, nullptr);
            Leaf("m_PathID", "int", 4, kHideInEditorMask, nullptr);
            m_Builder.EndNode();
            break;
        }
        // An unlisted kind makes no node, so it also has to leave before the alignment below.
        default: return;
        }
        // Matches the padding after a single small field in the streams; inside an array, Array
        // takes care of it.
        if (!element && PlainSize(kind) > 0 && PlainSize(kind) < 4)
            m_Builder.Align();
    }

    TypeTreeBuilder& m_Builder;
};

// ---------------------------------------------------------------------------
class RemapBackEnd
{
public:
    // Works on the live instance with no stream: it takes the instance IDs out of the fields,
    // passes them to the remapper's functor and puts references back. Kinds that hold no
    // references are left as they are by Field.
    explicit RemapBackEnd(ReferenceRemapper& remapper) : m_Remapper(remapper) {}

    void Field(const Command& c, const Context& context)
    {
        UInt8* address = FieldAddress(context, c);
        if (c.kind == kScriptFieldObjectReference)
        {
            // The functor is given the remapper's current meta flags, so this field's flags have
            // to be on the stack during the call and off it afterwards.
            PushFlags(c);
            const SInt32 id = Remap(GetInstanceIDFromManaged(LoadReference(address)));
            PopFlags(c);
            // Stored also without write-back: a reference to a destroyed object turns null.
            StoreReference(address, ResolveReference(id, m_Remapper.GetFlags(), c.field.fieldClass));
        }
        else if (c.kind == kScriptFieldGUIStyle)
        {
            ScriptGUIStyleRecord record;
            MonoObject* style = LoadReference(address);
            // A style keeps its references among its other values, so the whole style is converted
            // to a native record, the IDs in it are changed, and the record is converted back.
            ManagedToNativeRecord(style, record);
            PushFlags(c);
            record.ForEachReference([&](int& id) { id = Remap(id); });
            PopFlags(c);
            NativeRecordToManaged(c.field.fieldClass, record, style);
            StoreReference(address, style);
            CallGUIStyleAfterDeserialize(style);
        }
    }

    void Array(const Command& c, const Context& context)
    {
        ArrayHolder holder;
        holder.Open(c, context);
        // A null array has count -1, which would turn into a huge size in the allocations below.
        // This applies to every element kind, so under write-back a null array of plain values is
        // stored as an empty one too.
        if (holder.count < 0)
            holder.Resize(0);
        const int count = holder.count;
        if (c.kind == kScriptFieldObjectReference)
        {
            // Three passes: collect the IDs, remap them, then resolve them into references. The
            // flags are pushed once around the middle pass, the only one that calls the functor.
            DynamicArray<SInt32> ids(size_t(count), kMemTempAlloc);
            for (int i = 0; i < count; ++i)
                ids[size_t(i)] = GetInstanceIDFromManaged(GetManagedArrayElementRef(holder.array, i));
            PushFlags(c);
            for (int i = 0; i < count; ++i)
                ids[size_t(i)] = Remap(ids[size_t(i)]);
            PopFlags(c);
            for (int i = 0; i < count; ++i)
                SetManagedArrayElementRef(holder.array, i,
                                          ResolveReference(ids[size_t(i)], m_Remapper.GetFlags(), c.elementClass));
        }
        else if (c.kind == kScriptFieldGUIStyle)
        {
            DynamicArray<ScriptGUIStyleRecord> records(size_t(count), kMemTempAlloc);
            for (int i = 0; i < count; ++i)
                ManagedToNativeRecord(GetManagedArrayElementRef(holder.array, i), records[size_t(i)]);
            PushFlags(c);
            for (ScriptGUIStyleRecord& record : records)
                record.ForEachReference([&](int& id) { id = Remap(id); });
            PopFlags(c);
            for (int i = 0; i < count; ++i)
            {
                MonoObject* element = GetManagedArrayElementRef(holder.array, i);
                NativeRecordToManaged(c.elementClass, records[size_t(i)], element);
                SetManagedArrayElementRef(holder.array, i, element);
            }
            for (int i = 0; i < count; ++i)
                CallGUIStyleAfterDeserialize(GetManagedArrayElementRef(holder.array, i));
        }
        // The elements above are set in the array in both modes; only this step depends on
        // write-back.
        if (m_Remapper.IsWriteBack())
            holder.Store();
    }

    void NestedBlock(const Command& c, const Context& context, const Command* begin, const Command* end)
    {
        const Context nested = LocateNested(c, context);
        PushFlags(c);
        // The nested field's flags stay on the stack while its inner fields run and push their own
        // on top.
        RunCommands(*this, begin, end, nested);
        PopFlags(c);
    }

    void NestedArray(const Command& c, const Context& context, const Command* begin, const Command* end)
    {
        PushFlags(c);
        ArrayHolder holder;
        holder.Open(c, context);
        // Unlike Array, this neither resizes nor calls Store: the commands run on the elements the
        // array already has.
        ForEachNestedElement(c, holder.array, holder.count,
                             [&](const Context& element) { RunCommands(*this, begin, end, element); });
        PopFlags(c);
    }

    void Callback(const Command& c, const Context& context)
    {
        // Callbacks marked before run in both modes, so that references the script keeps in
        // another form can reach its fields before they are collected. Those marked after are
        // needed only when the IDs may have changed.
        if (c.before || (c.after && m_Remapper.IsWriteBack()))
            InvokeCallback(c, context);
    }

private:
    void PushFlags(const Command& c)
    {
        if (c.field.metaFlags != 0)
            m_Remapper.PushFlags(c.field.metaFlags);
    }
    void PopFlags(const Command& c)
    {
        // The same test as in PushFlags, so a field without flags neither pushes nor pops and the
        // stack stays balanced.
        if (c.field.metaFlags != 0)
            m_Remapper.PopFlags();
    }

    SInt32 Remap(SInt32 id)
    {
        GenerateIDFunctor* functor = m_Remapper.GetGenerateIDFunctor();
        if (functor == nullptr)
            return id;
        // Called without write-back too, since a functor may only want to see the IDs. If it
        // answers 40 for 12, the result is 40 under write-back and 12 otherwise.
        const SInt32 result = functor->GenerateInstanceID(id, m_Remapper.GetMetaFlags());
        return m_Remapper.IsWriteBack() ? result : id;
    }

    ReferenceRemapper& m_Remapper;
};

} // namespace

void TransferScriptFields(BinaryObjectReader& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    // The four overloads differ only in back end and key, and the static type of the transfer
    // picks one. A back end must not be paired with another's key.
    RunProgram<ReadBackEnd>(transfer, instance, klass, cache, kScriptReadKey);
}

void TransferScriptFields(BinaryObjectWriter& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    // Can run script code and change the instance, through the callbacks marked before.
    RunProgram<WriteBackEnd>(transfer, instance, klass, cache, kScriptWriteKey);
}

void TransferScriptFields(TypeTreeBuilder& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    RunProgram<TypeTreeBackEnd>(transfer, instance, klass, cache, kScriptTypeTreeKey);
}

void TransferScriptFields(ReferenceRemapper& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* cache)
{
    // Not a read-only pass even without write-back: callbacks run and references are stored again.
    RunProgram<RemapBackEnd>(transfer, instance, klass, cache, kScriptRemapKey);
}
