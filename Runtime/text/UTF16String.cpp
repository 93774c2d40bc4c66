/*
 * Holds 16-bit text that is either owned, in an aligned buffer, or borrowed from a managed string,
 * with one flag telling the two apart. Copies are always owned, moves hand over whatever the
 * source held, and Release is the one place that frees. Conversions run from UTF-8 on the way in
 * and to a managed string on the way out.
 */
#include "Runtime/text/UTF16String.h"

#include <cstring>
#include <utility>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/persistence/UTF8.h"

namespace
{
constexpr size_t kAlignment = 16;

UInt16* AllocateUnits(size_t count)
{
    return static_cast<UInt16*>(KAVRA_MALLOC_ALIGNED(kMemUTF16String, count * sizeof(UInt16), kAlignment));
}
} // namespace

UTF16String::UTF16String(std::string_view utf8)
{
    if (utf8.empty())
        return;
    // Never more units than bytes.
    m_Text = AllocateUnits(utf8.size());
    m_Owns = true;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(utf8.data());
    UInt16* target = m_Text;
    const ConversionResult result =
        ConvertUTF8ToUTF16(&source, source + utf8.size(), &target, m_Text + utf8.size(), false);
    // target now stands behind the last unit written, so the distance is the unit count: a
    // two-byte character such as U+00E9 adds 1.
    m_Length = result == kConversionOK ? int(target - m_Text) : 0;
}

UTF16String::UTF16String(const UInt16* units, int length)
{
    Assign(units, length);
}

UTF16String::UTF16String(const UTF16String& other)
{
    Assign(other.m_Text, other.m_Length);
}

UTF16String::UTF16String(UTF16String&& other) noexcept
    : m_Text(std::exchange(other.m_Text, nullptr)), m_Length(std::exchange(other.m_Length, 0)),
      m_Owns(std::exchange(other.m_Owns, false))
{
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
        Assign(other.m_Text, other.m_Length);
    return *this;
}

UTF16String& UTF16String::operator=(UTF16String&& other) noexcept
{
    // Without this test a self-move would free the buffer it is about to take.
    if (this != &other)
    {
        Release();
        m_Text = std::exchange(other.m_Text, nullptr);
        m_Length = std::exchange(other.m_Length, 0);
        m_Owns = std::exchange(other.m_Owns, false);
    }
    return *this;
}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::Release()
{
    // A borrowed pointer is just dropped; the managed string keeps its characters.
    if (m_Owns)
        KAVRA_FREE(kMemUTF16String, m_Text);
    m_Text = nullptr;
    m_Length = 0;
    m_Owns = false;
}

void UTF16String::Clear()
{
    Release();
}

void UTF16String::Assign(const UInt16* units, int length)
{
    // The source may be our own buffer.
    if (units == nullptr || length <= 0)
    {
        Release();
        return;
    }
    UInt16* copy = AllocateUnits(size_t(length));
    std::memcpy(copy, units, size_t(length) * sizeof(UInt16));
    // Freed only after the copy, since units may point into this very buffer. A borrowed text
    // assigned to itself through here becomes owned.
    Release();
    m_Text = copy;
    m_Length = length;
    m_Owns = true;
}

void UTF16String::BorrowFrom(MonoString* string)
{
    Release();
    if (string == nullptr)
        return;
    const int length = mono_string_length(string);
    if (length <= 0)
        return;
    // Release left m_Owns false, which is what marks these characters as borrowed.
    m_Text = reinterpret_cast<UInt16*>(mono_string_chars(string));
    m_Length = length;
}

MonoString* UTF16String::ToManaged() const
{
    if (IsEmpty())
        return nullptr;
    // Counted, so an embedded zero unit does not cut the text.
    MonoDomain* domain = mono_domain_get();
    MonoString* result = mono_string_new_utf16(domain, reinterpret_cast<const mono_unichar2*>(m_Text), m_Length);
    return result ? result : mono_string_empty(domain);
}

bool operator==(const UTF16String& a, const UTF16String& b)
{
    // The length is tested first, so memcmp is not handed the null buffer of an empty string.
    // Owned and borrowed texts compare alike.
    return a.m_Length == b.m_Length &&
           (a.m_Length == 0 || std::memcmp(a.m_Text, b.m_Text, size_t(a.m_Length) * sizeof(UInt16)) == 0);
}
