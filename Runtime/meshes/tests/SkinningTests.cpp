/*
 * Runs the CPU skinning and blend shape code on meshes small enough to work out by hand. The bar
 * tests go through a renderer: it fills a SkinJob, DeformSkinnedMesh carries the job out, and the
 * result is read from the renderer's CPU copy. The shape tests fill the job themselves and need no
 * renderer or bones. The remaining tests cover what the renderer adds: the quality setting, shape
 * weights, baking, and the visible list whose update skins into a vertex buffer held in memory.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/meshes/MeshSkinning.h"
#include "Runtime/meshes/tests/SkinningTestSupport.h"

namespace
{
// Serves as the view of the renderer's CPU copy and as the source and destination format of the
// shape jobs, which take their stride and offsets from it.
struct SkinVertex
{
    Vector3f position, normal;
    Vector4f tangent;
};

// Slots not given name bone 0 with weight 0, so they add nothing to the blend.
BoneInfluence Influence(int b0, float w0, int b1 = 0, float w1 = 0, int b2 = 0, float w2 = 0, int b3 = 0, float w3 = 0)
{
    BoneInfluence i;
    i.boneIndex[0] = b0, i.weight[0] = w0;
    i.boneIndex[1] = b1, i.weight[1] = w1;
    i.boneIndex[2] = b2, i.weight[2] = w2;
    i.boneIndex[3] = b3, i.weight[3] = w3;
    return i;
}

void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

class SkinningTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureMeshTestClasses(); }
};
} // namespace

// The bar's bone 1 turned 90 degrees about z: the tip (2, 0, 0) goes to
// (1, 1, 0) under bone 1 alone; blended influences mix the matrices.
TEST_F(SkinningTest, BentBarByInfluenceCount)
{
    // Declared before the objects so that it is destroyed after them: they go while the test
    // device is still installed.
    ScopedSkinningDevice device;
    TestObjects objects;
    struct Case
    {
        int quality;
        BoneInfluence tip;
        Vector3f position, normal;
    };
    // Bone 0 leaves the tip at (2, 0, 0) and bone 1 takes it to (1, 1, 0). The second row blends
    // 0.25 * (2, 0, 0) + 0.75 * (1, 1, 0) = (1.25, 0.75, 0). The third names each bone twice, 0.5
    // in total, which gives (1.5, 0.5, 0). Normals mix (0, 1, 0) and (-1, 0, 0) the same way and
    // are not brought back to length 1.
    const Case cases[] = {
        {1, Influence(1, 1), Vector3f(1, 1, 0), Vector3f(-1, 0, 0)},
        {2, Influence(0, 0.25f, 1, 0.75f), Vector3f(1.25f, 0.75f, 0), Vector3f(-0.75f, 0.25f, 0)},
        {4, Influence(0, 0.25f, 1, 0.25f, 1, 0.25f, 0, 0.25f), Vector3f(1.5f, 0.5f, 0), Vector3f(-0.5f, 0.5f, 0)},
    };
    for (const Case& c : cases)
    {
        const BoneInfluence influences[3] = {Influence(0, 1), Influence(1, 1), c.tip};
        SkinnedBar bar(objects, influences);
        bar.Bend();
        bar.renderer->SetQuality(c.quality);
        SkinJob job;
        job.Clear();
        ASSERT_TRUE(bar.renderer->PrepareSkin(0, kSkinCPUOnly | kSkinKeepCPUCopy, job));
        EXPECT_EQ(job.influenceCount, c.quality);
        DeformSkinnedMesh(job);
        job.ReleaseScratch();
        const DynamicArray<UInt8>& copy = bar.renderer->GetCPUVertexCopy();
        // The cast below holds only if the copy is exactly three vertices of this layout.
        ASSERT_EQ(copy.size(), 3 * sizeof(SkinVertex));
        const SkinVertex* v = reinterpret_cast<const SkinVertex*>(copy.data());
        ExpectNear(v[0].position, Vector3f(0, 0, 0), "root");
        // The joint is bone 1's pivot: the bind pose moves it to the origin, the turn leaves it
        // there, and the bone's position puts it back at x = 1.
        ExpectNear(v[1].position, Vector3f(1, 0, 0), "joint");
        ExpectNear(v[2].position, c.position, "tip");
        ExpectNear(v[2].normal, c.normal, "tip normal");
        // The tangent starts as the normal turned by -90 degrees about z and stays so under any
        // mix of these bones: normal (-0.75, 0.25, 0) goes with tangent (0.25, 0.75, 0).
        ExpectNear(Vector3f(v[2].tangent.x, v[2].tangent.y, v[2].tangent.z), Vector3f(c.normal.y, -c.normal.x, 0),
                   "tip tangent");
        // The bar gives this vertex w = -1, and skinning has to carry the sign through unchanged.
        EXPECT_EQ(v[2].tangent.w, -1.0f);
    }
}

// Bones per vertex outside {0, 1, 2, 4} read as 0: the quality level decides.
TEST_F(SkinningTest, QualityOutsideTheSetReadsAsTheLevels)
{
    TestObjects objects;
    const BoneInfluence influences[3] = {Influence(0, 1), Influence(1, 1), Influence(1, 1)};
    SkinnedBar bar(objects, influences);
    bar.renderer->SetQuality(0);
    // Read rather than written as a number, because it depends on the active quality level.
    const int level = bar.renderer->GetBonesPerVertex();
    // 3 lies inside the range 1 to 4 but is not an accepted count, so a plain range clamp would
    // fail here.
    for (int q : {3, -1, 5, 100})
    {
        bar.renderer->SetQuality(q);
        EXPECT_EQ(bar.renderer->GetBonesPerVertex(), level) << q;
    }
    bar.renderer->SetQuality(2);
    EXPECT_EQ(bar.renderer->GetBonesPerVertex(), 2);
}

namespace
{
// One vertex at the origin with a two-frame channel (full weights 50 and
// 100, deltas +x and +y) and a one-frame channel (full weight 100, +z).
struct ShapeFixture
{
    BlendShapeData data;
    SkinVertex vertex{Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector4f(1, 0, 0, 1)};
    SkinVertex out;
    float weights[2] = {0, 0};

    ShapeFixture()
    {
        // The normal delta is filled in for all three shapes, including the one whose hasNormals
        // is false, so that flag alone decides whether it is used.
        auto delta = [](const Vector3f& d) {
            BlendShapeVertex v;
            v.vertex = d;
            v.normal = d;
            v.index = 0;
            return v;
        };
        data.vertices.push_back(delta(Vector3f(1, 0, 0)));
        data.vertices.push_back(delta(Vector3f(0, 1, 0)));
        data.vertices.push_back(delta(Vector3f(0, 0, 1)));
        for (UInt32 i = 0; i < 3; ++i)
        {
            MeshBlendShape shape;
            shape.firstVertex = i;
            shape.vertexCount = 1;
            shape.hasNormals = i != 2;
            data.shapes.push_back(shape);
        }
        MeshBlendShapeChannel two, one;
        // frameIndex points into both the shapes and the full weights, which run in parallel: the
        // first channel owns entries 0 and 1, the second owns entry 2.
        two.frameIndex = 0, two.frameCount = 2;
        one.frameIndex = 2, one.frameCount = 1;
        data.channels.push_back(two);
        data.channels.push_back(one);
        for (float f : {50.0f, 100.0f, 100.0f})
            data.fullWeights.push_back(f);
    }

    // Deforms the single vertex with one weight per channel. The job holds pointers to the
    // fixture's members, so the fixture must outlive the call; the source vertex is not the
    // destination, so each run starts from the same rest state.
    SkinVertex Run(float w0, float w1)
    {
        weights[0] = w0, weights[1] = w1;
        SkinJob job;
        job.Clear();
        job.sourceVertices = &vertex;
        job.destVertices = &out;
        job.sourceStride = job.destStride = sizeof(SkinVertex);
        job.normalOffset = offsetof(SkinVertex, normal);
        job.tangentOffset = offsetof(SkinVertex, tangent);
        job.hasNormals = job.hasTangents = true;
        job.vertexCount = 1;
        job.shapeWeights = weights;
        // Counts channels, not frames: two weights drive three shapes.
        job.activeShapeCount = 2;
        job.shapeData = &data;
        DeformSkinnedMesh(job);
        return out;
    }
};
} // namespace

TEST_F(SkinningTest, BlendShapeFrames)
{
    ShapeFixture f;
    struct Case
    {
        float w0, w1;
        Vector3f position;
        const char* what;
    };
    // At 75 the weight is (75 - 50) / (100 - 50) = 0.5 of the way from the first frame to the
    // second, so each delta counts half. At 25 only the first frame acts, scaled by 25 / 50 = 0.5.
    const Case cases[] = {
        {75, 0, Vector3f(0.5f, 0.5f, 0), "between the frames: each at 0.5"},
        {25, 0, Vector3f(0.5f, 0, 0), "below the first frame: scaled first frame"},
        {100, 0, Vector3f(0, 1, 0), "at the last frame"},
        {150, 0, Vector3f(0, 1, 0), "beyond the last frame: the last, clamped to 1"},
        {0.0001f, 0.0001f, Vector3f(0, 0, 0), "weights at the threshold do nothing"},
        {0, 150, Vector3f(0, 0, 1), "one frame clamped to 1"},
        {0, 50, Vector3f(0, 0, 0.5f), "one frame scaled"},
    };
    for (const Case& c : cases)
    {
        const SkinVertex v = f.Run(c.w0, c.w1);
        ExpectNear(v.position, c.position, c.what);
    }
    // The +z shape has no normal deltas: normals move only with the others.
    const SkinVertex v = f.Run(0, 100);
    // Had the shape's normal delta been applied, the normal would have gained a z part.
    ExpectNear(v.normal, Vector3f(0, 1, 0), "normal untouched");
}

TEST_F(SkinningTest, RendererWeightsAndLoadSizing)
{
    TestObjects objects;
    const BoneInfluence influences[3] = {Influence(0, 1), Influence(1, 1), Influence(1, 1)};
    SkinnedBar bar(objects, influences);
    ShapeFixture f;
    bar.mesh->SetBlendShapeData(f.data);
    // The constructor set this mesh before it had any shapes, so it is set again now that they
    // exist.
    bar.renderer->SetMesh(bar.mesh);
    // Two channels, although the data holds three frames.
    EXPECT_EQ(bar.renderer->GetBlendShapeCount(), 2);
    bar.renderer->FinishLoad(kFinishLoadCreated);
    EXPECT_EQ(bar.renderer->GetBlendShapeWeight(1), 0.0f);
    bar.renderer->SetBlendShapeWeight(1, 40.0f);
    EXPECT_EQ(bar.renderer->GetBlendShapeWeight(1), 40.0f);
    // Reading past the end gives 0, while writing past the end, below, logs an error and leaves
    // the other weights alone.
    EXPECT_EQ(bar.renderer->GetBlendShapeWeight(7), 0.0f);
    {
        LogCapture log;
        bar.renderer->SetBlendShapeWeight(2, 1.0f);
        EXPECT_TRUE(log.Contains("Array index (2) is out of bounds (size=2)"));
    }
    EXPECT_EQ(bar.renderer->GetBlendShapeWeight(1), 40.0f);
}

TEST_F(SkinningTest, BakeMeshUsesTheRenderersOwnTransform)
{
    TestObjects objects;
    const BoneInfluence influences[3] = {Influence(0, 1), Influence(1, 1), Influence(1, 1)};
    // The offset moves the renderer to x = 5 and its bones to 5 and 6, so the bent tip lies at (6,
    // 1, 0) in the world.
    SkinnedBar bar(objects, influences, Vector3f(5, 0, 0));
    bar.Bend();
    Kavra::GameObject* root = objects.Keep(CreateGameObjectWithHideFlags("root", true, 0, "Transform", nullptr));
    root->GetTransform().SetPosition(Vector3f(100, 0, 0));
    bar.renderer->SetRootBone(PPtr<Transform>(&root->GetTransform()));
    Mesh* baked = objects.NewMesh();
    bar.renderer->BakeMesh(*baked);
    // The bake must leave the renderer's root bone as it was set.
    EXPECT_EQ(bar.renderer->GetRootBone().GetInstanceID(), root->GetTransform().GetInstanceID());
    DynamicArray<Vector3f> positions;
    baked->GetVertices(positions);
    ASSERT_EQ(positions.size(), 3u);
    // Relative to the renderer the tip is (6, 1, 0) - (5, 0, 0) = (1, 1, 0). Relative to the root
    // bone at x = 100 it would be (-94, 1, 0).
    ExpectNear(positions[2], Vector3f(1, 1, 0), "baked tip");
    // The baked vertices are already posed, so the mesh carries no bone weights but keeps its
    // triangle.
    EXPECT_TRUE(baked->GetBoneWeights().empty());
    EXPECT_EQ(baked->GetTotalIndexCount(), 3u);
}

TEST_F(SkinningTest, VisiblePassSkinsIntoTheRenderersBuffer)
{
    ScopedSkinningDevice device;
    TestObjects objects;
    const BoneInfluence influences[3] = {Influence(0, 1), Influence(1, 1), Influence(1, 1)};
    SkinnedBar bar(objects, influences);
    bar.Bend();
    bar.renderer->FinishLoad(kFinishLoadCreated);
    // Loading alone does not enter the renderer in the visible list; becoming visible does.
    EXPECT_FALSE(bar.renderer->IsInVisibleList());
    bar.renderer->RendererBecameVisible();
    EXPECT_TRUE(bar.renderer->IsInVisibleList());
    DynamicArray<SkinnedMeshRenderer*> prepared;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, &prepared);
    ASSERT_EQ(prepared.size(), 1u);
    // The cast relies on the scoped device, which creates its vertex buffers as MemoryVBO.
    MemoryVBO* vbo = static_cast<MemoryVBO*>(bar.renderer->GetSkinBuffer());
    ASSERT_NE(vbo, nullptr);
    // One map and one unmap show that the buffer was written in a single pass and released again.
    EXPECT_EQ(vbo->maps, 1);
    EXPECT_EQ(vbo->unmaps, 1);
    ExpectNear(vbo->Position(2), Vector3f(1, 1, 0), "tip in the buffer");
    bar.renderer->RendererBecameInvisible();
    EXPECT_FALSE(bar.renderer->IsInVisibleList());

    // Bone influences past the bind poses are refused.
    BoneInfluence bad[3] = {Influence(0, 1), Influence(1, 1), Influence(2, 1)};
    // Two bind poses allow bone indices 0 and 1, so index 2 is one too many. The mismatch is
    // reported when the skin is prepared, which then returns false.
    bar.mesh->SetBoneWeights(bad, 3);
    SkinJob job;
    job.Clear();
    LogCapture log;
    EXPECT_FALSE(bar.renderer->PrepareSkin(0, 0, job));
    EXPECT_TRUE(log.Contains("Bone influences do not match bones."));
}
