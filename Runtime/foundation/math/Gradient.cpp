/*
 * Stores and samples gradients whose colour and alpha keys share one array of slots: slot i holds
 * the r, g, b of colour key i and the a of an unrelated alpha key i, each kind with its own times
 * and count. Times are 16-bit, from 0 to 65535. The setters neither sort nor complete the keys, so
 * SortAndCompleteKeys has to run before sampling, which expects ordered times and two keys of each
 * kind. BuildEvaluationTable merges both time lists into a flat table that EvaluateGradientTable
 * samples without the gradient.
 */
#include "Runtime/foundation/math/Gradient.h"

#include <algorithm>
#include <cstring>

Gradient::Gradient()
{
    // Fills the unused slots too, because equality compares every slot.
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = ColorRGBA32(255, 255, 255, 255);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

void Gradient::ValidateKeyCounts()
{
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    // A single key is copied to the other end, giving a constant colour over the whole range. With
    // no keys, whatever slot 0 still holds is used the same way.
    if (m_NumColorKeys < 2)
    {
        m_NumColorKeys = 2;
        m_Keys[1].r = m_Keys[0].r;
        m_Keys[1].g = m_Keys[0].g;
        m_Keys[1].b = m_Keys[0].b;
        m_ColorTimes[0] = 0;
        m_ColorTimes[1] = 65535;
    }
    if (m_NumAlphaKeys < 2)
    {
        m_NumAlphaKeys = 2;
        m_Keys[1].a = m_Keys[0].a;
        m_AlphaTimes[0] = 0;
        m_AlphaTimes[1] = 65535;
    }
}

void Gradient::SetColorKeys(const GradientColorKey* keys, int count)
{
    // Null with a positive count leaves the keys alone; null with a count of zero still clears the
    // count.
    if (keys == nullptr && count > 0)
        return;
    count = Clamp(count, 0, (int)kMaxKeys);
    for (int i = 0; i < count; ++i)
    {
        // The a byte is left as it is because it belongs to the alpha key in this slot; the alpha
        // of the given colour is ignored.
        m_Keys[i].r = NormalizedToByte(keys[i].color.r);
        m_Keys[i].g = NormalizedToByte(keys[i].color.g);
        m_Keys[i].b = NormalizedToByte(keys[i].color.b);
        m_ColorTimes[i] = NormalizedToGradientTime(keys[i].time);
    }
    m_NumColorKeys = (UInt8)count;
}

void Gradient::SetAlphaKeys(const GradientAlphaKey* keys, int count)
{
    if (keys == nullptr && count > 0)
        return;
    count = Clamp(count, 0, (int)kMaxKeys);
    for (int i = 0; i < count; ++i)
    {
        m_Keys[i].a = NormalizedToByte(keys[i].alpha);
        m_AlphaTimes[i] = NormalizedToGradientTime(keys[i].time);
    }
    m_NumAlphaKeys = (UInt8)count;
}

void Gradient::SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys,
                       int alphaCount)
{
    SetColorKeys(colorKeys, colorCount);
    SetAlphaKeys(alphaKeys, alphaCount);
}

void Gradient::SortAndCompleteKeys()
{
    // Insertion sorts: at most eight slots, stable. Colour keys move their
    // r, g, b bytes, alpha keys their a byte.
    const int colorCount = std::min<int>(m_NumColorKeys, kMaxKeys);
    for (int i = 1; i < colorCount; ++i)
        for (int j = i; j > 0 && m_ColorTimes[j - 1] > m_ColorTimes[j]; --j)
        {
            std::swap(m_ColorTimes[j - 1], m_ColorTimes[j]);
            // Swapping whole slots would drag the alpha keys along, so the colour bytes move one
            // by one.
            std::swap(m_Keys[j - 1].r, m_Keys[j].r);
            std::swap(m_Keys[j - 1].g, m_Keys[j].g);
            std::swap(m_Keys[j - 1].b, m_Keys[j].b);
        }
    const int alphaCount = std::min<int>(m_NumAlphaKeys, kMaxKeys);
    for (int i = 1; i < alphaCount; ++i)
        for (int j = i; j > 0 && m_AlphaTimes[j - 1] > m_AlphaTimes[j]; --j)
        {
            std::swap(m_AlphaTimes[j - 1], m_AlphaTimes[j]);
            std::swap(m_Keys[j - 1].a, m_Keys[j].a);
        }
    ValidateKeyCounts();
}

