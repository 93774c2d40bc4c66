/*
 * Turns keyed animation curves into cubic polynomials that can be evaluated, integrated once or
 * twice and bounded, and blends gradient colours in integer arithmetic. MinMaxCurve caches a
 * compact pair of curves, with the scalar already multiplied in, for evaluation without a key
 * lookup; the longer polynomial form is built on demand for integrals. Coefficients run from cubic
 * to constant, and the integrate methods overwrite them in place, so a fresh copy is integrated
 * once and then evaluated. Index 0 of a pair is the maximum side, weighted by r, and index 1 the
 * other side, weighted by 1 - r.
 */
#include "Runtime/particles/MinMaxCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
// The cubic of key pair (i, i + 1), t measured from key i.
void SegmentCoefficients(const AnimationCurve& curve, int i, float out[4])
{
    const AnimationCurve::KeyframeType& k0 = curve.GetKey(i);
    const AnimationCurve::KeyframeType& k1 = curve.GetKey(i + 1);
    // Two keys may share a time; the floor keeps the segment length passed on above zero.
    const float dt = std::fmax(1e-4f, k1.time - k0.time);
    CalculateCurveCoefficients(dt, k0.value, k0.outSlope, k1.value, k1.inSlope, out);
}

// Takes the cubic coefficient first: {1, 2, 3, 4} at x = 2 runs 1*2 + 2 = 4, 4*2 + 3 = 11, 11*2 +
// 4 = 26.
float Horner(const float c[4], float x)
{
    return c[3] + x * (c[2] + x * (c[1] + x * c[0]));
}

void Include(std::pair<float, float>& range, float v)
{
    range.first = std::min(range.first, v);
    range.second = std::max(range.second, v);
}

std::pair<float, float> Union(std::pair<float, float> a, std::pair<float, float> b)
{
    return {std::min(a.first, b.first), std::max(a.second, b.second)};
}

// Roots of a x^2 + b x + c in single precision, appended to roots.
int SolveQuadratic(float a, float b, float c, float* roots)
{
    // With almost no square term the formula below would divide by nearly zero, so the equation is
    // solved as a line, and a constant yields no roots.
    if (std::fabs(a) < 1e-5f)
    {
        if (std::fabs(b) > 1e-5f)
        {
            roots[0] = -c / b;
            return 1;
        }
        return 0;
    }
    // A zero discriminant passes the test and yields the same root twice, which does no harm to
    // range searches.
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return 0;
    const float s = std::sqrt(disc);
    roots[0] = (-b + s) / (2.0f * a);
    roots[1] = (-b - s) / (2.0f * a);
    return 2;
}

// Range over [0, length] of x * P(x) with P given after Integrate (c0'..c3'):
// extrema where the derivative 4c0' x^3 + 3c1' x^2 + 2c2' x + c3' is zero.
void IncludeIntegratedSegment(std::pair<float, float>& range, const float c[4], float offset, float length)
{
    // Integrate stores the antiderivative with one factor x taken out, so x is multiplied back
    // here; offset is the integral gathered before this segment.
    auto value = [&](float x) { return offset + x * Horner(c, x); };
    Include(range, value(0.0f));
    Include(range, value(length));
    float roots[3];
    const int n = SolveCubic(4.0f * c[0], 3.0f * c[1], 2.0f * c[2], c[3], roots);
    // Both ends are already included, so only roots strictly inside the segment can widen the
    // range.
    for (int i = 0; i < n; ++i)
        if (roots[i] > 0.0f && roots[i] < length)
            Include(range, value(roots[i]));
}
} // namespace

SInt16 ClampMinMaxState(SInt16 state)
{
    return std::clamp<SInt16>(state, kMMCScalar, kMMCTwoConstants);
}

