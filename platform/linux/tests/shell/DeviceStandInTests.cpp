#include "platform/linux/Ads.h"
#include "platform/linux/AppFolders.h"
#include "platform/linux/CrashReports.h"
#include "platform/linux/DeviceSensors.h"
#include "platform/linux/DeviceProfile.h"
#include "platform/linux/GameCenter.h"
#include "platform/linux/HandheldServices.h"
#include "platform/linux/Notifications.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Runtime/foundation/LogReport.h"

namespace
{
TEST(AdStandIn, BannersAreLaidOutButNeverLoad)
{
    ResetAds();
    SetAdParentViewSize(320, 480);
    const uintptr_t banner = CreateAdBanner(0, -1);
    ASSERT_NE(banner, 0u);
    float x, y, width, height;
    MoveAdBanner(banner, 0.5f);
    ASSERT_TRUE(GetAdBannerRect(banner, x, y, width, height));
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    EXPECT_FLOAT_EQ(width, 1.0f);
    // Rectangles are fractions of the parent: 50 points of 480 give about 0.104.
    EXPECT_FLOAT_EQ(height, 50.0f / 480.0f);

    // Bottom-right medium rectangle.
    const uintptr_t rectangle = CreateAdBanner(1, 1 | (1 << 2));
    ASSERT_TRUE(GetAdBannerRect(rectangle, x, y, width, height));
    // The sums are 1 when the right and bottom edges meet the parent's, whatever size the
    // rectangle has.
    EXPECT_FLOAT_EQ(x + width, 1.0f);
    EXPECT_FLOAT_EQ(y + height, 1.0f);

    ShowAdBanner(banner, true);
    // Showing a banner that has not loaded leaves it invisible.
    EXPECT_FALSE(IsAdBannerLoaded(banner));
    EXPECT_FALSE(IsAdBannerVisible(banner));

    // A parent without size is ignored: the ratios never divide by zero.
    SetAdParentViewSize(0, 0);
    LayoutAdBanner(banner, 0);
    ASSERT_TRUE(GetAdBannerRect(banner, x, y, width, height));
    // The width is still the full parent, as under the earlier 320x480 size, and the layout call
    // moved the banner from 0.5 back to the top.
    EXPECT_EQ(std::vector<float>({x, y, width}), std::vector<float>({0, 0, 1}));

    // Destroyed, unknown and kind-mismatched handles are ignored.
    DestroyAdBanner(banner);
    EXPECT_FALSE(GetAdBannerRect(banner, x, y, width, height));
    ShowAdBanner(banner, true);
    const uintptr_t interstitial = CreateInterstitialAd(false);
    EXPECT_FALSE(GetAdBannerRect(interstitial, x, y, width, height));
    // A banner handle given to an interstitial query answers false, the reverse of the check
    // above.
    EXPECT_FALSE(IsInterstitialAdLoaded(rectangle));
    ShowInterstitialAd(0x12345);
    // The rectangle and the interstitial remain: the first banner was destroyed, and showing an
    // unknown handle creates nothing.
    EXPECT_EQ(GetLiveAdCount(), 2);
    ResetAds();
    EXPECT_EQ(GetLiveAdCount(), 0);
}

std::vector<std::pair<std::string, int>> g_Calls;
// The call queue takes a plain function pointer, so the calls are gathered in a global that the
// test clears first.
void RecordCall(const char* method, int value)
{
    g_Calls.emplace_back(method, value);
}

TEST(GameCenterStandIn, UnavailableUnlessATestMakesItSo)
{
    ResetGameCenter();
    g_Calls.clear();
    SetGameCenterCallQueue(&RecordCall);
    EXPECT_FALSE(IsGameCenterAvailable());
    StartGameCenterAuthentication();
    EXPECT_FALSE(IsGameCenterAuthenticationPending());
    EXPECT_FALSE(GetGameCenterLocalPlayer().authenticated);

    // The profile is shared by the process, so its version is kept here and put back at the end of
    // the test.
    const std::string version = GetDeviceProfile().systemVersion;
    GetDeviceProfile().systemVersion = "5.0";
    GameCenterPlayer player;
    player.alias = "Tester";
    player.playerID = "G:1";
    SetGameCenterAvailableForTests(true, player);
    EXPECT_TRUE(IsGameCenterAvailable());
    StartGameCenterAuthentication();
    StartGameCenterAuthentication();
    EXPECT_TRUE(IsGameCenterAuthenticationPending());
    CompleteGameCenterAuthentication(true);
    CompleteGameCenterAuthentication(false); // nothing pending any more
    // Two starts and two completions give a single callback, with 1 for success: a start while one
    // is pending adds nothing, and the late failure neither calls back nor undoes the login.
    EXPECT_EQ(g_Calls, (std::vector<std::pair<std::string, int>>{{"AuthenticateCallbackWrapper", 1}}));
    EXPECT_TRUE(GetGameCenterLocalPlayer().authenticated);
    EXPECT_EQ(GetGameCenterLocalPlayer().alias, "Tester");

    // Older systems have no Game Center.
    GetDeviceProfile().systemVersion = "4.0";
    // Availability is still switched on for tests, so the version alone turns the answer to false.
    EXPECT_FALSE(IsGameCenterAvailable());
    GetDeviceProfile().systemVersion = version;
    SetGameCenterCallQueue(nullptr);
    ResetGameCenter();
}

TEST(HandheldStandIn, MoviePathsControlModesAndColours)
{
    ResetHandheldServices();
    const unsigned char colour[4] = {255, 0, 128, 255};
    // Each row pairs the arguments of one call with the request it must leave. Relative paths go
    // under Data/Raw, a leading slash starts at the application folder, and a URL passes
    // unchanged. Control modes 0, 1 and 2 map to styles 2, 1 and 0; mode 7 is treated like 0, and
    // the scaling modes 9 and -1 both become 1.
    struct Case
    {
        const char* path;
        int controlMode, scalingMode;
        const char* target;
        bool isURL;
        int controlStyle, scaling;
    };
    const Case cases[] = {
        {"intro.mp4", 0, 1, "/app/Data/Raw/intro.mp4", false, 2, 1},
        {"/movies/intro.mp4", 1, 3, "/app/movies/intro.mp4", false, 1, 3},
        {"http://example.com/m.mp4", 2, 9, "http://example.com/m.mp4", true, 0, 1},
        {"x.mp4", 7, -1, "/app/Data/Raw/x.mp4", false, 2, 1},
    };
    for (const Case& c : cases)
    {
        PlayFullScreenMovie(c.path, colour, c.controlMode, c.scalingMode, "/app");
        MovieRequest request;
        ASSERT_TRUE(GetLastMovieRequest(request)) << c.path;
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.isURL, c.isURL) << c.path;
        EXPECT_EQ(request.controlStyle, c.controlStyle) << c.path;
        EXPECT_EQ(request.scalingMode, c.scaling) << c.path;
        EXPECT_EQ(request.cancelOnTouch, c.controlMode == 2) << c.path;
        // Colour bytes become fractions of 255, so 128 is about 0.502.
        EXPECT_FLOAT_EQ(request.background[2], 128.0f / 255.0f);
    }
    // An empty path plays nothing.
    PlayFullScreenMovie("", colour, 0, 0, "/app");
    MovieRequest last;
    ASSERT_TRUE(GetLastMovieRequest(last));
    // This is still the target of the table's last row, so the call above recorded no new request.
    EXPECT_EQ(last.target, "/app/Data/Raw/x.mp4");

