// The loading queue: priority order, held scene activation, operations that
// must complete next frame, completion callbacks and stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/tests/lifecycle/LifecycleTestSupport.h"

namespace
{
// Perform can run on the loading thread while the test runs on its own, so appending to the order
// takes this lock.
std::mutex g_OrderMutex;
std::vector<int> g_Order;
// Counts destructor runs, which lets a test show that the last reference to an operation is really
// gone.
std::atomic<int> g_Deleted{0};

// An operation that loads nothing and only records when it ran. Without integration it completes
// inside Perform; with it, Perform stops at 0.9 and completion waits for IntegrateMainThread, the
// step that held activation can delay.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(int tag, bool integrate, bool mustComplete = false)
        : m_Tag(tag), m_Integrate(integrate), m_MustComplete(mustComplete)
    {
    }
    ~RecordingOperation() override { ++g_Deleted; }

    void Perform() override
    {
        std::lock_guard<std::mutex> lock(g_OrderMutex);
        g_Order.push_back(m_Tag);
        if (!m_Integrate)
            Complete();
        else
            SetProgress(0.9f);
    }
    void IntegrateMainThread() override { Complete(); }
    bool HasIntegrateMainThread() override { return m_Integrate; }
    bool MustCompleteNextFrame() override { return m_MustComplete; }
    bool GetAllowSceneActivation() override { return m_Allow.load(); }
    void SetAllowSceneActivation(bool allow) override { m_Allow = allow; }

private:
    int m_Tag;
    bool m_Integrate;
    bool m_MustComplete;
    // Atomic because the test changes it while the operation is already in the hands of the
    // manager.
    std::atomic<bool> m_Allow{true};
};

// Steps the manager until the operation is done (bounded).
bool StepUntilDone(PreloadManager& manager, AsyncOperation& operation)
{
    // At most 2000 rounds with a millisecond's pause each, so an operation that never finishes
    // gives false instead of a hang.
    for (int i = 0; i < 2000 && !operation.IsDone(); ++i)
    {
        manager.UpdatePreloading();
        SleepSeconds(0.001);
    }
    manager.UpdatePreloading();
    return operation.IsDone();
}

class PreloadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUpLifecycleProcess();
        // The records are globals shared by the tests in this file, so each test starts them
        // afresh.
        g_Order.clear();
        g_Deleted = 0;
    }
    void TearDown() override { DeletePreloadManager(); }
};

TEST_F(PreloadManagerTest, HigherPriorityRunsFirstAndEqualPrioritiesKeepArrivalOrder)
{
    PreloadManager& manager = GetPreloadManager();
    // Hold the thread so that all four are queued before any is chosen.
    manager.LockPreloading();
    // Tags and priorities are 1 with 1, 5 with 5, 2 with 0 and 3 with 0. Priority puts 5 before 1;
    // tags 2 and 3 tie at 0 and run in the order they were added, which gives 5, 1, 2, 3.
    RecordingOperation* ops[] = {new RecordingOperation(1, false), new RecordingOperation(5, false),
                                 new RecordingOperation(2, false), new RecordingOperation(3, false)};
    ops[0]->SetPriority(1);
    ops[1]->SetPriority(5);
    ops[2]->SetPriority(0);
    ops[3]->SetPriority(0);
    for (RecordingOperation* op : ops)
        manager.AddToQueue(op);
    // The thread starts while the lock is still held, so it can choose nothing until the unlock
    // below, when all four are in the queue.
    manager.UpdatePreloadingSingleStep(false); // starts the thread
    manager.UnlockPreloading();
    manager.WaitForAllLoading();
    EXPECT_EQ(g_Order, (std::vector<int>{5, 1, 2, 3}));
    for (RecordingOperation* op : ops)
    {
        EXPECT_TRUE(op->IsDone());
        EXPECT_FLOAT_EQ(op->GetProgress(), 1.0f);
        EXPECT_EQ(op->GetRetainCount(), 1); // the queue's reference is gone
        // Drops the test's own reference, the last one, which is why four destructor runs are
        // expected afterwards.
        op->Release();
    }
    EXPECT_EQ(g_Deleted, 4);
}

TEST_F(PreloadManagerTest, HeldActivationKeepsProgressAndBlocksLaterOperations)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* held = new RecordingOperation(1, true);
    RecordingOperation* later = new RecordingOperation(2, false);
    // Set before queueing, so the manager can't integrate the operation in a moment when
    // activation is still allowed.
    held->SetAllowSceneActivation(false);
    manager.AddToQueue(held);
    manager.AddToQueue(later);
    // Fifty rounds of 2 ms give the thread at least 100 ms, enough time for a wrongly released
    // operation to show itself.
    for (int i = 0; i < 50; ++i)
    {
        manager.UpdatePreloading();
        SleepSeconds(0.002);
    }
    EXPECT_FALSE(held->IsDone());
    // 0.9 is the value Perform left behind, so loading has finished and only the integration is
    // held back.
    EXPECT_FLOAT_EQ(held->GetProgress(), 0.9f);
    EXPECT_FALSE(later->IsDone());
    // Tag 2 is absent, so the later operation has not even begun; it is not merely unfinished.
    EXPECT_EQ(g_Order, (std::vector<int>{1}));
    EXPECT_TRUE(manager.IsLoadingOrQueued());
    // Waiting for everything while activation is held returns instead of hanging.
    manager.WaitForAllLoading();
    EXPECT_FALSE(held->IsDone());

    held->SetAllowSceneActivation(true);
    // Waiting for the later operation is enough, because it can't start before the held one has
    // been integrated.
    EXPECT_TRUE(StepUntilDone(manager, *later));
    EXPECT_TRUE(held->IsDone());
    EXPECT_EQ(g_Order, (std::vector<int>{1, 2}));
    held->Release();
    later->Release();
}

