// Rendering one culled camera: target, viewport, matrices, built-in shader
// values, the render loop between the pre- and post-render messages, and
// clearing by clear flags.
#include <cmath>

#include "Runtime/foundation/math/MathUtils.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GUIElements.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/camera/RenderTargetClear.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/RenderSurfaceGLES.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/meshes/Skybox.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/shaders/Shader.h"

namespace
{
// When set, this replaces the built-in render loop in DoRenderLoop.
CameraRenderLoopFn g_RenderLoopHook = nullptr;

const float kPi = 3.14159265358979323846f;

// Keeps a frame time between 0.005 and 0.2 seconds. A paused frame with 0 becomes 0.005, so the
// reciprocal sent to shaders is 200 and not infinite.
float ClampDelta(float d)
{
    if (d < 0.005f)
        d = 0.005f;
    return d > 0.2f ? 0.2f : d;
}

bool IsLinearColorSpace()
{
    return GetPlayerActiveColorSpace() == 1;
}
} // namespace

void SetCameraRenderLoopHook(CameraRenderLoopFn fn)
{
    g_RenderLoopHook = fn;
}

void DoRenderLoop(Camera& camera, int renderingPath, CullResults& results)
{
    if (g_RenderLoopHook)
    {
        g_RenderLoopHook(camera, renderingPath, results);
        return;
    }
    DoRenderLoop(camera.GetRenderLoop(), renderingPath, results, false);
}

