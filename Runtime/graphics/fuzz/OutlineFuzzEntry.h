#pragma once
// Fuzz entry point: sprite outline tracing, simplification and
// triangulation over a small alpha image described by the bytes. Shared by
// the libFuzzer program and the seed-corpus test.
#include <cstddef>
#include <cstdint>

int FuzzSpriteOutline(const uint8_t* data, size_t size);
