/*
 * Keeps preferences in memory as a map of typed values and stores them in one binary file. Setters
 * and deletions change the map and mark it dirty; Save writes the whole map to a temporary file
 * and renames it over the old one, and SyncIfDirtyFor does so once the store has been dirty long
 * enough. Load replaces the map, so unsaved changes are lost. The map is guarded by a recursive
 * mutex, because methods call one another while holding it. The free functions at the end forward
 * to one shared store.
 */
#include "platform/linux/PlayerPrefsStore.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/TimeUtilities.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char kMagic[8] = {'K', 'P', 'R', 'E', 'F', 'S', '1', '\0'};
// Parse accepts all of these codes as integers, while SetInt writes only 'i'.
const char kIntegerCodes[] = "cCiIsSlLqQ";
const char kStringCode = '@';

bool IsIntegerCode(char c)
{
    // strchr also finds the terminating zero, so a zero code would pass as an integer without the
    // first test.
    return c != '\0' && std::strchr(kIntegerCodes, c) != nullptr;
}
bool IsFloatCode(char c)
{
    return c == 'f' || c == 'd';
}

// The lowest byte goes first whatever the machine's byte order: 0x01020304 is written as 04 03 02
// 01.
void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xff));
}
void PutU64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char((v >> (8 * i)) & 0xff));
}

// A cursor over bytes it does not own, so the string must outlive it. Each read goes through Take
// and reports false when too little is left.
struct Reader
{
    const std::string& bytes;
    size_t pos = 0;
    bool Take(size_t n, const char*& at)
    {
        // pos never passes the size, so the subtraction cannot wrap, whereas pos + n could
        // overflow for a huge length.
        if (n > bytes.size() - pos)
            return false;
        at = bytes.data() + pos;
        pos += n;
        return true;
    }
    bool U8(uint8_t& v)
    {
        const char* at;
        if (!Take(1, at))
            return false;
        v = uint8_t(at[0]);
        return true;
    }
    bool U32(uint32_t& v)
    {
        const char* at;
        if (!Take(4, at))
            return false;
        v = 0;
        // The uint8_t cast prevents sign extension; a char holding 0xff would otherwise set all
        // the higher bits as well.
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t(at[i])) << (8 * i);
        return true;
    }
    bool U64(uint64_t& v)
    {
        const char* at;
        if (!Take(8, at))
            return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uint64_t(uint8_t(at[i])) << (8 * i);
        return true;
    }
    bool Text(std::string& out)
    {
        uint32_t length;
        const char* at;
        // The length is checked against the bytes left before anything is copied, so a damaged
        // length cannot cause a huge allocation.
        if (!U32(length) || !Take(length, at))
            return false;
        out.assign(at, length);
        return true;
    }
};

bool ReadFileBytes(const std::string& path, std::string& out, bool& missing)
{
    missing = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        // Lets Load treat a file that does not exist yet as a normal first start rather than an
        // error.
        missing = errno == ENOENT;
        return false;
    }
    out.clear();
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(buffer, size_t(n));
    }
    close(fd);
    return true;
}

// write may accept only part of the data, so the loop goes on from what is done; a result of 0
// counts as failure, since retrying it could loop forever.
bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

void ReportPrefsError(const std::string& message)
{
    ErrorString(message);
}
} // namespace

PlayerPrefsStore::PlayerPrefsStore(std::string path) : m_Path(std::move(path))
{
}

// Neither loads from the new path nor marks the store dirty; the current values reach it only with
// the next save that has changes.
void PlayerPrefsStore::SetPath(std::string path)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Path = std::move(path);
}

bool PlayerPrefsStore::IsDirty() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Dirty;
}

// '@' becomes '_', so "a@b" and "a_b" name the same entry. Each setter, getter and delete by key
// must apply this, or values would not be found again.
std::string PlayerPrefsStore::EscapeKey(const std::string& key)
{
    std::string escaped = key;
    for (char& c : escaped)
        if (c == '@')
            c = '_';
    return escaped;
}