// Finds one real root in double precision, then divides it out and leaves the rest to
// SolveQuadratic. For x^3 - 6x^2 + 11x - 6, p = -1 and q = 0 give the root 3; the remaining x^2 -
// 3x + 2 gives 2 and 1.
int SolveCubic(float a, float b, float c, float d, float roots[3])
{
    if (std::fabs(a) < 1e-4f)
        return SolveQuadratic(b, c, d, roots);
    // Cardano on the depressed cubic t^3 + p t + q, x = t - B / 3.
    const double A = b / double(a), B = c / double(a), C = d / double(a);
    const double p = B - A * A / 3.0;
    const double q = 2.0 * A * A * A / 27.0 - A * B / 3.0 + C;
    const double disc = q * q / 4.0 + p * p * p / 27.0;
    double r;
    // A negative discriminant means three real roots and implies p < 0, so the square root is
    // real. The clamp keeps rounding from pushing the acos argument outside -1..1.
    if (disc < 0.0)
    {
        const double m = 2.0 * std::sqrt(-p / 3.0);
        const double theta = std::acos(std::clamp(3.0 * q / (p * m), -1.0, 1.0)) / 3.0;
        r = m * std::cos(theta) - A / 3.0;
    }
    else
    {
        const double s = std::sqrt(disc);
        r = std::cbrt(-q / 2.0 + s) + std::cbrt(-q / 2.0 - s) - A / 3.0;
    }
    const float root = float(r);
    roots[0] = root;
    // Synthetic division by (x - root): a, b2 and c2 are the quotient's coefficients, and the
    // remainder is dropped.
    const float b2 = a * root + b;
    const float c2 = root * b2 + c;
    return 1 + SolveQuadratic(a, b2, c2, roots + 1);
}

// Takes the first key's value, then each segment's end value and turning points, because a cubic
// with steep slopes can overshoot both of its keys.
std::pair<float, float> CurveValueRange(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return {0.0f, 0.0f};
    std::pair<float, float> range{curve.GetKey(0).value, curve.GetKey(0).value};
    for (int i = 0; i + 1 < n; ++i)
    {
        float c[4];
        SegmentCoefficients(curve, i, c);
        const float length = curve.GetKey(i + 1).time - curve.GetKey(i).time;
        // Uses the same floor as SegmentCoefficients, so the cubic is evaluated at the length it
        // was built for.
        Include(range, Horner(c, std::fmax(1e-4f, length)));
        // Roots of the derivative 3a t^2 + 2b t + c.
        float roots[2];
        int count = 0;
        if (std::fabs(3.0f * c[0]) < 1e-5f)
        {
            if (std::fabs(2.0f * c[1]) > 1e-5f)
                roots[count++] = -c[2] / (2.0f * c[1]);
        }
        else
            count = SolveQuadratic(3.0f * c[0], 2.0f * c[1], c[2], roots);
        for (int r = 0; r < count; ++r)
            if (roots[r] >= 0.0f && roots[r] < length)
                Include(range, Horner(c, roots[r]));
    }
    return range;
}

// Compact curves.

bool CompactPolynomialCurve::BuildFrom(const AnimationCurve& curve, float scale)
{
    *this = CompactPolynomialCurve();
    // A curve without keys passes every test below and becomes constant zero; a rejected curve
    // also stays at the zeroed defaults.
    const int n = curve.GetKeyCount();
    if (n > 3)
        return false;
    if (n >= 2 && (std::fabs(curve.GetKey(0).time) >= 1e-4f || std::fabs(curve.GetKey(n - 1).time - 1.0f) >= 1e-4f))
        return false;
    // One key means a constant, written to both segments so that the result is the same on either
    // side of split.
    if (n == 1)
        segments[0][3] = segments[1][3] = curve.GetKey(0).value;
    else if (n >= 2)
    {
        SegmentCoefficients(curve, 0, segments[0]);
        if (n == 3)
        {
            SegmentCoefficients(curve, 1, segments[1]);
            // Only three keys need a real split. With two keys it stays at 1, and the first
            // segment covers the whole range.
            split = curve.GetKey(1).time;
        }
        else
            std::copy(segments[0], segments[0] + 4, segments[1]);
    }
    // Scaling the four coefficients scales the whole curve, so evaluation needs no further
    // multiply, but a changed scalar calls for a rebuild.
    for (float* s : {segments[0], segments[1]})
        for (int j = 0; j < 4; ++j)
            s[j] *= scale;
    return true;
}

// The integral of c0 x^3 + c1 x^2 + c2 x + c3 is x times the cubic with c0/4, c1/3, c2/2 and c3.
// The constant therefore stays as it is, and EvaluateIntegrated supplies the factor x.
void CompactPolynomialCurve::Integrate()
{
    for (float* c : {segments[0], segments[1]})
    {
        c[0] /= 4.0f;
        c[1] /= 3.0f;
        c[2] /= 2.0f;
    }
}

