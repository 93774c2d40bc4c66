#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"

enum ConversionResult
{
    kConversionOK = 0,
    kSourceExhausted = 1, // the last sequence is incomplete
    kTargetExhausted = 2,
    kSourceIllegal = 3,
};

// Converts UTF-8 to UTF-16 sequence by sequence. On return *source and
// *target point past what was converted (at the lead byte of a sequence that
// stopped the conversion). Lenient mode turns encoded surrogates and code
// points above U+10FFFF into U+FFFD instead of failing.
ConversionResult ConvertUTF8ToUTF16(const uint8_t** source, const uint8_t* sourceEnd, uint16_t** target,
                                    uint16_t* targetEnd, bool lenient);

// Lenient conversion into `target`, which must hold at least `byteCount`
// units. False (and 0 units) only for illegal input; an incomplete last
// sequence keeps the units converted before it.
bool UTF8ToUTF16(const char* bytes, size_t byteCount, uint16_t* target, size_t* outUnitCount);

bool UTF8ToUTF16Array(std::string_view text, DynamicArray<uint16_t>& out);
