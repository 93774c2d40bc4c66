/*
 * Turns UTF-8 bytes into UTF-16 units. For one sequence at a time, the lead byte gives the length,
 * the bytes are checked for legality and summed with shifts, and a table entry takes the marker
 * bits off the sum. The two outer functions wrap this loop for callers that have the whole text at
 * hand, with a target sized from the byte count.
 */
#include "Runtime/persistence/UTF8.h"

namespace
{

// A stray continuation byte (0x80 to 0xBF) counts as a sequence of one, which IsLegalUTF8 then
// refuses.
int TrailingBytesForLead(uint8_t b)
{
    if (b < 0xC0)
        return 0;
    if (b < 0xE0)
        return 1;
    if (b < 0xF0)
        return 2;
    if (b < 0xF8)
        return 3;
    if (b < 0xFC)
        return 4;
    return 5;
}

// The marker bits of a whole sequence, summed with the same shifts as the bytes. For two bytes
// that is (0xC0 << 6) + 0x80 = 0x3080, so C3 A9 sums to 0x3169 and gives 0xE9.
const uint32_t kOffsetsFromUTF8[6] = {
    0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u,
};

bool IsLegalUTF8(const uint8_t* s, int length)
{
    if (length > 4)
        return false;
    // The check runs from the last byte back to the lead, and each case falls through to the one
    // for the byte before it.
    const uint8_t* p = s + length;
    uint8_t a;
    switch (length)
    {
    case 4:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        if ((a = *--p) > 0xBF)
            return false;
        // The lead narrows the range of the second byte: E0 and F0 exclude overlong forms, ED
        // excludes surrogates, and F4 excludes values above U+10FFFF.
        switch (*s)
        {
        case 0xE0:
            if (a < 0xA0)
                return false;
            break;
        case 0xED:
            if (a > 0x9F)
                return false;
            break;
        case 0xF0:
            if (a < 0x90)
                return false;
            break;
        case 0xF4:
            if (a > 0x8F)
                return false;
            break;
        default:
            if (a < 0x80)
                return false;
        }
        [[fallthrough]];
    case 1:
        if (*s >= 0x80 && *s < 0xC2)
            return false;
    }
    return *s <= 0xF4;
}

} // namespace

ConversionResult ConvertUTF8ToUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                    uint16_t* targetEnd, bool lenient)
{
    ConversionResult result = kConversionOK;
    const uint8_t* source = *sourceStart;
    uint16_t* target = *targetStart;
    while (source < sourceEnd)
    {
        const int extra = TrailingBytesForLead(*source);
        // Must come before the legality check, which reads all extra + 1 bytes. A three-byte lead
        // with two bytes left has extra 2 >= 2 and stops here.
        if (extra >= sourceEnd - source)
        {
            result = kSourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, extra + 1))
        {
            result = kSourceIllegal;
            break;
        }
        uint32_t ch = 0;
        const uint8_t* lead = source;
        for (int i = extra; i >= 0; --i)
        {
            ch += *source++;
            if (i)
                ch <<= 6;
        }
        ch -= kOffsetsFromUTF8[extra];

        if (ch <= 0xFFFF)
        {
            if (target >= targetEnd)
            {
                // Back to the lead byte, so that a caller with more room can resume at a whole
                // sequence.
                source = lead;
                result = kTargetExhausted;
                break;
            }
            if (ch >= 0xD800 && ch <= 0xDFFF)
            {
                if (!lenient)
                {
                    source = lead;
                    result = kSourceIllegal;
                    break;
                }
                *target++ = 0xFFFD;
            }
            else
            {
                *target++ = static_cast<uint16_t>(ch);
            }
        }
        else if (ch > 0x10FFFF)
        {
            if (!lenient)
            {
                source = lead;
                result = kSourceIllegal;
                break;
            }
            if (target >= targetEnd)
            {
                source = lead;
                result = kTargetExhausted;
                break;
            }
            *target++ = 0xFFFD;
        }
        else
        {
            // A pair is written whole or not at all.
            if (targetEnd - target < 2)
            {
                source = lead;
                result = kTargetExhausted;
                break;
            }
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
            ch -= 0x10000;
            *target++ = static_cast<uint16_t>(0xD800 + (ch >> 10));
            *target++ = static_cast<uint16_t>(0xDC00 + (ch & 0x3FF));
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool UTF8ToUTF16(const char* bytes, size_t byteCount, uint16_t* target, size_t* outUnitCount)
{
    const uint8_t* src = reinterpret_cast<const uint8_t*>(bytes);
    uint16_t* dst = target;
    // byteCount units are enough: sequences of one to three bytes give one unit and four bytes
    // give two.
    ConversionResult r = ConvertUTF8ToUTF16(&src, src + byteCount, &dst, target + byteCount, true);
    if (r == kSourceIllegal)
    {
        *outUnitCount = 0;
        return false;
    }
    *outUnitCount = static_cast<size_t>(dst - target);
    return true;
}

bool UTF8ToUTF16Array(std::string_view text, DynamicArray<uint16_t>& out)
{
    out.resize(text.size());
    size_t units = 0;
    bool ok = UTF8ToUTF16(text.data(), text.size(), out.data(), &units);
    // Trims the upper bound to the real count; after a failure units is 0 and the array ends up
    // empty.
    out.resize(units);
    return ok;
}
