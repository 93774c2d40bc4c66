// KavraEngine.Handheld, iPhone, iPhoneUtils and iPhoneSettings: movies,
// vibration, the activity indicator, device identity and settings.
#include <cmath>

#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/gfxdevice/ShaderCache.h"
#include "Runtime/player/ApplicationServices.h"
#include "Runtime/player/DeviceServices.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/ScreenManager.h"

namespace
{
// For values the device always supplies as a string; the script gets a string object, possibly an
// empty one.
MonoString* NewString(const EngineString& text)
{
    return NewManagedString(text.view());
}

// For values the device may not have. No value becomes a null string in the script, while a value
// that is present but empty stays an empty string, so the two can be told apart.
MonoString* NewStringOrNull(const std::optional<EngineString>& text)
{
    return text ? NewManagedString(text->view()) : nullptr;
}

// NaN and below 0 give 0, above 1 gives 255, else rounded.
UInt8 ColorChannelToByte(float channel)
{
    // NaN needs its own test: every comparison with it is false, so it would pass both range
    // checks, and converting it to an integer is undefined.
    if (std::isnan(channel) || channel < 0.0f)
        return 0;
    if (channel > 1.0f)
        return 255;
    // Adding 0.5 before the cast cuts off the fraction rounds to nearest. A channel of 0.25 gives
    // 63.75, then 64.25, and ends as 64; 1.0 gives 255.5 and ends as 255, still within a byte.
    return UInt8(channel * 255.0f + 0.5f);
}

// Shared by the Handheld and iPhoneUtils entry points, so both convert the background colour in
// the same way.
void PlayMovie(MonoString* path, const ColorRGBAf* color, int controlMode, int scalingMode)
{
    ColorRGBA32 background;
    background.r = ColorChannelToByte(color->r);
    background.g = ColorChannelToByte(color->g);
    background.b = ColorChannelToByte(color->b);
    background.a = ColorChannelToByte(color->a);
    // The converted path is a temporary that lives until this statement ends. The view into it is
    // valid during the call but not after it.
    GetDeviceSystem().PlayFullScreenMovie(ScriptingStringToCpp(path).view(), background, controlMode, scalingMode);
}

// ---- Handheld
// True whether or not a movie was started.
MonoBoolean Handheld_INTERNAL_CALL_PlayFullScreenMovie(MonoString* path, const ColorRGBAf* color, int controlMode,
                                                       int scalingMode)
{
    PlayMovie(path, color, controlMode, scalingMode);
    return true;
}

void Handheld_Vibrate()
{
    GetDeviceSystem().Vibrate();
}

MonoBoolean Handheld_get_use32BitDisplayBuffer()
{
    // Reads as false when there are no player settings; the existence test must come first because
    // the settings are returned by reference.
    return PlayerSettingsExists() && GetPlayerSettings().use32BitDisplayBuffer;
}

void Handheld_set_use32BitDisplayBuffer(MonoBoolean use)
{
    // Without player settings the new value is dropped, and the getter keeps returning false.
    if (PlayerSettingsExists())
        GetPlayerSettings().use32BitDisplayBuffer = use != 0;
}

void Handheld_SetActivityIndicatorStyleImpl(int style)
{
    // Only stores the style. An indicator already on screen is not touched; the value is read at
    // the next StartActivityIndicator.
    if (PlayerSettingsExists())
        GetPlayerSettings().iosShowActivityIndicatorOnLoading = style;
}

int Handheld_GetActivityIndicatorStyle()
{
    // -1 tells that there are no player settings to read a style from. StartActivityIndicator
    // passes that -1 on as it is.
    return PlayerSettingsExists() ? GetPlayerSettings().iosShowActivityIndicatorOnLoading : -1;
}

void Handheld_StartActivityIndicator()
{
    // The style is read at this moment, so a script has to set it before starting the indicator.
    GetDeviceSystem().ShowActivityIndicator(Handheld_GetActivityIndicatorStyle());
}

void Handheld_StopActivityIndicator()
{
    GetDeviceSystem().HideActivityIndicator();
}

// Nothing when the device keeps no program cache.
void Handheld_ClearShaderCache()
{
    if (!GetShaderCacheFolder().empty())
        ClearShaderCache();
}

// ---- iPhone
int iPhone_get_generation()
{
    // Also registered as the generation of iPhoneSettings, so a change here affects both managed
    // classes.
    return GetDeviceSystem().GetDeviceGeneration();
}

void iPhone_SetNoBackupFlag(MonoString* path)
{
    // Setting and resetting are one device call that differs only in the flag. As with movies, the
    // path view is valid just for the duration of the call.
    GetDeviceSystem().SetExcludedFromBackup(ScriptingStringToCpp(path).view(), true);
}

void iPhone_ResetNoBackupFlag(MonoString* path)
{
    GetDeviceSystem().SetExcludedFromBackup(ScriptingStringToCpp(path).view(), false);
}

MonoString* iPhone_get_vendorIdentifier()
{
    // Goes through NewStringOrNull, so a script must expect null here, unlike with
    // uniqueIdentifier below.
    return NewStringOrNull(GetDeviceSystem().GetVendorIdentifier());
}

MonoString* iPhone_get_advertisingIdentifier()
{
    return NewStringOrNull(GetDeviceSystem().GetAdvertisingIdentifier());
}

MonoBoolean iPhone_get_advertisingTrackingEnabled()
{
    return GetDeviceSystem().IsAdvertisingTrackingEnabled();
}

// ---- iPhoneUtils: a path containing "://" plays as a URL either way.
void iPhoneUtils_INTERNAL_CALL_PlayMovie(MonoString* path, const ColorRGBAf* color, int controlMode, int scalingMode)
{
    // Serves both PlayMovie and PlayMovieURL in the table, and returns nothing to the script.
    PlayMovie(path, color, controlMode, scalingMode);
}

// ---- iPhoneSettings
int iPhoneSettings_get_screenOrientation()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the result is 0, which the vertical getter below then compares like
    // any other value.
    return screen ? screen->GetScreenOrientation() : 0;
}

