/*
 * Lays out the text one character at a time and corrects each line afterwards by moving quads it
 * has already written. Prepare parses the tags, has the font cache the glyphs and gives each
 * character a slot, plus one for a virtual line break at the end; Layout depends on those slots.
 * The loop applies the tags due at the current position, then passes the character to the step for
 * a tab, space, line break or glyph. Quads are first written as if the line were left-aligned, and
 * finishing the line shifts them to their alignment and baseline.
 */
#include "Runtime/text/TextLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/RichText.h"

namespace
{
// Larger effective sizes are treated as this: no glyph can be that large.
constexpr int kMaxEffectiveFontSize = 1 << 16;

// Rounds half up, so size 13 at scale 1.5 gives 19.5 and becomes 20. The test is written as
// !(scaled > 0) so that a NaN scale also ends as 0, and the cap is applied before the cast because
// an out-of-range double has no defined int value.
int EffectiveFontSize(const Font& font, const TextLayoutSettings& settings)
{
    const int size = settings.fontSize != 0 ? settings.fontSize : font.GetFontSize();
    const double scaled = std::floor(double(settings.scale) * double(size) + 0.5);
    if (!(scaled > 0))
        return 0;
    return scaled > kMaxEffectiveFontSize ? kMaxEffectiveFontSize : int(scaled);
}

// The format at the bottom of the stack, in force wherever no tag changes it.
TextFormat BaseFormat(const Font& font, const TextLayoutSettings& settings)
{
    TextFormat format;
    format.style = settings.fontStyle;
    format.color = settings.color;
    format.size = EffectiveFontSize(font, settings);
    return format;
}

// Replaces infinity and NaN by 0, so that a division by a zero height or size cannot spread into
// vertex positions.
inline float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace

// The font and the vertex array are held by reference and must outlive this object. Prepare does
// not reset the cursor, the line state or the line lists, so each text needs a new state.
TextGenerationState::TextGenerationState(const UTF16String& text, Font& font, const TextLayoutSettings& settings,
                                         DynamicArray<UIVertex>& vertices)
    : m_Text(text), m_Font(font), m_Settings(settings), m_Vertices(vertices), m_Changes(kMemDynamicArray),
      m_Formats(BaseFormat(font, settings)), m_EffectiveSize(EffectiveFontSize(font, settings)),
      m_CharacterLineHeights(kMemDynamicArray), m_CursorPositions(kMemDynamicArray), m_Advances(kMemDynamicArray),
      m_LineStarts(kMemDynamicArray), m_LineHeights(kMemDynamicArray)
{
}

// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2, where std::round would give
// -3. Values that differ by a whole number therefore round the same way on both sides of x = 0.
float TextGenerationState::Round(float v) const
{
    return std::floor(v + 0.5f);
}

// Parsing comes first because the tags decide the smallest line height, the number of materials
// and which glyph sizes and styles the font has to cache.
bool TextGenerationState::Prepare()
{
    const int style = m_Settings.fontStyle;
    if (m_Settings.richText)
        ParseRichText(m_Text, m_Changes, m_Settings.scale);

    // The smallest size a tag sets (tag sizes are scaled by the parser), and
    // the materials the text uses.
    int smallest = m_EffectiveSize;
    int largestMaterial = 0;
    for (TextFormatChange& change : m_Changes)
    {
        if (change.flags & kTextFormatSize)
            smallest = std::min(smallest, change.size != 0 ? change.size : m_EffectiveSize);
        if (change.flags & (kTextFormatMaterial | kTextFormatImage))
        {
            // The change itself is corrected, not only the count, because Layout later puts this
            // value into the current format and picks the index list by it.
            if (change.material < 0 || change.material >= kMaxTextMaterials)
            {
                WarningString(FormatString("Only %d materials are allowed per TextMesh.", kMaxTextMaterials));
                change.material = 0;
            }
            largestMaterial = std::max(largestMaterial, change.material);
        }
    }
    // Materials are counted up to the highest one used, so text that uses only 0 and 3 reports 4,
    // with the lists of 1 and 2 left empty.
    m_MaterialCount = largestMaterial + 1;

    // The space is requested separately because its width is needed for the tab stops even when
    // the text contains no space.
    const UInt16 space = ' ';
    m_Font.CacheFontForText(&space, 1, m_EffectiveSize, style);
    m_Font.CacheFontForText(m_Text.GetText(), m_Text.GetLength(), m_EffectiveSize, style, m_Changes);

    float spaceWidth = m_Font.GetCharacterWidth(' ', m_EffectiveSize, style);
    if (spaceWidth == 0)
        spaceWidth = 4;
    const float tabWidth = float(m_Settings.tabSize) * spaceWidth;
    // Stops lie on whole units: tab size 4 with a space width of 3.6 gives 14.4, cut to 14. An
    // infinite or NaN width becomes 0, which Tab takes as having no stops.
    m_TabWidth = std::isfinite(tabWidth) ? std::trunc(std::clamp(tabWidth, -1e9f, 1e9f)) : 0.0f;

    // Uses the smallest size in the text, so this is the least height a line can have. Taller
    // characters raise their own line above it.
    m_BaseLineHeight = RoundIfPixelCorrect(m_Font.GetLineSpacing(smallest) * m_Settings.lineSpacing);
    m_CurrentLineHeight = m_BaseLineHeight;

    const int length = m_Text.GetLength();
    // Vertex indices are 16 bits wide. A length of 16382 needs 4 * 16382 + 4 = 65532 vertices and
    // is kept; 16383 would need 65536, so anything from there on is cut to 16382 characters.
    m_CharacterCount = 4 * size_t(length) + 4 >= 65536 ? kMaxLayoutCharacters : length;
    // The extra slot belongs to the virtual line break, which gets a quad and a cursor position
    // like a real character.
    const size_t slots = size_t(m_CharacterCount) + 1;
    m_CursorPositions.resize_initialized(slots, Vector2f(0, 0));
    m_Advances.resize_initialized(slots, 0.0f);
    m_CharacterLineHeights.resize_initialized(slots, 0.0f);
    m_Vertices.clear();
    m_Vertices.resize_initialized(4 * slots);
    m_Indices[0].reserve(6 * slots);
    m_WritePosition = 0;
    m_Prepared = true;
    m_Fits = m_BaseLineHeight <= m_Settings.extents.y;
    return m_Fits;
}

bool TextGenerationState::Layout()
{
    // Without Prepare the per-character arrays have no slots to write to.
    if (!m_Prepared)
        return false;
    const int count = m_CharacterCount;
    // Runs to count inclusive: the last pass acts as a line break, so the last line is aligned and
    // recorded by the same code as the others.
    for (int i = 0; i <= count; ++i)
    {
        // May move i past one or more tags, even up to count, so the character must be read after
        // this call.
        ApplyFormatChanges(i);
        const UInt16 ch = i < count ? m_Text[i] : UInt16('\n');
        m_CursorPositions[size_t(i)] = Vector2f(m_CursorX, m_CursorY);
        switch (ch)
        {
        case '\t':
            if (!Tab(i))
                return false;
            break;
        case ' ': Space(i); break;
        case '\n':
            if (!LineBreak(i))
            {
                // The virtual break after the last character never fails the text.
                m_Fits = m_Fits && i == count;
                if (!m_Settings.generateOutOfBounds)
                    return m_Fits;
            }
            break;
        default:
            if (!Glyph(i, ch))
                return false;
            break;
        }
    }
    return m_Fits;
}

// ---------------------------------------------------------------------------
// Quads

void TextGenerationState::WriteQuad(int index, const Vector3f (&corners)[4], const Vector2f (&uvs)[4],
                                    ColorRGBA32 color)
{
    // Only position, uv0 and color are set here; the other vertex fields keep the values given
    // when Prepare sized the array.
    UIVertex* v = m_Vertices.data() + 4 * size_t(index);
    for (int k = 0; k < 4; ++k)
    {
        v[k].position = corners[k];
        v[k].uv0 = uvs[k];
        v[k].color = color;
    }
    m_WritePosition = 4 * index + 4;
}

// All four corners sit on the cursor and no triangles are added, so nothing is drawn, yet
// character i still owns vertices 4i to 4i+3 and moves with its line.
void TextGenerationState::WriteInvisibleQuad(int index)
{
    const Vector3f at(m_CursorX, m_CursorY, m_CursorZ);
    const Vector3f corners[4] = {at, at, at, at};
    const Vector2f uvs[4] = {};
    WriteQuad(index, corners, uvs, m_Formats.Top().color);
}

void TextGenerationState::AddQuadIndices(int index, int material)
{
    // Cannot overflow: the highest index is 16382, whose last vertex is 4 * 16382 + 3 = 65531.
    const UInt16 base = UInt16(4 * index);
    DynamicArray<UInt16>& list = m_Indices[size_t(std::clamp(material, 0, kMaxTextMaterials - 1))];
    // Two triangles that share the diagonal from corner 0 to corner 2. Character 2 starts at
    // vertex 8 and gives 9, 10, 8 and 10, 11, 8.
    const UInt16 quad[6] = {UInt16(base + 1), UInt16(base + 2), base, UInt16(base + 2), UInt16(base + 3), base};
    list.insert(list.end(), quad, quad + 6);
}

// ---------------------------------------------------------------------------
// The steps of the loop

void TextGenerationState::ApplyFormatChanges(int& i)
{
    const int count = m_CharacterCount;
    // A loop, because tags can follow each other directly. With a tag of 3 characters at position
    // 5, slots 5 to 7 get invisible quads and i becomes 8, where the next tag may already start.
    while (m_NextChange < m_Changes.size() && m_Changes[m_NextChange].startPosition <= i)
    {
        const TextFormatChange& change = m_Changes[m_NextChange];
        // Added in 64 bits so that a large skip count cannot overflow before it is compared with
        // count.
        const long long target = (long long)i + std::max(change.skipCharacters, 0);
        // The tag's characters draw nothing.
        const int lastSkipped = int(std::min<long long>(target, count));
        for (int k = i; k < lastSkipped; ++k)
        {
            m_CursorPositions[size_t(k)] = Vector2f(m_CursorX, m_CursorY);
            m_Advances[size_t(k)] = 0;
            m_CharacterLineHeights[size_t(k)] = m_CurrentLineHeight;
            WriteInvisibleQuad(k);
        }
        if (target > count)
        {
            // A tag cut by the end of the laid-out text.
            i = count;
            // This return bypasses the height assignment at the end of the function, and the
            // virtual line break still reads the height of this slot.
            m_CharacterLineHeights[size_t(count)] = m_CurrentLineHeight;
            return;
        }
        i = int(target);
        m_Formats.Apply(change);
        if ((change.flags & kTextFormatImage) && !change.IsClosing() && i > 0)
        {
            // The image replaces the invisible quad of the tag's last character.
            const int j = i - 1;
            const TextFormat& format = m_Formats.Top();
            const float ascent = m_Font.GetAscent();
            const int fontSize = m_Font.GetFontSize();
            const float formatSize = float(format.size != 0 ? format.size : fontSize);
            // The image is as tall as the ascent at the current size: ascent 16 in a font of size
            // 16 gives 32 at format size 32. The width follows from the proportions of the image
            // rectangle.
            const float height = fontSize != 0 ? ascent * (formatSize / float(fontSize)) : ascent;
            const Rectf& q = change.imageRect;
            const float width = Finite(height * (q.width / q.height));
            const float x = m_CursorX, y = m_CursorY;
            // The lower edge stays at y + ascent whatever the size, so a larger image grows
            // upwards from there.
            const Vector3f corners[4] = {
                Vector3f(x, y + ascent - height, m_CursorZ), Vector3f(x + width, y + ascent - height, m_CursorZ),
                Vector3f(x + width, y + ascent, m_CursorZ), Vector3f(x, y + ascent, m_CursorZ)};
            const Vector2f uvs[4] = {Vector2f(q.x, q.y + q.height), Vector2f(q.x + q.width, q.y + q.height),
                                     Vector2f(q.x + q.width, q.y), Vector2f(q.x, q.y)};
            WriteQuad(j, corners, uvs, format.color);
            m_WritePosition = 4 * i;
            AddQuadIndices(j, format.material);
            m_CursorX += RoundIfPixelCorrect(width);
            m_LineWidth = m_CursorX;
            // An image makes its line at least as tall as the image is wide.
            m_CurrentLineHeight = std::max(m_CurrentLineHeight, width);
        }
        ++m_NextChange;
    }
    // Done after all tags at this position are applied, so the character gets the line height of
    // the size it is drawn in.
    const TextFormat& format = m_Formats.Top();
    m_CharacterLineHeights[size_t(i)] =
        RoundIfPixelCorrect(m_Font.GetLineSpacing(format.size) * m_Settings.lineSpacing);
}

// Writes the quad before testing the width, because a wrap moves the whole word, this character
// included, to the next line. The cursor and the widths are advanced only after the wrap, so
// WordWrap sees them as they were before this character.
bool TextGenerationState::Glyph(int i, UInt16 ch)
{
    const TextFormat& format = m_Formats.Top();
    Rectf vert, uv;
    bool flipped = false;
    m_Font.GetCharacterRenderInfo(ch, format.size, format.style, vert, uv, flipped);
    const float advance = RoundIfPixelCorrect(m_Font.GetCharacterWidth(ch, format.size, format.style));
    m_Advances[size_t(i)] = advance;
    if (m_Settings.pixelCorrect)
        vert = Rectf(Round(vert.x), Round(vert.y), Round(vert.width), Round(vert.height));

    float kerning = 0;
    if (m_PreviousGlyph >= 0 && !m_Font.GetKerningValues().empty() &&
        m_Font.GetKerning(UInt16(m_PreviousGlyph), ch, kerning))
    {
        // Kerning is scaled from the font's own size to the effective size: -2 in a font of size
        // 16 becomes -4 at 32.
        if (m_EffectiveSize != 0 && m_Font.GetFontSize() != 0)
            kerning *= float(m_EffectiveSize) / float(m_Font.GetFontSize());
        m_CursorX += RoundIfPixelCorrect(kerning);
    }

    // The glyph rectangle is measured upwards while the layout grows downwards, hence the
    // subtraction of its y values.
    const float x = m_CursorX, y = m_CursorY, z = m_CursorZ;
    const Vector3f corners[4] = {Vector3f(x + vert.x, y - vert.y, z), Vector3f(x + vert.x + vert.width, y - vert.y, z),
                                 Vector3f(x + vert.x + vert.width, y - (vert.y + vert.height), z),
                                 Vector3f(x + vert.x, y - (vert.y + vert.height), z)};
    // For a flipped glyph, corners 0 and 2 trade their texture coordinates while 1 and 3 keep
    // theirs, which mirrors the image across the diagonal through 1 and 3.
    const Vector2f uvs[4] = {flipped ? Vector2f(uv.x + uv.width, uv.y) : Vector2f(uv.x, uv.y + uv.height),
                             Vector2f(uv.x + uv.width, uv.y + uv.height),
                             flipped ? Vector2f(uv.x, uv.y + uv.height) : Vector2f(uv.x + uv.width, uv.y),
                             Vector2f(uv.x, uv.y)};
    WriteQuad(i, corners, uvs, format.color);
    AddQuadIndices(i, format.material);
    m_CurrentLineHeight = std::max(m_CurrentLineHeight, m_CharacterLineHeights[size_t(i)]);

    // With a limit of 100, a cursor at 95 and an advance of 8, the character would end at 103, so
    // the line wraps. A limit of 0 or less turns wrapping off.
    if (m_Settings.extents.x > 0 && m_CursorX + advance > m_Settings.extents.x && !WordWrap(i, advance))
        return false;

    m_WordWidth += advance;
    m_CursorX += advance;
    // Spaces enter the line width only once a glyph follows them, so spaces just before a line
    // break do not affect its alignment.
    m_LineWidth += advance + m_PendingWhitespace;
    m_PendingWhitespace = 0;
    m_PendingSpaces = 0;
    m_PreviousGlyph = ch;
    return true;
}

// Never wraps, even beyond the width limit; the next glyph does. Each space moves the start of the
// current word behind it, which is where a wrap will split the line.
void TextGenerationState::Space(int i)
{
    WriteInvisibleQuad(i);
    const TextFormat& format = m_Formats.Top();
    const float advance = m_Font.GetCharacterWidth(' ', format.size, format.style);
    m_Advances[size_t(i)] = advance;
    // Only the first space of a run records where the visible part of the line ends; a wrap aligns
    // the finished line by that x.
    if (m_PendingSpaces == 0)
    {
        m_XAtFirstSpace = m_CursorX;
        m_PendingSpaceStart = i;
    }
    m_PendingWhitespace += advance;
    ++m_PendingSpaces;
    m_WordStart = i + 1;
    m_WordWidth = 0;
    m_CursorX += advance;
    m_XAfterSpaces = m_CursorX;
}

// Goes to the next multiple of the tab width, also from a cursor already on a stop: with width 40,
// both 80 and 85 lead to 120. Unlike spaces, the distance counts in the line width at once.
bool TextGenerationState::Tab(int i)
{
    if (m_PendingSpaces == 0)
    {
        m_XAtFirstSpace = m_CursorX;
        m_PendingSpaceStart = i;
    }
    m_PendingWhitespace = 0;
    m_PendingSpaces = 0;
    // Without a tab width there are no stops: the tab does not advance.
    const float stop = m_TabWidth > 0 ? m_TabWidth * (std::floor(m_CursorX / m_TabWidth) + 1) : m_CursorX;
    if (m_Settings.extents.x > 0 && stop > m_Settings.extents.x)
    {
        // The tab breaks the line.
        WriteInvisibleQuad(i);
        m_Advances[size_t(i)] = 0;
        FinishLine(i, true);
        // FinishLine has already moved m_CursorY to the top of the next line, so this asks whether
        // one more line fits below.
        if (m_CursorY + m_CharacterLineHeights[size_t(i)] > m_Settings.extents.y)
        {
            m_Fits = false;
            if (!m_Settings.generateOutOfBounds)
                return false;
        }
        m_CurrentLineHeight = m_BaseLineHeight;
        m_CursorX = m_LineWidth = m_WordWidth = m_PendingWhitespace = 0;
        m_PendingSpaces = 0;
        m_LineStart = m_WordStart = m_PendingSpaceStart = i + 1;
        return true;
    }
    // The advance of a tab is the way to its stop.
    m_Advances[size_t(i)] = stop - m_CursorX;
    m_CursorX = stop;
    m_LineWidth = stop;
    WriteInvisibleQuad(i);
    m_WordStart = i + 1;
    m_WordWidth = 0;
    m_XAfterSpaces = stop;
    return true;
}

// The line is finished before the height test, so it is recorded even when nothing fits below it.
// That is why Layout can ignore a failure at the virtual break: the text has no further line to
// place.
bool TextGenerationState::LineBreak(int i)
{
    WriteInvisibleQuad(i);
    m_Advances[size_t(i)] = 0;
    FinishLine(i, false);
    const bool fits = !(m_CursorY + m_CharacterLineHeights[size_t(i)] > m_Settings.extents.y);
    if (!fits && !m_Settings.generateOutOfBounds)
        return false;
    m_CurrentLineHeight = m_BaseLineHeight;
    m_CursorX = m_LineWidth = m_WordWidth = m_PendingWhitespace = 0;
    m_PendingSpaces = 0;
    m_LineStart = m_WordStart = m_PendingSpaceStart = i + 1;
    return fits;
}

// Closes the line from m_LineStart to last, both included. The start and the height are added
// together, so the same index in both lists means the same line. The caller resets the state for
// the next line.
void TextGenerationState::FinishLine(int last, bool moveCursors)
{
    AlignLine(m_LineStart, last, m_LineWidth);
    ShiftCharacters(m_LineStart, last, 0, GetLineDescentOffset(m_CurrentLineHeight), moveCursors);
    m_LineStarts.push_back(m_LineStart);
    m_LineHeights.push_back(m_CurrentLineHeight);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    m_CursorY += m_CurrentLineHeight;
}

// Splits the line at the start of the current word and moves that word, up to and including
// character i, down to x = 0. Returns false when the next line does not fit and out-of-bounds text
// is not wanted.
bool TextGenerationState::WordWrap(int i, float advance)
{
    (void)advance;
    // A word start beyond the line start means that a space or tab was met on this line, so the
    // recorded x values belong to it. Otherwise they are set to the cursor here.
    if (m_WordStart == m_LineStart)
    {
        // One word fills the line: it breaks before this character.
        const int oldWordStart = m_WordStart;
        m_WordStart = i;
        m_WordWidth = 0;
        m_XAtFirstSpace = m_XAfterSpaces = m_CursorX;
        m_PendingSpaceStart = oldWordStart;
    }
    // Taken from the characters that stay, because m_CurrentLineHeight already includes the one
    // being moved. If the line's first character is itself too wide, none stay; the range would be
    // empty and give 0, so that character's height is used.
    float finished = m_LineStart == m_WordStart ? m_CharacterLineHeights[size_t(m_LineStart)]
                                                : MaxLineHeight(m_LineStart, m_WordStart - 1);
    m_CurrentLineHeight = std::max(m_BaseLineHeight, MaxLineHeight(m_WordStart, i));
    bool stop = false;
    // With the finished line starting at 40, both heights 20 and a limit of 70, the next line
    // would end at 80 and does not fit.
    if (m_CursorY + finished + m_CurrentLineHeight > m_Settings.extents.y)
    {
        m_Fits = false;
        if (!m_Settings.generateOutOfBounds)
        {
            stop = true;
            // On a stop the part of the word already placed remains on this line, so its
            // characters count towards the height too.
            if (m_WordStart <= i - 1)
                finished = std::max(finished, MaxLineHeight(m_WordStart, i - 1));
        }
    }
    // The finished line sits on its own baseline: its descent comes from its
    // own height, not from the height of the line the wrapped word starts.
    const int end = stop ? i : m_WordStart;
    ShiftCharacters(m_LineStart, end - 1, 0, GetLineDescentOffset(finished), true);
    m_LineStarts.push_back(m_LineStart);
    m_LineHeights.push_back(finished);

    if (stop)
    {
        m_WritePosition = 4 * i;
        // If character i directly follows spaces, these are left out of the alignment: for two
        // pending spaces, last is i - 3, the character before them.
        AlignLine(m_LineStart, i - 1 - m_PendingSpaces, m_CursorX - m_PendingWhitespace);
        m_MaxLineWidth = std::max(m_MaxLineWidth, m_CursorX);
        m_CursorY += finished;
        return false;
    }
    // Trailing spaces do not count for the alignment of the finished line.
    AlignLine(m_LineStart, m_WordStart - 1, m_XAtFirstSpace);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_XAfterSpaces);
    m_CursorY += finished;
    // If the spaces ended at x = 60 and the cursor is at 95, the word moves left by 60 and the
    // cursor to 35. The new line has not been aligned yet, so it starts at 0 whatever the
    // alignment.
    ShiftCharacters(m_WordStart, i, -m_XAfterSpaces, finished, true);
    m_CursorX -= m_XAfterSpaces;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_PendingSpaceStart = m_WordStart;
    m_XAfterSpaces = 0;
    return true;
}

