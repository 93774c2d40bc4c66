/*
 * Renders opaque objects with deferred lighting in three passes. The base pass draws normals,
 * depth and a stencil value per pixel; the lighting pass adds up the lights in a screen-sized
 * buffer, using that stencil to choose pixels; the final pass draws the objects again and reads
 * the light from the buffer. RenderPrePass runs them in this order and is reached through the hook
 * set by RegisterPrePassRenderLoop. Objects without a deferred subshader are handed back for the
 * forward loop. Temporary textures that must outlive their pass go to the render loop's list of
 * temporary buffers.
 */
#include "Runtime/camera/PrePassRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CullResults.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/ImageFilters.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/camera/ScreenShadowBlur.h"
#include "Runtime/camera/ShadowMapRendering.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/RenderSurfaceGLES.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/lighting/LightCulling.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/lighting/ForwardLights.h"
#include "Runtime/meshes/lighting/RenderSettings.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/shaders/TextureEnvironment.h"
#include "Runtime/meshes/shadows/Shadows.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PassState.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"

namespace
{
const int kHideAndDontSaveFlags = 13;
const int kIntermediateRendererType = 9;
const int kRenderPathDeferredSlot = 3;
const int kRenderPathForwardSlot = 2;
// Lightmap indices from this value up count as not lightmapped.
const int kNoLightmap = 254;

// Instance IDs, not pointers: an object destroyed elsewhere is noticed because its lookup fails,
// and it is then made again. Zero means not made yet.
int g_LightingMaterial = 0;
int g_CombineMaterial = 0;
int g_CollectShadowsMaterial = 0;
int g_LightVolumeMeshes[3] = {0, 0, 0};

enum StencilOp
{
    kStencilKeep = 0,
    kStencilZero = 1,
    kStencilReplace = 2,
    kStencilInvert = 5,
};

// The sRGB curve: 0.5 becomes about 0.214. Above 1 it goes on as a plain power; both branches give
// 1 at 1, so there is no step.
float SRGBToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.4f);
}

ColorRGBAf ToActiveColorSpace(const ColorRGBAf& c, bool linear)
{
    // Alpha is not a colour and passes through unchanged.
    return linear ? ColorRGBAf(SRGBToLinear(c.r), SRGBToLinear(c.g), SRGBToLinear(c.b), c.a) : c;
}

void SetGlobalVector(const char* name, float x, float y, float z, float w)
{
    Lumaform::GetGlobalProperties()->SetVector(FastPropertyName(name), Vector4f(x, y, z, w));
}

// An index already chosen for the object wins over the shader's deferred slot. A result of -1
// sends the object to the forward loop.
int DeferredSubShader(const RenderObjectData& ro)
{
    if (ro.subShaderIndex != -1)
        return ro.subShaderIndex;
    const Lumaform::RuntimeShader* runtime = ro.shader ? ro.shader->GetRuntimeShader() : nullptr;
    return runtime ? runtime->m_RenderPathSubShader[kRenderPathDeferredSlot] : -1;
}

const Lumaform::SubShader* GetSubShader(Shader* shader, int index)
{
    const Lumaform::RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
    // Also catches the -1 of DeferredSubShader, so callers need only test for null.
    if (!runtime || index < 0 || index >= (int)runtime->m_SubShaders.size())
        return nullptr;
    return runtime->m_SubShaders[index];
}

// Points on the unit sphere: an icosahedron, optionally split once.
void MakeSphere(bool split, std::vector<Vector3f>& vertices, std::vector<UInt16>& indices)
{
    // The golden ratio: the twelve corners of an icosahedron are the permutations of 0, 1 and this
    // value with their signs.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const float base[12][3] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                               {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    const UInt16 faces[20][3] = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                                 {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                                 {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    vertices.clear();
    indices.clear();
    for (const auto& v : base)
        vertices.push_back(Normalize(Vector3f(v[0], v[1], v[2])));
    for (const auto& f : faces)
        indices.insert(indices.end(), {f[0], f[1], f[2]});
    if (split)
    {
        std::vector<UInt16> out;
        std::vector<std::pair<uint32_t, UInt16>> midpoints;
        auto midpoint = [&](UInt16 a, UInt16 b) {
            // The smaller index goes in the high half, so an edge gets the same key from both of
            // its triangles: (5, 0) and (0, 5) both give 5. Each edge thus adds one shared vertex,
            // and the 12 corners plus 30 edges make 42 vertices.
            const uint32_t key = a < b ? ((uint32_t)a << 16 | b) : ((uint32_t)b << 16 | a);
            for (const auto& m : midpoints)
                if (m.first == key)
                    return m.second;
            vertices.push_back(Normalize(vertices[a] + vertices[b]));
            const UInt16 index = (UInt16)(vertices.size() - 1);
            midpoints.push_back({key, index});
            return index;
        };
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            const UInt16 a = indices[i], b = indices[i + 1], c = indices[i + 2];
            const UInt16 ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            // Three corner triangles and the middle one, in the winding of the original, so face
            // culling still works. 20 faces become 80.
            out.insert(out.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        indices.swap(out);
    }
    // Scale out until every face plane lies at distance 1 or more.
    float nearest = 1.0f;
    for (size_t i = 0; i < indices.size(); i += 3)
    {
        const Vector3f& a = vertices[indices[i]];
        const Vector3f n = Normalize(Cross(vertices[indices[i + 1]] - a, vertices[indices[i + 2]] - a));
        // The corners lie on the unit sphere, so the flat faces cut inside it; for the plain
        // icosahedron the nearest plane is at about 0.795. Scaling by 1 / 0.795, about 1.26, makes
        // the mesh enclose the whole sphere, and a light scaled by its range is not cut off at the
        // faces.
        nearest = std::min(nearest, std::fabs(Dot(n, a)));
    }
    for (Vector3f& v : vertices)
        v = v * (1.0f / nearest);
}

void MakePyramid(std::vector<Vector3f>& vertices, std::vector<UInt16>& indices)
{
    // The tip is at the origin and the base is a square from -1 to 1 at z = 1, so scaling by the
    // cone's radius and range encloses a spot light's cone. Four triangles make the sides, two the
    // base.
    vertices = {Vector3f(0, 0, 0), Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    indices = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 1, 2, 3, 1, 3, 4};
}

// Indexed by the kind given to GetLightVolumeMesh; the order must match the kLightVolume values.
const char* const kLightVolumeNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};

Matrix4x4f TranslateScale(const Vector3f& p, float s)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Matrices are stored by column: 0, 5 and 10 are the diagonal, 12 to 14 the translation.
    m[0] = m[5] = m[10] = s;
    m[12] = p.x;
    m[13] = p.y;
    m[14] = p.z;
    return m;
}

// The per-render state the three passes share.
struct PrePassContext
{
    // The pointers are borrowed from RenderPrePass and its caller for the length of one render.
    // Each pass must flush the shared batch before it returns, or its last draws would come out
    // under the next pass's state.
    RenderLoop* loop;
    Camera* camera;
    RenderObjectList* opaque;
    BatchRenderer batch;
};

// Whether two objects can be drawn with one set of pass state. Lightmaps and the stencil reference
// are not compared here; the passes check what they need of those themselves. The base pass
// accepts a LOD fade difference up to 0.0625, the final pass practically none.
bool SameRenderer(const RenderObjectData& a, const RenderObjectData& b, int subShaderA, int subShaderB,
                  float lodTolerance)
{
    const VisibleNode& na = *a.visibleNode;
    const VisibleNode& nb = *b.visibleNode;
    return na.transformType == nb.transformType && a.material == b.material && a.shader == b.shader &&
           subShaderA == subShaderB && std::fabs(na.invScale - nb.invScale) <= 1e-6f &&
           std::fabs(na.lodFade - nb.lodFade) <= lodTolerance &&
           na.renderer->GetCustomPropertiesHash() == nb.renderer->GetCustomPropertiesHash();
}

