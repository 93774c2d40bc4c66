/*
 * Exercises object lifetime where threads, scripting wrappers, global registries and destroy
 * handlers meet. Each test creates real objects through the engine's factories, drives them
 * through one mechanism and then looks them up by instance ID to see whether they are still
 * registered. Several tests change process-wide state, such as the scripting hooks, the cursor
 * registry and the manager slots, so they put it back before they end. Only objects passed to the
 * fixture's tracking are destroyed at tear-down; the rest must be destroyed in the test body.
 */
#include <set>
#include <thread>

#include "Runtime/foundation/Mutex.h"
#include "Runtime/objects/CursorRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/ObjectRef.h"
#include "TestFixtures.h"

TEST_F(ObjectsTest, LoadingThreadsCreateAndRegisterConcurrently)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::vector<Object*>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The index is captured by value because the loop changes it while threads run. Each
        // thread appends only to its own inner vector, and the outer one is sized beforehand and
        // never reallocates, so the appends need no lock.
        threads.emplace_back([t, &made] {
            for (int i = 0; i < kPerThread; ++i)
            {
                Object* o = CreateObjectByClassID(kClassGameObject, 0, kMemBaseObject, kCreateObjectFromNonMainThread);
                RegisterObjectWithIDLocked(o);
                // Off the main thread: the map under the lock, never the loader.
                EXPECT_EQ(LookupObjectByInstanceIDThreaded(o->GetInstanceID()), o);
                made[t].push_back(o);
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    // The set drops repeated IDs, so a size of 4 * 200 = 800 proves that no two threads were given
    // the same one.
    std::set<int> ids;
    for (auto& list : made)
        for (Object* o : list)
        {
            EXPECT_EQ(o->GetInstanceID() % 2, 0);
            EXPECT_LT(o->GetInstanceID(), 0);
            ids.insert(o->GetInstanceID());
            EXPECT_EQ(FindObjectByInstanceID(o->GetInstanceID()), o);
        }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads * kPerThread));
    std::vector<int> all(ids.begin(), ids.end());
    DestroyObjectBatch(all.data(), all.size());
    EXPECT_EQ(FindObjectByInstanceID(all.front()), nullptr);
}

namespace
{
// Both the source of handle values and the count of live handles: the first handle is 1, and
// freeing it brings the counter back to 0. This works because the test holds one handle at a time.
int g_Handles = 0;
std::vector<void*> g_Cleared;
uint32_t NewHandle(void*)
{
    return static_cast<uint32_t>(++g_Handles);
}
void FreeHandle(uint32_t)
{
    --g_Handles;
}
void ClearNative(void* wrapper)
{
    g_Cleared.push_back(wrapper);
}
int IDOfWrapper(void* wrapper)
{
    return *static_cast<int*>(wrapper);
}
} // namespace

TEST_F(ObjectsTest, WrapperBindingGoesThroughTheScriptingHooks)
{
    ScriptingObjectHooks hooks;
    hooks.newHandle = &NewHandle;
    hooks.freeHandle = &FreeHandle;
    hooks.clearNativePointer = &ClearNative;
    hooks.instanceIDOfWrapper = &IDOfWrapper;
    SetScriptingObjectHooks(hooks);
    g_Handles = 0;
    g_Cleared.clear();

    GameObject* go = CreateGameObject("Wrapped");
    int wrapper = go->GetInstanceID();
    go->SetCachedScriptingObject(&wrapper);
    EXPECT_EQ(go->GetGCHandle(), 1u);
    EXPECT_EQ(go->GetCachedScriptingObject(), &wrapper);
    EXPECT_TRUE(IsManagedObjectAlive(go, go->GetInstanceID()));
    EXPECT_EQ(PPtr<GameObject>::FromManaged(&wrapper).Dereference(), go);
    EXPECT_EQ(PPtr<GameObject>::FromManaged(nullptr).GetInstanceID(), 0);

    // Destruction releases the binding; the wrapper keeps its ID.
    const int id = go->GetInstanceID();
    // Must run while the test hooks are still installed, since the handle count and the cleared
    // pointer are recorded by them.
    DestroyObjectImmediate(go);
    EXPECT_EQ(g_Handles, 0);
    EXPECT_EQ(g_Cleared, std::vector<void*>{&wrapper});
    EXPECT_EQ(wrapper, id);
    EXPECT_FALSE(IsManagedObjectAlive(nullptr, id));
    SetScriptingObjectHooks(ScriptingObjectHooks());

    EXPECT_TRUE(CompareBaseObjects(nullptr, nullptr));
}

