/*
 * Runs the mutex, semaphores, atomics and Thread class against real threads. The exclusion tests
 * count with plain integers, so a lost update shows as a wrong total. The Thread tests mostly pass
 * a ThreadProbe to PollUntilQuit: the test sets its thread pointer before Start, the new thread
 * publishes its name and id and then raises started, and the test reads them only after that flag.
 * The thread then polls until Join(true) asks it to quit.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/foundation/Atomic.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Mutex.h"
#include "Runtime/foundation/Semaphore.h"
#include "Runtime/foundation/Thread.h"

namespace
{
// Spins without a timeout, yielding the processor each time. Whatever the other thread wrote
// before it set the flag is visible once this returns.
void WaitUntil(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::yield();
}
} // namespace

TEST(Mutex, TryLockAndIsLockedSeeOtherThreadsHoldOnly)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());

    // Recursive: the owner takes it again, and its own hold reads as free.
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(mutex.IsLocked());

    bool otherTry = true, otherIsLocked = false;
    // The owner can't observe its own hold, so a second thread does the asking. Its plain bools
    // may be read after join(), which orders the accesses.
    std::thread other([&] {
        otherTry = mutex.TryLock();
        otherIsLocked = mutex.IsLocked();
    });
    other.join();
    EXPECT_FALSE(otherTry);
    EXPECT_TRUE(otherIsLocked);

    // One Unlock for Lock and one for the recursive TryLock; after only one, the next thread would
    // still be refused.
    mutex.Unlock();
    mutex.Unlock();
    std::thread after([&] {
        otherIsLocked = mutex.IsLocked();
        otherTry = mutex.TryLock();
        if (otherTry)
            mutex.Unlock();
    });
    after.join();
    EXPECT_FALSE(otherIsLocked);
    EXPECT_TRUE(otherTry);
}

TEST(Mutex, AutoLockExcludesOtherThreads)
{
    Mutex mutex;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                // The guard lives for one loop pass, so the mutex is released and contended again
                // for each increment.
                Mutex::AutoLock lock(mutex);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(Semaphore, PingPongAlternatesStrictly)
{
    Semaphore ping, pong;
    constexpr int kRounds = 20000;
    int shared = 0; // written alternately; the semaphores order the writes
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            ping.WaitForSignal();
            // In round i the main thread raises the value to 2i+1 and this thread to 2i+2: 1 and 2
            // in round 0, then 3 and 4.
            ASSERT_EQ(shared, 2 * i + 1);
            ++shared;
            pong.Signal();
        }
    });
    for (int i = 0; i < kRounds; ++i)
    {
        ++shared;
        ping.Signal();
        pong.WaitForSignal();
        ASSERT_EQ(shared, 2 * i + 2);
    }
    other.join();
    // Each signal was consumed by exactly one wait, so nothing is left over and nobody is waiting.
    EXPECT_EQ(ping.GetCount(), 0);
    EXPECT_EQ(pong.GetCount(), 0);
}

TEST(Semaphore, CountsSignalsAndTryWait)
{
    Semaphore initial(2);
    EXPECT_TRUE(initial.TryWait());
    EXPECT_TRUE(initial.TryWait());
    EXPECT_FALSE(initial.TryWait());

    Semaphore s;
    EXPECT_FALSE(s.TryWait());
    // Three units go in; the blocking wait takes one and two TryWait calls take the rest, so the
    // third TryWait fails.
    s.Signal(3);
    EXPECT_EQ(s.GetCount(), 3);
    s.WaitForSignal();
    EXPECT_TRUE(s.TryWait());
    EXPECT_TRUE(s.TryWait());
    EXPECT_FALSE(s.TryWait());
    // Zero and negative amounts change nothing; in particular, -4 must not take units away.
    s.Signal(0);
    s.Signal(-4);
    EXPECT_EQ(s.GetCount(), 0);
}

TEST(Semaphore, WakesWaitersFirstInFirstOut)
{
    Semaphore s;
    constexpr int kWaiters = 4;
    std::atomic<int> order[kWaiters];
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kWaiters; ++i)
    {
        // The index is captured by value because the loop variable moves on while the thread is
        // still running.
        threads.emplace_back([&, i] {
            s.WaitForSignal();
            order[next.fetch_add(1)].store(i);
        });
        // The next waiter starts only once this one holds its place in line.
        while (s.GetCount() != -(i + 1))
            std::this_thread::yield();
    }
    for (int i = 0; i < kWaiters; ++i)
    {
        // One signal at a time, waiting for next to advance, keeps two woken threads from racing
        // for a slot. Since next rises before the slot is stored, the slots are read only after
        // the joins.
        s.Signal();
        while (next.load() != i + 1)
            std::this_thread::yield();
    }
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kWaiters; ++i)
        EXPECT_EQ(order[i].load(), i);
}

// A reply semaphore is often freed by its waiter right after the wait; the
// signalling thread must not touch it after the waiter can pass (ASan build).
TEST(Semaphore, WaiterMayDestroyItAsSoonAsItWakes)
{
    for (int i = 0; i < 500; ++i)
    {
        Semaphore* reply = new Semaphore();
        std::thread signaller([reply] { reply->Signal(); });
        reply->WaitForSignal();
        // Deleting before the join is the point of the test: joining first would guarantee that
        // Signal had returned and hide a late access.
        delete reply;
        signaller.join();
    }
}

TEST(Semaphore, SemaphoreLockExcludesOtherThreads)
{
    SemaphoreLock lock;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                lock.Lock();
                ++counter;
                lock.Unlock();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_TRUE(lock.TryLock());
    // Unlike Mutex, this lock isn't recursive: a second attempt fails even on the thread that
    // holds it.
    EXPECT_FALSE(lock.TryLock());
    lock.Unlock();
}

TEST(Semaphore, FailureMessageFormat)
{
    LogCapture capture;
    // The operation text and the error number are passed in and appear unchanged in the message,
    // so no real semaphore failure is needed.
    ReportSemaphoreError("wait on", 22);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "Failed to wait on a semaphore (errno:22)\n");
    EXPECT_EQ(capture.Entries()[0].mode, kLogModeError);
}

TEST(Atomic, CountersAndCompareExchange)
{
    int value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
            {
                // Two increments and one decrement add 1 per pass, so 4 threads of 10000 passes
                // end at 40000.
                AtomicIncrement(&value);
                AtomicIncrement(&value);
                AtomicDecrement(&value);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(value, 40000);

    // Decrement and add return the new value, whereas AtomicExchange below returns the old one.
    EXPECT_EQ(AtomicDecrement(&value), 39999);
    EXPECT_EQ(AtomicAdd(&value, 1), 40000);
    // The new value comes before the expected one: 40000 is not 5, so 7 isn't stored and the call
    // reports false.
    EXPECT_FALSE(AtomicCompareExchange(&value, 7, 5));
    EXPECT_EQ(value, 40000);
    EXPECT_TRUE(AtomicCompareExchange(&value, 7, 40000));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(AtomicExchange(&value, 3), 7);
    EXPECT_EQ(AtomicLoadAcquire(&value), 3);
}

// Shared between a test and its thread. The name needs no atomic because it is written before
// started is raised and read after it is seen. The probe lives on the test's stack, so the thread
// must be joined before the test returns.
struct ThreadProbe
{
    Thread* thread = nullptr;
    std::atomic<bool> started{false};
    std::atomic<bool> proceed{false};
    std::atomic<int> tid{0};
    std::string name;
    int polls = 0;
};

static void* PollUntilQuit(void* data)
{
    ThreadProbe* probe = static_cast<ThreadProbe*>(data);
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    probe->name = name;
    probe->tid.store(static_cast<int>(syscall(SYS_gettid)));
    // Raised last, since it tells the test that name and tid are ready to read.
    probe->started.store(true);
    while (!probe->thread->IsQuitSignaled())
    {
        ++probe->polls;
        std::this_thread::yield();
    }
    return nullptr;
}

TEST(Thread, StartsNamedAndEndsOnQuitRequest)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    EXPECT_EQ(thread.GetName(), nullptr);

    // The platform keeps 15 characters of a longer name.
    ThreadProbe probe;
    // Must be set before Start, because the entry function uses this pointer to poll for the quit
    // request.
    probe.thread = &thread;
    thread.SetName("KavraGfxDeviceWorker");
    thread.Start(PollUntilQuit, &probe);
    EXPECT_TRUE(thread.IsRunning());
    WaitUntil(probe.started);
    EXPECT_EQ(probe.name, "KavraGfxDeviceW");
    EXPECT_FALSE(thread.IsQuitSignaled());

    // Passing true raises the quit flag before waiting; with false this join would never return,
    // as the entry only leaves on that flag. The flag stays set afterwards.
    thread.Join(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitSignaled());

    // Start clears the quit flag again.
    ThreadProbe second;
    second.thread = &thread;
    thread.SetName("KavraWorker");
    thread.Start(PollUntilQuit, &second);
    WaitUntil(second.started);
    EXPECT_EQ(second.name, "KavraWorker");
    thread.Join(true);
}

static void* ReturnAtOnce(void* data)
{
    static_cast<std::atomic<int>*>(data)->store(sched_getcpu());
    return nullptr;
}

TEST(Thread, RunningFlagClearsWhenEntryReturns)
{
    // The processor hint pins the thread to that core.
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int core = 0;
    // Takes the first core this process may use, since core 0 can be excluded by its affinity
    // mask.
    while (!CPU_ISSET(core, &allowed))
        ++core;
    // No core has the number -1, so a match below also proves that the entry ran.
    std::atomic<int> cpu{-1};
    Thread thread;
    thread.Start(ReturnAtOnce, &cpu, 256 * 1024, core);
    // Waits without joining, to show that the flag drops when the entry returns and not as an
    // effect of Join.
    while (thread.IsRunning())
        std::this_thread::yield();
    EXPECT_EQ(cpu.load(), core);
    thread.Join(false);
    EXPECT_FALSE(thread.IsQuitSignaled());
}

static void* JoinSelf(void* data)
{
    Thread* thread = static_cast<Thread*>(data);
    // Runs on the very thread it names, so waiting here would deadlock; the call has to report the
    // mistake and return.
    thread->Join(true);
    return nullptr;
}

TEST(Thread, JoiningItselfIsReported)
{
    LogCapture capture;
    Thread thread;
    thread.SetName("Loader");
    thread.Start(JoinSelf, &thread);
    // This join, from the test's own thread, is the one that really waits for the end. It comes
    // before the log check, so the message is already there.
    thread.Join(false);
    EXPECT_EQ(capture.CountContaining("***Thread 'Loader' tried to join itself!***"), 1u);
    EXPECT_FALSE(thread.IsRunning());
}

static int NiceOf(int tid)
{
    // getpriority can return -1 as a genuine nice value, so errno is cleared first to keep an old
    // error from being mistaken for one of this call. On Linux a thread id selects that single
    // thread.
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

TEST(Thread, PriorityLevelsMapToNiceValues)
{
    Thread thread;
    ThreadProbe probe;
    probe.thread = &thread;
    // Ignored while stopped.
    thread.ChangePriority(kLowestPriority);
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);

    thread.Start(PollUntilQuit, &probe);
    WaitUntil(probe.started);
    // The nice value the thread started with is the reference for normal priority, because the
    // test process itself may not run at 0.
    const int creation = NiceOf(probe.tid.load());

    thread.ChangePriority(kLowestPriority);
    EXPECT_EQ(NiceOf(probe.tid.load()), 19);
    // Halfway between lowest and the starting value, in integer division: from 0 it is 19 / 2 = 9.
    // Linux allows going down from 19 again only with the privilege or resource limit for it.
    thread.ChangePriority(kBelowNormalPriority);
    EXPECT_EQ(NiceOf(probe.tid.load()), (19 + creation) / 2);
    thread.ChangePriority(7); // unknown levels mean lowest
    EXPECT_EQ(NiceOf(probe.tid.load()), 19);
    thread.ChangePriority(kNormalPriority);
    EXPECT_EQ(NiceOf(probe.tid.load()), creation);
    thread.Join(true);
}

TEST(Thread, PriorityStoredBeforeStartIsApplied)
{
    Thread thread;
    ThreadProbe probe;
    probe.thread = &thread;
    // Unlike ChangePriority, which a stopped thread ignores, this stores the level for Start to
    // apply.
    thread.SetPriority(kLowestPriority);
    thread.Start(PollUntilQuit, &probe);
    WaitUntil(probe.started);
    EXPECT_EQ(NiceOf(probe.tid.load()), 19);
    thread.Join(true);
}

TEST(Thread, MainThreadIdentity)
{
    // The main thread id is process-wide, so it is saved here and put back at the end for the
    // other tests.
    const ThreadID previous = GetMainThreadID();
    SetMainThreadID(CurrentThreadID());
    EXPECT_TRUE(IsMainThread());
    bool otherIsMain = true;
    std::thread other([&] { otherIsMain = IsMainThread(); });
    other.join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_TRUE(EqualThreadID(CurrentThreadID(), pthread_self()));
    SetMainThreadID(previous);
}
