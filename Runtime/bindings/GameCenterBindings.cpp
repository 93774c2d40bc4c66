// KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform and GcLeaderboard.
// Results reach scripts through static methods of the platform class, called
// by name: at once from inside the call (direct) or queued on the device and
// delivered one per frame (deferred). Where Game Center is unavailable or the
// player is not signed in, every request ends at once with its failure
// answer, so no script waits for a result that never comes.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/graphics/TextureFormat.h"
#include "Runtime/player/DeviceServices.h"

namespace
{
// Stands in for a value when LoadAchievementDescriptions and LoadUsers queue their callbacks.
// QueueCall receives it as an ordinary int; the other values deferred here are 0 and 1, so none of
// them can be mistaken for it.
const int kNoArgument = -1000;
// Width and height in pixels of the blank player picture; at four bytes per ARGB32 pixel that is
// 76 * 76 * 4 = 23104 bytes.
const int kUserImageSize = 76;

// Null both when the common classes are not there and when they hold no platform class;
// CallPlatform treats the two alike.
MonoClass* PlatformClass()
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    return common ? common->gameCenterPlatform : nullptr;
}

// A static method of the platform class by name with its arguments; a
// missing method is logged and nothing is called.
void CallPlatform(const char* method, void** arguments, int count)
{
    // A null class yields an empty ScriptingMethod, so a missing class and a missing method end in
    // the same log line. The argument count is part of the lookup, so it must equal the number of
    // parameters the script method declares.
    MonoClass* klass = PlatformClass();
    const ScriptingMethod found = klass ? FindMethodInClass(klass, method, count) : ScriptingMethod();
    if (!found)
    {
        ErrorString(
            FormatString("Couldn't call method %s in class %s because it wasn't found.", method, "GameCenterPlatform"));
        return;
    }
    // An exception thrown by the script is caught here and logged, so the native caller carries
    // on. LoadAchievementDescriptions, for one, still queues its trigger after a clear that threw.
    MonoObject* exception = nullptr;
    InvokeManagedMethod(found.method, nullptr, arguments, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0);
}

void CallWithInt(const char* method, int value)
{
    // A value type is passed as the address of its data. The parameter is a local copy that lives
    // until CallPlatform returns, which is long enough for a direct call.
    void* arguments[] = {&value};
    CallPlatform(method, arguments, 1);
}

// The pointer to member picks which class in CommonScriptingClasses supplies the element type, so
// achievements and scores share this code. When the common classes or the picked field are null
// there is no array to build and nothing is called.
void CallWithEmptyArray(const char* method, MonoClass* CommonScriptingClasses::*elementClass)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    MonoClass* element = common ? common->*elementClass : nullptr;
    if (element == nullptr)
        return;
    // The array has length 0, so the script gets a real array with nothing in it, not null. Being
    // a reference type it is passed as itself, without the extra address that CallWithInt takes.
    void* arguments[] = {NewManagedArray(element, ManagedArrayElementSize(element), 0)};
    CallPlatform(method, arguments, 1);
}

// A queued call carries a name and one int, nothing more. Answers that need an array therefore go
// out directly through CallWithEmptyArray.
void Defer(const char* method, int value)
{
    GetDeviceGameCenter().QueueCall(method, value);
}

// Availability is tested first, and the short circuit means the sign-in state is not asked for
// where Game Center is unavailable.
bool SignedIn()
{
    const DeviceGameCenter& gameCenter = GetDeviceGameCenter();
    return gameCenter.IsAvailable() && gameCenter.IsAuthenticated();
}

// Two of the three outcomes answer before this returns: 0 when unavailable, 1 when already signed
// in. A script must have its callback in place before it calls. In the third case nothing is sent
// from here, and the answer is left to the device's sign-in.
void GameCenterPlatform_Internal_Authenticate()
{
    DeviceGameCenter& gameCenter = GetDeviceGameCenter();
    if (!gameCenter.IsAvailable())
        CallWithInt("AuthenticateCallbackWrapper", 0);
    else if (gameCenter.IsAuthenticated())
        CallWithInt("AuthenticateCallbackWrapper", 1);
    else
        gameCenter.StartAuthentication();
}

MonoBoolean GameCenterPlatform_Internal_Authenticated()
{
    return SignedIn();
}

// Needs only availability, not a sign-in, unlike the requests that test SignedIn. Where
// unavailable, the string is made from an empty view and the device is not asked.
MonoString* GameCenterPlatform_Internal_UserName()
{
    const DeviceGameCenter& gameCenter = GetDeviceGameCenter();
    return NewManagedString(gameCenter.IsAvailable() ? gameCenter.GetUserName().view() : std::string_view());
}

