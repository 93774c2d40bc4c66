// Asset bundles made from web streams in memory and from uncompressed files:
// lookups, preload slices, unloading, refusals and compatibility checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/persistence/AssetBundleCreation.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/WebStreamWriter.h"
#include "Runtime/persistence/tests/ManagerTestObjects.h"
#include "Runtime/persistence/tests/TestFiles.h"

namespace
{

// Writes small bundles to bytes and loads them from memory, from files, by background request and
// through the download cache. A BundleSpec is turned into a serialized file by BuildBundleFile,
// wrapped by BuildBundleStream and loaded by FromMemory. Tests judge the outcome by the returned
// bundle, the captured log and whether the inner file name is still open. That name matters
// because a second bundle with the same inner file is refused while the first is loaded, so a test
// must unload one before loading the next. The download tests extend the same fixture with an
// in-process server and a temporary cache folder.
struct BundleSpec
{
    std::string fileName = "CAB-test";
    bool withBundleObject = true;
    UInt32 runtimeCompatibility = 1;
    DynamicArray<AssetBundleScriptInfo> scripts;
    DynamicArray<std::pair<SInt32, UInt32>> classes;
};

// One serialized file: the bundle object (1), a node (2) whose slice holds
// node 3, node 3, and a preload list (4) sharing the name "hero". "broken"
// names node 3 with a slice reaching far outside the preload table.
DynamicArray<UInt8> BuildBundleFile(const BundleSpec& spec)
{
    TestNode* hero = NewTestObject<TestNode>();
    TestNode* part = NewTestObject<TestNode>();
    PreloadData* texture = NewTestObject<PreloadData>();
    AssetBundle* bundle = NewObjectFromCode<AssetBundle>();
    hero->m_Value = 10;
    hero->m_Strong = PPtr<Object>(part);
    part->m_Value = 20;
    // The preload table has one entry, node 3. In each AssetInfo the first two numbers are the
    // start and length of a slice of it: {0, 1} covers that entry, {0, 0} is empty, and {-3, 100}
    // lies partly before and far past the table.
    bundle->m_PreloadTable = {PPtr<Object>(part)};
    bundle->m_Container.insert({"hero", AssetInfo{0, 1, PPtr<Object>(hero)}});
    bundle->m_Container.insert({"hero", AssetInfo{0, 0, PPtr<Object>(texture)}});
    bundle->m_Container.insert({"broken", AssetInfo{-3, 100, PPtr<Object>(part)}});
    bundle->m_MainAsset = AssetInfo{0, 1, PPtr<Object>(hero)};
    bundle->m_RuntimeCompatibility = spec.runtimeCompatibility;
    bundle->m_ScriptCompatibility = spec.scripts;
    bundle->m_ClassCompatibility = spec.classes;

    WriterReferenceTable table;
    DynamicArray<SerializedObjectToWrite> objects;
    // Without the bundle object the other path IDs stay the same, so the file differs only in
    // lacking object 1.
    if (spec.withBundleObject)
        objects.push_back({1, bundle});
    objects.push_back({2, hero});
    objects.push_back({3, part});
    objects.push_back({4, texture});
    // References are written as a file name and path ID, so the objects that go into the file need
    // their table entry before it is built.
    for (const SerializedObjectToWrite& o : objects)
        table.Assign(o.object->GetInstanceID(), spec.fileName, o.pathID);
    DynamicArray<UInt8> bytes;
    // EXPECT is used because an ASSERT needs a function returning void; after a failure the bytes
    // are still returned.
    EXPECT_TRUE(BuildSerializedFile(objects, table, spec.fileName, bytes));
    // The bundle object is destroyed even when it was left out of the file, since it is created in
    // either case.
    for (Object* o : std::initializer_list<Object*>{hero, part, texture, bundle})
        DestroySingleObject(o);
    return bytes;
}

DynamicArray<UInt8> BuildBundleStream(const BundleSpec& spec, bool compressed = true)
{
    return WriteKavraWebStream({{spec.fileName, BuildBundleFile(spec)}}, compressed);
}

AssetBundle* FromMemory(const DynamicArray<UInt8>& bytes)
{
    return CreateAssetBundleFromMemoryImmediate(bytes.data(), bytes.size(), true);
}

class AssetBundleTest : public testing::Test
{
protected:
    // The two classes are registered before InitAllClassRecords so that the records it sets up
    // include them.
    void SetUp() override
    {
        RegisterObjectClass<AssetBundle>();
        RegisterObjectClass<PreloadData>();
        InitAllClassRecords();
    }
    // The hooks are global, so hooks left by one test would decide which bundles the next one may
    // load.
    void TearDown() override
    {
        SetAssetBundleCompatibilityHooks({});
        DeletePreloadManager();
    }

    PersistentManager& pm() { return GetPersistentManager(); }
    // Asking for the ID does not read the object, so the tests can use it to check whether
    // something is in memory yet.
    SInt32 IDOf(const std::string& file, SInt32 local) { return pm().GetInstanceIDFromPathAndFileID(file, local); }

    // As a member, the scope is built before SetUp and destroyed after TearDown, so the preload
    // manager is deleted while the scope is still in place.
    ManagerTestScope m_Scope;
};

} // namespace

