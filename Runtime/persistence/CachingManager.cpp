/*
 * Keeps downloaded files in named caches under one root folder and decides which of them stay. An
 * entry is a folder named by a hash of file name and version, holding a small text file with its
 * last use, file names and URL. That text is the lasting record; a scan thread rebuilds the
 * in-memory index from it. The index is sorted by last use, so eviction starts at its front.
 * Scanner and callers share it under m_Mutex, while m_Ready both reports the end of a scan and
 * asks a running one to stop.
 */
#include "Runtime/persistence/CachingManager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <nettle/sha1.h>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/foundation/UUID.h"

namespace fs = std::filesystem;

namespace
{

const char kInfoFileName[] = "__info";
const char kLockFileName[] = "__lock";
const char kBackupAttribute[] = "user.kavra.nobackup";

// Empty lines are dropped, so positions in the result count non-empty lines. A text of "5", a
// blank line and "7" gives two entries, with "7" at index 1.
std::vector<EngineString> SplitLines(std::string_view text)
{
    std::vector<EngineString> lines;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == EngineString::npos)
            end = text.size();
        if (end > start)
            lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The whole text has to be a number: "12x" fails, and so does a line ending in a carriage return.
// Leading blanks pass, and strtoll clamps values beyond its range.
bool ParseInt(const EngineString& text, long long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

// Opens quietly for writing, retrying a few times: another process may
// briefly hold the file.
FILE* OpenForWritingWithRetry(const EngineString& path)
{
    // Five attempts with four pauses of 0.2 seconds, so a caller can be held up for about 0.8
    // seconds before it gets null.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (FILE* file = std::fopen(path.c_str(), "wb"))
            return file;
        if (attempt < 4)
            SleepSeconds(0.2);
    }
    return nullptr;
}

size_t WriteInfoText(const EngineString& path, const EngineString& text)
{
    FILE* file = OpenForWritingWithRetry(path);
    if (file == nullptr)
        return 0;
    ExcludeFromBackup(path, true);
    const size_t written = std::fwrite(text.data(), 1, text.size(), file);
    // fclose flushes the buffered text, so a full disk may show up only in its result. It comes
    // first in the condition so that the file is closed even after a short write.
    const bool ok = std::fclose(file) == 0 && written == text.size();
    return ok ? written : 0;
}

UInt64 GetDirectorySize(const EngineString& path)
{
    UInt64 size = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(fs::path(path.view()), ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code sizeError;
        // is_regular_file and file_size follow a link to its target, so links are left out to
        // count just what lies in this folder.
        if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError))
            size += it->file_size(sizeError);
    }
    return size;
}

// Probes with a non-blocking exclusive lock. EWOULDBLOCK means that another open of the file holds
// a lock, possibly one in this same process. If the probe gets the lock, close gives it up again.
// A file that cannot be opened counts as not locked.
bool IsFileLocked(const EngineString& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

} // namespace

EngineString SHA1HexDigest(std::string_view text)
{
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
    static const char hex[] = "0123456789abcdef";
    EngineString out;
    for (uint8_t byte : digest)
    {
        // High half first: the byte 0xa3 gives 'a' (10) and then '3', so the 20 bytes of a digest
        // become 40 characters.
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 15]);
    }
    return out;
}

// Hashes the last path part without its query, plus the version. "dir/level.bundle?x=1" with
// version 3 hashes "level.bundle@3", and with version 0 just "level.bundle". URLs that differ only
// in their directory share an entry folder, which is why ReadEntry compares the stored URL.
EngineString GetCacheEntryName(std::string_view url, int version)
{
    const size_t slash = url.rfind('/');
    EngineString name = slash == EngineString::npos ? url : url.substr(slash + 1);
    const size_t query = name.find('?');
    if (query != EngineString::npos)
        name.resize(query);
    if (version != 0)
        name += FormatString("@%d", version).c_str();
    return SHA1HexDigest(name);
}

EngineString GetCacheRootPath()
{
    const EngineString caches = GetCachesFolder();
    if (caches.empty())
        return EngineString();
    return EngineString(JoinPath(caches, "KavraCache"));
}

// An empty result means that there is no caches folder or that creation failed. Without create the
// path is returned whether or not it exists.
EngineString GetCachePath(std::string_view relative, bool create)
{
    const EngineString root = GetCacheRootPath();
    if (root.empty())
        return EngineString();
    const EngineString path = relative.empty() ? root : EngineString(JoinPath(root, relative));
    if (create && !CreateDirectoryRecursive(path))
        return EngineString();
    return path;
}

