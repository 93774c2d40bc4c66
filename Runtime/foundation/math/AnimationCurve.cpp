/*
 * Evaluates keyframed curves by turning the segment around a time into cubic coefficients and
 * caching them, so repeated lookups in one segment skip the key search. A time is first wrapped or
 * clamped into the key range; EvaluateSegment then reuses or refills the cache and runs the cubic
 * for each component. The searches expect keys in time order, and edits made through the mutable
 * key accessors need InvalidateCache afterwards. Evaluate and EvaluateClamped write member caches,
 * so they are not for concurrent readers.
 */
#include "Runtime/foundation/math/AnimationCurve.h"

#include <algorithm>

void CalculateCurveCoefficients(float dt, float v0, float s0, float v1, float s1, float coeff[4])
{
    // Tested first because an infinite slope would put infinities or NaNs into the coefficients.
    if (std::isinf(s0) || std::isinf(s1))
    {
        // A step: hold the earlier key's value over the whole segment.
        coeff[0] = coeff[1] = coeff[2] = 0.0f;
        coeff[3] = v0;
        return;
    }
    float dv = v1 - v0;
    float dt2 = dt * dt;
    coeff[0] = (dt * s1 + dt * s0 - 2.0f * dv) / (dt2 * dt);
    coeff[1] = (3.0f * dv - 2.0f * dt * s0 - dt * s1) / dt2;
    coeff[2] = s0;
    coeff[3] = v0;
}

template<class T>
int AnimationCurveTpl<T>::WrapModeFromInternal(int stored)
{
    if (stored == kInternalRepeat)
        return kCurveWrapLoop;
    if (stored == kInternalPingPong)
        return kCurveWrapPingPong;
    // Any other stored number, even an unknown one, reads as clamp.
    return kCurveWrapClampForever;
}

template<class T>
int AnimationCurveTpl<T>::InternalFromWrapMode(int mode)
{
    if (mode == kCurveWrapLoop)
        return kInternalRepeat;
    if (mode == kCurveWrapPingPong)
        return kInternalPingPong;
    return kInternalClamp;
}

template<class T>
void AnimationCurveTpl<T>::SetPreInfinity(int mode)
{
    m_PreInfinity = InternalFromWrapMode(mode);
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SetPostInfinity(int mode)
{
    m_PostInfinity = InternalFromWrapMode(mode);
    InvalidateCache();
}

template<class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve[0].time, m_Curve.back().time);
}

template<class T>
void AnimationCurveTpl<T>::Sort()
{
    // Stable, so keys with equal times, which Assign lets in, keep their given order.
    std::stable_sort(m_Curve.begin(), m_Curve.end());
    InvalidateCache();
}

template<class T>
int AnimationCurveTpl<T>::AddKey(const KeyframeType& key)
{
    InvalidateCache();
    KeyframeType* it = std::lower_bound(m_Curve.begin(), m_Curve.end(), key);
    if (it != m_Curve.end() && it->time == key.time)
        return -1;
    // Taken before the insert, which may move the storage and leave the iterator invalid.
    int index = (int)(it - m_Curve.begin());
    m_Curve.insert(it, key);
    return index;
}

template<class T>
int AnimationCurveTpl<T>::RemoveKeys(int first, int end)
{
    int count = (int)m_Curve.size();
    first = Clamp(first, 0, count);
    // Clamped against the adjusted first, so a reversed or outside range is empty: with 5 keys,
    // (3, 1) becomes (3, 3) and erases nothing.
    end = Clamp(end, first, count);
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + end);
    InvalidateCache();
    return (int)m_Curve.size();
}