// ---------------------------------------------------------------------------
// Line finishing

void TextGenerationState::AlignLine(int first, int last, float width)
{
    // Lines are placed around x = 0: a width of 100 runs from -50 to 50 when centred and from -100
    // to 0 when right-aligned.
    float shift = 0;
    if (m_Settings.alignment == kTextAlignCenter)
        shift = RoundIfPixelCorrect(-width / 2);
    else if (m_Settings.alignment == kTextAlignRight)
        shift = -width;
    if (shift != 0)
        ShiftCharacters(first, last, shift, 0, true);
}

// How far down a line's characters move so that a line with larger text gets a lower baseline. For
// a dynamic font with ascent 15 and size 20, a line height that matches size 30 gives 15 * (30 /
// 20 - 1) = 7.5. Other fonts use the height above the base line height.
float TextGenerationState::GetLineDescentOffset(float lineHeight) const
{
    float offset;
    if (m_Font.IsDynamic())
    {
        const int fontSize = m_Font.GetFontSize();
        // Each of these would be a divisor of zero or leave no line height to convert back into a
        // font size.
        if (fontSize == 0 || m_Settings.lineSpacing == 0 || m_Font.GetLineSpacingRaw() == 0)
            return 0;
        offset = m_Font.GetAscent() *
                 (m_Font.GetFontSizeForLineHeight(lineHeight / m_Settings.lineSpacing) / float(fontSize) - 1.0f);
    }
    else
        offset = lineHeight - m_BaseLineHeight;
    return Finite(RoundIfPixelCorrect(offset));
}

