#pragma once
// FreeType for the dynamic fonts: the library, started once for the process
// with the engine's allocator; the face that renders a family, style and
// character (the font's own data, its fallback fonts, the system's font
// files, then a fixed list of fallback families); and the rasterised glyph.
// Main thread only.
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/text/Font.h"

struct FT_LibraryRec_;
typedef FT_LibraryRec_* FT_Library;
struct FT_MemoryRec_;
typedef int FT_Error;

// The class initialiser and clean-up of fonts.
void InitFontSystem();
void CleanupFontSystem();
// Null before InitFontSystem or when FreeType could not start.
FT_Library GetFontLibrary();
// Counts library start-ups: faces opened under an earlier one were freed
// with it.
int GetFontLibraryGeneration();

// Starts a FreeType library whose memory comes from the engine's allocator:
// the memory record is copied into an allocation of its own. 0 on success.
FT_Error InitFreeTypeWithMemory(FT_Library* library, const FT_MemoryRec_& memory);
// Null is ignored.
void ShutdownFreeType(FT_Library library);

// FreeType's load flags for a font rendering mode; the render mode is bits
// 16-19. An unknown mode is reported and renders as mode 0.
int GetFreeTypeLoadFlags(int renderingMode);

// The families tried after a font's own names, in order.
const DynamicArray<EngineString>& GetOSFallbackFontNames();

// A glyph rendered to 8-bit coverage: the pixels (row by row, pitch bytes
// apart) stay valid until the next glyph is rendered.
struct GlyphBitmap
{
    const UInt8* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    Rectf vert; // left, top minus the font's ascent, width, -rows
    float advance = 0;
};
// False when no face has the character or it cannot be rendered; also
// false for an empty bitmap, whose placement and advance are still filled.
bool RenderGlyphBitmap(Font& font, int character, int size, int style, GlyphBitmap& out);

// The face for a family and style, and the transform it was last given;
// for tests.
FT_Face FindFaceForCharacter(Font& font, int style, int character);
struct FaceTransform
{
    long xx = 0x10000, xy = 0, yx = 0, yy = 0x10000;
};
FaceTransform GetLastGlyphTransform();

// Makes the font a dynamic font of a TrueType or OpenType file at a pixel
// size: the bytes, the file's family as its name, and its ascent and line
// spacing measured at that size. False, with the reason, for bytes FreeType
// cannot open.
bool ImportDynamicFont(Font& font, const void* bytes, size_t size, int fontSize, EngineString* error = nullptr);

// ---- The system's font files ----

// One face of a font file as the catalogue or FreeType describes it.
struct OSFontFaceInfo
{
    EngineString family;
    EngineString styleName;
    int styleFlags = 0; // FreeType's: 1 italic, 2 bold
    int faceFlags = 0;  // FreeType's: bit 0 scalable
};
// The platform's knowledge of its font files, asked before a file is opened:
// file name without folder and extension -> face index -> face. Families
// may also answer to other names (aliases).
struct OSFontCatalogue
{
    std::map<EngineString, std::map<int, OSFontFaceInfo>> files;
    std::map<EngineString, DynamicArray<EngineString>> aliases;
};
// The process-wide catalogue (filled by FillOSFontCatalogue on first use).
OSFontCatalogue& GetOSFontCatalogue();
// Fills the catalogue once, while it is still empty.
void FillOSFontCatalogue(OSFontCatalogue& catalogue);

// The folders searched for system fonts, in order: the leaf folders of the
// installed font packages. Tests point it at a folder of their own; an
// empty list returns to the default. The font table is built again.
void SetSystemFontFolders(const DynamicArray<EngineString>& folders);
DynamicArray<EngineString> GetSystemFontFolders();
// The font files of those folders: per folder, the "ttf", "ttc", "otf" and
// "dfont" files in byte-wise order of their paths.
DynamicArray<EngineString> EnumerateSystemFontFiles();
// A face of a file: from the catalogue when it lists the file, else from
// FreeType. faceCount is updated either way.
bool ReadFontFileFaceInfo(std::string_view path, int faceIndex, OSFontFaceInfo& info, int& faceCount);

struct OSFontLocation
{
    EngineString path;
    int faceIndex = 0;
};
// The family and style -> file table, built on first need. Null entries are
// never stored: a missing key is a miss.
bool FindOSFont(const FontFaceKey& key, OSFontLocation& out);
// Forgets the table; the next lookup builds it again.
void ResetOSFontTable();
