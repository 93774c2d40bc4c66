// KavraEngine.GUIStyle, GUIStyleState and RectOffset: handles of native
// records, the style's own or windows into a style.
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/GUIBindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/text/Font.h"

namespace
{
// The argument records of the two drawing calls, as the managed side lays
// them out.
struct DrawArguments
{
    // The native style pointer. It is checked when a drawing call starts, since a disposed style
    // leaves it null.
    void* target;
    Rectf position;
    // The four states are ints, not bools, so that each takes four bytes as on the managed side.
    // They are compared with 0 when used.
    int isHover;
    int isActive;
    int on;
    int hasKeyboardFocus;
};
// Pointer, then 16 bytes for the four floats of the rectangle, then 16 for four ints: 40 bytes
// with 64-bit pointers. The check catches a changed size, but not two swapped fields of equal
// size; the order must be kept by hand.
static_assert(IsBindingRecord<DrawArguments, sizeof(void*) + 16 + 16>, "Internal_DrawArguments");

// The record is read straight from managed memory, so field order and types must follow the
// managed struct. Fields may not be added or moved on this side alone.
struct DrawWithTextSelectionArguments
{
    void* target;
    Rectf position;
    int firstPos;
    int lastPos;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
    int isHover;
    int isActive;
    int on;
    int hasKeyboardFocus;
    int drawSelectionAsComposition;
};
// Checks where the last field starts instead of the total size, because the total includes
// padding. With 64-bit pointers the field starts at 8 + 16 + 8 + 32 + 16 = 80 and ends at 84,
// while alignment to 8 rounds the struct up to 88.
static_assert(offsetof(DrawWithTextSelectionArguments, drawSelectionAsComposition) == sizeof(void*) + 16 + 8 + 32 + 16,
              "Internal_DrawWithTextSelectionArguments");

// For instance methods: takes the managed style and raises when it has no native record. The
// static drawing calls receive the bare pointer and use StyleFromPointerOrRaise instead.
GUIStyle& Style(MonoObject* self)
{
    return *GUIStyle::From(static_cast<void*>(GetNativeRecordOrRaise<ScriptGUIStyleRecord>(self)));
}

// This is one visual state of a style (background and text colour), not the GUI state that a
// function of the same name returns in the GUI bindings. Drawing calls here fetch that one with
// GetGUIState().
GUIStyleState& State(MonoObject* self)
{
    return *GetNativeRecordOrRaise<GUIStyleState>(self);
}

// The record may be a RectOffset's own or lie inside a style, handed out by GetRectOffsetPtr.
// Writing through the reference changes the style directly in the second case.
RectOffset& Offset(MonoObject* self)
{
    return *GetNativeRecordOrRaise<RectOffset>(self);
}

int CheckedIndex(int index, int count)
{
    // The index comes from managed code and selects a place in native memory, so both ends are
    // checked. With a count of 8, index 8 raises and the message names the range 0..7.
    if (index < 0 || index >= count)
        RaiseIndexOutOfRangeFormatted("Index %d is outside 0..%d", index, count - 1);
    // Returned unchanged so that the check can stand inside the expression that uses the index.
    return index;
}

// ---- GUIStyleState

void GUIStyleState_SetBackgroundInternal(MonoObject* self, MonoObject* texture)
{
    Texture2D* native = ManagedObjectRef<Texture2D>::GetPtr(texture);
    // The style keeps the texture's instance ID, not a pointer; 0 means no background.
    State(self).background.instanceID = native ? native->GetInstanceID() : 0;
}

MonoObject* GUIStyleState_GetBackgroundInternal(MonoObject* self)
{
    // Looks the texture up by its ID on every read, so no pointer to it is kept between calls.
    return GetManagedWrapper(PPtr<Texture2D>(State(self).background.instanceID).Dereference());
}

void GUIStyleState_INTERNAL_get_textColor(MonoObject* self, ColorRGBAf* value)
{
    *value = State(self).textColor;
}

void GUIStyleState_INTERNAL_set_textColor(MonoObject* self, const ColorRGBAf* value)
{
    // Changes the record in place; when it is a window into a style, that style's text colour
    // changes at once.
    State(self).textColor = *value;
}

// ---- RectOffset

template<int RectOffset::*Field>
int RectOffset_Get(MonoObject* self)
{
    return Offset(self).*Field;
}

// One body serves all four sides, with the side as template argument. Negative values are
// accepted.
template<int RectOffset::*Field>
void RectOffset_Set(MonoObject* self, int value)
{
    Offset(self).*Field = value;
}

int RectOffset_get_horizontal(MonoObject* self)
{
    const RectOffset& o = Offset(self);
    // Computed on each call, so it can't go stale: left 4 and right 6 give 10. There is no setter,
    // as a sum could not be split back into its sides.
    return o.left + o.right;
}

int RectOffset_get_vertical(MonoObject* self)
{
    const RectOffset& o = Offset(self);
    return o.top + o.bottom;
}

void RectOffset_INTERNAL_CALL_Add(MonoObject* self, const Rectf* rect, Rectf* value)
{
    // Moves the corner out by left and top and grows the size by both sides. With left 1, right 2,
    // top 3 and bottom 4, the rectangle (10, 10, 100, 50) becomes (9, 7, 103, 57).
    const RectOffset& o = Offset(self);
    *value = Rectf(rect->x - o.left, rect->y - o.top, rect->width + o.left + o.right, rect->height + o.top + o.bottom);
}

void RectOffset_INTERNAL_CALL_Remove(MonoObject* self, const Rectf* rect, Rectf* value)
{
    // The inverse of Add: with the same offsets, (10, 10, 100, 50) becomes (11, 13, 97, 43). The
    // size is not held at zero, so a width of 2 gives 2 - 1 - 2 = -1.
    const RectOffset& o = Offset(self);
    *value = Rectf(rect->x + o.left, rect->y + o.top, rect->width - o.left - o.right, rect->height - o.top - o.bottom);
}

// ---- GUIStyle: the record

void GUIStyle_InitCopy(MonoObject* self, MonoObject* other)
{
    // The source is resolved first, so a missing record raises before anything is allocated.
    const ScriptGUIStyleRecord& source = *GetNativeRecordOrRaise<ScriptGUIStyleRecord>(other);
    // The new managed style gets a record of its own, copy-constructed from the source, so a field
    // set on one later doesn't show in the other. With no self there would be nothing to hold the
    // record, so none is made.
    if (self)
        SetManagedRecordPointer(self, KAVRA_NEW(ScriptGUIStyleRecord, kMemMono)(source));
}

MonoString* GUIStyle_get_name(MonoObject* self)
{
    return NewManagedString(std::string_view(Style(self).name));
}

void GUIStyle_set_name(MonoObject* self, MonoString* value)
{
    // Changes the name in this style's record and nothing else; nothing here looks for another
    // style with the same name.
    Style(self).name = BindingStringToCpp(value).str();
}

// Returns the address of a state inside the style, not a copy. The pointer is good for as long as
// the style's record lives, and the style remains the owner: whoever wraps it must not free it.
void* GUIStyle_GetStyleStatePtr(MonoObject* self, int index)
{
    return &Style(self).GetState(CheckedIndex(index, kStyleStateCount));
}

// Copies a state into the style. The checks run in a fixed order: a style without a record raises
// first, then a null source, then a bad index, and nothing is written if one of them fails.
void GUIStyle_AssignStyleState(MonoObject* self, int index, void* source)
{
    GUIStyle& style = Style(self);
    if (source == nullptr)
        RaiseNullReferenceFormatted("%s", "GetRef");
    // A copy by value, so the source may be changed or freed afterwards without touching the
    // style.
    style.GetState(CheckedIndex(index, kStyleStateCount)) = *static_cast<const GUIStyleState*>(source);
}

// Like GetStyleStatePtr, gives a window into the style: setting a side through a RectOffset that
// holds this pointer edits the style itself.
void* GUIStyle_GetRectOffsetPtr(MonoObject* self, int index)
{
    return &Style(self).GetOffset(CheckedIndex(index, kStyleOffsetCount));
}

void GUIStyle_AssignRectOffset(MonoObject* self, int index, void* source)
{
    GUIStyle& style = Style(self);
    // The source is a bare pointer with no managed object around it, so the null check has to be
    // made here.
    if (source == nullptr)
        RaiseNullReferenceFormatted("%s", "GetRef");
    // Assigning a style's own offset to itself is harmless, as it copies four ints onto
    // themselves.
    style.GetOffset(CheckedIndex(index, kStyleOffsetCount)) = *static_cast<const RectOffset*>(source);
}

// The field is a member of the record type and is applied to the GUIStyle reference that Style
// returns. Bools, vectors and the font have accessors of their own below, because their managed
// form differs from the stored one.
template<class T, T ScriptGUIStyleRecord::*Field>
T GUIStyle_Get(MonoObject* self)
{
    return Style(self).*Field;
}

// No check on the value: enum-like ints such as alignment are stored as they come.
template<class T, T ScriptGUIStyleRecord::*Field>
void GUIStyle_Set(MonoObject* self, T value)
{
    Style(self).*Field = value;
}

// Kept apart from GUIStyle_Get because the record holds a bool while Mono exchanges a MonoBoolean.
template<bool ScriptGUIStyleRecord::*Field>
MonoBoolean GUIStyle_GetFlag(MonoObject* self)
{
    return Style(self).*Field ? 1 : 0;
}

template<bool ScriptGUIStyleRecord::*Field>
void GUIStyle_SetFlag(MonoObject* self, MonoBoolean value)
{
    // Turns any non-zero byte into true, so the record holds a proper bool.
    Style(self).*Field = value != 0;
}

template<Vector2f ScriptGUIStyleRecord::*Field>
void GUIStyle_GetVector(MonoObject* self, Vector2f* value)
{
    *value = Style(self).*Field;
}

// Vectors cross by pointer, so these accessors are bound to managed methods with the INTERNAL_
// prefix rather than to the property itself.
template<Vector2f ScriptGUIStyleRecord::*Field>
void GUIStyle_SetVector(MonoObject* self, const Vector2f* value)
{
    Style(self).*Field = *value;
}

void GUIStyle_SetFontInternal(MonoObject* self, MonoObject* font)
{
    Font* native = ManagedObjectRef<Font>::GetPtr(font);
    // Same rule as for the background texture: the ID is stored, and a null font stores 0.
    Style(self).font.instanceID = native ? native->GetInstanceID() : 0;
}

MonoObject* GUIStyle_GetFontInternal(MonoObject* self)
{
    // Reads what the style itself stores. The default font set by SetDefaultFont is not put in its
    // place here.
    return GetManagedWrapper(PPtr<Font>(Style(self).font.instanceID).Dereference());
}

// ---- GUIStyle: drawing and measuring

float GUIStyle_Internal_GetLineHeight(void* style)
{
    // From here on most calls take the native pointer of the style instead of the managed object,
    // so the null check that Style would make is done by StyleFromPointerOrRaise.
    return StyleFromPointerOrRaise(style).GetLineHeight();
}

void GUIStyle_Internal_Draw(MonoObject* content, const DrawArguments* arguments)
{
    // Checked before the content conversion, so a disposed style raises without disturbing the
    // shared temporary content.
    GUIStyle& style = StyleFromPointerOrRaise(arguments->target);
    const GUIContent& native = ManagedGUIContentToTemp(content);
    // The script supplies all four states itself in this form. The next call passes a control ID
    // in place of hover, active and focus.
    style.Draw(GetGUIState(), arguments->position, native, arguments->isHover != 0, arguments->isActive != 0,
               arguments->on != 0, arguments->hasKeyboardFocus != 0);
}

void GUIStyle_INTERNAL_CALL_Internal_Draw2(void* style, const Rectf* position, MonoObject* content, int controlID,
                                           MonoBoolean on)
{
    GUIStyle& native = StyleFromPointerOrRaise(style);
    native.DrawWithControlID(GetGUIState(), *position, ManagedGUIContentToTemp(content), controlID, on != 0);
}

void GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel(void* style, const Rectf* position, MonoObject* content,
                                                     int controlID, MonoBoolean on)
{
    // A record of its own: the control drawn after it converts into the
    // shared temporary content.
    static GUIContent s_PrefixContent;
    GUIStyle& native = StyleFromPointerOrRaise(style);
    // Refilled on every call, so the record holds one prefix label at a time and must not be kept
    // for a later one. As a function static it is also shared by all styles.
    ManagedGUIContentToNative(content, s_PrefixContent);
    native.DrawWithControlID(GetGUIState(), *position, s_PrefixContent, controlID, on != 0);
}

float GUIStyle_Internal_GetCursorFlashOffset()
{
    GUIManager* manager = GetGUIManagerPtr();
    // Gives the time of the last input event. With no GUI manager the result is 0, so callers need
    // no special case.
    return manager ? manager->GetLastInputEventTime() : 0.0f;
}

void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(void* style, const Rectf* position, MonoObject* content, int index,
                                                const ColorRGBAf* cursorColor)
{
    GUIStyle& native = StyleFromPointerOrRaise(style);
    // The index is a position in the content's text and is passed on unchecked.
    native.DrawCursor(GetGUIState(), *position, ManagedGUIContentToTemp(content), index, *cursorColor);
}

void GUIStyle_Internal_DrawWithTextSelection(MonoObject* content, const DrawWithTextSelectionArguments* a)
{
    // Works like Internal_Draw with a larger record. The order changes on the way: the selection
    // range and colours come before the flags in the record but after them in the native call.
    GUIStyle& style = StyleFromPointerOrRaise(a->target);
    style.DrawWithTextSelection(GetGUIState(), a->position, ManagedGUIContentToTemp(content), a->isHover != 0,
                                a->isActive != 0, a->on != 0, a->hasKeyboardFocus != 0,
                                a->drawSelectionAsComposition != 0, a->firstPos, a->lastPos, a->cursorColor,
                                a->selectionColor);
}

void GUIStyle_SetDefaultFont(MonoObject* font)
{
    // Static, so it concerns no single style. A null font is passed on as a null pointer.
    GUIStyle::SetDefaultFont(ManagedObjectRef<Font>::GetPtr(font));
}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, const Rectf* position, MonoObject* content,
                                                            int index, Vector2f* value)
{
    GUIStyle& native = StyleFromPointerOrRaise(style);
    *value = native.GetCursorPixelPosition(GetGUIState(), *position, ManagedGUIContentToTemp(content), index);
}

int GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(void* style, const Rectf* position, MonoObject* content,
                                                         const Vector2f* point)
{
    GUIStyle& native = StyleFromPointerOrRaise(style);
    // The reverse of the call above: that one turns a text index into a pixel position, this one a
    // point into an index. Both need the same rectangle and content to agree.
    return native.GetCursorStringIndex(GetGUIState(), *position, ManagedGUIContentToTemp(content), *point);
}

int GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(void* style, MonoString* text, float width)
{
    GUIStyle& native = StyleFromPointerOrRaise(style);
    // Takes a plain string instead of a content, so the shared temporary content is left alone.
    // The temporary UTF-16 text lives until the call returns.
    return native.GetNumCharactersThatFitWithinWidth(UTF16String(BindingStringToCpp(text).view()), width);
}

void GUIStyle_Internal_CalcSize(void* style, MonoObject* content, Vector2f* value)
{
    GUIStyle& native = StyleFromPointerOrRaise(style);
    *value = native.CalcSize(ManagedGUIContentToTemp(content));
}

float GUIStyle_Internal_CalcHeight(void* style, MonoObject* content, float width)
{
    GUIStyle& native = StyleFromPointerOrRaise(style);
    // The caller gives the width, and the height follows from it; CalcSize above takes no width
    // and yields both.
    return native.CalcHeight(ManagedGUIContentToTemp(content), width);
}