// Expects the raw coefficients, not ones already passed through Integrate. Integrating twice gives
// x^2 times the cubic with c0/20, c1/12, c2/6 and c3/2.
void CompactPolynomialCurve::DoubleIntegrate()
{
    CompactPolynomialCurve integrated = *this;
    integrated.Integrate();
    // The first integral at split is the slope with which the double integral enters the second
    // segment, so it is taken from a copy before the coefficients change.
    integralAtSplit = split * Horner(integrated.segments[0], split);
    for (float* c : {segments[0], segments[1]})
    {
        c[0] /= 20.0f;
        c[1] /= 12.0f;
        c[2] /= 6.0f;
        c[3] /= 2.0f;
    }
}

float CompactPolynomialCurve::EvaluateIntegrated(float t) const
{
    const float x0 = std::min(t, split), x1 = std::max(0.0f, t - split);
    return x0 * Horner(segments[0], x0) + x1 * Horner(segments[1], x1);
}

float CompactPolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const float x0 = std::min(t, split), x1 = std::max(0.0f, t - split);
    // The middle term carries the first segment's integral onward through the second. The constant
    // 2 with split 0.5 at t = 0.75 gives 0.25 + 1*0.25 + 0.0625 = 0.5625, which equals
    // 0.5*2*0.75^2.
    return x0 * x0 * Horner(segments[0], x0) + integralAtSplit * x1 + x1 * x1 * Horner(segments[1], x1);
}

std::pair<float, float> CompactPolynomialCurve::GetIntegratedRange() const
{
    // Starts at zero because an integral from 0 has that value at t = 0.
    std::pair<float, float> range{0.0f, 0.0f};
    IncludeIntegratedSegment(range, segments[0], 0.0f, split);
    if (split < 1.0f)
        IncludeIntegratedSegment(range, segments[1], EvaluateIntegrated(split), 1.0f - split);
    return range;
}

std::pair<float, float> CompactPolynomialCurve::GetDoubleIntegratedRange() const
{
    std::pair<float, float> range{0.0f, 0.0f};
    for (int i = 1; i <= 20; ++i)
        Include(range, EvaluateDoubleIntegrated(i * 0.05f));
    return range;
}

// Polynomial curves.

int PolynomialCurve::SegmentCount(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return 1;
    // n keys bound n - 1 cubics, plus a flat lead-in if the first key is not at 0 and a flat tail
    // if the last is not at 1. Keys at 0.2, 0.5 and 1 give 3 - 0 + 0 = 3 segments.
    return n - (curve.GetKey(0).time == 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
}

bool PolynomialCurve::BuildFrom(const AnimationCurve& curve, float scale)
{
    *this = PolynomialCurve();
    // The default single segment ends a little past 1, so rounding in t cannot fall off its end.
    endTime[0] = 1.01f;
    const int n = curve.GetKeyCount();
    if (SegmentCount(curve) > kMaxSegments)
        return false;
    if (n == 1)
        coefficients[0][3] = scale * curve.GetKey(0).value;
    if (n < 2)
        return true;
    int s = 0;
    if (curve.GetKey(0).time != 0.0f)
    {
        // Before the first key the curve holds that key's value, as a segment with only a constant
        // term.
        coefficients[s][3] = curve.GetKey(0).value;
        endTime[s++] = curve.GetKey(0).time;
    }
    for (int i = 0; i + 1 < n; ++i)
    {
        SegmentCoefficients(curve, i, coefficients[s]);
        endTime[s++] = curve.GetKey(i + 1).time;
    }
    if (curve.GetKey(n - 1).time != 1.0f)
    {
        coefficients[s][3] = curve.GetKey(n - 1).value;
        endTime[s++] = 1.01f;
    }
    segmentCount = s;
    // Replaces the end time of the last segment, also when its key sits exactly at 1, for the same
    // margin as above.
    endTime[s - 1] = 1.01f;
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < 4; ++j)
            coefficients[i][j] *= scale;
    return true;
}

// Stores in integralOffset[i] the area under the segments before i. It divides by 2, 3 and 4
// itself, so it has to run while the coefficients are still raw.
void PolynomialCurve::ComputeIntegralOffsets()
{
    integralOffset[0] = 0.0f;
    float start = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
    {
        const float d = endTime[i - 1] - start;
        const float* c = coefficients[i - 1];
        integralOffset[i] =
            integralOffset[i - 1] + d * (c[3] + d * (c[2] / 2.0f + d * (c[1] / 3.0f + d * c[0] / 4.0f)));
        start = endTime[i - 1];
    }
}