bool InsideShadowDistance(const RenderObjectData& ro, const Matrix4x4f& worldToCamera, float shadowDistance)
{
    if (ro.viewDepth <= shadowDistance)
        return true;
    // The depth alone misses a large box that reaches back into range. The absolute third row of
    // the view matrix times the extent gives the box's half size along the view axis: with depth
    // 55, reach 10 and shadow distance 50, 45 is within 50 and the object counts as inside.
    const Vector3f e = ro.visibleNode->worldAABB.GetExtent();
    const float reach =
        std::fabs(worldToCamera[2]) * e.x + std::fabs(worldToCamera[6]) * e.y + std::fabs(worldToCamera[10]) * e.z;
    return ro.viewDepth - reach <= shadowDistance;
}

void GrowBounds(MinMaxAABB& bounds, const AABB& box)
{
    bounds.Encapsulate(box.GetMin());
    bounds.Encapsulate(box.GetMax());
}

bool UsesLightProbes(const BaseRenderer& renderer)
{
    // Intermediate renderers are not Renderer components, so the cast gives null and they report
    // no probes.
    const Renderer* component = dynamic_cast<const Renderer*>(&renderer);
    return component && component->GetUseLightProbes();
}

bool LightProbesInUse()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings && settings->GetLightProbes() != nullptr && settings->GetLightmapsMode() != 1;
}

int LightmapsMode()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings ? settings->GetLightmapsMode() : 0;
}

RenderTexture* GetPointTemporary(int width, int height, int depthFormat, int colorFormat, uint32_t flags)
{
    RenderTexture* rt = GetTemporaryRenderTexturePool().Get(width, height, depthFormat, colorFormat, flags,
                                                            TemporaryRenderTexturePool::kReadWriteLinear, 1);
    if (!rt)
        return nullptr;
    // Screen-space passes read back exactly the pixel they draw, so neighbouring texels must not
    // be blended in.
    rt->SetFilterMode(kTexFilterNearest);
    // Callers take surface handles straight away, so the texture has to exist on the device by
    // now.
    if (!rt->IsCreated())
        rt->Create();
    return rt;
}

// Draws normals, depth and stencil of the deferred objects and returns the normals texture, or
// null if none could be had. Along the way it fills forwardObjects with the rest and grows
// receiverBounds, which the light shadows are later fitted to.
RenderTexture* RenderBasePass(PrePassContext& ctx, RenderTexture* target, const LayerStencilBits& table,
                              RenderObjectList& forwardObjects, MinMaxAABB& receiverBounds)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *ctx.camera;
    device.SetNormalizationBackface(0, false);
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = 0xFF;
    // Leaves the bit 0x10 as it is and writes all others.
    stencil.writeMask = 0xEF;
    stencil.stencilFuncFront = stencil.stencilFuncBack = kFuncAlways;
    // Replace on a passed depth test: at the end a pixel holds the value of the object visible
    // there, since anything hidden fails the test and keeps the old one.
    stencil.stencilPassOpFront = stencil.stencilPassOpBack = kStencilReplace;
    const DeviceStencilState* baseStencil = device.CreateStencilState(stencil);

    RenderTexture* normals = GetPointTemporary(-1, -1, 0, 0, 0);
    if (!normals)
        return nullptr;
    // A camera that clears nothing keeps the depth and stencil already in its target; the normals
    // texture comes from a pool and is cleared either way.
    const bool clearNothing = camera.GetClearFlags() == kCameraClearNothing;
    RenderSurfaceHandle color = normals->GetColorSurfaceHandle();
    // The normals are drawn against the camera target's own depth surface, so the lighting and
    // final passes can test the depth and stencil written here.
    RenderTexture::SetRenderTargets(1, &color,
                                    target ? target->GetDepthSurfaceHandle() : device.GetBackBufferDepthSurface(),
                                    normals, 0, -1, clearNothing ? 4 : 12);
    ctx.loop->AddTempBuffer(normals);
    const float clear[4] = {0, 0, 0, 0};
    device.Clear(clearNothing ? kClearColor : (kClearColor | kClearDepth | kClearStencil), clear, 1.0f, 0);
    device.SetViewMatrix(ctx.loop->worldToCamera);

    const bool probeRule = LightProbesInUse();
    const RenderObjectList& objects = *ctx.opaque;
    forwardObjects.reserve(objects.size() / 16);
    // Without shadow data the distance is 0, and only objects whose box reaches back to the camera
    // plane count as inside.
    const float shadowDistance = ctx.loop->shadowCullData ? ctx.loop->shadowCullData->shadowDistance : 0.0f;

    const RenderObjectData* previous = nullptr;
    int previousSubShader = -1, batchCount = 0, lastPass = -1, lastReference = -1;
    const ChannelBindings* channels = nullptr;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& ro = objects[i];
        const VisibleNode& node = *ro.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const int subShader = DeferredSubShader(ro);
        const bool inside = InsideShadowDistance(ro, ctx.loop->worldToCamera, shadowDistance);
        if (subShader == -1)
        {
            // The main light's shadows also serve the forward objects, so the receivers among them
            // must be covered by the shadow map too.
            if (inside && renderer.GetReceiveShadows())
                GrowBounds(receiverBounds, node.worldAABB);
            forwardObjects.push_back(ro);
            continue;
        }
        // Only parts of static batches join up. batchCount is 0 for the first object of a run and
        // grows by one for each that matches it; any difference flushes what is queued before the
        // new state is set.
        if (renderer.GetStaticBatchID() != 0 && previous &&
            SameRenderer(ro, *previous, subShader, previousSubShader, 0.0625f))
            ++batchCount;
        else
        {
            ctx.batch.Flush();
            previous = &ro;
            previousSubShader = subShader;
            batchCount = 0;
        }
        SetLODFade(device, node.lodFade, node.invScale);
        renderer.ApplyCustomProperties(*ro.material, ro.shader, subShader);

        const int stencilBase =
            GetBasePassStencilBase(probeRule, renderer.GetRendererType() == kIntermediateRendererType,
                                   UsesLightProbes(renderer), renderer.GetLightmapIndex() < kNoLightmap, inside);
        const Lumaform::SubShader* sub = GetSubShader(ro.shader, subShader);
        if (!sub)
            continue;
        for (int j = 0; j < sub->m_PassCount; ++j)
        {
            if (sub->m_Passes[j]->GetLightMode() != Lumaform::kLightModePrePassBase)
                continue;
            int reference = stencilBase;
            const int layer = renderer.GetLayer();
            // Only layers that some light leaves out own a bit. A layer whose bit number is 3 adds
            // 8 to the reference, and lights that exclude it reject the pixel by that bit.
            if (layer >= 0 && layer < 32 && table.bits[layer] != -1)
                reference |= 1 << table.bits[layer];
            if (j != lastPass || reference != lastReference)
            {
                // Queued objects are drawn with whatever state is set at the flush, so they must
                // go out before the pass or stencil reference changes.
                ctx.batch.Flush();
                batchCount = 0;
            }
            // State is set for the first two objects of a run; from the third on, the state and
            // channels already set are used again.
            if (j != lastPass || reference != lastReference || batchCount <= 1)
            {
                device.SetStencilState(baseStencil, reference);
                channels = ro.material->SetPassWithShader(j, ro.shader, subShader);
                lastPass = j;
                lastReference = reference;
            }
            GrowBounds(receiverBounds, node.worldAABB);
            if (channels)
                ctx.batch.Add(&renderer, ro.subsetIndex, channels, node.worldMatrix, node.transformType);
        }
    }
    ctx.batch.Flush();
    return normals;
}

