// The default data's level shows a lit quad through its camera with a grab
// lens over its edge, and the demo script draws its 4x4 texture as a 64x64
// quad at the top left of every frame: run the player headless, capture a
// frame, read it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PlayerCapture.h"

namespace
{
// The capture goes through the read-back of whichever device runs: ES 3.0 by
// default, ES 2.0 on a system version the ES 3.0 device needs more than.
struct DeviceCase
{
    const char* name;
    const char* systemVersion;
    const char* creationLine;
};

class DemoFrame : public ::testing::TestWithParam<DeviceCase>
{
protected:
    const CapturedFrame& Capture()
    {
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_DEFAULT_DATA_PATH, KAVRA_DEMO_WORK_DIR, "demo-frame",
                                  GetParam().name, GetParam().systemVersion);
    }
};

TEST_P(DemoFrame, CapturedFrameShowsTheTexturedQuad)
{
    const CapturedFrame& frame = Capture();
    EXPECT_NE(std::string::npos, frame.log.find(GetParam().creationLine)) << frame.log;
    ASSERT_FALSE(frame.pixels.empty());
    ASSERT_GE(frame.width, 64);
    ASSERT_GE(frame.height, 64);
    // Sixteen pixels per texel; texture row 0 is the quad's bottom row. The
    // texture filters bilinearly, so a texel's centre may carry a few percent
    // of its neighbours (texels differ by 60).
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
        {
            const uint8_t* p = frame.Pixel(tx * 16 + 8, (3 - ty) * 16 + 8);
            EXPECT_NEAR(p[0], 60 * tx, 8) << tx << "," << ty;
            EXPECT_NEAR(p[1], 60 * ty, 8) << tx << "," << ty;
            EXPECT_NEAR(p[2], 200, 2) << tx << "," << ty;
        }
}

// The level's camera clears to (0.2, 0.3, 0.5) and draws an orange (1, 0.6,
// 0.2) quad at the screen's centre (and a second one lower left), facing a
// directional light of 0.6 over an ambient of 0.2.
TEST_P(DemoFrame, CapturedFrameShowsTheLitMeshOverTheClearColour)
{
    const CapturedFrame& frame = Capture();
    ASSERT_FALSE(frame.pixels.empty());
    const int cx = frame.width / 2, cy = frame.height / 2;
    const uint8_t* lit = frame.Pixel(cx, cy);
    // Ambient alone would give about (51, 31, 10): the light adds to each.
    EXPECT_GT(lit[0], 51 + 60) << (int)lit[0] << "," << (int)lit[1] << "," << (int)lit[2];
    EXPECT_GT(lit[1], 31 + 36) << (int)lit[0] << "," << (int)lit[1] << "," << (int)lit[2];
    EXPECT_GT(lit[2], 10 + 12) << (int)lit[0] << "," << (int)lit[1] << "," << (int)lit[2];
    EXPECT_NEAR(lit[1], lit[0] * 0.6, 6);
    // The quad covers the centre's neighbourhood, not the screen's corners.
    for (const std::array<int, 2>& offset : {std::array<int, 2>{-40, 0}, std::array<int, 2>{40, 30}})
        EXPECT_EQ(frame.Pixel(cx + offset[0], cy + offset[1])[0], lit[0]);
    // A second quad of the same mesh and material, lower left and farther
    // away, is lit alike: the two are drawn as one batch.
    const uint8_t* second = frame.Pixel(frame.width * 19 / 100, frame.height * 72 / 100);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(second[c], lit[c], 2) << c;
    for (const std::array<int, 2>& corner :
         {std::array<int, 2>{frame.width - 4, 4}, std::array<int, 2>{frame.width - 4, frame.height - 4},
          std::array<int, 2>{4, frame.height - 4}})
    {
        const uint8_t* p = frame.Pixel(corner[0], corner[1]);
        EXPECT_NEAR(p[0], 51, 2) << corner[0] << "," << corner[1];
        EXPECT_NEAR(p[1], 77, 2) << corner[0] << "," << corner[1];
        EXPECT_NEAR(p[2], 128, 2) << corner[0] << "," << corner[1];
    }
}

// A lens of the level, drawn after the quad, grabs the screen behind it and
// shows it with the channels turned (blue, red, green): over the quad's
// right edge, half of it shows the turned quad, half the turned clear colour.
TEST_P(DemoFrame, CapturedFrameShowsTheGrabLensTurningWhatLiesBehind)
{
    const CapturedFrame& frame = Capture();
    ASSERT_FALSE(frame.pixels.empty());
    const int cx = frame.width / 2, cy = frame.height / 2;
    const uint8_t* lit = frame.Pixel(cx, cy);
    const uint8_t* overQuad = frame.Pixel(cx + 115, cy + 95);
    const uint8_t* overClear = frame.Pixel(cx + 162, cy + 95);
    const int turnedClear[3] = {128, 51, 77};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(overQuad[c], lit[(c + 2) % 3], 3) << c;
        EXPECT_NEAR(overClear[c], turnedClear[c], 3) << c;
    }
}

