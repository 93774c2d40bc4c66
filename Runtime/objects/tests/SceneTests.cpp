/*
 * Tests the scene layer on top of the object model: game objects with components, transform
 * hierarchies, messages, delayed calls, activation, destruction and managers. The fixture
 * registers a counting handler once per process and zeroes its counter for each test, so a sent
 * message can be followed to its receivers by number. Activation tests follow a change from a
 * parent's flag down to the behaviour update lists, including handlers that alter the hierarchy
 * halfway. Later tests build damaged or very deep hierarchies through the internal setters, as a
 * file load would. Global registrations, time sources and flags are put back where a later test
 * would notice them.
 */
#include <array>
#include <cmath>
#include <map>

#include "Runtime/objects/DependentList.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TagManager.h"
#include "TestFixtures.h"

namespace
{
// The two differ in their option: the first skips disabled behaviours, the second carries no such
// condition. Both take an integer.
MessageIdentifier kTestPing("OnTestPing", MessageIdentifier::kDontSendToDisabled, kMessageIntParameter);
MessageIdentifier kTestPingAll("OnTestPingAll", MessageIdentifier::kNoOptions, kMessageIntParameter);

int g_Handled = 0;
// Registered for two classes, so the class ID is checked before the cast. A behaviour therefore
// raises just the global count. The value is stored before it is increased, so a component
// remembers what it was sent and not what it passed on.
void CountingHandler(Object* receiver, const MessageIdentifier&, MessageData& data)
{
    ++g_Handled;
    if (receiver->GetClassID() == CountingComponent::kClassID)
    {
        auto* c = static_cast<CountingComponent*>(receiver);
        ++c->received;
        c->lastValue = data.GetInt();
    }
    data.word += 1; // receivers may change the data
}

class SceneTest : public ObjectsTest
{
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        // Handlers stay registered for the whole process, so a second fixture must not add them
        // again. The table is built after the registrations so that it includes them.
        static bool handlers = false;
        if (!handlers)
        {
            handlers = true;
            RegisterMessageHandler(CountingComponent::kClassID, kTestPing, &CountingHandler);
            RegisterMessageHandler(CountingComponent::kClassID, kTestPingAll, &CountingHandler);
            RegisterMessageHandler(kClassBehaviour, kTestPing, &CountingHandler); // inherited by ScriptLikeBehaviour
            BuildMessageTable();
        }
        g_Handled = 0;
    }

    // Root, Child and Grandchild, one below the other, each with a CountingComponent.
    std::array<GameObject*, 3> NewCountingChain()
    {
        // The order of the array is the order of depth, which lets tests unpack it as root, child
        // and grandchild.
        std::array<GameObject*, 3> chain = {NewGO("Root"), CreateGameObject("Child"), CreateGameObject("Grandchild")};
        chain[1]->GetTransform().SetParent(&chain[0]->GetTransform());
        chain[2]->GetTransform().SetParent(&chain[1]->GetTransform());
        for (GameObject* go : chain)
            AddComponent(*go, CountingComponent::kClassID);
        return chain;
    }

    // Checks the update list in both directions. For each live behaviour, the wanted state, its
    // own flag and its presence in the list must agree. Then each list member must be among the
    // live ones, which is decided by comparing addresses, so a stale pointer would be caught
    // without being followed. It assumes the list holds ScriptLikeBehaviour objects and no other
    // kind.
    static bool ListsConsistent()
    {
        DynamicArray<ScriptLikeBehaviour*> all;
        FindObjectsOfType(all);
        DynamicArray<Behaviour*> members = GetBehaviourManager().GetMembers();
        for (ScriptLikeBehaviour* b : all)
        {
            const bool listed = std::find(members.begin(), members.end(), b) != members.end();
            if (b->IsAddedToManager() != b->ShouldBeAdded() || listed != b->IsAddedToManager())
                return false;
        }
        // No member may be dead.
        for (Behaviour* m : members)
            if (std::find(all.begin(), all.end(), m) == all.end())
                return false;
        return true;
    }
};
} // namespace

TEST_F(SceneTest, MessagesReachEveryHandlingComponent)
{
    std::vector<GameObject*> gos;
    for (int i = 0; i < 3; ++i)
    {
        GameObject* go = NewGO("Receiver");
        for (int j = 0; j < 3; ++j)
            ASSERT_NE(AddComponent(*go, CountingComponent::kClassID), nullptr);
        gos.push_back(go);
    }
    MessageData data = MessageData::Int(7);
    gos[0]->SendMessageAny(kTestPing, data);
    EXPECT_EQ(g_Handled, 3);
    // One data object passes through all three receivers and each adds 1, so 7 becomes 10.
    EXPECT_EQ(data.GetInt(), 10);

    g_Handled = 0;
    MessageData all = MessageData::Int(1);
    SendMessageToAllActiveGameObjects(kTestPingAll, all);
    // Three objects with three components each make nine calls. Deactivating one object takes away
    // its three, leaving six.
    EXPECT_EQ(g_Handled, 9);

    // Inactive objects are left out.
    gos[2]->SetActive(false);
    g_Handled = 0;
    SendMessageToAllActiveGameObjects(kTestPingAll, all);
    EXPECT_EQ(g_Handled, 6);

    // The class enable bit.
    GetMessageTable().SetMessageEnabled(CountingComponent::kClassID, kTestPing.messageID, false);
    g_Handled = 0;
    gos[0]->SendMessage(kTestPing);
    EXPECT_EQ(g_Handled, 0);
    GetMessageTable().SetMessageEnabled(CountingComponent::kClassID, kTestPing.messageID, true);

    // Only the component's own handler.
    auto& first = static_cast<CountingComponent&>(*gos[1]->QueryComponent(CountingComponent::kClassID));
    MessageData one = MessageData::Int(5);
    first.SendMessageToComponent(kTestPing, one);
    // The ping to the first object did not reach this component, so its count comes from the two
    // broadcasts and the direct send. The last value is 5 because it was read before the
    // increment.
    EXPECT_EQ(first.received, 3); // two broadcasts, then this one
    EXPECT_EQ(first.lastValue, 5);
}

