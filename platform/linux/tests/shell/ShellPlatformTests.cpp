/*
 * Tests the Linux platform layer component by component, from touch input and frame pacing to
 * preferences, scripted events, signals and URL opening. The input tests share one path: feed raw
 * events, take a tick with a step call, then read the state that the tick published. The storage
 * tests write real files in new temporary folders and check the bytes, modes and leftovers on
 * disk. The signal, motion, keyboard and folder functions keep their state between calls, so the
 * order of calls within a test is part of what it checks.
 */
#include "platform/linux/AppFolders.h"
#include "platform/linux/DeviceProfile.h"
#include "platform/linux/EventScript.h"
#include "platform/linux/FramePacer.h"
#include "platform/linux/Keyboard.h"
#include "platform/linux/MotionSensors.h"
#include "platform/linux/PlatformObjects.h"
#include "platform/linux/PlayerPrefsStore.h"
#include "platform/linux/SdlWindow.h"
#include "platform/linux/SignalPipe.h"
#include "platform/linux/TouchTable.h"
#include "platform/linux/UrlOpener.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <ctime>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
// mkdtemp replaces the six X characters in place, so the pattern has to be a writable string. A
// failure comes back as an empty string, which callers can assert on.
std::string MakeTempFolder()
{
    std::string pattern = ::testing::TempDir() + "kavra_shell_XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

// Binary mode keeps the bytes unchanged for exact comparison. A file that cannot be opened reads
// as an empty string, so use access or FileMode to tell missing from empty.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed when this statement ends, and the
    // caller can open the path straight away. Earlier contents are replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Returns just the permission bits, such as 0600, or -1 when stat fails, so a missing file can
// never match an expected mode.
int FileMode(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Walks the slots from 0 until GetTouchAt refuses an index, then checks that GetTouchCount agrees.
// Each use therefore also tests that the two stay consistent.
std::vector<int> Phases(const TouchTable& table)
{
    std::vector<int> phases;
    Touch t;
    for (int i = 0; table.GetTouchAt(i, t); ++i)
        phases.push_back(t.phase);
    EXPECT_EQ(int(phases.size()), table.GetTouchCount());
    return phases;
}
} // namespace

TEST(TouchTable, PhasesAcrossTicks)
{
    TouchTable table;
    // A 100x50 view on a 200x100 screen gives a scale of 2. The touch at view point (10, 5)
    // becomes x = 20 and y = 100 - 10 = 90.
    table.SetViewSize(100, 50);
    table.SetScreenSize(200, 100);

    table.Began(7, 10, 5, 0.0);
    table.Step();
    Touch t;
    ASSERT_TRUE(table.GetTouchAt(0, t));
    // The published id is the slot number, 0, and not the finger number 7 that the events carry.
    EXPECT_EQ(0, t.id);
    EXPECT_EQ(kTouchBegan, t.phase);
    EXPECT_FLOAT_EQ(20, t.position[0]); // view points scaled to pixels
    EXPECT_FLOAT_EQ(90, t.position[1]); // y flipped to a bottom-left origin
    EXPECT_FLOAT_EQ(10, t.rawPosition[0]);
    EXPECT_FLOAT_EQ(5, t.rawPosition[1]);
    EXPECT_EQ(1, t.tapCount);

    table.Step(); // no event: stationary
    EXPECT_EQ(std::vector<int>{kTouchStationary}, Phases(table));

    // Two moves in one tick: the delta covers both.
    table.Moved(7, 12, 5, 0.1);
    table.Moved(7, 15, 10, 0.2);
    table.Step();
    ASSERT_TRUE(table.GetTouchAt(0, t));
    EXPECT_EQ(kTouchMoved, t.phase);
    // The x delta runs from 10 to 15 view points, 5 points or 10 pixels. The finger moved 5 points
    // down the view, which is -10 pixels once y points up.
    EXPECT_FLOAT_EQ(10, t.deltaPosition[0]);
    EXPECT_FLOAT_EQ(-10, t.deltaPosition[1]);
    // The time delta is 0.2 - 0.1, the gap between the two moves, although the position delta
    // spans both.
    EXPECT_NEAR(0.1, t.timeDelta, 1e-6);

    table.Ended(7, 15, 10, 0.3);
    table.Step();
    EXPECT_EQ(std::vector<int>{kTouchEnded}, Phases(table));
    table.Step(); // the ended touch is gone and its slot free again
    EXPECT_EQ(0, table.GetTouchCount());
    EXPECT_FALSE(table.GetTouchAt(0, t));
}

// A tap shorter than a frame must still show its began phase to code that polls once per tick. The
// end is therefore held back for the second step, and the third step clears the touch. Both rounds
// use the same table and finger, so the second also relies on the first having left nothing
// behind.
TEST(TouchTable, BeganAndEndedBetweenTwoTicksArriveInTwoTicks)
{
    TouchTable table;
    for (int phase : {kTouchEnded, kTouchCanceled})
    {
        table.Began(1, 0, 0, 0.0);
        if (phase == kTouchEnded)
            table.Ended(1, 0, 0, 0.01);
        else
            table.Canceled(1, 0, 0, 0.01);
        table.Step();
        EXPECT_EQ(std::vector<int>{kTouchBegan}, Phases(table));
        table.Step();
        EXPECT_EQ(std::vector<int>{phase}, Phases(table));
        table.Step();
        EXPECT_EQ(0, table.GetTouchCount());
    }
}

// Covers three rules of the table: fingers fill slots in order of arrival, a tap count depends on
// the previous tap, and the table has a fixed capacity.
TEST(TouchTable, SlotOrderTapCountsAndFullTable)
{
    TouchTable table;
    table.Began(5, 0, 0, 0.0);
    table.Began(9, 0, 0, 0.0);
    table.Step();
    Touch a, b;
    ASSERT_TRUE(table.GetTouchAt(0, a));
    ASSERT_TRUE(table.GetTouchAt(1, b));
    EXPECT_EQ(0, a.id);
    EXPECT_EQ(1, b.id);
    // Indices past the last touch and below zero are both refused, which is what lets callers loop
    // until false.
    EXPECT_FALSE(table.GetTouchAt(2, a));
    EXPECT_FALSE(table.GetTouchAt(-1, a));
    table.Reset();

    // A quick second tap near the first counts 2; a slow or distant one 1.
    table.Began(0, 10, 10, 1.0);
    table.Ended(0, 10, 10, 1.1);
    // Three steps are needed because both events came before the first: one reports began, one
    // reports ended, and one frees the slot.
    table.Step();
    table.Step();
    table.Step();
    table.Began(0, 12, 10, 1.3);
    table.Step();
    ASSERT_TRUE(table.GetTouchAt(0, a));
    // The new tap starts 0.2 s after the last lift and 2 points away, so it continues the
    // sequence.
    EXPECT_EQ(2, a.tapCount);
    table.Ended(0, 12, 10, 1.35);
    table.Step();
    table.Step();
    table.Began(0, 300, 10, 1.4);
    table.Step();
    ASSERT_TRUE(table.GetTouchAt(0, a));
    // This tap comes only 0.05 s after the lift but 288 points away, so distance alone restarts
    // the count at 1.
    EXPECT_EQ(1, a.tapCount);
    table.Reset();

    // More fingers than slots: the extra ones are ignored.
    for (int i = 0; i < TouchTable::kSlotCount + 5; ++i)
        table.Began(i, 0, 0, 0.0);
    table.Step();
    EXPECT_EQ(TouchTable::kSlotCount, table.GetTouchCount());
    // Events for unknown fingers change nothing.
    table.Moved(100000, 1, 1, 0.1);
    table.Ended(100001, 1, 1, 0.1);
}

// Each round repeats the same order: the table steps, the mouse reads the published touches in
// Update, and the GUI events are then collected. Calling Update before Step would show it the
// previous tick's touches.
TEST(SimulatedMouse, FollowsTheTouchesAndQueuesGuiEvents)
{
    TouchTable table;
    table.SetViewSize(100, 100);
    table.SetScreenSize(100, 100);
    SimulatedMouse mouse;
    std::vector<GuiMouseEvent> events;

    table.Began(0, 10, 90, 0.0); // pixels (10, 10)
    table.Step();
    mouse.Update(table);
    EXPECT_TRUE(mouse.GetButton(0));
    EXPECT_FALSE(mouse.GetButton(1));
    EXPECT_FLOAT_EQ(10, mouse.GetPosition()[0]);
    mouse.CollectGuiEvents(100, events);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(GuiMouseEvent::kMouseDown, events[0].type);
    EXPECT_EQ(0, events[0].button);
    // The mouse position counts up from the bottom while GUI events count down from the top: 100 -
    // 10 = 90.
    EXPECT_FLOAT_EQ(90, events[0].position[1]); // flipped back to top-down
    EXPECT_FLOAT_EQ(1, events[0].pressure);
    EXPECT_EQ(1, events[0].clickCount);

    // A second finger: button 1 down, position the average, a drag with button 0.
    table.Began(1, 30, 90, 0.1);
    table.Step();
    mouse.Update(table);
    EXPECT_TRUE(mouse.GetButton(1));
    // Finger 0 stays at x = 10 and finger 1 lands at 30, so the average is 20.
    EXPECT_FLOAT_EQ(20, mouse.GetPosition()[0]);
    // Emptied so that the size check below counts this tick's events alone.
    events.clear();
    mouse.CollectGuiEvents(100, events);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(GuiMouseEvent::kMouseDrag, events[0].type);
    // The drag comes from the change in the average, 20 - 10 = 10, even though the first finger
    // never moved. It is queued before the second button's press.
    EXPECT_FLOAT_EQ(10, events[0].delta[0]);
    EXPECT_EQ(GuiMouseEvent::kMouseDown, events[1].type);
    EXPECT_EQ(1, events[1].button);

    // Both lift: two ups, each followed by one far away.
    table.Ended(0, 10, 90, 0.2);
    table.Ended(1, 30, 90, 0.2);
    table.Step();
    mouse.Update(table);
    events.clear();
    mouse.CollectGuiEvents(100, events);
    // Two buttons with two ups each make four events, ordered by button: a real up and then a far
    // one for button 0, then the same pair for button 1.
    ASSERT_EQ(4u, events.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GuiMouseEvent::kMouseUp, events[i].type);
    EXPECT_EQ(0, events[0].button);
    EXPECT_FLOAT_EQ(FLT_MAX, events[1].position[0]);
    EXPECT_FLOAT_EQ(FLT_MAX, events[1].position[1]);
    EXPECT_EQ(1, events[2].button);
    EXPECT_FLOAT_EQ(FLT_MAX, events[3].position[0]);
    EXPECT_FALSE(mouse.GetButton(0));
}

TEST(FramePacer, IntervalTableAndDroppedFrames)
{
    struct Case
    {
        int target, interval;
    };
    // The interval counts 1/60 s refreshes per tick, rounded down: 60 / 7 = 8.57 gives 8, and 60 /
    // 45 = 1.33 gives 1. Targets above 60 stay at 1 instead of falling to 0, while 0 and -1 both
    // select the default of 2.
    for (Case c : {Case{20, 3}, Case{0, 2}, Case{240, 1}, Case{-1, 2}, Case{60, 1}, Case{30, 2}, Case{1, 60},
                   Case{45, 1}, Case{7, 8}})
        EXPECT_EQ(c.interval, FrameIntervalForTargetFrameRate(c.target)) << "target " << c.target;

    FramePacer pacer(false);
    pacer.SetInterval(6); // 0.1 s
    const double start = pacer.GetNextDeadline();
    // A tick taken exactly on its deadline moves the next one on by a full period, so on-time
    // ticks do not drift.
    pacer.TickTakenAt(start);
    EXPECT_NEAR(start + 0.1, pacer.GetNextDeadline(), 1e-9);
    // Far behind: re-anchored one period from now, never a burst of ticks.
    pacer.TickTakenAt(start + 5.0);
    // The deadline stood at start + 0.1, so about 49 periods were missed. They are dropped, and
    // the next deadline is 5.0 + 0.1 after the start.
    EXPECT_NEAR(start + 5.1, pacer.GetNextDeadline(), 1e-9);

    FramePacer virtualPacer(true);
    virtualPacer.SetInterval(3);
    // A virtual pacer is due at once, since its clock moves with the ticks taken and not with real
    // time. Two ticks of 3/60 s each make exactly 0.1 s.
    EXPECT_TRUE(virtualPacer.IsDue());
    virtualPacer.TickTaken();
    virtualPacer.TickTaken();
    EXPECT_NEAR(0.1, virtualPacer.Now(), 1e-12);
}

TEST(PlayerPrefsStore, TypedValuesAndKeyEscaping)
{
    PlayerPrefsStore store;
    // The '@' is stored as '_', so both spellings of the key reach the same value. Two keys that
    // differ only in that character would collide.
    EXPECT_TRUE(store.SetInt("score@level", 42));
    EXPECT_TRUE(store.HasKey("score_level"));
    EXPECT_EQ(42, store.GetInt("score@level", -1));
    EXPECT_TRUE(store.SetFloat("volume", 0.5f));
    EXPECT_EQ(-1, store.GetInt("volume", -1)); // a float does not answer GetInt
    EXPECT_FLOAT_EQ(0.5f, store.GetFloat("volume", 0));
    // Type checks work both ways: an integer does not answer GetFloat either, and the caller's
    // default of 9 comes back.
    EXPECT_FLOAT_EQ(9.0f, store.GetFloat("score_level", 9.0f));
    EXPECT_TRUE(store.SetString("name", "Zoë"));
    EXPECT_EQ("Zoë", store.GetString("name", ""));
    EXPECT_EQ("def", store.GetString("volume", "def"));
    store.DeleteKey("name");
    EXPECT_FALSE(store.HasKey("name"));
    store.DeleteAll();
    EXPECT_TRUE(store.GetKeys().empty());
}

// Follows a store through save, reload and delayed sync. Each result is read back through a new
// store object, so values left in memory cannot hide a failed write.
TEST(PlayerPrefsStore, SavesAtomicallyPrivatelyAndReloads)
{
    const std::string folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/player.kprefs";
    {
        PlayerPrefsStore store(path);
        // A missing file counts as success, unlike an existing empty file, which the corrupt-file
        // test expects to fail.
        ASSERT_TRUE(store.Load()); // missing file: empty store
        store.SetInt("KavraGraphicsQuality", 3);
        store.SetString("record", std::string(200000, 'A')); // large records survive
        store.SetFloat("f", 1.25f);
        ASSERT_TRUE(store.Save());
        EXPECT_FALSE(store.IsDirty());
    }
    EXPECT_EQ(0600, FileMode(path));
    // access returns nonzero when the path does not exist, so this checks that saving left no
    // temporary file behind.
    EXPECT_NE(0, access((path + ".tmp").c_str(), F_OK));
    PlayerPrefsStore again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(3, again.GetInt("KavraGraphicsQuality", 0));
    EXPECT_EQ(200000u, again.GetString("record", "").size());
    EXPECT_FLOAT_EQ(1.25f, again.GetFloat("f", 0));

    // Autosync writes only once the store has been dirty long enough.
    again.SetInt("later", 1);
    // The store became dirty a moment ago, far less than 3600 seconds, so nothing is written. A
    // limit of 0 is met at once, and the sync then clears the dirty flag.
    again.SyncIfDirtyFor(3600);
    EXPECT_TRUE(again.IsDirty());
    again.SyncIfDirtyFor(0);
    EXPECT_FALSE(again.IsDirty());
    PlayerPrefsStore third(path);
    ASSERT_TRUE(third.Load());
    EXPECT_EQ(1, third.GetInt("later", 0));

    // Stored 64-bit integer codes written by another writer still read.
    PlayerPrefsStore::ValueMap values;
    // The map is filled by hand because the test needs to choose the type code itself. GetInt must
    // accept this code as an integer.
    values["q"].type = 'q';
    values["q"].integer = 7;
    WriteFile(path, PlayerPrefsStore::Serialize(values));
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(7, again.GetInt("q", 0));
}

// Damages one valid file in several ways. Every case must make Load fail, leave the store empty
// and move the file aside with its bytes intact, so that the player's data can still be examined.
TEST(PlayerPrefsStore, CorruptFilesAreSetAsideAndTheStoreStartsEmpty)
{
    PlayerPrefsStore::ValueMap values;
    values["key"].type = '@';
    values["key"].text = "value";
    const std::string good = PlayerPrefsStore::Serialize(values);

    std::string hugeCount = good;
    // The edits follow the layout: the magic starts at byte 0, the count at byte 8, and the first
    // record at byte 12 with its type, followed at byte 13 by the key length.
    hugeCount[8] = char(0xff); // count far past the bytes
    std::string hugeKey = good;
    hugeKey[13] = char(0xff); // key length past the end
    std::string badType = good;
    badType[12] = 'Z';
    std::string badMagic = good;
    badMagic[0] = 'X';
    // The first two cases are one byte short and one byte long, so a file must match its contents
    // exactly. The last two are an empty file and a header cut off before its count.
    const std::vector<std::string> cases = {
        good.substr(0, good.size() - 1), good + "x", hugeCount, hugeKey, badType, badMagic, std::string(),
        std::string("KPREFS1")};
    const std::string folder = MakeTempFolder();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const std::string path = folder + "/p" + std::to_string(i);
        WriteFile(path, cases[i]);
        PlayerPrefsStore store(path);
        EXPECT_FALSE(store.Load()) << "case " << i;
        EXPECT_TRUE(store.GetKeys().empty());
        // The original path must be gone, because the file was moved to the .corrupt name and not
        // copied there.
        EXPECT_NE(0, access(path.c_str(), F_OK));
        EXPECT_EQ(cases[i], ReadFile(path + ".corrupt")) << "case " << i;
    }
    PlayerPrefsStore::ValueMap parsed;
    // Control case: the undamaged bytes do parse, so the failures above come from the damage and
    // not from the sample itself.
    EXPECT_TRUE(PlayerPrefsStore::Parse(good, parsed));
    EXPECT_EQ("value", parsed["key"].text);
}

