// KavraEngine.RectTransform and KavraEngine.CanvasGroup.
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/canvas/CanvasGroup.h"
#include "Runtime/canvas/RectTransform.h"

namespace
{
// Connects the script classes RectTransform and CanvasGroup to their native objects. Each accessor
// first turns the managed self into a native reference through RectOf or CanvasGroupOf, then
// forwards to a getter or setter on it. Rectangles and vectors travel through pointers, while
// floats and booleans are passed by value. The driven-by accessors are the exception: they resolve
// their arguments but keep nothing. Two tables pair the functions with their script names, one
// table per class, and no state is held here.
UI::RectTransform& RectOf(MonoObject* self)
{
    return ManagedObjectRef<UI::RectTransform>::GetReference(self);
}

// The rectangle has no setter in this table; scripts change it through the anchor, position, size
// and pivot properties.
void RectTransform_INTERNAL_get_rect(MonoObject* self, Rectf* value)
{
    *value = RectOf(self).GetRect();
}

// Writes one getter and one setter for a Vector2f property. With anchorMin it produces
// RectTransform_INTERNAL_get_anchorMin and RectTransform_INTERNAL_set_anchorMin, the names that
// kRectTransformCalls refers to, so a property added here also needs two rows there.
#define KAVRA_RECT_PROPERTY(name, Getter, Setter)                                   \
    void RectTransform_INTERNAL_get_##name(MonoObject* self, Vector2f* value)       \
    {                                                                               \
        *value = RectOf(self).Getter();                                             \
    }                                                                               \
    void RectTransform_INTERNAL_set_##name(MonoObject* self, const Vector2f* value) \
    {                                                                               \
        RectOf(self).Setter(*value);                                                \
    }
KAVRA_RECT_PROPERTY(anchorMin, GetAnchorMin, SetAnchorMin)
KAVRA_RECT_PROPERTY(anchorMax, GetAnchorMax, SetAnchorMax)
KAVRA_RECT_PROPERTY(anchoredPosition, GetAnchoredPosition, SetAnchoredPosition)
KAVRA_RECT_PROPERTY(sizeDelta, GetSizeDelta, SetSizeDelta)
KAVRA_RECT_PROPERTY(pivot, GetPivot, SetPivot)
#undef KAVRA_RECT_PROPERTY

// What drives a rect transform lives on the managed side only.
MonoObject* RectTransform_get_drivenByObject(MonoObject* self)
{
    // The reference is dropped; the call is made so that self is resolved the same way as in the
    // other accessors.
    RectOf(self);
    // The answer is null whatever was passed to the setter before.
    return nullptr;
}
void RectTransform_set_drivenByObject(MonoObject* self, MonoObject* value)
{
    RectOf(self);
    // The value is converted to its native pointer and the result is discarded, so nothing is
    // stored on the rect transform.
    ManagedObjectRef<Object>::GetPtr(value);
}
int RectTransform_get_drivenProperties(MonoObject* self)
{
    RectOf(self);
    // A constant: no driven flags are kept on the native side, so a value set earlier does not
    // come back.
    return 0;
}
// The flags parameter is unnamed because it is ignored; only self is resolved.
void RectTransform_set_drivenProperties(MonoObject* self, int)
{
    RectOf(self);
}

// Each row ties a function to the full name of a script method. The names are plain strings, so
// the C++ compiler cannot notice a misspelled one.
const InternalCallEntry kRectTransformCalls[] = {
    InternalCall<&RectTransform_INTERNAL_get_rect>("KavraEngine.RectTransform::INTERNAL_get_rect"),
    InternalCall<&RectTransform_INTERNAL_get_anchorMin>("KavraEngine.RectTransform::INTERNAL_get_anchorMin"),
    InternalCall<&RectTransform_INTERNAL_set_anchorMin>("KavraEngine.RectTransform::INTERNAL_set_anchorMin"),
    InternalCall<&RectTransform_INTERNAL_get_anchorMax>("KavraEngine.RectTransform::INTERNAL_get_anchorMax"),
    InternalCall<&RectTransform_INTERNAL_set_anchorMax>("KavraEngine.RectTransform::INTERNAL_set_anchorMax"),
    InternalCall<&RectTransform_INTERNAL_get_anchoredPosition>(
        "KavraEngine.RectTransform::INTERNAL_get_anchoredPosition"),
    InternalCall<&RectTransform_INTERNAL_set_anchoredPosition>(
        "KavraEngine.RectTransform::INTERNAL_set_anchoredPosition"),
    InternalCall<&RectTransform_INTERNAL_get_sizeDelta>("KavraEngine.RectTransform::INTERNAL_get_sizeDelta"),
    InternalCall<&RectTransform_INTERNAL_set_sizeDelta>("KavraEngine.RectTransform::INTERNAL_set_sizeDelta"),
    InternalCall<&RectTransform_INTERNAL_get_pivot>("KavraEngine.RectTransform::INTERNAL_get_pivot"),
    InternalCall<&RectTransform_INTERNAL_set_pivot>("KavraEngine.RectTransform::INTERNAL_set_pivot"),
    InternalCall<&RectTransform_get_drivenByObject>("KavraEngine.RectTransform::get_drivenByObject"),
    InternalCall<&RectTransform_set_drivenByObject>("KavraEngine.RectTransform::set_drivenByObject"),
    InternalCall<&RectTransform_get_drivenProperties>("KavraEngine.RectTransform::get_drivenProperties"),
    InternalCall<&RectTransform_set_drivenProperties>("KavraEngine.RectTransform::set_drivenProperties"),
};

// The CanvasGroup counterpart of RectOf, used by every accessor in the second table.
UI::CanvasGroup& CanvasGroupOf(MonoObject* self)
{
    return ManagedObjectRef<UI::CanvasGroup>::GetReference(self);
}

float CanvasGroup_get_alpha(MonoObject* self)
{
    return CanvasGroupOf(self).GetAlpha();
}
void CanvasGroup_set_alpha(MonoObject* self, float value)
{
    // Passed on as given, with no clamping at this level.
    CanvasGroupOf(self).SetAlpha(value);
}
MonoBoolean CanvasGroup_get_interactable(MonoObject* self)
{
    return CanvasGroupOf(self).GetInteractable();
}
void CanvasGroup_set_interactable(MonoObject* self, MonoBoolean value)
{
    // Scripts pass a MonoBoolean, which is an integer type; comparing with 0 turns any non-zero
    // value into true.
    CanvasGroupOf(self).SetInteractable(value != 0);
}
MonoBoolean CanvasGroup_get_blocksRaycasts(MonoObject* self)
{
    return CanvasGroupOf(self).GetBlocksRaycasts();
}
void CanvasGroup_set_blocksRaycasts(MonoObject* self, MonoBoolean value)
{
    // The same conversion as for interactable, so 0 is the only value that switches raycast
    // blocking off.
    CanvasGroupOf(self).SetBlocksRaycasts(value != 0);
}
MonoBoolean CanvasGroup_get_ignoreParentGroups(MonoObject* self)
{
    return CanvasGroupOf(self).GetIgnoreParentGroups();
}
void CanvasGroup_set_ignoreParentGroups(MonoObject* self, MonoBoolean value)
{
    CanvasGroupOf(self).SetIgnoreParentGroups(value != 0);
}

// Kept apart from the rect transform rows because each class is handed over under its own name
// below.
const InternalCallEntry kCanvasGroupCalls[] = {
    InternalCall<&CanvasGroup_get_alpha>("KavraEngine.CanvasGroup::get_alpha"),
    InternalCall<&CanvasGroup_set_alpha>("KavraEngine.CanvasGroup::set_alpha"),
    InternalCall<&CanvasGroup_get_interactable>("KavraEngine.CanvasGroup::get_interactable"),
    InternalCall<&CanvasGroup_set_interactable>("KavraEngine.CanvasGroup::set_interactable"),
    InternalCall<&CanvasGroup_get_blocksRaycasts>("KavraEngine.CanvasGroup::get_blocksRaycasts"),
    InternalCall<&CanvasGroup_set_blocksRaycasts>("KavraEngine.CanvasGroup::set_blocksRaycasts"),
    InternalCall<&CanvasGroup_get_ignoreParentGroups>("KavraEngine.CanvasGroup::get_ignoreParentGroups"),
    InternalCall<&CanvasGroup_set_ignoreParentGroups>("KavraEngine.CanvasGroup::set_ignoreParentGroups"),
};
} // namespace

// Stands outside the unnamed namespace but in the same source file, so it can still name the array
// declared inside.
KAVRA_INTERNAL_CALL_TABLE(RectTransform, kRectTransformCalls);
KAVRA_INTERNAL_CALL_TABLE(CanvasGroup, kCanvasGroupCalls);
