/*
 * Renders the casters of one light into a temporary shadow map and publishes the shader values
 * needed to sample it. RenderLightShadowMap drives the work: it sizes and obtains the map, culls
 * and collects casters, then branches by light type into six cube faces, one spot view or up to
 * four directional splits. A caster record names its range in the array of draw items, and its
 * splitMask says which views draw it. Directional splits are fitted first, casters are assigned to
 * them next, and DrawShadowCasters runs once the view's target, matrices and viewport are set.
 */
#include "Runtime/camera/ShadowMapRendering.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/foundation/math/Rotation.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/lighting/LightCulling.h"
#include "Runtime/meshes/shadows/ShadowCasterCulling.h"
#include "Runtime/meshes/shadows/ShadowMaps.h"
#include "Runtime/meshes/shadows/Shadows.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/Shader.h"

namespace
{
const float kShadowInfinity = std::numeric_limits<float>::infinity();

// Clip space -1..1 to texture space 0..1 in x, y and z.
Matrix4x4f TextureBiasMatrix()
{
    // Clip -1 gives -1 * 0.5 + 0.5 = 0 and clip 1 gives 1. The last row is not written, so this
    // relies on a new Matrix4x4f being the identity.
    Matrix4x4f m;
    for (int i = 0; i < 3; ++i)
    {
        m.Get(i, i) = 0.5f;
        m.Get(i, 3) = 0.5f;
    }
    return m;
}

// Rows: right, up, back; each face looks along -back.
const float kCubeFaceRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// Value 1 selects the stable, sphere-based fit, which is also the choice without quality settings.
int QualityShadowProjection()
{
    const QualitySettings* q = GetQualitySettingsOrNull();
    return q ? q->GetCurrentLevel().shadowProjection : 1;
}

int QualityShadowCascades()
{
    const QualitySettings* q = GetQualitySettingsOrNull();
    return q ? q->GetCurrentLevel().shadowCascades : 1;
}

void SetShadowProjectionParams(float nearPlane, float farPlane)
{
    if (Lumaform::RuntimePropertySheet* globals = Lumaform::GetGlobalProperties())
        globals->SetVector(GetShadowProjectionParamsName(), Vector4f(0.0f, nearPlane, farPlane, 0.0f));
}

// Bytes a render texture of these properties would take on the device.
int64_t EstimateShadowMapBytes(int width, int height, int colorFormat, bool cube)
{
    const bool depthOnly = (colorFormat == 1 && gGraphicsCaps.hasNativeDepthTexture) ||
                           (colorFormat == 3 && gGraphicsCaps.hasNativeShadowMap);
    // The cast comes first so that the product is formed in 64 bits. A 512 x 512 map with 4 colour
    // bytes takes 1 MB, and 6 MB as a cube; depth is counted for one face.
    int64_t color = depthOnly ? 0 : (int64_t)GetRenderTextureColorBytes(colorFormat) * width * height;
    if (cube)
        color *= 6;
    return color + (int64_t)width * height * GetRenderTextureDepthBytes(kRTDepth16);
}

void UnionBounds(MinMaxAABB& a, const MinMaxAABB& b)
{
    if (b.IsEmpty())
        return;
    a.Encapsulate(b.m_Min);
    a.Encapsulate(b.m_Max);
}

// One draw of one caster's item for one view. The two indices lead back into the casters and items
// arrays, so sorting moves these small entries and not the records.
struct ShadowDrawEntry
{
    // Bits 0 to 13 hold depth, 14 and 15 the transform type, 16 to 31 the low half of the mesh ID.
    UInt32 sortKey;
    UInt32 stateKey;
    int caster;
    int item;
};

// Brings a dirty renderer's transform info up to date; the draw code below reads it through
// GetTransformInfoNoUpdate and depends on this call coming first.
void RefreshTransform(BaseRenderer& renderer)
{
    if (renderer.IsTransformOrBoundsDirty())
    {
        renderer.UpdateTransformInfo();
        renderer.ClearTransformDirtyFlags();
    }
}
} // namespace

// One split fills the map, two sit side by side, and four form a 2 x 2 grid; RenderLightShadowMap
// derives its viewports from the same numbers.
void GetShadowSplitLayout(int splitCount, int& columns, int& rows)
{
    columns = splitCount >= 2 ? 2 : 1;
    rows = splitCount >= 4 ? 2 : 1;
}

// Maps the 0..1 range of one split into its cell of the map. Split 3 of 4 lies in column 1, row 1,
// so x = 0.25 becomes 0.25 * 0.5 + 0.5 = 0.625.
Matrix4x4f ShadowSplitCellMatrix(int split, int splitCount)
{
    int columns, rows;
    GetShadowSplitLayout(splitCount, columns, rows);
    Matrix4x4f cell;
    cell.Get(0, 0) = 1.0f / columns;
    cell.Get(1, 1) = 1.0f / rows;
    cell.Get(0, 3) = (float)(split % columns) / columns;
    cell.Get(1, 3) = (float)(split / columns) / rows;
    return cell;
}

