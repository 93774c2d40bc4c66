/*
 * Turns script text into a list of commands and plays them back between ticks. Parse strips
 * comments, cuts each line at ';' and has ParseCommand check and fill one EventCommand per piece;
 * the new list replaces the old one only when all of it is valid. The runner then calls Next until
 * it returns false, takes a tick and reports it with TickTaken. NoteLogLine, called with log
 * lines, marks the nearest wait as seen so that Next can step past it. The mutex covers the
 * position and that mark, which both sides use.
 */
#include "platform/linux/EventScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

bool ToInt(const std::string& s, long low, long high, int& out)
{
    // strtol reports overflow only through errno and never clears it, so a stale value would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // An empty string also leaves end at a terminator, hence its own test; "12x" stops at the 'x'
    // and fails.
    if (s.empty() || errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    out = int(v);
    return true;
}

bool ToFloat(const std::string& s, float& out)
{
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // An overflowing number becomes infinity, so isfinite rejects it along with a literal "inf" or
    // "nan".
    if (s.empty() || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool ParseCommand(const std::string& text, EventCommand& c, std::string& why)
{
    const std::vector<std::string> w = Words(text);
    // The text must hold at least one word; Parse skips blank pieces before calling.
    const std::string& name = w[0];
    const size_t args = w.size() - 1;
    // Fills in the error text itself, so callers just return false when the count differs.
    auto arity = [&](size_t n) {
        if (args == n)
            return true;
        why = "\"" + name + "\" takes " + std::to_string(n) + " argument(s)";
        return false;
    };
    if (name == "frame")
    {
        c.kind = EventCommand::kFrame;
        if (!arity(1))
            return false;
        if (!ToInt(w[1], 0, 100000000, c.count))
            return why = "bad frame count", false;
        return true;
    }
    if (name == "touch")
    {
        c.kind = EventCommand::kTouch;
        if (!arity(4))
            return false;
        const std::string& a = w[1];
        if (a == "down")
            c.touchAction = EventCommand::kTouchDown;
        else if (a == "move")
            c.touchAction = EventCommand::kTouchMove;
        else if (a == "up")
            c.touchAction = EventCommand::kTouchUp;
        else if (a == "cancel")
            c.touchAction = EventCommand::kTouchCancel;
        else
            return why = "touch action must be down, move, up or cancel", false;
        if (!ToInt(w[2], 0, 1000000, c.id))
            return why = "bad touch id", false;
        if (!ToFloat(w[3], c.x) || !ToFloat(w[4], c.y))
            return why = "bad touch position", false;
        return true;
    }
    if (name == "wait")
    {
        c.kind = EventCommand::kWait;
        // Works on the raw text, not the words, to keep the spacing inside it: "wait  Level
        // loaded " gives "Level  loaded". The first "wait" found is the command itself, since it
        // is the first word.
        const size_t start = text.find_first_not_of(" \t", text.find("wait") + 4);
        const size_t end = text.find_last_not_of(" \t\r");
        if (start == std::string::npos)
            return why = "\"wait\" needs the text of a log line", false;
        c.text = text.substr(start, end + 1 - start);
        return true;
    }
    if (name == "key")
    {
        c.kind = EventCommand::kKey;
        const size_t at = text.find("key") + 3;
        const size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            return why = "\"key\" needs text, done or cancel", false;
        // Unlike wait, blanks at the end stay, as they may be part of the typing: "key hi " gives
        // "hi ".
        c.text = text.substr(start);
        return true;
    }
    if (name == "orientation")
    {
        c.kind = EventCommand::kOrientation;
        if (!arity(1))
            return false;
        if (!ToInt(w[1], 1, 4, c.orientation))
            return why = "orientation must be 1 to 4", false;
        return true;
    }
    if (name == "accel")
    {
        c.kind = EventCommand::kAccel;
        if (!arity(3))
            return false;
        if (!ToFloat(w[1], c.x) || !ToFloat(w[2], c.y) || !ToFloat(w[3], c.z))
            return why = "bad acceleration", false;
        return true;
    }
    struct Plain
    {
        const char* name;
        EventCommand::Kind kind;
    };
    // Commands without arguments share one path; a new one needs only a row here and its Kind.
    static const Plain kPlain[] = {{"resign", EventCommand::kResign},
                                   {"activate", EventCommand::kActivate},
                                   {"quit", EventCommand::kQuit},
                                   {"terminate", EventCommand::kTerminate}};
    for (const Plain& p : kPlain)
        if (name == p.name)
        {
            c.kind = p.kind;
            return arity(0);
        }
    why = "unknown command \"" + name + "\"";
    return false;
}
} // namespace

bool EventScript::Parse(const std::string& text, std::string& error)
{
    // Collected locally, so a failure at any line leaves the loaded script and its progress as
    // they were.
    std::vector<EventCommand> commands;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        // Comments and ';' are cut before a command is read, so the text of a wait or key can hold
        // neither '#' nor ';'.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream parts(line);
        std::string part;
        while (std::getline(parts, part, ';'))
        {
            if (Words(part).empty())
                continue;
            EventCommand c;
            c.line = number;
            std::string why;
            if (!ParseCommand(part, c, why))
            {
                error = "event script line " + std::to_string(number) + ": " + why;
                return false;
            }
            commands.push_back(std::move(c));
        }
    }
    std::lock_guard<std::mutex> lock(*m_WaitMutex);
    m_Commands = std::move(commands);
    m_Position = 0;
    m_TicksToWait = 0;
    // No command has this index, so no wait counts as seen at the start.
    m_WaitSeen = size_t(-1);
    return true;
}

bool EventScript::LoadFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "the event script " + path + " could not be opened";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

// Hands out one command per call. Frame and wait are consumed here and never reach the caller.
bool EventScript::Next(EventCommand& out)
{
    std::lock_guard<std::mutex> lock(*m_WaitMutex);
    while (m_TicksToWait == 0 && m_Position < m_Commands.size())
    {
        const EventCommand& c = m_Commands[m_Position++];
        if (c.kind == EventCommand::kFrame)
        {
            // "frame 3" ends the loop and holds back later commands until TickTaken has run three
            // times; "frame 0" lets the loop go straight on.
            m_TicksToWait = c.count;
            continue;
        }
        if (c.kind == EventCommand::kWait)
        {
            // The position has already moved on, so this wait's index is one less. If unseen,
            // stepping back makes the next call test the same wait again.
            if (m_WaitSeen != m_Position - 1)
            {
                --m_Position;
                return false;
            }
            continue;
        }
        out = c;
        return true;
    }
    return false;
}

// Takes no lock because NoteLogLine does not use the tick count; call it from the thread that
// calls Next.
void EventScript::TickTaken()
{
    if (m_TicksToWait > 0)
        --m_TicksToWait;
}

bool EventScript::HasWaits() const
{
    for (const EventCommand& c : m_Commands)
        if (c.kind == EventCommand::kWait)
            return true;
    return false;
}

// The mutex is not recursive, so code holding it must not log a line that leads back here.
void EventScript::NoteLogLine(std::string_view line)
{
    std::lock_guard<std::mutex> lock(*m_WaitMutex);
    // Starts at the current position, so a line logged while commands ahead of the wait are still
    // pending already counts.
    for (size_t i = m_Position; i < m_Commands.size(); ++i)
    {
        if (m_Commands[i].kind != EventCommand::kWait)
            continue;
        if (m_WaitSeen != i && line.find(m_Commands[i].text) != std::string_view::npos)
            m_WaitSeen = i;
        // Only the nearest wait is considered, so one line cannot release two: "wait A; wait A"
        // needs a second matching line after Next has passed the first wait.
        return;
    }
}
