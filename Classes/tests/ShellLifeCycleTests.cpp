/*
 * Tests the player's shell at three levels: the controller against a stub engine, the option
 * parser and path check alone, and the built player as a child process. The controller tests share
 * a fixture that makes a small bundle in a temporary folder and catches the console text. They
 * feed the controller an event script or a frame limit, let Run() go to its end, and then compare
 * the calls the stub recorded. Stub, console buffers and log hook are process-wide, so the fixture
 * sets them up anew for the next test.
 */
#include "Classes/DisplayManager.h"
#include "Classes/KavraAppController.h"
#include "Classes/PlayerOptions.h"
#include "Classes/tests/StubEngine.h"
#include "Runtime/foundation/LogReport.h"
#include "platform/linux/PlayerPrefsStore.h"
#include "platform/linux/RenderingContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
std::string g_Console;
std::string g_ErrorConsole; // what goes to stderr without the hook

// Keeps all text in g_Console and copies only the error levels to g_ErrorConsole, so a test can
// tell that a line was logged as an error and not merely printed.
void CaptureConsole(int level, std::string_view text)
{
    g_Console.append(text.data(), text.size());
    if (level == kLogTypeError || level == kLogTypeAssert || level == kLogTypeException ||
        level == kConsoleErrorOutputLevel)
        g_ErrorConsole.append(text.data(), text.size());
}

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetStubEngine();
        g_Console.clear();
        SetLogOutputHook(CaptureConsole);
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string and not a literal.
        std::string pattern = ::testing::TempDir() + "kavra_shell_XXXXXX";
        root = mkdtemp(pattern.data());
        std::string error;
        const std::string data = root + "/bundle/Data";
        // An empty mainData is enough here, because the stub engine only asks whether the file
        // exists.
        ASSERT_EQ(0, std::system(("mkdir -p '" + data + "' && touch '" + data + "/mainData'").c_str()));
        config.bundle = root + "/bundle";
        config.appHome = root + "/home";
        config.headless = true;
        config.virtualClock = true;
        SetSelectedRenderingAPI(kRenderingAPIGLES3);
    }
    // Without this, log output from tests that do not use the fixture would still end up in the
    // buffers above.
    void TearDown() override { SetLogOutputHook(nullptr); }

    // Returns void because ASSERT_TRUE leaves the function it stands in with a plain return. The
    // parsed script stays in config, so this has to run before a controller is built from it.
    void Script(const char* text)
    {
        std::string error;
        ASSERT_TRUE(config.script.Parse(text, error)) << error;
    }

    // The recorded calls from the first frame on, with runs of frames
    // collapsed to "PlayerLoop xN".
    static std::vector<std::string> Collapsed(size_t from)
    {
        std::vector<std::string> out;
        const std::vector<std::string>& calls = GetStubEngine().calls;
        for (size_t i = from; i < calls.size(); ++i)
        {
            if (calls[i] != "PlayerLoop")
            {
                out.push_back(calls[i]);
                continue;
            }
            int n = 0;
            while (i < calls.size() && calls[i] == "PlayerLoop")
                ++n, ++i;
            // The inner loop stops one past the run, and the outer loop adds one more. With frames
            // at 0 and 1 and another call at 2, i ends at 2, goes back to 1 here, and the outer
            // step lands on 2 again; without this the call at 2 would be lost.
            --i;
            out.push_back("PlayerLoop x" + std::to_string(n));
        }
        return out;
    }

    std::string root;
    ShellConfig config;
};
} // namespace

