/*
 * Checks how canvases are listed, nested, batched and masked, using real game objects built for
 * each test. The fixture's helpers add a canvas or a canvas renderer by component name, and the
 * objects member destroys what they made when the test ends. The batching tests call UpdateBatches
 * and then compare element records and depths with values that follow from the order in which the
 * objects were created. The canvas manager is reached through a global accessor, so list positions
 * are compared with each other or with the list's size, not with fixed numbers.
 */
#include <gtest/gtest.h>

#include "Runtime/canvas/Canvas.h"
#include "Runtime/canvas/CanvasManager.h"
#include "Runtime/canvas/CanvasRenderer.h"
#include "Runtime/canvas/CanvasGroup.h"
#include "Runtime/canvas/tests/CanvasTestSupport.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"

namespace
{
class CanvasTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureCanvasTestClasses(); }
    CanvasTestObjects objects;

    // The canvas is attached first and its mode and order are set afterwards, so both setters run
    // on a canvas that already belongs to an object, and under a parent if one was given.
    UI::Canvas* MakeCanvas(const char* name, Transform* parent = nullptr, int mode = UI::kScreenSpaceOverlay,
                           SInt16 order = 0)
    {
        Kavra::GameObject* go = objects.Make(name, parent, "Canvas");
        auto* canvas = go->QueryComponent<UI::Canvas>();
        canvas->SetRenderMode(mode);
        canvas->SetSortingOrder(order);
        return canvas;
    }
    UI::CanvasRenderer* MakeRenderer(const char* name, Transform* parent)
    {
        return objects.Make(name, parent, "CanvasRenderer")->QueryComponent<UI::CanvasRenderer>();
    }
    static Transform* T(Kavra::Component* c) { return c->GetGameObject().GetTransformPtr(); }
    // For a canvas that is not in the list the manager returns the list's size, which is what
    // Listed tests for. An index below the size therefore means the canvas is registered.
    static int Index(UI::Canvas* c) { return GetCanvasManager().GetCanvasIndex(*c); }
    static bool Listed(UI::Canvas* c) { return Index(c) < int(GetCanvasManager().GetCanvases().size()); }
};
} // namespace

TEST_F(CanvasTest, OverlayCanvasesAreListedBySortingOrder)
{
    // The world canvas has the greatest order, 10, and is made first. It is there so that the last
    // part of the test can show an overlay being placed ahead of a canvas of another mode.
    UI::Canvas* world = MakeCanvas("world", nullptr, UI::kWorldSpace, 10);
    UI::Canvas* first = MakeCanvas("first", nullptr, UI::kScreenSpaceOverlay, 5);
    UI::Canvas* second = MakeCanvas("second", nullptr, UI::kScreenSpaceOverlay, 2);
    EXPECT_LT(Index(second), Index(first));
    // Added again: an overlay goes before the first canvas of a greater
    // order, whatever its mode.
    second->SetEnabled(false);
    EXPECT_FALSE(Listed(second));
    // Pins down the "not found" value that Listed relies on: the size of the list, not -1.
    EXPECT_EQ(Index(second), int(GetCanvasManager().GetCanvases().size()));
    second->SetEnabled(true);
    EXPECT_LT(Index(second), Index(first));
    UI::Canvas* third = MakeCanvas("third", nullptr, UI::kWorldSpace, 0);
    // Mode and order are changed while the canvas is out of the list, so its place is decided only
    // when it is enabled again. With order 3 it must come before both first (5) and world (10).
    third->SetEnabled(false);
    third->SetRenderMode(UI::kScreenSpaceOverlay);
    third->SetSortingOrder(3);
    third->SetEnabled(true);
    EXPECT_LT(Index(third), Index(world));
    EXPECT_LT(Index(third), Index(first));
}

TEST_F(CanvasTest, NestedCanvasesLiveInTheirParentUnlessTheyOverrideSorting)
{
    UI::Canvas* root = MakeCanvas("root");
    UI::Canvas* nested = MakeCanvas("nested", T(root));
    // A canvas lives either in the manager's list or in its parent's nested list. Taking the
    // nested one in also marks the root's element list dirty, as the root needs a placeholder for
    // it.
    EXPECT_FALSE(Listed(nested));
    EXPECT_EQ(nested->GetParentCanvas(), root);
    ASSERT_EQ(root->GetNestedCanvases().size(), 1u);
    EXPECT_TRUE(root->GetElementList().listDirty);

    // Render mode and scale factor belong to the root.
    nested->SetScaleFactor(0);
    EXPECT_FLOAT_EQ(root->GetScaleFactor(), 0.0001f);
    EXPECT_FLOAT_EQ(nested->GetScaleFactor(), 0.0001f);

    // Overriding sorting moves it to the registry and back; a root ignores it.
    nested->SetOverrideSorting(true);
    EXPECT_TRUE(Listed(nested));
    EXPECT_TRUE(root->GetNestedCanvases().empty());
    nested->SetOverrideSorting(false);
    EXPECT_FALSE(Listed(nested));
    root->SetOverrideSorting(true);
    EXPECT_FALSE(root->GetOverrideSorting());

    // Disabling the parent canvas: the nested one becomes a root.
    root->SetEnabled(false);
    EXPECT_EQ(nested->GetParentCanvas(), nullptr);
    EXPECT_TRUE(Listed(nested));
    root->SetEnabled(true);
    EXPECT_EQ(nested->GetParentCanvas(), root);
    EXPECT_FALSE(Listed(nested));
}

