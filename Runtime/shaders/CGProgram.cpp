/*
 * Hooks the CGProgram class into class registration and supplies its serialization code, then
 * hands on to the registration of the material classes.
 */
#include "Runtime/shaders/CGProgram.h"

#include "Runtime/persistence/TransferBackEnds.h"

IMPLEMENT_OBJECT_SERIALIZE(CGProgram)

// Shader, Material and ScriptMapper (MaterialsSerialize.cpp).
void RegisterMaterialClassCallbacks();

void RegisterShaderClassCallbacks()
{
    RegisterClassCallbacks(
        CGProgram::kClassID, [] { RegisterObjectClass<CGProgram>(); }, nullptr, nullptr, nullptr);
    RegisterMaterialClassCallbacks();
}
