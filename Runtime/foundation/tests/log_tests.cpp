/*
 * Checks the logging layer by capturing what comes out at each exit: the raw output hook, the
 * entry handler and the listeners. Every test installs its own probes, sends reports and then
 * compares what the probes stored. Hook, handler and preprocessor are process-wide settings, so
 * each test that sets one puts it back to null before it ends, or the next test would inherit it.
 * Some probes keep their results in statics or globals, which have to be cleared before reuse.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Thread.h"

namespace
{
// The hook is a plain function with no user pointer, so what it records has to be static. Two
// recorders alive at once would therefore share one text, and the first one destroyed would unhook
// both.
struct OutputRecorder
{
    static std::mutex mutex;
    static std::string text;
    static std::vector<int> levels;
    static void Hook(int level, std::string_view t)
    {
        std::lock_guard<std::mutex> lock(mutex);
        text.append(t);
        levels.push_back(level);
    }
    OutputRecorder()
    {
        // The statics still hold the previous test's output, so they are emptied before the hook
        // can append to them.
        text.clear();
        levels.clear();
        SetLogOutputHook(&Hook);
    }
    ~OutputRecorder() { SetLogOutputHook(nullptr); }
};
std::mutex OutputRecorder::mutex;
std::string OutputRecorder::text;
std::vector<int> OutputRecorder::levels;
} // namespace

TEST(LogReport, ModeToLogTypeTable)
{
    // Named modes come first, then raw values that pin how single bits and combinations resolve. A
    // mode with no bit that selects another type, such as 0 or 0x40000, comes out as kLogTypeLog.
    struct Case
    {
        int mode;
        LogType type;
    } cases[] = {
        {kLogModeError, kLogTypeError},
        {kLogModeAssert, kLogTypeAssert},
        {kLogModeLog, kLogTypeLog},
        {kLogModeCorruption, kLogTypeError},
        {kLogModeAssetError, kLogTypeError},
        {kLogModeWarning, kLogTypeWarning},
        {kLogModeScriptError, kLogTypeError},
        {kLogModeFatal, kLogTypeError},
        {kLogModeException, kLogTypeException},
        {kLogModeScriptingError, kLogTypeError},
        {kLogModeScriptingWarning, kLogTypeWarning},
        {0x1000, kLogTypeWarning},
        {0x80, kLogTypeWarning},
        {0x2000, kLogTypeError},
        {0x100000, kLogTypeError},
        {0x20000, kLogTypeException},
        {0x3, kLogTypeError}, // error wins over assert
        {0x202, kLogTypeAssert},
        {0, kLogTypeLog},
        {0x40000, kLogTypeLog},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogModeToLogType(c.mode), c.type) << std::hex << c.mode;
    EXPECT_TRUE(IsExceptionMode(kLogModeException));
    EXPECT_FALSE(IsExceptionMode(kLogModeScriptingError));
}

TEST(LogReport, PrintsMessageWithOptionalErrorNumber)
{
    OutputRecorder out;
    // Each report ends with two newlines. An error number of 0 adds nothing, while 13 adds "
    // (Error: 13)" before them.
    LogReport("plain", 0, "", 0, kLogModeLog, 0, 0);
    LogReport("failed", 13, "", 0, kLogModeError, 0, 0);
    EXPECT_EQ(OutputRecorder::text, "plain\n\nfailed (Error: 13)\n\n");
    // A message is never a format.
    OutputRecorder::text.clear();
    LogReport("100% %s %n", 0, "", 0, kLogModeLog, 0, 0);
    EXPECT_EQ(OutputRecorder::text, "100% %s %n\n\n");
}

namespace
{
std::vector<std::string> g_HandlerMessages;
std::vector<LogType> g_HandlerTypes;
std::mutex g_HandlerMutex;
int g_NestedReports = 0;

// May be called on a worker thread, hence the lock. The test reads the vectors without it, which
// works because each worker has been joined by then.
void RecordingHandler(std::string_view message, std::string_view, LogType type)
{
    std::lock_guard<std::mutex> lock(g_HandlerMutex);
    g_HandlerMessages.emplace_back(message);
    g_HandlerTypes.push_back(type);
}

void ReentrantHandler(std::string_view, std::string_view, LogType)
{
    // A handler that logs again must not recurse.
    ++g_NestedReports;
    // The outer report is still running here, so this one is dropped before it reaches the handler
    // or the listeners. The check after it shows that the dropped call leaves the outer report's
    // flag set.
    LogReport("from inside the handler", 0, "", 0, kLogModeError, 0, 0);
    EXPECT_TRUE(IsInsideLogReport());
}
} // namespace

TEST(LogReport, ReentryFromTheSameThreadReturnsAtOnce)
{
    LogCapture capture;
    g_NestedReports = 0;
    // Passing true lets the handler run whichever thread is registered as the main one, as this
    // test registers none.
    SetLogEntryHandler(&ReentrantHandler, true);
    LogReport("outer", 0, "", 0, kLogModeError, 0, 0);
    SetLogEntryHandler(nullptr, false);
    EXPECT_EQ(g_NestedReports, 1);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "outer");
    EXPECT_FALSE(IsInsideLogReport());
}

TEST(LogReport, EntryHandlerRunsOffTheMainThreadOnlyWhenThreaded)
{
    LogCapture capture;
    // Makes this thread the main one, so that the threads started below count as workers.
    SetMainThreadID(CurrentThreadID());
    g_HandlerMessages.clear();
    g_HandlerTypes.clear();

    SetLogEntryHandler(&RecordingHandler, false);
    LogReport("main thread", 0, "", 0, kLogModeWarning, 0, 0);
    // Joining at once finishes this report before the handler is installed again with the threaded
    // flag.
    std::thread([] { LogReport("worker, not threaded", 0, "", 0, kLogModeError, 0, 0); }).join();

    SetLogEntryHandler(&RecordingHandler, true);
    std::thread([] { LogReport("worker, threaded", 0, "", 0, kLogModeException, 0, 0); }).join();
    SetLogEntryHandler(nullptr, false);

    // Three reports were sent, but "worker, not threaded" never reached the handler.
    ASSERT_EQ(g_HandlerMessages.size(), 2u);
    EXPECT_EQ(g_HandlerMessages[0], "main thread");
    EXPECT_EQ(g_HandlerTypes[0], kLogTypeWarning);
    EXPECT_EQ(g_HandlerMessages[1], "worker, threaded");
    EXPECT_EQ(g_HandlerTypes[1], kLogTypeException);
    // Listeners see every entry, whatever the thread.
    EXPECT_EQ(capture.Count(), 3u);
}

TEST(LogReport, ReentryFlagIsPerThread)
{
    // Two threads reporting at once both get through.
    LogCapture capture;
    // Holds each thread until both have started, so their loops are likely to overlap. With one
    // flag for all threads, a report made while the other thread was inside its own would be
    // dropped, and the count would fall below 2 * 50 = 100.
    std::atomic<int> ready{0};
    auto report = [&](const char* text) {
        ready.fetch_add(1);
        while (ready.load() < 2)
        {
        }
        for (int i = 0; i < 50; ++i)
            LogReport(text, 0, "", 0, kLogModeLog, 0, 0);
    };
    std::thread a(report, "a");
    std::thread b(report, "b");
    a.join();
    b.join();
    EXPECT_EQ(capture.Count(), 100u);
}

namespace
{
// Returning true replaces the entry's text with the two output strings; returning false leaves the
// entry as it was.
bool UppercasePreprocessor(const LogEntry& entry, EngineString& message, EngineString& stack)
{
    if (entry.message.find("rewrite") == std::string_view::npos)
        return false;
    message = ToUpper(entry.message);
    stack = "preprocessed stack";
    return true;
}
} // namespace

TEST(LogReport, PreprocessorMayRewriteEntries)
{
    LogCapture capture;
    SetLogPreprocessor(&UppercasePreprocessor);
    LogReport("please rewrite me", 0, "", 0, kLogModeLog, 0, 0);
    LogReport("leave me", 0, "", 0, kLogModeLog, 0, 0);
    SetLogPreprocessor(nullptr);
    // Contains the trigger word on purpose: staying in lower case proves that the preprocessor is
    // gone.
    LogReport("another rewrite", 0, "", 0, kLogModeLog, 0, 0);
    const DynamicArray<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "PLEASE REWRITE ME");
    EXPECT_EQ(entries[1].message, "leave me");
    EXPECT_EQ(entries[2].message, "another rewrite");
}

TEST(LogReport, DispatchLogEntryCarriesStackTracesAndContext)
{
    struct Seen
    {
        std::string stack;
        std::string raw;
        int context = 0;
        int identifier = 0;
    } seen;
    // Captures nothing, so it can convert to a plain function pointer; its target arrives through
    // user. The views are copied into strings because they are compared after the dispatch has
    // returned.
    auto listener = [](const LogEntry& e, void* user) {
        Seen* s = static_cast<Seen*>(user);
        s->stack = std::string(e.stackTrace);
        s->raw = std::string(e.rawStackTrace);
        s->context = e.contextInstanceID;
        s->identifier = e.identifier;
    };
    LogCapture capture;
    AddLogListener(listener, &seen);
    DispatchLogEntry("NullReferenceException", "at Foo.Bar ()", "raw frames", 0, "Foo.cs", 12, kLogModeException, -1234,
                     7);
    // Removal needs the same function and user pointer as the registration, and must happen before
    // seen goes out of scope. The second call returns false because the pair is already gone.
    EXPECT_TRUE(RemoveLogListener(listener, &seen));
    EXPECT_FALSE(RemoveLogListener(listener, &seen));
    EXPECT_EQ(seen.stack, "at Foo.Bar ()");
    EXPECT_EQ(seen.raw, "raw frames");
    EXPECT_EQ(seen.context, -1234);
    EXPECT_EQ(seen.identifier, 7);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entries()[0].file, "Foo.cs");
}

TEST(ConsolePrintf, GoesToTheOutputHookAtLevelFiveAndJoinsLines)
{
    OutputRecorder out;
    LogCapture capture;
    ConsolePrintf("Unloading %d unused Assets", 3);
    ConsolePrintf(" (%s)\n", "done");
    EXPECT_EQ(OutputRecorder::text, "Unloading 3 unused Assets (done)\n");
    // One hook call for each ConsolePrintf: the lines join only because no newline is added to the
    // first text.
    ASSERT_EQ(OutputRecorder::levels.size(), 2u);
    EXPECT_EQ(OutputRecorder::levels[0], kConsoleOutputLevel);
    EXPECT_EQ(capture.Count(), 0u); // not through LogReport
}

TEST(PrintLinesToConsole, SkipsEmptyLinesAndSplitsLongOnes)
{
    OutputRecorder out;
    // With a limit of 4, "first" becomes "firs" and "t", and the ten letters split 4 + 4 + 2. The
    // carriage return before the newline is dropped.
    PrintLinesToConsole("\n\nfirst\n\n\nsecond\r\nabcdefghij", 4);
    EXPECT_EQ(OutputRecorder::text, "firs\nt\nseco\nnd\nabcd\nefgh\nij\n");

    OutputRecorder::text.clear();
    const std::string longLine(2500, 'x');
    // A limit of -1 selects the default piece length of 1023 characters: 2500 = 1023 + 1023 + 454.
    PrintLinesToConsole(longLine.c_str(), -1);
    EXPECT_EQ(OutputRecorder::text,
              std::string(1023, 'x') + "\n" + std::string(1023, 'x') + "\n" + std::string(454, 'x') + "\n");
    // A view ends where its size says, not at a terminator.
    OutputRecorder::text.clear();
    // Five characters cover "abc", the newline and "d".
    PrintLinesToConsole(std::string_view("abc\ndefgh", 5));
    EXPECT_EQ(OutputRecorder::text, "abc\nd\n");
}

TEST(LogCapture, ConvenienceMacrosUseTheirModes)
{
    LogCapture capture;
    ErrorString("e");
    WarningString(FormatString("w%d", 1));
    LogString(std::string("l"));
    ErrorStringWithID("o", -42);
    const DynamicArray<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_EQ(entries[1].mode, kLogModeWarning);
    EXPECT_EQ(entries[1].message, "w1");
    EXPECT_EQ(entries[2].mode, kLogModeLog);
    EXPECT_EQ(entries[3].contextInstanceID, -42);
    EXPECT_NE(entries[0].line, 0);
}

TEST(LogCapture, ErrorStringToFillsTheCallersStringOrLogsOnce)
{
    LogCapture capture;
    EngineString error;
    ErrorStringTo(&error, "given");
    EXPECT_EQ(error, "given");
    EXPECT_TRUE(capture.Entries().empty());

    // Must stay directly above the call, since the expected line is computed as the next one.
    const int line = __LINE__ + 1;
    ErrorStringTo(nullptr, "logged");
    const DynamicArray<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_EQ(entries[0].message, "logged");
    EXPECT_EQ(entries[0].line, line); // the caller's place, not the helper's
}