TEST_F(SceneTest, DisabledBehavioursMissDontSendToDisabledMessages)
{
    GameObject* go = NewGO("Behaviours");
    auto* enabled = static_cast<ScriptLikeBehaviour*>(AddComponent(*go, ScriptLikeBehaviour::kClassID));
    auto* disabled = static_cast<ScriptLikeBehaviour*>(AddComponent(*go, ScriptLikeBehaviour::kClassID));
    disabled->SetEnabled(false);
    go->SendMessage(kTestPing);
    // Both behaviours inherit the handler registered for their base class, but the disabled one is
    // skipped, so one call remains.
    EXPECT_EQ(g_Handled, 1);
    EXPECT_TRUE(go->WillHandleMessage(kTestPing));
    // Neither the behaviour's class nor its base has a handler for this message here, so the
    // object reports that it has no use for it.
    EXPECT_FALSE(go->WillHandleMessage(kTransformChanged));
    (void)enabled;
}

TEST_F(SceneTest, BroadcastReachesTheSubtree)
{
    auto [root, child, grandchild] = NewCountingChain();
    MessageData data = MessageData::Int(0);
    root->GetTransform().BroadcastMessageAny(kTestPingAll, data);
    EXPECT_EQ(g_Handled, 3);
    // Paths start below the transform that is searched, so the root's own name is not part of
    // them. One missing segment makes the whole lookup null, whereas the search by name takes a
    // bare name at any depth.
    EXPECT_EQ(root->GetTransform().Find("Child/Grandchild"), &grandchild->GetTransform());
    EXPECT_EQ(root->GetTransform().Find("Child/Nobody"), nullptr);
    EXPECT_EQ(root->GetTransform().FindDescendantByName("Grandchild"), &grandchild->GetTransform());
    EXPECT_EQ(CalculateTransformPath(grandchild->GetTransform(), &root->GetTransform()), "Child/Grandchild");
}

namespace
{
std::map<int, int> g_TransformMasks; // game object -> mask received
// The cast relies on this handler being registered for a component class alone. A later message to
// the same object overwrites the earlier mask.
void RecordTransformMask(Object* receiver, const MessageIdentifier&, MessageData& data)
{
    g_TransformMasks[static_cast<Kavra::Component*>(receiver)->GetGameObjectInstanceID()] = data.GetInt();
}
} // namespace

// Children move with their parent: each receives its parent's mask, its own
// pending bits and the position bit; the pending bits are cleared.
TEST_F(SceneTest, ChildrenReceiveTheParentMaskWithPositionAndTheirPendingBits)
{
    // A second registration on top of the fixture's, again once per process, followed by a rebuild
    // so that the table picks it up.
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        RegisterMessageHandler(CountingComponent::kClassID, kTransformChanged, &RecordTransformMask);
        BuildMessageTable();
    }
    auto [root, child, grandchild] = NewCountingChain();

    // The changes are plain functions on the root, and the cases run in order on one chain, so
    // each starts from the transform state the previous one left behind.
    struct Case
    {
        const char* what;
        void (*change)(Transform& root);
        int rootMask, childMask, grandchildMask;
    };
    // A rotated root does not move itself, so it gets the rotation bit alone, while those below
    // also get the position bit. The scale mask is the same on all three levels. In the last case
    // the root sends 0 and the child adds its pending bit, which the grandchild then inherits
    // through the child's mask.
    const Case cases[] = {
        {"rotation", [](Transform& t) { t.SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f)); }, kRotationChanged,
         kRotationChanged | kPositionChanged, kRotationChanged | kPositionChanged},
        {"scale (moves and turns what it holds)", [](Transform& t) { t.SetLocalScale(Vector3f(2, 2, 2)); },
         kScaleChangeMask, kScaleChangeMask, kScaleChangeMask},
        {"pending below",
         [](Transform& t) {
             t.GetChild(0).MarkPendingChanges(kSiblingOrderChanged);
             t.SendTransformChanged(0);
         },
         0, kSiblingOrderChanged | kPositionChanged, kSiblingOrderChanged | kPositionChanged},
    };
    for (const Case& c : cases)
    {
        g_TransformMasks.clear();
        c.change(root->GetTransform());
        EXPECT_EQ(g_TransformMasks[root->GetInstanceID()], c.rootMask) << c.what;
        EXPECT_EQ(g_TransformMasks[child->GetInstanceID()], c.childMask) << c.what;
        EXPECT_EQ(g_TransformMasks[grandchild->GetInstanceID()], c.grandchildMask) << c.what;
        // A bit left pending here would be added to the child's mask in the next case.
        EXPECT_EQ(child->GetTransform().GetPendingChanges(), 0) << c.what;
    }
}

namespace
{
// The test clock and frame number that the manager reads through its time source, so time passes
// only when the test says so.
double g_Now = 0;
int g_Frame = 0;
std::vector<std::string> g_Calls;
int g_Cleanups = 0;
void Record(Object*, void* userData)
{
    g_Calls.push_back(static_cast<const char*>(userData));
}
void CountCleanup(void*)
{
    ++g_Cleanups;
}
// Cancels its own entry while that entry is being run, the hard case for a manager that walks its
// list. The null arguments act as wildcards, as in the queries made by the test below.
void CancelSelf(Object* o, void*)
{
    GetDelayedCallManager().CancelCallDelayed(o, &CancelSelf, nullptr, nullptr);
    g_Calls.push_back("self");
}
} // namespace

