#pragma once
// Recursive lock: the owning thread may lock it again and must unlock it as
// often as it locked it.
#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when the lock was taken without waiting.
    bool TryLock();
    // Tries the lock and releases it at once: true when another thread holds
    // it. The calling thread's own hold reads as free.
    bool IsLocked();

    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

    // Releases a held lock for a scope and takes it back at the end.
    class AutoUnlock
    {
    public:
        explicit AutoUnlock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Unlock(); }
        ~AutoUnlock() { m_Mutex.Lock(); }
        AutoUnlock(const AutoUnlock&) = delete;
        AutoUnlock& operator=(const AutoUnlock&) = delete;

    private:
        Mutex& m_Mutex;
    };

private:
    pthread_mutex_t m_Mutex;
};
