/*
 * Places newly emitted particles on a shape, turns their velocity to match, and estimates the
 * space they can reach. Awake resolves the mesh first, then fills the vertex and triangle caches
 * and seeds the generator; Start draws from these for each particle of a batch. Points and
 * directions are built around the local z axis, and only at the end of the loop are they taken
 * through the caller's matrix. One generator feeds all draws, so adding, dropping or reordering a
 * draw changes what follows for a given seed.
 */
#include "Runtime/particles/ShapeModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/gfxdevice/VBO.h"
#include "Runtime/meshes/TriangleStripper.h"

namespace
{
constexpr float kTwoPi = 6.2831855f;

// Maps a draw to radians, running backwards: u = 0.25 gives three quarters of a turn, about 4.71.
float ShapeAngleOf(float u)
{
    return (1.0f - u) * kTwoPi;
}

// Vectors of length 1e-5 or less become zero instead of being divided by almost nothing, so
// callers must expect a zero direction.
Vector3f UnitOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Cosine and sine already give nearly unit length; the division takes out the rounding that is
// left.
Vector2f UnitCircle(float theta)
{
    const float x = std::cos(theta), y = std::sin(theta);
    const float length = std::sqrt(x * x + y * y);
    return length > 1e-5f ? Vector2f(x / length, y / length) : Vector2f(0.0f, 0.0f);
}
} // namespace

ShapeModule::ShapeModule() : ParticleSystemModule(true)
{
}

// Apart from the two integer clamps, the tests are written so that a NaN fails the comparison and
// lands on the lower limit. The type range 0 to 9 matches the Kind values, which the switches in
// Start and ExpandBounds rely on.
void ShapeModule::CheckConsistency()
{
    type = std::clamp(type, 0, 9);
    radius = radius >= 0.01f ? radius : 0.01f;
    angle = angle > 0.0f ? std::min(angle, 90.0f) : 0.0f;
    length = length > 0.0f ? length : 0.0f;
    boxX = boxX > 0.0f ? boxX : 0.0f;
    boxY = boxY > 0.0f ? boxY : 0.0f;
    boxZ = boxZ > 0.0f ? boxZ : 0.0f;
    placementMode = std::clamp(placementMode, 0, 2);
}

void ShapeModule::Awake(Object& owner, const ParticleSystemSettings& settings)
{
    // The node leaves the list of the previous mesh before it is given an owner and joined to the
    // new one, so Awake can run again after the mesh changed.
    m_MeshUserNode.Unlink();
    m_MeshUserNode.SetOwner(&owner);
    m_ResolvedMesh = m_Mesh;
    if (m_ResolvedMesh)
        m_ResolvedMesh->AddMeshUser(m_MeshUserNode);
    // Reads m_ResolvedMesh, so it has to follow the assignment above.
    BuildMeshCache();
    ResetSeed(settings);
}

