#pragma once
// The render-loop entry: every camera owns one RenderLoop. DoRenderLoop turns
// the cull results into opaque and transparent render-object lists and draws
// them through the loop of the camera's rendering path, with the skybox and
// the after-opaque image filters in between.
#include <map>
#include <vector>

#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/CullResults.h"
#include "Runtime/camera/ImageFilters.h"
#include "Runtime/camera/RenderObjects.h"
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/foundation/math/Vector4.h"

class Camera;
class RenderTexture;
class BaseRenderer;
struct ChannelBindings;
struct CameraShadowSetup;

// Temporary render textures a loop may record per render.
const int kMaxTempBuffers = 8;

struct RenderLoop
{
    explicit RenderLoop(Camera& owner);
    ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    void PrepareFrame(bool skipQueueCallbacks, bool hasReplacementShader);
    // Records a temporary render texture released after the camera rendered.
    // More than kMaxTempBuffers is a caller error: it is reported, and the
    // texture is still kept so that it is released with the others.
    void AddTempBuffer(RenderTexture* texture);
    // Returns every recorded temporary texture to the pool.
    void CleanupAfterRendering();
    int GetTempBufferCount() const { return m_TempBufferCount + (int)m_ExtraTempBuffers.size(); }

    Camera* camera;
    CullResults* cullResults = nullptr;
    const CameraShadowSetup* shadowCullData = nullptr;
    Matrix4x4f worldToCamera;
    Rectf renderRect;
    Vector3f cameraPosition;
    bool orthoSort = false;
    bool skipQueueCallbacks = false;
    bool hasReplacementShader = false;
    int queueStart = 0;
    int queueEnd = 0;
    RenderObjectList opaqueObjects;
    RenderObjectList transparentObjects;
    ImageFilters imageFilters;

private:
    RenderTexture* m_TempBuffers[kMaxTempBuffers] = {};
    int m_TempBufferCount = 0;
    std::vector<RenderTexture*> m_ExtraTempBuffers;
};

RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);

struct ForwardLightsObject;
// A render object as the light finders take it: its bounds and renderer, and
// the light indices culling found for it (none without cull results).
void GetObjectLightsQuery(const CullResults* results, const RenderObjectData& ro, ForwardLightsObject& object,
                          const int*& lightIndices, int& lightCount);

class GfxDevice;
// Renders started from scripts may come outside the player's frame: opens one
// then (begun tells the caller to end it). False when the device is lost; the
// frame opened here is closed again.
bool BeginFrameIfOutside(GfxDevice& device, bool& begun);
// The current camera's world-to-camera matrix; false without a current camera.
bool CurrentCameraView(Matrix4x4f& out);

// Draws the camera's frame contents from its cull results.
void DoRenderLoop(RenderLoop& loop, int renderingPath, CullResults& results, bool skipQueueCallbacks);
// Steps 1-3 of the entry: the render-object lists (exposed for the tests).
void BuildRenderObjectLists(RenderLoop& loop, CullResults& results);

// Later areas plug in here: the camera's image filters after opaque
// geometry, and the deferred lighting loop (which fills the list of objects
// it leaves to the forward loop). Without a deferred hook the deferred path
// draws forward.
typedef void (*RenderLoopImageFiltersHook)(RenderLoop& loop, RenderTexture* target, bool afterOpaqueOnly);
void SetRenderLoopImageFiltersHook(RenderLoopImageFiltersHook hook);
void RenderImageFilters(RenderLoop& loop, RenderTexture* target, bool afterOpaqueOnly);
// mainShadows receives the main light's screen-space shadow texture (or
// null), released with the loop's temporary buffers.
typedef void (*DeferredRenderLoopHook)(RenderLoop& loop, RenderObjectList& opaque, RenderObjectList& forwardLeftovers,
                                       RenderTexture*& mainShadows);
void SetDeferredRenderLoopHook(DeferredRenderLoopHook hook);

// Replacement-shader drawing of visible nodes or of a render-object list.
void RenderSceneShaderReplacement(const DynamicArray<VisibleNode>& nodes, Shader* shader, const std::string& tag);
void RenderObjectsShaderReplacement(const RenderObjectList& objects, Shader* shader, const std::string& tag);

// Camera-registry renderables between queue positions, walked once per loop call.
class RenderableCursor
{
public:
    explicit RenderableCursor(const RenderLoop& loop);
    // Invokes every renderable not yet invoked whose queue is at most maxQueue.
    void InvokeUpTo(int maxQueue);
    // End of a loop: skip those below the loop's queue start, invoke the rest
    // below its queue end.
    void InvokeRemaining();

private:
    const RenderLoop& m_Loop;
    std::multimap<int, Renderable*>::const_iterator m_Pos, m_End;
    bool m_Valid = false;
};

// Draw collector shared by the loops: consecutive draws of the same channel
// set and renderer type are queued and drawn together.
class BatchRenderer
{
public:
    BatchRenderer();
    void Add(BaseRenderer* renderer, int subsetIndex, const ChannelBindings* channels, const Matrix4x4f& matrix,
             int transformType);
    void Flush();
    size_t GetQueuedCount() const { return m_Entries.size(); }

private:
    std::vector<BatchInstance> m_Entries;
    const ChannelBindings* m_Channels = nullptr;
    int m_RendererType = 0;
};

// The batch operation of a renderer type whose area sits above the cameras
// (set by that area when its classes start); null removes it.
typedef void (*RendererBatchFunction)(const BatchInstance* entries, size_t count, const ChannelBindings& channels);
void SetRendererBatchFunction(int rendererType, RendererBatchFunction function);

// Sets the device world matrix and its transform type.
void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType);
// Lightmap keywords and values of a lightmap index; false (keywords off)
// when the index has no lightmap.
bool SetupLightmaps(int lightmapIndex, const Vector4f& scaleOffset, bool setMatrix);
// Render options the quality level enables: bit 0 soft vegetation.
int GetEnabledRenderOptions();
// Lit loops write sRGB when rendering linear into the back buffer or an sRGB target.
bool ShouldWriteSRGB(const Camera& camera, bool linearColorSpace);

// Batch index routines: strip stitching with degenerate triangles.
int AppendStripIndices(uint16_t* dst, int writtenCount, const uint16_t* src, int count, bool strip);
int AppendStripIndicesWithOffset(uint16_t* dst, const uint16_t* src, int count, int baseA, int baseB, bool strip);
