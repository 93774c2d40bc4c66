// The game's screens drawn by the real player: each check opens one screen
// over a plain backdrop (KAVRA_VIEWS_CHECK names it) and the third frame is
// compared with the checked-in frame of that screen.
#include "data/tests/PlayerCapture.h"

namespace
{
class ViewsFrame : public ::testing::TestWithParam<const char*>
{
protected:
    const CapturedFrame& Frame()
    {
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_GAME_VIEWS_DATA, KAVRA_GAME_FRAME_WORK_DIR,
                                  std::string("game-views-") + GetParam(), "ES3", nullptr,
                                  std::string("KAVRA_VIEWS_CHECK=") + GetParam() + " ");
    }
};

TEST_P(ViewsFrame, TheScreenIsDrawnAsChecked)
{
    const CapturedFrame& frame = Frame();
    EXPECT_NE(std::string::npos, frame.log.find(std::string("GameViewsCheck: ") + GetParam() + " is shown"))
        << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("Exception")) << frame.log;
    ExpectFrameMatchesGolden(frame,
                             std::string(KAVRA_GAME_VIEWS_GOLDEN_DIR) + "/game-views-" + GetParam() + "-golden.png");
}

const char* const kScreens[] = {"list",  "notice", "race",  "racebet",   "racepicker",
                                "wheel", "picker", "guide", "textinput", "form"};

INSTANTIATE_TEST_SUITE_P(game_screens, ViewsFrame, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
} // namespace
