/*
 * Lays text out once, or repeatedly under best fit until a size is settled, and then converts the
 * last layout into the generator's results. The TextGenerationState of the final round supplies
 * the text rectangle, cursors and lines, while its vertices go straight into the caller's data.
 * TextAnchorOffset then gives one shift that vertices and cursors share, and both are negated in
 * y.
 */
#include "Runtime/text/TextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>

#include "Runtime/text/Font.h"

namespace
{
float Round(float v)
{
    return std::floor(v + 0.5f);
}

// Anchors 0 to 8 form a grid of three columns, row by row, so 5 is column 2. Others give -1, which
// the caller lays out left-aligned.
int ColumnOfAnchor(int anchor)
{
    return anchor >= 0 && anchor <= 8 ? anchor % 3 : -1;
}

int TruncateToInt(float v)
{
    // Converting a float outside int's range is undefined, so such heights and NaN become 0.
    if (!(v > float(INT_MIN) && v < float(INT_MAX)))
        return 0;
    return int(v);
}

// The block's origin for its anchor and pivot in a box of the extents.
Vector2f TextAnchorOffset(Vector2f extents, float freeHeight, int anchor, Vector2f pivot)
{
    float x = 0, y = 0;
    if (anchor >= 0 && anchor <= 8)
    {
        const int column = anchor % 3, row = anchor / 3;
        x = column == 0 ? 0 : column == 1 ? Round(extents.x / 2) : Round(extents.x);
        y = row == 0 ? 0 : row == 1 ? Round(freeHeight / 2) : Round(freeHeight);
    }
    // Example: extents 200 by 100, free height 60, anchor 4 and pivot 0.5 give x = 100 - 100 = 0
    // and y = 30 - 50 = -20, still with y down.
    return Vector2f(x - extents.x * pivot.x, y - extents.y * (1 - pivot.y));
}
} // namespace

bool PopulateTextGenerator(TextGeneratorData& data, const UTF16String& text, Font* font,
                           const TextGeneratorSettings& settings)
{
    data.valid = false;
    if (font == nullptr)
        return false;

    const int column = ColumnOfAnchor(settings.anchor);
    Vector2f box = settings.extents;
    if (settings.verticalOverflow == kTextOverflow)
        box.y = FLT_MAX;
    if (settings.horizontalOverflow == kTextOverflow)
        box.x = FLT_MAX;

    const int minSize = settings.bestFitMinSize;
    // Keeps the maximum from falling below the minimum, which std::clamp requires.
    const int maxSize = std::max(settings.bestFitMaxSize, minSize);
    int startSize = settings.fontSize != 0 ? settings.fontSize : font->GetFontSize();
    if (settings.bestFit)
        startSize = std::clamp(startSize, minSize, maxSize);

    TextLayoutSettings layout;
    layout.color = settings.color;
    layout.fontSize = startSize;
    layout.extents = box;
    layout.richText = settings.richText;
    layout.fontStyle = settings.fontStyle;
    layout.lineSpacing = settings.lineSpacing;
    layout.alignment = column < 0 ? kTextAlignLeft : column;
    layout.tabSize = 4;
    layout.pixelCorrect = true;
    layout.generateOutOfBounds = settings.generateOutOfBounds;

    // Best fit: a binary search between the sizes, the last good size kept.
    int lo = minSize, hi = maxSize, lastGood = startSize, current = startSize;
    bool final = !settings.bestFit;
    std::unique_ptr<TextGenerationState> state;
    bool laidOut = false;
    for (int round = 0;; ++round)
    {
        // The layout's font size stays at startSize, and only the scale changes between rounds.
        layout.scale = startSize != 0 ? float(current) / float(startSize) : 1.0f;
        // Each round writes into the same list, so the vertices of the previous size must go
        // first.
        data.vertices.clear();
        state.reset(new TextGenerationState(text, *font, layout, data.vertices));
        laidOut = false;
        bool fits = false;
        if (state->Prepare())
        {
            laidOut = true;
            fits = state->Layout();
        }
        // Sizes are ints in a bounded range, so the search ends; the bound on
        // rounds only guards against a range it was not meant for.
        if (final || round > 64)
            break;
        if (fits)
        {
            lo = current;
            lastGood = current;
        }
        else
            hi = current - 1;
        // If the minimum itself does not fit, hi drops below lo; bringing both back to minSize
        // lets the search end.
        if (hi < lo)
            lo = hi = minSize;
        // From 20 to 40 the next try is 30; if that fails, hi is 29 and the next is 25. Rounding
        // up matters when hi is lo + 1: rounding down would try lo again without narrowing the
        // range.
        if (hi != lo)
            current = lo + int(std::ceil((long long)(hi - lo) / 2.0));
        else
        {
            // The last size tried may have failed, so one more round lays out the chosen size.
            current = lastGood;
            final = true;
        }
    }

    data.fontSizeUsed = current;
    int anchor = settings.anchor;
    // A box lower than one line shows the text from the top.
    if (state->GetCurrentLineHeight() > box.y && column >= 0 && anchor >= 3)
        anchor = column;

    const Rectf rect = state->GetTextRect();
    data.extents.x =
        settings.horizontalOverflow == kTextOverflow && settings.updateBounds ? rect.width : settings.extents.x;
    data.extents.y =
        settings.verticalOverflow == kTextOverflow && settings.updateBounds ? rect.height : settings.extents.y;
    const Vector2f offset = TextAnchorOffset(data.extents, data.extents.y - rect.height, anchor, settings.pivot);

    const int written = state->GetVertexCount();
    data.vertices.resize_initialized(size_t(written));
    for (UIVertex& v : data.vertices)
        v.position = Vector3f(v.position.x + offset.x, -(v.position.y + offset.y), v.position.z);

    // Cursor records of a layout that did not run read as zero.
    const DynamicArray<Vector2f>& cursors = state->GetCursorPositions();
    const DynamicArray<float>& advances = state->GetAdvances();
    // The elements start uninitialised, so both branches below must write each one.
    data.characters.resize_uninitialized(cursors.size());
    for (size_t i = 0; i < cursors.size(); ++i)
    {
        if (laidOut)
            data.characters[i] = UICharInfo{Vector2f(cursors[i].x + offset.x, -(cursors[i].y + offset.y)), advances[i]};
        else
            data.characters[i] = UICharInfo{Vector2f(0, 0), 0};
    }
    const DynamicArray<int>& starts = state->GetLineStarts();
    const DynamicArray<float>& heights = state->GetLineHeights();
    data.lines.resize_uninitialized(starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        data.lines[i] = UILineInfo{starts[i], TruncateToInt(heights[i])};
    data.vertexCount = written;
    data.valid = true;
    return true;
}
