// libFuzzer program: font file bytes opened and rendered by a dynamic font.
#include <cstddef>
#include <cstdint>

#include "Runtime/text/fuzz/FontFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzFontFileOneInput(data, size);
}