TEST_F(ShellTest, LifeCycleWithEventScript)
{
    Script("frame 3; resign; frame 2; activate; frame 1; quit");
    KavraAppController controller(config, MakeStubEngineEntry());
    ASSERT_EQ(0, controller.Run());

    const std::vector<std::string>& calls = GetStubEngine().calls;
    const std::vector<std::string> startup = {"InitializeMono",           "PlayerInitEngineNoGraphics",
                                              "ApplyStartupOrientation",  "CreateGfxDevice",
                                              "PlayerInitEngineGraphics", "LoadStartupLevel",
                                              "AfterFirstSceneLoaded",    "OnApplicationFocus(true)"};
    // An assertion and not an expectation, since the range built on the next line would run past
    // the end of a shorter list.
    ASSERT_GE(calls.size(), startup.size());
    EXPECT_EQ(startup, std::vector<std::string>(calls.begin(), calls.begin() + startup.size()));
    const std::vector<std::string> expected = {
        "PlayerLoop x3",
        // resign: focus, pause, one last frame; nothing during the two ticks
        "OnApplicationFocus(false)", "PlayerSetPause(2)", "OnApplicationPause(true)", "PlayerLoop x1",
        // activate: resume, then focus
        "PlayerSetPause(0)", "OnApplicationPause(false)", "OnApplicationFocus(true)", "PlayerLoop x1",
        // quit: the request, its frame, then the shutdown
        "OnApplicationQuit", "PlayerLoop x1", "OnApplicationQuit", "ShutdownPlayer", "RuntimeCleanup"};
    // The second OnApplicationQuit in the list is not another request by the shell: the stub's
    // ShutdownPlayer raises it itself before it records its own name.
    EXPECT_EQ(expected, Collapsed(startup.size()));
    EXPECT_EQ(7, controller.GetTicks()); // 3 + 2 resigned + 1 + the quit frame
    EXPECT_TRUE(g_Console.find("Initialize engine version: 9.1.7q4 (c3a0f51e7d92)\n") != std::string::npos);
    // Pausing synced the preferences file into the app home.
    EXPECT_EQ(0, access((root + "/home/Library/Preferences").c_str(), F_OK));
}

TEST_F(ShellTest, QuitCancelledInItsOwnFrameKeepsRunning)
{
    // The stub drops the quit request inside the frame that follows it, so a controller that looks
    // at the request after that frame finds none and must go on.
    GetStubEngine().cancelQuitInFrame = true;
    Script("frame 1; quit; frame 2; terminate");
    KavraAppController controller(config, MakeStubEngineEntry());
    EXPECT_EQ(0, controller.Run());
    // Skips the eight start-up calls that LifeCycleWithEventScript checks one by one. A new
    // start-up call in the shell or the stub shifts this number.
    const std::vector<std::string> tail = Collapsed(8);
    const std::vector<std::string> expected = {"PlayerLoop x1",  "OnApplicationQuit", "PlayerLoop x1",
                                               "CancelQuit",     "PlayerLoop x1",     "OnApplicationQuit",
                                               "ShutdownPlayer", "RuntimeCleanup"};
    EXPECT_EQ(expected, tail);
    // One frame before the quit, then the two of "frame 2". The first of those two is the frame
    // that cancels the quit, and "terminate" adds no frame of its own.
    EXPECT_EQ(3, controller.GetFramesRun());
}

TEST_F(ShellTest, FramesOptionEndsLikeTheSystemAfterNFrames)
{
    config.frames = 5;
    config.captureFrame = 2;
    config.capturePath = root + "/frame2.png";
    KavraAppController controller(config, MakeStubEngineEntry());
    EXPECT_EQ(0, controller.Run());
    EXPECT_EQ(5, GetStubEngine().framesRun);
    EXPECT_EQ("RuntimeCleanup", GetStubEngine().calls.back());
    std::ifstream png(config.capturePath, std::ios::binary);
    // Starts as zeros, so a capture file that is missing or too short fails the comparison with
    // the PNG signature instead of reading stale bytes.
    char magic[4] = {};
    png.read(magic, 4);
    // The length is given because the bytes are compared as they are. The hex escape ends after
    // 89, since P is not a hexadecimal digit.
    EXPECT_EQ(std::string("\x89PNG", 4), std::string(magic, 4));

    // A capture that cannot be written is no success.
    ResetStubEngine();
    config.capturePath = root + "/no/such/folder/frame.png";
    KavraAppController failing(config, MakeStubEngineEntry());
    EXPECT_EQ(1, failing.Run());
    EXPECT_NE(std::string::npos, g_Console.find("could not be captured")) << g_Console;
}

TEST_F(ShellTest, FatalStartupFailuresPrintTheirLineAndExitOne)
{
    struct Case
    {
        // A pointer to a member lets one loop body switch on a different failure each time, in a
        // stub that has just been reset.
        bool StubEngineState::*flag;
        const char* line;
    };
    for (Case c : {Case{&StubEngineState::failMono, "   mono initialization failed\n"},
                   Case{&StubEngineState::failGfxDevice, "gfx device initialization failed\n"},
                   Case{&StubEngineState::failGraphics, "gfx initialization failed\n"}})
    {
        ResetStubEngine();
        GetStubEngine().*c.flag = true;
        g_Console.clear();
        g_ErrorConsole.clear();
        KavraAppController controller(config, MakeStubEngineEntry());
        EXPECT_EQ(1, controller.Run()) << c.line;
        EXPECT_NE(std::string::npos, g_ErrorConsole.find(c.line)) << g_Console;
        // All three failures come before the first frame, so a controller that went on in spite of
        // one would show up here.
        EXPECT_EQ(0, GetStubEngine().framesRun);
    }

    ResetStubEngine();
    g_ErrorConsole.clear();
    // The bundle set by the fixture still holds a mainData file, so this start can fail only if
    // the explicit data folder wins over the bundle. The stub prints the first expected line, and
    // the second has to come from the shell.
    config.data = root + "/nowhere";
    KavraAppController controller(config, MakeStubEngineEntry());
    EXPECT_EQ(1, controller.Run());
    EXPECT_NE(std::string::npos,
              g_ErrorConsole.find("No mainData file was found, quitting player!\nengine initialization failed\n"));
}

