#include "Runtime/graphics/fuzz/OutlineFuzzEntry.h"

#include <vector>

#include "Runtime/graphics/SpriteOutline.h"

namespace
{
// Images stay small so every run ends quickly whatever the bytes say.
const int kMaxSide = 48;
const size_t kHeaderBytes = 6;
} // namespace

int FuzzSpriteOutline(const uint8_t* data, size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    const int width = 1 + data[0] % kMaxSide;
    const int height = 1 + data[1] % kMaxSide;
    // 0..254 is a tolerance of 0..1, 255 asks for the automatic one.
    const float tolerance = data[2] == 255 ? -1.0f : data[2] / 254.0f;
    const uint8_t alphaTolerance = data[3];
    const bool holes = (data[4] & 1) != 0;
    const int mode = (data[4] >> 1) & 1;
    const unsigned extrude = (data[4] >> 2) % 5;
    const float bias = (data[5] % 3) * 0.5f;

    // Alpha bytes after the header, repeated to fill the image.
    std::vector<ColorRGBA32> pixels(size_t(width) * height);
    const size_t alphaBytes = size - kHeaderBytes;
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i].a = alphaBytes ? data[kHeaderBytes + i % alphaBytes] : 0;

    SpriteOutlineGenerator generator;
    generator.MakeShape(pixels.data(), width, height, tolerance, alphaTolerance, holes, extrude, bias, mode);
    Rectf bounds;
    generator.FindBounds(bounds);
    for (size_t i = 0; i < generator.GetPathCount(); ++i)
        (void)generator.GetPath(i);
    DynamicArray<Vector2f> vertices;
    DynamicArray<uint32_t> indices;
    if (generator.Decompose(vertices, indices))
        for (uint32_t index : indices)
            if (index >= vertices.size())
                __builtin_trap();
    return 0;
}
