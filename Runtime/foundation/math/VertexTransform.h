#pragma once
// Vertex loops of dynamic batching: vertices baked into world space and
// written tightly packed (position, normal, colour, uv0, uv1, tangent, only
// the channels present). One portable loop defines the results; the
// vectorised loops for the common single-stream case give the same bits.
#include <cstddef>

#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/StrideIterator.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/foundation/math/Vector4.h"

// One iterator per channel; a null one marks the channel absent.
struct VertexTransformSource
{
    StrideIterator<Vector3f> positions;
    StrideIterator<Vector3f> normals;
    StrideIterator<UInt32> colors;
    StrideIterator<Vector2f> uv0;
    StrideIterator<Vector2f> uv1;
    StrideIterator<Vector4f> tangents;
};

// Bytes one vertex takes in the output.
size_t GetTransformedVertexSize(const VertexTransformSource& source);

// The portable loop: positions by the matrix as points; normals and the
// tangents' xyz by its upper 3x3 divided by the length of its first column
// (not renormalised); colours, uvs and the tangents' w copied. Returns the
// end of what it wrote.
UInt8* TransformVerticesPortable(const VertexTransformSource& source, size_t count, const Matrix4x4f& matrix,
                                 UInt8* out);

// The vectorised loops: vertices interleaved in one stream in channel order
// (a normal follows its position), copyWords 4-byte words copied as one block
// from copied (colour 1, each uv 2), tangents transformed when non-null
// (then normals must be present). False, writing nothing, for a combination
// no loop covers (any, without SSE2).
bool TransformVerticesInterleaved(const UInt8* positionsBegin, const UInt8* positionsEnd, const UInt8* copied,
                                  const Matrix4x4f& matrix, UInt8* out, int stride, bool normals, int copyWords,
                                  const UInt8* tangents);

// Chooses the vectorised loop when the channels lie in one stream
// (multiStream false), colour and uv1 do not come without uv0, normals come
// with tangents, and the channels sit back to back; the portable loop
// otherwise. Returns the end of what it wrote.
UInt8* TransformVertices(const VertexTransformSource& source, size_t count, const Matrix4x4f& matrix, UInt8* out,
                         bool multiStream);
