#pragma once
// The abstract graphics device: every draw, state change, texture upload and
// program goes through it. The base keeps what all devices share: built-in
// shader values, the transform matrices, fog, statistics, texture identifiers
// and the texture map.
//
// What changes state, draws, uploads, reads back or frames is a non-virtual
// entry here that sends a held draw first (PendingDraw.h) and then calls the
// device's protected ...Impl override, so no device function sends it itself
// or can forget to. A new such function is added the same way.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/gfxdevice/BuiltinShaderParams.h"
#include "Runtime/gfxdevice/GfxDeviceStats.h"
#include "Runtime/gfxdevice/GpuProgram.h"
#include "Runtime/gfxdevice/PendingDraw.h"
#include "Runtime/gfxdevice/RenderStates.h"
#include "Runtime/gfxdevice/SkinJob.h"
#include "Runtime/gfxdevice/VBO.h"

typedef uint32_t TextureID;
typedef uint32_t ComputeBufferID;

enum ShaderType
{
    kShaderVertex = 1,
    kShaderFragment = 2,
};

enum FogMode
{
    kFogUnknown = -1,
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

enum ClearFlags
{
    kClearColor = 1,
    kClearDepth = 2,
    kClearStencil = 4,
};

struct GfxFogParams
{
    int32_t mode = kFogUnknown;
    float color[4] = {0, 0, 0, 0};
    float start = 0, end = 0, density = 0;
};

// A material property entry as property blocks store them (16 bytes).
struct MaterialPropertyEntry
{
    int32_t nameId;
    int32_t rows;
    int32_t cols;
    int32_t valueIndex;
};

class RenderSurfaceBase;
class GPUSkinningInfo;
class RenderTexture;
typedef RenderSurfaceBase* RenderSurfaceHandle;

// Fixed-function texture stages: per stage the colour and alpha combiner words.
struct TextureCombinersStage
{
    uint32_t colorCombiner = 0;
    uint32_t alphaCombiner = 0;
};
struct TextureCombiners
{
    int stageCount = 0;
    TextureCombinersStage stages[8];
};

// Immediate shapes of GfxDevice::ImmediateShape.
enum ImmediateShapeType
{
    kImmediateShapeCube = 0,
    kImmediateShapeSphere = 1,
};

struct GfxVertexLight
{
    float position[4] = {0, 0, 1, 0};
    float spotDirection[4] = {0, 0, 1, 0};
    float color[4] = {0, 0, 0, 0};
    float range = 0;
    float quadAtten = 0;
    float spotAngle = 0;
    int32_t type = 1;
};

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // State.
    void InvalidateState()
    {
        FlushPendingDraw();
        InvalidateStateImpl();
    }
    void BeginPluginEvent()
    {
        FlushPendingDraw();
        BeginPluginEventImpl();
    }
    virtual void EndPluginEvent() { InvalidateState(); }
    virtual void SetMaxQueuedFrames(int frames) { m_MaxQueuedFrames = frames; }
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
    {
        FlushPendingDraw();
        ClearImpl(clearFlags, color, depth, stencil);
    }
    void SetInvertProjectionMatrix(bool enable)
    {
        FlushPendingDraw();
        SetInvertProjectionMatrixImpl(enable);
    }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    virtual void RecordSetBlendState();
    virtual void SetSRGBWrite(bool) {}
    virtual bool GetSRGBWrite() { return false; }
    void SetUserBackfaceMode(bool enable)
    {
        FlushPendingDraw();
        SetUserBackfaceModeImpl(enable);
    }
    virtual void SetWireframe(bool) {}
    virtual bool GetWireframe() const { return false; }

    // Matrices.
    void SetWorldMatrixAndType(const float matrix[16], int type);
    virtual void SetWorldMatrix(const float matrix[16]) = 0;
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual void GetWorldViewMatrix(Matrix4x4f& out) const = 0;
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const { return GetProjectionMatrix(); }
    void SetInverseScale(float invScale)
    {
        FlushPendingDraw();
        SetInverseScaleImpl(invScale);
    }
    void SetNormalizationBackface(int mode, bool backface)
    {
        FlushPendingDraw();
        SetNormalizationBackfaceImpl(mode, backface);
    }

