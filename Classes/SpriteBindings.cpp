/*
 * Exposes sprites to scripts as internal calls. Each binding runs its body inside
 * ScriptingInternalCall, turns the managed object into its native sprite, and either returns a
 * scalar or object or writes a struct through an out pointer. Properties that depend on how the
 * sprite was packed go through CheckedRenderData, which raises a script exception where they are
 * undefined. RegisterSpriteInternalCalls must run before scripts use these members.
 */
#include "Classes/SpriteBindings.h"

#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/graphics/Sprite.h"

namespace
{
const Sprite& SpriteOf(MonoObject* self)
{
    // The result is dereferenced without a null test because GetNativeOrRaise raises instead of
    // returning when there is no native sprite.
    return *GetNativeOrRaise<Sprite>(self);
}

// The render data, raising the script exception when the sprite's packing
// leaves the property undefined.
const SpriteRenderData& CheckedRenderData(MonoObject* self, SpriteScriptProperty property)
{
    const SpriteRenderData& rd = SpriteOf(self).GetRenderData();
    // A null result means the property is defined. The text goes through "%s" so that a percent
    // sign in it is not read as a format.
    if (const char* error = GetSpritePropertyError(rd, property))
        RaiseKavraException("%s", error);
    return rd;
}

MonoObject* Sprite_Create(MonoObject* managedTexture, const Rectf* rect, const Vector2f* pivot, float pixelsToUnits,
                          unsigned extrude, int meshType, const Vector4f* border)
{
    // rect, pivot and border are dereferenced unchecked, so the caller must pass valid pointers.
    // The texture is resolved first, and a missing one raises before any sprite is created.
    return ScriptingInternalCall([&]() -> MonoObject* {
        Texture2D* texture = GetNativeOrRaise<Texture2D>(managedTexture);
        std::string error;
        Sprite* sprite = CreateSpriteFromScript(*texture, *rect, *pivot, pixelsToUnits, extrude,
                                                SpriteMeshType(meshType), *border, error);
        // CreateSpriteFromScript signals failure with null and puts the reason in error; raising
        // here keeps a null sprite from reaching GetManagedWrapper.
        if (!sprite)
            RaiseKavraException("%s", error.c_str());
        return GetManagedWrapper(sprite);
    });
}

void Sprite_get_bounds(MonoObject* self, AABB* out)
{
    ScriptingInternalCall([&] { *out = SpriteOf(self).GetBounds(); });
}

void Sprite_get_rect(MonoObject* self, Rectf* out)
{
    ScriptingInternalCall([&] { *out = SpriteOf(self).GetRect(); });
}

float Sprite_get_pixelsPerUnit(MonoObject* self)
{
    return ScriptingInternalCall([&] { return SpriteOf(self).GetPixelsToUnits(); });
}

MonoObject* Sprite_get_texture(MonoObject* self)
{
    return ScriptingInternalCall([&]() -> MonoObject* {
        // Reads the render data without a property check, so packing does not make this getter
        // raise.
        Texture2D* texture = SpriteOf(self).GetRenderData().texture;
        return GetManagedWrapper(texture);
    });
}

void Sprite_get_textureRect(MonoObject* self, Rectf* out)
{
    ScriptingInternalCall([&] { *out = CheckedRenderData(self, kSpritePropertyTextureRect).textureRect; });
}

void Sprite_get_textureRectOffset(MonoObject* self, Vector2f* out)
{
    ScriptingInternalCall([&] { *out = CheckedRenderData(self, kSpritePropertyTextureRectOffset).textureRectOffset; });
}

bool Sprite_get_packed(MonoObject* self)
{
    // Also unchecked, so a script can ask whether a sprite is packed before reading properties
    // that may raise.
    return ScriptingInternalCall([&] { return SpriteOf(self).GetRenderData().IsPacked(); });
}

int Sprite_get_packingMode(MonoObject* self)
{
    // Gives 1 for rectangle packing and 0 otherwise, once the check has passed.
    return ScriptingInternalCall(
        [&] { return CheckedRenderData(self, kSpritePropertyPackingMode).IsRectanglePacked() ? 1 : 0; });
}

int Sprite_get_packingRotation(MonoObject* self)
{
    return ScriptingInternalCall(
        [&] { return CheckedRenderData(self, kSpritePropertyPackingRotation).GetPackingRotation(); });
}

void Sprite_get_border(MonoObject* self, Vector4f* out)
{
    ScriptingInternalCall([&] { *out = SpriteOf(self).GetBorder(); });
}

} // namespace

void RegisterSpriteInternalCalls()
{
    // Names must match the managed declarations exactly, and so must the argument lists, which
    // Mono does not verify. The INTERNAL_ getters write through an out pointer; the plain get_
    // ones return their value.
    RegisterInternalCall("KavraEngine.Sprite::INTERNAL_CALL_Create", &Sprite_Create);
    RegisterInternalCall("KavraEngine.Sprite::INTERNAL_get_bounds", &Sprite_get_bounds);
    RegisterInternalCall("KavraEngine.Sprite::INTERNAL_get_rect", &Sprite_get_rect);
    RegisterInternalCall("KavraEngine.Sprite::get_pixelsPerUnit", &Sprite_get_pixelsPerUnit);
    RegisterInternalCall("KavraEngine.Sprite::get_texture", &Sprite_get_texture);
    RegisterInternalCall("KavraEngine.Sprite::INTERNAL_get_textureRect", &Sprite_get_textureRect);
    RegisterInternalCall("KavraEngine.Sprite::INTERNAL_get_textureRectOffset", &Sprite_get_textureRectOffset);
    RegisterInternalCall("KavraEngine.Sprite::get_packed", &Sprite_get_packed);
    RegisterInternalCall("KavraEngine.Sprite::get_packingMode", &Sprite_get_packingMode);
    RegisterInternalCall("KavraEngine.Sprite::get_packingRotation", &Sprite_get_packingRotation);
    RegisterInternalCall("KavraEngine.Sprite::INTERNAL_get_border", &Sprite_get_border);
}
