/*
 * Turns simulated particles into vertex data. ComputeParticleVertexConstants folds the camera and
 * renderer settings into one constants block, which GenerateParticleQuads then reads for each
 * particle, so it has to run first. Quads are built in view space, though their normals are turned
 * back into world space. Mesh particles take a separate path, in which the mask, vertex size and
 * written channels must agree. Sorting permutes the particle arrays, and with them any render
 * buffers passed in, while batch planning works on particle counts alone.
 */
#include "Runtime/particles/ParticleVertexGeneration.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <vector>

#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/particles/ParticleRandom.h"

namespace
{
// Vectors too short to have a usable direction become zero, so no division by zero reaches the
// vertices.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

struct SheetCoordinates
{
    float u0, u1, vBottom, vTop;
};

SheetCoordinates SheetFrame(const ParticleVertexConstants& c, UInt32 frame)
{
    const UInt32 column = frame % UInt32(c.tilesX), row = frame / UInt32(c.tilesX);
    SheetCoordinates s;
    s.u0 = float(column) * c.tileWidth;
    s.u1 = s.u0 + c.tileWidth;
    s.vBottom = (1.0f - c.tileHeight) - float(row) * c.tileHeight;
    s.vTop = s.vBottom + c.tileHeight;
    return s;
}

// Corner texture coordinates of this frame and the next, and the blend.
void SheetCorners(const ParticleVertexConstants& c, const ParticleRenderBuffers& buffers, size_t i, Vector2f uv[4],
                  Vector4f tangent[4])
{
    SheetCoordinates now{0.0f, 1.0f, 0.0f, 1.0f}, next = now;
    float blend = 0.0f;
    if (c.animate && buffers.uvFrames)
    {
        // The whole part picks the frame and the fraction blends towards the next: 0.3 of 8 frames
        // is 2.4, so frame 2 with blend 0.4. Negative values are raised to 0 because converting
        // them to unsigned would be undefined.
        const float f = std::max(0.0f, buffers.uvFrames[i]) * c.frameCount;
        const UInt32 k = UInt32(f);
        blend = f - float(k);
        now = SheetFrame(c, k);
        next = SheetFrame(c, k + 1);
    }
    // Corners run upper left, upper right, lower right, lower left; each render mode must fill its
    // corners in this same order.
    const float us[4] = {now.u0, now.u1, now.u1, now.u0}, vs[4] = {now.vTop, now.vTop, now.vBottom, now.vBottom};
    const float nus[4] = {next.u0, next.u1, next.u1, next.u0},
                nvs[4] = {next.vTop, next.vTop, next.vBottom, next.vBottom};
    for (int k = 0; k < 4; ++k)
    {
        uv[k] = Vector2f(us[k], vs[k]);
        tangent[k] = Vector4f(nus[k], nvs[k], blend, 0.0f);
    }
}

void WriteQuad(ParticleQuadVertex* out, const Vector3f corners[4], const Vector3f dirs[4],
               const ParticleVertexConstants& c, ColorRGBA32 color, const Vector2f uv[4], const Vector4f tangent[4])
{
    for (int k = 0; k < 4; ++k)
    {
        out[k].position = corners[k];
        // Blends the outward corner direction, rotated to world space, with the precomputed facing
        // part. A cosTerm of 0 leaves a flat normal; a cosTerm of 1 leaves one pointing out
        // through the corner.
        out[k].normal = c.inverseView.MultiplyVector3(dirs[k] * c.cosTerm) + c.flatTerm;
        out[k].color = color;
        out[k].uv = uv[k];
        out[k].tangent = tangent[k];
    }
}
} // namespace

