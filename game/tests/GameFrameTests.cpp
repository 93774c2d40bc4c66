// The game's drawing through the real player: the host paints the canvas in
// the Repaint pass, the canvas hands its 2D context to a check screen that
// draws the game's images (whole, clipped, a mirrored region) and outlined
// text, sprite sheet frames by row, column and index, and two figures of a
// world (outfit layers in order, a hop, a speech bubble). The third frame is
// read back against the checked-in frame.
#include "data/tests/PlayerCapture.h"

namespace
{
// The player's arguments for a screen of width x height, through a platform
// configuration named after the run; none for the player's own size (0).
std::string ScreenSizeArguments(const std::string& run, int width, int height)
{
    if (width <= 0)
        return "";
    const std::string config = std::string(KAVRA_GAME_FRAME_WORK_DIR) + "/" + run + ".cfg";
    std::ofstream(config) << "screen_width = " << width << "\nscreen_height = " << height << "\n";
    return " --platform-config '" + config + "'";
}
} // namespace

namespace
{
// The ES 3.0 device, or ES 2.0 on a system version too old for ES 3.0.
const char* const kSystemVersions[] = {nullptr, "6.1"};

class GameFrame : public ::testing::TestWithParam<const char*>
{
protected:
    const CapturedFrame& Frame()
    {
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_GAME_PAINT_DATA, KAVRA_GAME_FRAME_WORK_DIR, "game-paint",
                                  GetParam() ? "ES2" : "ES3", GetParam());
    }
};

TEST_P(GameFrame, TheHostPaintsTheCanvasThroughGraphics2D)
{
    const CapturedFrame& frame = Frame();
    const char* device = GetParam() ? "Creating OpenGLES2.0 graphics device" : "Creating OpenGL ES 3.0 graphics device";
    EXPECT_NE(std::string::npos, frame.log.find(device)) << frame.log;
    EXPECT_NE(std::string::npos, frame.log.find("GameHost: started on the main thread")) << frame.log;
    EXPECT_NE(std::string::npos, frame.log.find("GamePaintCheck: the check screen is current")) << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("Exception")) << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("is missing")) << frame.log;
}

TEST_P(GameFrame, MatchesTheGoldenFrameWithin3)
{
    const CapturedFrame& frame = Frame();
    ASSERT_FALSE(frame.pixels.empty()) << frame.log;
    std::vector<uint8_t> golden;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadPNG(KAVRA_GAME_FRAME_GOLDEN, golden, width, height));
    ASSERT_EQ(width, frame.width);
    ASSERT_EQ(height, frame.height);
    int largest = 0;
    size_t at = 0;
    for (size_t i = 0; i < golden.size(); ++i)
    {
        const int delta = std::abs(int(golden[i]) - int(frame.pixels[i]));
        if (delta > largest)
        {
            largest = delta;
            at = i / 4;
        }
    }
    EXPECT_LE(largest, 3) << "at " << at % width << "," << at / width;
}

INSTANTIATE_TEST_SUITE_P(game_frame, GameFrame, ::testing::ValuesIn(kSystemVersions),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param ? "ES2" : "ES3");
                         });
} // namespace

namespace
{
// The display profile check screen on the player's own screen (the large
// profile) and on a 480 x 320 screen (the small one).
struct ProfileRun
{
    const char* name;
    const char* profile;
    int width, height;
};

const ProfileRun kProfileRuns[] = {{"large", "MapSceneA", 0, 0}, {"small", "MapSceneB", 480, 320}};

class ProfileFrame : public ::testing::TestWithParam<ProfileRun>
{
protected:
    const CapturedFrame& Frame()
    {
        const ProfileRun& run = GetParam();
        const std::string arguments = ScreenSizeArguments("profile-" + std::string(run.name), run.width, run.height);
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_GAME_PROFILE_DATA, KAVRA_GAME_FRAME_WORK_DIR,
                                  std::string("game-profile-") + run.name, "ES3", nullptr, "", arguments);
    }
};

