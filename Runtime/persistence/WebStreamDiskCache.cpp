// File streams that write a cached download's files into a temporary folder
// of the download cache and move the folder into place when complete.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/persistence/CachingManager.h"
#include "Runtime/persistence/KavraWebStream.h"

namespace
{

// The writing half shared by the compressed and plain disk-cache streams.
class DiskCacheWriter
{
public:
    // Creates the temporary folder at once, before any data arrives. When that fails m_TempFolder
    // stays empty, HasFolder() returns false, and CreateDiskCacheFileStream turns this into an
    // error on the stream.
    DiskCacheWriter(const EngineString& url, int version) : m_URL(url), m_Version(version)
    {
        m_TempFolder = CreateCacheTempFolder();
        if (m_TempFolder.empty())
            return;
        // Held open and locked: the folder reads as in use until committed.
        const EngineString lockPath(JoinPath(m_TempFolder, "__lock"));
        // O_CLOEXEC keeps a child process started with exec from inheriting the descriptor, which
        // would hold the lock after this process closes it. A failed open is logged and the
        // download goes on without a lock.
        m_LockFile = ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (m_LockFile >= 0)
            ::flock(m_LockFile, LOCK_EX | LOCK_NB);
        else
            ErrorString(("Couldn't open " + lockPath + " for writing.").c_str());
    }

    // Clears away an abandoned or failed download. After a successful Commit m_TempFolder is
    // empty, so the folder that was moved into the cache isn't touched.
    ~DiskCacheWriter()
    {
        CloseFiles();
        if (!m_TempFolder.empty() && DirectoryExists(m_TempFolder))
            RemovePathRecursive(m_TempFolder);
    }

    bool HasFolder() const { return !m_TempFolder.empty(); }

    // The cache must hold total bytes; evicts old entries when it cannot.
    static bool EnsureSpace(UInt32 total)
    {
        DownloadCache& cache = GetCachingManager().GetCurrentCache();
        // MakeRoom is asked only when free space falls short: with a maximum of 100, 70 used and a
        // total of 40, 30 < 40 and its result decides.
        if (cache.GetMaximumAvailableDiskSpace() - cache.GetUsedSpace() < SInt64(total) && !cache.MakeRoom(total))
            return false;
        return true;
    }

    // Writes decompressed positions [p, p + n) into the entries' files.
    // Returns an error message, empty on success.
    EngineString WritePiece(const std::vector<FileStreamEntry>& entries, UInt32 p, const UInt8* data, UInt32 n)
    {
        // Summed in 64 bits because p + n can pass the UInt32 range: p = 0xFFFFFFF0 with n = 0x20
        // would wrap to 0x10 and the overlap tests would skip the entries.
        const UInt64 pieceEnd = UInt64(p) + n;
        for (;;)
        {
            // Each pass goes through the entries in list order with at most one file open. Say A =
            // [0, 150) is open, B = [150, 200) is listed before it, and the piece is [100, 200).
            // The first pass defers B, then writes and closes A; the second pass opens and writes
            // B and skips A as closed.
            bool deferred = false;
            bool progressed = false;
            for (const FileStreamEntry& entry : entries)
            {
                // Ranges are half open. An empty entry strictly inside the piece passes this test
                // and gets its file created with no bytes; one at the piece's edge is left for
                // Commit to create.
                if (entry.end <= p || entry.start >= pieceEnd)
                    continue;
                // Clips the entry to the piece: p = 100, n = 50 and an entry [120, 400) give [120,
                // 150).
                const UInt32 from = std::max(p, entry.start);
                const UInt32 to = static_cast<UInt32>(std::min<UInt64>(pieceEnd, entry.end));
                if (m_CurrentFile != nullptr && entry.name != m_CurrentName)
                {
                    deferred = true;
                    continue;
                }
                if (m_CurrentFile != nullptr && from < m_CurrentWritten)
                    continue; // already written in an earlier pass
                if (m_CurrentFile == nullptr)
                {
                    // Opening with "wb" truncates, so a finished name must not be opened again
                    // when a later pass meets it. The check goes by name, so an entry repeating a
                    // finished name is skipped too.
                    if (IsClosed(entry.name))
                        continue;
                    const EngineString path(JoinPath(m_TempFolder, entry.name));
                    m_CurrentFile = std::fopen(path.c_str(), "wb");
                    if (m_CurrentFile == nullptr)
                    {
                        // The other entries still get their turn. The message stays in m_Error, is
                        // returned at the end and makes Commit refuse the folder.
                        m_Error = "Couldn't write to cache file!";
                        continue;
                    }
                    m_CurrentName = entry.name;
                }
                // Positions count from the start of the decompressed data, file offsets from the
                // entry's start: for an entry at 120, from = 150 goes to offset 30, and its source
                // is data + (150 - p).
                if (::fseeko(m_CurrentFile, off_t(from - entry.start), SEEK_SET) != 0 ||
                    std::fwrite(data + (from - p), 1, to - from, m_CurrentFile) != to - from)
                {
                    m_Error = "Couldn't write to cache file!";
                    return m_Error;
                }
                m_BytesWritten += to - from;
                m_CurrentWritten = to;
                progressed = true;
                // Closing as soon as the entry's last byte is written frees the single file slot,
                // so entries later in this same pass can open theirs.
                if (to == entry.end)
                {
                    std::fclose(m_CurrentFile);
                    m_CurrentFile = nullptr;
                    m_Closed.push_back(m_CurrentName);
                    m_CurrentName.clear();
                    m_CurrentWritten = 0;
                }
            }
            if (!deferred)
                break;
            // Overlapping entries would defer each other for ever.
            if (!progressed)
            {
                m_Error = "Couldn't write to cache file!";
                break;
            }
        }
        return m_Error;
    }