// The whole frame against the checked-in one. After an intended change to
// the level, look at the new capture (demo-frame-*.png in the build's data
// folder) and copy it over tests/demo-frame-golden.png.
TEST_P(DemoFrame, CapturedFrameMatchesTheGoldenFrame)
{
    ExpectFrameMatchesGolden(Capture(), KAVRA_DEMO_GOLDEN);
}

INSTANTIATE_TEST_SUITE_P(player_capture, DemoFrame,
                         ::testing::Values(DeviceCase{"ES3", nullptr, "Creating OpenGL ES 3.0 graphics device"},
                                           DeviceCase{"ES2", "6.1", "Creating OpenGLES2.0 graphics device"}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });
} // namespace

namespace
{
// Through KAVRA_DEMO_GL the demo also draws with GL after its camera: a quad
// of four vertex colours right of its texture, and a yellow line under it.
class DemoGLFrame : public ::testing::TestWithParam<DeviceCase>
{
protected:
    const CapturedFrame& Capture()
    {
        return CapturePlayerFrame(KAVRA_PLAYER_PATH, KAVRA_DEFAULT_DATA_PATH, KAVRA_DEMO_WORK_DIR, "demo-gl-frame",
                                  GetParam().name, GetParam().systemVersion, "KAVRA_DEMO_GL=1 ");
    }
};

TEST_P(DemoGLFrame, ScriptDrawnQuadAndLineShow)
{
    const CapturedFrame& frame = Capture();
    ASSERT_FALSE(frame.pixels.empty()) << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("rror")) << frame.log;
    // Rows count from the top: the quad's bottom edge (red, green) is row 63.
    struct Corner
    {
        int x, y;
        int rgb[3];
    } corners[] = {{81, 62, {255, 0, 0}}, {142, 62, {0, 255, 0}}, {142, 1, {0, 0, 255}}, {81, 1, {255, 255, 255}}};
    for (const Corner& c : corners)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(frame.Pixel(c.x, c.y)[i], c.rgb[i], 12) << c.x << "," << c.y << " channel " << i;
    // Two triangles share the red-blue diagonal: the centre is their mean.
    const uint8_t* centre = frame.Pixel(112, 32);
    EXPECT_NEAR(centre[0], 128, 12);
    EXPECT_NEAR(centre[1], 0, 12);
    EXPECT_NEAR(centre[2], 128, 12);
    const uint8_t* line = frame.Pixel(112, 70);
    EXPECT_GT(line[0], 200);
    EXPECT_GT(line[1], 200);
    EXPECT_LT(line[2], 60);
    // The texture the demo draws first is unchanged.
    EXPECT_NEAR(frame.Pixel(8, 56)[2], 200, 2);
}

TEST_P(DemoGLFrame, CapturedFrameMatchesTheGoldenFrame)
{
    ExpectFrameMatchesGolden(Capture(), KAVRA_DEMO_GL_GOLDEN);
}

INSTANTIATE_TEST_SUITE_P(player_capture, DemoGLFrame,
                         ::testing::Values(DeviceCase{"ES3", nullptr, ""}, DeviceCase{"ES2", "6.1", ""}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });

// The demo makes a sprite from script and logs what its properties answer.
TEST(DemoSprite, ScriptsCreateSpritesAndReadTheirProperties)
{
    const std::string log = std::string(KAVRA_DEMO_WORK_DIR) + "/demo-sprite.log";
    const std::string command = std::string("KAVRA_DEMO_SPRITE=1 '") + KAVRA_PLAYER_PATH + "' -batchmode --data '" +
                                KAVRA_DEFAULT_DATA_PATH + "' --app-home '" + KAVRA_DEMO_WORK_DIR +
                                "/home' --frames 1 > '" + log + "' 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    const std::string text = ReadText(log);
    for (const char* line :
         {"DemoBehaviour: sprite rect 1 0 2 4 extents 0.5 1 ppu 2 textureRect 2 packed False texture True",
          "DemoBehaviour: sprite renderer True outer UV 0.25 0 0.75 1",
          "DemoBehaviour: sprite KavraException: Sprite is not packed.",
          "DemoBehaviour: sprite ArgumentException: Could not create sprite (1.000000, 0.000000, 4.000000, 4.000000) "
          "from a 4x4 texture."})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
}

