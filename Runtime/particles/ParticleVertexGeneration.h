#pragma once
// Camera-facing quads of particles, written straight into a dynamic vertex
// buffer in view space: billboards, stretched quads, horizontal and vertical
// billboards, with texture-sheet frames and bent normals.
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/StrideIterator.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/particles/ParticleArrays.h"

enum ParticleSystemRenderMode
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretch = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4
};

enum ParticleSystemSortMode
{
    kParticleSortNone = 0,
    kParticleSortDistance = 1,
    kParticleSortAgeAscending = 2,
    kParticleSortAgeDescending = 3
};

// One quad corner: position, normal, colour, uv0, tangent (next frame's uv,
// blend, 0); the device's layout of channels 0x2f.
struct ParticleQuadVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
    Vector4f tangent;
};
static_assert(sizeof(ParticleQuadVertex) == 52, "quad vertices are laid out as the device's 0x2f channels");

constexpr UInt32 kParticleQuadChannels = 0x2f;
// Particles of one quad chunk: 4 x 5333 vertices fit the device's chunk.
constexpr int kMaxParticlesPerQuadChunk = 5333;
inline int CountParticleQuadChunks(size_t particles)
{
    return int((particles + kMaxParticlesPerQuadChunk - 1) / kMaxParticlesPerQuadChunk);
}

// Per-particle drawing values, indexed like the particles drawn.
struct ParticleRenderBuffers
{
    ColorRGBA32* colors = nullptr;
    float* sizes = nullptr;
    float* uvFrames = nullptr; // null without a texture sheet
    size_t count = 0;
};

// What the camera and renderer contribute to one draw.
struct ParticleDrawSettings
{
    int renderMode = kParticleRenderBillboard;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float normalDirection = 1.0f;
    bool orthographic = false;
    float nearPlaneWidth = 0.0f; // world width of the viewport at the near plane
    float nearClip = 0.3f;
    Vector3f cameraVelocity{0.0f, 0.0f, 0.0f}; // world space
    int tilesX = 1, tilesY = 1;
    bool animate = false;
};

struct ParticleVertexConstants
{
    Matrix4x4f view;
    Matrix4x4f modelView;
    Matrix4x4f inverseView;
    Vector3f cameraVelocity{0.0f, 0.0f, 0.0f};
    float sizeLimitOffset = 0.0f, sizeLimitSlope = 0.0f;
    int tilesX = 1, tilesY = 1;
    float frameCount = 1.0f, tileWidth = 1.0f, tileHeight = 1.0f;
    bool animate = false;
    Vector3f axis1{0.0f, 0.0f, 0.0f}, axis2{0.0f, 0.0f, 0.0f};
    float cosTerm = 0.0f;
    Vector3f flatTerm{0.0f, 0.0f, 0.0f};
    int renderMode = kParticleRenderBillboard;
    float cameraVelocityScale = 0.0f, velocityScale = 0.0f, lengthScale = 2.0f;
};

// V is the view matrix, W the world matrix of a local-space system drawn
// alone (else identity).
void ComputeParticleVertexConstants(const Matrix4x4f& V, const Matrix4x4f& W, const ParticleDrawSettings& settings,
                                    ParticleVertexConstants& out);
// Four vertices per particle of [first, end) into out (4 x (end - first)).
void GenerateParticleQuads(const ParticleArrays& particles, const ParticleRenderBuffers& buffers,
                           const ParticleVertexConstants& constants, size_t first, size_t end, ParticleQuadVertex* out);

// One mesh placed at particles ("Mesh" mode): its channels (a missing one
// reads zero, or opaque white for colours) and its triangle-list indices.
struct ParticleMeshSource
{
    UInt32 vertexCount = 0;
    StrideIterator<Vector3f> positions;
    StrideIterator<Vector3f> normals;
    StrideIterator<Vector4f> tangents;
    StrideIterator<ColorRGBA32> colors;
    StrideIterator<Vector2f> uv0;
    bool hasNormals = false, hasTangents = false, hasColors = false, hasUV = false;
    const UInt16* indices = nullptr;
    size_t indexCount = 0;
};

// Vertex layouts of mesh particles: 0 (position, colour, uv0), 0x02 (with
// normals) or 0x22 (with normals and tangents).
UInt32 MeshParticleNormalTangentMask(UInt32 shaderSourceMask);
size_t MeshParticleVertexSize(UInt32 normalTangentMask);
// The particle's placement (translation and rotation about its axis).
Matrix4x4f MeshParticleMatrix(const ParticleArrays& particles, size_t i);
// Which of meshCount meshes a particle shows, from its seed.
int ChooseParticleMesh(UInt32 randomSeed, int meshCount);
// One particle's copy of the mesh at out; returns the end of what it wrote.
UInt8* WriteMeshParticle(const ParticleMeshSource& mesh, const Matrix4x4f& placement, float size, ColorRGBA32 color,
                         UInt32 normalTangentMask, UInt8* out);

// Reorders the particles (and buffers, when given) by the sort mode's key
// ascending; matrix M brings positions into view space.
void SortParticles(const Matrix4x4f& M, ParticleArrays& particles, int sortMode, ParticleRenderBuffers* buffers);

// Groups of consecutive batch entries drawn together: each entry's particle
// count in, (first entry, entry count, particle total) out.
struct ParticleBatchGroup
{
    int first;
    int count;
    int particles;
};
int PlanParticleBatchGroups(const int* particleCounts, int entries, ParticleBatchGroup* out);
