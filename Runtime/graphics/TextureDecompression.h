#pragma once
// Software decoding of block-compressed texture levels into RGBA32 pixels
// (bytes r, g, b, a): ETC1/ETC2/EAC alpha, PVRTC 2 and 4 bits a pixel and
// DXT1/3/5. Sources must hold at least GetDecompressSourceSize bytes; the
// dispatchers do not see a length, so their callers check it.
#include <cstddef>
#include <cstdint>

#include "Runtime/graphics/TextureFormat.h"

// Bytes a decoder reads for a level of that size; 0 for formats without a
// decoder.
size_t GetDecompressSourceSize(TextureFormat format, int width, int height);

// One ETC colour block (the 64-bit big-endian word): 16 RGB triples in row
// order, and with punch-through the 16 alpha bytes (alpha may be null).
void DecodeETCColorBlock(uint64_t block, uint8_t rgb[16][3], uint8_t* alpha, bool punchThrough);

// Writes a decoded 4x4 block (RGBA32, row order) at block (blockX, blockY),
// leaving out pixels beyond the destination size.
void StoreDecodedBlock(uint8_t* destination, int destinationWidth, int destinationHeight, int blockX, int blockY,
                       const uint8_t pixels[16][4]);

// Each walks ceil(source size / 4) blocks a direction and writes a block's
// pixel only when it lies inside the destination size. Destination rows are
// destination width × 4 bytes.
void DecodeETC2RGB(uint8_t* destination, const uint8_t* source, int sourceWidth, int sourceHeight, int destinationWidth,
                   int destinationHeight);
void DecodeETC2RGBA1(uint8_t* destination, const uint8_t* source, int sourceWidth, int sourceHeight,
                     int destinationWidth, int destinationHeight);
void DecodeETC2RGBA8(uint8_t* destination, const uint8_t* source, int sourceWidth, int sourceHeight,
                     int destinationWidth, int destinationHeight);

// DXT1, DXT3, DXT5 blocks; same walking and clipping as the ETC2 decoders.
void DecodeDXTImage(TextureFormat format, uint8_t* destination, const uint8_t* source, int sourceWidth,
                    int sourceHeight, int destinationWidth, int destinationHeight);

// PVRTC (formats 30 to 33) into destination rows pitchPixels apart,
// destinationHeight rows at most.
void DecodePVRTCImage(TextureFormat format, const uint8_t* source, int width, int height, uint8_t* destination,
                      int pitchPixels, int destinationHeight);

// Formats 30-33 and 45-47; false (destination untouched) for any other.
bool DecompressPVRTCAndETC2(TextureFormat format, int width, int height, const void* source, int pitchPixels,
                            int destinationHeight, void* destination);

// One level of a compressed format into RGBA32 at destination (rows
// destinationWidth × 4 bytes apart): PVRTC, ETC2, and also DXT1/3/5 and
// ETC_RGB4 (valid ETC2 RGB data). False without writing for any other format.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, int mipLevel, const void* source,
                                   int destinationWidth, int destinationHeight, void* destination);
