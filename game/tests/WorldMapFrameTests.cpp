// The world map and the payment screen drawn by the real player: each check
// opens one case (KAVRA_WORLDMAP_CHECK names it) and the third frame is
// compared with the checked-in frame.
#include "data/tests/PlayerCapture.h"

namespace
{
class WorldMapFrame : public ::testing::TestWithParam<const char*>
{
protected:
    const CapturedFrame& Frame()
    {
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_GAME_WORLDMAP_DATA, KAVRA_GAME_FRAME_WORK_DIR,
                                  std::string("game-worldmap-") + GetParam(), "ES3", nullptr,
                                  std::string("KAVRA_WORLDMAP_CHECK=") + GetParam() + " ");
    }
};

TEST_P(WorldMapFrame, TheCaseIsDrawnAsChecked)
{
    const CapturedFrame& frame = Frame();
    EXPECT_NE(std::string::npos, frame.log.find(std::string("GameWorldMapCheck: ") + GetParam() + " is shown"))
        << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("Exception")) << frame.log;
    ExpectFrameMatchesGolden(frame, std::string(KAVRA_GAME_WORLDMAP_GOLDEN_DIR) + "/game-worldmap-" + GetParam() +
                                        "-golden.png");
}

const char* const kCases[] = {"worldmap", "payment"};

INSTANTIATE_TEST_SUITE_P(game_worldmap, WorldMapFrame, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
} // namespace