// On failure out may hold the entries read so far, so the caller has to discard them as Load does.
bool PlayerPrefsStore::Parse(const std::string& bytes, ValueMap& out)
{
    out.clear();
    Reader r{bytes};
    const char* magic;
    uint32_t count;
    // The order matters: Take proves that the header bytes exist before memcmp reads them.
    if (!r.Take(sizeof(kMagic), magic) || std::memcmp(magic, kMagic, sizeof(kMagic)) != 0 || !r.U32(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t code;
        std::string key;
        // A count larger than the real number of entries ends here with a failed read.
        if (!r.U8(code) || !r.Text(key))
            return false;
        Value v;
        v.type = char(code);
        if (IsIntegerCode(v.type))
        {
            uint64_t bits;
            if (!r.U64(bits))
                return false;
            v.integer = int64_t(bits);
        }
        else if (IsFloatCode(v.type))
        {
            uint64_t bits;
            if (!r.U64(bits))
                return false;
            std::memcpy(&v.real, &bits, sizeof(bits));
        }
        else if (v.type == kStringCode)
        {
            if (!r.Text(v.text))
                return false;
        }
        else
            return false;
        // If a key occurs twice, the later entry wins. Keys are used as stored, without EscapeKey.
        out[key] = std::move(v);
    }
    // Bytes left over after the last entry also make the file count as damaged.
    return r.pos == bytes.size();
}

// Must stay in step with Parse. An integer under key "hp" takes 1 code byte, 4 for the key length,
// 2 for the key and 8 for the value, 15 in all; with the 12-byte header the file has 27 bytes.
std::string PlayerPrefsStore::Serialize(const ValueMap& values)
{
    std::string out(kMagic, sizeof(kMagic));
    PutU32(out, uint32_t(values.size()));
    for (const auto& [key, v] : values)
    {
        out.push_back(v.type);
        PutU32(out, uint32_t(key.size()));
        out += key;
        if (IsIntegerCode(v.type))
            PutU64(out, uint64_t(v.integer));
        else if (IsFloatCode(v.type))
        {
            uint64_t bits;
            std::memcpy(&bits, &v.real, sizeof(bits));
            PutU64(out, bits);
        }
        else
        {
            PutU32(out, uint32_t(v.text.size()));
            out += v.text;
        }
    }
    return out;
}

// A missing file is a success with no values; an unreadable or damaged one returns false, also
// with an empty map.
bool PlayerPrefsStore::Load()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Values.clear();
    m_Dirty = false;
    std::string bytes;
    bool missing = false;
    if (!ReadFileBytes(m_Path, bytes, missing))
    {
        if (missing)
            return true;
        ReportPrefsError("The player preferences file " + m_Path + " could not be read: " + std::strerror(errno));
        return false;
    }
    if (Parse(bytes, m_Values))
        return true;
    // Parse may have added entries before it met the damage.
    m_Values.clear();
    // Keep the damaged file for inspection instead of overwriting it later.
    const std::string aside = m_Path + ".corrupt";
    if (rename(m_Path.c_str(), aside.c_str()) != 0)
        unlink(m_Path.c_str());
    ReportPrefsError("The player preferences file " + m_Path + " is damaged; it was moved to " + aside +
                     " and the preferences start empty.");
    return false;
}

// Takes a snapshot under the lock and does the file work after releasing it, so that a slow disk
// need not block readers and setters. With nothing changed it returns true without touching the
// file.
bool PlayerPrefsStore::Save()
{
    std::string bytes, path;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (!m_Dirty)
            return true;
        // The store stays dirty here, so the values can still be saved once a path is set.
        if (m_Path.empty())
            return false;
        bytes = Serialize(m_Values);
        path = m_Path;
        // Cleared together with the snapshot: a change made during the write marks the store dirty
        // again and is saved next time. Clearing it after the write would lose that change.
        m_Dirty = false;
        m_DirtySince = -1;
    }
    const std::string temp = path + ".tmp";
    bool ok = false;
    int error = 0;
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        // fchmod sets the mode even if a leftover temporary file had another one. fsync comes
        // before the rename, so that the final name does not point to data that has not reached
        // the disk.
        ok = fchmod(fd, 0600) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
        if (!ok)
            error = errno;
        // close stands on the left so that it runs even after a failure; an error from it also
        // fails the save.
        ok = close(fd) == 0 && ok;
        // rename replaces the old file in one step, so a reader finds either the old content or
        // the new, not a mixture.
        if (ok && rename(temp.c_str(), path.c_str()) != 0)
        {
            ok = false;
            error = errno;
        }
        if (!ok)
            unlink(temp.c_str());
    }
    else
        error = errno;
    if (ok)
    {
        const size_t slash = path.find_last_of('/');
        // "prefs" gives ".", "/prefs" gives "/" and "/a/prefs" gives "/a".
        const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0)
        {
            // Syncing the folder makes the rename itself last through a power loss. The result is
            // ignored, as the file is already in place.
            fsync(dir);
            close(dir);
        }
        return true;
    }
    ReportPrefsError("The player preferences could not be saved to " + path + ": " + std::strerror(error));
    // Unless a change during the write already marked the store dirty, its age starts again now,
    // so SyncIfDirtyFor waits a full minAge before it retries.
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    MarkDirty(); // try again at the next sync
    return false;
}

void PlayerPrefsStore::SyncIfDirtyFor(double minAge)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // With the store dirty since 10 and a minAge of 5, a call at 14 returns and a call at 15
        // saves.
        if (!m_Dirty || GetTimeSinceStartup() - m_DirtySince < minAge)
            return;
    }
    Save();
}