void ComputeParticleVertexConstants(const Matrix4x4f& V, const Matrix4x4f& W, const ParticleDrawSettings& s,
                                    ParticleVertexConstants& out)
{
    out.view = V;
    MultiplyMatrices3x4(&V, &W, &out.modelView);
    // A view that cannot be inverted gets an all-zero inverse, which makes the normals zero rather
    // than undefined.
    if (!InvertMatrix4x4Affine(V, out.inverseView))
        for (int i = 0; i < 16; ++i)
            out.inverseView[i] = 0.0f;
    out.cameraVelocity = V.MultiplyVector3(s.cameraVelocity);
    if (s.orthographic)
    {
        out.sizeLimitOffset = s.nearPlaneWidth * s.maxParticleSize;
        out.sizeLimitSlope = 0.0f;
    }
    else
    {
        // The view looks down negative z, so a negative slope gives a limit that grows with
        // distance. With near width 0.4, maximum size 0.5 and near clip 0.2 the slope is -1, so a
        // particle at z = -10 is limited to size 10, half the view width there.
        out.sizeLimitOffset = 0.0f;
        out.sizeLimitSlope = s.nearClip > 0.0f ? -s.nearPlaneWidth * s.maxParticleSize / s.nearClip : 0.0f;
    }
    // At least one tile each way keeps the divisions below and the modulo in SheetFrame from
    // dividing by zero.
    out.tilesX = std::max(1, s.tilesX);
    out.tilesY = std::max(1, s.tilesY);
    out.frameCount = float(out.tilesX * out.tilesY);
    out.tileWidth = 1.0f / float(out.tilesX);
    out.tileHeight = 1.0f / float(out.tilesY);
    out.animate = s.animate;
    out.renderMode = s.renderMode;
    out.cameraVelocityScale = s.cameraVelocityScale;
    out.velocityScale = s.velocityScale;
    out.lengthScale = s.lengthScale;

    Vector3f faceWorld = out.inverseView.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    if (s.renderMode == kParticleRenderHorizontalBillboard)
    {
        out.axis1 = V.MultiplyVector3(Vector3f(-1.0f, 0.0f, 0.0f));
        out.axis2 = V.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    }
    else if (s.renderMode == kParticleRenderVerticalBillboard)
    {
        // V's image of the world z axis, not the camera's viewing axis.
        const Vector3f c(V.Get(0, 2), V.Get(1, 2), V.Get(2, 2));
        const Vector3f a = NormalizedOrZero(Cross(Vector3f(0.0f, 1.0f, 0.0f), c));
        out.axis1 = V.MultiplyVector3(a);
        out.axis2 = V.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f));
    }
    if (s.renderMode == kParticleRenderHorizontalBillboard || s.renderMode == kParticleRenderVerticalBillboard)
    {
        // Quads with fixed axes face along their own plane's normal instead of towards the camera.
        // If the axes are parallel or one is zero there is no such normal, and the facing part
        // drops out.
        const Vector3f n = Cross(out.axis2, out.axis1);
        faceWorld =
            Magnitude(n) > 1e-5f ? NormalizedOrZero(out.inverseView.MultiplyVector3(n)) : Vector3f(0.0f, 0.0f, 0.0f);
    }
    // Maps 0..1 to an angle of 0 to 90 degrees in radians: 0.5 gives 45 degrees, weighting outward
    // and facing directions equally at about 0.707.
    const float a = std::clamp(s.normalDirection, 0.0f, 1.0f) * 90.0f * 0.0174532924f;
    out.cosTerm = std::cos(a);
    out.flatTerm = faceWorld * std::sin(a);
}

