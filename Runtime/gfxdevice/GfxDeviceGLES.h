/*
 * Splits a GL device into a base class that holds the shadowed state and two subclasses that fix
 * the ES version. State requests arrive through the Impl overrides and are compared with the
 * shadow members, so those members have to be invalidated whenever foreign code has touched the
 * context. The base binds render targets lazily through m_RenderTargets, while the ES 3.0 class
 * binds at once and tracks its target in m_CurrentFramebuffer, where null stands for the back
 * buffer. Immediate-mode vertices are collected as raw bytes, and the size of one record differs
 * between the two devices.
 */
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

// Forward declarations are enough because this header holds these types only by pointer or
// reference. Code that calls into them or deletes them has to include their full headers.
class ConstantBufferCacheGLES30;
class DataBufferGLES30;
class DynamicGLES2VBO;
class GlslGpuProgramGLES;

// Separate bits, so several pending changes fit in one m_MatrixDirty word: a new view and a new
// projection together give 2 | 4 = 6.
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

    // Construction goes through Invalidate, so a new unit and an invalidated one start from the
    // same values.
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
    // The position starts at byte 0, the normal at 12, the colour at 24 and coordinate set n at 28
    // + 12n. Set 7 therefore ends at 124 and set 31 at 412, which gives the two record sizes.
    float vertex[3];
    float normal[3];
    // Four bytes rather than four floats. They keep the coordinates that follow on a 4-byte
    // boundary, so the compiler inserts no padding.
    uint8_t color[4];
    float texCoords[Sets][3];
};
using ImmediateVertexGLES = ImmediateVertexRecordGLES<8>;
using ImmediateVertexGLES30 = ImmediateVertexRecordGLES<32>;
// Collected vertices are addressed as bytes at a fixed stride, so a new field or padding would
// shift every later record. These checks turn such a change into a build error.
static_assert(sizeof(ImmediateVertexGLES) == 124, "immediate vertices are 124 bytes");
static_assert(sizeof(ImmediateVertexGLES30) == 412, "ES 3.0 immediate vertices are 412 bytes");

enum
{
    // Sizes m_Textures, so a unit index has to stay within 0 to 31.
    kMaxSupportedTextureUnitsGLES = 32,
    kImmediateFlushVertexCount = 2043,
    // At four corners each, 2048 quads reach 8192 vertices. The highest index, 8191, fits the
    // 16-bit entries of m_QuadIndexTable.
    kImmediateQuadTableQuads = 2048,
};

// Fixed-function program caches, emptied only with the context's resources.
struct FixedFunctionCachesGLES
{
    // One comparator type serves all three maps, and the value it carries selects the ordering.
    // Two keys that neither order before the other under that value share a cache entry.
    struct KeyLess
    {
        int which; // 0 program, 1 vertex shader, 2 fragment shader
        bool operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const;
    };
    // The KeyLess initialisers matter: a map built without one would value-initialise its
    // comparator to which = 0, and the shader maps would then order their keys as programs do. The
    // mapped values are raw pointers and GL names, so erasing an entry does not by itself release
    // what it refers to.
    std::map<FixedFunctionKey, FixedFunctionProgramGLES*, KeyLess> programs{KeyLess{0}};
    std::map<FixedFunctionKey, GLuint, KeyLess> vertexShaders{KeyLess{1}};
    std::map<FixedFunctionKey, GLuint, KeyLess> fragmentShaders{KeyLess{2}};
    void Clear();
};