GradientColorKey Gradient::GetColorKey(int i) const
{
    GradientColorKey key;
    // Alpha is fixed at 1 because the slot's a byte says nothing about this colour key.
    key.color = ColorRGBAf(m_Keys[i].r / 255.0f, m_Keys[i].g / 255.0f, m_Keys[i].b / 255.0f, 1.0f);
    key.time = m_ColorTimes[i] / 65535.0f;
    return key;
}

GradientAlphaKey Gradient::GetAlphaKey(int i) const
{
    GradientAlphaKey key;
    key.alpha = m_Keys[i].a / 255.0f;
    key.time = m_AlphaTimes[i] / 65535.0f;
    return key;
}

// Weight 0..256 of time t between t0 and t1; times out of order give an end.
static int SegmentWeight(int t, int t0, int t1)
{
    int span = t1 - t0;
    // Equal or reversed times would otherwise divide by zero or flip the sign.
    if (span <= 0)
        span = 1;
    // Fixed point with 16 fraction bits, in 64 bits because the shifted difference can outgrow an
    // int. For t = 100 between 0 and 400, 6553600 / 400 = 16384, and shifting by 8 gives 64, a
    // quarter of 256.
    long long f = ((long long)(t - t0) << 16) / span;
    return (int)std::clamp<long long>(f >> 8, 0, 256);
}

static UInt8 LerpByte(int a, int b, int w)
{
    // Weight 0 gives a and 256 gives exactly b. Halfway from 0 to 255 is 32640 >> 8 = 127.
    return (UInt8)(a + (((b - a) * w) >> 8));
}

// Segment end index for t among count (>= 2) key times: the first from 1 on
// whose time is at least t, else the last.
static int FindSegmentEnd(const UInt16* times, int count, int t)
{
    // Starts at 1 so that the caller can always read the key before the result.
    for (int i = 1; i < count; ++i)
        if (times[i] >= t)
            return i;
    return count - 1;
}

ColorRGBA32 Gradient::EvaluateColor32(UInt16 time) const
{
    // White stays for any part that has fewer than two keys.
    ColorRGBA32 result(255, 255, 255, 255);
    int colorCount = std::min<int>(m_NumColorKeys, kMaxKeys);
    int alphaCount = std::min<int>(m_NumAlphaKeys, kMaxKeys);
    int t = time;

    if (colorCount >= 2)
    {
        // Holds the first key's colour before it and the last key's colour after it.
        int tc = std::min<int>(m_ColorTimes[colorCount - 1], std::max<int>(m_ColorTimes[0], t));
        int i = FindSegmentEnd(m_ColorTimes, colorCount, tc);
        int w = SegmentWeight(tc, m_ColorTimes[i - 1], m_ColorTimes[i]);
        const ColorRGBA32& a = m_Keys[i - 1];
        const ColorRGBA32& b = m_Keys[i];
        // The alpha blended here uses colour times and lasts only if the alpha block below is
        // skipped.
        result =
            ColorRGBA32(LerpByte(a.r, b.r, w), LerpByte(a.g, b.g, w), LerpByte(a.b, b.b, w), LerpByte(a.a, b.a, w));
    }
    if (alphaCount >= 2)
    {
        int ta = std::min<int>(m_AlphaTimes[alphaCount - 1], std::max<int>(m_AlphaTimes[0], t));
        int i = FindSegmentEnd(m_AlphaTimes, alphaCount, ta);
        int w = SegmentWeight(ta, m_AlphaTimes[i - 1], m_AlphaTimes[i]);
        result.a = LerpByte(m_Keys[i - 1].a, m_Keys[i].a, w);
    }
    return result;
}

