#pragma once
// PNG and JPEG coding of texture pixels (libpng 1.6, libjpeg-turbo with our
// own memory source and sink). Images are stored bottom row first, so the
// decoders write the first scanline into the last row and the encoders emit
// the last row first.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/foundation/DynamicArray.h"

class Texture2D;
class ImageRef;

// Decoders accept at most Texture2D::kMaxTextureSize pixels in each direction
// (images also come from servers) and refuse larger ones before allocating.
// Images above kMaxUnprovenImagePixels must also come with at least one byte
// of input per kMaxPixelsPerInputByte pixels, so a small file cannot claim
// hundreds of megabytes (header-only files, zlib bombs). Zlib's best ratio
// keeps flat RGB and RGBA images well inside the bound.
constexpr uint64_t kMaxUnprovenImagePixels = 2048 * 2048;
constexpr uint64_t kMaxPixelsPerInputByte = 512;
bool IsImageSizeBackedByInput(uint64_t width, uint64_t height, size_t inputBytes);

// JPEG, then PNG, then the 8x8 question-mark image; true unless the texture
// ends up compressed. Run-time DXT compression is never available here, so
// compress only matters for the return value's DXT rule.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool makeNonReadable);
bool LoadJPGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, uint8_t** temporaryBuffer);
bool LoadPNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, uint8_t** temporaryBuffer);

bool ConvertImageToPNGBuffer(const ImageRef& image, DynamicArray<uint8_t>& output);
bool ConvertImageToJPGBuffer(const ImageRef& image, DynamicArray<uint8_t>& output, int quality);
bool ConvertImageToPNGFile(const ImageRef& image, const std::string& path);

// The fallback image: 8 × 8 RGB24, bottom row first.
const uint8_t* GetQuestionMarkImage();