// The random name keeps parallel downloads, also those of other processes, out of each other's
// folder.
EngineString CreateCacheTempFolder()
{
    UInt8 uuid[16];
    CreateUUID(uuid);
    return GetCachePath(EngineString(JoinPath("Temp", UUIDToHexString(uuid))), true);
}

// A name has to remain one path component inside its folder and must not collide with the two
// bookkeeping files. A NUL is refused because a C string path would end there and name a different
// file.
bool IsSafeCacheFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name == kInfoFileName || name == kLockFileName)
        return false;
    return name.find_first_of("/\\") == EngineString::npos && name.find('\0') == EngineString::npos;
}

int GetCacheTimeNow()
{
    return static_cast<int>(std::time(nullptr));
}

bool ReadCacheEntryInfo(std::string_view folder, CacheEntryInfo& info, bool wantNames)
{
    EngineString text;
    if (!ReadWholeFile(text, JoinPath(folder, kInfoFileName)))
        return false;
    const std::vector<EngineString> lines = SplitLines(text);
    long long marker = 0, time = 0, count = 0;
    if (lines.size() < 3 || !ParseInt(lines[0], marker) || marker >= 0 || !ParseInt(lines[1], time) ||
        !ParseInt(lines[2], count) || count < 0)
        return false;
    info.time = static_cast<int>(time);
    info.names.clear();
    info.url.clear();
    // The scan needs just the time, so it stops here and the names are not checked.
    if (!wantNames)
        return true;
    // Compared as long long, so a huge count in the file is rejected here before the loop could
    // index past the lines.
    if (lines.size() < 4 || static_cast<long long>(lines.size() - 3) < count)
        return false;
    for (long long i = 0; i < count; ++i)
    {
        // Names become paths inside the entry folder.
        if (!IsSafeCacheFileName(lines[3 + i]))
            return false;
        info.names.push_back(lines[3 + i]);
    }
    if (lines.size() > static_cast<size_t>(3 + count))
        info.url = lines[3 + count];
    return true;
}

// For the time 1000 and one file a, the lines are -1, 1000, 1, a and the URL. A URL containing a
// line break is left out, since it would be split when read back; such an entry then counts as a
// miss. Returns 0 if writing fails.
size_t WriteCacheEntryInfo(std::string_view folder, const DynamicArray<EngineString>& names, int time,
                           std::string_view url)
{
    EngineString text = FormatString("%i\n%i\n%i\n", -1, time, static_cast<int>(names.size())).c_str();
    for (const EngineString& name : names)
        text += name + "\n";
    // The full URL: the folder name keys only the file name.
    if (!url.empty() && url.find('\n') == std::string_view::npos)
    {
        text += url;
        text += '\n';
    }
    return WriteInfoText(EngineString(JoinPath(folder, kInfoFileName)), text);
}

// A folder is in use as soon as one regular file below it is locked. The status is that of the
// path itself, so a symbolic link counts as neither file nor folder and is reported as not in use,
// like a missing path.
bool IsPathInUse(std::string_view path)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec)
        return false;
    if (fs::is_regular_file(status))
        return IsFileLocked(path);
    if (!fs::is_directory(status))
        return false;
    for (fs::recursive_directory_iterator it(fs::path(path), ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && !it->is_symlink(typeError) && IsFileLocked(it->path().string()))
            return true;
    }
    return false;
}

void ExcludeFromBackup(std::string_view path, bool exclude)
{
    if (exclude)
    {
        const char value = 1;
        ::setxattr(EngineString(path).c_str(), kBackupAttribute, &value, 1, 0);
    }
    else
    {
        ::removexattr(EngineString(path).c_str(), kBackupAttribute);
    }
}

// ---------------------------------------------------------------------------
// DownloadCache

DownloadCache::DownloadCache() = default;

DownloadCache::~DownloadCache()
{
    StopScan();
}

// Raising m_Ready is the stop signal that ScanThread tests before each entry. The join has to
// follow, because the thread works on this object through a plain pointer.
void DownloadCache::StopScan()
{
    m_Ready = true;
    m_Scanner.Join(false);
}

EngineString DownloadCache::GetFolder(std::string_view name, bool create) const
{
    return GetCachePath(name.empty() ? m_Name : EngineString(JoinPath(m_Name, name)), create);
}

SInt64 DownloadCache::GetUsedSpace()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_UsedSpace;
}