// Draws the deferred objects a second time into the camera target, now with their full material.
// Lighting comes from the light buffer, the lightmaps and the ambient colour, so no light is
// looped over here.
void RenderFinalPass(PrePassContext& ctx, RenderTexture* target, RenderTexture* lightBuffer, bool hdr, bool linear)
{
    GfxDevice& device = GetGfxDevice();
    device.SetNormalizationBackface(0, false);
    RenderTexture::SetActive(target, 0, -1);
    // Encoding on write applies to linear rendering without HDR, and only when the target is sRGB
    // or is the back buffer.
    device.SetSRGBWrite(!hdr && linear && (!target || target->GetSRGB()));
    ctx.camera->ClearNoSkybox(true);
    const FastPropertyName kLightBuffer("_LightBuffer");
    Lumaform::GetGlobalProperties()->SetTexture(kLightBuffer, lightBuffer);
    // The two kinds of light buffer start from opposite values, 0 with HDR and 1 without, so the
    // shaders need to know which one they read.
    const int hdrKeyword = GetShaderKeywordIndex("HDR_LIGHT_PREPASS_ON");
    if (hdr)
        g_ShaderKeywords.Enable(hdrKeyword);
    else
        g_ShaderKeywords.Disable(hdrKeyword);

    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const bool probes = lightmaps && lightmaps->GetLightProbes() != nullptr;
    (void)probes; // probe sampling joins when light probes exist on this platform
    RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient =
        ToActiveColorSpace(settings ? settings->GetAmbientLight() : ColorRGBAf(0, 0, 0, 1), linear);
    // Two times the square root of pi, the inverse of the constant spherical harmonic, about
    // 0.2821. An ambient value of 0.2 becomes a coefficient of about 0.709, and 0.709 times 0.2821
    // is 0.2 again.
    const float kTwoSqrtPi = 3.5449078f;

    const RenderObjectList& objects = *ctx.opaque;
    const RenderObjectData* previous = nullptr;
    int previousSubShader = -1, batchCount = 0, lastPass = -1;
    Vector4f previousScaleOffset;
    const ChannelBindings* channels = nullptr;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObjectData& ro = objects[i];
        const int subShader = DeferredSubShader(ro);
        // These objects were put in forwardObjects by the base pass.
        if (subShader == -1)
            continue;
        const VisibleNode& node = *ro.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        // Parts of a static batch use the identity scale and offset, so differing lightmap
        // placement does not keep them from being drawn together.
        const Vector4f scaleOffset = renderer.GetStaticBatchID() != 0 ? Vector4f(1, 1, 0, 0) : renderer.GetLightmapST();
        if (renderer.GetStaticBatchID() != 0 && previous &&
            SameRenderer(ro, *previous, subShader, previousSubShader, 1e-6f) &&
            ro.lightmapIndex == previous->lightmapIndex && scaleOffset == previousScaleOffset)
            ++batchCount;
        else
        {
            ctx.batch.Flush();
            previous = &ro;
            previousSubShader = subShader;
            previousScaleOffset = scaleOffset;
            batchCount = 0;
        }
        SetLODFade(device, node.lodFade, node.invScale);
        renderer.ApplyCustomProperties(*ro.material, ro.shader, subShader);
        const Lumaform::SubShader* sub = GetSubShader(ro.shader, subShader);
        if (!sub)
            continue;
        for (int j = 0; j < sub->m_PassCount; ++j)
        {
            if (sub->m_Passes[j]->GetLightMode() != Lumaform::kLightModePrePassFinal)
                continue;
            // The third and later objects of a run need no new state and are only queued.
            if (j == lastPass && batchCount > 1 && channels)
            {
                ctx.batch.Add(&renderer, ro.subsetIndex, channels, node.worldMatrix, node.transformType);
                continue;
            }
            if (j != lastPass)
            {
                ctx.batch.Flush();
                batchCount = 0;
            }
            SetupLightmaps(ro.lightmapIndex == 0xFF ? 0xFF : ro.lightmapIndex, scaleOffset, false);
            // Only the constant term is filled, one value per colour channel; the directional
            // terms stay zero, so ambient light is the same from every side.
            float sh[27] = {};
            sh[0] += ambient.r * kTwoSqrtPi;
            sh[1] += ambient.g * kTwoSqrtPi;
            sh[2] += ambient.b * kTwoSqrtPi;
            SetSHConstants(sh, device.GetBuiltinParamValues());
            channels = ro.material->SetPassWithShader(j, ro.shader, subShader);
            lastPass = j;
            if (channels)
                ctx.batch.Add(&renderer, ro.subsetIndex, channels, node.worldMatrix, node.transformType);
        }
    }
    // The flush comes before sRGB writing is switched off, or the last batch would be written
    // without encoding.
    ctx.batch.Flush();
    device.SetSRGBWrite(false);
}

// Draws the light's volume, or a quad over its screen rectangle.
void RenderLightGeometry(Camera& camera, const ActiveLight& active, const Vector3f& position,
                         const Matrix4x4f& lightToWorld, bool asQuad)
{
    GfxDevice& device = GetGfxDevice();
    const Light& light = *active.light;
    const int type = light.GetType();
    if (!asQuad && (type == kLightPoint || type == kLightSpot))
    {
        Matrix4x4f matrix;
        Mesh* mesh;
        if (type == kLightPoint)
        {
            // The mesh encloses the unit sphere, so scaled by the range it encloses all the light
            // reaches. Lights taller than a quarter of the screen get the finer sphere, whose
            // tighter fit saves more pixels than its extra triangles cost.
            matrix = TranslateScale(position, light.GetRange());
            mesh = GetLightVolumeMesh(active.screenRect.height > 0.25f ? kLightVolumeFineSphere
                                                                       : kLightVolumeCoarseSphere);
        }
        else
        {
            // Range times the tangent of the half angle, the cone's radius at its far end. A 60
            // degree spot with range 10 has a cotangent of about 1.732, so the radius is about
            // 5.77.
            const float r = light.GetRange() / light.GetCotanHalfSpotAngle();
            Matrix4x4f scale;
            scale.SetScale(r, r, light.GetRange());
            // The scale applies first, in the light's own space, so the pyramid stretches along
            // the light's axis before it is turned and moved.
            matrix = lightToWorld * scale;
            mesh = GetLightVolumeMesh(kLightVolumePyramid);
        }
        if (!mesh)
            return;
        ChannelBindings bindings;
        bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
        DrawMeshWithMatrix(bindings, *mesh, matrix, -1, 0);
        return;
    }
    const float z = camera.GetProjectionNear() * 1.001f;
    const Rectf& r = active.screenRect;
    const Vector3f corners[4] = {Vector3f(r.x, r.y, z), Vector3f(r.x, r.y + r.height, z),
                                 Vector3f(r.x + r.width, r.y + r.height, z), Vector3f(r.x + r.width, r.y, z)};
    // Camera-space points of the rectangle's corners, just beyond the near plane. They are sent in
    // the normal channel as the view rays from which positions are rebuilt, while the quad itself
    // is placed in flat screen coordinates.
    Vector3f cameraPoints[4];
    for (int i = 0; i < 4; ++i)
        cameraPoints[i] = camera.ViewportToCameraPoint(corners[i]);
    DeviceViewProjectionState saved;
    saved.Save(device);
    LoadFullScreenOrthoMatrix(0.0f, camera.GetProjectionFar(), true, device);
    device.ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateNormal(cameraPoints[i].x, cameraPoints[i].y, cameraPoints[i].z);
        device.ImmediateVertex(corners[i].x, corners[i].y, 0.0f);
    }
    device.ImmediateEnd();
    // The next light may draw a volume and needs the camera's matrices again.
    saved.Restore();
}

struct LightingState
{
    RenderLoop* loop;
    Camera* camera;
    RenderTexture* target;
    // A reference to the caller's pointer: the first light drawn creates the buffer, and later
    // lights and the final pass see the same one.
    RenderTexture*& lightBuffer;
    Kavra::Material* material;
    const float* fade;
    const LayerStencilBits& table;
    int lightmapsMode;
    bool hdr;
    bool linear;
    const MinMaxAABB& receiverBounds;
    int qualityShadows;
    // The matrices the lighting pass started with, put back after a shadow map has replaced them.
    const DeviceMatrixState& saved;
};

Kavra::Material* CollectShadowsMaterial()
{
    return GetInternalShaderMaterial(g_CollectShadowsMaterial, "Hidden/Internal-PrePassCollectShadows");
}