// Both ends are included and clamped to the slots, so last may be the virtual line break; a range
// with last below first moves nothing.
void TextGenerationState::ShiftCharacters(int first, int last, float dx, float dy, bool moveCursors)
{
    first = std::max(first, 0);
    last = std::min(last, m_CharacterCount);
    for (int k = first; k <= last; ++k)
    {
        UIVertex* v = m_Vertices.data() + 4 * size_t(k);
        for (int c = 0; c < 4; ++c)
        {
            v[c].position.x += dx;
            v[c].position.y += dy;
        }
        if (moveCursors)
        {
            m_CursorPositions[size_t(k)].x += dx;
            m_CursorPositions[size_t(k)].y += dy;
        }
    }
}

// Both ends are included; an empty range gives 0.
float TextGenerationState::MaxLineHeight(int first, int last) const
{
    float height = 0;
    for (int k = std::max(first, 0); k <= std::min(last, m_CharacterCount); ++k)
        height = std::max(height, m_CharacterLineHeights[size_t(k)]);
    return height;
}

// Complete only after Layout, since the width and height grow as lines are finished. The x origin
// matches AlignLine: a centred text of width 100 starts at -50, a right-aligned one at -100.
Rectf TextGenerationState::GetTextRect() const
{
    float w = m_MaxLineWidth;
    switch (m_Settings.alignment)
    {
    case kTextAlignLeft: return Rectf(0, 0, w, m_CursorY);
    case kTextAlignCenter:
        if (m_Settings.pixelCorrect)
            return Rectf(-Round(w / 2), 0, Round(w), m_CursorY);
        return Rectf(-w / 2, 0, w, m_CursorY);
    case kTextAlignRight: w = RoundIfPixelCorrect(w); return Rectf(-w, 0, std::fabs(w), m_CursorY);
    default: return Rectf(0, 0, 0, m_CursorY);
    }
}