// Turns the culled index lists into draw items, one for each material slot with a shadow caster
// pass, and one record for each renderer that has such a slot. The shader is the material's own,
// the replacement shader, or the replacement's sub-shader whose tag matches the material's.
// receiverBounds grows by the directional casters inside the view; RenderLightShadowMap passes its
// caster bounds here.
void CollectShadowCasters(int lightType, const LightShadowSetup& setup, const VisibleIndexList lists[kRendererSetCount],
                          MinMaxAABB& receiverBounds, DynamicArray<CasterRecord>& casters,
                          DynamicArray<CasterDrawItem>& items)
{
    if (!setup.sceneCullingInput)
        return;
    Shader* replacement = setup.replacementShader;
    const Lumaform::RuntimeShader* replacementRuntime = replacement ? replacement->GetRuntimeShader() : nullptr;
    for (int set = 0; set < kRendererSetCount; ++set)
    {
        const RendererSet& source = setup.sceneCullingInput->renderers[set];
        const VisibleIndexList& list = lists[set];
        for (int i = 0; i < list.size; ++i)
        {
            const int index = list.indices[i];
            const SceneNode& node = source.nodes[index];
            const AABB& bounds = source.bounds[index];
            BaseRenderer* renderer = node.renderer;
            if (!renderer)
                continue;
            const bool inView = lightType == kLightDirectional && IntersectAABBFrustum(bounds, setup.viewPlanes);
            const int first = (int)items.size();
            const int count = renderer->GetMaterialCount();
            for (int slot = 0; slot < count; ++slot)
            {
                Kavra::Material* material = renderer->GetMaterial(slot);
                if (!material)
                    continue;
                Shader* shader = nullptr;
                int subShader = 0;
                if (!replacement)
                {
                    shader = material->GetShader();
                    const Lumaform::RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
                    if (!runtime)
                        continue;
                    subShader = runtime->GetActiveSubShaderIndex();
                }
                else if (setup.useReplacementTag)
                {
                    Shader* own = material->GetShader();
                    const Lumaform::RuntimeShader* runtime = own ? own->GetRuntimeShader() : nullptr;
                    // In this mode a material is drawn when its shader has the tag and the
                    // replacement has a sub-shader with the same value; otherwise the slot is
                    // skipped.
                    const int tag = runtime ? runtime->GetTag(setup.replacementTag, true) : -1;
                    if (tag < 0 || !replacementRuntime)
                        continue;
                    subShader = -1;
                    for (size_t s = 0; s < replacementRuntime->m_SubShaders.size(); ++s)
                        if (replacementRuntime->m_SubShaders[s]->GetTag(setup.replacementTag) == tag)
                        {
                            subShader = (int)s;
                            break;
                        }
                    if (subShader < 0)
                        continue;
                    shader = replacement;
                }
                else
                    shader = replacement;
                if (!shader || !shader->GetShadowCasterPass(subShader))
                    continue;
                CasterDrawItem item;
                item.subsetIndex = renderer->GetSubsetIndex(slot);
                item.subShaderIndex = subShader;
                item.shader = shader;
                item.material = material;
                items.push_back(item);
            }
            // A renderer without items gets no record, so firstItem is below endItem in the
            // records made here.
            if ((int)items.size() == first)
                continue;
            CasterRecord record;
            // The record points into the scene culling input's arrays, which must stay in place
            // until the casters are drawn.
            record.node = &node;
            record.bounds = &bounds;
            record.firstItem = first;
            record.endItem = (int)items.size();
            // Bit 0 stands for the first view. It is what spot lights and a single non-stable
            // split draw with; the other cases overwrite the mask.
            record.splitMask = 1;
            casters.push_back(record);
            if (inView)
            {
                receiverBounds.Encapsulate(bounds.GetMax());
                receiverBounds.Encapsulate(bounds.GetMin());
            }
        }
    }
}

