#pragma once
// The renderer of the particle system on the same game object: each camera
// draw takes the system's particles, optionally sorts them, computes their
// colours and sizes and writes camera-facing quads into the device's
// dynamic buffer, in chunks the device can take.
#include <array>

#include "Runtime/foundation/math/AABB.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/particles/ParticleVertexGeneration.h"

class ParticleSystem;

// What the current camera contributes to a particle draw (projection, the
// viewport's width at the near plane, velocity); false without a camera.
bool ReadCurrentCameraParticleSettings(ParticleDrawSettings& settings);

class ParticleSystemRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer, 199)
    DECLARE_OBJECT_SERIALIZE(ParticleSystemRenderer)
public:
    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;
    static void RegisterClass();

    void FinishLoad(int mode) override;
    void CheckConsistency() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void UpdateLocalAABB(AABB& out) override;
    void UpdateSceneHandle() override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;

    // Bounds handed over by the system after its update (renderer space).
    void SetLocalBounds(const AABB& bounds);
    const AABB& GetLocalBounds() const { return m_LocalBounds; }

    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    int GetSortMode() const { return m_SortMode; }
    void SetSortMode(int mode) { m_SortMode = mode; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float v) { m_MaxParticleSize = v; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float v) { m_CameraVelocityScale = v; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float v) { m_VelocityScale = v; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float v) { m_LengthScale = v; }
    float GetNormalDirection() const { return m_NormalDirection; }
    PPtr<Mesh> GetMeshReference() const { return m_Mesh; }
    // The four mesh slots in order.
    std::array<PPtr<Mesh>, 4> GetMeshReferences() const { return {m_Mesh, m_Mesh1, m_Mesh2, m_Mesh3}; }
    void SetMeshReference(PPtr<Mesh> mesh)
    {
        m_Mesh = mesh;
        RebuildMeshCache();
    }
    void SetMeshReferences(PPtr<Mesh> m0, PPtr<Mesh> m1, PPtr<Mesh> m2, PPtr<Mesh> m3);

    // The usable meshes of the four slots, packed to the front: one submesh
    // each, with its triangle-list indices.
    void RebuildMeshCache();
    void MeshDeleted(Mesh* mesh);
    Mesh* GetCachedMesh(int slot) const { return m_CachedMeshes[slot]; }

    // Draws one system with n particles, its own and those of its
    // renderer-less child systems, in chunks of its own, or, with a target,
    // writes their quads (4 vertices per particle) there for a batch to
    // draw. Returns the number of chunks drawn.
    int RenderSystem(ParticleSystem& system, const ChannelBindings& channels, ParticleQuadVertex* target, size_t n);
    // The particles one draw of this system holds: its own and those of the
    // child systems (through the transform hierarchy) drawn with it, which
    // are the ones without a renderer of their own, with their subtrees.
    static size_t CountParticlesRecursive(ParticleSystem& system);
    // The bounds of the particles drawn with the system, in this renderer's
    // space (the renderer of that system).
    AABB CombineBoundsRecursive(ParticleSystem& system);
    // Consecutive particle renderers of one material pass: systems that fit
    // one chunk together share it and one draw.
    static void RenderBatch(const BatchInstance* entries, size_t count, const ChannelBindings& channels);

private:
    // Mesh mode: the particles' meshes in chunks below the 16-bit index range.
    void RenderMeshParticles(ParticleSystem& system, const ParticleArrays& particles,
                             const ParticleRenderBuffers& buffers, const ChannelBindings& channels,
                             const Matrix4x4f& view, const Matrix4x4f& world);

    static constexpr int kMeshSlots = 4;
    Mesh* m_CachedMeshes[kMeshSlots] = {};
    MeshUserNode m_MeshUserNodes[kMeshSlots] = {MeshUserNode(this), MeshUserNode(this), MeshUserNode(this),
                                                MeshUserNode(this)};
    DynamicArray<UInt16> m_CachedMeshIndices[kMeshSlots];
    int m_RenderMode = kParticleRenderBillboard;
    int m_SortMode = kParticleSortNone;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    PPtr<Mesh> m_Mesh, m_Mesh1, m_Mesh2, m_Mesh3;
    AABB m_LocalBounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
};

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Mesh1, "m_Mesh1");
    transfer.Transfer(m_Mesh2, "m_Mesh2");
    transfer.Transfer(m_Mesh3, "m_Mesh3");
}
