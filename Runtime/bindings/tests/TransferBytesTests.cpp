// What a script's array may move into or out of a compute buffer: never past
// the array (whatever element size the script claims) nor past the buffer.
#include <gtest/gtest.h>

#include "Runtime/bindings/GraphicsBindingHelpers.h"
#include "Runtime/graphics/ComputeShader.h"

TEST(ScriptArrayTransfer, ClampsToTheArrayAndTheBuffer)
{
    struct Case
    {
        int count, realSize, claimedSize, bufferCount, bufferStride;
        size_t bytes;
    } cases[] = {
        {10, 12, 12, 8, 12, 96},   // more elements than the buffer holds
        {10, 12, 12, 20, 12, 120}, // all of the array
        {10, 4, 12, 20, 12, 36},   // a claimed size beyond the array's own
        {10, 12, 5, 20, 12, 48},   // a claim that is no multiple of the stride: whole elements
        {10, 12, -4, 8, 12, 0},    {0, 12, 12, 8, 12, 0}, {-3, 12, 12, 8, 12, 0},
    };
    for (const Case& c : cases)
    {
        ComputeBuffer buffer(c.bufferCount, c.bufferStride, 0);
        EXPECT_EQ(c.bytes, buffer.ClampedByteCount(ScriptArrayTransferBytes(c.count, c.realSize, c.claimedSize)))
            << c.count << " x " << c.claimedSize;
    }
}
