/*
 * Supplies the functions that shaders, GUI texts and textures and the player managers call for
 * built-in resources, fonts, the colour space and the graphics device. The GUI text path resolves
 * a font into a GUITextFont, turns a layout into a cached mesh, and later draws that mesh through
 * the pointer it carries. InstallGraphicsPlayerHooks sets the single callbacks first, then the GUI
 * text table, and finally merges its entries into the existing manager services.
 */
#include "Runtime/player/loop/GraphicsPlayerHooks.h"

#include "Runtime/camera/GUIElements.h"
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
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshGenerator.h"

namespace
{
// Shaders and the GUI find the built-in resources through the default
// resources table, filled during graphics start-up.
Object* FindBuiltinResource(const char* name, int classID)
{
    // A null name finds nothing instead of reaching the resource table.
    return name != nullptr ? GetDefaultResourceManager().GetResource(classID, name) : nullptr;
}

// A finder is installed rather than the shader itself, so the lookup waits until the shader is
// asked for and does not need the resource table at installation.
Shader* FindGUITextureShader()
{
    return GetBuiltinResource<Shader>("Internal-GUITexture.shader");
}

// Shaders and textures ask for the colour space before the player settings
// exist: gamma until then.
int ActiveColorSpace()
{
    // A negative value means the space is not known yet; values from 0 up are passed through
    // unchanged.
    const int space = GetPlayerActiveColorSpace();
    return space < 0 ? kGammaColorSpace : space;
}

bool DeviceSupportsSRGB()
{
    // The device test comes first, so the capability flag is read only once a device exists.
    return IsGfxDevice() && gGraphicsCaps.hasSRGBReadWrite;
}

// Must be paired with AfterPluginEvent around the plugin's work. Both use the device without a
// null check, so one has to exist.
void BeforePluginEvent()
{
    GetGfxDevice().BeginPluginEvent();
}

void AfterPluginEvent()
{
    GetGfxDevice().EndPluginEvent();
}

// A null object and an object that is not a texture both give 0, since dynamic_cast returns null
// for either.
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

// Without a level-of-detail manager the value is dropped here, not stored for later;
// SetMaximumLODLevel works the same way.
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

// GUI texts lay out and draw their strings through the text system's cache,
// as text meshes do.
bool DescribeFont(Font* font, GUITextFont& out)
{
    // Clearing out first means a failed call leaves default values and not those of an earlier
    // font.
    out = GUITextFont();
    if (font == nullptr)
        return false;
    out.valid = true;
    out.font = font;
    out.material = font->GetDefaultMaterial();
    out.pixelScale = font->GetPixelScale();
    // A font's own material draws its glyph texture; data that leaves the
    // material without one gets the font's.
    const FastPropertyName mainTex("_MainTex");
    if (out.material != nullptr && out.material->GetTexture(mainTex) == nullptr)
        if (Texture* texture = font->GetTexture().Dereference())
        {
            // This changes the font's default material itself, so the next call finds the texture
            // set and skips the step. The sheet is written directly, which is why the material is
            // then told that its properties changed.
            out.material->GetWritableProperties().SetTexture(mainTex, texture);
            out.material->MarkPropertiesChanged();
        }
    return true;
}

// ID 0 means no font. An unknown ID, or one that belongs to another type, ends as a null font, and
// DescribeFont returns false.
bool ResolveGUITextFont(int fontInstanceID, GUITextFont& out)
{
    Object* object = fontInstanceID != 0 ? FindObjectByInstanceID(fontInstanceID) : nullptr;
    return DescribeFont(dynamic_cast<Font*>(object), out);
}

bool LoadGUITextDefaultFont(GUITextFont& out)
{
    return DescribeFont(GetBuiltinDefaultFont(), out);
}

bool GetGUITextMesh(const GUITextLayout& layout, GUITextMesh& out)
{
    // The length counts 16-bit units, not bytes or characters: a character stored as a surrogate
    // pair adds 2.
    const UTF16String text(reinterpret_cast<const UInt16*>(layout.text.data()), int(layout.text.size()));
    TextMeshGenerator* entry = GetTextMeshGenerator(
        text, dynamic_cast<Font*>(layout.font), layout.anchor, layout.alignment, 0, layout.tabSize, layout.lineSpacing,
        layout.richText, layout.pixelCorrect, layout.color, layout.fontSize, layout.fontStyle);
    out = GUITextMesh();
    if (entry == nullptr)
        return false;
    out.width = entry->GetTextRect().width;
    out.height = entry->GetTextRect().height;
    // The mesh borrows the cache's entry and does not own it. The cache is collected each frame
    // and can be cleared by level loading, so the pointer should not be kept for later frames.
    out.entry = entry;
    return true;
}

// The entry must be one that GetGUITextMesh stored, because the cast back from an untyped pointer
// is unchecked. An empty mesh draws nothing.
void DrawGUITextMesh(const GUITextMesh& mesh, const ChannelBindings& channels)
{
    if (mesh.entry != nullptr)
        static_cast<TextMeshGenerator*>(const_cast<void*>(mesh.entry))->Render(channels);
}
} // namespace

void InstallGraphicsPlayerHooks()
{
    SetBuiltinResourceHook(&FindBuiltinResource);
    SetGUITextureShaderFinder(&FindGUITextureShader);
    SetActiveColorSpaceQuery(&ActiveColorSpace);
    SetPluginRenderEventHook(&InvokePluginRenderEvents);
    GUITextHooks text;
    text.resolveFont = &ResolveGUITextFont;
    text.loadDefaultFont = &LoadGUITextDefaultFont;
    text.getCachedTextMesh = &GetGUITextMesh;
    text.drawCachedTextMesh = &DrawGUITextMesh;
    SetGUITextHooks(text);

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
