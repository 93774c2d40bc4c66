// libFuzzer program: sprite outlines traced from an alpha image.
#include <cstddef>
#include <cstdint>

#include "Runtime/graphics/fuzz/OutlineFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzSpriteOutline(data, size);
}