TEST_P(ProfileFrame, TheChosenProfileDrawsItsWidgets)
{
    const CapturedFrame& frame = Frame();
    EXPECT_NE(std::string::npos, frame.log.find(std::string("GameProfileCheck: ") + GetParam().profile + " draws"))
        << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("Exception")) << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("is missing")) << frame.log;
    ExpectFrameMatchesGolden(frame, std::string(KAVRA_GAME_PROFILE_GOLDEN_DIR) + "/game-profile-" + GetParam().name +
                                        "-golden.png");
}

INSTANTIATE_TEST_SUITE_P(game_profile, ProfileFrame, ::testing::ValuesIn(kProfileRuns),
                         [](const ::testing::TestParamInfo<ProfileRun>& info) { return std::string(info.param.name); });
} // namespace

namespace
{
// The hall, its room and table lists, a table in its waiting room and the gem
// duel (on a 320 x 480 and a 640 x 1136 screen), each drawn by the player
// (KAVRA_HALL_CHECK names the screen).
struct HallRun
{
    const char* name;
    const char* screen;
    int width, height;
};

const HallRun kHallRuns[] = {
    {"hall", "hall", 0, 0},     {"rooms", "rooms", 0, 0},       {"tables", "tables", 0, 0},
    {"table", "table", 0, 0},   {"duel480", "duel", 320, 480},  {"duel1136", "duel", 640, 1136},
    {"dice", "dice", 0, 0},     {"shedding", "shedding", 0, 0}, {"options", "options", 0, 0},
    {"picker", "picker", 0, 0}, {"meld", "meld", 0, 0}};

class HallFrame : public ::testing::TestWithParam<HallRun>
{
protected:
    const CapturedFrame& Frame()
    {
        const HallRun& run = GetParam();
        const std::string arguments = ScreenSizeArguments("hall-" + std::string(run.name), run.width, run.height);
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_GAME_HALL_DATA, KAVRA_GAME_FRAME_WORK_DIR,
                                  std::string("game-hall-") + run.name, "ES3", nullptr,
                                  std::string("KAVRA_HALL_CHECK=") + run.screen + " ", arguments);
    }
};

TEST_P(HallFrame, TheScreenIsDrawnAsChecked)
{
    const CapturedFrame& frame = Frame();
    EXPECT_NE(std::string::npos, frame.log.find(std::string("GameHallCheck: ") + GetParam().screen + " is current"))
        << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("Exception")) << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("is missing")) << frame.log;
    ExpectFrameMatchesGolden(frame, std::string(KAVRA_GAME_PROFILE_GOLDEN_DIR) + "/game-hall-" + GetParam().name +
                                        "-golden.png");
}

INSTANTIATE_TEST_SUITE_P(game_hall, HallFrame, ::testing::ValuesIn(kHallRuns),
                         [](const ::testing::TestParamInfo<HallRun>& info) { return std::string(info.param.name); });
} // namespace

#ifdef KAVRA_GAME_WORLD_DATA
namespace
{
// The map screen on a generated map (ground, backdrop, clouds, figures,
// markers, the destination marker and a notice) at the player's own screen
// (scale 2) and on a 480 x 320 screen (scale 1).
struct MapRun
{
    const char* name;
    int scale;
    int width, height;
};

const MapRun kMapRuns[] = {{"large", 2, 0, 0}, {"small", 1, 480, 320}};

class MapFrame : public ::testing::TestWithParam<MapRun>
{
protected:
    // One run of the world check per case ("map", "arrival") and screen,
    // its frame checked against game-<case>-<run>-golden.png.
    void ExpectDrawn(const std::string& kind, const std::string& environment, const std::string& logLine)
    {
        const MapRun& run = GetParam();
        const std::string arguments = ScreenSizeArguments(kind + "-" + run.name, run.width, run.height);
        const CapturedFrame& frame =
            CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_GAME_WORLD_DATA, KAVRA_GAME_FRAME_WORK_DIR,
                               "game-" + kind + "-" + run.name, "ES3", nullptr, environment, arguments);
        EXPECT_NE(std::string::npos, frame.log.find(logLine)) << frame.log;
        EXPECT_EQ(std::string::npos, frame.log.find("Exception")) << frame.log;
        EXPECT_EQ(std::string::npos, frame.log.find("is missing")) << frame.log;
        ExpectFrameMatchesGolden(frame, std::string(KAVRA_GAME_PROFILE_GOLDEN_DIR) + "/game-" + kind + "-" + run.name +
                                            "-golden.png");
    }
};