    ShowActivityIndicator(-1);
    EXPECT_FALSE(IsActivityIndicatorShown());
    ShowActivityIndicator(0);
    ShowActivityIndicator(1);
    EXPECT_TRUE(IsActivityIndicatorShown());
    HideActivityIndicator();
    HideActivityIndicator();
    EXPECT_FALSE(IsActivityIndicatorShown());
    ResetHandheldServices();
}

TEST(NotificationStandIn, RegistrationTypesTokensAndDelivery)
{
    ResetNotifications();
    LogCapture capture;
    RegisterForLocalNotifications(7);
    EXPECT_EQ(capture.Count(), 0u);
    RegisterForRemoteNotifications(3);
    RegisterForRemoteNotifications(3);
    // The 3 asked for here differs from the 7 of the local registration, which brings the message;
    // repeating the same request doesn't log it again.
    EXPECT_EQ(capture.CountContaining("were requested with different notification types"), 1u);
    EXPECT_EQ(GetEnabledRemoteNotificationTypes(), 3);

    EXPECT_FALSE(GetRemoteDeviceToken().has_value());
    SetRemoteDeviceToken({1, 2, 3});
    EXPECT_EQ(GetRemoteDeviceToken().value(), (std::vector<uint8_t>{1, 2, 3}));
    // Unregistering drops both the token and the enabled types.
    UnregisterForRemoteNotifications();
    EXPECT_FALSE(GetRemoteDeviceToken().has_value());
    EXPECT_EQ(GetEnabledRemoteNotificationTypes(), 0);

    // A one-time notification is received once its fire date has passed;
    // scheduling the same identity again replaces it.
    LocalNotificationData due;
    due.id = NewLocalNotificationID();
    due.fireDate = 100.0;
    ScheduleLocalNotification(due);
    due.alertBody = EngineString("replaced");
    ScheduleLocalNotification(due);
    LocalNotificationData later;
    later.id = NewLocalNotificationID();
    later.fireDate = 1e12;
    ScheduleLocalNotification(later);
    // Three calls leave two entries, because the second call reused the id of the first.
    EXPECT_EQ(GetScheduledLocalNotifications().size(), 2u);
    // At time 200 the notification due at 100 is delivered, while the one at 1e12 stays scheduled.
    DeliverDueLocalNotifications(200.0);
    ASSERT_EQ(GetReceivedLocalNotificationCount(), 1);
    LocalNotificationData received;
    ASSERT_TRUE(GetReceivedLocalNotification(0, received));
    EXPECT_EQ(received.alertBody.value(), EngineString("replaced"));
    EXPECT_FALSE(GetReceivedLocalNotification(1, received));
    EXPECT_FALSE(GetReceivedLocalNotification(-1, received));
    CancelLocalNotification(later.id);
    // Only the later one was canceled, so an empty list also shows that delivery took the due one
    // off the schedule.
    EXPECT_TRUE(GetScheduledLocalNotifications().empty());
    ResetNotifications();
}

