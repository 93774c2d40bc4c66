#pragma once
// The engine string (counted under kMemString) and the string helpers.
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/Types.h"

typedef std::basic_string<char, std::char_traits<char>, StlAllocator<char, kMemString>> EngineStringBase;

// The engine's string: std::basic_string with a labelled allocator. It
// converts implicitly to and from std::string for the libraries that need one.
class EngineString : public EngineStringBase
{
public:
    using EngineStringBase::EngineStringBase;
    using EngineStringBase::operator=;

    EngineString() noexcept = default;
    EngineString(const EngineString&) = default;
    EngineString(EngineString&&) noexcept = default;
    EngineString& operator=(const EngineString&) = default;
    EngineString& operator=(EngineString&&) noexcept = default;

    EngineString(const EngineStringBase& s) : EngineStringBase(s) {}
    EngineString(EngineStringBase&& s) noexcept : EngineStringBase(std::move(s)) {}
    EngineString(const std::string& s) : EngineStringBase(s.data(), s.size()) {}
    EngineString(std::string_view s) : EngineStringBase(s.data(), s.size()) {}
    EngineString& operator=(const std::string& s)
    {
        assign(s.data(), s.size());
        return *this;
    }
    EngineString& operator=(std::string_view s)
    {
        assign(s.data(), s.size());
        return *this;
    }

    EngineString substr(size_type pos = 0, size_type count = npos) const
    {
        return EngineString(EngineStringBase::substr(pos, count));
    }

    operator std::string() const { return std::string(data(), size()); }
    std::string str() const { return std::string(data(), size()); }
    std::string_view view() const { return std::string_view(data(), size()); }

    // Hidden friends with exact operands: mixed comparisons need no
    // conversions, and comparisons without an EngineString never see them.
    friend bool operator==(const EngineString& a, const EngineString& b) { return a.view() == b.view(); }
    friend bool operator==(const EngineString& a, const char* b) { return a.view() == std::string_view(b); }
    friend bool operator==(const EngineString& a, const std::string& b) { return a.view() == std::string_view(b); }
    friend bool operator==(const EngineString& a, std::string_view b) { return a.view() == b; }

    // Joins stay EngineStrings (the inherited ones would give the base type).
    friend EngineString operator+(const EngineString& a, const EngineString& b) { return Join(a, b); }
    friend EngineString operator+(const EngineString& a, const char* b) { return Join(a, b); }
    friend EngineString operator+(const EngineString& a, std::string_view b) { return Join(a, b); }
    friend EngineString operator+(const EngineString& a, const std::string& b) { return Join(a, b); }
    friend EngineString operator+(const EngineString& a, char b) { return Join(a, std::string_view(&b, 1)); }
    friend EngineString operator+(EngineString&& a, const EngineString& b) { return std::move(a.append(b)); }
    friend EngineString operator+(EngineString&& a, const char* b) { return std::move(a.append(b)); }
    friend EngineString operator+(EngineString&& a, std::string_view b) { return std::move(a.append(b)); }
    friend EngineString operator+(EngineString&& a, const std::string& b) { return std::move(a.append(b)); }
    friend EngineString operator+(EngineString&& a, char b) { return std::move(a.append(1, b)); }
    friend EngineString operator+(const char* a, const EngineString& b) { return Join(a, b); }
    friend EngineString operator+(std::string_view a, const EngineString& b) { return Join(a, b); }
    friend EngineString operator+(const std::string& a, const EngineString& b) { return Join(a, b); }
    friend EngineString operator+(char a, const EngineString& b) { return Join(std::string_view(&a, 1), b); }

private:
    static EngineString Join(std::string_view a, std::string_view b)
    {
        EngineString out;
        out.reserve(a.size() + b.size());
        out.append(a);
        out.append(b);
        return out;
    }
};

template<>
struct std::hash<EngineString>
{
    size_t operator()(const EngineString& s) const noexcept { return std::hash<std::string_view>()(s.view()); }
};

// Lets a map keyed by strings be searched with a string view, without a copy
// (with std::equal_to<> as the key comparison).
struct TransparentStringHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};

// printf-style formatting into a new string. Never pass outside text as the format.
EngineString FormatString(const char* format, ...) KAVRA_PRINTF_FORMAT(1, 2);
EngineString VFormatString(const char* format, va_list args);

// Signed difference of the first bytes that differ after folding A-Z to a-z
// (the end of a text reads as 0); 0 when equal.
int CompareIgnoreCase(std::string_view a, std::string_view b);
inline bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareIgnoreCase(a, b) == 0;
}

// strtol rules, base 10: leading blanks, a sign, digits up to the first
// non-digit; clamped to the int32 range; 0 when there are no digits.
int StringToInt(std::string_view text);
EngineString IntToString(SInt64 value);
EngineString UnsignedIntToString(UInt64 value);

bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);

// ASCII only; every other byte is kept.
EngineString ToLower(std::string_view text);
EngineString ToUpper(std::string_view text);
void ToLowerInPlace(char* text, size_t length);
inline char ToLowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}
inline char ToUpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
}

// "+"/"-", digits, ".", digits; no exponent. Accumulated in double. outCount
// (optional) receives the number of characters read.
float SimpleStringToFloat(const char* text, int* outCount = nullptr);

// Two hex digits per byte for `byteCount` bytes. Stops at the end of the
// text (the remaining bytes are left untouched); a non-hex digit reads as 0.
// Returns the number of bytes written.
size_t HexStringToBytes(const char* text, size_t byteCount, UInt8* out);
EngineString BytesToHexString(const void* bytes, size_t count);

// "major.minor.patch<type letter><build>" packed so that later versions
// compare greater: major << 24 | minor << 16 | patch << 8 | type << 5 | build.
SInt32 VersionStringToNumber(std::string_view version);

// One process-wide text buffer behind the GUI's copy and paste; the platform
// clipboard is not used.
EngineString GetCopyBuffer();
void SetCopyBuffer(std::string_view text);

EngineString TrimWhitespace(std::string_view text);
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8Text(std::string_view text);
// Splits at every separator; empty pieces are kept.
template<class Fn>
inline void SplitString(std::string_view text, char separator, Fn&& fn)
{
    size_t start = 0;
    for (;;)
    {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
        {
            fn(text.substr(start));
            return;
        }
        fn(text.substr(start, end - start));
        start = end + 1;
    }
}
