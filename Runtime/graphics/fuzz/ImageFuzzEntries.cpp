/*
 * Runs the PNG and JPEG texture loaders on raw bytes and, when a load succeeds, encodes the image
 * again as PNG. Both entry points go through Decode, which creates a new texture for each input
 * and destroys it afterwards. A separate helper edits the libFuzzer command line before the runs
 * start.
 */
#include "Runtime/graphics/fuzz/ImageFuzzEntries.h"

#include <cstring>
#include <vector>

#include "Runtime/graphics/ImageCoding.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/objects/Object.h"

namespace
{
Texture2D* NewFuzzTexture()
{
    // A static initialiser runs once, on the first call, so the classes are registered before the
    // first texture is created and not again for later inputs.
    static bool registered = [] {
        EnsureTextureTransferRegistered();
        RegisterObjectClass<Texture>();
        RegisterObjectClass<Texture2D>();
        InitAllClassRecords();
        return true;
    }();
    (void)registered;
    return NewObjectFromCode<Texture2D>(kMemTexture);
}

// Touches every decoded byte so that a bad write or size shows up.
void Exercise(Texture2D& texture)
{
    ImageRef ref;
    if (!texture.GetImageRef(0, 0, &ref))
        return;
    DynamicArray<uint8_t> png;
    // Images above 65536 pixels are decoded but not encoded again.
    if (ref.GetWidth() * ref.GetHeight() <= 256 * 256)
        ConvertImageToPNGBuffer(ref, png);
}

int Decode(const uint8_t* data, size_t size, bool jpeg)
{
    Texture2D* texture = NewFuzzTexture();
    uint8_t* temporary = nullptr;
    const bool ok = jpeg ? LoadJPGIntoTexture(*texture, data, size, false, &temporary)
                         : LoadPNGIntoTexture(*texture, data, size, false, &temporary);
    if (ok)
        Exercise(*texture);
    DestroySingleObject(texture);
    return 0;
}
} // namespace

int FuzzDecodePNG(const uint8_t* data, size_t size)
{
    return Decode(data, size, false);
}

int FuzzDecodeJPEG(const uint8_t* data, size_t size)
{
    return Decode(data, size, true);
}

int AddImageDecoderFuzzFlags(int* argc, char*** argv)
{
    static const char kLimit[] = "-malloc_limit_mb=";
    // sizeof counts the closing null, so one less compares just the prefix, and a limit of any
    // value is left alone.
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], kLimit, sizeof(kLimit) - 1) == 0)
            return 0;
    // The new argument list lives as long as the program.
    static std::vector<char*> arguments;
    // A writable array, because argument lists hold char* and not const char*.
    static char limit[] = "-malloc_limit_mb=256";
    arguments.assign(*argv, *argv + *argc);
    // Goes in right after the program name, which must stay at index 0.
    arguments.insert(arguments.begin() + 1, limit);
    // Argument lists end with a null pointer that argc does not count.
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}
