/*
 * Adapts the render-texture pool, the built-in textures and the camera registry to the function
 * pointers through which the player and the render-texture code call them. Wrappers that need an
 * existing pool, registry, camera or device look for it first, and do nothing or return false
 * without it. InstallGraphicsPlayerHooks only stores the pointers, and has to run before the
 * stages that call them.
 */
#include "Runtime/camera/GraphicsPlayerHooks.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/GrabPass.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/BuiltinTextures.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/player/PlayerStartup.h"

namespace
{
// The grab passes' textures went with the pool.
void DestroyTemporaryTextures()
{
    // The grab textures are forgotten, not returned, because the pool they would go back to is
    // gone by then.
    DestroyTemporaryRenderTexturePool();
    ForgetGrabTextures();
}

void ReleaseAllTemporaryRenderTextures()
{
    // The grab registry keeps its IDs here; one whose texture has been destroyed is looked up as
    // null.
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePoolOrNull())
        pool->DestroyAll();
}

void GarbageCollectTemporaryRenderTextures(int frames)
{
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePoolOrNull())
        pool->GarbageCollect(frames);
}

// The textures need a device; a player without graphics has none.
void InitializeBuiltinTexturesWithDevice()
{
    if (IsGfxDevice())
        InitializeBuiltinTextures();
}

bool CurrentCameraPixelSize(int& width, int& height)
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    Camera* camera = registry ? registry->GetCurrentCamera() : nullptr;
    // On false the caller's width and height are left untouched.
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
    // The flip is skipped while a render texture is active, so the result depends on the target
    // bound at the time of the call.
    FlipScreenRectIfNeeded(GetGfxDevice(), r);
    rect[0] = r.x;
    rect[1] = r.y;
    rect[2] = r.width;
    rect[3] = r.height;
    return true;
}
} // namespace

void InstallGraphicsPlayerHooks()
{
    PlayerSubsystemHooks& hooks = GetPlayerSubsystemHooks();
    hooks.createTemporaryRenderTexturePool = &CreateTemporaryRenderTexturePool;
    hooks.destroyTemporaryRenderTexturePool = &DestroyTemporaryTextures;
    hooks.releaseAllTemporaryRenderTextures = &ReleaseAllTemporaryRenderTextures;
    hooks.garbageCollectTemporaryRenderTextures = &GarbageCollectTemporaryRenderTextures;
    hooks.initializeBuiltinTextures = &InitializeBuiltinTexturesWithDevice;
    hooks.cleanupBuiltinTextures = &CleanupBuiltinTextures;
    SetCurrentCameraPixelSizeHook(&CurrentCameraPixelSize);
    SetBackBufferViewportHook(&BackBufferViewport);
    // Meshes drawn "now" are placed in the current camera's view.
    SetCurrentCameraViewMatrixHook(&CurrentCameraView);
}
