/*
 * Lets managed tests drive and inspect the running player through internal calls. A call turns its
 * managed arguments into native values, uses an engine or platform service, and hands back a
 * number, string, array or wrapper; kCalls ties each function to its managed name. State that
 * lasts between calls, such as the controller, the log capture and the recorded texture draws,
 * lives in file-level variables. The host sets the controller once the engine is up, and runs
 * ResetTestSupport before it clears the controller and terminates the player.
 */
#include "tests/monotest/TestSupportCalls.h"

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Classes/KavraAppController.h"
#include "Classes/PlatformDelivery.h"
#include "Runtime/Mono/ManagedRecordRelease.h"
#include "Runtime/IMGUI/EventRecord.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/UserAuthorization.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/GraphicsBindingHelpers.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TextAsset.h"
#include "Runtime/player/ManagerServices.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/text/Font.h"
#include "Runtime/bindings/Bindings.h"
#include "platform/linux/CrashReports.h"
#include "platform/linux/GamePlugins.h"
#include "platform/linux/GameCenter.h"
#include "platform/linux/PlatformObjects.h"
#include "platform/linux/HandheldServices.h"
#include "platform/linux/Keyboard.h"
#include "tests/support/GroundPlaneRaycast.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/WorldParticleCollider.h"

namespace
{
// Borrowed from the host, which sets it after the engine has started and clears it before
// termination. Null means that there is no player to drive.
KavraAppController* g_Controller = nullptr;
// Set while RunFrames is ticking, so that a script running inside one of those frames cannot start
// a nested run.
bool g_RunningFrames = false;

// ---- KavraTest.TestHost
void TestHost_RunFrames(int count)
{
    // The code below relies on the raise not returning, here and wherever else a check in these
    // calls ends in one.
    if (g_Controller == nullptr)
        RaiseKavraException("%s", "The test host has no player to run.");
    if (g_RunningFrames)
        RaiseKavraException("%s", "RunFrames cannot be called from inside a frame.");
    g_RunningFrames = true;
    // Ticks on the calling thread, so the requested frames are finished when the managed call
    // returns. A count of zero or less runs none.
    for (int i = 0; i < count; ++i)
        g_Controller->Tick();
    g_RunningFrames = false;
}

// A physics stand-in: the ground plane y = height, hit as the collider with
// that instance ID; a collider of 0 takes the ground away.
LabelledPtr<GroundPlaneRaycast, kMemPhysics> g_Ground;
void TestHost_SetGroundPlane(float height, int colliderInstanceID)
{
    // The engine holds only a raw pointer to the plane, so it is unhooked before the plane it
    // points to is destroyed.
    SetIRaycast(nullptr);
    g_Ground.reset();
    if (colliderInstanceID == 0)
        return;
    // g_Ground keeps ownership and the engine borrows. A second call replaces the first plane
    // rather than adding another.
    g_Ground = MakeLabelled<GroundPlaneRaycast, kMemPhysics>(height, colliderInstanceID);
    SetIRaycast(g_Ground.get());
}

// The permissions the player holds, as the platform would grant or revoke
// them; a pending request is dropped unanswered.
void TestHost_SetUserAuthorization(int grantedModes)
{
    // The reset drops a pending request. The assignment then replaces the granted modes instead of
    // adding to them, so a mode left out counts as revoked.
    ResetUserAuthorizationStateForTests();
    GetUserAuthorizationState().grantedModes = grantedModes;
}

// An integer player preference as the engine's managers read it.
int TestHost_PreferenceInt(MonoString* key, int defaultValue)
{
    return ManagerPrefsGetInt(std::string(ScriptingStringToCpp(key)), defaultValue);
}

// A finger on the game view (phase 0 down, 1 move, 3 up, 4 cancel), in view
// points from the top left; the next frame shows it.
void TestHost_Touch(int finger, int phase, float x, float y)
{
    if (g_Controller == nullptr)
        RaiseKavraException("%s", "The test host has no player to touch.");
    // A clock of its own that moves 0.05 per call, whatever the frame time: a touch down and the
    // following up lie 0.05 apart. It is shared by all fingers and is not reset between tests, so
    // times keep rising.
    static double time = 0;
    time += 0.05;
    TouchTable& touches = g_Controller->GetTouches();
    switch (phase)
    {
    case 0: touches.Began(finger, x, y, time); break;
    case 1: touches.Moved(finger, x, y, time); break;
    case 3: touches.Ended(finger, x, y, time); break;
    // Takes phase 4 and also each number without a case of its own, such as 2.
    default: touches.Canceled(finger, x, y, time); break;
    }
}

// One plain log line from a native thread the runtime has never seen.
void TestHost_LogOnNativeThread(MonoString* message)
{
    // Converted on the calling thread, because the worker is not attached to the runtime and
    // should not touch a managed string.
    const std::string text(ScriptingStringToCpp(message));
    // Capturing by reference works only because the join below keeps the text alive until the
    // worker is done. CaptureLine records such a line, while CallListener passes over it.
    std::thread worker([&text] { LogReport(text, 0, "", 0, kLogModeLog, 0, 0); });
    worker.join();
}

// The user types on the on-screen keyboard and taps Done.
void TestHost_FinishKeyboard(MonoString* typed)
{
    const std::string text(ScriptingStringToCpp(typed));
    // Text first, then Done, so the keyboard closes with the typed text in it.
    KeyboardTypeText(text.c_str());
    KeyboardDone();
}

// The user types on the on-screen keyboard and leaves it open.
void TestHost_TypeOnKeyboard(MonoString* typed)
{
    const std::string text(ScriptingStringToCpp(typed));
    KeyboardTypeText(text.c_str());
}

// How the keyboard was last shown: 1 multi-line, 2 secure.
int TestHost_KeyboardFlags()
{
    // The two bits add up: a keyboard that is both multi-line and secure gives 3, a plain one 0.
    return (KeyboardIsMultiline() ? 1 : 0) | (KeyboardIsSecure() ? 2 : 0);
}

int TestHost_KeyboardType()
{
    return KeyboardType();
}

// The game plugin entries called since the last read, one line each; the
// read empties the journal.
MonoString* TestHost_TakePluginJournal()
{
    // The text is copied into a local string before the journal is cleared, so the clearing cannot
    // empty what is returned.
    EngineString journal = GamePluginJournal();
    ClearGamePluginJournal();
    return NewManagedString(journal.c_str());
}

// The last full-screen movie request: its target and background bytes.
MonoString* TestHost_LastMovie()
{
    MovieRequest request;
    // Without an earlier request the answer is an empty string, not null.
    if (!GetLastMovieRequest(request))
        return NewManagedString("");
    // The target comes first, then each background channel after a space. Adding 0.5 rounds to the
    // nearest byte: 0.5 * 255 + 0.5 = 128, and 1.0 gives 255.
    std::string text = request.target;
    for (float channel : request.background)
        text += " " + std::to_string(int(channel * 255.0f + 0.5f));
    return NewManagedString(text.c_str());
}

// A platform notification (display list changed, banner clicked or loaded,
// interstitial loaded, ...), delivered with the next frame.
void TestHost_RaisePlatformNotification(int which)
{
    // The number is cast directly, so the values used by managed tests have to follow the
    // PlatformNotification enum.
    RaisePlatformNotification(PlatformNotification(which));
}

// A crash report as an earlier run would have left it.
MonoBoolean TestHost_WriteCrashReport(MonoString* id, double time, MonoString* text)
{
    return WriteCrashReport(std::string(ScriptingStringToCpp(id)), time, std::string(ScriptingStringToCpp(text)));
}

// The native end of an unhandled exception, counted instead of ending the
// test process while faked.
int g_NativeUnhandledCalls = 0;
// Takes the place of the real handler while faked. It only counts, so the test process goes on.
void CountNativeUnhandled()
{
    ++g_NativeUnhandledCalls;
}
void TestHost_FakeNativeUnhandledHandler(MonoBoolean fake)
{
    // Switching the fake on or off both start the count at zero, so a test must read the count
    // before it switches the fake off.
    g_NativeUnhandledCalls = 0;
    SetNativeUnhandledExceptionHook(fake ? &CountNativeUnhandled : nullptr);
}
int TestHost_NativeUnhandledHandlerCalls()
{
    return g_NativeUnhandledCalls;
}

// Platform errors and their references, as the shell would hand them over.
void* TestHost_CreatePlatformError(int code, MonoString* description, MonoString* reason)
{
    // The handle crosses to managed code as a pointer-sized value.
    // TestHost_PlatformObjectReferences casts it back, and managed code should not read through
    // it.
    return reinterpret_cast<void*>(CreatePlatformError(code, std::string(ScriptingStringToCpp(description)),
                                                       std::string(ScriptingStringToCpp(reason))));
}
void* TestHost_CreatePlatformNotification(MonoString* name)
{
    return reinterpret_cast<void*>(CreatePlatformNotificationObject(std::string(ScriptingStringToCpp(name))));
}
int TestHost_PlatformObjectReferences(void* handle)
{
    return PlatformObjectReferences(reinterpret_cast<PlatformHandle>(handle));
}

// Game Center made available with a local player; sign-in then waits for
// CompleteGameCenterSignIn.
void TestHost_SetGameCenter(MonoBoolean available, MonoString* alias, MonoString* playerID)
{
    // Clears what an earlier test left before the new player is set, so availability and sign-in
    // start from a known state.
    ResetGameCenter();
    GameCenterPlayer player;
    player.alias = std::string(ScriptingStringToCpp(alias));
    player.playerID = std::string(ScriptingStringToCpp(playerID));
    SetGameCenterAvailableForTests(available != 0, player);
}
void TestHost_CompleteGameCenterSignIn(MonoBoolean signedIn)
{
    // The second half of the sign-in: SetGameCenter prepares the player, and this call supplies
    // the outcome.
    CompleteGameCenterAuthentication(signedIn != 0);
}

// Leaves no report of an earlier test run behind.
void TestHost_ClearCrashReports()
{
    for (const std::string& id : ListCrashReports())
        RemoveCrashReportFile(id);
}

// A plain function, because the colour space query is installed as a function pointer and cannot
// carry a value with it.
int LinearColorSpace()
{
    return kLinearColorSpace;
}
int PlayerColorSpace()
{
    const int space = GetPlayerActiveColorSpace();
    // A negative answer from the player settings is treated as gamma.
    return space < 0 ? kGammaColorSpace : space;
}
// The colour space values are converted in: linear, or back to the player's.
void TestHost_ForceLinearColorSpace(MonoBoolean linear)
{
    // Passing false does not remove the query. It installs the one that asks for the player's own
    // colour space each time.
    SetActiveColorSpaceQuery(linear ? &LinearColorSpace : &PlayerColorSpace);
}

// Reading the screen back: refused for good after a downloaded texture
// without permission; tests set it again.
void TestHost_SetScreenReadPermitted(MonoBoolean permitted)
{
    // Granting goes through the test reset, because a revoked permission is otherwise kept for
    // good.
    if (permitted)
        ResetScreenReadPermissionForTests();
    else
        RevokeScreenReadPermission();
}

// ---- KavraTest.TestLog
struct CapturedLine
{
    // Holds its own copy of the text, so a line stays readable after the reporter has finished
    // with its entry.
    std::string message;
    // This field and the next are read through LineNumbers, which takes a pointer to an int
    // member, so both have to stay int.
    int mode;
    int context;
};
// Lines arrive from every thread that logs (the game's connection threads
// too), while the main thread reads and clears them: all under the lock.
std::mutex g_CaptureMutex;
std::vector<CapturedLine> g_Lines;
// Text of the console level, joined in order of arrival. CaptureOutput adds to it and
// ClearCaptured empties it together with the lines.
std::string g_Console;
// True while the listener and the output hook are installed. It keeps a repeated Begin or End from
// adding or removing them twice.
bool g_Capturing = false;
// Handle to the managed delegate, with 0 meaning none. It is owned here and must be freed through
// TestLog_SetListener.
ScriptingGCHandle g_Listener = 0;

// Returns a copy that is complete before the lock is released, so callers can walk it while other
// threads go on logging.
std::vector<CapturedLine> CapturedLines()
{
    std::lock_guard<std::mutex> lock(g_CaptureMutex);
    return g_Lines;
}

void ClearCaptured()
{
    std::lock_guard<std::mutex> lock(g_CaptureMutex);
    g_Lines.clear();
    g_Console.clear();
}

void CaptureLine(const LogEntry& entry, void*)
{
    // Runs on whichever thread logs. The mutex is not recursive, so nothing done under it may call
    // back into the capture.
    std::lock_guard<std::mutex> lock(g_CaptureMutex);
    g_Lines.push_back({std::string(entry.message), entry.mode, entry.contextInstanceID});
}

// Console lines (level 5) are kept; the rest is printed as usual.
void CaptureOutput(int level, std::string_view text)
{
    // Console text goes only into the buffer and is not printed. The other levels go to stdout at
    // once, flushed, so they are out even if the process ends abruptly.
    if (level == 5)
    {
        std::lock_guard<std::mutex> lock(g_CaptureMutex);
        g_Console.append(text.data(), text.size());
    }
    else
    {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

// Runs inside the reporter, as a script log callback does.
void CallListener(const LogEntry& entry, void*)
{
    // Managed code can run only on an attached thread, and the listener is meant for the main one.
    // Lines from other threads are therefore skipped here, though CaptureLine still records them.
    MonoObject* listener = g_Listener ? GetGCHandleTarget(g_Listener) : nullptr;
    if (listener == nullptr || !IsMainThread() || !IsCurrentThreadAttached())
        return;
    void* arguments[] = {NewManagedString(std::string(entry.message).c_str())};
    // Receives what the listener throws. It goes no further, so a failing listener does not unwind
    // through the reporter.
    MonoObject* exception = nullptr;
    mono_runtime_delegate_invoke(listener, arguments, &exception);
}

void TestLog_Begin()
{
    // Clears even when capture is already running, so a second Begin simply starts over with empty
    // buffers.
    ClearCaptured();
    if (!g_Capturing)
    {
        AddLogListener(&CaptureLine, nullptr);
        SetLogOutputHook(&CaptureOutput);
    }
    g_Capturing = true;
}

void TestLog_End()
{
    // Only unhooks. The captured lines and console text stay readable after End, until the next
    // Begin or ResetTestSupport. End without Begin does nothing.
    if (g_Capturing)
    {
        RemoveLogListener(&CaptureLine, nullptr);
        SetLogOutputHook(nullptr);
    }
    g_Capturing = false;
}

MonoString* TestLog_ConsoleText()
{
    // The lock covers just the copy. The managed string is made after it is released, so logging
    // threads do not wait for a managed allocation.
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_CaptureMutex);
        text = g_Console;
    }
    return NewManagedString(text.c_str());
}

// The arrays are filled from a copy taken once: a line logged meanwhile on
// another thread must not write past the array's end.
MonoArray* TestLog_Messages()
{
    const std::vector<CapturedLine> lines = CapturedLines();
    // Sized from the copy, with one reference per captured line. No captured lines give an empty
    // array, not null.
    MonoArray* array = NewManagedArray(mono_get_string_class(), sizeof(MonoObject*), int(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
        SetManagedArrayElementRef(array, int(i),
                                  reinterpret_cast<MonoObject*>(NewManagedString(lines[i].message.c_str())));
    return array;
}

// Builds the int arrays for both number fields. The field is a template argument, so Modes and
// Contexts share one loop and keep the same order as Messages.
template<int CapturedLine::*Field>
MonoArray* LineNumbers()
{
    const std::vector<CapturedLine> lines = CapturedLines();
    MonoArray* array = NewManagedArray(mono_get_int32_class(), sizeof(int), int(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
        *static_cast<int*>(ManagedArrayElementAddress(array, int(i), sizeof(int))) = lines[i].*Field;
    return array;
}

// Messages, Modes and Contexts each take their own copy. Index i means the same line in all three
// only if nothing was cleared in between, and a line logged between two calls makes the later
// array longer.
MonoArray* TestLog_Modes()
{
    return LineNumbers<&CapturedLine::mode>();
}

MonoArray* TestLog_Contexts()
{
    return LineNumbers<&CapturedLine::context>();
}

void TestLog_SetListener(MonoObject* listener)
{
    // The old listener is removed before its handle is freed, so CallListener is not left
    // registered with a dead handle. Passing null stops here, with no listener installed.
    if (g_Listener)
    {
        RemoveLogListener(&CallListener, nullptr);
        FreeGCHandle(g_Listener);
        g_Listener = 0;
    }
    if (listener)
    {
        // The handle keeps the delegate reachable while only native code refers to it. It is
        // stored before the listener is added, so the first line already finds its target.
        g_Listener = NewGCHandle(listener, false);
        AddLogListener(&CallListener, nullptr);
    }
}

// ---- KavraTest.TestObjects
MonoObject* TestObjects_CreateTextAsset(MonoString* name, MonoString* text)
{
    TextAsset* asset = NewObjectFromCode<TextAsset>();
    asset->SetName(ScriptingStringToCpp(name).c_str());
    // Passed on as a C string, so the text ends at the first null character.
    asset->SetScriptRaw(ScriptingStringToCpp(text).c_str());
    return GetManagedWrapper(asset);
}

MonoObject* TestObjects_AddScript(MonoReflectionType* type)
{
    // Both a null type and a type that yields no class end in the same argument error.
    MonoClass* klass = type ? ClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
        RaiseArgumentError("%s", "Type cannot be null.");
    // The class may come from an assembly the scripting manager did not load.
    MonoScript* script = CreateMonoScriptForClass(klass);
    script->SetClass(klass);
    // Each call makes a game object of its own, so scripts added by separate calls do not share
    // one.
    Kavra::GameObject* go = CreateGameObject("Test Script Host");
    EngineString error;
    Object* component = AddComponentWithClassID(*go, kClassMonoBehaviour, script, &error);
    if (component == nullptr)
        RaiseKavraException("%s", error.c_str());
    // The cast relies on the class ID asked for above. The test receives the script instance
    // itself, and reaches the host object through it.
    return static_cast<MonoBehaviour*>(component)->GetInstance();
}

void TestObjects_ReleaseBinding(MonoObject* target)
{
    // Cuts the link between the native object and its managed side without destroying the native
    // object. A script component has an instance to release, while other objects only have a
    // cached wrapper to forget.
    Object* object = &ManagedObjectRef<Object>::GetReference(target);
    if (object->GetClassID() == kClassMonoBehaviour)
        static_cast<MonoBehaviour*>(object)->ReleaseScriptInstance();
    else
        object->SetCachedScriptingObject(nullptr);
}

void TestObjects_DestroyNative(int instanceID)
{
    // Takes an instance ID rather than a wrapper, so the native object can be destroyed even when
    // its managed side is no longer bound.
    DestroyObjectImmediate(FindObjectByInstanceID(instanceID), true);
}

// The settings of a legacy world particle collider, which scripts cannot reach.
void TestObjects_SetWorldParticleCollider(MonoObject* collider, float bounce, MonoBoolean sendMessages)
{
    WorldParticleCollider& c = ManagedObjectRef<WorldParticleCollider>::GetReference(collider);
    c.m_BounceFactor = bounce;
    c.m_SendCollisionMessage = sendMessages != 0;
}

// A particle system colliding with the world at exact quality, recording
// its collisions for scripts (the collision module has no script access).
void TestObjects_SetParticleWorldCollision(MonoObject* system, MonoBoolean messages)
{
    ParticleSystem& ps = ManagedObjectRef<ParticleSystem>::GetReference(system);
    // Particle jobs may still be using the system, so they have to finish before its collision
    // module is changed.
    WaitForParticleJobs();
    CollisionModule& collision = ps.GetCollisionModule();
    collision.SetEnabled(true);
    // The numbers stand for world collision and exact quality, as described above the function.
    collision.type = 1;
    collision.quality = 0;
    collision.collisionMessages = messages != 0;
    // Brings the system's procedural support up to date, which has to follow the module changes it
    // is computed from.
    ps.ComputeSupportsProcedural();
}

MonoBoolean TestObjects_NativeExists(int instanceID)
{
    // Answers from the instance ID alone, so a test can ask after its wrapper has lost the native
    // object.
    return FindObjectByInstanceID(instanceID) != nullptr;
}

int TestObjects_LiveManagedRecords()
{
    return int(GetLiveManagedRecordCount());
}

int TestObjects_QueuedManagedRecordReleases()
{
    return int(GetQueuedManagedRecordReleaseCount());
}

MonoObject* TestObjects_BuiltinFont()
{
    return GetManagedWrapper(GetBuiltinResource<Font>("Arial.ttf"));
}

MonoBoolean TestObjects_IsBound(MonoObject* target)
{
    // Tells whether the wrapper still leads to a native object. An unbound wrapper gives false,
    // which is the state a test checks for after a release or destroy.
    return GetNativeObjectOfWrapper(target) != nullptr;
}

// The game object's component classes in order, a mesh filter's mesh as
// "MeshFilter(name vertices)": what scripts cannot see of classes the
// managed API does not have yet.
MonoString* TestObjects_Describe(MonoObject* target)
{
    Kavra::GameObject& go = ManagedObjectRef<Kavra::GameObject>::GetReference(target);
    // Starts with the object's name. An object "Box" with a Transform and a filter whose mesh
    // "Cube" has 24 vertices gives "Box Transform MeshFilter(Cube 24)".
    EngineString text = go.GetName();
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Kavra::Component* component = go.GetComponentPtrAtIndex(i);
        text += " ";
        text += component->GetClassName();
        // The bracket follows the class name without a space, so splitting at spaces would cut a
        // mesh entry in two. A filter without a mesh reads "MeshFilter(none)".
        if (auto* filter = dynamic_cast<MeshFilter*>(component))
        {
            Mesh* mesh = filter->GetSharedMesh();
            text += mesh ? FormatString("(%s %u)", mesh->GetName(), mesh->GetVertexCount()) : EngineString("(none)");
        }
    }
    return NewManagedString(text.c_str());
}

// The world matrix the last frame gave the renderer to draw with (not
// brought up to date here), column by column.
MonoArray* TestObjects_RendererWorldMatrix(MonoObject* renderer)
{
    const Matrix4x4f& m = ManagedObjectRef<Renderer>::GetReference(renderer).GetTransformInfoNoUpdate().worldMatrix;
    MonoArray* array = NewManagedArray(mono_get_single_class(), sizeof(float), 16);
    // Element i is m_Data[i], so row r of column c is at c * 4 + r. The translation is in elements
    // 12 to 14.
    for (int i = 0; i < 16; ++i)
        *static_cast<float*>(ManagedArrayElementAddress(array, i, sizeof(float))) = m.m_Data[i];
    return array;
}

// ---- KavraTest.TestLayout
MonoArray* IntArray(const std::vector<int>& values)
{
    // One int per value, in the same order. Both layout calls return their results through this.
    MonoArray* array = NewManagedArray(mono_get_int32_class(), sizeof(int), int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        *static_cast<int*>(ManagedArrayElementAddress(array, int(i), sizeof(int))) = values[i];
    return array;
}

MonoArray* TestLayout_Managed(MonoReflectionType* type)
{
    MonoClass* klass = type ? ClassFromSystemType(type) : nullptr;
    if (klass == nullptr || !mono_class_is_valuetype(klass))
        RaiseArgumentError("%s", "TestLayout.Managed takes a value type.");
    // The result is the size followed by the offset of each instance field. A struct of three
    // floats gives 12, 0, 4, 8.
    std::vector<int> layout{int(mono_class_value_size(klass, nullptr))};
    // Mono keeps its place in this pointer: null starts at the first field, and the loop ends when
    // no field is returned.
    void* iterator = nullptr;
    // Static fields take no room in a value and are skipped. Mono counts offsets from the start of
    // a boxed object, so its header is taken off: with a 16-byte header, 16, 20, 24 become 0, 4,
    // 8.
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) == 0)
            layout.push_back(int(mono_field_get_offset(field)) - int(sizeof(MonoObject)));
    return IntArray(layout);
}

#define KAVRA_FIELD(Record, field) int(offsetof(Record, field))
// Offsets of floats lying one after another: a count of 3 with base 8 gives 8, 12, 16.
std::vector<int> Floats(int count, int base = 0)
{
    std::vector<int> offsets;
    for (int i = 0; i < count; ++i)
        offsets.push_back(base + 4 * i);
    return offsets;
}

// The native side of each record the bindings pass, by its managed name.
std::vector<int> NativeLayout(const std::string& name)
{
    // Puts the size in front of the offsets, the same form that TestLayout_Managed returns. The
    // two lists are compared by position, so the fields below must be named in the order of the
    // managed declaration.
    auto with = [](int size, std::vector<int> offsets) {
        offsets.insert(offsets.begin(), size);
        return offsets;
    };
    if (name == "Vector2")
        return with(sizeof(Vector2f), {KAVRA_FIELD(Vector2f, x), KAVRA_FIELD(Vector2f, y)});
    if (name == "Vector3")
        return with(sizeof(Vector3f), {KAVRA_FIELD(Vector3f, x), KAVRA_FIELD(Vector3f, y), KAVRA_FIELD(Vector3f, z)});
    if (name == "Vector4")
        return with(sizeof(Vector4f), {KAVRA_FIELD(Vector4f, x), KAVRA_FIELD(Vector4f, y), KAVRA_FIELD(Vector4f, z),
                                       KAVRA_FIELD(Vector4f, w)});
    if (name == "Quaternion")
        return with(sizeof(Quaternionf), {KAVRA_FIELD(Quaternionf, x), KAVRA_FIELD(Quaternionf, y),
                                          KAVRA_FIELD(Quaternionf, z), KAVRA_FIELD(Quaternionf, w)});
    if (name == "Color")
        return with(sizeof(ColorRGBAf), {KAVRA_FIELD(ColorRGBAf, r), KAVRA_FIELD(ColorRGBAf, g),
                                         KAVRA_FIELD(ColorRGBAf, b), KAVRA_FIELD(ColorRGBAf, a)});
    if (name == "Color32")
        return with(sizeof(ColorRGBA32), {KAVRA_FIELD(ColorRGBA32, r), KAVRA_FIELD(ColorRGBA32, g),
                                          KAVRA_FIELD(ColorRGBA32, b), KAVRA_FIELD(ColorRGBA32, a)});
    if (name == "Rect")
        return with(sizeof(Rectf), {KAVRA_FIELD(Rectf, x), KAVRA_FIELD(Rectf, y), KAVRA_FIELD(Rectf, width),
                                    KAVRA_FIELD(Rectf, height)});
    // The native matrix is a single array, so it is spread into 16 offsets to stand against single
    // managed fields. With the array at 0 they run 0, 4, up to 60.
    if (name == "Matrix4x4")
        return with(sizeof(Matrix4x4f), Floats(16, KAVRA_FIELD(Matrix4x4f, m_Data)));
    // A nested record counts as one field, so two vectors give two offsets and not six.
    if (name == "Bounds")
        return with(sizeof(AABB), {KAVRA_FIELD(AABB, m_Center), KAVRA_FIELD(AABB, m_Extent)});
    if (name == "Ray")
        return with(sizeof(Ray), {KAVRA_FIELD(Ray, origin), KAVRA_FIELD(Ray, direction)});
    if (name == "Plane")
        return with(sizeof(Plane), {KAVRA_FIELD(Plane, normal), KAVRA_FIELD(Plane, distance)});
    if (name == "Touch")
        return with(sizeof(ScriptingTouch),
                    {KAVRA_FIELD(ScriptingTouch, fingerId), KAVRA_FIELD(ScriptingTouch, position),
                     KAVRA_FIELD(ScriptingTouch, rawPosition), KAVRA_FIELD(ScriptingTouch, deltaPosition),
                     KAVRA_FIELD(ScriptingTouch, deltaTime), KAVRA_FIELD(ScriptingTouch, tapCount),
                     KAVRA_FIELD(ScriptingTouch, phase)});
    if (name == "CharacterInfo")
        return with(sizeof(ScriptingCharacterInfo),
                    {KAVRA_FIELD(ScriptingCharacterInfo, index), KAVRA_FIELD(ScriptingCharacterInfo, uv),
                     KAVRA_FIELD(ScriptingCharacterInfo, vert), KAVRA_FIELD(ScriptingCharacterInfo, width),
                     KAVRA_FIELD(ScriptingCharacterInfo, size), KAVRA_FIELD(ScriptingCharacterInfo, style),
                     KAVRA_FIELD(ScriptingCharacterInfo, flipped)});
    if (name == "UIVertex")
        return with(sizeof(ScriptingUIVertex),
                    {KAVRA_FIELD(ScriptingUIVertex, position), KAVRA_FIELD(ScriptingUIVertex, normal),
                     KAVRA_FIELD(ScriptingUIVertex, color), KAVRA_FIELD(ScriptingUIVertex, uv0),
                     KAVRA_FIELD(ScriptingUIVertex, uv1), KAVRA_FIELD(ScriptingUIVertex, tangent)});
    if (name == "TextureDrawRequest")
        return with(
            sizeof(ScriptingTextureDrawRequest),
            {KAVRA_FIELD(ScriptingTextureDrawRequest, screenRect), KAVRA_FIELD(ScriptingTextureDrawRequest, texture),
             KAVRA_FIELD(ScriptingTextureDrawRequest, sourceRect), KAVRA_FIELD(ScriptingTextureDrawRequest, leftBorder),
             KAVRA_FIELD(ScriptingTextureDrawRequest, rightBorder), KAVRA_FIELD(ScriptingTextureDrawRequest, topBorder),
             KAVRA_FIELD(ScriptingTextureDrawRequest, bottomBorder), KAVRA_FIELD(ScriptingTextureDrawRequest, color),
             KAVRA_FIELD(ScriptingTextureDrawRequest, material)});
    if (name == "RenderBuffer")
        return with(sizeof(ScriptingRenderBuffer), {KAVRA_FIELD(ScriptingRenderBuffer, renderTextureInstanceID),
                                                    KAVRA_FIELD(ScriptingRenderBuffer, bufferPtr)});
    // An unknown name gives an empty list, which TestLayout_Native turns into null.
    return {};
}
#undef KAVRA_FIELD

MonoArray* TestLayout_Native(MonoString* record)
{
    // A known record has at least its size in the list, so an empty list can only mean an unknown
    // name. A record newly passed by the bindings needs its own branch in NativeLayout.
    const std::vector<int> layout = NativeLayout(ScriptingStringToCpp(record).c_str());
    return layout.empty() ? nullptr : IntArray(layout);
}

// ---- KavraTest.TestGUI
void TestGUI_QueueEvent(int type, float x, float y, int button, MonoString* commandName)
{
    // Only queues the event; the GUI sees it when the queue is next processed. The click count is
    // fixed at 1, so a double click cannot be made with this call.
    EventRecord event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.button = button;
    event.clickCount = 1;
    event.commandName = ScriptingStringToCpp(commandName);
    GetGUIEventQueue().QueueEvent(event);
}

void TestGUI_QueueMoveEvent(int type, float x, float y, float deltaX, float deltaY)
{
    // Like QueueEvent but with a movement delta. Button, click count and command name keep the
    // defaults of a new EventRecord.
    EventRecord event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.delta = Vector2f(deltaX, deltaY);
    GetGUIEventQueue().QueueEvent(event);
}

void TestGUI_ClearEvents()
{
    GetGUIEventQueue().Clear();
}

int TestGUI_LiveWindowHandles()
{
    return GetLiveGUIWindowHandleCount();
}

// Every texture draw request the engine receives while recording: screen
// rect, source rect, colour bytes, texture and material instance IDs, and
// the clip depth at the draw.
const int kTextureDrawFloats = 15;
// One flat list with kTextureDrawFloats values per draw, so draw n starts at n * 15.
std::vector<float> g_TextureDraws;

void RecordTextureDraw(const ScriptingTextureDrawRequest& r)
{
    // Read at the moment of the draw, because the clip depth may have changed by the time the test
    // looks. Without a GUI state the depth is 0.
    const GUIState* state = GetGUIStatePtr();
    // The order here is what managed tests index by: 0 to 3 screen rect, 4 to 7 source rect, 8 to
    // 11 colour, 12 texture, 13 material, 14 clip depth. A missing texture or material gives 0.
    // IDs travel as floats, which are exact up to 16777216.
    const float values[kTextureDrawFloats] = {r.screenRect.x,
                                              r.screenRect.y,
                                              r.screenRect.width,
                                              r.screenRect.height,
                                              r.sourceRect.x,
                                              r.sourceRect.y,
                                              r.sourceRect.width,
                                              r.sourceRect.height,
                                              float(r.color.r),
                                              float(r.color.g),
                                              float(r.color.b),
                                              float(r.color.a),
                                              float(r.texture ? GetInstanceIDFromManaged(r.texture) : 0),
                                              float(r.material ? GetInstanceIDFromManaged(r.material) : 0),
                                              float(state ? state->m_ClipState.GetCount() : 0)};
    g_TextureDraws.insert(g_TextureDraws.end(), values, values + kTextureDrawFloats);
}

void TestGUI_RecordTextureDraws(MonoBoolean on)
{
    // Clears when switched off as well as on, so a test must fetch the draws before it stops
    // recording.
    g_TextureDraws.clear();
    SetTextureDrawObserver(on ? &RecordTextureDraw : nullptr);
}

MonoArray* TestGUI_TextureDraws()
{
    // The length is 15 times the number of draws: two draws give 30 floats, and none gives an
    // empty array.
    MonoArray* array = NewManagedArray(mono_get_single_class(), sizeof(float), int(g_TextureDraws.size()));
    for (size_t i = 0; i < g_TextureDraws.size(); ++i)
        *static_cast<float*>(ManagedArrayElementAddress(array, int(i), sizeof(float))) = g_TextureDraws[i];
    return array;
}

int TestGUI_ClipDepth()
{
    // The depth right now, unlike the recorded one. A test calling this outside GUI processing may
    // find no state, which reads as 0.
    const GUIState* state = GetGUIStatePtr();
    return state ? state->m_ClipState.GetCount() : 0;
}

// A function is reachable from managed code only when it is listed here. The string has to match
// the managed class and method name exactly, and the host compares the table with the support
// assembly's declarations before it runs a test.
const InternalCallEntry kCalls[] = {
    InternalCall<&TestHost_RunFrames>("KavraTest.TestHost::RunFrames"),
    InternalCall<&TestHost_SetGroundPlane>("KavraTest.TestHost::SetGroundPlane"),
    InternalCall<&TestHost_SetUserAuthorization>("KavraTest.TestHost::SetUserAuthorization"),
    InternalCall<&TestHost_PreferenceInt>("KavraTest.TestHost::PreferenceInt"),
    InternalCall<&TestHost_Touch>("KavraTest.TestHost::Touch"),
    InternalCall<&TestHost_LogOnNativeThread>("KavraTest.TestHost::LogOnNativeThread"),
    InternalCall<&TestHost_WriteCrashReport>("KavraTest.TestHost::WriteCrashReport"),
    InternalCall<&TestHost_ClearCrashReports>("KavraTest.TestHost::ClearCrashReports"),
    InternalCall<&TestHost_FinishKeyboard>("KavraTest.TestHost::FinishKeyboard"),
    InternalCall<&TestHost_TypeOnKeyboard>("KavraTest.TestHost::TypeOnKeyboard"),
    InternalCall<&TestHost_KeyboardFlags>("KavraTest.TestHost::KeyboardFlags"),
    InternalCall<&TestHost_KeyboardType>("KavraTest.TestHost::KeyboardType"),
    InternalCall<&TestHost_LastMovie>("KavraTest.TestHost::LastMovie"),
    InternalCall<&TestHost_TakePluginJournal>("KavraTest.TestHost::TakePluginJournal"),
    InternalCall<&TestHost_RaisePlatformNotification>("KavraTest.TestHost::RaisePlatformNotification"),
    InternalCall<&TestHost_FakeNativeUnhandledHandler>("KavraTest.TestHost::FakeNativeUnhandledHandler"),
    InternalCall<&TestHost_NativeUnhandledHandlerCalls>("KavraTest.TestHost::NativeUnhandledHandlerCalls"),
    InternalCall<&TestHost_CreatePlatformError>("KavraTest.TestHost::CreatePlatformError"),
    InternalCall<&TestHost_CreatePlatformNotification>("KavraTest.TestHost::CreatePlatformNotification"),
    InternalCall<&TestHost_PlatformObjectReferences>("KavraTest.TestHost::PlatformObjectReferences"),
    InternalCall<&TestHost_SetGameCenter>("KavraTest.TestHost::SetGameCenter"),
    InternalCall<&TestHost_CompleteGameCenterSignIn>("KavraTest.TestHost::CompleteGameCenterSignIn"),
    InternalCall<&TestLog_Begin>("KavraTest.TestLog::Begin"),
    InternalCall<&TestLog_End>("KavraTest.TestLog::End"),
    InternalCall<&TestLog_Messages>("KavraTest.TestLog::Messages"),
    InternalCall<&TestLog_Modes>("KavraTest.TestLog::Modes"),
    InternalCall<&TestHost_ForceLinearColorSpace>("KavraTest.TestHost::ForceLinearColorSpace"),
    InternalCall<&TestHost_SetScreenReadPermitted>("KavraTest.TestHost::SetScreenReadPermitted"),
    InternalCall<&TestLog_Contexts>("KavraTest.TestLog::Contexts"),
    InternalCall<&TestLog_SetListener>("KavraTest.TestLog::SetListener"),
    InternalCall<&TestLog_ConsoleText>("KavraTest.TestLog::ConsoleText"),
    InternalCall<&TestObjects_CreateTextAsset>("KavraTest.TestObjects::CreateTextAsset"),
    InternalCall<&TestObjects_AddScript>("KavraTest.TestObjects::AddScript"),
    InternalCall<&TestObjects_ReleaseBinding>("KavraTest.TestObjects::ReleaseBinding"),
    InternalCall<&TestObjects_DestroyNative>("KavraTest.TestObjects::DestroyNative"),
    InternalCall<&TestObjects_NativeExists>("KavraTest.TestObjects::NativeExists"),
    InternalCall<&TestObjects_SetWorldParticleCollider>("KavraTest.TestObjects::SetWorldParticleCollider"),
    InternalCall<&TestObjects_SetParticleWorldCollision>("KavraTest.TestObjects::SetParticleWorldCollision"),
    InternalCall<&TestObjects_IsBound>("KavraTest.TestObjects::IsBound"),
    InternalCall<&TestObjects_Describe>("KavraTest.TestObjects::Describe"),
    InternalCall<&TestObjects_RendererWorldMatrix>("KavraTest.TestObjects::RendererWorldMatrix"),
    InternalCall<&TestObjects_BuiltinFont>("KavraTest.TestObjects::BuiltinFont"),
    InternalCall<&TestObjects_LiveManagedRecords>("KavraTest.TestObjects::LiveManagedRecords"),
    InternalCall<&TestObjects_QueuedManagedRecordReleases>("KavraTest.TestObjects::QueuedManagedRecordReleases"),
    InternalCall<&TestLayout_Managed>("KavraTest.TestLayout::Managed"),
    InternalCall<&TestLayout_Native>("KavraTest.TestLayout::Native"),
    InternalCall<&TestGUI_QueueEvent>("KavraTest.TestGUI::QueueEvent"),
    InternalCall<&TestGUI_QueueMoveEvent>("KavraTest.TestGUI::QueueMoveEvent"),
    InternalCall<&TestGUI_ClearEvents>("KavraTest.TestGUI::ClearEvents"),
    InternalCall<&TestGUI_LiveWindowHandles>("KavraTest.TestGUI::LiveWindowHandles"),
    InternalCall<&TestGUI_RecordTextureDraws>("KavraTest.TestGUI::RecordTextureDraws"),
    InternalCall<&TestGUI_TextureDraws>("KavraTest.TestGUI::TextureDraws"),
    InternalCall<&TestGUI_ClipDepth>("KavraTest.TestGUI::ClipDepth"),
};
} // namespace

// Stands outside the unnamed namespace, because the host refers to the table from another source
// file to register and check it.
KAVRA_INTERNAL_CALL_TABLE(TestSupport, kCalls);

void SetTestHostController(KavraAppController* controller)
{
    // Only the pointer is stored. The host passes null before it terminates the player, so later
    // calls raise instead of reaching a stopped controller.
    g_Controller = controller;
}

void ResetTestSupport()
{
    // Capture stops before the buffers are cleared, so CaptureLine cannot add to them afterwards.
    // The listener's handle is freed here while the runtime is still up, which is why the host
    // calls this before it terminates the player.
    TestLog_End();
    TestLog_SetListener(nullptr);
    ClearCaptured();
}
