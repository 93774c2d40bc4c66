// KavraEngine.GUIElement, GUITexture, GUIText and GUILayer: the legacy
// screen-space GUI elements of the cameras.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/GUIElements.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/Font.h"

namespace
{
// Gives the native object behind a managed self as a reference, which callers use without a check.
// Arguments that may be null go through GetPtr instead, which gives a pointer.
template<class T>
T& Self(MonoObject* self)
{
    return ManagedObjectRef<T>::GetReference(self);
}

// Object references are stored as instance IDs, with 0 for none. A script that assigns null thus
// clears the reference.
int InstanceIDOf(Object* object)
{
    return object ? object->GetInstanceID() : 0;
}

// ---- GUIElement

MonoBoolean GUIElement_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* position, MonoObject* camera)
{
    GUIElement& element = Self<GUIElement>(self);
    // The camera is optional, so it is fetched as a pointer; GetCameraOrScreenRect supplies the
    // rectangle to measure against in either case.
    const Rectf cameraRect = GetCameraOrScreenRect(ManagedObjectRef<Camera>::GetPtr(camera));
    // The z of the position is dropped: (10, 20, 5) is tested as the point (10, 20).
    return element.HitTest(Vector2f(position->x, position->y), cameraRect);
}

Rectf GUIElement_GetScreenRect(MonoObject* self, MonoObject* camera)
{
    GUIElement& element = Self<GUIElement>(self);
    // Uses the same rectangle as the hit test above, so both calls agree on where the element lies
    // when given the same camera.
    return element.GetScreenRect(GetCameraOrScreenRect(ManagedObjectRef<Camera>::GetPtr(camera)));
}

// ---- GUITexture

void GUITexture_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = Self<GUITexture>(self).m_Color;
}

void GUITexture_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    // Goes through SetColor although the getter reads m_Color directly. Writing the field here
    // would skip whatever else the setter does.
    Self<GUITexture>(self).SetColor(*value);
}

MonoObject* GUITexture_get_texture(MonoObject* self)
{
    return GetManagedWrapper(Self<GUITexture>(self).GetTexture());
}

void GUITexture_set_texture(MonoObject* self, MonoObject* texture)
{
    // A null texture is passed on as a null pointer, and SetTexture deals with it.
    Self<GUITexture>(self).SetTexture(ManagedObjectRef<Texture>::GetPtr(texture));
}

void GUITexture_INTERNAL_get_pixelInset(MonoObject* self, Rectf* value)
{
    *value = Self<GUITexture>(self).m_PixelInset;
}

void GUITexture_INTERNAL_set_pixelInset(MonoObject* self, const Rectf* value)
{
    // A plain field write, in contrast to colour and texture, which have setters.
    Self<GUITexture>(self).m_PixelInset = *value;
}

// A copy the new object owns: changing it leaves the element alone.
MonoObject* GUITexture_get_border(MonoObject* self)
{
    GUITexture& texture = Self<GUITexture>(self);
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    // Both the class list and the class itself may be absent. In that case the script gets null
    // and no exception, and no record is allocated.
    MonoObject* offset = common && common->rectOffset ? NewManagedObject(common->rectOffset) : nullptr;
    if (!offset)
        return nullptr;
    // Allocated under the Mono memory label because the managed object will hold it. This comes
    // after the null check above, so a failed object creation leaves no record behind.
    ScriptRectOffsetRecord* record = KAVRA_NEW(ScriptRectOffsetRecord, kMemMono)();
    record->left = texture.m_LeftBorder;
    record->right = texture.m_RightBorder;
    record->top = texture.m_TopBorder;
    record->bottom = texture.m_BottomBorder;
    // Attached last, when all four sides are filled in, so the managed object doesn't point to a
    // half-written record.
    SetManagedRecordPointer(offset, record);
    return offset;
}

void GUITexture_set_border(MonoObject* self, MonoObject* border)
{
    GUITexture& texture = Self<GUITexture>(self);
    // Raises when the RectOffset has no native record, before the first side is written, so the
    // old border then stays whole. The four values are copied, and later changes to the script's
    // RectOffset don't reach the texture.
    const ScriptRectOffsetRecord& offset = *GetNativeRecordOrRaise<ScriptRectOffsetRecord>(border);
    texture.m_LeftBorder = offset.left;
    texture.m_RightBorder = offset.right;
    texture.m_TopBorder = offset.top;
    texture.m_BottomBorder = offset.bottom;
}

// ---- GUIText

MonoString* GUIText_get_text(MonoObject* self)
{
    // The view refers to the element's own text, which outlives the call; the script receives a
    // new managed string.
    return NewManagedString(std::string_view(Self<GUIText>(self).m_Text));
}

void GUIText_set_text(MonoObject* self, MonoString* text)
{
    Self<GUIText>(self).m_Text = BindingStringToCpp(text).str();
}

