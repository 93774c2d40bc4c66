#include "Runtime/text/fuzz/FontFuzzEntries.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/FontFaces.h"

namespace
{
void InitFontFuzzing()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    EnsureTextureTransferRegistered();
    RegisterObjectClass<Texture>();
    RegisterObjectClass<Texture2D>();
    RegisterFontClasses();
    RegisterObjectClass<Font>();
    InitAllClassRecords();
    InitFontSystem();
    // Only the input's own faces: no system font is looked at.
    DynamicArray<EngineString> folders;
    folders.push_back(EngineString("/nonexistent/kavra-fuzz-fonts"));
    SetSystemFontFolders(folders);
}
} // namespace

int FuzzFontFileOneInput(const uint8_t* data, size_t size)
{
    InitFontFuzzing();
    if (size > (64u << 20))
        return 0;
    LogCapture quiet;
    Font* font = NewObjectFromCode<Font>(kMemFont);
    Texture2D* texture = NewObjectFromCode<Texture2D>(kMemTexture);
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    font->SetAscent(12);
    font->SetLineSpacing(18);
    font->SetFontData(data, size);
    font->SetTexture(PPtr<Texture>(texture));
    font->FinishLoad(kFinishLoadCreated);

    static const UInt16 kText[] = {'A', 'g', 'W', '|', ' ', 0xE9, 0x416, 0x3042, 0x2603, 0xD83D, 0xDE00, 0xFFFD};
    const int count = int(sizeof(kText) / sizeof(kText[0]));
    struct Pass
    {
        int mode, size, style;
    };
    const Pass passes[] = {{0, 0, 0}, {1, 11, 1}, {2, 24, 2}, {3, 40, 3}, {5, 7, 0}};
    for (const Pass& pass : passes)
    {
        font->SetFontRenderingMode(pass.mode);
        font->CacheFontForText(kText, count, pass.size, pass.style);
    }
    Font* imported = NewObjectFromCode<Font>(kMemFont);
    ImportDynamicFont(*imported, data, size, 16);
    DestroySingleObject(imported);
    DestroySingleObject(font);
    DestroySingleObject(texture);
    return 0;
}
