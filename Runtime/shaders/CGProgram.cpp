#include "Runtime/shaders/CGProgram.h"

#include "Runtime/persistence/TransferBackEnds.h"

IMPLEMENT_OBJECT_SERIALIZE(CGProgram)

void RegisterShaderClassCallbacks()
{
    RegisterClassCallbacks(CGProgram::kClassID, [] { RegisterObjectClass<CGProgram>(); }, nullptr, nullptr, nullptr);
}
