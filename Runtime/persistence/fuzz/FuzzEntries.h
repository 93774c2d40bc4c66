#pragma once
#include <cstddef>
#include <cstdint>

// One fuzz input each: opens the bytes as a serialized file (over memory
// blocks) and reads every object of it; or reads them as a type-tree blob.
// Both return 0 and must never crash, leak or read outside their input.
int FuzzObjectDataFileOneInput(const uint8_t* data, size_t size);
int FuzzTypeTreeOneInput(const uint8_t* data, size_t size);