// The main directional light's shadows gathered into a screen-space texture:
// each pixel's world position, rebuilt from the depth texture and the ray to
// the far plane, tested against the shadow map. The map goes back to the pool.
RenderTexture* CollectScreenShadows(LightingState& s, RenderTexture* shadowMap, int shadowType)
{
    // Takes over shadowMap: it goes back to the pool on both paths, so the caller must go on with
    // the returned texture only. Null means no shadows for this light.
    GfxDevice& device = GetGfxDevice();
    Kavra::Material* collect = CollectShadowsMaterial();
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    RenderTexture* screen = collect ? GetPointTemporary(-1, -1, 0, 0, 0) : nullptr;
    if (!screen)
    {
        pool.Release(shadowMap);
        return nullptr;
    }
    SetShadowKeywords(kLightDirectional, shadowType, false, false);
    RenderTexture::SetActive(screen, 0, -1);
    const float clear[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    device.Clear(kClearColor, clear, 1.0f, 0);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    SetMaterialTexture(*collect, FastPropertyName("_ShadowMapTexture"), shadowMap);
    collect->SetPass(0);
    const float far = s.camera->GetProjectionFar();
    // The camera transform's own space: the view matrix without its z flip.
    Matrix4x4f flip;
    flip.SetScale(1.0f, 1.0f, -1.0f);
    const Matrix4x4f view = flip * s.loop->worldToCamera;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(kPrimitiveQuads);
    // Each corner carries its point on the far plane, so scaling the interpolated ray by depth as
    // a fraction of the far distance gives the position: a pixel at a quarter of that distance
    // lies at 0.25 of its ray.
    for (const auto& c : corners)
    {
        const Vector3f ray = view.MultiplyPoint3(s.camera->ViewportToWorldPoint(Vector3f(c[0], c[1], far)));
        device.ImmediateTexCoord(0, c[0], c[1], 0.0f);
        device.ImmediateNormal(ray.x, ray.y, ray.z);
        device.ImmediateVertex(c[0], c[1], 0.1f);
    }
    device.ImmediateEnd();
    pool.Release(shadowMap);
    SetShadowKeywords(kLightDirectional, shadowType, true, true);
    return screen;
}

// The light's shadows for its passes: the keywords, "_ShadowMapTexture" of
// the lighting material and the receivers' values. Null (no-shadow keywords)
// when the light gets none this frame.
RenderTexture* RenderLightShadows(LightingState& s, const ActiveLight& active)
{
    // The light buffer must exist before this is called, because the end of the function binds it
    // again. RenderLight creates it first.
    GfxDevice& device = GetGfxDevice();
    const Light& light = *active.light;
    const int type = light.GetType();
    // With no receivers on screen, shadows off in the quality level, or no shadow culling data, a
    // map would have no use or could not be made.
    if (!active.hasShadows || light.GetShadows() == kShadowNone || s.receiverBounds.IsEmpty() ||
        s.qualityShadows == 0 || !s.loop->shadowCullData)
    {
        ClearShadowKeywords();
        return nullptr;
    }
    // A quality level that allows hard shadows only makes every shadow hard.
    const int shadowType = s.qualityShadows == 1 ? kShadowHard : light.GetShadows();
    SetShadowKeywords(type, shadowType, false, true);
    device.SetViewMatrix(s.loop->worldToCamera);
    // The previous light's stencil test must not reject pixels of the shadow map.
    device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);

    LightShadowSetup setup(*s.loop->shadowCullData);
    Matrix4x4f matrices[4];
    RenderTexture* shadows = RenderLightShadowMap(setup, active, s.receiverBounds, matrices);
    if (shadows)
    {
        // The first value is the light left in full shadow: a strength of 0.8 leaves 0.2.
        SetBuiltinVectorByName(device, "_LightShadowData", 1.0f - light.GetShadowStrength(), 0.0f, 0.0f, 0.0f);
        // Point lights get no matrix; their shadows are looked up by the direction and distance
        // from the light, for which "_LightPositionRange" is set below.
        if (type == kLightSpot || type == kLightDirectional)
            SetBuiltinMatrixByName(device, "_World2Shadow", matrices[0]);
        if (type == kLightDirectional)
        {
            SetCascadeShaderParams(matrices, setup.splitDistances, setup.splitSpheres);
            // From here shadows is the screen-space texture, no longer the map, and the blur may
            // replace it once more.
            shadows = CollectScreenShadows(s, shadows, shadowType);
            if (shadows && shadowType == kShadowSoft && AreSoftShadowsEnabled())
                shadows = BlurScreenShadows(shadows, s.camera->GetProjectionFar(), light.GetShadowSettings().m_Softness,
                                            light.GetShadowSettings().m_SoftnessFade);
        }
    }
    // Tested a second time, since gathering or blurring may have failed after the map was drawn.
    // Then the keywords are cleared, so that shaders do not sample a texture that is not there.
    if (shadows)
    {
        SetShadowOffsetParams(*shadows);
        SetMaterialTexture(*s.material, FastPropertyName("_ShadowMapTexture"), shadows);
        if (type == kLightPoint)
        {
            const Vector3f& p = light.GetWorldPosition();
            SetBuiltinVectorByName(device, "_LightPositionRange", p.x, p.y, p.z,
                                   light.GetRange() != 0.0f ? 1.0f / light.GetRange() : 0.0f);
        }
    }
    else
        ClearShadowKeywords();
    // Back to the light buffer for the light's passes.
    RenderSurfaceHandle color = s.lightBuffer->GetColorSurfaceHandle();
    // Drawing the shadows changed targets, matrices and clip planes. The light buffer comes back
    // together with the camera's depth surface, whose stencil decides which pixels the light
    // touches; nothing is cleared, as earlier lights are already in it.
    RenderTexture::SetRenderTargets(1, &color,
                                    s.target ? s.target->GetDepthSurfaceHandle() : device.GetBackBufferDepthSurface(),
                                    s.lightBuffer, 0, -1, 0);
    device.SetProjectionMatrix(s.saved.projection);
    device.SetViewMatrix(s.saved.view);
    SetClippingPlaneShaderProps(device);
    device.SetNormalizationBackface(0, false);
    return shadows;
}