TEST_F(AssetBundleTest, LoadsAssetsByNameAndTypeWithTheirSlices)
{
    AssetBundle* bundle = FromMemory(BuildBundleStream(BundleSpec()));
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(kDontSave, bundle->GetHideFlags());
    const AssetBundle::Range range = bundle->GetPathRange("HeRo");
    // The container allows duplicate keys: both the node and the preload list are stored as
    // "hero", and the case of the query does not matter.
    EXPECT_EQ(2, std::distance(range.first, range.second));
    // Loading the bundle or looking up a name must not read the assets; node 3 should appear only
    // with the load below.
    EXPECT_EQ(nullptr, FindObjectByInstanceID(IDOf("CAB-test", 3)));

    // Two assets share this name, so the class in the query decides which is returned: the node
    // here, the preload list further down.
    auto* hero = static_cast<TestNode*>(bundle->Load("HERO", ClassAssetQuery(TestNode::kClassID)));
    ASSERT_NE(nullptr, hero);
    EXPECT_EQ(10, hero->m_Value);
    EXPECT_NE(nullptr, FindObjectByInstanceID(IDOf("CAB-test", 3))); // its slice came along
    Object* texture = bundle->Load("hero", ClassAssetQuery(PreloadData::kClassID));
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(IDOf("CAB-test", 4), texture->GetInstanceID());
    EXPECT_EQ(nullptr, bundle->Load("missing", ClassAssetQuery(TestNode::kClassID)));

    // The slice outside the preload table is skipped, the asset still loads.
    Object* broken = bundle->Load("broken", ClassAssetQuery(TestNode::kClassID));
    ASSERT_NE(nullptr, broken);
    DynamicArray<Object*> all;
    bundle->LoadAll(ClassAssetQuery(TestNode::kClassID), all);
    ASSERT_EQ(2u, all.size()); // key order: "broken", then "hero"
    EXPECT_EQ(broken, all[0]);
    EXPECT_EQ(hero, all[1]);
    EXPECT_EQ(hero, bundle->GetMainAsset());

    // The ID is saved first because unloading with true destroys the loaded objects, after which
    // hero must not be touched.
    const int heroID = hero->GetInstanceID();
    UnloadAssetBundle(*bundle, true);
    EXPECT_EQ(nullptr, FindObjectByInstanceID(heroID));
    EXPECT_FALSE(pm().IsSerializedFileOpen("CAB-test"));
}

// A downloaded bundle whose external reference names a local file by an
// absolute path or by climbing out with "..": the file is never opened, so
// nothing of it comes back through the bundle.
TEST_F(AssetBundleTest, ExternalReferencesNeverLeaveTheDataFolder)
{
    TempFolder folder;
    const std::string local = folder.Join("local.assets");
    const std::string climbing = std::filesystem::relative(local, std::filesystem::current_path()).string();
    // rfind at position 0 is a prefix test. If the relative path did not start with "..", the
    // second round would not test climbing at all.
    ASSERT_EQ(climbing.rfind("..", 0), 0u) << climbing;
    for (const std::string& reference : {local, climbing})
    {
        TestNode* secret = NewTestObject<TestNode>();
        TestNode* hero = NewTestObject<TestNode>();
        AssetBundle* bundle = NewObjectFromCode<AssetBundle>();
        secret->m_Value = 77;
        hero->m_Strong = PPtr<Object>(secret);
        bundle->m_Container.insert({"hero", AssetInfo{0, 0, PPtr<Object>(hero)}});
        // This container entry points straight at the outside object, so the file is reached for
        // by a bundle lookup as well as by hero's reference.
        bundle->m_Container.insert({"secret", AssetInfo{0, 0, PPtr<Object>(secret)}});
        WriterReferenceTable table;
        // Assigning the object to the outside path makes the bundle's file record that path as an
        // external reference.
        table.Assign(secret->GetInstanceID(), reference, 1);
        table.Assign(bundle->GetInstanceID(), "CAB-test", 1);
        table.Assign(hero->GetInstanceID(), "CAB-test", 2);
        // The target really exists and holds a readable node, so a null reference later means that
        // the file was refused, not that it was missing.
        ASSERT_TRUE(WriteSerializedFile(local, reference, {{1, secret}}, table));
        DynamicArray<UInt8> bytes;
        ASSERT_TRUE(BuildSerializedFile({{1, bundle}, {2, hero}}, table, "CAB-test", bytes));
        for (Object* o : std::initializer_list<Object*>{secret, hero, bundle})
            DestroySingleObject(o);

        LogCapture log;
        AssetBundle* loaded = FromMemory(WriteKavraWebStream({{"CAB-test", bytes}}, false));
        ASSERT_NE(nullptr, loaded) << reference;
        DynamicArray<Object*> all;
        loaded->LoadAll(ClassAssetQuery(TestNode::kClassID), all);
        // Only hero comes back; the "secret" entry cannot be resolved and is left out. The bundle
        // itself still loads, with hero's reference reading as null.
        ASSERT_EQ(1u, all.size()) << reference;
        EXPECT_EQ(nullptr, static_cast<TestNode*>(all[0])->m_Strong.Dereference()) << reference;
        EXPECT_TRUE(log.Contains("' leaves the data folder; it is not opened")) << reference;
        UnloadAssetBundle(*loaded, true);
    }
}

