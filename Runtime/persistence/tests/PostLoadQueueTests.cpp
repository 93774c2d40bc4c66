/*
 * Checks which queue each class goes to, the order in which queued objects are finished, and what
 * registering, reserving and clearing do to a queue. The ordering tests read their results from
 * FinishOrder, a shared list that names finished objects by instance ID, so it has to be empty
 * before a queue runs. Objects built with Make belong to the fixture, which destroys them after
 * the test.
 */
#include <gtest/gtest.h>

#include "Runtime/objects/PostLoadQueue.h"
#include "Runtime/persistence/tests/ManagerTestObjects.h"

namespace
{

class PostLoadQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterManagerTestClasses();
        FinishOrder().clear();
    }
    void TearDown() override
    {
        // The order function is global state; without this reset ProbeOrder would stay installed
        // for later tests.
        SetScriptExecutionOrderFunction(nullptr);
        for (Object* o : m_Made)
            DestroySingleObject(o);
    }
    template<class T>
    T* Make()
    {
        T* object = NewObjectFromCode<T>();
        // The fixture now owns the object, so a test that destroys it must also take it out of
        // m_Made.
        m_Made.push_back(object);
        return object;
    }
    std::vector<Object*> m_Made;
};

int ProbeOrder(Object& behaviour)
{
    // The cast is unchecked, so install this function only while the objects it is asked about are
    // ProbeScripts.
    return static_cast<ProbeScript&>(behaviour).executionOrder;
}

} // namespace

TEST(PostLoadQueueIndex, ClassesGoToTheirQueues)
{
    RegisterManagerTestClasses();
    const struct
    {
        int classID;
        int queue;
    } cases[] = {
        {95, 5},
        {114, 7},
        {156, 6},
        {50, 2},
        {54, 2},
        {kClassGameObject, 4},
        {223, 3},
        {kClassTransform, 4},
        {ProbeComponent::GetClassIDStatic(), 4},
        {kClassTagManager, 0},
        {ProbeManager::GetClassIDStatic(), 0},
        {kClassGameManager, 0},
        {ProbeTexture::GetClassIDStatic(), 1},
        {kClassNamedObject, 1},
        {3999, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PostLoadQueueIndex(c.classID), c.queue) << "class " << c.classID;
}

TEST_F(PostLoadQueueTest, FinishesByClassOrderWhateverTheOrderOfAdding)
{
    // Listed in the order they should finish, then added in reverse, so a queue that merely kept
    // the order of adding would fail.
    std::vector<Object*> objects = {Make<ProbeManager>(),     Make<ProbeTexture>(),   Make<ProbeRigidbody>(),
                                    Make<ProbeCanvas>(),      Make<ProbeComponent>(), Make<ProbeAnimator>(),
                                    Make<ProbeTerrainData>(), Make<ProbeScript>()};
    PostLoadQueue queue(kMemTempAlloc);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        queue.Add(**it);
    queue.FinishLoadAll(3);
    ASSERT_EQ(FinishOrder().size(), objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(FinishOrder()[i].second, objects[i]->GetInstanceID()) << i;
}

TEST_F(PostLoadQueueTest, ScriptsWithEqualOrderRunHigherIDFirstOnlyInScriptOrder)
{
    SetScriptExecutionOrderFunction(&ProbeOrder);
    ProbeScript* low = Make<ProbeScript>();
    ProbeScript* high = Make<ProbeScript>();
    ProbeScript* early = Make<ProbeScript>();
    early->executionOrder = -5;
    // Run-time IDs decrease: make "high" the higher ID whatever the counter.
    if (high->GetInstanceID() < low->GetInstanceID())
        std::swap(low, high);

    // FinishLoadAll goes by ascending ID even with an order function installed. Adding high first
    // rules out the order of adding as the cause.
    PostLoadQueue byID(kMemTempAlloc);
    byID.Add(*high);
    byID.Add(*low);
    byID.FinishLoadAll(3);
    ASSERT_EQ(FinishOrder().size(), 2u);
    EXPECT_EQ(FinishOrder()[0].second, low->GetInstanceID());
    EXPECT_EQ(FinishOrder()[1].second, high->GetInstanceID());

    // The same objects finish a second time below, and the old two entries would spoil the count
    // of three.
    FinishOrder().clear();
    PostLoadQueue scripts(kMemTempAlloc);
    scripts.Add(*low);
    scripts.Add(*high);
    scripts.Add(*early);
    // The lowest executionOrder goes first, so -5 leads. The other two tie, and here the higher ID
    // wins, the reverse of FinishLoadAll.
    scripts.FinishLoadInScriptOrder(4);
    ASSERT_EQ(FinishOrder().size(), 3u);
    EXPECT_EQ(FinishOrder()[0].second, early->GetInstanceID());
    EXPECT_EQ(FinishOrder()[1].second, high->GetInstanceID());
    EXPECT_EQ(FinishOrder()[2].second, low->GetInstanceID());
}

TEST_F(PostLoadQueueTest, DestroyedEntriesAreSkippedAndReserveLeavesManagersAlone)
{
    ProbeTexture* texture = Make<ProbeTexture>();
    ProbeComponent* doomed = Make<ProbeComponent>();
    // Removes doomed, the last object made, because the test destroys it itself and TearDown must
    // not do so again.
    m_Made.pop_back();
    PostLoadQueue queue(kMemTempAlloc);
    queue.Reserve(4);
    EXPECT_EQ(queue.GetQueue(0).capacity(), 0u);
    EXPECT_GE(queue.GetQueue(1).capacity(), 4u);
    queue.Add(*texture);
    queue.Add(*doomed);
    DestroySingleObject(doomed);
    queue.FinishLoadAll(3);
    ASSERT_EQ(FinishOrder().size(), 1u);
    EXPECT_EQ(FinishOrder()[0].second, texture->GetInstanceID());

    ProbeManager* manager = Make<ProbeManager>();
    queue.Add(*manager);
    // Without a reservation, the first manager grows queue 0 to exactly one slot.
    EXPECT_EQ(queue.GetQueue(0).capacity(), 1u);
    queue.ClearAll();
    EXPECT_EQ(queue.GetTotalCount(), 0u);
    // ClearAll gives the reserved memory back as well as dropping the entries.
    EXPECT_EQ(queue.GetQueue(1).capacity(), 0u);
}

TEST_F(PostLoadQueueTest, RegisterAllPublishesUnregisteredObjects)
{
    Object* loaded =
        CreateObjectByClassID(TestNode::GetClassIDStatic(), 40002, kMemBaseObject, kCreateObjectFromNonMainThread);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(FindObjectByInstanceID(40002), nullptr);
    PostLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    // An object created in non-main-thread mode cannot be found by its ID until this call.
    queue.RegisterAll();
    EXPECT_EQ(FindObjectByInstanceID(40002), loaded);
    queue.FinishLoadAll(3);
    EXPECT_EQ(static_cast<TestNode*>(loaded)->finishModes, std::vector<int>{3});
    // This object did not come from Make, so TearDown will not destroy it.
    DestroySingleObject(loaded);
}
