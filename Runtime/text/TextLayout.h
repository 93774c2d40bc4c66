#pragma once
// The text layout generator: one UTF-16 string in one font becomes one quad
// of four vertices per character (character i owns vertices 4i..4i+3; spaces,
// line breaks and the characters of markup tags get invisible quads), the
// quads' triangles per material, the cursor position and advance of every
// character and the start and height of every line. Lines wrap at a width
// limit and stop at a height limit; they are aligned left, centred or right
// around x = 0; y grows downwards from the top of the first line.
//
// A run is one TextGenerationState on the caller's stack: construct,
// Prepare, Layout when Prepare allows, read the results.
#include <array>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/text/TextFormat.h"
#include "Runtime/text/UTF16String.h"

class Font;

// The 60-byte vertex of generated text (and canvas) meshes.
struct UIVertex
{
    Vector3f position = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, -1);
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    Vector2f uv0 = Vector2f(0, 0);
    Vector2f uv1 = Vector2f(0, 0);
    Vector4f tangent = Vector4f(1, 0, 0, -1);
};
static_assert(sizeof(UIVertex) == 60, "the vertex layout of text meshes");

enum TextAlignment
{
    kTextAlignLeft = 0,
    kTextAlignCenter = 1,
    kTextAlignRight = 2,
};

constexpr int kMaxTextMaterials = 8;
// 16-bit vertex indices: 4 x 16382 + 4 vertices at most.
constexpr int kMaxLayoutCharacters = 16382;

// What a run lays out and how.
struct TextLayoutSettings
{
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int fontSize = 0;                  // 0: the font's own size
    Vector2f extents = Vector2f(0, 0); // width limit (0 or less: no wrap), height limit
    bool richText = false;
    int fontStyle = 0;
    float lineSpacing = 1;
    int alignment = kTextAlignLeft;
    int tabSize = 4; // in space widths
    bool pixelCorrect = false;
    float scale = 1; // multiplies the font size and size tags
    bool generateOutOfBounds = false;
};

class TextGenerationState
{
public:
    // The text is copied; the vertices are the caller's and are resized here.
    TextGenerationState(const UTF16String& text, Font& font, const TextLayoutSettings& settings,
                        DynamicArray<UIVertex>& vertices);
    TextGenerationState(const TextGenerationState&) = delete;
    TextGenerationState& operator=(const TextGenerationState&) = delete;

    // Parses the markup, caches the glyphs, sizes the results. Whether one
    // line fits the height limit.
    bool Prepare();
    // Whether every line ended inside the height limit.
    bool Layout();
    Rectf GetTextRect() const;

    // ---- Results ----
    int GetCharacterCount() const { return m_CharacterCount; }
    int GetVertexCount() const { return m_WritePosition; }
    int GetMaterialCount() const { return m_MaterialCount; }
    const DynamicArray<UInt16>& GetIndices(int material) const { return m_Indices[size_t(material)]; }
    // Material 0's list, for callers that lend it storage before Prepare.
    DynamicArray<UInt16>& GetIndicesForWriting(int material) { return m_Indices[size_t(material)]; }
    // One per character plus the end.
    const DynamicArray<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const DynamicArray<float>& GetAdvances() const { return m_Advances; }
    const DynamicArray<int>& GetLineStarts() const { return m_LineStarts; }
    const DynamicArray<float>& GetLineHeights() const { return m_LineHeights; }
    float GetMaxLineWidth() const { return m_MaxLineWidth; }
    float GetTotalHeight() const { return m_CursorY; }
    float GetCurrentLineHeight() const { return m_CurrentLineHeight; }
    float GetBaseLineHeight() const { return m_BaseLineHeight; }
    int GetEffectiveFontSize() const { return m_EffectiveSize; }
    const TextFormatChanges& GetFormatChanges() const { return m_Changes; }

private:
    float Round(float v) const;
    float RoundIfPixelCorrect(float v) const { return m_Settings.pixelCorrect ? Round(v) : v; }
    void WriteQuad(int index, const Vector3f (&corners)[4], const Vector2f (&uvs)[4], ColorRGBA32 color);
    void WriteInvisibleQuad(int index);
    void AddQuadIndices(int index, int material);
    void ApplyFormatChanges(int& i);
    bool Glyph(int i, UInt16 ch);
    void Space(int i);
    bool Tab(int i);
    // False when the next line does not fit.
    bool LineBreak(int i);
    void FinishLine(int last, bool moveCursors);
    bool WordWrap(int i, float advance);
    void AlignLine(int first, int last, float width);
    float GetLineDescentOffset(float lineHeight) const;
    void ShiftCharacters(int first, int last, float dx, float dy, bool moveCursors);
    float MaxLineHeight(int first, int last) const;

    UTF16String m_Text;
    Font& m_Font;
    TextLayoutSettings m_Settings;
    DynamicArray<UIVertex>& m_Vertices;
    TextFormatChanges m_Changes;
    size_t m_NextChange = 0;
    TextFormatStack m_Formats;

    int m_EffectiveSize = 0;
    int m_CharacterCount = 0;
    int m_PreviousGlyph = -1;
    int m_WordStart = 0;
    int m_LineStart = 0;
    int m_PendingSpaceStart = 0;
    float m_CursorX = 0, m_CursorY = 0, m_CursorZ = 0;
    float m_CurrentLineHeight = 0;
    float m_LineWidth = 0;
    float m_WordWidth = 0;
    float m_PendingWhitespace = 0;
    int m_PendingSpaces = 0;
    float m_XAtFirstSpace = 0;
    float m_XAfterSpaces = 0;
    float m_MaxLineWidth = 0;
    float m_BaseLineHeight = 0;
    float m_TabWidth = 0;
    int m_MaterialCount = 1;
    bool m_Fits = true;
    bool m_Prepared = false;
    int m_WritePosition = 0;

    DynamicArray<float> m_CharacterLineHeights;
    std::array<DynamicArray<UInt16>, kMaxTextMaterials> m_Indices;
    DynamicArray<Vector2f> m_CursorPositions;
    DynamicArray<float> m_Advances;
    DynamicArray<int> m_LineStarts;
    DynamicArray<float> m_LineHeights;
};
