// KavraEngine.Time: the time manager's clocks and steps. Absolute times are
// kept in double precision and handed to scripts as floats.
#include <cmath>

#include "Runtime/bindings/Bindings.h"
#include "Runtime/player/TimeManager.h"

namespace
{
// Every getter answers 0 before the time manager exists.
template<class Value, Value (*Read)(const TimeManager&)>
Value TimeValue()
{
    // The manager is looked up on each call rather than cached, so a getter starts answering real
    // values as soon as the manager exists. The fallback takes the getter's own type: 0.0f for the
    // clocks, 0 for the counters.
    const TimeManager* time = GetTimeManagerPtr();
    return time ? Read(*time) : Value(0);
}

// The cast to float costs precision as the clock grows. At 100000 seconds neighbouring floats lie
// 0.0078125 apart, so a script that subtracts two such times sees steps of that size; the delta
// getters do not lose precision this way.
float ReadTime(const TimeManager& t)
{
    return float(t.GetCurTime());
}
float ReadTimeSinceLevelLoad(const TimeManager& t)
{
    return float(t.GetTimeSinceLevelLoad());
}
float ReadDeltaTime(const TimeManager& t)
{
    return t.GetDeltaTime();
}
float ReadFixedTime(const TimeManager& t)
{
    return float(t.GetFixedTime());
}
float ReadUnscaledTime(const TimeManager& t)
{
    return float(t.GetUnscaledTime());
}
float ReadUnscaledDeltaTime(const TimeManager& t)
{
    return float(t.GetUnscaledDeltaTime());
}
float ReadFixedDeltaTime(const TimeManager& t)
{
    return t.GetFixedDeltaTime();
}
float ReadMaximumDeltaTime(const TimeManager& t)
{
    return t.GetMaximumDeltaTime();
}
float ReadSmoothDeltaTime(const TimeManager& t)
{
    return t.GetSmoothDeltaTime();
}
float ReadTimeScale(const TimeManager& t)
{
    return t.GetTimeScale();
}
int ReadFrameCount(const TimeManager& t)
{
    return t.GetFrameCount();
}
int ReadRenderedFrameCount(const TimeManager& t)
{
    return t.GetRenderedFrameCount();
}
float ReadRealtimeSinceStartup(const TimeManager& t)
{
    return float(t.GetRealtimeSinceStartup());
}
int ReadCaptureFramerate(const TimeManager& t)
{
    return t.GetCaptureFramerate();
}

// Clamped to [0.0001, 10]; a value that is not a number is the longest step.
void Time_set_fixedDeltaTime(float value)
{
    // A NaN compares false with everything and could slip through a clamp, so it is swapped here,
    // before the setter sees it. Other values go on unchanged: 50 is passed as 50 and the setter
    // limits it.
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetFixedDeltaTime(std::isnan(value) ? TimeManager::kMaximumFixedTimestep : value);
}

// Never below the fixed step (a value that is not a number is the step).
void Time_set_maximumDeltaTime(float value)
{
    // The fallback is read from the same manager at the moment of the call, so it follows a fixed
    // step changed earlier by a script.
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetMaximumDeltaTime(std::isnan(value) ? time->GetFixedDeltaTime() : value);
}

// Out of [0, 100]: logged, and the old scale stays.
void Time_set_timeScale(float value)
{
    // The range is not tested here; the value goes to the manager as given. No result comes back,
    // so a script learns of a refusal only by reading the scale again.
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetTimeScale(value);
}

// Without a time manager the rate is dropped, not remembered for later, as with the other setters
// here.
void Time_set_captureFramerate(int rate)
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetCaptureFramerate(rate);
}

// The reader is a template argument of TimeValue, so each getter is its own function without
// parameters, which can be registered directly. A new getter needs a reader and an entry here,
// with Value equal to the reader's return type.
const InternalCallEntry kCalls[] = {
    InternalCall<&TimeValue<float, &ReadTime>>("KavraEngine.Time::get_time"),
    InternalCall<&TimeValue<float, &ReadTimeSinceLevelLoad>>("KavraEngine.Time::get_timeSinceLevelLoad"),
    InternalCall<&TimeValue<float, &ReadDeltaTime>>("KavraEngine.Time::get_deltaTime"),
    InternalCall<&TimeValue<float, &ReadFixedTime>>("KavraEngine.Time::get_fixedTime"),
    InternalCall<&TimeValue<float, &ReadUnscaledTime>>("KavraEngine.Time::get_unscaledTime"),
    InternalCall<&TimeValue<float, &ReadUnscaledDeltaTime>>("KavraEngine.Time::get_unscaledDeltaTime"),
    InternalCall<&TimeValue<float, &ReadFixedDeltaTime>>("KavraEngine.Time::get_fixedDeltaTime"),
    InternalCall<&Time_set_fixedDeltaTime>("KavraEngine.Time::set_fixedDeltaTime"),
    InternalCall<&TimeValue<float, &ReadMaximumDeltaTime>>("KavraEngine.Time::get_maximumDeltaTime"),
    InternalCall<&Time_set_maximumDeltaTime>("KavraEngine.Time::set_maximumDeltaTime"),
    InternalCall<&TimeValue<float, &ReadSmoothDeltaTime>>("KavraEngine.Time::get_smoothDeltaTime"),
    InternalCall<&TimeValue<float, &ReadTimeScale>>("KavraEngine.Time::get_timeScale"),
    InternalCall<&Time_set_timeScale>("KavraEngine.Time::set_timeScale"),
    InternalCall<&TimeValue<int, &ReadFrameCount>>("KavraEngine.Time::get_frameCount"),
    InternalCall<&TimeValue<int, &ReadRenderedFrameCount>>("KavraEngine.Time::get_renderedFrameCount"),
    InternalCall<&TimeValue<float, &ReadRealtimeSinceStartup>>("KavraEngine.Time::get_realtimeSinceStartup"),
    InternalCall<&TimeValue<int, &ReadCaptureFramerate>>("KavraEngine.Time::get_captureFramerate"),
    InternalCall<&Time_set_captureFramerate>("KavraEngine.Time::set_captureFramerate"),
};
} // namespace

// Stands outside the unnamed namespace, while kCalls stays private to it; that lets other binding
// sources use the same table name.
KAVRA_INTERNAL_CALL_TABLE(Time, kCalls);
