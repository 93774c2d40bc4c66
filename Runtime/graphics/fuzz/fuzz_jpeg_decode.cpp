// libFuzzer program: JPEG bytes decoded into a texture.
#include <cstddef>
#include <cstdint>

#include "Runtime/graphics/fuzz/ImageFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDecodeJPEG(data, size);
}