void iPhoneSettings_set_screenOrientation(int orientation)
{
    // This is a request to the screen manager; the getter reports whatever the manager holds, not
    // the value asked for here.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestOrientation(orientation);
}

MonoBoolean iPhoneSettings_get_verticalOrientation()
{
    // True for kPortrait alone. Any other orientation value counts as not vertical.
    return iPhoneSettings_get_screenOrientation() == kPortrait;
}

// The device's screen manager only prints that it must not be called.
void iPhoneSettings_set_verticalOrientation(MonoBoolean vertical)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetScreenOrientation(vertical ? kPortrait : kLandscapeLeft);
}

MonoBoolean iPhoneSettings_get_screenCanDarken()
{
    return GetDeviceSystem().GetScreenCanDarken();
}

void iPhoneSettings_set_screenCanDarken(MonoBoolean canDarken)
{
    GetDeviceSystem().SetScreenCanDarken(canDarken != 0);
}

MonoString* iPhoneSettings_get_uniqueIdentifier()
{
    // This and the four getters below return a plain string from the device, so they use NewString
    // and have no null case.
    return NewString(GetDeviceSystem().GetUniqueIdentifier());
}

MonoString* iPhoneSettings_get_name()
{
    return NewString(GetDeviceSystem().GetDeviceName());
}

MonoString* iPhoneSettings_get_model()
{
    return NewString(GetDeviceSystem().GetDeviceModel());
}

MonoString* iPhoneSettings_get_systemName()
{
    return NewString(GetDeviceSystem().GetSystemName());
}

MonoString* iPhoneSettings_get_systemVersion()
{
    return NewString(GetDeviceSystem().GetSystemVersion());
}

int iPhoneSettings_get_internetReachability()
{
    // Comes from a free platform function, not from the device system object used by the getters
    // above.
    return InternetReachabilityOfPlatform();
}

int iPhoneSettings_get_locationServiceStatus()
{
    // The location calls go to the device input object rather than the device system. Status and
    // permission are separate queries.
    return GetDeviceInput().GetLocationServiceStatus();
}

MonoBoolean iPhoneSettings_get_locationServiceEnabledByUser()
{
    return GetDeviceInput().IsLocationServiceEnabledByUser();
}

void iPhoneSettings_StartLocationServiceUpdates(float desiredAccuracy, float distanceFilter)
{
    // Both values are passed on as the script gave them, with no range check here.
    GetDeviceInput().StartLocationUpdates(desiredAccuracy, distanceFilter);
}

void iPhoneSettings_StopLocationServiceUpdates()
{
    GetDeviceInput().StopLocationUpdates();
}

