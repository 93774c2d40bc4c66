// The persistent manager: paths, instance IDs, reading on demand and across
// files, streams, and the pending list of objects read on the loading thread
// (here driven from one thread; tests/threaded runs two).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/persistence/ObjectDataFile.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/objects/PostLoadQueue.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/tests/ManagerTestObjects.h"
#include "Runtime/persistence/tests/TestFiles.h"

namespace
{

// Holds console-level log text. The ConsoleCapture constructor empties it and the destructor
// leaves it alone, so a test compares it with the whole text logged since its capture began.
std::string g_Console;
// Drops text of other levels, so a warning logged during a captured call cannot upset the exact
// string comparisons.
void CaptureConsole(int level, std::string_view text)
{
    if (level == kConsoleOutputLevel)
        g_Console.append(text);
}

// Hooks the log for the length of a scope. Captures must not be nested: they share g_Console,
// which the inner constructor would clear, and the inner destructor would unhook the outer
// capture.
struct ConsoleCapture
{
    ConsoleCapture()
    {
        g_Console.clear();
        SetLogOutputHook(&CaptureConsole);
    }
    ~ConsoleCapture() { SetLogOutputHook(nullptr); }
};

// Mapped instance IDs of the manager, ascending (the map is private: probed
// through the public lookup over the range handed out so far).
DynamicArray<int> MappedIDs(PersistentManager& pm)
{
    DynamicArray<int> ids;
    // Mapped IDs are even and 0 means null, so probing starts at 2 in steps of 2. The bound is
    // inclusive because the highest ID may itself be mapped. Gaps, such as those left by
    // SetMinimumInstanceIDs, are probed and skipped.
    for (int id = 2; id <= pm.GetHighestInstanceID(); id += 2)
    {
        StoredObjectKey key;
        if (pm.InstanceIDToStoredObjectKey(id, key))
            ids.push_back(id);
    }
    return ids;
}

// Three nodes in one file: 1 -> 2 (strong), 2 -> 3 (weak), 3 alone.
class NodeFileTest : public ::testing::Test
{
protected:
    // Writes the file from temporary objects and then destroys them, so a test starts with the
    // nodes on disk only and whatever it finds in memory was read through the manager.
    void SetUp() override
    {
        // Ties each temporary object's instance ID to a file name and local identifier. The writer
        // needs this to store a pointer as a reference into the file, so all three nodes are
        // assigned before writing.
        WriterReferenceTable table;
        TestNode* a = NewTestObject<TestNode>();
        TestNode* b = NewTestObject<TestNode>();
        TestNode* c = NewTestObject<TestNode>();
        a->m_Value = 10;
        b->m_Value = 20;
        c->m_Value = 30;
        a->m_Strong = PPtr<Object>(b);
        b->m_Weak = PPtr<Object>(c);
        table.Assign(a->GetInstanceID(), "nodes", 1);
        table.Assign(b->GetInstanceID(), "nodes", 2);
        table.Assign(c->GetInstanceID(), "nodes", 3);
        m_Path = WriteNodeFile(m_Folder.Path(), "nodes", {{1, a}, {2, b}, {3, c}}, table);
        DestroySingleObject(a);
        DestroySingleObject(b);
        DestroySingleObject(c);
        pm().SetPathRemap("nodes", m_Path);
    }

    PersistentManager& pm() { return GetPersistentManager(); }
    // Not a pure lookup: the first call for an identifier hands out a new ID, so the order of
    // calls decides the numbers. An identifier the file lacks, such as 99, gets an ID as well.
    int IDOf(int local) { return pm().GetInstanceIDFromPathAndFileID("nodes", local); }

    // Members are destroyed in reverse order, so the scope is set up before the temporary folder
    // and outlives it.
    ManagerTestScope m_Scope;
    TempFolder m_Folder;
    std::string m_Path;
};

} // namespace