void PolynomialCurve::Integrate()
{
    ComputeIntegralOffsets();
    for (int i = 0; i < segmentCount; ++i)
    {
        coefficients[i][0] /= 4.0f;
        coefficients[i][1] /= 3.0f;
        coefficients[i][2] /= 2.0f;
    }
}

void PolynomialCurve::DoubleIntegrate()
{
    ComputeIntegralOffsets();
    for (int i = 0; i < segmentCount; ++i)
    {
        coefficients[i][0] /= 20.0f;
        coefficients[i][1] /= 12.0f;
        coefficients[i][2] /= 6.0f;
        coefficients[i][3] /= 2.0f;
    }
    doubleIntegralOffset[0] = 0.0f;
    float start = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
    {
        const float d = endTime[i - 1] - start;
        // Extends the double integral across the previous segment: its start value, the first
        // integral at its start times the duration, then its own part. This uses the coefficients
        // already divided above, so the loop order matters.
        doubleIntegralOffset[i] =
            doubleIntegralOffset[i - 1] + integralOffset[i - 1] * d + d * d * Horner(coefficients[i - 1], d);
        start = endTime[i - 1];
    }
}

// Returns the first segment ending at or after t and sets x to the time since its start; a t on a
// boundary belongs to the earlier segment. On -1 x is left unset, so test the index before reading
// it.
int PolynomialCurve::FindSegment(float t, float& x) const
{
    float start = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        if (t <= endTime[i])
        {
            x = t - start;
            return i;
        }
        start = endTime[i];
    }
    return -1;
}

float PolynomialCurve::EvaluateIntegral(float t) const
{
    float x;
    const int i = FindSegment(t, x);
    if (i < 0)
        return 1.0f;
    return integralOffset[i] + x * Horner(coefficients[i], x);
}

float PolynomialCurve::EvaluateDoubleIntegral(float t) const
{
    float x;
    const int i = FindSegment(t, x);
    if (i < 0)
        return 1.0f;
    return doubleIntegralOffset[i] + integralOffset[i] * x + x * x * Horner(coefficients[i], x);
}

std::pair<float, float> PolynomialCurve::GetIntegratedRange() const
{
    std::pair<float, float> range{0.0f, 0.0f};
    float start = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        // The last segment ends at 1.01, but the range covers only 0..1, so the end is clipped.
        const float end = std::min(endTime[i], 1.0f);
        if (end > start)
            IncludeIntegratedSegment(range, coefficients[i], integralOffset[i], end - start);
        start = endTime[i];
    }
    return range;
}

std::pair<float, float> PolynomialCurve::GetDoubleIntegratedRange() const
{
    std::pair<float, float> range{0.0f, 0.0f};
    // Samples twenty points, 0.05 to 1.0, instead of solving for the extrema; the value at 0 is
    // the initial zero.
    for (int i = 1; i <= 20; ++i)
        Include(range, EvaluateDoubleIntegral(i * 0.05f));
    return range;
}

// MinMaxCurve.

MinMaxCurve::MinMaxCurve()
{
    // The default curves are constant 1 and constant 0, so a switch to two curves starts as a
    // random value from 0 to the scalar.
    const AnimationCurve::KeyframeType maxKeys[2] = {{0.0f, 1.0f}, {1.0f, 1.0f}};
    const AnimationCurve::KeyframeType minKeys[2] = {{0.0f, 0.0f}, {1.0f, 0.0f}};
    maxCurve.Assign(maxKeys, maxKeys + 2);
    minCurve.Assign(minKeys, minKeys + 2);
}

void MinMaxCurve::SetScalar(float value)
{
    scalar = value;
    BuildCompactCurves();
}

void MinMaxCurve::SetState(SInt16 state)
{
    minMaxState = ClampMinMaxState(state);
    BuildCompactCurves();
}

// Must run again after the scalar, the mode or a curve's keys change, including edits made through
// GetMaxCurve and GetMinCurve, because the compact pair holds copies. Modes with one curve put
// maxCurve on both sides, so r has no effect.
bool MinMaxCurve::BuildCompactCurves()
{
    const bool twoCurves = minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants;
    usesCompactCurves =
        compact[0].BuildFrom(maxCurve, scalar) && compact[1].BuildFrom(twoCurves ? minCurve : maxCurve, scalar);
    return usesCompactCurves;
}

