/*
 * Turns a message and its mode bits into a log entry and sends it through a fixed chain: optional
 * preprocessor, optional entry handler, printed output, then the listeners. LogReport and
 * DispatchLogEntry both lead to DispatchInside, and a per-thread flag makes them drop reports
 * raised while that thread is already reporting. The hooks are atomics that can be swapped while
 * other threads report; the listener list has its own shared mutex. Console lines bypass the chain
 * and share just WriteOutput with it. LogCapture is an ordinary listener that, when quiet, also
 * raises a counter that suppresses printing.
 */
#include "Runtime/foundation/LogReport.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Thread.h"

namespace
{
thread_local bool t_InsideLogReport = false;

std::atomic<LogPreprocessorFn> g_Preprocessor{nullptr};
std::atomic<LogEntryHandlerFn> g_EntryHandler{nullptr};
std::atomic<bool> g_EntryHandlerThreaded{false};
std::atomic<LogOutputFn> g_OutputHook{nullptr};
// A count rather than a flag, so overlapping quiet captures keep printing off until the last of
// them ends.
std::atomic<int> g_QuietCaptures{0};
std::atomic<bool> g_Verbose{false};

struct Listener
{
    LogListenerFn fn;
    void* userData;
};

// Held shared while listeners run, so a removed listener is never called
// afterwards. Listeners must not add or remove listeners.
std::shared_mutex& ListenerMutex()
{
    // Allocated once and not destroyed, so reports made during static destruction still find a
    // live mutex.
    static std::shared_mutex* mutex = new std::shared_mutex();
    return *mutex;
}

std::vector<Listener>& Listeners()
{
    static std::vector<Listener>* listeners = new std::vector<Listener>();
    return *listeners;
}

// A hook replaces the streams completely. The level is a LogType or one of the two console levels,
// which is why both kinds are tested below.
void WriteOutput(int level, std::string_view text)
{
    if (LogOutputFn hook = g_OutputHook.load(std::memory_order_acquire))
    {
        hook(level, text);
        return;
    }
    const bool error = level == kLogTypeError || level == kLogTypeAssert || level == kLogTypeException ||
                       level == kConsoleErrorOutputLevel;
    FILE* stream = error ? stderr : stdout;
    fwrite(text.data(), 1, text.size(), stream);
    // Flushed on each write, so the text is out even if the process aborts right afterwards.
    fflush(stream);
}

// Clears the flag on every way out of the reporter. It can reset to false instead of restoring a
// saved value because both users return early when the flag is already set.
struct ReentryGuard
{
    ReentryGuard() { t_InsideLogReport = true; }
    ~ReentryGuard() { t_InsideLogReport = false; }
};

void DispatchInside(std::string_view message, std::string_view stackTrace, std::string_view rawStackTrace, int errorNum,
                    const char* file, int line, int mode, int contextInstanceID, int identifier)
{
    LogEntry entry{message, stackTrace, rawStackTrace,     errorNum,  file ? file : "",
                   line,    mode,       contextInstanceID, identifier};

    // These own the text that entry's views may point to, so they must live until the last
    // listener has run.
    EngineString rewrittenMessage;
    EngineString rewrittenStack;
    if (LogPreprocessorFn preprocess = g_Preprocessor.load(std::memory_order_acquire))
    {
        if (preprocess(entry, rewrittenMessage, rewrittenStack))
        {
            entry.message = rewrittenMessage.view();
            entry.stackTrace = rewrittenStack.view();
        }
    }

    // Taken from the caller's mode: a preprocessor can change the texts but not the type.
    const LogType type = LogModeToLogType(mode);
    if (LogEntryHandlerFn handler = g_EntryHandler.load(std::memory_order_acquire))
    {
        if (g_EntryHandlerThreaded.load(std::memory_order_relaxed) || IsMainThread())
            handler(entry.message, entry.stackTrace, type);
    }

    // A quiet capture skips the printing alone; the handler before it and the listeners after it
    // still run.
    if (g_QuietCaptures.load(std::memory_order_relaxed) == 0)
    {
        EngineString text;
        // The 32 spare bytes cover the longest suffix, 21 characters for " (Error: -2147483648)",
        // plus two line feeds.
        text.reserve(entry.message.size() + 32);
        text.append(entry.message);
        if (errorNum != 0)
        {
            char number[32];
            snprintf(number, sizeof(number), " (Error: %d)", errorNum);
            text.append(number);
        }
        text.append("\n\n");
        WriteOutput(int(type), text.view());
    }

    // A shared lock lets several threads run the same listener at once, so a listener must guard
    // its own data.
    std::shared_lock<std::shared_mutex> lock(ListenerMutex());
    for (const Listener& l : Listeners())
        l.fn(entry, l.userData);
}
} // namespace

