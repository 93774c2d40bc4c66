#pragma once
// Fixed-width integer names used across the engine and by the serialized type names.
#include <cstddef>
#include <cstdint>

typedef int8_t SInt8;
typedef uint8_t UInt8;
typedef int16_t SInt16;
typedef uint16_t UInt16;
typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef int64_t SInt64;
typedef uint64_t UInt64;

#if defined(__GNUC__)
#define KAVRA_LIKELY(x) __builtin_expect(!!(x), 1)
#define KAVRA_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define KAVRA_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define KAVRA_LIKELY(x) (x)
#define KAVRA_UNLIKELY(x) (x)
#define KAVRA_PRINTF_FORMAT(fmtIndex, firstArg)
#endif

#define KAVRA_ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))
