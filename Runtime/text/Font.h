#pragma once
// The font asset: a glyph texture and the table of its glyph records. A
// static font's texture and table were made offline; a dynamic font carries
// a TrueType or OpenType file and renders glyphs on demand through FreeType
// into a texture that grows as needed (DynamicFontTexture.cpp).
//
// Every record is kept twice: in m_CharacterRects in insertion order (what
// scripts read and what is serialized) and in one lookup table: the ASCII
// table for glyph indices 0..255 at size 0 and style 0, the sorted extra
// table for everything else.
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/TextFormat.h"

class Texture2D;
struct FT_FaceRec_;
typedef FT_FaceRec_* FT_Face;

enum
{
    kClassFont = 128,
};

// Style bits used everywhere in text: 1 bold, 2 italic.
enum FontStyleBits
{
    kFontStyleNormal = 0,
    kFontStyleBold = 1,
    kFontStyleItalic = 2,
    kFontStyleBoldAndItalic = 3,
};

// One glyph: where it lies in the texture and where its quad lies relative
// to the pen (y up; the height is negative, the quad extends downwards).
struct CharacterInfo
{
    int index = -1; // character code minus the ASCII start offset; -1 empty
    Rectf uv;
    Rectf vert;
    float width = 0; // advance before the font's kerning factor
    int size = 0;    // 0: the font's own size
    int style = 0;
    int lastUsedInFrame = 0;
    bool flipped = false; // stored rotated in the texture

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The face family and style a FreeType face is cached under; ordered by the
// family's bytes, then the style.
struct FontFaceKey
{
    EngineString family;
    int style = 0;

    friend bool operator<(const FontFaceKey& a, const FontFaceKey& b)
    {
        const int order = a.family.compare(b.family);
        return order != 0 ? order < 0 : a.style < b.style;
    }
};

// A font's FreeType faces; the font owns and closes them. A face borrows the
// bytes it was opened from: the font data outlives its faces.
class FontFaceCache
{
public:
    FontFaceCache() = default;
    ~FontFaceCache() { Clear(); }
    FontFaceCache(const FontFaceCache&) = delete;
    FontFaceCache& operator=(const FontFaceCache&) = delete;

    // Whether the key is cached (possibly as null: a file that failed).
    bool Find(const FontFaceKey& key, FT_Face& face) const;
    // Replaces an earlier face under the key, closing it.
    void Store(const FontFaceKey& key, FT_Face face);
    void Clear();
    size_t Size() const { return m_Faces.size(); }

private:
    std::map<FontFaceKey, FT_Face, std::less<>, StlAllocator<std::pair<const FontFaceKey, FT_Face>, kMemFont>> m_Faces;
    // The library generation the faces were opened in: a library shut down
    // since then has freed them already.
    int m_Generation = 0;
};

// Kerning amount in pixels at the font's size for a (left, right) pair;
// ordered by the pair, one amount per pair.
typedef std::pair<UInt16, UInt16> KerningPair;
typedef std::map<KerningPair, float, std::less<KerningPair>,
                 StlAllocator<std::pair<const KerningPair, float>, kMemFont>>
    KerningValues;

class Font : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject, kClassFont)
    DECLARE_OBJECT_SERIALIZE(Font)
