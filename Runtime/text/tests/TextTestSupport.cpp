/*
 * Prepares the engine for the text tests and makes the fonts they use. The font makers call
 * InitTextTests themselves, so a test that starts with one needs no other set-up. Fonts come back
 * as raw pointers that the caller hands to DestroyTestFont, which also destroys the texture of a
 * dynamic font.
 */
#include "Runtime/text/tests/TextTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/text/TextMesh.h"
#include "Runtime/text/FontFaces.h"

void InitTextTests()
{
    static bool done = false;
    if (!done)
    {
        done = true;
        // Registration happens once per process and in this order: the classes first, then their
        // records, then the message table and the initialise callbacks that build on them.
        EnsureTextureTransferRegistered();
        RegisterObjectClass<Texture>();
        RegisterObjectClass<Texture2D>();
        RegisterMeshClasses();
        RegisterEngineClasses();
        RegisterTextClasses();
        InitAllClassRecords();
        BuildMessageTable();
        RunClassInitializeCallbacks();
        UseFixtureFontFolder();
    }
    // This stands outside the one-time block, so the font library is started again if a test has
    // shut it down.
    if (GetFontLibrary() == nullptr)
        InitFontSystem();
}

void UseFixtureFontFolder()
{
    DynamicArray<EngineString> folders;
    folders.push_back(EngineString(KAVRA_TEXT_TEST_FONTS));
    SetSystemFontFolders(folders);
}

EngineString TestFontPath(const char* file)
{
    return JoinPath(KAVRA_TEXT_TEST_FONTS, file);
}

EngineString ReadTestFont(const char* file)
{
    EngineString bytes;
    // A failed read marks the test as failed but does not stop it; the caller still gets the
    // string.
    EXPECT_TRUE(ReadWholeFile(bytes, TestFontPath(file))) << file;
    return bytes;
}

Font* NewDynamicTestFont(const char* file, int fontSize)
{
    InitTextTests();
    Font* font = NewObjectFromCode<Font>(kMemFont);
    const EngineString bytes = ReadTestFont(file);
    EXPECT_TRUE(ImportDynamicFont(*font, bytes.data(), bytes.size(), fontSize));
    Texture2D* texture = NewObjectFromCode<Texture2D>(kMemTexture);
    // The texture is attached before FinishLoad, so the font already has it when loading
    // completes.
    font->SetTexture(PPtr<Texture>(texture));
    font->FinishLoad(kFinishLoadCreated);
    return font;
}

Font* NewStaticTestFont()
{
    InitTextTests();
    Font* font = NewObjectFromCode<Font>(kMemFont);
    font->FinishLoad(kFinishLoadCreated);
    return font;
}

void DestroyTestFont(Font* font)
{
    if (font == nullptr)
        return;
    // The texture is reached through the font, so it has to go first. Fonts from NewStaticTestFont
    // have none.
    if (Texture* texture = font->GetTexture().FindInMemory())
        DestroySingleObject(texture);
    DestroySingleObject(font);
}

// A static font whose glyphs are 10 wide (quads 8 x 12 one pixel in), whose
// space is 5 wide, with lines of 20 at size 16.
Font* NewBlockTestFont(float glyphAdvance, float spaceAdvance)
{
    Font* font = NewStaticTestFont();
    DynamicArray<CharacterInfo> rects;
    // Covers printable ASCII, 32 to 126, which makes 95 entries.
    for (int c = 32; c < 127; ++c)
    {
        CharacterInfo info;
        info.index = c;
        info.width = c == ' ' ? spaceAdvance : glyphAdvance;
        // The space moves the pen but has an empty quad. The negative height makes the other quads
        // run downwards.
        info.vert = c == ' ' ? Rectf() : Rectf(1, 0, 8, -12);
        // Each character gets its own column of the texture, so glyphs can be told apart by their
        // coordinates: 'A' (65) starts at 65 / 128 = 0.5078.
        info.uv = Rectf(float(c) / 128.0f, 0.5f, 1.0f / 128.0f, 0.25f);
        rects.push_back(info);
    }
    font->SetCharacterRects(rects);
    font->SetFontSize(16);
    font->SetLineSpacing(20);
    font->SetAscent(10);
    return font;
}
