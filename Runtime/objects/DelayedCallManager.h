#pragma once
// Calls due after a delay or on a repeat, run by the player loop's passes.
#include <cstdint>
#include <map>

#include "Runtime/objects/Object.h"

class DelayedCallManager
{
public:
    typedef void (*Callback)(Object* object, void* userData);
    typedef void (*CleanupFn)(void* userData);
    typedef bool (*MatchFn)(void* callUserData, void* matchUserData);

    // Mode bits (the passes that run an entry).
    enum
    {
        kRunFixedFrameRate = 1,      // each fixed step
        kRunDynamicFrameRate = 2,    // after Update and after LateUpdate
        kRunStartupFrame = 4,        // frame start
        kWaitForNextFrame = 8,       // not before the next frame
        kAfterLoadingCompleted = 16, // after a level load
        kEndOfFrame = 32,
    };

    // Due at now + delay (now - 1 for a delay of exactly 0). A repeat rate
    // above 0 reschedules the entry before each call.
    void CallDelayed(Callback callback, Object* object, float delay, void* userData, float repeatRate,
                     CleanupFn cleanup, int mode);
    // Runs every due entry whose mode shares a bit with the mask and whose
    // object (when it had one) still exists.
    void Update(int modeMask);
    // Removes every pending call of the object with the callback (and, with a
    // match function, matching user data), running the clean-ups.
    void CancelCallDelayed(Object* object, Callback callback, MatchFn match, void* matchUserData);
    void CancelCallDelayed2(Object* object, Callback first, Callback second);
    bool HasDelayedCall(Object* object, Callback callback, MatchFn match, void* matchUserData) const;
    // Drops everything (running the clean-ups).
    void ClearAll();
    size_t GetPendingCount() const { return m_Calls.size(); }

    // Time and frame sources (the time manager's); tests set their own.
    void SetTimeSource(double (*time)(), int (*frame)());
    double GetTime() const;
    int GetFrame() const;

private:
    struct Call
    {
        Callback callback;
        int objectID;
        bool hasObject;
        void* userData;
        float repeatRate;
        CleanupFn cleanup;
        int mode;
        int callFrame;
        uint64_t sequence;
        uint64_t lastRunPass;
    };
    typedef std::multimap<double, Call> Container;

    Container m_Calls;
    uint64_t m_NextSequence = 1;
    uint64_t m_PassCounter = 0;
    double (*m_TimeSource)() = nullptr;
    int (*m_FrameSource)() = nullptr;
};

DelayedCallManager& GetDelayedCallManager();
