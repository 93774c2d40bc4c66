#pragma once
// Shared helpers of the graphics tests.
#include <cstdint>
#include <functional>
#include <vector>

#include <png.h>

#include "Runtime/graphics/Texture2D.h"

// Registers the texture classes once.
void RegisterTextureClassesForTests();
// A new Texture2D made from code (destroy with DestroyTestTexture).
Texture2D* NewTestTexture();
void DestroyTestTexture(Texture2D* texture);

// A PNG made by libpng from 8-bit rows (file row 0 first); extra may add
// chunks before the header is written.
std::vector<uint8_t> EncodeTestPNG(int width, int height, int colorType, const std::vector<uint8_t>& rows,
                                   const std::function<void(png_structp, png_infop)>& extra = {});

// An RGBA PNG of the size made by libpng (row 0 of the file first); pixel
// (x, y) of the file is (x, y, x ^ y, 255 - x).
std::vector<uint8_t> MakeTestPNG(int width, int height);
