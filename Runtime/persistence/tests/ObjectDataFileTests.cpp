/*
 * Tests opening serialized files and reading objects from them. RawFile assembles files byte by
 * byte, so header words, table records and byte order can be set to values the normal writer would
 * not give, while the later tests write real objects with WriteSerializedFile or
 * BuildSerializedFile and compare what comes back. A test opens an ObjectDataFile, gives it a
 * reference resolver when its objects hold references, then calls ReadObject by path ID. A null
 * target asks for a new object and a non-null one is filled in place. LogCapture checks both the
 * expected messages and their absence.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/persistence/ObjectDataFile.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/persistence/tests/TestFiles.h"
#include "Runtime/persistence/tests/TestObjects.h"

namespace
{

// Builds serialized files byte by byte, for files the writer never makes.
struct RawFile
{
    // The defaults describe a file that opens: current layout, little-endian metadata and a
    // matching engine version. Each test changes only the fields it is about.
    UInt32 version = 9;
    UInt8 byteOrder = 0;
    std::string engineVersion = "9.1.7q4";
    SInt32 targetPlatform = 9;
    SInt32 typeTrees = 0;
    struct Record
    {
        SInt64 pathID;
        SInt32 start, size, classID;
    };
    // Chooses 8-byte instead of 4-byte path IDs in the object table; the flag is itself written to
    // the metadata from version 7 on.
    bool widePathIDs = false;
    DynamicArray<Record> records;
    DynamicArray<std::string> externals;
    DynamicArray<UInt8> objectData;
    // Zero means that the true size is written. Another value goes into the header alone and
    // leaves the metadata bytes as they are.
    UInt32 metadataSizeOverride = 0;

    // Copies the value in the host's byte order and reverses it for big-endian output, which
    // assumes a little-endian host. The SInt32 value 1 becomes 01 00 00 00, or 00 00 00 01 with
    // big set.
    template<class T>
    static void Put(DynamicArray<UInt8>& out, T v, bool big)
    {
        UInt8 b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        if (big)
            std::reverse(b, b + sizeof(T));
        out.insert(out.end(), b, b + sizeof(T));
    }
    static void PutString(DynamicArray<UInt8>& out, const std::string& s)
    {
        // Strings are stored without a length and end at a zero byte, so an empty string still
        // takes one byte.
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }

    // Lays out the tables as the chosen version has them: the engine version and the path ID width
    // flag exist from 7, the target platform from 8, the extra string of an external from 6, and
    // its 20 bytes of fixed fields and the closing string from 5. A reader that gets one of these
    // limits wrong is misaligned for everything after it.
    DynamicArray<UInt8> Metadata() const
    {
        const bool big = byteOrder == 1;
        DynamicArray<UInt8> m;
        if (version >= 7)
            PutString(m, engineVersion);
        if (version >= 8)
            Put<SInt32>(m, targetPlatform, big);
        Put<SInt32>(m, typeTrees, big);
        if (version >= 7)
            Put<SInt32>(m, widePathIDs ? 1 : 0, big);
        Put<SInt32>(m, static_cast<SInt32>(records.size()), big);
        for (const Record& r : records)
        {
            if (widePathIDs)
                Put<SInt64>(m, r.pathID, big);
            else
                Put<SInt32>(m, static_cast<SInt32>(r.pathID), big);
            Put<SInt32>(m, r.start, big);
            Put<SInt32>(m, r.size, big);
            // The class ID is written twice, as 32 and as 16 bits, followed by a zero 16-bit
            // field. A record is therefore 20 bytes with narrow path IDs and 24 with wide ones.
            Put<SInt32>(m, r.classID, big);
            Put<SInt16>(m, static_cast<SInt16>(r.classID), big);
            Put<UInt16>(m, 0, big);
        }
        Put<SInt32>(m, static_cast<SInt32>(externals.size()), big);
        for (const std::string& e : externals)
        {
            if (version >= 6)
                PutString(m, "");
            if (version >= 5)
            {
                for (int i = 0; i < 4; ++i)
                    Put<UInt32>(m, 0, big);
                Put<SInt32>(m, 0, big);
            }
            PutString(m, e);
        }
        if (version >= 5)
            PutString(m, "");
        return m;
    }

    DynamicArray<UInt8> Bytes() const
    {
        const DynamicArray<UInt8> m = Metadata();
        DynamicArray<UInt8> out;
        if (version >= 9)
        {
            // The data starts at the next multiple of 16 after the 20-byte header and the
            // metadata. With one narrow record and no externals the metadata is 49 bytes: 20 + 49
            // = 69, so the offset is 80, and 4 bytes of data give a file size of 84.
            const UInt32 dataOffset = static_cast<UInt32>((20 + m.size() + 15) & ~size_t(15));
            const UInt32 fileSize = dataOffset + static_cast<UInt32>(objectData.size());
            // The four header words are big-endian whatever byteOrder says; that byte governs only
            // what follows the header.
            Put<UInt32>(out, metadataSizeOverride ? metadataSizeOverride : static_cast<UInt32>(m.size()), true);
            Put<UInt32>(out, fileSize, true);
            Put<UInt32>(out, version, true);
            Put<UInt32>(out, dataOffset, true);
            out.push_back(byteOrder);
            // Three bytes of padding bring the header to 20 bytes, the figure used for dataOffset
            // above.
            out.insert(out.end(), 3, 0);
            out.insert(out.end(), m.begin(), m.end());
            // Fills the gap up to dataOffset with zeros; without it the objects would start
            // earlier than the header claims.
            out.resize(dataOffset, 0);
            out.insert(out.end(), objectData.begin(), objectData.end());
        }
        else
        {
            // Objects from byte 16, metadata (with its byte-order byte) at the end.
            const UInt32 metadataSize = static_cast<UInt32>(m.size()) + 1;
            // The 16-byte header, the objects, then the metadata with its byte-order byte. A
            // version 0 file with no records, no externals and 4 data bytes has 12 + 1 bytes of
            // metadata, so 16 + 4 + 13 = 33.
            const UInt32 fileSize = 16 + static_cast<UInt32>(objectData.size()) + metadataSize;
            Put<UInt32>(out, metadataSize, true);
            Put<UInt32>(out, fileSize, true);
            Put<UInt32>(out, version, true);
            Put<UInt32>(out, 0, true);
            out.insert(out.end(), objectData.begin(), objectData.end());
            out.push_back(byteOrder);
            out.insert(out.end(), m.begin(), m.end());
        }
        return out;
    }
};

class ObjectDataFileTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterTestObjectClasses(); }

    bool Open(const DynamicArray<UInt8>& bytes, ObjectDataFile& file, UInt32 options = 0)
    {
        // The counter gives each call its own file, so a second Open in a test does not overwrite
        // a file that an earlier reader may still be using.
        const std::string path = m_Folder.Write("file" + std::to_string(m_Count++), bytes);
        return file.InitFromFile(path, ResourceImageSet(), 7168, 2, options);
    }

    TempFolder m_Folder;
    int m_Count = 0;
};

} // namespace

TEST_F(ObjectDataFileTest, HeaderAndMetadataEdgeCases)
{
    // One input and its expected outcome. Opening and logging are checked apart, because a file
    // may open and still log a message.
    struct Case
    {
        const char* what;
        DynamicArray<UInt8> bytes;
        bool opens;
        const char* message; // null: silent
    };
    // Starts from one 4-byte object backed by 4 bytes of data, then applies the edit, so a case
    // differs from a valid file only in what it names.
    auto build = [](auto edit) {
        RawFile f;
        f.records = {{1, 0, 4, 4004}};
        f.objectData.resize(4);
        edit(f);
        return f.Bytes();
    };
    // Works on its own copy of the bytes and writes the word big-endian, as the header stores it.
    // Offsets 0, 4, 8 and 12 are the metadata size, file size, version and data offset.
    auto patchWord = [](DynamicArray<UInt8> b, size_t at, UInt32 v) {
        b[at] = UInt8(v >> 24);
        b[at + 1] = UInt8(v >> 16);
        b[at + 2] = UInt8(v >> 8);
        b[at + 3] = UInt8(v);
        return b;
    };
    const DynamicArray<UInt8> good = build([](RawFile&) {});
    // Damage to the header is refused without a message, while trouble found in the metadata is
    // logged. Callers can thus try a file that is not a serialized file at all without filling the
    // log.
    const Case cases[] = {
        {"valid", good, true, nullptr},
        {"19 bytes", DynamicArray<UInt8>(good.begin(), good.begin() + 19), false, nullptr},
        {"version 1", patchWord(good, 8, 1), false, nullptr},
        {"version 10", patchWord(good, 8, 10), false, nullptr},
        {"metadata size -1", patchWord(good, 0, 0xFFFFFFFFu), false, nullptr},
        {"metadata past the file", patchWord(good, 0, 0x7FFFFFFFu), false, nullptr},
        {"file size past the data", patchWord(good, 4, static_cast<UInt32>(good.size() + 1)), false, nullptr},
        {"data offset past the file", patchWord(good, 12, static_cast<UInt32>(good.size() + 1)), false, nullptr},
        {"byte order 2",
         [&] {
             auto b = good;
             // Byte 16 follows the four header words and holds the byte order, for which only 0
             // and 1 are accepted.
             b[16] = 2;
             return b;
         }(),
         false, nullptr},
        {"platform 8", build([](RawFile& f) {
             // Version 8 is the first to store a target platform, and it also takes the older
             // layout with the metadata at the end.
             f.version = 8;
             f.targetPlatform = 8;
         }),
         false,
         "another build target that is not compatible with this platform.\nPlease make sure to build asset bundles "
         "using the build target platform that it is used by.\nFile's Build target is: 8\n"},
        {"version with line break and 1", build([](RawFile& f) { f.engineVersion = "9.1.7q4\n1"; }), true, nullptr},
        {"version with line break and 2", build([](RawFile& f) { f.engineVersion = "9.1.7q4\n2"; }), false,
         "Invalid serialized file version. File: \""},
        {"empty version", build([](RawFile& f) { f.engineVersion = ""; }), false,
         "Expected version: 9.1.7q4. Actual version: ."},
        {"no objects, any version", build([](RawFile& f) {
             f.engineVersion = "1.0";
             // With no objects to read, a foreign engine version does not keep the file from
             // opening.
             f.records.clear();
         }),
         true, nullptr},
        {"object ends at the data end", build([](RawFile& f) {
             // Start 0 plus size 4 equals the 4 bytes of data exactly, so the end of the range is
             // allowed to touch the end of the data.
             f.records = {{1, 0, 4, 4004}};
         }),
         true, nullptr},
        {"object one byte past", build([](RawFile& f) {
             f.records = {{1, 0, 5, 4004}};
         }),
         false, "because it is corrupted."},
        {"negative start", build([](RawFile& f) {
             f.records = {{1, -1000, 4, 4004}};
         }),
         false, "because it is corrupted."},
        {"start + size overflowing 32 bits", build([](RawFile& f) {
             // The sum is 4294967264, which wraps to -32 in signed 32-bit arithmetic and would
             // pass a simple comparison with the data size. The check must use wider numbers.
             f.records = {{1, 0x7FFFFFF0, 0x7FFFFFF0, 4004}};
         }),
         false, "because it is corrupted."},
        {"path IDs out of order", build([](RawFile& f) {
             // Both sizes are zero, so no range check can fail and the order alone is the reason
             // for the refusal.
             f.records = {{2, 0, 0, 4004}, {1, 0, 0, 4004}};
         }),
         false, "because it is corrupted."},
        // Twice a path ID must stay a positive 32-bit number, and wide IDs
        // are not cut down onto another object's.
        {"negative path ID", build([](RawFile& f) {
             f.records = {{-2, 0, 4, 4004}};
         }),
         false, "holds the path ID -2, outside the path IDs a file may use (0 to 1073741823)."},
        {"path ID 2^30", build([](RawFile& f) {
             // Doubled, 1073741824 is 2147483648, one more than a signed 32-bit number holds. The
             // next case doubles to 2147483646 and is accepted.
             f.records = {{1, 0, 0, 4004}, {0x40000000, 0, 4, 4004}};
         }),
         false, "holds the path ID 1073741824, outside"},
        {"path ID 2^30 - 1", build([](RawFile& f) {
             f.records = {{0x3FFFFFFF, 0, 4, 4004}};
         }),
         true, nullptr},
        {"wide path ID 2^32 + 1", build([](RawFile& f) {
             f.widePathIDs = true;
             // Cut to 32 bits this ID would become 1 and pass for an ordinary object's.
             f.records = {{(SInt64(1) << 32) + 1, 0, 4, 4004}};
         }),
         false, "holds the path ID 4294967297, outside"},
        {"wide path IDs in range", build([](RawFile& f) {
             f.widePathIDs = true;
             f.records = {{1, 0, 0, 4004}, {7, 0, 4, 4004}};
         }),
         true, nullptr},
        {"huge object count",
         [&] {
             RawFile f;
             f.records = {{1, 0, 0, 4004}};
             auto b = f.Bytes();
             // Object count sits after the version string and three words.
             const size_t at = 20 + 8 + 4 + 4 + 4;
             const SInt32 huge = 0x7FFFFFFF;
             // A plain memcpy suffices because the metadata is in byte order 0; a header word
             // would need patchWord.
             std::memcpy(b.data() + at, &huge, 4);
             return b;
         }(),
         false, "because it is corrupted."},
        {"huge external count",
         [&] {
             RawFile f;
             f.records = {{1, 0, 0, 4004}};
             f.externals = {"other"};
             auto b = f.Bytes();
             // This comes to 64: the object count at offset 40 takes 4 bytes and the one narrow
             // record 20, and the external count follows.
             const size_t at = 20 + 8 + 4 + 4 + 4 + 4 + 20; // after the one object record
             const SInt32 huge = 0x10000000;
             std::memcpy(b.data() + at, &huge, 4);
             return b;
         }(),
         false, "because it is corrupted."},
        {"truncated metadata", build([](RawFile& f) { f.metadataSizeOverride = 10; }), false,
         "because it is corrupted."},
        {"type trees present", build([](RawFile& f) {
             // The file opens despite the message, which is why the expected result here is true
             // together with a text.
             f.typeTrees = 1;
             f.records.clear();
         }),
         true, "contains typetrees but the target can't use them"},
        {"old format version 6", build([](RawFile& f) {
             f.version = 6;
             // An external in version 6 has the extra string and the fixed fields, so this also
             // walks the reader through that form of the entry.
             f.externals = {"other"};
             // Version 6 stores no engine version. Without objects that does not matter; the later
             // case that keeps its object is refused with an empty actual version.
             f.records.clear();
         }),
         true, nullptr},
        {"old format version 0", build([](RawFile& f) {
             f.version = 0;
             f.records.clear();
         }),
         true, nullptr},
        {"old format without a version string", build([](RawFile& f) { f.version = 6; }), false, "Actual version: ."},
        {"big-endian metadata", build([](RawFile& f) {
             // Only the metadata is reversed; the header words stay the same, so the reader has to
             // switch byte order after the header.
             f.byteOrder = 1;
             f.externals = {"x"};
         }),
         true, nullptr},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so a message from one input cannot satisfy or spoil the
        // check of the next.
        LogCapture log;
        ObjectDataFile file;
        EXPECT_EQ(Open(c.bytes, file), c.opens) << c.what;
        if (c.message)
            EXPECT_TRUE(log.Contains(c.message)) << c.what;
        else
            EXPECT_EQ(log.Count(), 0u) << c.what;
    }
}

// The metadata is parsed through a small window: records and names that
// straddle its refills, in both byte orders and path ID widths.
TEST_F(ObjectDataFileTest, LargeTablesAndLongNamesCrossTheMetadataWindow)
{
    const std::string longPath(70000, 'p');
    for (const UInt8 byteOrder : {UInt8(0), UInt8(1)})
        for (const bool wide : {false, true})
        {
            RawFile f;
            f.byteOrder = byteOrder;
            f.widePathIDs = wide;
            // Sizes are zero, so no object data is needed. The table alone takes 180000 bytes with
            // narrow IDs and 216000 with wide ones.
            for (SInt64 id = 1; id <= 9000; ++id)
                f.records.push_back({id * 3, 0, 0, 4004});
            // A short name follows the long one, to show that the reader is still aligned after a
            // string that crosses refills.
            f.externals = {longPath, "library/after"};
            ObjectDataFile file;
            ASSERT_TRUE(Open(f.Bytes(), file)) << int(byteOrder) << wide;
            ASSERT_EQ(file.GetObjects().size(), 9000u);
            for (size_t i = 0; i < 9000; ++i)
                ASSERT_EQ(file.GetObjects()[i].pathID, SInt32((i + 1) * 3)) << i;
            ASSERT_EQ(file.GetExternals().size(), 2u);
            EXPECT_EQ(file.GetExternals()[0].path, longPath);
            EXPECT_EQ(file.GetExternals()[1].path, "library/after");

            // An ID out of order far past the first window still fails the file.
            std::swap(f.records[7000], f.records[7001]);
            LogCapture log;
            ObjectDataFile broken;
            EXPECT_FALSE(Open(f.Bytes(), broken));
            EXPECT_TRUE(log.Contains("because it is corrupted"));
            // A failed open must not leave the entries that were parsed before the bad record.
            EXPECT_TRUE(broken.GetObjects().empty());
        }
}

// Every field of every record reaches its entry, in both byte orders and
// path-ID widths and across many runs of records: the start moved by the
// data offset, class and type 1012 taken as 1011.
TEST_F(ObjectDataFileTest, EntriesTakeEveryFieldOfTheirRecords)
{
    const SInt32 kCount = 10000;
    for (const UInt8 byteOrder : {UInt8(0), UInt8(1)})
        for (const bool wide : {false, true})
        {
            RawFile f;
            f.byteOrder = byteOrder;
            f.widePathIDs = wide;
            // The largest start is 59 and the largest size 4, so the furthest object ends at byte
            // 63, inside these 64 bytes.
            f.objectData.assign(64, 0);
            for (SInt32 i = 0; i < kCount; ++i)
                f.records.push_back({SInt64(i) * 2 + 1, i % 60, i % 5, i % 3 == 0 ? 1012 : 1000 + i % 7});
            const DynamicArray<UInt8> bytes = f.Bytes();
            // Read back from the big-endian header word instead of being computed again, so the
            // check follows the file that was really built.
            const UInt32 dataOffset =
                (UInt32(bytes[12]) << 24) | (UInt32(bytes[13]) << 16) | (UInt32(bytes[14]) << 8) | UInt32(bytes[15]);
            ObjectDataFile file;
            ASSERT_TRUE(Open(bytes, file)) << int(byteOrder) << wide;
            ASSERT_EQ(file.GetObjects().size(), size_t(kCount));
            for (SInt32 i = 0; i < kCount; ++i)
            {
                // Entries are looked up by index, which is valid because the path IDs are written
                // in ascending order and the table stays sorted by them.
                const ObjectEntry& e = file.GetObjects()[i];
                const SInt32 classID = i % 3 == 0 ? 1011 : 1000 + i % 7;
                ASSERT_TRUE(e.pathID == i * 2 + 1 && e.byteStart == dataOffset + UInt32(i % 60) &&
                            e.byteSize == UInt32(i % 5) && e.typeID == classID && e.classID == classID &&
                            e.isDestroyed == 0)
                    << "byte order " << int(byteOrder) << ", wide " << wide << ", record " << i;
            }
        }
}

TEST_F(ObjectDataFileTest, TableQueriesAndDestroyedEntries)
{
    RawFile f;
    // Class 9999 is deliberately unregistered. The file still opens and reports the class; only
    // making or collecting such an object is affected.
    f.records = {{1, 0, 0, 4004}, {5, 0, 0, 4004}, {9, 0, 0, 9999}};
    ObjectDataFile file;
    ASSERT_TRUE(Open(f.Bytes(), file));
    EXPECT_TRUE(file.IsAvailable(5));
    EXPECT_FALSE(file.IsAvailable(4));
    EXPECT_EQ(file.GetClassID(9), 9999);
    EXPECT_EQ(file.GetHighestPathID(), 9);
    DynamicArray<SInt32> ids;
    file.CollectObjectIDs(ids);
    EXPECT_EQ(ids, (DynamicArray<SInt32>{1, 5})) << "class 9999 has no factory";

    EXPECT_TRUE(file.MarkObjectDestroyed(5));
    EXPECT_FALSE(file.IsAvailable(5));
    // The result tells whether the file had the object. Path ID 3 was absent, yet an entry marked
    // destroyed is still added for it, and the table becomes 1, 3, 5, 9.
    EXPECT_FALSE(file.MarkObjectDestroyed(3));
    EXPECT_FALSE(file.IsAvailable(3));
    EXPECT_EQ(file.GetObjects()[1].pathID, 3) << "inserted at its sorted place";

    Object* untouched = nullptr;
    // Neither a destroyed entry nor an ID missing from the table produces an object; the caller's
    // pointer is left null.
    file.ReadObject(5, 0, kCreateObjectDefault, true, nullptr, untouched);
    file.ReadObject(77, 0, kCreateObjectDefault, true, nullptr, untouched);
    EXPECT_EQ(untouched, nullptr);

    LogCapture log;
    Object* none = nullptr;
    file.ReadObject(9, 0, kCreateObjectDefault, true, nullptr, none);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(log.Contains("Could not produce class with ID 9999"));
    // The file opened without externals, so the first one added gets number 1, not 0.
    EXPECT_EQ(file.AddExternal(ExternalFileRecord()), 1);
}

TEST_F(ObjectDataFileTest, SizeMismatchAndSwappedFiles)
{
    // Object 1 holds 8 bytes but TestEmpty reads none.
    RawFile f;
    f.records = {{1, 0, 8, 4004}};
    f.objectData.resize(8);
    ObjectDataFile file;
    ASSERT_TRUE(Open(f.Bytes(), file));
    LogCapture log;
    Object* object = nullptr;
    file.ReadObject(1, 0, kCreateObjectDefault, true, nullptr, object);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(
        log.Contains("Mismatched serialization in the builtin class 'TestEmpty'. (Read 0 bytes but expected 8 bytes)"));
    // The mismatch is only reported: the object is still handed back and counts as persistent.
    EXPECT_TRUE(object->IsPersistent());
    DestroySingleObject(object);

    // A count that claims more than the object holds.
    RawFile g;
    g.records = {{1, 0, 8, 4003}};
    // Read as little-endian the count is 0x0FFFFFFF, or 268435455 ints, while just 4 bytes remain
    // in the object. The list must stay empty instead of being sized from that count.
    g.objectData = {0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3, 4};
    ObjectDataFile list;
    ASSERT_TRUE(Open(g.Bytes(), list));
    log.Clear();
    Object* read = nullptr;
    list.ReadObject(1, 0, kCreateObjectDefault, false, nullptr, read);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(static_cast<TestIntList*>(read)->m_Values.empty());
    EXPECT_TRUE(log.Contains("is corrupted!"));
    EXPECT_TRUE(log.Contains("Mismatched serialization"));
    DestroySingleObject(read);

    // Byte order 1: opened, objects made but not read.
    RawFile s;
    s.byteOrder = 1;
    s.records = {{1, 0, 4, 4003}};
    // A big-endian count of 1 with no element behind it. Reading it in either byte order would run
    // past the object, so the empty log below shows that the bytes were not read.
    s.objectData = {0, 0, 0, 1};
    ObjectDataFile swapped;
    ASSERT_TRUE(Open(s.Bytes(), swapped));
    EXPECT_TRUE(swapped.IsSwapped());
    log.Clear();
    Object* made = nullptr;
    swapped.ReadObject(1, 0, kCreateObjectDefault, true, nullptr, made);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(static_cast<TestIntList*>(made)->m_Values.empty());
    EXPECT_EQ(log.Count(), 0u);
    DestroySingleObject(made);
}

TEST_F(ObjectDataFileTest, ReadFlagsFollowTheCreationMode)
{
    RawFile f;
    f.records = {{1, 0, 4, 4003}};
    f.objectData.resize(4);
    ObjectDataFile file;
    ASSERT_TRUE(Open(f.Bytes(), file));
    Object* object = nullptr;
    file.ReadObject(1, 0, kCreateObjectDefault, true, nullptr, object);
    // The flags are whatever the last int list read was given, so this must be checked before the
    // next ReadObject.
    EXPECT_EQ(TestIntList::s_LastReadFlags, 0x101u);
    // The object from the first call is passed in again and filled in place, so only one needs
    // destroying. The creation mode alone adds the bit 0x800000.
    file.ReadObject(1, 0, kCreateObjectFromNonMainThread, true, nullptr, object);
    EXPECT_EQ(TestIntList::s_LastReadFlags, 0x800101u) << "read in place on the loading thread";
    DestroySingleObject(object);
}

TEST_F(ObjectDataFileTest, BuiltinResourceOptionSkipsVersionCheckAndHidesObjects)
{
    RawFile f;
    // Together with a record in the table, this version would make an ordinary open fail.
    f.engineVersion = "old";
    f.records = {{1, 0, 0, 4004}};
    ObjectDataFile file;
    ASSERT_TRUE(Open(f.Bytes(), file, kBuiltinResourcesFile));
    Object* object = nullptr;
    file.ReadObject(1, 0, kCreateObjectDefault, true, nullptr, object);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetHideFlags(), 0xF);
    DestroySingleObject(object);
}

TEST_F(ObjectDataFileTest, ThousandObjectsAcrossThreeFilesRoundTrip)
{
    const char* names[3] = {"sharedassets0.assets", "sharedassets1.assets", "level0"};
    DynamicArray<TestAllKinds*> sources;
    WriterReferenceTable writerRefs;
    for (int i = 0; i < 1000; ++i)
    {
        TestAllKinds* object = MakeTestObject<TestAllKinds>();
        object->FillSample(i);
        sources.push_back(object);
        // Spreads the objects over the files in turn: object 500 goes to file 500 % 3 = 2, level0,
        // with local ID 500 / 3 + 1 = 167.
        writerRefs.Assign(object->GetInstanceID(), names[i % 3], i / 3 + 1);
    }
    // A separate pass, because a reference may point to an object that comes later and needs its
    // instance ID.
    for (int i = 0; i < 1000; ++i)
    {
        // 7 and 1000 share no factor, so each object is the target of exactly one such reference.
        // Object 1 refers to object 8, from the second file into the third.
        sources[i]->m_Ref.SetInstanceID(sources[(i * 7 + 1) % 1000]->GetInstanceID());
        // A reference into another file, a null one, and an ID that has no entry in the writer's
        // table.
        sources[i]->m_Refs = {PPtr<Object>(sources[(i + 2) % 1000]), PPtr<Object>(0), PPtr<Object>(-123456)};
    }
    for (int f = 0; f < 3; ++f)
    {
        DynamicArray<SerializedObjectToWrite> objects;
        // Stepping by 3 from f picks the objects assigned to this file, with local IDs rising from
        // 1 as the object table requires.
        for (int i = f; i < 1000; i += 3)
            objects.push_back({i / 3 + 1, sources[i]});
        ASSERT_TRUE(WriteSerializedFile(m_Folder.Join(names[f]), names[f], objects, writerRefs));
    }

    // Shared by the three files, so a reference met before its target is loaded gets the same
    // instance ID that the target is later created with.
    ReaderReferenceTable readerRefs;
    DynamicArray<Object*> loaded(1000, nullptr);
    LogCapture log;
    for (int f = 0; f < 3; ++f)
    {
        ObjectDataFile file;
        ASSERT_TRUE(file.InitFromFile(m_Folder.Join(names[f]), ResourceImageSet(), 7168, 2, 0));
        // Each file holds references into both of the others, and the many references to one file
        // share a single entry.
        EXPECT_EQ(file.GetExternals().size(), 2u);
        DynamicArray<EngineString> externals;
        for (const ExternalFileRecord& e : file.GetExternals())
            externals.push_back(e.path);
        // The table must know the file's name and its externals in order before the first object
        // is read, since references are stored relative to them.
        readerRefs.BeginFile(names[f], externals);
        file.SetReferenceResolver(&readerRefs);
        for (const ObjectEntry& entry : file.GetObjects())
        {
            EXPECT_EQ(entry.byteStart % 16, 0u);
            // Undoes the assignment made when writing: local ID 167 in file 2 gives (167 - 1) * 3
            // + 2 = 500.
            const int i = (entry.pathID - 1) * 3 + f;
            Object* object = nullptr;
            // The instance ID comes from the reference table, so references to this object from
            // any of the files resolve to it.
            file.ReadObject(entry.pathID, readerRefs.GetInstanceID(names[f], entry.pathID), kCreateObjectDefault, true,
                            nullptr, object);
            ASSERT_NE(object, nullptr);
            loaded[i] = object;
        }
    }
    EXPECT_EQ(log.Count(), 0u);
    // Turns an instance ID into file and local ID. Loaded objects have other instance IDs than
    // their sources, so the location is what can be compared with the original.
    auto nameOf = [&](int instanceID) {
        EngineString file;
        SInt32 local = 0;
        if (!readerRefs.Lookup(instanceID, file, local))
            return EngineString("none");
        return file + "#" + std::to_string(local);
    };
    // Starts after the three files are loaded, because a target may live in a file read later than
    // the object that refers to it.
    for (int i = 0; i < 1000; ++i)
    {
        TestAllKinds* back = static_cast<TestAllKinds*>(loaded[i]);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->SameFields(*sources[i])) << i;
        const int target = (i * 7 + 1) % 1000;
        EXPECT_EQ(nameOf(back->m_Ref.GetInstanceID()),
                  std::string(names[target % 3]) + "#" + std::to_string(target / 3 + 1));
        EXPECT_EQ(back->m_Ref.GetInstanceID(), loaded[target]->GetInstanceID());
        ASSERT_EQ(back->m_Refs.size(), 3u);
        EXPECT_EQ(back->m_Refs[0].GetInstanceID(), loaded[(i + 2) % 1000]->GetInstanceID());
        EXPECT_EQ(back->m_Refs[1].GetInstanceID(), 0);
        EXPECT_EQ(back->m_Refs[2].GetInstanceID(), 0) << "an object in no file is written as (0, 0)";
    }
    for (Object* o : loaded)
        DestroySingleObject(o);
    for (Object* o : sources)
        DestroySingleObject(o);
}

// One cursor serves every object of a file and keeps its block locked from
// one object to the next: any read order, any block size and a reopened
// file must read the same fields, and a file cut short under the reader
// reads zeros with an error instead of stale or foreign bytes.
TEST_F(ObjectDataFileTest, ObjectsReadInAnyOrderThroughTheKeptBlock)
{
    const int kCount = 60;
    DynamicArray<TestAllKinds*> sources;
    WriterReferenceTable refs;
    DynamicArray<SerializedObjectToWrite> objects;
    for (int i = 0; i < kCount; ++i)
    {
        sources.push_back(MakeTestObject<TestAllKinds>());
        // The seeds are multiples of 13, so none equals the 1 used below to overwrite the target
        // between reads.
        sources.back()->FillSample(i * 13);
        refs.Assign(sources.back()->GetInstanceID(), "kept", i + 1);
        objects.push_back({i + 1, sources.back()});
    }
    const std::string path = m_Folder.Join("kept");
    ASSERT_TRUE(WriteSerializedFile(path, "kept", objects, refs));
    const std::string other = m_Folder.Join("other");
    // Same internal name, but path ID 1 is the last object here and the first object in the other
    // file. Bytes kept from the earlier file would therefore give the wrong fields.
    ASSERT_TRUE(WriteSerializedFile(other, "kept", {{1, sources[kCount - 1]}}, refs));

    TestAllKinds* target = MakeTestObject<TestAllKinds>();
    // ReadObject takes the pointer by reference; being non-null, it makes the call fill this one
    // object instead of creating a new one each time.
    Object* into = target;
    ReaderReferenceTable readRefs;
    readRefs.BeginFile("kept", {});
    DynamicArray<int> orders[3];
    for (int i = 0; i < kCount; ++i)
    {
        orders[0].push_back(i);
        orders[1].push_back(kCount - 1 - i);
        // 7 and 60 share no factor, so the order visits each object once while jumping about: 0,
        // 7, 14 and on to 56, then 3.
        orders[2].push_back((i * 7) % kCount);
    }
    LogCapture log;
    for (const UInt32 blockSize : {64u, 256u, 7168u})
    {
        ObjectDataFile file;
        ASSERT_TRUE(file.InitFromFile(path, ResourceImageSet(), blockSize, 2, 0));
        file.SetReferenceResolver(&readRefs);
        for (const DynamicArray<int>& order : orders)
            for (const int i : order)
            {
                // Overwrites the last result, so a read that does nothing cannot pass on fields
                // left from before.
                target->FillSample(1);
                file.ReadObject(i + 1, 0, kCreateObjectDefault, true, nullptr, into);
                EXPECT_TRUE(target->SameFields(*sources[i])) << "block size " << blockSize << ", object " << i;
            }
        // The same reader over another file: nothing of the last block stays.
        ASSERT_TRUE(file.InitFromFile(other, ResourceImageSet(), blockSize, 2, 0));
        // The resolver is given again after the reader is initialised for another file.
        file.SetReferenceResolver(&readRefs);
        target->FillSample(1);
        file.ReadObject(1, 0, kCreateObjectDefault, true, nullptr, into);
        EXPECT_TRUE(target->SameFields(*sources[kCount - 1])) << "block size " << blockSize;
    }
    EXPECT_EQ(log.Count(), 0u);

    // Cut the file after it is open: the later objects read as zeros, each
    // with the file's error, and nothing crashes.
    {
        ObjectDataFile file;
        ASSERT_TRUE(file.InitFromFile(path, ResourceImageSet(), 64, 2, 0));
        file.SetReferenceResolver(&readRefs);
        // Read while the file is whole, so the reader already holds a block when the file is cut.
        file.ReadObject(1, 0, kCreateObjectDefault, true, nullptr, into);
        EXPECT_TRUE(target->SameFields(*sources[0]));
        // Cuts at the start of the object at index 30, path ID 31, so the 30 objects before it
        // keep their bytes and the rest lose theirs.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(file.GetObjects()[kCount / 2].byteStart)), 0);
        for (int i = 1; i < kCount; ++i)
            file.ReadObject(i + 1, 0, kCreateObjectDefault, true, nullptr, into);
        EXPECT_TRUE(log.Contains("shorter than when it was opened"));
        // The last read lies wholly past the cut, so the target must not hold that object's real
        // fields.
        EXPECT_FALSE(target->SameFields(*sources[kCount - 1]));
    }
    DestroySingleObject(target);
    for (Object* o : sources)
        DestroySingleObject(o);
}

namespace
{
// What the read function put in place of the int list's own does: reads
// the file's first object into a second target from inside the transfer.
struct NestedReadProbe
{
    // The pointers are borrowed from the running test and must stay valid while the replaced read
    // function is registered.
    ObjectDataFile* file = nullptr;
    Object* nestedTarget = nullptr;
    const ObjectTransferFunctions* original = nullptr;
    int calls = 0;
};
// A global because the read function is a plain function pointer and has no argument through which
// the test could pass its state.
NestedReadProbe g_NestedReadProbe;

void ReadIntListWithNestedRead(Object& object, BinaryObjectReader& reader)
{
    NestedReadProbe& probe = g_NestedReadProbe;
    ++probe.calls;
    // Runs before the original function, so if the nested read moved the outer reader, the list
    // read on the next line would come out wrong.
    probe.file->ReadObject(1, 0, kCreateObjectDefault, true, nullptr, probe.nestedTarget);
    probe.original->read(object, reader);
}
} // namespace

// The read function is kept from one object to the next: objects of two
// classes in turn, a function registered between two reads of one file and a
// read nested in another object's transfer must each read their own fields.
TEST_F(ObjectDataFileTest, ReadFunctionsFollowTheClassAndItsRegistration)
{
    DynamicArray<TestAllKinds*> kinds;
    DynamicArray<TestIntList*> lists;
    WriterReferenceTable refs;
    DynamicArray<SerializedObjectToWrite> objects;
    // Path IDs 1, 3 and 5 become TestAllKinds and 2, 4 and 6 int lists, so consecutive reads
    // always change class. In both vectors, object i sits at index i / 2.
    for (int i = 0; i < 6; ++i)
    {
        Object* object;
        if (i % 2 == 0)
        {
            kinds.push_back(MakeTestObject<TestAllKinds>());
            kinds.back()->FillSample(i + 5);
            object = kinds.back();
        }
        else
        {
            lists.push_back(MakeTestObject<TestIntList>());
            lists.back()->m_Values = {i, i * 10, i * 100};
            object = lists.back();
        }
        refs.Assign(object->GetInstanceID(), "mixed", i + 1);
        objects.push_back({i + 1, object});
    }
    const std::string path = m_Folder.Join("mixed");
    ASSERT_TRUE(WriteSerializedFile(path, "mixed", objects, refs));

    LogCapture log;
    ObjectDataFile file;
    ASSERT_TRUE(file.InitFromFile(path, ResourceImageSet(), 7168, 2, 0));
    ReaderReferenceTable readRefs;
    readRefs.BeginFile("mixed", {});
    file.SetReferenceResolver(&readRefs);
    TestAllKinds* kind = MakeTestObject<TestAllKinds>();
    TestIntList* list = MakeTestObject<TestIntList>();
    Object* kindTarget = kind;
    Object* listTarget = list;
    for (int i = 0; i < 6; ++i)
    {
        if (i % 2 == 0)
        {
            file.ReadObject(i + 1, 0, kCreateObjectDefault, true, nullptr, kindTarget);
            EXPECT_TRUE(kind->SameFields(*kinds[i / 2])) << i;
        }
        else
        {
            file.ReadObject(i + 1, 0, kCreateObjectDefault, true, nullptr, listTarget);
            EXPECT_EQ(list->m_Values, lists[i / 2]->m_Values) << i;
        }
    }

    // Another read function for the int list, registered between two reads:
    // it is used at once and reads the first object nested in its transfer.
    const ObjectTransferFunctions original = *FindObjectTransferFunctions(TestIntList::GetClassIDStatic());
    ObjectTransferFunctions replaced = original;
    replaced.read = &ReadIntListWithNestedRead;
    TestAllKinds* nested = MakeTestObject<TestAllKinds>();
    g_NestedReadProbe = {&file, nested, &original, 0};
    RegisterObjectTransferFunctions(TestIntList::GetClassIDStatic(), replaced);
    // Emptied so that the values compared below can only come from the read that goes through the
    // replaced function.
    list->m_Values.clear();
    // Path ID 4 is lists[1]; the nested read inside it takes path ID 1, which is kinds[0].
    file.ReadObject(4, 0, kCreateObjectDefault, true, nullptr, listTarget);
    // Put back before the checks: the registration is global and the probe's pointers end with
    // this test.
    RegisterObjectTransferFunctions(TestIntList::GetClassIDStatic(), original);
    EXPECT_EQ(g_NestedReadProbe.calls, 1);
    EXPECT_TRUE(nested->SameFields(*kinds[0]));
    EXPECT_EQ(list->m_Values, lists[1]->m_Values);

    // The outer cursor is where it was: the next object of the run reads
    // right, through the function registered back.
    file.ReadObject(6, 0, kCreateObjectDefault, true, nullptr, listTarget);
    // Still one call, so the file took up the restored function and did not keep the replaced one.
    EXPECT_EQ(g_NestedReadProbe.calls, 1);
    EXPECT_EQ(list->m_Values, lists[2]->m_Values);
    EXPECT_EQ(log.Count(), 0u);

    for (Object* o : {static_cast<Object*>(kind), static_cast<Object*>(list), static_cast<Object*>(nested)})
        DestroySingleObject(o);
    for (Object* o : kinds)
        DestroySingleObject(o);
    for (Object* o : lists)
        DestroySingleObject(o);
}

TEST_F(ObjectDataFileTest, OpensOverMemoryBlocks)
{
    TestAllKinds* source = MakeTestObject<TestAllKinds>();
    source->FillSample(3);
    WriterReferenceTable refs;
    refs.Assign(source->GetInstanceID(), "mem", 1);
    DynamicArray<UInt8> bytes;
    ASSERT_TRUE(BuildSerializedFile({{1, source}}, refs, "mem", bytes));
    // Split over 102400-byte blocks as a stream would hold it.
    DynamicArray<UInt8> block(kMemoryCacheBlockSize);
    std::copy(bytes.begin(), bytes.end(), block.begin());
    // The array holds bare pointers, and block is declared before the reader so that it outlives
    // it.
    UInt8* blocks[1] = {block.data()};
    ObjectDataFile file;
    ASSERT_TRUE(file.InitFromMemory(blocks, static_cast<UInt32>(bytes.size()), 0, 0));
    EXPECT_TRUE(file.m_LoadedFromMemory);
    ReaderReferenceTable readRefs;
    readRefs.BeginFile("mem", {});
    file.SetReferenceResolver(&readRefs);
    Object* object = nullptr;
    // Path ID 1 is created under instance ID 2, given directly since no table assigns one here.
    file.ReadObject(1, 2, kCreateObjectFromNonMainThread, true, nullptr, object);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(static_cast<TestAllKinds*>(object)->SameFields(*source));
    // Made unregistered on the loading path: destroy without the map.
    object->~Object();
    FreeWithLabel(object, kMemBaseObject);
    DestroySingleObject(source);
}
