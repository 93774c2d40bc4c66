// Text layout and glyph rendering against their bare library equivalents:
// laying out a paragraph (plain and with markup) against HarfBuzz shaping of
// the same characters with FreeType advances, and the font's glyph
// rendering against a bare FT_Load_Glyph + FT_Render_Glyph.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cfloat>
#include <string>
#include <vector>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/text/FontFaces.h"
#include "Runtime/text/TextLayout.h"

namespace
{
// Pairs each engine text operation with a simpler equivalent: layout with HarfBuzz shaping, glyph
// rendering with plain FreeType calls, and the text-mesh cache with a linear search. The engine
// benchmarks share one font, which GetFonts loads on first use, so those that fill its texture or
// the mesh cache clear them afterwards. The bare versions open the same font file themselves.
const char* const kParagraph =
    "The quick brown fox jumps over the lazy dog while five boxing wizards jump quickly. "
    "Sphinx of black quartz, judge my vow: pack my box with five dozen liquor jugs! "
    "How vexingly quick daft zebras jump; the five boxing wizards jumped quickly over 42 crates. "
    "Jackdaws love my big sphinx of quartz, and a wizard's job is to vex chumps quickly in fog. "
    "Waltz, bad nymph, for quick jigs vex. Glib jocks quiz nymph to vex dwarf. ";

// The same sentences as kParagraph with tags added, so the visible characters match and the two
// layouts differ only in markup and styling.
const char* const kRichParagraph =
    "The <b>quick</b> brown fox jumps over the <color=#ff8000>lazy dog</color> while five boxing wizards jump "
    "quickly. Sphinx of <i>black quartz</i>, judge my vow: pack my box with <size=20>five dozen</size> liquor "
    "jugs! How <color=lime>vexingly</color> quick daft zebras jump; the five boxing <b><i>wizards</i></b> "
    "jumped quickly over 42 crates. Jackdaws love my big sphinx of quartz, and a wizard's job is to vex chumps "
    "quickly in fog. Waltz, bad nymph, for quick jigs vex. Glib jocks quiz nymph to vex dwarf. ";

EngineString FontPath()
{
    return JoinPath(KAVRA_TEXT_BENCH_FONTS, "LiberationSans-Regular.ttf");
}

struct Fonts
{
    Font* font = nullptr;
    // Kept beside the font so the buffer handed to ImportDynamicFont stays alive for the whole
    // run.
    EngineString bytes;
};

Fonts& GetFonts()
{
    static Fonts fonts;
    // A set font pointer means the set-up below has already run.
    if (fonts.font)
        return fonts;
    // The classes are registered and their records initialised before the first NewObjectFromCode
    // call, which needs them.
    EnsureTextureTransferRegistered();
    RegisterObjectClass<Texture>();
    RegisterObjectClass<Texture2D>();
    RegisterFontClasses();
    RegisterObjectClass<Font>();
    InitAllClassRecords();
    InitFontSystem();
    DynamicArray<EngineString> folders;
    folders.push_back(EngineString(KAVRA_TEXT_BENCH_FONTS));
    SetSystemFontFolders(folders);
    ReadWholeFile(fonts.bytes, FontPath());
    fonts.font = NewObjectFromCode<Font>(kMemFont);
    ImportDynamicFont(*fonts.font, fonts.bytes.data(), fonts.bytes.size(), 16);
    // The font gets its texture before FinishLoad completes the set-up.
    fonts.font->SetTexture(PPtr<Texture>(NewObjectFromCode<Texture2D>(kMemTexture)));
    fonts.font->FinishLoad(kFinishLoadCreated);
    return fonts;
}

void Layout(benchmark::State& state, const char* text, bool rich)
{
    Font& font = *GetFonts().font;
    const UTF16String string(text);
    TextLayoutSettings settings;
    // Lines wrap at 400 units, and the unlimited height keeps the paragraph from being cut short.
    settings.extents = Vector2f(400, FLT_MAX);
    settings.richText = rich;
    settings.pixelCorrect = true;
    // Lives outside the loop so that iterations can reuse its storage.
    DynamicArray<UIVertex> vertices;
    for (auto _ : state)
    {
        TextGenerationState layout(string, font, settings, vertices);
        layout.Prepare();
        layout.Layout();
        benchmark::DoNotOptimize(vertices.data());
    }
    // Counts the whole string, tags included, whereas Shape counts visible characters only. For
    // the rich text, compare time per iteration and not items per second.
    state.SetItemsProcessed(state.iterations() * string.GetLength());
}

void BM_LayoutPlain(benchmark::State& state)
{
    Layout(state, kParagraph, false);
}
BENCHMARK(BM_LayoutPlain);

void BM_LayoutRich(benchmark::State& state)
{
    Layout(state, kRichParagraph, true);
}
BENCHMARK(BM_LayoutRich);

// The visible characters of a paragraph (markup removed).
std::u16string Visible(const char* text)
{
    std::u16string out;
    bool inTag = false;
    for (const char* c = text; *c; ++c)
    {
        // Each '<' is taken as the start of a tag, so "<b>quick</b> brown" becomes "quick brown".
        // The text must be ASCII, because each byte becomes one UTF-16 unit.
        if (*c == '<')
            inTag = true;
        else if (*c == '>')
            inTag = false;
        else if (!inTag)
            out.push_back(char16_t(*c));
    }
    return out;
}

void Shape(benchmark::State& state, const char* text)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Face(library, FontPath().c_str(), 0, &face);
    // FreeType takes sizes in 1/64 point. At 72 dpi a point is a pixel, so this is 16 pixels, the
    // size the engine font is imported with.
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    hb_font_t* font = hb_ft_font_create_referenced(face);
    hb_ft_font_set_load_flags(font, FT_LOAD_NO_HINTING);
    hb_buffer_t* buffer = hb_buffer_create();
    const std::u16string visible = Visible(text);
    for (auto _ : state)
    {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(visible.data()), int(visible.size()), 0,
                            int(visible.size()));
        // Clearing the buffer also drops its direction, script and language, so they are guessed
        // again before each hb_shape call.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        // Adding up the advances stands in for placing the glyphs on a line, and gives the loop a
        // result the compiler must keep.
        long x = 0;
        for (unsigned k = 0; k < count; ++k)
            x += positions[k].x_advance;
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * long(visible.size()));
    hb_buffer_destroy(buffer);
    // The HarfBuzz font holds its own reference to the face, so it is released before
    // FT_Done_FreeType, which closes the face along with the library.
    hb_font_destroy(font);
    FT_Done_FreeType(library);
}