void GUIStyle_Internal_CalcMinMaxWidth(void* style, MonoObject* content, float* minWidth, float* maxWidth)
{
    GUIStyle& native = StyleFromPointerOrRaise(style);
    // The callee receives both results by reference and writes straight into the caller's two
    // floats.
    native.CalcMinMaxWidth(ManagedGUIContentToTemp(content), *minWidth, *maxWidth);
}

// Keeps the table entries short. It has to name the record and not GUIStyle, because the accessor
// templates expect pointers to members of ScriptGUIStyleRecord.
typedef ScriptGUIStyleRecord R;

// Init and Cleanup create and destroy a record of the state's own. A state that is a window into a
// style didn't come from Init, and its memory belongs to the style.
const InternalCallEntry kStyleStateCalls[] = {
    InternalCall<&CreateManagedRecord<GUIStyleState>>("KavraEngine.GUIStyleState::Init"),
    InternalCall<&DestroyManagedRecord<GUIStyleState>>("KavraEngine.GUIStyleState::Cleanup"),
    InternalCall<&GUIStyleState_SetBackgroundInternal>("KavraEngine.GUIStyleState::SetBackgroundInternal"),
    InternalCall<&GUIStyleState_GetBackgroundInternal>("KavraEngine.GUIStyleState::GetBackgroundInternal"),
    InternalCall<&GUIStyleState_INTERNAL_get_textColor>("KavraEngine.GUIStyleState::INTERNAL_get_textColor"),
    InternalCall<&GUIStyleState_INTERNAL_set_textColor>("KavraEngine.GUIStyleState::INTERNAL_set_textColor"),
};

