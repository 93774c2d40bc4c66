// libFuzzer program: PNG bytes decoded into a texture.
#include <cstddef>
#include <cstdint>

#include "Runtime/graphics/fuzz/ImageFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzDecodePNG(data, size);
}