TEST(PersistentManagerPaths, IndicesIgnoreCaseAndKeepTheFirstSpelling)
{
    ManagerTestScope scope;
    PersistentManager& pm = GetPersistentManager();
    // Path and index calls are made with the manager's lock held by the caller, here for the whole
    // test. The ID lookups in the other tests are called without it.
    PersistentManagerAutoLock lock(pm);
    // With 0 as the second argument the call only looks up: an unknown path gives -1 and is not
    // registered, as the count of 0 shows.
    EXPECT_EQ(pm.FileIndexFromPath("Assets/Level.assets", 0), -1);
    EXPECT_EQ(pm.GetFileCount(), 0u);
    const int index = pm.FileIndexFromPath("Assets/Level.assets", 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(pm.GetFileCount(), 1u);
    EXPECT_EQ(pm.FileIndexFromPath("assets/LEVEL.assets", 0), index);
    EXPECT_EQ(pm.FileIndexFromPath("assets/level.ASSETS", 1), index);
    EXPECT_EQ(pm.PathFromFileIndex(index), "Assets/Level.assets");
    EXPECT_EQ(pm.FileIndexFromPath("other", 2), -1); // only 1 creates
    EXPECT_EQ(pm.FileIndexFromPath("other", 1), 1);
    EXPECT_EQ(pm.GetFileCount(), 2u);
    // A registered path whose file does not exist has no reader.
    EXPECT_EQ(pm.GetSerializedFileByIndex(1), nullptr);
    // Both a registered path without a file and a path never registered answer -1, so a caller
    // cannot tell the two apart by this call.
    EXPECT_EQ(pm.GetClassIDFromPathAndFileID("other", 1), -1);
    EXPECT_EQ(pm.GetClassIDFromPathAndFileID("never registered", 1), -1);
}

TEST(PersistentManagerPaths, RemapAndBuiltinNames)
{
    ManagerTestScope scope;
    PersistentManager& pm = GetPersistentManager();
    pm.SetPathRemap("Data/Level0", "/real/level0");
    EXPECT_EQ(pm.RemapPath("data/LEVEL0"), "/real/level0");
    // The remap key ignores case, so this replaces the first entry instead of adding a second one
    // beside it.
    pm.SetPathRemap("data/level0", "/other");
    EXPECT_EQ(pm.RemapPath("Data/Level0"), "/other");
    pm.SetPathRemap("DATA/LEVEL0", "");
    EXPECT_EQ(pm.RemapPath("/abs/level0"), "/abs/level0");
    EXPECT_TRUE(PersistentManager::IsBuiltinResourcesPath("Library/Kavra Default Resources"));
    EXPECT_TRUE(PersistentManager::IsBuiltinResourcesPath("library/kavra_web_old"));
    EXPECT_TRUE(PersistentManager::IsBuiltinResourcesPath("LIBRARY/KAVRA EDITOR RESOURCES"));
    // The whole name has to match, not just its beginning: one extra character at the end is
    // enough to fail.
    EXPECT_FALSE(PersistentManager::IsBuiltinResourcesPath("library/kavra default resources2"));
}

TEST(PersistentManagerIDs, EvenInOrderOfFirstSightThenAboveTheMinimum)
{
    ManagerTestScope scope;
    PersistentManager& pm = GetPersistentManager();
    // The key is the pair of path and identifier. ("a", 7) gets 2, ("b", 1) gets 4, ("A", 7) finds
    // 2 again because case is ignored, and ("a", 8) gets 6.
    EXPECT_EQ(pm.GetInstanceIDFromPathAndFileID("a", 7), 2);
    EXPECT_EQ(pm.GetInstanceIDFromPathAndFileID("b", 1), 4);
    EXPECT_EQ(pm.GetInstanceIDFromPathAndFileID("A", 7), 2);
    EXPECT_EQ(pm.GetInstanceIDFromPathAndFileID("a", 8), 6);
    // Lifts the counter from 6 to 10000, so the next new key gets 10002. Keys already mapped keep
    // their low IDs.
    pm.SetMinimumInstanceIDs();
    EXPECT_EQ(pm.GetInstanceIDFromPathAndFileID("a", 9), 10002);
    EXPECT_EQ(pm.GetInstanceIDFromPathAndFileID("b", 1), 4);
    // Runtime objects take negative IDs, which keeps them apart from the positive mapped ones. The
    // minimum holds on this side too.
    EXPECT_LE(AllocateRuntimeInstanceID(), -10002);
    StoredObjectKey key;
    ASSERT_TRUE(pm.InstanceIDToStoredObjectKey(10002, key));
    EXPECT_EQ(key.localIdentifier, 9);
    // 8 was passed over when the counter jumped. The failed lookup also resets the key, so the
    // result of the previous lookup does not linger in it.
    EXPECT_FALSE(pm.InstanceIDToStoredObjectKey(8, key));
    EXPECT_EQ(key.serializedFileIndex, -1);

    // Forgetting a file's IDs leaves other files alone; the file's next
    // sight is a new ID.
    EXPECT_FALSE(pm.ForgetFileInstanceIDs("unknown"));
    // Drops 2, 6 and 10002, the three IDs of "a", and leaves 4, which belongs to "b".
    EXPECT_TRUE(pm.ForgetFileInstanceIDs("a"));
    EXPECT_FALSE(pm.InstanceIDToStoredObjectKey(2, key));
    EXPECT_TRUE(pm.InstanceIDToStoredObjectKey(4, key));
    // The counter does not go back when IDs are forgotten. The same key therefore gets 10004 and
    // not its old 2, and a stale 2 held elsewhere cannot come to mean another object.
    EXPECT_EQ(pm.GetInstanceIDFromPathAndFileID("a", 7), 10004);
}

TEST(PersistentManagerIDs, ReservedRangesAndMappedIDsStayPositiveAndApart)
{
    InstanceIDTable table;
    LogCapture log;
    // A range that would pass the largest positive ID is not reserved.
    EXPECT_EQ(table.ReserveRange(3, 0x7FFFFFFF), 0);
    // The refused request left the counter at 0, which is why the next reservation can start at 2.
    EXPECT_EQ(table.GetHighestInstanceID(), 0);
    ASSERT_EQ(table.ReserveRange(3, 10), 2); // 2 .. 22
    // Inside the range an ID is computed as first + 2 * identifier: 2 + 2 * 10 = 22.
    EXPECT_EQ(table.StoredObjectKeyToInstanceID(StoredObjectKey{3, 10}), 22);
    // Outside the range the file's identifiers are mapped, above it.
    const SInt32 negative = table.StoredObjectKeyToInstanceID(StoredObjectKey{3, -1});
    const SInt32 beyond = table.StoredObjectKeyToInstanceID(StoredObjectKey{3, 11});
    EXPECT_EQ(negative, 24);
    EXPECT_EQ(beyond, 26);
    StoredObjectKey key;
    ASSERT_TRUE(table.InstanceIDToStoredObjectKey(negative, key));
    EXPECT_EQ(key.localIdentifier, -1);
    table.EndReservedRange();

    // When the IDs run out, new keys read as null instead of wrapping.
    table.RaiseHighestInstanceID(0x7FFFFFFE);
    // 0x7FFFFFFE is the largest even positive 32-bit value. Another step of 2 would wrap into the
    // negative IDs used for runtime objects, so the new key gets 0 instead.
    EXPECT_EQ(table.StoredObjectKeyToInstanceID(StoredObjectKey{4, 1}), 0);
    EXPECT_TRUE(log.Contains("No instance IDs are left"));
    EXPECT_EQ(table.ReserveRange(4, 0), 0);
    // A key mapped earlier needs no new ID, so it still resolves after the IDs have run out and
    // after its file's reserved range has ended.
    EXPECT_EQ(table.StoredObjectKeyToInstanceID(StoredObjectKey{3, -1}), negative);
}

TEST(PersistentManagerFiles, ChainedReadAcrossThreeFilesAndRereadAfterUnloading)
{
#ifndef KAVRA_MANAGER_FIXTURE
    GTEST_SKIP() << "built without kavra-build-data";
#else
    ManagerTestScope scope;
    PersistentManager& pm = GetPersistentManager();
    for (const char* name : {"level0", "level1", "sharedassets0.assets"})
        pm.SetPathRemap(name, std::string(KAVRA_MANAGER_FIXTURE) + "/" + name);

    const int rootID = pm.GetInstanceIDFromPathAndFileID("level0", 2);
    EXPECT_EQ(rootID, 2);
    // Nothing has been read yet. Dereferencing the ID opens the file and reads the object; mapping
    // the ID alone did neither.
    Transform* root = dynamic_cast<Transform*>(DereferenceInstanceID(rootID));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsPersistent());
    EXPECT_EQ(root->GetLocalPosition().y, 2.0f);
    ASSERT_EQ(root->GetChildrenCount(), 1);

    // Each reference into the next file is read on first use.
    Transform& middle = root->GetChild(0);
    EXPECT_EQ(middle.GetParent(), root);
    ASSERT_EQ(middle.GetChildrenCount(), 1);
    Transform& leaf = middle.GetChild(0);
    EXPECT_EQ(leaf.GetParent(), &middle);
    EXPECT_EQ(leaf.GetLocalScale().x, 2.0f);
    ASSERT_NE(leaf.GetGameObjectPtr(), nullptr);
    EXPECT_STREQ(leaf.GetGameObjectPtr()->GetName(), "Leaf");
    StoredObjectKey key;
    // Goes back from the live object to its place on disk: the key's file index and identifier
    // name the third file of the chain.
    ASSERT_TRUE(pm.InstanceIDToStoredObjectKey(leaf.GetInstanceID(), key));
    EXPECT_EQ(key.localIdentifier, 22);
    {
        PersistentManagerAutoLock lock(pm);
        EXPECT_EQ(pm.PathFromFileIndex(key.serializedFileIndex), "sharedassets0.assets");
    }

    // Every ID handed out is even, in order of first sight, with no gaps.
    const DynamicArray<int> ids = MappedIDs(pm);
    ASSERT_EQ(ids.size(), 6u);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], 2 * static_cast<int>(i + 1));
    pm.SetMinimumInstanceIDs();
    // Maps an identifier without reading the object. This is the seventh mapping that the last
    // check of the test counts.
    EXPECT_EQ(pm.GetInstanceIDFromPathAndFileID("level1", 500), 10002);

    {
        ConsoleCapture console;
        pm.UnloadUnusedSerializedFiles();
        EXPECT_EQ(g_Console,
                  "Unloading 3 Unused Serialized files (Serialized files now loaded: 0 / Dirty serialized files: 0)\n");
    }
    EXPECT_FALSE(pm.IsSerializedFileOpen("level0"));

    // Objects in memory are untouched; one destroyed comes back under its ID.
    const int leafID = leaf.GetInstanceID();
    // The reference leaf dangles from here on, so only the copied ID may be used. Batch
    // destruction keeps the mapping, and that lets the object be read again. DestroySingleObject
    // drops it, as MakeObjectUnpersistentModes shows.
    DestroyObjectBatch(&leafID, 1);
    EXPECT_EQ(FindObjectByInstanceID(leafID), nullptr);
    Transform* again = dynamic_cast<Transform*>(DereferenceInstanceID(leafID));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInstanceID(), leafID);
    EXPECT_EQ(again->GetLocalScale().x, 2.0f);
    // All three files were closed above, so rereading the leaf had to open its file again.
    EXPECT_TRUE(pm.IsSerializedFileOpen("sharedassets0.assets"));
    EXPECT_EQ(MappedIDs(pm).size(), 7u);
