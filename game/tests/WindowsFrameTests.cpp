// The popup, the windows and the entry screens drawn by the real player:
// each check opens one case over a plain screen (KAVRA_WINDOWS_CHECK names
// it) and the third frame is compared with the checked-in frame.
#include "data/tests/PlayerCapture.h"

namespace
{
class WindowsFrame : public ::testing::TestWithParam<const char*>
{
protected:
    const CapturedFrame& Frame()
    {
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_GAME_WINDOWS_DATA, KAVRA_GAME_FRAME_WORK_DIR,
                                  std::string("game-windows-") + GetParam(), "ES3", nullptr,
                                  std::string("KAVRA_WINDOWS_CHECK=") + GetParam() + " ");
    }
};

TEST_P(WindowsFrame, TheCaseIsDrawnAsChecked)
{
    const CapturedFrame& frame = Frame();
    EXPECT_NE(std::string::npos, frame.log.find(std::string("GameWindowsCheck: ") + GetParam() + " is shown"))
        << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("Exception")) << frame.log;
    ExpectFrameMatchesGolden(frame, std::string(KAVRA_GAME_WINDOWS_GOLDEN_DIR) + "/game-windows-" + GetParam() +
                                        "-golden.png");
}

const char* const kCases[] = {"popup", "windows", "chat", "players", "login", "form", "create"};

INSTANTIATE_TEST_SUITE_P(game_windows, WindowsFrame, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
} // namespace
