/*
 * Finds a FreeType face for a character and renders the glyph into a grey bitmap.
 * RenderGlyphBitmap walks the font's names, and for each name and style looks in the font's own
 * face cache, then in its fallback fonts' caches, then in a table of system fonts built on first
 * use. One FreeType library serves the process: InitFontSystem must run before faces can be
 * opened, and CleanupFontSystem frees them together with the library. A generation counter tells
 * each face cache whether its pointers still belong to the running library. The global state has
 * no locking here.
 */
#include "Runtime/text/FontFaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H
#include FT_SYSTEM_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/persistence/ResourceManager.h"

namespace
{
// ---- Process-wide state ----
FT_Library g_Library = nullptr;
bool g_LibraryStarted = false;
// Raised at each start of the library. A cache whose faces carry an older number must drop the
// pointers without closing them, because the library's shutdown has freed them.
int g_LibraryGeneration = 0;
// Shared by all renders that need a conversion. A GlyphBitmap may point into its buffer, so the
// pixels must be copied before the next glyph is rendered.
FT_Bitmap g_ConversionBitmap;
bool g_ConversionBitmapStarted = false;
FaceTransform g_LastTransform;
// The memory record each started library was given, freed at its shutdown.
struct LibraryMemory
{
    FT_Library library;
    FT_Memory memory;
};
// A slot whose library is null is free.
LibraryMemory g_LibraryMemories[4];

// folders counts only while foldersOverridden is set. tableBuilt is kept apart from the table so
// that a scan that found no fonts is not repeated at every lookup.
struct OSFontState
{
    DynamicArray<EngineString> folders{kMemFont};
    bool foldersOverridden = false;
    OSFontCatalogue catalogue;
    DynamicArray<EngineString> fallbackNames{kMemFont};
    std::map<FontFaceKey, OSFontLocation, std::less<>> table;
    bool tableBuilt = false;
};
OSFontState* g_OSFonts = nullptr;

// Creates the state on first use. A call after CleanupFontSystem starts again with an empty state,
// so a folder override has to be set anew.
OSFontState& OSFonts()
{
    // Also usable before the class initialiser (tools, tests).
    if (g_OSFonts == nullptr)
        g_OSFonts = KAVRA_NEW(OSFontState, kMemFont)();
    return *g_OSFonts;
}

// ---- FreeType memory through the engine's allocator ----
constexpr size_t kFontMemoryAlignment = 16;

void* FontMemoryAlloc(FT_Memory, long size)
{
    // A null return is how FreeType learns that an allocation failed; it then reports an error
    // code to its caller.
    if (size <= 0)
        return nullptr;
    return MallocWithLabel(size_t(size), kFontMemoryAlignment, kMemFont, kAllocateOptionReturnNullIfOutOfMemory,
                           __FILE__, __LINE__);
}

void FontMemoryFree(FT_Memory, void* block)
{
    FreeWithLabel(block, kMemFont);
}

void* FontMemoryRealloc(FT_Memory, long, long newSize, void* block)
{
    // The new size is raised to at least 1, so that a request for 0 bytes is not passed on as a
    // size of 0, which some allocators treat as a free.
    return ReallocWithLabel(block, size_t(std::max(newSize, 1L)), kFontMemoryAlignment, kMemFont,
                            kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

FT_MemoryRec_ MakeFontMemoryRecord()
{
    FT_MemoryRec_ record;
    record.user = nullptr;
    record.alloc = &FontMemoryAlloc;
    record.free = &FontMemoryFree;
    record.realloc = &FontMemoryRealloc;
    return record;
}

// FreeType's style flags as the engine's style bits.
int StyleBitsFromFreeType(long styleFlags)
{
    int bits = 0;
    if (styleFlags & FT_STYLE_FLAG_BOLD)
        bits |= kFontStyleBold;
    if (styleFlags & FT_STYLE_FLAG_ITALIC)
        bits |= kFontStyleItalic;
    return bits;
}

// The style name a face must carry to replace an earlier face of its family
// and style. Some families call their regular face "Book".
bool IsCanonicalStyleName(int style, std::string_view name)
{
    switch (style)
    {
    case 0: return name == "Regular" || name == "Book";
    case 1: return name == "Bold";
    case 2: return name == "Italic";
    case 3: return name == "Bold Italic";
    default: return false;
    }
}

bool HasFontFileExtension(std::string_view path)
{
    EngineString extension = GetPathExtension(path);
    // Only ASCII capitals are folded, which is enough for the four extensions compared below:
    // "TTF" becomes "ttf".
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "dfont";
}

// The leaf folders below a root (folders without sub-folders), in order.
void CollectLeafFolders(const EngineString& root, DynamicArray<EngineString>& out, int depth)
{
    StringSet entries;
    // The root is depth 0, so folders down to depth 8 are listed and the recursion is bounded. A
    // folder that cannot be listed adds nothing.
    if (depth > 8 || !ListDirectory(root, entries))
        return;
    bool hasSubfolder = false;
    for (const EngineString& entry : entries)
    {
        if (!DirectoryExists(entry))
            continue;
        // Set even when the sub-folder yields nothing, so a folder with any sub-folder is left out
        // of the list itself.
        hasSubfolder = true;
        CollectLeafFolders(entry, out, depth + 1);
    }
    if (!hasSubfolder)
        out.push_back(root);
}

// Maps each (family, style) pair to one file and face index. It reads the face information of
// every font file in the system folders, so it is costly and runs only when the table is not
// built.
void BuildOSFontTable(OSFontState& state)
{
    state.table.clear();
    state.tableBuilt = true;
    const OSFontCatalogue& catalogue = state.catalogue;
    for (const EngineString& path : EnumerateSystemFontFiles())
    {
        // ReadFontFileFaceInfo updates the count through its reference. For a collection of three
        // faces the first call raises it from 1 to 3 and the loop goes on to faces 1 and 2; for a
        // file that cannot be opened it stays 1 and the loop ends.
        int faceCount = 1;
        for (int face = 0; face < faceCount; ++face)
        {
            OSFontFaceInfo info;
            if (!ReadFontFileFaceInfo(path, face, info, faceCount) || (info.faceFlags & FT_FACE_FLAG_SCALABLE) == 0)
                continue;
            const int style = StyleBitsFromFreeType(info.styleFlags);
            // The first face found for a key keeps it unless a later one has the canonical style
            // name. With "Light" read before "Regular", both have style 0, and "Regular" takes the
            // entry over. Among several canonical faces the last one read wins.
            auto add = [&](const EngineString& family) {
                FontFaceKey key{family, style};
                auto found = state.table.find(key);
                if (found == state.table.end())
                    state.table.emplace(key, OSFontLocation{path, face});
                else if ((found->second.path != path || found->second.faceIndex != face) &&
                         IsCanonicalStyleName(style, info.styleName))
                    found->second = OSFontLocation{path, face};
            };
            // The face is entered under its own family and again under each alias, so a request
            // for "Arial" can be met by a Liberation Sans file. Aliases follow the same
            // replacement rule as real names.
            add(info.family);
            auto aliases = catalogue.aliases.find(info.family);
            if (aliases != catalogue.aliases.end())
                for (const EngineString& alias : aliases->second)
                    add(alias);
        }
    }
}

// ---- Faces ----
FT_Face FindFace(Font& font, const FontFaceKey& key)
{
    FT_Face face = nullptr;
    // A cached null ends the search here too: a file that failed to open once is not tried again
    // for this key.
    if (font.GetFaceCache().Find(key, face))
        return face;
    for (const PPtr<Font>& reference : font.GetFallbackFonts())
    {
        Font* fallback = reference.Dereference();
        // A face found in a fallback's cache is returned but not stored in this font's cache. The
        // fallback owns it, and a second owner would close it twice.
        if (fallback != nullptr && fallback != &font && fallback->GetFaceCache().Find(key, face) && face != nullptr)
            return face;
    }
    OSFontLocation location;
    if (g_Library == nullptr || !FindOSFont(key, location) || location.path.empty())
        return nullptr;
    if (FT_New_Face(g_Library, location.path.c_str(), location.faceIndex, &face) != 0)
        face = nullptr;
    // Stored even when null, to remember the failure. A key missing from the system table returned
    // earlier and is not remembered, so it is looked up again next time.
    font.GetFaceCache().Store(key, face);
    return face;
}

FT_Face FindFaceWithCharacter(Font& font, const FontFaceKey& key, int character)
{
    // FreeType gives glyph index 0 to a character the face lacks, so a face counts only when the
    // index is not 0.
    if (FT_Face face = FindFace(font, key); face && FT_Get_Char_Index(face, FT_ULong(character)) != 0)
        return face;
    // Without a styled face the plain one will do; RenderGlyphBitmap then widens or slants it.
    // Style 3 falls straight back to 0, without trying bold or italic alone.
    if (key.style != 0)
    {
        FontFaceKey plain{key.family, 0};
        if (FT_Face face = FindFace(font, plain); face && FT_Get_Char_Index(face, FT_ULong(character)) != 0)
            return face;
    }
    return nullptr;
}

void RemoveFirst(EngineString& name, std::string_view part)
{
    const size_t at = name.find(part);
    if (at != EngineString::npos)
        name.erase(at, part.size());
}

// Faces from the cache font's caches, named by the names font.
FT_Face FindFaceForCharacterIn(Font& cacheFont, const Font& namesFont, int style, int character)
{
    // The two fonts may differ: the names come from namesFont, while faces are looked up and
    // stored in cacheFont. The order of the names is the order of preference.
    for (const EngineString& name : namesFont.GetFontNames())
    {
        if (FT_Face face = FindFaceWithCharacter(cacheFont, FontFaceKey{name, style}, character))
            return face;
        if (name.find(" Bold") == EngineString::npos && name.find(" Italic") == EngineString::npos)
            continue;
        // A style written into the name is moved into the style bits: "Arial Bold Italic" with
        // style 0 is retried as "Arial" with style 3. The full name went first, since a family may
        // really be called that.
        EngineString shortened = name;
        int shortenedStyle = style;
        if (shortened.find(" Bold") != EngineString::npos)
        {
            RemoveFirst(shortened, " Bold");
            shortenedStyle |= kFontStyleBold;
        }
        if (shortened.find(" Italic") != EngineString::npos)
        {
            RemoveFirst(shortened, " Italic");
            shortenedStyle |= kFontStyleItalic;
        }
        if (FT_Face face = FindFaceWithCharacter(cacheFont, FontFaceKey{shortened, shortenedStyle}, character))
            return face;
    }
    // Reached only when none of the font's own names gave a face with the character.
    for (const EngineString& family : GetOSFallbackFontNames())
        if (FT_Face face = FindFaceWithCharacter(cacheFont, FontFaceKey{family, style}, character))
            return face;
    return nullptr;
}

bool EnsureConversionBitmap()
{
    // FT_Bitmap_Convert reuses and resizes the target's buffer, so the bitmap must be initialised
    // before its first use, and only once: a second initialisation would lose the buffer.
    if (!g_ConversionBitmapStarted)
    {
        FT_Bitmap_Init(&g_ConversionBitmap);
        g_ConversionBitmapStarted = true;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Library

FT_Error InitFreeTypeWithMemory(FT_Library* library, const FT_MemoryRec_& memory)
{
    *library = nullptr;
    // FreeType keeps the pointer to this record and allocates and frees through it for the
    // library's whole life, so it must be a heap copy and not the caller's object.
    FT_Memory copy = static_cast<FT_Memory>(KAVRA_MALLOC_NULL(kMemFont, sizeof(FT_MemoryRec_)));
    if (copy == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Out_Of_Memory;
    }
    *copy = memory;
    const FT_Error error = FT_New_Library(copy, library);
    if (error != 0)
    {
        KAVRA_FREE(kMemFont, copy);
        *library = nullptr;
        return error;
    }
    // FT_New_Library creates a library without modules. Without this call there would be no font
    // drivers or rasterisers, and no font file could be opened.
    FT_Add_Default_Modules(*library);
    for (LibraryMemory& slot : g_LibraryMemories)
        if (slot.library == nullptr)
        {
            slot = LibraryMemory{*library, copy};
            return 0;
        }
    // More libraries than slots: the record then lives as long as the process.
    return 0;
}

void ShutdownFreeType(FT_Library library)
{
    if (library == nullptr)
        return;
    // The library frees its own blocks through the memory record, so the record may be released
    // only afterwards. The pointer is then used just as a key to find the slot.
    FT_Done_Library(library);
    for (LibraryMemory& slot : g_LibraryMemories)
        if (slot.library == library)
        {
            KAVRA_FREE(kMemFont, slot.memory);
            slot = LibraryMemory{nullptr, nullptr};
        }
}

void InitFontSystem()
{
    OSFonts();
    if (g_LibraryStarted)
        return;
    if (InitFreeTypeWithMemory(&g_Library, MakeFontMemoryRecord()) != 0)
        ErrorString("Could not initialize FreeType");
    // The generation rises and the started flag is set even when FreeType failed to start. No
    // further attempt is made until CleanupFontSystem, and code that needs the library tests
    // g_Library for null.
    ++g_LibraryGeneration;
    g_LibraryStarted = true;
}

void CleanupFontSystem()
{
    // The bitmap's buffer was allocated through the library, so it has to go while the library
    // still runs.
    if (g_ConversionBitmapStarted)
    {
        FT_Bitmap_Done(g_Library, &g_ConversionBitmap);
        g_ConversionBitmapStarted = false;
    }
    if (g_LibraryStarted)
    {
        // Frees every face still open; the fonts' caches know by the generation.
        ShutdownFreeType(g_Library);
        g_Library = nullptr;
        g_LibraryStarted = false;
    }
    if (g_OSFonts != nullptr)
    {
        KAVRA_DELETE(g_OSFonts, kMemFont);
        g_OSFonts = nullptr;
    }
}

FT_Library GetFontLibrary()
{
    return g_Library;
}

int GetFontLibraryGeneration()
{
    return g_LibraryGeneration;
}

// The flags also carry the render mode in bits 16 to 19, which RenderGlyphBitmap reads back.
// FT_LOAD_TARGET_MONO is 0x20000, giving mode 2 (mono); the other values used here give mode 0,
// the normal grey one.
int GetFreeTypeLoadFlags(int renderingMode)
{
    switch (renderingMode)
    {
    case 0: return FT_LOAD_NO_HINTING;
    case 1: return FT_LOAD_DEFAULT;
    case 2: return FT_LOAD_TARGET_MONO;
    case 3: return FT_LOAD_NO_HINTING;
    default: ErrorString("Unknown font rendering mode."); return FT_LOAD_NO_HINTING;
    }
}

const DynamicArray<EngineString>& GetOSFallbackFontNames()
{
    OSFontState& state = OSFonts();
    // Filled on first use; the order is the search order. The reference stays valid until
    // CleanupFontSystem deletes the state.
    if (state.fallbackNames.empty())
    {
        for (const char* name :
             {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim", "MS Gothic",
              "Hiragino Kaku Gothic ProN", "Heiti TC", "AppleGothic", ".LastResort", "LastResort",
              // The families this platform's font packages install.
              "Liberation Sans", "DejaVu Sans"})
            state.fallbackNames.push_back(EngineString(name));
    }
    return state.fallbackNames;
}

// ---------------------------------------------------------------------------
// Face cache

bool FontFaceCache::Find(const FontFaceKey& key, FT_Face& face) const
{
    // The face is left untouched when the key is missing. True with a null face means an earlier
    // failure, so callers must test both.
    auto found = m_Faces.find(key);
    if (found == m_Faces.end())
        return false;
    face = found->second;
    return true;
}

void FontFaceCache::Store(const FontFaceKey& key, FT_Face face)
{
    // The generation is noted only when the first entry goes in and then stands for the whole map.
    if (m_Faces.empty())
        m_Generation = g_LibraryGeneration;
    auto found = m_Faces.find(key);
    if (found != m_Faces.end())
    {
        // The old face is closed only if it differs from the new one, since storing the same face
        // again must not close it, and only if the library that opened it still runs.
        if (found->second != nullptr && found->second != face && m_Generation == g_LibraryGeneration &&
            g_Library != nullptr)
            FT_Done_Face(found->second);
        found->second = face;
        return;
    }
    m_Faces.emplace(key, face);
}

void FontFaceCache::Clear()
{
    // Faces of a library that was shut down are gone with it.
    const bool live = g_Library != nullptr && m_Generation == g_LibraryGeneration;
    // One face may sit under two keys only through Store's replacement,
    // which closes the old one; each face is closed once.
    for (auto& entry : m_Faces)
        if (entry.second != nullptr && live)
            FT_Done_Face(entry.second);
    m_Faces.clear();
}

void Font::CreateFaceFromFontData()
{
    if (m_FontData.empty() || g_Library == nullptr)
        return;
    // FT_New_Memory_Face does not copy the bytes. m_FontData must not change or move while these
    // faces are open, which is why its setter and the loading code clear the cache first.
    const FT_Byte* bytes = reinterpret_cast<const FT_Byte*>(m_FontData.data());
    const FT_Long size = FT_Long(m_FontData.size());
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(g_Library, bytes, size, 0, &face) != 0)
    {
        ErrorString("Failed to load font from memory");
        return;
    }
    const EngineString family =
        face->family_name ? EngineString(face->family_name) : EngineString("Unreadeable font name.");
    // The embedded family goes to the front of the names, so the search by character tries the
    // embedded face before the others. It is not added again when it already stands first.
    if (m_FontNames.empty() || m_FontNames[0] != family)
        m_FontNames.insert(m_FontNames.begin(), family);
    const int style = StyleBitsFromFreeType(face->style_flags);
    m_FaceCache.Store(FontFaceKey{family, style}, face);
    if (style != 0)
    {
        // Requests for the plain style find the embedded face too.
        FT_Face plain = nullptr;
        // The same data is opened a second time because the cache closes the face of each entry;
        // one face under two keys would be closed twice. A bold file thus sits under styles 1 and
        // 0.
        if (FT_New_Memory_Face(g_Library, bytes, size, 0, &plain) == 0)
            m_FaceCache.Store(FontFaceKey{family, 0}, plain);
    }
}

// Opens the data only to check it and read its metrics, and changes the font once that has worked,
// so a failure leaves the font as it was. The reason goes to error, or to the log when error is
// null. The faces for rendering are opened separately by CreateFaceFromFontData.
bool ImportDynamicFont(Font& font, const void* bytes, size_t size, int fontSize, EngineString* error)
{
    auto fail = [&](const char* reason) {
        if (error)
            *error = reason;
        else
            ErrorString(reason);
        return false;
    };
    if (g_Library == nullptr)
        return fail("FreeType is not running.");
    if (bytes == nullptr || size == 0 || size > size_t(INT32_MAX) || fontSize <= 0)
        return fail("The font file is empty or too large, or the size is not positive.");
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(g_Library, static_cast<const FT_Byte*>(bytes), FT_Long(size), 0, &face) != 0)
        return fail("The font file could not be read.");
    // Metrics are in font units and are scaled to pixels: an ascender of 1536 with 2048 units per
    // em at size 16 gives 12. The fallback of 2048 avoids dividing by zero for a face that states
    // no em size.
    const float unitsPerEm = face->units_per_EM > 0 ? float(face->units_per_EM) : 2048.0f;
    const float ascent = float(face->ascender) * float(fontSize) / unitsPerEm;
    const float lineSpacing = float(face->height) * float(fontSize) / unitsPerEm;
    DynamicArray<EngineString> names(kMemFont);
    if (face->family_name)
        names.push_back(EngineString(face->family_name));
    // This face borrows the caller's bytes and is finished with once the metrics and the name have
    // been copied out.
    FT_Done_Face(face);

    font.SetConvertCase(Font::kDynamicFont);
    font.SetFontData(bytes, size);
    font.SetFontSize(fontSize);
    font.SetAscent(ascent);
    font.SetLineSpacing(lineSpacing);
    font.SetFontNamesRaw(names);
    return true;
}

// ---------------------------------------------------------------------------
// Rendering

FT_Face FindFaceForCharacter(Font& font, int style, int character)
{
    return FindFaceForCharacterIn(font, font, style, character);
}

FaceTransform GetLastGlyphTransform()
{
    return g_LastTransform;
}

// On success out.pixels points into the face's glyph slot or the shared conversion bitmap, so it
// lasts only until the next glyph is loaded or converted. A size of 0 means the font's own size.
bool RenderGlyphBitmap(Font& font, int character, int size, int style, GlyphBitmap& out)
{
    out = GlyphBitmap();
    if (g_Library == nullptr)
        return false;
    if (size == 0)
        size = font.GetFontSize();
    // A glyph larger than the largest font texture could never be stored.
    if (size <= 0 || size > Font::kMaxDynamicTextureSize)
        return false;

    FT_Face face = FindFaceForCharacterIn(font, font, style, character);
    if (face == nullptr)
    {
        // The last resort searches through the built-in font's cache, still by this font's names.
        // Faces opened on the way are stored in and owned by the built-in font.
        Font* builtin = GetBuiltinResource<Font>("Arial.ttf");
        if (builtin != nullptr && builtin != &font)
            face = FindFaceForCharacterIn(*builtin, font, style, character);
    }
    if (face == nullptr)
        return false;

    FT_Matrix transform;
    // The matrix is in 16.16 fixed point, where 0x10000 is 1. A missing bold is imitated by
    // stretching x by 1.25 (0x14000), a missing italic by adding a quarter of y to x (0x4000): a
    // point 8 pixels up moves 2 to the right. Style bits the face already has are not applied
    // twice.
    transform.xx = ((style & kFontStyleBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD)) ? 0x14000 : 0x10000;
    transform.xy = ((style & kFontStyleItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) ? 0x4000 : 0;
    transform.yx = 0;
    transform.yy = 0x10000;
    // The transform stays on the face, and one face can serve several styles, so it is set for
    // each glyph even when it is the identity.
    FT_Set_Transform(face, &transform, nullptr);
    g_LastTransform = FaceTransform{transform.xx, transform.xy, transform.yx, transform.yy};

    // The size is in 1/64 points, and at 72 dpi a point is a pixel: size 16 is passed as 1024 and
    // gives 16 pixels per em. The width of 0 means the same as the height.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 72, 72) != 0)
        return false;
    const FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong(character));
    if (glyph == 0)
        return false;
    const int loadFlags = GetFreeTypeLoadFlags(font.GetFontRenderingMode());
    if (FT_Load_Glyph(face, glyph, loadFlags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // A glyph loaded from an embedded bitmap needs no rendering; an outline is drawn in the mode
    // held in the load flags.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_Render_Mode((loadFlags >> 16) & 15)) != 0)
        return false;

    const FT_Bitmap* bitmap = &slot->bitmap;
    // Grey bytes, top row first.
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY || bitmap->pitch < 0)
    {
        EnsureConversionBitmap();
        // Converts to one byte per pixel, with rows padded to a multiple of 4 bytes.
        if (FT_Bitmap_Convert(g_Library, bitmap, &g_ConversionBitmap, 4) != 0)
            return false;
        const int levels = g_ConversionBitmap.num_grays;
        // The converted bytes are level numbers, not brightness, and are stretched to 0..255. A
        // mono glyph has 2 levels, so 1 becomes 255; with 16 levels, 5 becomes 85. Testing for
        // more than one level keeps the divisor from being 0.
        if (levels != 256 && levels > 1)
        {
            const size_t bytes = size_t(g_ConversionBitmap.rows) * size_t(std::abs(g_ConversionBitmap.pitch));
            for (size_t i = 0; i < bytes; ++i)
                g_ConversionBitmap.buffer[i] =
                    UInt8(unsigned(g_ConversionBitmap.buffer[i]) * 255u / unsigned(levels - 1));
        }
        bitmap = &g_ConversionBitmap;
    }

    out.width = int(bitmap->width);
    out.height = int(bitmap->rows);
    out.pitch = bitmap->pitch;
    // The y is measured from the top of the line, not the baseline: with an ascent of 12 and a
    // bitmap top 9 above the baseline it is -3. The negative height makes the quad extend
    // downwards.
    out.vert = Rectf(float(slot->bitmap_left), float(slot->bitmap_top) - font.GetAscent(), float(out.width),
                     -float(out.height));
    // The advance is in 1/64 pixels and is rounded to a whole pixel: 486 is about 7.6 and gives 8.
    out.advance = std::floor(float(slot->metrics.horiAdvance) / 64.0f + 0.5f);
    // A glyph without pixels, such as a space, returns false, but its advance and rectangle are
    // already filled in for the caller. The pitch test also turns down a negative pitch.
    if (out.width == 0 || out.height == 0 || bitmap->buffer == nullptr || out.pitch < out.width)
        return false;
    out.pixels = bitmap->buffer;
    return true;
}

// ---------------------------------------------------------------------------
// System fonts

OSFontCatalogue& GetOSFontCatalogue()
{
    return OSFonts().catalogue;
}

void FillOSFontCatalogue(OSFontCatalogue& catalogue)
{
    // This runs for each face that is read. The test keeps the aliases from being added twice and
    // leaves a catalogue that already has entries as it is.
    if (!catalogue.files.empty() || !catalogue.aliases.empty())
        return;
    // The metric-compatible families of the installed packages stand in for
    // the families fonts ask for by name. The files themselves are read by
    // FreeType.
    catalogue.aliases["Liberation Sans"].push_back(EngineString("Arial"));
    catalogue.aliases["Liberation Serif"].push_back(EngineString("Times New Roman"));
    catalogue.aliases["Liberation Mono"].push_back(EngineString("Courier New"));
}

void SetSystemFontFolders(const DynamicArray<EngineString>& folders)
{
    OSFontState& state = OSFonts();
    state.folders = folders;
    // An empty list ends the override and brings back the default folders. The table is then
    // dropped, so the next lookup scans the new folders; faces the fonts have already cached stay
    // open.
    state.foldersOverridden = !folders.empty();
    ResetOSFontTable();
}

DynamicArray<EngineString> GetSystemFontFolders()
{
    OSFontState& state = OSFonts();
    if (state.foldersOverridden)
        return state.folders;
    DynamicArray<EngineString> folders(kMemFont);
    CollectLeafFolders(EngineString("/usr/share/fonts"), folders, 0);
    return folders;
}

DynamicArray<EngineString> EnumerateSystemFontFiles()
{
    DynamicArray<EngineString> files(kMemFont);
    for (const EngineString& folder : GetSystemFontFolders())
    {
        StringSet entries;
        // A folder that is missing or unreadable is skipped and the others are still searched.
        // Sub-folders are not entered here.
        if (!ListDirectory(folder, entries))
            continue;
        for (const EngineString& entry : entries)
            if (HasFontFileExtension(entry) && !DirectoryExists(entry))
                files.push_back(entry);
    }
    return files;
}

bool ReadFontFileFaceInfo(std::string_view path, int faceIndex, OSFontFaceInfo& info, int& faceCount)
{
    OSFontCatalogue& catalogue = OSFonts().catalogue;
    FillOSFontCatalogue(catalogue);
    // A catalogue entry is keyed by the file name without folder and extension, and takes the
    // place of opening the file.
    auto listed = catalogue.files.find(GetPathNameWithoutExtension(GetPathFileName(path)));
    if (listed != catalogue.files.end() && !listed->second.empty())
    {
        // The count is the highest listed index plus 1, so gaps are allowed: with faces 0 and 2
        // listed it is 3, and asking for face 1 returns false while the caller's loop goes on.
        faceCount = listed->second.rbegin()->first + 1;
        auto face = listed->second.find(faceIndex);
        if (face == listed->second.end())
            return false;
        info = face->second;
        return true;
    }
    if (g_Library == nullptr)
        return false;
    FT_Face face = nullptr;
    const EngineString file(path);
    if (FT_New_Face(g_Library, file.c_str(), faceIndex, &face) != 0)
        return false;
    // Set before the family name is tested, so a nameless face does not stop the scan of the rest
    // of its file. The upper limit bounds the caller's loop whatever number the file states.
    faceCount = int(std::clamp<FT_Long>(face->num_faces, 0, 4096));
    const bool found = face->family_name != nullptr;
    if (found)
    {
        info.family = face->family_name;
        info.styleName = face->style_name ? face->style_name : "";
        // Only the low 16 bits are style flags; FreeType keeps the number of named instances of a
        // variable font above them.
        info.styleFlags = int(face->style_flags & 0xFFFF);
        info.faceFlags = int(face->face_flags);
    }
    FT_Done_Face(face);
    return found;
}

bool FindOSFont(const FontFaceKey& key, OSFontLocation& out)
{
    OSFontState& state = OSFonts();
    // The first lookup pays for the whole scan; later ones only search the map. The output is left
    // untouched when the key is missing.
    if (!state.tableBuilt)
        BuildOSFontTable(state);
    auto found = state.table.find(key);
    if (found == state.table.end())
        return false;
    out = found->second;
    return true;
}

void ResetOSFontTable()
{
    OSFontState& state = OSFonts();
    state.table.clear();
    // Clearing the flag is what makes the next FindOSFont scan again; an empty table alone would
    // count as a finished scan.
    state.tableBuilt = false;
}