#endif
}

TEST_F(NodeFileTest, ReadObjectFinishesWithModeOneAndResolvesReferences)
{
    TestNode* a = dynamic_cast<TestNode*>(LoadPersistentObject(IDOf(1)));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_Value, 10);
    // finishModes records the mode of each finishing call. An object read directly on request
    // finishes with 1, one integrated from the pending list with 3.
    EXPECT_EQ(a->finishModes, std::vector<int>{1});
    EXPECT_EQ(a->m_Strong.GetInstanceID(), IDOf(2));
    EXPECT_EQ(a->m_Weak.GetInstanceID(), 0); // m_PathID 0
    EXPECT_EQ(pm().ReadObject(IDOf(1)), a);  // no second object
    EXPECT_EQ(LoadPersistentObject(0), nullptr);
    EXPECT_EQ(LoadPersistentObject(-4), nullptr);
    EXPECT_EQ(pm().ReadObject(IDOf(99)), nullptr); // not in the file
    EXPECT_EQ(pm().GetClassIDFromPathAndFileID("nodes", 2), TestNode::GetClassIDStatic());
    EXPECT_TRUE(pm().IsObjectAvailable(IDOf(3)));
    EXPECT_FALSE(pm().IsObjectAvailable(IDOf(99)));

    std::set<SInt32> loaded;
    // Nodes 2, 3 and 99 have IDs by now but no object in memory, so just node 1 is collected.
    pm().CollectLoadedInstanceIDsAtPath("nodes", loaded);
    EXPECT_EQ(loaded, std::set<SInt32>{IDOf(1)});
}

