// KavraEngine.Time.
#include "Runtime/bindings/Bindings.h"
#include "Runtime/player/TimeManager.h"

namespace
{
float Time_get_deltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetDeltaTime() : 0.0f;
}

const InternalCallEntry kCalls[] = {
    InternalCall<&Time_get_deltaTime>("KavraEngine.Time::get_deltaTime"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Time, kCalls);
