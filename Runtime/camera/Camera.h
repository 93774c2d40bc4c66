#pragma once
// The camera component: view settings, lazily derived matrices, its pixel
// rectangle, point conversions and membership of the camera registry.
#include <functional>
#include <memory>
#include <string>

#include "Runtime/camera/CullResults.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/player/ClassNamedPPtr.h"

class RenderSurfaceBase;
class Cubemap;
struct ImageFilter;

// A render buffer as scripts pass it: its render texture (0 for the screen)
// and surface.
struct CameraRenderBuffer
{
    int renderTextureID = 0;
    RenderSurfaceBase* surface = nullptr;
};

// Stereo never runs on this platform's screens; tests force it.
void SetCameraStereoForced(bool forced);
// Installs the image-filter hook of the render loops.
void RegisterCameraTargetHooks();
class RenderTexture;
class CullResults;
class Camera;
struct RenderLoop;

// Frees a camera's render loop (kept behind a pointer: the loop is large).
struct RenderLoopDeleter
{
    void operator()(RenderLoop* loop) const;
};

struct RenderTextureClass
{
    static constexpr const char* kClassName = "RenderTexture";
    static constexpr int kClassID = 84;
};
typedef ClassNamedPPtr<RenderTextureClass> RenderTextureRef;

// A 32-bit layer mask, stored as "BitField".
struct CameraBitField
{
    UInt32 m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", kBitMaskFieldMask | kHideInEditorMask);
    }
};

enum CameraClearFlags
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepthOnly = 3,
    kCameraClearNothing = 4,
};

enum CameraRenderingPath
{
    kRenderPathUsePlayerSettings = -1,
    kRenderPathVertex = 0,
    kRenderPathForward = 1,
    kRenderPathPrePass = 2,
};

// Flags of Camera::Render, SetupRender and StandaloneRender.
enum CameraRenderFlags
{
    kRenderFlagStandalone = 1,
    kRenderFlagSetRenderTarget = 2,
    kRenderFlagPrepareImageFilters = 4,
    kRenderFlagDontRestoreRenderState = 8,
    kRenderFlagSetRenderTargetFinal = 0x10,
    kRenderFlagExplicitShaderReplace = 0x20,
    kRenderFlagDontResetIntermediates = 0x40,
};

// The render loop a camera hands its cull results to; until the scene loops
// exist the least it does is clear the camera's target.
typedef void (*CameraRenderLoopFn)(Camera& camera, int renderingPath, CullResults& results);
void SetCameraRenderLoopHook(CameraRenderLoopFn fn);
void DoRenderLoop(Camera& camera, int renderingPath, CullResults& results);

class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour, 20)
    DECLARE_OBJECT_SERIALIZE(Camera)
