#pragma once
// A light's shadow map for one camera: the splits and the map size, the
// render texture under a memory budget, the casters (culled, collected and
// assigned to splits), the light's view per cube face, spot frustum or
// directional split, and the casters drawn sorted by their shadow pass state.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/meshes/culling/SceneCulling.h"
#include "Runtime/meshes/shadows/CameraShadowSetup.h"
#include "Runtime/meshes/shadows/Shadows.h"

class Light;
class Shader;
class RenderTexture;
struct ActiveLight;
namespace Kavra
{
class Material;
}

// The camera's record plus what one light's map adds.
struct LightShadowSetup : CameraShadowSetup
{
    LightShadowSetup() = default;
    explicit LightShadowSetup(const CameraShadowSetup& camera) : CameraShadowSetup(camera) {}

    int splitCount = 1;
    float splitDistances[5] = {};
    float splitFractions[5] = {};
    // Per split: centre and squared radius.
    Vector4f splitSpheres[4];
    int resolutionShift = 0;
};

struct CasterRecord
{
    const SceneNode* node = nullptr;
    const AABB* bounds = nullptr;
    int firstItem = 0;
    int endItem = 0;
    UInt32 splitMask = 1; // bit i: drawn into split i
};

struct CasterDrawItem
{
    int subsetIndex = 0;
    int subShaderIndex = 0;
    Shader* shader = nullptr;
    Kavra::Material* material = nullptr;
};

struct CascadeRecord
{
    bool enabled = false;
    Matrix4x4f lightToWorld;
    Matrix4x4f lightView;
    Matrix4x4f lightProjection;
    Matrix4x4f lightWorldToClip;
    Matrix4x4f shadowMatrix;
    Vector3f sphereCenter = Vector3f::zero;
    float sphereRadius = -1e9f;
    float splitNear = 0.0f, splitFar = 0.0f;
    float lightNear = 0.0f, lightFar = 0.0f;
    // The split's caster planes (empty with one split).
    Plane casterPlanes[10];
    int casterPlaneCount = 0;
};

// Columns x rows of the split cells: 1 x 1, 2 x 1 or 2 x 2.
void GetShadowSplitLayout(int splitCount, int& columns, int& rows);
// Maps a split's texture space into its cell of the map (row-major cells).
Matrix4x4f ShadowSplitCellMatrix(int split, int splitCount);

// Every material slot of the kept nodes whose shader (or the replacement)
// has a shadow-caster pass becomes a draw item; nodes with at least one
// item become casters. Directional lights grow receiverBounds by the
// casters inside the camera's view.
void CollectShadowCasters(int lightType, const LightShadowSetup& setup, const VisibleIndexList lists[kRendererSetCount],
                          MinMaxAABB& receiverBounds, DynamicArray<CasterRecord>& casters,
                          DynamicArray<CasterDrawItem>& items);

// The light view of a directional split fitted to the slice of the view it
// covers; false (split disabled) when the slice is empty or misses the
// receivers. casterBounds is the union the light must see.
struct DirectionalSplitInput
{
    Vector3f right, up, forward; // the light's axes
    MinMaxAABB casterBounds;
    MinMaxAABB receiverBounds;
    bool stable = false;
    // Stable projection: the camera's own projection inverted (camera space)
    // and its camera-to-world matrix; the offset factor of its field of view.
    Matrix4x4f cameraProjectionInverse;
    Matrix4x4f cameraToWorld;
    float offsetFactor = 0.0f;
    float cellWidth = 1.0f, cellHeight = 1.0f; // pixels
};
bool FitDirectionalSplit(const LightShadowSetup& setup, const DirectionalSplitInput& input, int split,
                         CascadeRecord& out);

// With several splits or the stable projection: which splits each caster
// touches.
void AssignCastersToCascades(DynamicArray<CasterRecord>& casters, CascadeRecord splits[4], int splitCount,
                             const Quaternionf& lightRotation, const Vector3f& lightDirection,
                             const LightShadowSetup& setup);

// Depth bits of a caster's centre under the culling matrix: 0 in front of
// the near plane, 16383 beyond the far plane.
UInt32 ShadowCasterDepthBits(const Matrix4x4f& cullingWorldToClip, const Vector3f& center);

// Draws the casters whose mask has the split's bit, sorted by shadow pass
// state, mesh, transform type and depth, through the batch renderer.
void DrawShadowCasters(int split, const DynamicArray<CasterRecord>& casters, const DynamicArray<CasterDrawItem>& items,
                       const LightShadowSetup& setup);

// The shadow map of one light; null (nothing left taken) when the light
// gets none: no receivers, no casters, no cube maps for a point light, a
// map that cannot fit the memory budget or cannot be made. The caller gives
// the texture back to the temporary pool.
RenderTexture* RenderLightShadowMap(LightShadowSetup& setup, const ActiveLight& light, const MinMaxAABB& receiverBounds,
                                    Matrix4x4f outShadowMatrices[4]);

// The splits' matrices, distances and spheres for the receiving shaders.
void SetCascadeShaderParams(const Matrix4x4f matrices[4], const float splitDistances[5],
                            const Vector4f splitSpheres[4]);

// "_ShadowOffsets0" to "_ShadowOffsets3": half a texel of the shadow texture
// to each corner, for the receivers' four-tap filter.
void SetShadowOffsetParams(const RenderTexture& shadows);

// What receivers of a shadow map read: "_World2Shadow", "_ShadowMapTexture",
// the point light's position and range, the fade values and the offsets of
// the map's texels.
void SetupShadowMapParams(const ShadowFadeCamera& camera, const Light& light, RenderTexture& shadowMap,
                          const Matrix4x4f& shadowMatrix, bool dualLightmaps);
