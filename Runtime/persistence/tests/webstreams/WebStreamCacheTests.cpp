// Web streams fed piece by piece through their worker, into memory or into
// the download cache, and the download cache's index, eviction and expiry.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/persistence/CachingManager.h"
#include "Runtime/persistence/KavraWebStream.h"
#include "Runtime/persistence/WebStreamWriter.h"

namespace fs = std::filesystem;

namespace
{

// The same size and seed give the same bytes every time, so expected content can be rebuilt
// instead of stored. The XOR with i / 1000 changes the pattern every thousand bytes. With seed 7,
// index 8 gives 56 >> 3 = 7, and index 1000 gives 875, cut to 107, XOR 1 = 106.
DynamicArray<UInt8> Bytes(size_t size, UInt32 seed)
{
    DynamicArray<UInt8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = UInt8((i * seed) >> 3) ^ UInt8(i / 1000);
    return bytes;
}

// Together these hold 270000 bytes, the figure the cached test measures occupied space against.
// The empty "none" checks that a zero-length entry keeps its name and place in the list.
DynamicArray<WebStreamSourceFile> Files()
{
    return {{"CAB-main", Bytes(180000, 7)}, {"CAB-main.resS", Bytes(90000, 13)}, {"none", {}}};
}

// The result of the read is not checked here, so a failed read shows only through the text the
// caller compares.
std::string ReadFileText(const std::string& path)
{
    EngineString text;
    ReadWholeFile(text, path);
    return text;
}

class WebStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep test processes that run side by side in separate
        // folders.
        m_Root = fs::temp_directory_path() / ("kavra-webstream-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same process id would otherwise bring old cache
        // entries into this one.
        fs::remove_all(m_Root);
        fs::create_directories(m_Root);
        // The root is set before the manager is dropped, so that the one built by the next
        // GetCachingManager call places its cache under m_Root. Waiting until it is ready keeps
        // its start-up scan from overlapping the test body.
        SetFolderRoot(m_Root.string());
        ResetCachingManager();
        GetCachingManager().GetCurrentCache().WaitUntilReady();
    }
    // The manager is dropped before its folder is deleted, and the root is put back so that later
    // tests do not inherit a deleted path.
    void TearDown() override
    {
        ResetCachingManager();
        SetFolderRoot("");
        fs::remove_all(m_Root);
    }

    // Feeds a whole file in pieces and waits for the worker.
    static KavraWebStream* Run(const DynamicArray<UInt8>& file, size_t piece, std::string_view url = {}, UInt32 crc = 0)
    {
        // The version is fixed at 3, so tests look up what Run stored under version 3. The
        // reference taken here passes to the caller, who must call Release.
        auto* stream = new KavraWebStream(url, 3, crc);
        stream->Retain();
        EXPECT_EQ(0.0f, stream->GetProgress());
        // The last piece is cut to what remains. A piece of 0 would never advance, so callers must
        // pass at least 1.
        for (size_t at = 0; at < file.size(); at += piece)
            stream->FeedData(file.data() + at, std::min(piece, file.size() - at), false);
        // No piece above carries the end flag, not even the last one. This empty feed is what
        // tells the stream that no more data will come, and it must precede the wait.
        stream->FeedData(nullptr, 0, true);
        stream->WaitForCompletion();
        return stream;
    }

    // Entries must come back in the order of the source files. The ASSERT macros return from this
    // helper only, so the calling test goes on after a failure and still releases its stream.
    static void ExpectMemoryFiles(KavraWebStream& stream, const DynamicArray<WebStreamSourceFile>& files)
    {
        ASSERT_EQ("", stream.GetErrorMessage());
        FileStream* fileStream = stream.GetFileStream();
        ASSERT_NE(nullptr, fileStream);
        auto entries = fileStream->GetEntries();
        ASSERT_EQ(files.size(), entries.size());
        for (size_t i = 0; i < files.size(); ++i)
        {
            EXPECT_EQ(files[i].name, entries[i].name);
            // Each entry is a start and end range over the stream's blocks, so a file may cross
            // from one block into the next and is gathered into one array before the comparison.
            // For "none" the range is empty and so is the array.
            DynamicArray<UInt8> bytes(entries[i].end - entries[i].start);
            CopyFromBlocks(entries[i].blocks, entries[i].start, entries[i].end, bytes.data());
            EXPECT_TRUE(bytes == files[i].bytes);
        }
    }

