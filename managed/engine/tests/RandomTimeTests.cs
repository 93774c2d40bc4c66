using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Random = KavraEngine.Random;

[TestFixture]
public class RandomTests
{
    const uint Multiplier = 1812433253u;

    // The seed getter reads the first state word, which each draw shifts out.
    [Test]
    public void SeedingFillsTheStateWordsInOrder()
    {
        Random.seed = 0;
        var words = new int[4];
        for (int i = 0; i < 4; ++i)
        {
            words[i] = Random.seed;
            float unused = Random.value;
        }
        CollectionAssert.AreEqual(new[] { 0, 1, 1812433254, 1900727103 }, words);

        Random.seed = 42;
        Assert.AreEqual(42, Random.seed);
        float draw = Random.value;
        Assert.AreEqual(unchecked((int)(42u * Multiplier + 1u)), Random.seed);
    }

    // How many draws each call takes, seen through the seed getter.
    static int DrawsTakenBy(Action call)
    {
        Random.seed = 1234;
        call();
        int after = Random.seed;
        Random.seed = 1234;
        for (int draws = 0; draws < 8; ++draws)
        {
            if (Random.seed == after)
                return draws;
            float unused = Random.value;
        }
        return -1;
    }

    [Test]
    public void EachCallTakesAFixedNumberOfDraws()
    {
        var cases = new[] {
            new { name = "value", draws = 1, call = (Action)(() => { float v = Random.value; }) },
            new { name = "Range(5f,5f)", draws = 1, call = (Action)(() => Assert.AreEqual(5f, Random.Range(5f, 5f))) },
            new { name = "Range(5,5)", draws = 0, call = (Action)(() => Assert.AreEqual(5, Random.Range(5, 5))) },
            new { name = "Range(0,3)", draws = 1, call = (Action)(() => Assert.That(Random.Range(0, 3), Is.InRange(0, 2))) },
            new { name = "insideUnitSphere", draws = 3, call = (Action)(() => { Vector3 v = Random.insideUnitSphere; }) },
            new { name = "insideUnitCircle", draws = 2, call = (Action)(() => { Vector2 v = Random.insideUnitCircle; }) },
            new { name = "onUnitSphere", draws = 2, call = (Action)(() => { Vector3 v = Random.onUnitSphere; }) },
            new { name = "rotation", draws = 4, call = (Action)(() => { Quaternion q = Random.rotation; }) },
            new { name = "rotationUniform", draws = 3, call = (Action)(() => { Quaternion q = Random.rotationUniform; }) },
        };
        foreach (var c in cases)
            Assert.AreEqual(c.draws, DrawsTakenBy(c.call), c.name);
    }

    [Test]
    public void IntegerRangesLeaveOutTheUpperEnd()
    {
        Random.seed = 99;
        bool sawOne = false, sawTen = false;
        for (int i = 0; i < 2000; ++i)
        {
            Assert.AreEqual(5, Random.Range(5, 6));
            int down = Random.Range(10, 0);
            Assert.That(down, Is.InRange(1, 10));
            sawOne |= down == 1;
            sawTen |= down == 10;
            Assert.That(Random.Range(-3, 3), Is.InRange(-3, 2));
        }
        Assert.IsTrue(sawOne && sawTen, "both ends of Range(10, 0) come up");
        // The span is taken as unsigned, so the widest range cannot overflow.
        for (int i = 0; i < 100; ++i)
            Assert.That(Random.Range(int.MinValue, int.MaxValue), Is.LessThan(int.MaxValue));
    }

    // A draw whose low 23 bits are zero is the float 0: value is 0 and
    // Range(min, max) is exactly max.
    [Test]
    public void FloatDrawsReachBothEnds()
    {
        const int zeroDrawSeed = 3351175;
        Random.seed = zeroDrawSeed;
        Assert.AreEqual(0f, Random.value);
        Random.seed = zeroDrawSeed;
        Assert.AreEqual(1f, Random.Range(0f, 1f));
        Random.seed = zeroDrawSeed;
        Assert.AreEqual(-2f, Random.Range(7f, -2f));
    }

