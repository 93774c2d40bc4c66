#pragma once
// Scripted input for tests and batch runs: one command per line, applied at
// tick boundaries. Commands:
//   frame N                         let N ticks pass
//   wait TEXT                       hold the commands after it until a log
//                                   line holding TEXT is seen (one seen since
//                                   the previous wait counts)
//   touch down|move|up|cancel ID X Y  a finger event in view points
//   key TEXT | key done | key cancel   on-screen keyboard input
//   orientation 1..4                the device turns
//   resign | activate               the application loses / regains focus
//   accel X Y Z                     an accelerometer sample
//   quit                            a script-style quit request
//   terminate                       the system ends the application
// '#' starts a comment; ';' also separates commands on one line.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct EventCommand
{
    enum Kind
    {
        kFrame,
        kWait,
        kTouch,
        kKey,
        kOrientation,
        kResign,
        kActivate,
        kAccel,
        kQuit,
        kTerminate,
    };
    enum TouchAction
    {
        kTouchDown,
        kTouchMove,
        kTouchUp,
        kTouchCancel
    };

    Kind kind = kFrame;
    int count = 0;       // frame
    int touchAction = 0; // touch
    int id = 0;          // touch finger id
    float x = 0, y = 0, z = 0;
    int orientation = 0;
    std::string text; // key: the text, or "done" / "cancel"; wait: the log text
    int line = 0;
};

class EventScript
{
public:
    // Strict parse: any unknown command or bad argument fails with a message
    // naming the line; nothing is kept then.
    bool Parse(const std::string& text, std::string& error);
    bool LoadFile(const std::string& path, std::string& error);

    bool IsEmpty() const { return m_Commands.empty(); }
    const std::vector<EventCommand>& GetCommands() const { return m_Commands; }

    // The runner: before each tick, Next() hands out the commands to apply
    // until a "frame N" asks for ticks; TickTaken() counts those down.
    // Returns false when no command is due before this tick, or while a
    // wait's line has not been seen.
    bool Next(EventCommand& out);
    void TickTaken();
    bool IsFinished() const { return m_Position >= m_Commands.size() && m_TicksToWait == 0; }
    // Whether a wait command is in the script (then the runner feeds the log).
    bool HasWaits() const;
    // A logged line, from any thread: it may release the next wait.
    void NoteLogLine(std::string_view line);

private:
    std::vector<EventCommand> m_Commands;
    size_t m_Position = 0;
    int m_TicksToWait = 0;
    // Guards the position and the seen wait against the log's threads
    // (shared by copies, which only tests make).
    std::shared_ptr<std::mutex> m_WaitMutex = std::make_shared<std::mutex>();
    size_t m_WaitSeen = size_t(-1); // the index of the wait whose line was seen
};
