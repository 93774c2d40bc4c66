/*
 * Makes and caches the objects GUI drawing shares, and turns script content into native content.
 * The caches hold instance IDs, not pointers: the material, texture and skin getters look their ID
 * up and make or load the object when nothing comes back. Asking for a built-in material also
 * makes the clip texture, and making the blend material registers the finder that leads drawing
 * code to the unclipped twin.
 */
#include "Runtime/IMGUI/GUIResources.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshGenerator.h"

namespace
{
const char* const kBuiltinFontName = "Arial.ttf";
const char* const kGameSkinName = "GameSkin/GameSkin.guiskin";

// Instance IDs: the objects belong to the object system.
int g_DefaultFont = 0;
int g_BlitMaterial = 0;
int g_BlendMaterial = 0;
int g_TextMaterial = 0;
int g_ClipTexture = 0;
// The blend material's twin without the clip texture, and its shader; the
// shader the blend material was made with.
int g_UnclippedMaterial = 0;
int g_UnclippedShader = 0;
int g_BlendShader = 0;
bool g_UnclippedUnsupported = false;

// The blend shader's colour and blending without the clip texture: where
// the clip texture's alpha is 1 both draw the same pixels.
const char* const kUnclippedBlendShader = R"(Shader "Hidden/Internal-GUITextureUnclipped" {
    Properties {
        _MainTex ("Texture", 2D) = "white" { }
    }
    SubShader {
        Tags { "ForceSupported" = "True" }
        Lighting Off
        Blend SrcAlpha OneMinusSrcAlpha
        Cull Off
        ZWrite Off
        ZTest Always
        Pass {
Program "vp" {
SubProgram "gles " {
"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying lowp vec4 xlv_COLOR;
varying highp vec2 xlv_TEXCOORD0;
void main() {
    gl_FragColor = texture2D(_MainTex, xlv_TEXCOORD0) * xlv_COLOR;
}
#endif
"
}
SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesColor;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _MainTex_ST;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
uniform sampler2D _MainTex;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
void main() {
    _glesFragData = texture(_MainTex, xlv_TEXCOORD0) * xlv_COLOR;
}
#endif
"
}
}
        }
    }
    Fallback Off
}
)";
int g_BuiltinSkins[3] = {0, 0, 0};

GUIContent g_TempContent;
GUIResourceLookup g_Lookup = nullptr;

template<class T>
T* GetResource(const char* name)
{
    if (g_Lookup)
    {
        Object* object = g_Lookup(name, T::GetClassIDStatic());
        return object && object->IsDerivedFrom(T::GetClassIDStatic()) ? static_cast<T*>(object) : nullptr;
    }
    return GetBuiltinResource<T>(name);
}

// ID 0 means nothing is stored, so it gives null without a lookup. The caching getters take null
// as the sign to make the object.
template<class T>
T* Find(int instanceID)
{
    return instanceID != 0 ? PPtr<T>(instanceID).Dereference() : nullptr;
}

// The slot is one of the ID variables above and is written only once the shader was found. A
// missing shader leaves it alone, and the next call tries again.
Kavra::Material* GetGUIMaterial(int& slot, const char* shaderName)
{
    if (Kavra::Material* existing = Find<Kavra::Material>(slot))
        return existing;
    Shader* shader = GetResource<Shader>(shaderName);
    if (!shader)
        return nullptr;
    Kavra::Material* material = Kavra::Material::CreateFromShader(shader, kHideAndDontSave);
    slot = material ? material->GetInstanceID() : 0;
    if (Texture2D* clip = InitializeGUIClipTexture(); clip && material)
    {
        // The shader's own "_GUIClipTexture" default would hide the global one.
        material->GetWritableProperties().SetTexture(FastPropertyName("_GUIClipTexture"), clip);
        material->MarkPropertiesChanged();
    }
    return material;
}

// The text-mesh cache keeps the one cached instance of the built-in font.
Font* FindBuiltinFont()
{
    if (g_Lookup)
        return GetResource<Font>(kBuiltinFontName);
    return GetBuiltinDefaultFont();
}

// Writes one byte, so it needs a format with one byte per texel. In the 16 x 16 clip texture an x
// or y of 0 or 15 gives alpha 0, and the inner 14 x 14 texels give 255.
void ClipTexel(Texture2D&, UInt8* texel, int x, int y, int width, int height)
{
    const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
    *texel = border ? 0 : 255;
}

