// KavraEngine.Sprite, SpriteRenderer and Sprites.DataUtility.
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/graphics/Sprite.h"
#include "Runtime/meshes/SpriteRenderer.h"

namespace
{
// Gives read-only access, which is enough because the Sprite and DataUtility bindings only query
// an existing sprite. The DataUtility functions use it too, with their sprite argument in place of
// self.
const Sprite& SpriteOf(MonoObject* self)
{
    return ManagedObjectRef<Sprite>::GetReference(self);
}

// The render data, raising the script exception when the sprite's packing
// leaves the property undefined.
const SpriteRenderData& CheckedRenderData(MonoObject* self, SpriteScriptProperty property)
{
    const SpriteRenderData& rd = SpriteOf(self).GetRenderData();
    // A null result means the property is defined for this sprite; otherwise the text becomes the
    // exception message. Passing it through "%s" keeps a percent sign in the text from being read
    // as a format.
    if (const char* error = GetSpritePropertyError(rd, property))
        RaiseKavraException("%s", error);
    return rd;
}

// No texture gives no sprite and no exception; a destroyed one raises.
MonoObject* Sprite_INTERNAL_CALL_Create(MonoObject* managedTexture, const Rectf* rect, const Vector2f* pivot,
                                        float pixelsToUnits, UInt32 extrude, int meshType, const Vector4f* border)
{
    // Covers both a null reference and a wrapper whose instance ID is 0. The null test comes first
    // so that the ID is read only from an existing wrapper, and both must come before the lookup
    // below, which raises instead of returning null.
    if (managedTexture == nullptr || GetInstanceIDFromManaged(managedTexture) == 0)
        return nullptr;
    Texture2D& texture = ManagedObjectRef<Texture2D>::GetReference(managedTexture);
    EngineString error;
    // Rect, pivot and border are read through their pointers without a test, and meshType is
    // converted to the enum as it comes. Failure is reported as a null sprite with the reason in
    // error.
    Sprite* sprite = CreateSpriteFromScript(texture, *rect, *pivot, pixelsToUnits, extrude, SpriteMeshType(meshType),
                                            *border, &error);
    // Turns a failed creation into an argument exception, so a null result in script stands for a
    // missing texture and not for bad arguments.
    if (!sprite)
        RaiseArgumentError("%s", error.c_str());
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
    // Script and native code use different names for the same number; no conversion takes place.
    return SpriteOf(self).GetPixelsToUnits();
}

MonoObject* Sprite_get_texture(MonoObject* self)
{
    // Looks the wrapper up by the stored instance ID instead of dereferencing the texture pointer
    // here. It reads the render data directly, so the packing check does not apply.
    return GetManagedWrapperForInstanceID(SpriteOf(self).GetRenderData().texture.GetInstanceID());
}

void Sprite_INTERNAL_get_textureRect(MonoObject* self, Rectf* out)
{
    *out = CheckedRenderData(self, kSpritePropertyTextureRect).textureRect;
}

MonoBoolean Sprite_get_packed(MonoObject* self)
{
    // Skips CheckedRenderData, so a script can ask this without meeting the packing exception that
    // the checked properties may raise.
    return SpriteOf(self).GetRenderData().IsPacked();
}

int Sprite_get_packingMode(MonoObject* self)
{
    // Reduces the mode to two values: 1 for rectangle packing, 0 for anything else that passes the
    // check.
    return CheckedRenderData(self, kSpritePropertyPackingMode).IsRectanglePacked() ? 1 : 0;
}

int Sprite_get_packingRotation(MonoObject* self)
{
    // Each checked getter passes its own property constant, because the check is made per property
    // and not once for the sprite.
    return CheckedRenderData(self, kSpritePropertyPackingRotation).GetPackingRotation();
}

void Sprite_Internal_GetTextureRectOffset(MonoObject* self, Vector2f* out)
{
    *out = CheckedRenderData(self, kSpritePropertyTextureRectOffset).textureRectOffset;
}

void Sprite_INTERNAL_get_border(MonoObject* self, Vector4f* out)
{
    *out = SpriteOf(self).GetBorder();
}

// Names must match the managed declarations exactly, including case: both INTERNAL_ and Internal_
// prefixes occur in this table.
const InternalCallEntry kSpriteCalls[] = {
    InternalCall<&Sprite_INTERNAL_CALL_Create>("KavraEngine.Sprite::INTERNAL_CALL_Create"),
    InternalCall<&Sprite_INTERNAL_get_bounds>("KavraEngine.Sprite::INTERNAL_get_bounds"),
    InternalCall<&Sprite_INTERNAL_get_rect>("KavraEngine.Sprite::INTERNAL_get_rect"),
    InternalCall<&Sprite_get_pixelsPerUnit>("KavraEngine.Sprite::get_pixelsPerUnit"),
    InternalCall<&Sprite_get_texture>("KavraEngine.Sprite::get_texture"),
    InternalCall<&Sprite_INTERNAL_get_textureRect>("KavraEngine.Sprite::INTERNAL_get_textureRect"),
    InternalCall<&Sprite_get_packed>("KavraEngine.Sprite::get_packed"),
    InternalCall<&Sprite_get_packingMode>("KavraEngine.Sprite::get_packingMode"),
    InternalCall<&Sprite_get_packingRotation>("KavraEngine.Sprite::get_packingRotation"),
    InternalCall<&Sprite_Internal_GetTextureRectOffset>("KavraEngine.Sprite::Internal_GetTextureRectOffset"),
    InternalCall<&Sprite_INTERNAL_get_border>("KavraEngine.Sprite::INTERNAL_get_border"),
};

// ---- SpriteRenderer

SpriteRenderer& RendererOf(MonoObject* self)
{
    // Non-const, unlike SpriteOf, because the sprite and color setters change the renderer.
    return ManagedObjectRef<SpriteRenderer>::GetReference(self);
}

MonoObject* SpriteRenderer_GetSprite_INTERNAL(MonoObject* self)
{
    // Works from the sprite's instance ID alone, mirroring the setter, which stores only an ID.
    return GetManagedWrapperForInstanceID(RendererOf(self).GetSpriteInstanceID());
}

// The wrapper's instance ID is taken as it is (0 for null): the sprite is not
// loaded or checked here.
void SpriteRenderer_SetSprite_INTERNAL(MonoObject* self, MonoObject* sprite)
{
    RendererOf(self).SetSprite(PPtr<Sprite>(sprite ? GetInstanceIDFromManaged(sprite) : 0));
}

void SpriteRenderer_INTERNAL_get_color(MonoObject* self, ColorRGBAf* out)
{
    *out = RendererOf(self).GetColor();
}

void SpriteRenderer_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    // The color is read through the pointer without a null test, so the caller must supply a real
    // struct.
    RendererOf(self).SetColor(*value);
}

