// The first OnGUI frame through the real player: a fixture behaviour draws a
// box, a rich-text label, a button, a texture, a clipped group and rotated
// content on the built-in skin. Frames are captured on both devices and read
// back against golden frames; a tap on the button changes the label.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Image
{
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

bool ReadPNG(const std::string& path, Image& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    out.width = int(image.width);
    out.height = int(image.height);
    return png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The largest difference of any channel, and where it is.
struct Difference
{
    int largest = 0;
    int x = -1, y = -1;
};

Difference Compare(const Image& a, const Image& b)
{
    Difference d;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    {
        const int delta = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
        if (delta > d.largest)
        {
            d.largest = delta;
            d.x = int(i / 4) % a.width;
            d.y = int(i / 4) / a.width;
        }
    }
    return d;
}

struct Device
{
    const char* name;
    const char* systemVersion; // ES 2.0 on a system version too old for ES 3.0
    const char* creationLine;
};
const Device kDevices[] = {{"ES3", nullptr, "Creating OpenGL ES 3.0 graphics device"},
                           {"ES2", "6.1", "Creating OpenGLES2.0 graphics device"}};

struct PlayerRun
{
    std::string log;
    Image frame;
    bool captured = false;
};

// One player run on a fixture folder; `events` replaces --frames.
PlayerRun RunPlayer(const Device& device, const std::string& name, int captureFrame, const std::string& events,
                    const char* data = KAVRA_GUI_FRAME_DATA)
{
    const std::string work = std::string(KAVRA_GUI_FRAME_WORK_DIR) + "/" + name + "-" + device.name;
    const std::string capture = work + ".png", log = work + ".log";
    std::remove(capture.c_str());
    std::string command = std::string("'") + KAVRA_PLAYER_PATH + "' --data '" + data + "' --app-home '" + work +
                          "-home' --virtual-clock --capture-frame " + std::to_string(captureFrame) + ":'" + capture +
                          "'";
    if (device.systemVersion)
    {
        std::ofstream(work + ".cfg") << "system_version = " << device.systemVersion << "\n";
        command += " --platform-config '" + work + ".cfg'";
    }
    if (events.empty())
        command += " --frames 3";
    else
    {
        std::ofstream(work + ".events") << events;
        command += " --event-script '" + work + ".events'";
    }
    command += " > '" + log + "' 2>&1";
    PlayerRun run;
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    run.log = ReadText(log);
    run.captured = ReadPNG(capture, run.frame);
    return run;
}

void ExpectMatchesGolden(const PlayerRun& run, const char* golden, const std::string& what,
                         const char* goldenDir = KAVRA_GUI_FRAME_GOLDEN_DIR)
{
    ASSERT_TRUE(run.captured) << what << "\n" << run.log;
    Image expected;
    ASSERT_TRUE(ReadPNG(std::string(goldenDir) + "/" + golden, expected)) << golden;
    ASSERT_EQ(expected.width, run.frame.width);
    ASSERT_EQ(expected.height, run.frame.height);
    const Difference d = Compare(expected, run.frame);
    EXPECT_LE(d.largest, 3) << what << ": channel difference " << d.largest << " at " << d.x << "," << d.y
                            << " against " << golden;
}

class GuiFrameSnapshot : public ::testing::TestWithParam<std::tuple<Device, int>>
{
};

// The same picture in each of the first three frames: nothing waits for a
// second frame to show.
TEST_P(GuiFrameSnapshot, FrameMatchesTheGoldenFrame)
{
    const Device& device = std::get<0>(GetParam());
    const int frame = std::get<1>(GetParam());
    const PlayerRun run = RunPlayer(device, "gui-frame-" + std::to_string(frame), frame, "");
    EXPECT_NE(std::string::npos, run.log.find(device.creationLine)) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("GuiFrame: skin GameSkin")) << run.log;
    ExpectMatchesGolden(run, "gui-frame-golden.png", std::string(device.name) + " frame " + std::to_string(frame));
}

INSTANTIATE_TEST_SUITE_P(gui_frame_snapshot, GuiFrameSnapshot,
                         ::testing::Combine(::testing::ValuesIn(kDevices), ::testing::Values(1, 2, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<Device, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_frame" +
                                    std::to_string(std::get<1>(info.param));
                         });

class GuiFrameTap : public ::testing::TestWithParam<Device>
{
};

// A finger down on the button in frame 3 and up in frame 4 (view points are
// GUI pixels here): the release clicks it, and frame 4 already shows the new
// label.
TEST_P(GuiFrameTap, TapOnTheButtonChangesTheLabel)
{
    const char* const kTap = "frame 2\ntouch down 1 140 160\nframe 1\ntouch up 1 140 160\nframe 2\nquit\n";
    const PlayerRun run = RunPlayer(GetParam(), "gui-frame-tap", 4, kTap);
    EXPECT_NE(std::string::npos, run.log.find("GuiFrame: clicked 1 in frame 4")) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("GuiFrame: clicked 2")) << run.log;
    ExpectMatchesGolden(run, "gui-frame-tapped-golden.png", std::string(GetParam().name) + " after the tap");
}

INSTANTIATE_TEST_SUITE_P(gui_frame_snapshot, GuiFrameTap, ::testing::ValuesIn(kDevices),
                         [](const ::testing::TestParamInfo<Device>& info) { return std::string(info.param.name); });
class TextFieldKeyboard : public ::testing::TestWithParam<Device>
{
};

// Text fields through the on-screen keyboard: a tap on the name field and
// typing show in it, finishing reports the change; then the password field
// is tapped and typed into, and shows one mark per character so far.
TEST_P(TextFieldKeyboard, TypingShowsInTheFields)
{
    const char* const kTyping = "frame 2\ntouch down 1 200 64\nframe 1\ntouch up 1 200 64\nframe 1\nkey -Lovelace\n"
                                "frame 1\nkey done\nframe 1\ntouch down 1 200 244\nframe 1\ntouch up 1 200 244\n"
                                "frame 1\nkey 42\nframe 2\nquit\n";
    const PlayerRun run = RunPlayer(GetParam(), "text-field", 10, kTyping, KAVRA_TEXT_FIELD_DATA);
    EXPECT_NE(std::string::npos,
              run.log.find("TextFieldFrame: changed in frame 7: name 'Ada-Lovelace', 7 password characters"))
        << run.log;
    const size_t first = run.log.find("TextFieldFrame: changed");
    EXPECT_EQ(std::string::npos, run.log.find("TextFieldFrame: changed", first + 1)) << "reported once\n" << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("hunter2")) << run.log;
    EXPECT_EQ(std::string::npos, run.log.find("rror")) << run.log;
    ExpectMatchesGolden(run, "text-field-golden.png", std::string(GetParam().name), KAVRA_TEXT_FIELD_GOLDEN_DIR);
}