// Runs the demo on a script of events with the environment given ("NAME=value
// "), capturing a frame when captureFrame is above 0 (the device's read-back).
CapturedFrame RunDemoScript(const std::string& name, const DeviceCase& device, const std::string& environment,
                            const std::string& events, int captureFrame)
{
    const std::string work = std::string(KAVRA_DEMO_WORK_DIR) + "/" + name + "-" + device.name;
    const std::string capture = work + ".png", log = work + ".log", script = work + ".events";
    std::remove(capture.c_str());
    std::ofstream(script) << events;
    std::string command = environment + "'" + KAVRA_PLAYER_PATH + "' --data '" + KAVRA_DEFAULT_DATA_PATH +
                          "' --app-home '" + work + "-home' --virtual-clock --event-script '" + script + "'";
    if (captureFrame > 0)
        command += " --capture-frame " + std::to_string(captureFrame) + ":'" + capture + "'";
    if (device.systemVersion)
    {
        std::ofstream(work + ".cfg") << "system_version = " << device.systemVersion << "\n";
        command += " --platform-config '" + work + ".cfg'";
    }
    command += " > '" + log + "' 2>&1";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    CapturedFrame frame;
    frame.ran = true;
    frame.log = ReadText(log);
    if (captureFrame > 0 && !ReadPNG(capture, frame.pixels, frame.width, frame.height))
        frame.pixels.clear();
    return frame;
}

void ExpectLines(const CapturedFrame& frame, std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        EXPECT_NE(std::string::npos, frame.log.find(line)) << line << "\n" << frame.log;
    EXPECT_EQ(std::string::npos, frame.log.find("xception")) << frame.log;
}

const DeviceCase kDemoDevices[] = {DeviceCase{"ES3", nullptr, ""}, DeviceCase{"ES2", "6.1", ""}};

// Through KAVRA_DEMO_CONTROLS the demo's OnGUI adds a toggle, a slider, a
// toolbar and a scroll region; scripted touches tap the toggle, press the
// slider's track and drag its thumb, tap the toolbar's last cell, drag the
// scroll region's thumb to the end and tap the button that the automatic
// layout placed. Each change is said, and the frame after them shows the new
// states.
class DemoControls : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(DemoControls, TouchesDriveTheControlsAndTheFrameShowsThem)
{
    const CapturedFrame frame =
        RunDemoScript("demo-controls", GetParam(), "KAVRA_DEMO_CONTROLS=1 ",
                      "frame 2\ntouch down 1 920 96\nframe 1\ntouch up 1 920 96\n"
                      "frame 1\ntouch down 1 1000 126\nframe 1\ntouch move 1 1030 126\nframe 1\ntouch up 1 1030 126\n"
                      "frame 1\ntouch down 1 1100 158\nframe 1\ntouch up 1 1100 158\n"
                      "frame 1\ntouch down 1 1110 200\nframe 1\ntouch move 1 1110 240\nframe 1\ntouch up 1 1110 240\n"
                      "frame 1\ntouch down 1 80 119\nframe 1\ntouch up 1 80 119\nframe 2\nquit\n",
                      15);
    ExpectLines(frame, {"DemoBehaviour: sound True", "DemoBehaviour: volume 63", "DemoBehaviour: volume 85",
                        "DemoBehaviour: quality High", "DemoBehaviour: scrolled to 66",
                        "DemoBehaviour: laid-out button pressed"});
    ExpectFrameMatchesGolden(frame, KAVRA_DEMO_CONTROLS_GOLDEN);
}

INSTANTIATE_TEST_SUITE_P(player_capture, DemoControls, ::testing::ValuesIn(kDemoDevices),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });

// A device whose user has given no permission yet: the demo's request for the
// camera shows the engine's authorization dialog (nothing else gets the GUI
// meanwhile), and a tap on its "Allow" button answers the request.
class DemoAuthorization : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(DemoAuthorization, TheDialogAsksAndTheTapAllows)
{
    const CapturedFrame frame =
        RunDemoScript("demo-authorization", GetParam(), "KAVRA_USER_AUTHORIZATION=0 KAVRA_DEMO_AUTHORIZE=1 ",
                      "frame 3\ntouch down 1 724 372\nframe 1\ntouch up 1 724 372\nframe 2\nquit\n", 3);
    ExpectLines(frame, {"DemoBehaviour: camera authorized True"});
    EXPECT_EQ(std::string::npos, frame.log.find("rror")) << frame.log;
    ExpectFrameMatchesGolden(frame, KAVRA_DEMO_AUTHORIZATION_GOLDEN);
}

INSTANTIATE_TEST_SUITE_P(player_capture, DemoAuthorization, ::testing::ValuesIn(kDemoDevices),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return info.param.name; });

// A screen smaller than the dialog's 385 x 155 window: the request is denied
// at once, with an error.
TEST(DemoAuthorizationSmallScreen, TheRequestIsDenied)
{
    const CapturedFrame frame = RunDemoScript(
        "demo-authorization-small", kDemoDevices[0],
        "KAVRA_SCREEN_WIDTH=384 KAVRA_SCREEN_HEIGHT=155 KAVRA_USER_AUTHORIZATION=0 KAVRA_DEMO_AUTHORIZE=1 ",
        "frame 3\nquit\n", 0);
    ExpectLines(frame, {"The screen is too small to show the user authorization dialog; the request is denied.",
                        "DemoBehaviour: camera authorized False"});
}
} // namespace
