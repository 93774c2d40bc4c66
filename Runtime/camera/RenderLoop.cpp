/*
 * Runs one camera's rendering from culling results to draw calls. DoRenderLoop prepares the
 * per-frame state, turns the visible nodes into opaque and transparent lists, draws the opaque
 * list by the chosen path, then the skybox and the opaque-only image filters, and last the
 * transparent list. The loop object carries the view, the queue range and the temporary textures
 * that these steps share. RenderableCursor slots registered callbacks in by queue, and
 * BatchRenderer groups neighbouring draws that share channels and renderer type. Separate entry
 * points draw nodes or object lists with a replacement shader for the current camera.
 */
#include "Runtime/camera/RenderLoop.h"

#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/ForwardRenderLoop.h"
#include "Runtime/camera/GrabPass.h"
#include "Runtime/camera/VertexRenderLoop.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/lighting/ForwardLights.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderTags.h"

namespace
{
RenderLoopImageFiltersHook g_ImageFiltersHook = nullptr;
DeferredRenderLoopHook g_DeferredHook = nullptr;

// Tests the exponent bits: all ones means infinity or NaN. A zero scale has the inverse 1/0, which
// is infinity (0x7F800000), and so is rejected.
bool IsFiniteScale(float invScale)
{
    uint32_t bits;
    std::memcpy(&bits, &invScale, sizeof(bits));
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// The tag's value in the shader: its active subshader's, else the first
// subshader's that has it; -1 without one.
int ShaderTagValue(Shader* shader, int tagID)
{
    const Lumaform::RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
    if (!runtime)
        return -1;
    // The value -1 stands for a missing tag, so only then are the other subshaders searched.
    const int active = runtime->GetTag(tagID, true);
    return active != -1 ? active : runtime->GetTag(tagID, false);
}

// The replacement subshader for a material; -1 when it is not drawn.
int ReplacementSubShader(Shader* replacement, Kavra::Material& material, bool tagSet, int tagID)
{
    // Without a tag there is nothing to match, and every material uses the replacement's first
    // subshader.
    if (!tagSet)
        return 0;
    const int value = ShaderTagValue(material.GetShader(), tagID);
    if (value == -1)
        return -1;
    return replacement->FindSubShaderWithTagValue(tagID, value);
}
} // namespace

// ---------------------------------------------------------------------------
// RenderLoop

RenderLoop::RenderLoop(Camera& owner)
    : camera(&owner), opaqueObjects(kMemDynamicArray), transparentObjects(kMemDynamicArray)
{
}

RenderLoop::~RenderLoop()
{
    // Textures still recorded from the last render go back to the pool before the loop disappears.
    CleanupAfterRendering();
}

void RenderLoop::PrepareFrame(bool skipCallbacks, bool hasReplacement)
{
    worldToCamera = camera->GetWorldToCameraMatrix();
    cameraPosition = camera->GetPosition();
    renderRect = camera->GetCameraTargetRect();
    const int sortMode = camera->GetTransparencySortMode();
    // Mode 2 forces sorting by view depth, mode 1 forces sorting by distance, and other values
    // follow the camera's own projection.
    orthoSort = sortMode == 2 ? true : (sortMode == 1 ? false : camera->GetOrthographic());
    skipQueueCallbacks = skipCallbacks;
    hasReplacementShader = hasReplacement;
    opaqueObjects.clear();
    transparentObjects.clear();
    // Normally released by the previous render's clean-up already.
    CleanupAfterRendering();
}

void RenderLoop::AddTempBuffer(RenderTexture* texture)
{
    if (!texture)
        return;
    // The fixed array fills first and later textures go to the vector. The error is logged only
    // while that vector is still empty, so once per clean-up however many extra textures follow.
    if (m_TempBufferCount < kMaxTempBuffers)
    {
        m_TempBuffers[m_TempBufferCount++] = texture;
        return;
    }
    if (m_ExtraTempBuffers.empty())
        ErrorString("More than 8 temporary render textures were recorded in one camera render; the extra ones are "
                    "released with the others.");
    m_ExtraTempBuffers.push_back(texture);
}

// Can be called repeatedly: the count and the vector are emptied after release, so no texture
// returns to the pool twice. The pool is not touched when nothing was recorded, while grab
// textures are released on each call.
void RenderLoop::CleanupAfterRendering()
{
    if (m_TempBufferCount != 0 || !m_ExtraTempBuffers.empty())
    {
        TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
        for (int i = 0; i < m_TempBufferCount; ++i)
            pool.Release(m_TempBuffers[i]);
        for (RenderTexture* texture : m_ExtraTempBuffers)
            pool.Release(texture);
        m_TempBufferCount = 0;
        m_ExtraTempBuffers.clear();
    }
    ReleaseGrabTextures();
}

void GetObjectLightsQuery(const CullResults* results, const RenderObjectData& ro, ForwardLightsObject& object,
                          const int*& lightIndices, int& lightCount)
{
    const VisibleNode& node = *ro.visibleNode;
    lightCount = 0;
    lightIndices = nullptr;
    // The node's index is its pointer's offset from the start of the array, so ro.visibleNode must
    // point into this very results->nodes. Without results the object simply gets no lights.
    if (results)
        lightIndices = results->GetForwardLightIndices((size_t)(ro.visibleNode - results->nodes.data()), lightCount);
    object.worldCenter = node.worldAABB.m_Center;
    object.localExtents = node.localAABB.m_Extent;
    object.invScale = node.invScale;
    object.renderer = node.renderer;
    object.layer = node.renderer->GetLayer();
}

// Returns whether drawing may go on. The flag begun is true only when the frame was opened here,
// telling the caller that it must also end it; a frame that was already open belongs to someone
// else.
bool BeginFrameIfOutside(GfxDevice& device, bool& begun)
{
    begun = false;
    if (device.IsInsideFrame())
        return true;
    device.BeginFrame();
    if (device.IsValidState())
    {
        begun = true;
        return true;
    }
    // The frame did open although the device state is unusable, so it is closed here and begun
    // stays false.
    device.EndFrame();
    return false;
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    return new RenderLoop(camera);
}

void DeleteRenderLoop(RenderLoop* loop)
{
    delete loop;
}

void RenderLoopDeleter::operator()(RenderLoop* loop) const
{
    DeleteRenderLoop(loop);
}

RenderLoop& Camera::GetRenderLoop()
{
    // The loop is made on first use and then kept, so a camera that never renders does not pay for
    // one.
    if (!m_RenderLoop)
        m_RenderLoop.reset(CreateRenderLoop(*this));
    return *m_RenderLoop;
}

void SetRenderLoopImageFiltersHook(RenderLoopImageFiltersHook hook)
{
    g_ImageFiltersHook = hook;
}

void RenderImageFilters(RenderLoop& loop, RenderTexture* target, bool afterOpaqueOnly)
{
    if (g_ImageFiltersHook)
        g_ImageFiltersHook(loop, target, afterOpaqueOnly);
}

void SetDeferredRenderLoopHook(DeferredRenderLoopHook hook)
{
    g_DeferredHook = hook;
}

// ---------------------------------------------------------------------------
// Render-object lists

void BuildRenderObjectLists(RenderLoop& loop, CullResults& results)
{
    const ShaderReplaceData& replace = results.shaderReplaceData;
    Shader* replacement = replace.replacementShader;
    const Lumaform::RuntimeShader* replacementRuntime = replacement ? replacement->GetRuntimeShader() : nullptr;
    const Matrix4x4f& view = loop.worldToCamera;

    // The list entries store pointers to these nodes, so the node array must not be resized or
    // moved while the lists are in use.
    for (VisibleNode& node : results.nodes)
    {
        // A renderer with zero scale is never drawn.
        if (!IsFiniteScale(node.invScale))
            continue;
        BaseRenderer& renderer = *node.renderer;
        const Vector3f& center = node.worldAABB.m_Center;
        // Only the third row of the view matrix is needed for depth. Values are negative in front
        // of the camera, which is why viewDepth below stores -z.
        const float z =
            view.Get(2, 0) * center.x + view.Get(2, 1) * center.y + view.Get(2, 2) * center.z + view.Get(2, 3);
        // Both measures grow towards the camera, so one comparison serves both. An object 10 units
        // straight ahead gets -10 with orthographic sorting and -100 with perspective sorting, and
        // one at 3 units gets -3 or -9.
        float sortDistance = loop.orthoSort ? z : -SqrMagnitude(loop.cameraPosition - center);
        // A positive fudge makes the object count as farther away: -100 with a fudge of 5 becomes
        // -105. In perspective sorting it is therefore in squared units.
        sortDistance -= renderer.GetSortingFudge();

        const int materialCount = renderer.GetMaterialCount();
        for (int i = 0; i < materialCount; ++i)
        {
            Kavra::Material* material = renderer.GetMaterial(i);
            if (!material)
                material = Kavra::Material::GetDefault();
            Shader* shader = material->GetShader();
            int subShader = -1;
            if (replacement)
            {
                subShader =
                    ReplacementSubShader(replacement, *material, replace.replacementTagSet, replace.replacementTagID);
                // Only this material slot is dropped; the renderer's other slots may still match a
                // subshader.
                if (subShader < 0)
                    continue;
            }
            // A custom queue of 0 or more wins even under a replacement shader. Otherwise the
            // queue comes from the chosen replacement subshader, or from the material's shader,
            // with 2000 when that has no runtime data.
            int queue = material->GetCustomRenderQueue();
            if (queue < 0)
            {
                if (replacementRuntime)
                    queue = replacementRuntime->GetSubShaderQueue(subShader);
                else
                {
                    const Lumaform::RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
                    queue = runtime ? runtime->m_Queue : 2000;
                }
            }

            RenderObjectData data;
            data.material = material;
            data.queueIndex = (int16_t)queue;
            data.subsetIndex = (uint16_t)renderer.GetSubsetIndex(i);
            data.subShaderIndex = (int16_t)subShader;
            data.materialIndex = (uint16_t)i;
            data.lightmapIndex = renderer.GetLightmapIndex();
            data.distanceSortingOrder = (uint16_t)renderer.GetDistanceSortingOrder();
            data.staticBatchIndex = renderer.GetStaticBatchID();
            data.sortDistance = sortDistance;
            data.viewDepth = -z;
            data.visibleNode = &node;
            data.shader = replacement ? replacement : shader;
            data.globalLayeringData = renderer.GetSortingKey();
            data.materialID = material->GetInstanceID();
            data.shaderID = data.shader ? data.shader->GetInstanceID() : 0;
            // The resolved queue alone decides the list, so a custom queue can move a material
            // from one list to the other.
            if (IsOpaqueRenderQueue(queue))
                loop.opaqueObjects.push_back(data);
            else
                loop.transparentObjects.push_back(data);
        }
    }
}

void DoRenderLoop(RenderLoop& loop, int renderingPath, CullResults& results, bool skipQueueCallbacks)
{
    GfxDevice& device = GetGfxDevice();
    loop.cullResults = &results;
    loop.shadowCullData = results.shadowCullData;
    const bool wireframe = device.GetWireframe();
    // Must run before the lists are built: it clears them and sets the view matrix, camera
    // position and sort mode that the sort distances are computed from.
    loop.PrepareFrame(skipQueueCallbacks, results.shaderReplaceData.replacementShader != nullptr);
    BuildRenderObjectLists(loop, results);

    const bool linear = GetPlayerActiveColorSpace() == 1;
    const ActiveLights& lights = results.activeLights;

    // The range is half open. Opaque drawing covers 0 up to and including kLastOpaqueQueue, and
    // the transparent range starts at the next value, so no queue belongs to both.
    loop.queueStart = 0;
    loop.queueEnd = kLastOpaqueQueue + 1;
    // Without an installed hook, the deferred path falls through to the forward branch below.
    if (renderingPath == kRenderPathPrePass && g_DeferredHook)
    {
        RenderObjectList leftovers(kMemDynamicArray);
        RenderTexture* mainShadows = nullptr;
        g_DeferredHook(loop, loop.opaqueObjects, leftovers, mainShadows);
        // Objects the deferred loop could not draw are drawn forward, using the main light's
        // shadow texture it left behind. That texture is one of the loop's temporary buffers, so
        // it must not be released before this call.
        if (!leftovers.empty())
            DoForwardShaderRenderLoop(loop, leftovers, true, true, mainShadows, lights, linear, false);
    }
    else if (renderingPath == kRenderPathForward || renderingPath == kRenderPathPrePass)
        DoForwardShaderRenderLoop(loop, loop.opaqueObjects, true, false, nullptr, lights, linear, true);
    else
        DoVertexRenderLoop(loop, loop.opaqueObjects, true, lights, linear, true);

    // The conversion is switched on just for the skybox and off again, so the filters that follow
    // start without it.
    device.SetSRGBWrite(linear);
    loop.camera->RenderSkybox();
    device.SetSRGBWrite(false);
    RenderImageFilters(loop, loop.camera->GetTargetTexture(), true);

    loop.queueStart = kLastOpaqueQueue + 1;
    loop.queueEnd = kRenderQueueEnd;
    // Transparent objects have no deferred variant, so the deferred path draws them forward too.
    if (renderingPath == kRenderPathVertex)
        DoVertexRenderLoop(loop, loop.transparentObjects, false, lights, linear, false);
    else
        DoForwardShaderRenderLoop(loop, loop.transparentObjects, false, false, nullptr, lights, linear, false);

    // The results belong to the caller, so the loop must not keep pointers to them after
    // returning. Renderables called later see null here, and Projector for one then draws nothing.
    loop.cullResults = nullptr;
    loop.shadowCullData = nullptr;
    device.SetWireframe(wireframe);
}

// ---------------------------------------------------------------------------
// Renderables at queue positions

RenderableCursor::RenderableCursor(const RenderLoop& loop) : m_Loop(loop)
{
    // The multimap is ordered by queue, so one forward walk visits callbacks in draw order.
    // Without a registry the cursor stays invalid and both invoke methods do nothing.
    if (CameraRegistry* registry = GetCameraRegistryPtr())
    {
        const std::multimap<int, Renderable*>& all = registry->GetRenderables();
        m_Pos = all.begin();
        m_End = all.end();
        m_Valid = true;
    }
}

// Runs the callbacks up to and including maxQueue and remembers the position: with entries at
// 1000, 2000 and 3000, a call with 2000 runs the first two and a later call goes on from the
// third.
void RenderableCursor::InvokeUpTo(int maxQueue)
{
    if (!m_Valid || m_Loop.skipQueueCallbacks)
        return;
    while (m_Pos != m_End && m_Pos->first <= maxQueue)
    {
        Renderable* renderable = m_Pos->second;
        // Advancing before the call lets a renderable remove its own entry, since erasing from a
        // multimap invalidates only iterators to the erased element.
        ++m_Pos;
        renderable->RenderRenderable(*m_Loop.camera);
    }
}

void RenderableCursor::InvokeRemaining()
{
    if (!m_Valid || m_Loop.skipQueueCallbacks)
        return;
    // Entries below the current range are passed over without being called, so the transparent
    // range does not run opaque callbacks again. The end of the range is exclusive.
    while (m_Pos != m_End && m_Pos->first < m_Loop.queueStart)
        ++m_Pos;
    while (m_Pos != m_End && m_Pos->first < m_Loop.queueEnd)
    {
        Renderable* renderable = m_Pos->second;
        ++m_Pos;
        renderable->RenderRenderable(*m_Loop.camera);
    }
}

// ---------------------------------------------------------------------------
// Batching

void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(matrix.GetPtr(), transformType);
}

