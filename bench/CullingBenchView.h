#pragma once
// The view the culling benchmarks cull against: a 60 degree camera 50 units
// back from the origin, looking through a cloud of boxes spread over ±200.
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/meshes/culling/SceneCulling.h"

inline void SetCullingBenchView(CullingParameters& input)
{
    Matrix4x4f proj, view, worldToClip;
    proj.SetPerspective(60.0f, 1.5f, 0.3f, 300.0f);
    view.SetTranslate(0.0f, 0.0f, -50.0f);
    MultiplyMatrices4x4(&proj, &view, &worldToClip);
    Plane planes[6];
    ExtractProjectionPlanes(worldToClip, planes);
    CullingInput& c = input.cullingInput;
    for (int i = 0; i < 6; ++i)
        c.cullingPlanes[i] = planes[i];
    c.cullingPlaneCount = 6;
    c.cullingMask = 0xFFFFFFFFu;
    c.worldToClipMatrix = worldToClip;
}
