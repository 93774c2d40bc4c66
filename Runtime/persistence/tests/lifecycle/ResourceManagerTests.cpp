// The resource container and the built-in resources table.
#include <gtest/gtest.h>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/persistence/tests/lifecycle/LifecycleTestSupport.h"

namespace
{
// Exercises path lookups, dependency collection, direct and background preloading, and the
// built-in resource table. SetUp installs a resource manager under kResourceManager, read from
// object 13 of mainData, but only when that slot is still empty. The lookup and preload tests use
// this installed manager, while the graph test fills containers of its own, so its made-up IDs
// stay apart from the loaded data. Expected assets are named by their local ID in
// sharedassets0.assets through SharedAsset.
class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUpLifecycleProcess();
        if (GetManagerByIndexOrNull(kResourceManager) == nullptr)
            SetManagerAtIndex(
                kResourceManager,
                DereferenceInstanceID(GetPersistentManager().GetInstanceIDFromPathAndFileID("mainData", 13)));
        // A fatal failure in SetUp keeps the test body from running, so the tests can call
        // GetResourceManager() without checking first.
        ASSERT_NE(GetResourceManagerPtr(), nullptr);
    }
    int SharedAsset(int local)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", local);
    }
};

TEST_F(ResourceManagerTest, PathLookupLowerCasesTheQueryOnly)
{
    ResourceManager& resources = GetResourceManager();
    auto range = resources.GetPathRange("Textures/Hero");
    ASSERT_NE(range.first, range.second);
    EXPECT_EQ(range.first->first, "textures/hero");
    EXPECT_EQ(range.first->second.GetInstanceID(), SharedAsset(2));
    // Stored with upper-case letters: never found.
    range = resources.GetPathRange("Textures/Upper");
    // The query turns into "textures/upper", which cannot equal a stored key that keeps its
    // capitals. Not found is reported as an empty range, with both iterators equal.
    EXPECT_EQ(range.first, range.second);
    range = resources.GetPathRange("textures/none");
    EXPECT_EQ(range.first, range.second);
}

TEST_F(ResourceManagerTest, DependenciesAreCollectedAndCyclesEnd)
{
    ResourceManager resources(kMemBaseObject, kCreateObjectDefaultNoLock);
    // 10 -> 12 -> 10 (a cycle), 12 -> 14 (no entry of its own).
    resources.m_DependentAssets.resize(2);
    resources.m_DependentAssets[0].m_Object.SetInstanceID(12);
    resources.m_DependentAssets[0].m_Dependencies.resize(2);
    resources.m_DependentAssets[0].m_Dependencies[0].SetInstanceID(10);
    resources.m_DependentAssets[0].m_Dependencies[1].SetInstanceID(14);
    resources.m_DependentAssets[1].m_Object.SetInstanceID(10);
    resources.m_DependentAssets[1].m_Dependencies.resize(1);
    resources.m_DependentAssets[1].m_Dependencies[0].SetInstanceID(12);
    // The rows went in as 12, then 10. Both containers here are sorted after filling and before
    // the first collection; keep that order.
    resources.SortDependencies();
    std::set<SInt32> out;
    resources.CollectDependencies(10, out);
    // From 10 the walk reaches 12, whose row names 10 again (already in the set, so the walk ends
    // there) and 14, which has no row and is simply added. The starting ID is part of the result.
    EXPECT_EQ(out, (std::set<SInt32>{10, 12, 14}));
    out.clear();
    resources.CollectDependencies(99, out);
    // An ID without a row still yields itself, not an empty set.
    EXPECT_EQ(out, (std::set<SInt32>{99}));

    // A long chain walks without recursion.
    ResourceManager chain(kMemBaseObject, kCreateObjectDefaultNoLock);
    const int length = 200000;
    chain.m_DependentAssets.resize(length);
    for (int i = 0; i < length; ++i)
    {
        chain.m_DependentAssets[i].m_Object.SetInstanceID(-2 * (i + 1));
        chain.m_DependentAssets[i].m_Dependencies.resize(1);
        // Row i points at the object of row i + 1: -2 to -4, -4 to -6, and so on. The last row,
        // object -400000, names -400002, which has no row, hence the length + 1 IDs expected
        // below.
        chain.m_DependentAssets[i].m_Dependencies[0].SetInstanceID(-2 * (i + 2));
    }
    chain.SortDependencies();
    out.clear();
    chain.CollectDependencies(-2, out);
    EXPECT_EQ(out.size(), static_cast<size_t>(length + 1));
    chain.PreloadDependencies(-2); // nothing to read; must not overflow the stack
}

TEST_F(ResourceManagerTest, PreloadDependenciesReadsRecordedDependencies)
{
    const int dependency = SharedAsset(3);
    GetResourceManager().PreloadDependencies(SharedAsset(2));
    // Only asset 2 was asked for, so finding object 3 in memory shows that the recorded dependency
    // was read.
    EXPECT_NE(FindObjectByInstanceID(dependency), nullptr);
}

TEST_F(ResourceManagerTest, LoadResourcesAsyncReadsTheMatchesInTheBackground)
{
    // No match still gives an operation, already done, rather than null. The caller has to release
    // it like one that did work.
    PreloadLevelOperation* none = LoadResourcesAsync("nothing/here");
    EXPECT_TRUE(none->IsDone());
    none->Release();

    PreloadLevelOperation* operation = LoadResourcesAsync("TEXTURES/hero");
    GetPreloadManager().WaitForAllLoading();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_NE(FindObjectByInstanceID(SharedAsset(2)), nullptr);
    EXPECT_NE(FindObjectByInstanceID(SharedAsset(3)), nullptr);
    operation->Release();
    DeletePreloadManager();
}

TEST_F(ResourceManagerTest, BuiltinTableLookups)
{
    DefaultResourceManager table;
    LogCapture log;
    // Before filling only five names pass, and nothing is found.
    EXPECT_EQ(table.GetResource(ClassIDFromName("Shader"), "Internal-Halo.shader"), nullptr);
    table.Initialize();
    EXPECT_EQ(table.GetResourcePath(), "Library/kavra default resources");
    const int texture2D = FakeTexture::kClassID;
    const BuiltinResource* soft = table.Find("Soft.psd", texture2D);
    ASSERT_NE(soft, nullptr);
    EXPECT_EQ(soft->localFileID, 10001);
    EXPECT_NE(soft->instanceID, 0);
    EXPECT_EQ(table.Find("Soft.psd", 27), nullptr);        // a base class finds nothing
    EXPECT_EQ(table.Find("soft.psd", texture2D), nullptr); // exact case only
    const BuiltinResource* arial = table.Find("Arial.ttf", texture2D);
    ASSERT_NE(arial, nullptr);
    EXPECT_EQ(arial->localFileID, 10103);
    EXPECT_EQ(table.GetResource(texture2D, "arial.ttf"), nullptr);
    // This covers the lookups so far: the misses, including the one before Initialize, log
    // nothing.
    EXPECT_EQ(log.Count(), 0u);
    // A registered row whose object is not in the (empty) file: an error.
    EXPECT_EQ(table.GetResource(texture2D, "Soft.psd"), nullptr);
    // Find succeeded for this name because it needs only the row. GetResource must also load the
    // object, and that failure is logged, unlike an unknown name.
    EXPECT_TRUE(log.Contains("The resource Soft.psd could not be loaded from the resource file!"));
}
} // namespace