void ShapeModule::BuildMeshCache()
{
    // Emptied before any early return, so a rejected mesh leaves HasUsableMesh false rather than
    // leaving old triangles in use.
    m_Vertices.clear();
    m_Triangles.clear();
    m_TotalArea = 0.0f;
    Mesh* mesh = m_ResolvedMesh;
    if (!mesh)
        return;
    const VertexData& data = mesh->GetVertexData();
    const UInt32 vertexCount = mesh->GetVertexCount();
    const ChannelInfo& positionChannel = data.GetChannel(kVertexChannelPosition);
    if (mesh->GetSubMeshCount() == 0 || vertexCount == 0 || !data.GetDataPtr() ||
        positionChannel.format != kChannelFormatFloat || positionChannel.dimension < 3)
        return;
    const SubMesh& sub = mesh->GetSubMeshFast(0);
    const UInt16* indices = mesh->GetSubMeshIndices16(0);
    // Both topologies end up as a plain list with three indices per triangle. For a triangle list,
    // an incomplete tail is dropped: 8 indices give 6, or two triangles.
    DynamicArray<UInt32> triangles(kMemTempAlloc);
    if (sub.topology == kPrimitiveTopologyTriangles && indices)
        triangles.assign(indices, indices + (sub.indexCount - sub.indexCount % 3));
    else if (sub.topology == kPrimitiveTopologyTriangleStrip && indices)
        StripToTriangles(indices, sub.indexCount, triangles);
    else
    {
        // Dropping the pointer also makes ExpandBounds ignore this mesh's box. The other early
        // returns keep the pointer and rely on the empty caches.
        m_ResolvedMesh = nullptr;
        return;
    }
    // Checked before any vertex is read through an index; one index out of range rejects the whole
    // mesh.
    for (UInt32 index : triangles)
        if (index >= vertexCount)
            return;
    const StrideIterator<Vector3f> positions = data.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    const ChannelInfo& normalChannel = data.GetChannel(kVertexChannelNormal);
    const ChannelInfo& colorChannel = data.GetChannel(kVertexChannelColor);
    // The iterators below are made in any case, but they are read only when these flags confirm
    // the format.
    const bool hasNormals = normalChannel.format == kChannelFormatFloat && normalChannel.dimension >= 3;
    const bool hasColors = colorChannel.format == kChannelFormatColor && colorChannel.dimension >= 1;
    const StrideIterator<Vector3f> normals = data.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    const StrideIterator<ColorRGBA32> colors = data.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);

    m_Triangles.resize_uninitialized(triangles.size() / 3);
    for (size_t t = 0; t < m_Triangles.size(); ++t)
    {
        MeshTriangle& tri = m_Triangles[t];
        for (int k = 0; k < 3; ++k)
            tri.index[k] = UInt16(triangles[t * 3 + k]);
        const Vector3f p0 = positions[tri.index[0]], p1 = positions[tri.index[1]], p2 = positions[tri.index[2]];
        // Half the length of the cross product: corners (0,0,0), (2,0,0) and (0,3,0) give 6 / 2 =
        // 3.
        tri.area = 0.5f * Magnitude(Cross(p2 - p0, p1 - p0));
        m_TotalArea += tri.area;
    }
    // Largest first, so the running sum in SampleMeshSurface tends to reach its target after few
    // steps.
    std::sort(m_Triangles.begin(), m_Triangles.end(),
              [](const MeshTriangle& a, const MeshTriangle& b) { return a.area > b.area; });
    m_Vertices.resize_uninitialized(vertexCount);
    // A missing normal is stored as zero, which leaves the particle without velocity unless
    // directions are random. A missing colour is stored as white, which the tint in Start leaves
    // unchanged.
    for (UInt32 v = 0; v < vertexCount; ++v)
        m_Vertices[v] = MeshVertex{positions[v], hasNormals ? normals[v] : Vector3f(0.0f, 0.0f, 0.0f),
                                   hasColors ? colors[v] : ColorRGBA32(255, 255, 255, 255)};
}