struct GUIContentFields
{
    MonoClass* klass = nullptr;
    MonoClassField* text = nullptr;
    MonoClassField* image = nullptr;
    MonoClassField* tooltip = nullptr;
};

// Replaces the old text in every case: a missing field or a null string empties the output, so the
// reused temporary content keeps nothing from the conversion before.
void CopyManagedString(MonoObject* object, MonoClassField* field, UTF16String& out)
{
    MonoString* string = nullptr;
    if (field)
        mono_field_get_value(object, field, &string);
    if (string == nullptr)
    {
        out.Clear();
        return;
    }
    out.Assign(reinterpret_cast<const UInt16*>(mono_string_chars(string)), mono_string_length(string));
}
} // namespace

Font* GetGUIDefaultFont()
{
    return Find<Font>(g_DefaultFont);
}

// Keeps only the font's instance ID. When the built-in font is missing too, the ID becomes 0 and
// GetGUIDefaultFont returns null.
void SetGUIDefaultFont(Font* font)
{
    if (font)
    {
        g_DefaultFont = font->GetInstanceID();
        return;
    }
    Font* builtin = FindBuiltinFont();
    g_DefaultFont = builtin ? builtin->GetInstanceID() : 0;
}

Font* LoadBuiltinDefaultFont()
{
    Font* font = FindBuiltinFont();
    if (!font)
        LogString("Couldn't load default font or font material!");
    return font;
}

Kavra::Material* GetGUIBlitMaterial()
{
    return GetGUIMaterial(g_BlitMaterial, "Internal-GUITextureBlit.shader");
}

namespace
{
// Shader and material are cached apart: if only the material is gone, a new one is made from the
// shader found by its ID.
Kavra::Material* GetGUIUnclippedMaterial()
{
    if (Kavra::Material* existing = Find<Kavra::Material>(g_UnclippedMaterial))
        return existing;
    // Support is tested only when the shader is made, and its ID is already stored by then.
    // Without this flag the next call would find the shader, skip the test and build a material
    // the device can't run.
    if (g_UnclippedUnsupported)
        return nullptr;
    Shader* shader = Find<Shader>(g_UnclippedShader);
    if (!shader)
    {
        shader = NewObjectFromCode<Shader>();
        shader->SetHideFlags(kHideAndDontSave);
        shader->SetScriptRaw(kUnclippedBlendShader);
        shader->FinishLoad(kFinishLoadCreated);
        g_UnclippedShader = shader->GetInstanceID();
        if (!shader->IsSupported())
        {
            // The clipped material keeps drawing everything.
            g_UnclippedUnsupported = true;
            return nullptr;
        }
    }
    Kavra::Material* material = Kavra::Material::CreateFromShader(shader, kHideAndDontSave);
    g_UnclippedMaterial = material ? material->GetInstanceID() : 0;
    return material;
}

} // namespace

// Both IDs must match: the shared blend material, still with the shader recorded when it was made.
// Null tells the caller to go on with the material it has.
Kavra::Material* GetGUIUnclippedTwin(Kavra::Material* material)
{
    if (material == nullptr || g_BlendMaterial == 0 || material->GetInstanceID() != g_BlendMaterial)
        return nullptr;
    const Shader* shader = material->GetShader();
    if (shader == nullptr || shader->GetInstanceID() != g_BlendShader)
        return nullptr;
    return GetGUIUnclippedMaterial();
}

Kavra::Material* GetGUIBlendMaterial()
{
    // The slot's ID changes only when GetGUIMaterial makes a new material, so comparing it with
    // the old value finds that moment. Recording the shader on every call would also accept one
    // swapped in later, and the twin would then draw something different.
    const int before = g_BlendMaterial;
    Kavra::Material* material = GetGUIMaterial(g_BlendMaterial, "Internal-GUITextureClip.shader");
    if (material && g_BlendMaterial != before)
    {
        const Shader* shader = material->GetShader();
        g_BlendShader = shader ? shader->GetInstanceID() : 0;
        SetGUIUnclippedTwinFinder(&GetGUIUnclippedTwin);
    }
    return material;
}

Kavra::Material* GetGUITextMaterial()
{
    return GetGUIMaterial(g_TextMaterial, "Internal-GUITextureClipText.shader");
}

