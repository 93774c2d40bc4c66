/*
 * Connects cameras to the rest of the engine and drives their per-frame rendering.
 * RegisterCameraClasses runs its body once, registering the camera and its related classes and
 * installing the callbacks. Render textures and scripts then reach cameras through those
 * callbacks, while the two frame functions pass control to the camera registry. The registry is
 * the shared state, looked up afresh on each call because it exists only between the class's
 * initialise and clean-up steps.
 */
#include "Runtime/camera/CameraClasses.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/Flare.h"
#include "Runtime/camera/GUIElements.h"
#include "Runtime/camera/GrabPass.h"
#include "Runtime/camera/Halo.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/camera/ImageFilters.h"
#include "Runtime/camera/PrePassRenderLoop.h"
#include "Runtime/camera/Projector.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/player/ScreenManager.h"

void RenderOffscreenCamerasForFrame()
{
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->RenderOffscreenCameras();
}

void RenderScreenCamerasForFrame()
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    if (!registry)
        return;
    // Without a screen manager the cameras still render, with the rectangle the registry already
    // holds.
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        const Rectf size(0, 0, (float)screen->GetWidth(), (float)screen->GetHeight());
        // An empty screen keeps the last rectangle: 0 x 1080 is ignored, while a change from 1280
        // x 720 to 1920 x 1080 is passed on.
        if (size.width > 0 && size.height > 0 && !(registry->GetScreenViewportRect() == size))
            registry->SetScreenViewportRect(size);
    }
    registry->RenderCameras();
}

namespace
{
// A script filter hands the chain's textures to its OnRenderImage (a null
// destination is the back buffer).
void RenderScriptImageFilter(Kavra::Component* component, RenderTexture* source, RenderTexture* destination)
{
    // The cast is unchecked; it holds because AddScriptImageFilter pairs this function only with a
    // MonoBehaviour.
    if (component)
        static_cast<MonoBehaviour*>(component)->RenderImageFilter(source, destination);
}

void AddScriptImageFilter(Kavra::Component& camera, MonoBehaviour& behaviour, bool transformsToLDR, bool opaque)
{
    // A component that is not a Camera is ignored without a report.
    if (Camera* c = dynamic_cast<Camera*>(&camera))
        c->AddImageFilter({&behaviour, &RenderScriptImageFilter, transformsToLDR, opaque});
}

void RemoveScriptImageFilter(Kavra::Component& camera, MonoBehaviour& behaviour)
{
    // The flags given when the filter was added are not known here, so both are passed as false.
    if (Camera* c = dynamic_cast<Camera*>(&camera))
        c->RemoveImageFilter({&behaviour, &RenderScriptImageFilter, false, false});
}

// Camera-relative temporary render textures take the current camera's size.
bool CurrentCameraPixelSize(int& width, int& height)
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    Camera* camera = registry ? registry->GetCurrentCamera() : nullptr;
    // On false, width and height are left unwritten, so the caller must check the result.
    if (!camera)
        return false;
    const IntRect r = RoundRectToInt(camera->GetScreenViewportRect(true));
    width = r.width;
    height = r.height;
    return true;
}

bool BackBufferViewport(int rect[4])
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    if (!registry || !IsGfxDevice())
        return false;
    IntRect r = RoundRectToInt(registry->GetScreenViewportRect());
    // The flip needs the device, hence the check above, and works on whole pixels after rounding.
    FlipScreenRectIfNeeded(GetGfxDevice(), r);
    rect[0] = r.x;
    rect[1] = r.y;
    rect[2] = r.width;
    rect[3] = r.height;
    return true;
}
} // namespace

void InstallCameraCallbacks()
{
    SetCurrentCameraPixelSizeHook(&CurrentCameraPixelSize);
    SetBackBufferViewportHook(&BackBufferViewport);
    SetCurrentCameraViewMatrixHook(&CurrentCameraView);
}

void RegisterCameraClasses()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the calls below, so a nested call returns at once.
    registered = true;
    // Clean-up destroys the registry last, after the resources released before it.
    RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &CreateCameraRegistry, nullptr, [] {
        CleanupGUITextureMaterial();
        ImageFilters::CleanupClass();
        CleanupPrePassResources();
        DestroyCameraRegistry();
    });
    RegisterGUIElementClasses();
    RegisterFlareClasses();
    RegisterProjectorClass();
    RegisterHaloClasses();
    RegisterCameraTargetHooks();
    RegisterGrabPasses();
    InstallCameraCallbacks();
    // Changes a copy of the current hooks, so the other callbacks in it survive being written
    // back.
    ScriptComponentHooks scripts = GetScriptComponentHooks();
    scripts.addImageFilter = &AddScriptImageFilter;
    scripts.removeImageFilter = &RemoveScriptImageFilter;
    SetScriptComponentHooks(scripts);
}