MonoString* GameCenterPlatform_Internal_UserID()
{
    const DeviceGameCenter& gameCenter = GetDeviceGameCenter();
    return NewManagedString(gameCenter.IsAvailable() ? gameCenter.GetUserID().view() : std::string_view());
}

MonoBoolean GameCenterPlatform_Internal_Underage()
{
    const DeviceGameCenter& gameCenter = GetDeviceGameCenter();
    return gameCenter.IsAvailable() && gameCenter.IsUnderage();
}

// The signed-in player's stored picture; otherwise a new blank one, which
// becomes the stored picture.
MonoObject* GameCenterPlatform_Internal_UserImage()
{
    // Lives across calls, so a signed-in player gets the same texture each time while the
    // reference still resolves. Without a sign-in it is not consulted: two calls make two textures
    // and leave this pointing at the second.
    static PPtr<Texture2D> s_Stored;
    if (SignedIn())
        if (Texture2D* stored = s_Stored)
            return GetManagedWrapper(stored);
    Texture2D* texture = NewObjectFromCode<Texture2D>(kMemTexture);
    if (!texture->InitTexture(kUserImageSize, kUserImageSize, kTexFormatARGB32, 0, 1))
    {
        // The texture must go before the raise, because the code relies on control not coming back
        // from it. s_Stored has not been touched yet, so a failure keeps whatever it referred to.
        DestroySingleObject(texture);
        RaiseKavraException("%s", "The player picture could not be created.");
    }
    s_Stored = texture;
    return GetManagedWrapper(texture);
}

// The timing differs by case: the failure answer 0 runs inside this call, while the success answer
// 1 comes later from the queue.
void GameCenterPlatform_Internal_LoadFriends()
{
    if (!SignedIn())
        CallWithInt("TriggerFriendsCallbackWrapper", 0);
    else
        Defer("TriggerFriendsCallbackWrapper", 1); // this device knows no friends
}

void GameCenterPlatform_Internal_LoadAchievementDescriptions()
{
    // The clear has to reach the script before the trigger below. Signed in, it runs at once and
    // only the trigger waits; otherwise both are queued, clear first, and the order rests on the
    // queue keeping it.
    if (SignedIn())
        CallWithInt("ClearAchievementDescriptions", 0);
    else
        Defer("ClearAchievementDescriptions", 0);
    Defer("TriggerAchievementDescriptionCallback", kNoArgument);
}

// Both cases end in a direct call with an empty array; being signed out only adds the log line.
void GameCenterPlatform_Internal_LoadAchievements()
{
    if (!SignedIn())
        ConsolePrintf("%s\n", "Failed to load achievements: Game Center is not available.");
    CallWithEmptyArray("AchievementCallbackWrapper", &CommonScriptingClasses::gcAchievementData);
}

void GameCenterPlatform_Internal_ReportProgress(MonoString*, double)
{
    // The sign-in state is read now and stored in the queued value, so a change before delivery
    // does not alter the answer. The achievement and its progress are not used.
    Defer("ProgressCallbackWrapper", SignedIn() ? 1 : 0);
}

void GameCenterPlatform_Internal_ReportScore(int64_t, MonoString*)
{
    Defer("ScoreCallbackWrapper", SignedIn() ? 1 : 0);
}

// Works as LoadAchievements does, with score data as the element type; the leaderboard name is not
// used.
void GameCenterPlatform_Internal_LoadScores(MonoString*)
{
    if (!SignedIn())
        ConsolePrintf("%s\n", "Failed to load scores: Game Center is not available.");
    CallWithEmptyArray("ScoreLoaderCallbackWrapper", &CommonScriptingClasses::gcScoreData);
}

// No views to show on this device.
void GameCenterPlatform_Internal_ShowAchievementsUI()
{
}

void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
}

void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(MonoString*, int)
{
}

// The answer is the same whether or not the player is signed in, and the requested users are not
// looked at.
void GameCenterPlatform_Internal_LoadUsers(MonoArray*)
{
    Defer("TriggerUsersCallbackWrapper", kNoArgument);
}

void GameCenterPlatform_Internal_ResetAllAchievements()
{
    Defer("TriggerResetAchievementCallback", SignedIn() ? 1 : 0);
}

void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(MonoBoolean show)
{
    // Passed on without an availability test; the comparison turns any nonzero MonoBoolean into
    // true.
    GetDeviceGameCenter().SetShowDefaultAchievementBanner(show != 0);
}

// ---- GcLeaderboard: one request, owned by its wrapper.
struct LeaderboardRecord
{
    // A strong handle would keep the wrapper alive for as long as the record exists. Zero means no
    // handle, which Dispose tests before freeing.
    ScriptingGCHandle owner = 0; // weak: the wrapper owns the record
    bool loading = false;
};
// Frees the record when it goes out of scope; the label must match the one given to MakeLabelled.
typedef LabelledPtr<LeaderboardRecord, kMemMono> OwnedLeaderboard;

