#pragma once
// Small helpers for drawing in screen space on the current device: pixel
// rectangles, orthographic matrices, frustum planes and saving the device's
// matrices around a piece of drawing.
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Rect.h"

class GfxDevice;
class Camera;

// Rounds the left and bottom edges and derives the size from the rounded
// right and top edges.
IntRect RoundRectToInt(const Rectf& r);
// Flips the rectangle to a top-left origin where the device needs it.
void FlipScreenRectIfNeeded(const GfxDevice& device, IntRect& r);
void SetGLViewport(const Rectf& r);
void MakePixelOrthoMatrix(const Rectf& r, Matrix4x4f& out);
void GetHalfTexelOffset(float& x, float& y);
void ApplyHalfTexelOffset(bool flipY, Matrix4x4f& m);
void LoadPixelMatrix(const Rectf& r, GfxDevice& device, bool identityView, bool flipY);
// Scripts' GL.LoadPixelMatrix: the current camera's pixel rectangle; nothing without one.
void LoadPixelMatrixForCurrentCamera();
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noHalfTexel, GfxDevice& device);
// One immediate quad over the unit square (under the full-screen ortho
// matrix, the whole target) with texture coordinates equal to its corners.
void DrawFullScreenQuad(GfxDevice& device);
void SetClippingPlaneShaderProps(GfxDevice& device);
Rectf GetCameraOrScreenRect(const Camera* camera);

// Sets a device built-in vector by name; unknown names are ignored.
void SetBuiltinVectorByName(GfxDevice& device, const char* name, float x, float y, float z, float w);
void SetBuiltinMatrixByName(GfxDevice& device, const char* name, const Matrix4x4f& m);

struct DeviceMatrixState
{
    GfxDevice* device = nullptr;
    Matrix4x4f world, view, projection;
    void Save(GfxDevice& d);
    void Restore();
};

struct DeviceViewProjectionState
{
    GfxDevice* device = nullptr;
    Matrix4x4f view, projection;
    void Save(GfxDevice& d);
    void Restore();
};
