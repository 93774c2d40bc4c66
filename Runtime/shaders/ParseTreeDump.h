#pragma once
// Readable text form of a parse tree: the render state of each pass is
// written as the commands that differ from the default state.
#include <cstddef>
#include <string>

namespace Lumaform
{
struct ParserShader;
std::string DumpParserShader(const ParserShader& shader);
// Parses the text and returns the tree's dump (or "(no parse tree)")
// followed by one line per entry of the error list.
std::string DumpShaderText(const char* text, size_t length, int rendererType, bool* outParsed = nullptr);
} // namespace Lumaform
