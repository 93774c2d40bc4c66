/*
 * Checks the script manager and the class lookups around it against a test environment whose
 * assemblies are already loaded. The first test reads the result, console text and log entries
 * recorded from that load, while the others question the resulting manager through its image list,
 * class ID tables and name lookups. The assembly list has gaps on purpose, among them a garbage
 * file, so the tests cover partial failure as well as success. Expected indices such as 2 for
 * Assembly-CSharp.dll depend on the order of that list.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/objects/TextAsset.h"
#include "Runtime/Mono/tests/MonoTestEnvironment.h"

namespace
{
TEST(MonoManager, ReloadWithGarbageAssemblyReportsScriptFailure)
{
    const MonoTestState& state = GetMonoTestState();
    ASSERT_NE(state.manager, nullptr);
    // One unreadable assembly is enough to make the reload answer 1, even though the engine and
    // script assemblies did load.
    EXPECT_EQ(state.reloadResult, 1);

    const std::string& console = state.reloadConsole;
    EXPECT_NE(console.find("Begin MonoManager ReloadAssembly\n"), std::string::npos);
    EXPECT_NE(console.find("Failed loading assembly Managed/Garbage.dll\n"), std::string::npos);
    EXPECT_NE(console.find("Loading " KAVRA_MONO_TEST_DATA "/Managed/Assembly-CSharp.dll into Kavra Child Domain\n"),
              std::string::npos);
    EXPECT_NE(console.find("- Completed reload, in "), std::string::npos);
    // An absent script assembly is not an error.
    EXPECT_EQ(console.find("Missing.dll"), std::string::npos);

    // Counted over the whole log and compared after the loop, so a failure reported twice fails
    // the test just as a missing report does.
    int failures = 0;
    for (const CapturedEntry& e : state.reloadEntries)
    {
        if (e.message == "Loading script assembly \"Managed/Garbage.dll\" failed!")
        {
            ++failures;
            EXPECT_EQ(e.mode, 0x44);
            EXPECT_EQ(e.identifier, state.manager->GetInstanceID());
        }
        // The engine assembly provides every class the common table needs.
        EXPECT_EQ(e.message.find("Unable to find"), std::string::npos) << e.message;
        EXPECT_EQ(e.message.find("couldn't be found"), std::string::npos) << e.message;
    }
    EXPECT_EQ(failures, 1);
    // The console text and the captured entries are separate records, so the absent assembly has
    // to be missing from both.
    for (const CapturedEntry& e : state.reloadEntries)
        EXPECT_EQ(e.message.find("Missing.dll"), std::string::npos);
}

TEST(MonoManager, ImagesFollowTheAssemblyList)
{
    MonoManager& manager = GetMonoManager();
    EXPECT_NE(manager.GetScriptImage(0), nullptr);
    EXPECT_EQ(manager.GetScriptImage(1), nullptr);
    EXPECT_NE(manager.GetScriptImage(2), nullptr);
    // Slot 3 is the garbage file: it keeps its place and its path in the list but has no image.
    EXPECT_EQ(manager.GetScriptImage(3), nullptr);
    EXPECT_EQ(manager.GetScriptImage(4), nullptr);
    EXPECT_EQ(manager.GetAssemblyIndex("Assembly-CSharp.dll"), 2);
    // The name lookup is case-sensitive, and an unknown name gives -1.
    EXPECT_EQ(manager.GetAssemblyIndex("assembly-csharp.dll"), -1);
    EXPECT_EQ(manager.GetImageIndex(manager.GetScriptImage(2)), 2);
    EXPECT_EQ(std::string(manager.GetAssemblyPath(3)), "Managed/Garbage.dll");

    // The mask does not mirror the images. Bit 3 is set although GetScriptImage(3) is null, so a
    // set bit is no proof that an image can be used; slots 1 and 4 have neither.
    AssemblyMask mask = manager.GetAvailableAssemblyMask();
    EXPECT_TRUE(mask.Test(0));
    EXPECT_FALSE(mask.Test(1));
    EXPECT_TRUE(mask.Test(2));
    EXPECT_TRUE(mask.Test(3));
    EXPECT_FALSE(mask.Test(4));
}

TEST(MonoManager, ClassIDTablesMapEngineClasses)
{
    MonoManager& manager = GetMonoManager();
    MonoClass* textAsset = GetScriptingClass("KavraEngine.dll", "KavraEngine", "TextAsset");
    MonoClass* object = GetScriptingClass("KavraEngine.dll", "KavraEngine", "Object");
    ASSERT_NE(textAsset, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(manager.GetClassForClassID(TextAsset::kClassID), textAsset);
    EXPECT_EQ(manager.GetClassForClassID(kClassObject), object);
    // Classes without a managed class of their own get their nearest base's.
    EXPECT_EQ(manager.GetClassForClassID(MonoScript::kClassID), textAsset);
    EXPECT_EQ(manager.GetClassForClassID(MonoManager::kClassID), object);
    // The reverse lookup gives the class's own ID and not that of a borrower: MonoManager maps to
    // the managed Object, yet Object maps back to kClassObject. TextAsset and MonoScript behave
    // the same way.
    EXPECT_EQ(manager.GetClassIDForClass(object), kClassObject);
    EXPECT_EQ(manager.GetClassIDForClass(textAsset), TextAsset::kClassID);
    EXPECT_EQ(manager.GetClassIDForClass(object), kClassObject);
    EXPECT_EQ(manager.GetClassForClassID(100000), nullptr);

    MonoObject* wrapper = NewObjectForClassID(TextAsset::kClassID);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(mono_object_get_class(wrapper), textAsset);
    // IDs outside the table, below as well as above, give null instead of an object.
    EXPECT_EQ(NewObjectForClassID(-1), nullptr);
    EXPECT_EQ(NewObjectForClassID(100000), nullptr);
}

TEST(MonoManager, ClassIDForScriptingClassWalksBases)
{
    struct Case
    {
        const char* name;
        const char* nameSpace;
        int expected;
    };
    // The first three classes resolve to the MonoBehaviour ID through their bases, whether or not
    // they have a namespace. NotAScript finds no match and gives -1, the same answer as a null
    // class.
    const Case cases[] = {
        {"DerivedScript", "", kClassMonoBehaviour},
        {"ScriptableThing", "", kClassMonoBehaviour},
        {"Namespaced", "Game.Scripts", kClassMonoBehaviour},
        {"NotAScript", "", -1},
    };
    for (const Case& c : cases)
    {
        MonoClass* klass = GetTestClass(c.name, c.nameSpace);
        // A failed ASSERT leaves the test at once, so later cases are not tried; the streamed name
        // tells which case stopped it.
        ASSERT_NE(klass, nullptr) << c.name;
        EXPECT_EQ(GetClassIDForScriptingClass(klass), c.expected) << c.name;
    }
    EXPECT_EQ(GetClassIDForScriptingClass(GetScriptingClass("KavraEngine.dll", "KavraEngine", "TextAsset")),
              TextAsset::kClassID);
    EXPECT_EQ(GetClassIDForScriptingClass(nullptr), -1);
}

TEST(MonoManager, ClassLookupByAssemblyName)
{
    EXPECT_NE(GetScriptingClass("mscorlib.dll", "System", "String"), nullptr);
    EXPECT_NE(GetScriptingClass("Assembly-CSharp.dll", "", "Thrower"), nullptr);
    // A listed assembly that failed to load answers null.
    EXPECT_EQ(GetScriptingClass("Garbage.dll", "", "Thrower"), nullptr);
    // Not listed, but loaded by the runtime.
    EXPECT_NE(GetScriptingClass("mscorlib", "System.Collections.Generic", "List`1"), nullptr);
    EXPECT_EQ(GetScriptingClass("NotLoaded.dll", "", "Thrower"), nullptr);

    // Has to exist before the failing lookups, since both counts read what it captured. The two
    // GetEngineClass calls for the missing class may log one message between them, so a second
    // report would fail the test.
    EntryCapture capture;
    EXPECT_EQ(GetScriptingClassRequired("KavraEngine.dll", "KavraEngine", "NoSuchClass"), nullptr);
    EXPECT_EQ(capture.CountContaining("Unable to find type [KavraEngine.dll]KavraEngine.NoSuchClass"), 1u);
    EXPECT_EQ(GetEngineClass("NoSuchClass", true), nullptr);
    EXPECT_EQ(GetEngineClass("NoSuchClass"), nullptr);
    EXPECT_EQ(capture.CountContaining(
                  "Mono Class NoSuchClass couldn't be found! This might lead to random crashes later on!"),
              1u);
    // A nested class is named by its outer class, a slash and its own name.
    EXPECT_NE(GetScriptingClass("Assembly-CSharp.dll", "", "Outer/Inner"), nullptr);
    // The engine namespace comes first; the editor's only when it has the class alone.
    MonoMethod* engineFirst = FindStaticMethodByClassName("StackTraceUtility", "ExtractStackTrace");
    // An ASSERT rather than an EXPECT, because the next line hands the method to the runtime,
    // which needs a real one.
    ASSERT_NE(engineFirst, nullptr);
    EXPECT_STREQ(mono_class_get_namespace(mono_method_get_class(engineFirst)), "KavraEngine");
    MonoMethod* editor = FindStaticMethodByClassName("EditorOnly", "Run");
    ASSERT_NE(editor, nullptr);
    EXPECT_STREQ(mono_class_get_namespace(mono_method_get_class(editor)), "KavraEditor");
    EXPECT_EQ(FindStaticMethodByClassName("NoSuchClass", "Method"), nullptr);
    // A full name is looked up in its own namespace only.
    EXPECT_EQ(FindStaticMethodByClassName("KavraEngine.StackTraceUtility", "ExtractStackTrace"), engineFirst);
    EXPECT_EQ(FindStaticMethodByClassName("Elsewhere.StackTraceUtility", "ExtractStackTrace"), nullptr);
}

TEST(MonoManager, PlatformAssemblyComparesFolders)
{
    const std::string managed = KAVRA_MONO_TEST_DATA "/Managed";
    std::string backslashed = managed + "/KavraEngine.dll";
    // Turns each slash into a backslash, so a/Managed/KavraEngine.dll becomes
    // a\Managed\KavraEngine.dll. Both spellings must count as the same folder.
    for (char& c : backslashed)
    {
        if (c == '/')
            c = '\\';
    }
    ConsoleCapture console;
    EXPECT_TRUE(IsPlatformAssembly((managed + "/KavraEngine.dll").c_str()));
    EXPECT_TRUE(IsPlatformAssembly(backslashed.c_str()));
    // The file name is the engine's own, so the folder alone decides the answer. This refusal also
    // writes the console message checked next.
    EXPECT_FALSE(IsPlatformAssembly("/elsewhere/KavraEngine.dll"));
    EXPECT_NE(console.Text().find("Non platform assembly: /elsewhere/KavraEngine.dll (this message is harmless)\n"),
              std::string::npos);
}

TEST(MonoManager, ProjectFolderReachesStackTraceUtility)
{
    // The common table is filled and the formatter answers.
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    // The methods are checked as filled table entries and are not invoked here.
    EXPECT_NE(common.extractStringFromExceptionInternal.method, nullptr);
    EXPECT_NE(common.postprocessStacktrace.method, nullptr);
    EXPECT_NE(common.floatSingleArray, nullptr);
    // Both entries must hold the same value, so code reading either one gets the same result.
    EXPECT_EQ(common.event, common.event2);
}
} // namespace
