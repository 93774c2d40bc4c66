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
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/graphics/RenderTexture.h"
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

namespace
{
// A script filter hands the chain's textures to its OnRenderImage (a null
// destination is the back buffer).
void RenderScriptImageFilter(Kavra::Component* component, RenderTexture* source, RenderTexture* destination)
{
    if (component)
        static_cast<MonoBehaviour*>(component)->RenderImageFilter(source, destination);
}

void AddScriptImageFilter(Kavra::Component& camera, MonoBehaviour& behaviour, bool transformsToLDR, bool opaque)
{
    if (Camera* c = dynamic_cast<Camera*>(&camera))
        c->AddImageFilter({&behaviour, &RenderScriptImageFilter, transformsToLDR, opaque});
}

void RemoveScriptImageFilter(Kavra::Component& camera, MonoBehaviour& behaviour)
{
    if (Camera* c = dynamic_cast<Camera*>(&camera))
        c->RemoveImageFilter({&behaviour, &RenderScriptImageFilter, false, false});
}
} // namespace

void RegisterCameraClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &CreateCameraRegistry, nullptr, [] {
        CleanupGUITextureMaterial();
        ImageFilters::CleanupClass();
        CleanupPrePassResources();
        DestroyCameraRegistry();
    });
    RegisterGUIElementClasses();
    RegisterFlareClasses();
    RegisterHaloClasses();
    PlayerSubsystemHooks& hooks = GetPlayerSubsystemHooks();
    hooks.renderOffscreenCameras = &RenderOffscreenCamerasForFrame;
    hooks.renderScreenCameras = &RenderScreenCamerasForFrame;
    RegisterCameraTargetHooks();
    RegisterGrabPasses();
    ScriptComponentHooks scripts = GetScriptComponentHooks();
    scripts.addImageFilter = &AddScriptImageFilter;
    scripts.removeImageFilter = &RemoveScriptImageFilter;
    SetScriptComponentHooks(scripts);
}
