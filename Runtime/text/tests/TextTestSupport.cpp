#include "Runtime/text/tests/TextTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/text/FontFaces.h"

void InitTextTests()
{
    static bool done = false;
    if (!done)
    {
        done = true;
        EnsureTextureTransferRegistered();
        RegisterObjectClass<Texture>();
        RegisterObjectClass<Texture2D>();
        RegisterFontClasses();
        RegisterObjectClass<Font>();
        InitAllClassRecords();
        UseFixtureFontFolder();
    }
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
    if (Texture* texture = font->GetTexture().FindInMemory())
        DestroySingleObject(texture);
    DestroySingleObject(font);
}
