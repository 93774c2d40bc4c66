#include "Runtime/camera/CameraClasses.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/player/PlayerStartup.h"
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
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        const Rectf size(0, 0, (float)screen->GetWidth(), (float)screen->GetHeight());
        if (size.width > 0 && size.height > 0 && !(registry->GetScreenViewportRect() == size))
            registry->SetScreenViewportRect(size);
    }
    registry->RenderCameras();
}

void RegisterCameraClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &CreateCameraRegistry, nullptr, [] {
        CleanupGUITextureMaterial();
        DestroyCameraRegistry();
    });
    PlayerSubsystemHooks& hooks = GetPlayerSubsystemHooks();
    hooks.renderOffscreenCameras = &RenderOffscreenCamerasForFrame;
    hooks.renderScreenCameras = &RenderScreenCamerasForFrame;
}
