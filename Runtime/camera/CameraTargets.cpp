// Where a camera draws: its target texture or explicit buffers, the image
// filters' intermediate texture, the six faces of a cube map, the depth and
// depth-normals textures, and the two eyes of a stereo display.
#include <algorithm>
#include <cmath>
#include <functional>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/CullResults.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/ImageFilters.h"
#include "Runtime/camera/PrePassRenderLoop.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/RenderSurfaceGLES.h"
#include "Runtime/graphics/Cubemap.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"

namespace
{
// One flag for every camera; IsStereoEnabled still answers false for a camera that has a target
// texture.
bool g_StereoForced = false;

enum
{
    // These values are single bits tested with &, so a camera that wants both textures carries 3
    // in its mode.
    kDepthTextureModeDepth = 1,
    kDepthTextureModeDepthNormals = 2,
};
// OpenGL ES 2.0 and 3.0 renderer types.
bool IsGLESRenderer(int renderer)
{
    return renderer == 8 || renderer == 10 || renderer == 11;
}

// Null when the quality settings do not exist, so callers have to test the result before reading a
// level.
const QualitySetting* CurrentQuality()
{
    QualitySettings* q = GetQualitySettingsOrNull();
    return q ? &q->GetCurrentLevel() : nullptr;
}

// Needs both a device that can multisample and a quality level above one sample. Without quality
// settings the answer is false.
bool QualityMultisampling()
{
    const QualitySetting* q = CurrentQuality();
    return gGraphicsCaps.hasMultiSample && q && q->antiAliasing > 1;
}

// Rows of each cube face's view rotation: right, up, back (+X, -X, +Y, -Y, +Z, -Z).
const float kCubeFaceBases[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// Builds rotation times translation; the bottom row stays as SetIdentity left it. For face 0 at
// position (5, 0, 0) the third row is (-1, 0, 0) with -(-1 * 5) = 5 in the last column, so the
// world point (6, 0, 0) gets a view z of -6 + 5 = -1, one unit in front of a camera looking down
// -Z.
Matrix4x4f CubeFaceWorldToCamera(int face, const Vector3f& position)
{
    Matrix4x4f m;
    m.SetIdentity();
    for (int row = 0; row < 3; ++row)
    {
        const float* r = kCubeFaceBases[face][row];
        m.Get(row, 0) = r[0];
        m.Get(row, 1) = r[1];
        m.Get(row, 2) = r[2];
        // Rotation times Translate(-position).
        m.Get(row, 3) = -(r[0] * position.x + r[1] * position.y + r[2] * position.z);
    }
    return m;
}

// An ID of 0, or one whose object is gone, counts as not being a render texture. SetTargetBuffers
// relies on this to tell texture buffers from screen buffers.
bool IsRenderTextureInstance(int instanceID)
{
    Object* o = instanceID ? FindObjectByInstanceID(instanceID) : nullptr;
    return o && o->IsDerivedFrom(RenderTexture::GetClassIDStatic());
}

// Runs the image filters of one camera, for the after-opaque part or for the rest, as
// afterOpaqueOnly says. The source is either the intermediate texture the scene was drawn into or,
// when there is none, pixels copied back from the screen.
void RenderLoopImageFilters(RenderLoop& loop, RenderTexture* target, bool afterOpaqueOnly)
{
    Camera& camera = *loop.camera;
    ImageFilters& filters = loop.imageFilters;
    const bool needIntermediate = camera.NeedsIntermediateTarget();
    // PrepareCurrentTarget returns the plain target when it uses no intermediate texture, so a
    // current target that differs from it shows that the scene went into one.
    const bool intermediate = filters.HasAnyFilter() && camera.GetCurrentTargetTexture() != camera.GetTargetTexture();
    const bool composeFromScreen = filters.HasAnyFilter() && !intermediate;
    if (composeFromScreen)
    {
        // The scene went straight to the screen: the chain's source is a copy.
        RenderTexture* chainSource =
            afterOpaqueOnly ? filters.GetTargetBeforeOpaque() : filters.GetTargetAfterOpaque(needIntermediate, true);
        if (chainSource)
        {
            const IntRect r = RoundRectToInt(camera.GetScreenViewportRect(false));
            // The viewport can be larger than the texture, so the copied width and height are cut
            // to the texture's own size.
            chainSource->GrabPixels(r.x, r.y, std::min(r.width, chainSource->GetWidth()),
                                    std::min(r.height, chainSource->GetHeight()));
            Texture::CorrectTexelSizeY(chainSource, true);
        }
    }
    // Called even when the camera has no filters; both flags worked out above are false in that
    // case.
    filters.DoRender(target, needIntermediate, afterOpaqueOnly, composeFromScreen, camera.CalculateUsingHDR());
    // The transparent objects go on in the after-opaque chain's output.
    if (afterOpaqueOnly && filters.HasAnyFilter() && !composeFromScreen)
        loop.camera->SetCurrentTargetTextureForLoop(filters.GetTargetAfterOpaque(needIntermediate, false));
}
} // namespace

void SetCameraStereoForced(bool forced)
{
    g_StereoForced = forced;
}

// RenderLoopImageFilters is local to this translation unit, so the render loop can reach it only
// through the hook set here.
void RegisterCameraTargetHooks()
{
    SetRenderLoopImageFiltersHook(&RenderLoopImageFilters);
    RegisterPrePassRenderLoop();
}

// The order of the tests matters: the deferred path needs the intermediate texture even when
// quality multisampling is on, while in the other paths multisampling rules it out before the
// after-opaque filters are looked at.
bool Camera::NeedsIntermediateTarget() const
{
    if (CalculateRenderingPath() == kRenderPathPrePass)
        return true;
    if (QualityMultisampling())
        return false;
    return !const_cast<Camera*>(this)->GetRenderLoop().imageFilters.GetAfterOpaqueFilters().empty();
}

// Picks the texture the scene is drawn into. A null result means the screen, because a camera
// without a target texture falls through to its null target.
RenderTexture* Camera::PrepareCurrentTarget(int flags)
{
    ImageFilters& filters = GetRenderLoop().imageFilters;
    const bool needIntermediate = NeedsIntermediateTarget();
    RenderTexture* target = GetTargetTexture();
    // The target's own sample count is used only if the device can multisample and the path is not
    // deferred; otherwise the filter textures are prepared with one sample.
    const int targetAA = target && gGraphicsCaps.hasMultiSample && CalculateRenderingPath() != kRenderPathPrePass
                             ? target->GetAntiAliasing()
                             : 1;
    // Preparation has to come before the filters are asked for a target further down, since those
    // calls return what was set up for this camera.
    if ((flags & kRenderFlagPrepareImageFilters) != 0)
        filters.Prepare(needIntermediate, m_UsingHDR, targetAA);

    // A first colour buffer that was never set is treated like the back buffer.
    const bool firstIsBackBuffer = m_TargetColorBuffers[0] == nullptr || m_TargetColorBuffers[0]->backBuffer;
    // Drawing straight to the screen takes a camera with no target texture and no need for an
    // intermediate, and then either quality multisampling or a clear mode that leaves colour
    // alone. A depth-only camera on the screen therefore draws over what is already there, while
    // one clearing to a solid colour without multisampling asks the filters for a texture.
    const bool straightToScreen =
        !needIntermediate && !target && firstIsBackBuffer &&
        (QualityMultisampling() || (m_ClearFlags != kCameraClearSkybox && m_ClearFlags != kCameraClearSolidColor));
    RenderTexture* current = nullptr;
    if (!straightToScreen)
    {
        if ((flags & kRenderFlagSetRenderTargetFinal) != 0)
            current = filters.GetFinalTarget();
        else
        {
            current = filters.GetTargetBeforeOpaque();
            // A camera that keeps earlier contents starts from its target's.
            if (current && target && (m_ClearFlags == kCameraClearDepthOnly || m_ClearFlags == kCameraClearNothing))
                ImageFilters::BlitCopy(target, current);
        }
    }
    // The filters may have no texture to offer, and the camera's own target is used then.
    return current ? current : target;
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    GetRenderLoop().imageFilters.AddImageFilter(filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    GetRenderLoop().imageFilters.RemoveImageFilter(filter);
}

// Changes just the target of the render in progress. The target the camera was configured with
// stays as it is, which lets RenderLoopImageFilters compare the two.
void Camera::SetCurrentTargetTextureForLoop(RenderTexture* texture)
{
    m_CurrentTargetTexture = texture;
}

// ---------------------------------------------------------------------------
// Targets

void Camera::SetTargetTexture(RenderTexture* rt)
{
    // A null texture selects the back buffer surfaces. With no device there are none to fetch, and
    // null surfaces are passed on.
    GfxDevice* device = CurrentGfxDevice();
    RenderSurfaceBase* color =
        rt ? rt->GetColorSurfaceHandle() : (device ? device->GetBackBufferColorSurface() : nullptr);
    RenderSurfaceBase* depth =
        rt ? rt->GetDepthSurfaceHandle() : (device ? device->GetBackBufferDepthSurface() : nullptr);
    SetTargetBuffersImpl(rt, 1, &color, depth, nullptr);
}

// Shared by SetTargetTexture and SetTargetBuffers. rt is set for a whole texture; explicit buffers
// come with a null rt and, if they belong to a texture, with that texture as origin.
void Camera::SetTargetBuffersImpl(RenderTexture* rt, int count, RenderSurfaceBase* const* colors,
                                  RenderSurfaceBase* depth, RenderTexture* origin)
{
    // The member array has four slots, so the count is held to 1 through 4 before it is used as an
    // index limit.
    count = count < 1 ? 1 : (count > 4 ? 4 : count);
    RenderTexture* current = GetTargetTexture();
    if (rt == current)
    {
        if (rt)
            return;
        // A null rt stands for both the screen and explicit buffers, so equal textures prove
        // nothing here and the surfaces have to be compared one by one.
        bool same = count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer;
        for (int i = 0; same && i < count; ++i)
            same = colors[i] == m_TargetColorBuffers[i];
        if (same)
            return;
    }
    // The current camera and the old kind of target are both read now, because removing the camera
    // and overwriting the fields below would lose them.
    CameraRegistry* registry = GetCameraRegistryPtr();
    Camera* currentCamera = registry ? registry->GetCurrentCamera() : nullptr;
    const bool wasScreen = current == nullptr && m_TargetBuffersOriginRT == nullptr;

    // The camera is taken out of the registry while its target changes and added again afterwards,
    // so the registry files it under the new target.
    const bool registered = IsAddedToManager() && registry;
    if (registered)
        registry->RemoveCamera(this);
    m_TargetTexture.SetInstanceID(rt ? rt->GetInstanceID() : 0);
    // Slots past the count are cleared, so no surface of an earlier, larger set is left behind.
    for (int i = 0; i < 4; ++i)
        m_TargetColorBuffers[i] = i < count ? colors[i] : nullptr;
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    m_TargetBuffersOriginRT = origin;
    // An aspect that was not set explicitly follows the target, whose size may just have changed.
    if (m_ImplicitAspect)
        ResetAspect();
    if (registered)
    {
        registry->AddCamera(this);
        // Being current is reinstated only when the camera goes from one off-screen target to
        // another; a move to or from the screen does not do it.
        if (currentCamera == this && !wasScreen && (rt || origin))
            registry->SetCurrentCamera(this);
    }
}

// All checks run before SetTargetBuffersImpl is called, so a false result leaves the camera's
// targets as they were.
bool Camera::SetTargetBuffers(int count, const CameraRenderBuffer* colors, const CameraRenderBuffer& depthBuffer)
{
    if (count < 1 || count > 4 || !colors)
    {
        ErrorString("Invalid color buffer count for SetTargetBuffers");
        return false;
    }
    GfxDevice* device = CurrentGfxDevice();
    RenderSurfaceBase* surfaces[4] = {};
    // A buffer without a surface stands for the device's back buffer.
    for (int i = 0; i < count; ++i)
        surfaces[i] = colors[i].surface ? colors[i].surface : (device ? device->GetBackBufferColorSurface() : nullptr);
    RenderSurfaceBase* depth =
        depthBuffer.surface ? depthBuffer.surface : (device ? device->GetBackBufferDepthSurface() : nullptr);

    // The first colour buffer decides the kind, and the other colour buffers and the depth buffer
    // must match it. A texture buffer at 0 with a screen buffer at 1 is refused.
    const bool firstFromTexture = IsRenderTextureInstance(colors[0].renderTextureID);
    for (int i = 1; i < count; ++i)
        if (IsRenderTextureInstance(colors[i].renderTextureID) != firstFromTexture)
        {
            ErrorString("You're trying to mix color buffers from RenderTexture and from screen.");
            return false;
        }
    if (IsRenderTextureInstance(depthBuffer.renderTextureID) != firstFromTexture)
    {
        ErrorString("You're trying to mix color and depth buffers from RenderTexture and from screen.");
        return false;
    }
    // Reached with null surfaces when there is no device, for example. This fails without a
    // message, and it must precede the size checks, which read through both pointers.
    if (!surfaces[0] || !depth)
        return false;
    for (int i = 1; i < count; ++i)
        if (!surfaces[i] || surfaces[i]->width != surfaces[0]->width || surfaces[i]->height != surfaces[0]->height)
        {
            ErrorString("Camera.SetTargetBuffers can only accept RenderBuffers with same size.");
            return false;
        }
    if (depth->width != surfaces[0]->width || depth->height != surfaces[0]->height)
    {
        ErrorString("Camera.SetTargetBuffers can only accept RenderBuffers with same size.");
        return false;
    }
    // The texture of the first colour buffer stands for the whole set.
    RenderTexture* origin =
        firstFromTexture ? static_cast<RenderTexture*>(FindObjectByInstanceID(colors[0].renderTextureID)) : nullptr;
    // rt is null even for buffers of a texture, so the camera's target texture ID becomes 0 and
    // origin is the record of where the buffers came from.
    SetTargetBuffersImpl(nullptr, count, surfaces, depth, origin);
    // SetTargetBuffersImpl returns before its own aspect reset when the buffers are unchanged, so
    // the aspect for the back buffer is refreshed here as well.
    if (surfaces[0]->backBuffer && m_ImplicitAspect)
        ResetAspect();
    return true;
}

// ---------------------------------------------------------------------------
// Cube maps

namespace
{
// The camera settings a cube-map render replaces, put back afterwards.
struct CubemapRenderSettings
{
    int renderingPath;
    float fov;
    float aspect;
    bool implicitAspect;
    int targetTextureID;
    bool implicitWorldToCamera;
    Matrix4x4f worldToCamera;
};
} // namespace

// Draws the faces chosen by faceMask with the camera's settings temporarily replaced. With a cube
// target each face is bound in turn; a flat target is reused for every face, and afterFace must
// take its pixels before the next one. When begunFrame comes back true the caller ends the frame,
// after its own remaining work.
bool Camera::RenderCubeFaces(RenderTexture* target, bool targetIsCube, int faceMask,
                             const std::function<void(int face)>& afterFace, bool& begunFrame)
{
    DeviceStateSnapshot state;
    SaveDeviceState(state);
    GetCameraRegistry().SetCurrentCamera(this);
    // Has to be filled before the first override below, since restore puts back exactly these
    // values.
    const CubemapRenderSettings saved = {m_RenderingPath,
                                         m_FieldOfView,
                                         m_Aspect,
                                         m_ImplicitAspect,
                                         m_TargetTexture.GetInstanceID(),
                                         m_ImplicitWorldToCameraMatrix,
                                         m_WorldToCameraMatrix};
    // Written to the field directly and not through SetTargetTexture, so the camera keeps its
    // registry entry and its stored buffers.
    m_TargetTexture.SetInstanceID(target->GetInstanceID());
    // Six square views of 90 degrees meet edge to edge and cover every direction: tan(45) = 1, so
    // each view is as wide as it is deep on either side.
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = false;
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    // Deferred rendering is swapped for forward while the faces are drawn; the other paths are
    // kept.
    if (CalculateRenderingPath() == kRenderPathPrePass)
        m_RenderingPath = kRenderPathForward;

    // Used on the failure path and at the normal end. Any new override in this function needs a
    // matching line here and in the saved struct.
    auto restore = [&] {
        m_RenderingPath = saved.renderingPath;
        m_FieldOfView = saved.fov;
        m_Aspect = saved.aspect;
        m_ImplicitAspect = saved.implicitAspect;
        m_TargetTexture.SetInstanceID(saved.targetTextureID);
        // A view matrix set by script stays in force.
        m_ImplicitWorldToCameraMatrix = saved.implicitWorldToCamera;
        m_WorldToCameraMatrix = saved.worldToCamera;
        m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
        RestoreDeviceState(state);
    };

    GfxDevice& device = GetGfxDevice();
    // The overrides are already in place at this point, so giving up has to undo them first.
    if (!BeginFrameIfOutside(device, begunFrame))
    {
        restore();
        return false;
    }
    if (!targetIsCube)
    {
        RenderTexture::SetActive(target, 0, -1);
        device.SetUserBackfaceMode(true);
    }
    const Vector3f position = GetPosition();
    // Bit n of the mask selects face n in the order of the basis table: 63 draws all six, 4 draws
    // only +Y, and 0 draws none yet still succeeds.
    for (int face = 0; face < 6; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        if (targetIsCube)
        {
            m_CurrentCubeFace = face;
            RenderTexture::SetActive(target, 0, face);
            device.SetUserBackfaceMode(true);
        }
        m_WorldToCameraMatrix = CubeFaceWorldToCamera(face, position);
        // Marks the matrix as explicitly set, so it is not rebuilt from the camera's transform
        // while the face is culled and drawn.
        m_ImplicitWorldToCameraMatrix = false;
        m_DirtyWorldToClipMatrix = true;
        // Every face looks another way and so needs its own culling. The results must live until
        // Render has used them.
        CullResults results;
        CullWithReplacement(nullptr, std::string(), results);
        Render(results, kRenderFlagStandalone);
        if (afterFace)
            afterFace(face);
    }
    restore();
    device.SetUserBackfaceMode(false);
    return true;
}

// Renders directly into the faces of a cube render texture, which takes device support for cube
// targets on top of ordinary render textures.
bool Camera::RenderToCubemap(RenderTexture* cube, int faceMask)
{
    if (!cube)
        return false;
    if (cube->GetDimension() != kRTDimensionCube)
    {
        ErrorString("Render texture must be a cubemap");
        return false;
    }
    if (!gGraphicsCaps.hasRenderToTexture || !gGraphicsCaps.hasRenderToCubemap || !RenderTexture::IsEnabled())
        return false;
    bool begun = false;
    if (!RenderCubeFaces(cube, true, faceMask, nullptr, begun))
        return false;
    // The frame is ended only if it was begun here; inside a frame that was already running, that
    // is left to whoever began it.
    if (begun)
        GetGfxDevice().EndFrame();
    return true;
}

// Fills a readable cube map through a flat temporary texture, so cube render target support is not
// required. Faces outside the mask are not read into the cube.
bool Camera::RenderToCubemap(Cubemap* cube, int faceMask)
{
    if (!cube)
    {
        ErrorString("Cubemap is null");
        return false;
    }
    if (cube->GetTextureFormat() != kTexFormatRGB24 && cube->GetTextureFormat() != kTexFormatARGB32)
    {
        ErrorString("Unsupported cubemap format - needs to be ARGB32 or RGB24");
        return false;
    }
    if (!gGraphicsCaps.hasRenderToTexture || !RenderTexture::IsEnabled())
        return false;
    PrepareRenderersForRendering();
    const int size = cube->GetDataWidth();
    RenderTexture* temporary = GetTemporaryRenderTexturePool().Get(size, size, kRTDepth16, kRTColorFormatARGB32, 0,
                                                                   TemporaryRenderTexturePool::kReadWriteDefault, 1);
    if (!temporary)
    {
        ErrorString("Error while rendering to cubemap - failed to get temporary render texture");
        return false;
    }

    GfxDevice& device = GetGfxDevice();
    // Each face is rendered into the square temporary, then read into the cube.
    auto readFace = [&](int face) {
        // Rendering a face may leave another target active, so the temporary is bound again before
        // its pixels are read.
        RenderTexture::SetActive(temporary, 0, -1);
        cube->ReadPixels(face, 0, 0, size, size, 0, 0, device.GetInvertProjectionMatrix(), false);
    };
    bool begun = false;
    const bool rendered = RenderCubeFaces(temporary, false, faceMask, readFace, begun);
    // Released before the result is tested, so a failed render also hands the texture back to the
    // pool.
    GetTemporaryRenderTexturePool().Release(temporary);
    if (!rendered)
        return false;
    cube->SetStoredColorSpaceNoApply(1);
    // One upload after all the faces have been read, instead of one for each face.
    cube->Apply();
    if (begun)
        device.EndFrame();
    return true;
}

// ---------------------------------------------------------------------------
// Depth textures

Shader* Camera::GetDepthTextureShader()
{
    // Null when the shader is missing or unsupported, and RenderDepthTexture then draws nothing.
    Shader* s = FindShaderByNameForRendering("Hidden/Camera-DepthTexture");
    return s && s->IsSupported() ? s : nullptr;
}

Shader* Camera::GetDepthNormalsTextureShader()
{
    Shader* s = FindShaderByNameForRendering("Hidden/Camera-DepthNormalTexture");
    return s && s->IsSupported() ? s : nullptr;
}

// Decides which depth textures the camera needs, draws them from its culling results and sets the
// soft particles keyword to match. The scene has to be culled beforehand.
void Camera::UpdateDepthTextures(CullResults& results)
{
    const int softParticlesKeyword = GetShaderKeywordIndex("SOFTPARTICLES_ON");
    // The keyword is global, so the state left by the previous camera is cleared before this one
    // decides.
    g_ShaderKeywords.Disable(softParticlesKeyword);
    const QualitySetting* quality = CurrentQuality();
    const bool softParticles = quality && quality->softParticles;
    const int path = CalculateRenderingPath();
    if (softParticles && path == kRenderPathPrePass)
        g_ShaderKeywords.Enable(softParticlesKeyword);

    int mode = m_DepthTextureMode;
    if (path == kRenderPathPrePass)
    {
        // The deferred loop publishes its own depth where the device can
        // sample its depth buffer, and always its own normals.
        const bool canSampleDepth = gGraphicsCaps.hasStencilInDepthTexture;
        // With both bits requested (3) on the deferred path, a device that can sample its depth
        // ends with 0 and nothing is drawn here; one that cannot ends with 1, and only the depth
        // texture is drawn.
        if (!canSampleDepth)
            mode |= kDepthTextureModeDepth;
        else
            mode &= ~kDepthTextureModeDepth;
        mode &= ~kDepthTextureModeDepthNormals;
    }
    if (mode == 0 || !RenderTexture::IsEnabled() || !gGraphicsCaps.hasRenderToTexture ||
        gGraphicsCaps.shaderLevel < 20 || !gGraphicsCaps.supportsRenderTextureFormat[kRTColorFormatDepth])
        return;
    // Outside the deferred path soft particles depend on the depth texture drawn below, so the
    // keyword waits until the device checks have passed.
    if ((mode & kDepthTextureModeDepth) && softParticles)
        g_ShaderKeywords.Enable(softParticlesKeyword);
    if (!IsValidToRender())
        return;
    if (mode & kDepthTextureModeDepth)
        RenderDepthTexture(results, m_DepthTexture, kRTColorFormatDepth, GetDepthTextureShader(),
                           ColorRGBAf(1, 1, 1, 1), "_CameraDepthTexture");
    if (mode & kDepthTextureModeDepthNormals)
        RenderDepthTexture(results, m_DepthNormalsTexture, kRTColorFormatARGB32, GetDepthNormalsTextureShader(),
                           ColorRGBAf(0.5f, 0.5f, 1, 1), "_CameraDepthNormalsTexture");
    // Drawing the depth textures changed the active target, so on these renderers the camera's
    // current one is bound again.
    if (IsGLESRenderer(GetGfxDevice().GetRenderer()))
        RenderTexture::SetActive(m_CurrentTargetTexture, 0, -1);
}

// Replaces the texture held in field with a new one, draws the scene into it with the given shader
// and publishes it to all shaders under propertyName.
void Camera::RenderDepthTexture(CullResults& results, RenderTexture*& field, int format, Shader* shader,
                                const ColorRGBAf& clearColor, const char* propertyName)
{
    if (!shader)
        return;
    // The texture of an earlier call goes back to the pool first; overwriting the pointer would
    // lose it.
    if (field)
    {
        GetTemporaryRenderTexturePool().Release(field);
        field = nullptr;
    }
    field = GetTemporaryRenderTexturePool().Get(-1, -1, kRTDepth16, format, 0,
                                                TemporaryRenderTexturePool::kReadWriteLinear, 1);
    // field is already null here, so ReleaseDepthTextures has nothing to release for it.
    if (!field)
        return;
    // Filtering between texels would blend values across the edges of objects and give depths or
    // normals that no surface has.
    field->SetFilterMode(kTexFilterNearest);
    RenderTexture::SetActive(field, 0, -1);
    GfxDevice& device = GetGfxDevice();
    const float color[4] = {clearColor.r, clearColor.g, clearColor.b, clearColor.a};
    device.Clear(kClearColor | kClearDepth | kClearStencil, color, 1.0f, 0);
    SetupRender(0);
    // Objects are matched to the replacement shader by their RenderType tag, and those with no
    // matching subshader are left out.
    RenderSceneShaderReplacement(results.nodes, shader, "RenderType");
    device.SetNormalizationBackface(0, false);
    // The global property refers to the pooled texture but field keeps the ownership, so it should
    // not be released while later passes still sample it.
    Lumaform::GetGlobalProperties()->SetTexture(FastPropertyName(propertyName), field);
}

// Call this once the camera's passes have finished sampling. The pointers are cleared, so a second
// call releases nothing.
void Camera::ReleaseDepthTextures()
{
    if (m_DepthTexture)
        GetTemporaryRenderTexturePool().Release(m_DepthTexture);
    if (m_DepthNormalsTexture)
        GetTemporaryRenderTexturePool().Release(m_DepthNormalsTexture);
    m_DepthTexture = m_DepthNormalsTexture = nullptr;
}

// ---------------------------------------------------------------------------
// Stereo

bool Camera::IsStereoEnabled() const
{
    if (GetTargetTexture())
        return false;
    return g_StereoForced;
}

// Culls both eyes, then draws both, and finally puts back the camera's own matrices along with
// whether they were explicit.
void Camera::RenderStereo(int flags)
{
    const float s = m_StereoSeparation, c = m_StereoConvergence;
    const float n = GetNear(), f = m_FieldOfView, a = m_Aspect;
    // Copies, not references: the loop below changes the camera's matrices, and both eyes must
    // start from the same originals.
    const Matrix4x4f view = GetWorldToCameraMatrix();
    const Matrix4x4f projection = GetProjectionMatrix();
    const bool implicitView = m_ImplicitWorldToCameraMatrix, implicitProjection = m_ImplicitProjectionMatrix;
    const float halfFovTan = std::tan(f * 0.5f * 3.14159265358979323846f / 180.0f);
    // The offset at the near plane divided by half the near plane's width, so n cancels out. A
    // separation of 0.06, a convergence of 10, a 90 degree field of view and an aspect of 1 give
    // -(0.03 / 10) / 1 = -0.003.
    const float shift = -(s * 0.5f * n / c) / (n * halfFovTan * a);

    Matrix4x4f eyeView[2], eyeProjection[2];
    CullResults results[2];
    for (int e = 0; e < 2; ++e)
    {
        // -1 for eye 0 and +1 for eye 1, so the two eyes get opposite offsets of equal size.
        const float sigma = (float)(2 * e - 1);
        eyeView[e] = view;
        eyeView[e][12] += sigma * s * 0.5f;
        eyeProjection[e] = projection;
        eyeProjection[e][8] += sigma * shift;
        SetWorldToCameraMatrix(eyeView[e]);
        SetProjectionMatrix(eyeProjection[e]);
        // Culling uses the matrices just set, so it has to follow them within the same pass of the
        // loop.
        Cull(results[e]);
    }
    // Tested after culling, so a camera that is disabled by then draws nothing, but its matrices
    // are still restored below.
    if (GetEnabled())
    {
        GfxDevice& device = GetGfxDevice();
        for (int e = 0; e < 2; ++e)
        {
            device.SetStereoEye(e);
            // After the culling loop the camera holds the matrices of eye 1, so each eye's own
            // pair is set again before it is drawn.
            SetWorldToCameraMatrix(eyeView[e]);
            SetProjectionMatrix(eyeProjection[e]);
            // The first eye keeps the one-frame renderers for the second.
            Render(results[e], e == 0 ? (flags | kRenderFlagDontResetIntermediates) : flags);
        }
        device.SetStereoEye(0);
    }
    // The fields are written directly because the implicit flags have to come back too. Marking
    // everything dirty makes the derived matrices get rebuilt on next use.
    m_WorldToCameraMatrix = view;
    m_ProjectionMatrix = projection;
    m_ImplicitWorldToCameraMatrix = implicitView;
    m_ImplicitProjectionMatrix = implicitProjection;
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}
