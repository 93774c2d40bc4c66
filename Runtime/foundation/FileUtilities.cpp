/*
 * Wraps POSIX and stdio calls for file access, folder handling and path text, and keeps track of
 * the engine's own folders. Relative paths bound for the disk go through MakeAbsolutePath, which
 * joins them to a working directory read once and then cached. File pairs a stdio handle with its
 * own position counter, while whole-file writes bypass it and go through a temporary file and a
 * rename. The folder settings share one FolderState behind FolderMutex, which is not recursive:
 * code holding it must not call a function that may lock it again.
 */
#include "Runtime/foundation/FileUtilities.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/TimeUtilities.h"

namespace
{
// Null-terminated copy for the C library.
struct CPath
{
    explicit CPath(std::string_view p) : text(p) {}
    const char* c_str() const { return text.c_str(); }
    EngineString text;
};

// Allocated once and never deleted, so code running in static destructors can still lock it.
// Folders() follows the same pattern.
std::mutex& FolderMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

// Touched only with FolderMutex held. An empty dataFolder or folderRoot means "not set" and sends
// the getters to their defaults.
struct FolderState
{
    EngineString dataFolder;
    EngineString currentDirectory;
    EngineString folderRoot;
    EngineString projectFolder;
    // Once true, a later chdir no longer affects how relative paths resolve.
    bool currentDirectoryKnown = false;
};

FolderState& Folders()
{
    static FolderState* state = new FolderState();
    return *state;
}

EngineString ProcessCurrentDirectory()
{
    char buffer[PATH_MAX];
    // getcwd fails when the directory was removed or its path exceeds the buffer. "/" keeps the
    // result absolute, which MakeAbsolutePath depends on.
    if (getcwd(buffer, sizeof(buffer)) == nullptr)
        return EngineString("/");
    return EngineString(buffer);
}

bool StatPath(std::string_view path, struct stat& st)
{
    // Without this check an empty path would resolve to the current directory and seem to exist.
    if (path.empty())
        return false;
    // stat follows links, so a link is judged by its target and a dangling one counts as missing.
    return stat(CPath(MakeAbsolutePath(path)).c_str(), &st) == 0;
}

// write may accept fewer bytes than asked, so this loops over the remainder: with 10 bytes and a
// first write of 4, p moves by 4 and count drops to 6.
bool WriteAll(int fd, const void* bytes, size_t count)
{
    const char* p = static_cast<const char*>(bytes);
    while (count > 0)
    {
        const ssize_t n = write(fd, p, count);
        if (n < 0)
        {
            // A signal arrived before any byte was written, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        count -= size_t(n);
    }
    return true;
}

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    // Directories come after their contents (FTW_DEPTH); links are removed
    // as links (FTW_PHYS).
    const int result = (type == FTW_DP) ? rmdir(path) : unlink(path);
    // A nonzero result would stop the nftw walk. An entry that has already vanished is as good as
    // removed, so the walk goes on.
    return result == 0 || errno == ENOENT ? 0 : -1;
}

// Only absolute values are accepted; an unset or relative variable falls back to HOME. With
// XDG_CACHE_HOME unset and HOME=/home/u, the result is /home/u/.cache.
EngineString EnvironmentFolder(const char* variable, const char* homeFallback)
{
    const char* value = getenv(variable);
    if (value != nullptr && value[0] == '/')
        return EngineString(value);
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return EngineString();
    return JoinPath(home, homeFallback);
}

// Creates the folder with its parents; "" on failure.
EngineString EnsureFolder(const EngineString& folder)
{
    if (folder.empty() || !CreateDirectoryRecursive(folder))
        return EngineString();
    return folder;
}
} // namespace

// ---- File ----

File::File() : m_Handle(nullptr), m_Position(0)
{
}

File::~File()
{
    // The result is dropped here, so a writer that must know whether its buffered data was written
    // has to call Close itself.
    Close();
}

