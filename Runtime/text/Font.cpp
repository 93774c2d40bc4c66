/*
 * Holds a font's glyph records and answers lookups by character, size and style. The records in
 * m_CharacterRects are copied into two tables: a direct one for low indices at the default size
 * and style, and a sorted one for the rest. Lookups first turn the character into an index and the
 * font's own size into 0, and records are stored under the same keys. Whoever replaces the records
 * must call CacheRects afterwards, or lookups return old data. For dynamic fonts, loading or
 * changing the names also resets the glyph texture.
 */
#include "Runtime/text/Font.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/player/FrameCounters.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/FontFaces.h"

namespace
{
// Extra-table order: index as unsigned, then size, then style.
bool ExtraLess(const CharacterInfo& a, unsigned index, int size, int style)
{
    if (unsigned(a.index) != index)
        return unsigned(a.index) < index;
    if (a.size != size)
        return a.size < size;
    return a.style < style;
}

const char* const kOverridesOnlyDynamic = "Font size and style overrides are only supported for dynamic fonts.";
} // namespace

// Drops the fraction: 12.9 gives 12 and -3.7 gives -3. NaN fails both comparisons, so it gives 0
// like any value outside the int range, where the cast would be undefined.
int TruncateStoredFontSize(float value)
{
    if (!(value > float(INT_MIN) && value < float(INT_MAX)))
        return 0;
    return int(value);
}

Font::Font(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_CharacterRects(kMemFont), m_FontData(kMemFont), m_FontNames(kMemFont),
      m_FallbackFonts(kMemFont), m_AsciiTable(size_t(kAsciiTableSize), CharacterInfo(), kMemFont),
      m_ExtraTable(kMemFont), m_PlacedRects(kMemFont)
{
    // The scan position must point into the frontier before the packer is first used, so both
    // start at the cell's corner.
    m_Frontier.insert(PackerPoint{0, 0});
    m_ScanPosition = m_Frontier.begin();
}

Font::~Font()
{
    // The faces read m_FontData: they go first.
    m_FaceCache.Clear();
}

void Font::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Kerning = 1;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = kConvertCaseNone;
}

// Gives the key under which a character is looked up. With lower-case conversion and an offset of
// 32, 'A' (65) becomes 97 and then 65. Conversion works on the low byte alone, which is then
// sign-extended.
int Font::GlyphIndex(int character) const
{
    int c = character;
    if (m_ConvertCase == kConvertCaseLower)
    {
        if (UInt8((c & 0xFF) - 'A') <= 25)
            c |= 0x20;
        c = int(SInt8(c & 0xFF));
    }
    else if (m_ConvertCase == kConvertCaseUpper)
    {
        if (UInt8((c & 0xFF) - 'a') < 26)
            c &= 0xDF;
        c = int(SInt8(c & 0xFF));
    }
    // Wraps like the 32-bit arithmetic it stands for, whatever the offset.
    return int(unsigned(c) - unsigned(m_AsciiStartOffset));
}

// Records at the font's own size are stored with size 0, so for a font of size 16 a request for 16
// and one for 0 find the same record. Fonts that are not dynamic have one size and style; other
// requests are logged and answered with the default.
void Font::NormaliseLookup(int& size, int& style) const
{
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorString(kOverridesOnlyDynamic);
        size = 0;
        style = 0;
    }
}

// Expects size and style after NormaliseLookup. A slot of the direct table always exists, even
// when unfilled, so skipEmptyAsciiSlot lets a caller treat width 0 as absent. The pointer leads
// into a table and is not to be kept across changes to the records.
CharacterInfo* Font::FindRecord(int index, int size, int style, bool skipEmptyAsciiSlot)
{
    if (unsigned(index) < unsigned(kAsciiTableSize) && size == 0 && style == 0)
    {
        CharacterInfo& slot = m_AsciiTable[size_t(index)];
        if (!skipEmptyAsciiSlot || slot.width != 0)
            return &slot;
    }
    auto it = std::lower_bound(m_ExtraTable.begin(), m_ExtraTable.end(), 0,
                               [&](const CharacterInfo& a, int) { return ExtraLess(a, unsigned(index), size, style); });
    if (it != m_ExtraTable.end() && it->index == index && it->size == size && it->style == style)
        return it;
    return nullptr;
}

bool Font::HasCharacter(int character, int size, int style)
{
    // A dynamic font renders on demand, so every code from 32 up counts as present, whether or not
    // it is in the texture yet.
    if (IsDynamic())
        return character >= 32;
    return HasCharacterInTexture(character, size, style);
}

bool Font::HasCharacterInTexture(int character, int size, int style)
{
    NormaliseLookup(size, style);
    CharacterInfo* info = FindRecord(GlyphIndex(character), size, style, true);
    if (info == nullptr)
        return false;
    info->lastUsedInFrame = GetDynamicFontFrameCounter();
    return true;
}

void Font::GetCharacterRenderInfo(int character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped)
{
    NormaliseLookup(size, style);
    // An unfilled direct slot is accepted here, as its default values serve as the answer; where
    // no record exists at all, the outputs are zeroed.
    if (const CharacterInfo* info = FindRecord(GlyphIndex(character), size, style, false))
    {
        vert = info->vert;
        uv = info->uv;
        flipped = info->flipped;
        return;
    }
    vert = Rectf();
    uv = Rectf();
    flipped = false;
}