TEST(CrashReportStandIn, ReportsStayInsideTheirFolder)
{
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // is copied only after the call.
    char pattern[] = "/tmp/kavra-crash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string previous = GetCrashReportFolder();
    SetCrashReportFolder(folder);

    for (const char* bad : {"", ".", "..", "../x", "a/b", ".hidden", "a b", "x\n"})
    {
        // Writing and removing must refuse the same ids as the check itself, since an id becomes
        // part of a file name: "../x" would lead out of the folder.
        EXPECT_FALSE(IsValidCrashReportID(bad)) << bad;
        EXPECT_FALSE(WriteCrashReport(bad, 1.0, "x")) << bad;
        EXPECT_FALSE(RemoveCrashReportFile(bad)) << bad;
    }
    EXPECT_TRUE(IsValidCrashReportID("crash-2024_01.a"));

    ASSERT_TRUE(WriteCrashReport("b", 20.5, "second\nline"));
    ASSERT_TRUE(WriteCrashReport("a", 10.0, ""));
    // Files that are no report record are left out: text, an empty file (no
    // time), a cut-off record.
    std::ofstream(folder + "/broken.crash") << "not a time\ntext";
    std::ofstream(folder + "/empty.crash");
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    std::ofstream(folder + "/cut.crash") << std::string("\x09\0\0\0", 4);
    // "b" was written first, so the listing does not follow the order of writing.
    EXPECT_EQ(ListCrashReports(), (std::vector<std::string>{"a", "b"}));
    double time = 0;
    std::string text;
    ASSERT_TRUE(ReadCrashReport("b", time, text));
    // 20.5 has an exact binary form, so the stored time can be compared without a tolerance.
    EXPECT_EQ(time, 20.5);
    EXPECT_EQ(text, "second\nline");
    EXPECT_FALSE(ReadCrashReport("broken", time, text));
    EXPECT_FALSE(ReadCrashReport("missing", time, text));

    EXPECT_TRUE(RemoveCrashReportFile("a"));
    EXPECT_FALSE(RemoveCrashReportFile("a"));
    EXPECT_TRUE(RemoveCrashReportFile("b"));
    // rmdir removes only an empty folder, so the files that are no reports must go first.
    unlink((folder + "/broken.crash").c_str());
    unlink((folder + "/empty.crash").c_str());
    unlink((folder + "/cut.crash").c_str());
    rmdir(folder.c_str());
    SetCrashReportFolder(previous);
}

