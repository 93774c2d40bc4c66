#include "Runtime/player/loop/GraphicsPlayerHooks.h"

#include "Runtime/camera/GUITexture.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/meshes/culling/LODSelection.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/player/ManagerServices.h"
#include "Runtime/player/ModuleInterfaces.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/shaders/Shader.h"

namespace
{
// Shaders and the GUI find the built-in resources through the default
// resources table, filled during graphics start-up.
Object* FindBuiltinResource(const char* name, int classID)
{
    return name != nullptr ? GetDefaultResourceManager().GetResource(classID, name) : nullptr;
}

Shader* FindGUITextureShader()
{
    return GetBuiltinResource<Shader>("Internal-GUITexture.shader");
}

// Shaders and textures ask for the colour space before the player settings
// exist: gamma until then.
int ActiveColorSpace()
{
    const int space = GetPlayerActiveColorSpace();
    return space < 0 ? kGammaColorSpace : space;
}

bool DeviceSupportsSRGB()
{
    return IsGfxDevice() && gGraphicsCaps.hasSRGBReadWrite;
}

void BeforePluginEvent()
{
    GetGfxDevice().BeginPluginEvent();
}

void AfterPluginEvent()
{
    GetGfxDevice().EndPluginEvent();
}

unsigned TextureIDOf(Object* object)
{
    Texture* texture = dynamic_cast<Texture*>(object);
    return texture ? texture->GetTextureID() : 0;
}

void SetGlobalAnisotropicMode(int mode)
{
    Texture::SetAnisoLimit(mode);
}

void SetGlobalMipmapLimit(int limit, bool reload)
{
    Texture::SetMasterTextureLimit(limit, reload);
}

void SetLODBias(float bias)
{
    if (LodSelection* lods = GetLODGroupManagerPtr())
        lods->SetLODBias(bias);
}

void SetMaximumLODLevel(int level)
{
    if (LodSelection* lods = GetLODGroupManagerPtr())
        lods->SetMaximumLODLevel(level);
}
} // namespace

void InstallGraphicsPlayerHooks()
{
    SetBuiltinResourceHook(&FindBuiltinResource);
    SetGUITextureShaderFinder(&FindGUITextureShader);
    SetActiveColorSpaceQuery(&ActiveColorSpace);
    SetPluginRenderEventHook(&InvokePluginRenderEvents);

    // The shell may have filled the preference entries already.
    PlayerManagerServices services = GetPlayerManagerServices();
    services.isGfxDeviceCreated = &IsGfxDevice;
    services.deviceSupportsSRGB = &DeviceSupportsSRGB;
    services.beforePluginEvent = &BeforePluginEvent;
    services.afterPluginEvent = &AfterPluginEvent;
    services.textureIDOf = &TextureIDOf;
    services.setGlobalAnisotropicMode = &SetGlobalAnisotropicMode;
    services.setGlobalMipmapLimit = &SetGlobalMipmapLimit;
    services.setLODBias = &SetLODBias;
    services.setMaximumLODLevel = &SetMaximumLODLevel;
    SetPlayerManagerServices(services);
}