TEST_F(CanvasTest, MaskPopFollowsTheMaskDescendants)
{
    UI::Canvas* canvas = MakeCanvas("canvas");
    UI::CanvasRenderer* mask = MakeRenderer("mask", T(canvas));
    UI::CanvasRenderer* child1 = MakeRenderer("child1", T(mask));
    UI::CanvasRenderer* child2 = MakeRenderer("child2", T(mask));
    UI::CanvasRenderer* sibling = MakeRenderer("sibling", T(canvas));
    mask->SetIsMask(true);
    canvas->UpdateBatches();
    const CanvasElementList& list = canvas->GetElementList();
    // Four renderers give five records, because the mask adds a pop record after its last
    // descendant. The depths run mask 0, child1 1, child2 2, pop 3, so sibling gets 4 and not 3.
    ASSERT_EQ(list.records.size(), 5u);
    EXPECT_EQ(mask->GetRelativeDepth(), 0);
    EXPECT_EQ(child1->GetRelativeDepth(), 1);
    EXPECT_EQ(child2->GetRelativeDepth(), 2);
    EXPECT_EQ(sibling->GetRelativeDepth(), 4);
    const int kinds[] = {kCanvasElementMask, kCanvasElementNormal, kCanvasElementNormal, kCanvasElementMaskPop,
                         kCanvasElementNormal};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.records[size_t(i)].kind, kinds[i]) << i;
    EXPECT_EQ(list.records[3].order, 0) << "the mask pop sorts with its mask";
    EXPECT_EQ(sibling->GetAbsoluteDepth(), 4);
}

TEST_F(CanvasTest, NestedCanvasIsDrawnAtItsPlaceholder)
{
    UI::Canvas* root = MakeCanvas("root");
    UI::CanvasRenderer* before = MakeRenderer("before", T(root));
    UI::Canvas* nested = MakeCanvas("nested", T(root));
    UI::CanvasRenderer* inner = MakeRenderer("inner", T(nested));
    UI::CanvasRenderer* after = MakeRenderer("after", T(root));
    // The root is updated before the nested canvas, so its placeholder record already exists when
    // the nested canvas works out its own depths.
    root->UpdateBatches();
    nested->UpdateBatches();
    const CanvasElementList& list = root->GetElementList();
    // The three records are before, the placeholder and after; inner belongs to the nested
    // canvas's own list and is not among them.
    ASSERT_EQ(list.records.size(), 3u);
    EXPECT_EQ(list.records[1].nestedCanvas, 1);
    EXPECT_EQ(nested->GetNestingOrder(), 0.0f);
    EXPECT_EQ(before->GetAbsoluteDepth(), 0);
    // inner is the first element of its own canvas, so its relative depth is 0, but one element of
    // the root is drawn ahead of it, so its absolute depth is 1. after then follows with 2.
    EXPECT_EQ(inner->GetAbsoluteDepth(), 1);
    EXPECT_EQ(after->GetAbsoluteDepth(), 2);
    EXPECT_EQ(inner->GetRelativeDepth(), 0);
    EXPECT_EQ(inner->GetCanvas(), nested);
    // The nested canvas is a submesh of its own in the root's batch.
    const CanvasBatch& batch = root->GetBatches()[0];
    EXPECT_EQ(batch.GetSubMeshCount(), 1) << "the renderers have no vertices: only the placeholder draws";
    EXPECT_EQ(batch.nestedCanvasFlags[0], 1);
}

