/*
 * Checks the way from a font and a character to a rendered glyph. FindFaceForCharacter looks for a
 * face in the font's own data, then under its names in the system's font table and last in the
 * fallback families, and RenderGlyphBitmap draws from the face it gets. The system table depends
 * on the current font folders and on a catalogue that describes known files. Both are shared by
 * all tests, so a test adds its catalogue entries before it sets its folder, and afterwards erases
 * them and returns to the fixture folder.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/text/FontFaces.h"
#include "Runtime/text/tests/TextTestSupport.h"

namespace
{
// A null face and a face without a family name both give an empty string, so callers can compare
// without checking first.
std::string FamilyOf(FT_Face face)
{
    return face && face->family_name ? face->family_name : "";
}

// A dynamic font that has no data of its own, only names.
Font* NewNamedFont(std::initializer_list<const char*> names)
{
    Font* font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
    // Dropping the data leaves only names, so a face can come from nowhere but the system table.
    font->SetFontData(nullptr, 0);
    DynamicArray<EngineString> list;
    for (const char* name : names)
        list.push_back(EngineString(name));
    font->SetFontNamesRaw(list);
    return font;
}
} // namespace

TEST(FontFaces, EmbeddedBoldFaceAnswersPlainAndBold)
{
    Font* font = NewDynamicTestFont("LiberationSans-Bold.ttf", 16);
    ASSERT_FALSE(font->GetFontNames().empty());
    // The font takes its name from the family stored in the file, not from the file's name.
    EXPECT_EQ(font->GetFontNames()[0], "Liberation Sans");
    FT_Face plain = FindFaceForCharacter(*font, 0, 'A');
    FT_Face bold = FindFaceForCharacter(*font, kFontStyleBold, 'A');
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(bold, nullptr);
    // Both from the font's own data, not the regular face of the system folder.
    EXPECT_TRUE(plain->style_flags & FT_STYLE_FLAG_BOLD);
    EXPECT_TRUE(bold->style_flags & FT_STYLE_FLAG_BOLD);
    FT_Face cached = nullptr;
    // The bold face is cached under style 0 as well, since it is what answered the plain request.
    EXPECT_TRUE(font->GetFaceCache().Find(FontFaceKey{EngineString("Liberation Sans"), 0}, cached));
    EXPECT_EQ(cached, plain);
    DestroyTestFont(font);
}

TEST(FontFaces, SyntheticStylesOnlyWhereTheFaceLacksThem)
{
    // The file and style go in, and the horizontal part of the glyph's transform comes out. The
    // values are 16.16 fixed point: 0x10000 is 1, 0x14000 widens by 1.25 for a synthetic bold, and
    // 0x4000 is a slant of 0.25 for a synthetic italic.
    struct Case
    {
        const char* file;
        int style;
        long xx, xy;
    };
    const Case cases[] = {
        {"LiberationSans-Bold.ttf", kFontStyleItalic, 0x10000, 0x4000}, // only the shear
        {"LiberationSans-Bold.ttf", kFontStyleBold, 0x10000, 0},        // bold already
        {"LiberationSans-Bold.ttf", kFontStyleBoldAndItalic, 0x10000, 0x4000},
        {"DejaVuSans.ttf", kFontStyleBold, 0x14000, 0},             // no bold DejaVu face in the folder
        {"LiberationSans-Regular.ttf", kFontStyleBold, 0x10000, 0}, // the folder's bold face
        {"LiberationSans-Regular.ttf", 0, 0x10000, 0},
    };
    for (const Case& c : cases)
    {
        Font* font = NewDynamicTestFont(c.file, 16);
        GlyphBitmap glyph;
        ASSERT_TRUE(RenderGlyphBitmap(*font, 'A', 16, c.style, glyph)) << c.file;
        // This holds the transform of the latest render, so it must be read before another glyph
        // is drawn.
        const FaceTransform t = GetLastGlyphTransform();
        EXPECT_EQ(t.xx, c.xx) << c.file << " style " << c.style;
        EXPECT_EQ(t.xy, c.xy) << c.file << " style " << c.style;
        EXPECT_EQ(t.yx, 0);
        EXPECT_EQ(t.yy, 0x10000);
        DestroyTestFont(font);
    }
}

TEST(FontFaces, StyledFamilyNamesAreRetriedAsTheFamily)
{
    // A system folder with one face, described by the catalogue as the bold
    // italic face of "Fam".
    InitTextTests();
    const EngineString folder = JoinPath(GetTemporaryFolder(), "kavra-font-styled-names");
    CreateDirectoryRecursive(folder);
    // The file has to be a real font, because the lookups below open it.
    const EngineString bytes = ReadTestFont("LiberationSans-Bold.ttf");
    WriteBytesToFile(bytes.data(), bytes.size(), JoinPath(folder, "fam-bi.ttf"));
    OSFontCatalogue& catalogue = GetOSFontCatalogue();
    FillOSFontCatalogue(catalogue);
    // The key is the file name without its extension, then the face index in the file. The 3
    // follows FreeType's style flags, where 1 is italic and 2 is bold. The last value marks the
    // face as scalable.
    catalogue.files["fam-bi"][0] = OSFontFaceInfo{EngineString("Fam"), EngineString("Bold Italic"), 3, 1};
    DynamicArray<EngineString> folders;
    folders.push_back(folder);
    SetSystemFontFolders(folders);

    struct Case
    {
        const char* name;
        int style;
        bool found;
    };
    // Style words in the name count together with the style asked for. "Fam Bold" with italic
    // reaches the bold italic face, while "Fam Bold" alone asks for a bold face, which this folder
    // does not have.
    const Case cases[] = {
        {"Fam Bold Italic", 0, true}, // tried as "Fam" with style 3
        {"Fam Bold", kFontStyleItalic, true},
        {"Fam Italic", kFontStyleBold, true},
        {"Fam", kFontStyleBoldAndItalic, true},
        {"Fam", 0, false},
        {"Fam Bold", 0, false},
    };
    for (const Case& c : cases)
    {
        Font* font = NewNamedFont({c.name});
        OSFontLocation location;
        // The opened face reports the family stored in the file, "Liberation Sans", and not the
        // catalogue's "Fam". That family therefore shows whether fam-bi.ttf was chosen.
        FT_Face face = FindFaceForCharacter(*font, c.style, 'A');
        if (c.found)
            EXPECT_EQ(FamilyOf(face), "Liberation Sans") << c.name << " " << c.style;
        else
            EXPECT_NE(FamilyOf(face), "Liberation Sans") << c.name << " " << c.style;
        DestroyTestFont(font);
    }
    catalogue.files.erase("fam-bi");
    RemovePathRecursive(folder);
    UseFixtureFontFolder();
}

TEST(FontFaces, MissingCharactersComeFromTheFallbackFamilies)
{
    // Liberation Sans has no snowman; DejaVu Sans, last in the fallback list, has.
    Font* font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
    EXPECT_EQ(FamilyOf(FindFaceForCharacter(*font, 0, 'A')), "Liberation Sans");
    EXPECT_EQ(FamilyOf(FindFaceForCharacter(*font, 0, 0x2603)), "DejaVu Sans");
    // A private-use character that neither the font nor a fallback family covers ends in null, and
    // rendering it then fails.
    EXPECT_EQ(FindFaceForCharacter(*font, 0, 0xE000), nullptr);
    GlyphBitmap glyph;
    EXPECT_FALSE(RenderGlyphBitmap(*font, 0xE000, 16, 0, glyph));
    const DynamicArray<EngineString>& fallbacks = GetOSFallbackFontNames();
    // The size is asserted first, because the checks below index up to 10.
    ASSERT_GE(fallbacks.size(), 11u);
    EXPECT_EQ(fallbacks[0], "Arial");
    EXPECT_EQ(fallbacks[9], ".LastResort");
    EXPECT_EQ(fallbacks[10], "LastResort");
    DestroyTestFont(font);
}

TEST(FontFaces, SystemFontTable)
{
    InitTextTests();
    // DejaVu's regular face is "Book"; its ExtraLight face sorts first.
    OSFontLocation location;
    ASSERT_TRUE(FindOSFont(FontFaceKey{EngineString("DejaVu Sans"), 0}, location));
    EXPECT_EQ(GetPathFileName(location.path), "DejaVuSans.ttf");
    // The catalogue's alias: "Arial" is Liberation Sans.
    ASSERT_TRUE(FindOSFont(FontFaceKey{EngineString("Arial"), kFontStyleBold}, location));
    EXPECT_EQ(GetPathFileName(location.path), "LiberationSans-Bold.ttf");
    // The fixture folder has no italic file for this family. The table reports that as a miss and
    // does not offer another style; making up for it is left to the code that renders.
    EXPECT_FALSE(FindOSFont(FontFaceKey{EngineString("Arial"), kFontStyleItalic}, location));

    // Faces the catalogue lists are not opened: a later face named like its
    // style replaces an earlier one, other later faces do not.
    const EngineString folder = JoinPath(GetTemporaryFolder(), "kavra-font-catalogue");
    CreateDirectoryRecursive(folder);
    // The contents are plain text, so a scan that opened the files would find no faces in them.
    // The upper-case TTF checks that the case of an extension does not matter, and notes.txt must
    // be skipped.
    for (const char* file : {"a-medium.ttf", "b-regular.ttf", "c-light.otf", "d-bold.TTF", "notes.txt"})
        WriteTextToFile("not a font", JoinPath(folder, file));
    OSFontCatalogue& catalogue = GetOSFontCatalogue();
    FillOSFontCatalogue(catalogue);
    catalogue.files["a-medium"][0] = OSFontFaceInfo{EngineString("Fam"), EngineString("Medium"), 0, 1};
    catalogue.files["b-regular"][0] = OSFontFaceInfo{EngineString("Fam"), EngineString("Regular"), 0, 1};
    catalogue.files["c-light"][0] = OSFontFaceInfo{EngineString("Fam"), EngineString("Light"), 0, 1};
    // Two entries of one file show that the face index is carried through to the location, and
    // that a face that is not scalable gets no place in the table.
    catalogue.files["d-bold"][1] = OSFontFaceInfo{EngineString("Fam"), EngineString("Bold"), 2, 1};
    catalogue.files["d-bold"][2] = OSFontFaceInfo{EngineString("Fam"), EngineString("Bitmap"), 1, 0};
    DynamicArray<EngineString> folders;
    folders.push_back(folder);
    SetSystemFontFolders(folders);

    // The four font files count, and notes.txt does not.
    EXPECT_EQ(EnumerateSystemFontFiles().size(), 4u);
    ASSERT_TRUE(FindOSFont(FontFaceKey{EngineString("Fam"), 0}, location));
    // Three faces compete for style 0. a-medium comes first, b-regular replaces it because it is
    // named like the style, and c-light leaves it in place.
    EXPECT_EQ(GetPathFileName(location.path), "b-regular.ttf");
    ASSERT_TRUE(FindOSFont(FontFaceKey{EngineString("Fam"), kFontStyleBold}, location));
    EXPECT_EQ(location.faceIndex, 1);
    EXPECT_FALSE(FindOSFont(FontFaceKey{EngineString("Fam"), kFontStyleItalic}, location)) << "not scalable";

    for (const char* file : {"a-medium", "b-regular", "c-light", "d-bold"})
        catalogue.files.erase(file);
    RemovePathRecursive(folder);
    UseFixtureFontFolder();
}

TEST(FontFaces, MonoRenderingGivesFullCoverageOnly)
{
    Font* font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
    // Mode 0 smooths edges, so it must give some values between 0 and 255. Mode 2 must give only
    // those two, still with one byte for each pixel.
    for (int mode : {0, 2})
    {
        font->SetFontRenderingMode(mode);
        GlyphBitmap glyph;
        ASSERT_TRUE(RenderGlyphBitmap(*font, 'g', 24, 0, glyph));
        int partial = 0, full = 0;
        for (int y = 0; y < glyph.height; ++y)
            for (int x = 0; x < glyph.width; ++x)
            {
                // Rows are pitch bytes apart, which may be more than the width.
                const UInt8 b = glyph.pixels[y * glyph.pitch + x];
                partial += b != 0 && b != 255;
                full += b == 255;
            }
        EXPECT_GT(full, 0) << "mode " << mode;
        if (mode == 2)
            EXPECT_EQ(partial, 0);
        else
            EXPECT_GT(partial, 0);
    }
    LogCapture log;
    // An unknown mode is reported, and the glyph is rendered all the same.
    font->SetFontRenderingMode(7);
    GlyphBitmap glyph;
    EXPECT_TRUE(RenderGlyphBitmap(*font, 'g', 24, 0, glyph));
    EXPECT_TRUE(log.Contains("Unknown font rendering mode."));
    DestroyTestFont(font);
}

TEST(FontFaces, GlyphPlacement)
{
    Font* font = NewDynamicTestFont("LiberationSans-Regular.ttf", 20);
    GlyphBitmap glyph;
    ASSERT_TRUE(RenderGlyphBitmap(*font, 'A', 0, 0, glyph)) << "size 0 is the font's size";
    EXPECT_GT(glyph.width, 8);
    // The quad is described from its top edge downwards, hence the negative height.
    EXPECT_EQ(glyph.vert.height, -float(glyph.height));
    EXPECT_EQ(glyph.advance, 13.0f);
    // The top of a capital sits a little under the ascent line.
    EXPECT_LT(glyph.vert.y, 0.0f);
    // y is measured from the ascent line and grows upwards, so a top edge a little below that line
    // lies between -6 and 0.
    EXPECT_GT(glyph.vert.y, -6.0f);
    // A space has an advance and no pixels.
    EXPECT_FALSE(RenderGlyphBitmap(*font, ' ', 20, 0, glyph));
    EXPECT_EQ(glyph.pixels, nullptr);
    EXPECT_GT(glyph.advance, 0.0f);
    DestroyTestFont(font);
}

TEST(FontFaces, UnreadableDataIsAnErrorNotACrash)
{
    Font* font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
    const EngineString real = ReadTestFont("LiberationSans-Regular.ttf");
    // The inputs are text, a real font cut off after 1000 bytes, and zeros. Their sizes are passed
    // on with the data, so the zeros are not taken for an end of string.
    const std::string inputs[] = {std::string("not a font at all"), std::string(real.data(), 1000),
                                  std::string(12, '\0')};
    for (const std::string& bytes : inputs)
    {
        LogCapture log;
        font->SetFontData(bytes.data(), bytes.size());
        // Clearing the cache removes faces opened earlier, which could otherwise answer in place
        // of the new data.
        font->GetFaceCache().Clear();
        font->CreateFaceFromFontData();
        EXPECT_TRUE(log.Contains("Failed to load font from memory"));
        // The system's faces still render.
        GlyphBitmap glyph;
        // The font still has its name, and the system folder has a file for that family.
        EXPECT_TRUE(RenderGlyphBitmap(*font, 'A', 16, 0, glyph));
    }
    DestroyTestFont(font);
}

TEST(FontFaces, FreeTypeAllocatesUnderTheFontLabel)
{
    InitTextTests();
    const size_t before = MemoryManager::Instance().GetAllocatedMemory(kMemFont);
    Font* font = NewDynamicTestFont("DejaVuSans.ttf", 16);
    const size_t alive = MemoryManager::Instance().GetAllocatedMemory(kMemFont);
    const size_t fileSize = font->GetFontData().size();
    // The font's copy of the file accounts for fileSize. Anything above that has to come from
    // other allocations under the label, such as those of FreeType.
    EXPECT_GT(alive, before + fileSize);
    DestroyTestFont(font);
    // Compared with the level while the font lived, not with the one before it, as the library may
    // hold on to memory of its own. The drop must exceed the file's size, so more than the file
    // has to be released.
    EXPECT_LT(MemoryManager::Instance().GetAllocatedMemory(kMemFont), alive - fileSize);
}

TEST(FontFaces, FacesOutlivingTheLibraryAreNotClosedTwice)
{
    Font* font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
    // The snowman comes from a fallback family, so the font now holds a face beyond that of its
    // own data.
    ASSERT_NE(FindFaceForCharacter(*font, 0, 0x2603), nullptr);
    // Shutting FreeType down closes the faces that belong to it. The font is destroyed afterwards
    // and must not close them again. The second half shows that the system can be started anew.
    CleanupFontSystem();
    DestroyTestFont(font);
    InitTextTests();
    UseFixtureFontFolder();
    font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
    GlyphBitmap glyph;
    EXPECT_TRUE(RenderGlyphBitmap(*font, 'A', 16, 0, glyph));
    DestroyTestFont(font);
}
