// The data builder's --verify on damaged copies of the default data folder:
// what the player refuses or would misread fails verification.
#include <gtest/gtest.h>

#include "tests/hostile-data/ChildProcess.h"
#include "tests/hostile-data/DataFolderCopy.h"

namespace
{
const int kClassPlayerSettings = 129;

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, and the
// calling test carries on.
void SetSharedAssetsReference(SerializedFileBytes& main, const std::string& path)
{
    for (size_t i = 0; i < main.ExternalPathOffsets().size(); ++i)
        if (main.ExternalPath(i) == "sharedassets0.assets")
        {
            ASSERT_TRUE(main.SetExternalPath(i, path));
            return;
        }
    // Reached when no reference has the expected name; without it the case would go on with
    // undamaged data.
    ADD_FAILURE() << "no shared assets reference";
}

// Uses the default limit of 60 seconds and sends no signal.
ChildRunResult Verify(const DataFolderCopy& data)
{
    ChildRunOptions options;
    options.arguments = {"--verify", data.Path()};
    return RunChildProcess(KAVRA_BUILD_DATA_PATH, options);
}

// The baseline for the damage cases: since an unchanged copy verifies, their failures come from
// the damage.
TEST(HostileVerify, TheUntouchedCopyPasses)
{
    DataFolderCopy data(KAVRA_DEFAULT_DATA_FOLDER, "verify");
    const ChildRunResult run = Verify(data);
    EXPECT_TRUE(run.exited && run.status == 0) << run.output;
}

// Each case makes one kind of damage and names the text that must be reported, so a failure for an
// unrelated reason does not count as a pass.
TEST(HostileVerify, DamageThePlayerRefusesFailsVerification)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(SerializedFileBytes& main);
        const char* message;
    } cases[] = {
        {"player settings stored as input manager",
         [](SerializedFileBytes& main) {
             const ObjectTableRecord* r = main.FindClass(kClassPlayerSettings);
             main.Put32(r->offset + kRecordTypeID, 13);
             main.Put16(r->offset + kRecordClassID, 13);
         },
         "mainData: manager slot 0 (PlayerSettings) holds class ID 13."},
        {"player settings stored as time manager",
         [](SerializedFileBytes& main) {
             const ObjectTableRecord* r = main.FindClass(kClassPlayerSettings);
             // Only the class ID changes here and the type ID keeps its old value, yet the
             // expected message names 5: the slot is judged by the class ID.
             main.Put16(r->offset + kRecordClassID, 5);
         },
         "mainData: manager slot 0 (PlayerSettings) holds class ID 5."},
        {"no objects", [](SerializedFileBytes& main) { main.Put32(main.ObjectCountOffset(), 0); },
         "mainData: holds no objects."},
        {"path ID 2^30",
         [](SerializedFileBytes& main) { main.Put32(main.Records().back().offset + kRecordPathID, 0x40000000u); },
         "holds the path ID 1073741824, outside the path IDs a file may use"},
        {"external name climbing out",
         [](SerializedFileBytes& main) { SetSharedAssetsReference(main, "../sharedassets0.assets"); },
         "mainData: the external reference '../sharedassets0.assets' leaves the data folder."},
        {"absolute external name", [](SerializedFileBytes& main) { SetSharedAssetsReference(main, "/tmp/s.assets"); },
         "mainData: the external reference '/tmp/s.assets' leaves the data folder."},
    };
    for (const Case& c : cases)
    {
        // A new copy for each case keeps one case's damage out of the next.
        DataFolderCopy data(KAVRA_DEFAULT_DATA_FOLDER, "verify");
        SerializedFileBytes main = data.Read("mainData");
        c.damage(main);
        data.Write("mainData", main);
        const ChildRunResult run = Verify(data);
        // The builder must exit by itself with a failure status; ending by a signal leaves exited
        // false and fails the check.
        EXPECT_TRUE(run.exited && run.status != 0) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << "\n" << run.output;
    }
}
} // namespace