TEST_F(ShellTest, TargetFrameRateSetsTheDisplayLinkInterval)
{
    // Run() is never called. Building the controller is enough for the free function
    // UpdateDisplayLinkInterval to reach it.
    KavraAppController controller(config, MakeStubEngineEntry());
    EXPECT_EQ(2, controller.GetFrameInterval()); // the initial target of -1
    // A target of 20 gives 3, as 60 / 20 would. A target of 0 is treated like the initial -1 and
    // gives 2, and 240 still gives 1, not 0.
    for (auto [target, interval] : std::vector<std::pair<int, int>>{{20, 3}, {0, 2}, {240, 1}})
    {
        UpdateDisplayLinkInterval(target);
        EXPECT_EQ(interval, controller.GetFrameInterval()) << target;
    }
}

TEST_F(ShellTest, ScriptedTouchesReachTheTableAndTheSimulatedMouse)
{
    // Static because the lambdas below capture nothing and can still name static locals. That also
    // keeps the contents alive between repeated runs of this test, hence the two clear() calls.
    static std::vector<GuiMouseEvent> gui;
    static std::vector<std::pair<int, bool>> keys;
    gui.clear();
    keys.clear();
    GuiEventSink sink;
    sink.QueueEvent = [](const GuiMouseEvent& e) { gui.push_back(e); };
    SetGuiEventSink(sink);
    InputSink input;
    input.SetKeyState = [](int key, bool down) { keys.push_back({key, down}); };
    SetInputSink(input);

    Script("touch down 1 100 40; frame 1; touch move 1 110 40; frame 1; touch up 1 110 40; frame 2; terminate");
    KavraAppController controller(config, MakeStubEngineEntry());
    EXPECT_EQ(0, controller.Run());
    std::vector<int> types;
    for (const GuiMouseEvent& e : gui)
        types.push_back(e.type);
    // One touch gives a press, a drag and two kMouseUp events, while the key list further down
    // shows a single press and release.
    EXPECT_EQ((std::vector<int>{GuiMouseEvent::kMouseDown, GuiMouseEvent::kMouseDrag, GuiMouseEvent::kMouseUp,
                                GuiMouseEvent::kMouseUp}),
              types);
    // The position is the one written in the script, neither scaled nor flipped.
    EXPECT_FLOAT_EQ(100, gui[0].position[0]);
    EXPECT_FLOAT_EQ(40, gui[0].position[1]);
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{323, true}, {323, false}}), keys);
    // The sinks are process-wide, so empty ones go back in; otherwise later tests would keep
    // filling the static lists.
    SetGuiEventSink(GuiEventSink());
    SetInputSink(InputSink());
}

