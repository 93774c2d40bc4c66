// The scripting API of asset bundles, cached downloads and the download
// cache, driven from a test script.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/objects/TextAsset.h"
#include "Runtime/Mono/tests/components/ScriptComponentFixture.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/persistence/AssetBundleCreation.h"
#include "Runtime/persistence/CachingManager.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/WebStreamWriter.h"

namespace
{
namespace fs = std::filesystem;

// A bundle of one text asset, "greeting", which is also the main asset.
DynamicArray<UInt8> BuildTextBundle(bool compressed)
{
    // Both objects are made in memory only to be written out; nothing here is read from disk.
    TextAsset* text = NewObjectFromCode<TextAsset>();
    text->SetName("greeting");
    text->SetScriptRaw("hello");
    AssetBundle* bundle = NewObjectFromCode<AssetBundle>();
    bundle->m_Container.insert({"greeting", AssetInfo{0, 0, PPtr<Object>(text)}});
    bundle->m_MainAsset = AssetInfo{0, 0, PPtr<Object>(text)};
    WriterReferenceTable table;
    // Each instance gets the file name and the identifier it is written under. These numbers must
    // agree with the pairs given to BuildSerializedFile, 1 for the bundle and 2 for the text, or
    // the bundle's pointers would lead to the wrong object.
    table.Assign(bundle->GetInstanceID(), "CAB-text", 1);
    table.Assign(text->GetInstanceID(), "CAB-text", 2);
    DynamicArray<UInt8> file;
    EXPECT_TRUE(BuildSerializedFile({{1, bundle}, {2, text}}, table, "CAB-text", file));
    // The bytes are complete by now. With the originals gone, a later load of "greeting" has to
    // come from the bundle data.
    DestroySingleObject(bundle);
    DestroySingleObject(text);
    return WriteKavraWebStream({{"CAB-text", file}}, compressed);
}

// A null result becomes "(null)", so a call that returned nothing shows up as a readable mismatch.
std::string ManagedText(MonoObject* result)
{
    return result ? std::string(ScriptingStringToCpp(reinterpret_cast<MonoString*>(result)).c_str()) : "(null)";
}

class AssetBundleBindingTest : public AssetBundleScriptTest
{
protected:
    void SetUp() override
    {
        AssetBundleScriptTest::SetUp();
        // The process id keeps runs going on at the same time in separate folders; a leftover
        // folder under the same id is cleared first.
        m_Root = fs::temp_directory_path() / ("kavra-bundle-bindings-" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root);
        SetFolderRoot(m_Root.string());
        // The reset follows the new folder root, and the wait keeps a test body from starting
        // before the current cache is ready.
        ResetCachingManager();
        GetCachingManager().GetCurrentCache().WaitUntilReady();
    }
    void TearDown() override
    {
        // The managers and objects go first, while the folder still exists; the folder itself is
        // deleted last.
        AssetBundleScriptTest::TearDown();
        ResetCachingManager();
        SetFolderRoot("");
        fs::remove_all(m_Root);
    }

    fs::path m_Root;
};

} // namespace

TEST_F(AssetBundleBindingTest, BundlesFromMemory)
{
    const DynamicArray<UInt8> bytes = BuildTextBundle(true);
    EXPECT_EQ("True hello True 1 True True", ManagedText(CallStatic("BundleProbe", "FromMemory", ManagedBytes(bytes))));
    // The later calls load the same "CAB-text" again, so the probe must have left the file closed.
    EXPECT_FALSE(GetPersistentManager().IsSerializedFileOpen("CAB-text"));
    EXPECT_EQ("NullReferenceException", ManagedText(CallStatic("BundleProbe", "LoadWithoutType", ManagedBytes(bytes))));
    EXPECT_EQ("True 1 hello", ManagedText(CallStatic("BundleProbe", "LoadAsync", ManagedBytes(bytes))));

    MonoObject* started = CallStatic("BundleProbe", "StartRequest", ManagedBytes(bytes));
    ASSERT_NE(nullptr, started);
    // The request must still be unfinished when the script returns, which is what gives the
    // polling loop below something to do.
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(started)));
    auto done = [&] {
        MonoObject* result = CallStatic("BundleProbe", "RequestDone", nullptr);
        return result != nullptr && *static_cast<bool*>(mono_object_unbox(result));
    };
    // Loading advances in UpdatePreloading, called here between checks. The loop ends on
    // completion or after 5000 rounds of at least 1 ms, so a stuck request fails the comparison
    // below after some five seconds and does not hang the run.
    for (int i = 0; i < 5000 && !done(); ++i)
    {
        GetPreloadManager().UpdatePreloading();
        usleep(1000);
    }
    EXPECT_EQ("1 True hello True 1 True True", ManagedText(CallStatic("BundleProbe", "FinishRequest", nullptr)));
    EXPECT_FALSE(GetPersistentManager().IsSerializedFileOpen("CAB-text"));
}

TEST_F(AssetBundleBindingTest, CachedDownloadsAndCacheSettings)
{
    const std::string path = (m_Root / "text.kbundle").string();
    const DynamicArray<UInt8> bytes = BuildTextBundle(true);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
    const std::string url = "file://" + path;
    {
        LogCapture quiet(true);
        EXPECT_EQ("True True True True [] True hello True 1 True True",
                  ManagedText(CallStatic("BundleProbe", "Cached",
                                         reinterpret_cast<MonoObject*>(NewManagedString(url.c_str())))));
        // Served from the cache even with the file gone.
        fs::remove(path);
        // The expected text is the same as for the first download, although the source file has
        // been deleted in between.
        EXPECT_EQ("True True True True [] True hello True 1 True True",
                  ManagedText(CallStatic("BundleProbe", "Cached",
                                         reinterpret_cast<MonoObject*>(NewManagedString(url.c_str())))));
    }
    LogCapture log(true);
    // The leading 12960000 equals the limit named in the log message checked next: a request above
    // it is reported and the limit is what remains set.
    EXPECT_EQ("12960000 True True 1 -1 False 1000 True True",
              ManagedText(CallStatic("BundleProbe", "Settings", nullptr)));
    EXPECT_TRUE(log.Contains("Cache expiration may not be higher then 12960000"));
    EXPECT_FALSE(GetCachingManager().IsVersionCached(url, 3));
}