TEST_F(ObjectsTest, CursorRegistryKeepsTheLastTexture)
{
    GameObject* texture = NewGO("Cursor");
    EXPECT_EQ(GetCursorImage().textureID, 0);
    SetCursorImage(nullptr, 1, 1);
    EXPECT_FALSE(HasCursorRegistry()); // null records nothing
    SetCursorTexture(texture, 3, 4);
    EXPECT_EQ(GetCursorImage().textureID, texture->GetInstanceID());
    EXPECT_EQ(GetCursorImage().hotspot.y, 4.0f);
    // Once a texture has been recorded, a null image does take effect and resets the ID to 0,
    // unlike the first call above.
    SetCursorImage(nullptr, 0, 0);
    EXPECT_EQ(GetCursorImage().textureID, 0);
    CleanupCursorRegistry();
    EXPECT_FALSE(HasCursorRegistry());
}

namespace
{
class FakeSceneSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS_NAMED(FakeSceneSettings, LevelGameManager, 29, "SceneSettings")
public:
    using LevelGameManager::LevelGameManager;
};
} // namespace

TEST_F(ObjectsTest, RebuildManagerSlotsFillsLevelManagers)
{
    RegisterObjectClass<FakeSceneSettings>();
    InitAllClassRecords();
    Object* tags = CreateObjectByClassID(kClassTagManager);
    Object* duplicate = CreateObjectByClassID(kClassTagManager);
    LogCapture log;
    // The first tag manager in the list keeps the slot. The second is reported once but not
    // destroyed, so the test deletes both itself.
    RebuildManagerSlots({tags, duplicate});
    EXPECT_EQ(GetManagerByIndexOrNull(kTagManager), tags);
    EXPECT_EQ(log.CountContaining("Multiple managers are loaded of type: TagManager"), 1u);
    Object* scene = GetManagerByIndexOrNull(kSceneSettings);
    ASSERT_NE(scene, nullptr); // created from code
    EXPECT_EQ(scene->GetClassID(), 29);
    DestroyLevelManagers();
    EXPECT_EQ(GetManagerByIndexOrNull(kSceneSettings), nullptr);
    EXPECT_EQ(FindObjectsOfClass(29, nullptr), 0u);
    DestroySingleObject(duplicate);
    DestroySingleObject(tags);
    EXPECT_EQ(GetManagerByIndexOrNull(kTagManager), nullptr);
}

// Scripts run in the will-destroy step (OnDestroy) and may load, which takes
// the persistent manager's lock; that lock comes before the object lock, so
// no destroy path may hold the object lock there.
TEST_F(ObjectsTest, WillDestroyRunsOnceOutsideTheObjectLockOnEveryPath)
{
    struct Path
    {
        const char* name;
        bool attached;
        void (*destroy)(ScriptLikeBehaviour& behaviour);
    };
    const Path paths[] = {
        {"single", false, [](ScriptLikeBehaviour& b) { DestroySingleObject(&b); }},
        {"by instance ID", false, [](ScriptLikeBehaviour& b) { DestroyObjectByInstanceID(b.GetInstanceID()); }},
        {"batch", false,
         [](ScriptLikeBehaviour& b) {
             // The same ID appears twice, so the batch must cope with a duplicate and still run
             // the handler once.
             const int ids[] = {b.GetInstanceID(), b.GetInstanceID()};
             DestroyObjectBatch(ids, 2);
         }},
        {"component", true, [](ScriptLikeBehaviour& b) { DestroyObjectImmediate(&b); }},
        {"game object", true, [](ScriptLikeBehaviour& b) { DestroyObjectImmediate(b.GetGameObjectPtr()); }},
    };
    for (const Path& path : paths)
    {
        ScriptLikeBehaviour* behaviour = nullptr;
        if (path.attached)
            behaviour = AddComponent<ScriptLikeBehaviour>(*Track(CreateGameObject("Dying")));
        else
            behaviour = static_cast<ScriptLikeBehaviour*>(CreateObjectByClassID(ScriptLikeBehaviour::kClassID));
        ASSERT_NE(nullptr, behaviour) << path.name;
        const int id = behaviour->GetInstanceID();
        int calls = 0;
        // Starts as true so that a handler that never runs also fails the check after the destroy
        // call.
        bool heldElsewhere = true;
        // The handler captures this iteration's locals by reference, so the behaviour has to be
        // destroyed before the iteration ends.
        behaviour->onWillDestroy = [&](ScriptLikeBehaviour& self) {
            ++calls;
            // The lock is examined from a second thread, and joining it ensures the result is
            // written before the handler goes on.
            std::thread probe([&] { heldElsewhere = GetObjectLock().IsLocked(); });
            probe.join();
            // Destroying it again from its own handler leaves it to the first call.
            DestroySingleObject(&self);
            EXPECT_EQ(&self, FindObjectByInstanceID(id)) << path.name;
        };
        path.destroy(*behaviour);
        EXPECT_EQ(1, calls) << path.name;
        EXPECT_FALSE(heldElsewhere) << path.name;
        EXPECT_EQ(nullptr, FindObjectByInstanceID(id)) << path.name;
    }
}
