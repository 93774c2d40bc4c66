/*
 * Scans UTF-16 text once for markup and appends one record per tag, or two for a quad, to the
 * caller's list. Run tries each position with ReadTag, which matches a name, reads a value or a
 * quad's attributes through ReadValue, and lets ApplyValue turn the kept characters into a colour,
 * size or material. Only after the scan does NestsProperly check the new records as a stack, and
 * one mismatch discards them all. Records that were in the list before the call are left alone.
 */
#include "Runtime/text/RichText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/foundation/StringUtils.h"

namespace
{
// Tag names, and the attribute names of a quad, in the order they are tried.
enum TagName
{
    // The values index kTagNames and kTagFlags, so all three must change together. An entry left
    // out of kTagNames would be a null pointer that strlen reads. Names from kTagX on are only
    // quad attributes, and ReadTag relies on that boundary.
    kTagBold,
    kTagItalic,
    kTagColor,
    kTagSize,
    kTagMaterial,
    kTagQuad,
    kTagX,
    kTagY,
    kTagWidth,
    kTagHeight,
    kTagCount
};
const char* const kTagNames[kTagCount] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
const int kTagFlags[kTagCount] = {kTextFormatBold,
                                  kTextFormatItalic,
                                  kTextFormatColor,
                                  kTextFormatSize,
                                  kTextFormatMaterial,
                                  kTextFormatImage,
                                  0,
                                  0,
                                  0,
                                  0};

struct NamedColor
{
    const char* name;
    UInt8 r, g, b;
};
const NamedColor kColors[] = {
    {"red", 255, 0, 0},           {"cyan", 0, 255, 255},    {"blue", 0, 0, 255},       {"darkblue", 0, 0, 160},
    {"lightblue", 173, 216, 230}, {"purple", 128, 0, 128},  {"yellow", 255, 255, 0},   {"lime", 0, 255, 0},
    {"fuchsia", 255, 0, 255},     {"white", 255, 255, 255}, {"silver", 192, 192, 192}, {"grey", 128, 128, 128},
    {"black", 0, 0, 0},           {"orange", 255, 165, 0},  {"brown", 165, 42, 42},    {"maroon", 128, 0, 0},
    {"green", 0, 128, 0},         {"olive", 128, 128, 0},   {"navy", 0, 0, 128},       {"teal", 0, 128, 128},
    {"aqua", 0, 255, 255},        {"magenta", 255, 0, 255},
};

// Names and values are compared by low byte, while the delimiters '<', '/', '=', ' ' and '>' are
// compared as whole units.
inline char Low8(UInt16 unit)
{
    return char(unit & 0xFF);
}

inline char FoldLow8(UInt16 unit)
{
    return ToLowerChar(Low8(unit));
}

// A value as the parser sees it: its low-8-bit characters, of which the
// first kMaxKept are kept NUL-terminated for the number readers; its full
// length decides the colour forms.
struct TagValue
{
    // The array has one more byte than this, so the terminator fits even when the value fills it.
    static constexpr int kMaxKept = 64;
    char text[kMaxKept + 1] = {};
    int length = 0;

    // Stops at the kept characters, so it can be shorter than length. Code that needs the whole
    // value must check length first.
    std::string_view View() const { return std::string_view(text, size_t(std::min(length, kMaxKept))); }
};

class Parser
{
public:
    Parser(const UInt16* text, int length, TextFormatChanges& changes, float scale)
        : m_Text(text), m_Length(length), m_Changes(changes), m_Scale(scale)
    {
    }

    void Run()
    {
        // Marks where this call's records begin, so a failed nesting check removes those and
        // nothing older.
        const size_t first = m_Changes.size();
        for (int i = 0; i < m_Length; ++i)
        {
            int end = 0;
            // On success the loop's own increment steps past the tag. On failure only one
            // character is passed, so "<<b>" still yields the tag at index 1.
            if (ReadTag(i, end))
                i = end;
        }
        if (!NestsProperly(first))
            m_Changes.resize(first);
    }

private:
    // Whether the text holds the whole name at `at` (low 8 bits, folded).
    bool MatchName(int at, int name) const
    {
        const char* n = kTagNames[name];
        const int length = int(std::strlen(n));
        // Callers may pass a start at the end of the text, as with a final "</", and this test
        // keeps the loop below from reading there.
        if (at + length > m_Length)
            return false;
        for (int k = 0; k < length; ++k)
            if (FoldLow8(m_Text[at + k]) != n[k])
                return false;
        return true;
    }

