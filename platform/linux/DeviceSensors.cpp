/*
 * Keeps the settings and last values of the gyroscope, compass and location service in one shared
 * state; no hardware is read. Each function holds the same mutex for its whole body and passes
 * values by copy, so callers never hold a reference into the state. The location service is a
 * small state machine: starting it makes it initialising or failed, a delivered fix makes it
 * running, and stopping or failing ends that.
 */
#include "platform/linux/DeviceSensors.h"

#include <cmath>

namespace
{
// The default values are also the reset state, because ResetDeviceSensors assigns a fresh object.
struct SensorState
{
    bool gyroEnabled = false;
    float gyroInterval = 0.1f;
    bool compensate = true;
    bool compassEnabled = false;
    HeadingSample heading;
    bool locationEnabledByUser = false;
    int locationStatus = kLocationServiceStopped;
    LocationFix location;
    float desiredAccuracy = 1000.0f;
    float distanceFilter = 500.0f;
};

std::mutex g_Mutex;
SensorState g_State;
} // namespace

bool GetGyroEnabled()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.gyroEnabled;
}

void SetGyroEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.gyroEnabled = enabled;
}

float GetGyroUpdateInterval()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.gyroInterval;
}

void SetGyroUpdateInterval(float seconds)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // A NaN fails the first test and infinity the second, so the previous interval stays in force.
    if (seconds > 0.0f && std::isfinite(seconds))
        g_State.gyroInterval = seconds;
}

bool GetCompensateSensors()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.compensate;
}

void SetCompensateSensors(bool compensate)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.compensate = compensate;
}

bool GetCompassEnabled()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.compassEnabled;
}

void SetCompassEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.compassEnabled = enabled;
}

HeadingSample GetLastHeading()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.heading;
}

void PushHeading(const HeadingSample& sample)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Samples that arrive while the compass is off are dropped; switching it off keeps the last
    // heading readable.
    if (g_State.compassEnabled)
        g_State.heading = sample;
}

bool IsLocationServiceEnabledByUser()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.locationEnabledByUser;
}

int GetLocationServiceStatus()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.locationStatus;
}

LocationFix GetLastLocationFix()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_State.location;
}

void GetLocationRequest(float& desiredAccuracy, float& distanceFilter)
{
    // Both values are read under one lock, so they come from the same start request.
    std::lock_guard<std::mutex> lock(g_Mutex);
    desiredAccuracy = g_State.desiredAccuracy;
    distanceFilter = g_State.distanceFilter;
}

void StartLocationUpdates(float desiredAccuracy, float distanceFilter)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State.desiredAccuracy = desiredAccuracy;
    g_State.distanceFilter = distanceFilter;
    // A running service takes the new values without going back to initialising, so it needs no
    // new fix to count as running. From any other status, a failed one included, this is a fresh
    // start.
    if (g_State.locationStatus == kLocationServiceRunning)
        return;
    g_State.locationStatus = g_State.locationEnabledByUser ? kLocationServiceInitializing : kLocationServiceFailed;
}

void StopLocationUpdates()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // A service that is initialising or has failed keeps its status here.
    if (g_State.locationStatus == kLocationServiceRunning)
        g_State.locationStatus = kLocationServiceStopped;
}

void SetLocationServiceEnabledByUser(bool enabled)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Only the next StartLocationUpdates looks at this switch; a service already running goes on.
    g_State.locationEnabledByUser = enabled;
}

void DeliverLocationFix(const LocationFix& fix)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // After a stop or a failure, fixes are ignored until the service is started again. With the
    // switch on, the status goes from 0 to 1 on start, to 2 on the first fix and back to 0 on
    // stop.
    if (g_State.locationStatus != kLocationServiceInitializing && g_State.locationStatus != kLocationServiceRunning)
        return;
    g_State.location = fix;
    g_State.locationStatus = kLocationServiceRunning;
}

void FailLocationService()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_State.locationStatus != kLocationServiceStopped)
        g_State.locationStatus = kLocationServiceFailed;
}

void ResetDeviceSensors()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_State = SensorState();
}