    // Moves the finished folder into the cache. Returns an error, or empty.
    EngineString Commit(const std::vector<FileStreamEntry>& entries)
    {
        // An error from any earlier piece is kept, so a folder with a damaged file isn't moved
        // into the cache.
        if (!m_Error.empty())
            return m_Error;
        DownloadCache& cache = GetCachingManager().GetCurrentCache();
        cache.GetFolder(EngineString(), true);
        DynamicArray<EngineString> names;
        for (const FileStreamEntry& entry : entries)
        {
            names.push_back(entry.name);
            // Empty files get no bytes but must exist.
            const EngineString path(JoinPath(m_TempFolder, entry.name));
            if (!FileExists(path) && !WriteBytesToFile("", 0, path))
                return "Couldn't write to cache file!";
        }
        // Written while the folder is still temporary, so that the info file moves into place
        // together with the data it describes.
        const size_t infoBytes = WriteCacheEntryInfo(m_TempFolder, names, GetCacheTimeNow(), m_URL);
        if (infoBytes == 0)
            return "Couldn't write cache header file.";
        m_BytesWritten += static_cast<UInt32>(infoBytes);
        const EngineString destination = cache.GetFolder(GetCacheEntryName(m_URL, m_Version), false);
        if (destination.empty())
            return "Couldn't move cache data into place.";
        // The old entry is removed only now, when the new folder is fully written. A failure
        // before this point leaves the old entry as it was.
        if (DirectoryExists(destination) && !RemovePathRecursive(destination))
            return "Couldn't remove existing cached file.";
        // Closing the descriptor gives up the lock, and deleting the lock file keeps it out of the
        // cached entry. Both must come before the move.
        CloseFiles();
        DeleteFileAtPath(EngineString(JoinPath(m_TempFolder, "__lock")));
        if (!MovePath(m_TempFolder, destination))
            return "Couldn't move cache data into place.";
        // The folder now belongs to the cache. Were the path kept, the destructor would still try
        // to clean it up; when the move fails it is kept for exactly that.
        m_TempFolder.clear();
        for (const EngineString& name : names)
            ExcludeFromBackup(EngineString(JoinPath(destination, name)), true);
        ConsolePrintf("%s cached to %s\n", m_URL.c_str(), destination.c_str());
        cache.AddEntry(destination, m_BytesWritten);
        return EngineString();
    }

    // Abandoned download: no stale entry may stay behind for this URL.
    EngineString RemoveDestination()
    {
        // Touches the committed entry for this URL and version, not the temporary folder, which
        // the destructor removes. A destination that doesn't exist counts as success.
        const EngineString destination =
            GetCachingManager().GetCurrentCache().GetFolder(GetCacheEntryName(m_URL, m_Version), false);
        if (!destination.empty() && DirectoryExists(destination) && !RemovePathRecursive(destination))
            return "Couldn't remove existing cached file.";
        return EngineString();
    }

private:
    bool IsClosed(const EngineString& name) const
    {
        return std::find(m_Closed.begin(), m_Closed.end(), name) != m_Closed.end();
    }

    // Runs in both Commit and the destructor, so it resets both handles to keep the second call
    // from closing them again. A data file still open here belongs to an entry whose last byte
    // hasn't arrived.
    void CloseFiles()
    {
        if (m_CurrentFile != nullptr)
        {
            std::fclose(m_CurrentFile);
            m_CurrentFile = nullptr;
        }
        if (m_LockFile >= 0)
        {
            ::close(m_LockFile);
            m_LockFile = -1;
        }
    }

    FILE* m_CurrentFile = nullptr;
    int m_LockFile = -1;
    // Meaningful only while m_CurrentFile is open; CloseFiles leaves the old name behind.
    EngineString m_CurrentName;
    // End of the data written to the open file, as a position in the decompressed stream and not
    // as an offset in the file.
    UInt32 m_CurrentWritten = 0;
    std::vector<EngineString> m_Closed;
    // Empty when the folder couldn't be created, and again after a successful Commit.
    EngineString m_TempFolder;
    EngineString m_URL;
    int m_Version;
    // Data bytes plus the info file's bytes; becomes the entry's size in the cache's accounting.
    UInt32 m_BytesWritten = 0;
    // First set by a failed WritePiece and not cleared afterwards.
    EngineString m_Error;
};

class CompressedFileStreamDiskCache : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(const EngineString& url, int version) : m_Writer(url, version) {}
    int GetKind() const override { return kCompressedFileStreamDiskCache; }
    bool HasFolder() const { return m_Writer.HasFolder(); }

