#pragma once
// Web stream files ("KavraWeb": LZMA payload, "KavraRaw": plain payload) and
// the FileStream family that turns their payload into directory entries and
// file bytes held in 100 KB blocks.
#include <atomic>
#include <string_view>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Hash.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/Mutex.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"

struct KavraWebStreamLevel
{
    UInt32 compressedEnd = 0;
    UInt32 uncompressedEnd = 0;
};

struct KavraWebStreamHeader
{
    UInt32 formatVersion = 0;
    EngineString versionA;
    EngineString versionB;
    UInt32 reserved = 0;
    UInt32 headerSize = 0;
    UInt32 completeFileSize = 0;
    UInt32 requiredLevelCount = 0;
    DynamicArray<KavraWebStreamLevel> levels;
    bool complete = false;
    bool compressed = false;
};

enum KavraWebStreamParseResult
{
    kWebStreamHeaderComplete = 0,
    kWebStreamHeaderNeedsMoreData = 1,
    kWebStreamHeaderInvalid = 2,
};

KavraWebStreamParseResult ParseKavraWebStreamHeader(const UInt8* begin, const UInt8* end, KavraWebStreamHeader& header);
bool ReadHeaderString(const UInt8*& cursor, const UInt8* end, EngineString& out);
bool ReadBigEndianUInt32(const UInt8*& cursor, const UInt8* end, UInt32& out);

// The payload length of a "KavraRaw" stream. False when the header's complete
// size lies below its header size (old versions store no size at all), which
// would otherwise wrap to a 4 GB expectation.
bool GetUncompressedPayloadSize(const KavraWebStreamHeader& header, UInt32& size);

// CRC-32 in begin/update/end form, on the shared reflected table.
inline UInt32 CRC32Begin()
{
    return 0xFFFFFFFFu;
}
inline UInt32 CRC32RegisterUpdate(UInt32 reg, const void* bytes, size_t length)
{
    const UInt8* p = static_cast<const UInt8*>(bytes);
    for (size_t i = 0; i < length; ++i)
        reg = CRC32Table[(reg ^ p[i]) & 0xFF] ^ (reg >> 8);
    return reg;
}
inline UInt32 CRC32End(UInt32 reg)
{
    return ~reg;
}

constexpr UInt32 kWebStreamBlockSize = 102400;
constexpr UInt32 kWebStreamOutputWindowSize = 262144;
constexpr UInt32 kLzmaDictionarySharedSize = 8388608;
constexpr UInt32 kLzmaHeaderSize = 13;

// Largest decompressed payload a stream accepts (a few header bytes must not
// be able to demand gigabytes). Settable for hosts with other budgets.
void SetWebStreamSizeLimit(UInt32 bytes);
UInt32 GetWebStreamSizeLimit();

struct FileStreamEntry
{
    EngineString name;
    UInt32 end = 0;
    UInt8** blocks = nullptr; // null for the disk-cache streams
    UInt32 start = 0;
};

enum FileStreamKind
{
    kCompressedFileStreamMemory = 0,
    kCompressedFileStreamDiskCache = 1,
    kUncompressedFileStream = 2,
    kUncompressedFileStreamDiskCache = 3,
};

class FileStream
{
public:
    FileStream() = default;
    virtual ~FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    virtual void AddFile(std::string_view name, UInt32 start, UInt32 end);
    virtual void Complete() = 0;
    virtual void Cancel() = 0;
    virtual void Process(const UInt8* data, UInt32 length) = 0;
    virtual int GetKind() const = 0;
    virtual UInt32 GetTotalSize() const = 0;
    virtual UInt32 GetProcessedSize() const = 0;

    // A failed read clears the entries and, when asked, sets the error.
    bool ReadDirectory(const UInt8* data, UInt32 length, bool reportError = true);
    // Memory streams: reads the directory from the first block; true when no
    // block exists yet. Tentative reads leave no error behind.
    virtual bool ReadDirectoryFromFirstBlock(bool tentative);
    void CheckCRC();