// The out pointer is the slot of particle first, not of particle 0. Each quad depends only on its
// own index and the constants, so separate ranges can be written independently.
void GenerateParticleQuads(const ParticleArrays& particles, const ParticleRenderBuffers& buffers,
                           const ParticleVertexConstants& c, size_t first, size_t end, ParticleQuadVertex* out)
{
    const Matrix4x4f& MV = c.modelView;
    const Vector3f R = -c.axis1, U = c.axis2;
    const float invSqrt2 = 0.70710678f;
    for (size_t i = first; i < end; ++i, out += 4)
    {
        const Vector3f p = MV.MultiplyPoint3(particles.position[i]);
        const float limit = c.sizeLimitOffset + c.sizeLimitSlope * p.z;
        const float size = std::min(buffers.sizes[i], limit);
        const float h = 0.5f * size;
        Vector2f uv[4];
        Vector4f tangent[4];
        SheetCorners(c, buffers, i, uv, tangent);
        Vector3f corners[4], dirs[4];
        switch (c.renderMode)
        {
        case kParticleRenderStretch:
        {
            // Stretching follows motion relative to the camera, with the camera's share weighted
            // by its scale; both velocities are in view space by now.
            Vector3f v = MV.MultiplyVector3(particles.velocity[i] + particles.moduleVelocity[i]) -
                         c.cameraVelocity * c.cameraVelocityScale;
            Vector3f stretch(0.0f, 0.0f, 0.0f), side(h, 0.0f, 0.0f);
            const float v2 = SqrMagnitude(v);
            // Below this speed there is no direction to stretch along, so head and tail coincide
            // and the quad has no area.
            if (v2 > 1e-5f)
            {
                const float speed = std::sqrt(v2);
                // The resulting length is speed * velocityScale + lengthScale * size: speed 4,
                // scales 0.1 and 2, and size 0.5 give 0.4 + 1 = 1.4. The size here is the
                // unlimited one; only the width uses the limited h.
                stretch = v * (c.velocityScale + c.lengthScale * buffers.sizes[i] / speed);
                // The eye is the view-space origin, so p is also the line of sight and the cross
                // product is perpendicular to both it and the motion. Dropping z keeps the width
                // parallel to the screen. Motion straight along the line of sight leaves no width.
                const Vector3f q = Cross(p, v);
                const float planar = std::sqrt(q.x * q.x + q.y * q.y);
                side = planar > 0.0f ? Vector3f(q.x, q.y, 0.0f) * (h / planar) : Vector3f(0.0f, 0.0f, 0.0f);
            }
            const Vector3f tail = p - stretch;
            // Corners 0 and 3 sit at the particle and 1 and 2 at the tail, so u runs from head to
            // tail.
            corners[0] = p + side;
            corners[1] = tail + side;
            corners[2] = tail - side;
            corners[3] = p - side;
            const Vector3f d = NormalizedOrZero(side);
            dirs[0] = dirs[1] = d;
            dirs[2] = dirs[3] = -d;
            break;
        }
        case kParticleRenderHorizontalBillboard:
        case kParticleRenderVerticalBillboard:
        {
            const float s = std::sin(particles.rotation[i]), co = std::cos(particles.rotation[i]);
            // The factor makes these unit vectors for perpendicular unit axes, as they also serve
            // as normal directions. Here h is the distance from centre to corner.
            dirs[0] = (R * (s - co) + U * (s + co)) * invSqrt2;
            dirs[1] = (R * (co + s) + U * (co - s)) * invSqrt2;
            dirs[2] = -dirs[0];
            dirs[3] = -dirs[1];
            for (int k = 0; k < 4; ++k)
                corners[k] = p + dirs[k] * h;
            break;
        }
        // Mesh mode would land here too. At rotation 0 with h = 1 the corners are (-1, 1), (1, 1),
        // (1, -1), (-1, -1); a positive rotation turns them clockwise on screen.
        default:
        {
            const float s = std::sin(particles.rotation[i]), co = std::cos(particles.rotation[i]);
            const Vector3f c0(h * (s - co), h * (s + co), 0.0f), c1(h * (co + s), h * (co - s), 0.0f);
            const Vector3f offsets[4] = {c0, c1, -c0, -c1};
            for (int k = 0; k < 4; ++k)
            {
                corners[k] = p + offsets[k];
                dirs[k] = NormalizedOrZero(offsets[k]);
            }
            break;
        }
        }
        WriteQuad(out, corners, dirs, c, buffers.colors[i], uv, tangent);
    }
}

