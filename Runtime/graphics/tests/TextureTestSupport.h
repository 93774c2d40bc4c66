#pragma once
// Shared helpers of the graphics tests.
#include <cstdint>
#include <vector>

#include "Runtime/graphics/Texture2D.h"

// Registers the texture classes once.
void RegisterTextureClassesForTests();
// A new Texture2D made from code (destroy with DestroyTestTexture).
Texture2D* NewTestTexture();
void DestroyTestTexture(Texture2D* texture);

// An RGBA PNG of the size made by libpng (row 0 of the file first); pixel
// (x, y) of the file is (x, y, x ^ y, 255 - x).
std::vector<uint8_t> MakeTestPNG(int width, int height);