TEST_F(SceneTest, DelayedCallsOrderRepeatAndCancel)
{
    DelayedCallManager& m = GetDelayedCallManager();
    m.SetTimeSource([] { return g_Now; }, [] { return g_Frame; });
    g_Now = 10;
    g_Frame = 1;
    g_Calls.clear();
    g_Cleanups = 0;
    GameObject* go = NewGO("Timer");
    const int kDyn = DelayedCallManager::kRunDynamicFrameRate;
    // With the clock at 10 the calls fall due at 12 (late), 11 (early), 10 (now), 10.5 and then
    // each second (repeat), and 10 for the last two. Those two are held back by something other
    // than time: the fixed-rate mask and the wait for a new frame.
    m.CallDelayed(&Record, go, 2.0f, (void*)"late", 0, &CountCleanup, kDyn);
    m.CallDelayed(&Record, go, 1.0f, (void*)"early", 0, &CountCleanup, kDyn);
    m.CallDelayed(&Record, nullptr, 0.0f, (void*)"now", 0, nullptr, kDyn);
    m.CallDelayed(&Record, go, 0.5f, (void*)"repeat", 1.0f, &CountCleanup, kDyn);
    m.CallDelayed(&Record, go, 0.0f, (void*)"fixed", 0, nullptr, DelayedCallManager::kRunFixedFrameRate);
    m.CallDelayed(&Record, go, 0.0f, (void*)"nextframe", 0, nullptr, kDyn | DelayedCallManager::kWaitForNextFrame);

    // Still frame 1, the frame in which the waiting call was added, so that one is skipped
    // although it is due. The fixed-rate call doesn't match this update's mask.
    m.Update(kDyn);
    EXPECT_EQ(g_Calls, std::vector<std::string>{"now"});
    // Due by 11.6 are 10.5 and 11, and they run in that order, not in the order of adding. The
    // repeating call runs once per update even though its next time, 11.5, has passed as well.
    g_Now = 11.6;
    m.Update(kDyn);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"now", "repeat", "early"}));
    // A new frame frees the waiting call. The order follows the due times: 10 for nextframe, 11.5
    // for repeat and 12 for late.
    g_Frame = 2;
    g_Now = 12.6;
    m.Update(kDyn);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"now", "repeat", "early", "nextframe", "repeat", "late"}));
    // Clean-up follows the final run of a call, so early and late are counted, while the repeating
    // call still holds its user data.
    EXPECT_EQ(g_Cleanups, 2);
    m.Update(DelayedCallManager::kRunFixedFrameRate);
    EXPECT_EQ(g_Calls.back(), "fixed");

    // Null in place of the user data matches calls with whatever data they have, so this finds the
    // repeating call, the last one left for this object.
    EXPECT_TRUE(m.HasDelayedCall(go, &Record, nullptr, nullptr));
    m.CancelCallDelayed(go, &Record, nullptr, nullptr);
    EXPECT_FALSE(m.HasDelayedCall(go, &Record, nullptr, nullptr));
    EXPECT_EQ(g_Cleanups, 3); // the repeating one

    // A repeating call that cancels itself runs once.
    g_Calls.clear();
    m.CallDelayed(&CancelSelf, go, 0.0f, nullptr, 0.5f, nullptr, kDyn);
    m.Update(kDyn);
    // Five seconds is ten times the repeat interval, so a call that had survived its own
    // cancellation would show up in the next update.
    g_Now += 5;
    m.Update(kDyn);
    EXPECT_EQ(g_Calls, std::vector<std::string>{"self"});

    // Calls of a destroyed object are dropped with their clean-up.
    GameObject* doomed = CreateGameObject("Doomed");
    m.CallDelayed(&Record, doomed, 0.0f, (void*)"never", 0, &CountCleanup, kDyn);
    DestroyObjectImmediate(doomed);
    m.Update(kDyn);
    EXPECT_EQ(g_Calls, std::vector<std::string>{"self"});
    EXPECT_EQ(g_Cleanups, 4);

    // Delayed destruction.
    GameObject* later = CreateGameObject("Later");
    const int laterID = later->GetInstanceID();
    // Added at 17.6 and due at 18.6. The update right away leaves the object alive; the one at
    // 19.6 destroys it.
    DestroyObjectDelayed(later, 1.0f);
    m.Update(kDyn);
    EXPECT_NE(FindObjectByInstanceID(laterID), nullptr);
    g_Now += 2;
    m.Update(kDyn);
    EXPECT_EQ(FindObjectByInstanceID(laterID), nullptr);
    // Takes the test's clock out again so that later users of the manager don't read the frozen
    // time.
    m.SetTimeSource(nullptr, nullptr);
}