float Font::GetCharacterWidth(int character, int size, int style)
{
    NormaliseLookup(size, style);
    const CharacterInfo* info = FindRecord(GlyphIndex(character), size, style, false);
    return info ? info->width * m_Kerning : 0.0f;
}

float Font::GetLineSpacing(int size) const
{
    // Scales in proportion to the size: spacing 20 at font size 16 gives 40 at size 32. Size 0
    // means the font's own, and a font size of 0 would divide by zero.
    if (size != 0 && m_FontSize != 0)
        return m_LineSpacing * float(size) / float(m_FontSize);
    return m_LineSpacing;
}

// The inverse of GetLineSpacing: height 40 with font size 16 and spacing 20 gives 32.
float Font::GetFontSizeForLineHeight(float lineHeight) const
{
    return lineHeight * float(m_FontSize) / m_LineSpacing;
}

// Leaves amount untouched when the pair has no entry.
bool Font::GetKerning(UInt16 left, UInt16 right, float& amount) const
{
    auto found = m_KerningValues.find(KerningPair(left, right));
    if (found == m_KerningValues.end())
        return false;
    amount = found->second;
    return true;
}

void Font::AddToLookup(const CharacterInfo& info)
{
    // In the direct table a later record replaces an earlier one, unlike in the sorted table
    // below.
    if (unsigned(info.index) < unsigned(kAsciiTableSize) && info.size == 0 && info.style == 0)
    {
        m_AsciiTable[size_t(info.index)] = info;
        return;
    }
    auto it = std::lower_bound(m_ExtraTable.begin(), m_ExtraTable.end(), 0, [&](const CharacterInfo& a, int) {
        return ExtraLess(a, unsigned(info.index), info.size, info.style);
    });
    // The first record of a key stays.
    if (it != m_ExtraTable.end() && it->index == info.index && it->size == info.size && it->style == info.style)
        return;
    // Inserting at the lower bound keeps the table sorted, which the binary search in FindRecord
    // relies on.
    m_ExtraTable.insert(it, info);
}

void Font::CacheRects()
{
    std::fill(m_AsciiTable.begin(), m_AsciiTable.end(), CharacterInfo());
    m_ExtraTable.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // An index of -1 means the record's place in the list is its index. It is written back to
        // the list, so it stays fixed from then on.
        if (info.index == -1)
            info.index = int(i);
        AddToLookup(info);
    }
}

void Font::SetCharacterRects(const DynamicArray<CharacterInfo>& rects)
{
    m_CharacterRects = rects;
    CacheRects();
}

void Font::AddCharacterRecord(int character, const Rectf& uv, const Rectf& vert, float advance, bool flipped, int size,
                              int style)
{
    CharacterInfo info;
    info.index = int(unsigned(character) - unsigned(m_AsciiStartOffset));
    info.uv = uv;
    info.vert = vert;
    info.width = advance;
    info.flipped = flipped;
    // Stored in the form NormaliseLookup produces; otherwise glyphs at the font's own size would
    // not be found again.
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedInFrame = GetDynamicFontFrameCounter();
    m_CharacterRects.push_back(info);
    AddToLookup(info);
}

void Font::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    if (m_PixelScale < 0)
    {
        // Data of an older layout stored the scale as minus the texture width.
        Texture* texture = m_Texture.Dereference();
        if (texture == nullptr)
            if (Kavra::Material* material = m_DefaultMaterial.Dereference())
                texture = dynamic_cast<Texture*>(material->GetTexture(FastPropertyName("_MainTex")));
        const int width = texture ? texture->GetDataWidth() : 0;
        // A stored scale of -256 with a texture 512 wide gives 0.5, so the quads become 2 by -2
        // and widths and line spacing double. With no usable texture the scale is 1. This must
        // precede CacheRects, which copies the records into the tables.
        const float scale = width > 0 ? -m_PixelScale / float(width) : 1.0f;
        m_PixelScale = scale;
        for (CharacterInfo& info : m_CharacterRects)
        {
            info.vert = Rectf(0, 0, 1.0f / scale, -1.0f / scale);
            info.width /= scale;
        }
        m_LineSpacing /= scale;
    }
    CacheRects();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ErrorString("Font does not contain font names!");
            m_FontNames.push_back(EngineString("Arial"));
        }
        CreateFaceFromFontData();
        ResetCachedTexture();
    }
    if ((mode & kFinishLoadFromFile) == 0)
        RebuildAllTextMeshes();
}

void Font::SetFontNames(const DynamicArray<EngineString>& names)
{
    if (!IsDynamic())
    {
        ErrorString("Font.names can only be set for dynamic fonts.");
        return;
    }
    // Setting the same names again returns early, so the glyphs already rendered are kept.
    if (names.size() == m_FontNames.size() && std::equal(names.begin(), names.end(), m_FontNames.begin()))
        return;
    m_FontNames = names;
    ResetCachedTexture();
}

void Font::SetFontData(const void* bytes, size_t size)
{
    // Faces read from m_FontData, so they are released before its bytes change. The source must
    // not lie inside m_FontData itself, and with size 0 it is not read.
    m_FaceCache.Clear();
    m_FontData.clear();
    if (size != 0)
    {
        m_FontData.resize_uninitialized(size);
        std::memcpy(m_FontData.data(), bytes, size);
    }
}
