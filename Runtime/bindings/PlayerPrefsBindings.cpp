// KavraEngine.PlayerPrefs: typed preferences in the device's store. A null
// key is the empty key; the store escapes keys ('@' -> '_'). Reads of a
// value of another kind give the default.
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/player/DeviceServices.h"

namespace
{
// Returns the store's own result, which lets the managed side notice a value that was not
// accepted. The two setters below do the same.
MonoBoolean PlayerPrefs_TrySetInt(MonoString* key, int value)
{
    // The converted key is a temporary that lives until the end of the statement, so its view is
    // valid throughout the store call. Putting the view in a variable first would leave it
    // dangling.
    return GetDevicePreferences().SetInt(ScriptingStringToCpp(key).view(), value);
}

MonoBoolean PlayerPrefs_TrySetFloat(MonoString* key, float value)
{
    return GetDevicePreferences().SetFloat(ScriptingStringToCpp(key).view(), value);
}

// The doubled "Set" is part of the name registered in the table below and has to stay the same in
// both places.
MonoBoolean PlayerPrefs_TrySetSetString(MonoString* key, MonoString* value)
{
    return GetDevicePreferences().SetString(ScriptingStringToCpp(key).view(), ScriptingStringToCpp(value).view());
}

int PlayerPrefs_GetInt(MonoString* key, int defaultValue)
{
    return GetDevicePreferences().GetInt(ScriptingStringToCpp(key).view(), defaultValue);
}

float PlayerPrefs_GetFloat(MonoString* key, float defaultValue)
{
    return GetDevicePreferences().GetFloat(ScriptingStringToCpp(key).view(), defaultValue);
}

MonoString* PlayerPrefs_GetString(MonoString* key, MonoString* defaultValue)
{
    // The result is held in a string of its own, because the temporaries for the key and the
    // default are gone once this statement ends.
    const EngineString value =
        GetDevicePreferences().GetString(ScriptingStringToCpp(key).view(), ScriptingStringToCpp(defaultValue).view());
    return NewManagedString(value.view());
}

MonoBoolean PlayerPrefs_HasKey(MonoString* key)
{
    return GetDevicePreferences().HasKey(ScriptingStringToCpp(key).view());
}

// Reports nothing back to the script, unlike the setters. DeleteAll and Save are silent in the
// same way.
void PlayerPrefs_DeleteKey(MonoString* key)
{
    GetDevicePreferences().DeleteKey(ScriptingStringToCpp(key).view());
}

void PlayerPrefs_DeleteAll()
{
    GetDevicePreferences().DeleteAll();
}

void PlayerPrefs_Save()
{
    GetDevicePreferences().Save();
}

// The names carry no parameter list, so each managed method listed here needs a name of its own
// within the class.
const InternalCallEntry kCalls[] = {
    InternalCall<&PlayerPrefs_TrySetInt>("KavraEngine.PlayerPrefs::TrySetInt"),
    InternalCall<&PlayerPrefs_TrySetFloat>("KavraEngine.PlayerPrefs::TrySetFloat"),
    InternalCall<&PlayerPrefs_TrySetSetString>("KavraEngine.PlayerPrefs::TrySetSetString"),
    InternalCall<&PlayerPrefs_GetInt>("KavraEngine.PlayerPrefs::GetInt"),
    InternalCall<&PlayerPrefs_GetFloat>("KavraEngine.PlayerPrefs::GetFloat"),
    InternalCall<&PlayerPrefs_GetString>("KavraEngine.PlayerPrefs::GetString"),
    InternalCall<&PlayerPrefs_HasKey>("KavraEngine.PlayerPrefs::HasKey"),
    InternalCall<&PlayerPrefs_DeleteKey>("KavraEngine.PlayerPrefs::DeleteKey"),
    InternalCall<&PlayerPrefs_DeleteAll>("KavraEngine.PlayerPrefs::DeleteAll"),
    InternalCall<&PlayerPrefs_Save>("KavraEngine.PlayerPrefs::Save"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(PlayerPrefs, kCalls);
