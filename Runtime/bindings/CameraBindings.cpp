// KavraEngine.Camera: settings, matrices, point conversions, the camera list
// and renders by hand.
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/Cubemap.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/player/ScreenManager.h"
#include "Runtime/shaders/Shader.h"

namespace
{
// Resolves the wrapper a script calls on. A null or dead wrapper raises out of GetReference, so
// the camera call behind it is never reached. Bodies that also resolve a second object or an array
// do this first, so a bad camera is reported before a bad argument.
Camera& CameraOf(MonoObject* self)
{
    return ManagedObjectRef<Camera>::GetReference(self);
}

// ---- Settings

float Camera_get_fieldOfView(MonoObject* self)
{
    return CameraOf(self).GetFov();
}
void Camera_set_fieldOfView(MonoObject* self, float value)
{
    CameraOf(self).SetFov(value);
}
float Camera_get_nearClipPlane(MonoObject* self)
{
    return CameraOf(self).GetNear();
}
void Camera_set_nearClipPlane(MonoObject* self, float value)
{
    CameraOf(self).SetNear(value);
}
float Camera_get_farClipPlane(MonoObject* self)
{
    return CameraOf(self).GetFar();
}
void Camera_set_farClipPlane(MonoObject* self, float value)
{
    CameraOf(self).SetFar(value);
}
// Reads the path as it was set. The path the camera works out for itself comes from
// Camera_get_actualRenderingPath, and the two can differ.
int Camera_get_renderingPath(MonoObject* self)
{
    return CameraOf(self).GetRenderingPath();
}
void Camera_set_renderingPath(MonoObject* self, int value)
{
    CameraOf(self).SetRenderingPath(value);
}
int Camera_get_actualRenderingPath(MonoObject* self)
{
    return CameraOf(self).CalculateRenderingPath();
}
// Has the camera calculate whether HDR is in use instead of reading back the flag that
// Camera_set_hdr passes in, so a script that has set true may still read false.
MonoBoolean Camera_get_hdr(MonoObject* self)
{
    return CameraOf(self).CalculateUsingHDR();
}
void Camera_set_hdr(MonoObject* self, MonoBoolean value)
{
    // MonoBoolean is a number on this side; the comparison turns any nonzero value into true. The
    // other boolean setters of the camera do the same.
    CameraOf(self).SetHDR(value != 0);
}
float Camera_get_orthographicSize(MonoObject* self)
{
    return CameraOf(self).GetOrthographicSize();
}
void Camera_set_orthographicSize(MonoObject* self, float value)
{
    CameraOf(self).SetOrthographicSize(value);
}
MonoBoolean Camera_get_orthographic(MonoObject* self)
{
    return CameraOf(self).GetOrthographic();
}
void Camera_set_orthographic(MonoObject* self, MonoBoolean value)
{
    CameraOf(self).SetOrthographic(value != 0);
}
int Camera_get_transparencySortMode(MonoObject* self)
{
    return CameraOf(self).GetTransparencySortMode();
}
void Camera_set_transparencySortMode(MonoObject* self, int value)
{
    CameraOf(self).SetTransparencySortMode(value);
}
float Camera_get_depth(MonoObject* self)
{
    return CameraOf(self).GetDepth();
}
void Camera_set_depth(MonoObject* self, float value)
{
    CameraOf(self).SetDepth(value);
}
float Camera_get_aspect(MonoObject* self)
{
    return CameraOf(self).GetAspect();
}
void Camera_set_aspect(MonoObject* self, float value)
{
    CameraOf(self).SetAspect(value);
}
// The camera keeps the mask unsigned while script sees a signed int. The cast keeps all 32 bits:
// 0xFFFFFFFF reads as -1, and a mask with only bit 31 set reads as -2147483648.
int Camera_get_cullingMask(MonoObject* self)
{
    return int(CameraOf(self).GetCullingMask());
}
void Camera_set_cullingMask(MonoObject* self, int value)
{
    // The way back: -1 from script becomes 0xFFFFFFFF, so a mask that is read, changed and written
    // again loses no bit.
    CameraOf(self).SetCullingMask(UInt32(value));
}
int Camera_get_eventMask(MonoObject* self)
{
    return int(CameraOf(self).GetEventMask());
}
// As with the culling mask, a negative value is no error but a mask that has bit 31 set.
void Camera_set_eventMask(MonoObject* self, int value)
{
    CameraOf(self).SetEventMask(UInt32(value));
}
void Camera_INTERNAL_get_backgroundColor(MonoObject* self, ColorRGBAf* out)
{
    *out = CameraOf(self).GetBackgroundColor();
}
// Structures cross by pointer in the INTERNAL_get and INTERNAL_set calls: a getter fills the
// caller's storage, a setter reads from it. With a dead camera the raise comes before either, so a
// getter leaves the caller's value as it was.
void Camera_INTERNAL_set_backgroundColor(MonoObject* self, const ColorRGBAf* value)
{
    CameraOf(self).SetBackgroundColor(*value);
}
void Camera_INTERNAL_get_rect(MonoObject* self, Rectf* out)
{
    *out = CameraOf(self).GetNormalizedViewportRect();
}
void Camera_INTERNAL_set_rect(MonoObject* self, const Rectf* value)
{
    CameraOf(self).SetNormalizedViewportRect(*value);
}
// The same viewport as rect, but in screen coordinates instead of normalized ones. Each form has
// its own pair of camera methods; nothing is converted here.
void Camera_INTERNAL_get_pixelRect(MonoObject* self, Rectf* out)
{
    *out = CameraOf(self).GetScreenViewportRect();
}
void Camera_INTERNAL_set_pixelRect(MonoObject* self, const Rectf* value)
{
    CameraOf(self).SetScreenViewportRect(*value);
}
MonoObject* Camera_get_targetTexture(MonoObject* self)
{
    return GetManagedWrapper(CameraOf(self).GetTargetTexture());
}
void Camera_set_targetTexture(MonoObject* self, MonoObject* texture)
{
    Camera& camera = CameraOf(self);
    // GetPtr answers null for a null texture where GetReference would raise, so a script can
    // assign null and the camera receives a null target.
    camera.SetTargetTexture(ManagedObjectRef<RenderTexture>::GetPtr(texture));
}

// Turns the record that script passes into the camera's own buffer type. Nothing is looked up: the
// ID is copied as it is, and bufferPtr must have started out as a RenderSurfaceBase pointer for
// the cast to hold.
CameraRenderBuffer ToCameraBuffer(const ScriptingRenderBuffer& buffer)
{
    CameraRenderBuffer out;
    out.renderTextureID = buffer.renderTextureInstanceID;
    out.surface = static_cast<RenderSurfaceBase*>(buffer.bufferPtr);
    return out;
}

void Camera_SetTargetBuffersImpl(MonoObject* self, const ScriptingRenderBuffer* color,
                                 const ScriptingRenderBuffer* depth)
{
    Camera& camera = CameraOf(self);
    // The camera takes an array of color buffers with a count, so a single local record passed
    // with a count of 1 serves as the array.
    const CameraRenderBuffer colorBuffer = ToCameraBuffer(*color);
    camera.SetTargetBuffers(1, &colorBuffer, ToCameraBuffer(*depth));
}

void Camera_SetTargetBuffersMRTImpl(MonoObject* self, MonoArray* colors, const ScriptingRenderBuffer* depth)
{
    Camera& camera = CameraOf(self);
    const int count = ManagedArrayLength(colors);
    // The local array below has four slots, so this test must stay ahead of the copy loop. A count
    // of 0 or 5 is logged, not raised: the script runs on and the camera keeps the targets it had.
    if (count < 1 || count > 4)
    {
        ErrorString("Invalid color buffer count for SetTargetBuffers");
        return;
    }
    CameraRenderBuffer buffers[4];
    for (int i = 0; i < count; ++i)
    {
        ScriptingRenderBuffer element;
        // The elements are structures stored inline in the managed array, not references, so each
        // is copied out by its byte size. With 8-byte pointers that is 16 bytes (4 for the ID, 4
        // of padding, 8 for the pointer), and element 2 starts 32 bytes in.
        std::memcpy(&element, ManagedArrayElementAddress(colors, i, int(sizeof element)), sizeof element);
        buffers[i] = ToCameraBuffer(element);
    }
    // Only the first count slots hold converted records, so the camera has to be given count and
    // not the size of the local array.
    camera.SetTargetBuffers(count, buffers, ToCameraBuffer(*depth));
}

// Taken from the same rectangle as pixelRect and handed on as a float, so a fractional width is
// not rounded here.
float Camera_get_pixelWidth(MonoObject* self)
{
    return CameraOf(self).GetScreenViewportRect().width;
}
float Camera_get_pixelHeight(MonoObject* self)
{
    return CameraOf(self).GetScreenViewportRect().height;
}

// ---- Matrices

void Camera_INTERNAL_get_cameraToWorldMatrix(MonoObject* self, Matrix4x4f* out)
{
    *out = CameraOf(self).GetCameraToWorldMatrix();
}
void Camera_INTERNAL_get_worldToCameraMatrix(MonoObject* self, Matrix4x4f* out)
{
    *out = CameraOf(self).GetWorldToCameraMatrix();
}
// The view can be set in this direction only. The table has no setter for cameraToWorldMatrix, so
// a script that holds that matrix has to invert it first.
void Camera_INTERNAL_set_worldToCameraMatrix(MonoObject* self, const Matrix4x4f* value)
{
    CameraOf(self).SetWorldToCameraMatrix(*value);
}
// A matrix is a value type in script and cannot be set to null, so giving up a custom view needs a
// call of its own. The projection and the aspect have the same pairing of setter and reset.
void Camera_INTERNAL_CALL_ResetWorldToCameraMatrix(MonoObject* self)
{
    CameraOf(self).ResetWorldToCameraMatrix();
}
void Camera_INTERNAL_get_projectionMatrix(MonoObject* self, Matrix4x4f* out)
{
    *out = CameraOf(self).GetProjectionMatrix();
}
void Camera_INTERNAL_set_projectionMatrix(MonoObject* self, const Matrix4x4f* value)
{
    CameraOf(self).SetProjectionMatrix(*value);
}
void Camera_INTERNAL_CALL_ResetProjectionMatrix(MonoObject* self)
{
    CameraOf(self).ResetProjectionMatrix();
}
void Camera_INTERNAL_CALL_ResetAspect(MonoObject* self)
{
    CameraOf(self).ResetAspect();
}
void Camera_INTERNAL_get_velocity(MonoObject* self, Vector3f* out)
{
    *out = CameraOf(self).GetVelocity();
}
int Camera_get_clearFlags(MonoObject* self)
{
    return int(CameraOf(self).GetClearFlags());
}
// The int is reinterpreted as unsigned and passed on without a range check; what the bits mean is
// left to the camera.
void Camera_set_clearFlags(MonoObject* self, int value)
{
    CameraOf(self).SetClearFlags(unsigned(value));
}
// Registered without a setter: a script can see whether stereo is on, but can change only the
// separation and the convergence.
MonoBoolean Camera_get_stereoEnabled(MonoObject* self)
{
    return CameraOf(self).IsStereoEnabled();
}
float Camera_get_stereoSeparation(MonoObject* self)
{
    return CameraOf(self).GetStereoSeparation();
}
void Camera_set_stereoSeparation(MonoObject* self, float value)
{
    CameraOf(self).SetStereoSeparation(value);
}
float Camera_get_stereoConvergence(MonoObject* self)
{
    return CameraOf(self).GetStereoConvergence();
}
void Camera_set_stereoConvergence(MonoObject* self, float value)
{
    CameraOf(self).SetStereoConvergence(value);
}

// ---- Conversions

Vector3f Camera_INTERNAL_CALL_WorldToScreenPoint(MonoObject* self, const Vector3f* position)
{
    // Returning Vector3f by value works because it is a trivially copyable 12-byte record, which
    // BindingRecords.h asserts. The six point conversions differ only in the camera method they
    // call, and none of them changes the caller's point.
    return CameraOf(self).WorldToScreenPoint(*position);
}
Vector3f Camera_INTERNAL_CALL_WorldToViewportPoint(MonoObject* self, const Vector3f* position)
{
    return CameraOf(self).WorldToViewportPoint(*position);
}
Vector3f Camera_INTERNAL_CALL_ViewportToWorldPoint(MonoObject* self, const Vector3f* position)
{
    return CameraOf(self).ViewportToWorldPoint(*position);
}
Vector3f Camera_INTERNAL_CALL_ScreenToWorldPoint(MonoObject* self, const Vector3f* position)
{
    return CameraOf(self).ScreenToWorldPoint(*position);
}
Vector3f Camera_INTERNAL_CALL_ScreenToViewportPoint(MonoObject* self, const Vector3f* position)
{
    return CameraOf(self).ScreenToViewportPoint(*position);
}
Vector3f Camera_INTERNAL_CALL_ViewportToScreenPoint(MonoObject* self, const Vector3f* position)
{
    return CameraOf(self).ViewportToScreenPoint(*position);
}
// Only x and y of the point matter.
Ray Camera_INTERNAL_CALL_ViewportPointToRay(MonoObject* self, const Vector3f* position)
{
    // The points (0.5, 0.5, 7) and (0.5, 0.5, -2) both become (0.5, 0.5, 0) and so give the same
    // ray. A z left over from another conversion cannot shift it.
    return CameraOf(self).ViewportPointToRay(Vector3f(position->x, position->y, 0.0f));
}
Ray Camera_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f* position)
{
    return CameraOf(self).ScreenPointToRay(Vector3f(position->x, position->y, 0.0f));
}