// Picks a triangle in proportion to its area, then blends position, normal and colour with the
// same three weights. Needs non-empty caches, which Start checks first.
void ShapeModule::SampleMeshSurface(Vector3f& p, Vector3f& d, ColorRGBA32& color)
{
    // With areas 3, 2 and 1 the total is 6; a draw of 0.25 gives the target 4.5, and the running
    // sums 3 and 5 select the second triangle.
    const float target = (1.0f - random.U()) * m_TotalArea;
    // Stays at the largest triangle if rounding keeps the sum just below the target; the total was
    // added up in a different order.
    size_t chosen = 0;
    float sum = 0.0f;
    for (size_t t = 0; t < m_Triangles.size(); ++t)
    {
        sum += m_Triangles[t].area;
        if (sum >= target)
        {
            chosen = t;
            break;
        }
    }
    float b = random.U();
    float a = random.U();
    // Folds the far half of the unit square back onto the triangle, keeping the spread even: a =
    // 0.7, b = 0.6 become 0.3 and 0.4, leaving c = 0.3.
    if (a + b > 1.0f)
    {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    float c = (1.0f - b) - a;
    float w[3] = {b, a, c};
    // Mode 1 moves the point onto an edge by sharing one weight equally between the other two, so
    // the sum stays 1: b = 0.2, a = 0.3, c = 0.5 become 0, 0.4, 0.6 in case 0. The edge is chosen
    // without regard to its length.
    if (placementMode == 1)
    {
        switch (random.Draw() % 3)
        {
        case 0: w[0] = 0.0f, w[1] = a + b / 2, w[2] = c + b / 2; break;
        case 1: w[0] = b + a / 2, w[1] = 0.0f, w[2] = c + a / 2; break;
        default: w[0] = b + c / 2, w[1] = a + c / 2, w[2] = 0.0f; break;
        }
    }
    const MeshTriangle& tri = m_Triangles[chosen];
    p = d = Vector3f(0.0f, 0.0f, 0.0f);
    float rgba[4] = {0, 0, 0, 0};
    for (int k = 0; k < 3; ++k)
    {
        const MeshVertex& v = m_Vertices[tri.index[k]];
        p += v.position * w[k];
        d += v.normal * w[k];
        const UInt8 bytes[4] = {v.color.r, v.color.g, v.color.b, v.color.a};
        for (int ch = 0; ch < 4; ++ch)
            rgba[ch] += w[k] * (bytes[ch] / 255.0f);
    }
    UInt8 out[4];
    // Clamps what rounding may push outside 0 to 1, then rounds to the nearest byte: 0.5 becomes
    // 128.
    for (int ch = 0; ch < 4; ++ch)
        out[ch] = rgba[ch] < 0.0f ? 0 : rgba[ch] > 1.0f ? 255 : UInt8(rgba[ch] * 255.0f + 0.5f);
    color = ColorRGBA32(out[0], out[1], out[2], out[3]);
}

// A seed of 0 in the settings asks for a new one; any other value makes the sequence repeatable.
void ShapeModule::ResetSeed(const ParticleSystemSettings& settings)
{
    random.SetSeed(settings.randomSeed != 0 ? settings.randomSeed : NextParticleSystemSeed());
}

Vector3f ShapeModule::RandomDirection()
{
    const float u1 = random.U();
    const float z = (1.0f - u1) - u1;
    const float theta = ShapeAngleOf(random.U());
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vector3f(s * std::cos(theta), s * std::sin(theta), z);
}

Vector2f ShapeModule::RandomDiscPoint()
{
    const float theta = ShapeAngleOf(random.U());
    const float rho = std::sqrt(1.0f - random.U());
    return Vector2f(rho * std::cos(theta), rho * std::sin(theta));
}

// Works on the particles from first to the end of the arrays. It adds to the position already
// there and keeps only the speed of the existing velocity, so both must be filled in beforehand.
void ShapeModule::Start(const ParticleSystemSettings&, const ParticleSystemRuntimeState& state,
                        ParticleArrays& particles, const Matrix4x4f& matrix, size_t first)
{
    const float R = radius, L = length;
    const float coneAngle = (angle / 360.0f) * 2.0f * 3.1415927f;
    const float sa = std::sin(coneAngle), ca = std::cos(coneAngle);
    for (size_t i = first; i < particles.GetCount(); ++i)
    {
        Vector3f p(0.0f, 0.0f, 0.0f), d(0.0f, 0.0f, 1.0f);
        bool generalRandom = randomDirection;
        bool meshColored = false;
        ColorRGBA32 meshColor;
        switch (type)
        {
        case kSphere:
        case kSphereShell:
        case kHemisphere:
        case kHemisphereShell:
        {
            const float u1 = random.U();
            const float theta = ShapeAngleOf(random.U());
            const float z = (1.0f - u1) - u1;
            const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const bool shell = type == kSphereShell || type == kHemisphereShell;
            // The cube root spreads points evenly through the volume: 0.125 gives half the radius,
            // which holds an eighth of it. Shells skip this draw.
            const float r = shell ? 1.0f : std::pow(random.U(), 0.33333334f);
            p = Vector3f(r * s * std::cos(theta), r * s * std::sin(theta), r * z) * R;
            if (type == kHemisphere || type == kHemisphereShell)
                p.z = std::fabs(p.z);
            d = p;
            break;
        }
        case kCone:
        {
            const Vector2f q = RandomDiscPoint();
            p = Vector3f(R * q.x, R * q.y, 0.0f);
            // A point at the centre flies straight along z and one on the rim tilts by the full
            // angle. A random direction uses a second disc point, so it stays inside the cone, and
            // generalRandom is cleared to keep it there.
            const Vector2f dq = randomDirection ? RandomDiscPoint() : q;
            d = Vector3f(sa * dq.x, sa * dq.y, ca);
            generalRandom = false;
            break;
        }
        case kConeBaseShell:
        {
            const Vector2f c = UnitCircle(ShapeAngleOf(random.U()));
            p = Vector3f(R * c.x, R * c.y, 0.0f);
            const Vector2f dq = randomDirection ? RandomDiscPoint() : c;
            d = Vector3f(sa * dq.x, sa * dq.y, ca);
            generalRandom = false;
            break;
        }
        case kBox:
        {
            const Vector3f h = Vector3f(boxX, boxY, boxZ) * 0.5f;
            const float ux = random.U(), uy = random.U(), uz = random.U();
            // Runs from +h to -h: a draw of 0.25 with h = 2 gives 1.5 - 0.5 = 1.
            p = Vector3f((1.0f - ux) * h.x - ux * h.x, (1.0f - uy) * h.y - uy * h.y, (1.0f - uz) * h.z - uz * h.z);
            d = Vector3f(0.0f, 0.0f, 1.0f);
            break;
        }
        case kConeVolume:
        {
            const Vector2f q = RandomDiscPoint();
            d = Vector3f(sa * q.x, sa * q.y, ca);
            const float t = L * random.U();
            // The direction is shorter than 1 for points inside the rim, so it is normalised to
            // make t a true distance along it.
            p = Vector3f(R * q.x, R * q.y, 0.0f) + UnitOrZero(d) * t;
            break;
        }
        case kConeVolumeShell:
        {
            const Vector2f c = UnitCircle(ShapeAngleOf(random.U()));
            d = Vector3f(sa * c.x, sa * c.y, ca);
            const float t = L * random.U();
            p = Vector3f(R * c.x, R * c.y, 0.0f) + UnitOrZero(d) * t;
            break;
        }
        case kMesh:
        {
            // Without a usable mesh the batch stays as the initial module made it.
            if (!HasUsableMesh())
                return;
            if (placementMode == 0)
            {
                // Each vertex is equally likely, whatever the size of its triangles, and vertices
                // that no triangle uses count too.
                const MeshVertex& v = m_Vertices[random.Draw() % UInt32(m_Vertices.size())];
                p = v.position;
                d = v.normal;
                meshColor = v.color;
            }
            else
                SampleMeshSurface(p, d, meshColor);
            meshColored = true;
            break;
        }
        default: return;
        }
        if (generalRandom)
            d = RandomDirection();
        // Sphere directions still have the length of their position here; without this step the
        // speed below would grow with the radius.
        d = UnitOrZero(d);
        // Only the position is scaled; the direction was settled before.
        p = Scale(p, state.emitterScale);
        const Vector3f offset = matrix.MultiplyVector3(p);
        particles.position[i] += offset;
        // The speed must be read before the velocity is overwritten.
        const float k = Magnitude(particles.velocity[i]);
        particles.velocity[i] = matrix.MultiplyVector3(d * k);
        if (particles.hasAxis)
        {
            Vector3f axis = Cross(Vector3f(0.0f, 0.0f, 1.0f), d);
            // When the direction lies within about 6 degrees of the z axis the product is too
            // short to use, so the offset is tried next and then the y axis.
            if (SqrMagnitude(axis) <= 0.01f)
                axis = Cross(Vector3f(0.0f, 0.0f, 1.0f), offset);
            if (SqrMagnitude(axis) <= 0.01f)
                axis = Vector3f(0.0f, 1.0f, 0.0f);
            particles.axis[i] = UnitOrZero(axis);
        }
        if (meshColored)
        {
            ColorRGBA32& c = particles.color[i];
            // Adding 1 lets a shift replace the division by 255: mesh 255 keeps the byte, 0 clears
            // it, and 127 turns 200 into 100.
            auto tint = [](UInt8 byte, UInt8 mesh) { return UInt8((int(byte) * (int(mesh) + 1)) >> 8); };
            c = ColorRGBA32(tint(c.r, meshColor.r), tint(c.g, meshColor.g), tint(c.b, meshColor.b),
                            tint(c.a, meshColor.a));
        }
    }
}

// Combines a box of start positions with a per-axis range of directions, each multiplied by the
// travel distances. Both bounds are assigned without reading what they held.
void ShapeModule::ExpandBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& scale, float nearTravel,
                               float farTravel) const
{
    const float R = radius;
    const float sa = std::sin((angle / 360.0f) * 2.0f * 3.1415927f),
                ca = std::cos((angle / 360.0f) * 2.0f * 3.1415927f);
    Vector3f lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f), dlo(-1.0f, -1.0f, -1.0f), dhi(1.0f, 1.0f, 1.0f);
    switch (type)
    {
    case kSphere:
    case kSphereShell: lo = Vector3f(-R, -R, -R), hi = Vector3f(R, R, R); break;
    case kHemisphere:
    case kHemisphereShell:
        lo = Vector3f(-R, -R, 0.0f), hi = Vector3f(R, R, R);
        dlo = Vector3f(-1.0f, -1.0f, 0.0f);
        break;
    case kCone:
    case kConeBaseShell:
        lo = Vector3f(-R, -R, 0.0f), hi = Vector3f(R, R, 0.0f);
        dlo = Vector3f(-sa, -sa, 0.0f), dhi = Vector3f(sa, sa, 1.0f);
        break;
    case kMesh:
        if (m_ResolvedMesh && m_ResolvedMesh->GetSubMeshCount() > 0)
        {
            const AABB& box = m_ResolvedMesh->GetSubMeshFast(0).localAABB;
            lo = box.m_Center - box.m_Extent, hi = box.m_Center + box.m_Extent;
        }
        break;
    case kBox:
        hi = Vector3f(boxX, boxY, boxZ) * 0.5f, lo = -hi;
        dlo = Vector3f(0.0f, 0.0f, 0.0f), dhi = Vector3f(0.0f, 0.0f, 1.0f);
        break;
    case kConeVolume:
    case kConeVolumeShell:
    {
        // The widest and highest points of the slanted volume: radius 1, length 5 and 30 degrees
        // give 3.5 across and 4.33 up.
        const float r = R + length * sa;
        lo = Vector3f(-r, -r, 0.0f), hi = Vector3f(r, r, length * ca);
        dlo = Vector3f(-sa, -sa, 0.0f), dhi = Vector3f(sa, sa, 1.0f);
        break;
    }
    default: break;
    }
    lo = Scale(lo, scale);
    hi = Scale(hi, scale);
    // Random directions cover the whole sphere, except for the two cone types that Start keeps
    // within their angle.
    if (randomDirection && type != kCone && type != kConeBaseShell)
    {
        dlo = Vector3f(-1.0f, -1.0f, -1.0f), dhi = Vector3f(1.0f, 1.0f, 1.0f);
        nearTravel = std::fabs(nearTravel);
        farTravel = std::fabs(farTravel);
    }
    for (int a = 0; a < 3; ++a)
    {
        // Travel may be negative, which swaps the ends of the range: -2 with directions 0 to 1
        // spans -2 to 0.
        const float nearLo = std::min(nearTravel * dlo[a], nearTravel * dhi[a]);
        const float nearHi = std::max(nearTravel * dlo[a], nearTravel * dhi[a]);
        boundsMin[a] = std::min(nearLo, std::min(lo[a] + farTravel * dlo[a], lo[a]));
        boundsMax[a] = std::max(std::max(hi[a], hi[a] + farTravel * dhi[a]), nearHi);
    }
}
