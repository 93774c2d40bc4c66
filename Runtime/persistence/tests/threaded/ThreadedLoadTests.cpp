// Reading on a loading thread while the main thread integrates and reads on
// demand (also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/foundation/Semaphore.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/tests/ManagerTestObjects.h"
#include "Runtime/persistence/tests/TestFiles.h"

namespace
{

// Reads a chain of 400 nodes on a second thread while the main thread integrates the results or
// reads nodes itself. The first test keeps integration closed and uses two semaphores to fix the
// order of steps; the second opens it from the start, lets both threads run freely and then checks
// that each node was finished once. A job struct is shared by the two threads, and setting
// finished is the loading thread's last access to it.
constexpr int kNodeCount = 400;
constexpr int kLoadingThreadStack = 512 * 1024;

// Node i refers to node i + 1, so reads on either thread meet the other's.
std::string WriteChainFile(const std::string& folder)
{
    WriterReferenceTable table;
    std::vector<TestNode*> nodes;
    for (int i = 0; i < kNodeCount; ++i)
    {
        nodes.push_back(NewTestObject<TestNode>());
        nodes.back()->m_Value = i + 1;
        // Index i has local ID i + 1 and value i + 1, so index 0 is object 1. The final check of
        // the second test relies on this match.
        table.Assign(nodes.back()->GetInstanceID(), "chain", i + 1);
    }
    std::vector<NodeToWrite> toWrite;
    for (int i = 0; i < kNodeCount; ++i)
    {
        // The last node has no successor and keeps its default reference, which ends the chain.
        if (i + 1 < kNodeCount)
            nodes[static_cast<size_t>(i)]->m_Strong = PPtr<Object>(nodes[static_cast<size_t>(i) + 1]);
        toWrite.push_back({i + 1, nodes[static_cast<size_t>(i)]});
    }
    const std::string path = WriteNodeFile(folder, "chain", toWrite, table);
    for (TestNode* node : nodes)
        DestroySingleObject(node);
    return path;
}

// The semaphores order access to the plain fields: failed and ids are written before readDone is
// signalled and read after waiting for it. Only finished is polled without a semaphore, so it is
// atomic. failed starts as true so that a read that never ran does not pass.
struct LoadingJob
{
    Semaphore readDone;
    Semaphore mayIntegrate;
    std::atomic<bool> finished{false};
    bool failed = true;
    DynamicArray<SInt32> ids;
};

void* ReadWholeFileThenWait(void* data)
{
    LoadingJob& job = *static_cast<LoadingJob*>(data);
    DynamicArray<SInt32> locals;
    // With no local IDs and a count of -1 the whole file is read, and job.ids receives the
    // instance IDs. The result is true on failure.
    job.failed = GetPersistentManager().ReadWholeFileThreaded("chain", locals, job.ids, -1, false, nullptr);
    job.readDone.Signal();
    job.mayIntegrate.WaitForSignal();
    // This blocks until the main thread has integrated the objects, so finished is set only after
    // that.
    GetPersistentManager().AllowIntegrationAndWait();
    job.finished = true;
    return nullptr;
}

struct BatchJob
{
    std::atomic<bool> finished{false};
};

// The first half in batches of 20 while integration is open.
void* ReadBatches(void* data)
{
    BatchJob& job = *static_cast<BatchJob*>(data);
    PersistentManager& pm = GetPersistentManager();
    // first runs over 1, 21, up to 181, giving ten batches; the last covers locals 181 to 200.
    for (int first = 1; first <= kNodeCount / 2; first += 20)
    {
        DynamicArray<SInt32> locals;
        for (int local = first; local < first + 20; ++local)
            locals.push_back(local);
        DynamicArray<SInt32> ids;
        pm.ReadWholeFileThreaded("chain", locals, ids, static_cast<int>(locals.size()), false, nullptr);
    }
    job.finished = true;
    return nullptr;
}

} // namespace

