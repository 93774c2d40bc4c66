#pragma once
// Colour gradient of up to eight colour keys and eight alpha keys on a 16-bit
// time axis (0..65535).
#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/Color.h"

struct GradientColorKey
{
    ColorRGBAf color;
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

// Merged, sorted key times with the full colour at each and a fixed-point
// factor per segment, for evaluating one gradient many times.
struct GradientEvaluationTable
{
    enum
    {
        kMaxKeys = 16
    };
    UInt32 keyCount;
    UInt16 times[kMaxKeys];
    ColorRGBA32 colors[kMaxKeys];
    // factors[j] = (256 << 16) / (times[j] - times[j - 1]); 0 for an empty segment.
    UInt32 factors[kMaxKeys];
};

// Opaque white without keys; otherwise the colour at time (clamped to the keys).
ColorRGBA32 EvaluateGradientTable(const GradientEvaluationTable& table, UInt16 time);

class Gradient
{
public:
    enum
    {
        kMaxKeys = 8
    };

    // Slot i: colour key i in r, g, b and alpha key i in a.
    ColorRGBA32 m_Keys[kMaxKeys];
    UInt16 m_ColorTimes[kMaxKeys];
    UInt16 m_AlphaTimes[kMaxKeys];
    UInt8 m_NumColorKeys;
    UInt8 m_NumAlphaKeys;

    // Two white, opaque colour and alpha keys at times 0 and 65535.
    Gradient();
    ~Gradient() {}

    static const char* GetTypeString() { return "GradientNEW"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                              "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                              "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_Keys[i], kKeyNames[i]);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i]);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i]);
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
        transfer.Align();
        if (transfer.IsReading())
            ValidateKeyCounts();
    }

    // The reader's rule: a count below 2 becomes 2, the second key taking the
    // first key's value and the two times becoming 0 and 65535. A count above
    // 8 is cut to 8.
    void ValidateKeyCounts();

    // Channels and times clamped to 0..1 and stored rounded; at most 8 keys.
    void SetColorKeys(const GradientColorKey* keys, int count);
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);
    void SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys, int alphaCount);

    // Script keys: the slots put in time order (equal times keep their
    // order), then fewer than two keys widened to two as the reader does.
    void SortAndCompleteKeys();

    int GetColorKeyCount() const { return m_NumColorKeys; }
    int GetAlphaKeyCount() const { return m_NumAlphaKeys; }
    // Colour key i with alpha 1; alpha key i.
    GradientColorKey GetColorKey(int i) const;
    GradientAlphaKey GetAlphaKey(int i) const;

    // Colour at a 16-bit time: colour keys interpolated on all four bytes,
    // then the alpha from the alpha keys; white for fewer than two colour keys.
    ColorRGBA32 EvaluateColor32(UInt16 time) const;
    // The same at time t in 0..1 (clamped).
    ColorRGBAf Evaluate(float t) const;

    void BuildEvaluationTable(GradientEvaluationTable& table) const;

    bool operator==(const Gradient& g) const;
    bool operator!=(const Gradient& g) const { return !(*this == g); }
};

// A time in 0..1 on the 16-bit axis: clamped, times 65535, rounded.
inline UInt16 NormalizedToGradientTime(float t)
{
    if (!(t > 0.0f))
        return 0;
    if (t >= 1.0f)
        return 65535;
    return (UInt16)(t * 65535.0f + 0.5f);
}