// Frame numbers are relative: "frame 3", "frame 2" and "frame 1" release their commands after 3, 5
// and 6 ticks in total. Semicolons and newlines both separate commands, and Next returns false
// while a frame is still counting down.
TEST(EventScript, ParsesStrictlyAndHandsOutCommandsPerTick)
{
    EventScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("frame 3; resign\n# comment\nframe 2 ; activate\ntouch down 4 10.5 20\nkey hello world\n"
                             "frame 1\nquit\n",
                             error))
        << error;
    EventCommand c;
    EXPECT_FALSE(script.Next(c)); // three ticks first
    script.TickTaken();
    script.TickTaken();
    EXPECT_FALSE(script.Next(c));
    script.TickTaken();
    ASSERT_TRUE(script.Next(c));
    EXPECT_EQ(EventCommand::kResign, c.kind);
    EXPECT_FALSE(script.Next(c));
    script.TickTaken();
    script.TickTaken();
    ASSERT_TRUE(script.Next(c));
    EXPECT_EQ(EventCommand::kActivate, c.kind);
    // Commands with no frame between them come out in the same tick, in script order.
    ASSERT_TRUE(script.Next(c));
    EXPECT_EQ(EventCommand::kTouch, c.kind);
    EXPECT_EQ(EventCommand::kTouchDown, c.touchAction);
    EXPECT_EQ(4, c.id);
    EXPECT_FLOAT_EQ(10.5f, c.x);
    ASSERT_TRUE(script.Next(c));
    // The text of a key command runs to the end of the line, with its inner space kept.
    EXPECT_EQ("hello world", c.text);
    EXPECT_FALSE(script.Next(c));
    script.TickTaken();
    ASSERT_TRUE(script.Next(c));
    EXPECT_EQ(EventCommand::kQuit, c.kind);
    EXPECT_TRUE(script.IsFinished());

    // The list covers missing, surplus, unknown, out-of-range and non-finite arguments. The parser
    // must refuse each one and not skip it, since a skipped command would quietly change what a
    // script tests.
    for (const char* bad : {"frame", "frame -1", "frame x", "touch press 1 2 3", "touch down 1 2", "orientation 5",
                            "resign now", "jump", "accel 1 2 nan", "key"})
    {
        EventScript s;
        EXPECT_FALSE(s.Parse(std::string("frame 1\n") + bad, error)) << bad;
        EXPECT_NE(std::string::npos, error.find("line 2")) << error;
    }
}