    // Fixed-function lighting, material and colour.
    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
    {
        FlushPendingDraw();
        SetFFLightingImpl(on, separateSpecular, colorMaterial);
    }
    virtual void RecordSetMaterial();
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess)
    {
        FlushPendingDraw();
        SetMaterialImpl(ambient, diffuse, specular, emissive, shininess);
    }
    virtual void RecordSetColor();
    void SetColor(const float color[4])
    {
        FlushPendingDraw();
        SetColorImpl(color);
    }
    void DisableLights(int startLight)
    {
        FlushPendingDraw();
        DisableLightsImpl(startLight);
    }
    void SetLight(int light, const GfxVertexLight& data)
    {
        FlushPendingDraw();
        SetLightImpl(light, data);
    }
    void SetAmbient(const float ambient[4])
    {
        FlushPendingDraw();
        SetAmbientImpl(ambient);
    }
    virtual void RecordEnableFog();
    void EnableFog(const GfxFogParams& fog)
    {
        FlushPendingDraw();
        EnableFogImpl(fog);
    }
    void DisableFog()
    {
        FlushPendingDraw();
        DisableFogImpl();
    }

    // Viewport, scissor, texturing, programs.
    // The GUI sets the same viewport and scissor around every group, so these
    // send a held draw only when the value really changes.
    void SetViewport(int x, int y, int width, int height)
    {
        if (g_PendingDraw)
        {
            int current[4];
            GetViewport(current);
            if (current[0] != x || current[1] != y || current[2] != width || current[3] != height)
                FlushPendingDraw();
        }
        SetViewportImpl(x, y, width, height);
    }
    virtual void GetViewport(int out[4]) const = 0;
    void SetScissorRect(int x, int y, int width, int height)
    {
        if (g_PendingDraw)
        {
            int current[4];
            GetScissorRect(current);
            if (!IsScissorEnabled() || current[0] != x || current[1] != y || current[2] != width ||
                current[3] != height)
                FlushPendingDraw();
        }
        SetScissorRectImpl(x, y, width, height);
    }
    void DisableScissor()
    {
        if (g_PendingDraw && IsScissorEnabled())
            FlushPendingDraw();
        DisableScissorImpl();
    }
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int out[4]) const = 0;
    void SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias)
    {
        FlushPendingDraw();
        SetTextureImpl(shaderType, unit, samplerUnit, texture, dimension, mipBias);
    }
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
    {
        FlushPendingDraw();
        SetTextureTransformImpl(unit, dimension, texGen, identity, matrix);
    }
    // Keeps a copy of a property block's entries and values; the device applies
    // them to the active program at the end of its per-draw set-up.
    void SetMaterialProperties(const MaterialPropertyEntry* entries, size_t entryCount, const float* values,
                               size_t valueCount)
    {
        FlushPendingDraw();
        SetMaterialPropertiesImpl(entries, entryCount, values, valueCount);
    }
    const DynamicArray<MaterialPropertyEntry>& GetPendingMaterialProperties() const { return m_MaterialProperties; }
    const DynamicArray<float>& GetPendingMaterialValues() const { return m_MaterialValues; }
    GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
    {
        FlushPendingDraw();
        return CreateGpuProgramImpl(source, output);
    }
    void DestroyGpuProgram(GpuProgram* program)
    {
        FlushPendingDraw();
        DestroyGpuProgramImpl(program);
    }
    // Runs a shader sub-program's destructor and frees it; null is ignored.
    void DestroySubProgram(DeviceSubProgram* subProgram)
    {
        FlushPendingDraw();
        DestroySubProgramImpl(subProgram);
    }
    void CreateConstantBuffer(int nameId, int size)
    {
        FlushPendingDraw();
        CreateConstantBufferImpl(nameId, size);
    }
    virtual void SetShadersMainThread() = 0;

    // Render surfaces.
    virtual RenderSurfaceBase* GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurfaceBase* GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferColorSurface(RenderSurfaceBase* surface) { m_BackBufferColor = surface; }
    virtual void SetBackBufferDepthSurface(RenderSurfaceBase* surface) { m_BackBufferDepth = surface; }
    virtual void IgnoreNextUnresolveOnCurrentTarget() {}
    virtual void IgnoreNextUnresolveOnSurface(RenderSurfaceBase*) {}
    RenderTexture* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
    void SetActiveRenderTexture(RenderTexture* rt) { m_ActiveRenderTexture = rt; }
    int GetFramebufferDepthFormat() const { return m_FramebufferDepthFormat; }

    // Render-state objects: equal descriptions give the same object, which
    // lives as long as the device.
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState&) { return nullptr; }
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState&) { return nullptr; }
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState&) { return nullptr; }
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState&) { return nullptr; }
    void SetBlendState(const DeviceBlendState* state, float alphaRef)
    {
        FlushPendingDraw();
        SetBlendStateImpl(state, alphaRef);
    }
    void SetDepthState(const DeviceDepthState* state)
    {
        FlushPendingDraw();
        SetDepthStateImpl(state);
    }
    void SetStencilState(const DeviceStencilState* state, int stencilRef)
    {
        FlushPendingDraw();
        SetStencilStateImpl(state, stencilRef);
    }
    void SetRasterState(const DeviceRasterState* state)
    {
        FlushPendingDraw();
        SetRasterStateImpl(state);
    }

    // Fixed-function texture stages and texture-coordinate generation.
    virtual TextureCombiners* CreateTextureCombiners(int stageCount, const TextureCombinersStage* stages);
    virtual void DeleteTextureCombiners(TextureCombiners*& combiners);
    // Applies the stages with their texture records (one per stage) and
    // constant colours (four floats per stage).
    void SetTextureCombinersThreadable(const TextureCombiners& combiners, const TextureBindingRecord* textures,
                                       const float* colors)
    {
        FlushPendingDraw();
        SetTextureCombinersThreadableImpl(combiners, textures, colors);
    }
    virtual bool IsUnitTexGenEnabled(int) const { return false; }
    virtual bool IsUnitTexGenCube(int) const { return false; }
    virtual bool HasAnyTexGen() const { return false; }
    virtual bool HasAnyCubeTexGen() const { return false; }

    // Geometry.
    VBO* CreateVBO()
    {
        FlushPendingDraw();
        return CreateVBOImpl();
    }
    void DeleteVBO(VBO* vbo)
    {
        FlushPendingDraw();
        DeleteVBOImpl(vbo);
    }
    // The device's one dynamic buffer, created on first use (null on devices
    // without one).
    virtual DynamicVBO* GetDynamicVBO() { return nullptr; }
    // Turns the accumulated state into what the program needs; every draw
    // runs it right before the GL draw call.
    void PrepareDrawState()
    {
        FlushPendingDraw();
        PrepareDrawStateImpl();
    }

    // Immediate mode: modes 0 triangles, 1 strip, 2 quads, 3 lines.
    void ImmediateBegin(int mode)
    {
        FlushPendingDraw();
        ImmediateBeginImpl(mode);
    }
    virtual void ImmediateVertex(float x, float y, float z)
    {
        (void)x;
        (void)y;
        (void)z;
    }
    virtual void ImmediateNormal(float x, float y, float z)
    {
        (void)x;
        (void)y;
        (void)z;
    }
    virtual void ImmediateColor(float r, float g, float b, float a)
    {
        (void)r;
        (void)g;
        (void)b;
        (void)a;
    }
    virtual void ImmediateTexCoordAll(float x, float y, float z)
    {
        (void)x;
        (void)y;
        (void)z;
    }
    virtual void ImmediateTexCoord(int unit, float x, float y, float z)
    {
        (void)unit;
        (void)x;
        (void)y;
        (void)z;
    }
    void ImmediateEnd()
    {
        FlushPendingDraw();
        ImmediateEndImpl();
    }
    // A cube (shape 0) or faceted sphere (shape 1) around a point.
    void ImmediateShape(float x, float y, float z, float scale, int shape);

    // Batching: Begin, any number of meshes (and sprites), End.
    void BeginStaticBatching(const ChannelBindings& bindings, int topology)
    {
        FlushPendingDraw();
        BeginStaticBatchingImpl(bindings, topology);
    }
    virtual void StaticBatchMesh(int firstVertex, int vertexCount, const uint16_t* indices, size_t firstIndexByte,
                                 int indexCount);
    virtual void EndStaticBatching(VBO& vbo, const float matrix[16], int transformType);
    void BeginDynamicBatching(const ChannelBindings& bindings, uint32_t availableChannels, int maxVertices,
                              int maxIndices, int topology)
    {
        FlushPendingDraw();
        BeginDynamicBatchingImpl(bindings, availableChannels, maxVertices, maxIndices, topology);
    }
    // Vertices in the default chunk layout of the available channels.
    virtual void DynamicBatchMesh(const float matrix[16], const uint8_t* vertices, int firstVertex, int vertexCount,
                                  const uint16_t* indices, size_t firstIndexByte, int indexCount);
    // Vertices as a mesh keeps them (channels in streams); the batch's
    // available channels must be present in the description.
    virtual void DynamicBatchMesh(const float matrix[16], const VertexBufferData& vertices, int firstVertex,
                                  int vertexCount, const uint16_t* indices, size_t firstIndexByte, int indexCount);
    // Sprite geometry (20 bytes a vertex: position, then uv) under the
    // matrix with one colour; normal and tangent, when the batch carries
    // them, are the matrix's -z and x axes (w -1).
    void DynamicBatchSprite(const Matrix4x4f& matrix, const uint8_t* vertices, int vertexCount, const uint16_t* indices,
                            int indexCount, uint32_t color);
    virtual void EndDynamicBatching(int transformType);
    static int GetMaxStaticBatchIndices() { return 0xC000; }

    // Render surfaces and targets.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, uint32_t flags)
    {
        FlushPendingDraw();
        return CreateRenderColorSurfaceImpl(texture, width, height, samples, depth, dimension, format, flags);
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                 int depthFormat, uint32_t flags)
    {
        FlushPendingDraw();
        return CreateRenderDepthSurfaceImpl(texture, width, height, samples, dimension, depthFormat, flags);
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface)
    {
        FlushPendingDraw();
        DestroyRenderSurfaceImpl(surface);
    }
    void SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel, int face)
    {
        FlushPendingDraw();
        SetRenderTargetsImpl(count, colors, depth, mipLevel, face);
    }
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
    {
        FlushPendingDraw();
        ResolveColorSurfaceImpl(source, destination);
    }
    // Copies the current target's depth into the surfaces' depth texture;
    // only the ES 3.0 device can.
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
    {
        FlushPendingDraw();
        ResolveDepthIntoTextureImpl(color, depth);
    }
    // Keeps the bits of keepMask and adds flags; the OpenGL ES devices have
    // no such surface flags, so it does nothing there.
    virtual void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepMask)
    {
        (void)surface;
        (void)flags;
        (void)keepMask;
    }
    void DiscardContents(RenderSurfaceHandle& surface)
    {
        FlushPendingDraw();
        DiscardContentsImpl(surface);
    }
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index)
    {
        (void)index;
        return nullptr;
    }
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() { return nullptr; }
    // Reads a rectangle of the current target into an image (its pixels, size,
    // row bytes and texture format) at a destination position.
    bool ReadbackImage(uint8_t* pixels, int imageWidth, int imageHeight, int rowBytes, int format, int left, int bottom,
                       int width, int height, int destX, int destY)
    {
        FlushPendingDraw();
        return ReadbackImageImpl(pixels, imageWidth, imageHeight, rowBytes, format, left, bottom, width, height, destX,
                                 destY);
    }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height)
    {
        FlushPendingDraw();
        GrabIntoRenderTextureImpl(color, depth, x, y, width, height);
    }

    // CPU skinning: a batch of jobs run on the job scheduler's workers.
    void BeginSkinning(int count) { m_SkinningBatch.Begin(count); }
    // With a buffer its stream 0 becomes the destination (false, and the
    // job's scratch released, when it cannot be mapped).
    bool SkinMesh(const SkinJob& job, VBO* vbo) { return m_SkinningBatch.Skin(job, vbo); }
    void EndSkinning() { m_SkinningBatch.End(); }

    // GPU skinning; devices without it return no info and the mesh skins on the CPU.
    // The buffer whose stream 0 receives the skinned vertices (null clears it).
    void SetSkinningDestination(GPUSkinningInfo* info, VBO* vbo)
    {
        FlushPendingDraw();
        SetSkinningDestinationImpl(info, vbo);
    }
    virtual GPUSkinningInfo* CreateGPUSkinningInfo() { return nullptr; }
    virtual void DeleteGPUSkinningInfo(GPUSkinningInfo* info) { (void)info; }
    void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame)
    {
        FlushPendingDraw();
        SkinOnGPUImpl(info, lastThisFrame);
    }
    virtual void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences, bool force)
    {
        (void)info;
        (void)vertices;
        (void)influences;
        (void)force;
    }
    virtual void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* matrices)
    {
        (void)info;
        (void)boneCount;
        (void)matrices;
    }

    // Textures.
    TextureID CreateTextureID();
    virtual intptr_t ResolveExternalTexture(intptr_t nativeTexture) { return nativeTexture; }
    // Sparse textures are not supported by the OpenGL ES devices: no storage,
    // tiles of 1 x 1.
    virtual void CreateSparseTexture(TextureID, int, int, int, int, int, int& tileWidth, int& tileHeight)
    {
        tileWidth = tileHeight = 1;
    }
    virtual void UploadSparseTextureTile(TextureID, int, int, int, const void*, int, int) {}
    void FreeTextureID(TextureID) {}
    virtual void RegisterExternalTexture(TextureID texture, intptr_t nativeTexture);
    virtual intptr_t GetNativeTexturePointer(TextureID texture);
    virtual int GetNativeTextureID(TextureID texture);
    void DeleteTexture(TextureID texture)
    {
        FlushPendingDraw();
        DeleteTextureImpl(texture);
    }
    // Sampler settings: filter 0 point, 1 bilinear, 2 trilinear; wrap 0 repeat,
    // 1 clamp.
    void SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                          bool hasMipMaps, int colorSpace)
    {
        FlushPendingDraw();
        SetTextureParamsImpl(texture, dimension, filterMode, wrapMode, anisoLevel, hasMipMaps, colorSpace);
    }
    virtual void SetTextureName(TextureID, const char*) {}
    // Uploads a mip chain (formats are the texture formats of the engine).
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace)
    {
        FlushPendingDraw();
        UploadTexture2DImpl(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
                            skipMipLevels, usageMode, colorSpace);
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace)
    {
        FlushPendingDraw();
        UploadTextureSubData2DImpl(texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace);
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace)
    {
        FlushPendingDraw();
        UploadTextureCubeImpl(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags, colorSpace);
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags)
    {
        FlushPendingDraw();
        UploadTexture3DImpl(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
    }
    // Reads the current render target as RGBA32 into the destination.
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
    {
        FlushPendingDraw();
        return CaptureScreenshotImpl(x, y, width, height, rgba32);
    }
    ComputeBufferID CreateComputeBufferID();

    // Frame and context.
    virtual bool IsStatsResetAtFrameEnd() const { return true; }
    void BeginFrame()
    {
        FlushPendingDraw();
        BeginFrameImpl();
    }
    void EndFrame()
    {
        FlushPendingDraw();
        EndFrameImpl();
    }
    void PresentBackBuffer()
    {
        FlushPendingDraw();
        PresentBackBufferImpl();
    }
    virtual void PresentFrame() { PresentBackBuffer(); }
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    void FinishRendering()
    {
        FlushPendingDraw();
        FinishRenderingImpl();
    }
    void AcquireContext()
    {
        FlushPendingDraw();
        AcquireContextImpl();
    }
    void ReleaseContext()
    {
        FlushPendingDraw();
        ReleaseContextImpl();
    }
    virtual bool IsRenderTargetSizeSupported(int width, int height) const;
    virtual void ResetDynamicResources() {}
    virtual int InsertCPUFence() { return 0; }
    virtual int GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(int) {}
    virtual void WaitForPendingWork(int) {}
    virtual int GetCurrentTargetWidth() const { return 0; }
    virtual int GetCurrentTargetHeight() const { return 0; }
    virtual int GetDefaultRTFormat() const { return 0; }
    virtual int GetDefaultHDRRTFormat() const { return 2; }
    virtual void* GetNativeDevicePointer() { return nullptr; }
    // Hands a plug-in render event to the registered rendering plug-ins.
    void IssuePluginEvent(int eventId)
    {
        FlushPendingDraw();
        IssuePluginEventImpl(eventId);
    }

    // Compute, procedural draws and stereo: nothing on the real devices here.
    virtual void FreeComputeBufferID(ComputeBufferID) {}
    virtual void SetComputeBufferData(ComputeBufferID, const void*, size_t) {}
    virtual void GetComputeBufferData(ComputeBufferID, void*, size_t) {}
    virtual void CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) {}
    virtual void SetRandomWriteTargetTexture(int, TextureID) {}
    virtual void SetRandomWriteTargetBuffer(int, ComputeBufferID) {}
    virtual void ClearRandomWriteTargets() {}
    virtual intptr_t CreateComputeProgram(const uint8_t*, size_t) { return 0; }
    virtual void DestroyComputeProgram(intptr_t& program) { program = 0; }
    virtual void DispatchComputeProgram(intptr_t, int, int, int) {}
    virtual void DrawNullGeometry(int, int, int) {}
    virtual void DrawNullGeometryIndirect(int, ComputeBufferID, uint32_t) {}
    virtual void SetStereoEye(int) {}
    virtual bool IsStereoActive() const { return false; }
    virtual void SynchronizeStats() {}

    // Statistics.
    virtual void ResetFrameStats() { m_Stats.ResetFrame(); }
    virtual void BeginFrameStats() { m_Stats.BeginFrameTiming(); }
    virtual void EndFrameStats() { m_Stats.EndClientFrameTiming(); }
    virtual void SaveDrawStats();
    virtual void RestoreDrawStats();
    virtual void AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls);
    GfxDeviceStats& GetFrameStats() { return m_Stats; }

    void RecreateResources()
    {
        FlushPendingDraw();
        RecreateResourcesImpl();
    }

    // Where the active programs want the per-draw built-ins, per program stage.
    const BuiltinShaderParamIndices& GetBuiltinParamIndices(int stage) const { return *m_BuiltinParamIndices[stage]; }
    void SetBuiltinParamIndices(int stage, const BuiltinShaderParamIndices* indices)
    {
        m_BuiltinParamIndices[stage] = indices ? indices : &m_DefaultBuiltinParamIndices;
    }

    // Shared state.
    // Writable: a held-back draw goes out first, with the values it was set up with.
    BuiltinShaderParamValues& GetBuiltinParamValues()
    {
        FlushPendingDraw();
        return m_BuiltinParamValues;
    }
    // Sets one built-in matrix; a held-back draw keeps its own copy.
    void SetBuiltinMatrixParam(int index, const Matrix4x4f& m) { m_BuiltinParamValues.matrices[index] = m; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    int GetRenderer() const { return m_Renderer; }
    bool IsThreadable() const { return m_IsThreadable; }
    // Set only while a threaded client records a display list.
    bool IsRecording() const { return m_IsRecording; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    int GetMaxQueuedFrames() const { return m_MaxQueuedFrames; }

    // Applies one texture record of a program's value buffer to a unit (the
    // GLSL programs and the fixed-function texture stages).
    void ApplyTextureBinding(int unit, int samplerUnit, const TextureBindingRecord& record);

protected:
    // The implementations behind the entries above: every entry sends a held
    // draw first (FlushPendingDraw), so a device overrides these and never
    // sends it itself.
    virtual void InvalidateStateImpl() = 0;
    virtual void BeginPluginEventImpl() { InvalidateState(); }
    virtual void SetViewportImpl(int x, int y, int width, int height) = 0;
    virtual void SetScissorRectImpl(int x, int y, int width, int height) = 0;
    virtual void DisableScissorImpl() = 0;
    virtual void ClearImpl(uint32_t clearFlags, const float color[4], float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrixImpl(bool enable);
    virtual void SetUserBackfaceModeImpl(bool enable) = 0;
    virtual void SetNormalizationBackfaceImpl(int mode, bool backface) = 0;
    virtual void SetInverseScaleImpl(float invScale);
    virtual void SetFFLightingImpl(bool on, bool separateSpecular, int colorMaterial) = 0;
    virtual void SetMaterialImpl(const float ambient[4], const float diffuse[4], const float specular[4],
                                 const float emissive[4], float shininess) = 0;
    virtual void SetColorImpl(const float color[4]) = 0;
    virtual void DisableLightsImpl(int startLight) = 0;
    virtual void SetLightImpl(int light, const GfxVertexLight& data) = 0;
    virtual void SetAmbientImpl(const float ambient[4]) = 0;
    virtual void EnableFogImpl(const GfxFogParams& fog) = 0;
    virtual void DisableFogImpl() = 0;
    virtual void SetTextureImpl(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension,
                                float mipBias) = 0;
    virtual void SetTextureTransformImpl(int unit, int dimension, int texGen, bool identity,
                                         const float matrix[16]) = 0;
    virtual void SetMaterialPropertiesImpl(const MaterialPropertyEntry* entries, size_t entryCount, const float* values,
                                           size_t valueCount);
    virtual GpuProgram* CreateGpuProgramImpl(const std::string& source, CreateGpuProgramOutput& output);
    virtual void DestroyGpuProgramImpl(GpuProgram* program) { delete program; }
    virtual void DestroySubProgramImpl(DeviceSubProgram* subProgram) { delete subProgram; }
    virtual void CreateConstantBufferImpl(int nameId, int size)
    {
        (void)nameId;
        (void)size;
    }
    virtual void SetBlendStateImpl(const DeviceBlendState*, float alphaRef) { (void)alphaRef; }
    virtual void SetDepthStateImpl(const DeviceDepthState*) {}
    virtual void SetStencilStateImpl(const DeviceStencilState*, int stencilRef) { (void)stencilRef; }
    virtual void SetRasterStateImpl(const DeviceRasterState*) {}
    virtual void SetTextureCombinersThreadableImpl(const TextureCombiners& combiners,
                                                   const TextureBindingRecord* textures, const float* colors)
    {
        (void)combiners;
        (void)textures;
        (void)colors;
    }
    virtual VBO* CreateVBOImpl() { return nullptr; }
    virtual void DeleteVBOImpl(VBO* vbo) { (void)vbo; }
    virtual void PrepareDrawStateImpl() {}
    virtual void ImmediateBeginImpl(int mode) { (void)mode; }
    virtual void ImmediateEndImpl() {}
    virtual void BeginStaticBatchingImpl(const ChannelBindings& bindings, int topology);
    virtual void BeginDynamicBatchingImpl(const ChannelBindings& bindings, uint32_t availableChannels, int maxVertices,
                                          int maxIndices, int topology);
    virtual RenderSurfaceHandle CreateRenderColorSurfaceImpl(TextureID, int width, int height, int samples, int depth,
                                                             int dimension, int format, uint32_t flags)
    {
        (void)width;
        (void)height;
        (void)samples;
        (void)depth;
        (void)dimension;
        (void)format;
        (void)flags;
        return nullptr;
    }
    virtual RenderSurfaceHandle CreateRenderDepthSurfaceImpl(TextureID, int width, int height, int samples,
                                                             int dimension, int depthFormat, uint32_t flags)
    {
        (void)width;
        (void)height;
        (void)samples;
        (void)dimension;
        (void)depthFormat;
        (void)flags;
        return nullptr;
    }
    virtual void DestroyRenderSurfaceImpl(RenderSurfaceHandle& surface) { surface = nullptr; }
    virtual void SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                                      int face)
    {
        (void)count;
        (void)colors;
        (void)depth;
        (void)mipLevel;
        (void)face;
    }
    virtual void ResolveColorSurfaceImpl(RenderSurfaceHandle source, RenderSurfaceHandle destination)
    {
        (void)source;
        (void)destination;
    }
    virtual void ResolveDepthIntoTextureImpl(RenderSurfaceHandle color, RenderSurfaceHandle depth)
    {
        (void)color;
        (void)depth;
    }
    virtual void DiscardContentsImpl(RenderSurfaceHandle& surface) { (void)surface; }
    virtual bool ReadbackImageImpl(uint8_t* pixels, int imageWidth, int imageHeight, int rowBytes, int format, int left,
                                   int bottom, int width, int height, int destX, int destY)
    {
        (void)pixels;
        (void)imageWidth;
        (void)imageHeight;
        (void)rowBytes;
        (void)format;
        (void)left;
        (void)bottom;
        (void)width;
        (void)height;
        (void)destX;
        (void)destY;
        return false;
    }
    virtual void GrabIntoRenderTextureImpl(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                           int width, int height)
    {
        (void)color;
        (void)depth;
        (void)x;
        (void)y;
        (void)width;
        (void)height;
    }
    virtual void SetSkinningDestinationImpl(GPUSkinningInfo* info, VBO* vbo)
    {
        (void)info;
        (void)vbo;
    }
    virtual void SkinOnGPUImpl(GPUSkinningInfo* info, bool lastThisFrame)
    {
        (void)info;
        (void)lastThisFrame;
    }
    virtual void DeleteTextureImpl(TextureID texture) = 0;
    virtual void SetTextureParamsImpl(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                                      bool hasMipMaps, int colorSpace) = 0;
    virtual void UploadTexture2DImpl(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                     int height, int format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                                     int usageMode, int colorSpace) = 0;
    virtual void UploadTextureSubData2DImpl(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                            int y, int width, int height, int format, int colorSpace) = 0;
    virtual void UploadTextureCubeImpl(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                       int format, int mipCount, uint32_t uploadFlags, int colorSpace) = 0;
    virtual void UploadTexture3DImpl(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                     int depth, int format, int mipCount, uint32_t uploadFlags) = 0;
    virtual bool CaptureScreenshotImpl(int x, int y, int width, int height, uint8_t* rgba32) = 0;
    virtual void BeginFrameImpl() = 0;
    virtual void EndFrameImpl() = 0;
    virtual void PresentBackBufferImpl() = 0;
    virtual void FinishRenderingImpl() = 0;
    virtual void AcquireContextImpl() {}
    virtual void ReleaseContextImpl() {}
    virtual void IssuePluginEventImpl(int eventId);
    virtual void RecreateResourcesImpl() = 0;

    // The vertex-light built-ins of one light (index 0 to 3).
    void SetupVertexLightParams(int light, const GfxVertexLight& data);

    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxFogParams m_FogParams;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame = false;
    bool m_IsRecording = false;
    bool m_IsThreadable = false;
    bool m_InvertProjectionMatrix = false;
    int m_Renderer = 0;
    bool m_UsesOpenGLTextureCoords = false;
    bool m_UsesHalfTexelOffset = false;
    int m_MaxQueuedFrames = 0;
    int m_FramebufferDepthFormat = 0;
    RenderTexture* m_ActiveRenderTexture = nullptr;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    BuiltinShaderParamIndices m_DefaultBuiltinParamIndices;
    const BuiltinShaderParamIndices* m_BuiltinParamIndices[6];
    DynamicArray<MaterialPropertyEntry> m_MaterialProperties;
    DynamicArray<float> m_MaterialValues;
    SkinningBatch m_SkinningBatch;
};

// Devices that a separate render thread could drive; every real device here.
class GfxThreadableDevice : public GfxDevice
{
public:
    virtual void OnDeviceCreated(bool) {}
    // A script's native texture for the identifier; nothing on OpenGL ES,
    // whose texture map takes it (RegisterExternalTexture).
    virtual void SetNativeTextureInternal(TextureID texture, intptr_t nativeTexture)
    {
        (void)texture;
        (void)nativeTexture;
    }
    virtual bool IsCombineModeSupported(unsigned int) { return true; }
    // Prepares the variant of a program for a fog mode, filling the parameters
    // the shader runtime keeps for that mode; returns the fog mode that can be
    // used.
    virtual int CreateShaderParameters(GpuProgram* program, int fogMode, ProgramParameters* params);
    void SetShadersMainThread() override;
    // Makes a pass's program (or fixed-function mode) the active one, with the
    // values its parameters were prepared into.
    void SetShadersThreadable(GpuProgram* program, const ProgramParameters* params, const uint8_t* values, size_t size)
    {
        FlushPendingDraw();
        SetShadersThreadableImpl(program, params, values, size);
    }

protected:
    virtual void SetShadersThreadableImpl(GpuProgram*, const ProgramParameters*, const uint8_t*, size_t) {}
};

// The projection matrix as the GPU uses it (script call
// GL.GetGPUProjectionMatrix): unchanged with OpenGL clip space, else Y flipped
// when rendering into a texture and depth remapped from [-1, 1] to [0, 1].
Matrix4x4f CalculateGPUProjectionMatrix(const GfxDevice& device, const Matrix4x4f& m, bool renderIntoTexture);

// The player's plug-in registry fills this; it calls BeginPluginEvent, the
// plug-in's callback and EndPluginEvent for every rendering plug-in.
typedef void (*PluginRenderEventHook)(int eventId);
void SetPluginRenderEventHook(PluginRenderEventHook hook);

// The current device and the device that executes commands.
GfxDevice& GetGfxDevice();
GfxDevice* CurrentGfxDevice();
bool IsGfxDevice();
void SetGfxDevice(GfxDevice* device);
GfxDevice& GetRealGfxDevice();
GfxDevice* RealGfxDevice();
// Only a render-thread front end uses these three; never on this platform.
void SetRealGfxDevice(GfxDevice* device);
void ClaimRealGfxDeviceThread();
void DestroyRealGfxDevice();
bool IsRealGfxDeviceThread();
void SetGfxThreadingMode(int mode);
int GetGfxThreadingMode();

// Deletes the current device (devices are made by the factory of
// GfxDeviceFactory.h).
void DestroyGfxDevice();

// Clip space as the view volume, no culling, depth test or blending: what
// is drawn lands as given (smoke runs and drawing tests).
void SetClipSpaceDrawingState(GfxDevice& device);
// Why the GPU cannot run the engine; always empty.
std::string GetGraphicsUnsupportedReason();
