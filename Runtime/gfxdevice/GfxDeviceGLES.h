#pragma once
// The OpenGL ES 2.0 and 3.0 devices. They share one body: a shadow of the GL
// state they set (every set compares first), fixed-function emulation through
// generated programs, render-state objects, texture units, render targets,
// texture uploads, vertex buffers and immediate-mode drawing.
#include <map>
#include <memory>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/gfxdevice/FixedFunctionShaderGLES.h"
#include "Runtime/gfxdevice/GLESIncludes.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxRenderingContext.h"
#include "Runtime/gfxdevice/RenderSurfaceGLES.h"
#include "Runtime/gfxdevice/RenderSurfaceGLES30.h"

class ConstantBufferCacheGLES30;
class DataBufferGLES30;
class DynamicGLES2VBO;
class GlslGpuProgramGLES;

enum TransformDirtyBits
{
    kWorldDirty = 1,
    kViewDirty = 2,
    kProjDirty = 4,
};

// One texture unit: binding cache and fixed-function stage.
struct TextureUnitStateGLES
{
    Matrix4x4f textureMatrix;
    float color[4];
    int texID;
    int combColor;
    int combAlpha;
    int texDim;
    int texGen;
    uint8_t identityMatrix;
    uint8_t isProjected;
    uint8_t posForTexGen;
    uint8_t nrmForTexGen;

    TextureUnitStateGLES() { Invalidate(); }
    void Invalidate();
    void SetTexGen(int mode);
};

// One immediate-mode vertex: position, normal, colour bytes, then coordinate
// sets: 8 on the ES 2.0 device (124 bytes), 32 on the ES 3.0 one (412 bytes).
// The ES 2.0 record is the leading part of the ES 3.0 one.
template<int Sets>
struct ImmediateVertexRecordGLES
{
    float vertex[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[Sets][3];
};
using ImmediateVertexGLES = ImmediateVertexRecordGLES<8>;
using ImmediateVertexGLES30 = ImmediateVertexRecordGLES<32>;
static_assert(sizeof(ImmediateVertexGLES) == 124, "immediate vertices are 124 bytes");
static_assert(sizeof(ImmediateVertexGLES30) == 412, "ES 3.0 immediate vertices are 412 bytes");

enum
{
    kMaxSupportedTextureUnitsGLES = 32,
    kImmediateFlushVertexCount = 2043,
    kImmediateQuadTableQuads = 2048,
};

// Fixed-function program caches, emptied only with the context's resources.
struct FixedFunctionCachesGLES
{
    struct KeyLess
    {
        int which; // 0 program, 1 vertex shader, 2 fragment shader
        bool operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const;
    };
    std::map<FixedFunctionKey, FixedFunctionProgramGLES*, KeyLess> programs{KeyLess{0}};
    std::map<FixedFunctionKey, GLuint, KeyLess> vertexShaders{KeyLess{1}};
    std::map<FixedFunctionKey, GLuint, KeyLess> fragmentShaders{KeyLess{2}};
    void Clear();
};

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    ~GfxDeviceGLES() override;

