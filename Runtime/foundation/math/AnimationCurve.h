#pragma once
// Keyframed cubic Hermite curves over float, Vector3f and Quaternionf values.
#include <utility>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/foundation/math/Vector3.h"

// Component access used by the curve arithmetic.
template<class T>
struct CurveValueTraits;
template<>
struct CurveValueTraits<float>
{
    enum
    {
        kComponents = 1
    };
    static float Zero() { return 0.0f; }
    static float* Ptr(float& v) { return &v; }
    static const float* Ptr(const float& v) { return &v; }
};
template<>
struct CurveValueTraits<Vector3f>
{
    enum
    {
        kComponents = 3
    };
    static Vector3f Zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
    static float* Ptr(Vector3f& v) { return v.GetPtr(); }
    static const float* Ptr(const Vector3f& v) { return v.GetPtr(); }
};
template<>
struct CurveValueTraits<Quaternionf>
{
    enum
    {
        kComponents = 4
    };
    static Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
    static float* Ptr(Quaternionf& v) { return v.GetPtr(); }
    static const float* Ptr(const Quaternionf& v) { return v.GetPtr(); }
};

// One key: time, value and the slopes into and out of it. No padding: a float
// key is 16 bytes and is shared with managed code as a block.
template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl()
        : time(0.0f), value(CurveValueTraits<T>::Zero()), inSlope(CurveValueTraits<T>::Zero()),
          outSlope(CurveValueTraits<T>::Zero())
    {
    }
    KeyframeTpl(float t, const T& v)
        : time(t), value(v), inSlope(CurveValueTraits<T>::Zero()), outSlope(CurveValueTraits<T>::Zero())
    {
    }

    // Binary form equals the memory layout, so arrays may move as one block.
    static constexpr bool kAllowTransferOptimization = true;
    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }

    bool operator<(const KeyframeTpl& k) const { return time < k.time; }
};

typedef KeyframeTpl<float> Keyframe;
static_assert(sizeof(KeyframeTpl<float>) == 4 * sizeof(float), "float keys are 4 floats");
static_assert(sizeof(KeyframeTpl<Vector3f>) == 10 * sizeof(float), "Vector3f keys are 10 floats");
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 13 * sizeof(float), "Quaternionf keys are 13 floats");

// Wrap modes as the scripting side names them.
enum CurveWrapMode
{
    kCurveWrapLoop = 2,
    kCurveWrapPingPong = 4,
    kCurveWrapClampForever = 8
};

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> KeyframeType;
    typedef DynamicArray<KeyframeType> KeyframeContainer;

    // Stored wrap values (these numbers are serialized).
    enum
    {
        kInternalPingPong = 0,
        kInternalRepeat = 1,
        kInternalClamp = 2
    };

    // A cubic segment of the curve in local time t - time, for t up to timeEnd.
    // Empty: index 0, time +inf, so no time falls inside.
    struct Cache
    {
        int index;
        float time;
        float timeEnd;
        T coeff[4];
        Cache() { Invalidate(); }
        void Invalidate()
        {
            index = 0;
            time = kInfinity;
            timeEnd = -kInfinity;
        }
    };

    AnimationCurveTpl() : m_PreInfinity(kInternalClamp), m_PostInfinity(kInternalClamp) {}

    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferSetVersionIfSupported(transfer, 2);
        transfer.Transfer(m_Curve, "m_Curve", 0x1);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", 0x1);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", 0x1);
        if (transfer.IsReading())
            InvalidateCache();
    }

    // Value at time t: outside the keys the wrap modes decide. No keys gives
    // zero, one key its value. Updates the evaluation cache.
    T Evaluate(float t);
    // Value at t clamped to the key range, through the second cache.
    T EvaluateClamped(float t);
    // The same as Evaluate, for const curves and concurrent readers.
    T EvaluateWithoutCache(float t) const;

    // Inserts in time order and returns the index; -1 (nothing changed) when
    // a key already has that time.
    int AddKey(const KeyframeType& key);
    // Erases keys [first, end); returns the new key count.
    int RemoveKeys(int first, int end);
    void RemoveKey(int index) { RemoveKeys(index, index + 1); }

    // Segment i (key i to i + 1) holding t: -1 with fewer than 2 keys or t at
    // or outside the end keys.
    int FindIndex(float t) const;
    // Segment 0..count-2 for any t (clamped outside the range); probes three
    // keys each way from cachedIndex before a binary search, and updates it.
    int FindIndex(int& cachedIndex, float t) const;

    // Wrap modes in scripting terms: 2 loop, 4 ping-pong, anything else clamp.
    void SetPreInfinity(int mode);
    void SetPostInfinity(int mode);
    int GetPreInfinity() const { return WrapModeFromInternal(m_PreInfinity); }
    int GetPostInfinity() const { return WrapModeFromInternal(m_PostInfinity); }
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }

    void InvalidateCache()
    {
        m_EvaluationCache.Invalidate();
        m_ClampCache.Invalidate();
    }

    // (first key time, last key time); (+inf, -inf) without keys.
    std::pair<float, float> GetRange() const;

    int GetKeyCount() const { return (int)m_Curve.size(); }
    KeyframeType& GetKey(int i) { return m_Curve[i]; }
    const KeyframeType& GetKey(int i) const { return m_Curve[i]; }
    KeyframeContainer& GetKeys() { return m_Curve; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    // Replaces the keys (kept in the given order) and empties the caches.
    void Assign(const KeyframeType* begin, const KeyframeType* end)
    {
        m_Curve.assign(begin, end);
        InvalidateCache();
    }
    void Sort();
    bool IsValid() const { return m_Curve.size() >= 1; }

    const Cache& GetEvaluationCache() const { return m_EvaluationCache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    static int WrapModeFromInternal(int stored);
    static int InternalFromWrapMode(int mode);

private:
    float WrapTime(float t) const;
    T EvaluateSegment(Cache& cache, float t) const;
    void FillCache(Cache& cache, int index) const;

    KeyframeContainer m_Curve;
    int m_PreInfinity;
    int m_PostInfinity;
    Cache m_EvaluationCache;
    Cache m_ClampCache;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;

// Coefficients (a, b, c, d) of one component of the segment from (v0, s0) at
// time 0 to (v1, s1) at dt, or a constant when either slope is infinite.
void CalculateCurveCoefficients(float dt, float v0, float s0, float v1, float s1, float coeff[4]);
