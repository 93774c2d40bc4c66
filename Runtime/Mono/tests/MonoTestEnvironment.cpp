/*
 * Runs one Mono runtime for the whole test process and gives the tests ways to observe it. A gtest
 * global environment loads the assemblies before the first test, keeps the result, console text
 * and log entries of that load in a function-local static, and destroys the manager and the
 * runtime after the last test. Native functions registered for the test assembly raise managed
 * errors from inside internal calls. Two capture helpers collect while they live: log entries go
 * into the capture object, console text into one string shared under a mutex.
 */
#include "Runtime/Mono/tests/MonoTestEnvironment.h"

#include <gtest/gtest.h>

#include <mutex>

#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/Mono/tests/MonoManagerTestSupport.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/objects/GameManager.h"

// Nothing here sets this back to false, so a test has to clear it before the call it watches.
bool g_NativeRaiseDestructorRan = false;

namespace
{
std::mutex s_ConsoleMutex;
std::string s_ConsoleText;

void ConsoleHook(int, std::string_view text)
{
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    s_ConsoleText.append(text.data(), text.size());
}

// Internal calls of the test assembly's NativeRaise class.
struct DestructorProbe
{
    ~DestructorProbe() { g_NativeRaiseDestructorRan = true; }
};

void NativeRaise_RaiseWithLocal()
{
    ScriptingInternalCall([] {
        // The flag turns true only if leaving through the raise unwinds this frame and runs C++
        // destructors.
        DestructorProbe probe;
        RaiseNullReference();
    });
}

int NativeRaise_RaiseArgument(int value)
{
    // The lambda has no return statement, so without the explicit int its result would be deduced
    // as void, not as the int this function returns.
    return ScriptingInternalCall([&]() -> int { RaiseArgumentError("value %d is out of range", value); });
}

void NativeRaise_RaiseKavra()
{
    ScriptingInternalCall([] { RaiseKavraException("%s", "engine says no"); });
}

int NativeRaise_NoRaise(int value)
{
    return ScriptingInternalCall([&] { return value + 1; });
}

const InternalCallEntry kNativeRaiseCalls[] = {
    InternalCall<&NativeRaise_RaiseWithLocal>("NativeRaise::RaiseWithLocal"),
    InternalCall<&NativeRaise_RaiseArgument>("NativeRaise::RaiseArgument"),
    InternalCall<&NativeRaise_RaiseKavra>("NativeRaise::RaiseKavra"),
    InternalCall<&NativeRaise_NoRaise>("NativeRaise::NoRaise"),
};
KAVRA_INTERNAL_CALL_TABLE(NativeRaise, kNativeRaiseCalls);

class MonoEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const std::string data = KAVRA_MONO_TEST_DATA;
        SetDataFolder(data);
        RegisterScriptingTestClasses();
        InitManagerSlots();

        const std::string managed = data + "/Managed";
        ASSERT_TRUE(InitializeMono({managed}, managed));
        ASSERT_TRUE(RegisterAllInternalCalls());
        RegisterInternalCallTable(kNativeRaiseInternalCalls);

        MonoTestState& state = GetMonoTestState();
        state.manager = NewObjectFromCode<MonoManager>();
        // Order matters: GetTestScriptImage asks for index 2, which counted from zero is
        // Assembly-CSharp.dll.
        state.manager->SetAssemblyNames({"KavraEngine.dll", "", "Assembly-CSharp.dll", "Garbage.dll", "Missing.dll"});
        {
            // Both captures have to exist before the reload and be read before this scope ends;
            // state keeps copies.
            ConsoleCapture console;
            EntryCapture entries;
            state.reloadResult = state.manager->ReloadAssemblies();
            state.reloadConsole = console.Text();
            state.reloadEntries = entries.Entries();
        }
    }

    void TearDown() override
    {
        MonoTestState& state = GetMonoTestState();
        // Still null when an ASSERT in SetUp returned early.
        if (state.manager)
        {
            LockInstanceIDMap();
            DestroyObjectNow(state.manager);
            UnlockInstanceIDMap();
            state.manager = nullptr;
        }
        CleanupMono();
    }
};

[[maybe_unused]] ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new MonoEnvironment);
} // namespace

EntryCapture::EntryCapture() : m_Quiet(true)
{
    AddLogListener(&EntryCapture::Listener, this);
}

EntryCapture::~EntryCapture()
{
    // Removed before the members die, because the listener writes to m_Entries through this
    // pointer.
    RemoveLogListener(&EntryCapture::Listener, this);
}

void EntryCapture::Listener(const LogEntry& entry, void* self)
{
    CapturedEntry e;
    e.message.assign(entry.message.data(), entry.message.size());
    e.stackTrace.assign(entry.stackTrace.data(), entry.stackTrace.size());
    // A std::string cannot be assigned from a null pointer, so a missing file name becomes empty.
    e.file = entry.file ? entry.file : "";
    e.line = entry.line;
    e.mode = entry.mode;
    e.contextInstanceID = entry.contextInstanceID;
    e.identifier = entry.identifier;
    EntryCapture* capture = static_cast<EntryCapture*>(self);
    std::lock_guard<std::mutex> lock(capture->m_Mutex);
    capture->m_Entries.push_back(std::move(e));
}

std::vector<CapturedEntry> EntryCapture::Entries() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries;
}

std::vector<CapturedEntry> EntryCapture::WithMode(int mode) const
{
    std::vector<CapturedEntry> out;
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const CapturedEntry& e : m_Entries)
    {
        // An exact match, not a bit test: an entry with 0x804 is not found by asking for 0x800.
        if (e.mode == mode)
            out.push_back(e);
    }
    return out;
}

size_t EntryCapture::CountContaining(const std::string& text) const
{
    size_t n = 0;
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const CapturedEntry& e : m_Entries)
    {
        if (e.message.find(text) != std::string::npos)
            ++n;
    }
    return n;
}

// Captures share one buffer and one hook, so they must not overlap: a second one would erase the
// first one's text, and destroying either removes the hook for both.
ConsoleCapture::ConsoleCapture()
{
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    s_ConsoleText.clear();
    SetLogOutputHook(ConsoleHook);
}

ConsoleCapture::~ConsoleCapture()
{
    SetLogOutputHook(nullptr);
}

std::string ConsoleCapture::Text() const
{
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    return s_ConsoleText;
}

MonoTestState& GetMonoTestState()
{
    static MonoTestState state;
    return state;
}

MonoImage* GetTestScriptImage()
{
    MonoManager* manager = GetMonoTestState().manager;
    return manager ? manager->GetScriptImage(2) : nullptr;
}

MonoClass* GetTestClass(const char* name, const char* nameSpace)
{
    MonoImage* image = GetTestScriptImage();
    return image ? mono_class_from_name(image, nameSpace, name) : nullptr;
}