    std::string CacheFolder() const { return (m_Root / "Caches" / "KavraCache" / "Shared").string(); }
    size_t CountTemp() const
    {
        // With the error code, a Temp folder that does not exist counts as 0 instead of throwing,
        // so a result of 0 means either no folder or an empty one.
        std::error_code ec;
        size_t n = 0;
        for (auto it = fs::directory_iterator(m_Root / "Caches" / "KavraCache" / "Temp", ec);
             !ec && it != fs::directory_iterator(); ++it)
            ++n;
        return n;
    }

    fs::path m_Root;
};

} // namespace

TEST_F(WebStreamTest, MemoryStreamsWhateverTheFeedSize)
{
    const auto files = Files();
    for (bool compressed : {true, false})
    {
        const auto file = WriteKavraWebStream(files, compressed);
        // The pieces run from single bytes to the whole file in one feed. The uncompressed file is
        // over 270000 bytes, so pieces of 131071 take at least three feeds.
        for (size_t piece : {size_t(1), size_t(131071), file.size()})
        {
            SCOPED_TRACE(testing::Message() << compressed << " " << piece);
            KavraWebStream* stream = Run(file, piece, {}, ComputeWebStreamCRC(files));
            EXPECT_TRUE(stream->IsDone());
            EXPECT_EQ(1, stream->GetLevelsLoaded());
            EXPECT_EQ(1.0f, stream->GetProgress());
            EXPECT_EQ(compressed ? kCompressedFileStreamMemory : kUncompressedFileStream,
                      stream->GetFileStream()->GetKind());
            ExpectMemoryFiles(*stream, files);
            stream->Release();
        }
    }
    // Each stream must have left the registry once its last reference was released.
    EXPECT_EQ(0, GetRegisteredWebStreamCount());
}

TEST_F(WebStreamTest, StreamFailures)
{
    const auto files = Files();
    auto file = WriteKavraWebStream(files, true);
    {
        // Cut short: the decompressed length falls short of the total.
        DynamicArray<UInt8> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
        KavraWebStream* stream = Run(cut, 5000);
        EXPECT_TRUE(stream->IsDone());
        EXPECT_EQ("Bad file length.", stream->GetErrorMessage());
        stream->Release();
    }
    {
        // The damage goes into a copy, because the CRC case below needs the intact file. One
        // changed byte near the start is enough to make the header unreadable.
        DynamicArray<UInt8> bad = file;
        bad[3] = 'X';
        KavraWebStream* stream = Run(bad, bad.size());
        EXPECT_EQ("Invalid Kavra Web File (Can't parse header).", stream->GetErrorMessage());
        stream->Release();
    }
    {
        // The message prints the CRC in hexadecimal, so 12345 appears as 3039. Runs that leave the
        // CRC at its default of 0 report no mismatch on the same kind of data.
        KavraWebStream* stream = Run(file, file.size(), {}, 12345);
        EXPECT_NE(std::string::npos, stream->GetErrorMessage().find("CRC Mismatch. Provided 3039"));
        // The capture has to exist before the call whose message it looks for. These streams have
        // a single level, so index 1 is already out of range and yields 0.
        LogCapture log;
        EXPECT_EQ(0.0f, stream->GetProgressForLevel(1));
        EXPECT_TRUE(log.Contains("GetProgressForLevel level index is out of range"));
        stream->Release();
    }
    {
        // A header longer than the first block cannot be parsed.
        DynamicArray<UInt8> big(300000, 0);
        const UInt8 prefix[] = {'K', 'a', 'v', 'r', 'a', 'R', 'a', 'w', 0, 0, 0, 0, 3,
                                'a', 0,   'b', 0,   0,   0,   0,   0,   0, 3, 0, 0};
        std::copy(std::begin(prefix), std::end(prefix), big.begin());
        KavraWebStream* stream = Run(big, 4096);
        EXPECT_EQ("Invalid Kavra Web File (Can't parse header).", stream->GetErrorMessage());
        stream->Release();
    }
}