TEST_F(NodeFileTest, ReloadFromDiskRestoresInPlace)
{
    TestNode* b = dynamic_cast<TestNode*>(LoadPersistentObject(IDOf(2)));
    ASSERT_NE(b, nullptr);
    b->m_Value = 99;
    EXPECT_TRUE(pm().ReloadFromDisk(b));
    EXPECT_EQ(b->m_Value, 20);
    EXPECT_EQ(FindObjectByInstanceID(IDOf(2)), b);

    LogCapture log;
    TestNode* runtime = NewTestObject<TestNode>();
    EXPECT_FALSE(pm().ReloadFromDisk(runtime));
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
    DestroySingleObject(runtime);
    // A mapped ID whose file does not exist. It gets past the "not stored on disk" check that
    // stopped the runtime object and fails at the next step, with the other message.
    const int ghost = pm().GetInstanceIDFromPathAndFileID("missing file", 1);
    TestNode* stray = NewTestObject<TestNode>();
    const int strayID = stray->GetInstanceID();
    {
        // The object is found through its ID, so it must leave the map before the ID changes. Both
        // steps happen under one lock, so no lookup sees the map and the object disagree.
        InstanceIDMapLock lock;
        UnregisterObject(stray);
        stray->SetInstanceIDDirect(ghost);
    }
    EXPECT_FALSE(pm().ReloadFromDisk(stray));
    EXPECT_TRUE(log.Contains("Trying to reload asset but can't find object on disk"));
    // Puts the object back under its own ID and registers it again, so that it is destroyed in the
    // state it was created in.
    stray->SetInstanceIDDirect(strayID);
    RegisterObjectWithIDLocked(stray);
    DestroySingleObject(stray);
}

