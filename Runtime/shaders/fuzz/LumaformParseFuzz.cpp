// Fuzz entry over the shader text parse (no graphics device involved).
#include "Runtime/shaders/LumaformParser.h"
#include "Runtime/shaders/ParseTreeDump.h"
#include "Runtime/shaders/ShaderErrors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShaderErrors errors;
    // The first byte picks the renderer, so tagged sub-programs are both
    // kept and skipped across runs.
    int renderer = size > 0 ? (data[0] & 1 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES30) : kGfxRendererOpenGLES30;
    auto tree = ParseShaderText(reinterpret_cast<const char*>(data), size, renderer, errors);
    if (tree)
        (void)Lumaform::DumpParserShader(*tree);
    return 0;
}
