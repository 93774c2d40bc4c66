// libFuzzer program: mesh files.
#include <cstddef>
#include <cstdint>

#include "Runtime/meshes/fuzz/MeshFuzzEntry.h"

// Hands each libFuzzer input to FuzzMeshRead and returns that function's result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzMeshRead(data, size);
}