    void InvalidateState() override;
    void BeginPluginEvent() override
    {
        FlushPendingDraw();
        m_RenderTargets->BindCurrentTarget();
    }
    void EndPluginEvent() override { InvalidateState(); }
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool) override {}
    void SetUserBackfaceMode(bool enable) override;

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetRasterState(const DeviceRasterState* state) override;

    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetWorldViewMatrix(Matrix4x4f& out) const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_BuiltinParamValues.matrices[kShaderMatView]; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    void SetNormalizationBackface(int mode, bool backface) override;

    void SetFFLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void DisableLights(int startLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int out[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled == 1; }
    void GetScissorRect(int out[4]) const override;

    void SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension,
                    float mipBias) override;
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
    void DeleteTexture(TextureID texture) override;
    void SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                          bool hasMipMaps, int colorSpace) override;
    void SetTextureCombinersThreadable(const TextureCombiners& combiners, const TextureBindingRecord* textures,
                                       const float* colors) override;
    bool IsUnitTexGenEnabled(int unit) const override;
    bool IsUnitTexGenCube(int unit) const override;
    bool HasAnyTexGen() const override { return m_TexGenPositionMask != 0 && !m_ActiveProgram; }
    bool HasAnyCubeTexGen() const override { return m_TexGenNormalMask != 0 && !m_ActiveProgram; }
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;

    // Programs.
    // A GLSL program (type 6) becomes the active one; anything else selects
    // fixed-function mode.
    void SetShadersThreadable(GpuProgram* vertexProgram, const ProgramParameters* params, const uint8_t* values,
                              size_t size);
    bool IsShaderActive() const { return m_ActiveProgram != nullptr; }

    // Geometry and drawing.
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO* GetDynamicVBO() override;
    void PrepareDrawState() override;
    // The vertex-buffer draws record whether the colour input is fed.
    void SetVertexColorsFromChannel(bool on) { m_VertexColors = on ? 1 : 0; }
    void SetTopologyForPrograms(int topology) { m_Topology = topology; }

    void ImmediateBegin(int mode) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateEnd() override;
    size_t GetImmediateVertexCount() const { return m_Immediate.size() / (size_t)m_ImmediateStride; }
    const ImmediateVertexGLES30& GetImmediateCurrentVertex() const { return m_ImmediateCurrent; }
    // Bytes of one collected vertex: 124 on ES 2.0, 412 on ES 3.0.
    int GetImmediateVertexStride() const { return m_ImmediateStride; }

    // Render targets.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                 int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int face) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    bool ReadbackImage(uint8_t* pixels, int imageWidth, int imageHeight, int rowBytes, int format, int left, int bottom,
                       int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    int GetCurrentTargetWidth() const override { return m_RenderTargets->GetCurrentWidth(); }
    int GetCurrentTargetHeight() const override { return m_RenderTargets->GetCurrentHeight(); }
    RenderTargetsGLES20& GetRenderTargets() { return *m_RenderTargets; }

    void BeginFrame() override;
    void EndFrame() override;
    void PresentBackBuffer() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FinishRendering() override;
    void AcquireContext() override;
    void ReleaseContext() override;
    void RecreateResources() override;

    // Fixed-function state the program generator reads.
    struct FFState
    {
        bool lighting = false;
        bool separateSpecular = false;
        int colorMaterial = 0;
        int lightCount = 0;
        int lightTypes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    };
    const FFState& GetFFState() const { return m_FF; }
    const TextureUnitStateGLES& GetTextureUnit(int unit) const { return m_Textures[unit]; }
    int GetActiveTextureUnitCount() const { return m_TextureUnitCount; }
    FixedFunctionCachesGLES& GetFixedFunctionCaches();
    const DeviceBlendState* GetCurrentBlendState() const { return m_CurrBlendState; }
    const DeviceDepthState* GetCurrentDepthState() const { return m_CurrDepthState; }
    int GetColorMaskCache() const { return m_ColorMask; }

    // Called by the render-target layer the first time it learns the back buffer.
    void RecordBackBufferDepthFormat();
    void ApplyViewportAndScissor();

    // The shell's context this device draws through.
    GfxRenderingContext& GetRenderingContext() const { return m_Context; }
    // The uniform-block copies of the per-draw set-up; null on devices
    // without uniform blocks.
    virtual ConstantBufferCacheGLES30* GetUniformBlockCache() { return nullptr; }

