// KavraEngine.Canvas, KavraEngine.CanvasRenderer and KavraEngine.RectTransformUtility.
#include <algorithm>

#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/canvas/Canvas.h"
#include "Runtime/canvas/CanvasManager.h"
#include "Runtime/canvas/CanvasRenderer.h"
#include "Runtime/canvas/RectTransform.h"
#include "Runtime/canvas/RectTransformUtility.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/shaders/Material.h"

// Carries script calls on the managed UI classes over to the engine's native UI objects. A typical
// function resolves the managed self to a native reference, forwards to one native method, and
// turns the result into a plain value, string or managed wrapper. The utility calls near the end
// resolve to pointers instead and deal with null on their own. Three tables pair the functions
// with managed names, and the macros on the last lines publish them. The size check guards the
// vertex calls, which cast managed array memory straight to UIVertex without converting it.
static_assert(sizeof(ScriptingUIVertex) == sizeof(UIVertex), "UI vertices cross byte for byte");

namespace
{
// Shared first step of the Canvas calls that have a self. It yields a reference, so the callers go
// on without a null test of their own.
UI::Canvas& CanvasOf(MonoObject* self)
{
    return ManagedObjectRef<UI::Canvas>::GetReference(self);
}

int Canvas_get_renderMode(MonoObject* self)
{
    return CanvasOf(self).GetRenderMode();
}
void Canvas_set_renderMode(MonoObject* self, int value)
{
    CanvasOf(self).SetRenderMode(value);
}
MonoBoolean Canvas_get_isRootCanvas(MonoObject* self)
{
    return CanvasOf(self).IsRootCanvas();
}
MonoObject* Canvas_get_worldCamera(MonoObject* self)
{
    Camera* camera = CanvasOf(self).GetCamera();
    // A canvas with no camera reads as null in script; a wrapper is asked for only when there is a
    // camera.
    return camera ? GetManagedWrapper(camera) : nullptr;
}
void Canvas_set_worldCamera(MonoObject* self, MonoObject* camera)
{
    UI::Canvas& canvas = CanvasOf(self);
    // The canvas is given the camera's instance ID, not a pointer, and a null camera becomes ID 0,
    // meaning none.
    canvas.SetCamera(camera ? GetInstanceIDFromManaged(camera) : 0);
}
// The rectangle goes back through the caller's pointer, not as a return value, so value must point
// to writable storage.
void Canvas_INTERNAL_get_pixelRect(MonoObject* self, Rectf* value)
{
    *value = CanvasOf(self).GetRenderingRect();
}
float Canvas_get_scaleFactor(MonoObject* self)
{
    return CanvasOf(self).GetScaleFactor();
}
void Canvas_set_scaleFactor(MonoObject* self, float value)
{
    CanvasOf(self).SetScaleFactor(value);
}
float Canvas_get_referencePixelsPerUnit(MonoObject* self)
{
    return CanvasOf(self).GetReferencePixelsPerUnit();
}
void Canvas_set_referencePixelsPerUnit(MonoObject* self, float value)
{
    CanvasOf(self).SetReferencePixelsPerUnit(value);
}
MonoBoolean Canvas_get_overridePixelPerfect(MonoObject* self)
{
    return CanvasOf(self).GetOverridePixelPerfect();
}
void Canvas_set_overridePixelPerfect(MonoObject* self, MonoBoolean value)
{
    // MonoBoolean is a number type; comparing with 0 turns any nonzero value into true before it
    // reaches the native bool.
    CanvasOf(self).SetOverridePixelPerfect(value != 0);
}
MonoBoolean Canvas_get_pixelPerfect(MonoObject* self)
{
    return CanvasOf(self).GetPixelPerfect();
}
void Canvas_set_pixelPerfect(MonoObject* self, MonoBoolean value)
{
    CanvasOf(self).SetPixelPerfect(value != 0);
}
float Canvas_get_planeDistance(MonoObject* self)
{
    return CanvasOf(self).GetPlaneDistance();
}
void Canvas_set_planeDistance(MonoObject* self, float value)
{
    CanvasOf(self).SetPlaneDistance(value);
}
// The order is not read from the canvas: it is the index the canvas manager holds for it, asked
// for on each call. Without a manager the answer is 0, so 0 alone does not prove that the canvas
// is registered.
int Canvas_get_renderOrder(MonoObject* self)
{
    UI::Canvas& canvas = CanvasOf(self);
    CanvasManager* manager = GetCanvasManagerPtr();
    return manager ? manager->GetCanvasIndex(canvas) : 0;
}
MonoBoolean Canvas_get_overrideSorting(MonoObject* self)
{
    return CanvasOf(self).GetOverrideSorting();
}
void Canvas_set_overrideSorting(MonoObject* self, MonoBoolean value)
{
    CanvasOf(self).SetOverrideSorting(value != 0);
}
int Canvas_get_sortingOrder(MonoObject* self)
{
    return CanvasOf(self).GetSortingOrder();
}
// Values outside -32768 to 32767 wrap instead of being clamped, and nothing is raised here. For
// example 32767 stays as it is, 32768 becomes -32768, 65536 becomes 0, and -1 stays -1 because its
// low bits 0xffff read back as signed.
void Canvas_set_sortingOrder(MonoObject* self, int value)
{
    // The low 16 bits are kept.
    CanvasOf(self).SetSortingOrder(SInt16(UInt16(UInt32(value) & 0xffff)));
}
int Canvas_get_sortingLayerID(MonoObject* self)
{
    return CanvasOf(self).GetSortingLayerID();
}
void Canvas_set_sortingLayerID(MonoObject* self, int value)
{
    CanvasOf(self).SetSortingLayerID(value);
}
MonoString* Canvas_get_sortingLayerName(MonoObject* self)
{
    return NewManagedString(CanvasOf(self).GetSortingLayerName().c_str());
}
// Chooses the layer by name where set_sortingLayerID chooses it by number. The managed string is
// converted to native text only after self has been resolved.
void Canvas_set_sortingLayerName(MonoObject* self, MonoString* value)
{
    UI::Canvas& canvas = CanvasOf(self);
    canvas.SetSortingLayerName(BindingStringToCpp(value));
}
// Takes no self: the material is a shared default, not the property of one canvas.
MonoObject* Canvas_GetDefaultCanvasMaterial()
{
    return GetManagedWrapper(UI::GetDefaultCanvasMaterial());
}
MonoObject* Canvas_GetDefaultCanvasTextMaterial()
{
    return GetManagedWrapper(UI::GetDefaultCanvasTextMaterial());
}

// Each entry ties a function, given as a template argument, to the full managed name in the form
// Namespace.Class::Method. The compiler cannot check the strings, so a renamed managed method
// needs its string changed here too. Properties with only a get_ entry, such as renderOrder and
// isRootCanvas, cannot be set through this table.
const InternalCallEntry kCanvasCalls[] = {
    InternalCall<&Canvas_get_renderMode>("KavraEngine.Canvas::get_renderMode"),
    InternalCall<&Canvas_set_renderMode>("KavraEngine.Canvas::set_renderMode"),
    InternalCall<&Canvas_get_isRootCanvas>("KavraEngine.Canvas::get_isRootCanvas"),
    InternalCall<&Canvas_get_worldCamera>("KavraEngine.Canvas::get_worldCamera"),
    InternalCall<&Canvas_set_worldCamera>("KavraEngine.Canvas::set_worldCamera"),
    InternalCall<&Canvas_INTERNAL_get_pixelRect>("KavraEngine.Canvas::INTERNAL_get_pixelRect"),
    InternalCall<&Canvas_get_scaleFactor>("KavraEngine.Canvas::get_scaleFactor"),
    InternalCall<&Canvas_set_scaleFactor>("KavraEngine.Canvas::set_scaleFactor"),
    InternalCall<&Canvas_get_referencePixelsPerUnit>("KavraEngine.Canvas::get_referencePixelsPerUnit"),
    InternalCall<&Canvas_set_referencePixelsPerUnit>("KavraEngine.Canvas::set_referencePixelsPerUnit"),
    InternalCall<&Canvas_get_overridePixelPerfect>("KavraEngine.Canvas::get_overridePixelPerfect"),
    InternalCall<&Canvas_set_overridePixelPerfect>("KavraEngine.Canvas::set_overridePixelPerfect"),
    InternalCall<&Canvas_get_pixelPerfect>("KavraEngine.Canvas::get_pixelPerfect"),
    InternalCall<&Canvas_set_pixelPerfect>("KavraEngine.Canvas::set_pixelPerfect"),
    InternalCall<&Canvas_get_planeDistance>("KavraEngine.Canvas::get_planeDistance"),
    InternalCall<&Canvas_set_planeDistance>("KavraEngine.Canvas::set_planeDistance"),
    InternalCall<&Canvas_get_renderOrder>("KavraEngine.Canvas::get_renderOrder"),
    InternalCall<&Canvas_get_overrideSorting>("KavraEngine.Canvas::get_overrideSorting"),
    InternalCall<&Canvas_set_overrideSorting>("KavraEngine.Canvas::set_overrideSorting"),
    InternalCall<&Canvas_get_sortingOrder>("KavraEngine.Canvas::get_sortingOrder"),
    InternalCall<&Canvas_set_sortingOrder>("KavraEngine.Canvas::set_sortingOrder"),
    InternalCall<&Canvas_get_sortingLayerID>("KavraEngine.Canvas::get_sortingLayerID"),
    InternalCall<&Canvas_set_sortingLayerID>("KavraEngine.Canvas::set_sortingLayerID"),
    InternalCall<&Canvas_get_sortingLayerName>("KavraEngine.Canvas::get_sortingLayerName"),
    InternalCall<&Canvas_set_sortingLayerName>("KavraEngine.Canvas::set_sortingLayerName"),
    InternalCall<&Canvas_GetDefaultCanvasMaterial>("KavraEngine.Canvas::GetDefaultCanvasMaterial"),
    InternalCall<&Canvas_GetDefaultCanvasTextMaterial>("KavraEngine.Canvas::GetDefaultCanvasTextMaterial"),
};

// Self is the managed CanvasRenderer itself, not a canvas whose renderer is looked up.
UI::CanvasRenderer& RendererOfCanvas(MonoObject* self)
{
    return ManagedObjectRef<UI::CanvasRenderer>::GetReference(self);
}

void CanvasRenderer_INTERNAL_CALL_SetColor(MonoObject* self, const ColorRGBAf* color)
{
    RendererOfCanvas(self).SetColor(*color);
}
ColorRGBAf CanvasRenderer_GetColor(MonoObject* self)
{
    return RendererOfCanvas(self).GetColor();
}
// Alpha is the a channel of the renderer's color, so a SetColor call replaces it as well.
float CanvasRenderer_GetAlpha(MonoObject* self)
{
    return RendererOfCanvas(self).GetColor().a;
}
// Reads the whole color, changes one channel and writes it back, so red, green and blue survive.
// Color (1, 0.5, 0, 1) with alpha 0.25 becomes (1, 0.5, 0, 0.25). Alpha is not limited to a range
// here.
void CanvasRenderer_SetAlpha(MonoObject* self, float alpha)
{
    UI::CanvasRenderer& renderer = RendererOfCanvas(self);
    ColorRGBAf color = renderer.GetColor();
    color.a = alpha;
    renderer.SetColor(color);
}
MonoBoolean CanvasRenderer_get_isMask(MonoObject* self)
{
    return RendererOfCanvas(self).GetIsMask();
}
void CanvasRenderer_set_isMask(MonoObject* self, MonoBoolean value)
{
    RendererOfCanvas(self).SetIsMask(value != 0);
}
void CanvasRenderer_SetMaterial(MonoObject* self, MonoObject* material, MonoObject* texture)
{
    UI::CanvasRenderer& renderer = RendererOfCanvas(self);
    // Both arguments are resolved to pointers, so a null material or texture is handed on as a
    // null pointer and does not stop the call.
    renderer.SetMaterial(ManagedObjectRef<Kavra::Material>::GetPtr(material),
                         ManagedObjectRef<Texture>::GetPtr(texture));
}
MonoObject* CanvasRenderer_GetMaterial(MonoObject* self)
{
    Kavra::Material* material = RendererOfCanvas(self).GetMaterial();
    return material ? GetManagedWrapper(material) : nullptr;
}
// Takes the vertices out of a managed List without calling any of its methods: it reads the
// backing array and the used size from the list's fields, then passes the renderer a pointer to
// the first element and a count.
void CanvasRenderer_SetVerticesInternal(MonoObject* self, MonoObject* list)
{
    UI::CanvasRenderer& renderer = RendererOfCanvas(self);
    // A null list is a valid way to say no vertices; it replaces the old ones with an empty set.
    if (list == nullptr)
    {
        renderer.SetVertices(nullptr, 0);
        return;
    }
    // The fields are looked up on the object's own class, as the argument arrives as a plain
    // object that need not be a list.
    MonoClass* listClass = mono_object_get_class(list);
    MonoClassField* itemsField = GetListItemsField(listClass);
    MonoClassField* sizeField = GetListSizeField(listClass);
    // A missing field means the object lacks the layout of a List. The raise has to leave this
    // function, since both reads below need their field.
    if (itemsField == nullptr || sizeField == nullptr)
        RaiseArgumentError("%s", "The vertices must be a List of UIVertex");
    MonoArray* items = nullptr;
    int size = 0;
    mono_field_get_value(list, itemsField, &items);
    mono_field_get_value(list, sizeField, &size);
    // The backing array is often longer than the list, so size decides, held within the array's
    // bounds. With an array of 4, size 3 gives 3, size 9 gives 4 and size -1 gives 0.
    const int count = std::clamp(size, 0, ManagedArrayLength(items));
    // Element 0 has an address only if there is an element, so an empty list passes null with a
    // count of 0.
    renderer.SetVertices(
        count > 0 ? static_cast<const UIVertex*>(ManagedArrayElementAddress(items, 0, sizeof(UIVertex))) : nullptr,
        count);
}
// Array form of the call above, with the count given by the caller. It may use just the front of
// the array: size 2 of 4 vertices sends 2, while size 10 is cut to 4 without an error.
void CanvasRenderer_SetVerticesInternalArray(MonoObject* self, MonoArray* vertices, int size)
{
    UI::CanvasRenderer& renderer = RendererOfCanvas(self);
    // A negative size draws nothing: it never sizes the vertex array.
    const int count = std::clamp(size, 0, ManagedArrayLength(vertices));
    renderer.SetVertices(
        count > 0 ? static_cast<const UIVertex*>(ManagedArrayElementAddress(vertices, 0, sizeof(UIVertex))) : nullptr,
        count);
}
void CanvasRenderer_Clear(MonoObject* self)
{
    RendererOfCanvas(self).Clear();
}
int CanvasRenderer_get_relativeDepth(MonoObject* self)
{
    return RendererOfCanvas(self).GetRelativeDepth();
}
int CanvasRenderer_get_absoluteDepth(MonoObject* self)
{
    return RendererOfCanvas(self).GetAbsoluteDepth();
}

// The INTERNAL_CALL_ prefix is part of the managed method's name, so it has to stay in the string.
// Both depths are read only here.
const InternalCallEntry kCanvasRendererCalls[] = {
    InternalCall<&CanvasRenderer_INTERNAL_CALL_SetColor>("KavraEngine.CanvasRenderer::INTERNAL_CALL_SetColor"),
    InternalCall<&CanvasRenderer_GetColor>("KavraEngine.CanvasRenderer::GetColor"),
    InternalCall<&CanvasRenderer_GetAlpha>("KavraEngine.CanvasRenderer::GetAlpha"),
    InternalCall<&CanvasRenderer_SetAlpha>("KavraEngine.CanvasRenderer::SetAlpha"),
    InternalCall<&CanvasRenderer_get_isMask>("KavraEngine.CanvasRenderer::get_isMask"),
    InternalCall<&CanvasRenderer_set_isMask>("KavraEngine.CanvasRenderer::set_isMask"),
    InternalCall<&CanvasRenderer_SetMaterial>("KavraEngine.CanvasRenderer::SetMaterial"),
    InternalCall<&CanvasRenderer_GetMaterial>("KavraEngine.CanvasRenderer::GetMaterial"),
    InternalCall<&CanvasRenderer_SetVerticesInternal>("KavraEngine.CanvasRenderer::SetVerticesInternal"),
    InternalCall<&CanvasRenderer_SetVerticesInternalArray>("KavraEngine.CanvasRenderer::SetVerticesInternalArray"),
    InternalCall<&CanvasRenderer_Clear>("KavraEngine.CanvasRenderer::Clear"),
    InternalCall<&CanvasRenderer_get_relativeDepth>("KavraEngine.CanvasRenderer::get_relativeDepth"),
    InternalCall<&CanvasRenderer_get_absoluteDepth>("KavraEngine.CanvasRenderer::get_absoluteDepth"),
};

// The objects are resolved without raising: null ones take the plain path.
MonoBoolean RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint(MonoObject* rect, const Vector2f* point,
                                                                            MonoObject* camera)
{
    // The managed call puts the rectangle first, the native function the point, so the arguments
    // change places.
    return RectangleContainsScreenPoint(*point, ManagedObjectRef<UI::RectTransform>::GetPtr(rect),
                                        ManagedObjectRef<Camera>::GetPtr(camera));
}
// Writes output on both paths. If the element or the canvas is missing, the point comes back
// unchanged: (10.4, 7.6) stays (10.4, 7.6).
void RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint(const Vector2f* point, MonoObject* element, MonoObject* canvas,
                                                         Vector2f* output)
{
    // A plain Transform is enough here, while the two neighbouring calls ask for a RectTransform.
    Transform* transform = ManagedObjectRef<Transform>::GetPtr(element);
    UI::Canvas* c = ManagedObjectRef<UI::Canvas>::GetPtr(canvas);
    *output = transform && c ? PixelAdjustPoint(*point, *transform, c->MakePixelSnapCanvas()) : *point;
}
Rectf RectTransformUtility_PixelAdjustRect(MonoObject* rect, MonoObject* canvas)
{
    UI::RectTransform* r = ManagedObjectRef<UI::RectTransform>::GetPtr(rect);
    UI::Canvas* c = ManagedObjectRef<UI::Canvas>::GetPtr(canvas);
    // Without a canvas a default-built PixelSnapCanvas stands in, so the native call is still
    // made. A null rectangle is passed on for that call to handle.
    return PixelAdjustRect(r, c ? c->MakePixelSnapCanvas() : UI::PixelSnapCanvas());
}

const InternalCallEntry kRectTransformUtilityCalls[] = {
    InternalCall<&RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint>(
        "KavraEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint"),
    InternalCall<&RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint>(
        "KavraEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint"),
    InternalCall<&RectTransformUtility_PixelAdjustRect>("KavraEngine.RectTransformUtility::PixelAdjustRect"),
};
} // namespace

// The tables are private to this file through the unnamed namespace; these lines make them known
// outside. A new call needs only a table entry, a new class its own table and line.
KAVRA_INTERNAL_CALL_TABLE(Canvas, kCanvasCalls);
KAVRA_INTERNAL_CALL_TABLE(CanvasRenderer, kCanvasRendererCalls);
KAVRA_INTERNAL_CALL_TABLE(RectTransformUtility, kRectTransformUtilityCalls);