BatchRenderer::BatchRenderer()
{
    m_Entries.reserve(128);
}

namespace
{
RendererBatchFunction g_RendererBatchFunctions[kRendererIntermediate + 1] = {};

RendererBatchFunction BatchFunctionOf(int type)
{
    // The table has one entry past kRendererIntermediate's index count, so that value itself is a
    // legal index. Types outside the table have no function.
    return type >= 0 && type <= kRendererIntermediate ? g_RendererBatchFunctions[type] : nullptr;
}
} // namespace

void SetRendererBatchFunction(int rendererType, RendererBatchFunction function)
{
    if (rendererType >= 0 && rendererType <= kRendererIntermediate)
        g_RendererBatchFunctions[rendererType] = function;
}

// Queues the draw when it can be batched and otherwise draws at once. Queued draws reach the
// device only in Flush and use the state set at that moment, so the caller must flush before
// changing the pass and after the last object.
void BatchRenderer::Add(BaseRenderer* renderer, int subsetIndex, const ChannelBindings* channels,
                        const Matrix4x4f& matrix, int transformType)
{
    const int type = renderer->GetRendererType();
    // A queue holds a single channel set and renderer type, so a change in either draws what is
    // waiting first.
    if (channels != m_Channels || type != m_RendererType)
    {
        Flush();
        m_Channels = channels;
        m_RendererType = type;
    }
    const bool readsPositions = channels && (channels->sourceMask & 1u) != 0;
    const bool batchableType = type == kRendererMesh || type == kRendererSprite || BatchFunctionOf(type);
    if (readsPositions && batchableType)
    {
        m_Entries.push_back(BatchInstance{matrix, renderer, subsetIndex, transformType});
        return;
    }
    // Batchability depends on the channels and type, which match those of the queue after the
    // check above, so a direct draw does not overtake queued ones.
    SetupObjectMatrix(matrix, transformType);
    if (channels)
        renderer->Render(subsetIndex, *channels);
}

