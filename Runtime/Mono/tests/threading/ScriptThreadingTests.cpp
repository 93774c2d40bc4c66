// Scripts that load while the loading thread reads (also run under
// ThreadSanitizer, which reports a lock-order inversion even when the
// interleaving that deadlocks does not happen).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/objects/TextAsset.h"
#include "Runtime/Mono/tests/components/ScriptComponentFixture.h"
#include "Runtime/persistence/AssetBundle.h"
#include "Runtime/persistence/AssetBundleCreation.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/WebStreamWriter.h"

namespace
{
constexpr int kRounds = 12;
// With its own asset, each background load covers 41 preload entries, which gives the loading
// thread work that can overlap the destroy.
constexpr int kFillersPerAsset = 40;

// Name("d", 3) gives "d3" and Name("f", 3, 7) gives "f3_7"; a negative index leaves the suffix
// out.
std::string Name(const char* prefix, int round, int index = -1)
{
    std::string name = prefix + std::to_string(round);
    return index < 0 ? name : name + "_" + std::to_string(index);
}

// Per round: "d<k>", which a script loads while it is destroyed, and "a<k>",
// loaded in the background together with its fillers.
DynamicArray<UInt8> BuildBundle()
{
    AssetBundle* bundle = NewObjectFromCode<AssetBundle>();
    // The bundle comes first so that position i in this list matches local ID i + 1, with the
    // bundle at 1.
    std::vector<Object*> objects{bundle};
    WriterReferenceTable table;
    table.Assign(bundle->GetInstanceID(), "CAB-threads", 1);
    auto addText = [&](const std::string& name) {
        TextAsset* text = NewObjectFromCode<TextAsset>();
        text->SetName(name.c_str());
        text->SetScriptRaw(name.c_str());
        objects.push_back(text);
        // The text is already in the list here, so the size is its ID: the first text makes the
        // size 2 and gets ID 2. The write list below counts the same way, and the two must agree.
        table.Assign(text->GetInstanceID(), "CAB-threads", static_cast<SInt32>(objects.size()));
        return text;
    };
    for (int round = 0; round < kRounds; ++round)
    {
        TextAsset* direct = addText(Name("d", round));
        AssetInfo info;
        // Taken before the entry is pushed, so it points at the first one. Round 0 puts d0 at
        // index 0 with size 1 and a0 at index 1 with size 41; round 1 starts at index 42.
        info.preloadIndex = static_cast<SInt32>(bundle->m_PreloadTable.size());
        info.preloadSize = 1;
        info.asset = PPtr<Object>(direct);
        bundle->m_PreloadTable.push_back(PPtr<Object>(direct));
        bundle->m_Container.insert({Name("d", round), info});

        TextAsset* background = addText(Name("a", round));
        info.preloadIndex = static_cast<SInt32>(bundle->m_PreloadTable.size());
        info.preloadSize = kFillersPerAsset + 1;
        info.asset = PPtr<Object>(background);
        bundle->m_PreloadTable.push_back(PPtr<Object>(background));
        for (int i = 0; i < kFillersPerAsset; ++i)
            bundle->m_PreloadTable.push_back(PPtr<Object>(addText(Name("f", round, i))));
        bundle->m_Container.insert({Name("a", round), info});
    }
    DynamicArray<SerializedObjectToWrite> toWrite;
    for (size_t i = 0; i < objects.size(); ++i)
        toWrite.push_back({static_cast<SInt32>(i + 1), objects[i]});
    DynamicArray<UInt8> file;
    EXPECT_TRUE(BuildSerializedFile(toWrite, table, "CAB-threads", file));
    // The serialized bytes no longer need the source objects, so the bundle and its texts are
    // destroyed before the test opens the built data.
    for (Object* object : objects)
        DestroySingleObject(object);
    return WriteKavraWebStream({{"CAB-threads", file}}, false);
}

MonoObject* ManagedText(const std::string& text)
{
    return reinterpret_cast<MonoObject*>(NewManagedString(text.c_str()));
}

// A null result counts as false, so polling on LoadDone simply goes on.
bool IsTrue(MonoObject* boxed)
{
    return boxed != nullptr && *static_cast<bool*>(mono_object_unbox(boxed));
}

// The alias reuses the fixture under a test suite name of its own.
typedef AssetBundleScriptTest ScriptThreadingTest;
} // namespace

// The destroy path used to run OnDestroy under the object lock; a script
// loading there took the persistent manager's lock after it, while the
// loading thread takes them the other way round.
TEST_F(ScriptThreadingTest, OnDestroyLoadsWhileTheLoadingThreadReads)
{
    CallStatic("LoadOnDestroy", "Open", ManagedBytes(BuildBundle()));
    for (int round = 0; round < kRounds; ++round)
    {
        Kavra::GameObject* go = NewGameObject("Loader");
        ASSERT_NE(nullptr, AddScript(*go, "LoadOnDestroy"));
        // The target has to be set before the destroy, because OnDestroy loads it. The background
        // load of "a<k>" starts just before as well, so both loads can be in progress together.
        CallStatic("LoadOnDestroy", "Target", ManagedText(Name("d", round)));
        EXPECT_FALSE(IsTrue(CallStatic("LoadOnDestroy", "StartLoad", ManagedText(Name("a", round)))));
        // Drops earlier entries so that the exact comparison below sees only what the destroy
        // recorded, such as "OnDestroy d3".
        ClearEntries();
        EXPECT_TRUE(DestroyObjectImmediate(go));
        EXPECT_EQ(std::vector<std::string>{"OnDestroy " + Name("d", round)}, Entries());
        // Pumps the preload manager from this thread until the script reports completion. The
        // limit of 5000 passes with 200 microseconds of sleep each, about one second in total,
        // turns a stalled load into a failed assertion instead of an endless loop.
        for (int i = 0; i < 5000 && !IsTrue(CallStatic("LoadOnDestroy", "LoadDone", nullptr)); ++i)
        {
            GetPreloadManager().UpdatePreloading();
            usleep(200);
        }
        ASSERT_TRUE(IsTrue(CallStatic("LoadOnDestroy", "LoadDone", nullptr))) << "round " << round;
    }
    // Close returns the name of the last background asset, "a11" for 12 rounds counted from 0.
    EXPECT_EQ(
        Name("a", kRounds - 1),
        ScriptingStringToCpp(reinterpret_cast<MonoString*>(CallStatic("LoadOnDestroy", "Close", nullptr))).c_str());
}