TEST_F(NodeFileTest, MakeObjectUnpersistentModes)
{
    // Mode 0 on an object not in memory only drops its mapping.
    const int c = IDOf(3);
    MakeObjectUnpersistent(c, 0);
    StoredObjectKey key;
    EXPECT_FALSE(pm().InstanceIDToStoredObjectKey(c, key));
    EXPECT_EQ(LoadPersistentObject(c), nullptr);

    // Mode 1 (destroying): the file's entry can never be read again.
    TestNode* b = dynamic_cast<TestNode*>(LoadPersistentObject(IDOf(2)));
    ASSERT_NE(b, nullptr);
    const int bID = b->GetInstanceID();
    DestroySingleObject(b);
    EXPECT_FALSE(pm().InstanceIDToStoredObjectKey(bID, key));
    // The old mapping is gone, so the same entry gets a fresh ID. The failed read below is then
    // due to the entry itself and not to an unmapped ID.
    const int bNew = IDOf(2);
    EXPECT_NE(bNew, bID);
    EXPECT_FALSE(pm().IsObjectAvailable(bNew));
    EXPECT_EQ(LoadPersistentObject(bNew), nullptr);

    // An in-memory object that is not persistent is left alone.
    TestNode* a = dynamic_cast<TestNode*>(LoadPersistentObject(IDOf(1)));
    ASSERT_NE(a, nullptr);
    // Clears just the flag and leaves the mapping in place. The call below has to notice the flag
    // and leave that mapping alone.
    a->SetPersistent(false);
    MakeObjectUnpersistent(a->GetInstanceID(), 0);
    EXPECT_TRUE(pm().InstanceIDToStoredObjectKey(a->GetInstanceID(), key));
}