// Fits an orthographic light view around one slice of the camera frustum. The stable fit encloses
// the slice in a sphere, so its size does not change as the camera turns; the other fit clips the
// slice to the receivers' box and takes the tight extents of what is left. On false, enabled is
// left at its default, and RenderLightShadowMap goes by that flag and not by the return value.
bool FitDirectionalSplit(const LightShadowSetup& setup, const DirectionalSplitInput& input, int split,
                         CascadeRecord& out)
{
    out = CascadeRecord();
    const float nearPlane = setup.projectionNear;
    const float farPlane = setup.projectionFar;
    const float distance = setup.shadowDistance;

    float effectiveFar = distance;
    if (input.stable)
    {
        // Finds the depth whose frustum corners lie on a sphere that is centred at k * distance on
        // the view axis and reaches to distance. q is the far corner's length over the far depth.
        // With k = 0, q = 1.25 and distance 100 the result is 100 / 1.25 = 80, so the corners end
        // 100 from the eye.
        Vector3f corner;
        input.cameraProjectionInverse.PerspectiveMultiplyPoint3(Vector3f(1, 1, 1), corner);
        const float q = farPlane > 0.0f ? Magnitude(corner) / farPlane : 0.0f;
        const float k = input.offsetFactor;
        if (q > 0.0f)
            effectiveFar = distance * (k + std::sqrt(k * k + q * q * (1.0f - 2.0f * k))) / (q * q);
    }
    // Share of the near-to-far depth that shadows cover: near 1, far 101 and effectiveFar 51 give
    // 50 / 100 = 0.5. Too small a share leaves no slice to fit.
    const float f = farPlane > nearPlane ? (effectiveFar - nearPlane) / (farPlane - nearPlane) : 0.0f;
    if (f <= 1e-5f)
        return false;

    Vector3f corners[8];
    // The stable path works in view space, where the slice does not depend on the camera's
    // position or rotation; the other path needs world-space corners to clip against the
    // receivers' box.
    if (input.stable)
        CalculateFrustumCorners(input.cameraProjectionInverse, corners);
    else
        CalculateFrustumCorners(setup.clipToWorld, corners);
    const float a = f * setup.splitFractions[split];
    const float b = f * setup.splitFractions[split + 1];
    Vector3f slice[8];
    CalculateSubFrustumCorners(corners, a, b, slice);
    out.splitNear = nearPlane + (farPlane - nearPlane) * a;
    out.splitFar = nearPlane + (farPlane - nearPlane) * b;

    DynamicArray<Vector3f> clipped;
    if (!input.stable)
    {
        ClipFrustumAndExtendToBox(slice, input.forward, input.receiverBounds, clipped);
        if (clipped.empty())
        {
            out.lightProjection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
            return false;
        }
    }

    const Vector3f& right = input.right;
    const Vector3f& up = input.up;
    const Vector3f& forward = input.forward;
    // position is a reference point for measuring, 1.2 half diagonals up the light from the
    // casters' centre. The final view position is worked out further down.
    const Vector3f boxMin = input.casterBounds.m_Min, boxMax = input.casterBounds.m_Max;
    const float h0 = Magnitude(boxMax - boxMin) * 0.5f;
    const Vector3f position = (boxMin + boxMax) * 0.5f - forward * (1.2f * h0);

    // Depth range along the light over casters and receivers.
    MinMaxAABB all = input.casterBounds;
    // Casters may stand between the light and the receivers' box, so the depth range takes in both
    // boxes.
    UnionBounds(all, input.receiverBounds);
    Vector3f allCorners[8];
    all.GetVertices(allCorners);
    float zMin = kShadowInfinity, zMax = -kShadowInfinity;
    for (const Vector3f& c : allCorners)
    {
        const float z = Dot(forward, c - position);
        zMin = std::min(zMin, z);
        zMax = std::max(zMax, z);
    }
    const float zCenter = (zMin + zMax) * 0.5f;
    const float h = (zMax - zMin) * 0.5f;

    float xMin = kShadowInfinity, xMax = -kShadowInfinity, yMin = kShadowInfinity, yMax = -kShadowInfinity;
    auto extend = [&](const Vector3f& p) {
        const float x = Dot(right, p - position), y = Dot(up, p - position);
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    };
    if (input.stable)
    {
        Vector3f center;
        float radius;
        CalculateFrustumBoundingSphere(slice, center, radius);
        // Uses the sphere's view-space depth, so it has to come before the centre is moved to
        // world space. z is negative in front of the camera, hence fabs.
        out.splitFar = std::min(std::fabs(center.z) + radius, distance);
        center = input.cameraToWorld.MultiplyPoint3(center);
        out.sphereCenter = center;
        out.sphereRadius = radius;
        // The extents become a square of side 2 * radius, so the texel size stays constant while
        // the camera turns.
        const float x = Dot(right, center - position), y = Dot(up, center - position);
        xMin = x - radius;
        xMax = x + radius;
        yMin = y - radius;
        yMax = y + radius;
    }
    else
        for (const Vector3f& p : clipped)
            extend(p);

    const float width = xMax - xMin, height = yMax - yMin;
    Vector3f center = position + right * ((xMin + xMax) * 0.5f) + up * ((yMin + yMax) * 0.5f) + forward * zCenter;
    // Snap to whole texels so the map does not swim as the camera moves.
    {
        // Radius 32 in a 1024-texel cell gives texels of 64 / 1024 = 0.0625. A centre at 10.1
        // along right leaves a remainder of 0.0375 and moves back to 10.0625. A cell size of 0
        // turns the snapping off.
        const double texelX = input.cellWidth > 0.0f ? (double)width / input.cellWidth : 0.0;
        const double texelY = input.cellHeight > 0.0f ? (double)height / input.cellHeight : 0.0;
        const double cx = texelX > 0.0 ? std::fmod((double)Dot(center, right), texelX) : 0.0;
        const double cy = texelY > 0.0 ? std::fmod((double)Dot(center, up), texelY) : 0.0;
        center -= right * (float)cx + up * (float)cy;
    }

    // The contents span centre - h to centre + h along the light. Seen from 1.1 * h back towards
    // the light that is 0.1 * h to 2.1 * h, which the near and far planes enclose with 0.1 * h to
    // spare at the far end.
    const Vector3f viewPosition = center - forward * (1.1f * h);
    out.lightNear = 0.1f * h;
    out.lightFar = 2.2f * h;
    out.lightToWorld.SetAxesAndPosition(viewPosition, right, up, forward);
    out.lightProjection.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, out.lightNear,
                                 out.lightFar);
    // A view matrix looks down its negative z axis, so the light's forward is negated here;
    // lightToWorld keeps forward as positive z.
    Matrix4x4f flipped = out.lightToWorld;
    flipped.SetAxisZ(-forward);
    InvertMatrix4x4Full(flipped, out.lightView);
    out.lightWorldToClip = out.lightProjection * out.lightView;
    // Covers the split's own 0..1 square; the cell of the shared map is applied by
    // RenderLightShadowMap.
    out.shadowMatrix = TextureBiasMatrix() * out.lightWorldToClip;
    out.enabled = true;
    return true;
}

