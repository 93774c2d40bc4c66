// Level loading from a three-level folder: file names, loading by name and
// index, DontDestroyOnLoad survivors, additive loads and lightmap merging.
#include <gtest/gtest.h>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/persistence/LevelLoading.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/objects/PostLoadQueue.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/persistence/tests/lifecycle/LifecycleTestSupport.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/LightmapSettings.h"

namespace
{
// Scans the loaded game objects and returns the first with this name, or null. The tests rely on
// the null to show that a level load destroyed an object.
Kavra::GameObject* FindGameObject(const std::string& name)
{
    DynamicArray<Object*> objects;
    FindObjectsOfClass(kClassGameObject, &objects);
    for (Object* object : objects)
        if (name == object->GetName())
            return static_cast<Kavra::GameObject*>(object);
    return nullptr;
}

// Turns an ID local to mainData into an instance ID, dereferences it and puts the object in the
// manager slot. A failed ASSERT leaves only this helper, so the slot stays unset and the calling
// test goes on.
void ReadManager(int slot, int localID)
{
    PersistentManager& pm = GetPersistentManager();
    Object* manager = DereferenceInstanceID(pm.GetInstanceIDFromPathAndFileID("mainData", localID));
    ASSERT_NE(manager, nullptr);
    SetManagerAtIndex(slot, manager);
}

// Drives the loading queue from the test's thread, pausing a millisecond per round. After 3000
// rounds it gives up and returns false, so a stuck load fails the test instead of hanging it.
bool RunUntilDone(AsyncOperation& operation)
{
    PreloadManager& manager = GetPreloadManager();
    for (int i = 0; i < 3000 && !operation.IsDone(); ++i)
    {
        manager.UpdatePreloading();
        SleepSeconds(0.001);
    }
    return operation.IsDone();
}

class LevelLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUpLifecycleProcess();
        // The managers stay in their slots from one test to the next, so they are read from
        // mainData only when the build settings are absent.
        if (GetBuildSettingsOrNull() == nullptr)
        {
            ReadManager(kBuildSettings, 11);
            ReadManager(kResourceManager, 13);
        }
        // The loaded level is global state, and an earlier test may have left another index there.
        ResetLoadedLevel(0);
    }
    // Each test ends without a preload manager, so operations left in its queue cannot reach the
    // next test.
    void TearDown() override { DeletePreloadManager(); }
};

TEST_F(LevelLoadingTest, LevelNamesMapToDataFiles)
{
    BuildSettings& settings = GetBuildSettings();
    ASSERT_EQ(settings.GetLevelCount(), 3);
    // Level 0 lives in mainData, so the numbered files lag one behind the build index: index 1 is
    // level0 and index 2 is level1.
    EXPECT_EQ(settings.GetLevelFileName(0), "mainData");
    EXPECT_EQ(settings.GetLevelFileName(1), "level0");
    EXPECT_EQ(settings.GetLevelFileName(2), "level1");

    // An empty name selects by index, and a name with index -1 selects by name without regard to
    // case. The shared assets file carries the build index itself, so index 1 pairs level0 with
    // sharedassets1.assets.
    const struct
    {
        const char* name;
        int index;
        const char* level;
        const char* shared;
    } cases[] = {{"", 0, "mainData", "sharedassets0.assets"},
                 {"ARENA", -1, "level0", "sharedassets1.assets"},
                 {"shop", -1, "level1", "sharedassets2.assets"}};
    for (const auto& c : cases)
    {
        EngineString level, shared;
        int index = -7;
        ASSERT_TRUE(GetLevelPathName(c.name, c.index, level, shared, index)) << c.name;
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(shared, c.shared);
    }

    LogCapture log;
    EngineString level, shared;
    // Starts at 0, a valid level, so the -1 seen afterwards must have been written by the failed
    // lookup.
    int index = 0;
    EXPECT_FALSE(GetLevelPathName("Nowhere", -1, level, shared, index));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(
        log.Contains("Level 'Nowhere' (-1) couldn't be loaded because it has not been added to the build settings."));
    // Index 7 lies outside the three levels, and the caller gets null instead of an operation that
    // would fail later.
    EXPECT_EQ(LoadLevelAsync("", 7, false, false), nullptr);
}

