/*
 * Gives the texture tests their objects and PNG input. Textures are created only after the classes
 * are registered, and PNG files are built in memory by libpng, from given rows or from a computed
 * pattern.
 */
#include "Runtime/graphics/tests/TextureTestSupport.h"

#include "Runtime/objects/Object.h"

void RegisterTextureClassesForTests()
{
    static bool registered = false;
    if (registered)
        return;
    // Later calls return early, so the records are initialised once, after both classes are known.
    registered = true;
    EnsureTextureTransferRegistered();
    RegisterObjectClass<Texture>();
    RegisterObjectClass<Texture2D>();
    InitAllClassRecords();
}

Texture2D* NewTestTexture()
{
    RegisterTextureClassesForTests();
    return NewObjectFromCode<Texture2D>(kMemTexture);
}

void DestroyTestTexture(Texture2D* texture)
{
    DestroySingleObject(texture);
}

std::vector<uint8_t> EncodeTestPNG(int width, int height, int colorType, const std::vector<uint8_t>& rows,
                                   const std::function<void(png_structp, png_infop)>& extra)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The vector is passed as the I/O pointer and each piece is appended to it; nothing is
    // buffered, so flushing has no work.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Chunks set here go out with png_write_info, so this has to run first.
    if (extra)
        extra(png, info);
    png_write_info(png, info);
    // The row length comes from the data: 32 bytes for height 2 means 16 a row. Height must be at
    // least 1.
    const size_t rowBytes = rows.size() / size_t(height);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rows.data() + rowBytes * y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> MakeTestPNG(int width, int height)
{
    std::vector<uint8_t> rows(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = rows.data() + (size_t(y) * width + x) * 4;
            // Values wrap at 256: column 256 stores 0 here and 255 in alpha.
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(x ^ y);
            p[3] = uint8_t(255 - x);
        }
    return EncodeTestPNG(width, height, PNG_COLOR_TYPE_RGB_ALPHA, rows);
}
