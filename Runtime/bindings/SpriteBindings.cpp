// KavraEngine.Sprite.
#include <string>

#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/graphics/Sprite.h"

namespace
{
const Sprite& SpriteOf(MonoObject* self)
{
    return ManagedObjectRef<Sprite>::GetReference(self);
}

// The render data, raising the script exception when the sprite's packing
// leaves the property undefined.
const SpriteRenderData& CheckedRenderData(MonoObject* self, SpriteScriptProperty property)
{
    const SpriteRenderData& rd = SpriteOf(self).GetRenderData();
    if (const char* error = GetSpritePropertyError(rd, property))
        RaiseKavraException("%s", error);
    return rd;
}

MonoObject* Sprite_INTERNAL_CALL_Create(MonoObject* managedTexture, const Rectf* rect, const Vector2f* pivot,
                                        float pixelsToUnits, UInt32 extrude, int meshType, const Vector4f* border)
{
    Texture2D* texture = &ManagedObjectRef<Texture2D>::GetReference(managedTexture);
    std::string error;
    Sprite* sprite = CreateSpriteFromScript(*texture, *rect, *pivot, pixelsToUnits, extrude, SpriteMeshType(meshType),
                                            *border, error);
    if (!sprite)
        RaiseKavraException("%s", error.c_str());
    return GetManagedWrapper(sprite);
}

void Sprite_INTERNAL_get_bounds(MonoObject* self, AABB* out)
{
    *out = SpriteOf(self).GetBounds();
}

void Sprite_INTERNAL_get_rect(MonoObject* self, Rectf* out)
{
    *out = SpriteOf(self).GetRect();
}

float Sprite_get_pixelsPerUnit(MonoObject* self)
{
    return SpriteOf(self).GetPixelsToUnits();
}

MonoObject* Sprite_get_texture(MonoObject* self)
{
    return GetManagedWrapper(SpriteOf(self).GetRenderData().texture);
}

void Sprite_INTERNAL_get_textureRect(MonoObject* self, Rectf* out)
{
    *out = CheckedRenderData(self, kSpritePropertyTextureRect).textureRect;
}

void Sprite_INTERNAL_get_textureRectOffset(MonoObject* self, Vector2f* out)
{
    *out = CheckedRenderData(self, kSpritePropertyTextureRectOffset).textureRectOffset;
}

MonoBoolean Sprite_get_packed(MonoObject* self)
{
    return SpriteOf(self).GetRenderData().IsPacked();
}

int Sprite_get_packingMode(MonoObject* self)
{
    return CheckedRenderData(self, kSpritePropertyPackingMode).IsRectanglePacked() ? 1 : 0;
}

int Sprite_get_packingRotation(MonoObject* self)
{
    return CheckedRenderData(self, kSpritePropertyPackingRotation).GetPackingRotation();
}

void Sprite_INTERNAL_get_border(MonoObject* self, Vector4f* out)
{
    *out = SpriteOf(self).GetBorder();
}

const InternalCallEntry kCalls[] = {
    InternalCall<&Sprite_INTERNAL_CALL_Create>("KavraEngine.Sprite::INTERNAL_CALL_Create"),
    InternalCall<&Sprite_INTERNAL_get_bounds>("KavraEngine.Sprite::INTERNAL_get_bounds"),
    InternalCall<&Sprite_INTERNAL_get_rect>("KavraEngine.Sprite::INTERNAL_get_rect"),
    InternalCall<&Sprite_get_pixelsPerUnit>("KavraEngine.Sprite::get_pixelsPerUnit"),
    InternalCall<&Sprite_get_texture>("KavraEngine.Sprite::get_texture"),
    InternalCall<&Sprite_INTERNAL_get_textureRect>("KavraEngine.Sprite::INTERNAL_get_textureRect"),
    InternalCall<&Sprite_INTERNAL_get_textureRectOffset>("KavraEngine.Sprite::INTERNAL_get_textureRectOffset"),
    InternalCall<&Sprite_get_packed>("KavraEngine.Sprite::get_packed"),
    InternalCall<&Sprite_get_packingMode>("KavraEngine.Sprite::get_packingMode"),
    InternalCall<&Sprite_get_packingRotation>("KavraEngine.Sprite::get_packingRotation"),
    InternalCall<&Sprite_INTERNAL_get_border>("KavraEngine.Sprite::INTERNAL_get_border"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Sprite, kCalls);
