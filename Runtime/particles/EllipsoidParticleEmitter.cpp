/*
 * Places and launches newly emitted particles, either inside an ellipsoid or on the surface or
 * vertices of a mesh. Both SetupParticles methods treat the particles from first to the end of the
 * array, add a shape offset to the base position, build the velocity from v plus random and
 * shape-dependent parts, and grow the bounds in m_Info. The mesh variant first has CheckMesh
 * validate the mesh and fill a Source, then picks a point in one of three ways and hands it to
 * InitAtPoint. Random numbers come from a generator shared across calls, so the order of draws
 * determines the result.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/particles/EllipsoidParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "Runtime/objects/Transform.h"

IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

namespace
{
constexpr float kEmitterTwoPi = 6.28318530717958647692f;

// Vectors no longer than minLength become zero instead of being blown up into an arbitrary
// direction, so a particle at the very centre gets no push from its position.
Vector3f NormalizedBeyond(const Vector3f& v, float minLength)
{
    const float length = Magnitude(v);
    return length > minLength ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Compares indices only; three different vertices at the same place still count as a proper
// triangle.
bool DegenerateTriangle(const UInt16* t)
{
    return t[0] == t[1] || t[1] == t[2] || t[0] == t[2];
}
} // namespace

EllipsoidParticleEmitter::EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode)
    : ParticleEmitter(label, mode)
{
}

void EllipsoidParticleEmitter::RegisterClass()
{
    RegisterObjectClass<EllipsoidParticleEmitter>();
}

void EllipsoidParticleEmitter::SetupParticles(LegacyParticleArray& particles, const Vector3f& v, const Matrix3x3f& R,
                                              size_t first)
{
    LegacyParticleRandom& random = GetEllipsoidEmitterRandom();
    const float dt = FrameDelta();
    for (size_t i = first; i < particles.size(); ++i)
    {
        LegacyParticle& p = particles[i];
        InitParticleEnergy(random, p, dt);
        InitPositionBase(random, p, v, dt);
        // A uniform height z with a uniform angle spreads directions evenly over the sphere,
        // without crowding at the poles.
        const float z = 1.0f - 2.0f * random.NextFloat();
        const float a = (1.0f - random.NextFloat()) * kEmitterTwoPi;
        const float r = random.NextFloat();
        // The cube root makes the density even over the volume, so m_MinEmitterRange limits the
        // cube of the radius. A value of 0.5 gives radii from about 0.79 to 1, and a value of 1
        // leaves only the surface.
        const float rho = std::pow(std::max(0.0f, m_MinEmitterRange * r + (1.0f - r)), 1.0f / 3.0f);
        const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const Vector3f L =
            Vector3f(ring * std::cos(a) * m_Ellipsoid.x, ring * std::sin(a) * m_Ellipsoid.y, z * m_Ellipsoid.z) * rho;
        // L is in the emitter's axes, so R turns it before it is added to the base position.
        p.position += R.MultiplyVector3(L);
        p.velocity = v;
        AddRandomVelocity(random, p, R);
        const Vector3f t1 = NormalizedBeyond(Vector3f(L.z, 0.0f, -L.x), 1e-5f);
        const Vector3f t2 = NormalizedBeyond(Vector3f(L.x, 0.0f, -L.y), 1e-5f);
        const Vector3f t3 = NormalizedBeyond(L, 1e-5f);
        InitRotationAndSize(random, p);
        // The z component of tangentVelocity acts along t3, straight away from the centre.
        p.velocity += R.MultiplyVector3(t1 * tangentVelocity.x + t2 * tangentVelocity.y + t3 * tangentVelocity.z);
        m_Info.GrowBounds(p.position);
    }
}

// Everything needed to sample the mesh during one SetupParticles call. The iterators and the index
// pointer refer to the mesh's own data, so a Source must not be kept longer. SetupParticles sets
// the two matrices, while CheckMesh fills the rest and only if the mesh is usable.
struct MeshParticleEmitter::Source
{
    StrideIterator<Vector3f> positions;
    StrideIterator<Vector3f> normals;
    bool hasNormals = false;
    const UInt16* indices = nullptr;
    UInt32 indexCount = 0;
    UInt32 vertexCount = 0;
    int topology = 0;
    Matrix3x3f scale;
    Matrix3x3f normalMatrix;
};

MeshParticleEmitter::MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : ParticleEmitter(label, mode)
{
}

void MeshParticleEmitter::RegisterClass()
{
    RegisterObjectClass<MeshParticleEmitter>();
}

void MeshParticleEmitter::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_InterpolateTriangles = false;
    m_Systematic = false;
    m_MinNormalVelocity = 0.0f;
    m_MaxNormalVelocity = 0.0f;
}

// Scanning all indices is costly, so the verdict is remembered under the mesh's ID, vertex count
// and index size, and the scan runs again when one of them differs. The pointers in source are
// fetched anew on each successful call.
bool MeshParticleEmitter::CheckMesh(Mesh& mesh, Source& source)
{
    const VertexData& data = mesh.GetVertexData();
    const size_t indexBytes = mesh.GetIndexBuffer().size();
    const bool same = m_CheckedMeshID == mesh.GetInstanceID() && m_CheckedVertexCount == mesh.GetVertexCount() &&
                      m_CheckedIndexBytes == indexBytes;
    if (!same)
    {
        m_CheckedMeshID = mesh.GetInstanceID();
        m_CheckedVertexCount = mesh.GetVertexCount();
        m_CheckedIndexBytes = indexBytes;
        // Starts out as unusable, so a mesh that fails the conditions below is not scanned again
        // for each emission.
        m_CheckedUsable = false;
        m_HasStripTriangle = false;
        const UInt16* indices = mesh.GetSubMeshCount() > 0 ? mesh.GetSubMeshIndices16(0) : nullptr;
        if (indices && data.GetDataPtr() && data.HasChannel(kVertexChannelPosition))
        {
            const SubMesh& sub = mesh.GetSubMeshFast(0);
            // Indices take two bytes each: a buffer of 120 bytes with the submesh at byte 60 has
            // room for 30.
            const size_t available = (indexBytes - sub.firstByte) / 2;
            const UInt32 vertices = mesh.GetVertexCount();
            // At least three indices must exist, because SetupParticles draws from indexCount / 3
            // or indexCount - 2 and both need to be at least 1. The loop below stops at the first
            // index that points past the vertices.
            bool inRange = sub.indexCount >= 3 && sub.indexCount <= available && vertices > 0;
            for (UInt32 k = 0; inRange && k < sub.indexCount; ++k)
                inRange = indices[k] < vertices;
            const bool knownTopology =
                sub.topology == kPrimitiveTopologyTriangles || sub.topology == kPrimitiveTopologyTriangleStrip;
            m_CheckedUsable = inRange && knownTopology;
            if (m_CheckedUsable && sub.topology == kPrimitiveTopologyTriangleStrip)
            {
                for (UInt32 k = 2; k < sub.indexCount && !m_HasStripTriangle; ++k)
                    m_HasStripTriangle = !DegenerateTriangle(indices + k - 2);
                // A strip of nothing but degenerate triangles has nowhere to emit.
                m_CheckedUsable = m_HasStripTriangle;
            }
        }
        if (m_CheckedUsable)
            mesh.SetKeepVertices(true);
    }
    if (!m_CheckedUsable)
        return false;
    const SubMesh& sub = mesh.GetSubMeshFast(0);
    source.positions = data.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    source.hasNormals = data.HasChannel(kVertexChannelNormal);
    if (source.hasNormals)
        source.normals = data.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    source.indices = mesh.GetSubMeshIndices16(0);
    source.indexCount = sub.indexCount;
    source.vertexCount = mesh.GetVertexCount();
    source.topology = sub.topology;
    return true;
}

// Scales the point, then rotates it with R. The normal skips that rotation because normalMatrix
// already contains R.
void MeshParticleEmitter::InitAtPoint(LegacyParticle& p, const Vector3f& point, const Vector3f& normal,
                                      const Source& source, const Vector3f& v, const Matrix3x3f& R, float dt)
{
    LegacyParticleRandom& random = GetMeshEmitterRandom();
    const Vector3f P = source.scale.MultiplyVector3(point);
    Vector3f n = source.normalMatrix.MultiplyVector3(normal);
    const float n2 = SqrMagnitude(n);
    // A zero normal stays zero, so meshes without normals simply get no speed along them.
    if (n2 != 0.0f)
        n = n / std::sqrt(n2);
    InitPositionBase(random, p, v, dt);
    p.position += R.MultiplyVector3(P);
    const float r = random.NextFloat();
    // A draw of 0 gives the maximum: with limits 2 and 6, a draw of 0.25 gives 0.5 + 4.5 = 5.
    const float s = m_MinNormalVelocity * r + m_MaxNormalVelocity * (1.0f - r);
    p.velocity = v + n * s;
    AddRandomVelocity(random, p, R);
    InitRotationAndSize(random, p);
}

void MeshParticleEmitter::SetupParticles(LegacyParticleArray& particles, const Vector3f& v, const Matrix3x3f& R,
                                         size_t first)
{
    LegacyParticleRandom& random = GetMeshEmitterRandom();
    const float dt = FrameDelta();
    Source source;
    source.scale = Matrix3x3f(GetGameObjectPtr()->GetTransform().GetWorldScaleMatrix());
    source.normalMatrix = R * source.scale;
    // The inverse transpose keeps normals perpendicular under uneven scale. With scale (2, 1, 1)
    // and no rotation, normal (1, 1, 0) becomes (0.5, 1, 0), which InitAtPoint then normalizes.
    source.normalMatrix.InvertTranspose();
    Mesh* mesh = m_Mesh.IsNull() ? nullptr : m_Mesh.Dereference();
    const bool usable = mesh && CheckMesh(*mesh, source);
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    auto normalAt = [&source, &zero](UInt32 vertex) { return source.hasNormals ? source.normals[vertex] : zero; };

    for (size_t i = first; i < particles.size(); ++i)
    {
        LegacyParticle& p = particles[i];
        // With no usable mesh, particles still appear, at the emitter's base position and without
        // a normal.
        if (!usable)
        {
            InitParticleEnergy(random, p, dt);
            InitAtPoint(p, zero, zero, source, v, R, dt);
        }
        else if (m_Systematic)
        {
            // The index lives on between calls, so emission continues where it stopped; a mesh
            // with fewer vertices may have been set since then.
            if (m_SystematicIndex < 0 || UInt32(m_SystematicIndex) >= source.vertexCount)
                m_SystematicIndex = 0;
            InitParticleEnergy(random, p, dt);
            InitAtPoint(p, source.positions[m_SystematicIndex], normalAt(m_SystematicIndex), source, v, R, dt);
            if (UInt32(++m_SystematicIndex) >= source.vertexCount)
                m_SystematicIndex = 0;
        }
        else if (m_InterpolateTriangles)
        {
            InitParticleEnergy(random, p, dt);
            const UInt16* t;
            if (source.topology == kPrimitiveTopologyTriangles)
                t = source.indices + 3 * random.NextBelow(source.indexCount / 3);
            else
            {
                const UInt32 c = source.indexCount;
                // k is the last index of a strip triangle: six indices give k from 2 to 5, and k =
                // 4 uses indices 2, 3 and 4. Winding can be ignored, because normals come from the
                // vertices.
                UInt32 k = 2 + random.NextBelow(c - 2);
                if (DegenerateTriangle(source.indices + k - 2))
                    k = 2 + random.NextBelow(c - 2);
                // The mesh check found a proper triangle, so the search ends;
                // after a few rounds the first proper one is taken.
                for (int round = 0; DegenerateTriangle(source.indices + k - 2); ++round)
                {
                    // Walks on to the next proper triangle; if the strip ends first, a new start
                    // is drawn.
                    while (k + 1 < c && DegenerateTriangle(source.indices + k - 2))
                        ++k;
                    if (!DegenerateTriangle(source.indices + k - 2))
                        break;
                    k = 2 + random.NextBelow(c - 2);
                    // This scan has no bound of its own and relies on CheckMesh having rejected
                    // strips without a proper triangle.
                    if (round >= 16)
                        for (k = 2; DegenerateTriangle(source.indices + k - 2); ++k)
                        {
                        }
                }
                t = source.indices + k - 2;
            }
            float b = random.NextFloat(), a = random.NextFloat();
            // Pairs in the far half of the unit square are folded back, which spreads points
            // evenly over the triangle. For a = 0.8 and b = 0.6 this gives 0.2 and 0.4, leaving
            // 0.4 for c.
            if (a + b > 1.0f)
            {
                a = 1.0f - a;
                b = 1.0f - b;
            }
            const float c = 1.0f - a - b;
            const Vector3f point = source.positions[t[0]] * b + source.positions[t[1]] * a + source.positions[t[2]] * c;
            const Vector3f normal = normalAt(t[0]) * b + normalAt(t[1]) * a + normalAt(t[2]) * c;
            InitAtPoint(p, point, normal, source, v, R, dt);
        }
        else
        {
            // The vertex is drawn before the energy here, whereas the other modes set the energy
            // first; swapping the two changes the particles a given random sequence yields.
            const UInt32 vertex = random.NextBelow(source.vertexCount);
            InitParticleEnergy(random, p, dt);
            InitAtPoint(p, source.positions[vertex], normalAt(vertex), source, v, R, dt);
        }
        m_Info.GrowBounds(p.position);
    }
}
