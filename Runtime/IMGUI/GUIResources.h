#pragma once
// What every GUI drawing call shares: the default and built-in fonts, the
// three built-in GUI materials, the clip texture the GUI shaders cut with,
// the built-in skins, and the conversion of script GUIContent objects.
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/foundation/Types.h"
#include "Runtime/graphics/TextureFormat.h"

class Font;
class Object;
class Texture2D;
struct GUIContent;
namespace Kavra
{
class Material;
}

// The font styles without one of their own use; null until set.
Font* GetGUIDefaultFont();
// Null selects the built-in "Arial.ttf" (none when the resource is missing).
void SetGUIDefaultFont(Font* font);
// The built-in "Arial.ttf", loaded once; null with a log line when missing.
Font* LoadBuiltinDefaultFont();

// Made on first use from the built-in GUI shaders; each also makes the clip
// texture. Null when the shader resource is missing.
Kavra::Material* GetGUIBlitMaterial();
Kavra::Material* GetGUIBlendMaterial();
Kavra::Material* GetGUITextMaterial();

// The blend material's twin that skips the clip texture, for quads wholly
// inside the clip (DrawGUITexture picks it); null for any other material, when
// the blend material's shader was changed, or when the device cannot run it.
Kavra::Material* GetGUIUnclippedTwin(Kavra::Material* material);

// The 16 x 16 alpha texture whose one-texel border is transparent, set as
// the global "_GUIClipTexture"; made once per process.
Texture2D* InitializeGUIClipTexture();

// A texture from code (hidden, not saved), its texels from the function,
// row by row from y = 0, then uploaded.
typedef void (*GUITexelFunction)(Texture2D& texture, UInt8* texel, int x, int y, int width, int height);
Texture2D* CreateGUITexture(int width, int height, TextureFormat format, bool mipmaps, GUITexelFunction texel);

// Slot 0 is the game skin, "GameSkin/GameSkin.guiskin", loaded on first
// use; the other slots are empty. Null outside 0..2.
Object* GetBuiltinSkin(int index);
Object* GetDefaultSkin();

// A script GUIContent into native content. Null warns and gives empty
// content. The texts are copied: the managed strings may move.
void ManagedGUIContentToNative(MonoObject* content, GUIContent& out);
// Into the one shared temporary content, valid until the next conversion.
GUIContent& ManagedGUIContentToTemp(MonoObject* content);

// Test support: forgets the shared resources (the objects stay with the
// object system), and finds built-in resources elsewhere (null: the
// default resource file).
typedef Object* (*GUIResourceLookup)(const char* name, int classID);
void ResetGUIResourcesForTests(GUIResourceLookup lookup = nullptr);
