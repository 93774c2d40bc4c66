#pragma once
// Engine threads: a named platform thread with a quit flag its entry polls,
// and the process-wide thread identity helpers.
#include <pthread.h>

#include <atomic>

typedef pthread_t ThreadID;

// The identifier of the calling thread.
ThreadID CurrentThreadID();
inline bool EqualThreadID(ThreadID a, ThreadID b)
{
    return pthread_equal(a, b) != 0;
}

// Recorded once at start-up (RuntimeInitialize); until then the first caller
// of IsMainThread is not special and every thread reads as not main.
void SetMainThreadID(ThreadID id);
ThreadID GetMainThreadID();
bool IsMainThread();

// Thread priority levels for Thread::SetPriority / Thread::ChangePriority.
enum ThreadPriority
{
    kLowestPriority = 0,
    kBelowNormalPriority = 1, // halfway between lowest and the creation priority
    kNormalPriority = 2,      // the priority the thread was created with
    kHighestPriority = 4
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    // A stopped thread, priority 2, no name.
    Thread();
    // Joins a thread that still runs (raising its quit flag first).
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 = the platform default; processor -1 = any core. A
    // priority other than 2 set before Start is applied at once.
    void Start(EntryFunction entry, void* userData, int stackSize = 0, int processor = -1);
    // Raises the quit flag first when asked and the thread runs, then waits
    // for it to end. A thread joining itself is reported and returns.
    void Join(bool requestQuit = true);

    void SignalQuit() { m_QuitRequested.store(true, std::memory_order_release); }
    bool IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_acquire); }
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    bool IsCurrentThread() const;

    // Stored for the next Start (no effect on a running thread).
    void SetPriority(int priority) { m_Priority.store(priority); }
    int GetPriority() const { return m_Priority.load(); }
    // Only for a running thread whose level changes. Levels map to per-thread
    // nice values: 0 = 19, 1 = halfway between 19 and the creation value,
    // 2 = the creation value, 4 = -20 (when the process may raise priority),
    // anything else = 19.
    void ChangePriority(int priority);

    // The name is not copied; it must outlive the thread. The platform keeps
    // its first 15 characters.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    ThreadID GetThreadID() const { return m_Thread; }

private:
    static void* RunThreadWrapper(void* self);
    void ApplyPriority();

    pthread_t m_Thread;
    EntryFunction m_Entry;
    void* m_UserData;
    const char* m_Name;
    std::atomic<int> m_Priority;
    std::atomic<int> m_SystemThreadID; // kernel tid, 0 until the thread started
    std::atomic<int> m_CreationNice;
    int m_Processor;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitRequested;
    bool m_Joinable;
};
