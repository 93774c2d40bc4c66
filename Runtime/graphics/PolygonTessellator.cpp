/*
 * Turns the paths of a polygon into an indexed triangle list by feeding them to GLU and collecting
 * what its callbacks report. The input points are copied to the output first, so a vertex can
 * travel through GLU as a mere index. The callbacks share one TessState, which carries the output
 * arrays and an error flag. The result is checked only after the polygon has ended.
 */
#include "Runtime/graphics/PolygonTessellator.h"

#include <GL/glu.h>

#include <cstdint>
#include <vector>

namespace
{
struct TessState
{
    DynamicArray<Vector2f>* points;
    DynamicArray<uint32_t>* indices;
    bool failed = false;
};

// Vertex data are point indices plus one, so that none is null.
void* IndexToData(size_t index)
{
    return reinterpret_cast<void*>(uintptr_t(index + 1));
}
uint32_t DataToIndex(void* data)
{
    return uint32_t(reinterpret_cast<uintptr_t>(data) - 1);
}

void GLAPIENTRY OnVertex(void* vertex, void* user)
{
    static_cast<TessState*>(user)->indices->push_back(DataToIndex(vertex));
}

// Registering an edge-flag callback makes GLU emit plain triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*)
{
}

// Called where edges cross. The new point goes behind the input points: with 4 of them, the first
// crossing gets index 4 and is handed to GLU as 5.
void GLAPIENTRY OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user)
{
    TessState* state = static_cast<TessState*>(user);
    state->points->push_back(Vector2f(float(coords[0]), float(coords[1])));
    *out = IndexToData(state->points->size() - 1);
}

void GLAPIENTRY OnError(GLenum, void* user)
{
    static_cast<TessState*>(user)->failed = true;
}
} // namespace

bool PolygonTessellator::Triangulate(const Polygon2D& paths, DynamicArray<Vector2f>& points,
                                     DynamicArray<uint32_t>& indices)
{
    points.clear();
    indices.clear();
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return false;
    TessState state{&points, &indices};
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&OnVertex));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&OnEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&OnCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&OnError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0.0, 0.0, 1.0);

    // GLU keeps pointers to the coordinates until the polygon ends.
    std::vector<GLdouble> coords;
    coords.reserve(paths.GetTotalPointCount() * 3);
    for (size_t p = 0; p < paths.GetPathCount(); ++p)
        for (const Vector2f& v : paths.GetPath(p))
        {
            coords.push_back(v.x);
            coords.push_back(v.y);
            coords.push_back(0.0);
            points.push_back(v);
        }

    gluTessBeginPolygon(tess, &state);
    // Runs on across paths, in the order in which points was filled. After a first path of 4
    // points, the second starts at next = 4, whose coordinates begin at coords[12].
    size_t next = 0;
    for (size_t p = 0; p < paths.GetPathCount(); ++p)
    {
        gluTessBeginContour(tess);
        for (size_t i = 0; i < paths.GetPath(p).size(); ++i, ++next)
            gluTessVertex(tess, &coords[next * 3], IndexToData(next));
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    // A failure leaves both arrays empty, so callers never see a partial mesh.
    if (state.failed || indices.size() % 3 != 0)
    {
        points.clear();
        indices.clear();
        return false;
    }
    return true;
}