// ---- The camera list

MonoObject* Camera_get_main()
{
    // The search runs again on each read and nothing is kept here, so a script that needs the main
    // camera many times in a row does better to hold on to the result.
    return GetManagedWrapper(FindMainCamera());
}

MonoObject* Camera_get_current()
{
    // The registry may be absent, so its users here test for null: without it there is no current
    // camera, the count is 0 and the list is empty.
    CameraRegistry* registry = GetCameraRegistryPtr();
    return registry ? GetManagedWrapper(registry->GetCurrentCamera()) : nullptr;
}

int Camera_get_allCamerasCount()
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    return registry ? registry->GetAllCamerasCount() : 0;
}

// On-screen cameras, then those with a target texture, from index 0; the
// rest of the array null. Dead entries stay in place as null.
void FillCameraArray(MonoArray* array)
{
    // The array's length, not the number of cameras, bounds the loop, so a short array is filled
    // to its end and never written past it.
    const int length = ManagedArrayLength(array);
    CameraRegistry* registry = GetCameraRegistryPtr();
    // The list is copied once before the loop, so all the elements come from the same state of the
    // registry.
    const std::vector<Camera*> cameras = registry ? registry->GetAllCameras() : std::vector<Camera*>();
    // With three cameras and an array of five, slots 0 to 2 get wrappers and slots 3 and 4 are set
    // to null. Writing the tail as well keeps cameras from an earlier fill of the same array from
    // lingering there.
    for (int i = 0; i < length; ++i)
        SetManagedArrayElementRef(array, i, i < int(cameras.size()) ? GetManagedWrapper(cameras[size_t(i)]) : nullptr);
}