// Evaluates the keyed curves directly when the compact form does not fit, with the same weights: r
// for the maximum, 1 - r for the minimum.
float MinMaxCurve::EvaluateSlow(float t, float r) const
{
    const float high = scalar * maxCurve.EvaluateWithoutCache(t);
    if (minMaxState == kMMCCurve)
        return high;
    return r * high + (1.0f - r) * scalar * minCurve.EvaluateWithoutCache(t);
}

bool MinMaxCurve::CanBuildPolynomials() const
{
    if (PolynomialCurve::SegmentCount(maxCurve) > PolynomialCurve::kMaxSegments)
        return false;
    if (minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants)
        return PolynomialCurve::SegmentCount(minCurve) <= PolynomialCurve::kMaxSegments;
    return true;
}

std::pair<float, float> MinMaxCurve::GetRange() const
{
    std::pair<float, float> range = CurveValueRange(maxCurve);
    if (minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants)
        range = Union(range, CurveValueRange(minCurve));
    range.first *= scalar;
    range.second *= scalar;
    // A negative scalar reverses the bounds: (1, 3) times -2 gives (-2, -6), swapped to (-6, -2).
    if (range.first > range.second)
        std::swap(range.first, range.second);
    return range;
}

std::pair<float, float> MinMaxCurve::GetIntegratedRange() const
{
    if (usesCompactCurves)
    {
        // Integrate overwrites coefficients, so it works on copies; Evaluate still needs the raw
        // ones in compact.
        CompactPolynomialCurve a = compact[0], b = compact[1];
        a.Integrate();
        b.Integrate();
        return Union(a.GetIntegratedRange(), b.GetIntegratedRange());
    }
    const bool twoCurves = minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants;
    PolynomialCurve a, b;
    // Check CanIntegrate first: a curve with too many segments is left as constant zero by
    // BuildFrom, and the result here is not tested.
    a.BuildFrom(maxCurve, scalar);
    b.BuildFrom(twoCurves ? minCurve : maxCurve, scalar);
    a.Integrate();
    b.Integrate();
    // A blend with r in 0..1 lies between the two sides, so the union of their ranges bounds it.
    return Union(a.GetIntegratedRange(), b.GetIntegratedRange());
}

std::pair<float, float> MinMaxCurve::GetDoubleIntegratedRange() const
{
    if (usesCompactCurves)
    {
        CompactPolynomialCurve a = compact[0], b = compact[1];
        a.DoubleIntegrate();
        b.DoubleIntegrate();
        return Union(a.GetDoubleIntegratedRange(), b.GetDoubleIntegratedRange());
    }
    const bool twoCurves = minMaxState == kMMCTwoCurves || minMaxState == kMMCTwoConstants;
    PolynomialCurve a, b;
    a.BuildFrom(maxCurve, scalar);
    b.BuildFrom(twoCurves ? minCurve : maxCurve, scalar);
    a.DoubleIntegrate();
    b.DoubleIntegrate();
    return Union(a.GetDoubleIntegratedRange(), b.GetDoubleIntegratedRange());
}

bool MinMaxCurve::CanIntegrate() const
{
    return minMaxState == kMMCScalar || minMaxState == kMMCTwoConstants || usesCompactCurves || CanBuildPolynomials();
}

// Picks the cheapest exact form for the curve. Call it again after the curve changes, since the
// results are copies, and only for curves that pass CanIntegrate.
void IntegratedMinMaxCurve::Prepare(const MinMaxCurve& curve, bool doubleIntegral)
{
    const SInt16 state = curve.GetState();
    // Constants integrate exactly from the values the stepped path uses.
    if (state == kMMCScalar || state == kMMCTwoConstants)
    {
        kind = kConstant;
        const float s = curve.GetScalar();
        constants[0] = state == kMMCScalar ? s : s * MinMaxCurve::FirstKeyValue(curve.maxCurve);
        constants[1] = state == kMMCScalar ? s : s * MinMaxCurve::FirstKeyValue(curve.minCurve);
        return;
    }
    if (curve.UsesCompactCurves())
    {
        kind = kCompact;
        for (int k = 0; k < 2; ++k)
        {
            // Both integrals start from the raw coefficients, hence two copies. Without
            // doubleIntegral the second stays raw, and DoubleIntegral must not be used for this
            // kind.
            compact[k] = compactTwice[k] = curve.compact[k];
            compact[k].Integrate();
            if (doubleIntegral)
                compactTwice[k].DoubleIntegrate();
        }
        return;
    }
    kind = kPolynomial;
    const AnimationCurve* sides[2] = {&curve.maxCurve, state == kMMCTwoCurves ? &curve.minCurve : &curve.maxCurve};
    for (int k = 0; k < 2; ++k)
    {
        polynomial[k].BuildFrom(*sides[k], curve.GetScalar());
        polynomialTwice[k] = polynomial[k];
        polynomial[k].Integrate();
        if (doubleIntegral)
            polynomialTwice[k].DoubleIntegrate();
    }
}

