// JPEG decoding from memory into textures and encoding into a byte array.
// Library errors jump back to the function that made the (de)compressor;
// between setjmp and the library calls only trivially destructible locals live.
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/graphics/ImageCoding.h"
#include "Runtime/graphics/ImageReference.h"
#include "Runtime/graphics/Texture2D.h"

namespace
{
const uint8_t kJPEGStartOfImage = 0xD8;

// pub has to stay the first member: the library hands back a pointer to it, and ErrorExit casts
// that to the whole structure to reach jump.
struct JPEGErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// The library requires that this handler does not return. The message is formatted and printed
// before the jump, because the caller's setjmp branch destroys the library object that holds its
// parameters.
[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    ConsolePrintf("%s\n", message);
    longjmp(reinterpret_cast<JPEGErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings (a truncated file among them) are not printed.
void OutputMessage(j_common_ptr)
{
}

// The memory source: the whole file at once; past its end a fake
// end-of-image marker, so truncated files decode as far as they go.
struct MemorySource
{
    // First member, so that FillInputBuffer can cast cinfo->src back to the whole structure.
    jpeg_source_mgr pub;
    JOCTET fakeEOI[2];
};

// Nothing to prepare: InstallMemorySource has already set the read pointer and the byte count.
void InitSource(j_decompress_ptr)
{
}
void TermSource(j_decompress_ptr)
{
}

// The library calls this when its input is used up, which here means the end of the data, as the
// first buffer was the whole file. Repeated calls hand out the same two marker bytes again. TRUE
// says that bytes are available; FALSE would suspend decoding.
boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->fakeEOI[0] = 0xFF;
    src->fakeEOI[1] = JPEG_EOI;
    src->pub.next_input_byte = src->fakeEOI;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
}

// Skips may run past the end of the data, so the pointer moves only within the current buffer.
// Skipping 10 with 4 bytes left takes those 4, then refills with the 2 marker bytes until the
// remaining count of 6 has dropped to 2, and steps over those.
void SkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    while (size_t(count) > src->bytes_in_buffer)
    {
        count -= long(src->bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

// The source is allocated in the permanent pool, so jpeg_destroy_decompress releases it and no
// separate free is needed. The data itself is not copied and must outlive the decoding.
void InstallMemorySource(j_decompress_ptr cinfo, const uint8_t* data, size_t size)
{
    MemorySource* src = static_cast<MemorySource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySource)));
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInputBuffer;
    src->pub.skip_input_data = SkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->pub.next_input_byte = data;
    src->pub.bytes_in_buffer = size;
    cinfo->src = &src->pub;
}

// Decodes into mip level 0 of the texture as RGB24. On failure the texture may already have been
// reinitialised or partly overwritten.
bool DecodeJPEG(Texture2D& texture, const uint8_t* data, size_t size)
{
    jpeg_decompress_struct cinfo;
    JPEGErrorManager error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    error.pub.output_message = OutputMessage;
    // Set before jpeg_create_decompress, since even that call can raise an error. The branch is
    // entered again by the jump from ErrorExit.
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    InstallMemorySource(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    // Refuse oversized images before the decoder allocates for them.
    if (cinfo.image_width > unsigned(Texture2D::kMaxTextureSize) ||
        cinfo.image_height > unsigned(Texture2D::kMaxTextureSize))
        ERREXIT1(&cinfo, JERR_IMAGE_TOO_BIG, Texture2D::kMaxTextureSize);
    // The header alone can claim a huge image, so the claim is weighed against the input size
    // before decoding starts and the texture is allocated.
    if (!IsImageSizeBackedByInput(cinfo.image_width, cinfo.image_height, size))
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Colour files come out as three components and greyscale ones keep their single component.
    // Other spaces, such as CMYK, keep a layout that the component check below rejects.
    if (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB)
        cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);

    const uint64_t rowLength = uint64_t(cinfo.output_width) * uint64_t(cinfo.output_components);
    if (rowLength > 0x7FFFFFFF || (cinfo.output_components != 1 && cinfo.output_components != 3))
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // A one-row scratch buffer from the image pool, released together with the decompressor on
    // each way out.
    JSAMPARRAY scanline =
        (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, JDIMENSION(rowLength), 1);
    const int width = int(cinfo.output_width), height = int(cinfo.output_height);
    // The existing pixel storage is reused when size and format already match. Otherwise the
    // texture is made anew, keeping only its choice of having mip maps.
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height ||
        texture.GetTextureFormat() != kTexFormatRGB24 || !texture.HasPixelData())
    {
        const uint32_t flags = texture.HasMipMap() ? Texture2D::kMipmapMask : 0;
        if (!texture.InitTexture(width, height, kTexFormatRGB24, flags, 1))
        {
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
    }
    ImageRef destination;
    // The row loop writes width * 3 bytes to each row without further checks, so the destination's
    // size and pitch are verified here.
    if (!texture.GetImageRef(0, 0, &destination) || destination.GetWidth() != width ||
        destination.GetHeight() != height || destination.GetRowBytes() < width * 3)
    {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool grey = cinfo.output_components == 1;
    while (cinfo.output_scanline < cinfo.output_height)
    {
        // Read before the call below, which advances output_scanline.
        const int n = int(cinfo.output_scanline);
        if (jpeg_read_scanlines(&cinfo, scanline, 1) != 1)
            break;
        // JPEG delivers the top row first while the image stores the bottom row first: with a
        // height of 4, scanline 0 goes to row 3.
        uint8_t* row = destination.GetRowPtr(height - 1 - n);
        const JSAMPLE* in = scanline[0];
        if (grey)
            for (int x = 0; x < width; ++x)
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = in[x];
        else
            std::memcpy(row, in, size_t(width) * 3);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// The memory sink: a 65535-byte buffer flushed into the output array.
struct MemoryDestination
{
    // First member, so the callbacks can cast cinfo->dest back. The structure owns neither the
    // buffer nor the output array.
    jpeg_destination_mgr pub;
    JOCTET* buffer;
    DynamicArray<uint8_t>* output;
};
const size_t kJPEGBufferSize = 65535;

// Grows the array first and takes data() afterwards, since the resize may move the storage.
void Append(DynamicArray<uint8_t>& out, const JOCTET* data, size_t count)
{
    const size_t old = out.size();
    out.resize_uninitialized(old + count);
    std::memcpy(out.data() + old, data, count);
}

void InitDestination(j_compress_ptr cinfo)
{
    MemoryDestination* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kJPEGBufferSize;
}

// Called when the buffer is full. The whole buffer is written out whatever free_in_buffer says, as
// the library does not keep that field current at this point.
boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    MemoryDestination* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    Append(*d->output, d->buffer, kJPEGBufferSize);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kJPEGBufferSize;
    return TRUE;
}

// Flushes the partly filled buffer when compression finishes: with 65000 bytes free, the first 535
// are appended. It does not run after an error.
void TermDestination(j_compress_ptr cinfo)
{
    MemoryDestination* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    Append(*d->output, d->buffer, kJPEGBufferSize - d->pub.free_in_buffer);
}

// Expects an RGB24 image and a buffer of kJPEGBufferSize bytes. The caller owns the buffer, so it
// can be freed whether the encoder returns normally or through the jump.
bool EncodeJPEG(const ImageRef& rgb, DynamicArray<uint8_t>& output, int quality, JOCTET* buffer)
{
    jpeg_compress_struct cinfo;
    JPEGErrorManager error;
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    error.pub.output_message = OutputMessage;
    MemoryDestination destination;
    destination.buffer = buffer;
    destination.output = &output;
    destination.pub.init_destination = InitDestination;
    destination.pub.empty_output_buffer = EmptyOutputBuffer;
    destination.pub.term_destination = TermDestination;
    // Full buffers may already have been appended to the output when an error lands here;
    // ConvertImageToJPGBuffer cuts them off.
    if (setjmp(error.jump))
    {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &destination.pub;
    cinfo.image_width = JDIMENSION(rgb.GetWidth());
    cinfo.image_height = JDIMENSION(rgb.GetHeight());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set first. They also load the quantisation
    // tables, so the quality has to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, FALSE);
    jpeg_start_compress(&cinfo, TRUE);
    // Starts from the last stored row, because the file wants the top row first.
    for (int y = rgb.GetHeight() - 1; y >= 0; --y)
    {
        JSAMPROW row = rgb.GetRowPtr(y);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Bottom row first, as the images are stored.
const uint8_t kQuestionMarkRows[8][8] = {
    {0, 0, 0, 1, 1, 0, 0, 0}, // row 0 (bottom)
    {0, 0, 0, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 0, 0},
    {0, 1, 1, 0, 0, 1, 1, 0}, {0, 1, 1, 0, 0, 1, 1, 0}, {0, 0, 1, 1, 1, 1, 0, 0}, // row 7 (top)
};
} // namespace

// Built once on first use, then shared: 192 bytes of tightly packed RGB24 that stay valid for the
// rest of the run and are not the caller's to free. Marked pixels become red (255, 0, 0), the
// others white.
const uint8_t* GetQuestionMarkImage()
{
    static const auto image = [] {
        struct Pixels
        {
            uint8_t bytes[8 * 8 * 3];
        } p{};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                uint8_t* o = p.bytes + (y * 8 + x) * 3;
                o[0] = 255;
                o[1] = o[2] = kQuestionMarkRows[y][x] ? 0 : 255;
            }
        return p;
    }();
    return image.bytes;
}

// Small images pass whatever the input size; larger ones need at least one input byte per
// kMaxPixelsPerInputByte pixels, rounded down. Dimensions that fit 32 bits cannot overflow the
// 64-bit product.
bool IsImageSizeBackedByInput(uint64_t width, uint64_t height, size_t inputBytes)
{
    const uint64_t pixels = width * height;
    return pixels <= kMaxUnprovenImagePixels || pixels / kMaxPixelsPerInputByte <= uint64_t(inputBytes);
}

// No temporary buffer is ever handed out, so the out pointer is just cleared. The unnamed flag has
// no effect.
bool LoadJPGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool, uint8_t** temporaryBuffer)
{
    if (temporaryBuffer)
        *temporaryBuffer = nullptr;
    // Without the start-of-image marker the library would fail at once; not
    // asking it keeps PNG loads (the usual case) free of its message.
    if (data == nullptr || size < 2 || data[0] != 0xFF || data[1] != kJPEGStartOfImage)
        return false;
    return DecodeJPEG(texture, data, size);
}

// Appends to the output. On failure the array is cut back to its former length, so bytes already
// in it survive.
bool ConvertImageToJPGBuffer(const ImageRef& image, DynamicArray<uint8_t>& output, int quality)
{
    if (!image.IsValidImage())
        return false;
    Image rgb(image.GetWidth(), image.GetHeight(), kTexFormatRGB24);
    BlitImage(rgb, image, kBlitCopy);
    // Allocated outside EncodeJPEG, so that a library error jumping within that function cannot
    // leak it.
    JOCTET* buffer = static_cast<JOCTET*>(KAVRA_MALLOC(kMemTempAlloc, kJPEGBufferSize));
    const size_t before = output.size();
    const bool ok = EncodeJPEG(rgb, output, quality, buffer);
    KAVRA_FREE(kMemTempAlloc, buffer);
    if (!ok)
        output.resize_uninitialized(before);
    return ok;
}

// Data that neither decoder accepts gives the 8x8 question mark and still returns true, so the
// result does not tell whether decoding worked. False comes back only when the texture ends up in
// a DXT format.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool makeNonReadable)
{
    // No device here compresses to DXT at run time.
    compress = false;
    uint8_t* temporary = nullptr;
    if (!LoadJPGIntoTexture(texture, data, size, compress, &temporary) &&
        !LoadPNGIntoTexture(texture, data, size, compress, &temporary))
    {
        if (texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1) && texture.HasPixelData())
            std::memcpy(texture.GetRawImageData(), GetQuestionMarkImage(), 8 * 8 * 3);
    }
    if (IsAnyDXTFormat(texture.GetTextureFormat()))
        return false;
    if (makeNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    texture.Apply();
    return true;
}
