#pragma once
// The player's clocks: frame time, the fixed-step clock, time scale and the
// real time since start-up (manager slot 7).
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/objects/GameManager.h"

struct TimeRecord
{
    double time = 0;
    double lastTime = 0;
    float deltaTime = 0;
    float smoothDeltaTime = 0;
    float smoothingWeight = 0;
    float invDeltaTime = 0;
};

// 1 / x when x > 0.00001, else 1.
float CalcInvDeltaTime(float x);

// The real-time source (seconds, monotonic). Tests install a fake clock;
// null restores the process clock.
typedef double (*RealtimeClockFn)();
void SetRealtimeClock(RealtimeClockFn clock);
double GetRealtimeClock();

class TimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager, 5)
    DECLARE_OBJECT_SERIALIZE(TimeManager)
public:
    static constexpr float kMinimumFixedTimestep = 0.0001f;
    static constexpr float kMaximumFixedTimestep = 10.0f;
    // However the settings multiply out, no frame runs more fixed steps:
    // beyond it a frame would stall for seconds.
    static constexpr int kFixedStepCap = 10000;

    TimeManager(MemoryLabel label, ObjectCreationMode mode);
    ~TimeManager() override;

    void CheckConsistency() override;
    void FinishLoad(int mode) override;

    // Once per frame, from the player loop.
    void Update();
    // True while a fixed step is due; the loop calls it until false. At most
    // GetMaximumFixedStepsPerFrame steps run between two false results.
    bool StepFixedTime();
    int GetMaximumFixedStepsPerFrame() const;
    // False when the stored settings would not load as they are (what the
    // data builder refuses to write); the reason goes to `error` when given,
    // else to the log.
    bool CheckSettings(EngineString* error = nullptr) const;
    void ResetTime();
    void SetPause(bool pause);
    void DidLoadLevel();

    void SetFixedDeltaTime(float value);
    void SetMaximumDeltaTime(float value);
    void SetTimeScale(float value);
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }
    double GetRealtimeSinceStartup() const;

    // What scripts see.
    double GetCurTime() const { return m_ActiveTime.time; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.time; }
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.time + m_LevelLoadOffset; }
    double GetUnscaledTime() const { return m_UnscaledTime; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderedFrameCount() const { return m_RenderedFrameCount; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    bool IsInsideFixedStep() const { return m_InsideFixedStep; }

    const TimeRecord& GetFrameTimeRecord() const { return m_FrameTime; }
    const TimeRecord& GetFixedTimeRecord() const { return m_FixedTime; }
    const TimeRecord& GetActiveTimeRecord() const { return m_ActiveTime; }

private:
    void SetTime(double time);

    TimeRecord m_FixedTime;
    TimeRecord m_FrameTime;
    TimeRecord m_ActiveTime;
    bool m_FirstFrame = true;
    bool m_SyncNextFrame = true;
    bool m_FirstFixedStep = true;
    int m_FrameCount = 0;
    int m_RenderedFrameCount = 0;
    int m_CaptureFramerate = 0;
    double m_ZeroTime = 0;
    double m_StartupRealTime = 0;
    double m_LevelLoadOffset = 0;
    double m_UnscaledTime = 0;
    double m_UnscaledDeltaTime = 0;
    bool m_InsideFixedStep = false;
    int m_FixedStepsThisFrame = 0;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = 1.0f / 3.0f;
};

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
}

// Manager slot 7; it must exist.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();