    [Test]
    public void GeometricDrawsStayOnTheirShapes()
    {
        Random.seed = 5;
        for (int i = 0; i < 500; ++i)
        {
            Assert.That(Random.insideUnitSphere.magnitude, Is.LessThanOrEqualTo(1.0001f));
            Assert.That(Random.insideUnitCircle.magnitude, Is.LessThanOrEqualTo(1.0001f));
            Assert.AreEqual(1f, Random.onUnitSphere.magnitude, 1e-4f);
            foreach (Quaternion q in new[] { Random.rotation, Random.rotationUniform })
            {
                Assert.AreEqual(1f, Mathf.Sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1e-4f);
                Assert.That(q.w, Is.GreaterThanOrEqualTo(0f));
            }
        }
    }

    [Test]
    public void ASeedRepeatsItsSequence()
    {
        Func<string> run = () => Random.Range(0f, 10f) + " " + Random.Range(-5, 5) + " " + Random.insideUnitSphere.ToString("R") +
                                 " " + Random.rotation.ToString("R");
        Random.seed = 77;
        string first = run();
        Random.seed = 77;
        Assert.AreEqual(first, run());
    }
}

[TestFixture]
public class TimeTests
{
    float scale, step, maximum;

    [SetUp]
    public void Keep()
    {
        scale = Time.timeScale;
        step = Time.fixedDeltaTime;
        maximum = Time.maximumDeltaTime;
    }

    [TearDown]
    public void Restore()
    {
        TestLog.End();
        Time.timeScale = scale;
        Time.fixedDeltaTime = step;
        Time.maximumDeltaTime = maximum;
        Time.captureFramerate = 0;
    }

    [Test]
    public void TimeScaleOutsideZeroToHundredIsLoggedAndIgnored()
    {
        Time.timeScale = 0.5f;
        TestLog.Begin();
        foreach (float bad in new[] { 101f, 150f, -1f, float.NaN })
            Time.timeScale = bad;
        TestLog.End();
        Assert.AreEqual(0.5f, Time.timeScale);
        Assert.AreEqual(4, TestLog.Messages().Length);
        foreach (string message in TestLog.Messages())
            Assert.AreEqual("Time.timeScale is out of range. Needs to be between 0 and 100.", message);
        CollectionAssert.AreEqual(new[] { 1, 1, 1, 1 }, TestLog.Modes());

        foreach (float good in new[] { 0f, 100f })
        {
            Time.timeScale = good;
            Assert.AreEqual(good, Time.timeScale);
        }
    }

    [Test]
    public void StepsAreClamped()
    {
        var cases = new[] { new { set = 0f, get = 0.0001f }, new { set = 50f, get = 10f }, new { set = float.NaN, get = 10f },
                            new { set = 0.02f, get = 0.02f } };
        foreach (var c in cases)
        {
            Time.fixedDeltaTime = c.set;
            Assert.AreEqual(c.get, Time.fixedDeltaTime, 1e-7f, "fixedDeltaTime " + c.set);
            Assert.That(Time.maximumDeltaTime, Is.GreaterThanOrEqualTo(Time.fixedDeltaTime));
        }
        Time.fixedDeltaTime = 0.1f;
        Time.maximumDeltaTime = 0.05f;
        Assert.AreEqual(0.1f, Time.maximumDeltaTime);
        Time.maximumDeltaTime = 0.5f;
        Assert.AreEqual(0.5f, Time.maximumDeltaTime);

        Time.captureFramerate = -7;
        Assert.AreEqual(-7, Time.captureFramerate);
    }

    [Test]
    public void ClocksAdvanceWithFrames()
    {
        int frames = Time.frameCount;
        float real = Time.realtimeSinceStartup;
        TestHost.RunFrames(2);
        Assert.AreEqual(frames + 2, Time.frameCount);
        Assert.That(Time.realtimeSinceStartup, Is.GreaterThanOrEqualTo(real));
        Assert.That(Time.unscaledTime, Is.GreaterThanOrEqualTo(Time.unscaledDeltaTime));
        Assert.That(Time.timeSinceLevelLoad, Is.LessThanOrEqualTo(Time.time + 1e-3f));
    }
}
