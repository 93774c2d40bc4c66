// libFuzzer program: JPEG bytes decoded into a texture.
#include <cstddef>
#include <cstdint>

#include "Runtime/graphics/fuzz/ImageFuzzEntries.h"

// Every run limits single allocations to 256 MB: an image that makes the
// decoder allocate for what its few bytes only claim fails at once.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return AddImageDecoderFuzzFlags(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDecodeJPEG(data, size);
}
