/*
 * Runs the game's clocks from one real-time source. Update moves the frame clock once per frame;
 * StepFixedTime then lets the fixed clock catch up with it in equal steps. m_ActiveTime is a copy
 * of whichever clock is in force, so scripts read fixed time inside a fixed step and frame time
 * elsewhere. m_ZeroTime ties the frame clock to the real one: the real time minus m_ZeroTime is
 * where game time would stand at scale 1.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/player/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/TimeUtilities.h"

IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

namespace
{
RealtimeClockFn g_Clock = nullptr;
constexpr float kDefaultFixedTimestep = 0.02f;
constexpr float kMinimumStep = 0.00001f;
// Beyond what the clamped frame step allows: float rounding may add a step.
constexpr int kExtraFixedSteps = 2;

// Exponential smoothing with factor 0.2; a weight of 0 takes the first
// delta unchanged.
void SmoothDeltaTime(TimeRecord& record)
{
    float& w = record.smoothingWeight;
    w = w * 0.8f + 0.2f;
    const float k = 0.2f / w;
    record.smoothDeltaTime = record.deltaTime * k + (1.0f - k) * record.smoothDeltaTime;
}

// Also catches NaN from damaged data, which would poison every clock.
float ClampFixedTimestep(float value)
{
    if (!(value >= TimeManager::kMinimumFixedTimestep))
        return TimeManager::kMinimumFixedTimestep;
    return value > TimeManager::kMaximumFixedTimestep ? TimeManager::kMaximumFixedTimestep : value;
}
} // namespace

// A time scale of 0 gives a delta of 0, for which the result is 1 instead of a division by zero.
float CalcInvDeltaTime(float x)
{
    return x > 0.00001f ? 1.0f / x : 1.0f;
}

void SetRealtimeClock(RealtimeClockFn clock)
{
    g_Clock = clock;
}

double GetRealtimeClock()
{
    return g_Clock ? g_Clock() : GetTimeSinceStartup();
}

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Must be set before ResetTime, which divides by it.
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    m_FixedTime.smoothDeltaTime = kDefaultFixedTimestep;
    ResetTime();
}

TimeManager::~TimeManager() = default;

void TimeManager::CheckConsistency()
{
    // The fixed step is repaired first because the maximum is measured against it: a fixed step of
    // 0.5 raises a maximum of 0.333 to 0.5.
    m_FixedTime.deltaTime = ClampFixedTimestep(m_FixedTime.deltaTime);
    // Written so that NaN fails the comparisons and is replaced.
    if (!(m_MaximumTimestep >= m_FixedTime.deltaTime))
        m_MaximumTimestep = m_FixedTime.deltaTime;
    if (!(m_TimeScale >= 0.0f && m_TimeScale <= 100.0f))
        m_TimeScale = 1.0f;
}

// Changes nothing and reports just the first problem found. The negated comparisons make NaN count
// as out of range.
bool TimeManager::CheckSettings(EngineString* error) const
{
    auto text = [](float value) {
        std::ostringstream out;
        out << value;
        return out.str();
    };
    std::string problem;
    const float fixed = m_FixedTime.deltaTime;
    if (!(fixed >= kMinimumFixedTimestep && fixed <= kMaximumFixedTimestep))
        problem = "Fixed Timestep " + text(fixed) + " is not between " + text(kMinimumFixedTimestep) + " and " +
                  text(kMaximumFixedTimestep) + ".";
    else if (!(m_MaximumTimestep > 0.0f && std::isfinite(m_MaximumTimestep)))
        problem = "Maximum Allowed Timestep " + text(m_MaximumTimestep) + " is not a positive number.";
    else if (!(m_TimeScale >= 0.0f && m_TimeScale <= 100.0f))
        problem = "m_TimeScale " + text(m_TimeScale) + " is not between 0 and 100.";
    if (problem.empty())
        return true;
    ErrorStringTo(error, problem);
    return false;
}

void TimeManager::FinishLoad(int mode)
{
    // Values from a file are repaired before anything divides by them.
    if ((mode & (kFinishLoadFromFile | kFinishLoadThreaded)) != 0)
        CheckConsistency();
    Super::FinishLoad(mode);
    // Only the step itself is serialized, so the values derived from it are rebuilt after each
    // load.
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
}

// Puts the clocks back to zero but keeps the settings: fixed step, maximum step and time scale.
// The frame delta starts at an assumed 0.02, as nothing has been measured yet.
void TimeManager::ResetTime()
{
    m_FrameTime.time = m_FrameTime.lastTime = 0;
    m_FrameTime.deltaTime = 0.02f;
    m_FrameTime.invDeltaTime = 50.0f;
    m_FrameTime.smoothDeltaTime = 0;
    m_FrameTime.smoothingWeight = 0;

    m_FixedTime.time = m_FixedTime.lastTime = 0;
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;

    m_ActiveTime = m_FrameTime;

    m_FirstFrame = m_SyncNextFrame = m_FirstFixedStep = true;
    m_FrameCount = m_RenderedFrameCount = 0;
    m_FixedStepsThisFrame = 0;

    const double now = GetRealtimeClock();
    m_ZeroTime = now;
    m_StartupRealTime = now;
    m_CaptureFramerate = 0;
    m_LevelLoadOffset = m_UnscaledTime = m_UnscaledDeltaTime = 0;
}

void TimeManager::SetTime(double time)
{
    m_FrameTime.lastTime = m_FrameTime.time;
    m_FrameTime.time = time;
    m_FrameTime.deltaTime = static_cast<float>(time - m_FrameTime.lastTime);
    m_FrameTime.invDeltaTime = CalcInvDeltaTime(m_FrameTime.deltaTime);

    SmoothDeltaTime(m_FrameTime);

    m_ActiveTime = m_FrameTime;
    // Re-anchors the clock so that the next frame measures only the real time from here on. With
    // game time 10 at real time 100 the anchor is 90, and 0.1 seconds later the candidate is 10.1.
    m_ZeroTime = GetRealtimeClock() - m_FrameTime.time;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderedFrameCount;

    // Capture ignores the real clock: at 25 frames per second and scale 1 each frame advances by
    // 0.04, however long it took to render.
    if (m_CaptureFramerate >= 1)
    {
        SetTime(m_FrameTime.time + (1.0f / static_cast<float>(m_CaptureFramerate)) * m_TimeScale);
        return;
    }
    // The first frame leaves the clock where it stands. After a reset or a level load the sync
    // flag is set too, so the next frame takes the branch below.
    if (m_FirstFrame)
    {
        m_FirstFrame = false;
        return;
    }
    if (m_SyncNextFrame)
    {
        m_SyncNextFrame = false;
        // A nominal step replaces the measured one, so time spent loading or paused does not enter
        // game time.
        SetTime(m_FrameTime.time + 0.02f * m_TimeScale);
        // SetTime has already copied the record, so both copies are cleared. The next delta then
        // replaces the smoothed value instead of being blended with it.
        m_FrameTime.smoothingWeight = 0;
        m_ActiveTime.smoothingWeight = 0;
        return;
    }

    const double now = GetRealtimeClock();
    const double previous = m_UnscaledTime;
    // Taken before the clamp and the scale, so neither affects the unscaled clock.
    m_UnscaledTime = now - m_StartupRealTime;
    m_UnscaledDeltaTime = m_UnscaledTime - previous;

    const double candidate = now - m_ZeroTime;
    const double elapsed = candidate - m_FrameTime.time;

    // Long stalls are clamped before scaling; the lost time is forgotten.
    if (elapsed > m_MaximumTimestep)
    {
        // With a maximum of 0.333 and a scale of 0.5, a stall of 2 seconds moves the game by about
        // 0.167.
        SetTime(m_FrameTime.time + m_MaximumTimestep * m_TimeScale);
        return;
    }
    // Every frame moves a little, also when the clock went backwards.
    if (elapsed < static_cast<double>(kMinimumStep))
    {
        SetTime(m_FrameTime.time + m_TimeScale * kMinimumStep);
        return;
    }
    if (std::fabs(m_TimeScale - 1.0f) < 0.000001f)
    {
        // The game clock follows the real clock exactly.
        m_FrameTime.lastTime = m_FrameTime.time;
        // The double is taken over directly and m_ZeroTime stays put. SetTime would read the clock
        // again and lose the time between the two readings.
        m_FrameTime.time = candidate;
        m_FrameTime.deltaTime = static_cast<float>(elapsed);
        m_FrameTime.invDeltaTime = CalcInvDeltaTime(m_FrameTime.deltaTime);
        SmoothDeltaTime(m_FrameTime);
        m_ActiveTime = m_FrameTime;
        return;
    }
    SetTime(m_FrameTime.time + m_TimeScale * static_cast<float>(elapsed));
}

// With the default settings 0.333 / 0.02 is 16.67, cut to 16, and the two extra steps make 18. The
// limit leaves room for the extras, so the result does not exceed kFixedStepCap.
int TimeManager::GetMaximumFixedStepsPerFrame() const
{
    // A frame advances by at most the maximum allowed timestep times the
    // scale (capture and synchronised frames by their own step), so that
    // many fixed steps catch up with it.
    const double frameStep = std::max(double(m_MaximumTimestep) * double(m_TimeScale), double(m_FrameTime.deltaTime));
    const double steps = frameStep / double(ClampFixedTimestep(m_FixedTime.deltaTime));
    const double limit = double(kFixedStepCap - kExtraFixedSteps);
    if (!(steps >= 0.0))
        return kExtraFixedSteps;
    return (steps < limit ? int(steps) : int(limit)) + kExtraFixedSteps;
}

// With steps of 0.02, a fixed clock at 0 and a frame time of 0.05, steps run at 0.02 and 0.04;
// 0.06 lies ahead of the frame, so the result is false and the remaining 0.01 waits for later
// frames. The first step after a reset always runs, without moving the clock. Call it until it
// returns false, as that is what restores the frame clock and clears the step count.
bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.time + static_cast<double>(m_FixedTime.deltaTime);
    // Beyond the bound (a clock that does not advance, or values that make
    // it crawl) the fixed clock drops what it owes, as long frames do.
    const bool overrun = !m_FirstFixedStep && m_FixedStepsThisFrame >= GetMaximumFixedStepsPerFrame();
    if (next > m_FrameTime.time || !(next > m_FixedTime.time) || overrun)
    {
        if (!m_FirstFixedStep)
        {
            // Reached with a step still due when the bound was hit or the clock cannot advance;
            // jumping to the frame time cancels the debt.
            if (!(next > m_FrameTime.time))
                m_FixedTime.time = m_FrameTime.time;
            m_ActiveTime = m_FrameTime;
            m_InsideFixedStep = false;
            m_FixedStepsThisFrame = 0;
            return false;
        }
        m_FixedTime.lastTime = m_FixedTime.time;
    }
    else
    {
        m_FixedTime.lastTime = m_FixedTime.time;
        if (!m_FirstFixedStep)
            m_FixedTime.time = next;
    }
    m_ActiveTime = m_FixedTime;
    m_InsideFixedStep = true;
    m_FirstFixedStep = false;
    ++m_FixedStepsThisFrame;
    return true;
}

// Pausing and resuming act alike: the next measured frame becomes a nominal step.
void TimeManager::SetPause(bool)
{
    m_SyncNextFrame = true;
}

void TimeManager::DidLoadLevel()
{
    // Time since level load is the active time plus this offset, so it restarts at 0.
    m_LevelLoadOffset = -m_FrameTime.time;
    m_FirstFrame = true;
    m_SyncNextFrame = true;
}

void TimeManager::SetFixedDeltaTime(float value)
{
    value = ClampFixedTimestep(value);
    m_FixedTime.deltaTime = value;
    m_FixedTime.smoothDeltaTime = value;
    m_FixedTime.invDeltaTime = 1.0f / value;
    // A frame must be able to hold at least one whole fixed step.
    m_MaximumTimestep = std::max(m_MaximumTimestep, value);
}

void TimeManager::SetMaximumDeltaTime(float value)
{
    m_MaximumTimestep = std::max(value, m_FixedTime.deltaTime);
}

void TimeManager::SetTimeScale(float value)
{
    // NaN fails this test as well; a rejected value leaves the old scale in force.
    if (value >= 0.0f && value <= 100.0f)
        m_TimeScale = value;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0 and 100.");
}

// Reads the clock on each call, so it moves on within a frame, unlike GetUnscaledTime.
double TimeManager::GetRealtimeSinceStartup() const
{
    return GetRealtimeClock() - m_StartupRealTime;
}

TimeManager& GetTimeManager()
{
    return *static_cast<TimeManager*>(GetManagerByIndex(kTimeManager));
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerByIndexOrNull(kTimeManager));
}