void GcLeaderboard_Dispose(MonoObject* self)
{
    auto* record = self ? static_cast<LeaderboardRecord*>(GetManagedRecordPointer(self)) : nullptr;
    if (record == nullptr)
        return;
    // Cleared before anything is freed, so the wrapper does not keep a dangling pointer and a
    // second Dispose returns early.
    SetManagedRecordPointer(self, nullptr);
    // The record has no destructor of its own to release the handle, so it is freed here while the
    // record can still be read.
    if (record->owner)
        FreeGCHandle(record->owner);
    // Takes ownership only to free the record at the end of this scope.
    OwnedLeaderboard owned(record);
}

void StartLeaderboardRequest(MonoObject* self)
{
    // Must come first, since Dispose accepts null silently.
    if (self == nullptr)
        RaiseNullReference();
    // Drops the record of an earlier request, so a wrapper holds at most one however often it
    // loads.
    GcLeaderboard_Dispose(self);
    OwnedLeaderboard record = MakeLabelled<LeaderboardRecord, kMemMono>();
    record->owner = NewWeakGCHandle(self);
    // Nothing loads here: the request ends with its failure answer.
    record->loading = false;
    // Until this point the local pointer owns the record; release hands it to the wrapper, and
    // Dispose must free it later. The answer is queued only after the record is attached.
    SetManagedRecordPointer(self, record.release());
    Defer("LeaderboardCallbackWrapper", 0);
}

void GcLeaderboard_Internal_LoadScores(MonoObject* self, MonoString*, int, int, int, int)
{
    StartLeaderboardRequest(self);
}

void GcLeaderboard_Internal_LoadScoresWithUsers(MonoObject* self, MonoString*, int, MonoArray*)
{
    StartLeaderboardRequest(self);
}

// A null wrapper, or one with no record before its first load or after Dispose, reads as not
// loading.
MonoBoolean GcLeaderboard_Loading(MonoObject* self)
{
    auto* record = self ? static_cast<LeaderboardRecord*>(GetManagedRecordPointer(self)) : nullptr;
    return record != nullptr && record->loading;
}

// Each string must match the script class and method exactly, and each function's parameters must
// match the script declaration. Leaderboard functions take the wrapper as self; the platform ones
// have no such parameter.
const InternalCallEntry kCalls[] = {
    InternalCall<&GameCenterPlatform_Internal_Authenticate>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticate"),
    InternalCall<&GameCenterPlatform_Internal_Authenticated>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticated"),
    InternalCall<&GameCenterPlatform_Internal_UserName>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserName"),
    InternalCall<&GameCenterPlatform_Internal_UserID>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserID"),
    InternalCall<&GameCenterPlatform_Internal_Underage>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Underage"),
    InternalCall<&GameCenterPlatform_Internal_UserImage>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserImage"),
    InternalCall<&GameCenterPlatform_Internal_LoadFriends>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadFriends"),
    InternalCall<&GameCenterPlatform_Internal_LoadAchievementDescriptions>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadAchievementDescriptions"),
    InternalCall<&GameCenterPlatform_Internal_LoadAchievements>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadAchievements"),
    InternalCall<&GameCenterPlatform_Internal_ReportProgress>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ReportProgress"),
    InternalCall<&GameCenterPlatform_Internal_ReportScore>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ReportScore"),
    InternalCall<&GameCenterPlatform_Internal_LoadScores>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadScores"),
    InternalCall<&GameCenterPlatform_Internal_ShowAchievementsUI>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowAchievementsUI"),
    InternalCall<&GameCenterPlatform_Internal_ShowLeaderboardUI>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowLeaderboardUI"),
    InternalCall<&GameCenterPlatform_Internal_LoadUsers>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_LoadUsers"),
    InternalCall<&GameCenterPlatform_Internal_ResetAllAchievements>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ResetAllAchievements"),
    InternalCall<&GameCenterPlatform_Internal_ShowDefaultAchievementBanner>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowDefaultAchievementBanner"),
    InternalCall<&GameCenterPlatform_Internal_ShowSpecificLeaderboardUI>(
        "KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_ShowSpecificLeaderboardUI"),

    InternalCall<&GcLeaderboard_Internal_LoadScores>(
        "KavraEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores"),
    InternalCall<&GcLeaderboard_Internal_LoadScoresWithUsers>(
        "KavraEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScoresWithUsers"),
    InternalCall<&GcLeaderboard_Loading>("KavraEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading"),
    InternalCall<&GcLeaderboard_Dispose>("KavraEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(GameCenter, kCalls);
