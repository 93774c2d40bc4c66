#pragma once
// A narrow door to the LZMA SDK, whose own integer typedefs clash with the
// engine's: only this file's source includes the SDK headers.
#include <cstddef>

struct LzmaDecoderState;

constexpr unsigned kLzmaPropsSize = 5;
constexpr int kLzmaResultOk = 0;

// Allocates the decoder from the 5 property bytes through LzmaStreamAlloc;
// returns the SDK result (0 = success) and leaves *state null on failure.
int LzmaDecoderCreate(const unsigned char* props, LzmaDecoderState** state);
void LzmaDecoderDestroy(LzmaDecoderState* state);
// Decodes into dest; on return *destLength and *srcLength hold the bytes
// produced and consumed. finishEnd: the output size ends the stream.
int LzmaDecoderDecode(LzmaDecoderState* state, unsigned char* dest, size_t* destLength, const unsigned char* src,
                      size_t* srcLength, bool finishEnd);
// Encodes a buffer; props receives the 5 property bytes.
int LzmaEncodeBuffer(unsigned char* dest, size_t* destLength, const unsigned char* src, size_t srcLength,
                     unsigned char* props, unsigned dictionarySize, int level);