TEST(DeviceProfileGeneration, SettingOverridesTheModel)
{
    DeviceProfile profile;
    profile.model = "iPhone3,1";
    // With no generation set, the value comes from the model name; a set one takes precedence.
    EXPECT_EQ(DeviceGenerationOfProfile(profile), 8);
    std::string error;
    ASSERT_TRUE(profile.Set("generation", "20", error));
    EXPECT_EQ(DeviceGenerationOfProfile(profile), 20);
    EXPECT_FALSE(profile.Set("generation", "-2", error));
    EXPECT_FALSE(profile.Set("generation", "many", error));
    // Both refused values leave the earlier 20 in place.
    EXPECT_EQ(profile.generation, 20);
}

// The permissions the emulated user has given: camera and microphone unless
// the profile says otherwise.
TEST(DeviceProfileAuthorization, SettingTakesTheModeBits)
{
    DeviceProfile profile;
    // Both permission bits are set by default, 1 + 2 = 3. Setting 0 is valid and withdraws both,
    // while 4 lies outside the two bits and is refused.
    EXPECT_EQ(profile.userAuthorization, 3);
    std::string error;
    ASSERT_TRUE(profile.Set("user_authorization", "0", error));
    EXPECT_EQ(profile.userAuthorization, 0);
    EXPECT_FALSE(profile.Set("user_authorization", "4", error));
    EXPECT_FALSE(profile.Set("user_authorization", "camera", error));
    EXPECT_EQ(profile.userAuthorization, 0);
}
} // namespace

namespace
{
TEST(SensorStandIn, LocationServiceStatesAndInjectedSamples)
{
    // Starts from the reset state, in which location and compass are off. The steps below build on
    // each other, so their order matters.
    ResetDeviceSensors();
    // Switched off by the user: a start fails at once.
    EXPECT_FALSE(IsLocationServiceEnabledByUser());
    StartLocationUpdates(10, 10);
    EXPECT_EQ(GetLocationServiceStatus(), kLocationServiceFailed);

    SetLocationServiceEnabledByUser(true);
    // A new start is accepted after the failed one, without a reset between them.
    StartLocationUpdates(5, 20);
    EXPECT_EQ(GetLocationServiceStatus(), kLocationServiceInitializing);
    // Stopping only stops a running service.
    StopLocationUpdates();
    EXPECT_EQ(GetLocationServiceStatus(), kLocationServiceInitializing);
    LocationFix fix;
    fix.timestamp = 1.5e9;
    fix.latitude = 51.5f;
    DeliverLocationFix(fix);
    // The first delivered fix, not the start call, turns initializing into running.
    EXPECT_EQ(GetLocationServiceStatus(), kLocationServiceRunning);
    EXPECT_EQ(GetLastLocationFix().latitude, 51.5f);
    // A start while running stores the request and changes nothing else.
    StartLocationUpdates(1, 2);
    float accuracy, distance;
    GetLocationRequest(accuracy, distance);
    EXPECT_EQ(accuracy, 1.0f);
    EXPECT_EQ(distance, 2.0f);
    EXPECT_EQ(GetLocationServiceStatus(), kLocationServiceRunning);
    StopLocationUpdates();
    EXPECT_EQ(GetLocationServiceStatus(), kLocationServiceStopped);
    // Fixes that arrive after the stop are dropped.
    fix.latitude = 0;
    DeliverLocationFix(fix);
    // The old latitude remains, not the 0 delivered after the stop.
    EXPECT_EQ(GetLastLocationFix().latitude, 51.5f);

    HeadingSample heading;
    heading.trueHeading = 90;
    PushHeading(heading);
    // With the compass off the sample is dropped; the same sample counts once it is enabled.
    EXPECT_EQ(GetLastHeading().trueHeading, 0.0f);
    SetCompassEnabled(true);
    PushHeading(heading);
    EXPECT_EQ(GetLastHeading().trueHeading, 90.0f);

    SetGyroUpdateInterval(0.25f);
    // NaN makes every ordered comparison false, so a check for "<= 0" alone would let it through.
    // Refused intervals leave 0.25 in place.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
        SetGyroUpdateInterval(bad);
    EXPECT_EQ(GetGyroUpdateInterval(), 0.25f);
    ResetDeviceSensors();
}
} // namespace