TEST_F(SceneTest, ActivationDrivesUpdateLists)
{
    GameObject* parent = NewGO("Parent");
    GameObject* child = CreateGameObject("Child");
    child->GetTransform().SetParent(&parent->GetTransform());
    auto* b = static_cast<ScriptLikeBehaviour*>(AddComponent(*child, ScriptLikeBehaviour::kClassID));
    EXPECT_TRUE(b->IsAddedToManager());
    EXPECT_EQ(b->awakeCount, 1);
    GetBehaviourManager().Update();
    EXPECT_EQ(b->updates, 1);

    // The child's own flag stays set while its effective state follows the parent. The update list
    // goes by the effective state, so the update count stays at 1.
    parent->SetActive(false);
    EXPECT_FALSE(child->IsActive());
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(b->IsAddedToManager());
    GetBehaviourManager().Update();
    EXPECT_EQ(b->updates, 1);

    // Disabled while the object is inactive: reactivating the parent must not list it, since being
    // listed needs both an active object and an enabled behaviour. Enabling it then adds it at
    // once.
    b->SetEnabled(false);
    parent->SetActive(true);
    EXPECT_FALSE(b->IsAddedToManager());
    b->SetEnabled(true);
    EXPECT_TRUE(b->IsAddedToManager());
    // Deactivating and reactivating does not wake a behaviour a second time.
    EXPECT_EQ(b->awakeCount, 1);
    EXPECT_TRUE(ListsConsistent());

    // Moving under an inactive parent deactivates.
    GameObject* inactive = NewGO("Inactive");
    inactive->SetActive(false);
    child->GetTransform().SetParent(&inactive->GetTransform());
    EXPECT_FALSE(b->IsAddedToManager());
    // With no parent the child's own flag decides again, and that flag was not touched by the
    // inactive parent.
    child->GetTransform().SetParent(nullptr);
    EXPECT_TRUE(b->IsAddedToManager());
    // Flags on the whole subtree, then one update.
    child->GetTransform().SetParent(&parent->GetTransform());
    // Unlike SetActive, this writes the own flag of each object below, which is why the child
    // reads as not self-active here.
    parent->SetActiveRecursively(false);
    EXPECT_FALSE(child->IsSelfActive());
    EXPECT_FALSE(b->IsAddedToManager());
    parent->SetActiveRecursively(true);
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_TRUE(b->IsAddedToManager());
    EXPECT_TRUE(ListsConsistent());

    // Assets are never active.
    parent->SetPersistent(true);
    EXPECT_FALSE(parent->IsActive());
    parent->SetPersistent(false);
    EXPECT_TRUE(parent->IsActive());

    // Destroying an object has to take its behaviours off the update list, or the next update
    // would visit a dead one.
    DestroyObjectImmediate(child);
    EXPECT_TRUE(GetBehaviourManager().IsEmpty());
}

TEST_F(SceneTest, HandlersThatDestroyReparentOrDeactivateKeepListsConsistent)
{
    // Actions a callback performs on objects while the activation that called it is still going
    // through the hierarchy.
    enum Action
    {
        kDestroyOther,
        kReparentOther,
        kDeactivateOther,
        kDestroySelfObject,
        kDisableOther
    };
    struct Case
    {
        const char* when;
        Action action;
    } cases[] = {
        {"awake", kDestroyOther},     {"awake", kReparentOther},      {"awake", kDeactivateOther},
        {"awake", kDisableOther},     {"enable", kDestroyOther},      {"enable", kReparentOther},
        {"enable", kDeactivateOther}, {"enable", kDestroySelfObject}, {"disable", kDestroyOther},
        {"disable", kReparentOther},  {"disable", kDeactivateOther},  {"disable", kDisableOther},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.when) + " action " + std::to_string(c.action));
        // Messages are captured but not checked, as a refused action is as acceptable here as a
        // performed one. What counts is the state of the lists.
        LogCapture log;
        // root (inactive) with children a and b; elsewhere an active holder.
        GameObject* root = CreateGameObject("Root");
        // Inactive before the behaviours are added, so they don't wake yet and the callback can be
        // set in time for the first activation.
        root->SetActive(false);
        GameObject* a = CreateGameObject("A");
        GameObject* b = CreateGameObject("B");
        GameObject* holder = CreateGameObject("Holder");
        a->GetTransform().SetParent(&root->GetTransform());
        b->GetTransform().SetParent(&root->GetTransform());
        auto* sa = static_cast<ScriptLikeBehaviour*>(AddComponent(*a, ScriptLikeBehaviour::kClassID));
        auto* sb = static_cast<ScriptLikeBehaviour*>(AddComponent(*b, ScriptLikeBehaviour::kClassID));
        const int bID = b->GetInstanceID();
        // The case is captured by value and the rest by reference, which holds because the
        // callback is used within this pass of the loop. The other object is looked up by ID each
        // time, since it may already be gone; that lookup guards its behaviour too, which dies
        // with it.
        auto act = [&, c](ScriptLikeBehaviour& self) {
            GameObject* other = static_cast<GameObject*>(FindObjectByInstanceID(bID));
            switch (c.action)
            {
            case kDestroyOther:
                if (other)
                    DestroyObjectImmediate(other);
                break;
            case kReparentOther:
                if (other)
                    other->GetTransform().SetParent(&holder->GetTransform());
                break;
            case kDeactivateOther:
                if (other)
                    other->SetActive(false);
                break;
            case kDestroySelfObject: DestroyObjectImmediate(&self.GetGameObject()); break;
            case kDisableOther:
                if (other)
                    sb->SetEnabled(false);
                break;
            }
        };
        // Acts on the first call alone, as the root is switched several times below. The flag is
        // set before the action, because the action may trigger the same callback again.
        std::function<void(ScriptLikeBehaviour&)> once = [act, fired = false](ScriptLikeBehaviour& self) mutable {
            if (!fired)
            {
                fired = true;
                act(self);
            }
        };
        if (std::string(c.when) == "awake")
            sa->onAwake = once;
        else if (std::string(c.when) == "enable")
            sa->onEnable = once;
        else
            sa->onDisable = once;

        // On, off and on again: the first step fires awake and enable, the second is where the
        // disable cases act, and the third shows that the lists recover afterwards.
        root->SetActive(true);
        EXPECT_TRUE(ListsConsistent());
        if (FindObjectByInstanceID(root->GetInstanceID()))
            root->SetActive(false);
        EXPECT_TRUE(ListsConsistent());
        if (FindObjectByInstanceID(root->GetInstanceID()))
            root->SetActive(true);
        EXPECT_TRUE(ListsConsistent());
        // Runs over the list for real, so each remaining member has to be alive.
        GetBehaviourManager().Update();
        DestroyObjectImmediate(root);
        // In the reparent cases the other object may have ended up below the holder and not the
        // root, so both are destroyed before the lists must be empty.
        DestroyObjectImmediate(holder);
        EXPECT_TRUE(GetBehaviourManager().IsEmpty());
        EXPECT_EQ(GetActiveGameObjectLists().tagged.size() + GetActiveGameObjectLists().untagged.size(), 0u);
    }
}