TEST_F(LevelLoadingTest, StartupThenLoadLevelKeepsDontDestroyOnLoadHierarchy)
{
    PreloadStartupLevel();
    Kavra::GameObject* keeper = FindGameObject("Keeper");
    Kavra::GameObject* child = FindGameObject("KeeperChild");
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(child, nullptr);
    // Doomed is the counterpart to Keeper: it comes from the same level but is not marked, so the
    // next load must destroy it.
    ASSERT_NE(FindGameObject("Doomed"), nullptr);
    EXPECT_EQ(GetManagerByIndexOrNull(kBuildSettings), &GetBuildSettings());

    // A run-time asset the keeper uses, and one nothing uses.
    AssetHolder* holder = NewRuntimeObject<AssetHolder>();
    // Attaching the holder makes the used texture reachable from the keeper, through the component
    // and its m_Asset reference.
    keeper->AddComponentInternal(holder);
    FakeTexture* used = NewRuntimeObject<FakeTexture>();
    FakeTexture* unused = NewRuntimeObject<FakeTexture>();
    holder->m_Asset = PPtr<Object>(used);
    // IDs are taken before the load because a pointer to a destroyed object can't be used
    // afterwards, while looking up its ID gives null.
    const int keeperID = keeper->GetInstanceID(), childID = child->GetInstanceID(), holderID = holder->GetInstanceID();
    const int usedID = used->GetInstanceID(), unusedID = unused->GetInstanceID();
    // Only the parent is marked; the child has to survive because it belongs to the keeper's
    // hierarchy.
    DontDestroyOnLoad(*keeper);
    DontDestroyOnLoad(*keeper); // twice does no harm

    ConsoleCapture console;
    PreloadLevelOperation* operation = LoadLevelAsync("", 1, false, false);
    ASSERT_NE(operation, nullptr);
    ASSERT_TRUE(RunUntilDone(*operation));
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    // The caller holds its own reference to the returned operation and must give it up, even after
    // the load is done.
    operation->Release();

    EXPECT_NE(console.text.find("UnloadTime: "), std::string::npos);
    EXPECT_NE(console.text.find(" ms\n"), std::string::npos);
    EXPECT_EQ(GetLoadedLevelIndex(), 1);
    EXPECT_EQ(GetLoadedLevelName(), "Arena");
    EXPECT_NE(FindGameObject("ArenaRoot"), nullptr);
    EXPECT_EQ(FindGameObject("Doomed"), nullptr);
    EXPECT_NE(FindObjectByInstanceID(keeperID), nullptr);
    EXPECT_NE(FindObjectByInstanceID(childID), nullptr);
    EXPECT_NE(FindObjectByInstanceID(holderID), nullptr);
    EXPECT_NE(FindObjectByInstanceID(usedID), nullptr);
    // Nothing refers to this texture, so the level change must clear it away although it never
    // belonged to a level.
    EXPECT_EQ(FindObjectByInstanceID(unusedID), nullptr);
    // The keep-alive mark is cleared again.
    EXPECT_EQ(keeper->GetHideFlags() & kDontSave, 0);

    // Additive: nothing goes, the loaded index stays.
    PreloadLevelOperation* additive = LoadLevelAsync("Shop", -1, true, false);
    ASSERT_NE(additive, nullptr);
    ASSERT_TRUE(RunUntilDone(*additive));
    additive->Release();
    EXPECT_NE(FindGameObject("ArenaRoot"), nullptr);
    EXPECT_NE(FindGameObject("ShopRoot"), nullptr);
    // Arena was loaded as level 1 and Shop only joined it, so the index still names Arena.
    EXPECT_EQ(GetLoadedLevelIndex(), 1);

    // A level load whose keeper was destroyed meanwhile drops it silently.
    DestroyObjectImmediate(keeper);
    PreloadLevelOperation* again = LoadLevelAsync("", 2, false, false);
    ASSERT_TRUE(RunUntilDone(*again));
    again->Release();
    // The entry of the destroyed keeper must leave the list too, or later loads would go on
    // carrying a dead reference.
    EXPECT_EQ(GetLoadedLevelState().dontDestroyOnLoad.size(), 0u);
    EXPECT_EQ(FindGameObject("ArenaRoot"), nullptr);
    EXPECT_NE(FindGameObject("ShopRoot"), nullptr);
    EXPECT_EQ(GetLoadedLevelName(), "Shop");
}

TEST_F(LevelLoadingTest, UnloadCurrentLevelPrintsItsTimeWithNothingToDestroy)
{
    // The capture has to exist before the unload, since it collects only what is printed during
    // its lifetime.
    ConsoleCapture console;
    UnloadCurrentLevel();
    EXPECT_NE(console.text.find("UnloadTime: "), std::string::npos);
}

