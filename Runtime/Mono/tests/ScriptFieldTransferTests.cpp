/*
 * Tests how the fields of managed script objects are carried through the serialization back ends:
 * binary writing and reading, type tree building and reference remapping. Small helpers create
 * instances of classes from the FieldFixtures namespace, get and set fields by name, and turn an
 * object into bytes or bytes into an object. Some tests look at the transfer program, the list of
 * commands built for a class; others run a transfer and compare bytes, fields or logged entries.
 * Writing and remapping can change the object they work on, because null nested fields get filled.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptFieldGeneric.h"
#include "Runtime/Mono/ScriptFieldRecords.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/objects/TextAsset.h"
#include "Runtime/Mono/tests/MonoTestEnvironment.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TransferBackEnds.h"

namespace
{
// Adds a test failure for an unknown class but still returns null, because a fatal ASSERT cannot
// be used in a function that returns a value.
MonoClass* Fixture(const char* name)
{
    MonoClass* klass = GetTestClass(name, "FieldFixtures");
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

MonoObject* NewInstance(const char* name)
{
    return NewConstructedManagedObject(Fixture(name));
}

MonoClassField* Field(MonoObject* object, const char* name)
{
    MonoClassField* field = GetFieldByName(GetClassOfManagedObject(object), name);
    EXPECT_NE(field, nullptr) << name;
    return field;
}

// T has to have the size of the field: Mono copies the field's bytes to the address of value, so a
// smaller T would be overrun. For a reference field T is the object pointer itself.
template<class T>
T Get(MonoObject* object, const char* name)
{
    T value{};
    mono_field_get_value(object, Field(object, name), &value);
    return value;
}

template<class T>
void Set(MonoObject* object, const char* name, T value)
{
    mono_field_set_value(object, Field(object, name), &value);
}

// Reference fields take the object itself, not its address.
void SetRef(MonoObject* object, const char* name, void* value)
{
    mono_field_set_value(object, Field(object, name), value);
}

MonoObject* GetRef(MonoObject* object, const char* name)
{
    return Get<MonoObject*>(object, name);
}

std::string GetString(MonoObject* object, const char* name)
{
    return std::string(ManagedStringToUtf8(reinterpret_cast<MonoString*>(GetRef(object, name))).c_str());
}

// Reads the list's own _size, not the length of its backing array, which can be larger. A null
// list gives -1, so it cannot be mistaken for an empty one.
int ListCount(MonoObject* list)
{
    return list ? Get<int>(list, "_size") : -1;
}

// Returns the stream for one object. CompleteWriting has to come before bytes is copied, as it
// ends the cached writing that InitWrite began. The object may change on the way: a null nested
// class field is filled with a new object.
std::vector<UInt8> Write(MonoObject* instance, UInt32 flags = 0, MonoScriptCache* cache = nullptr)
{
    DynamicArray<UInt8> bytes;
    MemoryCacheWriter cacher(bytes);
    BinaryObjectWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cacher);
    TransferScriptFields(writer, instance, GetClassOfManagedObject(instance), cache);
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// True when the reader stayed inside the data.
bool Read(MonoObject* instance, const std::vector<UInt8>& data, UInt32 flags = 0)
{
    DynamicArray<UInt8> bytes;
    bytes.assign(data.begin(), data.end());
    MemoryCacheReader cacher(bytes);
    BinaryObjectReader reader(flags);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    TransferScriptFields(reader, instance, GetClassOfManagedObject(instance), nullptr);
    return !reader.HasFailed();
}

// Lists names in command order with no path, so the fields of a nested class follow the name of
// their block header. In the remap program of AllKinds this gives "holder" and then the "target"
// inside it.
std::vector<std::string> FieldCommandNames(const ScriptTransferProgram& program)
{
    std::vector<std::string> names;
    for (const ScriptTransferCommand& c : program.commands)
    {
        if (c.type != kScriptCommandCallback)
            names.push_back(c.field.name);
    }
    return names;
}

// Returns the first match. Names carry no path, so a nested field can hide a later one of the same
// name. The pointer leads into program.commands and must not outlive it.
const ScriptTransferCommand* FindCommand(const ScriptTransferProgram& program, const char* name)
{
    for (const ScriptTransferCommand& c : program.commands)
    {
        if (c.type != kScriptCommandCallback && std::strcmp(c.field.name, name) == 0)
            return &c;
    }
    return nullptr;
}

const TypeTree* Child(const TypeTree& node, const char* name)
{
    for (const TypeTree& child : node.m_Children)
    {
        if (child.m_Name == name)
            return &child;
    }
    return nullptr;
}

// The fields need an enclosing node, so the root is opened before the transfer and closed after
// it; the field nodes then become the children that Child searches.
void DescribeInto(TypeTree& tree, MonoObject* instance)
{
    TypeTreeBuilder builder(0, tree);
    builder.BeginNode("Base", GetManagedClassName(GetClassOfManagedObject(instance)), nullptr, 0);
    TransferScriptFields(builder, instance, GetClassOfManagedObject(instance), nullptr);
    builder.EndNode();
}

// Replaces one instance ID by another and passes the rest through: with from 1 and to 2, ID 1
// becomes 2 and ID 5 stays 5. The meta flags of each visit are kept so a test can check what the
// remapper hands over.
class MapFunctor : public GenerateIDFunctor
{
public:
    SInt32 from = 0, to = 0;
    std::vector<UInt32> seenFlags;
    SInt32 GenerateInstanceID(SInt32 id, UInt32 metaFlags) override
    {
        seenFlags.push_back(metaFlags);
        return id == from ? to : id;
    }
};

// The runtime's start-up installed the record classes' internal calls.
class ScriptFieldTransferTest : public ::testing::Test
{
};
} // namespace

// The expected list is in command order. shortEnum is not in it: its enum type is refused and
// reported exactly once. A list is recorded by its element kind plus isList, so i64List has the
// kind kScriptFieldSInt64.
TEST_F(ScriptFieldTransferTest, FieldRulesDecideWhatIsTransferred)
{
    EntryCapture log;
    ScriptTransferProgram program;
    BuildScriptTransferProgram(Fixture("FieldRules"), 0, kScriptReadKey, program);
    EXPECT_EQ(FieldCommandNames(program), (std::vector<std::string>{"publicInt", "privateSerialized", "i64List",
                                                                    "intEnum", "byteEnum", "self", "flag"}));
    // Its own class, derived from the engine's Object: an object reference.
    EXPECT_EQ(FindCommand(program, "self")->kind, kScriptFieldObjectReference);
    EXPECT_EQ(FindCommand(program, "i64List")->kind, kScriptFieldSInt64);
    EXPECT_TRUE(FindCommand(program, "i64List")->isList);
    EXPECT_EQ(FindCommand(program, "intEnum")->kind, kScriptFieldInt32);
    EXPECT_EQ(FindCommand(program, "byteEnum")->kind, kScriptFieldUInt8);
    EXPECT_EQ(FindCommand(program, "flag")->kind, kScriptFieldBool);
    EXPECT_EQ(FindCommand(program, "flag")->field.metaFlags, 0x900u);
    EXPECT_EQ(FindCommand(program, "publicInt")->field.metaFlags, 0x800u);
    EXPECT_EQ(log.CountContaining(
                  "Unsupported enum type 'FieldFixtures.ShortEnum' used for field 'shortEnum' in class 'FieldRules'"),
              1u);

    struct Case
    {
        const char* klass;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"PrivateSerialized", {"hidden", "shown"}},
        {"DerivedFields", {"baseValue", "derivedValue"}},
        // A serializable class's field of its own (non-engine) type is skipped.
        {"NodeHolder", {"node", "value"}},
    };
    for (const Case& c : cases)
    {
        ScriptTransferProgram p;
        BuildScriptTransferProgram(Fixture(c.klass), 0, kScriptWriteKey, p);
        EXPECT_EQ(FieldCommandNames(p), c.fields) << c.klass;
    }
}

TEST_F(ScriptFieldTransferTest, CycleReportsTheDepthLimitOnceForAllFourPrograms)
{
    EntryCapture log;
    MonoScriptCache cache;
    cache.klass = Fixture("CycleHolder");
    bool reported = false;
    const ScriptTransferProgram* read = GetScriptTransferProgram(&cache, kScriptReadKey, reported);
    ASSERT_NE(read, nullptr);
    // The remap program exists but is empty, since this cycle holds no object references. Asking
    // for it adds no second report: the log still has one entry.
    EXPECT_EQ(GetScriptTransferProgram(&cache, kScriptRemapKey, reported)->commands.size(), 0u);
    EXPECT_EQ(log.CountContaining("Serialization depth limit exceeded at 'FieldFixtures::CycleB'"), 1u);
    EXPECT_EQ(log.Entries().size(), 1u);
    // Blocks nest down to depth 8: eight headers, each with its int.
    int headers = 0;
    for (const ScriptTransferCommand& c : read->commands)
        headers += c.type == kScriptCommandNestedBlock;
    EXPECT_EQ(headers, 8);
    // The program is built once and shared.
    EXPECT_EQ(GetScriptTransferProgram(&cache, kScriptReadKey, reported), read);
    // cache lives on the stack, and the test has to destroy what GetScriptTransferProgram attached
    // to it. exchange leaves null behind, so the cache keeps no pointer to the destroyed programs;
    // read must not be used any more.
    DestroyScriptTransferCache(static_cast<ScriptTransferCache*>(cache.transferCache.exchange(nullptr)));
}

TEST_F(ScriptFieldTransferTest, RemapProgramHoldsOnlyReferenceBearingFields)
{
    ScriptTransferProgram plain;
    BuildScriptTransferProgram(Fixture("PlainOnly"), 0, kScriptRemapKey, plain);
    EXPECT_TRUE(plain.commands.empty());

    ScriptTransferProgram all;
    BuildScriptTransferProgram(Fixture("AllKinds"), 0, kScriptRemapKey, all);
    EXPECT_EQ(FieldCommandNames(all),
              (std::vector<std::string>{"style", "other", "target", "others", "styles", "holder", "target"}));
}

TEST_F(ScriptFieldTransferTest, WrittenLayoutOfStringsBoolsAndNulls)
{
    MonoObject* plain = NewInstance("PlainOnly");
    Set<int>(plain, "a", 7);
    SetRef(plain, "s", NewManagedString("abc"));
    // Offsets in this stream: the int a takes bytes 0 to 3. The string then takes 4 bytes of
    // little-endian length (3), the bytes 61 62 63 and one zero to reach a multiple of four, so it
    // ends at 12.
    const std::vector<UInt8> bytes = Write(plain);
    const std::vector<UInt8> abc = {0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63, 0x00};
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(std::vector<UInt8>(bytes.begin() + 4, bytes.begin() + 12), abc);
    // A null class-typed nested field holds a new object after writing.
    EXPECT_NE(GetRef(plain, "item"), nullptr);

    MonoObject* fresh = NewInstance("AllKinds");
    Set<bool>(fresh, "flag", true);
    Set<int>(fresh, "i32", 0x01020304);
    // The bool takes one byte and three of padding; the int 0x01020304 follows with its lowest
    // byte first.
    const std::vector<UInt8> kinds = Write(fresh);
    const std::vector<UInt8> head = {1, 0, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(std::vector<UInt8>(kinds.begin(), kinds.begin() + 8), head);
    // Null arrays, curves and lists stay null.
    EXPECT_EQ(GetRef(fresh, "ints"), nullptr);
    EXPECT_EQ(GetRef(fresh, "curve"), nullptr);
    EXPECT_EQ(GetRef(fresh, "longs"), nullptr);

    MonoObject* matrix = NewInstance("MatrixOnly");
    // The offset is added to the object's address, so it counts from the start of the object,
    // header included. In memory element 4 is m01, but the stream goes row by row: m01 is the
    // second of 16 floats, at byte offset 4 of 64.
    float* m = reinterpret_cast<float*>(reinterpret_cast<UInt8*>(matrix) + GetFieldOffset(Field(matrix, "m")));
    m[4] = 5.0f; // m01: row 0, column 1
    const std::vector<UInt8> rows = Write(matrix);
    ASSERT_EQ(rows.size(), 64u);
    float e01;
    std::memcpy(&e01, rows.data() + 4, 4);
    EXPECT_EQ(e01, 5.0f);
}

// Write, read and write again has to give equal bytes. The checks on single fields then show that
// real values were carried, which comparing two default objects would not reveal.
TEST_F(ScriptFieldTransferTest, EveryKindRoundTripsBitExact)
{
    TextAsset* asset = NewObjectFromCode<TextAsset>();
    MonoObject* wrapper = GetManagedWrapper(asset);
    ASSERT_NE(wrapper, nullptr);

    MonoObject* source = NewInstance("AllKinds");
    MonoObject* exception = nullptr;
    void* args[] = {wrapper};
    InvokeManagedMethod(FindMethodInClass(Fixture("AllKinds"), "Fill").method, source, args, &exception);
    ASSERT_EQ(exception, nullptr);
    // Curves, offsets and styles keep their data in native records behind the managed object, so
    // they are changed through the record pointer, not with Set.
    AnimationCurve* curve = static_cast<AnimationCurve*>(GetManagedRecordPointer(GetRef(source, "curve")));
    ASSERT_NE(curve, nullptr);
    Keyframe key;
    key.time = 1.0f;
    key.value = 2.0f;
    key.inSlope = 0.5f;
    key.outSlope = -0.5f;
    curve->AddKey(key);
    static_cast<ScriptRectOffsetRecord*>(GetManagedRecordPointer(GetRef(source, "offset")))->bottom = -4;
    ScriptGUIStyleRecord* style = static_cast<ScriptGUIStyleRecord*>(GetManagedRecordPointer(GetRef(source, "style")));
    style->name = "button";
    style->fontSize = 14;
    style->states[3].textColor = ColorRGBAf(1, 0, 0, 1);

    const std::vector<UInt8> first = Write(source);
    MonoObject* copy = NewInstance("AllKinds");
    ASSERT_TRUE(Read(copy, first));
    EXPECT_EQ(Write(copy), first);

    EXPECT_EQ(GetString(copy, "text"), "h\xc3\xa9llo w\xc3\xb6rld");
    EXPECT_EQ(Get<double>(copy, "d"), Get<double>(source, "d"));
    // The stream holds an instance ID, which leads back to the same wrapper object, not to a copy.
    EXPECT_EQ(GetRef(copy, "target"), wrapper);
    EXPECT_EQ(ListCount(GetRef(copy, "intList")), 3);
    MonoArray* strings = reinterpret_cast<MonoArray*>(GetRef(copy, "strings"));
    ASSERT_EQ(ManagedArrayLength(strings), 3);
    EXPECT_EQ(
        std::string(ManagedStringToUtf8(reinterpret_cast<MonoString*>(GetManagedArrayElementRef(strings, 1))).c_str()),
        "");
    const AnimationCurve* readCurve = static_cast<AnimationCurve*>(GetManagedRecordPointer(GetRef(copy, "curve")));
    ASSERT_NE(readCurve, nullptr);
    EXPECT_EQ(readCurve->GetKeyCount(), 1);
    EXPECT_EQ(static_cast<ScriptGUIStyleRecord*>(GetManagedRecordPointer(GetRef(copy, "style")))->name, "button");
    // The null slot of a class array and of an engine-class array were filled.
    MonoArray* items = reinterpret_cast<MonoArray*>(GetRef(copy, "items"));
    ASSERT_EQ(ManagedArrayLength(items), 2);
    EXPECT_NE(GetManagedArrayElementRef(items, 1), nullptr);
    EXPECT_NE(GetManagedArrayElementRef(reinterpret_cast<MonoArray*>(GetRef(copy, "curves")), 1), nullptr);

    // Reading the same data again reuses arrays of the right length.
    MonoObject* ints = GetRef(copy, "ints");
    MonoObject* intItems = GetRef(GetRef(copy, "intList"), "_items");
    // The pointers are compared afterwards, not the contents: this second read has to fill the
    // arrays it finds. Allocating new ones would fail the test even with the same numbers in them.
    ASSERT_TRUE(Read(copy, first));
    EXPECT_EQ(GetRef(copy, "ints"), ints);
    EXPECT_EQ(GetRef(GetRef(copy, "intList"), "_items"), intItems);

    LockInstanceIDMap();
    DestroyObjectNow(asset);
    UnlockInstanceIDMap();
}

TEST_F(ScriptFieldTransferTest, ReferencesOfTheWrongClassOrToNothingReadAsNull)
{
    TextAsset* asset = NewObjectFromCode<TextAsset>();
    ASSERT_NE(GetManagedWrapper(asset), nullptr);
    // "other" takes AllKinds only: the first reference in the stream is "other".
    MonoObject* source = NewInstance("AllKinds");
    std::vector<UInt8> bytes = Write(source);
    MonoObject* copy = NewInstance("AllKinds");
    ASSERT_TRUE(Read(copy, bytes));
    // Find "other" (PPtr 0,0) by writing it with an ID and comparing.
    const SInt32 id = asset->GetInstanceID();
    MonoObject* marked = NewInstance("AllKinds");
    SetRef(marked, "target", GetManagedWrapper(asset));
    std::vector<UInt8> withTarget = Write(marked);
    size_t at = 0;
    for (size_t i = 0; i + 4 <= withTarget.size(); i += 4)
    {
        SInt32 v;
        std::memcpy(&v, withTarget.data() + i, 4);
        if (v == id)
            at = i;
    }
    // A reference takes 8 bytes with the ID in the first four, so at - 8 is the ID of the
    // reference before. With at still 0, meaning not found, the subtraction would wrap around,
    // hence an ASSERT and not an EXPECT.
    ASSERT_NE(at, 0u);
    // The reference just before "target" is "other": put the asset there.
    std::memcpy(withTarget.data() + at - 8, &id, 4);
    MonoObject* read = NewInstance("AllKinds");
    // Read as the loading thread reads too: looked up without loading.
    for (UInt32 flags : {0u, UInt32(kThreadedSerialization)})
    {
        // The ID in "other" belongs to a live object of the wrong class. That has to give null
        // without failing the reader, while "target" right after it still resolves.
        ASSERT_TRUE(Read(read, withTarget, flags));
        EXPECT_EQ(GetRef(read, "other"), nullptr);
        EXPECT_EQ(GetRef(read, "target"), GetManagedWrapper(asset));
    }

    LockInstanceIDMap();
    DestroyObjectNow(asset);
    UnlockInstanceIDMap();
    // The same bytes again, now that the asset is gone: the ID leads to no object, yet the read
    // itself succeeds.
    ASSERT_TRUE(Read(read, withTarget));
    EXPECT_EQ(GetRef(read, "target"), nullptr);
}

TEST_F(ScriptFieldTransferTest, CorruptCountsAndLengthsFailCleanly)
{
    MonoObject* source = NewInstance("AllKinds");
    MonoObject* exception = nullptr;
    void* args[] = {nullptr};
    InvokeManagedMethod(FindMethodInClass(Fixture("AllKinds"), "Fill").method, source, args, &exception);
    const std::vector<UInt8> good = Write(source);

    EntryCapture quiet;
    int failures = 0;
    // Each aligned 4-byte position is overwritten in turn with two bad values, one negative and
    // one close to the largest int. A new copy of the bytes and a new object are used each time,
    // so no damage carries over.
    for (size_t at = 0; at + 4 <= good.size(); at += 4)
    {
        for (SInt32 bad : {SInt32(-1), SInt32(0x7ffffff0)})
        {
            std::vector<UInt8> damaged = good;
            std::memcpy(damaged.data() + at, &bad, 4);
            MonoObject* target = NewInstance("AllKinds");
            failures += Read(target, damaged) ? 0 : 1;
        }
    }
    // A lower bound and not an exact number, because damage to a plain number leaves a readable
    // stream with another value; hits on counts and lengths are what makes a read fail.
    EXPECT_GT(failures, 20);
    // Cut short: the missing bytes read as zeros.
    MonoObject* target = NewInstance("AllKinds");
    // Half the stream: the read reports the failure but still runs to its end, and text is set,
    // not null.
    EXPECT_FALSE(Read(target, std::vector<UInt8>(good.begin(), good.begin() + long(good.size() / 2))));
    EXPECT_NE(GetRef(target, "text"), nullptr);
    EXPECT_GT(quiet.Entries().size(), 0u);
}

TEST_F(ScriptFieldTransferTest, TypeTreeDescribesTheFieldKinds)
{
    TypeTree tree;
    DescribeInto(tree, NewInstance("AllKinds"));
    const TypeTree* flag = Child(tree, "flag");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->m_Type, "UInt8");
    EXPECT_EQ(flag->m_ByteSize, 1);
    // The mask takes out bits 12 to 15, and the alignment flag is tested by itself on the next
    // line. What is left equals the 0x900 expected for the bool field in the FieldRules program.
    EXPECT_EQ(flag->m_MetaFlag & 0xffff0fffu, 0x900u);
    EXPECT_TRUE(flag->m_MetaFlag & kAlignBytesFlag);
    EXPECT_EQ(Child(tree, "i32")->m_Type, "int");
    EXPECT_EQ(Child(tree, "i32")->m_ByteSize, 4);

    const TypeTree* text = Child(tree, "text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_Type, "string");
    // A string is described like an array of char: the string node, then Array, then size and
    // data.
    const TypeTree* array = Child(*text, "Array");
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(array->m_MetaFlag & kHideInEditorMask);
    EXPECT_TRUE(array->m_MetaFlag & kAlignBytesFlag);
    EXPECT_EQ(Child(*array, "size")->m_Type, "int");
    EXPECT_EQ(Child(*array, "data")->m_Type, "char");

    EXPECT_EQ(Child(tree, "other")->m_Type, "PPtr<$AllKinds>");
    EXPECT_EQ(Child(tree, "rect")->m_Version, 2);
    EXPECT_FALSE(Child(tree, "rect")->m_MetaFlag & kTransferMathStructureMask);
    EXPECT_TRUE(Child(tree, "v3")->m_MetaFlag & kTransferMathStructureMask);

    const TypeTree* items = Child(tree, "items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->m_Type, "Item");
    // The outer node carries the element's class name, Item, but the element node has a general
    // type name; the fields of Item are its children.
    const TypeTree* element = Child(*Child(*items, "Array"), "data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "Generic Mono");
    EXPECT_NE(Child(*element, "name"), nullptr);
    EXPECT_NE(Child(*element, "count"), nullptr);

    // A byte array aligns inside and after "vector"; an int array not at all.
    const TypeTree* bytes = Child(tree, "bytes");
    EXPECT_TRUE(bytes->m_MetaFlag & kAlignBytesFlag);
    EXPECT_TRUE(Child(*bytes, "Array")->m_MetaFlag & kAlignBytesFlag);
    EXPECT_FALSE(Child(tree, "ints")->m_MetaFlag & kAlignBytesFlag);
    EXPECT_EQ(Child(tree, "style")->m_Type, "GUIStyle");
    EXPECT_EQ(Child(tree, "gradient")->m_Type, "GradientNEW");
}

// Three passes over one object. The first shows the IDs to the functor without storing its
// answers, the second writes them back, and the third runs without a functor after b is destroyed.
TEST_F(ScriptFieldTransferTest, RemapVisitsAndReplacesReferences)
{
    TextAsset* a = NewObjectFromCode<TextAsset>();
    TextAsset* b = NewObjectFromCode<TextAsset>();
    MonoObject* instance = NewInstance("AllKinds");
    SetRef(instance, "target", GetManagedWrapper(a));

    MapFunctor functor;
    functor.from = a->GetInstanceID();
    functor.to = b->GetInstanceID();
    {
        ReferenceRemapper remapper(0, false);
        remapper.SetGenerateIDFunctor(&functor);
        TransferScriptFields(remapper, instance, GetClassOfManagedObject(instance), nullptr);
        EXPECT_EQ(GetRef(instance, "target"), GetManagedWrapper(a));
        // Without write-back a null array stays null; a null style is filled anyway.
        EXPECT_EQ(GetRef(instance, "others"), nullptr);
        EXPECT_NE(GetRef(instance, "style"), nullptr);
        for (UInt32 flags : functor.seenFlags)
            EXPECT_EQ(flags & 0x800u, 0x800u);
    }
    {
        ReferenceRemapper remapper(0, true);
        remapper.SetGenerateIDFunctor(&functor);
        TransferScriptFields(remapper, instance, GetClassOfManagedObject(instance), nullptr);
        EXPECT_EQ(GetRef(instance, "target"), GetManagedWrapper(b));
        EXPECT_NE(GetRef(instance, "others"), nullptr);
        EXPECT_EQ(remapper.GetMetaFlags(), 0u);
    }
    // A nested class with a reference gets its null field filled.
    EXPECT_NE(GetRef(instance, "holder"), nullptr);
    // One without references is never visited.
    EXPECT_EQ(GetRef(instance, "item"), nullptr);

    LockInstanceIDMap();
    DestroyObjectNow(b);
    UnlockInstanceIDMap();
    // No functor and no write-back, yet target ends up null: the visit itself clears a reference
    // to a destroyed object.
    ReferenceRemapper remapper(0, false);
    TransferScriptFields(remapper, instance, GetClassOfManagedObject(instance), nullptr);
    EXPECT_EQ(GetRef(instance, "target"), nullptr);
    LockInstanceIDMap();
    DestroyObjectNow(a);
    UnlockInstanceIDMap();
}

// before and after count the managed callbacks. The writer raises before, the reader raises after,
// the type tree builder neither, and the remapper both, which takes each from 1 to 2.
TEST_F(ScriptFieldTransferTest, SerializationCallbacksRunPerBackEnd)
{
    MonoObject* instance = NewInstance("WithCallbacks");
    const std::vector<UInt8> bytes = Write(instance);
    EXPECT_EQ(Get<int>(instance, "before"), 1);
    EXPECT_EQ(Get<int>(instance, "after"), 0);
    ASSERT_TRUE(Read(instance, bytes));
    EXPECT_EQ(Get<int>(instance, "after"), 1);
    TypeTree tree;
    DescribeInto(tree, instance);
    EXPECT_EQ(Get<int>(instance, "before"), 1);
    EXPECT_EQ(Get<int>(instance, "after"), 1);
    ReferenceRemapper remapper(0, true);
    TransferScriptFields(remapper, instance, GetClassOfManagedObject(instance), nullptr);
    EXPECT_EQ(Get<int>(instance, "before"), 2);
    EXPECT_EQ(Get<int>(instance, "after"), 2);
}

// Any back end can carry the fields through their native forms: a binary
// writer and reader driven that way reproduce every value.
TEST_F(ScriptFieldTransferTest, GenericBackEndCarriesEveryKind)
{
    MonoObject* source = NewInstance("AllKinds");
    MonoObject* exception = nullptr;
    void* args[] = {nullptr};
    InvokeManagedMethod(FindMethodInClass(Fixture("AllKinds"), "Fill").method, source, args, &exception);
    // A value set in the native record, so that the last check can tell a real transfer from an
    // untouched record.
    static_cast<ScriptRectOffsetRecord*>(GetManagedRecordPointer(GetRef(source, "offset")))->left = 12;

    DynamicArray<UInt8> bytes;
    MemoryCacheWriter writeCache(bytes);
    BinaryObjectWriter writer(0);
    writer.GetCachedWriter().InitWrite(writeCache);
    TransferScriptFieldsGeneric(writer, source, Fixture("AllKinds"), nullptr);
    writer.GetCachedWriter().CompleteWriting();

    MonoObject* copy = NewInstance("AllKinds");
    MemoryCacheReader readCache(bytes);
    BinaryObjectReader reader(0);
    reader.GetCachedReader().InitRead(readCache, 0, bytes.size());
    TransferScriptFieldsGeneric(reader, copy, Fixture("AllKinds"), nullptr);
    EXPECT_FALSE(reader.HasFailed());
    // HasFailed catches reading past the end; this catches stopping short. Together they show that
    // the generic reader takes exactly as many bytes as the generic writer put out.
    EXPECT_EQ(reader.GetCachedReader().GetPosition(), bytes.size());
    // Compared through the direct path, so the generic route has to yield an object that the
    // direct writer cannot tell from the source.
    EXPECT_EQ(Write(copy), Write(source));
    EXPECT_EQ(static_cast<ScriptRectOffsetRecord*>(GetManagedRecordPointer(GetRef(copy, "offset")))->left, 12);
}
