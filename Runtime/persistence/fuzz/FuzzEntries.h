#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/foundation/Types.h"

// One fuzz input each: opens the bytes as a serialized file (over memory
// blocks) and reads every object of it; or reads them as a type-tree blob.
// Both return 0 and must never crash, leak or read outside their input.
int FuzzObjectDataFileOneInput(const uint8_t* data, size_t size);
int FuzzTypeTreeOneInput(const uint8_t* data, size_t size);

// A fuzz input copied into exact-size memory blocks for a file opened over
// memory, so any read past the input is caught.
class FuzzMemoryBlocks
{
public:
    FuzzMemoryBlocks(const uint8_t* data, size_t size);
    UInt8** Pointers() { return m_Pointers.data(); }

private:
    std::vector<std::vector<UInt8>> m_Blocks;
    std::vector<UInt8*> m_Pointers;
};
