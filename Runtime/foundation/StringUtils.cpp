/*
 * Formats, parses, compares and converts text for the engine. Most functions take string views,
 * which need no terminator, while the two C-string parsers, SimpleStringToFloat and
 * HexStringToBytes, stop at the terminating 0. Case folding goes through ToLowerChar and
 * ToUpperChar, so it is ASCII only and ignores the locale. The parsers raise no errors: unusable
 * or oversized input yields 0, a clamped value or a short count. The only state kept between calls
 * is the copy buffer, which is reached under its own mutex.
 */
#include "Runtime/foundation/StringUtils.h"

#include <climits>
#include <cstdio>
#include <mutex>

EngineString VFormatString(const char* format, va_list args)
{
    if (format == nullptr)
        return EngineString();
    // Short results are formatted once on the stack. The heap string is filled by a second pass
    // only when the text needs 512 characters or more, since the terminator takes one of the 512
    // bytes.
    char stackBuffer[512];
    va_list copy;
    // The measuring pass uses up the list it is given, so it runs on a copy and leaves args intact
    // for the second pass.
    va_copy(copy, args);
    const int needed = vsnprintf(stackBuffer, sizeof(stackBuffer), format, copy);
    va_end(copy);
    // A negative result is a formatting error, not a length; casting it to size_t would give a
    // huge size.
    if (needed < 0)
        return EngineString();
    if (size_t(needed) < sizeof(stackBuffer))
        return EngineString(stackBuffer, size_t(needed));
    EngineString result;
    result.resize(size_t(needed));
    // The size passed includes the terminator, which lands on the string's own closing 0 just past
    // its last character.
    vsnprintf(result.data(), size_t(needed) + 1, format, args);
    return result;
}

EngineString FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    EngineString result = VFormatString(format, args);
    va_end(args);
    return result;
}

int CompareIgnoreCase(std::string_view a, std::string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        // Going through unsigned char makes bytes from 0x80 up sort after ASCII, whether or not
        // plain char is signed.
        const int ca = (unsigned char)ToLowerChar(a[i]);
        const int cb = (unsigned char)ToLowerChar(b[i]);
        if (ca != cb)
            return ca - cb;
    }
    // The end of the shorter text reads as a 0 byte.
    if (a.size() > n)
        return (unsigned char)ToLowerChar(a[n]);
    // Here a is a prefix of b, so the result is 0 minus b's next byte: "ab" against "abc" gives
    // -99.
    if (b.size() > n)
        return -(unsigned char)ToLowerChar(b[n]);
    return 0;
}

int StringToInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate in 64 bits and stop growing once past the int32 range.
    SInt64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        // The guard admits 2147483648, one more than INT_MAX, so that "-2147483648" is read
        // exactly. One further digit may still be added, reaching at most 21474836489, which 64
        // bits hold easily. Later digits are skipped and the clamps below settle the result.
        if (value <= SInt64(INT_MAX) + 1)
            value = value * 10 + (text[i] - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

EngineString IntToString(SInt64 value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the buffer cannot truncate
    // it.
    char buffer[32];
    const int n = snprintf(buffer, sizeof(buffer), "%lld", (long long)value);
    return EngineString(buffer, size_t(n));
}

EngineString UnsignedIntToString(UInt64 value)
{
    char buffer[32];
    const int n = snprintf(buffer, sizeof(buffer), "%llu", (unsigned long long)value);
    return EngineString(buffer, size_t(n));
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size test must come first: with a longer suffix the unsigned subtraction would wrap to a
    // huge position.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix)
{
    // Both sides have the same length here, so a result of 0 means that each byte matches after
    // folding.
    return text.size() >= prefix.size() && CompareIgnoreCase(text.substr(0, prefix.size()), prefix) == 0;
}

EngineString ToLower(std::string_view text)
{
    EngineString result(text);
    ToLowerInPlace(result.data(), result.size());
    return result;
}

EngineString ToUpper(std::string_view text)
{
    EngineString result(text);
    for (char& c : result)
        c = ToUpperChar(c);
    return result;
}

void ToLowerInPlace(char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        text[i] = ToLowerChar(text[i]);
}

// Leading blanks are not skipped, and a null text gives 0 with a count of 0. For "-1.25x" the
// result is -1.25 and outCount is 5, which lets a caller carry on from the "x".
float SimpleStringToFloat(const char* text, int* outCount)
{
    if (text == nullptr)
    {
        if (outCount)
            *outCount = 0;
        return 0.0f;
    }
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0 + (*p++ - '0');
    if (*p == '.')
    {
        ++p;
        // Weight of the next decimal place: ".25" adds 2 * 0.1 and then 5 * 0.01.
        double weight = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p++ - '0') * weight;
            weight *= 0.1;
        }
    }
    if (negative)
        value = -value;
    if (outCount)
        *outCount = int(p - text);
    return float(value);
}