// Five current lightmaps and three loaded ones merge into eight. The loaded ones land behind the
// current ones, so renderer indices move up by 5: 0 becomes 5 and 2 becomes 7, while 254 and 255
// stay as they are.
TEST_F(LevelLoadingTest, AdditiveLightmapsShiftLoadedRendererIndices)
{
    LightmapSettings* current = NewRuntimeObject<LightmapSettings>();
    current->SetLightmaps(std::vector<LightmapData>(5));
    current->SetLightmapsMode(kDualLightmapsMode);
    // Remembered so that the slot can be given back at the end, as later tests share it.
    Object* previous = GetManagerByIndexOrNull(kLightmapSettings);
    SetManagerAtIndex(kLightmapSettings, current);

    LightmapSettings* loaded = NewRuntimeObject<LightmapSettings>();
    loaded->SetLightmaps(std::vector<LightmapData>(3));
    // The mode differs from the current one on purpose: the merge must report it and keep the
    // current mode.
    loaded->SetLightmapsMode(kSingleLightmapsMode);
    // The merge destroys the loaded settings, so only the ID can be used to check on them
    // afterwards.
    const int loadedID = loaded->GetInstanceID();
    FakeRenderer* renderers[4];
    const int indices[4] = {0, 2, 254, 255};
    PostLoadQueue queue(kMemTempAlloc);
    // The merge takes its input from this queue, so both the settings and the renderers have to be
    // in it.
    queue.Add(*loaded);
    for (int i = 0; i < 4; ++i)
    {
        renderers[i] = NewRuntimeObject<FakeRenderer>();
        renderers[i]->m_LightmapIndex = indices[i];
        queue.Add(*renderers[i]);
    }

    LogCapture log;
    MergeLoadedLightmaps(queue);
    EXPECT_EQ(renderers[0]->m_LightmapIndex, 5);
    EXPECT_EQ(renderers[1]->m_LightmapIndex, 7);
    EXPECT_EQ(renderers[2]->m_LightmapIndex, 254);
    EXPECT_EQ(renderers[3]->m_LightmapIndex, 255);
    EXPECT_EQ(current->GetLightmaps().size(), 8u);
    EXPECT_EQ(current->GetLightmapsMode(), kDualLightmapsMode);
    EXPECT_TRUE(log.Contains("The loaded level has a different lightmaps mode than the current one."));
    EXPECT_EQ(FindObjectByInstanceID(loadedID), nullptr);

    for (FakeRenderer* renderer : renderers)
        DestroySingleObject(renderer);
    // The slot is restored before its present object is destroyed, so it does not point at freed
    // memory in between.
    SetManagerAtIndex(kLightmapSettings, previous);
    DestroySingleObject(current);
}
} // namespace

namespace
{
// Opens the level0 file a second time as a stream named BuildPlayer-Extra, which makes a scene
// called Extra available. Because it is the same file as Arena, loading Extra brings in ArenaRoot.
TEST_F(LevelLoadingTest, StreamedSceneByNameThenBuildLevel)
{
    PersistentManager& pm = GetPersistentManager();
    ASSERT_TRUE(pm.LoadExternalStream("BuildPlayer-Extra", LevelsFolder() + "/level0"));
    EXPECT_TRUE(IsStreamedLevelAvailable("Extra"));
    EXPECT_TRUE(CanStreamedLevelBeLoaded("Extra"));
    // Levels from the build settings count as loadable too, again without regard to case.
    EXPECT_TRUE(CanStreamedLevelBeLoaded("arena"));
    EXPECT_FALSE(CanStreamedLevelBeLoaded("Elsewhere"));

    PreloadLevelOperation* streamed = LoadLevelAsync("Extra", -1, false, false);
    ASSERT_NE(streamed, nullptr);
    ASSERT_TRUE(RunUntilDone(*streamed));
    streamed->Release();
    // A streamed scene has no place in the build settings, so it is known by its name and the
    // index is -1.
    EXPECT_EQ(GetLoadedLevelIndex(), -1);
    EXPECT_EQ(GetLoadedLevelName(), "Extra");
    EXPECT_NE(FindGameObject("ArenaRoot"), nullptr);

    // Going back to a build level must also remove the objects that came from the stream.
    PreloadLevelOperation* shop = LoadLevelAsync("", 2, false, false);
    ASSERT_TRUE(RunUntilDone(*shop));
    shop->Release();
    EXPECT_EQ(GetLoadedLevelName(), "Shop");
    EXPECT_EQ(FindGameObject("ArenaRoot"), nullptr);
    // The stream is closed only after another level has replaced the one loaded from it.
    pm.UnloadStream("BuildPlayer-Extra");
}
} // namespace
