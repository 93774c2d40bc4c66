/*
 * Drives the font and text layout code with arbitrary bytes, through two fuzzing entry points that
 * share a one-time setup. One takes the input as a font file, rasterizes a fixed text from it in
 * several variants and then runs it through the importer. The other reads a 12-byte header as
 * layout settings and the rest as 16-bit text, lays it out and traps on an index without a vertex.
 * Its two fonts live across inputs, so their state can depend on the inputs run before.
 */
#include "Runtime/text/fuzz/FontFuzzEntries.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/text/Font.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/player/FrameCounters.h"
#include "Runtime/text/FontFaces.h"
#include "Runtime/text/RichText.h"
#include "Runtime/text/TextLayout.h"

#include <cfloat>
#include <cstring>

namespace
{
void InitFontFuzzing()
{
    // Both entry points come through here; the classes are registered once per process, before
    // their records are initialised and objects are made.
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

// One dynamic font (the fixture's Liberation Sans) and one static font for
// every input: their glyph caches live on, as a game's fonts do.
struct LayoutFonts
{
    Font* dynamicFont = nullptr;
    Font* staticFont = nullptr;
};

LayoutFonts& GetLayoutFonts()
{
    // A set dynamicFont marks the pair as built, so later inputs skip the file read and the
    // import.
    static LayoutFonts fonts;
    if (fonts.dynamicFont != nullptr)
        return fonts;
    InitFontFuzzing();
    EngineString bytes;
    ReadWholeFile(bytes, JoinPath(KAVRA_TEXT_FUZZ_FONTS, "LiberationSans-Regular.ttf"));
    fonts.dynamicFont = NewObjectFromCode<Font>(kMemFont);
    ImportDynamicFont(*fonts.dynamicFont, bytes.data(), bytes.size(), 16);
    fonts.dynamicFont->SetTexture(PPtr<Texture>(NewObjectFromCode<Texture2D>(kMemTexture)));
    fonts.dynamicFont->FinishLoad(kFinishLoadCreated);
    // Gives the layout one kerning pair with a known, fractional adjustment.
    fonts.dynamicFont->GetKerningValues()[KerningPair('A', 'V')] = -1.5f;

    fonts.staticFont = NewObjectFromCode<Font>(kMemFont);
    DynamicArray<CharacterInfo> rects;
    // Every third code from 32 to 299, so two of three characters in that range have no glyph and
    // take the missing-glyph path.
    for (int c = 32; c < 300; c += 3)
    {
        CharacterInfo info;
        info.index = c;
        // The remainders vary the metrics and include zeros: for 65 the width is 0, the rectangle
        // is 2 wide and -10 high, and the odd code makes it flipped.
        info.width = float(c % 13);
        info.vert = Rectf(0, 1, float(c % 7), -float(c % 11));
        info.uv = Rectf(0.1f, 0.2f, 0.05f, 0.05f);
        info.flipped = (c & 1) != 0;
        rects.push_back(info);
    }
    fonts.staticFont->SetCharacterRects(rects);
    fonts.staticFont->SetFontSize(12);
    fonts.staticFont->SetLineSpacing(14);
    fonts.staticFont->FinishLoad(kFinishLoadCreated);
    return fonts;
}

UInt16 ReadUInt16(const uint8_t* p)
{
    // Low byte first, whatever the host's order: 0x34 0x12 gives 0x1234. Reading bytes also spares
    // p any alignment.
    return UInt16(p[0] | (p[1] << 8));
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
    // The fields are set by hand, so the raw bytes reach the font without the importer; the
    // importer gets the same bytes further down.
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    font->SetAscent(12);
    font->SetLineSpacing(18);
    font->SetFontData(data, size);
    font->SetTexture(PPtr<Texture>(texture));
    font->FinishLoad(kFinishLoadCreated);

    // Latin, accented, Cyrillic and kana characters, a symbol, a surrogate pair (0xD83D 0xDE00 is
    // U+1F600) and the replacement character, so that glyphs a font lacks are asked for too.
    static const UInt16 kText[] = {'A', 'g', 'W', '|', ' ', 0xE9, 0x416, 0x3042, 0x2603, 0xD83D, 0xDE00, 0xFFFD};
    const int count = int(sizeof(kText) / sizeof(kText[0]));
    struct Pass
    {
        int mode, size, style;
    };
    // Mode, size and style change together, so one font has to serve several variants in a row,
    // size 0 among them.
    const Pass passes[] = {{0, 0, 0}, {1, 11, 1}, {2, 24, 2}, {3, 40, 3}, {5, 7, 0}};
    for (const Pass& pass : passes)
    {
        font->SetFontRenderingMode(pass.mode);
        font->CacheFontForText(kText, count, pass.size, pass.style);
    }
    Font* imported = NewObjectFromCode<Font>(kMemFont);
    ImportDynamicFont(*imported, data, size, 16);
    // Inputs share one process, so whatever this one created is destroyed; the texture goes after
    // the font that refers to it.
    DestroySingleObject(imported);
    DestroySingleObject(font);
    DestroySingleObject(texture);
    return 0;
}

int FuzzTextLayoutOneInput(const uint8_t* data, size_t size)
{
    // Bytes 0 to 11 are read at fixed offsets below, so a shorter input is turned away first.
    constexpr size_t kHeader = 12;
    if (size < kHeader || size > (1u << 20))
        return 0;
    LayoutFonts& fonts = GetLayoutFonts();
    LogCapture quiet;
    const uint8_t flags = data[0];
    TextLayoutSettings settings;
    settings.richText = (flags & 1) != 0;
    settings.pixelCorrect = (flags & 2) != 0;
    settings.generateOutOfBounds = (flags & 4) != 0;
    settings.alignment = data[1] % 4;
    settings.fontSize = ReadUInt16(data + 2) % 1024;
    settings.fontStyle = data[4] % 8;
    // Signed on purpose of the range: 0xFF gives -1, so negative tab sizes are tried as well.
    settings.tabSize = SInt8(data[5]);
    const UInt16 width = ReadUInt16(data + 6), height = ReadUInt16(data + 8);
    // Height 0xFFFF stands for no limit, the setting the text-mesh cache uses; other values give a
    // real bound.
    settings.extents = Vector2f(float(width), height == 0xFFFF ? FLT_MAX : float(height));
    // Sixteenths: 16 gives 1, and the range is 0 to 15.9375. The scale below counts in 64ths, so
    // 64 gives 1 and 0 gives a zero scale.
    settings.lineSpacing = float(data[10]) / 16.0f;
    settings.scale = float(data[11]) / 64.0f;
    settings.color = ColorRGBA32(data[1], data[4], data[10], data[11]);

    // An odd last byte is ignored: 17 bytes leave 5 after the header and give 2 units.
    const size_t units = (size - kHeader) / 2;
    DynamicArray<UInt16> text(kMemDynamicArray);
    text.resize_uninitialized(units);
    for (size_t k = 0; k < units; ++k)
        text[k] = ReadUInt16(data + kHeader + 2 * k);
    // Long text: repeated past the 16-bit index limit (rarely, it is slow).
    if ((flags & 16) && (flags & 128) && units > 0)
    {
        const size_t original = text.size();
        while (text.size() < 16500)
            text.insert(text.end(), text.begin(), text.begin() + std::min(original, 16500 - text.size()));
    }
    const UTF16String string(text.data(), int(text.size()));
    Font& font = (flags & 8) ? *fonts.staticFont : *fonts.dynamicFont;

    DynamicArray<UIVertex> vertices;
    TextGenerationState state(string, font, settings, vertices);
    // Flag 32 runs the layout even when Prepare returns false, as TextMeshGenerator::Generate does
    // by not looking at the result.
    if (state.Prepare() || (flags & 32))
        state.Layout();
    const Rectf rect = state.GetTextRect();
    // The volatile write keeps the compiler from dropping the reads of the results.
    volatile float sink = rect.width + rect.height + float(state.GetVertexCount());
    (void)sink;
    // Every index names a written vertex.
    for (int m = 0; m < state.GetMaterialCount(); ++m)
        for (UInt16 index : state.GetIndices(m))
            if (index >= vertices.size())
                __builtin_trap();

    // Each input is a frame: rebuilds keep only its glyphs, as in a game.
    AdvanceDynamicFontFrameCounter();
    return 0;
}