// A file that is already open is closed first. After a failure the object is closed, but GetPath
// returns the new path.
bool File::Open(std::string_view path, int mode, int flags)
{
    Close();
    m_Path = MakeAbsolutePath(path);
    // Any mode other than kWritePermission opens for reading. "wb" truncates an existing file.
    const char* fopenMode = mode == kWritePermission ? "wb" : "rb";
    // Five tries have four pauses between them, so a failing open can hold the calling thread for
    // about 0.8 s.
    const int tries = (flags & kRetryOnOpenFail) ? 5 : 1;
    for (int attempt = 0; attempt < tries; ++attempt)
    {
        if (attempt != 0)
            SleepSeconds(0.2);
        FILE* f = fopen(m_Path.c_str(), fopenMode);
        if (f != nullptr)
        {
            m_Handle = f;
            m_Position = 0;
            return true;
        }
    }
    if (!(flags & kSilentReturnOnOpenFail))
        LogReport(EngineString("Failed to open file at path: ") + m_Path, 0, __FILE__, __LINE__, kLogModeError, 0, 0);
    return false;
}

bool File::Close()
{
    if (m_Handle == nullptr)
        return true;
    // fclose flushes the stdio buffer, so a write error may first show up here. The handle is
    // unusable afterwards even on failure, hence it is cleared either way.
    const bool ok = fclose(static_cast<FILE*>(m_Handle)) == 0;
    m_Handle = nullptr;
    m_Position = 0;
    return ok;
}

// Needs an open handle; ReadAt and WriteAt check that first. A failed seek leaves m_Position as it
// was.
bool File::SeekTo(UInt64 position)
{
    // Sequential access skips fseeko, which could throw away stdio's read buffer. This relies on
    // each read and write advancing m_Position by the bytes actually moved.
    if (position == m_Position)
        return true;
    if (fseeko(static_cast<FILE*>(m_Handle), off_t(position), SEEK_SET) != 0)
        return false;
    m_Position = position;
    return true;
}

size_t File::Read(void* buffer, size_t count)
{
    if (m_Handle == nullptr)
    {
        LogReport("Reading failed because the file was not opened", 0, __FILE__, __LINE__, kLogModeError, 0, 0);
        return 0;
    }
    const size_t n = fread(buffer, 1, count, static_cast<FILE*>(m_Handle));
    m_Position += n;
    return n;
}

size_t File::ReadAt(UInt64 position, void* buffer, size_t count)
{
    if (m_Handle == nullptr)
    {
        LogReport("Reading failed because the file was not opened", 0, __FILE__, __LINE__, kLogModeError, 0, 0);
        return 0;
    }
    if (!SeekTo(position))
    {
        LogReport(FormatString("Failed to seek to %llu in file %s", (unsigned long long)position, m_Path.c_str()), 0,
                  __FILE__, __LINE__, kLogModeError, 0, 0);
        return 0;
    }
    const size_t n = Read(buffer, count);
    // A short count can also just mean end of file, which is not reported; ferror tells the two
    // apart.
    if (n < count && ferror(static_cast<FILE*>(m_Handle)))
    {
        LogReport(FormatString("Failed to read %zu bytes at %llu from file %s", count, (unsigned long long)position,
                               m_Path.c_str()),
                  0, __FILE__, __LINE__, kLogModeError, 0, 0);
        // The error flag is sticky: left set, it would make a later short read at end of file look
        // like a failure.
        clearerr(static_cast<FILE*>(m_Handle));
    }
    return n;
}

bool File::Write(const void* bytes, size_t count)
{
    if (m_Handle == nullptr)
    {
        LogReport("Writing failed because the file was not opened", 0, __FILE__, __LINE__, kLogModeError, 0, 0);
        return false;
    }
    // Success means stdio took the bytes; they may stay in its buffer until a flush or Close.
    const size_t n = fwrite(bytes, 1, count, static_cast<FILE*>(m_Handle));
    m_Position += n;
    return n == count;
}

