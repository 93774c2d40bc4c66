#pragma once
// Curves and gradients of particle system values: a MinMaxCurve is a
// constant, a curve, or a random value between two curves or two constants,
// times a scalar; simple curves are also kept as two cubic segments that
// evaluate without a key search. PolynomialCurve (up to eight segments)
// integrates analytically for bounds and closed-form simulation.
#include <utility>

#include "Runtime/foundation/math/AnimationCurve.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Gradient.h"
#include "Runtime/objects/Transfer.h"

struct CompactPolynomialCurve
{
    float segments[2][4] = {}; // cubic, quadratic, linear, constant
    float split = 1.0f;
    float integralAtSplit = 0.0f; // filled by DoubleIntegrate

    // False unless the curve has at most 3 keys spanning exactly 0..1.
    bool BuildFrom(const AnimationCurve& curve, float scale);
    float Evaluate(float t) const
    {
        const float* c = segments[0];
        if (t > split)
        {
            c = segments[1];
            t -= split;
        }
        return c[3] + t * (c[2] + t * (c[1] + t * c[0]));
    }
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    // Ranges over 0..1 of the integral (analytic) / double integral (sampled);
    // the curve must have been integrated first.
    std::pair<float, float> GetIntegratedRange() const;
    std::pair<float, float> GetDoubleIntegratedRange() const;
};

struct PolynomialCurve
{
    static constexpr int kMaxSegments = 8;
    float coefficients[kMaxSegments][4] = {};
    float integralOffset[kMaxSegments] = {};
    float doubleIntegralOffset[kMaxSegments] = {};
    float endTime[kMaxSegments] = {};
    int segmentCount = 1;

    static int SegmentCount(const AnimationCurve& curve);
    // False when the curve needs more than kMaxSegments segments.
    bool BuildFrom(const AnimationCurve& curve, float scale);
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t) const;
    std::pair<float, float> GetIntegratedRange() const;
    std::pair<float, float> GetDoubleIntegratedRange() const;

private:
    void ComputeIntegralOffsets();
    int FindSegment(float t, float& x) const;
};

enum MinMaxCurveState
{
    kMMCScalar = 0,
    kMMCCurve = 1,
    kMMCTwoCurves = 2,
    kMMCTwoConstants = 3
};

// Clamps a stored mode into 0..3.
SInt16 ClampMinMaxState(SInt16 state);

class MinMaxCurve
{
public:
    MinMaxCurve();

    float Evaluate(float t, float r) const
    {
        switch (minMaxState)
        {
        case kMMCScalar: return scalar;
        case kMMCTwoConstants:
            return (1.0f - r) * (scalar * FirstKeyValue(minCurve)) + r * (scalar * FirstKeyValue(maxCurve));
        default: break;
        }
        if (usesCompactCurves)
            return (1.0f - r) * compact[1].Evaluate(t) + r * compact[0].Evaluate(t);
        return EvaluateSlow(t, r);
    }
    float GetScalar() const { return scalar; }
    // Stores the scalar and rebuilds the compact form.
    void SetScalar(float value);
    SInt16 GetState() const { return minMaxState; }
    void SetState(SInt16 state);
    bool UsesCompactCurves() const { return usesCompactCurves; }
    bool BuildCompactCurves();
    bool CanBuildPolynomials() const;
    std::pair<float, float> GetRange() const;
    std::pair<float, float> GetIntegratedRange() const;
    std::pair<float, float> GetDoubleIntegratedRange() const;
    // The curve has a closed-form integral (constants, compact curves or
    // few enough segments).
    bool CanIntegrate() const;

    AnimationCurve& GetMaxCurve() { return maxCurve; }
    AnimationCurve& GetMinCurve() { return minCurve; }
    const AnimationCurve& GetMaxCurve() const { return maxCurve; }
    const AnimationCurve& GetMinCurve() const { return minCurve; }

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if (transfer.IsReading())
        {
            minMaxState = ClampMinMaxState(minMaxState);
            BuildCompactCurves();
        }
    }

private:
    static float FirstKeyValue(const AnimationCurve& curve)
    {
        return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
    }
    float EvaluateSlow(float t, float r) const;
    friend class IntegratedMinMaxCurve;

    CompactPolynomialCurve compact[2];
    float scalar = 1.0f;
    SInt16 minMaxState = kMMCScalar;
    bool usesCompactCurves = false;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;
};

// The integrals over normalised time from 0 of both sides of a MinMaxCurve,
// blended by the particle's random value like Evaluate: the closed-form
// simulation's velocity and displacement at any age.
class IntegratedMinMaxCurve
{
public:
    // doubleIntegral: also prepares the integral of the integral.
    void Prepare(const MinMaxCurve& curve, bool doubleIntegral);
    float Integral(float t, float r) const;
    float DoubleIntegral(float t, float r) const;

private:
    enum Kind
    {
        kConstant,
        kCompact,
        kPolynomial
    };
    Kind kind = kConstant;
    float constants[2] = {}; // max, min
    CompactPolynomialCurve compact[2], compactTwice[2];
    PolynomialCurve polynomial[2], polynomialTwice[2];
};

class MinMaxGradient
{
public:
    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor{255, 255, 255, 255};
    ColorRGBA32 maxColor{255, 255, 255, 255};
    SInt16 minMaxState = 0;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if (transfer.IsReading())
            minMaxState = ClampMinMaxState(minMaxState);
    }
};

// Blend of two colours per byte by an 8-bit factor (a + ((b - a) * f) >> 8).
ColorRGBA32 BlendColor8(ColorRGBA32 a, ColorRGBA32 b, int factor);
// The gradient at a 16-bit time, keys interpolated with 8-bit weights.
ColorRGBA32 EvaluateParticleGradient(const Gradient& gradient, UInt16 time);
ColorRGBA32 EvaluateRandomGradient(const MinMaxGradient& gradient, UInt16 time, int factor);

// Real roots of a x^3 + b x^2 + c x + d (0 to 3, unordered).
int SolveCubic(float a, float b, float c, float d, float roots[3]);
// The value range of an AnimationCurve over its keys; (0, 0) without keys.
std::pair<float, float> CurveValueRange(const AnimationCurve& curve);
