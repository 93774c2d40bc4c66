// A dynamic font's texture: glyphs rendered on demand are packed into square
// cells of a single-channel texture. When it is full, the glyphs used in the
// current frame are rendered again into a cleared texture; when even they do
// not fit, the texture grows. Cached layouts, text meshes and scripts are
// told after such a rebuild.
#include <algorithm>
#include <cstring>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/player/FrameCounters.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/FontFaces.h"
#include "Runtime/text/TextMeshGenerator.h"

namespace
{
// Rebuilds in progress, so that scripts hear of the outermost one only.
int g_RebuildNesting = 0;
// A rebuild that rebuilds text meshes may start another: past this depth the
// text meshes are left for the outer rebuilds.
constexpr int kMaxRebuildNesting = 8;
// Padding and spacing read from a file are kept in a range that cannot
// overflow the packer's arithmetic.
constexpr int kMaxGlyphBorder = 256;

// Doubles from 1 until the value is reached: 100 gives 128, 128 stays 128, and zero or a negative
// value gives 1. The stop at 2^30 keeps the result within int however large the 64-bit input is.
int SmallestPowerOfTwoAtLeast(long long value)
{
    long long p = 1;
    while (p < value && p < (1LL << 30))
        p <<= 1;
    return int(p);
}

// Without a device only the font's own limit counts. With one, the lower of the two limits wins,
// and the lower bound of 1 keeps a reported size of 0 from yielding an empty texture.
int MaxFontTextureSize()
{
    if (CurrentGfxDevice() == nullptr)
        return Font::kMaxDynamicTextureSize;
    return std::clamp(gGraphicsCaps.maxTextureSize, 1, int(Font::kMaxDynamicTextureSize));
}

// The font's script wrapper runs its rebuild handlers; a font without a
// wrapper has no scripts to tell.
void NotifyScriptsOfRebuild(Font& font)
{
    MonoObject* wrapper = static_cast<MonoObject*>(font.GetCachedScriptingObject());
    const CommonScriptingClasses* classes = GetCommonScriptingClassesOrNull();
    if (wrapper == nullptr || classes == nullptr || classes->fontInvokeTextureRebuilt.method == nullptr)
        return;
    ScriptingInvocation invocation(classes->fontInvokeTextureRebuilt);
    invocation.object = wrapper;
    invocation.logContextInstanceID = font.GetInstanceID();
    invocation.Invoke();
}
} // namespace

bool Font::KeepsCPUCopy() const
{
    // Without a device there is nothing to upload to: the image is the texture.
    return CurrentGfxDevice() == nullptr || gGraphicsCaps.fontTexturesKeepCPUCopy;
}

Texture2D* Font::GetTexture2D() const
{
    Texture* texture = m_Texture.Dereference();
    return texture && texture->Is<Texture2D>() ? static_cast<Texture2D*>(texture) : nullptr;
}

// Starts an empty cell: no rectangles, and its corner as the one candidate point. Clearing
// m_Frontier invalidates m_ScanPosition, so the iterator has to be set again here. m_CellIndex is
// left alone; the callers choose the cell.
void Font::ResetPacker()
{
    m_PlacedRects.clear();
    m_Frontier.clear();
    m_Frontier.insert(PackerPoint{0, 0});
    m_ScanPosition = m_Frontier.begin();
}

