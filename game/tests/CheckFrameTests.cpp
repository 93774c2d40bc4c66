// The cases of one check folder drawn by the real player: each run opens one
// case (the folder's check variable names it) and the third frame is compared
// with the case's checked-in frame. The build names the folder, its check,
// its variable, the frames' prefix and the cases (separated by spaces).
#include "data/tests/PlayerCapture.h"

#include <sstream>
#include <vector>

namespace
{
std::vector<std::string> Cases()
{
    std::vector<std::string> cases;
    std::istringstream words(KAVRA_CHECK_CASES);
    for (std::string word; words >> word;)
        cases.push_back(word);
    return cases;
}

class CheckFrame : public ::testing::TestWithParam<std::string>
{
protected:
    const CapturedFrame& Frame()
    {
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_CHECK_DATA, KAVRA_GAME_FRAME_WORK_DIR,
                                  std::string(KAVRA_CHECK_PREFIX "-") + GetParam(), "ES3", nullptr,
                                  std::string(KAVRA_CHECK_VARIABLE "=") + GetParam() + " ");
    }
};

TEST_P(CheckFrame, TheCaseIsDrawnAsChecked)
{
    const CapturedFrame& frame = Frame();
    EXPECT_NE(std::string::npos, frame.log.find(std::string(KAVRA_CHECK_NAME ": ") + GetParam() + " is shown"))
        << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("Exception")) << frame.log;
    ExpectFrameMatchesGolden(frame, std::string(KAVRA_CHECK_GOLDEN_DIR "/" KAVRA_CHECK_PREFIX "-") + GetParam() +
                                        "-golden.png");
}

INSTANTIATE_TEST_SUITE_P(KAVRA_CHECK_SUITE, CheckFrame, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
} // namespace
