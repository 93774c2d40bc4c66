// Damaged copies of the default mainData loaded the way the player starts
// (managers, then the main data level through the persistent manager) and
// destroyed as at shutdown: each refused or repaired with a message, and
// nothing read or freed wrongly (these run under ASan and UBSan).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Runtime/foundation/LogReport.h"
#include "tests/hostile-data/DataFolderCopy.h"
#include "tests/hostile-data/PlayerDataLoad.h"

namespace
{
const int kClassGameObject = 1;
const int kClassTransform = 4;
const int kClassPlayerSettings = 129;

SerializedFileBytes DefaultMainData()
{
    std::ifstream in(std::string(KAVRA_DEFAULT_DATA_FOLDER) + "/mainData", std::ios::binary);
    return SerializedFileBytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

bool Load(SerializedFileBytes& main)
{
    return LoadAndUnloadMainData(main.Bytes().data(), main.Bytes().size());
}

TEST(HostileLoad, TheUntouchedMainDataLoads)
{
    SerializedFileBytes main = DefaultMainData();
    LogCapture log;
    int gameObjects = 0;
    EXPECT_TRUE(LoadAndUnloadMainData(main.Bytes().data(), main.Bytes().size(), &gameObjects));
    size_t stored = 0;
    while (main.FindClass(kClassGameObject, int(stored)))
        ++stored;
    EXPECT_EQ(size_t(gameObjects), stored);
    EXPECT_GT(stored, 0u);
}

TEST(HostileLoad, ManagerSlotsOnlyTakeTheirOwnClass)
{
    for (int wrong : {13, 5})
    {
        SerializedFileBytes main = DefaultMainData();
        const ObjectTableRecord* settings = main.FindClass(kClassPlayerSettings);
        ASSERT_NE(settings, nullptr);
        main.Put32(settings->offset + kRecordTypeID, uint32_t(wrong));
        main.Put16(settings->offset + kRecordClassID, uint16_t(wrong));
        LogCapture log;
        EXPECT_FALSE(Load(main)) << wrong;
        EXPECT_TRUE(log.Contains("The PlayerSettings of mainData is stored as")) << wrong;
    }
}

// Game objects whose component lists do not name their components: the
// components are detached with a message, and shutdown frees nothing twice.
TEST(HostileLoad, ComponentsAndTheirGameObjectsAgree)
{
    struct Case
    {
        const char* name;
        void (*damage)(SerializedFileBytes& main, const ObjectTableRecord& go);
    } cases[] = {
        {"component count 0xFFFFFFFF",
         [](SerializedFileBytes& main, const ObjectTableRecord& go) { main.Put32(main.ObjectData(go), 0xFFFFFFFFu); }},
        {"component file ID 0x80000000",
         [](SerializedFileBytes& main, const ObjectTableRecord& go) {
             main.Put32(main.ObjectData(go) + 8, 0x80000000u); // first entry: class ID, file ID, path ID
         }},
        {"component file ID 0x00FFFFFF",
         [](SerializedFileBytes& main, const ObjectTableRecord& go) {
             main.Put32(main.ObjectData(go) + 8, 0x00FFFFFFu);
         }},
        {"record start -1", [](SerializedFileBytes& main,
                               const ObjectTableRecord& go) { main.Put32(go.offset + kRecordStart, go.start - 1); }},
        {"record size 0",
         [](SerializedFileBytes& main, const ObjectTableRecord& go) { main.Put32(go.offset + kRecordSize, 0); }},
    };
    // One component listed twice: removing it at shutdown must not leave
    // its address in the second entry.
    {
        SerializedFileBytes main = DefaultMainData();
        const ObjectTableRecord* go = main.FindClass(kClassGameObject);
        ASSERT_NE(go, nullptr);
        const size_t entries = main.ObjectData(*go) + 4;
        ASSERT_GE(main.Get32(entries - 4), 2u);
        for (size_t word = 0; word < 3; ++word)
            main.Put32(entries + 12 + 4 * word, main.Get32(entries + 4 * word));
        LogCapture log;
        EXPECT_TRUE(Load(main));
    }
    for (const Case& c : cases)
        for (int nth = 0; nth < 3; ++nth)
        {
            SerializedFileBytes main = DefaultMainData();
            const ObjectTableRecord* go = main.FindClass(kClassGameObject, nth);
            ASSERT_NE(go, nullptr);
            c.damage(main, *go);
            LogCapture log;
            Load(main);
            EXPECT_TRUE(log.Contains("is not in its game object's component list")) << c.name << " " << nth;
        }
}

// Path IDs outside what the instance ID arithmetic covers refuse the file;
// none of them may land on another object's instance ID.
TEST(HostileLoad, PathIDsOutOfRangeRefuseTheFile)
{
    struct Case
    {
        const char* name;
        int32_t lastPathID;
    } cases[] = {{"2^30", 0x40000000}, {"0x7FFFFFFF", 0x7FFFFFFF}};
    for (const Case& c : cases)
    {
        SerializedFileBytes main = DefaultMainData();
        const ObjectTableRecord& last = main.Records().back();
        main.Put32(last.offset + kRecordPathID, uint32_t(c.lastPathID));
        LogCapture log;
        EXPECT_FALSE(Load(main)) << c.name;
        EXPECT_TRUE(log.Contains("outside the path IDs a file may use")) << c.name;
    }

    // A negative path ID sorts first: the last record moved to the front.
    SerializedFileBytes main = DefaultMainData();
    const std::vector<ObjectTableRecord> records = main.Records();
    std::vector<uint8_t>& bytes = main.Bytes();
    uint8_t last[20];
    std::memcpy(last, &bytes[records.back().offset], 20);
    std::memmove(&bytes[records[1].offset], &bytes[records[0].offset], records.back().offset - records[0].offset);
    std::memcpy(&bytes[records[0].offset], last, 20);
    main.Put32(records[0].offset + kRecordPathID, uint32_t(-2));
    LogCapture log;
    EXPECT_FALSE(Load(main));
    EXPECT_TRUE(log.Contains("outside the path IDs a file may use"));
}
// Level objects of classes no one can make are skipped with one message per
// file, however many there are.
TEST(HostileLoad, UnknownClassesAreReportedOncePerFile)
{
    for (int unknown : {0, -1, 9999})
    {
        SerializedFileBytes main = DefaultMainData();
        const std::vector<ObjectTableRecord> records = main.Records();
        for (size_t i = records.size() - 2; i < records.size(); ++i)
        {
            main.Put32(records[i].offset + kRecordTypeID, uint32_t(unknown));
            main.Put16(records[i].offset + kRecordClassID, uint16_t(unknown));
        }
        LogCapture log;
        EXPECT_TRUE(Load(main)) << unknown;
        size_t reports = 0;
        for (const LogCapture::Entry& e : log.Entries())
            if (e.message.find("2 object(s) of classes this player cannot create (the first of class ID " +
                               std::to_string(unknown) + "); they are skipped.") != std::string::npos)
                ++reports;
        EXPECT_EQ(reports, 1u) << unknown;
    }
}

// The fuzz entry over the default mainData, cut and with bytes flipped,
// and over the kept seeds (damage that once failed or that the fuzzer found):
// the normal build's stand-in for fuzzing.
TEST(HostileLoad, SeedCorpusLoadsCleanly)
{
    const std::vector<uint8_t> main = DefaultMainData().Bytes();
    FuzzPlayerDataOneInput(main.data(), main.size());
    for (size_t cut : {size_t(0), size_t(20), size_t(44), size_t(576), main.size() / 2, main.size() - 1})
        FuzzPlayerDataOneInput(main.data(), cut);
    uint32_t state = 12345;
    for (int i = 0; i < 100; ++i)
    {
        std::vector<uint8_t> mutated = main;
        state = state * 1103515245u + 12345u;
        const size_t at = (state >> 8) % mutated.size();
        static const uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
        mutated[at] = (i & 1) ? uint8_t(mutated[at] ^ (1u << (state % 8))) : values[state % 5];
        FuzzPlayerDataOneInput(mutated.data(), mutated.size());
    }
    size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KAVRA_PLAYER_DATA_SEEDS))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        FuzzPlayerDataOneInput(bytes.data(), bytes.size());
        ++seeds;
    }
    EXPECT_GT(seeds, 0u);
}

// An external reference by absolute path to a copy of the shared assets:
// never opened, whatever the file holds.
TEST(HostileLoad, ExternalReferencesStayInsideTheDataFolder)
{
    char folder[] = "/tmp/kvXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string copy = std::string(folder) + "/s";
    std::filesystem::copy_file(std::string(KAVRA_DEFAULT_DATA_FOLDER) + "/sharedassets0.assets", copy);
    SerializedFileBytes main = DefaultMainData();
    size_t shared = 0;
    while (shared < main.ExternalPathOffsets().size() && main.ExternalPath(shared) != "sharedassets0.assets")
        ++shared;
    ASSERT_LT(shared, main.ExternalPathOffsets().size());
    ASSERT_TRUE(main.SetExternalPath(shared, copy));
    LogCapture log;
    EXPECT_TRUE(Load(main));
    EXPECT_TRUE(log.Contains("The file name '" + copy + "' leaves the data folder"));
    std::filesystem::remove_all(folder);
}
} // namespace
