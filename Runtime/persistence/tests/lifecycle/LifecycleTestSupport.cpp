/*
 * Prepares one process for the asset life-cycle tests and implements the small classes they use.
 * SetUpLifecycleProcess registers the classes, sets up their records and the manager slots and
 * creates the persistent manager, once per process. Through the level loading hooks it lets engine
 * code read and write FakeRenderer's lightmap index without knowing that class. Console text
 * reaches a ConsoleCapture through one global pointer, and a global gtest environment destroys the
 * remaining objects after the last test.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/persistence/tests/lifecycle/LifecycleTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/persistence/LevelLoading.h"
#include "Runtime/persistence/ObjectAreaSerialization.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/player/loop/AssetLifecycleHooks.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/PlayerManagerClasses.h"
#include "Runtime/player/loop/PlayerStartup.h"

template<class TransferFunction>
void FakeTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void AssetHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Asset);
}

template<class TransferFunction>
void AssetLink::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Next);
}

template<class TransferFunction>
void FakeRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_LightmapIndex);
}

IMPLEMENT_OBJECT_SERIALIZE(FakeTexture)
IMPLEMENT_OBJECT_SERIALIZE(AssetHolder)
IMPLEMENT_OBJECT_SERIALIZE(AssetLink)
IMPLEMENT_OBJECT_SERIALIZE(FakeRenderer)

namespace
{
// Points at the text of the living ConsoleCapture, which owns it; null means that nothing is
// collected.
std::string* g_Capture = nullptr;
void CaptureConsole(int level, std::string_view text)
{
    if (g_Capture != nullptr && level == kConsoleOutputLevel)
        g_Capture->append(text);
}

// Returns false for other classes and leaves index untouched, so it can be asked about objects of
// different kinds.
bool GetRendererLightmapIndex(Object& object, int& index)
{
    if (object.GetClassID() != FakeRenderer::kClassID)
        return false;
    index = static_cast<FakeRenderer&>(object).m_LightmapIndex;
    return true;
}

// Casts without checking the class, so it may be given only objects that the getter accepted.
void SetRendererLightmapIndex(Object& object, int index)
{
    static_cast<FakeRenderer&>(object).m_LightmapIndex = index;
}
} // namespace

// Only one capture may live at a time: a second would take over the pointer, and its end would
// switch off the first as well.
ConsoleCapture::ConsoleCapture()
{
    g_Capture = &text;
    SetLogOutputHook(&CaptureConsole);
}

ConsoleCapture::~ConsoleCapture()
{
    // The hook goes first, so it is no longer installed when the pointer is cleared.
    SetLogOutputHook(nullptr);
    g_Capture = nullptr;
}

std::string LevelsFolder()
{
    return KAVRA_LEVELS_FIXTURE;
}

namespace
{
bool g_ProcessSetUp = false;

// Objects the tests leave loaded are destroyed at the end of the run, so the
// leak checker sees only real leaks.
class LifecycleEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // Without set-up no persistent manager was created, so there is nothing to take down.
        if (!g_ProcessSetUp)
            return;
        CleanupAllObjects();
        DeletePersistentManager();
    }
};
// The initialiser registers the environment before main runs. Gtest takes ownership of it and
// deletes it.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new LifecycleEnvironment);
} // namespace

void SetUpLifecycleProcess()
{
    if (g_ProcessSetUp)
        return;
    g_ProcessSetUp = true;
    // The thread that makes the first call becomes the main thread for the rest of the process.
    SetMainThreadID(CurrentThreadID());
    SetPlayModeActive(false);
    LinkObjectAreaSerialization();
    RegisterPlayerManagerClasses();
    RegisterScriptingClasses();
    RegisterBuildAndGraphicsSettingsClasses();
    InstallAssetLifecycleHooks();
    // The test classes hand in only a registration callback, and do so before InitAllClassRecords
    // sets up the records.
    RegisterClassCallbacks(
        FakeTexture::kClassID, [] { RegisterObjectClass<FakeTexture>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        AssetHolder::kClassID, [] { RegisterObjectClass<AssetHolder>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        AssetLink::kClassID, [] { RegisterObjectClass<AssetLink>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        FakeRenderer::kClassID, [] { RegisterObjectClass<FakeRenderer>(); }, nullptr, nullptr, nullptr);
    RegisterEngineClasses();
    InitAllClassRecords();
    InitManagerSlots();
    // Comes after the class records and manager slots, and reads from the same folder that is then
    // set as the data folder.
    CreatePersistentManager(LevelsFolder());
    SetDataFolder(LevelsFolder());

    LevelLoadingHooks& hooks = GetLevelLoadingHooks();
    hooks.getRendererLightmapIndex = &GetRendererLightmapIndex;
    hooks.setRendererLightmapIndex = &SetRendererLightmapIndex;
}