public:
    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void FinishLoad(int mode) override;
    void AddToUpdateList() override;
    void RemoveFromUpdateList() override;

    static void RegisterClass();
    // "OnTransformChanged": the view matrix follows the transform.
    void TransformChanged();

    // Settings.
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float v);
    float GetNear() const { return m_NearClip; }
    void SetNear(float v);
    float GetFar() const { return m_FarClip; }
    void SetFar(float v);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float v);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool v);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float v);
    void ResetAspect();
    bool IsImplicitAspect() const { return m_ImplicitAspect; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& r);
    void SetScreenViewportRect(const Rectf& pixelRect);
    float GetDepth() const { return m_Depth; }
    void SetDepth(float v);
    unsigned GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(unsigned v) { m_ClearFlags = v; }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(UInt32 v) { m_CullingMask.m_Bits = v; }
    UInt32 GetEventMask() const { return m_EventMask.m_Bits; }
    void SetEventMask(UInt32 v) { m_EventMask.m_Bits = v; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& c) { m_BackGroundColor = c; }
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int v) { m_RenderingPath = v; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool v) { m_HDR = v; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool v) { m_OcclusionCulling = v; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool v) { m_LayerCullSpherical = v; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int v) { m_DepthTextureMode = v; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int v) { m_TransparencySortMode = v; }
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool v) { m_ClearStencilAfterLightingPass = v; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    void SetStereoSeparation(float v) { m_StereoSeparation = v; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    void SetStereoConvergence(float v) { m_StereoConvergence = v; }
    unsigned GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(unsigned v) { m_TargetDisplay = v; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    // Scripts must pass exactly 32 values; anything else is reported and ignored.
    bool SetLayerCullDistances(const float* values, int count);
    RenderTexture* GetTargetTexture() const;
    int GetTargetTextureInstanceID() const { return m_TargetTexture.GetInstanceID(); }
    void SetTargetTextureInstanceID(int id);
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetReplacementShader(int shaderInstanceID, const std::string& tag);
    void ResetReplacementShader() { SetReplacementShader(0, std::string()); }
    int GetReplacementShaderInstanceID() const { return m_ReplacementShader; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    bool IsRendering() const { return m_IsRendering; }

    // Matrices.
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& m);
    void ResetWorldToCameraMatrix();
    void SetProjectionMatrix(const Matrix4x4f& m);
    void ResetProjectionMatrix();
    bool IsImplicitProjectionMatrix() const { return m_ImplicitProjectionMatrix; }
    void CalculateProjectionWithNear(float nearPlane, Matrix4x4f& out) const;
    void CalculateProjectionWithNearFar(float nearPlane, float farPlane, Matrix4x4f& out) const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    // The six world-space planes of the view (left, right, bottom, top, near, far).
    void CalculateFrustumPlanes(Plane planes[6]) const;

    // Viewport and position.
    Rectf GetScreenViewportRect(bool zeroOrigin = true) const;
    Vector3f GetPosition() const;
    bool IsValidToRender() const;
    int CalculateRenderingPath() const;
    bool CalculateUsingHDR() const;
    float GetFarPlaneWorldWidth() const;

    // Conversions; screen and viewport points carry the distance in z.
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* ok = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& s) const;
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToWorldPoint(const Vector3f& v) const;
    Vector3f ScreenToViewportPoint(const Vector3f& s) const;
    Vector3f ViewportToScreenPoint(const Vector3f& v) const;
    Ray ViewportPointToRay(const Vector3f& v) const;
    Ray ScreenPointToRay(const Vector3f& s) const;
    Vector3f ViewportToCameraPoint(const Vector3f& v) const;

    void CopyFrom(const Camera& other);

    // Culling: the registry's per-frame cull, a standalone or cube-map
    // render's cull with its replacement shader, and the driver both use.
    void Cull(CullResults& results);
    void CullWithReplacement(Shader* shader, const std::string& tag, CullResults& results);
    void CullWithRequest(const CullingRequest& request, CullResults& results);
    void PrepareCullingParameters(const CullingRequest& request, int renderPath, CullResults& results);
    void CalculateCullingInput(CullingInput& input) const;
    // Planes of worldToClip; the near and far planes are rebuilt from the
    // transform unless the view matrix was set explicitly (or force is set).
    void CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& worldToClip, float farDistance, float& baseOut,
                                bool force) const;
    void FillCullingInput(CullingInput& input, const Plane* planes, int planeCount) const;
    bool IsCulling() const { return m_IsCulling; }

    // The camera's render loop (created on first use) and its one-frame renderers.
    RenderLoop& GetRenderLoop();
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    // Rendering.
    void Render(CullResults& results, int flags);
    void DoRender(CullResults& results, CameraRenderLoopFn customRender, int flags);
    void SetupRender(int flags);
    void Clear();
    void ClearNoSkybox(bool colorOnly);
    // The enabled Skybox component's material, else the level's; null when neither.
    Kavra::Material* GetSkyboxMaterial() const;
    // Draws the skybox around this camera when it clears with one.
    void RenderSkybox();
    Rectf GetCameraTargetRect() const;
    void StandaloneRender(int flags, int replacementShaderID, const std::string& replacementTag);
    // Null makes no camera current and the back buffer active.
    static void SetupCurrent(Camera* camera);

    // Targets, cube maps, depth textures and stereo.
    void SetTargetTexture(RenderTexture* rt);
    bool SetTargetBuffers(int count, const CameraRenderBuffer* colors, const CameraRenderBuffer& depth);
    void SetTargetBuffersImpl(RenderTexture* rt, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                              RenderTexture* origin);
    bool RenderToCubemap(RenderTexture* cube, int faceMask);
    bool RenderToCubemap(Cubemap* cube, int faceMask);
    void UpdateDepthTextures(CullResults& results);
    void RenderDepthTexture(CullResults& results, RenderTexture*& field, int format, Shader* shader,
                            const ColorRGBAf& clearColor, const char* propertyName);
    void ReleaseDepthTextures();
    static Shader* GetDepthTextureShader();
    static Shader* GetDepthNormalsTextureShader();
    bool IsStereoEnabled() const;
    void RenderStereo(int flags);
    int GetCurrentCubeFace() const { return m_CurrentCubeFace; }
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    int GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceBase* GetTargetColorBuffer(int i) const { return m_TargetColorBuffers[i]; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    // Whether the image filters read the scene from an intermediate texture.
    bool NeedsIntermediateTarget() const;
    // Script components with OnRenderImage register here.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    // The render loop's after-opaque filters hand the rest of the frame on.
    void SetCurrentTargetTextureForLoop(RenderTexture* texture);

    template<class TransferFunction>
    void TransferCameraFields(TransferFunction& transfer);

private:
    // Renders the masked faces as a 90-degree square camera at this camera's
    // position: into each face of a cube target, or into a square target
    // followed by afterFace. Settings and device state are restored; false
    // when no frame could begin.
    bool RenderCubeFaces(RenderTexture* target, bool targetIsCube, int faceMask,
                         const std::function<void(int face)>& afterFace, bool& begunFrame);
    void SetCameraShaderProps();
    void SetCameraRenderTarget();
    RenderTexture* PrepareCurrentTarget(int flags);

    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;

    Matrix4x4f m_WorldToCameraMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldToClipMatrix;
    Matrix4x4f m_CullingProjectionMatrix;
    RenderTextureRef m_TargetTexture;
    RenderSurfaceBase* m_TargetColorBuffers[4] = {nullptr, nullptr, nullptr, nullptr};
    int m_TargetColorBufferCount = 1;
    RenderSurfaceBase* m_TargetDepthBuffer = nullptr;
    RenderTexture* m_TargetBuffersOriginRT = nullptr;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    unsigned m_TargetDisplay = 0;
    int m_ReplacementShader = 0;
    std::string m_ReplacementTag;
    unsigned m_ClearFlags = kCameraClearSkybox;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    CameraBitField m_CullingMask;
    CameraBitField m_EventMask;
    float m_Depth = 0.0f;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize = 5.0f;
    float m_FieldOfView = 60.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    int m_RenderingPath = kRenderPathUsePlayerSettings;
    float m_LayerCullDistances[32] = {};
    float m_Aspect = 1.0f;
    int m_TransparencySortMode = 0;
    int m_CurrentCubeFace = -1;
    int m_DepthTextureMode = 0;
    mutable bool m_DirtyWorldToCameraMatrix = true;
    mutable bool m_DirtyProjectionMatrix = true;
    mutable bool m_DirtyWorldToClipMatrix = true;
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitCullingMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = false;
    bool m_UsingHDR = false;
    bool m_IsRendering = false;
    bool m_IsCulling = false;
    bool m_ClearStencilAfterLightingPass = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    std::unique_ptr<RenderLoop, RenderLoopDeleter> m_RenderLoop;
    IntermediateRenderers m_IntermediateRenderers;
};

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TransferCameraFields(transfer);
}

