#pragma once
// Where a new particle starts and where it flies: one emission shape in the
// emitter's frame (spheres, hemispheres, cones, a box, or a mesh).
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/particles/ParticleSystemModules.h"

class ShapeModule : public ParticleSystemModule
{
public:
    enum Kind
    {
        kSphere = 0,
        kSphereShell = 1,
        kHemisphere = 2,
        kHemisphereShell = 3,
        kCone = 4,
        kBox = 5,
        kMesh = 6,
        kConeBaseShell = 7,
        kConeVolume = 8,
        kConeVolumeShell = 9
    };

    ShapeModule();
    static const char* GetTypeString() { return "ShapeModule"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(randomDirection, "randomDirection");
        transfer.Align();
    }
    void CheckConsistency();
    // Binds the module to its system and its mesh (as a user of the mesh, so
    // the mesh's messages reach the system), builds the mesh cache and seeds.
    void Awake(Object& owner, const ParticleSystemSettings& settings);
    // Vertices and area-sorted triangles of the mesh's first submesh; a mesh
    // without CPU data, with another topology or with indices past its
    // vertices is unusable and leaves both caches empty.
    void BuildMeshCache();
    // The mesh is going away: nothing is placed from the caches any more.
    void MeshDeleted() { m_ResolvedMesh = nullptr; }
    bool HasUsableMesh() const { return m_ResolvedMesh && !m_Vertices.empty() && !m_Triangles.empty(); }
    void ResetSeed(const ParticleSystemSettings& settings);
    void Start(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
               ParticleArrays& particles, const Matrix4x4f& matrix, size_t first);
    // The shape's contribution to the bounds estimate (min, max in place).
    void ExpandBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& scale, float nearTravel,
                      float farTravel) const;

    int type = kCone;
    float radius = 1.0f;
    float angle = 25.0f;
    float length = 5.0f;
    float boxX = 1.0f, boxY = 1.0f, boxZ = 1.0f;
    int placementMode = 0;
    PPtr<Mesh> m_Mesh;
    bool randomDirection = false;
    XorShiftRandom random;

private:
    struct MeshVertex
    {
        Vector3f position;
        Vector3f normal;
        ColorRGBA32 color;
    };
    struct MeshTriangle
    {
        float area;
        UInt16 index[3];
    };

    Vector3f RandomDirection();
    Vector2f RandomDiscPoint();
    void SampleMeshSurface(Vector3f& p, Vector3f& d, ColorRGBA32& color);

    Mesh* m_ResolvedMesh = nullptr;
    DynamicArray<MeshVertex> m_Vertices;
    DynamicArray<MeshTriangle> m_Triangles;
    float m_TotalArea = 0.0f;
    MeshUserNode m_MeshUserNode;
};