TEST_F(SceneTest, SetParentModesKeepTheirInvariants)
{
    GameObject* parent = NewGO("Parent");
    GameObject* child = NewGO("Child");
    Transform& p = parent->GetTransform();
    Transform& t = child->GetTransform();
    // The parent is rotated and moved but scaled evenly by 2, so keeping the child's world shape
    // just halves its local scale: (1, 3, 1) becomes (0.5, 1.5, 0.5).
    p.SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.7f), Vector3f(2, 2, 2));
    t.SetLocalTRS(Vector3f(4, 5, 6), AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.3f), Vector3f(1, 3, 1));

    const Vector3f worldPos = t.GetPosition();
    const Quaternionf worldRot = t.GetRotation();
    ASSERT_TRUE(t.SetParent(&p, kWorldPositionStays));
    EXPECT_TRUE(CompareApproximately(t.GetPosition(), worldPos, 1e-4f));
    EXPECT_TRUE(CompareRotationApproximately(t.GetRotation(), worldRot, 1e-4f));
    EXPECT_TRUE(CompareApproximately(t.GetLocalScale(), Vector3f(0.5f, 1.5f, 0.5f), 1e-4f));
    EXPECT_EQ(t.GetParent(), &p);
    EXPECT_EQ(p.GetChildrenCount(), 1);

    const Vector3f localPos = t.GetLocalPosition();
    // Keeps the local position instead, and without a parent local and world position are the
    // same. The object therefore moves in the world.
    ASSERT_TRUE(t.SetParent(nullptr, kLocalPositionStays));
    EXPECT_TRUE(CompareApproximately(t.GetLocalPosition(), localPos, 1e-6f));
    EXPECT_TRUE(CompareApproximately(t.GetPosition(), localPos, 1e-6f));
    EXPECT_EQ(p.GetChildrenCount(), 0);

    ASSERT_TRUE(t.SetParent(&p, kSetParentKeepLocalDefault)); // 0 acts as 2
    EXPECT_TRUE(CompareApproximately(t.GetLocalPosition(), localPos, 1e-6f));
    EXPECT_TRUE(CompareApproximately(p.InverseTransformPoint(t.GetPosition()), localPos, 1e-4f));

    // Refused silently: a parent below itself, or itself.
    LogCapture log;
    // The child is below the parent at this point, so the first call would close a loop. Both
    // return false and leave the log empty.
    EXPECT_FALSE(p.SetParent(&t));
    EXPECT_FALSE(t.SetParent(&t));
    EXPECT_EQ(log.Count(), 0u);

    // Sibling order.
    GameObject* second = CreateGameObject("Second");
    second->GetTransform().SetParent(&p);
    // New children go to the end of the list. Moving this one to the front pushes the other from
    // index 0 to 1.
    EXPECT_EQ(second->GetTransform().GetSiblingIndex(), 1);
    second->GetTransform().SetAsFirstSibling();
    EXPECT_EQ(&p.GetChild(0), &second->GetTransform());
    EXPECT_EQ(t.GetSiblingIndex(), 1);
}

TEST_F(SceneTest, TransformMathAndChangeMasks)
{
    GameObject* go = NewGO("Math");
    Transform& t = go->GetTransform();
    // A quarter turn about z, scale 2 and an offset of 1 along x. The point (1, 0, 0) is scaled to
    // (2, 0, 0), turned to (0, 2, 0) and moved to (1, 2, 0). A vector skips the move and gives (0,
    // 2, 0); a direction also skips the scale and gives (0, 1, 0).
    t.SetLocalTRS(Vector3f(1, 0, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f), Vector3f(2, 2, 2));
    EXPECT_TRUE(CompareApproximately(t.TransformPoint(Vector3f(1, 0, 0)), Vector3f(1, 2, 0), 1e-5f));
    EXPECT_TRUE(CompareApproximately(t.InverseTransformPoint(Vector3f(1, 2, 0)), Vector3f(1, 0, 0), 1e-5f));
    EXPECT_TRUE(CompareApproximately(t.TransformDirection(Vector3f(1, 0, 0)), Vector3f(0, 1, 0), 1e-5f));
    EXPECT_TRUE(CompareApproximately(t.TransformVector(Vector3f(1, 0, 0)), Vector3f(0, 2, 0), 1e-5f));
    EXPECT_TRUE(CompareApproximately(t.GetLossyScale(), Vector3f(2, 2, 2), 1e-5f));
    Matrix4x4f m = t.GetLocalToWorldMatrix() * t.GetWorldToLocalMatrix();
    EXPECT_TRUE(m.IsIdentity(1e-4f));
    EXPECT_EQ(t.GetScaleKind(), kUniformScaleTransform);
    // The lengths are equal, but one flipped axis still makes the scale non-uniform, and an odd
    // number of negative axes sets the mirror bit.
    t.SetLocalScale(Vector3f(1, -1, 1));
    EXPECT_EQ(t.GetScaleKind(), kNonUniformScaleTransform | kOddNegativeScaleTransform);
    t.SetLocalEulerAngles(Vector3f(0, 90, 0));
    EXPECT_NEAR(t.GetLocalEulerAngles().y, 90.0f, 1e-3f);
}

namespace
{
// Carries the class ID of an asset bundle, which is enough for the destruction check to refuse it.
class FakeBundle : public Object
{
    DECLARE_OBJECT_CLASS(FakeBundle, Object, kClassAssetBundle)
public:
    using Object::Object;
};
} // namespace

