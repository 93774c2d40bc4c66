#pragma once
// Fuzz entry points: decode bytes into a texture (and encode the result back),
// shared by the libFuzzer programs and the seed-corpus test.
#include <cstddef>
#include <cstdint>

int FuzzDecodePNG(const uint8_t* data, size_t size);
int FuzzDecodeJPEG(const uint8_t* data, size_t size);

// Adds "-malloc_limit_mb=256" to a libFuzzer command line (unless given).
int AddImageDecoderFuzzFlags(int* argc, char*** argv);