    // Commits only when CheckHeaderArrived() agrees, but releases the decoder on both paths.
    void Complete() override
    {
        if (CheckHeaderArrived())
        {
            const EngineString error = m_Writer.Commit(m_Entries);
            if (!error.empty())
                SetError(error);
        }
        ReleaseDecoder();
    }

    // An error the stream already has is kept, since it tells more about the failure than a
    // cleanup error would.
    void Cancel() override
    {
        const EngineString error = m_Writer.RemoveDestination();
        if (!error.empty() && !HasError())
            SetError(error);
        ReleaseDecoder();
    }

protected:
    // Accepted names are joined to the temporary folder's path and opened for writing, so they
    // must be checked before they become entries.
    bool AcceptsEntryName(std::string_view name) override { return IsSafeCacheFileName(name); }

    void WriteDecompressed(UInt32 count) override
    {
        // Position of the window's first byte in the decompressed data. Zero marks the first
        // window, where space is checked and the directory read before WritePiece needs the
        // entries.
        const UInt32 p = GetProcessedSize();
        if (p == 0)
        {
            if (!DiskCacheWriter::EnsureSpace(m_ExpectedTotal))
            {
                SetError("Not enough space in cache to write file.");
                return;
            }
            if (!ReadDirectory(m_OutputWindow, count))
                return;
        }
        // Drops output past the announced total: with a total of 100 and p = 90, a window of 32
        // bytes is cut to 10.
        const UInt32 n = std::min(count, m_ExpectedTotal - p);
        const EngineString error = m_Writer.WritePiece(m_Entries, p, m_OutputWindow, n);
        if (!error.empty())
            SetError(error);
    }

private:
    DiskCacheWriter m_Writer;
};

class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    UncompressedFileStreamDiskCache(const EngineString& url, int version) : m_Writer(url, version) {}
    int GetKind() const override { return kUncompressedFileStreamDiskCache; }
    bool HasFolder() const { return m_Writer.HasFolder(); }
    // Does nothing here, because Process reads the directory itself from the first piece it gets.
    bool ReadDirectoryFromFirstBlock(bool) override { return true; }
    // Names FileStream's version explicitly, which bypasses whatever UncompressedFileStream does
    // with a new file.
    void AddFile(std::string_view name, UInt32 start, UInt32 end) override { FileStream::AddFile(name, start, end); }

    void Process(const UInt8* data, UInt32 length) override
    {
        while (length > 0 && !HasError())
        {
            const UInt32 processed = GetProcessedSize();
            if (processed >= m_ExpectedTotal)
            {
                // More than announced: dropped, as the memory stream does.
                ErrorString(FormatString("Processing more than expected, %d < %d", int(processed + length),
                                         int(m_ExpectedTotal))
                                .c_str());
                return;
            }
            // Bounded by the input left, the window size and the bytes still expected, so the
            // subtraction of piece below can't wrap.
            const UInt32 piece = std::min({length, kWebStreamOutputWindowSize, m_ExpectedTotal - processed});
            if (!m_DirectoryRead)
            {
                // The directory is looked for in the first piece alone. On failure the processed
                // size doesn't move and the rest of the buffer is left unread.
                if (!ReadDirectory(data, piece))
                    return;
                if (!DiskCacheWriter::EnsureSpace(m_ExpectedTotal))
                {
                    SetError("Not enough space in cache to write file.");
                    return;
                }
                // Set only after both the directory and the space check succeed, so no piece
                // reaches the writer without them.
                m_DirectoryRead = true;
            }
            const EngineString error = m_Writer.WritePiece(m_Entries, processed, data, piece);
            if (!error.empty())
            {
                SetError(error);
                return;
            }
            // Advanced after the piece is written. The release order lets a thread that loads this
            // count with acquire order also see the work done before it.
            m_Processed.store(processed + piece, std::memory_order_release);
            data += piece;
            length -= piece;
        }
    }

    void Complete() override
    {
        if (HasError())
            return;
        const EngineString error = m_Writer.Commit(m_Entries);
        if (!error.empty())
            SetError(error);
    }

    void Cancel() override
    {
        const EngineString error = m_Writer.RemoveDestination();
        if (!error.empty() && !HasError())
            SetError(error);
    }

protected:
    bool AcceptsEntryName(std::string_view name) override { return IsSafeCacheFileName(name); }

private:
    DiskCacheWriter m_Writer;
    bool m_DirectoryRead = false;
};

} // namespace

// A missing temporary folder doesn't fail the call: the stream is still returned, carrying the
// error, so callers must check the stream itself.
FileStreamPtr CreateDiskCacheFileStream(bool compressed, std::string_view url, int version)
{
    if (compressed)
    {
        auto stream = MakeLabelled<CompressedFileStreamDiskCache, kMemFile>(url, version);
        if (!stream->HasFolder())
            stream->SetError("Couldn't write to cache file!");
        return stream;
    }
    auto stream = MakeLabelled<UncompressedFileStreamDiskCache, kMemFile>(url, version);
    if (!stream->HasFolder())
        stream->SetError("Couldn't write to cache file!");
    return stream;
}