TEST_F(WebStreamTest, CachedDownloadCommitsIntoTheCache)
{
    // Both rounds store under the same URL and version, so the uncompressed download has to
    // replace the compressed one. The checks after the loop rely on this.
    const auto files = Files();
    const std::string url = "http://one.example/bundles/level.kbundle?session=1";
    for (bool compressed : {true, false})
    {
        KavraWebStream* stream = Run(WriteKavraWebStream(files, compressed), 70000, url.c_str());
        ASSERT_EQ("", stream->GetErrorMessage());
        EXPECT_EQ(compressed ? kCompressedFileStreamDiskCache : kUncompressedFileStreamDiskCache,
                  stream->GetFileStream()->GetKind());
        EXPECT_TRUE(stream->IsDone());
        stream->Release();

        CachingManager& manager = GetCachingManager();
        const std::string folder = manager.GetEntryFolder(url, 3);
        EXPECT_EQ(CacheFolder() + "/" + GetCacheEntryName(url, 3), folder);
        for (const auto& file : files)
        {
            // The cache holds the unpacked files, each under its own name, whichever form was
            // downloaded.
            std::string bytes = ReadFileText(folder + "/" + file.name);
            EXPECT_TRUE(DynamicArray<UInt8>(bytes.begin(), bytes.end()) == file.bytes) << file.name;
        }
        CacheEntryInfo info;
        // Passing true asks for the list of file names as well, which must keep the stream's order
        // and include the empty file.
        ASSERT_TRUE(ReadCacheEntryInfo(folder, info, true));
        EXPECT_EQ((DynamicArray<EngineString>{"CAB-main", "CAB-main.resS", "none"}), info.names);
        EXPECT_EQ(url, info.url);
        // Asked twice, because a lookup must leave the entry in place for the next one.
        EXPECT_TRUE(manager.IsVersionCached(url, 3));
        EXPECT_TRUE(manager.IsVersionCached(url, 3));
        // Same file name from another host: a miss, not the other's bundle.
        EXPECT_FALSE(manager.IsVersionCached("http://two.example/level.kbundle", 3));
        EXPECT_FALSE(manager.IsVersionCached(url, 4));
        // The three files alone make exactly 270000 bytes, so the strict comparison holds only if
        // more than their data is counted, such as the entry's "__info".
        EXPECT_GT(manager.GetSpaceOccupied(), 270000);
        // A finished commit must leave nothing behind in the temporary area.
        EXPECT_EQ(0u, CountTemp());
    }
    // The second commit replaced the first entry and its space.
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    ASSERT_EQ(1u, cache.GetIndex().size());
    EXPECT_EQ(cache.GetIndex()[0].size, cache.GetUsedSpace());
}

