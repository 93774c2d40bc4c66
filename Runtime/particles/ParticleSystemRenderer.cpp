#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/shaders/Material.h"

#include "Runtime/particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/VBO.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemUpdate.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode)
{
    // Not in the culling scene until a particle system is found beside it.
    SetHasContent(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

void ParticleSystemRenderer::RegisterClass()
{
    RegisterObjectClass<ParticleSystemRenderer>();
}

void ParticleSystemRenderer::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    SetPendingSceneUpdate(true);
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    m_NormalDirection = m_NormalDirection > 0.0f ? std::min(m_NormalDirection, 1.0f) : 0.0f;
}

namespace
{
ParticleSystem* SystemBeside(const Renderer& renderer)
{
    Kavra::GameObject* go = renderer.GetGameObjectPtr();
    return go ? go->QueryComponent<ParticleSystem>() : nullptr;
}
} // namespace

// The system hears first: the renderer's own notification sends a script
// message that may destroy this renderer.
void ParticleSystemRenderer::RendererBecameVisible()
{
    if (ParticleSystem* system = SystemBeside(*this))
        system->RendererBecameVisible();
    Super::RendererBecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    if (ParticleSystem* system = SystemBeside(*this))
        system->RendererBecameInvisible(GetSceneHandle() != kInvalidSceneHandle);
    Super::RendererBecameInvisible();
}

void ParticleSystemRenderer::UpdateLocalAABB(AABB& out)
{
    out = m_LocalBounds;
}

void ParticleSystemRenderer::UpdateSceneHandle()
{
    if (SystemBeside(*this))
    {
        SetHasContent(true);
        MarkSceneNodeDirty();
    }
    else
        SetPendingSceneUpdate(false);
    Super::UpdateSceneHandle();
}

void ParticleSystemRenderer::SetLocalBounds(const AABB& bounds)
{
    m_LocalBounds = bounds;
    SetBoundsDirty();
    SetPendingSceneUpdate(true);
}

void ParticleSystemRenderer::Render(int, const ChannelBindings& channels)
{
    WaitForParticleJobs();
    ParticleSystem* system = SystemBeside(*this);
    if (!system || system->GetParticleCount() == 0)
        return;
    CameraRegistry* cameras = GetCameraRegistryPtr();
    if (!cameras || !cameras->GetCurrentCamera())
        return;
    if (m_CustomProperties)
        ApplyPropertyBlockToDevice(GetGfxDevice(), *m_CustomProperties);
    RenderSystem(*system, channels);
}

void ParticleSystemRenderer::RenderBatch(const BatchInstance* entries, size_t count, const ChannelBindings& channels)
{
    WaitForParticleJobs();
    CameraRegistry* cameras = GetCameraRegistryPtr();
    if (count == 0 || !cameras || !cameras->GetCurrentCamera())
        return;
    DynamicArray<int> counts(kMemTempAlloc);
    counts.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleSystemRenderer& renderer = *static_cast<const ParticleSystemRenderer*>(entries[i].renderer);
        const ParticleSystem* system = SystemBeside(renderer);
        counts[i] = system && renderer.m_RenderMode != kParticleRenderMesh ? system->GetParticleCount() : 0;
    }
    DynamicArray<ParticleBatchGroup> groups(kMemTempAlloc);
    groups.resize_uninitialized(count);
    const int groupCount = PlanParticleBatchGroups(counts.data(), int(count), groups.data());
    GfxDevice& device = GetGfxDevice();
    for (int g = 0; g < groupCount; ++g)
    {
        const ParticleBatchGroup& group = groups[g];
        auto rendererAt = [entries](int i) { return static_cast<ParticleSystemRenderer*>(entries[i].renderer); };
        if (const MaterialPropertyBlock* properties = rendererAt(group.first)->GetCustomProperties())
            ApplyPropertyBlockToDevice(device, *properties);
        if (group.particles > kMaxParticlesPerQuadChunk)
        {
            // Only a single system is this large: it draws in chunks of its own.
            for (int i = group.first; i < group.first + group.count; ++i)
                if (counts[i] > 0)
                    rendererAt(i)->RenderSystem(*SystemBeside(*rendererAt(i)), channels);
            continue;
        }
        const Matrix4x4f view = device.GetViewMatrix();
        DynamicVBO* vbo = device.GetDynamicVBO();
        void* vertices = nullptr;
        if (!vbo || !vbo->GetChunk(kParticleQuadChannels, group.particles * 4, 0, kDrawQuads, &vertices, nullptr))
            continue;
        ParticleQuadVertex* cursor = static_cast<ParticleQuadVertex*>(vertices);
        for (int i = group.first; i < group.first + group.count; ++i)
            if (counts[i] > 0)
            {
                rendererAt(i)->RenderSystem(*SystemBeside(*rendererAt(i)), channels, cursor);
                cursor += size_t(counts[i]) * 4;
            }
        vbo->ReleaseChunk(group.particles * 4, 0);
        device.SetViewMatrix(Matrix4x4f());
        vbo->DrawChunk(channels);
        device.SetViewMatrix(view);
    }
}