TEST_F(AssetBundleTest, UnloadWithoutObjectsThenReloadGivesNewObjects)
{
    const DynamicArray<UInt8> stream = BuildBundleStream(BundleSpec());
    AssetBundle* bundle = FromMemory(stream);
    ASSERT_NE(nullptr, bundle);
    Object* first = bundle->Load("hero", ClassAssetQuery(TestNode::kClassID));
    ASSERT_NE(nullptr, first);
    const int firstID = first->GetInstanceID();

    // A second bundle over the same file names is refused while this one lives.
    {
        LogCapture log;
        // The first bundle still holds the inner file "CAB-test" open, so the same bytes are
        // refused. A bundle from memory has no path to show, hence '<unknown>' in the message.
        EXPECT_EQ(nullptr, FromMemory(stream));
        EXPECT_TRUE(log.Contains("The asset bundle '<unknown>' can't be loaded because another asset bundle with the "
                                 "same files are already loaded"));
    }

    // With false the file is closed but loaded objects stay, now independent of any bundle.
    UnloadAssetBundle(*bundle, false);
    EXPECT_EQ(first, FindObjectByInstanceID(firstID)); // still in memory
    EXPECT_FALSE(pm().IsSerializedFileOpen("CAB-test"));

    AssetBundle* again = FromMemory(stream);
    ASSERT_NE(nullptr, again);
    Object* second = again->Load("hero", ClassAssetQuery(TestNode::kClassID));
    ASSERT_NE(nullptr, second);
    // The surviving object keeps its ID, so the reloaded one must get another; sharing it would
    // make two live objects answer to one ID.
    EXPECT_NE(firstID, second->GetInstanceID());
    EXPECT_EQ(first, FindObjectByInstanceID(firstID));
    const int secondID = second->GetInstanceID();
    UnloadAssetBundle(*again, true);
    EXPECT_EQ(nullptr, FindObjectByInstanceID(secondID));
    // No bundle owns this object any more, so neither unload removed it and the test has to.
    DestroySingleObject(first);
}