// A wait holds the commands after it, frames included, until a line holding
// its text is logged; a line seen before the script reaches the wait counts,
// a line for a later wait does not.
TEST(EventScript, WaitHoldsCommandsUntilItsLogLine)
{
    EventScript script;
    std::string error;
    // The blanks after "ready" must be trimmed from the awaited text. The matching line below has
    // one space there, not two, and would otherwise never match.
    ASSERT_TRUE(script.Parse("wait room: ready  \nresign\nframe 2\nwait second\nactivate\n", error)) << error;
    EXPECT_TRUE(script.HasWaits());
    EventCommand c;
    // The script is still at its first wait, so this line must not be remembered for the second
    // one.
    script.NoteLogLine("second");
    script.NoteLogLine("room: not yet");
    EXPECT_FALSE(script.Next(c));
    // Ticks do not end a wait; only a matching log line does.
    script.TickTaken();
    EXPECT_FALSE(script.Next(c));
    // The awaited text may sit anywhere within the line.
    script.NoteLogLine("x room: ready y");
    ASSERT_TRUE(script.Next(c));
    EXPECT_EQ(EventCommand::kResign, c.kind);
    EXPECT_FALSE(script.Next(c));
    script.NoteLogLine("second"); // seen while the frames count down
    script.TickTaken();
    script.TickTaken();
    ASSERT_TRUE(script.Next(c));
    EXPECT_EQ(EventCommand::kActivate, c.kind);
    EXPECT_TRUE(script.IsFinished());

    EventScript plain;
    ASSERT_TRUE(plain.Parse("frame 1\n", error));
    EXPECT_FALSE(plain.HasWaits());
    // A wait with nothing but blanks is refused, because there would be no text to look for.
    EXPECT_FALSE(plain.Parse("wait  \n", error));
    EXPECT_NE(std::string::npos, error.find("needs the text")) << error;
}