ColorRGBAf Gradient::Evaluate(float t) const
{
    // The result passes through 16-bit time and 8-bit channels, so it moves in small steps rather
    // than continuously.
    return ColorRGBAf(EvaluateColor32(NormalizedToGradientTime(t)));
}

void Gradient::BuildEvaluationTable(GradientEvaluationTable& table) const
{
    int colorCount = std::min<int>(m_NumColorKeys, kMaxKeys);
    int alphaCount = std::min<int>(m_NumAlphaKeys, kMaxKeys);

    // Must have room for every colour time plus every alpha time.
    UInt16 times[GradientEvaluationTable::kMaxKeys];
    int n = 0;
    for (int i = 0; i < colorCount; ++i)
        times[n++] = m_ColorTimes[i];
    for (int i = 0; i < alphaCount; ++i)
        times[n++] = m_AlphaTimes[i];
    // With each key time of either kind as a breakpoint, no key falls inside a table segment, so
    // one blend can serve all four channels. Colour times 0, 65535 and alpha times 0, 20000, 65535
    // merge to 0, 20000, 65535.
    std::sort(times, times + n);
    n = (int)(std::unique(times, times + n) - times);
    if (n == 1)
    {
        // One time only: a zero-length segment keeps the colour there.
        times[1] = times[0];
        n = 2;
    }

    table.keyCount = (UInt32)n;
    for (int j = 0; j < n; ++j)
    {
        table.times[j] = times[j];
        table.colors[j] = EvaluateColor32(times[j]);
        int span = j > 0 ? times[j] - times[j - 1] : 0;
        // A precomputed 256 / span with 16 fraction bits, which spares the sampler a division.
        // Even a span of 1 gives 16777216, which fits in 32 bits.
        table.factors[j] = span > 0 ? (UInt32)((256u << 16) / (UInt32)span) : 0u;
    }
    // Gives the unused entries fixed values, so no part of the table is left unset.
    for (int j = n; j < GradientEvaluationTable::kMaxKeys; ++j)
    {
        table.times[j] = 0;
        table.colors[j] = ColorRGBA32(255, 255, 255, 255);
        table.factors[j] = 0;
    }
}

ColorRGBA32 EvaluateGradientTable(const GradientEvaluationTable& table, UInt16 time)
{
    int n = std::min<int>((int)table.keyCount, GradientEvaluationTable::kMaxKeys);
    if (n < 2)
        return ColorRGBA32(255, 255, 255, 255);
    int t = std::min<int>(table.times[n - 1], std::max<int>(table.times[0], time));
    int j = FindSegmentEnd(table.times, n, t);
    // The factor belongs to the segment ending at j. For a span of 400 it is 41943, and an offset
    // of 100 gives 4194300 >> 16 = 63, one below SegmentWeight's 64 because the factor was
    // truncated. A zero factor keeps the earlier colour.
    int w = (int)std::min<UInt64>(((UInt64)table.factors[j] * (UInt64)(t - table.times[j - 1])) >> 16, 256);
    const ColorRGBA32& a = table.colors[j - 1];
    const ColorRGBA32& b = table.colors[j];
    return ColorRGBA32(LerpByte(a.r, b.r, w), LerpByte(a.g, b.g, w), LerpByte(a.b, b.b, w), LerpByte(a.a, b.a, w));
}

bool Gradient::operator==(const Gradient& g) const
{
    if (m_NumColorKeys != g.m_NumColorKeys || m_NumAlphaKeys != g.m_NumAlphaKeys)
        return false;
    // Covers slots beyond the counts too, so bytes left over from earlier keys can make two
    // gradients differ.
    for (int i = 0; i < kMaxKeys; ++i)
        if (m_Keys[i] != g.m_Keys[i] || m_ColorTimes[i] != g.m_ColorTimes[i] || m_AlphaTimes[i] != g.m_AlphaTimes[i])
            return false;
    return true;
}