// Tangents bring normals with them, so a source mask of 0x20 or 0x2f becomes 0x22 and only the
// three supported layouts can result.
UInt32 MeshParticleNormalTangentMask(UInt32 sourceMask)
{
    UInt32 mask = sourceMask & 0x22u;
    if (mask & 0x20u)
        mask |= 0x02u;
    return mask;
}

// Position 12, colour 4 and uv 8 bytes make the base 24; normals raise it to 36, and tangents to
// 52. This must match what WriteMeshParticle emits per vertex.
size_t MeshParticleVertexSize(UInt32 mask)
{
    return 24 + ((mask & 0x02u) ? 12 : 0) + ((mask & 0x20u) ? 16 : 0);
}

// Size is left out and passed to WriteMeshParticle separately. A missing or near-zero axis falls
// back to y, because the quaternion is only a rotation for a unit axis.
Matrix4x4f MeshParticleMatrix(const ParticleArrays& particles, size_t i)
{
    Vector3f axis(0.0f, 1.0f, 0.0f);
    if (particles.hasAxis)
    {
        const float length = Magnitude(particles.axis[i]);
        if (length > 1e-5f)
            axis = particles.axis[i] / length;
    }
    const float half = 0.5f * particles.rotation[i];
    const float s = std::sin(half);
    Matrix4x4f m;
    m.SetTR(particles.position[i], Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half)));
    return m;
}

// Splits 0..1 evenly: with 3 meshes, 0.5 lies between 1/3 and 2/3 and picks mesh 1. A value on a
// shared boundary goes to the lower index, and a count of 0 returns 0 without dividing.
int ChooseParticleMesh(UInt32 randomSeed, int meshCount)
{
    const float r = ParticleRandom01(randomSeed + 0xBC524E5Fu);
    for (int i = 0; i < meshCount; ++i)
        if (float(i) / float(meshCount) <= r && r <= float(i + 1) / float(meshCount))
            return i;
    return 0;
}

UInt8* WriteMeshParticle(const ParticleMeshSource& mesh, const Matrix4x4f& M, float size, ColorRGBA32 color,
                         UInt32 mask, UInt8* out)
{
    // Only positions use the scaled copy; normals and tangents go through M, so particle size does
    // not change their length. The translation column stays unscaled, keeping the particle in
    // place.
    Matrix4x4f scaled = M;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            scaled.Get(r, c) *= size;
    auto put = [&out](const void* data, size_t bytes) {
        std::memcpy(out, data, bytes);
        out += bytes;
    };
    for (UInt32 j = 0; j < mesh.vertexCount; ++j)
    {
        const Vector3f position = scaled.MultiplyPoint3(mesh.positions[j]);
        put(&position, 12);
        if (mask & 0x02u)
        {
            const Vector3f normal = M.MultiplyVector3(mesh.hasNormals ? mesh.normals[j] : Vector3f(0.0f, 0.0f, 0.0f));
            put(&normal, 12);
        }
        const ColorRGBA32 m = mesh.hasColors ? mesh.colors[j] : ColorRGBA32(255, 255, 255, 255);
        // Adding 1 lets a mesh byte of 255 keep the particle's value exactly, while 0 still gives
        // 0. For 200 and 128 the result is 200 * 129 >> 8 = 100.
        auto tint = [](UInt8 particle, UInt8 meshByte) { return UInt8((int(particle) * (int(meshByte) + 1)) >> 8); };
        const ColorRGBA32 c(tint(color.r, m.r), tint(color.g, m.g), tint(color.b, m.b), tint(color.a, m.a));
        put(&c, 4);
        const Vector2f uv = mesh.hasUV ? mesh.uv0[j] : Vector2f(0.0f, 0.0f);
        put(&uv, 8);
        if (mask & 0x20u)
        {
            const Vector4f t = mesh.hasTangents ? mesh.tangents[j] : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
            const Vector3f xyz = M.MultiplyVector3(Vector3f(t.x, t.y, t.z));
            const Vector4f tangent(xyz, t.w);
            put(&tangent, 16);
        }
    }
    return out;
}