// Returns a copy, as the scan thread may change the index once the lock is released.
DynamicArray<CacheIndexEntry> DownloadCache::GetIndex()
{
    Mutex::AutoLock lock(m_Mutex);
    return DynamicArray<CacheIndexEntry>(m_Index.begin(), m_Index.end());
}

void DownloadCache::Open(std::string_view name, bool scan)
{
    // The old scan must be over first: it reads m_Name, and it raises m_Ready at its end, which
    // would cut short a newly started one.
    StopScan();
    m_Name = name;
    // This is the default for a cache without a readable info file; ReadInfo replaces it with the
    // stored time if there is one.
    m_ExpirationTime = GetCacheTimeNow() + m_ExpirationDelay;
    ReadInfo();
    if (scan)
    {
        // Lowered before the thread starts, which would otherwise take the raised flag as a
        // request to stop.
        m_Ready = false;
        {
            Mutex::AutoLock lock(m_Mutex);
            m_UsedSpace = 0;
            m_Index.clear();
        }
        m_Scanner.SetName("KavraCacheScan");
        m_Scanner.Start(ScanThread, this);
    }
    else
    {
        m_Ready = true;
    }
}

// Unlike StopScan, this leaves m_Ready alone, so the scan runs to its end.
void DownloadCache::WaitUntilReady()
{
    if (!m_Ready)
        m_Scanner.Join(false);
}

void* DownloadCache::ScanThread(void* self)
{
    DownloadCache& cache = *static_cast<DownloadCache*>(self);
    StringSet entries;
    ListDirectory(cache.GetFolder(EngineString(), false), entries);
    for (const EngineString& entry : entries)
    {
        if (cache.m_Ready)
            break;
        if (DirectoryExists(entry))
            cache.AddEntry(EngineString(entry), static_cast<UInt32>(GetDirectorySize(EngineString(entry))));
    }
    {
        Mutex::AutoLock lock(cache.m_Mutex);
        cache.WriteInfo(false);
    }
    // Raised last, so that a completed scan reports ready once its index is filled and the info
    // file has been dealt with.
    cache.m_Ready = true;
    return nullptr;
}

bool DownloadCache::ReadInfo()
{
    EngineString text;
    if (!ReadWholeFile(text, JoinPath(GetFolder(EngineString(), false), kInfoFileName)))
        return false;
    const std::vector<EngineString> lines = SplitLines(text);
    long long value = 0;
    if (lines.empty() || !ParseInt(lines[0], value))
        return false;
    m_ExpirationTime = static_cast<int>(value);
    return true;
}

// Writes the expiration time, a constant 1 and the time of the oldest entry, or 0 for an empty
// index. Without renew the expiration time stays as it was. A missing cache folder is not created.
void DownloadCache::WriteInfo(bool renew)
{
    const EngineString folder = GetFolder(EngineString(), false);
    if (folder.empty() || !DirectoryExists(folder))
        return;
    if (renew)
        m_ExpirationTime = GetCacheTimeNow() + m_ExpirationDelay;
    Mutex::AutoLock lock(m_Mutex);
    const unsigned long long oldest =
        m_Index.empty() ? 0 : static_cast<unsigned long long>(static_cast<UInt32>(m_Index.front().time));
    const EngineString text =
        FormatString("%llu\n%d\n%llu\n", static_cast<unsigned long long>(static_cast<UInt32>(m_ExpirationTime)), 1,
                     oldest)
            .c_str();
    WriteInfoText(EngineString(JoinPath(folder, kInfoFileName)), text);
}

void DownloadCache::InsertEntryLocked(const CacheIndexEntry& entry)
{
    // Oldest first; equal times keep their insertion order.
    auto it = m_Index.begin();
    // The caller holds m_Mutex. Inserting time 20 into 10, 20, 30 puts it just before 30.
    while (it != m_Index.end() && it->time <= entry.time)
        ++it;
    m_Index.insert(it, entry);
}

void DownloadCache::AddEntry(std::string_view folder, UInt32 size)
{
    CacheEntryInfo info;
    // An entry without readable info gets time 0. The test below never expires it, but it sorts
    // ahead of entries with a real time and so is among the first that MakeRoom tries.
    const int time = ReadCacheEntryInfo(folder, info, false) ? info.time : 0;
    // With a delay of 100 and the present at 1000, an entry of time 899 is deleted and one of time
    // 900 stays.
    if (time >= 1 && time < GetCacheTimeNow() - m_ExpirationDelay)
    {
        RemovePathRecursive(folder);
        return;
    }
    Mutex::AutoLock lock(m_Mutex);
    // A re-download replaces the folder: drop the old record with it.
    for (auto it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->path == folder)
        {
            m_UsedSpace -= it->size;
            m_Index.erase(it);
            break;
        }
    }
    m_UsedSpace += size;
    InsertEntryLocked(CacheIndexEntry{folder, size, time});
}

