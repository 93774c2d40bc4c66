/*
 * Drives TimeManager with a clock the tests move by hand: they add seconds to g_Now, call Update,
 * and compare the frame and fixed-step times. The fixture installs that clock before it creates
 * and resets the manager, and destroys the manager before it removes the clock. After a reset the
 * first two updates ignore elapsed time, so tests of real deltas run SettleFirstFrames first. The
 * load tests write a manager's settings out, read them into a second object and check it after
 * FinishLoad.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/player/TimeManager.h"
#include "Runtime/player/tests/PlayerTestSupport.h"

namespace
{

double g_Now = 0;
double FakeClock()
{
    return g_Now;
}

class TimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Now = 100.0;
        SetRealtimeClock(&FakeClock);
        time = std::make_unique<ScopedManager<TimeManager>>(kTimeManager, false);
        (*time)->ResetTime();
    }
    void TearDown() override
    {
        time.reset();
        SetRealtimeClock(nullptr);
    }
    TimeManager& tm() { return **time; }
    // Runs the first (frozen) and the synchronised frame.
    void SettleFirstFrames()
    {
        // Update 1 leaves the time at 0; update 2 adds 0.02 times the scale. The clock counts from
        // update 3 on.
        tm().Update();
        tm().Update();
    }
    std::unique_ptr<ScopedManager<TimeManager>> time;
};

TEST_F(TimeManagerTest, FirstFramesAfterResetAndLevelLoad)
{
    tm().Update();
    EXPECT_EQ(tm().GetCurTime(), 0.0);
    EXPECT_FLOAT_EQ(tm().GetDeltaTime(), 0.02f);
    EXPECT_EQ(tm().GetFrameCount(), 1);

    tm().SetTimeScale(0.5f);
    g_Now += 5.0; // real time is ignored by the synchronised frame
    tm().Update();
    EXPECT_EQ(tm().GetDeltaTime(), 0.02f * 0.5f);
    EXPECT_EQ(tm().GetSmoothDeltaTime(), 0.02f * 0.5f);
    EXPECT_EQ(tm().GetFrameCount(), 2);
    EXPECT_EQ(tm().GetRenderedFrameCount(), 2);

    const double before = tm().GetCurTime();
    // After a level load the next update is frozen again, so the time does not move and the time
    // since load is 0.
    tm().DidLoadLevel();
    tm().Update();
    EXPECT_EQ(tm().GetCurTime(), before);
    EXPECT_EQ(tm().GetTimeSinceLevelLoad(), 0.0);
}

TEST_F(TimeManagerTest, StallsAreClampedBeforeScaling)
{
    struct Case
    {
        float scale;
        float expected;
    } cases[] = {{1.0f, 0.33333334f}, {0.5f, 0.16666667f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        tm().ResetTime();
        tm().SetTimeScale(c.scale);
        SettleFirstFrames();
        const double before = tm().GetCurTime();
        // The stall of 2 s is cut to the maximum of 1/3 s and then scaled: at 0.5 it gives 0.1667.
        // Scaling first would give 1.0, cut to 0.3333.
        g_Now += 2.0;
        tm().Update();
        EXPECT_FLOAT_EQ(tm().GetDeltaTime(), c.expected) << "scale " << c.scale;
        EXPECT_FLOAT_EQ(static_cast<float>(tm().GetCurTime() - before), c.expected);
        // The lost time is forgotten: a normal frame follows.
        g_Now += 0.016;
        tm().Update();
        EXPECT_NEAR(tm().GetDeltaTime(), 0.016f * c.scale, 1e-6f) << "scale " << c.scale;
    }
}

TEST_F(TimeManagerTest, RealClockFastPathAndScaledFrames)
{
    SettleFirstFrames();
    g_Now += 0.25;
    tm().Update();
    EXPECT_FLOAT_EQ(tm().GetDeltaTime(), 0.25f);
    EXPECT_NEAR(tm().GetUnscaledDeltaTime(), 0.25, 1e-12);

    // 1.0000005 is treated as 1 (the clock follows real time), 1.01 is not.
    tm().SetTimeScale(1.0000005f);
    g_Now += 0.1;
    tm().Update();
    EXPECT_FLOAT_EQ(tm().GetDeltaTime(), 0.1f);
    tm().SetTimeScale(1.01f);
    g_Now += 0.1;
    tm().Update();
    EXPECT_FLOAT_EQ(tm().GetDeltaTime(), 0.101f);

    // A clock that goes backwards still moves the game forward a tiny step.
    tm().SetTimeScale(1.0f);
    g_Now -= 1.0;
    tm().Update();
    EXPECT_FLOAT_EQ(tm().GetDeltaTime(), 0.00001f);
}

TEST_F(TimeManagerTest, CaptureFramerateGivesFixedSteps)
{
    tm().SetCaptureFramerate(30);
    // The loop needs no settling: with a capture rate set, even the first update gives 1/30 s, and
    // five of them add up to 5/30.
    for (int i = 0; i < 5; ++i)
    {
        g_Now += i * 0.7; // real time does not matter
        tm().Update();
        EXPECT_FLOAT_EQ(tm().GetDeltaTime(), 1.0f / 30.0f);
    }
    EXPECT_NEAR(tm().GetCurTime(), 5.0 / 30.0, 1e-6);
}

TEST_F(TimeManagerTest, FixedStepsCatchUpWithTheFrameClock)
{
    // The first step after a reset runs at fixed time 0 whatever the frame time.
    SettleFirstFrames();
    EXPECT_TRUE(tm().StepFixedTime());
    EXPECT_EQ(tm().GetFixedTime(), 0.0);
    EXPECT_TRUE(tm().IsInsideFixedStep());
    EXPECT_EQ(tm().GetCurTime(), 0.0); // readers see the fixed clock
    EXPECT_TRUE(tm().StepFixedTime()); // frame time 0.02 >= 0 + 0.02
    EXPECT_FLOAT_EQ(static_cast<float>(tm().GetFixedTime()), 0.02f);
    // The next step would be at 0.04, past the frame time of 0.02, so the call returns false and
    // GetCurTime reads the frame clock again.
    EXPECT_FALSE(tm().StepFixedTime());
    EXPECT_FALSE(tm().IsInsideFixedStep());
    EXPECT_FLOAT_EQ(static_cast<float>(tm().GetCurTime()), 0.02f);

    // A clamped stall allows at most clamped step / fixed step + 1 steps.
    g_Now += 2.0;
    tm().Update();
    int steps = 0;
    while (tm().StepFixedTime())
        ++steps;
    // The frame time is now 0.02 + 0.3333 = 0.3533 and the fixed time was 0.02, so steps run at
    // 0.04 up to 0.34, which makes 16.
    EXPECT_GE(steps, 16);
    EXPECT_LE(steps, 17);

    // Time scale 0: no step is due.
    tm().SetTimeScale(0.0f);
    g_Now += 0.5;
    tm().Update();
    EXPECT_FALSE(tm().StepFixedTime());
}

TEST_F(TimeManagerTest, SettersClampAndRefuse)
{
    LogCapture log;
    tm().SetFixedDeltaTime(0.0f);
    EXPECT_EQ(tm().GetFixedDeltaTime(), 0.0001f);
    EXPECT_EQ(tm().GetMaximumDeltaTime(), 1.0f / 3.0f); // never lowered
    tm().SetFixedDeltaTime(20.0f);
    EXPECT_EQ(tm().GetFixedDeltaTime(), 10.0f);
    EXPECT_EQ(tm().GetMaximumDeltaTime(), 10.0f); // follows upwards
    tm().SetMaximumDeltaTime(0.1f);
    EXPECT_EQ(tm().GetMaximumDeltaTime(), 10.0f);
    EXPECT_TRUE(log.Count() == 0);

    tm().SetTimeScale(2.0f);
    // NaN belongs in this list because it fails both range comparisons, so a check written as
    // "less than 0 or more than 100" would let it through. The earlier scale of 2 must survive
    // each refusal.
    for (float bad : {-1.0f, 101.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        log.Clear();
        tm().SetTimeScale(bad);
        EXPECT_TRUE(log.Contains("Time.timeScale is out of range. Needs to be between 0 and 100.")) << bad;
        EXPECT_EQ(tm().GetTimeScale(), 2.0f);
    }
}

TEST_F(TimeManagerTest, ConsistencyAndLoadFinish)
{
    TimeManager& t = tm();
    t.SetFixedDeltaTime(0.05f);
    t.SetMaximumDeltaTime(0.05f);
    bool exact = false;
    Object* read = WriteAndReadBack(t, &exact);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(exact);
    TimeManager& copy = static_cast<TimeManager&>(*read);
    copy.CheckConsistency();
    copy.FinishLoad(kFinishLoadFromFile);
    EXPECT_EQ(copy.GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(copy.GetFixedTimeRecord().invDeltaTime, 1.0f / 0.05f);
    EXPECT_EQ(copy.GetFixedTimeRecord().smoothDeltaTime, 0.05f);
    EXPECT_EQ(copy.GetMaximumDeltaTime(), 0.05f);
    DestroyUnregistered(read);
}

// Replaces the stored float `from` (the first occurrence) by `to`.
void ReplaceStoredFloat(DynamicArray<UInt8>& bytes, float from, float to)
{
    // Searches byte by byte, so the field may lie at an unaligned offset. Writing the bound as i +
    // 4 keeps it right for buffers shorter than 4 bytes, where size() - 4 would wrap around.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, &from, 4) == 0)
        {
            std::memcpy(bytes.data() + i, &to, 4);
            return;
        }
    ADD_FAILURE() << "no stored " << from;
}

TEST_F(TimeManagerTest, DamagedSettingsAreRepairedOnLoadAndFixedStepsStayBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        // The setters refuse or clamp such values, so the test plants them in the written bytes. A
        // bad step becomes 0.0001 and a good one is kept. The last case joins the smallest step,
        // an infinite maximum and scale 100, which asks for the largest number of fixed steps.
        float fixed, maximum, scale;
        float expectFixed;
    } cases[] = {{nan, 0.25f, 1.0f, 0.0001f},    {0.0f, 0.25f, 1.0f, 0.0001f}, {1e-30f, 0.25f, 1.0f, 0.0001f},
                 {-1.0f, 0.25f, 1.0f, 0.0001f},  {0.02f, nan, 1.0f, 0.02f},    {0.02f, -1.0f, nan, 0.02f},
                 {0.0001f, inf, 100.0f, 0.0001f}};
    // Distinct stored values, found and replaced in the written bytes.
    const float markFixed = 0.0123f, markMaximum = 0.456f, markScale = 7.5f;
    for (const Case& c : cases)
    {
        TimeManager& source = tm();
        source.SetFixedDeltaTime(markFixed);
        source.SetMaximumDeltaTime(markMaximum);
        source.SetTimeScale(markScale);
        EXPECT_TRUE(source.CheckSettings());
        Object* read = WriteAndReadBack(source, nullptr, [&](DynamicArray<UInt8>& bytes) {
            ReplaceStoredFloat(bytes, markFixed, c.fixed);
            ReplaceStoredFloat(bytes, markMaximum, c.maximum);
            ReplaceStoredFloat(bytes, markScale, c.scale);
        });
        ASSERT_NE(read, nullptr);
        TimeManager& loaded = static_cast<TimeManager&>(*read);
        EngineString error;
        // Each case holds at least one bad value, so the check fails until FinishLoad has repaired
        // the settings.
        EXPECT_FALSE(loaded.CheckSettings(&error)) << c.fixed << " " << c.maximum << " " << c.scale;
        loaded.FinishLoad(kFinishLoadFromFile);
        EXPECT_EQ(loaded.GetFixedDeltaTime(), c.expectFixed) << c.fixed;
        EXPECT_GE(loaded.GetMaximumDeltaTime(), loaded.GetFixedDeltaTime()) << c.maximum;
        EXPECT_TRUE(loaded.GetTimeScale() >= 0.0f && loaded.GetTimeScale() <= 100.0f) << c.scale;
        EXPECT_TRUE(std::isfinite(loaded.GetFixedTimeRecord().invDeltaTime));

        // A few frames with a stall: every frame's fixed steps end within the bound.
        loaded.ResetTime();
        for (int frame = 0; frame < 4; ++frame)
        {
            // Frames 0 and 1 ignore the clock after the reset, so the 30 s stall falls on frame 2,
            // the first to measure it.
            g_Now += frame == 2 ? 30.0 : 0.016;
            loaded.Update();
            int steps = 0;
            // The second condition ends the loop at one step over the bound, so a manager that
            // keeps asking for steps fails the test instead of hanging it.
            while (loaded.StepFixedTime() && steps <= loaded.GetMaximumFixedStepsPerFrame())
                ++steps;
            EXPECT_LE(steps, loaded.GetMaximumFixedStepsPerFrame()) << c.fixed << " frame " << frame;
            EXPECT_LE(steps, TimeManager::kFixedStepCap);
            EXPECT_FALSE(loaded.IsInsideFixedStep());
        }
        DestroyUnregistered(read);
    }
}

TEST_F(TimeManagerTest, RealtimeSinceStartupReadsTheClockNow)
{
    // No Update runs here: the value comes straight from the clock, 103.5 - 100. Further down, a
    // zero delta gives an inverse of 1 instead of a division by zero.
    g_Now += 3.5;
    EXPECT_DOUBLE_EQ(tm().GetRealtimeSinceStartup(), 3.5);
    EXPECT_EQ(CalcInvDeltaTime(0.0f), 1.0f);
    EXPECT_EQ(CalcInvDeltaTime(0.5f), 2.0f);
}

} // namespace
