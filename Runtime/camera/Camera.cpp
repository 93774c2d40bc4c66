/*
 * Holds a camera's settings and turns them into view, projection and combined matrices. Setters
 * and transform messages raise dirty flags, and the getters rebuild a stale matrix when it is next
 * read. A matrix set from outside clears its implicit flag, which stops the rebuild from the
 * settings until the matching reset. Conversions between world and screen space use these matrices
 * together with the pixel rectangle from GetScreenViewportRect. The camera registry is told
 * through removal and re-adding when the depth or target texture changes. Code that writes a field
 * behind a matrix must raise the flags as well, or readers get the old matrix.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/camera/Camera.h"

#include <cmath>

#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/RenderSurfaceGLES.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/persistence/TypeTree.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/QualitySettings.h"

IMPLEMENT_OBJECT_SERIALIZE(Camera)

namespace
{
// The player has one display; cameras aimed at another disable themselves.
const unsigned kDisplayCount = 1;

// Without quality settings the answer is 0, which the HDR checks take as no antialiasing.
int QualityAntiAliasing()
{
    QualitySettings* q = GetQualitySettingsOrNull();
    return q ? q->GetCurrentLevel().antiAliasing : 0;
}

// Builds a projection for a camera that looks down its negative z axis, with depth running from -1
// at the near plane to 1 at the far plane.
void MakeProjection(bool ortho, float size, float fov, float aspect, float n, float f, Matrix4x4f& out)
{
    // Both branches write just their non-zero entries and count on the rest being zero.
    out.SetZero();
    if (ortho)
    {
        // The size is half the visible height: size 5 with aspect 2 spans -10 to 10 across and -5
        // to 5 upwards, which gives scales of 0.1 and 0.2.
        const float l = -size * aspect, r = size * aspect, b = -size, t = size;
        out.Get(0, 0) = 2.0f / (r - l);
        out.Get(0, 3) = -(l + r) / (r - l);
        out.Get(1, 1) = 2.0f / (t - b);
        out.Get(1, 3) = -(b + t) / (t - b);
        out.Get(2, 2) = -2.0f / (f - n);
        out.Get(2, 3) = -(n + f) / (f - n);
        out.Get(3, 3) = 1.0f;
    }
    else
    {
        // Half the vertical angle in radians: a field of view of 60 gives 30 degrees and a
        // cotangent of about 1.732. An angle of 0 would divide by zero here; IsValidToRender turns
        // such cameras down.
        const double theta = fov * 0.5 / 360.0 * 2.0 * 3.14159265358979323846;
        const float c = (float)(std::cos(theta) / std::sin(theta));
        out.Get(0, 0) = c / aspect;
        out.Get(1, 1) = c;
        out.Get(2, 2) = (n + f) / (n - f);
        out.Get(2, 3) = 2.0f * n * f / (n - f);
        // Puts -z, the distance in front of the camera, into w, so that the later divide shrinks
        // distant things.
        out.Get(3, 2) = -1.0f;
    }
}

// Projects a world point into the integer viewport; z is the distance in front.
bool CameraProject(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip, const IntRect& v,
                   Vector3f& out)
{
    const Vector4f clip = worldToClip.MultiplyVector4(Vector4f(p, 1.0f));
    // A w near zero means the point lies level with the camera, where the perspective divide has
    // no usable result.
    if (std::fabs(clip.w) <= 1e-7f)
    {
        out = Vector3f::zero;
        return false;
    }
    const Vector3f c = cameraToWorld.GetPosition();
    const Vector3f zAxis = cameraToWorld.GetAxisZ();
    // Maps -1..1 to pixels: with x 0 and width 800, a value of 0.5 gives 800 * 1.5 * 0.5 = 600.
    out.x = v.x + v.width * (clip.x / clip.w + 1.0f) * 0.5f;
    out.y = v.y + v.height * (clip.y / clip.w + 1.0f) * 0.5f;
    // Measured along the view axis in world units, not taken from clip depth. The camera's z axis
    // points backwards, hence the minus; a point behind the camera gets a negative z and the call
    // still returns true.
    out.z = -Dot(p - c, zAxis);
    return true;
}

// Works in two steps: it finds some point on the line through the pixel, then slides it along that
// line until it is s.z in front of the camera.
bool CameraUnProject(const Vector3f& s, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const IntRect& v, Vector3f& out)
{
    // The depth of 0.95 is just a place on the pixel's line; the wanted distance comes in below.
    // Pixel 600 of 800 gives x = 0.5, the reverse of CameraProject.
    const Vector4f ndc((s.x - v.x) * 2.0f / v.width - 1.0f, (s.y - v.y) * 2.0f / v.height - 1.0f, 0.95f, 1.0f);
    Vector4f q4 = clipToWorld.MultiplyVector4(ndc);
    if (std::fabs(q4.w) <= 1e-7f)
    {
        out = Vector3f::zero;
        return false;
    }
    const Vector3f q = q4.xyz() / q4.w;
    const Vector3f c = cameraToWorld.GetPosition();
    const Vector3f zAxis = cameraToWorld.GetAxisZ();
    const float d = -Dot(zAxis, q - c);
    // The perspective case divides by d, so a point level with the camera cannot be scaled to
    // another distance.
    if (std::fabs(d) < 1e-6f)
    {
        out = Vector3f::zero;
        return false;
    }
    // A last row of 0, 0, 0, 1 means that the inverse leaves w alone, as for an orthographic
    // camera. Anything else is treated as perspective.
    const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f ||
                             clipToWorld.Get(3, 2) != 0.0f || clipToWorld.Get(3, 3) != 1.0f;
    // Perspective lines meet at the camera, so the offset is scaled: from 50 to 10 in front is a
    // factor of 0.2. Orthographic lines run parallel to the axis, so the point moves 50 - 10 = 40
    // back along z instead.
    if (perspective)
        out = c + (q - c) * (s.z / d);
    else
        out = q + zAxis * (d - s.z);
    return true;
}

// Off-centre or oblique projections do not give their planes back.
bool IsSkewedProjection(const Matrix4x4f& m)
{
    // Looks at the upper left 3x3 part, where a centred projection has entries on the diagonal
    // alone. The fourth column is not examined.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            if (row != col && m.Get(row, col) != 0.0f)
                return true;
    return false;
}

// The cast is unchecked; it holds because RegisterClass registers this handler under the camera's
// own class ID.
void OnTransformChangedHandler(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<Camera*>(receiver)->TransformChanged();
}
} // namespace

Camera::Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // Starts out aimed at the screen. The viewport code compares the first colour buffer with the
    // back buffer to tell a screen camera from one with its own target.
    if (GfxDevice* device = CurrentGfxDevice())
    {
        m_TargetColorBuffers[0] = device->GetBackBufferColorSurface();
        m_TargetDepthBuffer = device->GetBackBufferDepthSurface();
    }
}

Camera::~Camera() = default;

void Camera::RegisterClass()
{
    RegisterObjectClass<Camera>();
    RegisterMessageHandler(kClassID, kTransformChanged, &OnTransformChangedHandler, kMessageIntParameter);
    // Lets data stored under the field name "is ortho graphic" load into "orthographic".
    RegisterFieldNameConversion("Camera", "is ortho graphic", "orthographic");
}

// The projection does not depend on the transform, so its flag stays as it is.
void Camera::TransformChanged()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_Depth = 0.0f;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_Aspect = 1.0f;
    m_TransparencySortMode = 0;
    m_TargetDisplay = 0;
    m_Orthographic = false;
    m_HDR = false;
    // The fields above are written directly and not through the setters, so the flags have to be
    // raised by hand.
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_RenderingPath < -1)
        m_RenderingPath = -1;
    if (m_RenderingPath > 2)
        m_RenderingPath = 2;
    // Perspective needs a near plane in front of the camera; an orthographic camera may keep one
    // at or behind it.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Must come after the near clamp, since it builds on the result: near 0 and far 0 in
    // perspective become 0.01 and 0.02.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    CameraRegistry* registry = GetCameraRegistryPtr();
    // When values change on a camera that is already registered, it is added again so that the
    // registry takes them up. A load from file skips this.
    if ((mode & kFinishLoadFromFile) == 0 && registry && IsAddedToManager())
    {
        registry->RemoveCamera(this);
        registry->AddCamera(this);
    }
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    // The viewport rectangle may have changed with the loaded values, so an automatic aspect is
    // worked out again.
    if (m_ImplicitAspect)
        ResetAspect();
    // This block just warns and leaves m_HDR set; CalculateUsingHDR makes the decision when it is
    // asked.
    if (m_HDR)
    {
        if (QualityAntiAliasing() > 0 && CalculateRenderingPath() == kRenderPathForward)
            WarningStringWithID(
                "HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera "
                "will render without HDR buffers. Disable Antialiasing in the Quality settings if you want "
                "to use HDR.",
                GetInstanceID());
        GfxDevice* device = CurrentGfxDevice();
        const int format = device ? device->GetDefaultHDRRTFormat() : -1;
        // The range checks come first because -1, the value without a device, must not index the
        // table.
        if (format < 0 || format >= kRTFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[format])
            WarningStringWithID("HDR RenderTexture format is not supported on this platform. This camera will render "
                                "without HDR buffers.",
                                GetInstanceID());
    }
}

void Camera::AddToUpdateList()
{
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->AddCamera(this);
    // The screen may have changed size while the camera was out of the list.
    if (m_ImplicitAspect)
        ResetAspect();
    // Starting from the present position with zero velocity keeps a move made while disabled from
    // counting as speed.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f::zero;
    // With one display, index 0 is the only one that passes.
    if (m_TargetDisplay >= kDisplayCount)
        SetEnabled(false);
}

void Camera::RemoveFromUpdateList()
{
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->RemoveCamera(this);
}

// ---------------------------------------------------------------------------
// Settings

#define KAVRA_CAMERA_PROJECTION_SETTER(Name, Type, Field) \
    void Camera::Name(Type v)                             \
    {                                                     \
        Field = v;                                        \
        m_DirtyProjectionMatrix = true;                   \
        m_DirtyWorldToClipMatrix = true;                  \
    }
// These fields feed the projection, so the view matrix stays valid. The aspect has its own setter
// because it must also end the automatic aspect.
KAVRA_CAMERA_PROJECTION_SETTER(SetFov, float, m_FieldOfView)
KAVRA_CAMERA_PROJECTION_SETTER(SetNear, float, m_NearClip)
KAVRA_CAMERA_PROJECTION_SETTER(SetFar, float, m_FarClip)
KAVRA_CAMERA_PROJECTION_SETTER(SetOrthographicSize, float, m_OrthographicSize)
KAVRA_CAMERA_PROJECTION_SETTER(SetOrthographic, bool, m_Orthographic)
#undef KAVRA_CAMERA_PROJECTION_SETTER

void Camera::SetAspect(float v)
{
    m_Aspect = v;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    // From here on, viewport and target changes leave the aspect alone until ResetAspect is
    // called.
    m_ImplicitAspect = false;
}

void Camera::ResetAspect()
{
    const Rectf r = GetScreenViewportRect(true);
    // A viewport without height gives 1 instead of a division by zero; 1920 by 1080 gives about
    // 1.78.
    m_Aspect = r.height != 0.0f ? r.width / r.height : 1.0f;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    m_ImplicitAspect = true;
}

void Camera::SetNormalizedViewportRect(const Rectf& r)
{
    m_NormalizedViewPortRect = r;
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetScreenViewportRect(const Rectf& r)
{
    // Render textures get their size once they exist; until then the
    // explicit colour buffer or the screen gives it.
    float w, h;
    GfxDevice* device = CurrentGfxDevice();
    RenderSurfaceBase* backBuffer = device ? device->GetBackBufferColorSurface() : nullptr;
    // The back buffer in slot 0 counts as the screen, whose size comes from the registry.
    if (m_TargetColorBuffers[0] && m_TargetColorBuffers[0] != backBuffer)
    {
        w = (float)m_TargetColorBuffers[0]->width;
        h = (float)m_TargetColorBuffers[0]->height;
    }
    else
    {
        const Rectf& screen = GetCameraRegistry().GetScreenViewportRect();
        w = screen.width;
        h = screen.height;
    }
    // Pixels become fractions of the target: x 400 on a width of 800 is stored as 0.5. A target
    // without size gives an empty rectangle, which IsValidToRender rejects.
    if (w > 0 && h > 0)
        m_NormalizedViewPortRect = Rectf(r.x / w, r.y / h, r.width / w, r.height / h);
    else
        m_NormalizedViewPortRect = Rectf(0, 0, 0, 0);
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetDepth(float v)
{
    m_Depth = v;
    // Adding the camera again lets the registry place it by its new depth. This also resets the
    // velocity, as AddToUpdateList does. An inactive or disabled camera just keeps the value.
    if (IsActive() && GetEnabled())
    {
        RemoveFromUpdateList();
        AddToUpdateList();
    }
}

bool Camera::SetLayerCullDistances(const float* values, int count)
{
    // All or nothing: with a wrong count the old distances stay untouched.
    if (count != 32)
    {
        ErrorStringWithID(" Array needs to contain exactly 32 floats for layerCullDistances.", GetInstanceID());
        return false;
    }
    for (int i = 0; i < 32; ++i)
        m_LayerCullDistances[i] = values[i];
    return true;
}

RenderTexture* Camera::GetTargetTexture() const
{
    // The cast checks no type, so the stored ID has to be that of a render texture.
    return reinterpret_cast<RenderTexture*>(m_TargetTexture.Dereference());
}

void Camera::SetTargetTextureInstanceID(int id)
{
    // Noted before the change, so that the registry removes the camera under its old target and
    // adds it under the new one.
    const bool registered = IsAddedToManager() && GetCameraRegistryPtr();
    if (registered)
        GetCameraRegistry().RemoveCamera(this);
    m_TargetTexture.SetInstanceID(id);
    if (registered)
        GetCameraRegistry().AddCamera(this);
}

void Camera::SetReplacementShader(int shaderInstanceID, const std::string& tag)
{
    m_ReplacementShader = shaderInstanceID;
    m_ReplacementTag = tag;
}

// ---------------------------------------------------------------------------
// Matrices

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // Both conditions count: a matrix set by hand must not be overwritten, even when the transform
    // moves and raises the flag.
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        Matrix4x4f flip;
        // A transform faces along positive z but camera space looks along negative z, so z is
        // mirrored after the move into local space. The unscaled matrix keeps the object's scale
        // out of the view.
        flip.SetScale(1, 1, -1);
        Matrix4x4f worldToLocal;
        if (Transform* t = QueryTransform())
            worldToLocal = t->GetWorldToLocalMatrixNoScale();
        const_cast<Matrix4x4f&>(m_WorldToCameraMatrix) = flip * worldToLocal;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

// Inverted anew on each call, so keep the result when it is needed several times. The full inverse
// also serves matrices set by hand, which need not be plain rotations and moves.
Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f m = GetWorldToCameraMatrix();
    m.Invert_Full();
    return m;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        MakeProjection(m_Orthographic, m_OrthographicSize, m_FieldOfView, m_Aspect, m_NearClip, m_FarClip,
                       const_cast<Matrix4x4f&>(m_ProjectionMatrix));
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_DirtyWorldToClipMatrix)
    {
        // The product applies the view first, then the projection. Both getters refresh their own
        // matrix, but this line is reached only when the combined flag is up, so a change to
        // either part must raise that flag too.
        const_cast<Matrix4x4f&>(m_WorldToClipMatrix) = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

// The view's own dirty flag can stay as it is: it has no effect while the matrix is explicit, and
// the reset raises it.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& m)
{
    m_WorldToCameraMatrix = m;
    m_DirtyWorldToClipMatrix = true;
    m_ImplicitWorldToCameraMatrix = false;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& m)
{
    m_ProjectionMatrix = m;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
    // A matrix that passes this test also becomes the culling projection. One that fails leaves
    // the culling projection as it was, so culling can differ from what is drawn.
    if (m[2] == 0.0f && m[6] == 0.0f)
    {
        m_CullingProjectionMatrix = m;
        m_ImplicitCullingMatrix = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
    // Without this, CalculateProjectionWithNear would go on using the matrix stored by
    // SetProjectionMatrix.
    m_ImplicitCullingMatrix = true;
}

// Gives the projection with another near plane. Without a stored culling matrix it is built from
// the settings; otherwise the frustum's edges are read back from that matrix and moved to the new
// distance.
void Camera::CalculateProjectionWithNear(float nearPlane, Matrix4x4f& out) const
{
    if (m_ImplicitCullingMatrix)
    {
        MakeProjection(m_Orthographic, m_OrthographicSize, m_FieldOfView, m_Aspect, nearPlane, m_FarClip, out);
        return;
    }
    const Matrix4x4f& p = m_CullingProjectionMatrix;
    const float n = m_NearClip;
    // The first two diagonal entries are 2n / width and 2n / height, so this gives the size of the
    // window at the near plane.
    const float w = 2.0f * n / p.Get(0, 0), h = 2.0f * n / p.Get(1, 1);
    // The window grows in step with the distance: moving near from 0.3 to 0.6 doubles each edge.
    const double k = nearPlane / n;
    // Entry (0, 2) is (right + left) / width. With width 4 and entry 0.5, right is 4 * 1.5 / 2 = 3
    // and left is 4 * (0.75 - 1) = -1.
    const float left = (float)(w * ((p.Get(0, 2) + 1.0) * 0.5 - 1.0) * k);
    const float right = (float)(w * (p.Get(0, 2) + 1.0f) * 0.5f * k);
    const float bottom = (float)(h * ((p.Get(1, 2) + 1.0) * 0.5 - 1.0) * k);
    const float top = (float)(h * (p.Get(1, 2) + 1.0f) * 0.5f * k);
    out.SetFrustum(left, right, bottom, top, nearPlane, m_FarClip);
}

// Uses the settings even when a projection was set by hand.
void Camera::CalculateProjectionWithNearFar(float nearPlane, float farPlane, Matrix4x4f& out) const
{
    MakeProjection(m_Orthographic, m_OrthographicSize, m_FieldOfView, m_Aspect, nearPlane, farPlane, out);
}

// Reads the near distance back out of a projection set by hand. Automatic projections, and skewed
// ones whose planes cannot be read this way, answer with the setting.
float Camera::GetProjectionNear() const
{
    if (m_ImplicitProjectionMatrix || IsSkewedProjection(GetProjectionMatrix()))
        return m_NearClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    // The near plane is the sum of the third and fourth rows. For near 1 and far 3 the third row
    // ends in -2, -3, so the normal's z is -3 and the distance 3 / 3 = 1.
    const Vector3f n(m.Get(2, 0) + m.Get(3, 0), m.Get(2, 1) + m.Get(3, 1), m.Get(2, 2) + m.Get(3, 2));
    return -(m.Get(2, 3) + m.Get(3, 3)) / Magnitude(n);
}

float Camera::GetProjectionFar() const
{
    if (m_ImplicitProjectionMatrix || IsSkewedProjection(GetProjectionMatrix()))
        return m_FarClip;
    const Matrix4x4f& m = GetProjectionMatrix();
    // The far plane is the fourth row minus the third. In the same example its z is -1 + 2 = 1 and
    // the distance 3 / 1 = 3.
    const Vector3f f(m.Get(3, 0) - m.Get(2, 0), m.Get(3, 1) - m.Get(2, 1), m.Get(3, 2) - m.Get(2, 2));
    return (m.Get(3, 3) - m.Get(2, 3)) / Magnitude(f);
}

void Camera::CalculateFrustumPlanes(Plane planes[6]) const
{
    // Taken from the world-to-clip matrix, so the planes are in world space.
    ExtractProjectionPlanes(GetWorldToClipMatrix(), planes);
}

// ---------------------------------------------------------------------------
// Viewport and position

Rectf Camera::GetScreenViewportRect(bool zeroOrigin) const
{
    // With neither a target of its own nor a registry the size stays zero, and the result is an
    // empty rectangle.
    float X = 0, Y = 0, W = 0, H = 0;
    GfxDevice* device = CurrentGfxDevice();
    RenderSurfaceBase* backBuffer = device ? device->GetBackBufferColorSurface() : nullptr;
    if (m_TargetColorBuffers[0] && m_TargetColorBuffers[0] != backBuffer)
    {
        W = (float)m_TargetColorBuffers[0]->width;
        H = (float)m_TargetColorBuffers[0]->height;
    }
    else if (CameraRegistry* registry = GetCameraRegistryPtr())
    {
        const Rectf& screen = registry->GetScreenViewportRect();
        W = screen.width;
        H = screen.height;
        // Screen cameras alone can have an offset. The conversions below pass true and so work
        // relative to the screen area's own corner.
        if (!zeroOrigin)
        {
            X = screen.x;
            Y = screen.y;
        }
    }
    const Rectf& n = m_NormalizedViewPortRect;
    const float x = X + n.x * W, y = Y + n.y * H, w = n.width * W, h = n.height * H;
    // Cuts the viewport down to the target: on a width of 800, x -0.25 and width 0.75 span -200 to
    // 400, which leaves 0 to 400. One that lies wholly outside gets size 0, not a negative one.
    const float xMin = std::max(x, X), xMax = std::min(x + w, X + W);
    const float yMin = std::max(y, Y), yMax = std::min(y + h, Y + H);
    return Rectf(xMin, yMin, std::max(0.0f, xMax - xMin), std::max(0.0f, yMax - yMin));
}

Vector3f Camera::GetPosition() const
{
    Transform* t = QueryTransform();
    return t ? t->GetPosition() : Vector3f::zero;
}

bool Camera::IsValidToRender() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    if (r.width <= 1e-5f || r.height <= 1e-5f)
        return false;
    if (r.x >= 1.0f || r.x + r.width <= 0.0f)
        return false;
    if (r.y >= 1.0f || r.y + r.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    // Returns before the near plane test, because an orthographic camera may have its near plane
    // at or behind itself. A negative size passes; one close to zero does not.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    if (m_NearClip <= 0.0f)
        return false;
    return std::fabs(m_FieldOfView) >= 1e-6f;
}

int Camera::CalculateRenderingPath() const
{
    int path = m_RenderingPath;
    // Resolved before the test below, since the player settings may themselves ask for the path
    // that has to fall back to forward.
    if (path == kRenderPathUsePlayerSettings)
        path = PlayerSettingsExists() ? GetPlayerSettings().GetMobileRenderingPath() : kRenderPathForward;
    // The OpenGL ES devices report no deferred lighting path (renderLoopFlag).
    if (path == kRenderPathPrePass && (!gGraphicsCaps.renderLoopFlag || m_Orthographic || !RenderTexture::IsEnabled()))
        path = kRenderPathForward;
    return path;
}

bool Camera::CalculateUsingHDR() const
{
    if (!m_HDR)
        return false;
    GfxDevice* device = CurrentGfxDevice();
    const int format = device ? device->GetDefaultHDRRTFormat() : -1;
    if (format < 0 || format >= kRTFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[format])
        return false;
    // Antialiasing rules out HDR unless the resolved path is kRenderPathPrePass.
    return QualityAntiAliasing() == 0 || CalculateRenderingPath() == kRenderPathPrePass;
}

// Measures between the two lower corners of the view at the far distance. A centred perspective
// with a 90 degree view, aspect 1 and far 100 gives 200.
float Camera::GetFarPlaneWorldWidth() const
{
    const Rectf r = GetScreenViewportRect(true);
    const Vector3f a = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
    return Magnitude(a - b);
}

// ---------------------------------------------------------------------------
// Conversions

Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* ok) const
{
    const IntRect v = RoundRectToInt(GetScreenViewportRect(true));
    Vector3f out;
    const bool result = CameraProject(p, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), v, out);
    // Callers may pass null when they don't care. On failure the returned point is zero, so this
    // flag is what tells it from a real result.
    if (ok)
        *ok = result;
    return out;
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& s) const
{
    const IntRect v = RoundRectToInt(GetScreenViewportRect(true));
    Matrix4x4f clipToWorld = GetWorldToClipMatrix();
    clipToWorld.Invert_Full();
    Vector3f out;
    // The result flag is dropped: a point that cannot be converted comes back as zero.
    CameraUnProject(s, GetCameraToWorldMatrix(), clipToWorld, v, out);
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const
{
    const Rectf r = GetScreenViewportRect(true);
    const Vector3f s = WorldToScreenPoint(p);
    // Only x and y are made relative to the viewport; z stays a distance in world units.
    return Vector3f((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& v) const
{
    const Rectf r = GetScreenViewportRect(true);
    return ScreenToWorldPoint(Vector3f(r.width * v.x + r.x, r.height * v.y + r.y, v.z));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& s) const
{
    const Rectf r = GetScreenViewportRect(true);
    return Vector3f((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& v) const
{
    const Rectf r = GetScreenViewportRect(true);
    return Vector3f(r.width * v.x + r.x, r.height * v.y + r.y, v.z);
}

Ray Camera::ViewportPointToRay(const Vector3f& v) const
{
    const Rectf r = GetScreenViewportRect(true);
    // The z of 0 does not matter, as ScreenPointToRay puts in its own distances.
    return ScreenPointToRay(Vector3f(v.x * r.width + r.x, v.y * r.height + r.y, 0));
}

Ray Camera::ScreenPointToRay(const Vector3f& s) const
{
    const IntRect v = RoundRectToInt(GetScreenViewportRect(true));
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Matrix4x4f clipToWorld = GetWorldToClipMatrix();
    clipToWorld.Invert_Full();
    Vector3f origin;
    // The ray starts on the near plane, not at the camera. If the point cannot be found, a ray
    // from the camera's position along world z stands in.
    if (!CameraUnProject(Vector3f(s.x, s.y, m_NearClip), cameraToWorld, clipToWorld, v, origin))
        return Ray(GetPosition(), Vector3f(0, 0, 1));
    // Orthographic rays all share the view direction, so no second point is needed.
    if (m_Orthographic)
        return Ray(origin, Normalize(-cameraToWorld.GetAxisZ()));
    Vector3f second;
    // A second point on the same pixel, 1000 units further out, gives the direction. It does not
    // depend on the far plane.
    if (!CameraUnProject(Vector3f(s.x, s.y, m_NearClip + 1000.0f), cameraToWorld, clipToWorld, v, second))
        return Ray(GetPosition(), Vector3f(0, 0, 1));
    return Ray(origin, Normalize(second - origin));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& v) const
{
    Matrix4x4f inv = GetProjectionMatrix();
    inv.Invert_Full();
    const Vector4f p(2.0f * v.x - 1.0f, 2.0f * v.y - 1.0f, 2.0f * (v.z - m_NearClip) / m_FarClip - 1.0f, 1.0f);
    const Vector4f r = inv.MultiplyVector4(p);
    // The requested z is passed through unchanged. When w is too small for the divide, the answer
    // is a point on the camera's axis.
    if (std::fabs(r.w) > 1e-7f)
        return Vector3f(r.x / r.w, r.y / r.w, v.z);
    return Vector3f(0, 0, v.z);
}

void Camera::CopyFrom(const Camera& other)
{
    Transform* mine = QueryTransform();
    Transform* theirs = other.QueryTransform();
    // Copied before the fields: moving this transform can raise the camera's dirty flags, and the
    // copied flags further down then replace them.
    if (mine && theirs)
    {
        mine->SetLocalScale(theirs->GetLocalScale());
        mine->SetPosition(theirs->GetPosition());
        mine->SetRotation(NormalizeSafe(theirs->GetRotation()));
    }
    if (GetGameObjectPtr() && other.GetGameObjectPtr())
        GetGameObject().SetLayer(other.GetGameObject().GetLayer());

    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_EventMask = other.m_EventMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    // A cached matrix means something only together with its dirty and implicit flags. Keep the
    // three groups copied together, or a stale matrix could pass for a current one.
    m_DirtyWorldToCameraMatrix = other.m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other.m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other.m_DirtyWorldToClipMatrix;
    m_ImplicitWorldToCameraMatrix = other.m_ImplicitWorldToCameraMatrix;
    m_ImplicitProjectionMatrix = other.m_ImplicitProjectionMatrix;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTargetTexture = other.m_CurrentTargetTexture;
    m_TargetColorBufferCount = other.m_TargetColorBufferCount;
    // Copies the pointers, so both cameras draw to the same surfaces; the camera's destructor
    // frees none of them.
    for (int i = 0; i < 4; ++i)
        m_TargetColorBuffers[i] = other.m_TargetColorBuffers[i];
    m_TargetDepthBuffer = other.m_TargetDepthBuffer;
    m_TargetBuffersOriginRT = other.m_TargetBuffersOriginRT;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_DepthTextureMode = other.m_DepthTextureMode;
    m_ClearStencilAfterLightingPass = other.m_ClearStencilAfterLightingPass;
    m_StereoSeparation = other.m_StereoSeparation;
    m_StereoConvergence = other.m_StereoConvergence;
    m_TargetDisplay = other.m_TargetDisplay;
    m_RenderingPath = other.m_RenderingPath;
    for (int i = 0; i < 32; ++i)
        m_LayerCullDistances[i] = other.m_LayerCullDistances[i];
    m_TransparencySortMode = other.m_TransparencySortMode;
    m_LayerCullSpherical = other.m_LayerCullSpherical;
    m_OcclusionCulling = other.m_OcclusionCulling;
}
