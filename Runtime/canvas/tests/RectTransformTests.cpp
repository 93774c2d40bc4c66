/*
 * Checks the layout arithmetic of rect transforms, the notifications a size change sends, the
 * alpha that canvas groups pass down and the screen-space helpers. The layout tests build small
 * hierarchies under a 200 x 100 parent and compare rects and positions with values worked out by
 * hand from anchors, pivot and size delta. The dimension log is shared by the whole process, so
 * the fixture clears it before each test, and tests that read it clear it again after building
 * their objects. The canvas group tests use no fixture, so they register the classes and keep
 * their objects themselves.
 */
#include <gtest/gtest.h>

#include "Runtime/canvas/CanvasGroup.h"
#include "Runtime/canvas/RectTransform.h"
#include "Runtime/canvas/RectTransformUtility.h"
#include "Runtime/canvas/tests/CanvasTestSupport.h"

namespace
{
class RectTransformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCanvasTestClasses();
        DimensionChangeLog().clear();
    }
    CanvasTestObjects objects;

    // A 200 x 100 parent whose rect is (-100, -50, 200, 100).
    UI::RectTransform& Parent()
    {
        // Only the size is set; the centred default pivot puts the lower left corner at minus half
        // of it, (-100, -50).
        UI::RectTransform& parent = CanvasTestObjects::Rect(objects.Make("parent"));
        parent.SetSizeDelta(Vector2f(200, 100));
        return parent;
    }
};

// A failure in here is reported at the line of this helper and not at the caller's, so the values
// in the message are what tells the calls apart.
void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}
} // namespace

TEST_F(RectTransformTest, RectFollowsAnchorsUnderTheParentRect)
{
    UI::RectTransform& parent = Parent();
    ExpectRect(parent.GetRect(), -100, -50, 200, 100);
    UI::RectTransform& child = CanvasTestObjects::Rect(objects.Make("child", &parent));
    // A new rect transform has both anchors at the parent's centre and a size delta of 100 x 100,
    // so half of that lies on each side of the pivot.
    ExpectRect(child.GetRect(), -50, -50, 100, 100);
    EXPECT_EQ(child.GetLocalPosition(), Vector3f(0, 0, 0));

    // Stretched anchors with no size delta: the parent's whole rect.
    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(1, 1));
    child.SetSizeDelta(Vector2f(0, 0));
    // The anchors span the full 200 x 100 and the size delta adds nothing to that span.
    ExpectRect(child.GetRect(), -100, -50, 200, 100);
    EXPECT_EQ(child.GetLocalPosition(), Vector3f(0, 0, 0));

    // Anchored at the lower left corner with the pivot there: the local
    // position is the corner.
    child.SetAnchorMax(Vector2f(0, 0));
    child.SetPivot(Vector2f(0, 0));
    child.SetSizeDelta(Vector2f(10, 20));
    ExpectRect(child.GetRect(), 0, 0, 10, 20);
    EXPECT_EQ(child.GetLocalPosition(), Vector3f(-100, -50, 0));
}

TEST_F(RectTransformTest, PlainTransformParentGivesZeroParentRect)
{
    Kavra::GameObject* plain = objects.Keep(CreateGameObjectWithHideFlags("plain", true, 0, "Transform", nullptr));
    UI::RectTransform& child = CanvasTestObjects::Rect(objects.Make("child", plain->GetTransformPtr()));
    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(1, 1));
    // The anchors now span 0 x 0, so only the default size delta of 100 x 100 is left, although
    // the anchors are stretched.
    ExpectRect(child.GetRect(), -50, -50, 100, 100);
}

TEST_F(RectTransformTest, NearlyEqualValuesChangeNothing)
{
    UI::RectTransform& parent = Parent();
    UI::RectTransform& child = CanvasTestObjects::Rect(objects.Make("child", &parent));
    // Building the hierarchy may have logged changes of its own; only those caused by the anchor
    // setters should count.
    DimensionChangeLog().clear();
    child.SetAnchorMin(Vector2f(0.5f + 0.00007f, 0.5f));
    EXPECT_EQ(child.GetAnchorMin().x, 0.5f);
    EXPECT_TRUE(DimensionChangeLog().empty());
    // A step of 0.00007 is dropped and one of 0.0001 is kept, so the tolerance lies between them.
    // Under the 200 wide parent the kept step narrows the child by 0.02, and that is enough for a
    // notification.
    child.SetAnchorMin(Vector2f(0.5f + 0.0001f, 0.5f));
    EXPECT_NE(child.GetAnchorMin().x, 0.5f);
    EXPECT_EQ(DimensionChangeLog(), std::vector<std::string>{"child"});
}

