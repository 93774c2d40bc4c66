/*
 * Keeps the sampler settings of each texture and the quality settings shared by them all, and
 * passes both on to the graphics device. A setter stores its value and calls ApplySettings, which
 * combines the texture's own anisotropy with the global limits. Changing the global limits
 * therefore walks over the existing textures and applies their settings again, while a new master
 * limit can unload and reload them. The same shared state holds the map from texture IDs to
 * objects and the hooks called after a reload.
 */
#include "Runtime/graphics/Texture.h"
#include "Runtime/graphics/ProceduralMaterial.h"

#include <algorithm>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/TextureDeviceCalls.h"
#include "Runtime/shaders/SavedPropertySheet.h"

namespace
{
const int kDefaultForcedMinAniso = 9;
const int kDefaultGlobalMaxAniso = 16;

struct TextureGlobals
{
    // userMinAniso and userMaxAniso are derived: SetAnisoLimit works them out from anisoMode and
    // the forced and global limits, and ApplySettingsTo reads only these two.
    int masterTextureLimit = 0;
    int anisoMode = 1;
    int forcedMinAniso = kDefaultForcedMinAniso;
    int globalMaxAniso = kDefaultGlobalMaxAniso;
    int userMinAniso = 1;
    int userMaxAniso = 16;
    std::map<TextureID, Texture*> idMap;
    TextureReloadHooks hooks;
};

TextureGlobals& Globals()
{
    // Built on the first call, so a texture made during another file's static initialisation
    // already finds it ready.
    static TextureGlobals globals;
    return globals;
}

void NotifyReloadHooks(bool unload, bool load)
{
    // The reload loops skip procedural textures; this call covers the procedural materials after
    // the loops have ended.
    ProceduralMaterial::ReloadAll(unload, load);
    const TextureReloadHooks& hooks = Globals().hooks;
    if (hooks.markAllSpritesUVDirty)
        hooks.markAllSpritesUVDirty();
}
} // namespace

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

void SetTextureReloadHooks(const TextureReloadHooks& hooks)
{
    Globals().hooks = hooks;
}

Texture::Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_TexID = TextureCreateID();
}

Texture::~Texture()
{
    // The derived parts are already gone at this point, so this class's own version is named
    // outright.
    Texture::CleanupBeforeDestroy();
}

void Texture::CleanupBeforeDestroy()
{
    if (m_TexID != 0)
    {
        // The map entry goes before the ID is freed, so that a lookup cannot reach this object
        // through an ID given out again. Zeroing the ID lets the destructor repeat the clean-up
        // without freeing twice.
        EraseTextureID(m_TexID);
        TextureFreeID(m_TexID);
        m_TexID = 0;
    }
    DetachAllTextureUsers();
}

void Texture::ResetToDefaults()
{
    NamedObject::ResetToDefaults();
    m_UsageMode = 0;
    m_ColorSpace = 0;
}

void Texture::ApplySettingsTo(TextureID texture)
{
    const TextureGlobals& g = Globals();
    int aniso;
    // A level of 0 or nearest filtering opts out of the global minimum. With limits 9 and 16,
    // level 0 gives 1, level 4 gives 9 and level 12 stays 12; with limits 1 and 1, every level
    // gives 1.
    if (m_TextureSettings.m_Aniso == 0 || m_TextureSettings.m_FilterMode == kTexFilterNearest)
        aniso = 1;
    else if (m_TextureSettings.m_Aniso < g.userMinAniso)
        aniso = g.userMinAniso;
    else
        aniso = std::min(m_TextureSettings.m_Aniso, g.userMaxAniso);
    // The stored colour space counts only in linear rendering; otherwise 0 is passed.
    const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
    TextureSetParams(texture, GetDimension(), m_TextureSettings.m_FilterMode, m_TextureSettings.m_WrapMode, aniso,
                     HasMipMap(), colorSpace);
}