LogType LogModeToLogType(int mode)
{
    // The order of the tests decides for combined modes: kLogModeException is 0x20104 and also
    // holds the error bit 0x100, so the exception bit must be tested first.
    if (mode & kLogBitScriptingException)
        return kLogTypeException;
    // An error bit outranks the rest: kLogModeAssetError (0x44) holds the log bit 0x4 but yields
    // an error through 0x40.
    if (mode & (0x1 | 0x10 | 0x40 | 0x100 | 0x800 | 0x2000 | 0x100000))
        return kLogTypeError;
    if (mode & 0x2)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void LogReport(std::string_view message, int errorNum, const char* file, int line, int mode, int contextInstanceID,
               int identifier)
{
    // Dropped, not queued. Without this, a hook or listener that logs would recurse into the
    // chain.
    if (t_InsideLogReport)
        return;
    ReentryGuard guard;
    DispatchInside(message, std::string_view(), std::string_view(), errorNum, file, line, mode, contextInstanceID,
                   identifier);
}

void DispatchLogEntry(std::string_view message, std::string_view stackTrace, std::string_view rawStackTrace,
                      int errorNum, const char* file, int line, int mode, int contextInstanceID, int identifier)
{
    if (t_InsideLogReport)
        return;
    ReentryGuard guard;
    DispatchInside(message, stackTrace, rawStackTrace, errorNum, file, line, mode, contextInstanceID, identifier);
}

bool IsInsideLogReport()
{
    return t_InsideLogReport;
}

void SetLogPreprocessor(LogPreprocessorFn hook)
{
    g_Preprocessor.store(hook, std::memory_order_release);
}

void SetLogEntryHandler(LogEntryHandlerFn handler, bool threaded)
{
    // Stored before the handler, whose release store publishes it: a thread that loads the new
    // handler also sees this flag.
    g_EntryHandlerThreaded.store(threaded, std::memory_order_relaxed);
    g_EntryHandler.store(handler, std::memory_order_release);
}

// Pairs are not checked for duplicates, so one added twice is called twice per entry and needs two
// removals.
void AddLogListener(LogListenerFn listener, void* userData)
{
    std::unique_lock<std::shared_mutex> lock(ListenerMutex());
    Listeners().push_back(Listener{listener, userData});
}

bool RemoveLogListener(LogListenerFn listener, void* userData)
{
    std::unique_lock<std::shared_mutex> lock(ListenerMutex());
    std::vector<Listener>& listeners = Listeners();
    for (auto it = listeners.begin(); it != listeners.end(); ++it)
    {
        // Both parts must match, since all LogCapture objects register the same function and
        // differ only in userData.
        if (it->fn == listener && it->userData == userData)
        {
            listeners.erase(it);
            return true;
        }
    }
    return false;
}

void SetLogVerbose(bool verbose)
{
    g_Verbose.store(verbose, std::memory_order_relaxed);
}

bool IsLogVerbose()
{
    return g_Verbose.load(std::memory_order_relaxed);
}

void SetLogOutputHook(LogOutputFn hook)
{
    g_OutputHook.store(hook, std::memory_order_release);
}

namespace
{
// Formats the complete text first and hands it over in one WriteOutput call. A null format prints
// nothing.
void VConsoleWrite(int level, const char* format, va_list args)
{
    if (format != nullptr)
        WriteOutput(level, VFormatString(format, args).view());
}
} // namespace

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VConsoleWrite(kConsoleOutputLevel, format, args);
    va_end(args);
}

void ConsoleErrorPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VConsoleWrite(kConsoleErrorOutputLevel, format, args);
    va_end(args);
}

void ReportErrorTo(EngineString* error, std::string_view message, const char* file, int line)
{
    if (error != nullptr)
        *error = message;
    else
        LogReport(message, 0, file, line, kLogModeError, 0, 0);
}

void PrintLinesToConsole(std::string_view text, int maxLineLength)
{
    const size_t maxLength = maxLineLength <= 0 ? 1023 : size_t(maxLineLength);
    const char* p = text.data();
    const char* const stop = p + text.size();
    for (;;)
    {
        // Swallows whole runs of breaks, so "a\r\n\nb" prints just the lines a and b.
        while (p < stop && (*p == '\n' || *p == '\r'))
            ++p;
        if (p == stop)
            return;
        const char* end = p;
        while (end < stop && *end != '\n' && *end != '\r')
            ++end;
        while (p < end)
        {
            // A line of 2500 characters with the limit 1023 comes out as 1023, 1023 and 454.
            const size_t n = std::min(size_t(end - p), maxLength);
            EngineString line(p, n);
            line.push_back('\n');
            WriteOutput(kConsoleOutputLevel, line.view());
            p += n;
        }
    }
}

// ---- LogCapture ----

LogCapture::LogCapture(bool quiet) : m_Quiet(quiet)
{
    if (m_Quiet)
        g_QuietCaptures.fetch_add(1, std::memory_order_relaxed);
    AddLogListener(&LogCapture::Listener, this);
}

LogCapture::~LogCapture()
{
    // Takes the list lock exclusively and so waits for running Listener calls; after it returns,
    // no thread still uses this object.
    RemoveLogListener(&LogCapture::Listener, this);
    if (m_Quiet)
        g_QuietCaptures.fetch_sub(1, std::memory_order_relaxed);
}

void LogCapture::Listener(const LogEntry& entry, void* self)
{
    LogCapture* capture = static_cast<LogCapture*>(self);
    // Copies the texts, because the entry's views are valid only during the dispatch. This is done
    // before locking to keep the lock short.
    Entry e{EngineString(entry.message),
            EngineString(entry.file ? entry.file : ""),
            entry.mode,
            entry.errorNum,
            entry.line,
            entry.contextInstanceID,
            entry.identifier};
    Mutex::AutoLock lock(capture->m_Mutex);
    capture->m_Entries.push_back(std::move(e));
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on logging.
DynamicArray<LogCapture::Entry> LogCapture::Entries() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Entries;
}

size_t LogCapture::Count() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Entries.size();
}

size_t LogCapture::CountContaining(std::string_view text) const
{
    Mutex::AutoLock lock(m_Mutex);
    return size_t(std::count_if(m_Entries.begin(), m_Entries.end(),
                                [&](const Entry& e) { return e.message.find(text) != std::string::npos; }));
}

void LogCapture::Clear()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Entries.clear();
}
