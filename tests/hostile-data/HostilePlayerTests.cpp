// The real player on damaged copies of the default data folder: it never
// hangs, refuses what it cannot use with a message, and SIGTERM ends it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "tests/hostile-data/DataFolderCopy.h"
#include "tests/hostile-data/ChildProcess.h"

namespace
{
const int kClassPlayerSettings = 129;
const int kClassInputManager = 13;
const int kClassTimeManager = 5;

// Replaces any arguments already in options, so further ones must come through extra; the time
// limit, environment and signal settings are kept. Each run gets the home folder of its own copy.
ChildRunResult RunOn(const DataFolderCopy& data, std::vector<std::string> extra = {}, ChildRunOptions options = {})
{
    options.arguments = {"-batchmode", "--data", data.Path(), "--app-home", data.Home()};
    options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
    return RunChildProcess(KAVRA_PLAYER_PATH, options);
}

TEST(HostilePlayer, DamagedFixedTimestepsDoNotHangTheFrameLoop)
{
    // Values that could trap a loop which adds the step until it catches up: NaN fails every
    // ordered comparison, 0 makes no progress, 1e-30 vanishes when added to a float such as 1.0,
    // and -1 moves backwards.
    for (float fixed : {std::numeric_limits<float>::quiet_NaN(), 0.0f, 1e-30f, -1.0f})
    {
        DataFolderCopy data(KAVRA_DEFAULT_DATA_FOLDER, "fixed-step");
        SerializedFileBytes main = data.Read("mainData");
        const ObjectTableRecord* time = main.FindClass(kClassTimeManager);
        ASSERT_NE(time, nullptr);
        // The timestep is the first field of the object, so its offset is that of the object data
        // itself.
        main.PutFloat(main.ObjectData(*time), fixed); // "Fixed Timestep"
        data.Write("mainData", main);

        ChildRunOptions options;
        options.timeoutSeconds = 60;
        const ChildRunResult run = RunOn(data, {"--frames", "5"}, options);
        EXPECT_FALSE(run.timedOut) << fixed;
        EXPECT_TRUE(run.exited && run.status == 0) << fixed << "\n" << run.output;
        // Five frames were requested, so this line shows that the last one was reached and the
        // player did not merely exit early with status 0.
        EXPECT_NE(run.output.find("DemoBehaviour: Update 5"), std::string::npos) << fixed << "\n" << run.output;
    }
}

// Every kept damaged mainData: the player refuses it or runs its frames, and
// always ends by itself, never by a crash.
TEST(HostilePlayer, KeptDamagedMainDataNeverCrashesOrHangsThePlayer)
{
    size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KAVRA_PLAYER_DATA_SEEDS))
    {
        DataFolderCopy data(KAVRA_DEFAULT_DATA_FOLDER, "seed");
        // The fresh copy already holds a mainData, and copy_file would report an error without the
        // overwrite option.
        std::filesystem::copy_file(entry.path(), data.Path() + "/mainData",
                                   std::filesystem::copy_options::overwrite_existing);
        ChildRunOptions options;
        options.timeoutSeconds = 60;
        const ChildRunResult run = RunOn(data, {"--frames", "3"}, options);
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(run.timedOut) << name;
        // Status 0 means the frames ran and 1 that the data was refused. A crash ends the process
        // by a signal, which leaves exited false.
        EXPECT_TRUE(run.exited && (run.status == 0 || run.status == 1)) << name << "\n" << run.output;
        ++seeds;
    }
    // An empty seed folder would otherwise let the test pass without running the player.
    EXPECT_GT(seeds, 0u);
}