TEST(PlayerOptions, ParsesTheCommandLineStrictly)
{
    // Covers both spellings, one dash and two. -batchmode also turns on shell.headless, and the
    // capture argument splits at the colon into frame 3 and a path whose extension may be in upper
    // case.
    const char* good[] = {"kavra-player",    "-batchmode",   "--data",    "/d",         "--frames",       "5",
                          "--capture-frame", "3:/tmp/x.PNG", "--verbose", "-automated", "--virtual-clock"};
    PlayerOptions o;
    std::string error;
    ASSERT_TRUE(ParsePlayerOptions(int(std::size(good)), good, o, error)) << error;
    EXPECT_TRUE(o.batchmode);
    EXPECT_TRUE(o.automated);
    EXPECT_TRUE(o.shell.headless);
    EXPECT_TRUE(o.shell.virtualClock);
    EXPECT_EQ("/d", o.shell.data);
    EXPECT_EQ(5, o.shell.frames);
    EXPECT_EQ(3, o.shell.captureFrame);
    EXPECT_EQ("/tmp/x.PNG", o.shell.capturePath);
    EXPECT_TRUE(o.verbose);

    // Each entry breaks one rule: a missing value, a negative or half-numeric count, a capture
    // without a frame number, frame 0, an extension other than png, or an unknown option.
    // Capturing frame 10 or 6 of 5 is refused in either order of the two options, so that check
    // cannot be made until both have been read.
    const std::vector<std::vector<const char*>> bad = {{"p", "--frames"},
                                                       {"p", "--frames", "-1"},
                                                       {"p", "--frames", "5x"},
                                                       {"p", "--capture-frame", "x.png"},
                                                       {"p", "--capture-frame", "0:x.png"},
                                                       {"p", "--capture-frame", "3:x.jpg"},
                                                       {"p", "--capture-frame", "3:png"},
                                                       {"p", "--frames", "5", "--capture-frame", "10:x.png"},
                                                       {"p", "--capture-frame", "6:x.png", "--frames", "5"},
                                                       {"p", "--frames", "0"},
                                                       {"p", "-foo", "/tmp", "--frames", "2"},
                                                       {"p", "-fmoddebuglevel", "2"},
                                                       {"p", "--nope"},
                                                       {"p", "--data", ""},
                                                       {"p", "stray"},
                                                       {"p", "--event-script", "/no/such/file"}};
    for (const auto& args : bad)
        EXPECT_FALSE(ParsePlayerOptions(int(args.size()), args.data(), o, error)) << args.back();
}

TEST_F(ShellTest, OptionPathsAreCheckedBeforeStartUp)
{
    PlayerOptions o;
    std::string error;
    o.bundleGiven = true;
    o.shell.data = root + "/bundle/Data";
    o.shell.captureFrame = 1;
    o.shell.capturePath = root + "/frame.png";
    // The capture file does not exist yet; what the check looks for is the folder that is to hold
    // it.
    EXPECT_TRUE(CheckPlayerOptionPaths(o, error)) << error;

    o.shell.capturePath = root + "/no-folder/frame.png";
    EXPECT_FALSE(CheckPlayerOptionPaths(o, error));
    EXPECT_NE(std::string::npos, error.find("no-folder\" does not exist")) << error;

    // A bare file name has no folder part to check, which leaves the data folder as the only thing
    // that can fail next.
    o.shell.capturePath = "frame.png";
    o.shell.data = root + "/missing";
    EXPECT_FALSE(CheckPlayerOptionPaths(o, error));
    EXPECT_EQ("the data folder \"" + root + "/missing\" does not exist", error);
    // With no data folder given, the bundle is the path that counts.
    o.shell.data.clear();
    o.shell.bundle = root + "/bundle";
    EXPECT_TRUE(CheckPlayerOptionPaths(o, error)) << error;
}

