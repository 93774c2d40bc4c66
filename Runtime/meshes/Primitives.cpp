/*
 * Generates the geometry of six primitive shapes and creates game objects that show them.
 * BuildPrimitiveMesh has one Build function fill a temporary MeshBuilder through Lathe, Cap or
 * Grid; those add vertices and send their faces to Triangle, which settles the winding, and the
 * finished arrays then go to the mesh. CreatePrimitive generates no geometry: it assembles
 * components and points the filter at the built-in mesh named in kPrimitives. That table is
 * indexed by PrimitiveType, so its rows must stay in the enum's order.
 */
#include "Runtime/meshes/Primitives.h"

#include <cmath>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/persistence/ResourceManager.h"

namespace
{
struct PrimitiveInfo
{
    const char* name;
    const char* meshResource;
    // A class name, resolved to an ID at run time because the class may not be registered.
    const char* collider;
};

const PrimitiveInfo kPrimitives[kPrimitiveTypeCount] = {
    {"Sphere", "New-Sphere.fbx", "SphereCollider"},      {"Capsule", "New-Capsule.fbx", "CapsuleCollider"},
    {"Cylinder", "New-Cylinder.fbx", "CapsuleCollider"}, {"Cube", "Cube.fbx", "BoxCollider"},
    {"Plane", "New-Plane.fbx", "MeshCollider"},          {"Quad", "Quad.fbx", "MeshCollider"},
};

constexpr float kPi = 3.14159265358979f;
constexpr int kSegments = 24; // around the Y axis
// Halved by HemisphereRings: 16 gives 8 steps and so 9 rings per half.
constexpr int kRings = 16;    // pole to pole on a sphere

// Positions, normals and uvs grow together through Add, so one index serves all three. Indices
// count from the start of the mesh, which lets several parts share a builder.
struct MeshBuilder
{
    // Not brace-initialised: {label} would make a one-element index list.
    DynamicArray<Vector3f> positions = DynamicArray<Vector3f>(kMemTempAlloc);
    DynamicArray<Vector3f> normals = DynamicArray<Vector3f>(kMemTempAlloc);
    DynamicArray<Vector2f> uvs = DynamicArray<Vector2f>(kMemTempAlloc);
    DynamicArray<UInt32> indices = DynamicArray<UInt32>(kMemTempAlloc);

    UInt32 Add(const Vector3f& position, const Vector3f& normal, const Vector2f& uv)
    {
        positions.push_back(position);
        normals.push_back(normal);
        uvs.push_back(uv);
        return static_cast<UInt32>(positions.size() - 1);
    }

    // Front faces are clockwise seen from outside: each triangle is turned to
    // agree with its vertices' normals, and degenerate ones (at poles) dropped.
    void Triangle(UInt32 a, UInt32 b, UInt32 c)
    {
        // The cross product's length is twice the triangle's area, and its direction tells the
        // winding. On an upward cap it points down, against the normals, so b and c are swapped;
        // on a downward cap they stay.
        const Vector3f face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (SqrMagnitude(face) < 1e-12f)
            return;
        const Vector3f outward = normals[a] + normals[b] + normals[c];
        if (Dot(face, outward) < 0.0f)
            std::swap(b, c);
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }

    // Corners go round the edge. Each half is checked alone, so at a pole, where two corners meet,
    // one triangle is dropped and the other kept.
    void Quad(UInt32 a, UInt32 b, UInt32 c, UInt32 d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // One ring of a solid of revolution: radius, height, the normal's radial
    // and vertical parts, and the texture row.
    struct Ring
    {
        float radius, y, normalRadial, normalY, v;
    };
    // Rings joined in order into a surface around the Y axis.
    void Lathe(const Ring* rings, int count)
    {
        const UInt32 first = static_cast<UInt32>(positions.size());
        for (int r = 0; r < count; ++r)
            for (int s = 0; s <= kSegments; ++s)
            {
                // The last column repeats the first one's position with u = 1. Sharing the
                // vertices instead would run the texture backwards from 23/24 to 0 in the closing
                // strip.
                const float angle = 2.0f * kPi * static_cast<float>(s) / kSegments;
                const float c = std::cos(angle), sn = std::sin(angle);
                const Ring& ring = rings[r];
                Add(Vector3f(ring.radius * c, ring.y, ring.radius * sn),
                    Vector3f(ring.normalRadial * c, ring.normalY, ring.normalRadial * sn),
                    Vector2f(static_cast<float>(s) / kSegments, ring.v));
            }
        const UInt32 stride = kSegments + 1;
        for (int r = 0; r + 1 < count; ++r)
            for (int s = 0; s < kSegments; ++s)
            {
                // A ring takes 25 vertices. When first is 0, ring 1 and segment 2 give a = 27 and
                // the quad 27, 28, 53, 52.
                const UInt32 a = first + static_cast<UInt32>(r) * stride + static_cast<UInt32>(s);
                Quad(a, a + 1, a + stride + 1, a + stride);
            }
    }

    // A flat disc at height y facing up or down.
    void Cap(float y, float radius, bool up)
    {
        const Vector3f normal(0.0f, up ? 1.0f : -1.0f, 0.0f);
        // The rim follows the centre directly, and the triangles count on that: the last one uses
        // centre + 24 and centre + 25. The cap shares no vertices with the cylinder's side, since
        // their normals differ.
        const UInt32 centre = Add(Vector3f(0.0f, y, 0.0f), normal, Vector2f(0.5f, 0.5f));
        for (int s = 0; s <= kSegments; ++s)
        {
            const float angle = 2.0f * kPi * static_cast<float>(s) / kSegments;
            const float c = std::cos(angle), sn = std::sin(angle);
            Add(Vector3f(radius * c, y, radius * sn), normal, Vector2f(0.5f + 0.5f * c, 0.5f + 0.5f * sn));
        }
        for (int s = 0; s < kSegments; ++s)
            Triangle(centre, centre + 1 + static_cast<UInt32>(s), centre + 2 + static_cast<UInt32>(s));
    }

    // A flat grid of (cells + 1)^2 vertices spanning `size` along two axes.
    void Grid(const Vector3f& origin, const Vector3f& uAxis, const Vector3f& vAxis, const Vector3f& normal, int cells)
    {
        const UInt32 first = static_cast<UInt32>(positions.size());
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i)
            {
                // The axes carry the full edge lengths and origin is a corner. cells must be at
                // least 1, as it divides here; 10 gives 121 vertices and 200 triangles.
                const float u = static_cast<float>(i) / cells, v = static_cast<float>(j) / cells;
                Add(origin + uAxis * u + vAxis * v, normal, Vector2f(u, v));
            }
        const UInt32 stride = static_cast<UInt32>(cells) + 1;
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i)
            {
                const UInt32 a = first + static_cast<UInt32>(j) * stride + static_cast<UInt32>(i);
                Quad(a, a + 1, a + stride + 1, a + stride);
            }
    }

    // Hemisphere rings from the equator (offset by y) to the pole.
    void HemisphereRings(DynamicArray<Ring>& out, float radius, float y, bool top, float v0, float v1)
    {
        const int steps = kRings / 2;
        for (int k = 0; k <= steps; ++k)
        {
            // The bottom half runs from the pole up to the equator and the top half onwards from
            // there, so rings come with rising y and v and Lathe can join the halves in order.
            const int step = top ? k : steps - k;
            const float latitude = 0.5f * kPi * static_cast<float>(step) / steps; // 0 at the equator
            const float sign = top ? 1.0f : -1.0f;
            const float t = static_cast<float>(k) / steps;
            out.push_back(Ring{radius * std::cos(latitude), y + sign * radius * std::sin(latitude), std::cos(latitude),
                               sign * std::sin(latitude), v0 + (v1 - v0) * t});
        }
    }
};

// Nine rings per half, less the repeated equator, make 17 rings and 425 vertices.
void BuildSphere(MeshBuilder& b)
{
    DynamicArray<MeshBuilder::Ring> rings(kMemTempAlloc);
    b.HemisphereRings(rings, 0.5f, 0.0f, false, 0.0f, 0.5f);
    rings.pop_back(); // the equator comes again first in the top half
    b.HemisphereRings(rings, 0.5f, 0.0f, true, 0.5f, 1.0f);
    b.Lathe(rings.data(), static_cast<int>(rings.size()));
}

// Both equators are kept, unlike in the sphere: the strip between them, from y = -0.5 to 0.5, is
// the straight side and takes v from 0.25 to 0.75.
void BuildCapsule(MeshBuilder& b)
{
    DynamicArray<MeshBuilder::Ring> rings(kMemTempAlloc);
    b.HemisphereRings(rings, 0.5f, -0.5f, false, 0.0f, 0.25f);
    b.HemisphereRings(rings, 0.5f, 0.5f, true, 0.75f, 1.0f);
    b.Lathe(rings.data(), static_cast<int>(rings.size()));
}

