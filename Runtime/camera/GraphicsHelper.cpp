/*
 * Works out rectangles and matrices for drawing in pixels or in the unit square and loads them
 * into the device. SetOrtho is the base of both the pixel and the full-screen projection, which
 * apply the half-texel shift in different units. The two state structs copy the device's matrices
 * in Save and write them back in Restore, then recompute the clip planes. Save has to come first,
 * since Restore works through the device pointer it stored.
 */
#include "Runtime/camera/GraphicsHelper.h"

#include <algorithm>
#include <cmath>

#include "Runtime/camera/Camera.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/player/ScreenManager.h"

namespace
{
// Negative values round down like positive ones.
int RoundToInt(float v)
{
    const float h = v + 0.5f;
    // The cast truncates toward zero, so a negative value is first pushed down by almost one: -1.7
    // gives h = -1.2, then about -2.2, and ends as -2.
    return h < 0.0f ? (int)(h - 0.99999994f) : (int)h;
}

unsigned TruncateUnsigned(float v)
{
    // Converting a float of -1 or less to unsigned is undefined in C++, so anything at or below
    // zero becomes 0 here.
    return v <= 0.0f ? 0u : (unsigned)v;
}

void SetOrtho(float left, float right, float bottom, float top, float n, float f, Matrix4x4f& m)
{
    m.SetZero();
    // Maps the box to -1..1 on each axis, looking down negative z: z = -n lands on -1 and z = -f
    // on 1. Opposite sides must differ, because their distance is the divisor.
    m.Get(0, 0) = 2.0f / (right - left);
    m.Get(1, 1) = 2.0f / (top - bottom);
    m.Get(2, 2) = -2.0f / (f - n);
    m.Get(0, 3) = -(left + right) / (right - left);
    m.Get(1, 3) = -(bottom + top) / (top - bottom);
    m.Get(2, 3) = -(f + n) / (f - n);
    m.Get(3, 3) = 1.0f;
}
} // namespace

IntRect RoundRectToInt(const Rectf& r)
{
    IntRect out;
    out.x = RoundToInt(r.x);
    out.y = RoundToInt(r.y);
    // Taking the size from rounded edges lets neighbours meet without a gap: x = 0.4 and width
    // 10.3 end at 10.7, giving x = 0 and width 11, and a rectangle starting at 10.7 also begins at
    // 11.
    out.width = (int)TruncateUnsigned(r.x + r.width + 0.5f) - out.x;
    out.height = (int)TruncateUnsigned(r.y + r.height + 0.5f) - out.y;
    return out;
}

void FlipScreenRectIfNeeded(const GfxDevice& device, IntRect& r)
{
    if (device.GetActiveRenderTexture() != nullptr)
        return;
    if (device.UsesOpenGLTextureCoords() && !device.GetInvertProjectionMatrix())
        return;
    int height;
    const int renderer = device.GetRenderer();
    if (renderer == 1 || renderer == 2 || renderer == 16)
        height = device.GetCurrentTargetHeight();
    else
        height = GetScreenManagerPtr() ? GetScreenManager().GetHeight() : 0;
    // With a height of 600, y = 100 and a rectangle 200 high, a is 500 and b is 300, so y becomes
    // 300 and the height stays 200. If b falls below zero, y stops at 0 and the height loses the
    // part cut off.
    const int a = height - r.y;
    const int b = a - r.height;
    r.y = std::max(0, std::min(a, b));
    r.height = std::max(a, b) - r.y;
}

void SetGLViewport(const Rectf& r)
{
    IntRect v;
    v.x = RoundToInt(r.x);
    v.y = RoundToInt(r.y);
    // Position and size are rounded separately here, unlike in RoundRectToInt: x = 0.4 and width
    // 10.3 give a width of 10, not 11.
    v.width = (int)TruncateUnsigned(r.width + 0.5f);
    v.height = (int)TruncateUnsigned(r.height + 0.5f);
    GfxDevice& device = GetGfxDevice();
    FlipScreenRectIfNeeded(device, v);
    device.SetViewport(v.x, v.y, v.width, v.height);
}

void MakePixelOrthoMatrix(const Rectf& r, Matrix4x4f& out)
{
    SetOrtho(r.x, r.x + r.width, r.y, r.y + r.height, -1.0f, 100.0f, out);
}

void GetHalfTexelOffset(float& x, float& y)
{
    x = y = 0.0f;
    GfxDevice* device = CurrentGfxDevice();
    // The shift changes sign between a render texture and the back buffer. Devices without the
    // offset keep zero, and ApplyHalfTexelOffset then leaves the matrix as it was.
    if (device && device->UsesHalfTexelOffset())
        x = y = device->GetActiveRenderTexture() ? 0.5f : -0.5f;
}

