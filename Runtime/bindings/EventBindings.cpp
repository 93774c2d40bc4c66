// KavraEngine.Event: a thin wrapper around one native GUI event record,
// and the frame's GUI event queue.
#include "Runtime/IMGUI/EventRecord.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/ManagedRecordRelease.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"

namespace
{
// Gives the accessors below direct access to the wrapper's native record. The pointer is
// dereferenced at once, so the lookup must not return for a wrapper without a record. The
// reference should not be kept past the call, as Event_Cleanup gives the record up for deletion.
EventRecord& Record(MonoObject* self)
{
    return *GetNativeRecordOrRaise<EventRecord>(self);
}

// Makes a default record, or a copy when a source is given, and counts it through
// NoteManagedRecordMade. The memory label has to match the one in DeleteRecord.
EventRecord* NewRecord(const EventRecord* source = nullptr)
{
    NoteManagedRecordMade();
    return source ? KAVRA_NEW(EventRecord, kMemManager)(*source) : KAVRA_NEW(EventRecord, kMemManager)();
}

// On the main thread only: the GUI must not keep reading a freed record.
void DeleteRecord(void* record)
{
    EventRecord* event = static_cast<EventRecord*>(record);
    // There may be no GUI state, and then nothing has to forget the record. Otherwise this must
    // come before the delete, while the pointer still names a live record.
    if (GUIState* state = GetGUIStatePtr())
        state->ForgetEvent(event);
    KAVRA_DELETE(event, kMemManager);
}

void Event_Init(MonoObject* self)
{
    // The test comes before NewRecord, so a null wrapper does not leave a record without an owner.
    if (self)
        SetManagedRecordPointer(self, NewRecord());
}

void Event_Cleanup(MonoObject* self)
{
    void* record = GetManagedRecordPointer(self);
    if (!record)
        return;
    // Cleared before the release is handed over, so a second Cleanup finds null and returns, and
    // scripts cannot reach a record that is waiting to be deleted.
    SetManagedRecordPointer(self, nullptr);
    ReleaseManagedRecordOnMainThread(&DeleteRecord, record);
}

void Event_InitCopy(MonoObject* self, MonoObject* other)
{
    // Looked up before self is tested, so a source without a record is reported even when self is
    // null. The new wrapper gets a record of its own, and setting its fields leaves the source's
    // fields alone.
    const EventRecord& source = Record(other);
    if (self)
        SetManagedRecordPointer(self, NewRecord(&source));
}

// Adopts an existing record without copying it or calling NoteManagedRecordMade. Event_Cleanup
// does not tell such a record from one made by NewRecord and will delete it the same way, so it
// must come from kMemManager and have no other owner.
void Event_InitPtr(MonoObject* self, void* record)
{
    if (self)
        SetManagedRecordPointer(self, record);
}

int Event_get_rawType(MonoObject* self)
{
    // The stored type, without the GUI state's say that Event_get_type adds.
    return Record(self).type;
}

int Event_get_type(MonoObject* self)
{
    // The stored type is only an input here: the GUI state takes part in the answer, so the result
    // can differ from rawType for the same record.
    return GetEventTypeForGUI(GetGUIState(), Record(self).type);
}

void Event_set_type(MonoObject* self, int type)
{
    // Writes the raw type, so a following get_type need not return the value just set.
    Record(self).type = type;
}

int Event_GetTypeForControl(MonoObject* self, int controlID)
{
    // Like get_type, but the answer also depends on which control is asking.
    return GetEventTypeForControl(GetGUIState(), Record(self).type, controlID);
}

void Event_INTERNAL_CALL_Internal_SetMousePosition(MonoObject* self, const Vector2f* value)
{
    Record(self).mousePosition = *value;
}

void Event_Internal_GetMousePosition(MonoObject* self, Vector2f* value)
{
    *value = Record(self).mousePosition;
}

void Event_INTERNAL_CALL_Internal_SetMouseDelta(MonoObject* self, const Vector2f* value)
{
    Record(self).delta = *value;
}

void Event_Internal_GetMouseDelta(MonoObject* self, Vector2f* value)
{
    *value = Record(self).delta;
}

int Event_get_button(MonoObject* self)
{
    return Record(self).button;
}

void Event_set_button(MonoObject* self, int value)
{
    Record(self).button = value;
}

int Event_get_modifiers(MonoObject* self)
{
    return Record(self).modifiers;
}

void Event_set_modifiers(MonoObject* self, int value)
{
    Record(self).modifiers = value;
}

float Event_get_pressure(MonoObject* self)
{
    return Record(self).pressure;
}

void Event_set_pressure(MonoObject* self, float value)
{
    Record(self).pressure = value;
}

int Event_get_clickCount(MonoObject* self)
{
    return Record(self).clickCount;
}

void Event_set_clickCount(MonoObject* self, int value)
{
    Record(self).clickCount = value;
}

mono_unichar2 Event_get_character(MonoObject* self)
{
    return Record(self).character;
}

void Event_set_character(MonoObject* self, mono_unichar2 value)
{
    Record(self).character = value;
}

int Event_get_keyCode(MonoObject* self)
{
    return Record(self).keyCode;
}

void Event_set_keyCode(MonoObject* self, int value)
{
    // Only the low 16 bits are kept: 0x10041 would be stored, and read back, as 0x0041.
    Record(self).keyCode = UInt16(value);
}

MonoString* Event_get_commandName(MonoObject* self)
{
    // Builds a new managed string on each read, so scripts that poll this property allocate each
    // time.
    return NewManagedString(Record(self).commandName.view());
}

void Event_set_commandName(MonoObject* self, MonoString* value)
{
    Record(self).commandName = BindingStringToCpp(value);
}

void Event_Internal_SetNativeEvent(void* record)
{
    // Takes the bare record and not its wrapper. This is how the GUI state learns of a record, and
    // why DeleteRecord has to make it forget one.
    GetGUIState().SetCurrentEvent(static_cast<EventRecord*>(record));
}

void Event_Use(MonoObject* self)
{
    // Only the type changes. Mouse position, key code and the other fields stay readable after the
    // event is used.
    Record(self).type = kEventUsed;
}

MonoBoolean Event_PopEvent(MonoObject* target)
{
    // The queue works on the target's own record, so the wrapper must have been set up before the
    // call; no new record is made for each event.
    EventRecord& record = Record(target);
    return GetGUIEventQueue().PopEvent(record);
}

int Event_GetEventCount()
{
    // Uses the pointer form, which may be null, so asking for the count before a queue exists
    // gives 0. Event_PopEvent uses the reference form and has no such fallback.
    GUIEventQueue* queue = GetGUIEventQueuePtr();
    return queue ? queue->GetCount() : 0;
}

// Bound by name, so each string has to match the managed declaration exactly, including the
// INTERNAL_CALL_ prefix on the setters that take a vector by pointer.
const InternalCallEntry kCalls[] = {
    InternalCall<&Event_Init>("KavraEngine.Event::Init"),
    InternalCall<&Event_Cleanup>("KavraEngine.Event::Cleanup"),
    InternalCall<&Event_InitCopy>("KavraEngine.Event::InitCopy"),
    InternalCall<&Event_InitPtr>("KavraEngine.Event::InitPtr"),
    InternalCall<&Event_get_rawType>("KavraEngine.Event::get_rawType"),
    InternalCall<&Event_get_type>("KavraEngine.Event::get_type"),
    InternalCall<&Event_set_type>("KavraEngine.Event::set_type"),
    InternalCall<&Event_GetTypeForControl>("KavraEngine.Event::GetTypeForControl"),
    InternalCall<&Event_INTERNAL_CALL_Internal_SetMousePosition>(
        "KavraEngine.Event::INTERNAL_CALL_Internal_SetMousePosition"),
    InternalCall<&Event_Internal_GetMousePosition>("KavraEngine.Event::Internal_GetMousePosition"),
    InternalCall<&Event_INTERNAL_CALL_Internal_SetMouseDelta>(
        "KavraEngine.Event::INTERNAL_CALL_Internal_SetMouseDelta"),
    InternalCall<&Event_Internal_GetMouseDelta>("KavraEngine.Event::Internal_GetMouseDelta"),
    InternalCall<&Event_get_button>("KavraEngine.Event::get_button"),
    InternalCall<&Event_set_button>("KavraEngine.Event::set_button"),
    InternalCall<&Event_get_modifiers>("KavraEngine.Event::get_modifiers"),
    InternalCall<&Event_set_modifiers>("KavraEngine.Event::set_modifiers"),
    InternalCall<&Event_get_pressure>("KavraEngine.Event::get_pressure"),
    InternalCall<&Event_set_pressure>("KavraEngine.Event::set_pressure"),
    InternalCall<&Event_get_clickCount>("KavraEngine.Event::get_clickCount"),
    InternalCall<&Event_set_clickCount>("KavraEngine.Event::set_clickCount"),
    InternalCall<&Event_get_character>("KavraEngine.Event::get_character"),
    InternalCall<&Event_set_character>("KavraEngine.Event::set_character"),
    InternalCall<&Event_get_commandName>("KavraEngine.Event::get_commandName"),
    InternalCall<&Event_set_commandName>("KavraEngine.Event::set_commandName"),
    InternalCall<&Event_get_keyCode>("KavraEngine.Event::get_keyCode"),
    InternalCall<&Event_set_keyCode>("KavraEngine.Event::set_keyCode"),
    InternalCall<&Event_Internal_SetNativeEvent>("KavraEngine.Event::Internal_SetNativeEvent"),
    InternalCall<&Event_Use>("KavraEngine.Event::Use"),
    InternalCall<&Event_PopEvent>("KavraEngine.Event::PopEvent"),
    InternalCall<&Event_GetEventCount>("KavraEngine.Event::GetEventCount"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Event, kCalls);
