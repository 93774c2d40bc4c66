/*
 * Buffers accelerometer samples between steps and reports network reachability. Samples pushed at
 * any time gather in g_Pending; StepAccelerationEvents makes them the current events, which the
 * getters then serve unchanged until the next step.
 */
#include "platform/linux/MotionSensors.h"

#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <vector>

namespace
{
std::mutex g_Mutex;
std::vector<AccelerationEvent> g_Pending, g_Current;
float g_Last[3] = {0, 0, 0};
// Negative means no sample yet.
double g_LastTime = -1;
} // namespace

void PushAccelerationSample(float x, float y, float z, double time)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    AccelerationEvent e = {{x, y, z}, 0.0f};
    // The first sample, or one whose time has not advanced, keeps a delta of 0; times 1.0 and 1.5
    // give the second 0.5.
    if (g_LastTime >= 0 && time > g_LastTime)
        e.deltaTime = float(time - g_LastTime);
    g_LastTime = time;
    g_Pending.push_back(e);
    g_Last[0] = x;
    g_Last[1] = y;
    g_Last[2] = z;
}

void StepAccelerationEvents()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Old events are dropped even if nothing new came, so each is visible for one step.
    g_Current.swap(g_Pending);
    g_Pending.clear();
}

int GetAccelerationEventCount()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return int(g_Current.size());
}

bool GetAccelerationEvent(int index, AccelerationEvent& out)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (index < 0 || size_t(index) >= g_Current.size())
        return false;
    out = g_Current[size_t(index)];
    return true;
}

// Follows each push at once, without waiting for a step.
void GetLastAcceleration(float out[3])
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    out[0] = g_Last[0];
    out[1] = g_Last[1];
    out[2] = g_Last[2];
}

void ResetMotionSensors()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Pending.clear();
    g_Current.clear();
    g_Last[0] = g_Last[1] = g_Last[2] = 0;
    g_LastTime = -1;
}

bool IsGyroAvailable()
{
    return false;
}

int GetInternetReachability()
{
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    int reachability = 0;
    for (struct ifaddrs* i = list; i; i = i->ifa_next)
        if ((i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK))
            reachability = 2;
    freeifaddrs(list);
    return reachability;
}