// Adds one light to the light buffer. Only the main light's shadow texture is returned, and the
// caller then owns it; for other lights it goes back to the pool here and the result is null.
RenderTexture* RenderLight(LightingState& s, const ActiveLight& active, bool main)
{
    GfxDevice& device = GetGfxDevice();
    const Light& light = *active.light;
    const int type = light.GetType();
    const Matrix4x4f& worldToLight = light.GetWorldToLocalMatrix();
    Matrix4x4f lightToWorld;
    InvertMatrix4x4Full(worldToLight, lightToWorld);
    const Vector3f position = lightToWorld.GetPosition();
    // The third column is the light's z axis in the world, the way it shines.
    const Vector3f direction(lightToWorld[8], lightToWorld[9], lightToWorld[10]);

    // Made by the first light that gets this far, so a frame without lights does not pay for a
    // full-size buffer. With HDR it starts at 0, otherwise at 1, which stands for no light in
    // each.
    if (!s.lightBuffer)
    {
        s.lightBuffer = GetPointTemporary(-1, -1, 0, s.hdr ? device.GetDefaultHDRRTFormat() : 0, 0);
        if (!s.lightBuffer)
            return nullptr;
        RenderSurfaceHandle color = s.lightBuffer->GetColorSurfaceHandle();
        RenderTexture::SetRenderTargets(
            1, &color, s.target ? s.target->GetDepthSurfaceHandle() : device.GetBackBufferDepthSurface(), s.lightBuffer,
            0, -1, 4);
        const float clear[4] = {s.hdr ? 0.0f : 1.0f, s.hdr ? 0.0f : 1.0f, s.hdr ? 0.0f : 1.0f, s.hdr ? 0.0f : 1.0f};
        device.Clear(kClearColor, clear, 1.0f, 0);
    }

    // Light-type keyword: the first five keywords are the light types.
    for (int k = 0; k < 5; ++k)
        g_ShaderKeywords.Disable(k);
    g_ShaderKeywords.Enable(light.GetKeywordIndex());

    ColorRGBAf color = ToActiveColorSpace(light.GetColor(), s.linear);
    // Applied after the conversion to the active colour space, so intensity scales the light
    // itself. An intensity of 0.5 leaves the colour as it is.
    const float scale = light.GetIntensity() * 2.0f;
    color = ColorRGBAf(color.r * scale, color.g * scale, color.b * scale, color.a * scale);

    Matrix4x4f lightMatrix = worldToLight;
    if (type == kLightDirectional)
    {
        Matrix4x4f t, sc;
        // Turns a position in light space into cookie coordinates: divided by the cookie size,
        // then moved so that the light's axis hits the middle. With size 10, a point 5 to the side
        // gives 0.5 + 0.5 = 1, the cookie's edge.
        t.SetTranslate(0.5f, 0.5f, 0.0f);
        const float inv = light.GetCookieSize() != 0.0f ? 1.0f / light.GetCookieSize() : 1.0f;
        sc.SetScale(inv, inv, 0.0f);
        lightMatrix = t * sc * worldToLight;
    }
    else if (type == kLightSpot)
    {
        Matrix4x4f t, persp, sc;
        t.SetTranslate(0.5f, 0.5f, 0.0f);
        persp.SetZero();
        const float n = 0.0f, f = light.GetRange();
        // A projection from the light's position through its cone. With a near distance of 0, w is
        // -z, and the negative scale cancels that sign in the division. For a 90 degree spot the
        // cotangent is 1, so a point with x equal to z lands at 0.5 + 0.5 = 1, the cookie's edge.
        persp[0] = persp[5] = light.GetCotanHalfSpotAngle();
        persp[10] = (n + f) / (n - f);
        persp[11] = -1.0f;
        persp[14] = 2.0f * n * f / (n - f);
        sc.SetScale(-0.5f, -0.5f, 1.0f);
        lightMatrix = t * persp * sc * worldToLight;
    }
    if (type != kLightArea)
        SetBuiltinMatrixByName(device, "_LightMatrix0", lightMatrix);

    const FastPropertyName kLightTexture0("_LightTexture0");
    if (Texture* cookie = light.GetCookie())
        SetMaterialTexture(*s.material, kLightTexture0, cookie);
    else if (type == kLightSpot)
    {
        if (RenderSettings* settings = GetRenderSettingsPtr())
            if (Texture2D* spotCookie = settings->GetSpotCookie())
                SetMaterialTexture(*s.material, kLightTexture0, spotCookie);
    }

    // A directional light has no volume. One that crosses both the near and the far plane has its
    // front and back faces clipped, so neither side could cover all its pixels.
    const bool asQuad = type == kLightDirectional || (active.crossesNear && active.crossesFar);
    const FastPropertyName kLightAsQuad("_LightAsQuad");
    Lumaform::GetGlobalProperties()->SetFloat(kLightAsQuad, asQuad ? 1.0f : 0.0f);
    const float range = light.GetRange();
    // The last value is one over the squared range: 0.01 for a range of 10. Multiplied by a
    // squared distance it reaches 1 at the edge of the light, without a square root.
    SetGlobalVector("_LightPos", position.x, position.y, position.z, range > 0 ? 1.0f / (range * range) : 0.0f);
    SetGlobalVector("_LightDir", direction.x, direction.y, direction.z, 0.0f);
    SetGlobalVector("_LightColor", color.r, color.g, color.b, color.a);
    if (Texture* attenuation = light.GetAttenuationTexture())
        SetMaterialTexture(*s.material, FastPropertyName("_LightTextureB0"), attenuation);

    // Comes before any of the light's drawing, because it switches targets and matrices and puts
    // them back.
    RenderTexture* shadowTexture = RenderLightShadows(s, active);

    const LightPassPlan plan = PlanLightPasses(type, active.lightmappingMode, s.lightmapsMode, active.crossesNear,
                                               active.crossesFar, light.GetCullingMask(), s.table);
    const float* fade = s.fade;
    // Despite its name, this is the light left in full shadow, one minus the shadow strength.
    const float strength = 1.0f - light.GetShadowStrength();
    // The callback gets a negative pass for marking the volume in the stencil, and otherwise the
    // number of a lighting pass from the plan.
    ApplyLightStencilSequence(device, plan, [&](int pass) {
        if (pass < 0)
        {
            // Marks the volume's covered pixels; no colour is written.
            Kavra::Material::GetDefault()->SetPass(0);
            GfxBlendState blend;
            blend.renderTargetWriteMask = 0;
            device.SetBlendState(device.CreateBlendState(blend), 0.0f);
            GfxRasterState raster;
            // Both sides of the volume are drawn, since the stencil mark depends on how many of
            // its faces lie behind the visible surface.
            raster.cullMode = kCullOff;
            device.SetRasterState(device.CreateRasterState(raster));
            GfxDepthState depth;
            depth.depthWrite = 0;
            depth.depthFunc = kFuncLEqual;
            device.SetDepthState(device.CreateDepthState(depth));
            RenderLightGeometry(*s.camera, active, position, lightToWorld, asQuad);
            // Colour writes go back on, or the lighting pass could inherit the mask and add
            // nothing.
            blend.renderTargetWriteMask = kColorWriteAll;
            device.SetBlendState(device.CreateBlendState(blend), 0.0f);
            return;
        }
        // Exactly one of the two constants carries the fade. The first pass, or the only pass of a
        // realtime light, fades its shadows; the second pass of a baked light covers lightmapped
        // pixels and fades towards the lightmap.
        const bool c = plan.lightmappingMode == 0 || pass == 0;
        SetBuiltinVectorByName(device, "kavra_LightmapFade", fade[0], fade[1], c ? 0.0f : fade[2], c ? 0.0f : fade[3]);
        SetBuiltinVectorByName(device, "_LightShadowData", strength, fade[1], c ? fade[2] : 0.0f, c ? fade[3] : 0.0f);
        // Cookie coordinates are rebuilt from depth and jump at object edges, where mip selection
        // would pick a tiny mip and leave visible outlines. The strong negative bias keeps the
        // sharp ones.
        if (Lumaform::TextureEnvironment* env = s.material->GetWritableProperties().GetTexEnv(kLightTexture0))
            env->SetMipBias(-8.0f);
        // The pass's own state would reset the stencil: apply it, then the light's.
        s.material->SetPass(s.material->GetPassCount() >= 2 && s.hdr ? 1 : 0);
        int reference = 0;
        const GfxStencilState stencil = GetLightPassStencil(plan, pass, reference);
        device.SetStencilState(device.CreateStencilState(stencil), reference);
        GfxRasterState raster;
        raster.cullMode = kCullBack;
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = kFuncLEqual;
        // With the volume across the near plane its front faces are clipped away and would leave
        // holes. The back faces are drawn instead, where they lie behind the visible surface.
        if (active.crossesNear && !active.crossesFar && (type == kLightSpot || type == kLightPoint))
        {
            raster.cullMode = kCullFront;
            depth.depthFunc = kFuncGreater;
        }
        device.SetRasterState(device.CreateRasterState(raster));
        device.SetDepthState(device.CreateDepthState(depth));
        RenderLightGeometry(*s.camera, active, position, lightToWorld, asQuad);
    });
    if (shadowTexture && !main)
    {
        GetTemporaryRenderTexturePool().Release(shadowTexture);
        shadowTexture = nullptr;
    }
    return shadowTexture;
}

