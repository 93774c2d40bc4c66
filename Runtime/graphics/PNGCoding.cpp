// PNG decoding into textures and encoding from image references. Every
// libpng error jumps back to the function that made the library structure;
// between setjmp and the library calls only trivially destructible locals live.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/graphics/ImageCoding.h"
#include "Runtime/graphics/ImageReference.h"
#include "Runtime/graphics/Texture2D.h"

namespace
{
// A read cursor over the caller's bytes, which it does not own. ReadCallback moves both fields
// together, so data + left stays the end of the input.
struct PNGReadState
{
    const uint8_t* data;
    size_t left;
};

// Unlike the JPEG source, running out of data is an error here, so a truncated PNG fails.
// png_error does not return, so the copy is not reached in that case.
void ReadCallback(png_structp png, png_bytep out, png_size_t count)
{
    PNGReadState* state = static_cast<PNGReadState*>(png_get_io_ptr(png));
    if (count > state->left)
        png_error(png, "Read past the end of the PNG data");
    std::memcpy(out, state->data, count);
    state->data += count;
    state->left -= count;
}

// Drops the message and jumps to the setjmp of DecodePNG or EncodePNG, whichever made the
// structure.
[[noreturn]] void ErrorCallback(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void WarningCallback(png_structp, png_const_charp)
{
}

// The I/O pointer is the output array given to png_set_write_fn. Bytes go straight to its end,
// which leaves FlushCallback nothing to do.
void WriteCallback(png_structp png, png_bytep data, png_size_t count)
{
    DynamicArray<uint8_t>* out = static_cast<DynamicArray<uint8_t>*>(png_get_io_ptr(png));
    const size_t old = out->size();
    out->resize_uninitialized(old + count);
    std::memcpy(out->data() + old, data, count);
}

void FlushCallback(png_structp)
{
}

// Decodes into mip level 0 as ARGB32. A failure late in the file can leave the texture resized or
// partly written.
bool DecodePNG(Texture2D& texture, const uint8_t* data, size_t size)
{
    PNGReadState state{data, size};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Assigned after setjmp and read in the error branch, so it has to be volatile: an ordinary
    // local would have an indeterminate value after the jump.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)))
    {
        KAVRA_FREE(kMemTempAlloc, rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Refuse oversized images before libpng allocates anything for them.
    png_set_user_limits(png, Texture2D::kMaxTextureSize, Texture2D::kMaxTextureSize);
    // libpng buffers these chunks whole, at whatever length they declare;
    // the engine reads none of them.
    static const png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0pCAL\0sCAL\0sPLT\0iCCP\0eXIf\0hIST";
    // Each name takes 5 bytes, four letters and a zero, the last zero being the literal's own
    // terminator: 45 / 5 gives 9 chunks. The call has to precede png_read_info, which already
    // meets such chunks.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, int(sizeof(kSkippedChunks) / 5));
    png_set_read_fn(png, &state, ReadCallback);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (!IsImageSizeBackedByInput(width, height, size))
        png_error(png, "The PNG is too large for its data");

    // From here on, transformations are requested that bring each PNG colour type to four 8-bit
    // channels: 16-bit samples are cut to 8, packed ones spread to a byte each, palettes and greys
    // turned into RGB.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Transparency data becomes a real alpha channel, so the filler below leaves such images
    // alone.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Images with alpha get it moved to the front, and images without get 0xFF put there. Either
    // way the bytes come out as A, R, G, B, matching the texture format.
    png_set_swap_alpha(png);
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    double gamma = 0.0;
    // Samples are corrected only when the file states its gamma; otherwise they pass unchanged.
    if (png_get_gAMA(png, info, &gamma))
        png_set_gamma(png, 2.0, gamma);
    png_set_interlace_handling(png);
    // Applies the requests above to info, so the row size read next is that of the output. It has
    // to be width * 4, for example 400 bytes for 100 pixels, or the rows would not fit the
    // destination.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "Unexpected PNG row layout");

    ImageRef destination;
    if (texture.GetDataWidth() != int(width) || texture.GetDataHeight() != int(height) ||
        texture.GetTextureFormat() != kTexFormatARGB32 || !texture.HasPixelData())
    {
        const uint32_t flags = texture.HasMipMap() ? Texture2D::kMipmapMask : 0;
        if (!texture.InitTexture(int(width), int(height), kTexFormatARGB32, flags, 1))
            png_error(png, "Cannot make the texture");
    }
    if (!texture.GetImageRef(0, 0, &destination) || destination.GetWidth() != int(width) ||
        destination.GetHeight() != int(height) || destination.GetRowBytes() < int(width) * 4)
        png_error(png, "No image to decode into");

    // One pointer per row, in reverse: the PNG's top row goes to the image's last row. With the
    // whole table available, png_read_image can make the several passes an interlaced file needs.
    rows = static_cast<png_bytep*>(KAVRA_MALLOC(kMemTempAlloc, sizeof(png_bytep) * height));
    for (png_uint_32 i = 0; i < height; ++i)
        rows[i] = destination.GetRowPtr(int(height - 1 - i));
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    // Freed only after the last reading call that can raise an error. The error branch frees rows
    // too, so a jump after this line would free it twice.
    KAVRA_FREE(kMemTempAlloc, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Rows must hold 3 bytes a pixel when rgb is set and 4 in R, G, B, A order otherwise. bgr makes
// libpng swap red and blue while writing, which spares a converted copy.
bool EncodePNG(const ImageRef& image, bool rgb, bool bgr, DynamicArray<uint8_t>& output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    output.reserve(output.size() + 4096);
    png_set_write_fn(png, &output, WriteCallback, FlushCallback);
    // The lowest compressing level: fast encoding at the price of a larger file.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(image.GetWidth()), png_uint_32(image.GetHeight()), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (bgr)
        png_set_bgr(png);
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRowPtr(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

// The signature is only peeked at. DecodePNG starts again from byte 0, so libpng reads those 8
// bytes itself.
bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool, uint8_t** temporaryBuffer)
{
    if (temporaryBuffer)
        *temporaryBuffer = nullptr;
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    return DecodePNG(texture, data, size);
}

// The 24-bit formats are encoded in place. RGB565 has no alpha and goes through RGB24, and the
// remaining formats go through RGBA32.
bool ConvertImageToPNGBuffer(const ImageRef& image, DynamicArray<uint8_t>& output)
{
    if (!image.IsValidImage())
        return false;
    const TextureFormat format = image.GetFormat();
    const size_t before = output.size();
    bool ok;
    if (format == kTexFormatRGB24 || format == kTexFormatBGR24)
        ok = EncodePNG(image, true, format == kTexFormatBGR24, output);
    else
    {
        const TextureFormat target = format == kTexFormatRGB565 ? kTexFormatRGB24 : kTexFormatRGBA32;
        Image converted(image.GetWidth(), image.GetHeight(), target);
        BlitImage(converted, image, kBlitCopy);
        ok = EncodePNG(converted, target == kTexFormatRGB24, false, output);
    }
    // An error can strike after some chunks were appended, so the array is cut back to its former
    // length.
    if (!ok)
        output.resize_uninitialized(before);
    return ok && output.size() > before;
}

bool ConvertImageToPNGFile(const ImageRef& image, const std::string& path)
{
    DynamicArray<uint8_t> buffer;
    if (!ConvertImageToPNGBuffer(image, buffer))
        return false;
    return WriteBytesToFile(buffer.data(), buffer.size(), path);
}