    Mutex& GetEntriesMutex() { return m_EntriesMutex; }
    // A copy taken under the entries mutex.
    DynamicArray<FileStreamEntry> GetEntries();
    EngineString GetError();
    bool HasError();
    void SetError(std::string_view error);
    void SetExpectedCRC(UInt32 crc) { m_ExpectedCRC = crc; }
    UInt32 GetExpectedCRC() const { return m_ExpectedCRC; }

protected:
    std::vector<FileStreamEntry> m_Entries;
    Mutex m_EntriesMutex;
    EngineString m_Error;
    Mutex m_ErrorMutex;
    UInt32 m_ExpectedCRC = 0;
    // The block array of the memory streams; null for the others.
    virtual UInt8** GetBlocks() { return nullptr; }
    // Streams that turn entry names into file names refuse unsafe ones.
    virtual bool AcceptsEntryName(std::string_view) { return true; }
};
// Streams are made with MakeLabelled<..., kMemFile> and owned through this.
using FileStreamPtr = LabelledPtr<FileStream, kMemFile>;

// Decompressed bytes kept in lazily allocated 100 KB blocks.
class FileStreamBlocks
{
public:
    ~FileStreamBlocks() { Free(); }
    // Sizes the pointer array for total bytes; blocks come with the data.
    bool Init(UInt32 total);
    // Copies bytes to a position, allocating blocks on the way. False when
    // a block could not be allocated.
    bool Write(UInt32 position, const UInt8* data, UInt32 count);
    void Free();
    UInt8** Array() const { return m_Blocks; }
    UInt32 Count() const { return m_Count; }

private:
    UInt8** m_Blocks = nullptr;
    UInt32 m_Count = 0;
};

struct LzmaDecoderState;

class CompressedFileStream : public FileStream
{
public:
    CompressedFileStream();
    ~CompressedFileStream() override;
    void Process(const UInt8* data, UInt32 length) override;
    void Complete() override;
    void Cancel() override { ReleaseDecoder(); }
    UInt32 GetTotalSize() const override { return m_ExpectedTotal; }
    UInt32 GetProcessedSize() const override { return m_Processed.load(std::memory_order_acquire); }

protected:
    // Stores the count newest bytes of the output window at position processed.
    virtual void WriteDecompressed(UInt32 count) = 0;
    // Called once the expected total is known.
    virtual bool OnTotalKnown() { return true; }
    void ReleaseDecoder();
    // At the end: sets the error when the 13 LZMA header bytes never came.
    bool CheckHeaderArrived();

    bool m_DecoderStarted = false;
    LzmaDecoderState* m_Decoder = nullptr;
    UInt32 m_ExpectedTotal = 0;
    std::atomic<UInt32> m_Processed{0};
    UInt8* m_OutputWindow = nullptr;
    // The 13 LZMA header bytes may arrive over several pieces.
    std::vector<UInt8> m_HeaderBuffer;

private:
    bool ReadLzmaHeader(const UInt8*& data, UInt32& length);
    void Decompress(const UInt8* data, UInt32 length);
};

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    void AddFile(std::string_view name, UInt32 start, UInt32 end) override;
    int GetKind() const override { return kCompressedFileStreamMemory; }
    bool ReadDirectoryFromFirstBlock(bool tentative) override;

protected:
    void WriteDecompressed(UInt32 count) override;
    bool OnTotalKnown() override;
    UInt8** GetBlocks() override { return m_Blocks.Array(); }

private:
    FileStreamBlocks m_Blocks;
};

class UncompressedFileStream : public FileStream
{
public:
    // False (with the error set) when the total passes the size limit.
    bool SetTotalSize(UInt32 total);
    void AddFile(std::string_view name, UInt32 start, UInt32 end) override;
    void Process(const UInt8* data, UInt32 length) override;
    void Complete() override;
    void Cancel() override {}
    int GetKind() const override { return kUncompressedFileStream; }
    UInt32 GetTotalSize() const override { return m_ExpectedTotal; }
    UInt32 GetProcessedSize() const override { return m_Processed.load(std::memory_order_acquire); }
    bool ReadDirectoryFromFirstBlock(bool tentative) override;

protected:
    UInt8** GetBlocks() override { return m_Blocks.Array(); }

    UInt32 m_ExpectedTotal = 0;
    std::atomic<UInt32> m_Processed{0};
    FileStreamBlocks m_Blocks;
};

// Copies [start, end) of a block array into a buffer (bytes below processed).
void CopyFromBlocks(UInt8* const* blocks, UInt32 start, UInt32 end, UInt8* out);

// Dictionary allocation hooks of the LZMA decoder: one 8 MB dictionary is
// shared by the decoders that run one after another.
void* LzmaStreamAlloc(size_t size);
void LzmaStreamFree(void* pointer);
void ReleaseSharedLzmaDictionary();