// Fills lightBuffer with the sum of the frame's lights. When textures can be had, the buffer is
// set on return even if nothing was lit. mainShadows gets the main light's shadow texture for the
// forward loop.
void RenderLighting(PrePassContext& ctx, ActiveLights& lights, RenderTexture* target, TextureID depthTextureID,
                    RenderTexture* normals, RenderTexture*& lightBuffer, const float fade[4],
                    const LayerStencilBits& table, MinMaxAABB& receiverBounds, RenderTexture*& mainShadows)
{
    mainShadows = nullptr;
    QualitySettings* quality = GetQualitySettingsOrNull();
    const int qualityShadows = quality ? quality->GetCurrentLevel().shadows : 0;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *ctx.camera;
    // A flat floor would give a box without thickness; this makes it at least 0.02 deep for
    // fitting the shadow maps.
    receiverBounds.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
    receiverBounds.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    Kavra::Material* material = GetInternalShaderMaterial(g_LightingMaterial, "Hidden/Internal-PrePassLighting");

    const FastPropertyName kCameraDepth("_CameraDepthTexture"), kCameraNormals("_CameraNormalsTexture");
    Lumaform::RuntimePropertySheet* globals = Lumaform::GetGlobalProperties();
    if (gGraphicsCaps.hasStencilInDepthTexture && normals)
        globals->SetTextureById(kCameraDepth, depthTextureID, normals->GetWidth(), normals->GetHeight(),
                                target ? target->GetTexelSizeX() : 1.0f, target ? target->GetTexelSizeY() : 1.0f,
                                target ? target->GetUVScaleX() : 1.0f, target ? target->GetUVScaleY() : 1.0f);
    globals->SetTexture(kCameraNormals, normals);

    const bool wireframe = device.GetWireframe();
    // Light volumes and quads have to fill their pixels even when the scene is shown as wireframe.
    // The old setting returns at the end.
    device.SetWireframe(false);
    device.SetNormalizationBackface(0, false);
    GfxStencilState off;
    const DeviceStencilState* noStencil = device.CreateStencilState(off);
    DeviceMatrixState saved;
    saved.Save(device);
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());

    const bool hdr = camera.CalculateUsingHDR();
    if (material)
    {
        LightingState state{ctx.loop,
                            &camera,
                            target,
                            lightBuffer,
                            material,
                            fade,
                            table,
                            LightmapsMode(),
                            hdr,
                            GetActiveColorSpace() == kLinearColorSpace,
                            receiverBounds,
                            qualityShadows,
                            saved};
        const size_t count = lights.lights.size();
        for (size_t i = 0; i < count; ++i)
        {
            const ActiveLight& active = lights.lights[i];
            // Entry 0 is left to the block after the loop when it is the main light.
            if (!active.light || (i == 0 && lights.hasMainLight) || !active.visible)
                continue;
            RenderLight(state, active, false);
        }
        // The main light goes last; it lights whatever is visible, and its
        // screen-space shadows serve the objects the forward loop draws.
        if (lights.hasMainLight && count > 0 && lights.lights[0].light)
            if (RenderTexture* shadows = RenderLight(state, lights.lights[0], true))
            {
                // Kept alive until the render loop drops its temporary buffers, because the
                // forward objects still read it.
                ctx.loop->AddTempBuffer(shadows);
                mainShadows = shadows;
            }
    }
    ClearShadowKeywords();
    // The lights changed this constant pass by pass, so it is set again for the final pass: the
    // real fade in lightmaps mode 1, and plain ones in the other modes.
    SetBuiltinVectorByName(device, "kavra_LightmapFade", fade[0], fade[1], LightmapsMode() == 1 ? fade[2] : 1.0f,
                           LightmapsMode() == 1 ? fade[3] : 1.0f);
    device.SetStencilState(noStencil, 0);
    // No light was drawn. The final pass still samples a light buffer, so it gets a small one
    // holding the same start value as a real one.
    if (!lightBuffer)
    {
        lightBuffer = GetPointTemporary(16, 16, 0, 0, 0);
        if (lightBuffer)
        {
            RenderTexture::SetActive(lightBuffer, 0, -1);
            const float clear[4] = {hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f};
            device.Clear(kClearColor, clear, 1.0f, 0);
        }
    }
    saved.Restore();
    SetClippingPlaneShaderProps(device);
    device.SetWireframe(wireframe);
}

// The ES 2.0 device cannot sample the depth buffer the lighting pass tests
// its stencil in, so the deferred objects draw their depth once more into a
// depth texture of their own.
RenderTexture* RenderOwnDepthPass(PrePassContext& ctx)
{
    // The returned texture belongs to the render loop's temporary list; the caller must not
    // release it. Null leaves the caller with the target's own depth.
    RenderTexture* depth = GetPointTemporary(-1, -1, kRTDepth24, kRTColorFormatDepth, 0);
    if (!depth)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(depth, 0, -1);
    ctx.loop->AddTempBuffer(depth);
    const float clear[4] = {0, 0, 0, 0};
    device.Clear(kClearColor | kClearDepth | kClearStencil, clear, 1.0f, 0);
    device.SetViewMatrix(ctx.loop->worldToCamera);
    for (const RenderObjectData& ro : *ctx.opaque)
    {
        const Lumaform::RuntimeShader* runtime = ro.shader ? ro.shader->GetRuntimeShader() : nullptr;
        const int subShader = runtime ? runtime->m_RenderPathSubShader[kRenderPathDeferredSlot] : -1;
        const Lumaform::SubShader* sub = GetSubShader(ro.shader, subShader);
        if (!sub)
            continue;
        const VisibleNode& node = *ro.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        SetLODFade(device, node.lodFade, node.invScale);
        renderer.ApplyCustomProperties(*ro.material, ro.shader, subShader);
        for (int j = 0; j < sub->m_PassCount; ++j)
        {
            // The same passes as the base pass, so cut-out shapes leave the same depth as they did
            // there.
            if (sub->m_Passes[j]->GetLightMode() != Lumaform::kLightModePrePassBase)
                continue;
            if (const ChannelBindings* channels = ro.material->SetPassWithShader(j, ro.shader, subShader))
            {
                // Nothing is batched here, so each object's matrix has to be set before its draw.
                SetupObjectMatrix(node.worldMatrix, node.transformType);
                renderer.Render(ro.subsetIndex, *channels);
            }
        }
    }
    return depth;
}

// The ES 3.0 device copies the finished depth (forward objects included)
// out of the target, which stays bound for the lighting pass's stencil test.
RenderTexture* CopyDepth(PrePassContext& ctx, RenderTexture* target)
{
    GfxDevice& device = GetGfxDevice();
    // The copy uses the source's depth format, since ES 3.0 does not allow a depth blit between
    // different formats.
    const int depthFormat = target ? target->GetDepthFormat() : device.GetFramebufferDepthFormat();
    RenderTexture* depth =
        GetPointTemporary(-1, -1, depthFormat, kRTColorFormatDepth, TemporaryRenderTexturePool::kFlagPoolDepth);
    if (!depth)
        return nullptr;
    ctx.loop->AddTempBuffer(depth);
    // Only the destination is passed: the source is whatever is bound, so no other target may be
    // set before this call.
    device.ResolveDepthIntoTexture(depth->GetColorSurfaceHandle(), depth->GetDepthSurfaceHandle());
    return depth;
}

// The objects left to the forward loop write their depth too, when shadows
// of the main light or the camera's depth texture need it.
void RenderForwardObjectsDepth(PrePassContext& ctx, RenderTexture* target, RenderSurfaceHandle color,
                               RenderSurfaceHandle depth, const RenderObjectList& forwardObjects)
{
    Camera& camera = *ctx.camera;
    const ActiveLights* lights = ctx.loop->cullResults ? &ctx.loop->cullResults->activeLights : nullptr;
    const bool mainShadows = lights && lights->hasMainLight && !lights->lights.empty() && lights->lights[0].light &&
                             lights->lights[0].light->GetType() == kLightDirectional &&
                             lights->lights[0].light->GetShadows() != 0;
    const bool depthMode = (camera.GetDepthTextureMode() & 1) != 0;
    if (!gGraphicsCaps.hasStencilInDepthTexture || !(mainShadows || depthMode) || forwardObjects.empty())
        return;
    Shader* depthShader = Camera::GetDepthTextureShader();
    if (!depthShader)
        return;
    RenderObjectList objects(kMemDynamicArray);
    objects.reserve(forwardObjects.size() / 4);
    for (const RenderObjectData& ro : forwardObjects)
    {
        const Lumaform::RuntimeShader* runtime = ro.shader ? ro.shader->GetRuntimeShader() : nullptr;
        // If the camera wants a depth texture, every forward object goes in. For shadows alone,
        // only receivers with a forward subshader matter, as the others never look at the
        // screen-space shadows.
        if (depthMode || (ro.visibleNode->renderer->GetReceiveShadows() && runtime &&
                          runtime->m_RenderPathSubShader[kRenderPathForwardSlot] != -1))
            objects.push_back(ro);
    }
    if (objects.empty())
        return;
    // Nothing is cleared, so these objects add to the depth the deferred ones have already written
    // and are hidden by it correctly.
    RenderTexture::SetRenderTargets(1, &color, depth, target, 0, -1, 0);
    RenderObjectsShaderReplacement(objects, depthShader, "RenderType");
}

