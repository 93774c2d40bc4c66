#pragma once
// Scripted input for tests and batch runs: one command per line, applied at
// tick boundaries. Commands:
//   frame N                         let N ticks pass
//   touch down|move|up|cancel ID X Y  a finger event in view points
//   key TEXT | key done | key cancel   on-screen keyboard input
//   orientation 1..4                the device turns
//   resign | activate               the application loses / regains focus
//   accel X Y Z                     an accelerometer sample
//   quit                            a script-style quit request
//   terminate                       the system ends the application
// '#' starts a comment; ';' also separates commands on one line.
#include <string>
#include <vector>

struct EventCommand
{
    enum Kind
    {
        kFrame,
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
    std::string text; // key: the text, or "done" / "cancel"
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
    // Returns false when no command is due before this tick.
    bool Next(EventCommand& out);
    void TickTaken();
    bool IsFinished() const { return m_Position >= m_Commands.size() && m_TicksToWait == 0; }

private:
    std::vector<EventCommand> m_Commands;
    size_t m_Position = 0;
    int m_TicksToWait = 0;
};