public:
    enum
    {
        kDynamicFont = -2,
        kConvertCaseNone = 0,
        kConvertCaseUpper = 1,
        kConvertCaseLower = 2,
    };
    static constexpr int kAsciiTableSize = 256;
    // Never larger than this, whatever the device allows.
    static constexpr int kMaxDynamicTextureSize = 4096;

    Font(MemoryLabel label, ObjectCreationMode mode);
    ~Font() override;

    void FinishLoad(int mode) override;
    void ResetToDefaults() override;

    // ---- Glyph lookups ----
    // A dynamic font renders any code of 32 or more on demand.
    bool HasCharacter(int character, int size = 0, int style = 0);
    // A record exists; it is stamped with the current font frame.
    bool HasCharacterInTexture(int character, int size, int style);
    // Zero rectangles and false for a character without a record.
    void GetCharacterRenderInfo(int character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped);
    // The advance times the kerning factor; 0 without a record.
    float GetCharacterWidth(int character, int size = 0, int style = 0);
    float GetLineSpacing(int size = 0) const;
    float GetFontSizeForLineHeight(float lineHeight) const;
    // The kerning of a pair; false when the table has none.
    bool GetKerning(UInt16 left, UInt16 right, float& amount) const;

    // ---- The dynamic texture (DynamicFontTexture.cpp) ----
    // Puts every character of the run (at 32 or more) into the texture at
    // the size and style the changes give it. True when all fit; static
    // fonts answer true and are left alone.
    bool CacheFontForText(const UInt16* characters, int count, int size, int style,
                          const TextFormatChanges& changes = TextFormatChanges());
    // Empties the glyph tables and clears (and if needed resizes) the texture.
    bool ResetCachedTexture();
    // False when the texture is full.
    bool AddCharacterToTexture(int character, int size, int style);
    void GrowTexture(int largestSize);
    int GetTextureWidth() const { return m_TexWidth; }
    int GetTextureHeight() const { return m_TexHeight; }
    int GetCellSize() const { return m_CellSize; }
    int GetCellIndex() const { return m_CellIndex; }

    // ---- Tables ----
    // Rebuilds both lookup tables from m_CharacterRects.
    void CacheRects();
    void AddCharacterRecord(int character, const Rectf& uv, const Rectf& vert, float advance, bool flipped, int size,
                            int style);
    const DynamicArray<CharacterInfo>& GetCharacterRects() const { return m_CharacterRects; }
    // Replaces the table and rebuilds the lookups.
    void SetCharacterRects(const DynamicArray<CharacterInfo>& rects);

    // ---- Faces (FontFaces.cpp) ----
    // Opens the embedded font data as the font's own faces.
    void CreateFaceFromFontData();
    FontFaceCache& GetFaceCache() { return m_FaceCache; }

    // ---- Fields ----
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    float GetLineSpacingRaw() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetKerningFactor() const { return m_Kerning; }
    void SetKerningFactor(float kerning) { m_Kerning = kerning; }
    float GetPixelScale() const { return m_PixelScale; }
    void SetPixelScale(float scale) { m_PixelScale = scale; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int spacing) { m_CharacterSpacing = spacing; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int padding) { m_CharacterPadding = padding; }
    unsigned GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(unsigned style) { m_DefaultStyle = style; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    KerningValues& GetKerningValues() { return m_KerningValues; }

    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    PPtr<Kavra::Material> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<Kavra::Material> material) { m_DefaultMaterial = material; }
    const DynamicArray<PPtr<Font>>& GetFallbackFonts() const { return m_FallbackFonts; }
    void SetFallbackFonts(const DynamicArray<PPtr<Font>>& fonts) { m_FallbackFonts = fonts; }

    const DynamicArray<EngineString>& GetFontNames() const { return m_FontNames; }
    // Dynamic fonts only; a changed list clears the texture.
    void SetFontNames(const DynamicArray<EngineString>& names);
    // Without the checks and the reset: for building fonts.
    void SetFontNamesRaw(const DynamicArray<EngineString>& names) { m_FontNames = names; }

    const DynamicArray<char>& GetFontData() const { return m_FontData; }
    // Closes the faces opened from the old bytes first.
    void SetFontData(const void* bytes, size_t size);