// The class is found by the camera's class ID and must exist before an array of it can be made. If
// it does not, the raise names Camera, and NewManagedArray is not reached with a null class.
MonoClass* CameraClassOrRaise()
{
    MonoClass* klass = GetScriptingClassForClassID(Camera::GetClassIDStatic());
    if (klass == nullptr)
        RaiseNullReferenceFormatted("%s", "Camera");
    return klass;
}

MonoArray* Camera_get_allCameras()
{
    // The registry is asked twice, once for the count that sizes the array and once for the list
    // that fills it. The two have to agree: a longer list would be cut off, a shorter one would
    // leave nulls at the end.
    MonoArray* array = NewManagedArray(CameraClassOrRaise(), sizeof(MonoObject*), Camera_get_allCamerasCount());
    FillCameraArray(array);
    return array;
}

// Fills an array that the script owns and can use again, which saves a new array for each call.
// The result tells how many slots count: three cameras in an array of eight return 3, and slots 3
// to 7 are null.
int Camera_GetAllCameras(MonoArray* cameras)
{
    // Has to come before the length test. A null array measures as length 0, so with no cameras it
    // would pass that test and the call would return 0 instead of raising.
    CheckNotNullOrRaise(cameras);
    const int count = Camera_get_allCamerasCount();
    // Nothing has been written when this raises, so an array that is too small keeps its contents.
    // An array of exactly the needed length passes.
    if (ManagedArrayLength(cameras) < count)
        RaiseArgumentError("%s", "Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                                 "Camera.allCamerasCount to get the needed size.");
    FillCameraArray(cameras);
    return count;
}

float Camera_GetScreenWidth()
{
    // Without a screen manager the size is 0 and no exception is raised, so a caller that divides
    // by it has to allow for that.
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? float(screen->GetWidth()) : 0.0f;
}
float Camera_GetScreenHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? float(screen->GetHeight()) : 0.0f;
}

