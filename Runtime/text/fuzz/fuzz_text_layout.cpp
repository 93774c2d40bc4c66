// libFuzzer program: settings and UTF-16 text through markup parsing, layout
// and the font's glyph cache.
#include <cstddef>
#include <cstdint>

#include "Runtime/text/fuzz/FontFuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzTextLayoutOneInput(data, size);
}