TEST_F(RectTransformTest, MovingTheLocalPositionMovesTheAnchoredPosition)
{
    UI::RectTransform& parent = Parent();
    UI::RectTransform& child = CanvasTestObjects::Rect(objects.Make("child", &parent));
    // With both anchors and the pivot at the parent's centre, local and anchored position use the
    // same origin, so 5 must come back as 5.
    child.SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(child.GetAnchoredPosition(), Vector2f(5, 0));
    EXPECT_EQ(child.GetLocalPosition(), Vector3f(5, 0, 0));
    // A change the layout made itself is not taken as a move.
    child.OnTransformChanged(kPositionChanged | kPositionSetByLayout);
    EXPECT_EQ(child.GetAnchoredPosition(), Vector2f(5, 0));
}

TEST_F(RectTransformTest, DimensionChangesReachTheDeepestObjectsFirst)
{
    UI::RectTransform& root = Parent();
    UI::RectTransform& a = CanvasTestObjects::Rect(objects.Make("a", &root));
    UI::RectTransform& b = CanvasTestObjects::Rect(objects.Make("b", &a));
    UI::RectTransform& c = CanvasTestObjects::Rect(objects.Make("c", &b));
    CanvasTestObjects::Rect(objects.Make("fixed", &root));
    // Stretching the whole chain makes the width of each one depend on the root, so a single
    // change at the top has to travel through three levels.
    for (UI::RectTransform* t : {&a, &b, &c})
    {
        t->SetAnchorMin(Vector2f(0, 0));
        t->SetAnchorMax(Vector2f(1, 1));
    }
    DimensionChangeLog().clear();
    // The width grows from 200 to 300, so a, b and c grow with it. The log shows children told
    // before their parents, with the changed object itself last.
    root.SetSizeDelta(Vector2f(300, 100));
    // "fixed" keeps its size: it is not told.
    EXPECT_EQ(DimensionChangeLog(), (std::vector<std::string>{"c", "b", "a", "parent"}));
}

TEST_F(RectTransformTest, ReparentingKeepsSizeAndWorldPosition)
{
    UI::RectTransform& parent = Parent();
    UI::RectTransform& other = CanvasTestObjects::Rect(objects.Make("other"));
    other.SetLocalPosition(Vector3f(30, 40, 0));
    UI::RectTransform& child = CanvasTestObjects::Rect(objects.Make("child", &parent));
    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(1, 1));
    // Gives a size of 200 - 20 by 100 - 20, which is 180 x 80 and must survive the move.
    child.SetSizeDelta(Vector2f(-20, -20));
    const Vector3f world = child.GetPosition();
    ASSERT_TRUE(child.SetParent(&other, true));
    // The new parent is 100 x 100, so keeping 180 x 80 under stretched anchors takes a size delta
    // of (80, -20) in place of (-20, -20).
    ExpectRect(child.GetRect(), -90, -40, 180, 80);
    // The position is computed back through the new parent at (30, 40), so a small float error is
    // allowed.
    EXPECT_NEAR(child.GetPosition().x, world.x, 1e-4);
    EXPECT_NEAR(child.GetPosition().y, world.y, 1e-4);
}

TEST(CanvasGroupAlpha, AccumulatesEnabledGroupsUpTheHierarchy)
{
    EnsureCanvasTestClasses();
    struct Case
    {
        bool childIgnoresParents;
        bool childEnabled;
        float startAlpha;
        float expected;
    } cases[] = {
        {false, true, 1.0f, 0.25f}, {true, true, 1.0f, 0.5f}, // the parent group and the start alpha are dropped
        {true, true, 0.8f, 0.5f},   {false, true, 0.8f, 0.2f},
        {true, false, 1.0f, 0.5f}, // a disabled group is skipped, its ignore flag too
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop so that the hierarchy of one case is destroyed before the next
        // one is built.
        CanvasTestObjects objects;
        Kavra::GameObject* parent = objects.Make("parent", nullptr, "CanvasGroup");
        Kavra::GameObject* child = objects.Make("child", parent->GetTransformPtr(), "CanvasGroup");
        Kavra::GameObject* leaf = objects.Make("leaf", child->GetTransformPtr());
        parent->QueryComponent<UI::CanvasGroup>()->SetAlpha(0.5f);
        auto* group = child->QueryComponent<UI::CanvasGroup>();
        group->SetAlpha(0.5f);
        group->SetIgnoreParentGroups(c.childIgnoresParents);
        group->SetEnabled(c.childEnabled);
        // Worked through: 1 * 0.5 * 0.5 = 0.25 with both groups, 0.8 * 0.5 * 0.5 = 0.2 with a
        // start alpha, and 0.5 when the child ignores what is above it.
        EXPECT_FLOAT_EQ(ComputeGroupAlpha(leaf->GetTransformPtr(), nullptr, c.startAlpha), c.expected)
            << c.childIgnoresParents << c.childEnabled << c.startAlpha;
        // The stop transform's own group does not count.
        EXPECT_FLOAT_EQ(ComputeGroupAlpha(leaf->GetTransformPtr(), child->GetTransformPtr(), 1.0f), 1.0f);
    }
}

