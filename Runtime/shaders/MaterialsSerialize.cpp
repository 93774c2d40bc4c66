// Class registration of the shader assets, materials and the shader name map.
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"

void RegisterMaterialClassCallbacks()
{
    RegisterClassCallbacks(
        Shader::kClassID, [] { RegisterObjectClass<Shader>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        Kavra::Material::kClassID, [] { RegisterObjectClass<Kavra::Material>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        ScriptMapper::kClassID, [] { RegisterObjectClass<ScriptMapper>(); }, nullptr, nullptr, nullptr);
}
