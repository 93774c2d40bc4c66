#pragma once
// The GUI resources' lookup in tests: the built-in GUI shaders a test made,
// by resource file name (a shader's own name is the one its source declares).
#include <string>
#include <utility>
#include <vector>

#include "Runtime/shaders/Shader.h"

namespace gui_test
{
inline std::vector<std::pair<std::string, Shader*>>* g_GUIShaders = nullptr;

inline Object* FindGUIShader(const char* name, int)
{
    for (const auto& [file, shader] : *g_GUIShaders)
        if (file == name)
            return shader;
    return nullptr;
}
} // namespace gui_test