// A lone mesh is drawn singly, while sprites and types with a registered function go to their
// batch call even with one entry. Without channels the entries are dropped undrawn.
void BatchRenderer::Flush()
{
    // The entries share the pass and channel set: two or more mesh renderers
    // go to their batch operation, anything else draws one by one.
    if (m_Channels && m_RendererType == kRendererMesh && m_Entries.size() >= 2)
        MeshRenderer::RenderMultiple(m_Entries.data(), m_Entries.size(), *m_Channels);
    else if (m_Channels && m_RendererType == kRendererSprite && !m_Entries.empty())
        SpriteRenderer::RenderMultiple(m_Entries.data(), m_Entries.size(), *m_Channels);
    else if (RendererBatchFunction batch = m_Channels && !m_Entries.empty() ? BatchFunctionOf(m_RendererType) : nullptr)
        batch(m_Entries.data(), m_Entries.size(), *m_Channels);
    else if (m_Channels)
        for (const BatchInstance& e : m_Entries)
        {
            SetupObjectMatrix(e.xform, e.xformType);
            e.renderer->Render(e.subsetIndex, *m_Channels);
        }
    // Resetting the key along with the entries makes the next Add start afresh.
    m_Entries.clear();
    m_Channels = nullptr;
    m_RendererType = 0;
}

