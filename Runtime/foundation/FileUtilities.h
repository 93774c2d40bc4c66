#pragma once
// Files, paths and the engine's folders. Paths are '/'-separated UTF-8.
#include <set>
#include <string_view>

#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"

typedef std::set<EngineString, std::less<>> StringSet;

// A file opened for reading ("rb") or writing ("wb").
class File
{
public:
    enum Mode
    {
        kReadPermission = 0,
        kWritePermission = 1
    };
    enum Flags
    {
        kSilentReturnOnOpenFail = 1, // no "Failed to open file at path: " report
        kRetryOnOpenFail = 2         // up to 4 more tries, 0.2 s apart
    };

    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(std::string_view path, int mode, int flags = 0);
    bool Close();
    bool IsOpen() const { return m_Handle != nullptr; }

    // Bytes read.
    size_t Read(void* buffer, size_t count);
    // Seeks only when the position differs; bytes read.
    size_t ReadAt(UInt64 position, void* buffer, size_t count);
    // True when every byte was written.
    bool Write(const void* bytes, size_t count);
    bool WriteAt(UInt64 position, const void* bytes, size_t count);

    UInt64 GetPosition() const { return m_Position; }
    UInt64 GetLength();
    const EngineString& GetPath() const { return m_Path; }

private:
    bool SeekTo(UInt64 position);

    void* m_Handle; // FILE*
    UInt64 m_Position;
    EngineString m_Path;
};

// False (and `out` emptied) when the file cannot be opened or read whole.
bool ReadWholeFile(EngineString& out, std::string_view path);
// Writes a temporary file beside the target and renames it over the target,
// so readers never see a half-written file.
bool WriteBytesToFile(const void* bytes, size_t count, std::string_view path);
bool WriteTextToFile(std::string_view text, std::string_view path);
// 0 when the file cannot be opened.
UInt64 GetFileLength(std::string_view path);

// Relative paths resolve against the working directory the process started
// in; nothing changes it. Files of the data folder are opened by full path.
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);
// False when a file is in the way; creates with mode 0755.
bool CreateDirectoryIfMissing(std::string_view path);
// Creates every missing parent too.
bool CreateDirectoryRecursive(std::string_view path);
// Deletes a file, or a folder with its contents. Symbolic links are removed,
// never followed. True when nothing is left at the path.
bool RemovePathRecursive(std::string_view path);
bool DeleteFileAtPath(std::string_view path);
bool MovePath(std::string_view from, std::string_view to);

// Full paths of the entries of a folder (not recursive, without "." and
// ".."), sorted. False when the folder cannot be read. The optional filter
// drops entries for which it returns false (it gets the entry name).
typedef bool (*ListDirectoryFilter)(std::string_view name);
bool ListDirectory(std::string_view folder, StringSet& out, ListDirectoryFilter filter = nullptr);

// Exactly one "/" between the parts; an empty part yields the other.
EngineString JoinPath(std::string_view a, std::string_view b);
EngineString JoinPath(std::string_view a, std::string_view b, std::string_view c);
// After the last "/".
EngineString GetPathFileName(std::string_view path);
// Up to (not including) the last "/"; "" when there is none.
EngineString GetPathDirectory(std::string_view path);
// After the last "." of the last component; "" when there is none.
EngineString GetPathExtension(std::string_view path);
EngineString RemovePathExtension(std::string_view path);
EngineString AppendExtension(std::string_view path, std::string_view extension);
EngineString GetPathNameWithoutExtension(std::string_view path);
// Unchanged when it starts with "/", else joined to the current directory.
EngineString MakeAbsolutePath(std::string_view path);
// Replaces every '\' by '/'.
void NormalizePathSeparators(EngineString& path);
// Removes "." and empty components and resolves ".." lexically; false when a
// ".." would climb above the root (or above the start of a relative path).
bool NormalizePath(std::string_view path, EngineString& out);

// Prefix test: the first folder-length characters match ignoring ASCII case,
// and the folder is empty, the lengths are equal, the path continues with
// '/', or the folder ends in '/'.
bool PathHasFolderPrefix(std::string_view path, std::string_view folder);
// Access check: both paths are made absolute and normalised first, and a
// path that still names ".." (or climbs out) is refused. Then the prefix test.
bool IsPathInFolder(std::string_view path, std::string_view folder);

// The engine's folders.
// The data folder is made absolute; it is a value, never the working
// directory.
void SetDataFolder(std::string_view folder);
void ClearDataFolder();
// The data folder ("Data" beside the executable unless set).
EngineString GetDataFolder();
EngineString GetStreamingAssetsFolder(); // <data>/Raw
// Documents and caches, created with their parents; "" on failure. They live
// under the folder root: $KAVRA_FOLDER_ROOT or SetFolderRoot when set (tests),
// else $XDG_DATA_HOME/kavra and $XDG_CACHE_HOME/kavra.
EngineString GetPersistentDataFolder();
EngineString GetTemporaryCacheFolder();
EngineString GetCachesFolder();
EngineString GetTemporaryFolder();
// Overrides the root of the writable folders; "" returns to the default.
void SetFolderRoot(std::string_view root);
EngineString GetFolderRoot();
EngineString GetProjectFolder();
void SetProjectFolder(std::string_view folder);
EngineString GetCurrentDirectory();
EngineString GetExecutableFolder();
