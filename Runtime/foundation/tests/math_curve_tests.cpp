/*
 * Compares curve evaluation with an independently computed cubic. Oracle picks the key segment for
 * a time and Hermite evaluates it, and the result is checked against Evaluate, which wraps times
 * outside the keys, and EvaluateClamped, which holds the end values. Further tests cover adding
 * and removing keys, segment search, copying, the field layout on transfer, and damaged input. An
 * evaluation can leave a cached segment in the curve, so code that writes to a key in place must
 * call InvalidateCache before evaluating again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/foundation/math/AnimationCurve.h"
#include "Runtime/foundation/tests/math_transfer_fake.h"

namespace
{
// Sets both slopes explicitly, because a key built from time and value alone has zero slopes. The
// argument order is time, value, incoming slope, outgoing slope.
Keyframe Key(float time, float value, float inSlope, float outSlope)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

AnimationCurve MakeCurve(const std::vector<Keyframe>& keys)
{
    AnimationCurve c;
    c.Assign(keys.data(), keys.data() + keys.size());
    return c;
}

// Cubic Hermite in basis form, independent of the coefficient form under test.
float Hermite(const Keyframe& k0, const Keyframe& k1, float t)
{
    // The floor on dt has to match the curve's own, or keys closer than 1e-4 would be judged by a
    // different formula.
    float dt = std::fmax(1e-4f, k1.time - k0.time);
    float s = (t - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    // Slopes are per unit of time, so they are scaled by dt to fit the normalised s. At s = 0 the
    // sum is k0.value and at s = 1 it is k1.value. A segment uses the outgoing slope of its first
    // key and the incoming slope of its second.
    return (2 * s3 - 3 * s2 + 1) * k0.value + (s3 - 2 * s2 + s) * dt * k0.outSlope + (-2 * s3 + 3 * s2) * k1.value +
           (s3 - s2) * dt * k1.inSlope;
}

// Needs at least two sorted keys and a time within them, since it extrapolates rather than clamps.
// With kKeys and t = 3, the loop passes the key at 2, stops at the key at 4 and uses the segment 2
// to 4. A time equal to an inner key stays in the earlier segment.
float Oracle(const std::vector<Keyframe>& keys, float t)
{
    size_t i = 0;
    while (i + 2 < keys.size() && t > keys[i + 1].time)
        ++i;
    return Hermite(keys[i], keys[i + 1], t);
}

// The spans differ (1, 2 and 0.5) and so do the slopes on the two sides of inner keys, so mixing
// up segments or slopes changes the result. The last outgoing slope of -3 belongs to no segment
// and must not affect clamped results.
const std::vector<Keyframe> kKeys = {
    Key(1, 0, 0, 1),
    Key(2, 3, -2, 0.5f),
    Key(4, -1, 2, 0),
    Key(4.5f, 2, 0, -3),
};
} // namespace

TEST(MathAnimationCurve, EvaluateFollowsTheCubicInsideTheKeys)
{
    AnimationCurve curve = MakeCurve(kKeys);
    // The step is 1/16, which a float holds exactly, so the loop lands on every key time and on
    // 4.5 itself.
    for (float t = 1.0f; t <= 4.5f; t += 0.0625f)
    {
        EXPECT_NEAR(Oracle(kKeys, t), curve.Evaluate(t), 1e-4f) << t;
        EXPECT_NEAR(Oracle(kKeys, t), curve.EvaluateClamped(t), 1e-4f) << t;
    }
    // Backwards and jumping, so the cache moves both ways and misses.
    const float jumps[] = {4.4f, 1.1f, 3.0f, 1.9f, 4.49f, 2.0f, 1.0f, 4.5f, 2.2f};
    for (float t : jumps)
        EXPECT_NEAR(Oracle(kKeys, t), curve.Evaluate(t), 1e-4f) << t;

    // Keys closer than 1e-4 use dt = 1e-4.
    std::vector<Keyframe> close = {Key(0, 0, 0, 0), Key(5e-5f, 1, 0, 0)};
    AnimationCurve closeCurve = MakeCurve(close);
    // With dt raised to 1e-4, s is 0.25 and not 0.5, so the expected value is 3 * 0.0625 - 2 *
    // 0.015625 = 0.15625.
    EXPECT_NEAR(Hermite(close[0], close[1], 2.5e-5f), closeCurve.Evaluate(2.5e-5f), 1e-5f);
}

TEST(MathAnimationCurve, WrapModesOutsideTheKeys)
{
    // Keys span [1, 4.5]: length 3.5.
    struct Case
    {
        int pre, post;
        float t, mapped;
    };
    // Looping at t = 0 is 1 before the start, so it counts back from the end: 4.5 - 1 = 3.5.
    // Ping-pong has a period of 7: t = 9.5 is 8.5 past the start, which leaves 1.5 after one
    // period and maps to 2.5, while t = 6.5 is 5.5 past the start and folds back to 7 - 5.5 = 1.5,
    // also 2.5.
    const Case cases[] = {
        {kCurveWrapClampForever, kCurveWrapClampForever, -5.0f, 1.0f},
        {kCurveWrapClampForever, kCurveWrapClampForever, 9.0f, 4.5f},
        {kCurveWrapLoop, kCurveWrapClampForever, 0.0f, 3.5f},
        {kCurveWrapLoop, kCurveWrapClampForever, -6.0f, 1.0f},
        {kCurveWrapClampForever, kCurveWrapLoop, 5.0f, 1.5f},
        {kCurveWrapClampForever, kCurveWrapLoop, 8.5f, 1.5f},
        {kCurveWrapClampForever, kCurveWrapLoop, 12.0f, 1.5f},
        {kCurveWrapPingPong, kCurveWrapClampForever, 0.0f, 2.0f},
        {kCurveWrapPingPong, kCurveWrapClampForever, -3.0f, 4.0f},
        {kCurveWrapClampForever, kCurveWrapPingPong, 5.0f, 4.0f},
        {kCurveWrapClampForever, kCurveWrapPingPong, 8.0f, 1.0f},
        {kCurveWrapClampForever, kCurveWrapPingPong, 6.5f, 2.5f},
        {kCurveWrapClampForever, kCurveWrapPingPong, 9.5f, 2.5f},
        {kCurveWrapPingPong, kCurveWrapLoop, 5.25f, 1.75f},
        {kCurveWrapLoop, kCurveWrapPingPong, 5.25f, 3.75f},
        // Other modes (0 default, 1 once) clamp.
        {1, 0, -2.0f, 1.0f},
        {1, 0, 7.0f, 4.5f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve(kKeys);
        curve.SetPreInfinity(c.pre);
        curve.SetPostInfinity(c.post);
        EXPECT_NEAR(Oracle(kKeys, c.mapped), curve.Evaluate(c.t), 1e-4f)
            << "pre " << c.pre << " post " << c.post << " t " << c.t;
        // EvaluateClamped must ignore the wrap modes. Each t in the table lies outside the keys,
        // so the expected value is that of the nearer end.
        EXPECT_NEAR(Oracle(kKeys, c.t < 1 ? 1.0f : 4.5f), curve.EvaluateClamped(c.t), 1e-5f);
    }
}

TEST(MathAnimationCurve, WrapModeStorage)
{
    struct Case
    {
        int mode, stored, readBack;
    };
    // The stored numbering differs from the public one: 2 is kept as 1 and 4 as 0. The other modes
    // listed are kept as 2 and read back as 8, so 0 and 1 do not survive a round trip.
    const Case cases[] = {{2, 1, 2}, {4, 0, 4}, {8, 2, 8}, {0, 2, 8}, {1, 2, 8}, {-7, 2, 8}};
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        curve.SetPreInfinity(c.mode);
        curve.SetPostInfinity(c.mode);
        EXPECT_EQ(c.stored, curve.GetPreInfinityInternal());
        EXPECT_EQ(c.stored, curve.GetPostInfinityInternal());
        EXPECT_EQ(c.readBack, curve.GetPreInfinity());
        EXPECT_EQ(c.readBack, curve.GetPostInfinity());
    }
    AnimationCurve fresh;
    EXPECT_EQ(2, fresh.GetPreInfinityInternal());
    EXPECT_EQ(2, fresh.GetPostInfinityInternal());
    EXPECT_EQ(0, fresh.GetKeyCount());
}

TEST(MathAnimationCurve, InfiniteSlopeHoldsTheEarlierValue)
{
    const float inf = kInfinity;
    // An infinite slope on either side of a segment makes it a step: here once as the outgoing
    // slope of the first key, once as the incoming slope of the second.
    AnimationCurve out = MakeCurve({Key(0, 2, 0, inf), Key(1, 5, 0, 0), Key(2, 0, 0, 0)});
    AnimationCurve in = MakeCurve({Key(0, 2, 0, 0), Key(1, 5, inf, 0)});
    // The last time is that of the second key, yet the result is still 2 and not 5, because a
    // key's time counts as part of the segment that ends there.
    for (float t : {0.0f, 0.3f, 0.99f, 1.0f})
    {
        EXPECT_EQ(2.0f, out.Evaluate(t)) << t;
        EXPECT_EQ(2.0f, in.Evaluate(t)) << t;
    }
    // The step is confined to its own segment; the next one is an ordinary cubic, halfway from 5
    // to 0.
    EXPECT_NEAR(Hermite(Key(1, 5, 0, 0), Key(2, 0, 0, 0), 1.5f), out.Evaluate(1.5f), 1e-5f);

    // Per component for vector curves.
    KeyframeTpl<Vector3f> k0(0, Vector3f(0, 0, 0)), k1(1, Vector3f(1, 1, 1));
    // Just x has an infinite slope, so x holds 0 while y and z follow the flat-ended cubic to 0.5.
    k0.outSlope = Vector3f(inf, 0, 0);
    AnimationCurveVec3 v;
    v.AddKey(k0);
    v.AddKey(k1);
    Vector3f r = v.Evaluate(0.5f);
    EXPECT_EQ(0.0f, r.x);
    EXPECT_FLOAT_EQ(0.5f, r.y);
    EXPECT_FLOAT_EQ(0.5f, r.z);
}

TEST(MathAnimationCurve, FewKeys)
{
    AnimationCurve empty;
    EXPECT_EQ(0.0f, empty.Evaluate(3));
    EXPECT_EQ(0.0f, empty.EvaluateClamped(3));
    // The range of an empty curve is inverted, with first above second, so no time falls inside
    // it.
    std::pair<float, float> range = empty.GetRange();
    EXPECT_EQ(kInfinity, range.first);
    EXPECT_EQ(-kInfinity, range.second);

    AnimationCurve one = MakeCurve({Key(2, 7, 1, 1)});
    EXPECT_EQ(7.0f, one.Evaluate(-100));
    EXPECT_EQ(7.0f, one.EvaluateClamped(100));
    EXPECT_EQ(std::make_pair(2.0f, 2.0f), one.GetRange());

    AnimationCurveQuat quat;
    // An empty quaternion curve gives all zeros, which is not the identity rotation.
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), quat.EvaluateClamped(1));
}

TEST(MathAnimationCurve, AddAndRemoveKeys)
{
    AnimationCurve curve;
    // AddKey returns the index at which the key was inserted in time order, or -1 if that time is
    // taken, in which case the old key stays. The calls leave the times 1, 1.5, 2, 3, so index 2
    // holds the value 20 and not 99.
    EXPECT_EQ(0, curve.AddKey(Keyframe(2, 20)));
    EXPECT_EQ(0, curve.AddKey(Keyframe(1, 10)));
    EXPECT_EQ(2, curve.AddKey(Keyframe(3, 30)));
    EXPECT_EQ(1, curve.AddKey(Keyframe(1.5f, 15)));
    EXPECT_EQ(-1, curve.AddKey(Keyframe(2, 99)));
    ASSERT_EQ(4, curve.GetKeyCount());
    EXPECT_EQ(20.0f, curve.GetKey(2).value);
    EXPECT_EQ(0.0f, curve.GetKey(2).inSlope);
    EXPECT_EQ(0.0f, curve.GetKey(2).outSlope);
    EXPECT_EQ(std::make_pair(1.0f, 3.0f), curve.GetRange());

    // A cached segment must not survive a key change.
    EXPECT_FLOAT_EQ(15.0f, curve.Evaluate(1.5f));
    EXPECT_FLOAT_EQ(10.0f, curve.Evaluate(1.0f));
    curve.GetKey(0).value = 12;
    // GetKey hands out a reference, so the curve cannot notice the write above; without this call
    // the next evaluation could use the cached segment.
    curve.InvalidateCache();
    EXPECT_FLOAT_EQ(12.0f, curve.Evaluate(1.0f));
    // The range is half open and the return value is the number of keys left: indices 1 and 2 go,
    // and the keys at 1 and 3 remain. Removing keys also resets the cache, without a separate
    // call.
    EXPECT_EQ(2, curve.RemoveKeys(1, 3));
    EXPECT_EQ(3.0f, curve.GetKey(1).time);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), curve.GetEvaluationCache().time);
    EXPECT_EQ(0, curve.GetEvaluationCache().index);
    // The remaining keys are 12 at time 1 and 30 at time 3 with zero slopes, so the midpoint is
    // 21.
    EXPECT_NEAR(21.0f, curve.Evaluate(2.0f), 1e-5f);
    EXPECT_EQ(2, curve.RemoveKeys(5, 9));
    EXPECT_EQ(0, curve.RemoveKeys(0, 100));
}

TEST(MathAnimationCurve, FindIndex)
{
    std::vector<Keyframe> keys;
    for (int i = 0; i < 8; ++i)
        keys.push_back(Keyframe((float)i, 0));
    AnimationCurve curve = MakeCurve(keys);

    struct Case
    {
        float t;
        int expected;
    };
    // The first and last key times give -1, as do times beyond them. A time equal to an inner key
    // gives the segment ending there, so 1 yields 0.
    const Case cases[] = {{-1, -1}, {0, -1}, {0.5f, 0}, {1, 0}, {1.5f, 1}, {6.9f, 6}, {7, -1}, {8, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, curve.FindIndex(c.t)) << c.t;
    EXPECT_EQ(-1, MakeCurve({Keyframe(0, 0)}).FindIndex(0.5f));

    // The cached form answers a segment holding t from any starting index.
    for (int start = -2; start < 10; ++start)
        for (float t = -1.0f; t <= 8.0f; t += 0.25f)
        {
            int cached = start;
            // This form takes the index by reference, uses it as a starting guess and writes the
            // answer back. It does not return -1: times outside the keys give an end segment, and
            // eight keys make segments 0 to 6.
            int i = curve.FindIndex(cached, t);
            ASSERT_EQ(i, cached);
            ASSERT_GE(i, 0);
            ASSERT_LE(i, 6);
            float clamped = Clamp(t, 0.0f, 7.0f);
            // Both bounds are inclusive because a time equal to a key may be answered by either
            // neighbouring segment, depending on the start.
            EXPECT_LE(keys[i].time, clamped) << start << " " << t;
            EXPECT_GE(keys[i + 1].time, clamped) << start << " " << t;
        }
}

TEST(MathAnimationCurve, VectorAndQuaternionCurvesEvaluatePerComponent)
{
    KeyframeTpl<Vector3f> a(0, Vector3f(0, 10, -1)), b(2, Vector3f(4, 10, 1));
    a.outSlope = Vector3f(1, 0, 0);
    b.inSlope = Vector3f(3, 0, 2);
    AnimationCurveVec3 v;
    // Added in reverse order on purpose: AddKey must put the key at time 0 first.
    v.AddKey(b);
    v.AddKey(a);
    Vector3f r = v.EvaluateClamped(0.5f);
    EXPECT_NEAR(Hermite(Key(0, 0, 0, 1), Key(2, 4, 3, 0), 0.5f), r.x, 1e-5f);
    EXPECT_NEAR(10.0f, r.y, 1e-5f);
    EXPECT_NEAR(Hermite(Key(0, -1, 0, 0), Key(2, 1, 2, 0), 0.5f), r.z, 1e-5f);
    EXPECT_EQ(Vector3f(4, 10, 1), v.EvaluateClamped(5.0f));

    AnimationCurveQuat q;
    q.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    q.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(1, 0, 0, 0)));
    // Components are interpolated separately and not normalised, so the midpoint is (0.5, 0, 0,
    // 0.5), whose length is about 0.71.
    Quaternionf mid = q.EvaluateClamped(0.5f);
    EXPECT_FLOAT_EQ(0.5f, mid.x);
    EXPECT_FLOAT_EQ(0.5f, mid.w);
    EXPECT_EQ(Quaternionf(1, 0, 0, 0), q.EvaluateClamped(3.0f));
}

TEST(MathAnimationCurve, CopiesAreIndependent)
{
    AnimationCurve a = MakeCurve(kKeys);
    a.SetPostInfinity(kCurveWrapLoop);
    // Evaluating before the copy gives the cache a chance to be filled, so the index comparison
    // below covers copied cache state.
    a.Evaluate(2.5f);
    AnimationCurve b = a;
    EXPECT_EQ(a.GetEvaluationCache().index, b.GetEvaluationCache().index);
    b.GetKey(0).value = 100;
    b.InvalidateCache();
    EXPECT_EQ(0.0f, a.GetKey(0).value);
    EXPECT_EQ(1, b.GetPostInfinityInternal());
    EXPECT_NEAR(Oracle(kKeys, 2.5f), a.Evaluate(2.5f), 1e-5f);
}

TEST(MathAnimationCurve, TransferLayout)
{
    AnimationCurve curve = MakeCurve({Key(0, 1, 2, 3)});
    curve.Evaluate(0.0f);
    RecordingTransfer writer;
    curve.Transfer(writer);
    EXPECT_EQ(2, writer.version);
    std::vector<std::string> paths;
    for (const RecordingTransfer::Field& f : writer.fields)
        paths.push_back(f.path + ":" + f.type);
    // Order matters as well as names and types, since the list is compared element by element.
    const std::vector<std::string> expected = {
        "m_Curve:vector",           "m_Curve.data:Keyframe",      "m_Curve.data.time:float",
        "m_Curve.data.value:float", "m_Curve.data.inSlope:float", "m_Curve.data.outSlope:float",
        "m_PreInfinity:int",        "m_PostInfinity:int",
    };
    EXPECT_EQ(expected, paths);
    EXPECT_EQ(0x1u, writer.Find("m_Curve")->flags);
    EXPECT_EQ(0x1u, writer.Find("m_PostInfinity")->flags);

    RecordingTransfer v3;
    AnimationCurveVec3 vc;
    vc.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(1, 2, 3)));
    vc.Transfer(v3);
    ASSERT_NE(nullptr, v3.Find("m_Curve.data.value.z"));
    EXPECT_EQ("Vector3f", v3.Find("m_Curve.data.inSlope")->type);
    EXPECT_EQ(0x200000u, v3.Find("m_Curve.data.inSlope")->flags);

    // Reading a bad wrap value keeps it stored but reads back as clamp.
    RecordingTransfer reader;
    reader.reading = true;
    // While reading, the fake supplies overrideValue for the field with this name.
    reader.overrideName = "m_PreInfinity";
    reader.overrideValue = 77;
    curve.Transfer(reader);
    EXPECT_EQ(8, curve.GetPreInfinity());
    // Reading replaces the keys, so the cache must be reset just as after RemoveKeys.
    EXPECT_EQ(kInfinity, curve.GetEvaluationCache().time);
}

TEST(MathAnimationCurve, NonFiniteTimesAndCorruptKeysDoNotCrash)
{
    AnimationCurve clamped = MakeCurve(kKeys);
    EXPECT_EQ(kKeys.back().value, clamped.Evaluate(kInfinity));
    EXPECT_EQ(kKeys.front().value, clamped.Evaluate(-kInfinity));
    EXPECT_TRUE(std::isnan(clamped.Evaluate(std::numeric_limits<float>::quiet_NaN())));

    AnimationCurve looped = MakeCurve(kKeys);
    looped.SetPostInfinity(kCurveWrapLoop);
    // The results are not checked; the point is that wrapping an infinite or huge time returns at
    // all.
    looped.Evaluate(kInfinity);
    looped.Evaluate(1e30f);

    // Unsorted and repeated times, as a damaged file could hold.
    AnimationCurve bad = MakeCurve({Key(3, 1, 0, 0), Key(1, 2, 0, 0), Key(1, 3, 0, 0), Key(2, 4, 0, 0)});
    bad.SetPreInfinity(kCurveWrapPingPong);
    for (float t = -2.0f; t < 6.0f; t += 0.5f)
    {
        bad.Evaluate(t);
        bad.EvaluateClamped(t);
        EXPECT_GE(bad.FindIndex(t), -1);
    }
    // The keys span a length of zero, so looping must not turn a division by that length into a
    // NaN or infinite result.
    AnimationCurve sameTime = MakeCurve({Key(1, 2, 0, 0), Key(1, 3, 0, 0)});
    sameTime.SetPostInfinity(kCurveWrapLoop);
    EXPECT_TRUE(std::isfinite(sameTime.Evaluate(5.0f)));
}