TEST_F(SceneTest, RefusalsAreReportedOnce)
{
    RegisterObjectClass<FakeBundle>();
    InitAllClassRecords();

    GameObject* go = NewGO("Refusals");
    struct Case
    {
        const char* message;
        std::function<void()> run;
    };
    Object* bundle = CreateObjectByClassID(kClassAssetBundle);
    GameObject* activating = NewGO("Activating");
    GameObject* holder = NewGO("Holder");
    // Inactive before the behaviour is added, so that its first awake happens inside the case that
    // sets the callback.
    activating->SetActive(false);
    auto* script = static_cast<ScriptLikeBehaviour*>(AddComponent(*activating, ScriptLikeBehaviour::kClassID));

    // Registered after the behaviour above was added, so that object gets no extra component. The
    // next object does, and its counting component is the one that a later case fails to remove.
    RegisterRequiredComponent(ScriptLikeBehaviour::kClassID, CountingComponent::kClassID);
    GameObject* needs = NewGO("Needs");
    AddComponent(*needs, ScriptLikeBehaviour::kClassID);

    // The order matters: the activation case leaves the object active, which the deactivation case
    // after it needs in order to fire the disable callback. Both callbacks are cleared again so
    // that they don't fire outside their case.
    Case cases[] = {
        {"Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an asset bundle.",
         [&] { EXPECT_FALSE(DestroyObjectImmediate(bundle)); }},
        {"Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event "
         "callbacks or OnValidate. You must use Destroy instead.",
         [&] {
             // A global switch, reset straight after the attempt because later cases expect other
             // reasons for a refusal.
             SetImmediateDestroyForbidden(true);
             EXPECT_FALSE(DestroyObjectImmediate(go));
             SetImmediateDestroyForbidden(false);
         }},
        {"Cannot destroy GameObject while it is being activated or deactivated.",
         [&] {
             script->onAwake = [&](ScriptLikeBehaviour&) { DestroyObjectImmediate(activating); };
             activating->SetActive(true);
             script->onAwake = nullptr;
         }},
        {"Cannot change GameObject hierarchy while activating or deactivating the parent.",
         [&] {
             script->onDisable = [&](ScriptLikeBehaviour& self) {
                 self.GetTransform().SetParent(&holder->GetTransform());
             };
             activating->SetActive(false);
             script->onDisable = nullptr;
         }},
        {"Can't remove CountingComponent because ScriptLikeBehaviour depends on it",
         [&] { EXPECT_FALSE(DestroyObjectImmediate(needs->QueryComponent(CountingComponent::kClassID))); }},
        {"A game object can only be in one layer. The layer needs to be in the range [0...31]",
         [&] { go->SetLayer(32); }},
        {"Layer index out of bounds", [&] { EXPECT_EQ(LayerToName(40), ""); }},
        {"Destroying the transform component is not allowed.",
         [&] { EXPECT_FALSE(DestroyObjectImmediate(&go->GetTransform())); }},
    };
    for (const Case& c : cases)
    {
        // A new capture per case. Two counts are checked: the expected message came once, and
        // nothing else was logged beside it.
        LogCapture log;
        c.run();
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.message;
        EXPECT_EQ(log.Count(), 1u) << c.message;
    }
    // The refused destruction left the object in place, and the refused layer 32 left the old
    // layer unchanged.
    EXPECT_NE(FindObjectByInstanceID(activating->GetInstanceID()), nullptr);
    EXPECT_EQ(go->GetLayer(), 0u);
    // Forced destruction skips the requirement protection.
    EXPECT_TRUE(DestroyObjectImmediate(needs->QueryComponent(CountingComponent::kClassID), true));
    ClearComponentRequirementsForTests();
    // The bundle goes through the lower-level destroy call, which does not apply the refusal
    // tested above.
    DestroySingleObject(bundle);
}