void Texture::ApplySettings()
{
    ApplySettingsTo(m_TexID);
    // The mip bias is not among the parameters sent above, so a change of it is announced
    // separately.
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(int mode)
{
    // An unchanged value returns early and saves the device call; the other setters that apply
    // settings do the same.
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetUsageMode(int mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

// Notifies on every call, even when the scale is unchanged.
void Texture::SetUVScale(float x, float y)
{
    m_UVScaleX = x;
    m_UVScaleY = y;
    NotifyUVScaleChanged();
}

intptr_t Texture::GetNativeTexturePtr() const
{
    GfxDevice* d = CurrentGfxDevice();
    return d ? d->GetNativeTexturePointer(GetTextureID()) : 0;
}

int Texture::GetNativeTextureID() const
{
    GfxDevice* d = CurrentGfxDevice();
    return d ? d->GetNativeTextureID(GetTextureID()) : 0;
}

int Texture::GetMasterTextureLimit()
{
    return Globals().masterTextureLimit;
}

void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    TextureGlobals& g = Globals();
    if (g.masterTextureLimit == limit)
        return;
    g.masterTextureLimit = limit;
    // Without a reload the limit is only stored, and textures already on the device are left as
    // they are.
    if (!reloadTextures)
        return;
    DynamicArray<int> ids;
    FindObjectIDsOfClass(kClassTexture, &ids);
    for (int id : ids)
    {
        // IDs are collected and looked up one by one, so an object that disappears while others
        // reload is skipped.
        Object* o = FindObjectByInstanceID(id);
        if (o == nullptr || o->GetClassID() == kClassProceduralTexture)
            continue;
        Texture* t = static_cast<Texture*>(o);
        t->UnloadFromDevice(false);
        t->ReloadToDevice();
    }
    NotifyReloadHooks(true, true);
}

int Texture::GetAnisoLimit()
{
    return Globals().anisoMode;
}

void Texture::SetAnisoLimit(int mode, bool force)
{
    TextureGlobals& g = Globals();
    // force is for callers that changed the limits behind the mode: the mode is then equal, but
    // the range must be worked out again.
    if (mode == g.anisoMode && !force)
        return;
    g.anisoMode = mode;
    int minimum, maximum;
    if (mode == 2)
    {
        // Mode 2 raises low levels to the forced minimum, mode 0 turns anisotropy off, and other
        // values leave a texture its own level up to the global maximum.
        minimum = g.forcedMinAniso;
        maximum = g.globalMaxAniso;
    }
    else if (mode == 0)
    {
        minimum = 1;
        maximum = 1;
    }
    else
    {
        minimum = 1;
        maximum = g.globalMaxAniso;
    }
    g.userMinAniso = minimum;
    g.userMaxAniso = maximum;
    // These messages only report; the values stay in force.
    if (minimum < 1)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
    DynamicArray<Object*> textures;
    FindObjectsOfClass(kClassTexture, &textures);
    for (Object* o : textures)
        static_cast<Texture*>(o)->ApplySettings();
}

void Texture::SetGlobalAnisoLimits(int forcedMinimum, int globalMaximum)
{
    // -1 asks for the default, 9 for the minimum and 16 for the maximum, and is replaced before
    // the comparison below.
    if (forcedMinimum == -1)
        forcedMinimum = kDefaultForcedMinAniso;
    if (globalMaximum == -1)
        globalMaximum = kDefaultGlobalMaxAniso;
    TextureGlobals& g = Globals();
    if (g.forcedMinAniso == forcedMinimum && g.globalMaxAniso == globalMaximum)
        return;
    g.forcedMinAniso = forcedMinimum;
    g.globalMaxAniso = globalMaximum;
    SetAnisoLimit(g.anisoMode, true);
}

void Texture::GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = Globals().userMinAniso;
    maximum = Globals().userMaxAniso;
}

void Texture::ReloadAllTextures(bool unload, bool load, bool forceUnloadAll)
{
    DynamicArray<int> ids;
    FindObjectIDsOfClass(kClassTexture, &ids, true);
    for (int id : ids)
    {
        Object* o = FindObjectByInstanceID(id);
        if (o == nullptr || o->GetClassID() == kClassProceduralTexture)
            continue;
        Texture* t = static_cast<Texture*>(o);
        if (unload)
        {
            t->UnloadFromDevice(forceUnloadAll);
            // Users are detached only when unloading, and before the reload, so a load-only pass
            // leaves them attached.
            t->DetachAllTextureUsers();
        }
        if (load)
            t->ReloadToDevice();
    }
    NotifyReloadHooks(unload, load);
}

Texture* Texture::FindTextureByID(TextureID texture)
{
    const auto& map = Globals().idMap;
    auto it = map.find(texture);
    return it == map.end() ? nullptr : it->second;
}

void Texture::RecordTextureID(TextureID id, Texture* texture)
{
    // emplace keeps an existing entry, so an ID must be erased before it can be recorded for
    // another texture.
    Globals().idMap.emplace(id, texture);
}

void Texture::EraseTextureID(TextureID id)
{
    Globals().idMap.erase(id);
}

// Leaves the ID map and the hooks alone, and does not apply the restored limits to existing
// textures.
void Texture::ResetGlobalSettingsForTests()
{
    TextureGlobals& g = Globals();
    g.masterTextureLimit = 0;
    g.anisoMode = 1;
    g.forcedMinAniso = kDefaultForcedMinAniso;
    g.globalMaxAniso = kDefaultGlobalMaxAniso;
    g.userMinAniso = 1;
    g.userMaxAniso = 16;
}