void SortParticles(const Matrix4x4f& M, ParticleArrays& particles, int sortMode, ParticleRenderBuffers* buffers)
{
    const size_t n = particles.GetCount();
    if (sortMode == kParticleSortNone || n < 2)
        return;
    // Integer keys, at 40000 steps per unit, keep the comparison a valid ordering for std::sort
    // even if a float key was not a number.
    struct Entry
    {
        UInt32 index;
        SInt32 key;
    };
    DynamicArray<Entry> entries(kMemTempAlloc);
    entries.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
    {
        float key;
        if (sortMode == kParticleSortDistance)
        {
            const Vector3f& p = particles.position[i];
            // This is view-space z without the translation, which is equal for all particles and
            // cannot change the order. Ascending order puts the farthest first, so nearer
            // particles draw over them.
            key = 40000.0f * (M.Get(2, 0) * p.x + M.Get(2, 1) * p.y + M.Get(2, 2) * p.z);
        }
        else
        {
            // The lifetime array counts down, so the difference is the age. An age of 0.5 gives
            // key 20000 when ascending and -20000 otherwise, so ascending starts with the
            // youngest.
            const float age = particles.startLifetime[i] - particles.lifetime[i];
            key = (sortMode == kParticleSortAgeAscending ? 40000.0f : -40000.0f) * age;
        }
        entries[i] = Entry{UInt32(i), SaturatingFloatToInt32(key)};
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    // Destination of every particle, then applied by following cycles.
    DynamicArray<UInt32> destination(kMemTempAlloc);
    destination.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
        destination[entries[i].index] = UInt32(i);
    // Each swap puts one particle in its final slot, so there are fewer than n swaps. Destinations
    // {1, 2, 0} become {2, 1, 0} and then {0, 1, 2}, turning A, B, C into C, A, B.
    for (size_t i = 0; i < n; ++i)
        while (destination[i] != i)
        {
            const UInt32 d = destination[i];
            std::swap(destination[i], destination[d]);
            particles.SwapParticles(i, d);
            if (buffers)
            {
                std::swap(buffers->colors[i], buffers->colors[d]);
                std::swap(buffers->sizes[i], buffers->sizes[d]);
                if (buffers->uvFrames)
                    std::swap(buffers->uvFrames[i], buffers->uvFrames[d]);
            }
        }
}

// Fills groups greedily in order. Counts {3000, 2000, 1000, 6000} give {0, 2, 5000}, {2, 1, 1000}
// and {3, 1, 6000}. Every group takes at least one entry, so out needs room for at most as many
// groups as entries.
int PlanParticleBatchGroups(const int* counts, int entries, ParticleBatchGroup* out)
{
    int groups = 0, start = 0, total = 0;
    for (int i = 0; i < entries;)
    {
        const int c = counts[i];
        if (c <= 0 || total + c <= kMaxParticlesPerQuadChunk)
        {
            total += std::max(0, c);
            ++i;
            continue;
        }
        // Closes the group before entry i without advancing; with total back at 0, the next pass
        // either accepts that entry or gives it a group of its own.
        if (total != 0)
        {
            out[groups++] = ParticleBatchGroup{start, i - start, total};
            total = 0;
            start = i;
            continue;
        }
        // An entry over the limit is not split here; its group also takes in any empty entries
        // just before it.
        out[groups++] = ParticleBatchGroup{start, i - start + 1, c};
        start = ++i;
    }
    // Trailing entries without particles produce no group.
    if (start < entries && total != 0)
        out[groups++] = ParticleBatchGroup{start, entries - start, total};
    return groups;
}
