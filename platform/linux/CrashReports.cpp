/*
 * Stores, lists, reads and deletes crash reports as protobuf files in one folder. Writing encodes
 * a record, fills a temporary file and renames it into place; reading loads the file under a size
 * limit and decodes it, and listing returns the ids whose files pass that same read. Ids are
 * validated before they become part of a path. The folder setting is shared under one mutex, which
 * is not recursive, so a function holding it must not call another that takes it.
 */
#include "platform/linux/CrashReports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "CrashReport.pb-c.h"
#include "platform/linux/AppFolders.h"

namespace
{
const char kSuffix[] = ".crash";
const size_t kMaxIDLength = 128;
const size_t kMaxReportBytes = 16 * 1024 * 1024;

std::mutex g_Mutex;
std::string g_Folder;
bool g_FolderSet = false;

// The caller must hold g_Mutex. Without an explicit folder the app home's one is looked up afresh
// on each call. An empty folder that was set explicitly counts as set: listing then finds nothing,
// and reads, writes and removals fail.
std::string FolderLocked()
{
    if (!g_FolderSet)
        return GetAppFolders().crashReports;
    return g_Folder;
}

std::string PathOf(const std::string& folder, const std::string& id)
{
    return folder + "/" + id + kSuffix;
}

bool ReadWhole(const std::string& path, std::string& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    out.clear();
    char buffer[4096];
    size_t n = 0;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        // Checked before appending, so the string never holds more than 16 MiB; a file of exactly
        // that size is accepted, one byte more fails the read.
        if (out.size() + n > kMaxReportBytes)
        {
            ok = false;
            break;
        }
        out.append(buffer, n);
    }
    std::fclose(file);
    return ok;
}

// A record that does not decode, or whose time is not a finite number, is no
// report.
bool ParseReport(const std::string& bytes, double& time, std::string& text)
{
    Kavra__CrashReportRecord* record =
        kavra__crash_report_record__unpack(nullptr, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    if (record == nullptr)
        return false;
    const bool ok = std::isfinite(record->time);
    if (ok)
    {
        // Copied out before the record is freed. The outputs are assigned only on success, and a
        // record without text gives an empty string.
        time = record->time;
        text = record->has_text ? std::string(reinterpret_cast<const char*>(record->text.data), record->text.len)
                                : std::string();
    }
    kavra__crash_report_record__free_unpacked(record, nullptr);
    return ok;
}

std::string EncodeReport(double time, const std::string& text)
{
    Kavra__CrashReportRecord record = KAVRA__CRASH_REPORT_RECORD__INIT;
    record.time = time;
    record.has_text = 1;
    // The record only borrows the string's bytes and packing just reads them, so the const cast
    // changes nothing and there is nothing to free.
    record.text.data = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
    record.text.len = text.size();
    std::string bytes(kavra__crash_report_record__get_packed_size(&record), '\0');
    kavra__crash_report_record__pack(&record, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}
} // namespace

void SetCrashReportFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Folder = folder;
    g_FolderSet = true;
}

std::string GetCrashReportFolder()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return FolderLocked();
}

bool IsValidCrashReportID(const std::string& id)
{
    if (id.empty() || id.size() > kMaxIDLength || id[0] == '.')
        return false;
    for (char c : id)
    {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

std::vector<std::string> ListCrashReports()
{
    std::string folder;
    {
        // The lock ends with this block because ReadCrashReport, called in the loop below, takes
        // it again; holding it that long would deadlock.
        std::lock_guard<std::mutex> lock(g_Mutex);
        folder = FolderLocked();
    }
    // Built aside and handed out whole, sorted.
    std::vector<std::string> ids;
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (dir == nullptr)
        return ids;
    // The array's size counts the terminating zero, hence the minus one, giving 6. "a1.crash" has
    // 8 characters and yields the id "a1"; a bare ".crash" is skipped, and so is a leftover
    // "a1.crash.tmp".
    const size_t suffixLength = sizeof(kSuffix) - 1;
    while (struct dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name.size() <= suffixLength || name.compare(name.size() - suffixLength, suffixLength, kSuffix) != 0)
            continue;
        const std::string id = name.substr(0, name.size() - suffixLength);
        double time = 0;
        std::string text;
        if (IsValidCrashReportID(id) && ReadCrashReport(id, time, text))
            ids.push_back(id);
    }
    closedir(dir);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool ReadCrashReport(const std::string& id, double& time, std::string& text)
{
    if (!IsValidCrashReportID(id))
        return false;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        folder = FolderLocked();
    }
    std::string bytes;
    return !folder.empty() && ReadWhole(PathOf(folder, id), bytes) && ParseReport(bytes, time, text);
}

bool RemoveCrashReportFile(const std::string& id)
{
    if (!IsValidCrashReportID(id))
        return false;
    std::lock_guard<std::mutex> lock(g_Mutex);
    const std::string folder = FolderLocked();
    return !folder.empty() && std::remove(PathOf(folder, id).c_str()) == 0;
}

bool WriteCrashReport(const std::string& id, double time, const std::string& text)
{
    if (!IsValidCrashReportID(id) || !std::isfinite(time))
        return false;
    // Held until the function returns, since two writers of the same id would share one temporary
    // file.
    std::lock_guard<std::mutex> lock(g_Mutex);
    const std::string folder = FolderLocked();
    if (folder.empty())
        return false;
    const std::string path = PathOf(folder, id);
    // The temporary sits in the same folder, so the rename replaces an existing report of that id
    // in one step and a reader finds either the old file or the new one.
    const std::string temporary = path + ".tmp";
    const std::string bytes = EncodeReport(time, text);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    // Closing can report a delayed write error, so its result is checked before the rename.
    const bool closed = close(fd) == 0;
    const bool ok = written == bytes.size() && closed;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
