/*
 * Runs an entry function on a pthread and manages its stack size, core, name and priority. Start
 * resets the per-run state and creates the thread; RunThreadWrapper then publishes the kernel
 * thread id and creation nice value, applies a pending priority and calls the entry. Join waits
 * for the end and clears that state, so the object can be started again. m_Joinable tells whether
 * a pthread is still to be joined, while m_Running turns false as soon as the entry returns. The
 * main thread's id is kept separately for IsMainThread.
 */
#include "Runtime/foundation/Thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Runtime/foundation/LogReport.h"

namespace
{
// pthread_t has no reserved "none" value, so a flag tells whether the id was set. Its release
// store follows the write of the id, so a thread that sees the flag also sees the id.
std::atomic<bool> s_MainThreadSet{false};
pthread_t s_MainThread;

constexpr int kLowestNice = 19;
constexpr int kHighestNice = -20;

// Priority calls need the kernel's thread id, which is not the value pthread_self returns.
int GetSystemThreadID()
{
    return static_cast<int>(syscall(SYS_gettid));
}
} // namespace

ThreadID CurrentThreadID()
{
    return pthread_self();
}

void SetMainThreadID(ThreadID id)
{
    s_MainThread = id;
    s_MainThreadSet.store(true, std::memory_order_release);
}

ThreadID GetMainThreadID()
{
    return s_MainThread;
}

bool IsMainThread()
{
    return s_MainThreadSet.load(std::memory_order_acquire) && pthread_equal(s_MainThread, pthread_self());
}

Thread::Thread()
    : m_Thread(), m_Entry(nullptr), m_UserData(nullptr), m_Name(nullptr), m_Priority(kNormalPriority),
      m_SystemThreadID(0), m_CreationNice(0), m_Processor(-1), m_Running(false), m_QuitRequested(false),
      m_Joinable(false)
{
}

Thread::~Thread()
{
    if (!m_Joinable)
        return;
    // Destroyed by its own thread: nobody is left to join it.
    if (IsCurrentThread())
        pthread_detach(m_Thread);
    else
        Join(true);
}

// Without a joinable thread m_Thread names nothing valid, so it is not compared.
bool Thread::IsCurrentThread() const
{
    return m_Joinable && pthread_equal(m_Thread, pthread_self());
}

void Thread::Start(EntryFunction entry, void* userData, int stackSize, int processor)
{
    if (IsRunning())
    {
        char message[256];
        std::snprintf(message, sizeof(message), "Thread '%s' is already running", m_Name ? m_Name : "");
        ErrorString(message);
        return;
    }
    // A thread that ended but was never joined still holds its resources.
    if (m_Joinable)
        Join(false);

    m_Entry = entry;
    m_UserData = userData;
    m_Processor = processor;
    m_SystemThreadID.store(0);
    // Cleared before creation, so a quit request from an earlier run does not reach the new
    // thread.
    m_QuitRequested.store(false, std::memory_order_release);
    // Must precede pthread_create: a short entry could finish and store false first, and a later
    // true would leave the object marked as running.
    m_Running.store(true, std::memory_order_release);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize > 0)
    {
        size_t size = static_cast<size_t>(stackSize);
        const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
        if (size < minimum)
            size = minimum;
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages: with 4096-byte pages, 200000 becomes 200704. A stackSize of 0
        // or less keeps the default size.
        size = (size + page - 1) / page * page;
        pthread_attr_setstacksize(&attr, size);
    }
    // A negative or out-of-range core number sets no affinity, and CPU_SET is only given an index
    // that fits the set.
    if (processor >= 0 && processor < CPU_SETSIZE && processor < sysconf(_SC_NPROCESSORS_CONF))
    {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        CPU_SET(processor, &cpus);
        pthread_attr_setaffinity_np(&attr, sizeof(cpus), &cpus);
    }

    // Set before the thread exists, since the thread itself may read it.
    m_Joinable = true;
    int result = pthread_create(&m_Thread, &attr, RunThreadWrapper, this);
    if (result == EINVAL && processor >= 0)
    {
        // The hint names a core this process may not use; it is only a hint.
        cpu_set_t all;
        // An id of 0 means the calling thread, so the second attempt uses the cores the starter
        // itself may run on.
        sched_getaffinity(0, sizeof(all), &all);
        pthread_attr_setaffinity_np(&attr, sizeof(all), &all);
        result = pthread_create(&m_Thread, &attr, RunThreadWrapper, this);
    }
    pthread_attr_destroy(&attr);
    if (result != 0)
    {
        // No thread exists, so both flags are taken back; otherwise the destructor would try to
        // join it.
        m_Joinable = false;
        m_Running.store(false, std::memory_order_release);
        char message[256];
        std::snprintf(message, sizeof(message), "Failed to create thread '%s' (error: %d)", m_Name ? m_Name : "",
                      result);
        ErrorString(message);
        return;
    }
}