// Empties the glyph records, the pixels and the packer together, so that no record points at
// pixels that are gone. On false the records are already dropped, but the packer still holds its
// old state. A font that is not dynamic has nothing to reset and reports success.
bool Font::ResetCachedTexture()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    CacheRects();

    // GrowTexture doubles without looking at the limit, so the check is made here. Setting the
    // size back to the maximum lets a later call try again at the largest allowed texture instead
    // of failing on the size once more.
    const int maxSize = MaxFontTextureSize();
    if (m_TexWidth > maxSize || m_TexHeight > maxSize)
    {
        ErrorString("Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                    "single texture. Try using less text or a smaller font size.");
        m_TexWidth = maxSize;
        m_TexHeight = maxSize;
        return false;
    }
    Texture2D* texture = GetTexture2D();
    if (texture == nullptr)
        return false;

    const bool cpuCopy = KeepsCPUCopy();
    if (cpuCopy)
        texture->SetIsReadable(true);
    else
        texture->SetIsUnreloadable(true);

    // The existing storage is kept only if size, format, upload state and copy mode all match.
    // Otherwise the texture is created anew, and m_PreparedForCPUCopy from the last successful
    // reset tells whether the mode has changed.
    if (!(texture->GetDataWidth() == m_TexWidth && texture->GetDataHeight() == m_TexHeight &&
          texture->GetTextureFormat() == kTexFormatAlpha8 && texture->IsUploaded() &&
          m_PreparedForCPUCopy == int(cpuCopy)))
    {
        if (!texture->InitTexture(m_TexWidth, m_TexHeight, kTexFormatAlpha8, 0, 1))
            return false;
        texture->Apply();
    }

    const size_t bytes = size_t(m_TexWidth) * size_t(m_TexHeight);
    // The image may be absent or shorter than expected, so both are checked before clearing it.
    if (UInt8* image = texture->GetRawImageData(); image != nullptr && size_t(texture->GetCompleteImageSize()) >= bytes)
        std::memset(image, 0, bytes);
    if (cpuCopy)
        texture->UpdateImageData();
    else if (GfxDevice* device = CurrentGfxDevice())
    {
        // With no image to upload from, the texture on the device is cleared by sending a
        // temporary block of zeros.
        TempAlloc<UInt8> zeros(bytes);
        std::memset(zeros.data(), 0, bytes);
        device->UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), int(bytes), 0, 0, 0, m_TexWidth,
                                       m_TexHeight, kTexFormatAlpha8, 0);
    }

    // Recorded only after every step above has succeeded, because CacheFontForText compares it
    // with the current mode to decide whether another reset is due.
    m_PreparedForCPUCopy = int(cpuCopy);
    ResetPacker();
    m_CellIndex = 0;
    // The cell is at least eight times the font size, rounded up to a power of two: size 20 gives
    // 160, so 256. It never falls below the previous cell size unless the texture width forces it
    // to.
    m_CellSize = std::min(m_TexWidth, std::max(m_CellSize, SmallestPowerOfTwoAtLeast(8LL * m_FontSize)));
    return true;
}

// Doubles the smaller side, and the height when both are equal: 256x256 becomes 256x512, then
// 512x512. Only the numbers change here, so ResetCachedTexture must follow before a glyph is
// placed. The cell also grows with the largest size requested: 100 gives 400, so 512.
void Font::GrowTexture(int largestSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    m_CellSize = std::min(m_TexWidth, std::max(m_CellSize, SmallestPowerOfTwoAtLeast(4LL * largestSize)));
}

// Coordinates are relative to the current cell, and m_PlacedRects holds only that cell's
// rectangles. The comparisons are strict, so a rectangle ending at x=20 leaves x=20 free for the
// next one.
bool Font::RectFitsInCell(const RectInt& r) const
{
    if (r.x < 0 || r.y < 0 || r.x + r.width > m_CellSize || r.y + r.height > m_CellSize)
        return false;
    // Touching is allowed.
    for (const RectInt& p : m_PlacedRects)
        if (r.x < p.x + p.width && r.y < p.y + p.height && p.x < r.x + r.width && p.y < r.y + r.height)
            return false;
    return true;
}