// Evicts from the oldest entry on until size fits. With a maximum of 100, 90 used and 30 wanted,
// removing an entry of 25 leaves 35 free and ends the loop. What was evicted stays evicted even if
// the result is false.
bool DownloadCache::MakeRoom(SInt64 size)
{
    Mutex::AutoLock lock(m_Mutex);
    const SInt64 maximum = m_MaximumSpace.load();
    for (auto it = m_Index.begin(); maximum - m_UsedSpace < size && it != m_Index.end();)
    {
        // A folder that is already gone is just struck from the index. One that is in use or
        // cannot be removed keeps its record, and the search moves on to the next newer entry.
        if (!DirectoryExists(it->path) || (!IsPathInUse(it->path) && RemovePathRecursive(it->path)))
        {
            m_UsedSpace -= it->size;
            it = m_Index.erase(it);
        }
        else
        {
            ++it;
        }
    }
    return maximum - m_UsedSpace >= size;
}

void DownloadCache::Touch(std::string_view folder, int time)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->path == folder)
        {
            // Copied before the erase, which destroys the record, and inserted anew because the
            // changed time moves it towards the end. A folder that is not in the index is ignored.
            CacheIndexEntry entry = *it;
            entry.time = time;
            m_Index.erase(it);
            InsertEntryLocked(entry);
            return;
        }
    }
}

void DownloadCache::SetExpirationDelay(int seconds)
{
    m_ExpirationDelay = seconds;
    if (seconds > kMaxCacheExpirationDelay)
    {
        ErrorString(FormatString("Cache expiration may not be higher then %d", kMaxCacheExpirationDelay).c_str());
        m_ExpirationDelay = kMaxCacheExpirationDelay;
    }
    // Renews the cache's own expiration as well, counted from now with the new delay.
    WriteInfo(true);
}

bool DownloadCache::Clean()
{
    // A running scan could add entries for folders that are about to be deleted.
    if (!m_Ready)
        StopScan();
    Mutex::AutoLock lock(m_Mutex);
    if (!DeleteNamedCache(m_Name))
        return false;
    m_UsedSpace = 0;
    m_Index.clear();
    return true;
}

// ---------------------------------------------------------------------------
// Cache list

namespace
{
// Hands out the pointer by reference so that callers can both fill and clear the one shared list.
DynamicArray<DownloadCache*>*& CacheList()
{
    static DynamicArray<DownloadCache*>* list = nullptr;
    return list;
}
} // namespace

// Deleting a cache joins its scan thread, so afterwards no listed cache is still reading its
// folder. References obtained from GetCacheList are invalid from here on.
void DeleteCacheList()
{
    DynamicArray<DownloadCache*>*& list = CacheList();
    if (list == nullptr)
        return;
    for (DownloadCache* cache : *list)
        delete cache;
    delete list;
    list = nullptr;
}

// Built on the first call and then returned unchanged until DeleteCacheList clears it. Opening a
// cache starts its scan, so the entries may still be filling in when the list is returned.
const DynamicArray<DownloadCache*>& GetCacheList()
{
    DynamicArray<DownloadCache*>*& list = CacheList();
    if (list != nullptr)
        return *list;
    list = new DynamicArray<DownloadCache*>();
    StringSet folders;
    ListDirectory(GetCachePath(EngineString(), false), folders);
    for (const EngineString& folder : folders)
    {
        const EngineString name(GetPathFileName(folder));
        if (name == "Temp" || !DirectoryExists(folder))
            continue;
        auto* cache = new DownloadCache();
        cache->Open(name, true);
        if (cache->GetExpirationTime() < GetCacheTimeNow())
        {
            // Deleted before the folder is removed, because the destructor waits for the scan that
            // is reading it.
            delete cache;
            RemovePathRecursive(folder);
        }
        else
        {
            list->push_back(cache);
        }
    }
    return *list;
}