// Index of the first key whose time is not below t.
template<class KeyframeType>
static int LowerBoundTime(const KeyframeType* keys, int count, float t)
{
    int lo = 0, hi = count;
    while (lo < hi)
    {
        int mid = (lo + hi) >> 1;
        if (keys[mid].time < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

template<class T>
int AnimationCurveTpl<T>::FindIndex(float t) const
{
    int count = (int)m_Curve.size();
    // The negated comparisons also send a NaN time to -1.
    if (count < 2 || !(t > m_Curve[0].time) || !(t < m_Curve[count - 1].time))
        return -1;
    return Clamp(LowerBoundTime(m_Curve.data(), count, t) - 1, 0, count - 2);
}

template<class T>
int AnimationCurveTpl<T>::FindIndex(int& cachedIndex, float t) const
{
    const KeyframeType* keys = m_Curve.data();
    int count = (int)m_Curve.size();
    if (count < 2)
        return cachedIndex = 0;

    // The hint may date from a longer key list, so it is brought into range before use.
    int i = Clamp(cachedIndex, 0, count - 2);
    if (t > keys[i].time)
    {
        // All three probes read keys[i + 1], so three more keys must exist after i. From i = 2
        // they try segments 2, 3 and 4.
        if (i + 3 < count)
            for (int k = 0; k < 3; ++k, ++i)
                if (t <= keys[i + 1].time)
                    return cachedIndex = i;
    }
    else if (i - 3 >= 0)
    {
        // t is already known to be at or before keys[i], so the first earlier key not after t
        // starts the segment.
        for (int k = 0; k < 3; ++k)
        {
            --i;
            if (t >= keys[i].time)
                return cachedIndex = i;
        }
    }
    // A time before the first key gives -1 and one after the last gives count - 1; the clamp turns
    // these into the first and last segments.
    return cachedIndex = Clamp(LowerBoundTime(keys, count, t) - 1, 0, count - 2);
}

template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    float begin = m_Curve[0].time;
    float end = m_Curve.back().time;
    int mode;
    // Needs at least one key. A NaN fails both tests and is returned unchanged.
    if (t < begin)
        mode = m_PreInfinity;
    else if (t > end)
        mode = m_PostInfinity;
    else
        return t;

    float length = end - begin;
    if (mode != kInternalRepeat && mode != kInternalPingPong)
        return t < begin ? begin : end;
    if (!(length > 0.0f))
        return begin;
    // With keys from 1 to 3 and t = 4.5 the offset is 3.5: repeating leaves 1.5 and returns 2.5,
    // while ping-pong folds it to 0.5 and returns 1.5.
    float local = mode == kInternalRepeat ? Repeat(t - begin, length) : PingPong(t - begin, length);
    // Keeps rounding in the sum from stepping past an end key.
    return Clamp(begin + local, begin, end);
}

template<class T>
void AnimationCurveTpl<T>::FillCache(Cache& cache, int index) const
{
    typedef CurveValueTraits<T> Traits;
    const KeyframeType& k0 = m_Curve[index];
    const KeyframeType& k1 = m_Curve[index + 1];
    // The floor keeps the divisions by powers of dt finite when two keys share a time.
    float dt = std::fmax(1e-4f, k1.time - k0.time);

    const float* v0 = Traits::Ptr(k0.value);
    const float* v1 = Traits::Ptr(k1.value);
    // Only the slopes facing this segment matter: out of the earlier key and into the later one.
    const float* s0 = Traits::Ptr(k0.outSlope);
    const float* s1 = Traits::Ptr(k1.inSlope);
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        float coeff[4];
        CalculateCurveCoefficients(dt, v0[c], s0[c], v1[c], s1[c], coeff);
        for (int j = 0; j < 4; ++j)
            Traits::Ptr(cache.coeff[j])[c] = coeff[j];
    }
    cache.index = index;
    cache.time = k0.time;
    cache.timeEnd = k1.time;
}

template<class T>
T AnimationCurveTpl<T>::EvaluateSegment(Cache& cache, float t) const
{
    typedef CurveValueTraits<T> Traits;
    // An emptied cache fails this test for every t, which forces a refill.
    if (!(cache.time <= t && t <= cache.timeEnd))
    {
        // FindIndex writes its hint back, so it gets a copy; FillCache then stores the final
        // index. There must be two keys by now, as FillCache reads index + 1.
        int index = cache.index;
        FillCache(cache, FindIndex(index, t));
    }
    float x = t - cache.time;
    T result;
    float* r = Traits::Ptr(result);
    for (int c = 0; c < Traits::kComponents; ++c)
    {
        float a = Traits::Ptr(cache.coeff[0])[c];
        float b = Traits::Ptr(cache.coeff[1])[c];
        float s = Traits::Ptr(cache.coeff[2])[c];
        float d = Traits::Ptr(cache.coeff[3])[c];
        r[c] = ((a * x + b) * x + s) * x + d;
    }
    return result;
}

template<class T>
T AnimationCurveTpl<T>::Evaluate(float t)
{
    int count = (int)m_Curve.size();
    if (count == 0)
        return CurveValueTraits<T>::Zero();
    if (count == 1)
        return m_Curve[0].value;
    return EvaluateSegment(m_EvaluationCache, WrapTime(t));
}

template<class T>
T AnimationCurveTpl<T>::EvaluateClamped(float t)
{
    int count = (int)m_Curve.size();
    if (count == 0)
        return CurveValueTraits<T>::Zero();
    if (count == 1)
        return m_Curve[0].value;
    // Using a separate cache keeps clamped and wrapped lookups from evicting each other's segment.
    return EvaluateSegment(m_ClampCache, Clamp(t, m_Curve[0].time, m_Curve.back().time));
}

template<class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    int count = (int)m_Curve.size();
    if (count == 0)
        return CurveValueTraits<T>::Zero();
    if (count == 1)
        return m_Curve[0].value;
    // Starts empty on each call, so the coefficients are rebuilt every time; that is the price of
    // leaving the curve untouched.
    Cache cache;
    return EvaluateSegment(cache, WrapTime(t));
}

// The method bodies are visible only here, so a curve over another type needs its own line here as
// well as a CurveValueTraits specialization.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