protected:
    GfxDeviceGLES(int renderer, const char* creationMessage, GfxRenderingContext& context);
    void ApplyFrontFace();
    void ActivateTextureUnit(int unit);
    void SetAlphaTest(int func, float ref);
    void ApplyMaterialProperties();
    // Drivers that corrupt a texture re-specified while the GPU still reads
    // it get one finish per frame before such an upload.
    void FinishBeforeReupload(TextureID texture);

    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
    mutable Matrix4x4f m_WorldView;
    mutable uint32_t m_MatrixDirty = 0;

    TextureUnitStateGLES m_Textures[kMaxSupportedTextureUnitsGLES];
    int m_TextureUnitCount = 0;
    GlslGpuProgramGLES* m_ActiveProgram = nullptr;
    const ProgramParameters* m_ActiveProgramParams = nullptr;
    DynamicArray<uint8_t> m_ActiveProgramValues;

    FFState m_FF;
    float m_AlphaRef = -1.0f;
    uint8_t m_VertexColors = 1;
    int m_AlphaFunc = -1;
    int m_Topology = 0;

    int m_BlendEnabled = -1;
    int m_BlendSrc = -1, m_BlendDst = -1, m_BlendSrcAlpha = -1, m_BlendDstAlpha = -1;
    int m_BlendEquation = -1, m_BlendEquationAlpha = -1;
    int m_Cull = -1;
    bool m_NormalizationBackface = false;
    bool m_UserBackface = false;
    int m_Normalization = -1;
    int m_ScissorEnabled = -1;
    float m_MatDiffuse[4], m_MatAmbient[4], m_MatSpecular[4], m_MatEmission[4];
    float m_LightModelAmbient[4];
    float m_Shininess = -1.0f;
    float m_OffsetFactor = -1000.0f, m_OffsetUnits = -1000.0f;
    int m_ColorMask = -1;
    float m_DefaultColor[4];
    int m_ActiveTextureUnit = -1;
    uint32_t m_TexGenPositionMask = 0;
    uint32_t m_TexGenNormalMask = 0;
    DynamicGLES2VBO* m_DynamicVBO = nullptr;
    int m_Viewport[4] = {0, 0, 0, 0};
    int m_Scissor[4] = {0, 0, 0, 0};

    std::map<GfxBlendState, DeviceBlendState, MemcmpLess<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, DeviceDepthState, MemcmpLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, DeviceStencilState, MemcmpLess<GfxStencilState>> m_StencilStates;
    std::map<GfxRasterState, DeviceRasterState, MemcmpLess<GfxRasterState>> m_RasterStates;
    const DeviceBlendState* m_CurrBlendState = nullptr;
    const DeviceDepthState* m_CurrDepthState = nullptr;
    const DeviceStencilState* m_CurrStencilState = nullptr;
    const DeviceRasterState* m_CurrRasterState = nullptr;
    int m_StencilRef = -1;

    // Immediate mode: the collected records, m_ImmediateStride bytes each.
    DynamicArray<uint8_t> m_Immediate;
    ImmediateVertexGLES30 m_ImmediateCurrent;
    int m_ImmediateStride = (int)sizeof(ImmediateVertexGLES);
    int m_ImmediateMode = 0;
    // Shared by both devices: whether the next vertex flushes first, and the
    // draw call with its statistics (quads read the bound element buffer).
    bool ImmediateNeedsFlush() const;
    void ImmediateDrawPrimitives(int vertexCount);
    uint16_t* m_QuadIndexTable = nullptr;
    GLuint m_QuadElementBuffer = 0;

    GfxRenderingContext& m_Context;
    bool m_FinishedThisFrame = false;
    VBOList m_VBOList;
    std::unique_ptr<RenderTargetsGLES20> m_RenderTargets;
};

class GfxDeviceGLES20 : public GfxDeviceGLES
{
public:
    explicit GfxDeviceGLES20(GfxRenderingContext& context);
};

class GfxDeviceGLES30 : public GfxDeviceGLES
{
public:
    explicit GfxDeviceGLES30(GfxRenderingContext& context);
    ~GfxDeviceGLES30() override;
    void CreateConstantBuffer(int nameId, int size) override;
    ConstantBufferCacheGLES30& GetConstantBufferCache() { return *m_ConstantBuffers; }
    ConstantBufferCacheGLES30* GetUniformBlockCache() override { return m_ConstantBuffers; }

    // Render targets through framebuffer blits and the framebuffer cache
    // (GfxDeviceGLES30.cpp).
    void InvalidateState() override;
    void BeginPluginEvent() override { FlushPendingDraw(); }
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                 int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int face) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(uint8_t* pixels, int imageWidth, int imageHeight, int rowBytes, int format, int left, int bottom,
                       int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void RecreateResources() override;

    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;

    VBO* CreateVBO() override;
    DynamicVBO* GetDynamicVBO() override;

    // Transform-feedback skinning.
    GPUSkinningInfo* CreateGPUSkinningInfo() override;
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override;
    void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) override;
    void SetSkinningDestination(GPUSkinningInfo* info, VBO* vbo) override;

    // Immediate mode from the 412-byte records (GfxDeviceGLES30Immediate.cpp).
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateEnd() override;
    DataBufferGLES30* GetImmediateQuadIndexBuffer() const { return m_ImmediateQuadIndices; }
    void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences, bool force) override;
    void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* matrices) override;

    FramebufferCacheGLES30& GetFramebufferCache();
    FramebufferGLES30* GetCurrentFramebuffer() const { return m_CurrentFramebuffer; }

private:
    RenderTargetStateGLES30 MakeTargetState();
    void EnsureBackBuffer();
    void MakeBackBufferCurrent();

    ConstantBufferCacheGLES30* m_ConstantBuffers;
    FramebufferCacheGLES30* m_FramebufferCache = nullptr;
    FramebufferGLES30* m_CurrentFramebuffer = nullptr;
    DynamicVBO* m_DynamicGLES3VBO = nullptr;
    DummyRenderSurfaceGLES30* m_BackBufferColorDummy = nullptr;
    DummyRenderSurfaceGLES30* m_BackBufferDepthDummy = nullptr;
    GLenum m_BackBufferFormat = 0;
    bool m_BackBufferInstalled = false;
    DataBufferGLES30* m_ImmediateQuadIndices = nullptr;
    void ReleaseImmediateQuadIndices();
};
