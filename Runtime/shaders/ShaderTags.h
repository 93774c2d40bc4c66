#pragma once
// Process-wide table of shader tag names and values, compared ignoring
// ASCII case; ids run 0, 1, 2 ... in order of first use.
#include <map>
#include <string>

int GetShaderTagID(const std::string& name);
// First spelling of the id, or "<unknown tag>".
const std::string& GetShaderTagName(int id);
// Empties the table; ids start from 0 again.
void CleanupShaderTags();

// "Geometry", "Transparent-1", "Overlay 10" ...: writes the queue and
// returns true, else leaves it alone and returns false.
bool ParseRenderQueue(const std::string& text, int& queue);

// Tag-name id to tag-value id.
typedef std::map<int, int> ShaderTagMap;