private:
    struct PackerPoint
    {
        int x, y;
        friend bool operator<(const PackerPoint& a, const PackerPoint& b)
        {
            const int sa = a.x + a.y, sb = b.x + b.y;
            return sa != sb ? sa < sb : a.x < b.x;
        }
    };
    typedef std::set<PackerPoint, std::less<PackerPoint>, StlAllocator<PackerPoint, kMemFont>> Frontier;

    // The glyph index of a character code (after case conversion).
    int GlyphIndex(int character) const;
    // The record of a lookup after size and style were normalised; null
    // when there is none. The ASCII slot is returned even when empty.
    CharacterInfo* FindRecord(int index, int size, int style, bool skipEmptyAsciiSlot);
    // Replaces a size equal to the font's by 0, and on a static font an
    // override by 0 (with the error).
    void NormaliseLookup(int& size, int& style) const;
    void AddToLookup(const CharacterInfo& info);
    void ResetPacker();
    bool RectFitsInCell(const RectInt& rect) const;
    // Places a w x h box in the current cell (or a later one); false when
    // the texture is full.
    bool PlaceInCells(int w, int h, int& x, int& y);
    bool KeepsCPUCopy() const;
    Texture2D* GetTexture2D() const;

    // Serialized.
    int m_AsciiStartOffset = 0;
    float m_Kerning = 1;
    float m_LineSpacing = 0.1f;
    int m_CharacterSpacing = 1;
    int m_CharacterPadding = 0;
    int m_ConvertCase = 0;
    PPtr<Kavra::Material> m_DefaultMaterial;
    DynamicArray<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    float m_PixelScale = 0.1f;
    DynamicArray<char> m_FontData;
    int m_FontSize = 0;
    float m_Ascent = 0;
    unsigned m_DefaultStyle = 0;
    DynamicArray<EngineString> m_FontNames;
    DynamicArray<PPtr<Font>> m_FallbackFonts;
    int m_FontRenderingMode = 0;

    // Run time.
    DynamicArray<CharacterInfo> m_AsciiTable;
    DynamicArray<CharacterInfo> m_ExtraTable;
    FontFaceCache m_FaceCache;
    int m_TexWidth = 256;
    int m_TexHeight = 256;
    int m_CellSize = 1;
    int m_CellIndex = 0;
    // Whether the texture was last cleared for the pixel-copy path (-1: not
    // yet); a device that came or went since then needs a fresh texture.
    int m_PreparedForCPUCopy = -1;
    DynamicArray<RectInt> m_PlacedRects;
    Frontier m_Frontier;
    Frontier::iterator m_ScanPosition;
};

template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    unsigned int serializedIndex = static_cast<unsigned int>(index);
    transfer.Transfer(serializedIndex, "index");
    if (transfer.IsReading())
        index = static_cast<int>(serializedIndex);
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(width, "width");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
}

// A float read from a file as an int: truncated, and 0 when it is not a
// number or out of the int range.
int TruncateStoredFontSize(float value);

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    if (m_ConvertCase == kDynamicFont)
    {
        // A dynamic font's table is its cache: written empty, and what a
        // file holds is read and dropped.
        DynamicArray<CharacterInfo> none(kMemFont);
        transfer.Transfer(none, "m_CharacterRects");
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture", kHideInEditorMask);
    transfer.Transfer(m_KerningValues, "m_KerningValues", kHideInEditorMask);
    transfer.Transfer(m_PixelScale, "m_PixelScale", kHideInEditorMask);
    transfer.Align();
    if (transfer.IsReading())
    {
        // The faces read the old bytes: close them before the bytes change.
        m_FaceCache.Clear();
    }
    transfer.Transfer(m_FontData, "m_FontData", kHideInEditorMask);
    transfer.Align();
    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kHideInEditorMask);
    if (transfer.IsReading())
        m_FontSize = TruncateStoredFontSize(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent", kHideInEditorMask);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kHideInEditorMask);
    transfer.Transfer(m_FontNames, "m_FontNames", kHideInEditorMask);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
}

// Every TextMesh in memory rebuilds its mesh (after a font texture rebuild
// or a font load).
void RebuildAllTextMeshes();

// The class registration, FreeType start-up and clean-up with it.
void RegisterFontClasses();