// Clears the mask bits of splits a caster cannot reach, first by circle overlap in the stable
// mode, then by culling planes when there are several splits. The splits must be fitted before
// this runs.
void AssignCastersToCascades(DynamicArray<CasterRecord>& casters, CascadeRecord splits[4], int splitCount,
                             const Quaternionf& lightRotation, const Vector3f& lightDirection,
                             const LightShadowSetup& setup)
{
    const bool stable = QualityShadowProjection() == 1;
    // With one non-stable split the mask of 1 set while collecting already stands.
    if (!stable && splitCount == 1)
        return;
    Matrix4x4f rotation;
    QuaternionToMatrix4x4(lightRotation, rotation);
    const Vector3f right = rotation.GetAxisX(), up = rotation.GetAxisY();
    float circles[4][3] = {};
    for (int i = 0; i < splitCount; ++i)
    {
        CascadeRecord& split = splits[i];
        split.casterPlaneCount = 0;
        if (!split.enabled)
            continue;
        if (stable)
        {
            circles[i][0] = Dot(right, split.sphereCenter);
            circles[i][1] = Dot(up, split.sphereCenter);
            circles[i][2] = split.sphereRadius;
        }
        if (splitCount == 1)
            continue;
        Plane planes[6];
        std::copy(setup.shadowPlanes, setup.shadowPlanes + 6, planes);
        // Moves planes 4 and 5 from the whole shadow range to this split. With nearClip 1 and
        // shadowDistance 100, a split from 10 to 30 lowers the two distances by 9 and 70.
        planes[4].distance -= split.splitNear - setup.nearClip;
        planes[5].distance += split.splitFar - setup.shadowDistance;
        const bool skip[6] = {true, true, true, true, i != 0, i != splitCount - 1};
        CasterPlaneList list;
        BuildCasterCullingPlanes(planes, setup.clipToWorld, setup.eyePos,
                                 setup.projectionNear != 0.0f ? split.splitNear / setup.projectionNear : 1.0f,
                                 setup.projectionFar != 0.0f ? split.splitFar / setup.projectionFar : 1.0f,
                                 kLightDirectional, lightDirection, list, skip);
        std::copy(list.planes, list.planes + list.count, split.casterPlanes);
        split.casterPlaneCount = list.count;
    }
    // Four splits give binary 1111. Bits of disabled splits stay set, which has no effect because
    // those splits are not drawn.
    const UInt32 full = (1u << splitCount) - 1u;
    for (CasterRecord& caster : casters)
    {
        caster.splitMask = full;
        const AABB& box = *caster.bounds;
        if (stable)
        {
            const float radius = Magnitude(box.GetExtent());
            const float x = Dot(right, box.GetCenter()), y = Dot(up, box.GetCenter());
            for (int i = 0; i < splitCount; ++i)
            {
                if (!splits[i].enabled)
                    continue;
                // Compares circles on the plane across the light, so distance along the light does
                // not exclude a caster. Radii 1 and 10 reach 11; centres 12 apart give 144 > 121
                // and drop the split.
                const float dx = x - circles[i][0], dy = y - circles[i][1];
                const float reach = radius + circles[i][2];
                if (dx * dx + dy * dy > reach * reach)
                    caster.splitMask &= ~(1u << i);
            }
        }
        if (splitCount >= 2)
            for (int i = 0; i < splitCount; ++i)
                if (splits[i].enabled && (caster.splitMask & (1u << i)) &&
                    !IntersectAABBPlaneBounds(box, splits[i].casterPlanes, splits[i].casterPlaneCount))
                    caster.splitMask &= ~(1u << i);
    }
}

// Quantises the clip depth of the caster's centre to 14 bits for the sort key: 0.5 becomes 8191.
UInt32 ShadowCasterDepthBits(const Matrix4x4f& cullingWorldToClip, const Vector3f& center)
{
    const Vector4f c = cullingWorldToClip.MultiplyVector4(Vector4f(center.x, center.y, center.z, 1.0f));
    float d = c.w != 0.0f ? c.z / c.w : 0.0f;
    // Written as a negated test so that NaN ends at 0 as well.
    if (!(d > 0.0f))
        d = 0.0f;
    if (d > 1.0f)
        return 16383u;
    return (UInt32)(d * 16383.0f) & 16383u;
}

