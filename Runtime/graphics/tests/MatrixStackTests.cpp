/*
 * Checks the limits of MatrixStack and the path handling of Polygon2D. Misuse, such as popping an
 * empty stack, pushing onto a full one or setting a path out of range, must log a message and
 * leave the contents usable. The LogCapture counts those messages.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/MatrixStack.h"
#include "Runtime/graphics/Polygon2D.h"

#include <gtest/gtest.h>

namespace
{
Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetTranslate(x, 0, 0);
    return m;
}
} // namespace

TEST(MatrixStack, PushesAndPopsInLastInFirstOutOrderWithinSixteenSlots)
{
    LogCapture log;
    MatrixStack stack;
    stack.Pop();
    EXPECT_EQ(1u, log.CountContaining("Matrix stack empty"));
    EXPECT_EQ(1.0f, stack.GetTop().Get(0, 0));
    EXPECT_EQ(0.0f, stack.GetTop().Get(0, 3));

    stack.Push(Translation(1));
    stack.Push(Translation(2));
    stack.Pop();
    EXPECT_EQ(2.0f, stack.GetTop().Get(0, 3));
    stack.Pop();
    EXPECT_EQ(1.0f, stack.GetTop().Get(0, 3));

    stack.Reset();
    // The bottom slot counts towards the depth, so 15 pushes fill all 16 slots without a message.
    for (int i = 1; i <= 15; ++i)
        stack.Push(Translation((float)i));
    EXPECT_EQ(0u, log.CountContaining("Matrix stack full depth reached"));
    EXPECT_EQ(16, stack.GetDepth());
    // The refused push drops its matrix: the top stays 15.
    stack.Push(Translation(16));
    EXPECT_EQ(1u, log.CountContaining("Matrix stack full depth reached"));
    EXPECT_EQ(15.0f, stack.GetTop().Get(0, 3));
    EXPECT_EQ(16, stack.GetDepth());
}

TEST(Polygon2D, PathsDefaultSetAndOffset)
{
    Polygon2D polygon;
    ASSERT_EQ(1u, polygon.GetPathCount());
    EXPECT_EQ(4u, polygon.GetPath(0).size());
    EXPECT_EQ(-1.0f, polygon.GetPath(0)[1].x);
    EXPECT_EQ(1.0f, polygon.GetPath(0)[1].y);

    const Vector2f tri[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    polygon.SetPathCount(0);
    polygon.SetPath(0, tri, 3);
    EXPECT_EQ(1u, polygon.GetPathCount());
    LogCapture log;
    // SetPath does not append: with one path, index 1 is refused just as -1 is.
    polygon.SetPath(1, tri, 3);
    polygon.SetPath(-1, tri, 3);
    EXPECT_EQ(2u, log.CountContaining("Failed setting path. Index is out of bounds."));
    EXPECT_EQ(1u, polygon.GetPathCount());

    // The two added paths are empty, so the total stays 3.
    polygon.SetPathCount(3);
    EXPECT_EQ(3u, polygon.GetTotalPointCount());
    polygon.Offset(Vector2f(2, 3));
    EXPECT_EQ(3.0f, polygon.GetPath(0)[1].x);
    EXPECT_EQ(3.0f, polygon.GetPath(0)[1].y);
    polygon.SetPoints(tri, 3);
    EXPECT_EQ(1u, polygon.GetPathCount());
    EXPECT_EQ(3u, polygon.GetTotalPointCount());
    polygon.Reset();
    EXPECT_EQ(4u, polygon.GetTotalPointCount());
}
