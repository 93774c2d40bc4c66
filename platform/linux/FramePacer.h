#pragma once
// The display-link stand-in: frame interval from the target frame rate and
// the deadline of the next tick, on a real or a virtual clock.

// Display ticks per frame at 60 Hz for a target frame rate: a target of 0 or
// less counts as 30, more than 60 as 60; at least 1.
int FrameIntervalForTargetFrameRate(int targetFrameRate);

class FramePacer
{
public:
    // Virtual: time only moves when a tick is taken, by exactly one period.
    explicit FramePacer(bool virtualClock = false);

    void SetInterval(int interval);
    int GetInterval() const { return m_Interval; }
    double GetPeriod() const { return double(m_Interval) / 60.0; }
    bool IsVirtual() const { return m_Virtual; }

    // The pacer's clock: monotonic seconds, or the virtual counter.
    double Now() const;
    // Seconds until the next tick is due (0 when due now).
    double TimeUntilDue() const;
    bool IsDue() const { return TimeUntilDue() <= 0.0; }
    // Called when a tick is taken. Next = previous + period; when that lies
    // more than one period in the past, frames are dropped and the next tick
    // is anchored one period from now.
    void TickTaken();
    // The display link starts: the next tick is due now.
    void Restart() { m_Next = Now(); }
    // For tests of the real clock's rules.
    void TickTakenAt(double now);
    double GetNextDeadline() const { return m_Next; }

private:
    bool m_Virtual;
    int m_Interval;
    double m_Next;
    double m_VirtualNow;
};

// Sleeps on the monotonic clock up to `seconds`, waking early when `fd`
// (optional, -1 for none) becomes readable.
void WaitForTimeOrFd(double seconds, int fd);