TEST_F(NodeFileTest, StreamsSurviveUnloadingAndReplaceEachOther)
{
    const DynamicArray<UInt8> bytes = ReadWholeFile(m_Path);
    // The stream takes pointers to non-const blocks while bytes is const, hence the copy.
    DynamicArray<UInt8> block(bytes);
    UInt8* blocks[] = {block.data()};
    EXPECT_TRUE(pm().LoadMemoryStream("memory", blocks, static_cast<UInt32>(block.size()), 0));
    EXPECT_TRUE(pm().IsStreamLoaded("memory"));
    EXPECT_TRUE(pm().LoadExternalStream("external", m_Path));
    EXPECT_FALSE(pm().LoadExternalStream("absent", m_Folder.Join("absent")));
    {
        LogCapture log;
        EXPECT_TRUE(pm().LoadExternalStream("external", m_Path)); // replaces the open reader
        EXPECT_TRUE(log.Contains("Tryng to load a stream which is already loaded."));
        // Refused without a message: the count stays at the one warning from the replaced stream.
        EXPECT_FALSE(pm().LoadExternalStreamAtOffset("external", m_Path, 0x100, 0));
        EXPECT_EQ(log.Count(), 1u);
    }
    // The memory stream reads like a file.
    TestNode* fromMemory =
        dynamic_cast<TestNode*>(LoadPersistentObject(pm().GetInstanceIDFromPathAndFileID("memory", 2)));
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_EQ(fromMemory->m_Value, 20);
    ASSERT_NE(LoadPersistentObject(IDOf(1)), nullptr); // opens "nodes" from disk

    {
        ConsoleCapture console;
        pm().UnloadUnusedSerializedFiles();
        // Three readers are open: "memory", "external" and "nodes". Unloading closes "nodes",
        // which was opened on demand, and leaves the two streams, which need UnloadStream to
        // close.
        EXPECT_EQ(g_Console,
                  "Unloading 1 Unused Serialized files (Serialized files now loaded: 2 / Dirty serialized files: 0)\n");
    }
    EXPECT_TRUE(pm().IsSerializedFileOpen("memory"));
    pm().UnloadStream("memory");
    EXPECT_FALSE(pm().IsSerializedFileOpen("memory"));
    EXPECT_FALSE(pm().IsStreamLoaded("memory"));
    EXPECT_TRUE(pm().IsStreamLoaded("external"));
}

TEST_F(NodeFileTest, ThreadedReadsStayPendingUntilIntegrated)
{
    DynamicArray<SInt32> locals;
    DynamicArray<SInt32> ids;
    // Starts outside the range of progress values, so a report that never came would show.
    float reported = -1;
    LoadProgress progress;
    progress.target = &reported;
    // The result is true on failure, hence ASSERT_FALSE. An empty locals list is filled with the
    // file's identifiers, while a filled one, as in the reserved range test, selects what to read.
    ASSERT_FALSE(pm().ReadWholeFileThreaded("nodes", locals, ids, -1, false, &progress));
    EXPECT_EQ(locals, (DynamicArray<SInt32>{1, 2, 3}));
    EXPECT_EQ(progress.total, 3.0f);
    EXPECT_EQ(reported, 1.0f);
    EXPECT_EQ(pm().GetPendingObjectCount(), 3u);
    for (SInt32 id : ids)
    {
        // A pending object is not in the ID map yet. FindPendingObject reaches it without
        // integrating it, whereas LoadPersistentObject would integrate it.
        EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
        EXPECT_TRUE(pm().IsPendingOrLoading(id));
        TestNode* node = dynamic_cast<TestNode*>(pm().FindPendingObject(id));
        ASSERT_NE(node, nullptr);
        // The loading half has run and the finishing half has not: ThreadAwake came once, and
        // finishing waits for integration.
        EXPECT_EQ(node->threadAwakeCount, 1);
        EXPECT_TRUE(node->finishModes.empty());
    }
    EXPECT_TRUE(pm().IsObjectAvailable(ids[0]));

    // Not allowed: nothing moves.
    pm().IntegratePendingObjects(1.0f);
    EXPECT_EQ(pm().GetPendingObjectCount(), 3u);

    // A budget of 0 still integrates exactly one object.
    pm().SetIntegrationAllowed(true);
    pm().IntegratePendingObjects(0.0f);
    EXPECT_EQ(pm().GetPendingObjectCount(), 2u);
    TestNode* first = dynamic_cast<TestNode*>(FindObjectByInstanceID(ids[0]));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->finishModes, std::vector<int>{3});

    // Asking for a completed pending object integrates it at once (mode 3).
    TestNode* third = dynamic_cast<TestNode*>(LoadPersistentObject(ids[2]));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(FindObjectByInstanceID(ids[2]), third);
    EXPECT_EQ(third->finishModes, std::vector<int>{3});
    EXPECT_EQ(pm().GetPendingObjectCount(), 1u);

    pm().IntegratePendingObjects(10.0f);
    EXPECT_FALSE(pm().HasPendingObjects());
    EXPECT_NE(FindObjectByInstanceID(ids[1]), nullptr);

    // Reading the file again finds everything loaded.
    DynamicArray<SInt32> again;
    ASSERT_FALSE(pm().ReadWholeFileThreaded("nodes", locals, again, -1, false, nullptr));
    // Objects already in memory give 0 instead of their ID, and the list keeps one entry per
    // identifier.
    EXPECT_EQ(again, (DynamicArray<SInt32>{0, 0, 0}));
    EXPECT_FALSE(pm().HasPendingObjects());
    EXPECT_TRUE(pm().ReadWholeFileThreaded("no such file", locals, again, -1, false, nullptr));
}

