#pragma once
// One runtime per test process: the environment starts it once, loads the
// test data folder's assemblies and keeps what the load reported.
#include <string>
#include <mutex>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/foundation/LogReport.h"

struct CapturedEntry
{
    std::string message;
    std::string stackTrace;
    std::string file;
    int line;
    int mode;
    int contextInstanceID;
    int identifier;
};

// Collects log entries (with their stack traces) while it lives, quietly.
class EntryCapture
{
public:
    EntryCapture();
    ~EntryCapture();
    // A copy: listeners run on whichever thread logs.
    std::vector<CapturedEntry> Entries() const;
    std::vector<CapturedEntry> WithMode(int mode) const;
    size_t CountContaining(const std::string& text) const;

private:
    static void Listener(const LogEntry& entry, void* self);
    LogCapture m_Quiet;
    mutable std::mutex m_Mutex;
    std::vector<CapturedEntry> m_Entries;
};

// Collects console lines while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    std::string Text() const;
};

struct MonoTestState
{
    MonoManager* manager = nullptr;
    int reloadResult = -1;
    std::string reloadConsole;
    std::vector<CapturedEntry> reloadEntries;
};
MonoTestState& GetMonoTestState();

MonoImage* GetTestScriptImage();
MonoClass* GetTestClass(const char* name, const char* nameSpace = "");

extern bool g_NativeRaiseDestructorRan;