namespace
{
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}
} // namespace

size_t HexStringToBytes(const char* text, size_t byteCount, UInt8* out)
{
    if (text == nullptr || out == nullptr)
        return 0;
    size_t i = 0;
    for (; i < byteCount; ++i)
    {
        // The high digit is checked before the low one is read, so the loop does not step past the
        // terminator.
        const char hi = text[2 * i];
        if (hi == '\0')
            break;
        const char lo = text[2 * i + 1];
        if (lo == '\0')
        {
            // A lone last digit becomes the high half of its byte: "abc" with room for two bytes
            // gives 0xAB, 0xC0. The byte is counted before leaving the loop.
            out[i] = UInt8(HexDigitValue(hi) << 4);
            ++i;
            break;
        }
        out[i] = UInt8((HexDigitValue(hi) << 4) | HexDigitValue(lo));
    }
    return i;
}

EngineString BytesToHexString(const void* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    const UInt8* b = static_cast<const UInt8*>(bytes);
    EngineString result;
    result.resize(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        // High half first, the order HexStringToBytes reads, so 0xAB becomes "ab".
        result[2 * i] = kDigits[b[i] >> 4];
        result[2 * i + 1] = kDigits[b[i] & 15];
    }
    return result;
}

// "5.6.1f2" packs to 0x05060182: 5, 6 and 1 in a byte each, then 4 << 5 | 2 = 0x82. The limits
// given to readNumber keep each part inside its own bits, and a major of at most 127 keeps the
// result positive.
SInt32 VersionStringToNumber(std::string_view version)
{
    size_t i = 0;
    auto readNumber = [&](int maxValue) {
        SInt64 v = 0;
        while (i < version.size() && version[i] >= '0' && version[i] <= '9')
        {
            // Digits beyond the limit are still consumed, only not added, so parsing resumes at
            // the separator and the value cannot overflow.
            if (v <= maxValue)
                v = v * 10 + (version[i] - '0');
            ++i;
        }
        return int(v > maxValue ? maxValue : v);
    };
    const int major = readNumber(127);
    int minor = 0, patch = 0;
    if (i < version.size() && version[i] == '.')
    {
        ++i;
        minor = readNumber(255);
        if (i < version.size() && version[i] == '.')
        {
            ++i;
            patch = readNumber(255);
        }
    }
    // Release type: alpha < beta < candidate < final < patch < q-fix. A
    // version without one counts as final.
    int type = 4;
    int build = 0;
    if (i < version.size())
    {
        const char letter = ToLowerChar(version[i]);
        if (letter >= 'a' && letter <= 'z')
        {
            switch (letter)
            {
            case 'a': type = 1; break;
            case 'b': type = 2; break;
            case 'r': type = 3; break;
            case 'p': type = 5; break;
            case 'q': type = 6; break;
            default: type = 4; break;
            }
            ++i;
            build = readNumber(31);
        }
    }
    return SInt32((major << 24) | (minor << 16) | (patch << 8) | (type << 5) | build);
}

namespace
{
std::mutex& CopyBufferMutex()
{
    // Allocated once and never deleted, so code that runs during static destruction can still use
    // the mutex and the buffer.
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}
EngineString& CopyBuffer()
{
    static EngineString* buffer = new EngineString();
    return *buffer;
}
} // namespace

EngineString GetCopyBuffer()
{
    std::lock_guard<std::mutex> lock(CopyBufferMutex());
    // The returned copy is made before the lock is released, so a concurrent SetCopyBuffer cannot
    // change it halfway.
    return CopyBuffer();
}

void SetCopyBuffer(std::string_view text)
{
    std::lock_guard<std::mutex> lock(CopyBufferMutex());
    CopyBuffer().assign(text.data(), text.size());
}

EngineString TrimWhitespace(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    // The begin < end test stops the scan on text that is all blanks, which then trims to an empty
    // string.
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return EngineString(text.substr(begin, end - begin));
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8Text(std::string_view text)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        unsigned char c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        // The lead byte gives the number of continuation bytes and the top bits of the code point.
        // Stray continuation bytes (0x80 to 0xBF) and 0xF8 upwards match no pattern and are
        // rejected.
        size_t extra;
        unsigned int cp;
        if ((c & 0xE0) == 0xC0)
        {
            extra = 1;
            cp = c & 0x1F;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            extra = 2;
            cp = c & 0x0F;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            extra = 3;
            cp = c & 0x07;
        }
        else
            return false;
        // The last continuation byte sits at i + extra, so a sequence cut off by the end of the
        // text fails before it is read.
        if (i + extra >= n)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC builds 0x2, 0x82, then 0x20AC.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Smallest code point that needs each length, indexed by extra. C0 80 decodes to 0, below
        // 0x80, and is rejected as overlong.
        static const unsigned int kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}