// No frame count is given, so both runs depend on the signal to end them. The first stalls inside
// a frame and must still die by the signal; the second receives it while frames are running
// normally.
TEST(HostilePlayer, SigtermEndsAFrameThatNeverReturns)
{
    DataFolderCopy data(KAVRA_DEFAULT_DATA_FOLDER, "stall");
    ChildRunOptions options;
    options.environment = {{"KAVRA_DEMO_STALL_AT", "2"}};
    options.signalAfter = "DemoBehaviour: stalling";
    options.timeoutSeconds = 90;
    const ChildRunResult run = RunOn(data, {}, options);
    // Stays at -1 when the awaited text was never printed; the checks below would then say nothing
    // about signal handling.
    ASSERT_GE(run.secondsAfterSignal, 0.0) << run.output;
    EXPECT_FALSE(run.timedOut) << run.output;
    EXPECT_FALSE(run.exited) << run.output;
    // For a process ended by a signal, status holds the signal number, so this is 15 and not an
    // exit code.
    EXPECT_EQ(run.status, SIGTERM) << run.output;
    EXPECT_NE(run.output.find("did not stop within 5 seconds of signal 15"), std::string::npos) << run.output;

    // Between frames the signal is taken at once: a clean exit.
    ChildRunOptions clean;
    clean.signalAfter = "DemoBehaviour: Update 3";
    const ChildRunResult normal = RunOn(data, {}, clean);
    EXPECT_TRUE(normal.exited && normal.status == 0) << normal.output;
    EXPECT_LT(normal.secondsAfterSignal, 5.0) << normal.output;
}

// The level's external reference climbs out of the data folder to a copy
// of its shared assets: the player refuses to open it and runs on (without
// what the file held: the demo's script among them).
TEST(HostilePlayer, ExternalReferencesStayInsideTheDataFolder)
{
    DataFolderCopy data(KAVRA_DEFAULT_DATA_FOLDER, "external");
    // The target really exists one level above the data folder, so a refusal cannot be put down to
    // a missing file. It lies within the copy's root and is deleted with it.
    std::filesystem::copy_file(data.Path() + "/sharedassets0.assets", data.Path() + "/../sharedassets0.assets");
    SerializedFileBytes main = data.Read("mainData");
    size_t shared = 0;
    while (shared < main.ExternalPathOffsets().size() && main.ExternalPath(shared) != "sharedassets0.assets")
        ++shared;
    ASSERT_LT(shared, main.ExternalPathOffsets().size());
    // Three bytes longer than the old name, so the metadata has to grow into the padding; this
    // fails if there is no room.
    ASSERT_TRUE(main.SetExternalPath(shared, "../sharedassets0.assets"));
    data.Write("mainData", main);

    const ChildRunResult run = RunOn(data, {"--frames", "3"});
    // Unlike a wrong manager class, a refused external file does not stop start-up, so the status
    // is still 0.
    EXPECT_TRUE(run.exited && run.status == 0) << run.output;
    EXPECT_NE(run.output.find("The file name '../sharedassets0.assets' leaves the data folder"), std::string::npos)
        << run.output;
}

TEST(HostilePlayer, ManagerSlotsOnlyTakeTheirOwnClass)
{
    // Both substitutes are themselves manager classes, so the slot has to check for its exact
    // class and not just for some manager.
    for (int wrong : {kClassInputManager, kClassTimeManager})
    {
        DataFolderCopy data(KAVRA_DEFAULT_DATA_FOLDER, "slot-class");
        SerializedFileBytes main = data.Read("mainData");
        const ObjectTableRecord* settings = main.FindClass(kClassPlayerSettings);
        ASSERT_NE(settings, nullptr);
        // Type ID and class ID are separate fields of the record; both are changed so that they
        // agree on the wrong class.
        main.Put32(settings->offset + kRecordTypeID, uint32_t(wrong));
        main.Put16(settings->offset + kRecordClassID, uint16_t(wrong));
        data.Write("mainData", main);

        const ChildRunResult run = RunOn(data, {"--frames", "3"});
        EXPECT_TRUE(run.exited && run.status == 1) << wrong << "\n" << run.output;
        EXPECT_NE(run.output.find("The PlayerSettings of mainData is stored as"), std::string::npos) << wrong << "\n"
                                                                                                     << run.output;
    }
}
} // namespace
