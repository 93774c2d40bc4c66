// Starts the scripting runtime the way the player does: from a data folder
// whose "mainData" holds the MonoManager, read back from the file.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/persistence/ObjectDataFile.h"
#include "Runtime/persistence/SerializedFileWriter.h"

namespace
{
// Guards s_Console; the hook and the test body both take it before touching the string.
std::mutex s_Mutex;
std::string s_Console;

void ConsoleHook(int, std::string_view text)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // A string_view need not end in a null character, so the length is passed along.
    s_Console.append(text.data(), text.size());
}

TEST(PlayerHost, StartsFromADataFolderWithAMonoManager)
{
    const std::string data = KAVRA_MONO_TEST_DATA;
    const std::string managed = data + "/Managed";
    const std::string mainData = data + "/mainData";

    RegisterScriptingClasses();
    // Object may already have a class record, so it is registered only when the lookup finds none.
    if (FindClassRecord(kClassObject) == nullptr)
        RegisterObjectClass<Object>();
    InitAllClassRecords();
    InitManagerSlots();

    // The data the builder would write: slot 5's manager at local ID 6.
    {
        MonoManager* written = NewObjectFromCode<MonoManager>();
        // The empty name and NotShipped.dll keep their places in the list: the manager read back
        // must report 4 names, and the log must still be empty after the reload.
        written->SetAssemblyNames({"KavraEngine.dll", "", "Assembly-CSharp.dll", "NotShipped.dll"});
        WriterReferenceTable references;
        references.Assign(written->GetInstanceID(), "mainData", kMonoManager + 1);
        ASSERT_TRUE(WriteSerializedFile(mainData, "mainData", {{kMonoManager + 1, written}}, references));
        // Each DestroyObjectNow call in this test runs with the instance ID map locked.
        LockInstanceIDMap();
        DestroyObjectNow(written);
        UnlockInstanceIDMap();
        // The slot must be empty again, otherwise the manager found later might not be the one
        // from the file.
        ASSERT_EQ(GetManagerByIndexOrNull(kMonoManager), nullptr);
    }

    // The hook goes in before InitializeMono because the Mono path lines checked below are printed
    // during start-up.
    SetLogOutputHook(ConsoleHook);
    LogCapture log;
    ASSERT_TRUE(InitializeMono({managed}, managed));
    SetDataFolder(data);

    // A manager made from code (no assembly names) loads nothing, quietly.
    {
        MonoManager* fromCode = NewObjectFromCode<MonoManager>();
        EXPECT_EQ(fromCode->ReloadAssemblies(), 0);
        EXPECT_EQ(fromCode->GetClassForClassID(kClassObject), nullptr);
        EXPECT_EQ(NewObjectForClassID(kClassObject), nullptr);
        EXPECT_EQ(log.Count(), 0u);
        LockInstanceIDMap();
        DestroyObjectNow(fromCode);
        UnlockInstanceIDMap();
    }
    std::string startUp;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        // Swapping takes the start-up text and leaves s_Console empty, so the later console checks
        // see only what the file's manager causes.
        startUp.swap(s_Console);
    }
    EXPECT_NE(startUp.find("Mono path[0] = '" + managed + "'\n"), std::string::npos) << startUp;
    EXPECT_NE(startUp.find("Mono config path = '" + managed + "'\n"), std::string::npos);

    ObjectDataFile file;
    ASSERT_TRUE(file.InitFromFile(mainData, ResourceImageSet(), 7168, 2, 0));
    ReaderReferenceTable readerRefs;
    // The file name given here and the one passed to GetInstanceID have to match, and the local ID
    // is the one used when writing.
    readerRefs.BeginFile("mainData", {});
    file.SetReferenceResolver(&readerRefs);
    Object* object = nullptr;
    file.ReadObject(kMonoManager + 1, readerRefs.GetInstanceID("mainData", kMonoManager + 1), kCreateObjectDefault,
                    true, nullptr, object);
    ASSERT_NE(object, nullptr);
    MonoManager* manager = GetMonoManagerPtr();
    // Reading the object must also have put it into the manager slot, since GetMonoManagerPtr has
    // to return the same pointer.
    ASSERT_EQ(manager, object);
    EXPECT_EQ(manager->GetAssemblyNames().size(), 4u);
    // The names are already read at this point. Loading output from the read or from this step
    // lands in s_Console, and the hook is removed before the text is copied.
    object->FinishLoad(kFinishLoadFromFile);
    SetLogOutputHook(nullptr);

    std::string console;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        console = s_Console;
    }
    EXPECT_NE(console.find("Loading " + managed + "/Assembly-CSharp.dll into Kavra Child Domain\n"), std::string::npos)
        << console;
    EXPECT_NE(console.find("- Completed reload, in "), std::string::npos) << console;
    EXPECT_NE(manager->GetScriptImage(kEngineAssembly), nullptr);
    EXPECT_NE(manager->GetScriptImage(kScriptAssemblies), nullptr);
    EXPECT_NE(GetScriptingClass("Assembly-CSharp.dll", "", "Thrower"), nullptr);
    EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Entries()[0].message : "");

    // The manager is destroyed while the runtime still exists; CleanupMono comes last.
    LockInstanceIDMap();
    DestroyObjectNow(manager);
    UnlockInstanceIDMap();
    CleanupMono();
}
} // namespace