void BM_HarfBuzzShapePlain(benchmark::State& state)
{
    Shape(state, kParagraph);
}
BENCHMARK(BM_HarfBuzzShapePlain);

void BM_HarfBuzzShapeRichVisibleText(benchmark::State& state)
{
    Shape(state, kRichParagraph);
}
BENCHMARK(BM_HarfBuzzShapeRichVisibleText);

const char kGlyphs[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,;:!?";

void BM_RenderGlyphBitmap(benchmark::State& state)
{
    Font& font = *GetFonts().font;
    size_t k = 0;
    for (auto _ : state)
    {
        GlyphBitmap glyph;
        RenderGlyphBitmap(font, kGlyphs[k], 24, 0, glyph);
        benchmark::DoNotOptimize(glyph.pixels);
        // The array size includes the terminating zero, so one is subtracted to cycle through the
        // 68 real characters.
        k = (k + 1) % (sizeof(kGlyphs) - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderGlyphBitmap);

void BM_BareFreeTypeLoadAndRender(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Face(library, FontPath().c_str(), 0, &face);
    // 24 pixels, the size BM_RenderGlyphBitmap asks for.
    FT_Set_Char_Size(face, 0, 24 * 64, 72, 72);
    // Glyph indices are looked up in advance, so this loop times loading and rendering without the
    // character map search.
    std::vector<FT_UInt> indices;
    for (const char* c = kGlyphs; *c; ++c)
        indices.push_back(FT_Get_Char_Index(face, FT_ULong(*c)));
    size_t k = 0;
    for (auto _ : state)
    {
        FT_Load_Glyph(face, indices[k], FT_LOAD_NO_HINTING);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        // The bitmap belongs to the face's glyph slot and is replaced by the next load, so there
        // is nothing to free here.
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        k = (k + 1) % indices.size();
    }
    state.SetItemsProcessed(state.iterations());
    FT_Done_FreeType(library);
}
BENCHMARK(BM_BareFreeTypeLoadAndRender);

// Rendering and packing into the texture, cleared whenever it fills.
void BM_AddCharacterToTexture(benchmark::State& state)
{
    Font& font = *GetFonts().font;
    // The font is shared, so glyphs left by earlier benchmarks are cleared first; otherwise some
    // calls would find their character already present.
    font.ResetCachedTexture();
    size_t k = 0;
    int size = 12;
    for (auto _ : state)
    {
        if (!font.AddCharacterToTexture(kGlyphs[k], size, 0))
        {
            // Clearing is left out of the timing, so the result reflects adding characters only.
            state.PauseTiming();
            font.ResetCachedTexture();
            state.ResumeTiming();
        }
        if (++k == sizeof(kGlyphs) - 1)
        {
            k = 0;
            // Sizes run from 12 to 40 and start over. That gives 29 * 68 = 1,972 different glyphs
            // before one repeats.
            size = size == 40 ? 12 : size + 1;
        }
    }
    state.SetItemsProcessed(state.iterations());
    font.ResetCachedTexture();
}
BENCHMARK(BM_AddCharacterToTexture);

// The text-mesh cache with N labels, each drawn nine times as the game draws
// outlined text: eight outline draws in black, then the text in white.
// Every draw is one lookup of an entry that exists.
void BM_TextMeshCacheLookup(benchmark::State& state)
{
    Font& font = *GetFonts().font;
    Mesh::RegisterClass();
    InitAllClassRecords();
    SetTextMeshFrameForTests(1);
    // The argument counts entries, and each label has two, outline and fill: 100 means 50 labels.
    const int labels = int(state.range(0)) / 2;
    std::vector<UTF16String> texts;
    for (int i = 0; i < labels; ++i)
        texts.emplace_back(FormatString("Player %d: 1200 gold", i));
    const ColorRGBA32 outline(0, 0, 0, 255), fill(255, 255, 255, 255);
    // Creates every entry before timing starts. The arguments must match the timed call exactly,
    // or the loop would measure building meshes instead of finding them.
    for (const UTF16String& text : texts)
        for (ColorRGBA32 color : {outline, fill})
            GetTextMeshGenerator(text, &font, 0, 3, 0, 16, 1, true, true, color);
    size_t label = 0;
    for (auto _ : state)
    {
        const UTF16String& text = texts[label];
        for (int draw = 0; draw < 9; ++draw)
            benchmark::DoNotOptimize(
                GetTextMeshGenerator(text, &font, 0, 3, 0, 16, 1, true, true, draw < 8 ? outline : fill));
        label = (label + 1) % texts.size();
    }
    state.SetItemsProcessed(state.iterations() * 9);
    state.counters["entries"] = double(GetTextMeshGeneratorCount());
    // Emptied so that the next run, with another label count, starts from nothing and its
    // "entries" counter is not inflated.
    ClearTextMeshGenerators();
    SetTextMeshFrameForTests(-1);
}
BENCHMARK(BM_TextMeshCacheLookup)->Arg(100)->Arg(1000)->Arg(3000);

// What a walk over every entry in order costs for the same draws: the
// comparisons of the key's fields before the text, entry by entry.
void BM_LinearWalkForComparison(benchmark::State& state)
{
    struct Key
    {
        int font, anchor, alignment;
        float wrap, tab, spacing;
        int size, style;
        bool rich, pixel;
        UInt32 color;
        UTF16String text;
    };
    const int labels = int(state.range(0)) / 2;
    std::vector<Key> entries;
    // Entries are stored in pairs, with the outline of label i at 2i and its fill at 2i+1, which
    // is why the loop below reads entries[label * 2].
    for (int i = 0; i < labels; ++i)
        for (UInt32 color : {0xFF000000u, 0xFFFFFFFFu})
            entries.push_back(
                Key{1, 0, 0, 0, 16, 1, 0, 0, true, true, color, UTF16String(FormatString("Player %d: 1200 gold", i))});
    size_t label = 0;
    for (auto _ : state)
    {
        const Key& wanted = entries[label * 2];
        for (int draw = 0; draw < 9; ++draw)
        {
            // The colour is chosen per draw and overrides the one in wanted, which is always the
            // outline entry.
            const UInt32 color = draw < 8 ? 0xFF000000u : 0xFFFFFFFFu;
            const Key* found = nullptr;
            // The cost depends on position. For label 10 an outline draw compares 21 entries and
            // the fill draw 22, so cycling through all labels averages about half the list.
            for (const Key& e : entries)
                if (e.font == wanted.font && e.anchor == wanted.anchor && e.alignment == wanted.alignment &&
                    e.wrap == wanted.wrap && e.tab == wanted.tab && e.spacing == wanted.spacing &&
                    e.text == wanted.text && e.size == wanted.size && e.style == wanted.style &&
                    e.rich == wanted.rich && e.pixel == wanted.pixel && e.color == color)
                {
                    found = &e;
                    break;
                }
            benchmark::DoNotOptimize(found);
        }
        label = (label + 1) % size_t(labels);
    }
    state.SetItemsProcessed(state.iterations() * 9);
}
BENCHMARK(BM_LinearWalkForComparison)->Arg(100)->Arg(1000)->Arg(3000);
} // namespace

BENCHMARK_MAIN();