// All eight side accessors have the same two signatures, so a getter bound to the wrong side would
// still compile; compare field and name when editing.
const InternalCallEntry kRectOffsetCalls[] = {
    InternalCall<&CreateManagedRecord<RectOffset>>("KavraEngine.RectOffset::Init"),
    InternalCall<&DestroyManagedRecord<RectOffset>>("KavraEngine.RectOffset::Cleanup"),
    InternalCall<&RectOffset_Get<&RectOffset::left>>("KavraEngine.RectOffset::get_left"),
    InternalCall<&RectOffset_Set<&RectOffset::left>>("KavraEngine.RectOffset::set_left"),
    InternalCall<&RectOffset_Get<&RectOffset::right>>("KavraEngine.RectOffset::get_right"),
    InternalCall<&RectOffset_Set<&RectOffset::right>>("KavraEngine.RectOffset::set_right"),
    InternalCall<&RectOffset_Get<&RectOffset::top>>("KavraEngine.RectOffset::get_top"),
    InternalCall<&RectOffset_Set<&RectOffset::top>>("KavraEngine.RectOffset::set_top"),
    InternalCall<&RectOffset_Get<&RectOffset::bottom>>("KavraEngine.RectOffset::get_bottom"),
    InternalCall<&RectOffset_Set<&RectOffset::bottom>>("KavraEngine.RectOffset::set_bottom"),
    InternalCall<&RectOffset_get_horizontal>("KavraEngine.RectOffset::get_horizontal"),
    InternalCall<&RectOffset_get_vertical>("KavraEngine.RectOffset::get_vertical"),
    InternalCall<&RectOffset_INTERNAL_CALL_Add>("KavraEngine.RectOffset::INTERNAL_CALL_Add"),
    InternalCall<&RectOffset_INTERNAL_CALL_Remove>("KavraEngine.RectOffset::INTERNAL_CALL_Remove"),
};

