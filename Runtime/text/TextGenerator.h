#pragma once
// The script-facing text generator: the text layout,
// possibly repeated to find the largest size that fits a box (best fit),
// then moved to an anchor and pivot in the box and flipped to y up. Its
// results are vertices, per-character cursor positions and widths, and
// per-line starts and heights.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/text/TextLayout.h"
#include "Runtime/text/UTF16String.h"

class Font;

// One character: the cursor before it and its advance.
struct UICharInfo
{
    Vector2f cursorPosition;
    float width;
};
static_assert(sizeof(UICharInfo) == 12, "the managed UICharInfo");

// One line: its first character and its height.
struct UILineInfo
{
    int startIndex;
    int height;
};
static_assert(sizeof(UILineInfo) == 8, "the managed UILineInfo");

struct TextGeneratorData
{
    DynamicArray<UIVertex> vertices{kMemDynamicArray};
    DynamicArray<UICharInfo> characters{kMemDynamicArray};
    DynamicArray<UILineInfo> lines{kMemDynamicArray};
    bool valid = false;
    Vector2f extents = Vector2f(0, 0);
    int vertexCount = 0;
    int fontSizeUsed = 0;
};

enum TextWrapMode
{
    kTextWrap = 0,     // horizontal: wrap at the box; vertical: stop at it
    kTextOverflow = 1, // no limit in that direction
};

struct TextGeneratorSettings
{
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int fontSize = 0;
    float lineSpacing = 1;
    int fontStyle = 0;
    bool richText = true;
    bool bestFit = false;
    int bestFitMinSize = 10;
    int bestFitMaxSize = 40;
    int verticalOverflow = kTextWrap;
    int horizontalOverflow = kTextWrap;
    bool updateBounds = false;
    int anchor = 0;
    Vector2f extents = Vector2f(0, 0);
    Vector2f pivot = Vector2f(0.5f, 0.5f);
    bool generateOutOfBounds = false;
};

// Replaces the data's results; false (and the data not valid) for a null font.
bool PopulateTextGenerator(TextGeneratorData& data, const UTF16String& text, Font* font,
                           const TextGeneratorSettings& settings);