// The element's own instance of the material it draws with.
MonoObject* GUIText_get_material(MonoObject* self)
{
    GUIText& text = Self<GUIText>(self);
    // Needed just because GetFontAndMaterial fills font and material together; the font is not
    // used here.
    GUITextFont font;
    Kavra::Material* material = nullptr;
    text.GetFontAndMaterial(font, material);
    // An element with no material from that call falls back to the built-in font material, and is
    // then given an instance of it like any other.
    if (!material)
        material = GetBuiltinResource<Kavra::Material>("Font.mat");
    if (!material)
        return nullptr;
    // The element is passed as the owner of the instance. Without this step a script that changes
    // the returned material would change it for everything that shares it.
    Kavra::Material* instance = Kavra::Material::GetInstantiatedMaterial(material, &text, false);
    // Reading the property can thus change the element: a new instance is stored as its material.
    // When the call hands back the same material, there is nothing to store and the reference
    // stays as it was.
    if (instance != material)
        text.m_Material = instance;
    return GetManagedWrapper(instance);
}

void GUIText_set_material(MonoObject* self, MonoObject* material)
{
    // Stores the given material by its ID and makes no instance; that happens when a script reads
    // the property. Null stores ID 0.
    Self<GUIText>(self).m_Material =
        PPtr<Kavra::Material>(InstanceIDOf(ManagedObjectRef<Kavra::Material>::GetPtr(material)));
}

void GUIText_Internal_GetPixelOffset(MonoObject* self, Vector2f* value)
{
    *value = Self<GUIText>(self).m_PixelOffset;
}

void GUIText_INTERNAL_CALL_Internal_SetPixelOffset(MonoObject* self, const Vector2f* value)
{
    // Stored as it is, with no rounding or range check.
    Self<GUIText>(self).m_PixelOffset = *value;
}

MonoObject* GUIText_get_font(MonoObject* self)
{
    GUIText& text = Self<GUIText>(self);
    GUITextFont font;
    Kavra::Material* material = nullptr;
    // Asks for the font that drawing would resolve instead of reading m_Font, so the answer can
    // differ from what set_font stored.
    text.GetFontAndMaterial(font, material);
    // The font pointer counts only when the record is marked valid; otherwise null is passed to
    // the wrapper function.
    return GetManagedWrapper(font.valid ? font.font : nullptr);
}

void GUIText_set_font(MonoObject* self, MonoObject* font)
{
    // The field is a reference to any Object, so the conversion through Font is what keeps the
    // stored ID one of a font.
    Self<GUIText>(self).m_Font = PPtr<Object>(InstanceIDOf(ManagedObjectRef<Font>::GetPtr(font)));
}

// Type and field are both template arguments, because the fields served are floats (line spacing,
// tab size) as well as ints (font size, font style).
template<class T, T GUIText::*Field>
T GUIText_Get(MonoObject* self)
{
    return Self<GUIText>(self).*Field;
}

// Stores the value unchecked, so a zero or negative font size or spacing reaches the element as
// given.
template<class T, T GUIText::*Field>
void GUIText_Set(MonoObject* self, T value)
{
    Self<GUIText>(self).*Field = value;
}

// Alignment and anchor are 16-bit fields while the managed side exchanges ints, so they have their
// own pair of accessors. Reading widens without loss.
template<SInt16 GUIText::*Field>
int GUIText_GetShort(MonoObject* self)
{
    return Self<GUIText>(self).*Field;
}

template<SInt16 GUIText::*Field>
void GUIText_SetShort(MonoObject* self, int value)
{
    // Narrows to 16 bits: values from -32768 to 32767 survive, and 65537 would be stored as 1.
    Self<GUIText>(self).*Field = SInt16(value);
}

MonoBoolean GUIText_get_richText(MonoObject* self)
{
    return Self<GUIText>(self).m_RichText;
}

void GUIText_set_richText(MonoObject* self, MonoBoolean value)
{
    // Any non-zero byte counts as true.
    Self<GUIText>(self).m_RichText = value != 0;
}

void GUIText_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    // Colours are kept as four bytes, unlike the float colour of GUITexture. Dividing by 255 maps
    // 0 to 0 and 255 to exactly 1; 128 becomes about 0.502.
    const ColorRGBA32 c = Self<GUIText>(self).m_Color;
    *value = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void GUIText_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    // Reduces each channel to a byte, so a colour read back may differ slightly from the one set.
    // For instance 0.3 lies between 76/255 and 77/255 and can't be returned exactly.
    Self<GUIText>(self).m_Color = value->ToColorRGBA32();
}

// ---- GUILayer

MonoObject* GUILayer_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* position)
{
    // As in the element's own test, z is ignored. The layer picks the element, and the script gets
    // its managed wrapper.
    return GetManagedWrapper(Self<GUILayer>(self).HitTest(Vector2f(position->x, position->y)));
}

// Registered under the GUIElement name, while the functions take any self that resolves to a
// GUIElement.
const InternalCallEntry kGUIElementCalls[] = {
    InternalCall<&GUIElement_INTERNAL_CALL_HitTest>("KavraEngine.GUIElement::INTERNAL_CALL_HitTest"),
    InternalCall<&GUIElement_GetScreenRect>("KavraEngine.GUIElement::GetScreenRect"),
};

