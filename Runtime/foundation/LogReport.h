#pragma once
// The one reporter every error, warning and log line of the engine goes through.
// It always returns; outside text is passed as the message, never as a format.
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Mutex.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"

// Mode bits of a log entry.
enum LogModeBits
{
    kLogBitError = 0x1,
    kLogBitAssert = 0x2,
    kLogBitLog = 0x4,
    kLogBitFatal = 0x10,
    kLogBitAssetImportError = 0x40,
    kLogBitScriptingError = 0x100,
    kLogBitScriptingWarning = 0x200,
    kLogBitScriptCompileError = 0x800,
    kLogBitScriptCompileWarning = 0x1000,
    kLogBitStickyError = 0x2000,
    kLogBitDontExtractStacktrace = 0x8000,
    kLogBitScriptingException = 0x20000,
    kLogBitScriptingLog = 0x40000,
    kLogBitGraphicsError = 0x100000
};

// The modes callers pass.
enum LogMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeCorruption = 0x11, // out-of-bounds corruption report
    kLogModeAssetError = 0x44,
    kLogModeWarning = 0x200,
    kLogModeScriptError = 0x804,
    kLogModeFatal = 0x8011,
    kLogModeException = 0x20104,
    kLogModeScriptingError = 0x40001,
    kLogModeScriptingWarning = 0x40200
};

// Log types handed to the script log callback.
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4
};

LogType LogModeToLogType(int mode);
inline bool IsExceptionMode(int mode)
{
    return (mode & kLogBitScriptingException) != 0;
}

void LogReport(std::string_view message, int errorNum, const char* file, int line, int mode, int contextInstanceID,
               int identifier = 0);

// The reporter body (also fed directly with a managed exception's traces).
void DispatchLogEntry(std::string_view message, std::string_view stackTrace, std::string_view rawStackTrace,
                      int errorNum, const char* file, int line, int mode, int contextInstanceID, int identifier);

struct LogEntry
{
    std::string_view message;
    std::string_view stackTrace;
    std::string_view rawStackTrace;
    int errorNum;
    const char* file;
    int line;
    int mode;
    int contextInstanceID;
    int identifier;
};

// May rewrite an entry before it is reported (message and stack trace are
// replaced by the texts the hook writes to the out parameters, when it
// returns true). Null removes it.
typedef bool (*LogPreprocessorFn)(const LogEntry& entry, EngineString& outMessage, EngineString& outStackTrace);
void SetLogPreprocessor(LogPreprocessorFn hook);

// Called first for every entry, with the message, stack trace and log type.
// Unless threaded, it only runs for entries reported on the main thread.
typedef void (*LogEntryHandlerFn)(std::string_view message, std::string_view stackTrace, LogType type);
void SetLogEntryHandler(LogEntryHandlerFn handler, bool threaded);

// Further listeners, run after the entry is printed. Return false from
// RemoveLogListener when it was not registered.
typedef void (*LogListenerFn)(const LogEntry& entry, void* userData);
void AddLogListener(LogListenerFn listener, void* userData);
bool RemoveLogListener(LogListenerFn listener, void* userData);

// Where printed log lines and console lines go when no hook is set: errors,
// asserts, exceptions and error console lines to stderr, the rest to stdout.
// The level is the LogType, 5 for console lines and 6 for error console lines.
typedef void (*LogOutputFn)(int level, std::string_view text);
void SetLogOutputHook(LogOutputFn hook);
constexpr int kConsoleOutputLevel = 5;
constexpr int kConsoleErrorOutputLevel = 6;

// A printf-style line on the console, not through LogReport. Two calls join
// on one line unless the first ends with a line feed.
void ConsolePrintf(const char* format, ...) KAVRA_PRINTF_FORMAT(1, 2);
// The same on the error console.
void ConsoleErrorPrintf(const char* format, ...) KAVRA_PRINTF_FORMAT(1, 2);
// Prints "%s\n" per line, skipping leading and repeated line breaks; lines
// longer than maxLineLength (1023 for -1) are split.
void PrintLinesToConsole(std::string_view text, int maxLineLength = -1);

// True while the calling thread is inside the reporter.
bool IsInsideLogReport();

// Verbose logging (the player's --verbose): long diagnostic lines such as
// the GL extension list are written only then. Off by default.
void SetLogVerbose(bool verbose);
bool IsLogVerbose();

#define ErrorString(message) LogReport((message), 0, __FILE__, __LINE__, kLogModeError, 0, 0)
#define ErrorStringWithID(message, instanceID) \
    LogReport((message), 0, __FILE__, __LINE__, kLogModeError, (instanceID), 0)
#define WarningString(message) LogReport((message), 0, __FILE__, __LINE__, kLogModeWarning, 0, 0)
#define WarningStringWithID(message, instanceID) \
    LogReport((message), 0, __FILE__, __LINE__, kLogModeWarning, (instanceID), 0)
#define LogString(message) LogReport((message), 0, __FILE__, __LINE__, kLogModeLog, 0, 0)
#define AssertString(message) LogReport((message), 0, __FILE__, __LINE__, kLogModeAssert, 0, 0)
#define FatalErrorString(message) LogReport((message), 0, __FILE__, __LINE__, kLogModeFatal, 0, 0)

// The failure report of a function with a trailing `EngineString* error`:
// the sentence goes to the caller's string when one was given, else to the
// log as an error.
void ReportErrorTo(EngineString* error, std::string_view message, const char* file, int line);
#define ErrorStringTo(error, message) ReportErrorTo((error), (message), __FILE__, __LINE__)

// Captures the entries reported while it lives (tests and tools). A quiet
// capture also keeps them off the console.
class LogCapture
{
public:
    struct Entry
    {
        EngineString message;
        EngineString file;
        int mode;
        int errorNum;
        int line;
        int contextInstanceID;
        int identifier;
    };

    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    DynamicArray<Entry> Entries() const;
    size_t Count() const;
    // Entries whose message contains the text.
    size_t CountContaining(std::string_view text) const;
    bool Contains(std::string_view text) const { return CountContaining(text) != 0; }
    void Clear();

private:
    static void Listener(const LogEntry& entry, void* self);
    mutable Mutex m_Mutex;
    DynamicArray<Entry> m_Entries;
    bool m_Quiet;
};