TEST_F(AssetBundleTest, CompatibilityRefusals)
{
    AssetBundleCompatibilityHooks hooks;
    // The result says whether the script is known. The hash is set even for "Unknown", which shows
    // that it is ignored when the hook returns false.
    hooks.findScriptHash = [](std::string_view className, std::string_view, std::string_view, UInt32& hash) {
        hash = 0x1111;
        return className != "Unknown";
    };
    // Only class 4 has a hash here. 0 stands for a class without a record, which is not compared:
    // class 1 passes below whatever hash the bundle carries.
    hooks.runtimeClassHash = [](int classID) -> UInt32 { return classID == 4 ? 0x2222u : 0u; };
    SetAssetBundleCompatibilityHooks(hooks);

    struct Case
    {
        const char* what;
        BundleSpec spec;
        const char* warning; // "" for none
        const char* error;   // "" when the bundle loads
    };
    BundleSpec scripts, classes, fresh, passing;
    scripts.scripts = {{"Player", "Game", "Assembly-CSharp", 0x9999}, {"Unknown", "", "", 1}};
    // The class mismatch is added to the script case on purpose: the single expected warning then
    // proves that the class check did not run.
    scripts.classes = {{4, 0x3333}};
    classes.classes = {{4, 0x3333}, {1, 0x4444}};
    fresh.withBundleObject = false;
    // Player matches the hook's 0x1111, and Unknown carries an arbitrary 7 that nothing compares,
    // so this bundle must load without a log entry.
    passing.scripts = {{"Player", "", "", 0x1111}, {"Unknown", "", "", 7}};
    passing.classes = {{4, 0x2222}, {1, 0x5555}};
    const Case cases[] = {
        {"script hash", scripts,
         "AssetBundle loading failed because the Game.Player script serialization hash does not match. Supported: "
         "00001111, loading: 00009999",
         "because it references scripts that are not compatible"},
        {"class hash", classes,
         "AssetBundle loading failed because the Transform class serialization hash does not match. Supported: "
         "00002222, loading: 00003333",
         "because it contains run-time classes of incompatible version"},
        {"no bundle object", fresh, "", "because it is not compatible with this newer version of the Kavra runtime"},
        {"unknown script and unrecorded class", passing, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // All cases use the inner file "CAB-test", so a refused bundle that stayed open would also
        // break the case after it.
        AssetBundle* bundle = FromMemory(BuildBundleStream(c.spec));
        size_t warnings = 0;
        for (const auto& e : log.Entries())
            warnings += e.mode == kLogModeWarning;
        // An empty error text marks the case that must load; it leaves the loop body early because
        // the remaining checks are for refusals.
        if (*c.error == '\0')
        {
            ASSERT_NE(nullptr, bundle);
            EXPECT_EQ(0u, log.Count());
            UnloadAssetBundle(*bundle, true);
            continue;
        }
        EXPECT_EQ(nullptr, bundle);
        EXPECT_EQ(*c.warning ? 1u : 0u, warnings); // a script failure skips the class check
        if (*c.warning)
        {
            EXPECT_TRUE(log.Contains(c.warning));
        }
        EXPECT_TRUE(log.Contains(c.error));
        EXPECT_FALSE(pm().IsSerializedFileOpen("CAB-test")); // everything was unloaded
    }
}

TEST_F(AssetBundleTest, RefusesDirectoriesThatWouldShadowOtherFiles)
{
    TempFolder data;
    data.Write("level0", DynamicArray<UInt8>{1, 2, 3});
    // A player's manager over a data folder that holds level0.
    DeletePersistentManager();
    // The manager is replaced, not adjusted, because it is given its data folder when it is
    // created.
    CreatePersistentManager(data.Path());
    SetDataFolder(data.Path());
    const DynamicArray<UInt8> file = BuildBundleFile(BundleSpec());
    // One bad name refuses the whole bundle, so most rows put a good "CAB-a" first. The names
    // cover an existing data file, a parent folder, a backslash, an empty name and the built-in
    // resource file in two spellings; the last row is a directory with no files.
    const DynamicArray<DynamicArray<std::string>> directories = {{"level0"},
                                                                 {"CAB-a", "level0"},
                                                                 {"CAB-a", "../x"},
                                                                 {"CAB-a", "sub\\x"},
                                                                 {"CAB-a", ""},
                                                                 {"CAB-a", "Library/kavra default resources"},
                                                                 {"CAB-a", "library/kavra default resources"},
                                                                 {}};
    for (const auto& names : directories)
    {
        DynamicArray<WebStreamSourceFile> files;
        for (const std::string& name : names)
            files.push_back({name, file});
        LogCapture log;
        EXPECT_EQ(nullptr, FromMemory(WriteKavraWebStream(files, false)));
        EXPECT_TRUE(log.Contains("The kavra3d file is not a valid asset bundle."));
        // This includes the good "CAB-a", which must not stay open when a later name is refused.
        for (const std::string& name : names)
            EXPECT_FALSE(pm().IsSerializedFileOpen(name)) << name;
    }
    // A second file starting "BuildPlayer-" is accepted from a stream only.
    AssetBundle* bundle = FromMemory(WriteKavraWebStream({{"scene", file}, {"BuildPlayer-x", file}}, true));
    // The data folder is global. It is cleared before the assertion so that it is also reset when
    // the bundle fails to load.
    ClearDataFolder();
    ASSERT_NE(nullptr, bundle);
    UnloadAssetBundle(*bundle, true);
    EXPECT_FALSE(pm().IsSerializedFileOpen("scene"));
}

TEST_F(AssetBundleTest, BytesInMemoryAndBackgroundRequests)
{
    const DynamicArray<UInt8> good = BuildBundleStream(BundleSpec());
    {
        LogCapture log;
        // A size of 0 is refused without a log entry, unlike the truncated input that follows.
        EXPECT_EQ(nullptr, CreateAssetBundleFromMemoryImmediate(good.data(), 0, true));
        EXPECT_EQ(0u, log.Count());
        EXPECT_EQ(nullptr, CreateAssetBundleFromMemoryImmediate(good.data(), 20, true));
        EXPECT_TRUE(log.Contains("Asset bundle is incomplete"));
        DynamicArray<UInt8> junk(200, 0);
        // Only the eight identifying characters are present and zeros follow, so the input gets
        // past the first look and fails in parsing.
        std::memcpy(junk.data(), "KavraZip", 8);
        EXPECT_EQ(nullptr, FromMemory(junk));
        EXPECT_TRUE(log.Contains("Error parsing asset bundle"));

        AssetBundleCreateRequest* refused = CreateAssetBundleCreateRequest(junk.data(), junk.size());
        // A request for bad bytes is complete at once: progress is 1, the bundle is null and
        // nothing is queued, so a caller that polls IsDone does not wait forever.
        EXPECT_TRUE(refused->IsDone());
        EXPECT_EQ(1.0f, refused->GetProgress());
        EXPECT_EQ(nullptr, refused->GetAssetBundle());
        EXPECT_EQ(0u, GetPreloadManager().GetQueuedCount());
        refused->Release();
    }

    AssetBundleCreateRequest* request = CreateAssetBundleCreateRequest(good.data(), good.size());
    // UpdatePreloading has to be called from this loop, since the request needs the main thread's
    // share of the work to finish.
    while (!request->IsDone())
    {
        GetPreloadManager().UpdatePreloading();
        SleepSeconds(0.001);
    }
    AssetBundle* bundle = request->GetAssetBundle();
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(1.0f, request->GetProgress());
    // The stream yields its bundle however often it is asked.
    EXPECT_EQ(bundle, CreateAssetBundleFromStream(bundle->GetSourceStream(), "again", true));
    // The bundle does not depend on the request that made it and is used after the request is
    // released.
    request->Release();
    UnloadAssetBundle(*bundle, true);
    EXPECT_FALSE(pm().IsSerializedFileOpen("CAB-test"));
    LogCapture log;
    // This bundle was made in code and has no file behind it, which is what the unload reports.
    AssetBundle* empty = NewObjectFromCode<AssetBundle>();
    UnloadAssetBundle(*empty, false);
    EXPECT_TRUE(log.Contains("Resource file has already been unloaded."));
    EXPECT_EQ(empty, FindObjectByInstanceID(empty->GetInstanceID())); // nothing was destroyed
    DestroySingleObject(empty);
}

TEST_F(AssetBundleTest, UncompressedBundleFiles)
{
    TempFolder folder;
    const DynamicArray<UInt8> serialized = BuildBundleFile(BundleSpec());
    const DynamicArray<UInt8> raw = WriteKavraWebStream({{"CAB-test", serialized}}, false);
    // Version strings of other lengths move the level table.
    const std::string longer =
        folder.Write("longer.kbundle", WriteKavraWebStream({{"CAB-test", serialized}}, false, "3.x.x-longer"));
    for (const std::string& path : {folder.Write("plain.kbundle", raw), longer})
    {
        SCOPED_TRACE(path);
        AssetBundle* bundle = CreateAssetBundleFromFile(path);
        ASSERT_NE(nullptr, bundle);
        ASSERT_NE(nullptr, bundle->GetFileList());
        auto* hero = static_cast<TestNode*>(bundle->Load("hero", ClassAssetQuery(TestNode::kClassID)));
        ASSERT_NE(nullptr, hero);
        EXPECT_EQ(10, hero->m_Value);
        {
            LogCapture log;
            // The file is opened a second time while the first bundle is loaded; the refusal must
            // leave that first bundle intact for the unload below.
            EXPECT_EQ(nullptr, CreateAssetBundleFromFile(path));
            EXPECT_TRUE(
                log.Contains("can't be loaded because another asset bundle with the same files are already loaded."));
        }
        UnloadAssetBundle(*bundle, true);
        EXPECT_FALSE(pm().IsSerializedFileOpen("CAB-test"));
    }

    // Header size of the written files: the directory follows it.
    const UInt32 headerSize = (UInt32(raw[31]) << 24) | (UInt32(raw[32]) << 16) | (UInt32(raw[33]) << 8) | raw[34];
    DynamicArray<UInt8> hugeHeader = raw;
    // Changing the highest byte makes the size at least 0x7F000000, over two billion, for a file
    // of far fewer bytes.
    hugeHeader[31] = 0x7F; // a header size past the end of the file
    // This keeps the full header and just 6 bytes of what follows, so reading the directory has to
    // stop partway.
    DynamicArray<UInt8> shortDirectory(raw.begin(), raw.begin() + headerSize + 6);
    DynamicArray<UInt8> bigCount = raw;
    bigCount[headerSize] = 0xFF; // 4 billion entries in a few bytes
    struct Case
    {
        const char* name;
        DynamicArray<UInt8> bytes;
        const char* message; // "" for a silent refusal
    };
    const Case cases[] = {
        {"short", DynamicArray<UInt8>(raw.begin(), raw.begin() + 40), "Error while reading asset bundle header!"},
        {"compressed", WriteKavraWebStream({{"CAB-test", serialized}}, true),
         "This asset bundle was not created with UncompressedAssetBundle flag, expected id 'KavraRaw', got 'KavraWeb'"},
        {"header past the end", hugeHeader, ""},
        {"directory cut off", shortDirectory, "Failed to parsed asset bundle header"},
        {"entry count", bigCount, "Failed to parsed asset bundle header"},
        {"bad name", WriteKavraWebStream({{"../CAB", serialized}}, false),
         "The kavra3d file is not a valid asset bundle."},
        {"bad second name", WriteKavraWebStream({{"CAB-a", serialized}, {"BuildPlayer-/x", serialized}}, false),
         "The kavra3d file is not a valid asset bundle."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Each case is written under its own name, so the files do not overwrite one another.
        EXPECT_EQ(nullptr, CreateAssetBundleFromFile(folder.Write(c.name, c.bytes)));
        if (*c.message)
        {
            EXPECT_TRUE(log.Contains(c.message));
        }
        else
        {
            // A silent refusal is checked as strictly as a logged one: no entry at all is allowed.
            EXPECT_EQ(0u, log.Count());
        }
    }
    EXPECT_EQ(nullptr, CreateAssetBundleFromFile(folder.Join("missing")));
    // "CAB-a" is the good first file of the "bad second name" case and must not be left open when
    // the second is refused.
    EXPECT_FALSE(pm().IsSerializedFileOpen("CAB-a"));
}

#include "Runtime/persistence/fuzz/WebStreamFuzzEntries.h"

// The bundle file fuzz entry over written files, cut and flipped.
TEST(AssetBundleFuzz, FileEntrySeeds)
{
    // The payload is mere filler. There are no expectations on results in this test; it passes
    // when each call returns normally.
    const DynamicArray<UInt8> payload(300, 7);
    const DynamicArray<DynamicArray<UInt8>> seeds = {
        WriteKavraWebStream({{"CAB-a", payload}, {"CAB-b", payload}}, false),
        WriteKavraWebStream({{"CAB-a", payload}}, false, "a-much-longer-version-string"),
        WriteKavraWebStream({}, false)};
    // A directory size of 0 (offset 55 in these headers) once read nothing into nothing.
    DynamicArray<UInt8> emptyDirectory = seeds[0];
    // Bytes 55 to 58 are cleared, the four bytes of the size field; the rest of the seed stays
    // valid.
    std::fill(emptyDirectory.begin() + 55, emptyDirectory.begin() + 59, UInt8(0));
    FuzzAssetBundleFileOneInput(emptyDirectory.data(), emptyDirectory.size());
    // A fixed start value gives the same sequence of changes in each run, so a failure can be
    // repeated.
    UInt32 state = 7;
    for (const auto& seed : seeds)
    {
        FuzzAssetBundleFileOneInput(seed.data(), seed.size());
        // Cuts start at 0, so the empty input is covered, and go up in steps of 5 to stay quick.
        for (size_t cut = 0; cut < seed.size(); cut += 5)
            FuzzAssetBundleFileOneInput(seed.data(), cut);
        for (int i = 0; i < 300; ++i)
        {
            DynamicArray<UInt8> mutated = seed;
            // Unsigned arithmetic wraps, which the generator relies on. From 7 the first state is
            // 3429651764; shifted right by 8 that is 13397077, and modulo 120 it gives byte 37.
            state = state * 1103515245u + 12345u;
            // Positions are limited to the first 120 bytes, where the header and directory begin,
            // or to the seed's size when it is shorter.
            const size_t at = (state >> 8) % std::min<size_t>(mutated.size(), 120);
            // Odd rounds flip one bit, which makes small errors; even rounds write 0xFF, which
            // makes sizes and counts very large.
            mutated[at] = (i & 1) ? UInt8(mutated[at] ^ (1u << (state % 8))) : UInt8(0xFF);
            FuzzAssetBundleFileOneInput(mutated.data(), mutated.size());
        }
    }
}

#include <filesystem>
#include <map>
#include <unistd.h>

#include "Runtime/persistence/CachedDownload.h"
#include "Runtime/persistence/CachingManager.h"
#include "Runtime/persistence/KavraWebStream.h"

namespace
{

// The in-process server of the cached download tests.
std::map<std::string, DynamicArray<UInt8>, std::less<>> g_Served;
// Counting per URL is how the tests tell a cache hit from a download: a hit leaves the number
// unchanged.
std::map<std::string, int, std::less<>> g_Requests;
bool ServeFromMemory(std::string_view url, DynamicArray<UInt8>& bytes, EngineString& error)
{
    // The request is counted before the lookup, so failed ones count too; the test of the
    // "missing" URL relies on that.
    ++g_Requests[std::string(url)];
    auto it = g_Served.find(url);
    if (it == g_Served.end())
    {
        error = "404 Not Found";
        return false;
    }
    // The bytes are copied, so the same URL can be served again later.
    bytes = it->second;
    return true;
}

class CachedDownloadTest : public AssetBundleTest
{
protected:
    // The order matters: the folder root is set before the caching manager is reset, so that the
    // new manager works in the temporary folder, and the cache must be ready before a test uses
    // it.
    void SetUp() override
    {
        AssetBundleTest::SetUp();
        SetFolderRoot(m_Root.Path());
        ResetCachingManager();
        GetCachingManager().GetCurrentCache().WaitUntilReady();
        g_Served.clear();
        g_Requests.clear();
        SetDownloadFeeder(&ServeFromMemory);
    }
    // The base TearDown deletes the preload manager before the caching manager is reset and the
    // folder root restored. The temporary folder itself goes last, with the fixture's members.
    void TearDown() override
    {
        SetDownloadFeeder(nullptr);
        AssetBundleTest::TearDown();
        ResetCachingManager();
        SetFolderRoot("");
    }

    // A cached download from start to bundle, as a script waiting on it would.
    static AssetBundle* Fetch(const std::string& url, UInt32 crc, std::string* error = nullptr)
    {
        WWW* www = new WWWCached(url, 1, crc);
        // Both updates are needed: one moves the download along, the other the loading of the
        // bundle.
        while (!www->IsDone())
        {
            UpdateAllWebStreams(); // the player loop's part
            GetPreloadManager().UpdatePreloading();
            SleepSeconds(0.001);
        }
        AssetBundle* bundle = GetAssetBundleFromWWW(*www);
        // The error text is copied into the caller's string before the release, because the
        // pointer belongs to the download object.
        if (error != nullptr)
            *error = www->GetError() ? www->GetError() : "";
        www->Release();
        return bundle;
    }

    // The fixture is created anew for each test, so each starts with an empty cache folder.
    TempFolder m_Root;
};

} // namespace

TEST_F(CachedDownloadTest, MissDownloadsIntoTheCacheThenLoadsFromIt)
{
    const std::string url = "http://one.example/bundles/hero.kbundle";
    const DynamicArray<WebStreamSourceFile> files = {{"CAB-test", BuildBundleFile(BundleSpec())}};
    g_Served[url] = WriteKavraWebStream(files, true);
    // The checksum is computed from the files themselves, not from the compressed stream that is
    // served.
    const UInt32 crc = ComputeWebStreamCRC(files);

    AssetBundle* bundle = Fetch(url, crc);
    ASSERT_NE(nullptr, bundle);
    // Even the first fetch ends in a bundle loaded from the cache: the download is stored first
    // and then opened from there.
    ASSERT_NE(nullptr, bundle->GetCachedRecord());
    EXPECT_EQ(DynamicArray<EngineString>{"CAB-test"}, bundle->GetCachedRecord()->names);
    Object* hero = bundle->Load("hero", ClassAssetQuery(TestNode::kClassID));
    ASSERT_NE(nullptr, hero);
    EXPECT_EQ(1, g_Requests[url]);
    const std::string entry = GetCachingManager().GetEntryFolder(url, 1);
    CacheEntryInfo info;
    ASSERT_TRUE(ReadCacheEntryInfo(entry, info, true));
    EXPECT_EQ(url, info.url); // the full URL keys the entry
    UnloadAssetBundle(*bundle, true);
    EXPECT_FALSE(pm().IsSerializedFileOpen("CAB-test"));

    // A hit: no request is made.
    bundle = Fetch(url, crc);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(1, g_Requests[url]);
    UnloadAssetBundle(*bundle, true);

    // Another host with the same file name is a miss, not the first host's
    // data. No CRC: the URL check alone must tell them apart.
    const std::string other = "http://two.example/bundles/hero.kbundle";
    BundleSpec plain;
    plain.withBundleObject = false; // the cache gives it a fresh bundle object
    const DynamicArray<WebStreamSourceFile> otherFiles = {{"CAB-test", BuildBundleFile(plain)}};
    g_Served[other] = WriteKavraWebStream(otherFiles, true);
    EXPECT_FALSE(GetCachingManager().IsVersionCached(other, 1));
    bundle = Fetch(other, 0);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(1, g_Requests[other]);
    // The second host's file has no container, so finding nothing is the right answer; the first
    // host's data would have returned a hero.
    EXPECT_EQ(nullptr, bundle->Load("hero", ClassAssetQuery(TestNode::kClassID)));
    // The folder is still the one computed for the first URL. Both URLs end in the same file name
    // and share this entry, so the second download has replaced the first, and the recorded URL
    // tells them apart.
    ASSERT_TRUE(ReadCacheEntryInfo(entry, info, true));
    EXPECT_EQ(other, info.url);
    UnloadAssetBundle(*bundle, true);
}

TEST_F(CachedDownloadTest, EntryWithoutAURLMatchesNoURL)
{
    const std::string url = "http://one.example/bundles/hero.kbundle";
    const DynamicArray<WebStreamSourceFile> files = {{"CAB-test", BuildBundleFile(BundleSpec())}};
    g_Served[url] = WriteKavraWebStream(files, true);
    AssetBundle* bundle = Fetch(url, 0);
    ASSERT_NE(nullptr, bundle);
    UnloadAssetBundle(*bundle, true);

    // The same entry written without its URL line, as another writer may have left it.
    CachingManager& caching = GetCachingManager();
    const std::string entry = caching.GetEntryFolder(url, 1);
    // A result above 0 means that the info was written; without that the checks below would still
    // be looking at the old entry.
    ASSERT_GT(WriteCacheEntryInfo(entry, {"CAB-test"}, GetCacheTimeNow(), ""), 0);
    // An entry with no recorded URL must not act as a match for anything, neither the URL that
    // created it nor another one ending in the same file name.
    for (const std::string& asked : {url, std::string("http://two.example/hero.kbundle")})
    {
        EXPECT_FALSE(caching.IsVersionCached(asked, 1)) << asked;
        EXPECT_FALSE(caching.MarkAsUsed(asked, 1)) << asked;
    }
    // Loading it downloads again and puts the URL back.
    bundle = Fetch(url, 0);
    ASSERT_NE(nullptr, bundle);
    // One request was made for the first fetch and one now, so the entry on disk was not used.
    EXPECT_EQ(2, g_Requests[url]);
    UnloadAssetBundle(*bundle, true);
    CacheEntryInfo info;
    ASSERT_TRUE(ReadCacheEntryInfo(entry, info, true));
    EXPECT_EQ(url, info.url);
    EXPECT_TRUE(caching.IsVersionCached(url, 1));
}

TEST_F(CachedDownloadTest, SpaceLimitDisabledCachingAndFailures)
{
    BundleSpec specA, specB;
    // The two bundles get different inner names so that they stay distinct in the cache and among
    // the open files.
    specA.fileName = "CAB-a";
    specB.fileName = "CAB-b";
    const DynamicArray<WebStreamSourceFile> a = {{"CAB-a", BuildBundleFile(specA)}};
    const DynamicArray<WebStreamSourceFile> b = {{"CAB-b", BuildBundleFile(specB)}};
    g_Served["file-a"] = WriteKavraWebStream(a, true);
    g_Served["file-b"] = WriteKavraWebStream(b, true);
    CachingManager& caching = GetCachingManager();

    // Room for one entry: the second evicts the first.
    caching.SetMaximumAvailableDiskSpace(static_cast<SInt64>(a[0].bytes.size() + 400));
    // The limit is the size of the first bundle's file plus 400 bytes for what is stored beside
    // it, which is too little for two bundles.
    for (const char* url : {"file-a", "file-b"})
    {
        AssetBundle* bundle = Fetch(url, 0);
        ASSERT_NE(nullptr, bundle) << url;
        UnloadAssetBundle(*bundle, true);
    }
    EXPECT_FALSE(caching.IsVersionCached("file-a", 1));
    EXPECT_TRUE(caching.IsVersionCached("file-b", 1));
    EXPECT_LE(caching.GetSpaceOccupied(), caching.GetMaximumAvailableDiskSpace());

    // No room at all: the download still succeeds, uncached.
    caching.SetMaximumAvailableDiskSpace(10);
    AssetBundle* bundle = Fetch("file-a", 0);
    ASSERT_NE(nullptr, bundle);
    // The bundle is usable although no entry exists, so a full cache must not be treated as a
    // failed download.
    EXPECT_FALSE(caching.IsVersionCached("file-a", 1));
    UnloadAssetBundle(*bundle, true);
    caching.SetMaximumAvailableDiskSpace(kUnlimitedCacheSpace);

    // Caching off: a plain download, nothing written.
    caching.SetEnabled(false);
    bundle = Fetch("file-a", 0);
    ASSERT_NE(nullptr, bundle);
    EXPECT_FALSE(caching.IsVersionCached("file-a", 1));
    UnloadAssetBundle(*bundle, true);
    // Caching is switched back on because the download at the end of the test is meant to go
    // through the cache path again.
    caching.SetEnabled(true);

    // A failed download is final and reported; the data is never usable.
    LogCapture log;
    std::string error;
    EXPECT_EQ(nullptr, Fetch("missing", 0, &error));
    EXPECT_EQ("404 Not Found", error);
    EXPECT_TRUE(log.Contains("You are trying to load data from a www stream which had the following error when "
                             "downloading.\n404 Not Found"));
    // A single request shows that the failure was not retried while Fetch kept polling.
    EXPECT_EQ(1, g_Requests["missing"]);

    WWW* www = new WWWCached("file-b", 1, 0);
    EXPECT_EQ(nullptr, www->GetData());
    EXPECT_TRUE(log.Contains("WWWCached data can only be accessed using the assetBundle property!"));
    www->Cancel(); // waits for the cache load and unloads what it made
    // The bundle was never taken from the download, so nobody else could have closed its file.
    EXPECT_FALSE(pm().IsSerializedFileOpen("CAB-b"));
    www->Release();
}

TEST_F(CachedDownloadTest, LocalFileDownloads)
{
    const std::string path = m_Root.Write("plain.kbundle", BuildBundleStream(BundleSpec()));
    WWW* www = CreateWWW("file://" + path, nullptr, 0, {}, false, 0, 0);
    // This drives the download to its end by itself, so the polling loop of Fetch is not needed
    // here.
    www->BlockUntilDone();
    EXPECT_TRUE(www->IsDone());
    AssetBundle* bundle = GetAssetBundleFromWWW(*www);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, GetAssetBundleFromWWW(*www)); // the stream yields one bundle
    // The download is released before the bundle is unloaded; the bundle must not depend on it.
    www->Release();
    UnloadAssetBundle(*bundle, true);

    LogCapture log;
    www = CreateWWW("file://" + m_Root.Join("missing"), nullptr, 0, {}, false, 0, 0);
    www->BlockUntilDone();
    EXPECT_EQ(nullptr, GetAssetBundleFromWWW(*www));
    EXPECT_TRUE(log.Contains("Couldn't open file"));
    www->Release();
}

// A download cancelled while the server is still answering ends with an
// error, never as a finished download of part of the bytes.
TEST_F(CachedDownloadTest, CancelledDownloadIsNotASuccess)
{
    SetDownloadFeeder([](std::string_view, DynamicArray<UInt8>& bytes, EngineString&) {
        // The delay keeps the answer pending while Cancel is called. The feeder then returns
        // 196608 bytes and reports success, so the error has to come from the cancellation.
        SleepSeconds(0.2);
        bytes.assign(3 * 65536, 7);
        return true;
    });
    WWW* www = CreateWWW("http://slow.example/data.bin", nullptr, 0, {}, false, 0, 0);
    www->Cancel();
    ASSERT_NE(nullptr, www->GetError());
    EXPECT_STREQ("Download was cancelled.", www->GetError());
    www->Release();
}

TEST_F(CachedDownloadTest, UnsafeDirectoryNamesWriteNothing)
{
    const DynamicArray<UInt8> file = BuildBundleFile(BundleSpec());
    // The first file is valid and the second name climbs out of its folder, so the whole download
    // must be refused, not just the second file.
    g_Served["evil"] = WriteKavraWebStream({{"CAB-test", file}, {"../x", file}}, true);
    LogCapture log;
    EXPECT_EQ(nullptr, Fetch("evil", 0));
    EXPECT_TRUE(log.Contains("The kavra3d file is not a valid asset bundle."));
    EXPECT_FALSE(GetCachingManager().IsVersionCached("evil", 1));
    const std::string cacheRoot = GetCachePath("", false);
    // These are places where "../x" could end up when joined to a folder one level below the cache
    // root, Shared or Temp.
    for (const std::string& where : {cacheRoot + "/x", cacheRoot + "/Shared/x", cacheRoot + "/Temp/x"})
        EXPECT_FALSE(FileExists(where)) << where;
    EXPECT_FALSE(pm().IsSerializedFileOpen("CAB-test"));
}