// The constructor is protected, so this body exists only as part of one of the devices below.
// Where ES 3.0 needs another path it overrides the Impl method, and some of those overrides still
// call the base version for the shared work.
class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    ~GfxDeviceGLES() override;

    // A plugin may have changed GL state behind the shadow. Without the invalidation, a later set
    // that matches the old shadow value would be skipped although GL now holds something else.
    void EndPluginEvent() override { InvalidateState(); }

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;

    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetWorldViewMatrix(Matrix4x4f& out) const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    // The view matrix is read straight from the built-in shader parameters. World and projection
    // have members of their own, but there is no separate view member to keep in step.
    const Matrix4x4f& GetViewMatrix() const override { return m_BuiltinParamValues.matrices[kShaderMatView]; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }

    void GetViewport(int out[4]) const override;
    // The shadow can also be -1 for unknown. Comparing with 1 makes that case report false, where
    // a plain truth test would report true.
    bool IsScissorEnabled() const override { return m_ScissorEnabled == 1; }
    void GetScissorRect(int out[4]) const override;

    bool IsUnitTexGenEnabled(int unit) const override;
    bool IsUnitTexGenCube(int unit) const override;
    // Texture coordinate generation belongs to the fixed-function path, so an active GLSL program
    // makes both queries false even while mask bits are set. The mask itself is left alone and
    // counts again once the program is gone.
    bool HasAnyTexGen() const override { return m_TexGenPositionMask != 0 && !m_ActiveProgram; }
    bool HasAnyCubeTexGen() const override { return m_TexGenNormalMask != 0 && !m_ActiveProgram; }

    bool IsShaderActive() const { return m_ActiveProgram != nullptr; }

    // Geometry and drawing.
    // The vertex-buffer draws record whether the colour input is fed.
    void SetVertexColorsFromChannel(bool on) { m_VertexColors = on ? 1 : 0; }
    void SetTopologyForPrograms(int topology) { m_Topology = topology; }

    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    // m_Immediate counts bytes, not vertices. Ten vertices take 1240 bytes at a stride of 124 and
    // 4120 bytes at 412, and both divide back to 10.
    size_t GetImmediateVertexCount() const { return m_Immediate.size() / (size_t)m_ImmediateStride; }
    const ImmediateVertexGLES30& GetImmediateCurrentVertex() const { return m_ImmediateCurrent; }
    // Bytes of one collected vertex: 124 on ES 2.0, 412 on ES 3.0.
    int GetImmediateVertexStride() const { return m_ImmediateStride; }

    // Render targets.
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    // Asks the shared render-target layer. The ES 3.0 device has to override both size queries,
    // because there the layer stays on the back buffer and would report its size for any other
    // target.
    int GetCurrentTargetWidth() const override { return m_RenderTargets->GetCurrentWidth(); }
    int GetCurrentTargetHeight() const override { return m_RenderTargets->GetCurrentHeight(); }
    RenderTargetsGLES20& GetRenderTargets() { return *m_RenderTargets; }
    DynamicVBO* GetDynamicVBO() override;

    bool IsValidState() override;
    bool HandleInvalidState() override;

    // Fixed-function state the program generator reads.
    struct FFState
    {
        // These defaults describe lighting switched off with no lights. The type array has eight
        // slots, so a light index has to stay below 8.
        bool lighting = false;
        bool separateSpecular = false;
        int colorMaterial = 0;
        int lightCount = 0;
        int lightTypes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    };
    const FFState& GetFFState() const { return m_FF; }
    // Returns a reference into the fixed array without a range test, so the caller has to pass a
    // unit from 0 to 31.
    const TextureUnitStateGLES& GetTextureUnit(int unit) const { return m_Textures[unit]; }
    int GetActiveTextureUnitCount() const { return m_TextureUnitCount; }
    FixedFunctionCachesGLES& GetFixedFunctionCaches();
    const DeviceBlendState* GetCurrentBlendState() const { return m_CurrBlendState; }
    const DeviceDepthState* GetCurrentDepthState() const { return m_CurrDepthState; }
    // The value is -1 before a mask has been recorded. As a bit pattern that has every bit set, so
    // a reader should test for -1 before treating the result as a mask.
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
    // The device side of the interface's entries (GfxDevice.h).
    void InvalidateStateImpl() override;
    // Binding is lazy here, so the chosen target may not be bound in GL yet. It is bound now
    // because a plugin draws with raw GL calls into whatever is bound.
    void BeginPluginEventImpl() override { m_RenderTargets->BindCurrentTarget(); }
    void ClearImpl(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    // Neither GL device acts on this flag: the ES 3.0 class does not override the empty body.
    void SetInvertProjectionMatrixImpl(bool) override {}
    void SetUserBackfaceModeImpl(bool enable) override;
    void SetBlendStateImpl(const DeviceBlendState* state, float alphaRef) override;
    void SetDepthStateImpl(const DeviceDepthState* state) override;
    void SetStencilStateImpl(const DeviceStencilState* state, int stencilRef) override;
    void SetRasterStateImpl(const DeviceRasterState* state) override;
    void SetNormalizationBackfaceImpl(int mode, bool backface) override;
    void SetFFLightingImpl(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterialImpl(const float ambient[4], const float diffuse[4], const float specular[4],
                         const float emissive[4], float shininess) override;
    void SetColorImpl(const float color[4]) override;
    void DisableLightsImpl(int startLight) override;
    void SetLightImpl(int light, const GfxVertexLight& data) override;
    void SetAmbientImpl(const float ambient[4]) override;
    void EnableFogImpl(const GfxFogParams& fog) override;
    void DisableFogImpl() override;
    void SetViewportImpl(int x, int y, int width, int height) override;
    void SetScissorRectImpl(int x, int y, int width, int height) override;
    void DisableScissorImpl() override;
    void SetTextureImpl(int shaderType, int unit, int samplerUnit, TextureID texture, int dimension,
                        float mipBias) override;
    void SetTextureTransformImpl(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
    void DeleteTextureImpl(TextureID texture) override;
    void SetTextureParamsImpl(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                              bool hasMipMaps, int colorSpace) override;
    void SetTextureCombinersThreadableImpl(const TextureCombiners& combiners, const TextureBindingRecord* textures,
                                           const float* colors) override;
    void UploadTexture2DImpl(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                             int format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                             int colorSpace) override;
    void UploadTextureSubData2DImpl(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                    int width, int height, int format, int colorSpace) override;
    void UploadTextureCubeImpl(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                               int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3DImpl(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                             int format, int mipCount, uint32_t uploadFlags) override;
    bool CaptureScreenshotImpl(int x, int y, int width, int height, uint8_t* rgba32) override;
    // A GLSL program (type 6) becomes the active one; anything else selects
    // fixed-function mode.
    void SetShadersThreadableImpl(GpuProgram* vertexProgram, const ProgramParameters* params, const uint8_t* values,
                                  size_t size) override;
    VBO* CreateVBOImpl() override;
    void DeleteVBOImpl(VBO* vbo) override;
    void PrepareDrawStateImpl() override;
    void ImmediateBeginImpl(int mode) override;
    void ImmediateEndImpl() override;
    RenderSurfaceHandle CreateRenderColorSurfaceImpl(TextureID texture, int width, int height, int samples, int depth,
                                                     int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurfaceImpl(TextureID texture, int width, int height, int samples,
                                                     int dimension, int depthFormat, uint32_t flags) override;
    void DestroyRenderSurfaceImpl(RenderSurfaceHandle& surface) override;
    void SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                              int face) override;
    void ResolveColorSurfaceImpl(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContentsImpl(RenderSurfaceHandle& surface) override;
    bool ReadbackImageImpl(uint8_t* pixels, int imageWidth, int imageHeight, int rowBytes, int format, int left,
                           int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTextureImpl(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                   int height) override;
    void BeginFrameImpl() override;
    void EndFrameImpl() override;
    void PresentBackBufferImpl() override;
    void FinishRenderingImpl() override;
    void AcquireContextImpl() override;
    void ReleaseContextImpl() override;
    void RecreateResourcesImpl() override;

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
    // The cached product and its dirty bits are mutable so that the const GetWorldViewMatrix can
    // bring them up to date while reading.
    mutable Matrix4x4f m_WorldView;
    mutable uint32_t m_MatrixDirty = 0;

    TextureUnitStateGLES m_Textures[kMaxSupportedTextureUnitsGLES];
    int m_TextureUnitCount = 0;
    // Null means fixed-function mode, which is what IsShaderActive and the texgen queries test.
    GlslGpuProgramGLES* m_ActiveProgram = nullptr;
    // Held by pointer, so the parameter layout has to stay alive for as long as its program is the
    // active one. The values have a byte array of their own next to it.
    const ProgramParameters* m_ActiveProgramParams = nullptr;
    DynamicArray<uint8_t> m_ActiveProgramValues;

    FFState m_FF;
    float m_AlphaRef = -1.0f;
    uint8_t m_VertexColors = 1;
    int m_AlphaFunc = -1;
    int m_Topology = 0;

    // In the shadow fields -1 means unknown. No GL enum and no on/off flag has that value, so the
    // first request after a reset differs from it: asking for blending off compares 0 with -1 and
    // still reaches GL.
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
    // A polygon offset of -1 is an ordinary request, so -1 could not mark these two as unknown.
    // The marker is -1000 instead.
    float m_OffsetFactor = -1000.0f, m_OffsetUnits = -1000.0f;
    int m_ColorMask = -1;
    float m_DefaultColor[4];
    int m_ActiveTextureUnit = -1;
    // Each mask has 32 bits, as many as there are texture unit slots. A non-zero mask answers the
    // HasAny queries without a walk over the units.
    uint32_t m_TexGenPositionMask = 0;
    uint32_t m_TexGenNormalMask = 0;
    DynamicGLES2VBO* m_DynamicVBO = nullptr;
    // Holds x, y, width and height in glViewport order. Code that changes the GL viewport for a
    // moment, as the ES 3.0 BeginFrameImpl does, restores it from here.
    int m_Viewport[4] = {0, 0, 0, 0};
    int m_Scissor[4] = {0, 0, 0, 0};

    // Nodes of a std::map do not move when others are inserted, so a pointer to a stored state
    // object stays valid while the maps grow. Erasing an entry would leave such pointers dangling.
    std::map<GfxBlendState, DeviceBlendState, MemcmpLess<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, DeviceDepthState, MemcmpLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, DeviceStencilState, MemcmpLess<GfxStencilState>> m_StencilStates;
    std::map<GfxRasterState, DeviceRasterState, MemcmpLess<GfxRasterState>> m_RasterStates;
    // Null means that no state object is known to be applied. Setting one of these to null is how
    // other code makes the next set go through, as the ES 3.0 device does with the blend state
    // after a target change.
    const DeviceBlendState* m_CurrBlendState = nullptr;
    const DeviceDepthState* m_CurrDepthState = nullptr;
    const DeviceStencilState* m_CurrStencilState = nullptr;
    const DeviceRasterState* m_CurrRasterState = nullptr;
    // The reference value is passed beside the stencil state object, not inside it, so it needs
    // its own shadow: the same object with a new reference is still a change.
    int m_StencilRef = -1;

    // Immediate mode: the collected records, m_ImmediateStride bytes each.
    DynamicArray<uint8_t> m_Immediate;
    // Kept in the larger ES 3.0 layout on both devices. Its first 124 bytes are a complete ES 2.0
    // record, so the stride alone decides how much of it makes up one vertex.
    ImmediateVertexGLES30 m_ImmediateCurrent;
    // Starts at the ES 2.0 size. Code that walks m_Immediate has to step by this value and not by
    // the size of m_ImmediateCurrent, which is 412 on both devices.
    int m_ImmediateStride = (int)sizeof(ImmediateVertexGLES);
    int m_ImmediateMode = 0;
    // Shared by both devices: whether the next vertex flushes first, and the
    // draw call with its statistics (quads read the bound element buffer).
    bool ImmediateNeedsFlush() const;
    void ImmediateDrawPrimitives(int vertexCount);
    uint16_t* m_QuadIndexTable = nullptr;
    GLuint m_QuadElementBuffer = 0;

    // A reference, so the context has to outlive the device.
    GfxRenderingContext& m_Context;
    // Remembers that this frame's one finish has been spent, so that FinishBeforeReupload does not
    // stall again for each further texture.
    bool m_FinishedThisFrame = false;
    // Links the buffers through a node inside each VBO. The ES 3.0 RecreateResourcesImpl walks
    // this list to rebuild them, so a buffer missing from it would keep its lost GL names.
    VBOList m_VBOList;
    std::unique_ptr<RenderTargetsGLES20> m_RenderTargets;
};

// Adds only a constructor; everything else is the base behaviour unchanged.
class GfxDeviceGLES20 : public GfxDeviceGLES
{
public:
    explicit GfxDeviceGLES20(GfxRenderingContext& context);
};

// Two records of the render target exist in this class: the base layer, parked on the back buffer,
// and m_CurrentFramebuffer, which is the one that counts. Code that binds another framebuffer has
// to restore the binding or update that member, because SetRenderTargetsImpl skips the bind when
// the member already matches.
class GfxDeviceGLES30 : public GfxDeviceGLES
{
public:
    explicit GfxDeviceGLES30(GfxRenderingContext& context);
    ~GfxDeviceGLES30() override;
    ConstantBufferCacheGLES30& GetConstantBufferCache() { return *m_ConstantBuffers; }
    // The same cache as GetConstantBufferCache, reached without knowing the device type. Shared
    // code has to check for null, which is what the base returns.
    ConstantBufferCacheGLES30* GetUniformBlockCache() override { return m_ConstantBuffers; }

    // Render targets through framebuffer blits and the framebuffer cache
    // (GfxDeviceGLES30.cpp).
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    DynamicVBO* GetDynamicVBO() override;

    // Transform-feedback skinning.
    GPUSkinningInfo* CreateGPUSkinningInfo() override;
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override;

    // Immediate mode from the 412-byte records (GfxDeviceGLES30Immediate.cpp).
    void ImmediateTexCoordAll(float x, float y, float z) override;
    // Can be null, since the pointer starts that way.
    DataBufferGLES30* GetImmediateQuadIndexBuffer() const { return m_ImmediateQuadIndices; }
    void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences, bool force) override;
    void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* matrices) override;

    // More than a getter: the first call creates the cache, and the first call in a context also
    // installs the back buffer in it.
    FramebufferCacheGLES30& GetFramebufferCache();
    FramebufferGLES30* GetCurrentFramebuffer() const { return m_CurrentFramebuffer; }

protected:
    void CreateConstantBufferImpl(int nameId, int size) override;
    void InvalidateStateImpl() override;
    // Empty on purpose, because targets are bound as soon as they are set. The base version would
    // go through the shared layer, whose target is the back buffer, not the framebuffer chosen
    // here.
    void BeginPluginEventImpl() override {}
    void ClearImpl(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    RenderSurfaceHandle CreateRenderColorSurfaceImpl(TextureID texture, int width, int height, int samples, int depth,
                                                     int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurfaceImpl(TextureID texture, int width, int height, int samples,
                                                     int dimension, int depthFormat, uint32_t flags) override;
    void DestroyRenderSurfaceImpl(RenderSurfaceHandle& surface) override;
    void SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                              int face) override;
    void ResolveColorSurfaceImpl(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTextureImpl(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContentsImpl(RenderSurfaceHandle& surface) override;
    bool CaptureScreenshotImpl(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImageImpl(uint8_t* pixels, int imageWidth, int imageHeight, int rowBytes, int format, int left,
                           int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTextureImpl(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                   int height) override;
    void BeginFrameImpl() override;
    void EndFrameImpl() override;
    void RecreateResourcesImpl() override;
    void UploadTexture2DImpl(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                             int format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                             int colorSpace) override;
    void UploadTextureSubData2DImpl(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                    int width, int height, int format, int colorSpace) override;
    void UploadTextureCubeImpl(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                               int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3DImpl(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                             int format, int mipCount, uint32_t uploadFlags) override;
    VBO* CreateVBOImpl() override;
    void SkinOnGPUImpl(GPUSkinningInfo* info, bool lastThisFrame) override;
    void SetSkinningDestinationImpl(GPUSkinningInfo* info, VBO* vbo) override;
    void ImmediateEndImpl() override;

private:
    RenderTargetStateGLES30 MakeTargetState();
    void EnsureBackBuffer();
    void MakeBackBufferCurrent();

    ConstantBufferCacheGLES30* m_ConstantBuffers;
    // Created on first use by GetFramebufferCache. Code that must not create it tests this pointer
    // directly.
    FramebufferCacheGLES30* m_FramebufferCache = nullptr;
    // Borrowed from the framebuffer cache and never deleted here. It has to be reset before the
    // cache drops the entry it points to.
    FramebufferGLES30* m_CurrentFramebuffer = nullptr;
    DynamicVBO* m_DynamicGLES3VBO = nullptr;
    // These two stand in for the back buffer wherever a surface handle is needed and carry its
    // size. They are recognised by address, so they have to stay the same objects for the life of
    // the device.
    DummyRenderSurfaceGLES30* m_BackBufferColorDummy = nullptr;
    DummyRenderSurfaceGLES30* m_BackBufferDepthDummy = nullptr;
    // Stays 0 until EnsureBackBuffer has queried the context, so it may be read only after that
    // has run.
    GLenum m_BackBufferFormat = 0;
    bool m_BackBufferInstalled = false;
    DataBufferGLES30* m_ImmediateQuadIndices = nullptr;
    void ReleaseImmediateQuadIndices();
};