float IntegratedMinMaxCurve::Integral(float t, float r) const
{
    switch (kind)
    {
    // With constants 4 and 2, r = 0.25 and t = 0.5 this is (0.75*2 + 0.25*4) * 0.5 = 1.25.
    case kConstant: return ((1.0f - r) * constants[1] + r * constants[0]) * t;
    case kCompact: return (1.0f - r) * compact[1].EvaluateIntegrated(t) + r * compact[0].EvaluateIntegrated(t);
    default: return (1.0f - r) * polynomial[1].EvaluateIntegral(t) + r * polynomial[0].EvaluateIntegral(t);
    }
}

float IntegratedMinMaxCurve::DoubleIntegral(float t, float r) const
{
    switch (kind)
    {
    case kConstant: return ((1.0f - r) * constants[1] + r * constants[0]) * (0.5f * t * t);
    case kCompact:
        return (1.0f - r) * compactTwice[1].EvaluateDoubleIntegrated(t) +
               r * compactTwice[0].EvaluateDoubleIntegrated(t);
    default:
        return (1.0f - r) * polynomialTwice[1].EvaluateDoubleIntegral(t) +
               r * polynomialTwice[0].EvaluateDoubleIntegral(t);
    }
}

// Gradients.

ColorRGBA32 BlendColor8(ColorRGBA32 a, ColorRGBA32 b, int factor)
{
    // Factor 256 gives exactly b, while 255 falls just short: from 0 to 255 it yields 254.
    auto mix = [factor](int x, int y) { return UInt8(x + (((y - x) * factor) >> 8)); };
    return ColorRGBA32(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a));
}

namespace
{
// Index j of the first key from 1 on at or after t, and the 8-bit weight.
int FindGradientKey(const UInt16* times, int count, UInt32 time, int& weight)
{
    const UInt32 t = std::clamp<UInt32>(time, times[0], times[count - 1]);
    int j = 1;
    while (j < count - 1 && times[j] < t)
        ++j;
    // Keys with equal times would divide by zero without the minimum of 1. The product below fits
    // 32 bits, as 65535 * 65536 is under 2^32. With keys at 0 and 32768, time 8192 gives 16384, so
    // the weight is 64.
    const UInt32 span = std::max<UInt32>(1u, UInt32(times[j]) - times[j - 1]);
    const UInt32 f = ((t - times[j - 1]) * 65536u) / span;
    weight = int(f >> 8);
    return j;
}
} // namespace

ColorRGBA32 EvaluateParticleGradient(const Gradient& gradient, UInt16 time)
{
    ColorRGBA32 result(255, 255, 255, 255);
    const int colorCount = std::min<int>(gradient.m_NumColorKeys, Gradient::kMaxKeys);
    const int alphaCount = std::min<int>(gradient.m_NumAlphaKeys, Gradient::kMaxKeys);
    int w;
    // Colour needs two keys to interpolate; with fewer it stays white.
    if (colorCount >= 2)
    {
        const int j = FindGradientKey(gradient.m_ColorTimes, colorCount, time, w);
        result = BlendColor8(gradient.m_Keys[j - 1], gradient.m_Keys[j], w);
    }
    // Alpha has its own key times but shares the m_Keys array, so it is looked up separately and
    // replaces the alpha that came along with the colour blend.
    if (alphaCount >= 2)
    {
        const int j = FindGradientKey(gradient.m_AlphaTimes, alphaCount, time, w);
        const int a = gradient.m_Keys[j - 1].a, b = gradient.m_Keys[j].a;
        result.a = UInt8(a + (((b - a) * w) >> 8));
    }
    return result;
}

// Both gradients are evaluated at the same time first and then mixed, factor 0 giving the minimum
// gradient.
ColorRGBA32 EvaluateRandomGradient(const MinMaxGradient& gradient, UInt16 time, int factor)
{
    return BlendColor8(EvaluateParticleGradient(gradient.minGradient, time),
                       EvaluateParticleGradient(gradient.maxGradient, time), factor);
}