const InternalCallEntry kGUITextureCalls[] = {
    InternalCall<&GUITexture_INTERNAL_get_color>("KavraEngine.GUITexture::INTERNAL_get_color"),
    InternalCall<&GUITexture_INTERNAL_set_color>("KavraEngine.GUITexture::INTERNAL_set_color"),
    InternalCall<&GUITexture_get_texture>("KavraEngine.GUITexture::get_texture"),
    InternalCall<&GUITexture_set_texture>("KavraEngine.GUITexture::set_texture"),
    InternalCall<&GUITexture_INTERNAL_get_pixelInset>("KavraEngine.GUITexture::INTERNAL_get_pixelInset"),
    InternalCall<&GUITexture_INTERNAL_set_pixelInset>("KavraEngine.GUITexture::INTERNAL_set_pixelInset"),
    InternalCall<&GUITexture_get_border>("KavraEngine.GUITexture::get_border"),
    InternalCall<&GUITexture_set_border>("KavraEngine.GUITexture::set_border"),
};

// Getter and setter of a property must name the same field in their template arguments. Swapping
// m_Alignment and m_Anchor would compile, as both are 16-bit fields.
const InternalCallEntry kGUITextCalls[] = {
    InternalCall<&GUIText_get_text>("KavraEngine.GUIText::get_text"),
    InternalCall<&GUIText_set_text>("KavraEngine.GUIText::set_text"),
    InternalCall<&GUIText_get_material>("KavraEngine.GUIText::get_material"),
    InternalCall<&GUIText_set_material>("KavraEngine.GUIText::set_material"),
    InternalCall<&GUIText_Internal_GetPixelOffset>("KavraEngine.GUIText::Internal_GetPixelOffset"),
    InternalCall<&GUIText_INTERNAL_CALL_Internal_SetPixelOffset>(
        "KavraEngine.GUIText::INTERNAL_CALL_Internal_SetPixelOffset"),
    InternalCall<&GUIText_get_font>("KavraEngine.GUIText::get_font"),
    InternalCall<&GUIText_set_font>("KavraEngine.GUIText::set_font"),
    InternalCall<&GUIText_GetShort<&GUIText::m_Alignment>>("KavraEngine.GUIText::get_alignment"),
    InternalCall<&GUIText_SetShort<&GUIText::m_Alignment>>("KavraEngine.GUIText::set_alignment"),
    InternalCall<&GUIText_GetShort<&GUIText::m_Anchor>>("KavraEngine.GUIText::get_anchor"),
    InternalCall<&GUIText_SetShort<&GUIText::m_Anchor>>("KavraEngine.GUIText::set_anchor"),
    InternalCall<&GUIText_Get<float, &GUIText::m_LineSpacing>>("KavraEngine.GUIText::get_lineSpacing"),
    InternalCall<&GUIText_Set<float, &GUIText::m_LineSpacing>>("KavraEngine.GUIText::set_lineSpacing"),
    InternalCall<&GUIText_Get<float, &GUIText::m_TabSize>>("KavraEngine.GUIText::get_tabSize"),
    InternalCall<&GUIText_Set<float, &GUIText::m_TabSize>>("KavraEngine.GUIText::set_tabSize"),
    InternalCall<&GUIText_Get<int, &GUIText::m_FontSize>>("KavraEngine.GUIText::get_fontSize"),
    InternalCall<&GUIText_Set<int, &GUIText::m_FontSize>>("KavraEngine.GUIText::set_fontSize"),
    InternalCall<&GUIText_Get<int, &GUIText::m_FontStyle>>("KavraEngine.GUIText::get_fontStyle"),
    InternalCall<&GUIText_Set<int, &GUIText::m_FontStyle>>("KavraEngine.GUIText::set_fontStyle"),
    InternalCall<&GUIText_get_richText>("KavraEngine.GUIText::get_richText"),
    InternalCall<&GUIText_set_richText>("KavraEngine.GUIText::set_richText"),
    InternalCall<&GUIText_INTERNAL_get_color>("KavraEngine.GUIText::INTERNAL_get_color"),
    InternalCall<&GUIText_INTERNAL_set_color>("KavraEngine.GUIText::INTERNAL_set_color"),
};

const InternalCallEntry kGUILayerCalls[] = {
    InternalCall<&GUILayer_INTERNAL_CALL_HitTest>("KavraEngine.GUILayer::INTERNAL_CALL_HitTest"),
};
} // namespace

// One registration for each managed class. The tables have internal linkage, so these lines belong
// in this file.
KAVRA_INTERNAL_CALL_TABLE(GUIElement, kGUIElementCalls);
KAVRA_INTERNAL_CALL_TABLE(GUITexture, kGUITextureCalls);
KAVRA_INTERNAL_CALL_TABLE(GUIText, kGUITextCalls);
KAVRA_INTERNAL_CALL_TABLE(GUILayer, kGUILayerCalls);
