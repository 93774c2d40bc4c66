/*
 * Stores delayed calls in a multimap ordered by due time and runs those that are due in passes
 * selected by mode bits. Update takes an entry out before calling it and then searches again, so
 * callbacks may add or cancel calls freely. Objects are held by instance ID and looked up just
 * before the call.
 */
#include "Runtime/objects/DelayedCallManager.h"

#include <vector>

void DelayedCallManager::SetTimeSource(double (*time)(), int (*frame)())
{
    m_TimeSource = time;
    m_FrameSource = frame;
}

double DelayedCallManager::GetTime() const
{
    // Without a source the clock stays at 0: a zero delay is due, a positive one is not.
    return m_TimeSource ? m_TimeSource() : 0.0;
}

int DelayedCallManager::GetFrame() const
{
    return m_FrameSource ? m_FrameSource() : 0;
}

void DelayedCallManager::CallDelayed(Callback callback, Object* object, float delay, void* userData, float repeatRate,
                                     CleanupFn cleanup, int mode)
{
    const double now = GetTime();
    // A zero delay sorts ahead of calls due right now. At time 10 it is keyed 9, while a delay of
    // 0.5 is keyed 10.5.
    const double due = delay == 0.0f ? now - 1.0 : now + delay;
    // The values follow the field order of Call. hasObject tells a call made without an object
    // from one whose object has gone; the last 0 matches no pass, as passes count from 1.
    Call call{callback,
              object ? object->GetInstanceID() : 0,
              object != nullptr,
              userData,
              repeatRate,
              cleanup,
              mode,
              GetFrame(),
              m_NextSequence++,
              0};
    m_Calls.emplace(due, call);
}

void DelayedCallManager::Update(int modeMask)
{
    const double now = GetTime();
    const int frame = GetFrame();
    // Entries added by the callbacks of this pass wait for the next one.
    const uint64_t passLimit = m_NextSequence;
    const uint64_t pass = ++m_PassCounter;
    double resumeTime = -1e300;
    for (;;)
    {
        // Callbacks can invalidate iterators, so each round searches again from the last key,
        // which also finds other entries with an equal time.
        auto it = m_Calls.lower_bound(resumeTime);
        for (; it != m_Calls.end() && it->first <= now; ++it)
        {
            const Call& c = it->second;
            if (c.sequence >= passLimit || c.lastRunPass == pass || (c.mode & modeMask) == 0)
                continue;
            // A call queued in frame 7 is skipped while the frame is 7 and can run from frame 8.
            if ((c.mode & kWaitForNextFrame) != 0 && frame <= c.callFrame)
                continue;
            break;
        }
        if (it == m_Calls.end() || it->first > now)
            break;

        resumeTime = it->first;
        // Copied and erased first, so cancelling a one-shot call from its own callback can't run
        // its clean-up twice.
        Call call = it->second;
        m_Calls.erase(it);
        Object* object = call.hasObject ? FindObjectByInstanceID(call.objectID) : nullptr;
        if (call.hasObject && object == nullptr)
        {
            // The object is gone: the entry goes with it.
            if (call.cleanup)
                call.cleanup(call.userData);
            continue;
        }
        const bool repeats = call.repeatRate > 0.0f;
        if (repeats)
        {
            // Rescheduled before its callback, so the callback may cancel it.
            Call next = call;
            // The copy keeps its old sequence, so this mark is what limits it to one run per pass.
            // Due at 1.0 with rate 0.1 and now 2.0, it is keyed 1.1 and waits for the next pass.
            next.lastRunPass = pass;
            m_Calls.emplace(resumeTime + call.repeatRate, next);
        }
        call.callback(object, call.userData);
        // A repeating call leaves its clean-up to the rescheduled copy, which still needs the user
        // data.
        if (!repeats && call.cleanup)
            call.cleanup(call.userData);
    }
}

void DelayedCallManager::CancelCallDelayed(Object* object, Callback callback, MatchFn match, void* matchUserData)
{
    // A null object gives ID 0, which matches the calls made without an object.
    const int id = object ? object->GetInstanceID() : 0;
    std::vector<Call> removed;
    for (auto it = m_Calls.begin(); it != m_Calls.end();)
    {
        const Call& c = it->second;
        if (c.objectID == id && c.callback == callback && (match == nullptr || match(c.userData, matchUserData)))
        {
            removed.push_back(c);
            it = m_Calls.erase(it);
        }
        else
            ++it;
    }
    // Clean-ups run after the container is consistent again.
    for (const Call& c : removed)
        if (c.cleanup)
            c.cleanup(c.userData);
}

void DelayedCallManager::CancelCallDelayed2(Object* object, Callback first, Callback second)
{
    CancelCallDelayed(object, first, nullptr, nullptr);
    CancelCallDelayed(object, second, nullptr, nullptr);
}

bool DelayedCallManager::HasDelayedCall(Object* object, Callback callback, MatchFn match, void* matchUserData) const
{
    const int id = object ? object->GetInstanceID() : 0;
    for (const auto& [time, c] : m_Calls)
        if (c.objectID == id && c.callback == callback && (match == nullptr || match(c.userData, matchUserData)))
            return true;
    return false;
}

void DelayedCallManager::ClearAll()
{
    Container calls;
    // The swap empties the live container first, so a clean-up that queues a new call doesn't
    // disturb this loop.
    calls.swap(m_Calls);
    for (auto& [time, c] : calls)
        if (c.cleanup)
            c.cleanup(c.userData);
}

DelayedCallManager& GetDelayedCallManager()
{
    static DelayedCallManager manager;
    return manager;
}