template<class TransferFunction>
void Camera::TransferCameraFields(TransferFunction& transfer)
{
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", kDebugPropertyMask);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kDebugPropertyMask);
    TRANSFER(m_NormalizedViewPortRect);
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kDebugPropertyMask);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    TRANSFER(m_Depth);
    TRANSFER(m_CullingMask);
    TRANSFER(m_RenderingPath);
    TRANSFER(m_TargetTexture);
    TRANSFER(m_TargetDisplay);
    TRANSFER(m_HDR);
    TRANSFER(m_OcclusionCulling);
    transfer.Align();
    TRANSFER(m_StereoConvergence);
    TRANSFER(m_StereoSeparation);
}

// The device's viewport and matrices and the current camera, saved around
// renders that must leave them as they were.
struct DeviceStateSnapshot
{
    int viewport[4];
    int cameraID = 0;
    Matrix4x4f world, view, projection;
};
void SaveDeviceState(DeviceStateSnapshot& s);
void RestoreDeviceState(const DeviceStateSnapshot& s);

// Converts an sRGB colour to linear (alpha unchanged).
ColorRGBAf GammaToLinearSpace(const ColorRGBAf& c);
// The colour the render loops clear with: linear in linear colour space.
ColorRGBAf GetLinearClearColor(const ColorRGBAf& c, bool linearColorSpace);
// Clears the rounded, flipped rectangle through the scissor.
void ClearWithRect(int clearMask, const Rectf& rect, const ColorRGBAf& color);
// The camera's skybox drawn over the current target (scripts' "GL"
// ClearWithSkybox), depth and stencil cleared first when asked; nothing
// without a camera or a skybox material.
void ClearWithSkybox(bool clearDepth, Camera* camera);

// Runs before a script renders one camera by hand (the canvas UI queues its
// canvases for that camera); null when nothing is installed.
typedef void (*BeforeStandaloneRenderFn)(Camera& camera);
void SetBeforeStandaloneRenderCallback(BeforeStandaloneRenderFn callback);
