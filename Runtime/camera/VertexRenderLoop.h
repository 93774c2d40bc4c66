#pragma once
// Vertex-lit drawing: fixed-function style per-vertex lights, no shadows,
// no per-pixel lights.
#include "Runtime/camera/RenderObjects.h"

struct RenderLoop;
struct ActiveLights;

void DoVertexRenderLoop(RenderLoop& loop, RenderObjectList& objects, bool opaque, const ActiveLights& lights,
                        bool linearColorSpace, bool clear);

bool IsVertexPassUsable(int enabledRenderOptions, int passOptions, int passType, bool lightmapped, bool rgbmCapable);
