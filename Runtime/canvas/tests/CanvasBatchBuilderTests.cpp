/*
 * Checks how canvas element records are tested for overlap, sorted by depth and key, and packed
 * into batched meshes. An Element owns its vertices and a record that points at them. The
 * fixture's Build copies the records out and runs CanvasBatchBuilder over them, and the tests then
 * read meshes, submeshes and materials from the batches map. That map lasts for a whole test, so a
 * second Build works on top of what the first one left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/canvas/CanvasBatchBuilder.h"
#include "Runtime/canvas/tests/CanvasTestSupport.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/shaders/SavedPropertySheet.h"

namespace
{
// A record of quads covering the rect, drawn with the material.
struct Element
{
    // The record borrows this buffer: the element must outlive the build, and the vector must not
    // be resized after construction.
    std::vector<UIVertex> vertices;
    CanvasElementRecord record;

    Element(int material, int texture, const Rectf& rect, int vertexCount, int order)
    {
        vertices.resize(size_t(vertexCount));
        // The two low bits of i pick the corner: 0 is (x, y), 1 is right, 2 is up and 3 is both.
        // The pattern repeats every four vertices, so each whole quad spans the full rectangle.
        for (int i = 0; i < vertexCount; ++i)
            vertices[size_t(i)].position =
                Vector3f(rect.x + ((i & 1) ? rect.width : 0), rect.y + ((i & 2) ? rect.height : 0), 0);
        record.materialID = material;
        record.textureID = texture;
        record.order = order;
        record.matrix.SetIdentity();
        record.canvasRect = rect;
        record.vertices = vertices.data();
        record.vertexCount = vertexCount;
    }
};

std::vector<CanvasElementRecord> Records(const std::vector<Element>& elements)
{
    std::vector<CanvasElementRecord> records;
    for (const Element& e : elements)
        records.push_back(e.record);
    return records;
}

class CanvasBatchBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureCanvasTestClasses(); }
    void TearDown() override { ClearCanvasBatches(batches); }
    void Build(const std::vector<Element>& elements, float alpha = 1.0f)
    {
        // The copies live until BuildBatches returns, while the vertices they point at still
        // belong to the elements.
        const std::vector<CanvasElementRecord> records = Records(elements);
        CanvasBatchBuilder::BuildBatches(records.data(), int(records.size()), alpha, batches);
    }
    CanvasBatchMap batches;
};
} // namespace

TEST(CanvasRects, TouchingEdgesOverlap)
{
    // The two misses leave a gap of 0.01: one rectangle starts at 10.01, the other ends at -5 +
    // 4.99 = -0.01. Each pair is tested both ways round, since the answer must not depend on the
    // argument order.
    const Rectf a(0, 0, 10, 10);
    struct Case
    {
        Rectf b;
        bool overlaps;
    } cases[] = {
        {Rectf(10, 0, 5, 5), true}, // touching on the right
        {Rectf(0, 10, 5, 5), true}, // touching on the top
        {Rectf(10.01f, 0, 5, 5), false}, {Rectf(-5, -5, 4.99f, 20), false}, {Rectf(2, 2, 2, 2), true}, // inside
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CanvasRectsOverlap(a, c.b), c.overlaps) << c.b.x << "," << c.b.y;
        EXPECT_EQ(CanvasRectsOverlap(c.b, a), c.overlaps);
    }
}

TEST(CanvasSort, DepthsFollowOverlapsAndKeysOrderTheRest)
{
    EnsureCanvasTestClasses();
    // Overlapping with the same material and texture: one depth, so they
    // merge; a different texture on top gets the next depth; apart from
    // them, depth 0 sorts by material then texture, not by hierarchy order.
    std::vector<Element> elements;
    elements.emplace_back(5, 1, Rectf(0, 0, 10, 10), 4, 0);
    elements.emplace_back(5, 1, Rectf(5, 5, 10, 10), 4, 1);
    elements.emplace_back(5, 2, Rectf(5, 5, 10, 10), 4, 2);
    elements.emplace_back(3, 9, Rectf(100, 100, 10, 10), 4, 3);
    elements.emplace_back(0, 1, Rectf(0, 0, 10, 10), 4, 4); // no material: not drawn
    elements.emplace_back(5, 1, Rectf(0, 0, 10, 10), 0, 5); // no vertices: not drawn
    const std::vector<CanvasElementRecord> records = Records(elements);
    std::vector<CanvasElementRecord> sorted(records.size());
    ASSERT_EQ(SortCanvasElements(records.data(), int(records.size()), sorted.data()), 4);
    // At depth 0 material 3 sorts before material 5, so the element with order 3 comes first.
    // Orders 0 and 1 have equal keys and keep their hierarchy order. Order 2 overlaps them with
    // another texture and comes last, at depth 1.
    EXPECT_EQ(sorted[0].order, 3);
    EXPECT_EQ(sorted[1].order, 0);
    EXPECT_EQ(sorted[2].order, 1);
    EXPECT_EQ(sorted[3].order, 2);
}

TEST_F(CanvasBatchBuilderTest, RunsArePackedIntoBatchesBelowTheVertexLimit)
{
    // Different materials keep the two elements in separate runs. 40000 + 30000 = 70000 vertices
    // do not fit under the limit of 65535, so the second run moves to another batch; 30000 + 30000
    // = 60000 share one mesh.
    struct Case
    {
        int first, second;
        size_t batchesWithMesh;
        int verticesInBatch0;
    } cases[] = {{40000, 30000, 2, 40000}, {30000, 30000, 1, 60000}};
    // The batches are not cleared between the cases, so the second one also checks that a batch no
    // longer needed loses its mesh.
    for (const Case& c : cases)
    {
        std::vector<Element> elements;
        elements.emplace_back(5, 1, Rectf(0, 0, 10, 10), c.first, 0);
        elements.emplace_back(6, 1, Rectf(0, 0, 10, 10), c.second, 1);
        Build(elements);
        size_t withMesh = 0;
        for (auto& [number, batch] : batches)
            withMesh += batch.mesh != nullptr;
        EXPECT_EQ(withMesh, c.batchesWithMesh);
        // An assertion rather than an expectation, because the next lines dereference the mesh.
        ASSERT_NE(batches[0].mesh, nullptr);
        EXPECT_EQ(int(batches[0].mesh->GetVertexCount()), c.verticesInBatch0);
        EXPECT_EQ(batches[0].materialIDs[0], 5);
        EXPECT_EQ(batches[0].mesh->GetName(), std::string("BatchedMesh"));
    }
    // A later rebuild with nothing leaves batch 0 with an empty mesh and
    // higher batches with none.
    Build({});
    ASSERT_NE(batches[0].mesh, nullptr);
    EXPECT_EQ(batches[0].mesh->GetSubMeshCount(), 0u);
    EXPECT_EQ(batches[0].GetSubMeshCount(), 0);
    EXPECT_EQ(batches[1].mesh, nullptr);
}

TEST_F(CanvasBatchBuilderTest, PartialQuadsAreCutAndIndicesNumberQuadsAcrossSubmeshes)
{
    std::vector<Element> elements;
    elements.emplace_back(5, 1, Rectf(0, 0, 10, 10), 6, 0); // one whole quad and two stray vertices
    elements.emplace_back(6, 1, Rectf(50, 0, 10, 10), 4, 1);
    Build(elements);
    Mesh& mesh = *batches[0].mesh;
    // The six vertices are cut to the four of one whole quad, and the second element adds four
    // more.
    EXPECT_EQ(mesh.GetVertexCount(), 8u);
    ASSERT_EQ(mesh.GetSubMeshCount(), 2u);
    DynamicArray<UInt32> indices(kMemTempAlloc);
    mesh.GetIndices(indices, 1);
    // The second submesh begins at vertex 4, after the kept quad and not after the six supplied
    // vertices. Its quad is 4 plus the pattern 0, 1, 2, 2, 3, 0.
    const std::vector<UInt32> expected = {4, 5, 6, 6, 7, 4};
    EXPECT_EQ(std::vector<UInt32>(indices.begin(), indices.end()), expected);
    // The second rectangle runs from 50 to 60 in x, so the bounds of its submesh are centred on
    // 55.
    EXPECT_FLOAT_EQ(mesh.GetSubMeshFast(1).localAABB.GetCenter().x, 55.0f);
}

TEST_F(CanvasBatchBuilderTest, NestedCanvasRecordIsASubmeshOfItsOwn)
{
    std::vector<Element> elements;
    elements.emplace_back(5, 1, Rectf(0, 0, 10, 10), 4, 0);
    elements.emplace_back(0, 0, Rectf(0, 0, 10, 10), 0, 1);
    // This mark keeps the record in the output although it has neither material nor vertices. It
    // also separates its neighbours, which share material 5 and texture 1 and would otherwise be
    // one run.
    elements.back().record.nestedCanvas = 1;
    elements.emplace_back(5, 1, Rectf(0, 0, 10, 10), 4, 2);
    Build(elements);
    const CanvasBatch& batch = batches[0];
    ASSERT_EQ(batch.GetSubMeshCount(), 3);
    EXPECT_EQ(std::vector<UInt8>(batch.nestedCanvasFlags.begin(), batch.nestedCanvasFlags.end()),
              (std::vector<UInt8>{0, 1, 0}));
    // The nested canvas takes up a place in the submesh order but contributes no indices to this
    // mesh.
    EXPECT_EQ(batch.mesh->GetSubMeshFast(1).indexCount, 0u);
}

TEST_F(CanvasBatchBuilderTest, ColoursMultiplyInTheActiveColourSpace)
{
    // The canvas alpha scales the vertex alpha alone: 0.5 x 255 + 0.5 gives 128, while the grey of
    // 255 stays. The colour space changes the grey alone, and leaves alpha at 255.
    struct Case
    {
        bool linear;
        float alpha;
        UInt8 grey;
        UInt8 expectedGrey;
        UInt8 expectedAlpha;
    } cases[] = {
        {false, 1.0f, 128, 128, 255},
        {true, 1.0f, 128, 55, 255}, // 0.2158 x 255 + 0.5
        {false, 0.5f, 255, 255, 128},
    };
    for (const Case& c : cases)
    {
        // The query is global state. The cast gives both branches of the conditional a common
        // function pointer type, to which the captureless lambda converts.
        SetActiveColorSpaceQuery(c.linear ? [] { return 1; } : static_cast<int (*)()>(nullptr));
        std::vector<Element> elements;
        elements.emplace_back(5, 0, Rectf(0, 0, 10, 10), 4, 0);
        // Changing the vertices after construction works because the record points at this same
        // buffer and the vector is not resized.
        for (UIVertex& v : elements[0].vertices)
            v.color = ColorRGBA32(c.grey, c.grey, c.grey, 255);
        Build(elements, c.alpha);
        DynamicArray<ColorRGBA32> colors(kMemTempAlloc);
        batches[0].mesh->GetColors32(colors);
        ASSERT_EQ(colors.size(), 4u);
        EXPECT_EQ(colors[0].r, c.expectedGrey) << c.linear;
        EXPECT_EQ(colors[0].a, c.expectedAlpha) << c.alpha;
    }
    // Puts the query back to null, so later tests do not inherit the linear setting.
    SetActiveColorSpaceQuery(nullptr);
}

TEST_F(CanvasBatchBuilderTest, OneRunOverTheLimitIsReportedAndLeftEmpty)
{
    std::vector<Element> elements;
    // 65536 is one more than the limit and a multiple of four, so cutting partial quads cannot
    // bring it under.
    elements.emplace_back(5, 1, Rectf(0, 0, 10, 10), 65536, 0);
    // Has to exist before the build, which is what writes the message.
    LogCapture log;
    Build(elements);
    EXPECT_TRUE(log.Contains("Canvas element contains more than 65535 vertices. This is not supported"));
    // The oversized run is not placed in batch 0. It shows up as a single submesh of batch 1,
    // whose mesh has no vertices.
    EXPECT_EQ(batches[0].GetSubMeshCount(), 0);
    ASSERT_NE(batches[1].mesh, nullptr);
    EXPECT_EQ(batches[1].mesh->GetVertexCount(), 0u);
    EXPECT_EQ(batches[1].GetSubMeshCount(), 1);
}