INSTANTIATE_TEST_SUITE_P(text_field_snapshot, TextFieldKeyboard, ::testing::ValuesIn(kDevices),
                         [](const ::testing::TestParamInfo<Device>& info) { return std::string(info.param.name); });

class GuiPaintSnapshot : public ::testing::TestWithParam<Device>
{
};

// The game's paint path through the managed GUI class: a tinted texture
// contained in a group with a label, fitted textures, a clipping group and
// a scaled, turned group; overlapping screen textures, a box and a label
// cover one another in the order they are drawn.
TEST_P(GuiPaintSnapshot, FrameMatchesTheGoldenFrame)
{
    const PlayerRun run = RunPlayer(GetParam(), "gui-paint", 3, "", KAVRA_GUI_PAINT_DATA);
    EXPECT_EQ(std::string::npos, run.log.find("rror")) << run.log;
    ExpectMatchesGolden(run, "gui-paint-golden.png", std::string(GetParam().name), KAVRA_GUI_PAINT_GOLDEN_DIR);
}

INSTANTIATE_TEST_SUITE_P(gui_paint_snapshot, GuiPaintSnapshot, ::testing::ValuesIn(kDevices),
                         [](const ::testing::TestParamInfo<Device>& info) { return std::string(info.param.name); });
} // namespace
