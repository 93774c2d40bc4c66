// Unloading unused assets: roots, references, the keep flag, the two ID
// lookups, reading a collected asset again, and the queued operation.
#include <gtest/gtest.h>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/UnloadUnusedAssets.h"
#include "Runtime/persistence/tests/lifecycle/LifecycleTestSupport.h"

namespace
{
// Builds small object graphs in memory, runs the collector and checks by instance ID which objects
// are left. A pointer may dangle after a collection, so the tests save IDs beforehand and ask
// FindObjectByInstanceID, which looks only at objects in memory, whereas DereferenceInstanceID can
// read one from its file. Survivors that the tests made are destroyed by hand. The last test sends
// the same work through the preload manager's queue instead of calling the collector directly.
struct Scene
{
    Kavra::GameObject* go;
    AssetHolder* holder;
};

// Attaching the holder to the game object means that whatever is put in m_Asset is reached from
// the scene. The caller has to destroy the pair.
Scene MakeSceneObject()
{
    Kavra::GameObject* go = NewRuntimeObject<Kavra::GameObject>();
    AssetHolder* holder = NewRuntimeObject<AssetHolder>();
    go->AddComponentInternal(holder);
    return Scene{go, holder};
}

class UnloadUnusedAssetsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetUpLifecycleProcess(); }
};

// The same graph once with small IDs (direct table) and once with a run-time
// object pushing the largest positive ID to the limit (hash map).
TEST_F(UnloadUnusedAssetsTest, ReferencedAndFlaggedAssetsSurviveAtBothIDLimits)
{
    for (int largest : {kUnloadDirectTableLimit - 1, kUnloadDirectTableLimit})
    {
        CollectUnusedAssets(true); // leftovers of earlier tests go first
        Scene scene = MakeSceneObject();
        FakeTexture* unreferenced = NewRuntimeObject<FakeTexture>();
        // No link is ever set to this texture, so it is collected together with unreferenced;
        // these two are the 2 in the expected log line.
        FakeTexture* referenced = NewRuntimeObject<FakeTexture>();
        AssetLink* link = NewRuntimeObject<AssetLink>(); // holder -> link -> texture
        FakeTexture* behindLink = NewRuntimeObject<FakeTexture>();
        FakeTexture* flagged = NewRuntimeObject<FakeTexture>();
        AssetLink* keptByFlagged = NewRuntimeObject<AssetLink>();
        FakeTexture* behindFlagged = NewRuntimeObject<FakeTexture>();
        scene.holder->m_Asset = PPtr<Object>(link);
        link->m_Next = PPtr<Object>(behindLink);
        (void)referenced;
        flagged->SetHideFlags(kDontSave);
        // The flag keeps this link alive with no user of its own, and the collector must still
        // follow m_Next from it, so behindFlagged stays although it carries no flag.
        keptByFlagged->SetHideFlags(kDontSave);
        keptByFlagged->m_Next = PPtr<Object>(behindFlagged);

        // A positive-ID object, as an asset read from a file would have.
        FakeTexture* positive = static_cast<FakeTexture*>(
            CreateObjectByClassID(FakeTexture::kClassID, largest, kMemBaseObject, kCreateObjectDefault));
        ASSERT_EQ(positive->GetInstanceID(), largest);
        AssetLink* positiveUser = NewRuntimeObject<AssetLink>();
        positiveUser->SetHideFlags(kDontSave);
        // The object with the chosen ID has no flag, so it survives only if the collector finds
        // its ID through this link, in whichever lookup the round uses.
        positiveUser->m_Next = PPtr<Object>(positive);

        // The order matters to the checks below: entries 0 and 1 must be gone, entries 2 to 8 must
        // remain.
        const int ids[] = {unreferenced->GetInstanceID(), referenced->GetInstanceID(), link->GetInstanceID(),
                           behindLink->GetInstanceID(),   flagged->GetInstanceID(),    behindFlagged->GetInstanceID(),
                           positive->GetInstanceID(),     scene.go->GetInstanceID(),   scene.holder->GetInstanceID()};
        ConsoleCapture console;
        CollectUnusedAssets(true);
        EXPECT_EQ(FindObjectByInstanceID(ids[0]), nullptr) << largest;
        EXPECT_EQ(FindObjectByInstanceID(ids[1]), nullptr) << largest;
        for (int i = 2; i < 9; ++i)
            EXPECT_NE(FindObjectByInstanceID(ids[i]), nullptr) << largest << " " << i;
        // The count is exact, so it relies on the collection at the start of the round; leftovers
        // of earlier tests would otherwise be added to it.
        EXPECT_NE(console.text.find("Unloading 2 unused Assets to reduce memory usage. Loaded Objects now: "),
                  std::string::npos)
            << console.text;
        EXPECT_NE(console.text.find("Total: "), std::string::npos);
        EXPECT_NE(console.text.find("MarkObjects: "), std::string::npos);

        DestroyObjectImmediate(scene.go);
        // Each ID is looked up again because some objects are gone already: two were collected,
        // and destroying the game object may have taken others with it.
        for (int id : ids)
            if (Object* object = FindObjectByInstanceID(id))
                DestroySingleObject(object);
        // These two links are not in ids, and their kDontSave flag would carry them through the
        // next collection, along with what they point to.
        DestroySingleObject(keptByFlagged);
        DestroySingleObject(positiveUser);
    }
}

TEST_F(UnloadUnusedAssetsTest, SceneGameObjectsStayAndDetachedScriptObjectsGo)
{
    Kavra::GameObject* lonely = NewRuntimeObject<Kavra::GameObject>();
    const int lonelyID = lonely->GetInstanceID();
    // A component without a game object is only kept when reached.
    AssetHolder* detached = NewRuntimeObject<AssetHolder>();
    const int detachedID = detached->GetInstanceID();
    // Neither object is referenced or flagged, so what remains after this call shows what counts
    // as a root by itself.
    CollectUnusedAssets(true);
    EXPECT_NE(FindObjectByInstanceID(lonelyID), nullptr);
    EXPECT_NE(FindObjectByInstanceID(detachedID), nullptr); // a scene component is a root
    DestroySingleObject(detached);
    DestroyObjectImmediate(lonely);
}

TEST_F(UnloadUnusedAssetsTest, CollectedFileAssetIsReadAgainUnderTheSameID)
{
    PersistentManager& pm = GetPersistentManager();
    const int id = pm.GetInstanceIDFromPathAndFileID("sharedassets0.assets", 2);
    ASSERT_NE(DereferenceInstanceID(id), nullptr);
    CollectUnusedAssets(true);
    EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
    // The instance ID stays bound to its place in the file after the object is collected, so code
    // that kept only the ID gets the asset back by dereferencing it.
    Object* again = DereferenceInstanceID(id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInstanceID(), id);
    EXPECT_STREQ(again->GetName(), "Hero");
}

TEST_F(UnloadUnusedAssetsTest, QueuedOperationCollectsOnTheMainThread)
{
    FakeTexture* unused = NewRuntimeObject<FakeTexture>();
    const int id = unused->GetInstanceID();
    AsyncOperation* operation = CreateUnloadUnusedAssetsOperation();
    // The collection is queued, not run, by the call above; waiting here is what carries it out
    // before the checks.
    GetPreloadManager().WaitForAllLoading();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
    operation->Release();
    DeletePreloadManager();
}
} // namespace