TEST_F(CanvasTest, RendererStateReachesItsRecordOnSync)
{
    UI::Canvas* canvas = MakeCanvas("canvas");
    UI::CanvasRenderer* renderer = MakeRenderer("image", T(canvas));
    canvas->UpdateBatches();
    UIVertex quad[6];
    // The x values run from 0 to 5 and the y values alternate between 0 and 1, which gives the 5 x
    // 1 canvas rect expected further down.
    for (int i = 0; i < 6; ++i)
        quad[i].position = Vector3f(float(i), float(i % 2), 0);
    renderer->SetVertices(quad, 6);
    renderer->SetColor(ColorRGBAf(1, 0, 0, 0.5f));
    renderer->SetVertices(quad, -3); // refused count: no vertices
    EXPECT_EQ(renderer->GetVertexCount(), 0);
    // The refused call left the renderer empty, so the vertices are set again before the sync is
    // tested.
    renderer->SetVertices(quad, 6);
    EXPECT_NE(renderer->GetDirtyBits(), 0);
    canvas->UpdateBatches();
    EXPECT_EQ(renderer->GetDirtyBits(), 0);
    const CanvasElementRecord& record = canvas->GetElementList().records[0];
    EXPECT_EQ(record.vertexCount, 6);
    EXPECT_EQ(record.color.a, 0.5f);
    EXPECT_FLOAT_EQ(record.canvasRect.width, 5.0f);
    EXPECT_FLOAT_EQ(record.canvasRect.height, 1.0f);
    // A group above it: the record's inherited alpha follows its changes.
    auto* group = AddComponent<UI::CanvasGroup>(renderer->GetGameObject());
    group->SetAlpha(0.25f);
    canvas->UpdateBatches();
    EXPECT_FLOAT_EQ(canvas->GetElementList().records[0].inheritedAlpha, 0.25f);
    // Destroying the renderer unlinks it; the canvas recollects.
    DestroyObjectImmediate(&renderer->GetGameObject(), true);
    EXPECT_TRUE(canvas->GetElementList().listDirty);
    canvas->UpdateBatches();
    EXPECT_TRUE(canvas->GetElementList().records.empty());
}

TEST_F(CanvasTest, MaskCopiesWriteAndClearTheStencil)
{
    // The shader defaults differ from the expected values below, apart from the mask copy's
    // _ColorMask of 15. A copy that merely kept the material's own values would therefore fail.
    Kavra::Material* material = objects.Keep(Kavra::Material::CreateWithShaderText(
        "Shader \"Test/Stencil\" { Properties { _Stencil (\"s\", Float) = 1 _StencilOp (\"o\", Float) = 0 "
        "_StencilReadMask (\"r\", Float) = 255 _StencilWriteMask (\"w\", Float) = 255 "
        "_ColorMask (\"c\", Float) = 15 } SubShader { Pass { } } }",
        0));
    ASSERT_NE(material, nullptr);
    UI::CanvasRenderer* renderer = MakeRenderer("mask", nullptr);
    renderer->SetMaterial(material, nullptr);
    renderer->SetIsMask(true);
    // A null result stays null through the cast, so the assertions below catch an ID with no
    // object behind it.
    auto copy = [](int id) { return static_cast<Kavra::Material*>(FindObjectByInstanceID(id)); };
    Kavra::Material* mask = copy(renderer->GetMaskMaterialID());
    Kavra::Material* unmask = copy(renderer->GetUnmaskMaterialID());
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(unmask, nullptr);
    struct Expected
    {
        const char* name;
        float mask, unmask;
    } table[] = {{"_StencilOp", 2, 1},
                 {"_StencilReadMask", 1, 3},
                 {"_StencilWriteMask", 2, 2},
                 {"_Stencil", 3, 3},
                 {"_ColorMask", 15, 0}};
    for (const Expected& e : table)
    {
        EXPECT_EQ(mask->GetFloat(FastPropertyName(e.name)), e.mask) << e.name;
        EXPECT_EQ(unmask->GetFloat(FastPropertyName(e.name)), e.unmask) << e.name;
    }
    // The ID is saved first, because switching the mask off resets the renderer's IDs to 0 and the
    // destroyed copy could no longer be looked up.
    const int maskID = renderer->GetMaskMaterialID();
    renderer->SetIsMask(false);
    EXPECT_EQ(renderer->GetMaskMaterialID(), 0);
    EXPECT_EQ(renderer->GetUnmaskMaterialID(), 0);
    EXPECT_EQ(FindObjectByInstanceID(maskID), nullptr);
}

TEST_F(CanvasTest, RecordsNeverKeepAFreedVertexArray)
{
    UI::Canvas* canvas = MakeCanvas("canvas");
    UI::CanvasRenderer* renderer = MakeRenderer("image", T(canvas));
    UIVertex quad[8];
    renderer->SetVertices(quad, 4);
    canvas->UpdateBatches();
    // Inactive: its sync waits, yet the canvas may rebuild meanwhile.
    renderer->GetGameObject().SetActive(false);
    renderer->SetVertices(quad, 8);
    // The reference points into the canvas's record list, so it is read only before the last
    // UpdateBatches, which may rebuild that list.
    const CanvasElementRecord& record = canvas->GetElementList().records[0];
    // No UpdateBatches has run since SetVertices, so the new count of 8 must have been written to
    // the record directly. The old array of 4 may be gone by now.
    EXPECT_EQ(record.vertexCount, 8);
    renderer->Clear();
    EXPECT_EQ(record.vertices, nullptr);
    EXPECT_EQ(record.vertexCount, 0);
    // Must get through an update with the emptied record still in place.
    canvas->UpdateBatches();
}
