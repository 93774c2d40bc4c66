#pragma once
// Helpers the drawing tests of both OpenGL ES devices share.
#include "Runtime/gfxdevice/GfxDeviceGLES.h"

#include <gtest/gtest.h>

// Begins a frame on the 64x64 surface with clip space as the view volume and
// no culling, depth test or blending, so triangles land as the test gives them.
inline void BeginPlainFrame(GfxDeviceGLES& device)
{
    device.BeginFrame();
    device.SetViewport(0, 0, 64, 64);
    SetClipSpaceDrawingState(device);
}

// Immediate triangles flush in whole primitives only: the 2047th vertex
// flushes the 2046 before it. Leaves the primitive open.
inline void ExpectImmediateTrianglesFlushWhole(GfxDevice& device)
{
    device.GetFrameStats().ResetFrame();
    device.ImmediateBegin(0);
    for (int i = 0; i < 2046; ++i)
        device.ImmediateVertex((float)(i % 3) * 0.01f, 0, 0);
    EXPECT_EQ(0, device.GetFrameStats().GetDrawStats().calls);
    device.ImmediateVertex(0, 0, 0);
    EXPECT_EQ(1, device.GetFrameStats().GetDrawStats().calls);
    EXPECT_EQ(682, device.GetFrameStats().GetDrawStats().triangles);
}
