#pragma once
// Lumaform grammar and the shader text parsing entry.
#include "Runtime/gfxdevice/GpuProgram.h" // renderer types
#include "Runtime/shaders/LumaformParseTree.h"

#include <cstddef>
#include <memory>
#include <string>

class ShaderErrors;

namespace Lumaform
{
enum ParseResult
{
    kParseAccepted = 0,
    kParseSyntaxError = 1,
    kParseStackExhausted = 2,
};

// Deepest nesting the parse stacks allow, in grammar stack entries.
enum
{
    kMaxParseStackEntries = 10000
};
} // namespace Lumaform

// Parses shader text into a tree, or returns null (the reasons are in
// errors). A returned tree may still come with errors in the list.
std::unique_ptr<Lumaform::ParserShader> ParseShaderText(const char* text, size_t length, int rendererType,
                                                        ShaderErrors& errors, int* outResult = nullptr);

// True when a sub-program tagged with tagText is to be skipped on this
// renderer: the renderer has an API tag and tagText does not contain it.
bool SubProgramApiTag(int rendererType, const char* tagText);

// Name of the shader parsed last, for messages of the runtime build.
const std::string& GetCurrentShaderName();
void ClearCurrentShaderName();
// Puts back a name saved around a nested build.
void SetCurrentShaderName(const std::string& name);
