// kavra-font-atlas: lays a string out in a dynamic font made from a font
// file and writes the font's glyph texture as a PNG (dark glyphs on white),
// and optionally the laid-out string drawn from that texture.
//
//   kavra-font-atlas --font LiberationSans-Regular.ttf --size 24
//       --text "The quick brown fox" --out atlas.png [--layout text.png]
//       [--width 300] [--rich] [--padding 1]
#include <png.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/text/FontFaces.h"
#include "Runtime/text/TextLayout.h"

namespace
{
// Writes 8-bit grey pixels, packed as width * height bytes with the top row first. Returns false
// if the file cannot be opened, libpng reports an error or closing fails.
bool WriteGreyPNG(const std::string& path, int width, int height, const std::vector<UInt8>& grey)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so a failure in one of the later png calls ends
    // in this branch, which frees the structs and closes the file.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(grey.data() + size_t(y) * size_t(width)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered bytes, so a full disk may show up only now; the result
    // therefore counts as part of the write.
    return std::fclose(file) == 0;
}

// Twice the signed area of the triangle a, b, (x, y): zero on the line through a and b, with the
// sign telling the side. For a = (0, 0), b = (4, 0) and the point (0, 3) it is 4 * 3 - 0 = 12.
float Edge(const Vector2f& a, const Vector2f& b, float x, float y)
{
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Draws the laid-out quads, sampling the glyph texture at the nearest texel.
std::vector<UInt8> DrawLayout(const TextGenerationState& state, const DynamicArray<UIVertex>& vertices,
                              const UInt8* atlas, int atlasWidth, int atlasHeight, int& width, int& height)
{
    const Rectf rect = state.GetTextRect();
    const int margin = 8;
    // The text's rectangle is rounded up and gets the margin on both sides: a width of 100.2 gives
    // 101 + 16 = 117 pixels.
    width = std::max(1, int(std::ceil(rect.width)) + 2 * margin);
    height = std::max(1, int(std::ceil(rect.height)) + 2 * margin);
    // Moves the rectangle's left edge to the margin: with rect.x = -5 the shift is 13, so x = -5
    // lands on column 8. Vertically a vertex at y = 0 lands on row 8.
    const float originX = margin - rect.x, originY = float(margin);
    std::vector<float> coverage(size_t(width) * size_t(height), 0.0f);
    // Each material has its own index list, and all the lists index the same vertex array.
    for (int material = 0; material < state.GetMaterialCount(); ++material)
    {
        const DynamicArray<UInt16>& indices = state.GetIndices(material);
        // Three indices make a triangle; an incomplete group at the end is left out.
        for (size_t t = 0; t + 2 < indices.size(); t += 3)
        {
            const UIVertex* v[3] = {&vertices[indices[t]], &vertices[indices[t + 1]], &vertices[indices[t + 2]]};
            Vector2f p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = Vector2f(v[k]->position.x + originX, v[k]->position.y + originY);
            // The area keeps its sign. Dividing by it below makes the weights of inside points
            // positive for either winding, and triangles without area are skipped before that
            // division.
            const float area = Edge(p[0], p[1], p[2].x, p[2].y);
            if (area == 0)
                continue;
            // The triangle's bounding box, cut to the image so that the coverage index stays in
            // range.
            const int x0 = std::max(0, int(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
            const int x1 = std::min(width - 1, int(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
            const int y0 = std::max(0, int(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
            const int y1 = std::min(height - 1, int(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                {
                    // Pixels are tested at their centres: pixel (3, 5) at (3.5, 5.5).
                    const float px = x + 0.5f, py = y + 0.5f;
                    // Barycentric weights: each is the share of the area opposite its corner, so
                    // w0 is 1 at p[0] and 0 on the edge from p[1] to p[2]. The three add up to 1,
                    // which gives w2, and a negative one means the point is outside.
                    const float w0 = Edge(p[1], p[2], px, py) / area;
                    const float w1 = Edge(p[2], p[0], px, py) / area;
                    const float w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0)
                        continue;
                    const float u = w0 * v[0]->uv0.x + w1 * v[1]->uv0.x + w2 * v[2]->uv0.x;
                    const float vv = w0 * v[0]->uv0.y + w1 * v[1]->uv0.y + w2 * v[2]->uv0.y;
                    // A coordinate of exactly 1 would index one past the end: with a width of 256
                    // it gives 256, which is clamped to 255.
                    const int tx = std::clamp(int(u * float(atlasWidth)), 0, atlasWidth - 1);
                    const int ty = std::clamp(int(vv * float(atlasHeight)), 0, atlasHeight - 1);
                    const float a = atlas[size_t(ty) * size_t(atlasWidth) + size_t(tx)] / 255.0f;
                    float& c = coverage[size_t(y) * size_t(width) + size_t(x)];
                    // Keeping the maximum means that a pixel on the diagonal shared by a quad's
                    // two triangles, or under overlapping glyphs, is not darkened twice.
                    c = std::max(c, a);
                }
        }
    }
    std::vector<UInt8> grey(coverage.size());
    // Inverts to dark on white and rounds to nearest: coverage 0 gives 255, 1 gives 0, and 0.5
    // gives 255 - 128 = 127.
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = UInt8(255 - int(coverage[i] * 255.0f + 0.5f));
    return grey;
}

// The exit code 2 marks a bad command line; failures while running return 1.
int Usage()
{
    std::fprintf(stderr, "usage: kavra-font-atlas --font <file> --text <text> --out <atlas.png> [--size <pixels>] "
                         "[--layout <text.png>] [--width <pixels>] [--rich] [--padding <pixels>]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::string fontPath, text, out, layoutOut;
    int size = 24, padding = 0;
    float width = 0;
    bool rich = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Steps i onto the option's value so that the loop does not read it as an option. At the
        // end of the arguments it gives nullptr, and the chain below then falls through to Usage.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* value = nullptr;
        if (arg == "--rich")
            rich = true;
        else if ((arg == "--font" || arg == "--text" || arg == "--out" || arg == "--layout" || arg == "--size" ||
                  arg == "--width" || arg == "--padding") &&
                 (value = next()) != nullptr)
        {
            if (arg == "--font")
                fontPath = value;
            else if (arg == "--text")
                text = value;
            else if (arg == "--out")
                out = value;
            else if (arg == "--layout")
                layoutOut = value;
            else if (arg == "--size")
                size = StringToInt(value);
            else if (arg == "--width")
                width = float(StringToInt(value));
            else
                padding = StringToInt(value);
        }
        else
            return Usage();
    }
    // The text may be left out; the font, the output path and a size from 1 to 500 may not.
    if (fontPath.empty() || out.empty() || size <= 0 || size > 500)
        return Usage();

    // The classes must be registered before their records are initialised, and all of this comes
    // before the first object is created.
    EnsureTextureTransferRegistered();
    RegisterObjectClass<Texture>();
    RegisterObjectClass<Texture2D>();
    RegisterFontClasses();
    RegisterObjectClass<Font>();
    InitAllClassRecords();
    InitFontSystem();

    EngineString bytes;
    if (!ReadWholeFile(bytes, fontPath))
    {
        std::fprintf(stderr, "kavra-font-atlas: cannot read %s\n", fontPath.c_str());
        return 1;
    }
    Font* font = NewObjectFromCode<Font>(kMemFont);
    EngineString error;
    if (!ImportDynamicFont(*font, bytes.data(), bytes.size(), size, &error))
    {
        std::fprintf(stderr, "kavra-font-atlas: %s\n", error.c_str());
        return 1;
    }
    // The padding, the texture and FinishLoad all come before the layout, which works with the
    // font as set up here.
    font->SetCharacterPadding(padding);
    Texture2D* texture = NewObjectFromCode<Texture2D>(kMemTexture);
    font->SetTexture(PPtr<Texture>(texture));
    font->FinishLoad(kFinishLoadCreated);

    TextLayoutSettings settings;
    // The height is unbounded, and the width stays 0 unless --width is given.
    settings.extents = Vector2f(width, FLT_MAX);
    settings.richText = rich;
    settings.pixelCorrect = true;
    DynamicArray<UIVertex> vertices;
    // The state writes its quads into the vertices passed here, which DrawLayout reads later, so
    // the array has to outlive the layout. Prepare comes before Layout.
    TextGenerationState state(UTF16String(text), *font, settings, vertices);
    state.Prepare();
    state.Layout();

    // The pixels and the size are fetched after the layout, so that they describe the texture as
    // it was left by it.
    const UInt8* atlas = texture->GetRawImageData();
    const int w = texture->GetDataWidth(), h = texture->GetDataHeight();
    if (atlas == nullptr || w <= 0 || h <= 0)
    {
        std::fprintf(stderr, "kavra-font-atlas: the font texture has no pixels\n");
        return 1;
    }
    std::vector<UInt8> grey(size_t(w) * size_t(h));
    // The texture has one coverage byte per texel; inverting it puts dark glyphs on white.
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = UInt8(255 - atlas[i]);
    if (!WriteGreyPNG(out, w, h, grey))
    {
        std::fprintf(stderr, "kavra-font-atlas: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d x %d texture, %zu glyphs, %d lines\n", out.c_str(), w, h, font->GetCharacterRects().size(),
                int(state.GetLineStarts().size()));
    if (!layoutOut.empty())
    {
        int lw = 0, lh = 0;
        // This samples the texture's own pixels through the raw pointer, so it has to run before
        // the texture is destroyed below.
        const std::vector<UInt8> drawn = DrawLayout(state, vertices, atlas, w, h, lw, lh);
        if (!WriteGreyPNG(layoutOut, lw, lh, drawn))
        {
            std::fprintf(stderr, "kavra-font-atlas: cannot write %s\n", layoutOut.c_str());
            return 1;
        }
        std::printf("%s: %d x %d\n", layoutOut.c_str(), lw, lh);
    }
    // The objects go before the font system is closed.
    DestroySingleObject(font);
    DestroySingleObject(texture);
    CleanupFontSystem();
    return 0;
}
