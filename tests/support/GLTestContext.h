#pragma once
// The headless OpenGL ES context of tests, tools and benchmarks: the
// platform's EGL surfaceless context on Mesa, seen through the devices'
// interface.
#include "Runtime/gfxdevice/GfxRenderingContext.h"

// The process's one context, for the device factory and frame captures.
GfxRenderingContext& GetGLTestContext();
// The API (a kRenderingAPI code) the context is made for next.
void SelectGLTestAPI(int api);
// The size of the rendering surface (64 x 64 after MakeGLTestContext).
void SetGLTestSurfaceSize(int width, int height);

// Makes a context of the API (2 or 3) with a 64 x 64 surface current, filling
// the capabilities and entry points for it; a context of the other API is
// dropped first. Returns false when no context can be made.
bool MakeGLTestContext(int api);
// Drops the context (the next MakeGLTestContext makes a fresh one).
void DestroyGLTestContext();