void RenderDepthNormals(PrePassContext& ctx, RenderTexture* target)
{
    Kavra::Material* combine = GetInternalShaderMaterial(g_CombineMaterial, "Hidden/Internal-CombineDepthNormals");
    if (combine)
    {
        if (RenderTexture* dn = GetPointTemporary(-1, -1, 0, 0, 0))
        {
            RenderTexture::SetActive(dn, 0, -1);
            const float clear[4] = {0.5f, 0.5f, 1.0f, 1.0f};
            GetGfxDevice().Clear(kClearColor, clear, 1.0f, 0);
            ImageFilters::Blit(nullptr, dn, combine, 0, false);
            ctx.loop->AddTempBuffer(dn);
            Lumaform::GetGlobalProperties()->SetTexture(FastPropertyName("_CameraDepthNormalsTexture"), dn);
        }
    }
    // Done even when nothing was drawn, so the code that follows finds the camera's target bound.
    RenderTexture::SetActive(target, 0, -1);
}

void DeferredHook(RenderLoop& loop, RenderObjectList& opaque, RenderObjectList& forwardObjects,
                  RenderTexture*& mainShadows)
{
    RenderPrePass(loop, opaque, forwardObjects, mainShadows);
}
} // namespace

// ---------------------------------------------------------------------------

void BuildLayerStencilBits(LayerStencilBits& table, uint32_t mask)
{
    // Gives the excluded layers the stencil bits 3 down to 0, lowest layer first. For layers 5 and
    // 8, layer 5 gets bit 3 and layer 8 gets bit 2. From the fifth excluded layer on none is left:
    // the entry stays -1, while count still includes the layer.
    table.mask = mask;
    table.count = 0;
    int next = 3;
    for (int layer = 0; layer < 32; ++layer)
    {
        table.bits[layer] = -1;
        if ((mask & (1u << layer)) == 0)
            continue;
        if (next >= 0)
            table.bits[layer] = next--;
        ++table.count;
    }
}

uint32_t ComputeExcludedLayerMask()
{
    // Finds the layers that at least one light leaves out, by keeping only those every light
    // includes. A light with an empty mask is passed over, as it would mark all 32 layers and use
    // up the four bits. With one light that omits layer 5 and one that omits none, the result is
    // 0x20.
    uint32_t all = 0xFFFFFFFFu;
    bool any = false;
    GetLightRegistry().ForEach([&](const Light& light) {
        any = true;
        if (light.GetCullingMask() != 0)
            all &= light.GetCullingMask();
    });
    return any ? ~all : 0u;
}

bool PrePassObjectSorter(const RenderObjectData& a, const RenderObjectData& b)
{
    // Sorting layer, order and queue come first because they decide what is drawn over what.
    // Lightmap, static batch and material follow, to bring objects with equal state together for
    // batching. Distance only settles what is left, with larger values first. Full ties return
    // false, as std::sort requires.
    if (a.GetSortingLayer() != b.GetSortingLayer())
        return a.GetSortingLayer() < b.GetSortingLayer();
    if (a.GetSortingOrder() != b.GetSortingOrder())
        return a.GetSortingOrder() < b.GetSortingOrder();
    if (a.queueIndex != b.queueIndex)
        return a.queueIndex < b.queueIndex;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    if (a.staticBatchIndex != b.staticBatchIndex)
        return a.staticBatchIndex > b.staticBatchIndex;
    if (a.material != b.material && a.materialID != b.materialID)
        return a.materialID < b.materialID;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    return a.distanceSortingOrder > b.distanceSortingOrder;
}

LightPassPlan PlanLightPasses(int lightType, int lightmappingMode, int lightmapsMode, bool crossesNear, bool crossesFar,
                              uint32_t cullingMask, const LayerStencilBits& table)
{
    LightPassPlan plan;
    plan.lightmappingMode = lightmappingMode;
    // A realtime light reaches every covered pixel in one pass.
    if (lightmappingMode == 0)
    {
        plan.passCount = 1;
        plan.referenceOffsets[0] = 0;
    }
    else if (lightmappingMode == 1 && lightmapsMode != 1)
    {
        plan.passCount = 1;
        plan.referenceOffsets[0] = kPrePassStencilRealtimeLit;
    }
    else
    {
        // Two passes: first the realtime lit pixels, then the lightmapped ones, which
        // GetLightPassStencil further limits to those inside the shadow distance.
        plan.passCount = 2;
        plan.referenceOffsets[0] = kPrePassStencilRealtimeLit;
        plan.referenceOffsets[1] = 0;
    }
    // Marking needs the complete volume, so one that touches the near or far plane goes without
    // it.
    plan.volumeStencil =
        !crossesNear && !crossesFar && lightmappingMode == 0 && (lightType == kLightSpot || lightType == kLightPoint);
    if (cullingMask != 0xFFFFFFFFu)
        for (int layer = 0; layer < 32; ++layer)
            if ((cullingMask & (1u << layer)) == 0 && table.bits[layer] != -1)
                plan.excludedBits |= 1 << table.bits[layer];
    return plan;
}

GfxStencilState GetLightVolumeStencil(const LightPassPlan& plan, int& reference)
{
    GfxStencilState s;
    s.stencilEnable = 1;
    s.readMask = 0xFF;
    s.writeMask = kPrePassStencilLightVolume;
    // With excluded layers, a pixel whose whole stencil equals the reference is not marked.
    // GetLightPassStencil tests the excluded bits again and needs all of them to be zero.
    s.stencilFuncFront = s.stencilFuncBack = plan.excludedBits ? kFuncNotEqual : kFuncAlways;
    s.stencilPassOpFront = s.stencilPassOpBack = kStencilKeep;
    s.stencilFailOpFront = s.stencilFailOpBack = kStencilKeep;
    // Each face behind the visible surface flips the volume bit. A surface inside the volume has
    // only the back face behind it: one flip, marked. A surface in front of the volume has both
    // behind it and flips twice, and one beyond it has none, so both stay clear.
    s.stencilZFailOpFront = s.stencilZFailOpBack = kStencilInvert;
    reference = plan.excludedBits | 0xC0;
    return s;
}

GfxStencilState GetLightPassStencil(const LightPassPlan& plan, int pass, int& reference)
{
    GfxStencilState s;
    s.stencilEnable = 1;
    const bool baked = plan.lightmappingMode != 0;
    // The excluded bits are read but never added to the reference, so a pixel on such a layer
    // cannot compare equal. The second baked pass reads the beyond-shadows bit in the same way,
    // which keeps it to pixels inside the shadow distance.
    int readMask = (baked ? 0xC0 : 0x80) | (baked && pass != 0 ? kPrePassStencilBeyondShadows : 0) | plan.excludedBits;
    int writeMask = 0xFF;
    int op = kStencilKeep;
    reference = plan.referenceOffsets[pass] + kPrePassStencilCovered;
    if (plan.volumeStencil)
    {
        // The pass also clears the volume bit for the next light.
        reference |= kPrePassStencilLightVolume;
        readMask |= kPrePassStencilLightVolume;
        writeMask = kPrePassStencilLightVolume;
        op = kStencilZero;
    }
    s.readMask = (uint8_t)readMask;
    s.writeMask = (uint8_t)writeMask;
    s.stencilFuncFront = s.stencilFuncBack = kFuncEqual;
    // The same operation for all three outcomes: with a volume, its bit is cleared on rejected
    // pixels too and no mark leaks into the next light. Without one, the operation is keep and the
    // full write mask changes nothing.
    s.stencilPassOpFront = s.stencilPassOpBack = op;
    s.stencilFailOpFront = s.stencilFailOpBack = op;
    s.stencilZFailOpFront = s.stencilZFailOpBack = op;
    return s;
}