TEST_F(PreloadManagerTest, MustCompleteNextFrameFinishesTheQueueInOneUpdateEvenBehindHeldActivation)
{
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* held = new RecordingOperation(1, true);
    held->SetAllowSceneActivation(false);
    // Both flags are set: it needs the main thread step and must be finished by the next update.
    // To get there, that single update also completes the held operation ahead of it, although its
    // activation is never allowed.
    RecordingOperation* urgent = new RecordingOperation(2, true, true);
    manager.AddToQueue(held);
    manager.AddToQueue(urgent);
    manager.UpdatePreloading();
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_TRUE(held->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    held->Release();
    urgent->Release();
}

TEST_F(PreloadManagerTest, CompletionCallbackRunsOnceWhileTheWaiterLives)
{
    static int calls = 0, cleanups = 0;
    // The callbacks are plain function pointers and can't capture, so the counters are static and
    // must be reset in case the test is repeated in one process.
    calls = cleanups = 0;
    PreloadManager& manager = GetPreloadManager();
    FakeTexture* waiter = NewRuntimeObject<FakeTexture>();
    RecordingOperation* op = new RecordingOperation(1, false);
    op->SetCompletionCallback([](Object*, void*) { ++calls; }, waiter, nullptr, [](void*) { ++cleanups; });
    RecordingOperation* orphan = new RecordingOperation(2, false);
    FakeTexture* gone = NewRuntimeObject<FakeTexture>();
    orphan->SetCompletionCallback([](Object*, void*) { ++calls; }, gone, nullptr, [](void*) { ++cleanups; });
    // The waiter dies before its operation is even queued. The callback is then skipped but the
    // cleanup still runs, so the two operations together give one call and two cleanups.
    DestroySingleObject(gone);
    manager.AddToQueue(op);
    manager.AddToQueue(orphan);
    manager.WaitForAllLoading();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cleanups, 2);
    op->Release();
    orphan->Release();
    DestroySingleObject(waiter);
}

TEST_F(PreloadManagerTest, StopDropsQueuedOperationsAndRunsTheirCleanup)
{
    static int calls = 0, cleanups = 0;
    calls = cleanups = 0;
    PreloadManager& manager = GetPreloadManager();
    // Keeps the operation from being picked up while it is queued, so that Stop meets it still
    // waiting.
    manager.LockPreloading();
    RecordingOperation* op = new RecordingOperation(1, false);
    op->SetCompletionCallback([](Object*, void*) { ++calls; }, nullptr, nullptr, [](void*) { ++cleanups; });
    manager.AddToQueue(op);
    manager.UnlockPreloading();
    manager.Stop();
    EXPECT_EQ(cleanups, 1);
    // Stop has given up the queue's reference, and the one left belongs to the test, whose Release
    // then destroys the operation.
    EXPECT_EQ(op->GetRetainCount(), 1);
    op->Release();
    EXPECT_EQ(g_Deleted, 1);
}

TEST(PreloadBudget, PriorityTable)
{
    // Priorities 0, 1, 2 and 4 show the intended steps. The value 3 and numbers outside the range,
    // such as -7 and 99, get the same 0.004 as priority 1.
    const struct
    {
        int priority;
        float budget;
    } cases[] = {{0, 0.002f}, {1, 0.004f}, {2, 0.010f}, {3, 0.004f}, {4, 0.050f}, {-7, 0.004f}, {99, 0.004f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(GetIntegrationBudgetForPriority(c.priority), c.budget) << c.priority;
}

TEST_F(PreloadManagerTest, ScriptValuesAreClamped)
{
    LogCapture log;
    RecordingOperation* op = new RecordingOperation(1, false);
    // A negative priority from a script is reported and replaced by 0, not passed on.
    SetAsyncOperationPriorityFromScript(*op, -3);
    EXPECT_EQ(op->GetPriority(), 0);
    EXPECT_TRUE(log.Contains("Priority can't be set to negative value"));
    // The operation was never queued, so this is its only reference.
    op->Release();

    PreloadManager& manager = GetPreloadManager();
    // A new manager starts at 2. Values are cut to the range 0 to 4 without a failure: -5 becomes
    // 0 and 1 << 30 becomes 4.
    EXPECT_EQ(manager.GetThreadPriority(), 2);
    manager.SetThreadPriority(-5);
    EXPECT_EQ(manager.GetThreadPriority(), 0);
    manager.SetThreadPriority(1 << 30);
    EXPECT_EQ(manager.GetThreadPriority(), 4);
    // Puts the starting value back after the extremes.
    manager.SetThreadPriority(2);
}
} // namespace