// ---- Rendering

void Camera_DoClear(MonoObject* self)
{
    CameraOf(self).Clear();
}
void Camera_Render(MonoObject* self)
{
    // A shader ID of 0 stands for no replacement, the same value that Camera_RenderWithShader
    // passes for a null shader.
    CameraOf(self).StandaloneRender(kRenderFlagSetRenderTarget, 0, std::string());
}
void Camera_RenderWithShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    Camera& camera = CameraOf(self);
    Shader* replacement = ManagedObjectRef<Shader>::GetPtr(shader);
    // The shader goes over as an instance ID, not as a pointer. A null shader is not an error: the
    // render still runs, with ID 0.
    camera.StandaloneRender(kRenderFlagSetRenderTarget, replacement ? replacement->GetInstanceID() : 0,
                            std::string(ScriptingStringToCpp(replacementTag)));
}
// Takes the same arguments as Camera_RenderWithShader but renders nothing itself. The camera is
// handed the shader's ID and the tag, and Camera_INTERNAL_CALL_ResetReplacementShader is the call
// that takes them back.
void Camera_SetReplacementShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    Camera& camera = CameraOf(self);
    Shader* replacement = ManagedObjectRef<Shader>::GetPtr(shader);
    camera.SetReplacementShader(replacement ? replacement->GetInstanceID() : 0,
                                std::string(ScriptingStringToCpp(replacementTag)));
}
void Camera_INTERNAL_CALL_ResetReplacementShader(MonoObject* self)
{
    CameraOf(self).ResetReplacementShader();
}
MonoBoolean Camera_get_useOcclusionCulling(MonoObject* self)
{
    return CameraOf(self).GetOcclusionCulling();
}
void Camera_set_useOcclusionCulling(MonoObject* self, MonoBoolean value)
{
    CameraOf(self).SetOcclusionCulling(value != 0);
}
void Camera_RenderDontRestore(MonoObject* self)
{
    // The same render as Camera_Render with one more flag, which asks for the render state not to
    // be put back. Whoever calls this has to cope with the state the render leaves behind.
    CameraOf(self).StandaloneRender(kRenderFlagSetRenderTarget | kRenderFlagDontRestoreRenderState, 0, std::string());
}
void Camera_SetupCurrent(MonoObject* camera)
{
    // This is a static call, so the camera is an ordinary argument and may be null: GetPtr passes
    // on a null pointer where CameraOf would raise.
    Camera::SetupCurrent(ManagedObjectRef<Camera>::GetPtr(camera));
}
// Script has two cubemap entry points because the target's type picks the camera method: a
// RenderTexture here, a Cubemap in the next one. The face mask goes through unchanged, and the
// camera's own answer is returned.
MonoBoolean Camera_Internal_RenderToCubemapRT(MonoObject* self, MonoObject* cubemap, int faceMask)
{
    Camera& camera = CameraOf(self);
    RenderTexture* target = ManagedObjectRef<RenderTexture>::GetPtr(cubemap);
    // A missing target is logged and answered with false, while a missing camera has already
    // raised above. A script that ignores the result goes on without the cubemap having been
    // drawn.
    if (target == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    return camera.RenderToCubemap(target, faceMask);
}
MonoBoolean Camera_Internal_RenderToCubemapTexture(MonoObject* self, MonoObject* cubemap, int faceMask)
{
    Camera& camera = CameraOf(self);
    Cubemap* target = ManagedObjectRef<Cubemap>::GetPtr(cubemap);
    // Treated just as in the render texture version, so that script sees the same message and
    // result for both kinds of target; a change to one belongs in the other too.
    if (target == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    return camera.RenderToCubemap(target, faceMask);
}

// ---- Layer culling, copying, depth textures

MonoArray* Camera_get_layerCullDistances(MonoObject* self)
{
    // The pointer has to cover 32 floats, since the copy below reads 32 * 4 = 128 bytes from it
    // without asking for a length.
    const float* distances = CameraOf(self).GetLayerCullDistances();
    MonoArray* array = NewManagedArray(mono_get_single_class(), sizeof(float), 32);
    // Script receives a copy. Changing one element there does nothing to the camera until the
    // whole array is assigned back through the setter.
    std::memcpy(ManagedArrayElementAddress(array, 0, sizeof(float)), distances, 32 * sizeof(float));
    return array;
}
void Camera_set_layerCullDistances(MonoObject* self, MonoArray* distances)
{
    Camera& camera = CameraOf(self);
    CheckNotNullOrRaise(distances);
    // The length must match exactly because 32 is passed on as the count whatever array came in.
    // Lengths 31 and 33 both raise, and the camera keeps its old distances.
    if (ManagedArrayLength(distances) != 32)
        RaiseKavraException("%s", " Array needs to contain exactly 32 floats for layerCullDistances.");
    camera.SetLayerCullDistances(static_cast<const float*>(ManagedArrayElementAddress(distances, 0, sizeof(float))),
                                 32);
}
MonoBoolean Camera_get_layerCullSpherical(MonoObject* self)
{
    return CameraOf(self).GetLayerCullSpherical();
}
void Camera_set_layerCullSpherical(MonoObject* self, MonoBoolean value)
{
    CameraOf(self).SetLayerCullSpherical(value != 0);
}
void Camera_CopyFrom(MonoObject* self, MonoObject* other)
{
    Camera& camera = CameraOf(self);
    Camera* source = ManagedObjectRef<Camera>::GetPtr(other);
    // A null source is logged and not raised, and the return comes before the copy, so the camera
    // keeps its own settings.
    if (source == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    camera.CopyFrom(*source);
}
int Camera_get_depthTextureMode(MonoObject* self)
{
    return CameraOf(self).GetDepthTextureMode();
}
void Camera_set_depthTextureMode(MonoObject* self, int value)
{
    CameraOf(self).SetDepthTextureMode(value);
}
MonoBoolean Camera_get_clearStencilAfterLightingPass(MonoObject* self)
{
    return CameraOf(self).GetClearStencilAfterLightingPass();
}
void Camera_set_clearStencilAfterLightingPass(MonoObject* self, MonoBoolean value)
{
    CameraOf(self).SetClearStencilAfterLightingPass(value != 0);
}
// Answers true without looking at the object, so even a null or dead wrapper does not raise here,
// unlike in the calls that go through CameraOf.
MonoBoolean Camera_IsFiltered(MonoObject*)
{
    return true;
}

// Gives 0 for 0 and also for NaN, since both comparisons fail. The oblique matrix relies on the 0:
// a plane that does not tilt in x or y picks the middle of the view in that direction, not a
// corner.
float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// The projection whose near plane is the camera-space plane c: its third
// row becomes c scaled to the far corner of the view volume, minus the
// fourth row.
Matrix4x4f Camera_INTERNAL_CALL_CalculateObliqueMatrix(MonoObject* self, const Vector4f* clipPlane)
{
    // The camera's projection is only read. A script has to assign the returned matrix to
    // projectionMatrix for it to take effect.
    const Matrix4x4f projection = CameraOf(self).GetProjectionMatrix();
    Matrix4x4f result = projection;
    Matrix4x4f inverse;
    InvertMatrix4x4Full(projection, inverse);
    const Vector4f c = *clipPlane;
    // This is the point that the old projection sends to (sign x, sign y, 1, 1), a spot on the far
    // plane on the side the clip plane faces. Its clip-space w is therefore 1.
    const Vector4f q = inverse.MultiplyVector4(Vector4f(Sign(c.x), Sign(c.y), 1.0f, 1.0f));
    // Scales c so that its product with q is 2. The new third row then gives 2 - 1 = 1 at q, equal
    // to w, so q stays on the far plane. Points on the clip plane give 0 - w = -w, which is the
    // near plane. Doubling c halves s, so the plane's length does not matter, but its product with
    // q must not be 0.
    const float s = 2.0f / (c.x * q.x + c.y * q.y + c.z * q.z + c.w * q.w);
    const Vector4f scaled = c * s;
    // Near 1 and far 3 give the rows (0, 0, -2, -3) and (0, 0, -1, 0). For the plane (0, 0, -1,
    // -2), q is (0, 0, -1, 1/3), the product 1/3 and s 6, so the third row becomes (0, 0, -6, -12)
    // - (0, 0, -1, 0) = (0, 0, -5, -12), the row for near 2 and far 3. The other rows stay, so x,
    // y and w do not change.
    for (int column = 0; column < 4; ++column)
        result.Get(2, column) = scaled[column] - projection.Get(3, column);
    return result;
}

// Pairs each body with the full name of the managed method it serves. A body is named Camera_ plus
// that method's name, and helpers without the prefix, such as FillCameraArray, are not registered.
// The names are plain strings, so the compiler does not notice a misspelled one.
const InternalCallEntry kCalls[] = {
    InternalCall<&Camera_get_fieldOfView>("KavraEngine.Camera::get_fieldOfView"),
    InternalCall<&Camera_set_fieldOfView>("KavraEngine.Camera::set_fieldOfView"),
    InternalCall<&Camera_get_nearClipPlane>("KavraEngine.Camera::get_nearClipPlane"),
    InternalCall<&Camera_set_nearClipPlane>("KavraEngine.Camera::set_nearClipPlane"),
    InternalCall<&Camera_get_farClipPlane>("KavraEngine.Camera::get_farClipPlane"),
    InternalCall<&Camera_set_farClipPlane>("KavraEngine.Camera::set_farClipPlane"),
    InternalCall<&Camera_get_renderingPath>("KavraEngine.Camera::get_renderingPath"),
    InternalCall<&Camera_set_renderingPath>("KavraEngine.Camera::set_renderingPath"),
    InternalCall<&Camera_get_actualRenderingPath>("KavraEngine.Camera::get_actualRenderingPath"),
    InternalCall<&Camera_get_hdr>("KavraEngine.Camera::get_hdr"),
    InternalCall<&Camera_set_hdr>("KavraEngine.Camera::set_hdr"),
    InternalCall<&Camera_get_orthographicSize>("KavraEngine.Camera::get_orthographicSize"),
    InternalCall<&Camera_set_orthographicSize>("KavraEngine.Camera::set_orthographicSize"),
    InternalCall<&Camera_get_orthographic>("KavraEngine.Camera::get_orthographic"),
    InternalCall<&Camera_set_orthographic>("KavraEngine.Camera::set_orthographic"),
    InternalCall<&Camera_get_transparencySortMode>("KavraEngine.Camera::get_transparencySortMode"),
    InternalCall<&Camera_set_transparencySortMode>("KavraEngine.Camera::set_transparencySortMode"),
    InternalCall<&Camera_get_depth>("KavraEngine.Camera::get_depth"),
    InternalCall<&Camera_set_depth>("KavraEngine.Camera::set_depth"),
    InternalCall<&Camera_get_aspect>("KavraEngine.Camera::get_aspect"),
    InternalCall<&Camera_set_aspect>("KavraEngine.Camera::set_aspect"),
    InternalCall<&Camera_get_cullingMask>("KavraEngine.Camera::get_cullingMask"),
    InternalCall<&Camera_set_cullingMask>("KavraEngine.Camera::set_cullingMask"),
    InternalCall<&Camera_get_eventMask>("KavraEngine.Camera::get_eventMask"),
    InternalCall<&Camera_set_eventMask>("KavraEngine.Camera::set_eventMask"),
    InternalCall<&Camera_INTERNAL_get_backgroundColor>("KavraEngine.Camera::INTERNAL_get_backgroundColor"),
    InternalCall<&Camera_INTERNAL_set_backgroundColor>("KavraEngine.Camera::INTERNAL_set_backgroundColor"),
    InternalCall<&Camera_INTERNAL_get_rect>("KavraEngine.Camera::INTERNAL_get_rect"),
    InternalCall<&Camera_INTERNAL_set_rect>("KavraEngine.Camera::INTERNAL_set_rect"),
    InternalCall<&Camera_INTERNAL_get_pixelRect>("KavraEngine.Camera::INTERNAL_get_pixelRect"),
    InternalCall<&Camera_INTERNAL_set_pixelRect>("KavraEngine.Camera::INTERNAL_set_pixelRect"),
    InternalCall<&Camera_get_targetTexture>("KavraEngine.Camera::get_targetTexture"),
    InternalCall<&Camera_set_targetTexture>("KavraEngine.Camera::set_targetTexture"),
    InternalCall<&Camera_SetTargetBuffersImpl>("KavraEngine.Camera::SetTargetBuffersImpl"),
    InternalCall<&Camera_SetTargetBuffersMRTImpl>("KavraEngine.Camera::SetTargetBuffersMRTImpl"),
    InternalCall<&Camera_get_pixelWidth>("KavraEngine.Camera::get_pixelWidth"),
    InternalCall<&Camera_get_pixelHeight>("KavraEngine.Camera::get_pixelHeight"),
    InternalCall<&Camera_INTERNAL_get_cameraToWorldMatrix>("KavraEngine.Camera::INTERNAL_get_cameraToWorldMatrix"),
    InternalCall<&Camera_INTERNAL_get_worldToCameraMatrix>("KavraEngine.Camera::INTERNAL_get_worldToCameraMatrix"),
    InternalCall<&Camera_INTERNAL_set_worldToCameraMatrix>("KavraEngine.Camera::INTERNAL_set_worldToCameraMatrix"),
    InternalCall<&Camera_INTERNAL_CALL_ResetWorldToCameraMatrix>(
        "KavraEngine.Camera::INTERNAL_CALL_ResetWorldToCameraMatrix"),
    InternalCall<&Camera_INTERNAL_get_projectionMatrix>("KavraEngine.Camera::INTERNAL_get_projectionMatrix"),
    InternalCall<&Camera_INTERNAL_set_projectionMatrix>("KavraEngine.Camera::INTERNAL_set_projectionMatrix"),
    InternalCall<&Camera_INTERNAL_CALL_ResetProjectionMatrix>(
        "KavraEngine.Camera::INTERNAL_CALL_ResetProjectionMatrix"),
    InternalCall<&Camera_INTERNAL_CALL_ResetAspect>("KavraEngine.Camera::INTERNAL_CALL_ResetAspect"),
    InternalCall<&Camera_INTERNAL_get_velocity>("KavraEngine.Camera::INTERNAL_get_velocity"),
    InternalCall<&Camera_get_clearFlags>("KavraEngine.Camera::get_clearFlags"),
    InternalCall<&Camera_set_clearFlags>("KavraEngine.Camera::set_clearFlags"),
    InternalCall<&Camera_get_stereoEnabled>("KavraEngine.Camera::get_stereoEnabled"),
    InternalCall<&Camera_get_stereoSeparation>("KavraEngine.Camera::get_stereoSeparation"),
    InternalCall<&Camera_set_stereoSeparation>("KavraEngine.Camera::set_stereoSeparation"),
    InternalCall<&Camera_get_stereoConvergence>("KavraEngine.Camera::get_stereoConvergence"),
    InternalCall<&Camera_set_stereoConvergence>("KavraEngine.Camera::set_stereoConvergence"),
    InternalCall<&Camera_INTERNAL_CALL_WorldToScreenPoint>("KavraEngine.Camera::INTERNAL_CALL_WorldToScreenPoint"),
    InternalCall<&Camera_INTERNAL_CALL_WorldToViewportPoint>("KavraEngine.Camera::INTERNAL_CALL_WorldToViewportPoint"),
    InternalCall<&Camera_INTERNAL_CALL_ViewportToWorldPoint>("KavraEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint"),
    InternalCall<&Camera_INTERNAL_CALL_ScreenToWorldPoint>("KavraEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint"),
    InternalCall<&Camera_INTERNAL_CALL_ScreenToViewportPoint>(
        "KavraEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint"),
    InternalCall<&Camera_INTERNAL_CALL_ViewportToScreenPoint>(
        "KavraEngine.Camera::INTERNAL_CALL_ViewportToScreenPoint"),
    InternalCall<&Camera_INTERNAL_CALL_ViewportPointToRay>("KavraEngine.Camera::INTERNAL_CALL_ViewportPointToRay"),
    InternalCall<&Camera_INTERNAL_CALL_ScreenPointToRay>("KavraEngine.Camera::INTERNAL_CALL_ScreenPointToRay"),
    InternalCall<&Camera_get_main>("KavraEngine.Camera::get_main"),
    InternalCall<&Camera_get_current>("KavraEngine.Camera::get_current"),
    InternalCall<&Camera_get_allCameras>("KavraEngine.Camera::get_allCameras"),
    InternalCall<&Camera_get_allCamerasCount>("KavraEngine.Camera::get_allCamerasCount"),
    InternalCall<&Camera_GetAllCameras>("KavraEngine.Camera::GetAllCameras"),
    InternalCall<&Camera_GetScreenWidth>("KavraEngine.Camera::GetScreenWidth"),
    InternalCall<&Camera_GetScreenHeight>("KavraEngine.Camera::GetScreenHeight"),
    InternalCall<&Camera_DoClear>("KavraEngine.Camera::DoClear"),
    InternalCall<&Camera_Render>("KavraEngine.Camera::Render"),
    InternalCall<&Camera_RenderWithShader>("KavraEngine.Camera::RenderWithShader"),
    InternalCall<&Camera_SetReplacementShader>("KavraEngine.Camera::SetReplacementShader"),
    InternalCall<&Camera_INTERNAL_CALL_ResetReplacementShader>(
        "KavraEngine.Camera::INTERNAL_CALL_ResetReplacementShader"),
    InternalCall<&Camera_get_useOcclusionCulling>("KavraEngine.Camera::get_useOcclusionCulling"),
    InternalCall<&Camera_set_useOcclusionCulling>("KavraEngine.Camera::set_useOcclusionCulling"),
    InternalCall<&Camera_RenderDontRestore>("KavraEngine.Camera::RenderDontRestore"),
    InternalCall<&Camera_SetupCurrent>("KavraEngine.Camera::SetupCurrent"),
    InternalCall<&Camera_Internal_RenderToCubemapRT>("KavraEngine.Camera::Internal_RenderToCubemapRT"),
    InternalCall<&Camera_Internal_RenderToCubemapTexture>("KavraEngine.Camera::Internal_RenderToCubemapTexture"),
    InternalCall<&Camera_get_layerCullDistances>("KavraEngine.Camera::get_layerCullDistances"),
    InternalCall<&Camera_set_layerCullDistances>("KavraEngine.Camera::set_layerCullDistances"),
    InternalCall<&Camera_get_layerCullSpherical>("KavraEngine.Camera::get_layerCullSpherical"),
    InternalCall<&Camera_set_layerCullSpherical>("KavraEngine.Camera::set_layerCullSpherical"),
    InternalCall<&Camera_CopyFrom>("KavraEngine.Camera::CopyFrom"),
    InternalCall<&Camera_get_depthTextureMode>("KavraEngine.Camera::get_depthTextureMode"),
    InternalCall<&Camera_set_depthTextureMode>("KavraEngine.Camera::set_depthTextureMode"),
    InternalCall<&Camera_get_clearStencilAfterLightingPass>("KavraEngine.Camera::get_clearStencilAfterLightingPass"),
    InternalCall<&Camera_set_clearStencilAfterLightingPass>("KavraEngine.Camera::set_clearStencilAfterLightingPass"),
    InternalCall<&Camera_IsFiltered>("KavraEngine.Camera::IsFiltered"),
    InternalCall<&Camera_INTERNAL_CALL_CalculateObliqueMatrix>(
        "KavraEngine.Camera::INTERNAL_CALL_CalculateObliqueMatrix"),
};
// Fails the build when an entry is added or dropped without changing this number, so a call cannot
// go missing from the table unnoticed.
static_assert(sizeof(kCalls) / sizeof(kCalls[0]) == 90, "the camera's calls");
} // namespace

// Stands outside the unnamed namespace because the table has to be visible to other files, through
// its declaration in Bindings.h, while kCalls and the bodies stay private to this one.
KAVRA_INTERNAL_CALL_TABLE(Camera, kCalls);