int GetBasePassStencilBase(bool lightProbeRule, bool intermediateRenderer, bool usesLightProbes, bool lightmapped,
                           bool insideShadowDistance)
{
    // Starts as a pixel lit by every light in real time. Light probes or a lightmap take the
    // realtime mark away, since baked lights are already in them. The distance bit is added on
    // top, so a lightmapped object far away ends with the covered and beyond-shadows bits.
    int value = kPrePassStencilCovered | kPrePassStencilRealtimeLit;
    if (lightProbeRule && !intermediateRenderer && usesLightProbes)
        value = kPrePassStencilCovered;
    if (lightmapped)
        value = kPrePassStencilCovered;
    if (!insideShadowDistance)
        value += kPrePassStencilBeyondShadows;
    return value;
}

Mesh* GetLightVolumeMesh(int kind)
{
    if (kind < 0 || kind > 2)
        return nullptr;
    // The lookup also notices a mesh that was destroyed since the last call; a new one is then
    // found or built.
    if (Object* o = g_LightVolumeMeshes[kind] ? FindObjectByInstanceID(g_LightVolumeMeshes[kind]) : nullptr)
        return static_cast<Mesh*>(o);
    Mesh* mesh = GetBuiltinResource<Mesh>(kLightVolumeNames[kind]);
    if (!mesh)
    {
        std::vector<Vector3f> vertices;
        std::vector<UInt16> indices;
        if (kind == kLightVolumePyramid)
            MakePyramid(vertices, indices);
        else
            MakeSphere(kind == kLightVolumeFineSphere, vertices, indices);
        mesh = NewObjectFromCode<Mesh>();
        // These flags later tell CleanupPrePassResources that the mesh was made here and may be
        // destroyed.
        mesh->SetHideFlags(kHideAndDontSaveFlags);
        mesh->SetVertices(vertices.data(), vertices.size());
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(indices.data(), indices.size(), 0, kPrimitiveTriangles, kIndicesAre16Bit);
    }
    g_LightVolumeMeshes[kind] = mesh->GetInstanceID();
    return mesh;
}

void CleanupPrePassResources()
{
    for (int* id : {&g_LightingMaterial, &g_CombineMaterial, &g_CollectShadowsMaterial, &g_LightVolumeMeshes[0],
                    &g_LightVolumeMeshes[1], &g_LightVolumeMeshes[2]})
    {
        if (Object* o = *id ? FindObjectByInstanceID(*id) : nullptr)
            if (o->GetHideFlags() == kHideAndDontSaveFlags && !o->IsPersistent())
                DestroySingleObject(o);
        *id = 0;
    }
}

// Runs the whole deferred path for one camera. On return forwardObjects holds what the forward
// loop still has to draw, in sorted order, and mainShadows the main light's shadow texture or
// null; the render loop's temporary list owns that texture.
void RenderPrePass(RenderLoop& loop, RenderObjectList& opaque, RenderObjectList& forwardObjects,
                   RenderTexture*& mainShadows)
{
    mainShadows = nullptr;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *loop.camera;
    PrePassContext ctx{&loop, &camera, &opaque, BatchRenderer()};
    // Sorted before the base pass, because batching in both object passes only joins neighbours.
    if (!opaque.empty())
        std::sort(opaque.begin(), opaque.end(), &PrePassObjectSorter);

    // Shadow fade at full strength: lightmaps take over where shadows fade.
    ShadowFadeCamera fadeCamera;
    fadeCamera.farClip = camera.GetFar();
    fadeCamera.fieldOfView = camera.GetFov();
    fadeCamera.position = loop.cameraPosition;
    if (loop.shadowCullData)
        fadeCamera.viewDir = loop.shadowCullData->viewDir;
    Vector4f fadeValues, fadeCenter;
    CalculateShadowFade(fadeCamera, GetShadowDistance(), 1.0f, UsesStableShadowProjection(), fadeValues, fadeCenter);
    const float fade[4] = {fadeValues.x, fadeValues.y, fadeValues.z, fadeValues.w};
    SetBuiltinVectorByName(device, "kavra_LightmapFade", fade[0], fade[1], fade[2], fade[3]);
    SetBuiltinVectorByName(device, "kavra_ShadowFadeCenterAndType", fadeCenter.x, fadeCenter.y, fadeCenter.z,
                           fadeCenter.w);
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient =
        ToActiveColorSpace(settings ? settings->GetAmbientLight() : ColorRGBAf(0, 0, 0, 1), linear);
    SetBuiltinVectorByName(device, "kavra_Ambient", ambient.r, ambient.g, ambient.b, ambient.a);

    RenderTexture* target = camera.GetCurrentTargetTexture();
    // The base pass takes the target's depth surface, so it must exist by then.
    if (target && !target->IsCreated())
        target->Create();

    LayerStencilBits table;
    // Built once per render: the base pass writes these bits and the lights test them, so both
    // must use the same table.
    BuildLayerStencilBits(table, ComputeExcludedLayerMask());
    // Keeps the stencil settings of shader passes from replacing the values the base and lighting
    // passes depend on. They count again from the final pass on.
    Lumaform::g_PassStencilEnabled = false;
    MinMaxAABB receiverBounds;
    RenderTexture* normals = RenderBasePass(ctx, target, table, forwardObjects, receiverBounds);
    // Where the lighting pass reads depth from, and where the forward
    // objects' depth goes.
    TextureID depthTextureID = target ? target->GetDepthTextureID() : 0;
    const int renderer = device.GetRenderer();
    if (normals)
    {
        RenderSurfaceHandle depthColor = normals->GetColorSurfaceHandle();
        RenderSurfaceHandle depthSurface =
            target ? target->GetDepthSurfaceHandle() : device.GetBackBufferDepthSurface();
        // On ES 2.0 the forward objects' depth must go into the separate texture as well, so the
        // handles are redirected before RenderForwardObjectsDepth is called.
        if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES20Desktop)
            if (RenderTexture* own = RenderOwnDepthPass(ctx))
            {
                depthTextureID = own->GetTextureID();
                depthColor = own->GetColorSurfaceHandle();
                depthSurface = own->GetDepthSurfaceHandle();
            }
        RenderForwardObjectsDepth(ctx, target, depthColor, depthSurface, forwardObjects);
        // On ES 3.0 the copy comes after the forward objects, or their depth would be missing from
        // it.
        if (renderer == kGfxRendererOpenGLES30)
            if (RenderTexture* copy = CopyDepth(ctx, target))
                depthTextureID = copy->GetTextureID();
    }

    RenderTexture* lightBuffer = nullptr;
    if (CullResults* results = loop.cullResults)
        RenderLighting(ctx, results->activeLights, target, depthTextureID, normals, lightBuffer, fade, table,
                       receiverBounds, mainShadows);
    else
    {
        // An empty light list still goes through the lighting pass, which then supplies the small
        // unlit buffer the final pass needs.
        ActiveLights none;
        RenderLighting(ctx, none, target, depthTextureID, normals, lightBuffer, fade, table, receiverBounds,
                       mainShadows);
    }
    Lumaform::g_PassStencilEnabled = true;
    // Removes the lighting marks for shaders that use the stencil themselves. It has to wait for
    // the last light and come before the final pass.
    if (camera.GetClearStencilAfterLightingPass())
    {
        const float zero[4] = {0, 0, 0, 0};
        device.Clear(kClearStencil, zero, 1.0f, 0);
    }
    RenderFinalPass(ctx, target, lightBuffer, camera.CalculateUsingHDR(), linear);
    if (lightBuffer)
        loop.AddTempBuffer(lightBuffer);
    if ((camera.GetDepthTextureMode() & 2) != 0)
        RenderDepthNormals(ctx, target);
    // The forward loop draws next and expects the camera's view matrix.
    device.SetViewMatrix(loop.worldToCamera);
    device.SetNormalizationBackface(0, false);
}

void RegisterPrePassRenderLoop()
{
    // The render loop reaches this code only through the hook, so this has to run before a camera
    // can use the deferred path.
    SetDeferredRenderLoopHook(&DeferredHook);
}
