#pragma once
// The two concrete legacy emitters: particles start inside an ellipsoid
// shell around the emitter, or at the vertices or on the triangles of a mesh.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/particles/ParticleEmitter.h"

class EllipsoidParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter, 15)
    DECLARE_OBJECT_SERIALIZE(EllipsoidParticleEmitter)
public:
    EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    static void RegisterClass();

    Vector3f m_Ellipsoid{1.0f, 1.0f, 1.0f};
    float m_MinEmitterRange = 0.0f;

protected:
    void SetupParticles(LegacyParticleArray& particles, const Vector3f& emitterVelocity, const Matrix3x3f& rotation,
                        size_t first) override;
};

template<class TransferFunction>
void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Ellipsoid, "m_Ellipsoid", kDebugPropertyMask);
    transfer.Transfer(m_MinEmitterRange, "m_MinEmitterRange");
}

class MeshParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter, 87)
    DECLARE_OBJECT_SERIALIZE(MeshParticleEmitter)
public:
    MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    static void RegisterClass();
    void ResetToDefaults() override;

    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;

protected:
    void SetupParticles(LegacyParticleArray& particles, const Vector3f& emitterVelocity, const Matrix3x3f& rotation,
                        size_t first) override;

private:
    struct Source;
    // Whether the mesh has a triangle to emit from (decided once per mesh
    // version): positions, at least 3 indices in range, a known topology.
    bool CheckMesh(Mesh& mesh, Source& source);
    void InitAtPoint(LegacyParticle& p, const Vector3f& point, const Vector3f& normal, const Source& source,
                     const Vector3f& emitterVelocity, const Matrix3x3f& rotation, float dt);

    PPtr<Mesh> m_Mesh;
    int m_SystematicIndex = 0;
    // The last mesh judged, by instance ID and vertex/index counts.
    int m_CheckedMeshID = 0;
    UInt32 m_CheckedVertexCount = 0;
    size_t m_CheckedIndexBytes = 0;
    bool m_CheckedUsable = false;
    bool m_HasStripTriangle = false;
};

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
