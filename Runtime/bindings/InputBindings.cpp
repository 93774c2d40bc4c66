// KavraEngine.Input, Gyroscope, Compass and LocationService, and the older
// iPhoneInput: keys, axes and the mouse from the input manager; touches,
// acceleration, the gyroscope, the compass and the location from the device.
#include <cstring>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/player/DeviceServices.h"
#include "Runtime/player/InputManager.h"

namespace
{
// ---- Keys
typedef bool (InputManager::*KeyTest)(int) const;

// Shared end of the key and mouse button lookups. The test is a pointer to a const InputManager
// method, so held, pressed and released queries differ only in the pointer passed in. The code is
// handed on without a range check here; TestKeyCode and TestMouseButton bound it first.
bool TestKey(int code, KeyTest test)
{
    // The manager pointer can be null. A key then reads as not pressed and no exception is raised.
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && (input->*test)(code);
}

// Code 0 is no key; anything outside 1..569 is refused.
bool TestKeyCode(int code, KeyTest test)
{
    // Zero would pass the range check below, because that check refuses only negative codes and
    // codes from kKeyCodeCount upwards. Without this early answer it would reach the input manager
    // as if it were a key.
    if (code == 0)
        return false;
    // With a count of 570, code 569 is accepted and 570 is refused. The raise leaves the body as a
    // C++ exception, so the lookup after it does not run for a refused code.
    if (code < 0 || code >= kKeyCodeCount)
        RaiseKavraException("%s", "Invalid KeyCode enum.");
    return TestKey(code, test);
}

// Resolves a key name to its code and then follows the same path as a numeric code. An unknown
// name raises, whereas code 0 given to TestKeyCode quietly reads as false.
bool TestKeyName(MonoString* name, KeyTest test)
{
    // Kept in a local because the text is needed twice: for the lookup, and for the error message,
    // which borrows its character pointer.
    const EngineString text = ScriptingStringToCpp(name);
    const int code = StringToKeyCode(text.str());
    // The lookup answers 0 for a name it does not know. Since this is tested before TestKey looks
    // for the manager, a misspelt name raises even when there is no input manager.
    if (code == 0)
        RaiseKavraException("Input Key named: %s is unknown", text.c_str());
    return TestKey(code, test);
}

// Mouse button b is key 323 + b. A button whose code falls outside the key
// table reads as not pressed (the sum is formed wide, so no button number
// overflows it).
bool TestMouseButton(int button, KeyTest test)
{
    // Button 0 gives 323 and button 246 gives 569, the last code accepted; button 247 gives 570
    // and reads as false. The largest int gives 2147483970, which a 32-bit sum could not hold.
    const long long code = (long long)kMouseButtonKeyCode + button;
    if (code <= 0 || code >= kKeyCodeCount)
        return false;
    // Narrowing back to int loses nothing, because the sum is now known to lie between 1 and 569.
    return TestKey(int(code), test);
}

// The method pointer is a template argument, not a run-time one, so that every query becomes a
// function of its own with the plain prototype (int) to MonoBoolean. InternalCall needs such a
// function as its body, and the managed declaration has no place for a further parameter.
template<KeyTest Test>
MonoBoolean Input_KeyInt(int code)
{
    return TestKeyCode(code, Test);
}

// The counterpart for names. It is a separate body because a string parameter has a different
// signature, and the table binds it under a name of its own ending in String.
template<KeyTest Test>
MonoBoolean Input_KeyString(MonoString* name)
{
    return TestKeyName(name, Test);
}

// Mouse buttons use the same three InputManager tests as keys, so a button is simply another code
// in the key table. An unsuitable button number reads as false here, where an unsuitable key code
// raises.
template<KeyTest Test>
MonoBoolean Input_MouseButton(int button)
{
    return TestMouseButton(button, Test);
}

// ---- Axes and buttons by name
template<float (InputManager::*Read)(const std::string&) const>
float Input_Axis(MonoString* name)
{
    // Without a manager the axis reads 0 and the managed name is not converted at all. With one,
    // the name goes to the reader as it is; this body makes no check of its own for unknown axes.
    const InputManager* input = GetInputManagerPtr();
    return input ? (input->*Read)(ScriptingStringToCpp(name).str()) : 0.0f;
}

// Serves the held, pressed and released forms of a named button. The && stops before the name is
// converted when there is no manager.
template<bool (InputManager::*Read)(const std::string&) const>
MonoBoolean Input_Button(MonoString* name)
{
    const InputManager* input = GetInputManagerPtr();
    return input && (input->*Read)(ScriptingStringToCpp(name).str());
}

MonoBoolean Input_get_anyKey()
{
    const InputManager* input = GetInputManagerPtr();
    return input && input->IsAnyKeyHeld();
}

MonoBoolean Input_get_anyKeyDown()
{
    const InputManager* input = GetInputManagerPtr();
    return input && input->IsAnyKeyDown();
}

void Input_ResetInputAxes()
{
    // The device input is used without a null test, here and in the other device calls, unlike the
    // manager pointer above. The reset goes through it although the axes are read from the input
    // manager.
    GetDeviceInput().ResetInput();
}

MonoArray* Input_GetJoystickNames()
{
    // The names are gathered natively first because the managed array needs its length when it is
    // created. With no joysticks the length asked for is 0 and the loop does not run.
    DynamicArray<EngineString> names;
    GetDeviceInput().GetJoystickNames(names);
    // The element size is that of a reference, 8 bytes in a 64-bit process, since the array holds
    // string references and not the characters.
    MonoArray* array = NewManagedArray(mono_get_string_class(), int(sizeof(MonoObject*)), int(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        SetManagedArrayElementRef(array, int(i), reinterpret_cast<MonoObject*>(NewManagedString(names[i].view())));
    return array;
}

// ---- Mouse
Vector3f Input_get_mousePosition()
{
    const InputManager* input = GetInputManagerPtr();
    const Vector2f p = input ? input->GetMousePosition() : Vector2f(0, 0);
    // The managed property is a three-component vector, so z is filled with 0: a pointer at (200,
    // 50) is returned as (200, 50, 0). Without a manager the result is the origin.
    return Vector3f(p.x, p.y, 0.0f);
}

// Exactly the two floats of the managed Vector2.
Vector2f Input_get_mouseScrollDelta()
{
    const InputManager* input = GetInputManagerPtr();
    return input ? input->GetScrollDelta() : Vector2f(0, 0);
}

MonoBoolean Input_get_simulateMouseWithTouches()
{
    const InputManager* input = GetInputManagerPtr();
    return input && input->GetSimulateMouseWithTouches();
}

void Input_set_simulateMouseWithTouches(MonoBoolean on)
{
    // Without a manager the new value is dropped, not kept for later. The other setters that go
    // through the input manager behave the same way.
    if (InputManager* input = GetInputManagerPtr())
        input->SetSimulateMouseWithTouches(on != 0);
}

MonoString* Input_get_inputString()
{
    const InputManager* input = GetInputManagerPtr();
    // Both arms are made string views so that the conditional has one type, and no manager gives
    // an empty view. The view is used up within this one expression, so it does not outlive the
    // text it points into.
    return NewManagedString(input ? std::string_view(input->GetInputString()) : std::string_view());
}

// ---- Touches and acceleration
ScriptingTouch TouchAt(int index)
{
    // Common to Input.GetTouch and iPhoneInput.GetTouch, so both refuse the same indices with the
    // same messages. With two touches, 0 and 1 are valid and 2 raises.
    const DeviceInput& device = GetDeviceInput();
    if (index < 0 || index >= device.GetTouchCount())
        RaiseKavraException("%s", "Index out of bounds.");
    DeviceTouch found;
    // The device can still refuse an index that passed the bounds check. The raise keeps the
    // fields of found from being read unless the device reported success.
    if (!device.GetTouchAt(index, found))
        RaiseKavraException("%s", "Internal error.");
    ScriptingTouch touch;
    // Copied field by field because the two records differ: the device holds positions as float
    // pairs and calls the interval timeDelta, while the scripting record uses vectors and
    // deltaTime. A field added to the scripting record must be filled here as well.
    touch.fingerId = found.fingerId;
    touch.position = Vector2f(found.position[0], found.position[1]);
    touch.rawPosition = Vector2f(found.rawPosition[0], found.rawPosition[1]);
    touch.deltaPosition = Vector2f(found.deltaPosition[0], found.deltaPosition[1]);
    touch.deltaTime = found.timeDelta;
    touch.tapCount = found.tapCount;
    touch.phase = found.phase;
    return touch;
}

DeviceAccelerationEvent AccelerationEventAt(int index)
{
    DeviceAccelerationEvent event;
    // Clears the whole record, padding included, so that bytes the device does not write have a
    // defined value when the structure is returned.
    std::memset(&event, 0, sizeof(event));
    const DeviceInput& device = GetDeviceInput();
    // The order of the tests matters: the event is fetched only once the index is known to be in
    // range. A failed fetch is reported with the same message as a bad index.
    if (index < 0 || index >= device.GetAccelerationEventCount() || !device.GetAccelerationEvent(index, event))
        RaiseKavraException("%s", "Index out of bounds.");
    return event;
}

// Shared by LocationService.lastData and iPhoneInput.lastLocation, so the two give the same answer
// and the same log message.
DeviceLocation LastLocation()
{
    const DeviceInput& device = GetDeviceInput();
    // A service that is not running is only logged. No exception is raised, and the call goes on
    // to return whatever the device holds as its last location.
    if (device.GetLocationServiceStatus() != kLocationRunning)
        ConsolePrintf("%s\n", "Location service updates are not enabled. Check Handheld.locationServiceStatus before "
                              "querying last location.");
    return device.GetLastLocation();
}

ScriptingTouch Input_GetTouch(int index)
{
    return TouchAt(index);
}

int Input_get_touchCount()
{
    // This is the count TouchAt checks against, and TouchAt asks for it again on its own. The same
    // body also serves iPhoneInput.touchCount.
    return GetDeviceInput().GetTouchCount();
}

DeviceAccelerationEvent Input_GetAccelerationEvent(int index)
{
    return AccelerationEventAt(index);
}

int Input_get_accelerationEventCount()
{
    // Gives the upper bound for the index of AccelerationEventAt: valid indices run from 0 to this
    // count less one.
    return GetDeviceInput().GetAccelerationEventCount();
}

Vector3f Input_get_acceleration()
{
    return GetDeviceInput().GetLastAcceleration();
}

MonoBoolean Input_get_multiTouchEnabled()
{
    return GetDeviceInput().GetMultiTouchEnabled();
}

void Input_set_multiTouchEnabled(MonoBoolean on)
{
    GetDeviceInput().SetMultiTouchEnabled(on != 0);
}

int Input_get_deviceOrientation()
{
    // Crosses as a plain int. A managed enumeration is described by its base type in the signature
    // check, so an enumeration over int matches this result. The table also binds the body as
    // iPhoneInput.get_orientation.
    return GetDeviceInput().GetDeviceOrientation();
}

MonoBoolean Input_get_compensateSensors()
{
    return GetDeviceInput().GetCompensateSensors();
}

void Input_set_compensateSensors(MonoBoolean on)
{
    GetDeviceInput().SetCompensateSensors(on != 0);
}

MonoBoolean Input_get_isGyroAvailable()
{
    return GetDeviceInput().IsGyroAvailable();
}

// There is one gyroscope.
int Input_mainGyroIndex_Internal()
{
    // The gyroscope bodies below take an index but ignore it, so this value selects nothing.
    return 0;
}

// ---- Text input state
MonoBoolean Input_get_eatKeyPressOnTextFieldFocus()
{
    const InputManager* input = GetInputManagerPtr();
    return input && input->GetEatKeyPressOnTextFieldFocus();
}

void Input_set_eatKeyPressOnTextFieldFocus(MonoBoolean on)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetEatKeyPressOnTextFieldFocus(on != 0);
}

int Input_get_imeCompositionMode()
{
    const InputManager* input = GetInputManagerPtr();
    // Without a manager the mode reads as 0. The mode travels as an int in both directions and is
    // not checked against a range here.
    return input ? input->GetIMECompositionMode() : 0;
}

void Input_set_imeCompositionMode(int mode)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetIMECompositionMode(mode);
}

MonoString* Input_get_compositionString()
{
    const InputManager* input = GetInputManagerPtr();
    return NewManagedString(input ? std::string_view(input->GetCompositionString()) : std::string_view());
}

MonoBoolean Input_get_imeIsSelected()
{
    const InputManager* input = GetInputManagerPtr();
    return input && input->GetIMEIsSelected();
}

// The result is written through a pointer, so the managed side must declare the parameter as ref
// or out. It is written on both paths, so the caller gets (0, 0) when there is no manager.
void Input_INTERNAL_get_compositionCursorPos(Vector2f* out)
{
    const InputManager* input = GetInputManagerPtr();
    *out = input ? input->GetCompositionCursorPos() : Vector2f(0, 0);
}

// The value comes by address although it is only read. The signature drops the const, so this
// parameter is described exactly like the one of the getter: a reference to a structure of the
// size of Vector2f.
void Input_INTERNAL_set_compositionCursorPos(const Vector2f* value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetCompositionCursorPos(*value);
}

// ---- Gyroscope: the index is ignored, there is one.
template<Vector3f (DeviceInput::*Read)() const>
Vector3f Gyroscope_Vector(int)
{
    // One body for the four vector readings, chosen by the method pointer in the template
    // argument. A new reading fits only if it is a const DeviceInput method that returns Vector3f.
    return (GetDeviceInput().*Read)();
}

// Written out separately because a quaternion does not fit the Vector3f return type of the
// template above.
Quaternionf Gyroscope_attitude_Internal(int)
{
    return GetDeviceInput().GetGyroAttitude();
}

MonoBoolean Gyroscope_getEnabled_Internal(int)
{
    return GetDeviceInput().GetGyroEnabled();
}

// The unnamed index has to stay in the parameter list: it is part of the prototype that is
// compared with the managed declaration, and the flag is the second argument.
void Gyroscope_setEnabled_Internal(int, MonoBoolean enabled)
{
    GetDeviceInput().SetGyroEnabled(enabled != 0);
}

float Gyroscope_getUpdateInterval_Internal(int)
{
    return GetDeviceInput().GetGyroUpdateInterval();
}

void Gyroscope_setUpdateInterval_Internal(int, float interval)
{
    GetDeviceInput().SetGyroUpdateInterval(interval);
}

// ---- Compass and LocationService: instance calls on objects without state
// (there is one compass and one location service).
float Compass_get_magneticHeading(MonoObject*)
{
    // The unnamed object is the receiver, which the signature check expects as the first parameter
    // of an instance method. Every compass getter asks for the data afresh, so values read one
    // after another need not belong to the same sample.
    return GetDeviceInput().GetCompassData().magneticHeading;
}

float Compass_get_trueHeading(MonoObject*)
{
    return GetDeviceInput().GetCompassData().trueHeading;
}

float Compass_get_headingAccuracy(MonoObject*)
{
    return GetDeviceInput().GetCompassData().headingAccuracy;
}

Vector3f Compass_get_rawVector(MonoObject*)
{
    return GetDeviceInput().GetCompassData().rawVector;
}

// The result is a double, described as an 8-byte float. Returning a float instead would make the
// check report a mismatch with a managed double.
double Compass_get_timestamp(MonoObject*)
{
    return GetDeviceInput().GetCompassData().timestamp;
}

MonoBoolean Compass_get_enabled(MonoObject*)
{
    return GetDeviceInput().GetCompassEnabled();
}

void Compass_set_enabled(MonoObject*, MonoBoolean enabled)
{
    GetDeviceInput().SetCompassEnabled(enabled != 0);
}

// ---- LocationService
MonoBoolean LocationService_get_isEnabledByUser(MonoObject*)
{
    return GetDeviceInput().IsLocationServiceEnabledByUser();
}

int LocationService_get_status(MonoObject*)
{
    // The same status LastLocation compares with kLocationRunning, so a script can test it first
    // and avoid the log message.
    return GetDeviceInput().GetLocationServiceStatus();
}

DeviceLocation LocationService_get_lastData(MonoObject*)
{
    return LastLocation();
}

// Accuracy comes first and distance second. Both are floats, so the signature check could not
// notice if the two were exchanged.
void LocationService_Start(MonoObject*, float desiredAccuracy, float updateDistance)
{
    GetDeviceInput().StartLocationUpdates(desiredAccuracy, updateDistance);
}

void LocationService_Stop(MonoObject*)
{
    GetDeviceInput().StopLocationUpdates();
}

// ---- iPhoneInput: the same state under the older names.
DeviceLocation iPhoneInput_get_lastLocation()
{
    return LastLocation();
}

// The older 32-byte record: no raw position.
ScriptingIPhoneTouch iPhoneInput_GetTouch(int index)
{
    // Builds on TouchAt, so the index check and its exceptions are those of Input.GetTouch, and
    // only the copy into the smaller record is added.
    const ScriptingTouch touch = TouchAt(index);
    ScriptingIPhoneTouch out;
    // The fields add up to the 32 bytes: 4 for the finger, 8 for each of the two vectors, and 4
    // each for the time, the tap count and the phase.
    out.fingerId = touch.fingerId;
    out.position = touch.position;
    out.deltaPosition = touch.deltaPosition;
    out.timeDelta = touch.deltaTime;
    out.tapCount = touch.tapCount;
    out.phase = touch.phase;
    return out;
}

// Binds managed names to bodies. A name must match its managed method letter for letter, since it
// is the sole link between the sides. One body may stand under two names, as the touch count does
// for Input and iPhoneInput, but a name may have only one body. The array has static storage
// because the table below keeps a pointer to it.
const InternalCallEntry kCalls[] = {
    InternalCall<&Input_mainGyroIndex_Internal>("KavraEngine.Input::mainGyroIndex_Internal"),
    InternalCall<&Input_KeyInt<&InputManager::GetKey>>("KavraEngine.Input::GetKeyInt"),
    InternalCall<&Input_KeyString<&InputManager::GetKey>>("KavraEngine.Input::GetKeyString"),
    InternalCall<&Input_KeyInt<&InputManager::GetKeyUp>>("KavraEngine.Input::GetKeyUpInt"),
    InternalCall<&Input_KeyString<&InputManager::GetKeyUp>>("KavraEngine.Input::GetKeyUpString"),
    InternalCall<&Input_KeyInt<&InputManager::GetKeyDown>>("KavraEngine.Input::GetKeyDownInt"),
    InternalCall<&Input_KeyString<&InputManager::GetKeyDown>>("KavraEngine.Input::GetKeyDownString"),
    InternalCall<&Input_Axis<&InputManager::GetAxis>>("KavraEngine.Input::GetAxis"),
    InternalCall<&Input_Axis<&InputManager::GetAxisRaw>>("KavraEngine.Input::GetAxisRaw"),
    InternalCall<&Input_Button<&InputManager::GetButton>>("KavraEngine.Input::GetButton"),
    InternalCall<&Input_get_compensateSensors>("KavraEngine.Input::get_compensateSensors"),
    InternalCall<&Input_set_compensateSensors>("KavraEngine.Input::set_compensateSensors"),
    InternalCall<&Input_get_isGyroAvailable>("KavraEngine.Input::get_isGyroAvailable"),
    InternalCall<&Input_Button<&InputManager::GetButtonDown>>("KavraEngine.Input::GetButtonDown"),
    InternalCall<&Input_Button<&InputManager::GetButtonUp>>("KavraEngine.Input::GetButtonUp"),
    InternalCall<&Input_GetJoystickNames>("KavraEngine.Input::GetJoystickNames"),
    InternalCall<&Input_MouseButton<&InputManager::GetKey>>("KavraEngine.Input::GetMouseButton"),
    InternalCall<&Input_MouseButton<&InputManager::GetKeyDown>>("KavraEngine.Input::GetMouseButtonDown"),
    InternalCall<&Input_MouseButton<&InputManager::GetKeyUp>>("KavraEngine.Input::GetMouseButtonUp"),
    InternalCall<&Input_ResetInputAxes>("KavraEngine.Input::ResetInputAxes"),
    InternalCall<&Input_get_mousePosition>("KavraEngine.Input::get_mousePosition"),
    InternalCall<&Input_get_mouseScrollDelta>("KavraEngine.Input::get_mouseScrollDelta"),
    InternalCall<&Input_get_simulateMouseWithTouches>("KavraEngine.Input::get_simulateMouseWithTouches"),
    InternalCall<&Input_set_simulateMouseWithTouches>("KavraEngine.Input::set_simulateMouseWithTouches"),
    InternalCall<&Input_get_anyKey>("KavraEngine.Input::get_anyKey"),
    InternalCall<&Input_get_anyKeyDown>("KavraEngine.Input::get_anyKeyDown"),
    InternalCall<&Input_get_inputString>("KavraEngine.Input::get_inputString"),
    InternalCall<&Input_get_acceleration>("KavraEngine.Input::get_acceleration"),
    InternalCall<&Input_GetAccelerationEvent>("KavraEngine.Input::GetAccelerationEvent"),
    InternalCall<&Input_get_accelerationEventCount>("KavraEngine.Input::get_accelerationEventCount"),
    InternalCall<&Input_GetTouch>("KavraEngine.Input::GetTouch"),
    InternalCall<&Input_get_touchCount>("KavraEngine.Input::get_touchCount"),
    InternalCall<&Input_get_eatKeyPressOnTextFieldFocus>("KavraEngine.Input::get_eatKeyPressOnTextFieldFocus"),
    InternalCall<&Input_set_eatKeyPressOnTextFieldFocus>("KavraEngine.Input::set_eatKeyPressOnTextFieldFocus"),
    InternalCall<&Input_get_multiTouchEnabled>("KavraEngine.Input::get_multiTouchEnabled"),
    InternalCall<&Input_set_multiTouchEnabled>("KavraEngine.Input::set_multiTouchEnabled"),
    InternalCall<&Input_get_deviceOrientation>("KavraEngine.Input::get_deviceOrientation"),
    InternalCall<&Input_get_imeCompositionMode>("KavraEngine.Input::get_imeCompositionMode"),
    InternalCall<&Input_set_imeCompositionMode>("KavraEngine.Input::set_imeCompositionMode"),
    InternalCall<&Input_get_compositionString>("KavraEngine.Input::get_compositionString"),
    InternalCall<&Input_get_imeIsSelected>("KavraEngine.Input::get_imeIsSelected"),
    InternalCall<&Input_INTERNAL_get_compositionCursorPos>("KavraEngine.Input::INTERNAL_get_compositionCursorPos"),
    InternalCall<&Input_INTERNAL_set_compositionCursorPos>("KavraEngine.Input::INTERNAL_set_compositionCursorPos"),

    InternalCall<&Gyroscope_Vector<&DeviceInput::GetGyroRotationRate>>("KavraEngine.Gyroscope::rotationRate_Internal"),
    InternalCall<&Gyroscope_Vector<&DeviceInput::GetGyroRotationRateUnbiased>>(
        "KavraEngine.Gyroscope::rotationRateUnbiased_Internal"),
    InternalCall<&Gyroscope_Vector<&DeviceInput::GetGyroGravity>>("KavraEngine.Gyroscope::gravity_Internal"),
    InternalCall<&Gyroscope_Vector<&DeviceInput::GetGyroUserAcceleration>>(
        "KavraEngine.Gyroscope::userAcceleration_Internal"),
    InternalCall<&Gyroscope_attitude_Internal>("KavraEngine.Gyroscope::attitude_Internal"),
    InternalCall<&Gyroscope_getEnabled_Internal>("KavraEngine.Gyroscope::getEnabled_Internal"),
    InternalCall<&Gyroscope_setEnabled_Internal>("KavraEngine.Gyroscope::setEnabled_Internal"),
    InternalCall<&Gyroscope_getUpdateInterval_Internal>("KavraEngine.Gyroscope::getUpdateInterval_Internal"),
    InternalCall<&Gyroscope_setUpdateInterval_Internal>("KavraEngine.Gyroscope::setUpdateInterval_Internal"),

    InternalCall<&Compass_get_magneticHeading>("KavraEngine.Compass::get_magneticHeading"),
    InternalCall<&Compass_get_trueHeading>("KavraEngine.Compass::get_trueHeading"),
    InternalCall<&Compass_get_headingAccuracy>("KavraEngine.Compass::get_headingAccuracy"),
    InternalCall<&Compass_get_rawVector>("KavraEngine.Compass::get_rawVector"),
    InternalCall<&Compass_get_timestamp>("KavraEngine.Compass::get_timestamp"),
    InternalCall<&Compass_get_enabled>("KavraEngine.Compass::get_enabled"),
    InternalCall<&Compass_set_enabled>("KavraEngine.Compass::set_enabled"),

    InternalCall<&LocationService_get_isEnabledByUser>("KavraEngine.LocationService::get_isEnabledByUser"),
    InternalCall<&LocationService_get_status>("KavraEngine.LocationService::get_status"),
    InternalCall<&LocationService_get_lastData>("KavraEngine.LocationService::get_lastData"),
    InternalCall<&LocationService_Start>("KavraEngine.LocationService::Start"),
    InternalCall<&LocationService_Stop>("KavraEngine.LocationService::Stop"),

    InternalCall<&iPhoneInput_GetTouch>("KavraEngine.iPhoneInput::GetTouch"),
    InternalCall<&Input_get_touchCount>("KavraEngine.iPhoneInput::get_touchCount"),
    InternalCall<&Input_get_multiTouchEnabled>("KavraEngine.iPhoneInput::get_multiTouchEnabled"),
    InternalCall<&Input_set_multiTouchEnabled>("KavraEngine.iPhoneInput::set_multiTouchEnabled"),
    InternalCall<&Input_GetAccelerationEvent>("KavraEngine.iPhoneInput::GetAccelerationEvent"),
    InternalCall<&Input_get_accelerationEventCount>("KavraEngine.iPhoneInput::get_accelerationEventCount"),
    InternalCall<&Input_get_acceleration>("KavraEngine.iPhoneInput::get_acceleration"),
    InternalCall<&Input_get_deviceOrientation>("KavraEngine.iPhoneInput::get_orientation"),
    InternalCall<&iPhoneInput_get_lastLocation>("KavraEngine.iPhoneInput::get_lastLocation"),
};
} // namespace

// Stands outside the unnamed namespace so that kInputInternalCalls has external linkage and other
// files can refer to it. The macro takes the entry count from sizeof, so it needs the array itself
// and not a pointer. Defining the table registers nothing; that takes a call to
// RegisterInternalCallTable.
KAVRA_INTERNAL_CALL_TABLE(Input, kCalls);