    // Reads a tag starting at s; `end` is the last index it covers.
    bool ReadTag(int s, int& end)
    {
        if (m_Text[s] != '<' || s + 1 >= m_Length)
            return false;
        const bool closing = m_Text[s + 1] == '/';
        const int nameStart = closing ? s + 2 : s + 1;
        int tag = -1;
        bool hasValue = false, hasAttributes = false;
        for (int name = 0; name < kTagCount && tag < 0; ++name)
        {
            if (!MatchName(nameStart, name))
                continue;
            const int after = nameStart + int(std::strlen(kTagNames[name]));
            if (after >= m_Length)
                continue;
            // The character after the name decides whether it is a tag, which stops "b" from
            // matching the start of "<black>". A closing tag accepts only '>', so "</color=red>"
            // stays ordinary text.
            const UInt16 next = m_Text[after];
            if (next == '=' && !closing)
            {
                tag = name;
                hasValue = true;
            }
            else if (next == ' ' && name == kTagQuad)
            {
                tag = name;
                hasAttributes = true;
            }
            else if (next == '>')
                tag = name;
        }
        if (tag < 0)
            return false;
        int position = nameStart + int(std::strlen(kTagNames[tag]));

        TextFormatChange change;
        change.startPosition = s;
        // Closing flags are the opening flags plus the pop bit, the equality NestsProperly tests.
        // Attribute names have flag 0, so a bare "<x>" becomes a pop that matches no opening
        // record and drops the markup of the whole text.
        if (closing)
            change.flags = kTagFlags[tag] | kTextFormatPop;
        else if (tag >= kTagX)
            change.flags = kTextFormatPop; // never nests
        else
        {
            change.flags = kTagFlags[tag];
            switch (tag)
            {
            case kTagColor:
            case kTagSize:
            case kTagMaterial:
                if (hasValue)
                {
                    TagValue value;
                    position = ReadValue(position, false, value);
                    ApplyValue(tag, value, change, true);
                }
                break;
            case kTagQuad:
                if (hasAttributes)
                    position = ReadQuadAttributes(position, change);
                break;
            default: break; // b and i read nothing, not even after a '='
            }
        }
        // Counts both ends. For "<size=20>" at 0, the value starts at 6 and reading stops on the
        // '>' at 8, giving 9 characters to skip.
        change.skipCharacters = position - s + 1;
        m_Changes.push_back(change);
        if (!closing && tag == kTagQuad)
        {
            // A quad closes itself.
            TextFormatChange close = change;
            // The copy keeps the quad's attribute flags, so the pair matches in NestsProperly. It
            // skips nothing because the opening record already covers the tag's characters.
            close.skipCharacters = 0;
            close.flags |= kTextFormatPop;
            m_Changes.push_back(close);
        }
        end = position;
        return true;
    }

    // From an optional '=' to '>' (or a space inside a quad) or the end;
    // answers where it stopped.
    int ReadValue(int position, bool inQuad, TagValue& value) const
    {
        // Without a '>' the value runs to the end of the text. An opening tag cut off like that
        // has no closing partner, so the nesting check then rejects the markup.
        if (position < m_Length && m_Text[position] == '=')
            ++position;
        char first = 0, last = 0;
        for (; position < m_Length; ++position)
        {
            const UInt16 unit = m_Text[position];
            if (unit == '>' || (inQuad && unit == ' '))
                break;
            const char c = Low8(unit);
            if (value.length == 0)
                first = c;
            last = c;
            if (value.length < TagValue::kMaxKept)
                value.text[value.length] = c;
            // Length goes on counting after the buffer is full, so an overlong value cannot pass
            // for a short colour form.
            if (value.length < 0x7FFFFFFF)
                ++value.length;
        }
        // Quotes around a value of three characters or more go.
        if (value.length >= 3 && first == last && (first == '\'' || first == '"'))
        {
            const int kept = std::min(value.length, TagValue::kMaxKept);
            const int inner = std::min(value.length - 2, TagValue::kMaxKept);
            std::memmove(value.text, value.text + 1, size_t(std::min(inner, kept - 1)));
            value.length -= 2;
        }
        value.text[std::min(value.length, TagValue::kMaxKept)] = '\0';
        return position;
    }

    int ReadQuadAttributes(int position, TextFormatChange& change) const
    {
        // Ends because each pass moves at least one character: over an unknown character, over a
        // name, or through a value. Attributes may come in any order, and a later duplicate
        // overwrites the earlier one.
        while (position < m_Length && m_Text[position] != '>')
        {
            int name = 0;
            for (; name < kTagCount; ++name)
            {
                const int after = position + int(std::strlen(kTagNames[name]));
                // The bound is tested before the read of the '='. A name without '=' directly
                // after it is passed over as plain characters.
                if (after < m_Length && m_Text[after] == '=' && MatchName(position, name))
                    break;
            }
            if (name == kTagCount)
            {
                ++position;
                continue;
            }
            position += int(std::strlen(kTagNames[name])); // on the '='
            if (name == kTagBold || name == kTagItalic || name == kTagQuad)
                continue; // the '=' and what follows are ordinary characters
            TagValue value;
            position = ReadValue(position, true, value);
            switch (name)
            {
            case kTagColor:
            case kTagSize:
            case kTagMaterial:
                change.flags |= kTagFlags[name];
                // A size inside a quad is not multiplied by the scale, unlike that of a size tag.
                ApplyValue(name, value, change, false);
                break;
            case kTagX: change.imageRect.x = ReadFloat(value); break;
            case kTagY: change.imageRect.y = ReadFloat(value); break;
            case kTagWidth: change.imageRect.width = ReadFloat(value); break;
            case kTagHeight: change.imageRect.height = ReadFloat(value); break;
            default: break;
            }
        }
        return position;
    }