bool File::WriteAt(UInt64 position, const void* bytes, size_t count)
{
    if (m_Handle == nullptr)
    {
        LogReport("Writing failed because the file was not opened", 0, __FILE__, __LINE__, kLogModeError, 0, 0);
        return false;
    }
    if (!SeekTo(position))
        return false;
    return Write(bytes, count);
}

UInt64 File::GetLength()
{
    if (m_Handle == nullptr)
        return 0;
    // fstat sees only what has reached the file, so bytes still buffered by Write must be flushed
    // to be counted.
    fflush(static_cast<FILE*>(m_Handle));
    struct stat st;
    if (fstat(fileno(static_cast<FILE*>(m_Handle)), &st) != 0)
        return 0;
    return UInt64(st.st_size);
}

// ---- whole files ----

bool ReadWholeFile(EngineString& out, std::string_view path)
{
    out.clear();
    File file;
    if (!file.Open(path, File::kReadPermission, File::kSilentReturnOnOpenFail))
        return false;
    const UInt64 length = file.GetLength();
    if (length > UInt64(SIZE_MAX / 2))
        return false;
    out.resize(size_t(length));
    // An empty file succeeds without a read. If the file shrinks after its length was taken, the
    // short read makes the whole call fail.
    if (length != 0 && file.Read(out.data(), size_t(length)) != size_t(length))
    {
        out.clear();
        return false;
    }
    return true;
}

bool WriteBytesToFile(const void* bytes, size_t count, std::string_view path)
{
    // Together with the process id, the counter gives concurrent writers of one target different
    // temporary names.
    static std::atomic<unsigned> s_Counter{0};
    const EngineString target = MakeAbsolutePath(path);
    // For target /a/b.txt, process 42 and counter 0 this gives /a/b.txt.tmp-42-0. Staying in the
    // target's folder normally keeps both names on one file system, which rename requires.
    const EngineString temp = FormatString("%s.tmp-%d-%u", target.c_str(), int(getpid()), s_Counter.fetch_add(1));
    // O_EXCL makes open fail if the temporary name already exists, so another file is never
    // overwritten. The parent folder must exist already.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        LogReport(EngineString("Failed to write file at path: ") + target, 0, __FILE__, __LINE__, kLogModeError, 0, 0);
        return false;
    }
    // The data is synced before the rename, so the target name is not moved to contents that are
    // still unflushed.
    bool ok = WriteAll(fd, bytes, count) && fsync(fd) == 0;
    // close stands on the left of && so that the descriptor is released even when writing failed.
    ok = (close(fd) == 0) && ok;
    if (ok)
        ok = rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
    {
        unlink(temp.c_str());
        LogReport(EngineString("Failed to write file at path: ") + target, 0, __FILE__, __LINE__, kLogModeError, 0, 0);
    }
    return ok;
}

bool WriteTextToFile(std::string_view text, std::string_view path)
{
    return WriteBytesToFile(text.data(), text.size(), path);
}

UInt64 GetFileLength(std::string_view path)
{
    struct stat st;
    // Folders and missing files give 0, just as an empty file does; FileExists tells them apart.
    if (!StatPath(path, st) || !S_ISREG(st.st_mode))
        return 0;
    return UInt64(st.st_size);
}

// ---- files and folders ----