// Draws the casters whose mask has this split's bit. Target, viewport, view and projection must be
// set by the caller; view and world matrices are put back on return. Entries are collected, sorted
// and then batched, with a new pass applied where the batch key, state or property block changes.
void DrawShadowCasters(int split, const DynamicArray<CasterRecord>& casters, const DynamicArray<CasterDrawItem>& items,
                       const LightShadowSetup& setup)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    device.SetInverseScale(1.0f);

    // Typical scenes fit on the stack.
    constexpr size_t kStackEntries = 124;
    ShadowDrawEntry stackEntries[kStackEntries];
    DynamicArray<ShadowDrawEntry> heapEntries(kMemTempAlloc);
    ShadowDrawEntry* entries = stackEntries;
    // items.size() is an upper bound for the entries, since the casters' item ranges do not
    // overlap.
    if (items.size() > kStackEntries)
    {
        heapEntries.resize_uninitialized(items.size());
        entries = heapEntries.data();
    }
    size_t count = 0;
    const UInt32 bit = 1u << split;
    for (size_t c = 0; c < casters.size(); ++c)
    {
        const CasterRecord& caster = casters[c];
        if (!(caster.splitMask & bit))
            continue;
        BaseRenderer& renderer = *caster.node->renderer;
        RefreshTransform(renderer);
        const UInt32 depth = ShadowCasterDepthBits(setup.cullingWorldToClip, caster.bounds->GetCenter());
        const UInt32 transformType = (UInt32)renderer.GetTransformInfoNoUpdate().transformType & 3u;
        const UInt32 batchKey = renderer.GetMeshID() & 0xFFFFu;
        for (int i = caster.firstItem; i < caster.endItem; ++i)
        {
            Kavra::Material* material = items[(size_t)i].material;
            if (!material->GetRuntimePropertySheet())
                material->BuildProperties();
            // Depth 8191, transform type 1 and mesh ID 3 pack to 8191 + 16384 + 196608 = 221183.
            entries[count++] = {depth | (transformType << 14) | (batchKey << 16),
                                (UInt32)material->GetShadowCasterKey(), (int)c, i};
        }
    }
    if (count == 0)
    {
        device.SetViewMatrix(savedView);
        device.SetWorldMatrix(savedWorld.GetPtr());
        return;
    }
    // State comes first, as changing it costs a new pass; within one state, equal mesh and
    // transform keys sit together, smallest depth first.
    std::sort(entries, entries + count, [](const ShadowDrawEntry& a, const ShadowDrawEntry& b) {
        return a.stateKey != b.stateKey ? a.stateKey < b.stateKey : a.sortKey < b.sortKey;
    });
    device.GetFrameStats().AddShadowCasters((int)count);

    BatchRenderer batch;
    const ChannelBindings* pass = nullptr;
    // The depth bits are masked off: they order the draws but must not split a batch.
    UInt32 previousKey = entries[0].sortKey & ~16383u;
    UInt32 previousState = entries[0].stateKey;
    const MaterialPropertyBlock* previousBlock = nullptr;
    for (size_t e = 0; e < count; ++e)
    {
        const ShadowDrawEntry& entry = entries[e];
        const CasterDrawItem& item = items[(size_t)entry.item];
        BaseRenderer& renderer = *casters[(size_t)entry.caster].node->renderer;
        RefreshTransform(renderer);
        renderer.ApplyCustomProperties(*item.material, item.shader, item.subShaderIndex);
        const UInt32 key = entry.sortKey & ~16383u;
        // The previous key and state start out equal to the first entry's, so e == 0 is what makes
        // the first pass be applied.
        if (e == 0 || key != previousKey || entry.stateKey != previousState ||
            renderer.GetCustomProperties() != previousBlock)
        {
            // Queued draws belong to the old pass and have to go out before the new one is set.
            batch.Flush();
            pass = item.material->SetShadowCasterPassWithShader(item.shader, item.subShaderIndex);
            previousKey = key;
            previousState = entry.stateKey;
            previousBlock = renderer.GetCustomProperties();
        }
        if (pass)
        {
            const TransformInfo& info = renderer.GetTransformInfoNoUpdate();
            batch.Add(&renderer, item.subsetIndex, pass, info.worldMatrix, info.transformType);
        }
    }
    batch.Flush();
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld.GetPtr());
}