TEST_F(WebStreamTest, CacheFailuresOnTheFirstBlockFallBackToMemory)
{
    const auto files = Files();
    {
        // A limit of 1000 bytes cannot hold the 270000 bytes of files, so the download must carry
        // on in memory with its content complete and no error.
        GetCachingManager().SetMaximumAvailableDiskSpace(1000);
        KavraWebStream* stream = Run(WriteKavraWebStream(files, true), 200000, "http://h/a.bundle");
        EXPECT_EQ(kCompressedFileStreamMemory, stream->GetFileStream()->GetKind());
        ExpectMemoryFiles(*stream, files);
        EXPECT_EQ("", stream->GetCacheName());
        stream->Release();
        // The limit is lifted again so that the cases below fall back because of their names and
        // not for lack of space.
        GetCachingManager().SetMaximumAvailableDiskSpace(kUnlimitedCacheSpace);
    }
    // Entry names that would leave the entry folder or replace its files.
    for (const char* name : {"../x", "__info", "a/b", "..", ""})
    {
        SCOPED_TRACE(name);
        DynamicArray<WebStreamSourceFile> hostile = {{name, Bytes(100, 3)}};
        KavraWebStream* stream = Run(WriteKavraWebStream(hostile, false), 4096, "http://h/b.bundle");
        // A refused name does not fail the download. The stream turns to memory, and neither an
        // entry nor a temporary folder may remain.
        EXPECT_EQ(kUncompressedFileStream, stream->GetFileStream()->GetKind());
        stream->Release();
        EXPECT_FALSE(GetCachingManager().IsVersionCached("http://h/b.bundle", 3));
        EXPECT_FALSE(fs::exists(m_Root / "Caches" / "KavraCache" / "x"));
        EXPECT_EQ(0u, CountTemp());
    }
}

TEST_F(WebStreamTest, ReleasingMidDownloadRemovesTheTemporaryFolder)
{
    const auto file = WriteKavraWebStream(Files(), false);
    auto* stream = new KavraWebStream("http://h/c.bundle", 0, 0);
    stream->Retain();
    // This is 200000 of more than 270000 bytes, sent without the end flag, so the download is
    // still open when it is released. The loop below waits one second at most, 200 times 5 ms.
    stream->FeedData(file.data(), 200000, false);
    // Let the worker take the first block into the cache.
    for (int i = 0; i < 200 && !stream->IsHeaderParsed(); ++i)
        usleep(5000);
    // This drops the only reference taken here. The folder count follows at once, so the temporary
    // folder must be gone by the time Release returns.
    stream->Release();
    EXPECT_EQ(0u, CountTemp());
    EXPECT_FALSE(GetCachingManager().IsVersionCached("http://h/c.bundle", 0));
}

TEST_F(WebStreamTest, EntryNamesAndInfoFiles)
{
    // Only the file name counts, cut at '?'; version 0 adds nothing.
    EXPECT_EQ(GetCacheEntryName("http://a/x/b.kbundle?q=1", 2), GetCacheEntryName("https://z/b.kbundle", 2));
    // The hashed text is the file name, then "@" and the version. At version 0 the "@" is left out
    // too, as the next line shows.
    EXPECT_EQ(SHA1HexDigest("b.kbundle@2"), GetCacheEntryName("b.kbundle", 2));
    EXPECT_EQ(SHA1HexDigest("b.kbundle"), GetCacheEntryName("http://a/b.kbundle", 0));
    // The published SHA-1 test value for "abc" pins the hash itself, which the two checks above
    // could not do, as they use the same function on both sides.
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", SHA1HexDigest("abc"));

    const std::string folder = (m_Root / "entry").string();
    fs::create_directories(folder);
    ASSERT_GT(WriteCacheEntryInfo(folder, {}, 77, ""), 0u);
    CacheEntryInfo info;
    EXPECT_TRUE(ReadCacheEntryInfo(folder, info, false));
    EXPECT_EQ(77, info.time);
    EXPECT_FALSE(ReadCacheEntryInfo(folder, info, true)); // count 0, no name line
    // The 2 just above the names is their count, so x and y are read and z, past the count, is
    // ignored.
    WriteTextToFile("-3\n\n5\n2\nx\ny\nz\n", folder + "/__info");
    ASSERT_TRUE(ReadCacheEntryInfo(folder, info, true));
    EXPECT_EQ((DynamicArray<EngineString>{"x", "y"}), info.names);
    // A file that opens with 1 instead of a negative number is refused even when the names are not
    // asked for.
    WriteTextToFile("1\n5\n1\nx\n", folder + "/__info");
    EXPECT_FALSE(ReadCacheEntryInfo(folder, info, false));
    // Names read back from disk are checked as well, and one that climbs out of the entry folder
    // fails the whole read.
    WriteTextToFile("-1\n5\n1\n../../escape\n", folder + "/__info");
    EXPECT_FALSE(ReadCacheEntryInfo(folder, info, true));
}