TEST(ThreadedLoad, ObjectsStayOutOfTheMapUntilIntegrated)
{
    ManagerTestScope scope;
    TempFolder folder;
    GetPersistentManager().SetPathRemap("chain", WriteChainFile(folder.Path()));

    LoadingJob job;
    Thread thread;
    thread.Start(&ReadWholeFileThenWait, &job, kLoadingThreadStack);
    job.readDone.WaitForSignal();
    ASSERT_FALSE(job.failed);
    ASSERT_EQ(job.ids.size(), static_cast<size_t>(kNodeCount));
    PersistentManager& pm = GetPersistentManager();
    EXPECT_EQ(pm.GetPendingObjectCount(), static_cast<size_t>(kNodeCount));
    // Objects that are read but pending must be invisible to lookups by ID, or the main thread
    // could use them before they are finished.
    for (SInt32 id : job.ids)
        EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
    pm.IntegratePendingObjects(1.0f); // not allowed yet
    EXPECT_EQ(pm.GetPendingObjectCount(), static_cast<size_t>(kNodeCount));

    job.mayIntegrate.Signal();
    // The main thread has to keep integrating here. Joining straight away would leave it waiting
    // for a thread that is itself waiting for integration.
    while (!job.finished)
        pm.IntegratePendingObjects(0.0005f);
    thread.Join(false);

    for (SInt32 id : job.ids)
    {
        TestNode* node = dynamic_cast<TestNode*>(FindObjectByInstanceID(id));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->threadAwakeCount, 1);
        // Objects read on the loading thread are awakened there once and finished with mode 3; the
        // next test tells them from on-demand reads, which use mode 1.
        EXPECT_EQ(node->finishModes, std::vector<int>{3});
    }
    EXPECT_FALSE(pm.HasPendingObjects());
}

TEST(ThreadedLoad, OnDemandReadsAndIntegrationMeetTheLoadingThread)
{
    ManagerTestScope scope;
    TempFolder folder;
    PersistentManager& pm = GetPersistentManager();
    pm.SetPathRemap("chain", WriteChainFile(folder.Path()));
    std::vector<SInt32> ids;
    for (int local = 1; local <= kNodeCount; ++local)
        ids.push_back(pm.GetInstanceIDFromPathAndFileID("chain", local));

    // Integration is open before the thread starts, so batches can be integrated while later ones
    // are still being read.
    pm.SetIntegrationAllowed(true);
    BatchJob job;
    Thread thread;
    thread.Start(&ReadBatches, &job, kLoadingThreadStack);
    // Meanwhile: the second half on demand, following references, some of
    // which lead into objects the loading thread holds.
    for (int i = kNodeCount / 2 - 10; i < kNodeCount; ++i)
    {
        TestNode* node = dynamic_cast<TestNode*>(DereferenceInstanceID(ids[static_cast<size_t>(i)]));
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(node->GetInstanceID(), ids[static_cast<size_t>(i)]);
        if (i + 1 < kNodeCount)
        {
            EXPECT_EQ(node->m_Strong.GetInstanceID(), ids[static_cast<size_t>(i) + 1]);
            EXPECT_NE(node->m_Strong.Dereference(), nullptr) << i;
        }
        pm.IntegratePendingObjects(0.0005f);
    }
    while (!job.finished)
        pm.IntegratePendingObjects(0.0005f);
    thread.Join(false);
    // The thread may have left objects pending when it ended; they enter the ID map only here, so
    // this must come before the lookups below.
    pm.IntegrateAllPendingObjects();

    // One object per ID, each finished once.
    for (int i = 0; i < kNodeCount; ++i)
    {
        TestNode* node = dynamic_cast<TestNode*>(FindObjectByInstanceID(ids[static_cast<size_t>(i)]));
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(node->m_Value, i + 1);
        ASSERT_EQ(node->finishModes.size(), 1u) << i;
        // Whichever thread read the node, its two records must agree: awakened on the loading
        // thread goes with mode 3, otherwise mode 1.
        EXPECT_EQ(node->finishModes[0], node->threadAwakeCount == 1 ? 3 : 1) << i;
    }
}
