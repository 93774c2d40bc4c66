#pragma once
// Fuzz entry point: a mesh read from untrusted bytes, then everything that
// walks its data (triangles, bounds, skin caches, copies, compression and a
// write back). Shared by the libFuzzer program and the seed-corpus test.
#include <cstddef>
#include <cstdint>

int FuzzMeshRead(const uint8_t* data, size_t size);

// The classes a mesh read needs, registered once (the tests use it too).
void EnsureMeshClassesRegistered();