Texture2D* CreateGUITexture(int width, int height, TextureFormat format, bool mipmaps, GUITexelFunction texel)
{
    Texture2D* texture = NewObjectFromCode<Texture2D>();
    texture->SetHideFlags(kHideAndDontSave);
    if (!texture->InitTexture(width, height, format, mipmaps ? Texture2D::kMipmapMask : 0, 1))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    const int bytes = GetBytesPerPixel(format);
    UInt8* data = texture->GetRawImageData();
    // The offset is (y * width + x) * bytes: in a texture 16 wide with one byte per texel, x 3 and
    // y 2 give 35. The size_t casts keep the product from overflowing int.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texel(*texture, data + (size_t(y) * size_t(width) + size_t(x)) * size_t(bytes), x, y, width, height);
    if (mipmaps)
        texture->Apply();
    else
        texture->UpdateImageData();
    return texture;
}

Texture2D* InitializeGUIClipTexture()
{
    if (Texture2D* existing = Find<Texture2D>(g_ClipTexture))
        return existing;
    Texture2D* texture = CreateGUITexture(16, 16, kTexFormatAlpha8, false, &ClipTexel);
    if (!texture)
        return nullptr;
    // Nearest filtering keeps the transparent border from blending into the opaque inside, and
    // clamping makes coordinates outside 0 to 1 read the edge texels instead of wrapping round.
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    texture->ApplySettings();
    g_ClipTexture = texture->GetInstanceID();
    Lumaform::GetGlobalProperties()->SetTexture(FastPropertyName("_GUIClipTexture"), texture);
    return texture;
}

Object* GetBuiltinSkin(int index)
{
    if (index < 0 || index > 2)
        return nullptr;
    // Slot 0 is loaded even when another index was asked for. Slots 1 and 2 hold 0, so those calls
    // return null.
    if (!Find<Object>(g_BuiltinSkins[0]))
    {
        Object* skin = GetResource<MonoBehaviour>(kGameSkinName);
        g_BuiltinSkins[0] = skin ? skin->GetInstanceID() : 0;
    }
    return Find<Object>(g_BuiltinSkins[index]);
}

Object* GetDefaultSkin()
{
    return GetBuiltinSkin(0);
}

void ManagedGUIContentToNative(MonoObject* content, GUIContent& out)
{
    if (content == nullptr)
    {
        WarningString("GUIContent is null. Use GUIContent.none.");
        out.text.Clear();
        out.tooltip.Clear();
        out.image = 0;
        return;
    }
    static GUIContentFields fields;
    MonoClass* klass = GetClassOfManagedObject(content);
    // Field handles belong to the class they were looked up on, so they are reused only while the
    // content has that same class. A null handle reads as an empty text or no image.
    if (klass != fields.klass)
    {
        fields.klass = klass;
        fields.text = GetFieldByName(klass, "caption");
        fields.image = GetFieldByName(klass, "icon");
        fields.tooltip = GetFieldByName(klass, "hoverHint");
    }
    CopyManagedString(content, fields.text, out.text);
    CopyManagedString(content, fields.tooltip, out.tooltip);
    MonoObject* image = nullptr;
    if (fields.image)
        mono_field_get_value(content, fields.image, &image);
    Object* texture = image ? DereferenceWrapper(image) : nullptr;
    out.image = texture ? texture->GetInstanceID() : 0;
}

// Every call overwrites the same object. Two contents needed at once must go through
// ManagedGUIContentToNative into storage of the caller's own.
GUIContent& ManagedGUIContentToTemp(MonoObject* content)
{
    ManagedGUIContentToNative(content, g_TempContent);
    return g_TempContent;
}

void ResetGUIResourcesForTests(GUIResourceLookup lookup)
{
    g_Lookup = lookup;
    // With the IDs at 0 the getters make their objects again on the next request, and the next
    // blend material records its shader and registers the finder anew.
    g_DefaultFont = g_BlitMaterial = g_BlendMaterial = g_TextMaterial = g_ClipTexture = 0;
    g_UnclippedMaterial = g_UnclippedShader = g_BlendShader = 0;
    g_UnclippedUnsupported = false;
    SetGUIUnclippedTwinFinder(nullptr);
    g_BuiltinSkins[0] = g_BuiltinSkins[1] = g_BuiltinSkins[2] = 0;
    ResetBuiltinDefaultFont();
}