// The player binary end to end: headless, and windowed under a virtual X server.
namespace
{
// The exit status; output gets stdout and stderr, or stderr alone.
int RunPlayer(const std::string& command, std::string& output, bool errorsOnly = false)
{
    // The order of the redirections matters. "2>&1 >/dev/null" first sends stderr to the pipe and
    // then drops stdout; the other way round, both would be dropped.
    FILE* pipe = popen((command + (errorsOnly ? " 2>&1 >/dev/null" : " 2>&1")).c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n;
    output.clear();
    // Reads to the end of the output before pclose, so the child cannot block on a full pipe while
    // this side waits for it.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    // A child ended by a signal gives -1, which no normal exit status (0 to 255) can be mistaken
    // for.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the player, waits until its output holds `ready` (the signal
// handling is in place long before), then sends SIGTERM; the exit status.
int TerminatePlayerWhenReady(const std::vector<std::string>& args, const std::string& ready, std::string& output)
{
    output.clear();
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        // execv wants pointers to non-const characters. They point into args, which outlives the
        // call.
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and the buffered output that
        // the child copied from the test process.
        _exit(127);
    }
    // While the parent held this write end open, read() would never report the end of the output
    // and the loop would not finish.
    close(fds[1]);
    bool signalled = false;
    char buffer[4096];
    // Until the signal is sent, each wait for output is limited to 120 s. Afterwards poll waits
    // without a limit for the output to end, which relies on the player stopping; main() gives it
    // 5 seconds after SIGTERM.
    for (;;)
    {
        pollfd p{fds[0], POLLIN, 0};
        // Generous: sanitizer builds start slowly on a busy machine.
        if (poll(&p, 1, signalled ? -1 : 120000) <= 0 && !signalled)
        {
            output += "\n[no readiness line within 120 s]";
            // The loop goes on after the kill, so the remaining output is still read and waitpid
            // collects the child. The function then returns -1, because the child did not exit by
            // itself.
            kill(pid, SIGKILL);
            signalled = true;
            continue;
        }
        const ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        output.append(buffer, size_t(n));
        // Searches all the output so far and not just the last piece, as the ready text may be
        // split between two reads.
        if (!signalled && output.find(ready) != std::string::npos)
        {
            kill(pid, SIGTERM);
            signalled = true;
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST_F(ShellTest, PlayerBinaryRunsFiveFramesHeadlessAndWindowed)
{
    const std::string player = KAVRA_PLAYER_PATH;
    // The player runs the real engine: it needs a real data folder.
    const std::string data = KAVRA_DEFAULT_DATA_PATH;
    const std::string args = " --data '" + data + "' --app-home '" + root + "/home' --frames 5";
    std::string output;
    EXPECT_EQ(0, RunPlayer("'" + player + "' -batchmode" + args, output)) << output;
    EXPECT_NE(std::string::npos, output.find("Initialize engine version: 9.1.7q4 (c3a0f51e7d92)")) << output;

    // Errors on stderr alone: a folder without "mainData", and none at all.
    std::filesystem::create_directories(root + "/empty");
    // This folder exists, so it passes the option check and fails only inside the engine's start,
    // which gives status 1. The folder "none" further down is already refused by the option check,
    // which gives status 2.
    EXPECT_EQ(1, RunPlayer("'" + player + "' -batchmode --data '" + root + "/empty' --app-home '" + root + "/home'",
                           output, true));
    EXPECT_NE(std::string::npos,
              output.find("No mainData file was found, quitting player!\nengine initialization failed"))
        << output;
    // Only stderr is in output here, so this shows that the version line is not written there.
    EXPECT_EQ(std::string::npos, output.find("Initialize engine version")) << output;
    EXPECT_EQ(2, RunPlayer("'" + player + "' --data '" + root + "/none' --frames 2", output, true));
    EXPECT_EQ("kavra-player: the data folder \"" + root + "/none\" does not exist\n", output);

    // SIGTERM goes through the self-pipe: a clean shutdown with status 0.
    EXPECT_EQ(0, TerminatePlayerWhenReady({player, "-batchmode", "--data", data, "--app-home", root + "/home"},
                                          "DemoBehaviour: Update 1", output))
        << output;
    EXPECT_NE(std::string::npos, output.find("OnApplicationQuit")) << output;

    // Stands after the headless checks on purpose: skipping returns from the test, and those
    // results have been recorded by then.
    if (access("/usr/bin/xvfb-run", X_OK) != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const std::string capture = root + "/window.png";
    EXPECT_EQ(0, RunPlayer("xvfb-run -a '" + player + "'" + args + " --capture-frame 5:'" + capture + "'", output))
        << output;
    EXPECT_NE(std::string::npos, output.find("Initialize engine version")) << output;
    // The exit status alone would not show whether the player had fallen back to running without a
    // window.
    EXPECT_EQ(std::string::npos, output.find("running without a window")) << output;
    EXPECT_EQ(0, access(capture.c_str(), F_OK));
}

// A relative data folder from a working directory of its own: the data is
// found through the path as given, nothing moves the working directory, so a
// relative capture lands where the player was started.
TEST_F(ShellTest, PlayerBinaryTakesARelativeDataFolderFromAnyDirectory)
{
    const std::string player = KAVRA_PLAYER_PATH;
    const std::filesystem::path work = std::filesystem::path(root) / "elsewhere";
    std::filesystem::create_directories(work);
    // Computed from work, which is why that folder is created first. The two checks below make
    // sure that the path really is relative, or the test would prove nothing.
    const std::string data = std::filesystem::relative(KAVRA_DEFAULT_DATA_PATH, work).string();
    ASSERT_FALSE(data.empty());
    ASSERT_NE(data[0], '/');
    std::string output;
    // The cd happens in the child's shell, so the working directory of the test process stays as
    // it is.
    EXPECT_EQ(0, RunPlayer("cd '" + work.string() + "' && '" + player + "' -batchmode --data '" + data +
                               "' --app-home '" + root + "/home' --frames 4 --capture-frame 3:frame.png",
                           output))
        << output;
    EXPECT_NE(std::string::npos, output.find("DemoBehaviour: Update 4")) << output;
    EXPECT_TRUE(std::filesystem::exists(work / "frame.png")) << output;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(KAVRA_DEFAULT_DATA_PATH) / "frame.png"));
}
