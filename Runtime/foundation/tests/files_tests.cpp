/*
 * Checks the path text helpers and the file functions against a real file system. The PathText
 * tests are tables of inputs and expected strings and touch no files. The FilesTest cases each
 * work in their own temporary folder and use system calls such as symlink, stat and getcwd to set
 * up or confirm what the library did. Data folder, folder root, environment and umask belong to
 * the whole process, so whatever a test changes there has to be put back before the next one runs.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/TimeUtilities.h"

namespace
{
// A fresh folder per test under the build tree's temp area.
class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array, not a pointer to a literal.
        char pattern[] = "/tmp/kavra-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    // Resets the process-wide folder settings as well as deleting the files; otherwise a later
    // test could resolve paths into a folder that is gone.
    void TearDown() override
    {
        ClearDataFolder();
        SetFolderRoot("");
        RemovePathRecursive(m_Root);
    }
    std::string Path(const char* name) const { return m_Root + "/" + name; }

    std::string m_Root;
};

size_t CountEntries(const std::string& folder)
{
    StringSet entries;
    ListDirectory(folder, entries);
    return entries.size();
}
} // namespace

TEST(PathText, HelpersTable)
{
    // Joining leaves exactly one slash at the seam, however many either side brings, and adds none
    // when one side is empty.
    struct JoinCase
    {
        const char* a;
        const char* b;
        const char* joined;
    } joins[] = {
        {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"a//", "//b", "a/b"},
        {"", "b", "b"},    {"a", "", "a"},     {"/", "b", "/b"},   {"", "", ""},
    };
    for (const JoinCase& c : joins)
        EXPECT_EQ(JoinPath(c.a, c.b), c.joined) << c.a << " + " << c.b;
    EXPECT_EQ(JoinPath("a", "b", "c.txt"), "a/b/c.txt");

    // An extension is looked for only in the last path component, so a.b/file has none. Only the
    // final dot counts: root.tar.gz loses just gz. A leading dot counts too, which makes hidden
    // the extension of .hidden.
    struct PartsCase
    {
        const char* path;
        const char* fileName;
        const char* directory;
        const char* extension;
        const char* withoutExtension;
    } parts[] = {
        {"Data/level1.assets", "level1.assets", "Data", "assets", "Data/level1"},
        {"a.b/file", "file", "a.b", "", "a.b/file"},
        {"noslash.txt", "noslash.txt", "", "txt", "noslash"},
        {"/root.tar.gz", "root.tar.gz", "/", "gz", "/root.tar"},
        {"dir/", "", "dir", "", "dir/"},
        {"", "", "", "", ""},
        {".hidden", ".hidden", "", "hidden", ""},
    };
    for (const PartsCase& c : parts)
    {
        EXPECT_EQ(GetPathFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(GetPathDirectory(c.path), c.directory) << c.path;
        EXPECT_EQ(GetPathExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(RemovePathExtension(c.path), c.withoutExtension) << c.path;
    }
    // The dot comes from the function, so the extension is passed without one.
    EXPECT_EQ(AppendExtension("Data/mainData", "resS"), "Data/mainData.resS");
    EXPECT_EQ(AppendExtension("Data/mainData", ""), "Data/mainData");
    EXPECT_EQ(GetPathNameWithoutExtension("x/y/level2.assets"), "level2");

    EngineString windows = "a\\b\\c";
    NormalizePathSeparators(windows);
    EXPECT_EQ(windows, "a/b/c");
}

// A .. may cancel an earlier component but may not climb above the start. In a/../../x the first
// .. cancels a and the second has nothing left, so the path is refused rather than cut short.
TEST(PathText, NormalizePathRefusesClimbingOut)
{
    struct Case
    {
        const char* path;
        bool ok;
        const char* normal;
    } cases[] = {
        {"/a/./b//c/", true, "/a/b/c"},
        {"/a/b/../c", true, "/a/c"},
        {"a/../b", true, "b"},
        {"/..", false, ""},
        {"../x", false, ""},
        {"a/../../x", false, ""},
        {"/", true, "/"},
    };
    for (const Case& c : cases)
    {
        EngineString out;
        EXPECT_EQ(NormalizePath(c.path, out), c.ok) << c.path;
        // The output is compared only on success; nothing is promised here about its content after
        // a refusal.
        if (c.ok)
        {
            EXPECT_EQ(out, c.normal) << c.path;
        }
    }
}

// The prefix must end at a component boundary: /database begins with the text /data but is not
// inside it. Letter case is ignored, a trailing slash on the folder changes nothing, and a folder
// counts as inside itself.
TEST(PathText, FolderPrefixRules)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/data/Raw/x", "/data", true}, {"/DATA/raw", "/data/RAW", true}, {"/data", "/data", true},
        {"/database", "/data", false},  {"/dat", "/data", false},         {"/data/x", "/data/", true},
        {"anything", "", true},         {"/data2/x", "/data", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathHasFolderPrefix(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST_F(FilesTest, IsPathInFolderCanonicalisesAndRefusesDotDot)
{
    const std::string folder = Path("sandbox");
    ASSERT_TRUE(CreateDirectoryIfMissing(folder));
    // The sibling's name begins with the folder's name, so a bare text prefix test would wrongly
    // accept paths in it.
    ASSERT_TRUE(CreateDirectoryIfMissing(Path("sandbox-other")));
    // The link sits inside the sandbox but leads to its parent, so paths through it look inside
    // while really being outside.
    ASSERT_EQ(symlink(m_Root.c_str(), Path("sandbox/escape").c_str()), 0);

    EXPECT_TRUE(IsPathInFolder(folder + "/file.txt", folder));
    EXPECT_TRUE(IsPathInFolder(folder + "/./sub//file.txt", folder));
    // Steps out of the folder and into the sibling; the decision must rest on the resolved path.
    EXPECT_FALSE(IsPathInFolder(folder + "/../sandbox-other/file", folder));
    EXPECT_FALSE(IsPathInFolder(folder + "/sub/../../x", folder));
    EXPECT_FALSE(IsPathInFolder(Path("sandbox-other/file"), folder));
    // A link inside the folder that points out of it is resolved first.
    EXPECT_FALSE(IsPathInFolder(folder + "/escape/sandbox-other", folder));
    // The end of the path does not exist yet, but the link before it does and must still be
    // followed. The next check shows that a missing end alone is no reason to refuse.
    EXPECT_FALSE(IsPathInFolder(folder + "/escape/not-yet-created/file", folder));
    EXPECT_TRUE(IsPathInFolder(folder + "/not-yet-created/file", folder));
    // Relative paths resolve against the working directory.
    EXPECT_TRUE(IsPathInFolder("file.txt", GetCurrentDirectory()));
    // The same relative name is outside any folder that does not hold the working directory.
    EXPECT_FALSE(IsPathInFolder("file.txt", folder));
}

// The second write is shorter than the first, so a length of 3 shows that the old contents were
// replaced, not overwritten in part.
TEST_F(FilesTest, WriteBytesToFileReplacesAtomically)
{
    const std::string target = Path("settings.bin");
    ASSERT_TRUE(WriteBytesToFile("old contents", 12, target));
    ASSERT_TRUE(WriteBytesToFile("new", 3, target));
    EngineString text;
    ASSERT_TRUE(ReadWholeFile(text, target));
    EXPECT_EQ(text, "new");
    EXPECT_EQ(GetFileLength(target), 3u);
    // Only the target remains: no temporary file is left behind.
    EXPECT_EQ(CountEntries(m_Root), 1u);

    // A failed write (no such folder) reports and leaves nothing.
    LogCapture capture;
    EXPECT_FALSE(WriteBytesToFile("x", 1, Path("missing/file")));
    // The failure must be logged exactly once.
    EXPECT_EQ(capture.CountContaining("Failed to write file at path: "), 1u);
    EXPECT_EQ(CountEntries(m_Root), 1u);

    // Writing over a folder fails and keeps the folder.
    ASSERT_TRUE(CreateDirectoryIfMissing(Path("folder")));
    EXPECT_FALSE(WriteBytesToFile("x", 1, Path("folder")));
    EXPECT_TRUE(DirectoryExists(Path("folder")));
    // The two entries are settings.bin and the folder: the failed write left no temporary file
    // beside them.
    EXPECT_EQ(CountEntries(m_Root), 2u);
}

TEST_F(FilesTest, ReadWholeFileFailsCleanly)
{
    // Starts with old text to show that a failed read clears the output, so a caller that ignores
    // the result does not go on with stale data.
    EngineString out = "stale";
    EXPECT_FALSE(ReadWholeFile(out, Path("absent")));
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(WriteBytesToFile("", 0, Path("empty")));
    // An empty file is a successful read; only the return value tells it from a missing one.
    EXPECT_TRUE(ReadWholeFile(out, Path("empty")));
    EXPECT_TRUE(out.empty());
    // A length of 0 is also the answer for a missing file, so it does not prove that the file
    // exists.
    EXPECT_EQ(GetFileLength(Path("absent")), 0u);
    EXPECT_FALSE(ReadWholeFile(out, m_Root)); // a folder
}

TEST_F(FilesTest, FileObjectReadsWritesAndReportsMisuse)
{
    const std::string path = Path("data.bin");
    File file;
    LogCapture capture;
    char buffer[16] = {};
    // Using a file before it is opened fails with a logged message: a read returns 0 bytes and a
    // write returns false.
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_EQ(capture.CountContaining("Reading failed because the file was not opened"), 1u);
    EXPECT_EQ(capture.CountContaining("Writing failed because the file was not opened"), 1u);

    EXPECT_FALSE(file.Open(path, File::kReadPermission));
    EXPECT_EQ(capture.CountContaining("Failed to open file at path: " + path), 1u);
    EXPECT_FALSE(file.Open(path, File::kReadPermission, File::kSilentReturnOnOpenFail));
    // Still 1 for any path: the silent open added no message.
    EXPECT_EQ(capture.CountContaining("Failed to open file at path: "), 1u);

    ASSERT_TRUE(file.Open(path, File::kWritePermission));
    EXPECT_TRUE(file.Write("0123456789", 10));
    // Overwrites in the middle without changing the length: 0123456789 becomes 01AB456789.
    EXPECT_TRUE(file.WriteAt(2, "AB", 2));
    EXPECT_TRUE(file.Close());

    ASSERT_TRUE(file.Open(path, File::kReadPermission));
    EXPECT_EQ(file.GetLength(), 10u);
    // Reads from offset 1 and leaves the position at 5, so the following read of up to 100 bytes
    // gets just the 5 that remain.
    EXPECT_EQ(file.ReadAt(1, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "1AB4");
    EXPECT_EQ(file.Read(buffer, 100), 5u); // continues where ReadAt stopped
    EXPECT_EQ(std::string(buffer, 5), "56789");
    // Positioned reads may also go backwards, even after the end was reached.
    EXPECT_EQ(file.ReadAt(0, buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "01");
}

TEST_F(FilesTest, RemovePathRecursiveNeverFollowsLinks)
{
    // outside/keep.txt must survive removing a tree that links to it.
    ASSERT_TRUE(CreateDirectoryRecursive(Path("outside")));
    ASSERT_TRUE(WriteBytesToFile("keep", 4, Path("outside/keep.txt")));
    ASSERT_TRUE(CreateDirectoryRecursive(Path("tree/a/b")));
    ASSERT_TRUE(WriteBytesToFile("x", 1, Path("tree/a/b/file")));
    // One link to a folder and one to a file, at different depths. Following either while deleting
    // would destroy keep.txt outside the tree.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/a/link-to-dir").c_str()), 0);
    ASSERT_EQ(symlink(Path("outside/keep.txt").c_str(), Path("tree/link-to-file").c_str()), 0);

    EXPECT_TRUE(RemovePathRecursive(Path("tree")));
    EXPECT_FALSE(DirectoryExists(Path("tree")));
    EXPECT_TRUE(FileExists(Path("outside/keep.txt")));

    // A link given directly is removed as a link.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("direct-link").c_str()), 0);
    EXPECT_TRUE(RemovePathRecursive(Path("direct-link")));
    EXPECT_TRUE(FileExists(Path("outside/keep.txt")));

    // A path that is already gone counts as removed, so cleanup can be repeated.
    EXPECT_TRUE(RemovePathRecursive(Path("never-existed")));
}

TEST_F(FilesTest, DirectoriesAndListing)
{
    ASSERT_TRUE(WriteBytesToFile("x", 1, Path("blocker")));
    // A file with that name is an error, while a folder already there is success, as the repeated
    // call on dir shows.
    EXPECT_FALSE(CreateDirectoryIfMissing(Path("blocker")));
    EXPECT_TRUE(CreateDirectoryIfMissing(Path("dir")));
    EXPECT_TRUE(CreateDirectoryIfMissing(Path("dir")));
    struct stat st;
    ASSERT_EQ(stat(Path("dir").c_str(), &st), 0);
    // umask can be read only by setting it, so it is set to 0 and put straight back; until then it
    // is wrong for the whole process.
    const mode_t mask = umask(0);
    umask(mask);
    // The expected mode depends on the user's umask: 022 leaves 0755, 077 leaves 0700.
    EXPECT_EQ(st.st_mode & 0777, 0755u & ~mask);
    EXPECT_TRUE(CreateDirectoryRecursive(Path("deep/er/still")));
    EXPECT_TRUE(DirectoryExists(Path("deep/er/still")));
    EXPECT_FALSE(FileExists(Path("deep")));
    EXPECT_TRUE(FileExists(Path("blocker")));

    StringSet entries;
    ASSERT_TRUE(ListDirectory(m_Root, entries));
    // Listing does not descend: of deep/er/still only deep appears, beside blocker and dir.
    ASSERT_EQ(entries.size(), 3u);
    // The set iterates in sorted order, and its entries are full paths, not bare names.
    auto it = entries.begin();
    EXPECT_EQ(*it++, Path("blocker"));
    EXPECT_EQ(*it++, Path("deep"));
    EXPECT_EQ(*it++, Path("dir"));

    StringSet filtered;
    // The filter sees the bare name, which is why testing its first letter works; deep and dir
    // pass.
    ASSERT_TRUE(ListDirectory(m_Root, filtered, [](std::string_view name) { return name[0] == 'd'; }));
    EXPECT_EQ(filtered.size(), 2u);

    StringSet none;
    EXPECT_FALSE(ListDirectory(Path("nope"), none));
}

TEST_F(FilesTest, DataFolderIsAValueNotTheWorkingDirectory)
{
    ASSERT_TRUE(CreateDirectoryRecursive(Path("Data/Raw")));
    ASSERT_TRUE(WriteBytesToFile("m", 1, Path("Data/mainData")));
    // Taken before the data folder is set, to be compared with afterwards.
    const EngineString working = GetCurrentDirectory();
    SetDataFolder(Path("Data"));
    char process[4096];
    // Asks the system itself, after SetDataFolder, so a hidden change of directory would show.
    ASSERT_NE(getcwd(process, sizeof(process)), nullptr);
    EXPECT_EQ(GetDataFolder(), Path("Data"));
    EXPECT_EQ(GetStreamingAssetsFolder(), Path("Data/Raw"));
    EXPECT_TRUE(FileExists(JoinPath(GetDataFolder(), "mainData")));
    // Neither the engine's nor the process's working directory moves.
    EXPECT_EQ(GetCurrentDirectory(), working);
    EXPECT_EQ(std::string(process), std::string(GetCurrentDirectory()));
    // Relative paths resolve against the working directory even while a data folder is set.
    EXPECT_EQ(MakeAbsolutePath("level0"), JoinPath(working, "level0"));
    EXPECT_EQ(MakeAbsolutePath("/abs/path"), "/abs/path");
    ClearDataFolder();
    // Once cleared, the default is the Data folder beside the executable.
    EXPECT_EQ(GetDataFolder(), JoinPath(GetExecutableFolder(), "Data"));
}

TEST_F(FilesTest, WritableFoldersLiveUnderTheRoot)
{
    SetFolderRoot(m_Root);
    const EngineString documents = GetPersistentDataFolder();
    const EngineString caches = GetCachesFolder();
    EXPECT_EQ(documents, Path("Documents"));
    EXPECT_EQ(caches, Path("Caches"));
    EXPECT_EQ(GetTemporaryCacheFolder(), caches);
    // Nothing in the test made this folder, so asking for its path must have created it.
    EXPECT_TRUE(DirectoryExists(documents));
    EXPECT_TRUE(IsPathInFolder(GetTemporaryFolder(), m_Root));

    // A file where the root should be: the folders come back empty.
    ASSERT_TRUE(WriteBytesToFile("x", 1, Path("file-root")));
    // No folder can be created below a regular file, so the getter reports failure through an
    // empty path.
    SetFolderRoot(Path("file-root"));
    EXPECT_EQ(GetPersistentDataFolder(), "");

    // The environment override works as well.
    SetFolderRoot("");
    setenv("KAVRA_FOLDER_ROOT", Path("env-root").c_str(), 1);
    EXPECT_EQ(GetCachesFolder(), Path("env-root/Caches"));
    // Environment variables outlive the test, and TearDown does not reset this one.
    unsetenv("KAVRA_FOLDER_ROOT");
}

// The retrying open (used for files another process may still be moving into
// place, such as download-cache records) waits for a file that appears a
// moment later; the plain open gives up at once.
TEST_F(FilesTest, RetryingOpenWaitsForAFileThatAppearsLater)
{
    const std::string path = Path("late.txt");
    File file;
    // Confirms that the file is absent, so the later success can only come from waiting.
    EXPECT_FALSE(file.Open(path, File::kReadPermission, File::kSilentReturnOnOpenFail));

    // Holds the writer back until the main thread is about to open, so its delay is not used up
    // while the thread starts.
    std::atomic<bool> opening{false};
    std::thread writer([&] {
        while (!opening.load())
            std::this_thread::yield();
        // Well after the first try, well before the last (0.8 s later).
        SleepSeconds(0.05);
        // Written under another name and then renamed, so the file appears at path complete; a
        // retry can never open it half written.
        WriteBytesToFile("late", 4, path + ".tmp");
        std::rename((path + ".tmp").c_str(), path.c_str());
    });
    opening.store(true);
    const bool opened = file.Open(path, File::kReadPermission, File::kSilentReturnOnOpenFail | File::kRetryOnOpenFail);
    // Joined before the assertion: ASSERT_TRUE returns from the test on failure, and destroying a
    // thread that is still joinable ends the program.
    writer.join();
    ASSERT_TRUE(opened);
    char buffer[4] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "late");
}
