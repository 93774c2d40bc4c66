/*
 * Tests the binary writer and reader, the type tree generator and the reference remapper against
 * the same Transfer methods. Most cases write an object or lay out bytes by hand, read them back
 * through a cached reader over memory, and compare both the values and the position where reading
 * stopped. That position reveals a field that was skipped, padded wrongly or read twice even when
 * the values look right. Reference tests use a resolver and a functor with simple arithmetic, so
 * expected IDs can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/persistence/tests/TestFiles.h"
#include "Runtime/persistence/tests/TestObjects.h"

namespace
{

// Maps every instance ID to (file 0, path ID = ID / 2) and back.
class HalvingResolver : public FileReferenceResolver
{
public:
    // The halving drops the lowest bit, so only even IDs survive a round trip: 14 becomes 7 and
    // returns as 14, but 15 would return as 14 too.
    SInt32 FileReferenceToInstanceID(SInt32 fileID, SInt32 pathID) override { return fileID == 0 ? pathID * 2 : 0; }
    void InstanceIDToFileReference(SInt32 id, SInt32& fileID, SInt32& pathID) override
    {
        fileID = 0;
        pathID = id / 2;
    }
};

// Records each reference it is shown and answers with the ID plus 1000. The new ID reaches the
// object only if the remapper was built with write-back on.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 id, UInt32 metaFlags) override
    {
        calls.emplace_back(id, metaFlags);
        return id + 1000;
    }
    std::vector<std::pair<SInt32, UInt32>> calls;
};

// Reads one object from the start of bytes. The flags must match those used for writing, because
// they decide which fields are present and how references are stored. The position returned by End
// goes to consumed when the caller wants it.
template<class T>
void ReadInto(T& object, DynamicArray<UInt8>& bytes, UInt32 flags, FileReferenceResolver* resolver,
              size_t* consumed = nullptr)
{
    MemoryCacheReader cacher(bytes);
    BinaryObjectReader reader(flags);
    reader.SetReferenceResolver(resolver);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    object.BinaryReadTransfer(reader);
    const size_t end = reader.GetCachedReader().End();
    if (consumed)
        *consumed = end;
}

// Puts a string of any length and three one-byte fields in front of an int, so a mistake in
// padding shows up as a wrong value in after. The align member is not transferred and has to be
// set alike on both sides.
struct Probe
{
    std::string s;
    bool a = true, b = false, c = true;
    int after = 0x01020304;
    bool align = true;
    static const char* GetTypeString() { return "Probe"; }
    template<class T>
    void Transfer(T& transfer)
    {
        TRANSFER(s);
        TRANSFER(a);
        TRANSFER(b);
        TRANSFER(c);
        if (align)
            transfer.Align();
        TRANSFER(after);
    }
};

class TransferTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterTestObjectClasses(); }
};

} // namespace

TEST_F(TransferTest, BehaviourWorkedExample)
{
    TestBehaviour* behaviour = MakeTestObject<TestBehaviour>();
    behaviour->m_GameObject.SetInstanceID(14);
    behaviour->m_Enabled = 1;

    HalvingResolver resolver;
    DynamicArray<UInt8> bytes;
    WriteObjectBytes(*behaviour, kReadWriteFromSerializedFile, &resolver, bytes);
    ASSERT_EQ(bytes.size(), 12u);
    // File ID 0, path ID 14 / 2 = 7, the enabled byte, then three bytes of padding. Integers are
    // little-endian.
    const UInt8 expected[12] = {0, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 12), 0);

    TypeTree tree;
    GenerateTypeTree(*behaviour, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "TestBehaviour");
    // The tree counts field bytes without padding: 8 for the reference and 1 for m_Enabled,
    // against 12 bytes stored.
    EXPECT_EQ(tree.m_ByteSize, 9);
    EXPECT_EQ(tree.m_MetaFlag, 0x8000u);
    ASSERT_EQ(tree.m_Children.size(), 2u);
    const TypeTree& go = tree.m_Children.front();
    EXPECT_EQ(go.m_Name, "m_GameObject");
    EXPECT_EQ(go.m_Type, "PPtr<Object>");
    EXPECT_EQ(go.m_ByteSize, 8);
    EXPECT_EQ(go.m_MetaFlag, 0x10041u);
    ASSERT_EQ(go.m_Children.size(), 2u);
    EXPECT_EQ(go.m_Children.front().m_Name, "m_FileID");
    EXPECT_EQ(go.m_Children.back().m_Name, "m_PathID");
    EXPECT_EQ(go.m_Children.back().m_Type, "int");
    EXPECT_EQ(go.m_Children.back().m_ByteSize, 4);
    const TypeTree& enabled = tree.m_Children.back();
    EXPECT_EQ(enabled.m_Type, "UInt8");
    EXPECT_EQ(enabled.m_ByteSize, 1);
    EXPECT_EQ(enabled.m_MetaFlag, 0x4101u);
    EXPECT_GE(enabled.m_ByteOffset, 0) << "a field inside the object has its offset";
    // The offset is the field's place in the object in memory, not in the stored bytes.
    EXPECT_EQ(enabled.m_ByteOffset,
              static_cast<int>(reinterpret_cast<UInt8*>(&behaviour->m_Enabled) - reinterpret_cast<UInt8*>(behaviour)));

    RecordingFunctor functor;
    ReferenceRemapper remapper(0, false);
    remapper.SetGenerateIDFunctor(&functor);
    behaviour->ReferenceRemapTransfer(remapper);
    ASSERT_EQ(functor.calls.size(), 1u);
    EXPECT_EQ(functor.calls[0], std::make_pair(14, 0x10041u));
    EXPECT_EQ(behaviour->m_GameObject.GetInstanceID(), 14) << "no write-back";

    // With write-back on, the functor's answer replaces the reference: 14 + 1000 = 1014.
    ReferenceRemapper writeBack(0, true);
    writeBack.SetGenerateIDFunctor(&functor);
    behaviour->ReferenceRemapTransfer(writeBack);
    EXPECT_EQ(behaviour->m_GameObject.GetInstanceID(), 1014);

    // In-memory copies leave the owner out.
    ReferenceRemapper cloning(kIsCloningObject, true);
    RecordingFunctor none;
    cloning.SetGenerateIDFunctor(&none);
    behaviour->ReferenceRemapTransfer(cloning);
    EXPECT_TRUE(none.calls.empty());
    // Only m_Enabled and its padding are left, 12 - 8 = 4 bytes. The buffer still held the first
    // result, so this also shows that writing replaces its contents.
    WriteObjectBytes(*behaviour, kIsCloningObject, &resolver, bytes);
    EXPECT_EQ(bytes.size(), 4u);

    DestroySingleObject(behaviour);
}

TEST_F(TransferTest, EveryFieldKindRoundTrips)
{
    TestAllKinds* source = MakeTestObject<TestAllKinds>();
    // Seed 11 gives a true m_Bool, 4 bytes in m_Bytes, one float and a 5-byte blob, so the blob's
    // length is not a multiple of four.
    source->FillSample(11);
    // References are even numbers or 0, because HalvingResolver cannot restore odd ones.
    source->m_Ref.SetInstanceID(40);
    source->m_Refs = {PPtr<Object>(2), PPtr<Object>(0), PPtr<Object>(8)};
    source->m_RefMap = {{1, PPtr<Object>(6)}, {3, PPtr<Object>(0)}};

    // With flags 0 references are stored as instance IDs; with the file flag they go through the
    // resolver. Both must give the same object back.
    for (UInt32 flags : {0u, static_cast<UInt32>(kReadWriteFromSerializedFile)})
    {
        HalvingResolver resolver;
        DynamicArray<UInt8> bytes;
        WriteObjectBytes(*source, flags, &resolver, bytes);
        EXPECT_EQ(bytes.size() % 4, 0u);

        TestAllKinds* copy = MakeTestObject<TestAllKinds>();
        LogCapture log;
        size_t consumed = 0;
        ReadInto(*copy, bytes, flags, &resolver, &consumed);
        EXPECT_EQ(consumed, bytes.size());
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_TRUE(copy->SameFields(*source));
        // SameFields ignores references, so they are checked separately.
        EXPECT_EQ(copy->m_Ref.GetInstanceID(), 40);
        ASSERT_EQ(copy->m_Refs.size(), 3u);
        EXPECT_EQ(copy->m_Refs[2].GetInstanceID(), 8);
        EXPECT_EQ(copy->m_RefMap[1].GetInstanceID(), 6);
        DestroySingleObject(copy);
    }

    // Without file references a reference is stored as (instance ID, 0).
    DynamicArray<UInt8> plain;
    TestBehaviour* behaviour = MakeTestObject<TestBehaviour>();
    behaviour->m_GameObject.SetInstanceID(-20);
    // No resolver is needed here, since the flags do not ask for file references.
    WriteObjectBytes(*behaviour, 0, nullptr, plain);
    SInt32 words[2];
    std::memcpy(words, plain.data(), 8);
    EXPECT_EQ(words[0], -20);
    EXPECT_EQ(words[1], 0);
    DestroySingleObject(behaviour);
    DestroySingleObject(source);
}

TEST_F(TransferTest, StringsAndSmallFieldsFollowTheAlignmentRule)
{
    struct Case
    {
        const char* text;
        bool align;
        size_t size;
    };
    // For "hello": 4 bytes of length, 5 characters, 3 of padding, 3 bools with 1 of padding, and 4
    // for the int, 20 in all. Without the Align call the empty case takes 11 bytes and the int
    // starts at offset 7.
    const Case cases[] = {{"", true, 4 + 4 + 4}, {"hello", true, 4 + 5 + 3 + 4 + 4}, {"", false, 4 + 3 + 4}};
    for (const Case& c : cases)
    {
        Probe probe;
        probe.s = c.text;
        probe.align = c.align;
        DynamicArray<UInt8> bytes;
        MemoryCacheWriter cacher(bytes);
        BinaryObjectWriter writer(0);
        writer.GetCachedWriter().InitWrite(cacher);
        writer.Transfer(probe, "probe");
        // Complete the writing before looking at the size of bytes.
        writer.GetCachedWriter().CompleteWriting();
        EXPECT_EQ(bytes.size(), c.size) << c.text;

        Probe back;
        back.align = c.align;
        // The defaults of a and after equal the expected values, so they are cleared to make sure
        // the reader really sets them.
        back.a = false;
        back.after = 0;
        MemoryCacheReader readCacher(bytes);
        BinaryObjectReader reader(0);
        reader.GetCachedReader().InitRead(readCacher, 0, bytes.size());
        reader.Transfer(back, "probe");
        EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
        EXPECT_EQ(back.s, probe.s);
        EXPECT_TRUE(back.a);
        EXPECT_EQ(back.after, 0x01020304);
    }
}

TEST_F(TransferTest, CorruptCountsFailTheReaderWithoutAllocating)
{
    struct Case
    {
        SInt32 count;
        size_t extraBytes;
        bool ok;
    };
    // Counts are bounded by the bytes left in the window (4 per int).
    const Case cases[] = {{2, 8, true}, {3, 8, false}, {-1, 8, false}, {0x7FFFFFFF, 8, false}, {0x40000001, 4, false}};
    // Two ints need 8 bytes and fit, while three need 12 and do not. The count 0x40000001 times 4
    // wraps to 4 in 32 bits, exactly the bytes supplied, so a check on a 32-bit product would
    // wrongly accept it.
    for (const Case& c : cases)
    {
        DynamicArray<UInt8> bytes;
        bytes.resize(4 + c.extraBytes);
        std::memcpy(bytes.data(), &c.count, 4);
        TestIntList* list = MakeTestObject<TestIntList>();
        LogCapture log;
        size_t consumed = 0;
        ReadInto(*list, bytes, 0, nullptr, &consumed);
        if (c.ok)
        {
            EXPECT_EQ(list->m_Values.size(), static_cast<size_t>(c.count));
            EXPECT_EQ(log.Count(), 0u);
        }
        else
        {
            // A rejected count leaves the list empty and is logged, rather than giving a partly
            // filled list.
            EXPECT_TRUE(list->m_Values.empty()) << c.count;
            EXPECT_TRUE(log.Contains("is corrupted!")) << c.count;
        }
        DestroySingleObject(list);
    }
}

TEST_F(TransferTest, StoredBoolBytesOtherThanZeroReadAsTrue)
{
    // m_Bool is false by default in both objects, so only the patched byte can make the copy true.
    TestAllKinds* source = MakeTestObject<TestAllKinds>();
    DynamicArray<UInt8> bytes;
    WriteObjectBytes(*source, 0, nullptr, bytes);
    // m_Bool sits after 4+4+4+8+8+8+2+2 bytes.
    bytes[40] = 0x7F;
    TestAllKinds* copy = MakeTestObject<TestAllKinds>();
    ReadInto(*copy, bytes, 0, nullptr);
    EXPECT_TRUE(copy->m_Bool);
    DestroySingleObject(copy);
    DestroySingleObject(source);
}

TEST_F(TransferTest, TypelessBlockOfZeroBytesNeitherReadsNorAligns)
{
    DynamicArray<UInt8> bytes(8, static_cast<UInt8>(0));
    MemoryCacheReader cacher(bytes);
    BinaryObjectReader reader(0);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    UInt8 b;
    // Moves to position 1, which is unaligned, so that any alignment done by the next call would
    // be visible.
    reader.GetCachedReader().ReadByte(b);
    reader.TransferTypelessData(0, nullptr);
    EXPECT_EQ(reader.GetCachedReader().GetPosition(), 1u);
    // A null destination skips the data: 1 + 2 = 3, and aligning afterwards gives 4.
    reader.TransferTypelessData(2, nullptr);
    EXPECT_EQ(reader.GetCachedReader().GetPosition(), 4u);
}

TEST_F(TransferTest, RemapperFlagStackAccumulates)
{
    ReferenceRemapper remapper(0, false);
    remapper.PushFlags(0x10001);
    remapper.PushFlags(0x40);
    // Each push combines its flags with those below it, 0x10001 | 0x40 = 0x10041, and a pop brings
    // back the previous combination.
    EXPECT_EQ(remapper.GetMetaFlags(), 0x10041u);
    remapper.PopFlags();
    EXPECT_EQ(remapper.GetMetaFlags(), 0x10001u);
    remapper.PopFlags();
    EXPECT_EQ(remapper.GetMetaFlags(), 0u);
    remapper.PopFlags();
    EXPECT_EQ(remapper.GetMetaFlags(), 0u) << "the base entry stays";
}

TEST_F(TransferTest, RemapperVisitsContainersWithTheirFlags)
{
    TestAllKinds* object = MakeTestObject<TestAllKinds>();
    object->m_Ref.SetInstanceID(2);
    object->m_Refs = {PPtr<Object>(4), PPtr<Object>(6)};
    object->m_RefMap = {{1, PPtr<Object>(8)}};
    RecordingFunctor functor;
    ReferenceRemapper remapper(0, true);
    remapper.SetGenerateIDFunctor(&functor);
    object->ReferenceRemapTransfer(remapper);
    // One call for m_Ref, two for m_Refs and one for the value in m_RefMap. Map keys are plain
    // ints and stay as they are, so key 1 still finds its entry.
    ASSERT_EQ(functor.calls.size(), 4u);
    EXPECT_EQ(object->m_Refs[1].GetInstanceID(), 1006);
    EXPECT_EQ(object->m_RefMap[1].GetInstanceID(), 1008);
    DestroySingleObject(object);
}

TEST_F(TransferTest, ArraysFromTheActiveResourceImage)
{
    TempFolder folder;
    // The image holds 16 floats, 64 bytes, where the float at index i is i * 0.5.
    std::vector<UInt8> imageBytes(64);
    for (size_t i = 0; i < 16; ++i)
    {
        const float f = static_cast<float>(i) * 0.5f;
        std::memcpy(imageBytes.data() + 4 * i, &f, 4);
    }
    // The folder is declared first so that it outlives the image made from its file.
    ResourceImage image(folder.Write("x.resS", imageBytes), false);
    ResourceImageSet set;
    set.images[kResourceImageStreamed] = &image;

    struct Case
    {
        SInt32 count;
        UInt32 offset;
        bool ok;
    };
    const Case cases[] = {{3, 8, true},   {16, 0, true},          {1, 61, false},
                          {17, 0, false}, {0x40000000, 0, false}, {-1, 0, false}};
    // Count 3 at offset 8 starts at index 2, so the first value is 1.0. Count 16 uses exactly 64
    // bytes, while one float at 61 would end at 65. Count 0x40000000 times 4 wraps to 0 in 32 bits
    // and must still be refused.
    for (const Case& c : cases)
    {
        DynamicArray<UInt8> bytes;
        // Four bytes each for the count, the image offset and the int that follows the array.
        bytes.resize(12);
        std::memcpy(bytes.data(), &c.count, 4);
        std::memcpy(bytes.data() + 4, &c.offset, 4);
        MemoryCacheReader cacher(bytes);
        BinaryObjectReader reader(0);
        BlockCachedReader& cache = reader.GetCachedReader();
        cache.InitRead(cacher, 0, bytes.size());
        cache.SetResourceImages(set);
        cache.SetActiveResourceImage(kResourceImageStreamed);
        // The old value shows whether a failed read really empties the vector.
        std::vector<float> values = {99.0f};
        int after = 0;
        LogCapture log;
        reader.Transfer(values, "values");
        EXPECT_EQ(cache.GetActiveResourceImage(), nullptr) << "cleared after one array";
        reader.Transfer(after, "after");
        // Count and offset are consumed even when the range is refused, so the next field is still
        // read from its own place and reading ends at 12.
        EXPECT_EQ(cache.End(), 12u);
        if (c.ok)
        {
            ASSERT_EQ(values.size(), static_cast<size_t>(c.count));
            EXPECT_EQ(values[0], static_cast<float>(c.offset / 4) * 0.5f);
            EXPECT_EQ(log.Count(), 0u);
        }
        else
        {
            EXPECT_TRUE(values.empty()) << c.count;
            EXPECT_EQ(log.Count(), 1u) << c.count;
        }
    }
}