TEST(SignalPipe, SignalsArriveThroughThePipe)
{
    ASSERT_TRUE(InstallSignalPipe());
    EXPECT_GE(GetSignalPipeFd(), 0);
    EXPECT_EQ(0, TakePendingSignal());
    // raise returns only after the handler has run, so the signal can be taken on the next line
    // without waiting. The process survives because the installed handling replaces the default
    // action of SIGTERM.
    raise(SIGTERM);
    EXPECT_EQ(SIGTERM, TakePendingSignal());
    raise(SIGINT);
    EXPECT_EQ(SIGINT, TakePendingSignal());
    // Each signal is handed out once, and 0 means that none is pending.
    EXPECT_EQ(0, TakePendingSignal());
}

TEST(SignalPipe, TheDeadlineEndsAProcessThatDoesNotStop)
{
    // In a child each: the signal is left untaken (a long frame), or taken
    // and followed by a shutdown that never ends.
    for (bool taken : {false, true})
    {
        // The expected result is the death of the process, so each case runs in its own child and
        // the parent reads the outcome from its wait status.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The child leaves through _exit so that it does not run the parent's exit handlers or
            // flush its copied output buffers. Codes 3 and 4 show in the parent's failure message
            // which step went wrong.
            if (!InstallSignalPipe() || !SetSignalDeadline(0.2))
                _exit(3);
            raise(SIGTERM);
            if (taken && TakePendingSignal() != SIGTERM)
                _exit(4);
            // The loop gives up after 30 s, so a deadline that never fires ends in a normal exit.
            // The parent's waitpid then returns and the test fails instead of hanging.
            const time_t giveUp = time(nullptr) + 30;
            while (time(nullptr) < giveUp)
            {
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        // The child must die from SIGTERM itself, not exit with a code, so that whoever started it
        // sees the usual cause of death.
        EXPECT_TRUE(WIFSIGNALED(status)) << "taken " << taken << " status " << status;
        EXPECT_EQ(SIGTERM, WTERMSIG(status)) << "taken " << taken;
    }
}

TEST(DeviceProfile, SettingsFileEnvironmentAndGenerations)
{
    const std::string folder = MakeTempFolder();
    const std::string path = folder + "/platform.cfg";
    // Mixes a comment line, equals signs with and without spaces, and "yes" for a flag; all of
    // these are accepted.
    WriteFile(path, "# phone\nmodel = iPhone3,1\nscreen_width = 960\nscreen_height=640\ntablet = yes\n");
    DeviceProfile profile;
    std::string error;
    ASSERT_TRUE(profile.LoadFile(path, error)) << error;
    EXPECT_EQ(960, profile.screenWidth);
    EXPECT_TRUE(profile.tablet);
    EXPECT_EQ(8, DeviceGenerationFromModel(profile.model));
    EXPECT_EQ(3, DeviceGenerationFromModel("iPhone2,1"));
    // A model that is not recognised gives generation 0.
    EXPECT_EQ(0, DeviceGenerationFromModel("x86_64"));

    WriteFile(path, "model = a\nscreen_width = wide\n");
    EXPECT_FALSE(profile.LoadFile(path, error));
    EXPECT_NE(std::string::npos, error.find(":2:"));
    // An unknown key is an error too, so a misspelt setting does not pass unnoticed.
    WriteFile(path, "colour = blue\n");
    EXPECT_FALSE(profile.LoadFile(path, error));

    setenv("KAVRA_SCREEN_HEIGHT", "480", 1);
    EXPECT_TRUE(profile.ApplyEnvironment(error));
    // The environment is applied after the file and wins: 640 from the file becomes 480.
    EXPECT_EQ(480, profile.screenHeight);
    setenv("KAVRA_SCREEN_HEIGHT", "-3", 1);
    EXPECT_FALSE(profile.ApplyEnvironment(error));
    // Removed so that the invalid value does not reach later tests in the same process.
    unsetenv("KAVRA_SCREEN_HEIGHT");
}

TEST(AppFolders, PrivateHomeAndARandomDeviceIdentifier)
{
    const std::string root = MakeTempFolder();
    AppFolders folders;
    std::string error;
    // The folder root/home does not exist yet, so the setup has to create the parents as well.
    ASSERT_TRUE(SetupAppFolders(root + "/bundle", "", root + "/home/app", folders, error)) << error;
    EXPECT_EQ(root + "/bundle/Data", folders.data);
    EXPECT_EQ(root + "/bundle/Data/Managed", folders.managed);
    EXPECT_EQ(0700, FileMode(folders.home));
    // Setup fills the struct and also sets the folders that the free functions answer from, so a
    // later setup changes their results.
    EXPECT_EQ(folders.documents, GetDocumentsFolder());
    EXPECT_EQ(0700, FileMode(folders.preferences));

    const std::string id = GetUniqueIdentifier();
    ASSERT_EQ(36u, id.size());
    // Index 14 opens the third group of the identifier: 8 digits, a hyphen, 4 digits and a hyphen
    // come before it.
    EXPECT_EQ('4', id[14]); // a version 4 (random) UUID
    EXPECT_EQ(id, GetVendorIdentifier());
    EXPECT_EQ(0600, FileMode(folders.library + "/.device-id"));
    // Kept per app home; another home gets another identifier.
    EXPECT_EQ(id, LoadOrCreateDeviceIdentifier(folders.library));
    AppFolders other;
    ASSERT_TRUE(SetupAppFolders(root + "/bundle", "", root + "/home/other", other, error));
    // The second setup switched the current home, so the identifier must be looked up again and
    // not kept from the first one.
    EXPECT_NE(id, GetUniqueIdentifier());
    EXPECT_EQ(nullptr, GetAdvertisingIdentifier());
    EXPECT_FALSE(IsAdvertisingTrackingEnabled());
    // A damaged identifier file is replaced.
    WriteFile(other.library + "/.device-id", "not an id");
    EXPECT_EQ(36u, LoadOrCreateDeviceIdentifier(other.library).size());
}

TEST(PlatformObjects, HandlesAreTypedCountedAndNeverDereferenced)
{
    // The string getters return heap copies that the caller must free. The marker for null keeps a
    // missing string from passing as an empty one.
    auto text = [](char* copy) {
        std::string s = copy ? copy : "<null>";
        std::free(copy);
        return s;
    };
    const PlatformHandle error = CreatePlatformError(-1009, "offline", "no network");
    const PlatformHandle note = CreatePlatformNotificationObject("Purchased");
    void* e = reinterpret_cast<void*>(error);
    void* n = reinterpret_cast<void*>(note);
    EXPECT_EQ(-1009, KavraNSError_Code(e));
    EXPECT_EQ("offline", text(KavraNSError_Description(e)));
    EXPECT_EQ("no network", text(KavraNSError_Reason(e)));
    EXPECT_EQ("Purchased", text(KavraNSNotification_Name(n)));
    // Wrong kind, garbage and null handles give empty answers.
    for (void* bad : {n, static_cast<void*>(nullptr), reinterpret_cast<void*>(uintptr_t(0xdeadbeef))})
    {
        EXPECT_EQ(0, KavraNSError_Code(bad));
        EXPECT_EQ("", text(KavraNSError_Description(bad)));
    }
    EXPECT_EQ("", text(KavraNSNotification_Name(e)));
    EXPECT_EQ(nullptr, KavraNSObject_RetainObject(nullptr));

    // Two references: the first release keeps it, the second frees it, and
    // the stale handle stays dead when the slot is reused.
    EXPECT_EQ(e, KavraNSObject_RetainObject(e));
    KavraNSObject_ReleaseObject(e);
    EXPECT_TRUE(IsLivePlatformHandle(error));
    KavraNSObject_ReleaseObject(e);
    EXPECT_FALSE(IsLivePlatformHandle(error));
    const PlatformHandle reused = CreatePlatformError(1, "new", "");
    // Even if the new object takes the freed place, its handle value must differ; otherwise an old
    // holder would read or release somebody else's object.
    EXPECT_NE(error, reused);
    EXPECT_EQ("", text(KavraNSError_Description(e)));
    KavraNSObject_ReleaseObject(e); // releasing a stale handle is harmless
    EXPECT_TRUE(IsLivePlatformHandle(reused));
    KavraNSObject_ReleaseObject(reinterpret_cast<void*>(reused));
    KavraNSObject_ReleaseObject(n);
}

TEST(MotionSensors, InjectedSamplesArriveOncePerTick)
{
    // The samples are shared by the whole process, so anything left from earlier use is cleared
    // first.
    ResetMotionSensors();
    PushAccelerationSample(0, -1, 0, 1.0);
    PushAccelerationSample(0.5f, -1, 0, 1.25);
    EXPECT_EQ(0, GetAccelerationEventCount()); // not before the tick
    StepAccelerationEvents();
    ASSERT_EQ(2, GetAccelerationEventCount());
    AccelerationEvent e;
    ASSERT_TRUE(GetAccelerationEvent(1, e));
    EXPECT_FLOAT_EQ(0.5f, e.acceleration[0]);
    // The delta is the gap between the two sample times, 1.25 - 1.0.
    EXPECT_FLOAT_EQ(0.25f, e.deltaTime);
    EXPECT_FALSE(GetAccelerationEvent(2, e));
    EXPECT_FALSE(GetAccelerationEvent(-1, e));
    // A step with no new samples empties the event list, but the last acceleration remains
    // readable.
    StepAccelerationEvents();
    EXPECT_EQ(0, GetAccelerationEventCount());
    float last[3];
    GetLastAcceleration(last);
    EXPECT_FLOAT_EQ(0.5f, last[0]);
    EXPECT_FALSE(IsGyroAvailable());
}

TEST(AppFolders, BackupExclusionMarksAndUnmarks)
{
    const std::string path = MakeTempFolder();
    ExcludeFromBackup(path);
    char value = 0;
    const ssize_t n = getxattr(path.c_str(), "user.com.apple.MobileBackup", &value, 1);
    // Support for user attributes depends on the file system behind the temporary folder, so their
    // absence skips the test and does not fail it.
    if (n < 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    EXPECT_EQ(1, value);
    ResetExcludeFromBackup(path);
    EXPECT_LT(getxattr(path.c_str(), "user.com.apple.MobileBackup", &value, 1), 0);
    ExcludeFromBackup(path + "/missing"); // failures are ignored
}

TEST(Keyboard, EditingDoneCancelAndArea)
{
    // Static storage lets the hook's lambda reach the vector without a capture.
    static std::vector<bool> inputSwitches;
    SetKeyboardTextInputHook([](bool active) { inputSwitches.push_back(active); });
    KeyboardTypeText("ignored"); // nothing before the keyboard shows
    KeyboardRequest request;
    request.text = "na";
    KeyboardShow(request);
    EXPECT_TRUE(KeyboardIsActive());
    KeyboardTypeText("m\xc3\xab"); // "më"
    EXPECT_EQ("nam\xc3\xab", KeyboardGetText());
    // The last character takes two bytes in UTF-8, and both must go; removing one would leave
    // invalid text.
    KeyboardBackspace(); // one whole character
    EXPECT_EQ("nam", KeyboardGetText());
    float x, y, w, h;
    KeyboardGetArea(320, 1136, 640, false, x, y, w, h);
    EXPECT_FLOAT_EQ(0, x);
    EXPECT_FLOAT_EQ(1136, w);
    // 162 points make 324 pixels, and the keyboard sits at the bottom of a 640 pixel screen, so
    // its top is at 640 - 324 = 316.
    EXPECT_FLOAT_EQ(324, h); // 162 points at 2 pixels per point
    EXPECT_FLOAT_EQ(316, y);
    KeyboardReturn(); // single line: done
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardWasCanceled());
    KeyboardGetArea(320, 1136, 640, false, x, y, w, h);
    EXPECT_FLOAT_EQ(0, h);

    // Null starting text is treated as empty.
    request.text = nullptr;
    request.multiline = true;
    request.secure = true;
    KeyboardShow(request);
    EXPECT_EQ("", KeyboardGetText());
    KeyboardTypeText("a");
    KeyboardReturn(); // multi-line: a newline
    EXPECT_EQ("a\n", KeyboardGetText());
    KeyboardCancel();
    EXPECT_TRUE(KeyboardWasCanceled());
    EXPECT_FALSE(KeyboardIsActive());
    // Each show switches text input on, and each way of closing, by return or by cancel, switches
    // it off exactly once.
    EXPECT_EQ((std::vector<bool>{true, false, true, false}), inputSwitches);
    // The hook outlives the test unless it is removed.
    SetKeyboardTextInputHook(nullptr);
}

TEST(Controllers, ButtonKeyCodes)
{
    int any = 0, own = 0;
    // The shared code is 330 + button, and the joystick's own code is 350 + 20 * joystick +
    // button. Joystick 10 with button 19 gives 349 and 350 + 200 + 19 = 569. Joysticks run from 0
    // to 10 and buttons from 0 to 19; anything else is refused.
    ASSERT_TRUE(JoystickButtonKeyCodes(0, 0, any, own));
    EXPECT_EQ(330, any);
    EXPECT_EQ(350, own);
    ASSERT_TRUE(JoystickButtonKeyCodes(10, 19, any, own));
    EXPECT_EQ(349, any);
    EXPECT_EQ(569, own); // the last key code
    EXPECT_FALSE(JoystickButtonKeyCodes(11, 0, any, own));
    EXPECT_FALSE(JoystickButtonKeyCodes(0, 20, any, own));
    EXPECT_FALSE(JoystickButtonKeyCodes(-1, 0, any, own));
}

// What counts as a URL to open: a scheme, a colon and more, nothing blank.
TEST(UrlOpener, OnlyURLsAreHandedOn)
{
    for (const char* url : {"https://example.com/a?b=c", "mailto:someone@example.com", "itms-apps://app/1", "x:y"})
        EXPECT_TRUE(IsValidURL(url)) << url;
    // Besides blanks and missing parts, a scheme may not start with a digit or a hyphen, so text
    // that looks like a command option is refused.
    for (const char* text :
         {"", "example.com", ":nothing", "1http://x", "-o:x", "https:", "http://a b", "http://a\nb", "ht tp://x"})
        EXPECT_FALSE(IsValidURL(text)) << text;
    EXPECT_FALSE(OpenURLWithPlatform("not a url"));
    // Only web addresses reach the desktop's handler.
    for (const char* other : {"mailto:someone@example.com", "file:///etc/passwd", "itms-apps://app/1", "x:y"})
        EXPECT_FALSE(OpenURLWithPlatform(other)) << other;
    // The scheme is compared without regard to case.
    EXPECT_TRUE(IsOpenableURL("HTTP://example.com"));
    // The refused URLs above must not be recorded as opened.
    EXPECT_EQ(GetLastOpenedURL(), "");

    // Without a desktop session the URL is only printed.
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_TRUE(OpenURLWithPlatform("https://example.com/page"));
    EXPECT_EQ(GetLastOpenedURL(), "https://example.com/page");
    // Restored only if it held something, so a variable that was unset stays unset.
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty())
        setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}