// Returns how many indices were appended, joins included, for the caller to add to its running
// count. Appending strip 4 5 6 to 0 1 2 3 writes 3 4 4 5 6 6 and returns 6. The buffer needs room
// for up to three indices beyond count.
int AppendStripIndices(uint16_t* dst, int writtenCount, const uint16_t* src, int count, bool strip)
{
    uint16_t* out = dst + writtenCount;
    int n = 0;
    if (count <= 0)
        return 0;
    // Repeating the last old index and the first new one joins the strips through triangles of
    // zero area. The first strip has nothing to join to.
    if (strip && writtenCount > 0)
    {
        out[n++] = dst[writtenCount - 1];
        out[n++] = src[0];
    }
    std::memcpy(out + n, src, (size_t)count * sizeof(uint16_t));
    n += count;
    // An odd strip is padded to an even length, so the next strip starts at an even position and
    // keeps its winding.
    if (strip && (count & 1) != 0)
    {
        out[n] = out[n - 1];
        ++n;
    }
    return n;
}

// Here dst is already the write position, and dst[-1] is read when joining, so an index must
// precede it whenever a strip has both bases nonzero.
int AppendStripIndicesWithOffset(uint16_t* dst, const uint16_t* src, int count, int baseA, int baseB, bool strip)
{
    if (count <= 0)
        return 0;
    // The difference wraps in 16 bits, so it may be negative: bases 10 and 30 give 65516, and
    // index 35 becomes 65551, which wraps to 15.
    const uint16_t offset = (uint16_t)(baseA - baseB);
    int n = 0;
    const bool stitch = strip && baseA != 0 && baseB != 0;
    if (stitch)
    {
        dst[n] = dst[-1];
        ++n;
        dst[n++] = (uint16_t)(src[0] + offset);
    }
    for (int i = 0; i < count; ++i)
        dst[n++] = (uint16_t)(src[i] + offset);
    if (strip && (count & 1) != 0)
    {
        dst[n] = dst[n - 1];
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------
// Replacement shaders

namespace
{
struct ReplacementObject
{
    float distance;
    int subShaderIndex;
    Kavra::Material* material;
    const VisibleNode* node;
    Shader* shader;
    int materialIndex;
    uint32_t globalLayeringData;
    uint16_t distanceSortingOrder;
};

// Orders by the signed low half of the layering key, then its signed high half, then subshader,
// and then by larger distance. Key 0x0002FFFF has a low half of -1 and so comes before key 0.
// Distances are negative in front of the camera, so -3 precedes -10 and nearer objects are drawn
// first.
struct ReplacementObjectSorter
{
    bool operator()(const ReplacementObject& a, const ReplacementObject& b) const
    {
        const int16_t la = (int16_t)(a.globalLayeringData & 0xFFFF), lb = (int16_t)(b.globalLayeringData & 0xFFFF);
        if (la != lb)
            return la < lb;
        const int16_t oa = (int16_t)(a.globalLayeringData >> 16), ob = (int16_t)(b.globalLayeringData >> 16);
        if (oa != ob)
            return oa < ob;
        if (a.subShaderIndex != b.subShaderIndex)
            return a.subShaderIndex < b.subShaderIndex;
        if (a.distance != b.distance)
            return a.distance > b.distance;
        return a.distanceSortingOrder > b.distanceSortingOrder;
    }
};

void AddReplacementObject(std::vector<ReplacementObject>& out, Kavra::Material* material, Shader* replacement,
                          bool tagSet, int tagID, float distance, const VisibleNode& node, int materialIndex)
{
    if (!material)
        material = Kavra::Material::GetDefault();
    const int subShader = ReplacementSubShader(replacement, *material, tagSet, tagID);
    if (subShader < 0)
        return;
    BaseRenderer& renderer = *node.renderer;
    out.push_back(ReplacementObject{distance, subShader, material, &node, replacement, materialIndex,
                                    renderer.GetSortingKey(), (uint16_t)renderer.GetDistanceSortingOrder()});
}

// Sorts the caller's vector in place, then draws every pass of each object's chosen subshader with
// the object's own material properties.
void RenderReplacementObjects(std::vector<ReplacementObject>& objects, const Matrix4x4f& view)
{
    std::sort(objects.begin(), objects.end(), ReplacementObjectSorter());
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(view);
    for (const ReplacementObject& o : objects)
    {
        device.SetInverseScale(1.0f);
        BaseRenderer& renderer = *o.node->renderer;
        // Per-renderer properties go in before the passes are set up, so that each pass can pick
        // them up.
        renderer.ApplyCustomProperties(*o.material, o.shader, o.subShaderIndex);
        const Lumaform::RuntimeShader* runtime = o.shader->GetRuntimeShader();
        if (!runtime || o.subShaderIndex >= (int)runtime->m_SubShaders.size())
            continue;
        const int passCount = runtime->m_SubShaders[(size_t)o.subShaderIndex]->m_PassCount;
        for (int p = 0; p < passCount; ++p)
        {
            const ChannelBindings* channels = o.material->SetPassWithShader(p, o.shader, o.subShaderIndex);
            if (!channels)
                continue;
            SetupObjectMatrix(o.node->worldMatrix, o.node->transformType);
            // The material slot is translated to a mesh subset here, as the two numbers need not
            // be equal.
            renderer.Render(renderer.GetSubsetIndex(o.materialIndex), *channels);
        }
    }
}

} // namespace

// Leaves out untouched and returns false when there is no registry or no current camera.
bool CurrentCameraView(Matrix4x4f& out)
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    Camera* camera = registry ? registry->GetCurrentCamera() : nullptr;
    if (!camera)
        return false;
    out = camera->GetWorldToCameraMatrix();
    return true;
}

namespace
{
// Both replacement draws: the current camera's view, the replacement shader's
// tag, then add(objects, view, tagSet, tagID) collects what to draw.
template<class AddObjects>
void RenderWithReplacement(Shader* shader, const std::string& tag, size_t candidates, AddObjects add)
{
    Matrix4x4f view;
    if (!shader || !CurrentCameraView(view))
        return;
    const int tagID = GetShaderTagID(tag);
    const bool tagSet = !tag.empty();
    std::vector<ReplacementObject> objects;
    // A quarter of the candidates is only a starting capacity; the vector grows if more of them
    // match.
    objects.reserve(candidates / 4);
    add(objects, view, tagSet, tagID);
    RenderReplacementObjects(objects, view);
}
} // namespace

// Every material slot of every node is a candidate, and its distance is the view-space z of the
// bounds centre, whatever the camera's sort mode.
void RenderSceneShaderReplacement(const DynamicArray<VisibleNode>& nodes, Shader* shader, const std::string& tag)
{
    RenderWithReplacement(
        shader, tag, nodes.size(),
        [&](std::vector<ReplacementObject>& objects, const Matrix4x4f& view, bool tagSet, int tagID) {
            for (const VisibleNode& node : nodes)
            {
                const Vector3f& c = node.worldAABB.m_Center;
                const float z = view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
                const int count = node.renderer->GetMaterialCount();
                for (int i = 0; i < count; ++i)
                    AddReplacementObject(objects, node.renderer->GetMaterial(i), shader, tagSet, tagID, z, node, i);
            }
        });
}

// Reuses the sort distance already stored in each entry, but reads the material from the
// renderer's slot again instead of taking the entry's pointer.
void RenderObjectsShaderReplacement(const RenderObjectList& list, Shader* shader, const std::string& tag)
{
    RenderWithReplacement(shader, tag, list.size(),
                          [&](std::vector<ReplacementObject>& objects, const Matrix4x4f&, bool tagSet, int tagID) {
                              for (const RenderObjectData& ro : list)
                              {
                                  const VisibleNode& node = *ro.visibleNode;
                                  AddReplacementObject(objects, node.renderer->GetMaterial(ro.materialIndex), shader,
                                                       tagSet, tagID, ro.sortDistance, node, ro.materialIndex);
                              }
                          });
}

// ---------------------------------------------------------------------------
// Per-object helpers of the lit loops

bool SetupLightmaps(int lightmapIndex, const Vector4f& scaleOffset, bool setMatrix)
{
    static const int kOff = GetShaderKeywordIndex("LIGHTMAP_OFF");
    static const int kOn = GetShaderKeywordIndex("LIGHTMAP_ON");
    static const int kDirOff = GetShaderKeywordIndex("DIRLIGHTMAP_OFF");
    static const int kDirOn = GetShaderKeywordIndex("DIRLIGHTMAP_ON");
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    // A lightmap counts only if the index is in range and its slot refers to a texture: with three
    // lightmaps, index 3 and index -1 both give false.
    const bool has = settings && lightmapIndex >= 0 && lightmapIndex < (int)settings->GetLightmaps().size() &&
                     settings->GetLightmaps()[(size_t)lightmapIndex].m_Lightmap.GetInstanceID() != 0;
    if (!has)
    {
        // Each keyword pair is set in full, on and off, because keywords are global and would
        // otherwise carry over from the object drawn before.
        g_ShaderKeywords.Enable(kOff);
        g_ShaderKeywords.Disable(kOn);
        g_ShaderKeywords.Enable(kDirOff);
        g_ShaderKeywords.Disable(kDirOn);
        return false;
    }
    g_ShaderKeywords.Enable(kOn);
    g_ShaderKeywords.Disable(kOff);
    const bool directional = settings->GetLightmapsMode() == 2;
    g_ShaderKeywords.Enable(directional ? kDirOn : kDirOff);
    g_ShaderKeywords.Disable(directional ? kDirOff : kDirOn);
    GfxDevice& device = GetGfxDevice();
    SetBuiltinVectorByName(device, "kavra_LightmapST", scaleOffset.x, scaleOffset.y, scaleOffset.z, scaleOffset.w);
    if (setMatrix)
    {
        // Carries the same scale and offset as a matrix, with the offset in the last column: (0.5,
        // 0.5, 0.25, 0) maps the corner (1, 1) to (0.75, 0.5).
        Matrix4x4f m;
        m.SetIdentity();
        m.Get(0, 0) = scaleOffset.x;
        m.Get(1, 1) = scaleOffset.y;
        m.Get(0, 3) = scaleOffset.z;
        m.Get(1, 3) = scaleOffset.w;
        SetBuiltinMatrixByName(device, "kavra_LightmapMatrix", m);
    }
    return true;
}

// Returns 1 when the current quality level has soft vegetation, and 0 otherwise or without quality
// settings.
int GetEnabledRenderOptions()
{
    QualitySettings* quality = GetQualitySettingsOrNull();
    return quality && quality->GetCurrentLevel().softVegetation ? 1 : 0;
}

bool ShouldWriteSRGB(const Camera& camera, bool linearColorSpace)
{
    if (!linearColorSpace)
        return false;
    RenderTexture* target = camera.GetCurrentTargetTexture();
    // Without a target texture the conversion is wanted; a texture decides by its own sRGB flag.
    return target == nullptr || target->GetSRGB();
}