void BuildCylinder(MeshBuilder& b)
{
    const MeshBuilder::Ring side[] = {{0.5f, -1.0f, 1.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 1.0f, 0.0f, 1.0f}};
    b.Lathe(side, 2);
    b.Cap(1.0f, 0.5f, true);
    b.Cap(-1.0f, 0.5f, false);
}

// Each face has four vertices of its own, 24 in all, so edges stay hard. u and v do not flip with
// sign; Triangle turns the faces to suit the normal. For +X the grid starts at (0.5, -0.5, -0.5).
void BuildCube(MeshBuilder& b)
{
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f})
        {
            const Vector3f normal = axes[axis] * sign;
            const Vector3f u = axes[(axis + 1) % 3];
            const Vector3f v = axes[(axis + 2) % 3];
            b.Grid(normal * 0.5f - u * 0.5f - v * 0.5f, u, v, normal, 1);
        }
}

void BuildPlane(MeshBuilder& b)
{
    b.Grid(Vector3f(-5.0f, 0.0f, -5.0f), Vector3f(10.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 10.0f),
           Vector3f(0.0f, 1.0f, 0.0f), 10);
}

void BuildQuad(MeshBuilder& b)
{
    b.Grid(Vector3f(-0.5f, -0.5f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f),
           Vector3f(0.0f, 0.0f, -1.0f), 1);
}
} // namespace

int PrimitiveTypeFromName(std::string_view name)
{
    for (int type = 0; type < kPrimitiveTypeCount; ++type)
        if (name == kPrimitives[type].name)
            return type;
    return -1;
}

const char* PrimitiveTypeName(int type)
{
    return type >= 0 && type < kPrimitiveTypeCount ? kPrimitives[type].name : "";
}

const char* PrimitiveMeshResourceName(int type)
{
    return type >= 0 && type < kPrimitiveTypeCount ? kPrimitives[type].meshResource : "";
}

bool BuildPrimitiveMesh(Mesh& mesh, int type)
{
    MeshBuilder b;
    switch (type)
    {
    case kPrimitiveSphere: BuildSphere(b); break;
    case kPrimitiveCapsule: BuildCapsule(b); break;
    case kPrimitiveCylinder: BuildCylinder(b); break;
    case kPrimitiveCube: BuildCube(b); break;
    case kPrimitivePlane: BuildPlane(b); break;
    case kPrimitiveQuad: BuildQuad(b); break;
    // An unknown type leaves before the mesh is touched.
    default: return false;
    }
    mesh.Clear(false);
    mesh.SetName(PrimitiveTypeName(type));
    mesh.SetVertices(b.positions.data(), b.positions.size());
    mesh.SetNormals(b.normals.data(), b.normals.size());
    mesh.SetUv(0, b.uvs.data(), b.uvs.size());
    mesh.SetSubMeshCount(1);
    // Indices go in after the vertices they refer to. A failure here returns with the mesh already
    // cleared and its vertices replaced.
    if (!mesh.SetIndices(b.indices.data(), b.indices.size(), 0, kPrimitiveTopologyTriangles, 0))
        return false;
    mesh.RecalculateBounds();
    return true;
}

Kavra::GameObject* CreatePrimitive(int type)
{
    if (type < 0 || type >= kPrimitiveTypeCount)
        return nullptr;
    DynamicArray<int> classIDs(kMemTempAlloc);
    classIDs.push_back(MeshFilter::GetClassIDStatic());
    // Colliders come with the physics module; without it the shape has none.
    const int collider = ClassIDFromName(kPrimitives[type].collider);
    if (collider >= 0)
        classIDs.push_back(collider);
    classIDs.push_back(MeshRenderer::GetClassIDStatic());
    Kavra::GameObject* go = CreateGameObjectWithComponents(kPrimitives[type].name, true, 0, classIDs);
    if (go == nullptr)
        return nullptr;
    // The object is returned even when no filter is found to hold the mesh.
    if (auto* filter = static_cast<MeshFilter*>(go->QueryComponent(MeshFilter::GetClassIDStatic())))
        filter->SetSharedMesh(GetBuiltinResource<Mesh>(kPrimitives[type].meshResource));
    return go;
}