// The caller must hold m_Mutex. Only the first change sets the time, so a steady stream of changes
// cannot keep putting off the save.
void PlayerPrefsStore::MarkDirty()
{
    if (!m_Dirty)
        m_DirtySince = GetTimeSinceStartup();
    m_Dirty = true;
}

bool PlayerPrefsStore::SetInt(const std::string& key, int value)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    Value& v = m_Values[EscapeKey(key)];
    // Starting from a fresh value drops what an earlier type left behind, such as the text of a
    // former string.
    v = Value();
    v.type = 'i';
    v.integer = value;
    MarkDirty();
    return true;
}

bool PlayerPrefsStore::SetFloat(const std::string& key, float value)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    Value& v = m_Values[EscapeKey(key)];
    v = Value();
    v.type = 'f';
    // Every float fits exactly in the 8-byte real, so GetFloat returns the same number.
    v.real = value;
    MarkDirty();
    return true;
}

bool PlayerPrefsStore::SetString(const std::string& key, const std::string& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    Value& v = m_Values[EscapeKey(key)];
    v = Value();
    v.type = kStringCode;
    v.text = value;
    MarkDirty();
    return true;
}

// Types are not converted: a key that holds a float or a string gives the default, just like a
// missing key. The other getters work the same way.
int PlayerPrefsStore::GetInt(const std::string& key, int defaultValue) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    auto it = m_Values.find(EscapeKey(key));
    if (it == m_Values.end() || !IsIntegerCode(it->second.type))
        return defaultValue;
    return int(it->second.integer);
}

float PlayerPrefsStore::GetFloat(const std::string& key, float defaultValue) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    auto it = m_Values.find(EscapeKey(key));
    if (it == m_Values.end() || !IsFloatCode(it->second.type))
        return defaultValue;
    return float(it->second.real);
}

std::string PlayerPrefsStore::GetString(const std::string& key, const std::string& defaultValue) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    auto it = m_Values.find(EscapeKey(key));
    if (it == m_Values.end() || it->second.type != kStringCode)
        return defaultValue;
    return it->second.text;
}

bool PlayerPrefsStore::HasKey(const std::string& key) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Values.count(EscapeKey(key)) != 0;
}

void PlayerPrefsStore::DeleteKey(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Deleting an absent key leaves the store clean and so causes no needless write.
    if (m_Values.erase(EscapeKey(key)) != 0)
        MarkDirty();
}

void PlayerPrefsStore::DeleteAll()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // GetKeys returns a copy, so erasing does not disturb the loop; it locks again inside, which
    // the recursive mutex allows.
    for (const std::string& key : GetKeys())
        m_Values.erase(key);
    MarkDirty();
}

// The keys come back in their escaped form, with '_' where the caller may have used '@'.
std::vector<std::string> PlayerPrefsStore::GetKeys() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    std::vector<std::string> keys;
    keys.reserve(m_Values.size());
    for (const auto& entry : m_Values)
        keys.push_back(entry.first);
    return keys;
}

PlayerPrefsStore& GetPlayerPrefsStore()
{
    // Built on first use, which C++ makes safe across threads. Nothing is read from disk here;
    // that takes a call to Load.
    static PlayerPrefsStore store;
    return store;
}

bool PlayerPrefsSetInt(const std::string& key, int value)
{
    return GetPlayerPrefsStore().SetInt(key, value);
}
bool PlayerPrefsSetFloat(const std::string& key, float value)
{
    return GetPlayerPrefsStore().SetFloat(key, value);
}
bool PlayerPrefsSetString(const std::string& key, const std::string& value)
{
    return GetPlayerPrefsStore().SetString(key, value);
}
int PlayerPrefsGetInt(const std::string& key, int defaultValue)
{
    return GetPlayerPrefsStore().GetInt(key, defaultValue);
}
float PlayerPrefsGetFloat(const std::string& key, float defaultValue)
{
    return GetPlayerPrefsStore().GetFloat(key, defaultValue);
}
std::string PlayerPrefsGetString(const std::string& key, const std::string& defaultValue)
{
    return GetPlayerPrefsStore().GetString(key, defaultValue);
}
bool PlayerPrefsHasKey(const std::string& key)
{
    return GetPlayerPrefsStore().HasKey(key);
}
void PlayerPrefsDeleteKey(const std::string& key)
{
    GetPlayerPrefsStore().DeleteKey(key);
}
void PlayerPrefsDeleteAll()
{
    GetPlayerPrefsStore().DeleteAll();
}
void PlayerPrefsSave()
{
    // The result is dropped because Save reports a failed write itself and leaves the store dirty
    // for another try.
    GetPlayerPrefsStore().Save();
}
void SyncPlayerPrefs()
{
    // Saves pending changes at once, whatever their age, unlike SyncIfDirtyFor.
    GetPlayerPrefsStore().Save();
}
