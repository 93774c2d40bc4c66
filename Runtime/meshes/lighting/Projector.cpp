/*
 * Brings a projector's clip distances and sizes into a usable range, picks its render queue and
 * tells which shaders opt out. The functions keep no state, and a missing material or shader gets
 * a default answer.
 */
#include "Runtime/meshes/lighting/Projector.h"

#include <cmath>

#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderTags.h"

namespace
{
constexpr int kOpaqueQueue = 2000;
constexpr int kProjectorQueue = 2501;

// Keeps the sign: -1e-9 becomes -1e-8, while 0 becomes +1e-8.
void KeepAwayFromZero(float& value)
{
    if (std::fabs(value) < 1e-8f)
        value = value < 0.0f ? -1e-8f : 1e-8f;
}
} // namespace

void CheckProjectorConsistency(ProjectorFrustumSettings& s)
{
    if (s.orthographic)
    {
        // An orthographic far plane may lie on either side of near, so it is pushed out on the
        // side it is on: near 5 and far 4.995 give far 4.99.
        if (std::fabs(s.farClipPlane - s.nearClipPlane) < 0.01f)
            s.farClipPlane = s.farClipPlane < s.nearClipPlane ? s.nearClipPlane - 0.01f : s.nearClipPlane + 0.01f;
    }
    else
    {
        // Near is raised first because far is measured from it: near -1 and far 0 end as 0.01 and
        // 0.02.
        if (s.nearClipPlane < 0.01f)
            s.nearClipPlane = 0.01f;
        if (s.farClipPlane < s.nearClipPlane + 0.01f)
            s.farClipPlane = s.nearClipPlane + 0.01f;
    }
    KeepAwayFromZero(s.fieldOfView);
    KeepAwayFromZero(s.aspectRatio);
    KeepAwayFromZero(s.orthographicSize);
}

int ProjectorRenderQueue(const Kavra::Material* material)
{
    if (!material)
        return kProjectorQueue;
    const int queue = material->GetRenderQueue();
    return queue == kOpaqueQueue ? kProjectorQueue : queue;
}

bool ShaderIgnoresProjector(const Shader* shader)
{
    const Lumaform::RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
    if (!runtime)
        return false;
    return runtime->GetTag(GetShaderTagID("IGNOREPROJECTOR"), true) == GetShaderTagID("true");
}