TEST_F(NodeFileTest, ThreadedReadsOfOneIDMakeOneObject)
{
    const int a = IDOf(1);
    Object* first = pm().ReadObjectThreaded(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pm().ReadObjectThreaded(a), first);
    EXPECT_EQ(pm().GetPendingObjectCount(), 1u);

    // Node 1 is already pending. Node 2 adds one entry, its duplicate and node 1 add none, 0 is
    // skipped, and 77 adds an empty entry: 1 + 1 + 1 = 3.
    const SInt32 list[] = {IDOf(2), IDOf(2), a, 0, IDOf(77)};
    float reported = 0;
    LoadProgress progress;
    progress.target = &reported;
    // Here the caller sets the total, which ReadWholeFileThreaded does by itself. Skipped and
    // failed entries count as done too, so progress reaches 5 / 5 = 1.
    progress.total = 5;
    pm().ReadObjectsThreaded(list, 5, &progress);
    // IDOf(2) once, and an empty entry for the ID the file does not hold.
    EXPECT_EQ(pm().GetPendingObjectCount(), 3u);
    EXPECT_EQ(pm().FindPendingObject(IDOf(77)), nullptr);
    EXPECT_EQ(progress.done, 5.0f);
    EXPECT_EQ(reported, 1.0f);

    // Integrates without SetIntegrationAllowed having been called, unlike IntegratePendingObjects.
    // It also clears the empty entry left for 77.
    pm().IntegrateAllPendingObjects();
    EXPECT_FALSE(pm().HasPendingObjects());
    TestNode* b = dynamic_cast<TestNode*>(FindObjectByInstanceID(IDOf(2)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->finishModes, std::vector<int>{3});
    EXPECT_EQ(FindObjectByInstanceID(a), first);
}

TEST_F(NodeFileTest, ReservedRangeGivesSceneObjectsUnmappedIDs)
{
    pm().GetInstanceIDFromPathAndFileID("elsewhere", 1); // highest ID 2
    DynamicArray<SInt32> locals{1, 3};
    DynamicArray<SInt32> ids;
    ASSERT_FALSE(pm().ReadWholeFileThreaded("nodes", locals, ids, 2, true, nullptr));
    // first = 4, last = 4 + 2 * 3
    EXPECT_EQ(ids, (DynamicArray<SInt32>{6, 10}));
    EXPECT_EQ(pm().GetHighestInstanceID(), 10);
    Object* c = pm().FindPendingObject(10);
    ASSERT_NE(c, nullptr);
    // An object with a reserved ID has no mapping back to the file, so it is not marked
    // persistent.
    EXPECT_FALSE(c->IsPersistent());
    // The range ended with the read: the file's objects get mapped IDs now.
    EXPECT_EQ(IDOf(1), 12);
    PostLoadQueue queue(kMemTempAlloc);
    // Takes the objects off the pending list so that the caller runs the stages: register them
    // under their IDs, then finish them. The finishing mode is 3, as with ordinary integration.
    pm().MovePendingObjectsToQueue(queue);
    EXPECT_EQ(queue.GetTotalCount(), 2u);
    queue.RegisterAll();
    pm().FinishPostLoadQueue(queue);
    EXPECT_EQ(FindObjectByInstanceID(10), c);
    EXPECT_EQ(static_cast<TestNode*>(c)->finishModes, std::vector<int>{3});
}

// A budget that allows it integrates every pending object in one call, in
// the order they were read.
TEST_F(NodeFileTest, OneIntegrationCallTakesEveryPendingObjectItsBudgetAllows)
{
    DynamicArray<SInt32> locals;
    DynamicArray<SInt32> ids;
    ASSERT_FALSE(pm().ReadWholeFileThreaded("nodes", locals, ids, -1, false, nullptr));
    ASSERT_EQ(pm().GetPendingObjectCount(), 3u);
    DynamicArray<SInt32> finished;
    // The static hook captures locals by reference, so it has to be cleared before they go out of
    // scope. That happens ahead of the assertions, since a failing ASSERT returns early.
    TestNode::s_OnFinishLoad = [&](TestNode& node, int) { finished.push_back(node.GetInstanceID()); };
    pm().SetIntegrationAllowed(true);
    pm().IntegratePendingObjects(10.0f);
    TestNode::s_OnFinishLoad = nullptr;
    EXPECT_FALSE(pm().HasPendingObjects());
    EXPECT_EQ(finished, ids);
    for (SInt32 id : ids)
    {
        TestNode* node = dynamic_cast<TestNode*>(FindObjectByInstanceID(id));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->finishModes, std::vector<int>{3});
    }
}