TEST_F(SceneTest, AddComponentRequirementsAndErrors)
{
    GameObject* go = NewGO("Adds");
    RegisterRequiredComponent(ScriptLikeBehaviour::kClassID, CountingComponent::kClassID);
    Component* added = AddComponent(*go, ScriptLikeBehaviour::kClassID);
    // Cleared before the assertion, which may end the test early; the requirement is global and
    // would otherwise carry over into later tests.
    ClearComponentRequirementsForTests();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(go->GetComponentCount(), 3);
    // The required component is added first, so it takes index 1 after the transform, and the
    // requested one ends up at index 2.
    EXPECT_EQ(go->GetComponentClassIDAtIndex(1), CountingComponent::kClassID);
    EXPECT_EQ(go->GetComponentIndex(added), 2);

    EngineString error;
    // The part before the dot is dropped for the lookup, so the message names the bare class. The
    // next failure replaces the text and does not add to it.
    EXPECT_EQ(AddComponentByName(*go, "KavraEngine.Nothing", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'Nothing' doesn't exist!");
    EXPECT_EQ(AddComponentByName(*go, "GameObject", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'GameObject' is not derived from Component.");
    EXPECT_NE(AddComponentByName(*go, "KavraEngine.CountingComponent", &error), nullptr);
    EXPECT_EQ(AddComponent(*go, kClassTransform, &error), nullptr);
    EXPECT_NE(error.find("only have one Transform"), std::string::npos);
    {
        // Without a place for the reason, the failure is still reported.
        LogCapture log;
        EXPECT_EQ(AddComponent(*go, kClassTransform), nullptr);
        EXPECT_TRUE(log.Contains("only have one Transform"));
    }

    // The object already has the counting component, so the conflict makes the later addition
    // fail, with the reason in the error string.
    RegisterConflictingComponent(ScriptLikeBehaviour::kClassID, CountingComponent::kClassID);
    GameObject* other = NewGO("Conflict");
    AddComponent(*other, CountingComponent::kClassID);
    EXPECT_EQ(AddComponent(*other, ScriptLikeBehaviour::kClassID, &error), nullptr);
    EXPECT_NE(error.find("conflicts"), std::string::npos);
    ClearComponentRequirementsForTests();

    EngineString description;
    GetObjectDescription(description, go);
    EXPECT_EQ(description, "Adds (KavraEngine.GameObject)");
    GetObjectDescription(description, nullptr);
    EXPECT_EQ(description, "null");
    // A component answers with the name of its game object.
    EXPECT_STREQ(added->GetName(), "Adds");
}

TEST_F(SceneTest, TagsLayersAndSortingLayers)
{
    GameObject* cam = NewGO("Cam");
    cam->SetTag(kMainCameraTag);
    GameObject* player = NewGO("Player");
    player->SetTag(kPlayerTag);
    EXPECT_EQ(FindGameObjectWithTagIndex(kMainCameraTag), cam);
    DynamicArray<GameObject*> found;
    FindGameObjectsWithTag("Player", found);
    EXPECT_EQ(found, DynamicArray<GameObject*>{player});
    int tag = 0;
    // Failed lookups differ by kind: false for a tag name, an empty string for a tag number, -1
    // for a layer name and a fixed label for a sorting layer ID.
    EXPECT_FALSE(StringToTag("NotATag", tag));
    EXPECT_EQ(TagToName(5), "MainCamera");
    EXPECT_EQ(TagToName(12345), "");
    EXPECT_EQ(NameToLayer("Water"), 4);
    EXPECT_EQ(NameToLayer("Nope"), -1);
    EXPECT_EQ(GetSortingLayerNameFromID(0), "Default");
    EXPECT_EQ(GetSortingLayerNameFromID(99), "<unknown layer>");
    EXPECT_EQ(GetSortingLayerIDFromName(""), 0);
    EXPECT_EQ(FindGameObjectByPath("/Player"), &player->GetTransform());
    // The path lookup passes over inactive objects, even with the right name.
    player->SetActive(false);
    EXPECT_EQ(FindGameObjectByPath("Player"), nullptr);
}

TEST_F(SceneTest, DependentListsUnlinkBothSides)
{
    DependentList a, b, c;
    DependentNode n1, n2;
    // A mutual link puts an entry in both lists, so the first list holds two links and two nodes,
    // four in all.
    a.AddMutual(b);
    a.AddMutual(c);
    n1.Attach(a);
    n2.Attach(a);
    EXPECT_EQ(a.GetCount(), 4u);
    n1.Detach();
    EXPECT_EQ(a.GetCount(), 3u);
    // Clearing one side also removes its entry from the other, which drops to 2. The unrelated
    // third list keeps its link.
    b.Clear();
    EXPECT_EQ(a.GetCount(), 2u);
    EXPECT_EQ(c.GetCount(), 1u);
    n2.Attach(c); // detaches from a first
    EXPECT_EQ(a.GetCount(), 1u);
    // Takes away the mutual link but not the node, which had moved to the third list, so that list
    // still counts 1.
    a.Clear();
    EXPECT_EQ(c.GetCount(), 1u);
    EXPECT_TRUE(n2.IsAttached());
}

TEST_F(SceneTest, ManagerSlotsAndCallbackLists)
{
    TagManager* tags = static_cast<TagManager*>(CreateObjectByClassID(kClassTagManager));
    SetManagerAtIndex(kTagManager, tags);
    EXPECT_EQ(GetManagerByIndexOrNull(kTagManager), tags);
    EXPECT_EQ(GetGameManagerByIndexOrNull(kTagManager), tags);
    tags->AddTag("Enemy");
    EXPECT_EQ(NameToTag("Enemy"), kFirstUserTag);
    // The added tag lives in the manager, so it is unknown again once the manager is gone.
    DestroySingleObject(tags);
    EXPECT_FALSE(HasManagerAtIndex(kTagManager)); // the destructor cleared the slot
    EXPECT_EQ(NameToTag("Enemy"), kUndefinedTag);

    static int calls = 0;
    calls = 0;
    CallbackList list;
    auto f = [] { ++calls; };
    list.Register(f);
    // Duplicates are kept: the first Invoke calls the function twice. Unregister then removes both
    // entries, so the second Invoke adds nothing and the total stays at 2.
    list.Register(f);
    list.Invoke();
    list.Unregister(f);
    list.Invoke();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(IsPlayModeActive());
}

TEST_F(SceneTest, UnloadOrderLeavesNoDanglingLinks)
{
    // An unload destroys objects one by one, in any order.
    for (bool gameObjectsFirst : {true, false})
    {
        SCOPED_TRACE(gameObjectsFirst);
        GameObject* parent = CreateGameObject("Parent");
        GameObject* child = CreateGameObject("Child");
        child->GetTransform().SetParent(&parent->GetTransform());
        Component* counting = AddComponent(*child, CountingComponent::kClassID);
        // As after a load: the parent's entry still holds an ID, the child's link an address.
        parent->GetTransform().GetChildrenInternalMutable()[0].SetInstanceID(child->GetTransform().GetInstanceID());
        ASSERT_EQ(child->GetTransform().GetParent(), &parent->GetTransform());
        // In this order the child's transform is left over at the end; reversed, it is the
        // parent's game object. The two runs thus cover both kinds of survivor that are checked
        // below.
        std::vector<int> ids = {parent->GetInstanceID(), child->GetInstanceID(), counting->GetInstanceID(),
                                parent->GetTransform().GetInstanceID(), child->GetTransform().GetInstanceID()};
        if (!gameObjectsFirst)
            std::reverse(ids.begin(), ids.end());
        // Destroy all but the last, then check the survivor's links.
        DestroyObjectBatch(ids.data(), ids.size() - 1);
        Object* survivor = FindObjectByInstanceID(ids.back());
        ASSERT_NE(survivor, nullptr);
        if (Transform* t = dynamic_cast<Transform*>(survivor))
        {
            EXPECT_EQ(t->GetParent(), nullptr);
            EXPECT_EQ(t->GetChildrenCount(), 0);
            EXPECT_EQ(t->GetGameObjectPtr(), nullptr);
        }
        else if (GameObject* go = dynamic_cast<GameObject*>(survivor))
        {
            EXPECT_EQ(go->GetComponentCount(), 0);
        }
        DestroySingleObject(survivor);
    }
}

TEST_F(SceneTest, LoadedHierarchyWithALoopIsRepaired)
{
    GameObject* a = NewGO("A");
    GameObject* b = NewGO("B");
    Transform& ta = a->GetTransform();
    Transform& tb = b->GetTransform();
    // As read from a damaged file: each names the other as parent.
    ta.SetParentInternal(&tb);
    // The internal setters change one side of a link and skip the loop check of SetParent, so the
    // child lists have to be filled by hand as well.
    tb.SetParentInternal(&ta);
    tb.GetChildrenInternalMutable().push_back(LazyPPtr<Transform>(&ta));
    ta.GetChildrenInternalMutable().push_back(LazyPPtr<Transform>(&tb));

    LogCapture log;
    // The first transform to finish loading finds the loop, reports it and breaks it. The second
    // must find nothing left to repair, so the log stays at one message.
    ta.FinishLoad(kFinishLoadFromFile);
    EXPECT_EQ(log.CountContaining("loops; the parent link was dropped."), 1u);
    tb.FinishLoad(kFinishLoadFromFile);
    EXPECT_EQ(log.Count(), 1u);
    // One link is gone and the rest agree.
    EXPECT_EQ(&ta.GetRoot(), ta.GetParent() ? &tb : &ta);
    EXPECT_EQ(&tb.GetRoot(), &ta.GetRoot());
    const int links = (ta.GetParent() != nullptr) + (tb.GetParent() != nullptr);
    EXPECT_EQ(links, 1);
    EXPECT_EQ(ta.GetChildrenCount() + tb.GetChildrenCount(), 1);
    Transform& child = ta.GetParent() ? ta : tb;
    child.SetParent(nullptr); // untangle for the tear-down
}

// Hierarchies come from files as deep as their authors made them: every walk
// over one keeps its own stack instead of the thread's.
TEST_F(SceneTest, WalksOverAVeryDeepHierarchyKeepTheirOwnStack)
{
    // Deep enough that one nested call per level would be likely to exhaust an ordinary thread
    // stack.
    constexpr int kDepth = 100000;
    GameObject* root = NewGO("Deep0");
    AddComponent(*root, CountingComponent::kClassID);
    Transform* parent = &root->GetTransform();
    GameObject* deepest = root;
    for (int i = 1; i < kDepth; ++i)
    {
        // Linked as a loaded file links them, without a walk per level.
        deepest = CreateGameObject(i + 1 == kDepth ? "Deepest" : "Deep");
        Transform& t = deepest->GetTransform();
        // Both directions are needed: walks upwards follow the parent link, and walks downwards
        // follow the child entries.
        t.SetParentInternal(parent);
        parent->GetChildrenInternalMutable().push_back(LazyPPtr<Transform>(&t));
        parent = &t;
    }
    AddComponent(*deepest, CountingComponent::kClassID);
    // The objects were linked behind the back of the normal reparenting, so their cached active
    // states are dropped by hand before being asked for.
    InvalidateGameObjectSubtreeActiveCache(*root);
    EXPECT_TRUE(deepest->IsActive());

    g_Handled = 0;
    root->GetTransform().BroadcastMessage(kTestPingAll);
    // Just the root and the deepest object carry a counting component, so a result of 2 means the
    // message got through all the levels between them.
    EXPECT_EQ(g_Handled, 2);
    root->GetTransform().SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(root->GetTransform().FindDescendantByName("Deepest"), &deepest->GetTransform());
    DynamicArray<Kavra::Component*> found;
    CollectComponentsInChildren(*root, false, CountingComponent::kClassID, found);
    EXPECT_EQ(found.size(), 2u);

    // Switching the root has to reach the far end of the chain in both directions, off and on.
    root->SetActive(false);
    EXPECT_FALSE(deepest->IsActive());
    root->SetActive(true);
    EXPECT_TRUE(deepest->IsActive());

    // Read before the destruction, as the pointer is dead afterwards. The lookup by ID then shows
    // that the walk got to the bottom.
    const int deepestID = deepest->GetInstanceID();
    EXPECT_TRUE(DestroyObjectImmediate(root));
    EXPECT_EQ(FindObjectByInstanceID(deepestID), nullptr);
}

TEST_F(SceneTest, LoadedChildListsLoseRepeatedEntries)
{
    GameObject* parent = NewGO("Parent");
    GameObject* child = CreateGameObject("Child");
    child->GetTransform().SetParent(&parent->GetTransform());
    Transform& t = parent->GetTransform();
    // Adds the same child a second time, past the check of normal reparenting, so the count reads
    // 2 for one real child.
    t.GetChildrenInternalMutable().push_back(LazyPPtr<Transform>(&child->GetTransform()));
    ASSERT_EQ(t.GetChildrenCount(), 2);
    // Drops the repeated entry and keeps one, so the child stays linked to its parent.
    t.CheckConsistency();
    EXPECT_EQ(t.GetChildrenCount(), 1);
    EXPECT_EQ(&t.GetChild(0), &child->GetTransform());
}
