#pragma once
// Motion sensors. This platform has none: acceleration comes only from
// injected samples (event scripts, test injectors on any thread), and the
// gyroscope is absent.

struct AccelerationEvent
{
    float acceleration[3];
    float deltaTime; // seconds since the previous sample
};
static_assert(sizeof(AccelerationEvent) == 16, "the sample record is shared with the input bindings");

// Adds a sample; `time` is seconds on the shell clock.
void PushAccelerationSample(float x, float y, float z, double time);
// Once per tick: the samples pushed since the last step become the current list.
void StepAccelerationEvents();
int GetAccelerationEventCount();
bool GetAccelerationEvent(int index, AccelerationEvent& out);
void GetLastAcceleration(float out[3]);
void ResetMotionSensors();

bool IsGyroAvailable();

// Internet reachability: 2 when a non-loopback interface is up, else 0.
int GetInternetReachability();