TEST_F(WebStreamTest, ExpirationDelayAndCacheInfo)
{
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    cache.GetFolder("", true);
    {
        LogCapture log;
        // One past the maximum is logged and then lowered to the maximum, not ignored.
        cache.SetExpirationDelay(kMaxCacheExpirationDelay + 1);
        EXPECT_TRUE(log.Contains("Cache expiration may not be higher then 12960000"));
        EXPECT_EQ(kMaxCacheExpirationDelay, cache.GetExpirationDelay());
    }
    // There is no matching lower bound, so a negative delay is kept as given.
    cache.SetExpirationDelay(-5);
    EXPECT_EQ(-5, cache.GetExpirationDelay());
    const std::string text = ReadFileText(CacheFolder() + "/__info");
    EXPECT_NE(std::string::npos, text.find("\n1\n0\n")) << text;
}

TEST_F(WebStreamTest, ScanEvictionAndExpiry)
{
    const std::string shared = CacheFolder();
    // Entries are written straight to disk behind the manager's back, so it learns of them only
    // when it is rebuilt and scans the folder.
    auto makeEntry = [&](const std::string& name, int time, size_t size) {
        const std::string folder = shared + "/" + name;
        fs::create_directories(folder);
        WriteBytesToFile(Bytes(size, 1).data(), size, folder + "/data");
        WriteCacheEntryInfo(folder, {"data"}, time, "");
        return folder;
    };
    // All ages are taken from one reading of the clock, so the order of the entries does not
    // depend on how long creating them takes.
    const int now = GetCacheTimeNow();
    const std::string old = makeEntry("old", now - 100, 1000);
    const std::string noTime = makeEntry("notime", 0, 1000);
    const std::string fresh = makeEntry("fresh", now, 1000);
    const std::string expired = makeEntry("expired", now - kMaxCacheExpirationDelay - 10, 1000);

    // The new manager finds the four entries by scanning. The wait is needed because the expired
    // one must be deleted and the index filled before the checks.
    ResetCachingManager();
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitUntilReady();
    EXPECT_FALSE(fs::exists(expired));
    auto index = cache.GetIndex();
    ASSERT_EQ(3u, index.size());
    // The index is ordered by time, oldest first, so a time of 0 sorts ahead of now - 100.
    EXPECT_EQ(noTime, index[0].path); // never expired, first evicted
    EXPECT_EQ(old, index[1].path);

    // The least recently used go first; one in use is skipped.
    const int fd = ::open((noTime + "/data").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to this open of the file, so another open conflicts with it even within
    // the same process. That is how the cache can see the entry as in use.
    ASSERT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
    // With the limit equal to the space in use nothing is free, so making room for 1000 bytes
    // forces an eviction. The locked entry is passed over and the next oldest, with its 1000 bytes
    // of data, goes instead.
    cache.SetMaximumAvailableDiskSpace(cache.GetUsedSpace());
    EXPECT_TRUE(cache.MakeRoom(1000));
    EXPECT_TRUE(fs::exists(noTime));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(cache.MakeRoom(100000)); // what remains does not fit
    EXPECT_TRUE(fs::exists(noTime));
    ::close(fd);

    // Temporary folders without a held lock are cleaned at start-up.
    fs::create_directories(m_Root / "Caches" / "KavraCache" / "Temp" / "abandoned");
    ResetCachingManager();
    // Building the manager is the whole point of this call. Nothing waits for readiness
    // afterwards, so Temp must be clean when the call returns.
    GetCachingManager();
    EXPECT_EQ(0u, CountTemp());
}

#include "Runtime/persistence/CachedDownload.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/tests/ManagerTestObjects.h"

#ifdef KAVRA_MANAGER_FIXTURE
// Miss, download into the cache, then the cached files open as serialized
// files under their bundle names.
TEST_F(WebStreamTest, CachedDownloadLoadsBackFromTheCache)
{
    ManagerTestScope scope;
    EngineString level;
    // The content has to be a real serialized file, because loading the entry back opens it as
    // one.
    ASSERT_TRUE(ReadWholeFile(level, std::string(KAVRA_MANAGER_FIXTURE) + "/sharedassets0.assets"));
    const DynamicArray<WebStreamSourceFile> files = {{"CAB-cached", DynamicArray<UInt8>(level.begin(), level.end())}};
    const std::string url = "file:///bundles/cached.kbundle";
    const UInt32 crc = ComputeWebStreamCRC(files);

    CachedBundleFiles miss;
    EngineString error;
    // Nothing has been stored for this URL yet, so the miss shows up as an "__info" that cannot be
    // read.
    EXPECT_FALSE(LoadCachedBundleFiles(url, 1, crc, miss, &error));
    EXPECT_EQ("Could not read __info file.", error);

    KavraWebStream* stream = Run(WriteKavraWebStream(files, true), 50000, url.c_str());
    ASSERT_EQ("", stream->GetErrorMessage());
    stream->Release();

    CachedBundleFiles wrongCRC;
    ASSERT_TRUE(GetCachingManager().IsVersionCached(url, 3));
    // XOR with a nonzero value always gives a different CRC. The mismatch also deletes the entry,
    // which is why the bundle is downloaded again below.
    EXPECT_FALSE(LoadCachedBundleFiles(url, 3, crc ^ 5, wrongCRC, &error));
    EXPECT_EQ(0u, error.find("CRC Mismatch. Provided"));
    EXPECT_FALSE(GetCachingManager().IsVersionCached(url, 3)); // the bad entry is gone

    stream = Run(WriteKavraWebStream(files, true), 50000, url.c_str());
    stream->Release();
    CachedBundleFiles loaded;
    ASSERT_TRUE(LoadCachedBundleFiles(url, 3, crc, loaded, &error)) << error;
    EXPECT_EQ(DynamicArray<EngineString>{"CAB-cached"}, loaded.names);
    EXPECT_TRUE(GetPersistentManager().IsSerializedFileOpen("CAB-cached"));

    CachedBundleFiles twice;
    {
        // Without a string to fill the reason goes to the log.
        LogCapture log;
        EXPECT_FALSE(LoadCachedBundleFiles(url, 3, crc, twice));
        EXPECT_TRUE(twice.fileAlreadyLoaded);
        EXPECT_TRUE(log.Contains(
            "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle."));
    }
    {
        // The manager's lock is held around the unload, which closes the file opened by the
        // successful load.
        PersistentManagerAutoLock lock(GetPersistentManager());
        GetPersistentManager().UnloadStream("CAB-cached");
    }
    // Names that would shadow built-in or data-folder files are refused.
    EXPECT_FALSE(IsAcceptableBundleFileName("library/kavra default resources"));
    EXPECT_FALSE(IsAcceptableBundleFileName("../level0"));
    EXPECT_TRUE(IsAcceptableBundleFileName("CAB-cached"));

    // An entry listing no files (an empty directory, or an edited "__info")
    // is a miss, not a bundle with nothing in it.
    const std::string empty = "file:///bundles/empty.kbundle";
    stream = Run(WriteKavraWebStream({}, true), 50000, empty.c_str());
    stream->Release();
    CachedBundleFiles nothing;
    // Cleared so that a reason found below comes from this call and not from an earlier failure.
    error.clear();
    EXPECT_FALSE(LoadCachedBundleFiles(empty, 3, 0, nothing, &error));
    EXPECT_FALSE(error.empty());
}
#endif