// Finds room for a w by h rectangle and returns its position relative to the cell in m_CellIndex.
// Once the packer moves on to another cell, earlier ones are not searched again until the texture
// is reset. False means the last cell is used up.
bool Font::PlaceInCells(int w, int h, int& outX, int& outY)
{
    // A 512x1024 texture with cells of 128 has 4 * 8 = 32 cells. A cell size of zero gives none,
    // which avoids the division and lets the search end after the current cell.
    const long long cells = (m_CellSize > 0) ? (long long)(m_TexWidth / m_CellSize) * (m_TexHeight / m_CellSize) : 0;
    for (;;)
    {
        // Remembers whether this pass covers the whole frontier. If it began further on, the
        // points before it still need a look before the cell counts as full.
        const bool fromFirst = m_ScanPosition == m_Frontier.begin();
        for (auto it = m_ScanPosition; it != m_Frontier.end(); ++it)
        {
            RectInt r(it->x, it->y, w, h);
            if (!RectFitsInCell(r))
                continue;
            // Slide left, then up, as far as it still fits; never onto the
            // cell's edge unless the point lay there. A slide stops at the
            // nearest placed rectangle in its way, or at 1.
            if (r.x > 1)
            {
                // With a placed rectangle spanning x 1 to 25 in the same rows, a candidate at x=40
                // slides to 25; with nothing in the way it slides to 1.
                int stop = 1;
                for (const RectInt& p : m_PlacedRects)
                    if (p.y < r.y + h && r.y < p.y + p.height && p.x + p.width <= r.x)
                        stop = std::max(stop, p.x + p.width);
                r.x = stop;
            }
            if (r.y > 1)
            {
                int stop = 1;
                for (const RectInt& p : m_PlacedRects)
                    if (p.x < r.x + w && r.x < p.x + p.width && p.y + p.height <= r.y)
                        stop = std::max(stop, p.y + p.height);
                r.y = stop;
            }
            m_PlacedRects.push_back(r);
            // The used point is gone, and the next search resumes at the one after it. This must
            // come from erase, since the old iterator is no longer valid.
            m_ScanPosition = m_Frontier.erase(it);
            // The corners right of and below the placed rectangle become new candidates. They are
            // taken from the position after sliding, so later glyphs pack against where it really
            // lies.
            m_Frontier.insert(PackerPoint{r.x + w, r.y});
            m_Frontier.insert(PackerPoint{r.x, r.y + h});
            outX = r.x;
            outY = r.y;
            return true;
        }
        if (!fromFirst)
        {
            m_ScanPosition = m_Frontier.begin();
            continue;
        }
        if (m_CellIndex + 1 >= cells)
            return false;
        // A rectangle larger than a cell fits in none, so it walks through all the remaining cells
        // here before the search returns false.
        ++m_CellIndex;
        ResetPacker();
    }
}

