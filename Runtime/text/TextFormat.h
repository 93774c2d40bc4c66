#pragma once
// What rich-text markup changes while text is laid out: one record per tag
// (opening or closing) and the stack of formats the records push and pop.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Rect.h"

// What a tag sets, plus the closing bit.
enum TextFormatFlags
{
    kTextFormatBold = 1,
    kTextFormatItalic = 2,
    kTextFormatColor = 4,
    kTextFormatSize = 8,
    kTextFormatMaterial = 16,
    kTextFormatImage = 32,
    kTextFormatPop = 32768,
};

// One tag of the text: where it starts, how many characters it spans and
// what it sets.
struct TextFormatChange
{
    int startPosition = 0;
    int skipCharacters = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int size = 0;
    int material = 0;
    Rectf imageRect = Rectf(0, 0, 1, 1);
    int flags = 0;

    bool IsClosing() const { return (flags & kTextFormatPop) != 0; }
};
typedef DynamicArray<TextFormatChange> TextFormatChanges;

// The format in effect; the top of the stack.
struct TextFormat
{
    int style = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int size = 0;
    int material = 0;
    Rectf imageRect = Rectf(0, 0, 1, 1);
};

// The base entry is never popped, so a stray closing record cannot empty it.
class TextFormatStack
{
public:
    explicit TextFormatStack(const TextFormat& base) : m_Formats(kMemDynamicArray) { m_Formats.push_back(base); }
    const TextFormat& Top() const { return m_Formats.back(); }
    size_t Depth() const { return m_Formats.size(); }
    // A closing change pops the top (whatever pushed it); an opening one
    // pushes a copy of the top with the change's settings.
    void Apply(const TextFormatChange& change);

private:
    DynamicArray<TextFormat> m_Formats;
};

inline void ApplyTextFormatChange(TextFormatStack& stack, const TextFormatChange& change)
{
    stack.Apply(change);
}