void ApplyHalfTexelOffset(bool flipY, Matrix4x4f& m)
{
    float x, y;
    GetHalfTexelOffset(x, y);
    if (flipY)
        y = -y;
    // Multiplying by the matrix's scale turns pixels into clip units: a width of 200 has the scale
    // 0.01, so an offset of 0.5 moves x by 0.005. The scale terms must therefore be filled in
    // before this call.
    m.Get(0, 3) -= m.Get(0, 0) * x;
    m.Get(1, 3) -= m.Get(1, 1) * y;
}

void LoadPixelMatrix(const Rectf& r, GfxDevice& device, bool identityView, bool flipY)
{
    Matrix4x4f m;
    MakePixelOrthoMatrix(r, m);
    ApplyHalfTexelOffset(flipY, m);
    device.SetProjectionMatrix(m);
    if (identityView)
        device.SetViewMatrix(Matrix4x4f::identity);
}

void LoadPixelMatrixForCurrentCamera()
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    Camera* camera = registry ? registry->GetCurrentCamera() : nullptr;
    if (!camera)
        return;
    LoadPixelMatrix(camera->GetScreenViewportRect(true), GetGfxDevice(), true, true);
}

void DrawFullScreenQuad(GfxDevice& device)
{
    device.ImmediateBegin(kPrimitiveQuads);
    const float quad[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const float* v : quad)
    {
        device.ImmediateTexCoord(0, v[0], v[1], 0.0f);
        device.ImmediateVertex(v[0], v[1], 0.0f);
    }
    device.ImmediateEnd();
}

void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noHalfTexel, GfxDevice& device)
{
    float ox = 0.0f, oy = 0.0f;
    if (device.UsesHalfTexelOffset() && !noHalfTexel)
    {
        int viewport[4];
        device.GetViewport(viewport);
        // Half a pixel measured in the unit square: a viewport 800 wide gives 0.000625. The
        // viewport must already be that of the target to be drawn, and an empty one gives no shift
        // instead of a division by zero.
        ox = viewport[2] != 0 ? 0.5f / viewport[2] : 0.0f;
        oy = viewport[3] != 0 ? 0.5f / viewport[3] : 0.0f;
        if (!device.GetActiveRenderTexture())
            oy = -oy;
    }
    Matrix4x4f m;
    SetOrtho(ox, ox + 1.0f, oy, oy + 1.0f, nearPlane, farPlane, m);
    device.SetProjectionMatrix(m);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void SetBuiltinVectorByName(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    const int index = GetBuiltinVectorParamIndex(name);
    if (index >= 0)
        device.GetBuiltinParamValues().SetVector(index, x, y, z, w);
}

void SetBuiltinMatrixByName(GfxDevice& device, const char* name, const Matrix4x4f& m)
{
    const int index = GetBuiltinMatrixParamIndex(name);
    if (index >= 0)
        device.SetBuiltinMatrixParam(index, m);
}

void SetClippingPlaneShaderProps(GfxDevice& device)
{
    static const char* const kNames[6] = {"kavra_CameraWorldClipPlanes0", "kavra_CameraWorldClipPlanes1",
                                          "kavra_CameraWorldClipPlanes2", "kavra_CameraWorldClipPlanes3",
                                          "kavra_CameraWorldClipPlanes4", "kavra_CameraWorldClipPlanes5"};
    // Uses the projection and view the device holds right now, so both have to be set before this
    // call.
    const Matrix4x4f viewProj = device.GetDeviceProjectionMatrix() * device.GetViewMatrix();
    Plane planes[6];
    ExtractProjectionPlanes(viewProj, planes);
    for (int i = 0; i < 6; ++i)
        SetBuiltinVectorByName(device, kNames[i], planes[i].normal.x, planes[i].normal.y, planes[i].normal.z,
                               planes[i].distance);
}

Rectf GetCameraOrScreenRect(const Camera* camera)
{
    if (camera)
        return camera->GetScreenViewportRect(true);
    CameraRegistry* registry = GetCameraRegistryPtr();
    if (!registry)
        return Rectf();
    const Rectf& screen = registry->GetScreenViewportRect();
    // The origin is dropped: without a camera the rectangle starts at 0, 0 wherever the screen
    // rectangle lies.
    return Rectf(0, 0, screen.width, screen.height);
}

void DeviceMatrixState::Save(GfxDevice& d)
{
    device = &d;
    view = d.GetViewMatrix();
    world = d.GetWorldMatrix();
    projection = d.GetProjectionMatrix();
}

void DeviceMatrixState::Restore()
{
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world.GetPtr());
    // Comes last because the planes are computed from the projection and view just put back.
    SetClippingPlaneShaderProps(*device);
}

void DeviceViewProjectionState::Save(GfxDevice& d)
{
    device = &d;
    view = d.GetViewMatrix();
    projection = d.GetProjectionMatrix();
}

void DeviceViewProjectionState::Restore()
{
    // The world matrix is not part of this state, so a caller that changes it has to restore it
    // separately.
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    SetClippingPlaneShaderProps(*device);
}