TEST(CanvasGroupAlpha, ScriptAlphaIsClampedOnlyByTheConsistencyCheck)
{
    EnsureCanvasTestClasses();
    CanvasTestObjects objects;
    auto* group = objects.Make("g", nullptr, "CanvasGroup")->QueryComponent<UI::CanvasGroup>();
    group->SetAlpha(2.0f);
    EXPECT_EQ(group->GetAlpha(), 2.0f);
    group->CheckConsistency();
    EXPECT_EQ(group->GetAlpha(), 1.0f);
}

TEST(RectTransformUtility, QuadDistanceCountsEdgesAsInside)
{
    // The corners go round the quad in order, so neighbouring entries form its edges.
    const Vector3f quad[4] = {Vector3f(0, 0, 0), Vector3f(0, 10, 0), Vector3f(10, 10, 0), Vector3f(10, 0, 0)};
    EXPECT_EQ(PointInQuadDistance(quad, 5, 5), 0.0f);
    EXPECT_EQ(PointInQuadDistance(quad, 0, 5), 0.0f);
    EXPECT_NEAR(PointInQuadDistance(quad, 10.001f, 5), 0.001f, 1e-5);
    // The nearest point is the corner (10, 10), at offsets 3 and 4, hence 5.
    EXPECT_NEAR(PointInQuadDistance(quad, 13, 14), 5.0f, 1e-5);
    // A segment of zero length has no direction to project on, so the distance to its single point
    // is expected.
    EXPECT_NEAR(PointToSegmentDistance(Vector3f(3, 4, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 5.0f, 1e-6);
}

TEST_F(RectTransformTest, ContainmentWithoutCameraIsInScreenPixels)
{
    UI::RectTransform& r = Parent(); // (-100, -50, 200, 100) around (0, 0)
    // Moves the rect to run from (0, 0) to (200, 100). With no camera, screen points are compared
    // with these coordinates directly, and the edges count as inside.
    r.SetLocalPosition(Vector3f(100, 50, 0));
    EXPECT_TRUE(RectangleContainsScreenPoint(Vector2f(0, 0), &r, nullptr));
    EXPECT_TRUE(RectangleContainsScreenPoint(Vector2f(200, 100), &r, nullptr));
    EXPECT_FALSE(RectangleContainsScreenPoint(Vector2f(200.01f, 100), &r, nullptr));
    // With no rect transform there is nothing to limit the area, so any point counts as contained.
    EXPECT_TRUE(RectangleContainsScreenPoint(Vector2f(5000, 0), nullptr, nullptr));
}

TEST_F(RectTransformTest, PixelSnappingRoundsToCanvasPixels)
{
    UI::RectTransform& canvas = CanvasTestObjects::Rect(objects.Make("canvas"));
    // Half of 1024 and of 768 is a whole number, so the canvas edges do not shift the rounding by
    // a fraction.
    canvas.SetSizeDelta(Vector2f(1024, 768)); // rect x -512
    UI::RectTransform& element = CanvasTestObjects::Rect(objects.Make("element", &canvas));
    UI::PixelSnapCanvas snap{true, 1.0f, &canvas};
    EXPECT_FLOAT_EQ(PixelAdjustPoint(Vector2f(10.4f, 0), element, snap).x, 10.0f);
    // A half rounds up: 10.5 becomes 11.
    EXPECT_FLOAT_EQ(PixelAdjustPoint(Vector2f(10.5f, 0), element, snap).x, 11.0f);
    // An ancestor at 3.3 adds its rounding offset (-0.3) before the snap.
    UI::RectTransform& holder = CanvasTestObjects::Rect(objects.Make("holder", &canvas));
    holder.SetAnchoredPosition(Vector2f(3.3f, 0));
    UI::RectTransform& inner = CanvasTestObjects::Rect(objects.Make("inner", &holder));
    // The point is at 3.3 + 0.6 = 3.9 on the canvas and 3.6 with the offset. That rounds to 4,
    // which is 0.7 in the space of inner.
    EXPECT_NEAR(PixelAdjustPoint(Vector2f(0.6f, 0), inner, snap).x, 0.7f, 1e-4);
    // Not snapping (world space): unchanged; no rect transform: a zero rect.
    UI::PixelSnapCanvas world{false, 1.0f, &canvas};
    EXPECT_EQ(PixelAdjustPoint(Vector2f(10.4f, 0), element, world).x, 10.4f);
    element.SetAnchoredPosition(Vector2f(0.3f, 0.2f));
    ExpectRect(PixelAdjustRect(&element, world), -50, -50, 100, 100);
    // Snapped in canvas space (the element sits at 0.3, 0.2), given back in its own.
    ExpectRect(PixelAdjustRect(&element, snap), -50.3f, -50.2f, 100, 100);
    ExpectRect(PixelAdjustRect(nullptr, snap), 0, 0, 0, 0);
}