// Returns null when the light ends up without a map. Exits after the map is obtained release it
// first; on success it is still held from the pool and the caller has to release it. View,
// projection and wireframe are restored, while the map stays the active render target.
RenderTexture* RenderLightShadowMap(LightShadowSetup& setup, const ActiveLight& active,
                                    const MinMaxAABB& receiverBounds, Matrix4x4f outShadowMatrices[4])
{
    for (int i = 0; i < 4; ++i)
        outShadowMatrices[i].SetIdentity();
    if (receiverBounds.IsEmpty() || !active.light || !setup.sceneCullingInput)
        return nullptr;
    Light& light = *active.light;
    const int type = light.GetType();
    setup.resolutionShift = 3 - light.GetShadowResolution();

    const Camera* camera = setup.camera;
    const bool perspective = camera ? !camera->GetOrthographic() : true;
    setup.splitCount =
        ComputeLightSplits(type, perspective, QualityShadowCascades(), gGraphicsCaps.hasShadowCollectorPass,
                           setup.nearClip, setup.shadowDistance, setup.splitDistances, setup.splitFractions);
    // w is a squared radius, so minus infinity keeps a point from falling inside an unused split.
    for (int i = 0; i < 4; ++i)
        setup.splitSpheres[i] = Vector4f(0, 0, 0, -kShadowInfinity);
    for (int i = setup.splitCount; i < 4; ++i)
        outShadowMatrices[i].SetZero();

    ShadowMapSizeInput sizeInput;
    sizeInput.lightType = type;
    sizeInput.resolutionShift = setup.resolutionShift;
    sizeInput.viewportWidth = setup.viewportWidth;
    sizeInput.viewportHeight = setup.viewportHeight;
    sizeInput.lightRectWidth = active.screenRect.width;
    sizeInput.lightRectHeight = active.screenRect.height;
    sizeInput.graphicsMemoryMB = gGraphicsCaps.videoMemoryMB;
    sizeInput.maxTextureSize = gGraphicsCaps.maxTextureSize;
    sizeInput.maxCubeMapSize = gGraphicsCaps.maxCubeMapSize;
    const int size = CalculateShadowMapSize(sizeInput);
    int width = size;
    // Two splits sit side by side, so half the height keeps cells square: size 1024 gives 1024 x
    // 512 with two 512 x 512 cells.
    int height = setup.splitCount == 2 ? size / 2 : size;

    const bool cube = type == kLightPoint;
    if (cube && !gGraphicsCaps.hasRenderToCubemap)
        return nullptr;
    const int format = cube ? kRTColorFormatARGB32 : (gGraphicsCaps.hasNativeShadowMap ? 3 : kRTColorFormatDepth);

    // Keep the map within 30% of the graphics memory still free.
    const int64_t usedKB = RenderTexture::GetTotalRenderTextureMemory() / 1024;
    const int64_t budgetKB = (int64_t)(0.3 * (double)((int64_t)(gGraphicsCaps.videoMemoryMB * 1024.0f) - usedKB));
    for (;;)
    {
        if (EstimateShadowMapBytes(width, height, format, cube) / 1024 < budgetKB)
            break;
        // Read before halving, so the loop ends even with a negative budget. A side of 9 or less
        // is halved to at most 4 and fails the check below.
        const bool last = width < 10 || height < 10;
        width /= 2;
        height /= 2;
        if (last)
            break;
    }
    if (width < 5 || height < 5)
        return nullptr;

    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    RenderTexture* map =
        pool.Get(width, height, kRTDepth16, format, cube ? TemporaryRenderTexturePool::kFlagCubemap : 0,
                 TemporaryRenderTexturePool::kReadWriteLinear, 1);
    if (!map)
        return nullptr;
    const bool filtered = format == 3 && (gGraphicsCaps.hasShadowCollectorPass || light.GetShadows() == kShadowSoft);
    map->SetFilterMode(filtered ? kTexFilterBilinear : kTexFilterNearest);
    map->ApplySettings();
    if (!map->IsCreated() && !map->Create())
    {
        pool.Release(map);
        return nullptr;
    }

    // Casters.
    VisibleIndexList lists[kRendererSetCount];
    CreateVisibleIndexLists(setup.sceneCullingInput->renderers, lists);
    CullLightShadowCasters(light, setup, setup.sceneCullingInput->skipLightmappedShadowCasters, lists);
    if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
        registry->MarkVisible(lists);
    DynamicArray<CasterRecord> casters(kMemTempAlloc);
    DynamicArray<CasterDrawItem> items(kMemTempAlloc);
    casters.reserve(64);
    items.reserve(64);
    MinMaxAABB casterBounds;
    CollectShadowCasters(type, setup, lists, casterBounds, casters, items);
    // The records point at nodes and bounds, not into the lists, so the lists can go now.
    ReleaseVisibleIndexLists(lists);
    if (casters.empty())
    {
        pool.Release(map);
        return nullptr;
    }

    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // No caster was inside the view, or the light is not directional; the directional fit still
    // needs a box to measure from.
    if (casterBounds.IsEmpty())
        casterBounds = receiverBounds;
    Transform& transform = light.GetGameObject().GetTransform();
    const Vector3f lightPosition = transform.GetPosition();
    const Quaternionf lightRotation = transform.GetRotation();
    const Vector3f lightForward = transform.TransformDirection(Vector3f(0, 0, 1));
    const float clearColor[4] = {1, 1, 1, 1};
    const Matrix4x4f bias = TextureBiasMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();

    if (type == kLightPoint)
    {
        const float range = light.GetRange();
        SetBuiltinVectorByName(device, "_LightPositionRange", lightPosition.x, lightPosition.y, lightPosition.z,
                               range != 0.0f ? 1.0f / range : 0.0f);
        // The face views mirror the scene (a cube map's faces are seen from
        // inside), so the casters' front faces wind the other way.
        device.SetUserBackfaceMode(true);
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(map, 0, face, 12);
            device.Clear(kClearColor | kClearDepth | kClearStencil, clearColor, 1.0f, 0);
            Matrix4x4f view;
            const float(*rows)[3] = kCubeFaceRows[face];
            view.SetBasisRows(Vector3f(rows[0][0], rows[0][1], rows[0][2]),
                              Vector3f(rows[1][0], rows[1][1], rows[1][2]),
                              Vector3f(rows[2][0], rows[2][1], rows[2][2]));
            Matrix4x4f translate;
            translate.SetTranslate(-lightPosition);
            view *= translate;
            // Range 10 gives planes 0.01 and 10.1; range 0.5 gives 0.005 and 0.505.
            const float nearPlane = std::min(0.01f, 0.01f * range);
            const float farPlane = 1.01f * range;
            Matrix4x4f projection;
            projection.SetPerspective(90.0f, 1.0f, nearPlane, farPlane);
            device.SetProjectionMatrix(projection);
            device.SetViewMatrix(view);
            SetClippingPlaneShaderProps(device);
            SetShadowProjectionParams(nearPlane, farPlane);
            Plane planes[6];
            ExtractProjectionPlanes(projection * view, planes);
            // The mask is rewritten for each face, and DrawShadowCasters is asked for split 0 each
            // time.
            for (CasterRecord& caster : casters)
                caster.splitMask = IntersectAABBPlaneBoundsMasked(*caster.bounds, planes, 0xF) ? 1u : 0u;
            DrawShadowCasters(0, casters, items, setup);
        }
        device.SetUserBackfaceMode(false);
    }
    else if (type == kLightSpot)
    {
        RenderTexture::SetActive(map, 0, -1, 12);
        device.Clear(kClearColor | kClearDepth | kClearStencil, clearColor, 1.0f, 0);
        Matrix4x4f view;
        // The light shines along its positive z, while the view looks down negative z.
        view.SetScale(Vector3f(1, 1, -1));
        view *= transform.GetWorldToLocalMatrixNoScale();
        const float range = light.GetRange();
        Matrix4x4f projection;
        projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.04f * range, range);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        SetClippingPlaneShaderProps(device);
        SetBuiltinVectorByName(device, "kavra_LightShadowBias", light.GetShadowSettings().m_Bias, 0, 0, 0);
        outShadowMatrices[0] = bias * projection * view;
        SetShadowProjectionParams(0.04f * range, range);
        DrawShadowCasters(0, casters, items, setup);
    }
    else if (type == kLightDirectional)
    {
        RenderTexture::SetActive(map, 0, -1, 12);
        device.Clear(kClearColor | kClearDepth | kClearStencil, clearColor, 1.0f, 0);
        int columns, rows;
        GetShadowSplitLayout(setup.splitCount, columns, rows);
        const int cellWidth = width / columns, cellHeight = height / rows;

        DirectionalSplitInput input;
        input.right = transform.TransformDirection(Vector3f(1, 0, 0));
        input.up = transform.TransformDirection(Vector3f(0, 1, 0));
        input.forward = lightForward;
        input.casterBounds = casterBounds;
        input.receiverBounds = receiverBounds;
        input.stable = QualityShadowProjection() == 1;
        input.cellWidth = (float)cellWidth;
        input.cellHeight = (float)cellHeight;
        // The stable fit needs the camera's projection, so without a camera the other fit is used.
        if (input.stable && camera)
        {
            Matrix4x4f projection;
            camera->CalculateProjectionWithNearFar(setup.projectionNear, setup.projectionFar, projection);
            InvertMatrix4x4Full(projection, input.cameraProjectionInverse);
            input.cameraToWorld = camera->GetCameraToWorldMatrix();
            input.offsetFactor = StableSphereOffsetFactor(camera->GetFov());
        }
        else
            input.stable = false;
        CascadeRecord splits[4];
        for (int i = 0; i < setup.splitCount; ++i)
        {
            FitDirectionalSplit(setup, input, i, splits[i]);
            outShadowMatrices[i] = splits[i].shadowMatrix;
            // The radius is stored squared. The fit without spheres gets a value so large that a
            // distance test against it passes.
            if (input.stable)
                setup.splitSpheres[i] =
                    Vector4f(splits[i].sphereCenter.x, splits[i].sphereCenter.y, splits[i].sphereCenter.z,
                             splits[i].sphereRadius * splits[i].sphereRadius);
            else
                setup.splitSpheres[i] = Vector4f(0, 0, 0, 1e18f);
        }
        AssignCastersToCascades(casters, splits, setup.splitCount, lightRotation, lightForward, setup);
        for (int i = 0; i < setup.splitCount; ++i)
        {
            const int row = i / columns, column = i % columns;
            if (!splits[i].enabled)
            {
                // The cell was cleared with the map and holds no casters, so it keeps the far
                // value.
                outShadowMatrices[i].SetIdentity();
                continue;
            }
            device.SetProjectionMatrix(splits[i].lightProjection);
            device.SetViewMatrix(splits[i].lightView);
            SetClippingPlaneShaderProps(device);
            // Element (2, 2) of the projection scales light-space z to device depth, so the bias
            // is converted with it: bias 0.2 and p = -0.05 give 0.01.
            const float p = device.GetDeviceProjectionMatrix().Get(2, 2);
            SetBuiltinVectorByName(device, "kavra_LightShadowBias", -(light.GetShadowSettings().m_Bias * p), 1, 0, 0);
            SetShadowProjectionParams(splits[i].lightNear, splits[i].lightFar);
            outShadowMatrices[i] = ShadowSplitCellMatrix(i, setup.splitCount) * splits[i].shadowMatrix;
            // A single split keeps a one-texel border of the clear value.
            if (setup.splitCount == 1)
                device.SetViewport(column * cellWidth + 1, row * cellHeight + 1, cellWidth - 2, cellHeight - 2);
            else
                device.SetViewport(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
            DrawShadowCasters(i, casters, items, setup);
        }
    }

    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    device.SetWireframe(wireframe);
    return map;
}

