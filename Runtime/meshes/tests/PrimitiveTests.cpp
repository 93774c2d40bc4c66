/*
 * Builds each built-in shape into a fresh mesh and compares it with a table of names and half
 * sizes, then walks its vertices and triangles. Bounds, normals, texture coordinates and winding
 * are read back through the mesh's getters, so the test sees what a user of the mesh would see.
 * The last lines cover a type and a name that match no shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/meshes/Primitives.h"
#include "Runtime/meshes/tests/MeshesTestSupport.h"

namespace
{
// The tolerance is absolute and applies to each axis alone. A NaN component fails, because its
// comparison is false.
bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
} // namespace

// Each built-in shape has its size, unit normals, texture coordinates in
// [0, 1], and every triangle facing the way its normals point (clockwise
// front faces), so back-face culling keeps the outside.
TEST(PrimitiveMeshes, ShapesHaveTheirSizeAndFaceOutward)
{
    EnsureMeshTestClasses();
    TestObjects objects;
    const struct
    {
        int type;
        const char* name;
        // Half the size on each axis: 1 in y means a capsule two units tall, and 0 marks a flat
        // shape.
        Vector3f extent;
    } shapes[] = {
        {kPrimitiveSphere, "Sphere", Vector3f(0.5f, 0.5f, 0.5f)},
        {kPrimitiveCapsule, "Capsule", Vector3f(0.5f, 1, 0.5f)},
        {kPrimitiveCylinder, "Cylinder", Vector3f(0.5f, 1, 0.5f)},
        {kPrimitiveCube, "Cube", Vector3f(0.5f, 0.5f, 0.5f)},
        {kPrimitivePlane, "Plane", Vector3f(5, 0, 5)},
        {kPrimitiveQuad, "Quad", Vector3f(0.5f, 0.5f, 0)},
    };
    for (const auto& shape : shapes)
    {
        EXPECT_EQ(PrimitiveTypeFromName(shape.name), shape.type);
        Mesh* mesh = objects.NewMesh();
        ASSERT_TRUE(BuildPrimitiveMesh(*mesh, shape.type)) << shape.name;
        EXPECT_STREQ(mesh->GetName(), shape.name);
        EXPECT_TRUE(Near(mesh->GetBounds().GetCenter(), Vector3f::zero)) << shape.name;
        EXPECT_TRUE(Near(mesh->GetBounds().GetExtent(), shape.extent)) << shape.name;

        const UInt32 count = mesh->GetVertexCount();
        DynamicArray<Vector3f> positions, normals;
        DynamicArray<Vector2f> uvs;
        mesh->GetVertices(positions);
        mesh->GetNormals(normals);
        mesh->GetUv(0, uvs);
        // These must stop the test, since the loops below index normals and uvs by position
        // number.
        ASSERT_EQ(positions.size(), count);
        ASSERT_EQ(normals.size(), count);
        ASSERT_EQ(uvs.size(), count);
        for (UInt32 i = 0; i < count; ++i)
        {
            EXPECT_NEAR(Magnitude(normals[i]), 1.0f, 1e-4f) << shape.name << " vertex " << i;
            EXPECT_TRUE(uvs[i].x >= 0 && uvs[i].x <= 1 && uvs[i].y >= 0 && uvs[i].y <= 1) << shape.name;
        }
        DynamicArray<UInt32> triangles;
        mesh->GetTriangles(triangles);
        ASSERT_GT(triangles.size(), 0u) << shape.name;
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const Vector3f& a = positions[triangles[t]];
            // With a = (0,0,0), b = (0,1,0) and c = (1,0,0) the product is (0,0,-1), so the normal
            // must lean towards -z. A triangle without area gives 0 and fails too.
            const Vector3f face = Cross(positions[triangles[t + 1]] - a, positions[triangles[t + 2]] - a);
            EXPECT_GT(Dot(face, normals[triangles[t]]), 0.0f) << shape.name << " triangle " << t / 3;
        }
    }
    Mesh* mesh = objects.NewMesh();
    EXPECT_FALSE(BuildPrimitiveMesh(*mesh, kPrimitiveTypeCount));
    EXPECT_EQ(PrimitiveTypeFromName("Torus"), -1);
}