TEST_P(MapFrame, TheMapScreenDrawsTheGeneratedMap)
{
    ExpectDrawn("map", "", "GameWorldCheck: map 3 is 16 x 8 tiles at scale " + std::to_string(GetParam().scale));
}

// Map 1's first entry plays the vehicle scene at its exit; the frame shows it
// 24 ticks in, the vehicle slowing down near the exit, the player inside.
TEST_P(MapFrame, TheArrivalDrawsTheVehicleNearTheExit)
{
    ExpectDrawn("arrival", "KAVRA_WORLD_CHECK_MAP=1 KAVRA_WORLD_CHECK_TICKS=24 ",
                "GameWorldCheck: map 1 plays the arrival from 156,132");
}

INSTANTIATE_TEST_SUITE_P(game_map, MapFrame, ::testing::ValuesIn(kMapRuns),
                         [](const ::testing::TestParamInfo<MapRun>& info) { return std::string(info.param.name); });
} // namespace
#endif

namespace
{
// The start screen on the game's own data folder, at the player's own size
// and on a small screen: a start image of that size, not the white screen.
struct StartRun
{
    const char* name;
    int width, height;
};

const StartRun kStartRuns[] = {{"large", 0, 0}, {"small", 480, 320}};

class StartFrame : public ::testing::TestWithParam<StartRun>
{
};

TEST_P(StartFrame, TheStartImageOfTheScreenSizeIsDrawn)
{
    const StartRun& run = GetParam();
    const std::string arguments = ScreenSizeArguments("start-" + std::string(run.name), run.width, run.height);
    const CapturedFrame& frame =
        CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_GAME_DATA_FOLDER, KAVRA_GAME_FRAME_WORK_DIR,
                           std::string("game-start-") + run.name, "ES3", nullptr, "", arguments);
    EXPECT_EQ(std::string::npos, frame.log.find("no start image")) << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("Exception")) << frame.log;
    ExpectFrameMatchesGolden(frame,
                             std::string(KAVRA_GAME_PROFILE_GOLDEN_DIR) + "/game-start-" + run.name + "-golden.png");
}

INSTANTIATE_TEST_SUITE_P(game_start, StartFrame, ::testing::ValuesIn(kStartRuns),
                         [](const ::testing::TestParamInfo<StartRun>& info) { return std::string(info.param.name); });
} // namespace

namespace
{
// The hub on its widened map with plots in every state, its shop and its
// machine's jobs over it, drawn by the player (KAVRA_HUB_CHECK names the case).
struct HubRun
{
    const char* name;
    const char* logged;
};

const HubRun kHubRuns[] = {{"hub", "GameHubFrameCheck: the hub is current on a map 22 x 8 with 14 plots"},
                           {"shop", "GameHubFrameCheck: the shop lists 4 rows"},
                           {"machine", "GameHubFrameCheck: the machine lists 2 jobs"}};

class HubFrame : public ::testing::TestWithParam<HubRun>
{
};

TEST_P(HubFrame, TheHubIsDrawnAsChecked)
{
    const HubRun& run = GetParam();
    const std::string name =
        std::string("game-hub") + (std::string(run.name) == "hub" ? "" : std::string("-") + run.name);
    const CapturedFrame& frame =
        CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_GAME_HUB_FRAME_DATA, KAVRA_GAME_FRAME_WORK_DIR, name, "ES3",
                           nullptr, std::string("KAVRA_HUB_CHECK=") + run.name + " ");
    EXPECT_NE(std::string::npos, frame.log.find(run.logged)) << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("Exception")) << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("is missing")) << frame.log;
    ExpectFrameMatchesGolden(frame, std::string(KAVRA_GAME_PROFILE_GOLDEN_DIR) + "/" + name + "-golden.png");
}

INSTANTIATE_TEST_SUITE_P(game_hub, HubFrame, ::testing::ValuesIn(kHubRuns),
                         [](const ::testing::TestParamInfo<HubRun>& info) { return std::string(info.param.name); });
} // namespace