TEST_F(NodeFileTest, AnObjectStillBeingReadIsNeverReadTwice)
{
    LogCapture log;
    // -1 means the hook never ran, 0 that the nested read gave null, 1 that it gave an object.
    int selfRead = -1;
    TestNode::s_OnThreadAwake = [&](TestNode& node) {
        // Asked for while its own threaded read has not completed.
        selfRead = pm().ReadObject(node.GetInstanceID()) == nullptr ? 0 : 1;
        // With integration allowed, the unfinished ThreadAwake is the one thing left to hold the
        // object back, which is the case the stalling message reports.
        pm().SetIntegrationAllowed(true);
        pm().IntegratePendingObjects(1.0f);
    };
    Object* a = pm().ReadObjectThreaded(IDOf(1));
    TestNode::s_OnThreadAwake = nullptr;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(selfRead, 0);
    EXPECT_TRUE(
        log.Contains("Internal thread activation error. Activating object that has not been fully thread loaded."));
    EXPECT_TRUE(log.Contains("Stalling Integration because ThreadAwake for object is not completed"));
    // The stalled attempt left the object pending. The next call integrates it, because the hook's
    // permission still stands and ThreadAwake is now complete.
    EXPECT_EQ(FindObjectByInstanceID(IDOf(1)), nullptr);
    pm().IntegratePendingObjects(1.0f);
    EXPECT_EQ(FindObjectByInstanceID(IDOf(1)), a);
}

TEST_F(NodeFileTest, ACorruptFileReadsAsAbsentAndIsTriedAgain)
{
    DynamicArray<UInt8> bytes = ReadWholeFile(m_Path);
    // Keeps the first 24 bytes and alters one of them, while bytes stays whole for mending the
    // file later.
    DynamicArray<UInt8> garbage(bytes.begin(), bytes.begin() + 24);
    garbage[3] ^= 0x5A; // metadata size
    pm().SetPathRemap("broken", m_Folder.Write("broken", garbage));
    const int id = pm().GetInstanceIDFromPathAndFileID("broken", 1);
    LogCapture log;
    EXPECT_EQ(LoadPersistentObject(id), nullptr);
    // The failed open leaves no reader behind. That is what makes the next access try the file
    // again instead of remembering the failure.
    EXPECT_FALSE(pm().IsSerializedFileOpen("broken"));
    EXPECT_FALSE(pm().IsObjectAvailable(id));
    DynamicArray<SInt32> locals, ids;
    EXPECT_TRUE(pm().ReadWholeFileThreaded("broken", locals, ids, -1, false, nullptr));
    EXPECT_FALSE(pm().HasPendingObjects());

    // Mended on disk: the next access opens it.
    m_Folder.Write("broken", bytes);
    // The ID handed out while the file was unreadable is still valid, so references made in the
    // meantime resolve once the file is mended.
    TestNode* node = dynamic_cast<TestNode*>(LoadPersistentObject(id));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_Value, 10);
}