void* Thread::RunThreadWrapper(void* selfPointer)
{
    Thread* self = static_cast<Thread*>(selfPointer);
    if (self->m_Name != nullptr)
    {
        // The kernel keeps 15 characters and a terminator.
        char shortName[16];
        std::strncpy(shortName, self->m_Name, sizeof(shortName) - 1);
        shortName[sizeof(shortName) - 1] = '\0';
        pthread_setname_np(pthread_self(), shortName);
    }

    const int tid = GetSystemThreadID();
    // getpriority can return -1 as a real nice value, so only errno tells a failure apart.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    self->m_CreationNice.store(errno == 0 ? nice : 0);
    // Stored after the creation nice value, because ApplyPriority takes a nonzero id as the sign
    // that both are known. The priority is read only after this store, while ChangePriority stores
    // the priority before it reads the id, so at least one side sees the other's value and applies
    // it.
    self->m_SystemThreadID.store(tid);
    // A priority stored before Start, or changed before the id was known.
    if (self->m_Priority.load() != kNormalPriority)
        self->ApplyPriority();

    void* result = self->m_Entry(self->m_UserData);
    self->m_Running.store(false, std::memory_order_release);
    return result;
}

// Blocks without a time limit. A quit request does not interrupt the entry function, which has to
// return by itself.
void Thread::Join(bool requestQuit)
{
    if (!m_Joinable)
        return;
    if (pthread_equal(m_Thread, pthread_self()))
    {
        char message[512];
        std::snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***", m_Name ? m_Name : "");
        ErrorString(message);
        return;
    }
    if (requestQuit && IsRunning())
        SignalQuit();

    const int error = pthread_join(m_Thread, nullptr);
    if (error != 0)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "Error joining threads: %d", error);
        ErrorString(message);
    }
    m_Joinable = false;
    // The kernel may reuse the id after the thread has ended, so it is dropped to keep later
    // priority changes off an unrelated thread.
    m_SystemThreadID.store(0);
    m_Running.store(false, std::memory_order_release);
}

// Ignored while no thread is running: the new value is not even stored for a later Start.
void Thread::ChangePriority(int priority)
{
    if (!IsRunning() || m_Priority.load() == priority)
        return;
    m_Priority.store(priority);
    ApplyPriority();
}

void Thread::ApplyPriority()
{
    const int tid = m_SystemThreadID.load();
    if (tid == 0)
        return; // the thread applies it itself once it knows its id
    // Higher nice values mean lower priority. From a creation value of 0, below normal gives (19 +
    // 0) / 2 = 9, highest gives -20, and a value without its own case gives 19.
    const int creation = m_CreationNice.load();
    int nice;
    switch (m_Priority.load())
    {
    case kBelowNormalPriority: nice = (kLowestNice + creation) / 2; break;
    case kNormalPriority: nice = creation; break;
    case kHighestPriority: nice = kHighestNice; break;
    default: nice = kLowestNice; break;
    }
    // Raising the priority needs privileges; without them the thread keeps
    // its creation value.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0 && nice < creation)
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), creation);
}