const InternalCallEntry kSpriteRendererCalls[] = {
    InternalCall<&SpriteRenderer_GetSprite_INTERNAL>("KavraEngine.SpriteRenderer::GetSprite_INTERNAL"),
    InternalCall<&SpriteRenderer_SetSprite_INTERNAL>("KavraEngine.SpriteRenderer::SetSprite_INTERNAL"),
    InternalCall<&SpriteRenderer_INTERNAL_get_color>("KavraEngine.SpriteRenderer::INTERNAL_get_color"),
    InternalCall<&SpriteRenderer_INTERNAL_set_color>("KavraEngine.SpriteRenderer::INTERNAL_set_color"),
};

// ---- Sprites.DataUtility

Vector4f DataUtility_GetInnerUV(MonoObject* sprite)
{
    // The vector is returned by value here, while the Sprite getters write through an out pointer;
    // the managed declaration has to follow the same form.
    return SpriteOf(sprite).GetInnerUV();
}

Vector4f DataUtility_GetOuterUV(MonoObject* sprite)
{
    return SpriteOf(sprite).GetOuterUV();
}

Vector4f DataUtility_GetPadding(MonoObject* sprite)
{
    // Padding comes straight from the sprite and does not pass through CheckedRenderData.
    return SpriteOf(sprite).GetPadding();
}

void DataUtility_Internal_GetMinSize(MonoObject* sprite, Vector2f* out)
{
    // The smallest size is the space taken by the borders alone: x and z add up to the width, y
    // and w to the height. A border of (4, 6, 8, 10) gives (12, 16), and a zero border gives (0,
    // 0).
    const Vector4f& border = SpriteOf(sprite).GetBorder();
    *out = Vector2f(border.x + border.z, border.y + border.w);
}

const InternalCallEntry kDataUtilityCalls[] = {
    InternalCall<&DataUtility_GetInnerUV>("KavraEngine.Sprites.DataUtility::GetInnerUV"),
    InternalCall<&DataUtility_GetOuterUV>("KavraEngine.Sprites.DataUtility::GetOuterUV"),
    InternalCall<&DataUtility_GetPadding>("KavraEngine.Sprites.DataUtility::GetPadding"),
    InternalCall<&DataUtility_Internal_GetMinSize>("KavraEngine.Sprites.DataUtility::Internal_GetMinSize"),
};
} // namespace

// Each table is registered under its own name, so a new table in this file needs its own line
// here, while a new function only needs an entry in an existing table.
KAVRA_INTERNAL_CALL_TABLE(Sprite, kSpriteCalls);
KAVRA_INTERNAL_CALL_TABLE(SpriteRenderer, kSpriteRendererCalls);
KAVRA_INTERNAL_CALL_TABLE(SpriteDataUtility, kDataUtilityCalls);
