/*
 * Tests the way from an image's alpha channel to a sprite mesh: building and growing the mask,
 * tracing outlines and holes, simplifying the paths and splitting them into triangles. Small
 * synthetic shapes with known areas serve as input, and the results are judged by signed area,
 * coverage of pixel centres and vertex counts instead of exact vertex lists. The path tests feed
 * hand-made outlines to the simplifier directly, after the set-up steps it relies on. A last test
 * runs the stored fuzz inputs, whole and cut short.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "Runtime/graphics/SpriteOutline.h"
#include "Runtime/graphics/fuzz/OutlineFuzzEntry.h"

namespace
{
// Builds a row-by-row image in which only alpha carries the shape: 255 where the predicate holds
// and 0 elsewhere.
std::vector<ColorRGBA32> Alpha(int w, int h, const std::function<bool(int, int)>& opaque)
{
    std::vector<ColorRGBA32> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x].a = opaque(x, y) ? 255 : 0;
    return pixels;
}

// Shoelace formula: counter-clockwise outlines come out positive and clockwise ones negative, so
// the sign also gives the direction. Starting j at the last vertex brings in the closing edge. For
// an empty outline the loop body never runs.
double SignedArea(const std::vector<OutlineVertex>& v)
{
    double a = 0;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
        a += double(v[j].x) * v[i].y - double(v[i].x) * v[j].y;
    return a / 2;
}

struct Mesh
{
    DynamicArray<Vector2f> vertices;
    DynamicArray<uint32_t> indices;

    // Adds up signed triangle areas, so a clockwise triangle would subtract from the sum and an
    // overlap would count twice.
    double Area() const
    {
        double area = 0;
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
        {
            const Vector2f &a = vertices[indices[i]], &b = vertices[indices[i + 1]], &c = vertices[indices[i + 2]];
            area += (double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) / 2;
        }
        return area;
    }
    // A point is covered when it lies on the left of, or exactly on, all three edges of some
    // triangle. This works for counter-clockwise triangles only, so a wrongly wound mesh shows up
    // as uncovered pixels.
    bool Covers(float px, float py) const
    {
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
        {
            float s[3];
            for (int k = 0; k < 3; ++k)
            {
                const Vector2f& a = vertices[indices[i + k]];
                const Vector2f& b = vertices[indices[i + (k + 1) % 3]];
                s[k] = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
            }
            if (s[0] >= 0 && s[1] >= 0 && s[2] >= 0)
                return true;
        }
        return false;
    }
};

// A square ring: 12x12 opaque with a 4x4 hole, in a 16x16 image.
bool Ring(int x, int y)
{
    return x >= 2 && x < 14 && y >= 2 && y < 14 && !(x >= 6 && x < 10 && y >= 6 && y < 10);
}

// A wider ring whose 8x8 hole survives a one-pixel extrusion.
bool WideRing(int x, int y)
{
    return x >= 4 && x < 20 && y >= 4 && y < 20 && !(x >= 8 && x < 16 && y >= 8 && y < 16);
}

TEST(SpriteOutline, ExtrusionUsesCityBlockDistance)
{
    const auto pixels = Alpha(8, 8, [](int x, int y) { return x >= 2 && x < 6 && y >= 2 && y < 6; });
    OutlineMask mask;
    mask.Build(pixels.data(), 8, 8, 0, 1);
    // The mask is one larger than the image in each direction, 9 for a width of 8.
    EXPECT_EQ(mask.GetWidth(), 9);
    EXPECT_EQ(mask.GetHeight(), 9);
    // The grown 6x6 square lacks its corner pixels.
    EXPECT_FALSE(mask.Get(1, 1));
    // This pixel and (1, 2) are one step away from the opaque pixel (2, 2). The corner (1, 1) is
    // two steps away, more than the extrusion of 1.
    EXPECT_TRUE(mask.Get(2, 1));
    EXPECT_TRUE(mask.Get(1, 2));
    EXPECT_TRUE(mask.Get(6, 6));
    EXPECT_FALSE(mask.Get(7, 7));
    // Positions outside the mask, on either side, read as clear.
    EXPECT_FALSE(mask.Get(-1, 3));
    EXPECT_FALSE(mask.Get(9, 3));

    // A clear image stays clear however far it grows.
    const auto clear = Alpha(3, 3, [](int, int) { return false; });
    // The extrusion of 32 is far larger than the 3 x 3 image, and the mask still holds the earlier
    // shape, which must be gone after this build.
    mask.Build(clear.data(), 3, 3, 0, 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_FALSE(mask.Get(x, y));
}

TEST(SpriteOutline, TracingOrientsOutlinesAndDropsSmallOnes)
{
    const auto ring = Alpha(16, 16, Ring);
    SpriteOutlineGenerator g;
    g.MakeShape(ring.data(), 16, 16, 0, 0, true, 0, 0, 0);
    ASSERT_EQ(g.GetPathCount(), 2u);
    EXPECT_EQ(g.GetOutline(0).GetSign(), '+');
    EXPECT_EQ(g.GetOutline(1).GetSign(), '-');
    EXPECT_GT(SignedArea(g.GetOutline(0).GetVertices()), 0);
    EXPECT_LT(SignedArea(g.GetOutline(1).GetVertices()), 0);
    // The outer outline follows the 12 x 12 square, giving 144. The 4 x 4 hole loses one unit on
    // each side, which leaves 2 x 2 = 4, negative because holes run the other way.
    EXPECT_NEAR(SignedArea(g.GetOutline(0).GetVertices()), 144, 1e-3);
    // Holes are traced over the clear pixel corners, one unit inside the hole.
    EXPECT_NEAR(SignedArea(g.GetOutline(1).GetVertices()), -4, 1e-3);
    Rectf bounds;
    ASSERT_TRUE(g.FindBounds(bounds));
    // Opaque pixels run from 2 to 13 on both axes, so the bounds start at 2 and are 12 wide and
    // high.
    EXPECT_EQ(bounds, Rectf(2, 2, 12, 12));

    // Without hole detection only the outer outline; with the automatic
    // tolerance holes under a quarter of the image go too.
    g.MakeShape(ring.data(), 16, 16, 0, 0, false, 0, 0, 0);
    EXPECT_EQ(g.GetPathCount(), 1u);
    // The hole covers far less than 64 of the 256 pixels, a quarter of the image, so the automatic
    // tolerance drops it.
    g.MakeShape(ring.data(), 16, 16, -1, 0, true, 0, 0, 0);
    EXPECT_EQ(g.GetPathCount(), 1u);

    // A single pixel encloses less than 4 square units.
    const auto dot = Alpha(4, 4, [](int x, int y) { return x == 1 && y == 2; });
    g.MakeShape(dot.data(), 4, 4, 0, 0, true, 0, 0, 0);
    EXPECT_EQ(g.GetPathCount(), 0u);
    // With no path left there is nothing to bound, and the call reports this by returning false.
    EXPECT_FALSE(g.FindBounds(bounds));
}

TEST(SpriteOutline, DecomposeCoversThePixelsWithSharedWholeVertices)
{
    const auto ring = Alpha(24, 24, WideRing);
    // Both modes have to pass the same checks, as neither is held to an exact triangulation.
    for (int mode : {0, 1})
    {
        SpriteOutlineGenerator g(ring.data(), 24, 24, 0, 0, true, 1, 1.0f, mode);
        Mesh mesh;
        ASSERT_TRUE(g.Decompose(mesh.vertices, mesh.indices)) << mode;
        ASSERT_EQ(mesh.indices.size() % 3, 0u);
        for (const Vector2f& v : mesh.vertices)
        {
            EXPECT_EQ(v.x, std::floor(v.x));
            EXPECT_EQ(v.y, std::floor(v.y));
        }
        // Compares each pair, since triangles must share a corner through its index and not
        // through a second copy of the vertex.
        for (size_t i = 0; i < mesh.vertices.size(); ++i)
            for (size_t k = i + 1; k < mesh.vertices.size(); ++k)
                EXPECT_FALSE(mesh.vertices[i] == mesh.vertices[k]);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if (WideRing(x, y))
                {
                    // Tests the centre of the pixel, half a unit from its corner.
                    ASSERT_TRUE(mesh.Covers(x + 0.5f, y + 0.5f)) << mode << ": " << x << "," << y;
                }
        // The middle of the hole, which spans 8 to 16 on both axes, must stay open after the
        // growth.
        EXPECT_FALSE(mesh.Covers(12, 12)) << mode;
        EXPECT_FALSE(mesh.Covers(0.5f, 0.5f)) << mode;
        // Grown by the extrusion and the bias, but well short of the image.
        EXPECT_GT(mesh.Area(), 256 - 64);
        // The shape is 16 wide; one unit of extrusion and one of bias on each side make 20, so the
        // area is at most 400 of the image's 576. The lower limit is the ring's own 256 - 64 = 192
        // pixels.
        EXPECT_LE(mesh.Area(), 20 * 20);
    }

    // Without paths the outputs are left alone.
    SpriteOutlineGenerator empty;
    Mesh kept;
    kept.vertices.push_back(Vector2f(1, 2));
    EXPECT_TRUE(empty.Decompose(kept.vertices, kept.indices));
    EXPECT_EQ(kept.vertices.size(), 1u);
}

// A closed 20-vertex outline on a circle, counter-clockwise.
OutlinePath Circle20()
{
    std::vector<OutlineVertex> v(20);
    for (int i = 0; i < 20; ++i)
    {
        // Twenty steps of 18 degrees around (50, 50) with radius 30, so the outline stays between
        // 20 and 80 in its 100 x 100 image.
        const float a = float(i) * 2.0f * 3.14159265f / 20.0f;
        v[size_t(i)].x = 50 + 30 * std::cos(a);
        v[size_t(i)].y = 50 + 30 * std::sin(a);
    }
    OutlinePath path(v, 100, 100, '+', 0);
    for (int i = 0; i < 20; ++i)
        path.ComputeNormal(i);
    path.UpdateBounds();
    // Stores the outline that Simplify starts from, so it comes after the normals and bounds are
    // in place.
    path.KeepAsSource();
    return path;
}

TEST(SpriteOutline, SubdivisionKeepsTheBudget)
{
    OutlinePath path = Circle20();
    path.Simplify(0, 0);
    EXPECT_EQ(path.GetVertices().size(), 20u);
    // Removing 90 percent of 20 vertices would leave 2, but the path stops at 4.
    path.Simplify(0.9f, 0);
    EXPECT_EQ(path.GetVertices().size(), 4u);
    // Always restarts from the fitted outline.
    path.Simplify(0.5f, 0);
    // Going from 4 back up to 10 is possible only because the call starts from the stored outline
    // and not from the last result.
    EXPECT_EQ(path.GetVertices().size(), 10u);
}

TEST(SpriteOutline, CollapsingStopsBelowTheTargetAndKeepsCovering)
{
    // A comb: a flat base and 18 teeth points; its dents collapse freely.
    std::vector<OutlineVertex> v(20);
    v[0].x = 0;
    v[0].y = 0;
    v[1].x = 100;
    v[1].y = 0;
    for (int k = 0; k < 18; ++k)
    {
        // The base runs left to right and the points come back from x = 100 to x = 0, which makes
        // the outline counter-clockwise. No point lies below 20, so the comb holds at least 100 x
        // 20 = 2000 square units before collapsing.
        v[size_t(k + 2)].x = 100.0f - float(k) * 100.0f / 17.0f;
        v[size_t(k + 2)].y = (k % 2) ? 20.0f : 30.0f;
    }
    OutlinePath comb(v, 100, 30, '+', 0);
    comb.UpdateBounds();
    comb.KeepAsSource();
    comb.Simplify(0.5f, 1);
    // Half of 20 vertices is 10, and collapsing goes on until the count is below that.
    EXPECT_EQ(comb.GetVertices().size(), 9u);
    // Removing dents only adds area, and the clip keeps it within the bounds.
    EXPECT_GE(SignedArea(comb.GetVertices()), 100 * 20);
    for (const OutlineVertex& p : comb.GetVertices())
    {
        // The small tolerance allows for float rounding when edges are clipped against the bounds.
        EXPECT_GE(p.x, -1e-3f);
        EXPECT_LE(p.x, 100 + 1e-3f);
        EXPECT_LE(p.y, 30 + 1e-3f);
    }

    // Under five vertices nothing is collapsed.
    std::vector<OutlineVertex> square(4);
    const float corners[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    for (int i = 0; i < 4; ++i)
    {
        square[size_t(i)].x = corners[i][0];
        square[size_t(i)].y = corners[i][1];
    }
    OutlinePath small(square, 4, 4, '+', 16);
    small.UpdateBounds();
    small.KeepAsSource();
    // Asks for the strongest reduction, so only the vertex minimum can keep the square at 4.
    small.Simplify(1, 1);
    EXPECT_EQ(small.GetVertices().size(), 4u);
}

TEST(SpriteOutline, CrossingTestIgnoresSharedEndsAndParallelEdges)
{
    std::vector<OutlineVertex> v(4);
    const float square[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i)
    {
        v[size_t(i)].x = square[i][0];
        v[size_t(i)].y = square[i][1];
    }
    OutlinePath path(v, 10, 10, '+', 100);
    // Starts below the square and ends inside it, so it crosses the bottom edge at (5, 0). The
    // next segment lies wholly inside and meets no edge.
    EXPECT_TRUE(SegmentCrossesPath(path, Vector2f(5, -5), Vector2f(5, 5)));
    EXPECT_FALSE(SegmentCrossesPath(path, Vector2f(2, 2), Vector2f(8, 8)));
    EXPECT_FALSE(SegmentCrossesPath(path, Vector2f(0, 0), Vector2f(10, 10))); // shares both ends
    EXPECT_FALSE(SegmentCrossesPath(path, Vector2f(2, 0), Vector2f(8, 0)));   // along an edge

    std::vector<Vector2f> line{Vector2f(0, 0), Vector2f(1, 0), Vector2f(2, 0),
                               Vector2f(2, 2), Vector2f(0, 2), Vector2f(0, 1)};
    // (1, 0) lies between its neighbours on the bottom edge. (0, 1) lies between (0, 2) and the
    // first point, so the check has to wrap around the end of the list; 6 points become 4.
    RemoveCollinearPoints(line);
    EXPECT_EQ(line.size(), 4u);
}

// Makes no check on results: an input passes when the entry point returns without crashing.
TEST(SpriteOutline, FuzzSeedsRunCleanly)
{
    size_t files = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(std::filesystem::path(KAVRA_GRAPHICS_FUZZ_CORPUS) / "outline"))
    {
        std::ifstream in(file.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        FuzzSpriteOutline(bytes.data(), bytes.size());
        // Also runs each input cut to half its length and to 7 bytes. The size test skips a cut
        // that would read past the end of a short file, so a 5-byte file is cut only to 2.
        for (size_t cut : {bytes.size() / 2, size_t(7)})
            if (cut < bytes.size())
                FuzzSpriteOutline(bytes.data(), cut);
        ++files;
    }
    // An empty directory would otherwise let the test pass without running a single input.
    EXPECT_GT(files, 0u);
}
} // namespace
