// KavraEngine.TouchScreenKeyboard and its older twin iPhoneKeyboard. Every
// keyboard object holds its settings in a record of its own; all of them
// show, read and hide the shell's one keyboard.
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/player/DeviceServices.h"

namespace
{
// Settings that one managed keyboard object keeps on the native side from its constructor until
// Destroy. The constructor helpers fill it, Construct shows the keyboard and hangs the record on
// the wrapper, and set_active(true) reads it again to show the keyboard anew. The text is not part
// of it: that stays with the shell's keyboard, so two objects read and change the same text. A
// null record pointer marks an object without settings, for which the instance calls other than
// the constructors return empty values or do nothing.
struct KeyboardRecord
{
    int keyboardType = 0;
    EngineString placeholder;
    bool autocorrection = true;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

// Owns a record and frees it under the label kMemMono, the same one Construct allocates with; the
// two have to stay equal.
typedef LabelledPtr<KeyboardRecord, kMemMono> OwnedKeyboardRecord;

// The constructor's record of TouchScreenKeyboard, by reference.
struct KeyboardArguments
{
    // Five words of four bytes, 20 in all. The flags are full words here, and a word other than
    // zero counts as true.
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};
static_assert(IsBindingRecord<KeyboardArguments, 20>, "TouchScreenKeyboard_InternalConstructorHelperArguments");

// iPhoneKeyboard's constructor record, by value: the texts first.
struct IPhoneKeyboardArguments
{
    MonoString* text;
    MonoString* placeholder;
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};
// With 8-byte pointers the fields take 16 + 20 = 36 bytes and four bytes of tail padding round
// that up to 40; with 4-byte pointers they take 8 + 20 = 28 and need no padding.
static_assert(IsBindingRecord<IPhoneKeyboardArguments, 2 * sizeof(void*) + 20 + (sizeof(void*) == 8 ? 4 : 0)>,
              "iPhoneKeyboard_InternalConstructorHelperArguments");

// Null for a null wrapper as well as for one that holds no record, so callers need a single test
// for both.
KeyboardRecord* RecordOf(MonoObject* self)
{
    return self ? static_cast<KeyboardRecord*>(GetManagedRecordPointer(self)) : nullptr;
}

// Turns the record into a request to the shell. An absent text and an empty one stay distinct,
// because the optional is handed on as it came.
void ShowKeyboard(const KeyboardRecord& record, std::optional<EngineString> text)
{
    KeyboardShowRequest request;
    request.keyboardType = record.keyboardType;
    // This field runs opposite to the flag: autocorrection on gives 0, off gives 1.
    request.autocorrectionType = record.autocorrection ? 0 : 1;
    request.appearance = record.alert ? 1 : 0;
    request.multiline = record.multiline;
    request.secure = record.secure;
    request.text = std::move(text);
    request.placeholder = record.placeholder;
    GetDeviceKeyboard().Show(request);
}

// Makes the record, shows the keyboard with the text and hands the record
// to the wrapper (a record it held before is freed).
void Construct(MonoObject* self, KeyboardRecord values, MonoString* text)
{
    // Tested before anything is allocated or shown, so a null receiver leaves the keyboard as it
    // was.
    if (self == nullptr)
        RaiseNullReference();
    OwnedKeyboardRecord record = MakeLabelled<KeyboardRecord, kMemMono>(std::move(values));
    std::optional<EngineString> shown;
    // A null string leaves the optional unset, which is not the same request as showing an empty
    // text.
    if (text != nullptr)
        shown = ScriptingStringToCpp(text);
    ShowKeyboard(*record, std::move(shown));
    // Takes the old pointer before the next line overwrites it. The old record is freed at the end
    // of the scope, when the wrapper already points at the new one; release() then makes the
    // wrapper the owner. Until that point the local pointer still frees the new record if showing
    // the keyboard throws.
    OwnedKeyboardRecord previous(RecordOf(self));
    SetManagedRecordPointer(self, record.release());
}

// The placeholder goes into the record, since a later show needs it again; the text is only passed
// through to Construct for this first show.
void TouchScreenKeyboard_InternalConstructorHelper(MonoObject* self, const KeyboardArguments* arguments,
                                                   MonoString* text, MonoString* placeholder)
{
    KeyboardRecord values;
    values.keyboardType = int(arguments->keyboardType);
    values.autocorrection = arguments->autocorrection != 0;
    values.multiline = arguments->multiline != 0;
    values.secure = arguments->secure != 0;
    values.alert = arguments->alert != 0;
    values.placeholder = ScriptingStringToCpp(placeholder);
    Construct(self, std::move(values), text);
}

// The same steps as for TouchScreenKeyboard, but both strings arrive inside the by-value record.
void iPhoneKeyboard_InternalConstructorHelper(MonoObject* self, IPhoneKeyboardArguments arguments)
{
    KeyboardRecord values;
    values.keyboardType = int(arguments.keyboardType);
    values.autocorrection = arguments.autocorrection != 0;
    values.multiline = arguments.multiline != 0;
    values.secure = arguments.secure != 0;
    values.alert = arguments.alert != 0;
    values.placeholder = ScriptingStringToCpp(arguments.placeholder);
    Construct(self, std::move(values), arguments.text);
}

// Frees the record; the keyboard on screen stays.
void Keyboard_Destroy(MonoObject* self)
{
    if (KeyboardRecord* record = RecordOf(self))
    {
        // Cleared before the record is freed, so the wrapper never points at freed memory and a
        // second Destroy finds null and does nothing.
        SetManagedRecordPointer(self, nullptr);
        OwnedKeyboardRecord owned(record);
    }
}

MonoString* Keyboard_get_text(MonoObject* self)
{
    // Without a record the answer is empty even while the shared keyboard shows a text for another
    // object.
    if (RecordOf(self) == nullptr)
        return NewManagedString("");
    return NewManagedString(GetDeviceKeyboard().GetText().view());
}

void Keyboard_set_text(MonoObject* self, MonoString* text)
{
    // The converted string is a temporary that lives until the end of the statement, so the view
    // stays valid during the call.
    if (RecordOf(self) != nullptr)
        GetDeviceKeyboard().SetText(ScriptingStringToCpp(text).view());
}

// True shows the keyboard again with the record's settings and no text.
void Keyboard_set_active(MonoObject* self, MonoBoolean active)
{
    const KeyboardRecord* record = RecordOf(self);
    if (record == nullptr)
        return;
    // Hiding keeps the record, so the same object can be shown again later.
    if (active)
        ShowKeyboard(*record, std::nullopt);
    else
        GetDeviceKeyboard().Hide();
}

// Tells whether the shared keyboard is up, not whether this object was the one that showed it.
MonoBoolean Keyboard_get_active(MonoObject* self)
{
    return RecordOf(self) != nullptr && GetDeviceKeyboard().IsActive();
}

MonoBoolean Keyboard_get_done(MonoObject* self)
{
    return RecordOf(self) != nullptr && GetDeviceKeyboard().IsDone();
}

MonoBoolean Keyboard_get_wasCanceled(MonoObject* self)
{
    return RecordOf(self) != nullptr && GetDeviceKeyboard().WasCanceled();
}

// A static property: it takes no receiver and needs no record.
MonoBoolean Keyboard_get_hideInput()
{
    return GetDeviceKeyboard().IsInputHidden();
}

void Keyboard_set_hideInput(MonoBoolean hidden)
{
    GetDeviceKeyboard().SetInputHidden(hidden != 0);
}

// Reads the same state as get_active, but works without a keyboard object.
MonoBoolean Keyboard_get_visible()
{
    return GetDeviceKeyboard().IsActive();
}

void Keyboard_INTERNAL_get_area(Rectf* out)
{
    // Start values, so the script gets an empty rectangle if GetArea leaves them untouched.
    float x = 0, y = 0, width = 0, height = 0;
    GetDeviceKeyboard().GetArea(x, y, width, height);
    *out = Rectf(x, y, width, height);
}

// Both managed classes bind to the same bodies apart from their constructors; wasCanceled is bound
// for TouchScreenKeyboard alone. Each name must be unique among all tables, because the registry
// refuses a second entry with the same name.
const InternalCallEntry kCalls[] = {
    InternalCall<&Keyboard_Destroy>("KavraEngine.TouchScreenKeyboard::Destroy"),
    InternalCall<&TouchScreenKeyboard_InternalConstructorHelper>(
        "KavraEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper"),
    InternalCall<&Keyboard_get_text>("KavraEngine.TouchScreenKeyboard::get_text"),
    InternalCall<&Keyboard_set_text>("KavraEngine.TouchScreenKeyboard::set_text"),
    InternalCall<&Keyboard_get_hideInput>("KavraEngine.TouchScreenKeyboard::get_hideInput"),
    InternalCall<&Keyboard_set_hideInput>("KavraEngine.TouchScreenKeyboard::set_hideInput"),
    InternalCall<&Keyboard_get_active>("KavraEngine.TouchScreenKeyboard::get_active"),
    InternalCall<&Keyboard_set_active>("KavraEngine.TouchScreenKeyboard::set_active"),
    InternalCall<&Keyboard_get_done>("KavraEngine.TouchScreenKeyboard::get_done"),
    InternalCall<&Keyboard_get_wasCanceled>("KavraEngine.TouchScreenKeyboard::get_wasCanceled"),
    InternalCall<&Keyboard_INTERNAL_get_area>("KavraEngine.TouchScreenKeyboard::INTERNAL_get_area"),
    InternalCall<&Keyboard_get_visible>("KavraEngine.TouchScreenKeyboard::get_visible"),

    InternalCall<&Keyboard_Destroy>("KavraEngine.iPhoneKeyboard::Destroy"),
    InternalCall<&iPhoneKeyboard_InternalConstructorHelper>(
        "KavraEngine.iPhoneKeyboard::iPhoneKeyboard_InternalConstructorHelper"),
    InternalCall<&Keyboard_get_text>("KavraEngine.iPhoneKeyboard::get_text"),
    InternalCall<&Keyboard_set_text>("KavraEngine.iPhoneKeyboard::set_text"),
    InternalCall<&Keyboard_get_hideInput>("KavraEngine.iPhoneKeyboard::get_hideInput"),
    InternalCall<&Keyboard_set_hideInput>("KavraEngine.iPhoneKeyboard::set_hideInput"),
    InternalCall<&Keyboard_get_active>("KavraEngine.iPhoneKeyboard::get_active"),
    InternalCall<&Keyboard_set_active>("KavraEngine.iPhoneKeyboard::set_active"),
    InternalCall<&Keyboard_get_done>("KavraEngine.iPhoneKeyboard::get_done"),
    InternalCall<&Keyboard_INTERNAL_get_area>("KavraEngine.iPhoneKeyboard::INTERNAL_get_area"),
    InternalCall<&Keyboard_get_visible>("KavraEngine.iPhoneKeyboard::get_visible"),
};
} // namespace

// Stands outside the unnamed namespace, while kCalls inside it stays local to this file; other
// binding files can therefore use that name too.
KAVRA_INTERNAL_CALL_TABLE(Keyboard, kCalls);
