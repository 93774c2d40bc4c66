#pragma once
// The text-mesh cache: every GUI label, legacy GUI text and TextMesh is laid
// out once and kept as a TextMeshGenerator (a mesh plus the cursor positions
// of its characters) under a key made of every input of the layout. Drawing
// the same text the same way later finds the entry again. Entries unused for
// more than 5 frames are freed by the player loop; a font texture rebuild and
// level loads drop them all. Main thread only.
//
// An entry may be destroyed by the next collection or clear: callers do not
// keep it beyond the current drawing call.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/text/TextLayout.h"
#include "Runtime/text/UTF16String.h"

class Font;
class Mesh;
struct ChannelBindings;

// Anchors: 0 upper left .. 8 lower right, row by row; 9 in a lookup matches
// any anchor and alignment.
enum TextAnchor
{
    kTextAnchorUpperLeft = 0,
    kTextAnchorUpperCenter = 1,
    kTextAnchorUpperRight = 2,
    kTextAnchorMiddleLeft = 3,
    kTextAnchorMiddleCenter = 4,
    kTextAnchorMiddleRight = 5,
    kTextAnchorLowerLeft = 6,
    kTextAnchorLowerCenter = 7,
    kTextAnchorLowerRight = 8,
    kTextAnchorAny = 9,
};
// Alignment 3 in a lookup takes the alignment from the anchor's column.
constexpr int kTextAlignmentFromAnchor = 3;

// Everything that decides an entry's identity.
struct TextMeshKey
{
    UTF16String text;
    int fontInstanceID = 0;
    int anchor = 0;
    int alignment = 0;
    float wrapWidth = 0;
    float tabSize = 4;
    float lineSpacing = 1;
    bool richText = true;
    bool pixelCorrect = false;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int fontSize = 0;
    int fontStyle = 0;
};

class TextMeshGenerator
{
public:
    explicit TextMeshGenerator(const TextMeshKey& key);
    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    const TextMeshKey& GetKey() const { return m_Key; }
    const UTF16String& GetText() const { return m_Key.text; }
    int GetAnchor() const { return m_Key.anchor; }
    int GetAlignment() const { return m_Key.alignment; }
    bool IsPixelCorrect() const { return m_Key.pixelCorrect; }
    // The entry's font, or the built-in default font.
    Font* GetFont() const;
    // The layout's coordinates: x from the alignment origin, y down from the
    // top of the first line. Null when there was no font to lay out with.
    Mesh* GetMesh() const { return m_Mesh; }
    const Rectf& GetTextRect() const { return m_TextRect; }
    const DynamicArray<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    void Touch(int frame) { m_LastUsedFrame = frame; }

    // Where a rectangle puts the text's origin for the entry's anchor.
    Vector2f GetTextOffset(const Rectf& rect) const;
    // The cursor before a character (clamped into the text).
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    // The character index under a point.
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;
    // Draws the mesh at once through the device's dynamic buffer and stamps
    // the entry as used.
    void Render(const ChannelBindings& channels);

    void Generate();

private:
    void BuildMesh(const TextGenerationState& state, const DynamicArray<UIVertex>& vertices);

    TextMeshKey m_Key;
    Mesh* m_Mesh = nullptr;
    Rectf m_TextRect;
    DynamicArray<Vector2f> m_CursorPositions;
    int m_LastUsedFrame = 0;
};

// Finds or makes the entry of a layout. A null font is the default font.
TextMeshGenerator* GetTextMeshGenerator(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                        float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                        ColorRGBA32 color, int fontSize = 0, int fontStyle = 0);
// The per-frame collection: entries unused for 6 frames or more go.
void GarbageCollectTextMeshGenerators();
// Destroys every entry.
void ClearTextMeshGenerators();
size_t GetTextMeshGeneratorCount();

// The built-in "Arial.ttf", looked up on first need; null without it.
Font* GetBuiltinDefaultFont();
// Forgets it (tests that replace the built-in resources).
void ResetBuiltinDefaultFont();

// The frame the cache stamps entries with: the time manager's frame count.
int GetTextMeshFrame();
// Tests only: a frame of their own instead (-1 returns to the time manager's).
void SetTextMeshFrameForTests(int frame);