// Renders one glyph, turns it if it is wide, packs it, writes its pixels and adds its record.
// False means only that no room was left; a glyph that cannot be rendered still gets a record, so
// it is not tried again for each text.
bool Font::AddCharacterToTexture(int character, int size, int style)
{
    GlyphBitmap glyph;
    // The default style is added for rendering only. The record below keeps the requested style,
    // which is the one lookups ask for.
    const bool hasBitmap = RenderGlyphBitmap(*this, character, size, style | int(m_DefaultStyle), glyph);
    int width = glyph.width, height = glyph.height, pitch = glyph.pitch;
    float advance = glyph.advance;
    const UInt8* pixels = hasBitmap ? glyph.pixels : nullptr;
    // A glyph with a size but no pixels is stored as empty with no advance. One whose size is zero
    // to begin with keeps its advance, as a space needs.
    if (pixels == nullptr && width * height != 0)
    {
        width = height = 0;
        advance = 0;
    }

    // Every stored glyph is at least as tall as it is wide.
    bool flipped = false;
    DynamicArray<UInt8> buffer(kMemFont);
    if (pixels != nullptr && width > height)
    {
        buffer.resize_uninitialized(size_t(width) * size_t(height));
        // Pixel (x, y) moves to row width-1-x, column height-1-y, with the old height as the new
        // row length. In a 3x2 glyph, pixel (0, 0) lands in row 2, column 1, at index 2*2+1 = 5.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                buffer[size_t(width - 1 - x) * size_t(height) + size_t(height - 1 - y)] =
                    pixels[size_t(y) * size_t(pitch) + size_t(x)];
        std::swap(width, height);
        pitch = width;
        flipped = true;
        pixels = buffer.data();
    }
    else if (pixels != nullptr && pitch > width)
    {
        // Rows are packed without gaps, because the upload below passes width * height bytes and
        // no pitch.
        buffer.resize_uninitialized(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(buffer.data() + size_t(y) * size_t(width), pixels + size_t(y) * size_t(pitch), size_t(width));
        pitch = width;
        pixels = buffer.data();
    }

    const int padding = std::clamp(m_CharacterPadding, 0, kMaxGlyphBorder);
    const int spacing = std::clamp(m_CharacterSpacing, 0, kMaxGlyphBorder);
    Rectf vert = glyph.vert;
    // The quad grows by the padding on every side. Its height runs downward as a negative number,
    // so it is lowered by twice the padding.
    vert = Rectf(vert.x - float(padding), vert.y + float(padding), vert.width + float(2 * padding),
                 vert.height - float(2 * padding));
    // Padding lies on both sides, spacing only to the right and below: width 10, spacing 1 and
    // padding 2 take 15.
    const int w = width + spacing + 2 * padding;
    const int h = height + spacing + 2 * padding;

    int x = 0, y = 0;
    if (!PlaceInCells(w, h, x, y))
        return false;
    // Cells are numbered row by row. With cells of 128 in a texture 512 wide, cell 5 starts at
    // 640, which gives x = 640 % 512 = 128 and y = 1 * 128.
    const long long cellStart = (long long)m_CellIndex * m_CellSize;
    const int tx = x + int(cellStart % m_TexWidth);
    const int ty = y + int(cellStart / m_TexWidth) * m_CellSize;

    Texture2D* texture = GetTexture2D();
    if (pixels != nullptr && texture != nullptr && tx + padding + width <= m_TexWidth &&
        ty + padding + height <= m_TexHeight)
    {
        if (KeepsCPUCopy())
        {
            // Only the image changes here; CacheFontForText uploads it once after the whole run.
            UInt8* image = texture->GetRawImageData();
            if (image != nullptr && texture->GetDataWidth() == m_TexWidth && texture->GetDataHeight() == m_TexHeight)
                for (int row = 0; row < height; ++row)
                    std::memcpy(image + size_t(ty + padding + row) * size_t(m_TexWidth) + size_t(tx + padding),
                                pixels + size_t(row) * size_t(pitch), size_t(width));
        }
        else if (GfxDevice* device = CurrentGfxDevice())
        {
            const int colorSpace = GetActiveColorSpace() == 1 ? texture->GetStoredColorSpace() : 0;
            device->UploadTextureSubData2D(texture->GetTextureID(), pixels, width * height, 0, tx + padding,
                                           ty + padding, width, height, kTexFormatAlpha8, colorSpace);
        }
    }

    const float texWidth = float(m_TexWidth), texHeight = float(m_TexHeight);
    // The area takes in the padding but not the spacing, and starts at the far edge with a
    // negative height. For ty 0, height 20, padding 1 and a texture 256 high, it starts at 22/256
    // and has height -22/256.
    const Rectf uv(float(tx) / texWidth, float(ty + height + 2 * padding) / texHeight,
                   float(width + 2 * padding) / texWidth, -float(height + 2 * padding) / texHeight);
    AddCharacterRecord(character, uv, vert, advance, flipped, size, style);
    return true;
}

// Makes sure the glyphs of a run are in the texture, rebuilding it if needed. The first time room
// runs out the texture is repacked at its present size; each further time it grows. False means
// that the texture could not be prepared or that its size limit was passed.
bool Font::CacheFontForText(const UInt16* characters, int count, int size, int style, const TextFormatChanges& changes)
{
    if (!IsDynamic())
        return true;
    if ((GetTexture2D() == nullptr || m_PreparedForCPUCopy != int(KeepsCPUCopy())) && !ResetCachedTexture())
        return false;
    if (characters == nullptr || count <= 0)
        return true;

    // The retry list of a rebuild: the run, then every glyph of this frame,
    // with their sizes and styles.
    DynamicArray<UInt16> retry(kMemFont);
    DynamicArray<int> sizeOverrides(kMemFont);
    DynamicArray<int> styleOverrides(kMemFont);
    bool rebuilt = false;
    const UInt16* run = characters;
    int runLength = count;
    int largestSize = 0;
    bool added = false;

    // Each reset drops all records, so the run starts again from its first character, with a fresh
    // format stack. largestSize carries over, so growth knows the sizes already met.
    bool restart = true;
    while (restart)
    {
        restart = false;
        TextFormat base;
        base.style = style;
        base.size = size;
        TextFormatStack stack(base);
        size_t nextChange = 0;
        for (int f = 0; f < runLength; ++f)
        {
            // Changes must be ordered by position. Each one also jumps over its skipped
            // characters: one at position 3 that skips 3 moves f to 6, where a further change may
            // apply at once. The jump can pass the end of the run, hence the check below.
            while (nextChange < changes.size() && changes[nextChange].startPosition <= f)
            {
                stack.Apply(changes[nextChange]);
                f += std::max(changes[nextChange].skipCharacters, 0);
                ++nextChange;
            }
            if (f >= runLength)
                break;
            int charSize = stack.Top().size;
            int charStyle = stack.Top().style;
            // An override of -1 marks a character of the original run, which follows the format
            // stack. The glyphs appended after it carry the size and style from their records.
            if (rebuilt && sizeOverrides[size_t(f)] != -1)
            {
                charSize = sizeOverrides[size_t(f)];
                charStyle = styleOverrides[size_t(f)];
            }
            // Size 0 stands for the font's own size, both in requests and in stored records.
            if (charSize == 0)
                charSize = m_FontSize;
            largestSize = std::max(largestSize, charSize);
            const int character = run[f];
            if (character < 32 || HasCharacterInTexture(character, charSize, charStyle))
                continue;
            if (AddCharacterToTexture(character, charSize, charStyle))
            {
                added = true;
                continue;
            }
            if (rebuilt)
                GrowTexture(largestSize);
            else
            {
                // Keep this run and every glyph drawn earlier in the frame.
                const int frame = GetDynamicFontFrameCounter();
                retry.assign(characters, characters + count);
                sizeOverrides.assign(size_t(count), -1);
                styleOverrides.assign(size_t(count), -1);
                // Must come before ResetCachedTexture, which empties m_CharacterRects. Adding
                // m_AsciiStartOffset to the stored index gives the character code back.
                for (const CharacterInfo& info : m_CharacterRects)
                    if (info.lastUsedInFrame == frame)
                    {
                        retry.push_back(UInt16(unsigned(info.index) + unsigned(m_AsciiStartOffset)));
                        sizeOverrides.push_back(info.size);
                        styleOverrides.push_back(info.style);
                    }
                // The retry list is filled once per call, so this pointer stays valid through
                // later restarts.
                run = retry.data();
                runLength = int(retry.size());
                rebuilt = true;
            }
            // This also ends the loop: repeated growth at last exceeds the maximum size, and the
            // reset then returns false.
            if (!ResetCachedTexture())
                return false;
            restart = true;
            break;
        }
    }

    Texture2D* texture = GetTexture2D();
    if (added && texture != nullptr && KeepsCPUCopy())
        texture->UpdateImageData();

    // Glyphs have moved, so layouts built earlier hold old texture coordinates. Rebuilding the
    // text meshes can lead back into this method, which is why the nesting count is raised first
    // and lowered before scripts are told.
    if (rebuilt)
    {
        ++g_RebuildNesting;
        ClearTextMeshGenerators();
        if (g_RebuildNesting <= kMaxRebuildNesting)
            RebuildAllTextMeshes();
        --g_RebuildNesting;
        if (g_RebuildNesting == 0)
            NotifyScriptsOfRebuild(*this);
    }
    return true;
}