// Init and InitCopy are two ways to get a record, and Cleanup ends both. Some managed names differ
// from the fields behind them: clipping reads textClipping, and Internal_clipOffset reads
// clipOffset.
const InternalCallEntry kStyleCalls[] = {
    InternalCall<&CreateManagedRecord<ScriptGUIStyleRecord>>("KavraEngine.GUIStyle::Init"),
    InternalCall<&GUIStyle_InitCopy>("KavraEngine.GUIStyle::InitCopy"),
    InternalCall<&DestroyManagedRecord<ScriptGUIStyleRecord>>("KavraEngine.GUIStyle::Cleanup"),
    InternalCall<&GUIStyle_get_name>("KavraEngine.GUIStyle::get_name"),
    InternalCall<&GUIStyle_set_name>("KavraEngine.GUIStyle::set_name"),
    InternalCall<&GUIStyle_GetStyleStatePtr>("KavraEngine.GUIStyle::GetStyleStatePtr"),
    InternalCall<&GUIStyle_AssignStyleState>("KavraEngine.GUIStyle::AssignStyleState"),
    InternalCall<&GUIStyle_GetRectOffsetPtr>("KavraEngine.GUIStyle::GetRectOffsetPtr"),
    InternalCall<&GUIStyle_AssignRectOffset>("KavraEngine.GUIStyle::AssignRectOffset"),
    InternalCall<&GUIStyle_Get<SInt32, &R::imagePosition>>("KavraEngine.GUIStyle::get_imagePosition"),
    InternalCall<&GUIStyle_Set<SInt32, &R::imagePosition>>("KavraEngine.GUIStyle::set_imagePosition"),
    InternalCall<&GUIStyle_Get<SInt32, &R::alignment>>("KavraEngine.GUIStyle::get_alignment"),
    InternalCall<&GUIStyle_Set<SInt32, &R::alignment>>("KavraEngine.GUIStyle::set_alignment"),
    InternalCall<&GUIStyle_GetFlag<&R::wordWrap>>("KavraEngine.GUIStyle::get_wordWrap"),
    InternalCall<&GUIStyle_SetFlag<&R::wordWrap>>("KavraEngine.GUIStyle::set_wordWrap"),
    InternalCall<&GUIStyle_Get<SInt32, &R::textClipping>>("KavraEngine.GUIStyle::get_clipping"),
    InternalCall<&GUIStyle_Set<SInt32, &R::textClipping>>("KavraEngine.GUIStyle::set_clipping"),
    InternalCall<&GUIStyle_GetVector<&R::contentOffset>>("KavraEngine.GUIStyle::INTERNAL_get_contentOffset"),
    InternalCall<&GUIStyle_SetVector<&R::contentOffset>>("KavraEngine.GUIStyle::INTERNAL_set_contentOffset"),
    InternalCall<&GUIStyle_GetVector<&R::clipOffset>>("KavraEngine.GUIStyle::INTERNAL_get_Internal_clipOffset"),
    InternalCall<&GUIStyle_SetVector<&R::clipOffset>>("KavraEngine.GUIStyle::INTERNAL_set_Internal_clipOffset"),
    InternalCall<&GUIStyle_Get<float, &R::fixedWidth>>("KavraEngine.GUIStyle::get_fixedWidth"),
    InternalCall<&GUIStyle_Set<float, &R::fixedWidth>>("KavraEngine.GUIStyle::set_fixedWidth"),
    InternalCall<&GUIStyle_Get<float, &R::fixedHeight>>("KavraEngine.GUIStyle::get_fixedHeight"),
    InternalCall<&GUIStyle_Set<float, &R::fixedHeight>>("KavraEngine.GUIStyle::set_fixedHeight"),
    InternalCall<&GUIStyle_GetFlag<&R::stretchWidth>>("KavraEngine.GUIStyle::get_stretchWidth"),
    InternalCall<&GUIStyle_SetFlag<&R::stretchWidth>>("KavraEngine.GUIStyle::set_stretchWidth"),
    InternalCall<&GUIStyle_GetFlag<&R::stretchHeight>>("KavraEngine.GUIStyle::get_stretchHeight"),
    InternalCall<&GUIStyle_SetFlag<&R::stretchHeight>>("KavraEngine.GUIStyle::set_stretchHeight"),
    InternalCall<&GUIStyle_Internal_GetLineHeight>("KavraEngine.GUIStyle::Internal_GetLineHeight"),
    InternalCall<&GUIStyle_SetFontInternal>("KavraEngine.GUIStyle::SetFontInternal"),
    InternalCall<&GUIStyle_GetFontInternal>("KavraEngine.GUIStyle::GetFontInternal"),
    InternalCall<&GUIStyle_Get<SInt32, &R::fontSize>>("KavraEngine.GUIStyle::get_fontSize"),
    InternalCall<&GUIStyle_Set<SInt32, &R::fontSize>>("KavraEngine.GUIStyle::set_fontSize"),
    InternalCall<&GUIStyle_Get<SInt32, &R::fontStyle>>("KavraEngine.GUIStyle::get_fontStyle"),
    InternalCall<&GUIStyle_Set<SInt32, &R::fontStyle>>("KavraEngine.GUIStyle::set_fontStyle"),
    InternalCall<&GUIStyle_GetFlag<&R::richText>>("KavraEngine.GUIStyle::get_richText"),
    InternalCall<&GUIStyle_SetFlag<&R::richText>>("KavraEngine.GUIStyle::set_richText"),
    InternalCall<&GUIStyle_Internal_Draw>("KavraEngine.GUIStyle::Internal_Draw"),
    InternalCall<&GUIStyle_INTERNAL_CALL_Internal_Draw2>("KavraEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2"),
    InternalCall<&GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel>(
        "KavraEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel"),
    InternalCall<&GUIStyle_Internal_GetCursorFlashOffset>("KavraEngine.GUIStyle::Internal_GetCursorFlashOffset"),
    InternalCall<&GUIStyle_INTERNAL_CALL_Internal_DrawCursor>(
        "KavraEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor"),
    InternalCall<&GUIStyle_Internal_DrawWithTextSelection>("KavraEngine.GUIStyle::Internal_DrawWithTextSelection"),
    InternalCall<&GUIStyle_SetDefaultFont>("KavraEngine.GUIStyle::SetDefaultFont"),
    InternalCall<&GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition>(
        "KavraEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition"),
    InternalCall<&GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex>(
        "KavraEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex"),
    InternalCall<&GUIStyle_Internal_GetNumCharactersThatFitWithinWidth>(
        "KavraEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth"),
    InternalCall<&GUIStyle_Internal_CalcSize>("KavraEngine.GUIStyle::Internal_CalcSize"),
    InternalCall<&GUIStyle_Internal_CalcHeight>("KavraEngine.GUIStyle::Internal_CalcHeight"),
    InternalCall<&GUIStyle_Internal_CalcMinMaxWidth>("KavraEngine.GUIStyle::Internal_CalcMinMaxWidth"),
};
} // namespace

// The three classes are registered separately though they share this file's helpers. The first
// argument is the managed class name, not the name of the table.
KAVRA_INTERNAL_CALL_TABLE(GUIStyleState, kStyleStateCalls);
KAVRA_INTERNAL_CALL_TABLE(RectOffset, kRectOffsetCalls);
KAVRA_INTERNAL_CALL_TABLE(GUIStyle, kStyleCalls);