// Matrix 0 is left to SetupShadowMapParams, which sets _World2Shadow. The five distances are
// shared edges: entry i + 1 ends split i and starts the next.
void SetCascadeShaderParams(const Matrix4x4f matrices[4], const float splitDistances[5], const Vector4f splitSpheres[4])
{
    GfxDevice& device = GetGfxDevice();
    SetBuiltinMatrixByName(device, "_World2Shadow1", matrices[1]);
    SetBuiltinMatrixByName(device, "_World2Shadow2", matrices[2]);
    SetBuiltinMatrixByName(device, "_World2Shadow3", matrices[3]);
    SetBuiltinVectorByName(device, "_LightSplitsNear", splitDistances[0], splitDistances[1], splitDistances[2],
                           splitDistances[3]);
    SetBuiltinVectorByName(device, "_LightSplitsFar", splitDistances[1], splitDistances[2], splitDistances[3],
                           splitDistances[4]);
    static const char* const kSphereNames[4] = {"kavra_ShadowSplitSpheres0", "kavra_ShadowSplitSpheres1",
                                                "kavra_ShadowSplitSpheres2", "kavra_ShadowSplitSpheres3"};
    for (int i = 0; i < 4; ++i)
        SetBuiltinVectorByName(device, kSphereNames[i], splitSpheres[i].x, splitSpheres[i].y, splitSpheres[i].z,
                               splitSpheres[i].w);
    SetBuiltinVectorByName(device, "kavra_ShadowSplitSqRadii", splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w,
                           splitSpheres[3].w);
}