    void ApplyValue(int tag, const TagValue& value, TextFormatChange& change, bool scaled) const
    {
        switch (tag)
        {
        case kTagColor: change.color = ReadColor(value); break;
        case kTagSize: change.size = ClampSize(StringToInt(value.View()), scaled ? m_Scale : 1.0f); break;
        case kTagMaterial: change.material = StringToInt(value.View()); break;
        default: break;
        }
    }

    static int ClampSize(int value, float scale)
    {
        // Zero means no size of its own and must not be raised to the minimum.
        if (value == 0)
            return 0;
        // Rounds half up in double, so a large value times the scale cannot overflow an int: 13 at
        // scale 1.5 gives 19.5 and becomes 20. The limits are applied before the conversion to
        // int.
        const double scaled = std::floor(double(value) * double(scale) + 0.5);
        // Written as a negated comparison so that a NaN from the scale also ends at the minimum.
        if (!(scaled >= kMinRichTextSize))
            return kMinRichTextSize;
        return scaled > kMaxRichTextSize ? kMaxRichTextSize : int(scaled);
    }

    static float ReadFloat(const TagValue& value)
    {
        float result = 0;
        // Text that does not start with a number gives 0, and characters after the number are
        // ignored, so "0.5abc" reads as 0.5.
        if (std::sscanf(value.text, "%f", &result) != 1)
            return 0;
        return result;
    }

    // Accepts '#' with 3, 4, 6 or 8 digits, or a name from kColors in any case. Other lengths and
    // unknown names give opaque white.
    static ColorRGBA32 ReadColor(const TagValue& value)
    {
        const ColorRGBA32 white(255, 255, 255, 255);
        const std::string_view v = value.View();
        if (value.length > 0 && v[0] == '#')
        {
            const int digits = value.length - 1;
            char hex[9] = {};
            if (digits == 3 || digits == 4)
            {
                // Short forms double each digit: "#f80" becomes "ff8800". The zeroed ninth byte of
                // hex keeps the string terminated for eight digits too.
                for (int k = 0; k < digits; ++k)
                    hex[2 * k] = hex[2 * k + 1] = v[size_t(1 + k)];
            }
            else if (digits == 6 || digits == 8)
                std::memcpy(hex, v.data() + 1, size_t(digits));
            else
                return white;
            UInt8 bytes[4] = {255, 255, 255, 255};
            HexStringToBytes(hex, 4, bytes);
            return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
        }
        // A longer value is known here only by its first characters, so it is not compared with
        // the names.
        if (value.length <= TagValue::kMaxKept)
            for (const NamedColor& named : kColors)
                if (EqualsIgnoreCase(v, named.name))
                    return ColorRGBA32(named.r, named.g, named.b, 255);
        return white;
    }

    // Keeps the flags of the open tags on a stack. For "<b><i></b>" the stack holds 1 and 2 when
    // the close for 1 arrives; the top is 2, so the result is false. Tags still open at the end
    // fail as well.
    bool NestsProperly(size_t first) const
    {
        DynamicArray<int> open(kMemDynamicArray);
        for (size_t k = first; k < m_Changes.size(); ++k)
        {
            const int flags = m_Changes[k].flags;
            if ((flags & kTextFormatPop) == 0)
            {
                open.push_back(flags);
                continue;
            }
            if (open.empty() || open.back() != (flags & ~kTextFormatPop))
                return false;
            open.pop_back();
        }
        return open.empty();
    }

    const UInt16* m_Text;
    int m_Length;
    TextFormatChanges& m_Changes;
    float m_Scale;
};
} // namespace

// The text needs no terminator, since reads are bounded by length. Null or empty text adds no
// records.
void ParseRichText(const UInt16* text, int length, TextFormatChanges& changes, float scale)
{
    if (text == nullptr || length <= 0)
        return;
    Parser(text, length, changes, scale).Run();
}

void ParseRichText(const UTF16String& text, TextFormatChanges& changes, float scale)
{
    ParseRichText(text.GetText(), text.GetLength(), changes, scale);
}