int ParticleSystemRenderer::RenderSystem(ParticleSystem& system, const ChannelBindings& channels,
                                         ParticleQuadVertex* target)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f V = device.GetViewMatrix();
    ParticleArrays& particles = system.GetParticles();
    const size_t n = particles.GetCount();
    if (n == 0 || m_RenderMode == kParticleRenderMesh)
        return 0;

    Matrix4x4f W;
    Kavra::GameObject* go = system.GetGameObjectPtr();
    if (system.GetSettings().moveWithTransform && go && go->GetTransformPtr())
        W = go->GetTransform().GetLocalToWorldMatrixNoScale();

    ParticleRenderBuffers buffers;
    buffers.count = n;
    buffers.colors = static_cast<ColorRGBA32*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, n * sizeof(ColorRGBA32), 16));
    buffers.sizes = static_cast<float*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, n * sizeof(float), 16));
    if (m_SortMode != kParticleSortNone)
    {
        Matrix4x4f VW;
        MultiplyMatrices3x4(&V, &W, &VW);
        SortParticles(VW, particles, m_SortMode, nullptr);
    }
    ComputeRenderValues(system, particles, buffers, 0, n);

    ParticleDrawSettings settings;
    settings.renderMode = m_RenderMode;
    settings.maxParticleSize = m_MaxParticleSize;
    settings.cameraVelocityScale = m_CameraVelocityScale;
    settings.velocityScale = m_VelocityScale;
    settings.lengthScale = m_LengthScale;
    settings.normalDirection = m_NormalDirection;
    if (Camera* camera = GetCameraRegistry().GetCurrentCamera())
    {
        settings.orthographic = camera->GetOrthographic();
        settings.nearClip = camera->GetNear();
        settings.nearPlaneWidth = Magnitude(camera->ViewportToWorldPoint(Vector3f(1.0f, 0.5f, settings.nearClip)) -
                                            camera->ViewportToWorldPoint(Vector3f(0.0f, 0.5f, settings.nearClip)));
        settings.cameraVelocity = camera->GetVelocity();
    }
    system.GetNumTiles(settings.tilesX, settings.tilesY);
    settings.animate = buffers.uvFrames != nullptr;
    ParticleVertexConstants constants;
    ComputeParticleVertexConstants(V, W, settings, constants);

    int chunks = 0;
    if (target)
    {
        GenerateParticleQuads(particles, buffers, constants, 0, n, target);
        KAVRA_FREE(kMemTempAlloc, buffers.colors);
        KAVRA_FREE(kMemTempAlloc, buffers.sizes);
        return 0;
    }
    const int chunkCount = CountParticleQuadChunks(n);
    for (int chunk = 0; chunk < chunkCount; ++chunk)
    {
        const size_t first = size_t(chunk) * kMaxParticlesPerQuadChunk;
        const size_t count = std::min<size_t>(kMaxParticlesPerQuadChunk, n - first);
        void* vertices = nullptr;
        // A refused chunk is asked for once more with the buffer fetched
        // again; a second refusal skips the rest of this draw.
        bool got = false;
        for (int attempt = 0; attempt < 2 && !got; ++attempt)
        {
            DynamicVBO* vbo = device.GetDynamicVBO();
            got = vbo && vbo->GetChunk(kParticleQuadChannels, int(count * 4), 0, kDrawQuads, &vertices, nullptr);
        }
        if (!got)
            break;
        DynamicVBO& vbo = *device.GetDynamicVBO();
        GenerateParticleQuads(particles, buffers, constants, first, first + count,
                              static_cast<ParticleQuadVertex*>(vertices));
        vbo.ReleaseChunk(int(count * 4), 0);
        // The quads are in view space.
        device.SetViewMatrix(Matrix4x4f());
        vbo.DrawChunk(channels);
        device.SetViewMatrix(V);
        ++chunks;
    }
    KAVRA_FREE(kMemTempAlloc, buffers.colors);
    KAVRA_FREE(kMemTempAlloc, buffers.sizes);
    if (buffers.uvFrames)
        KAVRA_FREE(kMemTempAlloc, buffers.uvFrames);
    return chunks;
}