bool FileExists(std::string_view path)
{
    struct stat st;
    return StatPath(path, st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path)
{
    struct stat st;
    return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool CreateDirectoryIfMissing(std::string_view path)
{
    if (path.empty())
        return false;
    const EngineString absolute = MakeAbsolutePath(path);
    struct stat st;
    if (stat(absolute.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (mkdir(absolute.c_str(), 0755) == 0)
        return true;
    // Another thread or process may have created the entry between stat and mkdir. That counts as
    // success only if it is a folder.
    return errno == EEXIST && DirectoryExists(absolute);
}

bool CreateDirectoryRecursive(std::string_view path)
{
    if (path.empty())
        return false;
    const EngineString absolute = MakeAbsolutePath(path);
    if (DirectoryExists(absolute))
        return true;
    const EngineString parent = GetPathDirectory(absolute);
    // Recursion climbs until a folder exists, then creates downwards: with only /a present, /a/b/c
    // makes /a/b first, then c. The parent of "/" is "/" itself, so the inequality test ends the
    // climb there.
    if (!parent.empty() && parent != absolute && !CreateDirectoryRecursive(parent))
        return false;
    return CreateDirectoryIfMissing(absolute);
}

bool RemovePathRecursive(std::string_view path)
{
    // An empty path would resolve to the current directory and delete its contents.
    if (path.empty())
        return false;
    const EngineString absolute = MakeAbsolutePath(path);
    struct stat st;
    // lstat looks at a link itself, not its target. A path that is already missing counts as
    // success.
    if (lstat(absolute.c_str(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode))
        nftw(absolute.c_str(), RemoveEntry, 32, FTW_DEPTH | FTW_PHYS);
    else
        unlink(absolute.c_str());
    // Success is judged by looking again, so the results of nftw and unlink are not needed.
    return lstat(absolute.c_str(), &st) != 0 && errno == ENOENT;
}

bool DeleteFileAtPath(std::string_view path)
{
    // Unlike RemovePathRecursive, this returns false when the file is missing.
    return !path.empty() && unlink(CPath(MakeAbsolutePath(path)).c_str()) == 0;
}

bool MovePath(std::string_view from, std::string_view to)
{
    // rename replaces an existing target file and fails across file systems; there is no fallback
    // to copying.
    return rename(CPath(MakeAbsolutePath(from)).c_str(), CPath(MakeAbsolutePath(to)).c_str()) == 0;
}

bool ListDirectory(std::string_view folder, StringSet& out, ListDirectoryFilter filter)
{
    const EngineString absolute = MakeAbsolutePath(folder);
    DIR* dir = opendir(absolute.c_str());
    if (dir == nullptr)
        return false;
    while (struct dirent* entry = readdir(dir))
    {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (filter != nullptr && !filter(name))
            continue;
        // Entries are added to whatever the set already holds, and joined to the folder as it was
        // passed: listing "a" yields "a/x".
        out.insert(JoinPath(folder, name));
    }
    closedir(dir);
    return true;
}

// ---- path text ----

EngineString JoinPath(std::string_view a, std::string_view b)
{
    if (a.empty())
        return EngineString(b);
    if (b.empty())
        return EngineString(a);
    // Stopping at one character preserves the root: "/" and "/x" give "/x", while "a//" and "/b"
    // give "a/b".
    while (a.size() > 1 && a.back() == '/')
        a.remove_suffix(1);
    while (!b.empty() && b.front() == '/')
        b.remove_prefix(1);
    EngineString result;
    result.reserve(a.size() + b.size() + 1);
    result.append(a);
    if (result.back() != '/')
        result.push_back('/');
    result.append(b);
    return result;
}

EngineString JoinPath(std::string_view a, std::string_view b, std::string_view c)
{
    return JoinPath(JoinPath(a, b), c);
}

EngineString GetPathFileName(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return EngineString(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

EngineString GetPathDirectory(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return EngineString();
    // "/x" lies in the root, so "/" is returned; "" would mean the path names no folder.
    if (slash == 0)
        return EngineString("/");
    return EngineString(path.substr(0, slash));
}

EngineString GetPathExtension(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name, so "a.b/c" has no extension. A leading
    // dot does count: ".x" gives "x".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return EngineString();
    return EngineString(path.substr(dot + 1));
}

EngineString RemovePathExtension(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return EngineString(path);
    // Only the last extension goes: "a.tar.gz" becomes "a.tar".
    return EngineString(path.substr(0, dot));
}

EngineString AppendExtension(std::string_view path, std::string_view extension)
{
    if (extension.empty())
        return EngineString(path);
    EngineString result(path);
    result.push_back('.');
    result.append(extension);
    return result;
}

EngineString GetPathNameWithoutExtension(std::string_view path)
{
    return RemovePathExtension(GetPathFileName(path));
}

EngineString MakeAbsolutePath(std::string_view path)
{
    if (!path.empty() && path.front() == '/')
        return EngineString(path);
    // Locks FolderMutex through GetCurrentDirectory. ".." is kept as it stands, and an empty path
    // gives the current directory.
    return JoinPath(GetCurrentDirectory(), path);
}

void NormalizePathSeparators(EngineString& path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
}

// Uses a stack of components: "/a/./b/../c" pushes a and b, pops b, pushes c and yields "/a/c".
// The input must not be a view of out, which is cleared before the parts are joined.
bool NormalizePath(std::string_view path, EngineString& out)
{
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    bool ok = true;
    SplitString(path, '/', [&](std::string_view part) {
        if (part.empty() || part == ".")
            return;
        if (part == "..")
        {
            // One climb too far fails the whole path, whatever follows: "a/../../b" is refused.
            if (parts.empty())
                ok = false;
            else
                parts.pop_back();
            return;
        }
        parts.push_back(part);
    });
    out.clear();
    if (!ok)
        return false;
    if (absolute)
        out.push_back('/');
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i != 0)
            out.push_back('/');
        out.append(parts[i]);
    }
    return true;
}

bool PathHasFolderPrefix(std::string_view path, std::string_view folder)
{
    if (folder.empty())
        return true;
    if (path.size() < folder.size())
        return false;
    if (CompareIgnoreCase(path.substr(0, folder.size()), folder) != 0)
        return false;
    // The match must end at a component boundary: "/data2/x" begins with "/data", but the next
    // character is '2', so it is rejected.
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

namespace
{
bool HasDotDotComponent(std::string_view path)
{
    bool found = false;
    // Compares whole components, so a name such as "a..b" does not count.
    SplitString(path, '/', [&](std::string_view part) { found = found || part == ".."; });
    return found;
}

// Absolute, with links resolved in the longest part of the path that exists
// (so a link inside a folder cannot hide where a new file would land).
bool CanonicalPath(std::string_view path, EngineString& out)
{
    EngineString lexical;
    if (!NormalizePath(MakeAbsolutePath(path), lexical))
        return false;
    std::string_view existing = lexical.view();
    char resolved[PATH_MAX];
    for (;;)
    {
        const EngineString prefix(existing);
        // Tries ever shorter prefixes. If /d/link points to /e and /d/link/new does not exist, the
        // second try resolves /d/link to /e, and the rest, "/new", is joined back to give /e/new.
        if (realpath(prefix.c_str(), resolved) != nullptr)
        {
            out = resolved;
            const std::string_view rest = lexical.view().substr(existing.size());
            if (!rest.empty())
                out = JoinPath(out, rest);
            return true;
        }
        const size_t slash = existing.rfind('/');
        // No prefix below the root could be resolved, so the lexically normalised path is the
        // answer.
        if (slash == std::string_view::npos || slash == 0)
        {
            out = lexical;
            return true;
        }
        existing = existing.substr(0, slash);
    }
}
} // namespace

bool IsPathInFolder(std::string_view path, std::string_view folder)
{
    // An empty folder means no restriction, so every path is accepted.
    if (folder.empty())
        return true;
    // Must look at the path as given, because normalising in CanonicalPath would remove the ".."
    // components.
    if (HasDotDotComponent(path))
        return false;
    EngineString canonicalPath, canonicalFolder;
    if (!CanonicalPath(path, canonicalPath) || !CanonicalPath(folder, canonicalFolder))
        return false;
    return PathHasFolderPrefix(canonicalPath, canonicalFolder);
}

// ---- folders ----

void SetDataFolder(std::string_view folder)
{
    // Resolved before locking: a relative folder makes MakeAbsolutePath take FolderMutex, and
    // locking it twice on one thread would deadlock.
    const EngineString absolute = MakeAbsolutePath(folder);
    {
        std::lock_guard<std::mutex> lock(FolderMutex());
        Folders().dataFolder = absolute;
    }
}

void ClearDataFolder()
{
    std::lock_guard<std::mutex> lock(FolderMutex());
    Folders().dataFolder.clear();
}

EngineString GetDataFolder()
{
    {
        std::lock_guard<std::mutex> lock(FolderMutex());
        if (!Folders().dataFolder.empty())
            return Folders().dataFolder;
    }
    // Runs after the lock is released, since GetExecutableFolder may fall back to
    // GetCurrentDirectory, which locks it again.
    return JoinPath(GetExecutableFolder(), "Data");
}

EngineString GetStreamingAssetsFolder()
{
    return JoinPath(GetDataFolder(), "Raw");
}

void SetFolderRoot(std::string_view root)
{
    // An empty root must stay empty to mean "no override"; MakeAbsolutePath would turn it into the
    // current directory.
    const EngineString absolute = root.empty() ? EngineString() : MakeAbsolutePath(root);
    std::lock_guard<std::mutex> lock(FolderMutex());
    Folders().folderRoot = absolute;
}

EngineString GetFolderRoot()
{
    {
        std::lock_guard<std::mutex> lock(FolderMutex());
        if (!Folders().folderRoot.empty())
            return Folders().folderRoot;
    }
    // Consulted on each call while no root is set, so SetFolderRoot takes precedence. An empty
    // result sends callers to the XDG folders.
    const char* root = getenv("KAVRA_FOLDER_ROOT");
    if (root != nullptr && root[0] != '\0')
        return MakeAbsolutePath(root);
    return EngineString();
}

EngineString GetPersistentDataFolder()
{
    const EngineString root = GetFolderRoot();
    // With root /t this is /t/Documents. Without a root, the result is "" if neither XDG_DATA_HOME
    // nor HOME is an absolute path.
    if (!root.empty())
        return EnsureFolder(JoinPath(root, "Documents"));
    const EngineString base = EnvironmentFolder("XDG_DATA_HOME", ".local/share");
    return base.empty() ? EngineString() : EnsureFolder(JoinPath(base, "kavra"));
}

EngineString GetCachesFolder()
{
    const EngineString root = GetFolderRoot();
    if (!root.empty())
        return EnsureFolder(JoinPath(root, "Caches"));
    const EngineString base = EnvironmentFolder("XDG_CACHE_HOME", ".cache");
    return base.empty() ? EngineString() : EnsureFolder(JoinPath(base, "kavra"));
}

EngineString GetTemporaryCacheFolder()
{
    return GetCachesFolder();
}

EngineString GetTemporaryFolder()
{
    const EngineString caches = GetCachesFolder();
    // Lies inside the caches folder, so removing the caches removes it too.
    return caches.empty() ? EngineString() : EnsureFolder(JoinPath(caches, "tmp"));
}

EngineString GetProjectFolder()
{
    std::lock_guard<std::mutex> lock(FolderMutex());
    return Folders().projectFolder;
}

void SetProjectFolder(std::string_view folder)
{
    std::lock_guard<std::mutex> lock(FolderMutex());
    // Stored as given; unlike the data folder it is not made absolute.
    Folders().projectFolder = folder;
}

EngineString GetCurrentDirectory()
{
    std::lock_guard<std::mutex> lock(FolderMutex());
    FolderState& f = Folders();
    // Only the first call asks the system. ProcessCurrentDirectory takes no lock, so it can run
    // while FolderMutex is held.
    if (!f.currentDirectoryKnown)
    {
        f.currentDirectory = ProcessCurrentDirectory();
        f.currentDirectoryKnown = true;
    }
    return f.currentDirectory;
}

EngineString GetExecutableFolder()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return GetCurrentDirectory();
    // readlink does not null-terminate the buffer, so the length it returned bounds the text.
    return GetPathDirectory(std::string_view(buffer, size_t(n)));
}