bool DeleteNamedCache(std::string_view name)
{
    if (!IsSafeCacheFileName(name) || name == "Temp")
        return false;
    const EngineString path = GetCachePath(name, false);
    if (path.empty() || IsPathInUse(path))
        return false;
    // The list is dropped before removal to end its scans and to have the next GetCacheList read
    // the folders again.
    DeleteCacheList();
    return RemovePathRecursive(path);
}

void CleanCacheTempFolders()
{
    StringSet folders;
    ListDirectory(GetCachePath("Temp", false), folders);
    for (const EngineString& folder : folders)
    {
        const EngineString lock(JoinPath(folder, kLockFileName));
        // A lock that is still held marks a folder some process is working in. The system drops
        // such locks when their holder exits, so a leftover lock file alone does not save a
        // folder.
        if (FileExists(lock) && IsPathInUse(lock))
            continue;
        RemovePathRecursive(folder);
    }
}

// ---------------------------------------------------------------------------
// CachingManager

CachingManager::CachingManager()
{
    Clear();
    SetCurrentCache("Shared", kUnlimitedCacheSpace);
    CleanCacheTempFolders();
    m_Enabled = true;
}

CachingManager::~CachingManager()
{
    Clear();
}

void CachingManager::Clear()
{
    DeleteCacheList();
    m_CurrentCache.reset();
}

void CachingManager::SetCurrentCache(std::string_view name, SInt64 maximumSpace)
{
    // Destroys the former cache first, which ends its scan before the new one starts.
    m_CurrentCache.reset();
    m_CurrentCache = MakeLabelled<DownloadCache, kMemFile>();
    // The name selects a folder under the root.
    const EngineString safeName = IsSafeCacheFileName(name) && name != "Temp" ? name : "Shared";
    // For an existing cache the first Open only supplies the name, so that WriteInfo can store a
    // renewed expiration; the scanning Open below reads it back. Without this, GetCacheList could
    // find the current cache expired and delete its folder.
    if (DirectoryExists(GetCachePath(safeName, false)))
    {
        m_CurrentCache->Open(safeName, false);
        m_CurrentCache->WriteInfo(true);
    }
    m_CurrentCache->SetMaximumAvailableDiskSpace(maximumSpace);
    m_CurrentCache->Open(safeName, true);
}

EngineString CachingManager::GetEntryFolder(std::string_view url, int version)
{
    return m_CurrentCache->GetFolder(GetCacheEntryName(url, version), false);
}

bool CachingManager::ReadEntry(std::string_view url, int version, CacheEntryInfo& info, EngineString& folder)
{
    folder = GetEntryFolder(url, version);
    if (folder.empty() || !ReadCacheEntryInfo(folder, info, true))
        return false;
    // Another URL with the same file name is a miss, not this download; an
    // entry that names no URL cannot show it is this one.
    return !info.url.empty() && info.url == url;
}

bool CachingManager::IsVersionCached(std::string_view url, int version)
{
    CacheEntryInfo info;
    EngineString folder;
    return ReadEntry(url, version, info, folder);
}

// Renews the last use both on disk and in the index, so the entry moves to the end of the eviction
// order. False means that the lookup missed and nothing was changed.
bool CachingManager::MarkAsUsed(std::string_view url, int version)
{
    CacheEntryInfo info;
    EngineString folder;
    if (!ReadEntry(url, version, info, folder))
        return false;
    const int now = GetCacheTimeNow();
    WriteCacheEntryInfo(folder, info.names, now, info.url);
    m_CurrentCache->Touch(folder, now);
    return true;
}

bool CachingManager::ApplyBackupFlag(std::string_view url, int version, bool exclude)
{
    CacheEntryInfo info;
    EngineString folder;
    if (!ReadEntry(url, version, info, folder))
        return false;
    // Covers the bundle's files; the info file is marked as excluded whenever it is written.
    for (const EngineString& name : info.names)
        ExcludeFromBackup(EngineString(JoinPath(folder, name)), exclude);
    return true;
}

namespace
{
CachingManager*& ManagerInstance()
{
    static CachingManager* manager = nullptr;
    return manager;
}
} // namespace

// Creates the manager on first use, which also opens the shared cache and clears old temporary
// folders.
CachingManager& GetCachingManager()
{
    CachingManager*& manager = ManagerInstance();
    if (manager == nullptr)
        manager = new CachingManager();
    return *manager;
}

void ResetCachingManager()
{
    CachingManager*& manager = ManagerInstance();
    delete manager;
    // Cleared so that the next GetCachingManager builds a new manager.
    manager = nullptr;
}