ColorRGBAf GammaToLinearSpace(const ColorRGBAf& c)
{
    // Alpha is coverage, not light, and passes through unconverted.
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

ColorRGBAf GetLinearClearColor(const ColorRGBAf& c, bool linearColorSpace)
{
    return linearColorSpace ? GammaToLinearSpace(c) : c;
}

// Limits the clear to the rect by setting the scissor, since a clear ignores the viewport. Depth
// is cleared to 1 and stencil to 0 where the mask asks for them.
void ClearWithRect(int clearMask, const Rectf& rect, const ColorRGBAf& color)
{
    GfxDevice& device = GetGfxDevice();
    IntRect r = RoundRectToInt(rect);
    FlipScreenRectIfNeeded(device, r);
    const UInt64 start = GetTicks();
    device.SetScissorRect(r.x, r.y, r.width, r.height);
    const float c[4] = {color.r, color.g, color.b, color.a};
    ClearRenderTarget((uint32_t)clearMask, c, 1.0f, 0);
    // Left on, the scissor would cut off the draws that follow.
    device.DisableScissor();
    device.GetFrameStats().GetClientStats().clearTicks += (int64_t)(GetTicks() - start);
}

// Draws results that a cull has filled: depth textures, target and matrices, render loop, then
// flares, callbacks, image filters and the GUI layer. Results of a cull that returned early are
// refused.
void Camera::Render(CullResults& results, int flags)
{
    if (!IsValidToRender() || !results.isCulled)
        return;
    if (m_IsRendering)
    {
        WarningStringWithID(
            "Attempting to render from a camera that is currently rendering. Create a copy of the camera "
            "(Camear.CopyFrom) if you wish to do this.",
            GetInstanceID());
        return;
    }
    m_IsRendering = true;

    const Vector3f position = GetPosition();
    // With no time manager or a near-zero frame time the factor stays 1, so velocity is then the
    // plain position change. Otherwise moving 2 units in 0.02 s gives a velocity of 100 per
    // second.
    float invDelta = 1.0f;
    if (TimeManager* time = GetTimeManagerPtr(); time && time->GetDeltaTime() > 1e-5f)
        invDelta = 1.0f / time->GetDeltaTime();
    m_Velocity = (position - m_LastPosition) * invDelta;
    m_LastPosition = position;

    CameraRegistry& registry = GetCameraRegistry();
    registry.SetCurrentCamera(this);
    UpdateDepthTextures(results);
    // The image filter flag is added for this setup call alone; DoRender gets the caller's flags
    // unchanged.
    SetupRender(flags | kRenderFlagPrepareImageFilters);
    DoRender(results, nullptr, flags);
    RenderTexture* resolvedTarget = gGraphicsCaps.hasRenderToTexture ? GetTargetTexture() : nullptr;
    // Scripts may have disabled the camera during DoRender, in which case these steps are dropped;
    // a standalone render goes on regardless of the enabled state.
    if ((flags & kRenderFlagStandalone) != 0 || GetEnabled())
    {
        RenderFlaresForCamera(*this);
        if (results.replacementShaderID == 0)
            registry.InvokeOnRenderObject();
        RenderImageFilters(GetRenderLoop(), resolvedTarget, false);
    }
    // Setup may have pointed this at an intermediate texture of the image filters, so it goes back
    // to the camera's own target before the GUI layer is drawn.
    m_CurrentTargetTexture = resolvedTarget;
    m_IsRendering = false;
    RenderGUILayerForCamera(*this);
    // Renderers queued on this camera last for one render, unless the caller asks to keep them for
    // another.
    if ((flags & kRenderFlagDontResetIntermediates) == 0)
        m_IntermediateRenderers.Clear(0);
    GetRenderLoop().CleanupAfterRendering();
    ReleaseDepthTextures();
}

// Pre- and post-render messages are left out when a replacement shader was explicitly asked for.
void Camera::DoRender(CullResults& results, CameraRenderLoopFn customRender, int flags)
{
    if (!IsValidToRender())
        return;
    Kavra::GameObject* go = GetGameObjectPtr();
    if ((flags & kRenderFlagExplicitShaderReplace) == 0 && go)
        go->SendMessage(kPreRender);
    if (customRender)
        customRender(*this, results.renderingPath, results);
    else
        DoRenderLoop(*this, results.renderingPath, results);
    // Fetched again because the pre-render message or the loop's scripts may have destroyed the
    // object.
    if ((flags & kRenderFlagExplicitShaderReplace) == 0 && (go = GetGameObjectPtr()) != nullptr)
        go->SendMessage(kPostRender);
    GetGfxDevice().SetNormalizationBackface(0, false);
}

// Without the set-target flag this updates the matrices, pixel rect and shader values but leaves
// the bound target and viewport alone, which RestoreDeviceState relies on.
void Camera::SetupRender(int flags)
{
    GfxDevice& device = GetGfxDevice();
    m_UsingHDR = CalculateUsingHDR();
    // The image filters' intermediate texture, or the camera's own target.
    m_CurrentTargetTexture = PrepareCurrentTarget(flags);

    CameraRegistry& registry = GetCameraRegistry();
    registry.SetCurrentPixelRect(RoundRectToInt(GetScreenViewportRect(false)));

    if ((flags & kRenderFlagSetRenderTarget) != 0)
    {
        if (m_CurrentTargetTexture && (!gGraphicsCaps.hasRenderToTexture || !RenderTexture::IsEnabled()))
            m_CurrentTargetTexture = nullptr;
        // A texture that cannot be created is dropped, and SetCameraRenderTarget then falls back
        // to the camera's buffers or the back buffer.
        if (m_CurrentTargetTexture && !m_CurrentTargetTexture->IsCreated() && !m_CurrentTargetTexture->Create())
            m_CurrentTargetTexture = nullptr;
        SetCameraRenderTarget();
        // The viewport depends on what was really bound, so it is read back from the device: the
        // back buffer takes the screen pixel rect, a texture the camera's target rect.
        RenderSurfaceBase* bound = device.GetActiveRenderColorSurface(0);
        IntRect viewport;
        if (bound == nullptr || bound->backBuffer)
            viewport = registry.GetCurrentPixelRect();
        else
            viewport = RoundRectToInt(GetCameraTargetRect());
        FlipScreenRectIfNeeded(device, viewport);
        device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    }
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    SetCameraShaderProps();
}

void Camera::SetCameraRenderTarget()
{
    GfxDevice& device = GetGfxDevice();
    if (RenderTexture* rt = m_CurrentTargetTexture)
    {
        RenderSurfaceBase* color = rt->GetColorSurfaceHandle();
        // A face index is meaningful for cube textures; -1 stands for none.
        const int face = rt->GetDimension() == kRTDimensionCube ? m_CurrentCubeFace : -1;
        RenderTexture::SetRenderTargets(1, &color, rt->GetDepthSurfaceHandle(), rt, 0, face, 1);
        return;
    }
    RenderSurfaceBase* colors[4] = {m_TargetColorBuffers[0], m_TargetColorBuffers[1], m_TargetColorBuffers[2],
                                    m_TargetColorBuffers[3]};
    RenderSurfaceBase* depth = m_TargetDepthBuffer;
    int count = m_TargetColorBufferCount < 1 ? 1 : m_TargetColorBufferCount;
    // No custom colour buffer means the back buffer, with its own depth and a single target,
    // whatever count was stored.
    if (colors[0] == nullptr)
    {
        colors[0] = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        count = 1;
    }
    if (colors[0] == nullptr)
        return;
    RenderTexture::SetRenderTargets(count, colors, depth, m_TargetBuffersOriginRT, 0, -1, 1);
    // Records the texture the buffers came from, so later target queries such as
    // GetCameraTargetRect see it.
    if (m_TargetBuffersOriginRT)
        m_CurrentTargetTexture = m_TargetBuffersOriginRT;
}

void Camera::SetCameraShaderProps()
{
    GfxDevice& device = GetGfxDevice();
    const Vector3f position = GetPosition();
    SetBuiltinVectorByName(device, "_WorldSpaceCameraPos", position.x, position.y, position.z, 0.0f);

    Matrix4x4f worldToCamera, cameraToWorld;
    // Both matrices leave out the transform's scale, so distances in camera space stay in world
    // units.
    if (Transform* t = QueryTransform())
    {
        worldToCamera = t->GetWorldToLocalMatrixNoScale();
        cameraToWorld = t->GetLocalToWorldMatrixNoScale();
    }
    SetBuiltinMatrixByName(device, "_WorldToCamera", worldToCamera);
    SetBuiltinMatrixByName(device, "_CameraToWorld", cameraToWorld);
    SetClippingPlaneShaderProps(device);

    TimeManager* time = GetTimeManagerPtr();
    const float t = time ? (float)time->GetTimeSinceLevelLoad() : 0.0f;
    // Scaled copies spare shaders the multiplication: at t = 20 the vector is (1, 20, 40, 60).
    SetBuiltinVectorByName(device, "_Time", t / 20.0f, t, t * 2.0f, t * 3.0f);
    SetBuiltinVectorByName(device, "_SinTime", std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    SetBuiltinVectorByName(device, "_CosTime", std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    // Each multiple is wrapped to below pi, which keeps the values small and precise however long
    // the level runs.
    SetBuiltinVectorByName(device, "_PiTime", std::fmod(t, kPi), std::fmod(2.0f * t, kPi), std::fmod(3.0f * t, kPi),
                           std::fmod(4.0f * t, kPi));
    const float d = ClampDelta(time ? time->GetDeltaTime() : 0.0f);
    const float s = ClampDelta(time ? time->GetSmoothDeltaTime() : 0.0f);
    SetBuiltinVectorByName(device, "kavra_DeltaTime", d, 1.0f / d, s, 1.0f / s);

    const float n = GetProjectionNear(), f = GetProjectionFar();
    // The first component is the sign shaders need when the projection is flipped vertically on
    // the device.
    SetBuiltinVectorByName(device, "_ProjectionParams", device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, n, f,
                           1.0f / f);
    const Rectf view = GetScreenViewportRect(true);
    SetBuiltinVectorByName(device, "_ScreenParams", view.width, view.height, 1.0f + 1.0f / view.width,
                           1.0f + 1.0f / view.height);
    // Lets a shader turn depth d into linear depth with 1 / (x * d + y). With near 1 and far 100
    // the vector is (-99, 100, -0.99, 1): d = 0 gives 0.01, the near plane as a fraction of far,
    // and d = 1 gives 1. Doubles limit rounding when far is much larger than near.
    const double ratio = (double)f / n;
    SetBuiltinVectorByName(device, "_ZBufferParams", (float)(1.0 - ratio), (float)ratio, (float)((1.0 - ratio) / f),
                           (float)(ratio / f));
    // Middle grey is 0.5 in gamma space; the linear branch works out to about 0.214, the same grey
    // after conversion.
    const float grey = IsLinearColorSpace() ? std::pow(0.5260664f, 2.4f) : 0.5f;
    SetBuiltinVectorByName(device, "kavra_ColorSpaceGrey", grey, grey, grey, 0.5f);
}

Rectf Camera::GetCameraTargetRect() const
{
    // An intermediate texture of the image filters is covered whole.
    if (m_CurrentTargetTexture && m_CurrentTargetTexture != GetTargetTexture())
        return Rectf(0, 0, (float)m_CurrentTargetTexture->GetWidth(), (float)m_CurrentTargetTexture->GetHeight());
    return GetScreenViewportRect(false);
}

Kavra::Material* Camera::GetSkyboxMaterial() const
{
    return GetSkyboxMaterialForCamera(GetGameObjectPtr());
}

namespace
{
void DrawSkybox(const Camera& camera, Kavra::Material* material)
{
    SkyboxCamera sky;
    sky.position = camera.GetPosition();
    sky.nearClip = camera.GetNear();
    sky.farClip = camera.GetFar();
    sky.fieldOfView = camera.GetFov();
    sky.aspect = camera.GetAspect();
    sky.orthographic = camera.GetOrthographic();
    ::RenderSkybox(material, sky);
}
} // namespace

// Draws nothing unless the clear mode is skybox and a material is found, so Clear can call it
// without checking.
void Camera::RenderSkybox()
{
    if (m_ClearFlags != kCameraClearSkybox)
        return;
    if (Kavra::Material* material = GetSkyboxMaterial())
        DrawSkybox(*this, material);
}

// Draws the sky whatever the clear flags are. The projection and view set here remain on the
// device, so a caller that goes on drawing with an oblique projection must set it again.
void ClearWithSkybox(bool clearDepth, Camera* camera)
{
    Kavra::Material* material = camera ? camera->GetSkyboxMaterial() : nullptr;
    if (!material)
        return;
    GfxDevice& device = GetGfxDevice();
    // An oblique projection gives way to the plain frustum at the near plane.
    Matrix4x4f projection;
    camera->CalculateProjectionWithNear(camera->GetNear(), projection);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    // Follows the new projection and view, since the plane values depend on them.
    SetClippingPlaneShaderProps(device);
    if (clearDepth)
    {
        const float none[4] = {0, 0, 0, 0};
        ClearRenderTarget(kClearDepth | kClearStencil, none, 1.0f, 0);
    }
    DrawSkybox(*camera, material);
}

void Camera::Clear()
{
    int mask;
    switch (m_ClearFlags)
    {
    case kCameraClearSkybox:
        // The sky will cover the colour, so only depth and stencil need clearing; without a
        // material the background colour has to stand in.
        mask = GetSkyboxMaterial() ? (kClearDepth | kClearStencil) : (kClearColor | kClearDepth | kClearStencil);
        break;
    case kCameraClearDepthOnly: mask = kClearDepth | kClearStencil; break;
    case kCameraClearNothing: mask = 0; break;
    default: mask = kClearColor | kClearDepth | kClearStencil; break;
    }
    if (mask != 0)
        ClearWithRect(mask, GetCameraTargetRect(), m_BackGroundColor);
    RenderSkybox();
}

// For callers that draw the sky separately: skybox mode falls into the default case and clears
// colour too. With colorOnly, a depth-only camera ends up with mask 0 and returns without touching
// the target.
void Camera::ClearNoSkybox(bool colorOnly)
{
    int mask;
    switch (m_ClearFlags)
    {
    case kCameraClearDepthOnly: mask = kClearDepth | kClearStencil; break;
    case kCameraClearNothing: mask = 0; break;
    default: mask = kClearColor | kClearDepth | kClearStencil; break;
    }
    if (colorOnly)
        mask &= kClearColor;
    if (mask == 0)
        return;
    ClearWithRect(mask, GetCameraTargetRect(), GetLinearClearColor(m_BackGroundColor, IsLinearColorSpace()));
}

void SaveDeviceState(DeviceStateSnapshot& s)
{
    GfxDevice& device = GetGfxDevice();
    device.GetViewport(s.viewport);
    Camera* current = GetCameraRegistry().GetCurrentCamera();
    // Kept as an ID, so a camera destroyed before the restore is recognised instead of
    // dereferenced.
    s.cameraID = current ? current->GetInstanceID() : 0;
    s.world = device.GetWorldMatrix();
    s.view = device.GetViewMatrix();
    s.projection = device.GetProjectionMatrix();
}

// The order matters: SetupRender writes the camera's own matrices and shader values, so the saved
// viewport and matrices must be set after it to win.
void RestoreDeviceState(const DeviceStateSnapshot& s)
{
    GfxDevice& device = GetGfxDevice();
    Object* o = s.cameraID ? FindObjectByInstanceID(s.cameraID) : nullptr;
    Camera* camera = o && o->IsDerivedFrom(Camera::kClassID) ? static_cast<Camera*>(o) : nullptr;
    GetCameraRegistry().SetCurrentCamera(camera);
    if (camera)
        camera->SetupRender(0);
    device.SetViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    device.SetProjectionMatrix(s.projection);
    device.SetViewMatrix(s.view);
    device.SetWorldMatrix(s.world.GetPtr());
    SetClippingPlaneShaderProps(device);
}

namespace
{
BeforeStandaloneRenderFn g_BeforeStandaloneRender = nullptr;
} // namespace

void SetBeforeStandaloneRenderCallback(BeforeStandaloneRenderFn callback)
{
    g_BeforeStandaloneRender = callback;
}

// Renders this camera at once, outside the registry's walk, even if it is disabled. Unless the
// flags say otherwise, the device state and current camera from before are put back afterwards.
void Camera::StandaloneRender(int flags, int replacementShaderID, const std::string& replacementTag)
{
    if (g_BeforeStandaloneRender)
        g_BeforeStandaloneRender(*this);
    PrepareRenderersForRendering();
    DeviceStateSnapshot state;
    // Must happen before this camera becomes current, or the snapshot would name it instead of the
    // previous camera.
    if ((flags & kRenderFlagDontRestoreRenderState) == 0)
        SaveDeviceState(state);
    GetCameraRegistry().SetCurrentCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();

    CullResults results;
    Object* replacement = replacementShaderID ? FindObjectByInstanceID(replacementShaderID) : nullptr;
    // An ID that no longer names a shader gives null, and the cull then uses the camera's own
    // replacement, if any.
    Shader* shader =
        replacement && replacement->IsDerivedFrom(Shader::kClassID) ? static_cast<Shader*>(replacement) : nullptr;
    CullWithReplacement(shader, replacementTag, results);

    GfxDevice& device = GetGfxDevice();
    // begun tells whether this call opened the frame; when already inside one, the frame is left
    // for its owner to end.
    bool begun;
    if (!BeginFrameIfOutside(device, begun))
        return;
    // The flag follows the ID passed in, so asking for a replacement suppresses the pre- and
    // post-render messages.
    if (replacementShaderID != 0)
        Render(results, flags | kRenderFlagExplicitShaderReplace | kRenderFlagStandalone);
    else
        Render(results, flags | kRenderFlagStandalone);
    if ((flags & kRenderFlagDontRestoreRenderState) == 0)
        RestoreDeviceState(state);
    if (begun)
        device.EndFrame();
}

// Makes a camera current for immediate drawing, binding its target and matrices; null goes back to
// the back buffer with no current camera.
void Camera::SetupCurrent(Camera* camera)
{
    CameraRegistry& registry = GetCameraRegistry();
    if (camera)
    {
        registry.SetCurrentCamera(camera);
        camera->SetupRender(kRenderFlagStandalone | kRenderFlagSetRenderTarget);
        return;
    }
    registry.SetCurrentCamera(nullptr);
    GfxDevice& device = GetGfxDevice();
    device.SetActiveRenderTexture(nullptr);
    RenderSurfaceBase* color = device.GetBackBufferColorSurface();
    if (color)
        device.SetRenderTargets(1, &color, device.GetBackBufferDepthSurface(), 0, -1);
}