// One table covers all four managed classes. Three functions appear twice under different names:
// Handheld_Vibrate, iPhone_get_generation and the iPhoneUtils movie call. Changing the signature
// of one of them therefore means changing two managed declarations.
const InternalCallEntry kCalls[] = {
    InternalCall<&Handheld_INTERNAL_CALL_PlayFullScreenMovie>(
        "KavraEngine.Handheld::INTERNAL_CALL_PlayFullScreenMovie"),
    InternalCall<&Handheld_Vibrate>("KavraEngine.Handheld::Vibrate"),
    InternalCall<&Handheld_get_use32BitDisplayBuffer>("KavraEngine.Handheld::get_use32BitDisplayBuffer"),
    InternalCall<&Handheld_set_use32BitDisplayBuffer>("KavraEngine.Handheld::set_use32BitDisplayBuffer"),
    InternalCall<&Handheld_SetActivityIndicatorStyleImpl>("KavraEngine.Handheld::SetActivityIndicatorStyleImpl"),
    InternalCall<&Handheld_GetActivityIndicatorStyle>("KavraEngine.Handheld::GetActivityIndicatorStyle"),
    InternalCall<&Handheld_StartActivityIndicator>("KavraEngine.Handheld::StartActivityIndicator"),
    InternalCall<&Handheld_StopActivityIndicator>("KavraEngine.Handheld::StopActivityIndicator"),
    InternalCall<&Handheld_ClearShaderCache>("KavraEngine.Handheld::ClearShaderCache"),

    InternalCall<&iPhone_get_generation>("KavraEngine.iPhone::get_generation"),
    InternalCall<&iPhone_SetNoBackupFlag>("KavraEngine.iPhone::SetNoBackupFlag"),
    InternalCall<&iPhone_ResetNoBackupFlag>("KavraEngine.iPhone::ResetNoBackupFlag"),
    InternalCall<&iPhone_get_vendorIdentifier>("KavraEngine.iPhone::get_vendorIdentifier"),
    InternalCall<&iPhone_get_advertisingIdentifier>("KavraEngine.iPhone::get_advertisingIdentifier"),
    InternalCall<&iPhone_get_advertisingTrackingEnabled>("KavraEngine.iPhone::get_advertisingTrackingEnabled"),

    InternalCall<&iPhoneUtils_INTERNAL_CALL_PlayMovie>("KavraEngine.iPhoneUtils::INTERNAL_CALL_PlayMovie"),
    InternalCall<&iPhoneUtils_INTERNAL_CALL_PlayMovie>("KavraEngine.iPhoneUtils::INTERNAL_CALL_PlayMovieURL"),
    InternalCall<&Handheld_Vibrate>("KavraEngine.iPhoneUtils::Vibrate"),

    InternalCall<&iPhoneSettings_get_screenOrientation>("KavraEngine.iPhoneSettings::get_screenOrientation"),
    InternalCall<&iPhoneSettings_set_screenOrientation>("KavraEngine.iPhoneSettings::set_screenOrientation"),
    InternalCall<&iPhoneSettings_get_verticalOrientation>("KavraEngine.iPhoneSettings::get_verticalOrientation"),
    InternalCall<&iPhoneSettings_set_verticalOrientation>("KavraEngine.iPhoneSettings::set_verticalOrientation"),
    InternalCall<&iPhoneSettings_get_screenCanDarken>("KavraEngine.iPhoneSettings::get_screenCanDarken"),
    InternalCall<&iPhoneSettings_set_screenCanDarken>("KavraEngine.iPhoneSettings::set_screenCanDarken"),
    InternalCall<&iPhoneSettings_get_uniqueIdentifier>("KavraEngine.iPhoneSettings::get_uniqueIdentifier"),
    InternalCall<&iPhoneSettings_get_name>("KavraEngine.iPhoneSettings::get_name"),
    InternalCall<&iPhoneSettings_get_model>("KavraEngine.iPhoneSettings::get_model"),
    InternalCall<&iPhoneSettings_get_systemName>("KavraEngine.iPhoneSettings::get_systemName"),
    InternalCall<&iPhoneSettings_get_systemVersion>("KavraEngine.iPhoneSettings::get_systemVersion"),
    InternalCall<&iPhoneSettings_get_internetReachability>("KavraEngine.iPhoneSettings::get_internetReachability"),
    InternalCall<&iPhone_get_generation>("KavraEngine.iPhoneSettings::get_generation"),
    InternalCall<&iPhoneSettings_get_locationServiceStatus>("KavraEngine.iPhoneSettings::get_locationServiceStatus"),
    InternalCall<&iPhoneSettings_get_locationServiceEnabledByUser>(
        "KavraEngine.iPhoneSettings::get_locationServiceEnabledByUser"),
    InternalCall<&iPhoneSettings_StartLocationServiceUpdates>(
        "KavraEngine.iPhoneSettings::StartLocationServiceUpdates"),
    InternalCall<&iPhoneSettings_StopLocationServiceUpdates>("KavraEngine.iPhoneSettings::StopLocationServiceUpdates"),
};
} // namespace

// Registered under the name Handheld, but the table also carries the entries of iPhone,
// iPhoneUtils and iPhoneSettings.
KAVRA_INTERNAL_CALL_TABLE(Handheld, kCalls);