void SetupShadowMapParams(const ShadowFadeCamera& camera, const Light& light, RenderTexture& shadowMap,
                          const Matrix4x4f& shadowMatrix, bool dualLightmaps)
{
    GfxDevice& device = GetGfxDevice();
    SetBuiltinMatrixByName(device, "_World2Shadow", shadowMatrix);
    shadowMap.SetGlobalShaderProperty(FastPropertyName("_ShadowMapTexture"));
    if (light.GetType() == kLightPoint)
    {
        const Vector3f& p = light.GetWorldPosition();
        SetBuiltinVectorByName(device, "_LightPositionRange", p.x, p.y, p.z,
                               light.GetRange() != 0.0f ? 1.0f / light.GetRange() : 0.0f);
    }
    Vector4f data, fade;
    CalculateShadowFade(camera, GetShadowDistance(), light.GetShadowStrength(), UsesStableShadowProjection(), data,
                        fade);
    SetBuiltinVectorByName(device, "_LightShadowData", data.x, data.y, data.z, data.w);
    SetBuiltinVectorByName(device, "kavra_LightmapFade", data.x, data.y, data.z, data.w);
    // Zeroed after CalculateShadowFade has filled the vector and before it is sent; x and y keep
    // their values.
    if (dualLightmaps)
        fade.z = fade.w = 0.0f;
    SetBuiltinVectorByName(device, "kavra_ShadowFadeCenterAndType", fade.x, fade.y, fade.z, fade.w);
    SetShadowOffsetParams(shadowMap);
}

// Half a texel towards the four corners around a sample: for a 1024-wide map x is -0.5 / 1024 or
// 0.5 / 1024, about 0.000488 either way.
void SetShadowOffsetParams(const RenderTexture& shadows)
{
    GfxDevice& device = GetGfxDevice();
    const float w = (float)shadows.GetWidth(), h = (float)shadows.GetHeight();
    SetBuiltinVectorByName(device, "_ShadowOffsets0", -0.5f / w, -0.5f / h, 0, 0);
    SetBuiltinVectorByName(device, "_ShadowOffsets1", 0.5f / w, -0.5f / h, 0, 0);
    SetBuiltinVectorByName(device, "_ShadowOffsets2", -0.5f / w, 0.5f / h, 0, 0);
    SetBuiltinVectorByName(device, "_ShadowOffsets3", 0.5f / w, 0.5f / h, 0, 0);
}
