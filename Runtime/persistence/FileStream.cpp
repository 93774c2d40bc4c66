/*
 * Parses the header of a web stream, gathers the payload of the memory streams in fixed-size
 * blocks and lists the files inside it. Compressed pieces pass through an LZMA decoder into an
 * output window and from there into the blocks; uncompressed pieces are copied directly. Process
 * takes the pieces in order, then Complete reads the directory from the first block and checks the
 * CRC. The processed count is raised after the blocks are written, and an error, once set, makes
 * Process ignore further data.
 */
#include "Runtime/persistence/FileStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/foundation/InitCleanup.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/StringUtils.h"

#include "Runtime/persistence/LzmaCodec.h"

namespace
{

std::atomic<UInt32> s_SizeLimit{1u << 30};

void* FileAlloc(size_t size)
{
    return MallocWithLabel(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

// The shared dictionary: reused by one decoder at a time.
struct SharedLzmaDictionary
{
    UInt8* buffer = nullptr;
    bool inUse = false;
    Mutex mutex;
};

// Allocated with new and not deleted, so no destructor runs at exit and a decoder released late
// still finds a live mutex.
SharedLzmaDictionary& GetSharedDictionary()
{
    static SharedLzmaDictionary* dictionary = new SharedLzmaDictionary();
    return *dictionary;
}

RegisterRuntimeInitializeAndCleanup s_ReleaseDictionary(nullptr, ReleaseSharedLzmaDictionary);

UInt32 ReadLittleEndianUInt32(const UInt8* p)
{
    return UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16) | (UInt32(p[3]) << 24);
}

} // namespace

void SetWebStreamSizeLimit(UInt32 bytes)
{
    s_SizeLimit.store(bytes);
}
UInt32 GetWebStreamSizeLimit()
{
    return s_SizeLimit.load();
}

// Hands out the shared dictionary when the size matches exactly and nobody holds it. If it is
// taken or cannot be allocated, the request falls through to an ordinary allocation, so decoders
// can run side by side.
void* LzmaStreamAlloc(size_t size)
{
    if (size == 0)
        return nullptr;
    if (size == kLzmaDictionarySharedSize)
    {
        SharedLzmaDictionary& shared = GetSharedDictionary();
        Mutex::AutoLock lock(shared.mutex);
        if (!shared.inUse)
        {
            if (shared.buffer == nullptr)
                shared.buffer = static_cast<UInt8*>(FileAlloc(kLzmaDictionarySharedSize));
            if (shared.buffer != nullptr)
            {
                shared.inUse = true;
                return shared.buffer;
            }
        }
    }
    // Requests past the stream size limit come only from hostile headers.
    if (size > GetWebStreamSizeLimit() + size_t(65536))
        return nullptr;
    return FileAlloc(size);
}

// Tells the shared dictionary from an ordinary block by its address. The shared one is only marked
// free and keeps its memory for the next decoder that asks for this size.
void LzmaStreamFree(void* pointer)
{
    if (pointer == nullptr)
        return;
    SharedLzmaDictionary& shared = GetSharedDictionary();
    {
        Mutex::AutoLock lock(shared.mutex);
        if (pointer == shared.buffer)
        {
            shared.inUse = false;
            return;
        }
    }
    FreeWithLabel(pointer, kMemFile);
}

void ReleaseSharedLzmaDictionary()
{
    SharedLzmaDictionary& shared = GetSharedDictionary();
    Mutex::AutoLock lock(shared.mutex);
    // A dictionary still in use is left alone, because a decoder may be writing into it.
    if (shared.buffer != nullptr && !shared.inUse)
    {
        FreeWithLabel(shared.buffer, kMemFile);
        shared.buffer = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Header

bool ReadHeaderString(const UInt8*& cursor, const UInt8* end, EngineString& out)
{
    if (cursor >= end)
        return false;
    // The search stops at end, so a string whose NUL has not arrived yet gives false with the
    // cursor unmoved.
    const UInt8* nul = static_cast<const UInt8*>(std::memchr(cursor, 0, static_cast<size_t>(end - cursor)));
    if (nul == nullptr)
        return false;
    out.assign(reinterpret_cast<const char*>(cursor), static_cast<size_t>(nul - cursor));
    cursor = nul + 1;
    return true;
}

// Most significant byte first: 00 00 01 02 reads as 258. The cursor moves only on success.
bool ReadBigEndianUInt32(const UInt8*& cursor, const UInt8* end, UInt32& out)
{
    if (cursor > end || end - cursor < 4)
        return false;
    out = (UInt32(cursor[0]) << 24) | (UInt32(cursor[1]) << 16) | (UInt32(cursor[2]) << 8) | UInt32(cursor[3]);
    cursor += 4;
    return true;
}

// Parses from the first byte on every call, so a caller told that more data is needed can retry
// with a longer buffer. Fields filled before such a return are provisional; header.complete is set
// after the last read.
KavraWebStreamParseResult ParseKavraWebStreamHeader(const UInt8* begin, const UInt8* end, KavraWebStreamHeader& header)
{
    const UInt8* cursor = begin;
    EngineString signature;
    if (!ReadHeaderString(cursor, end, signature))
        return kWebStreamHeaderNeedsMoreData;
    if (signature != "KavraWeb" && signature != "KavraRaw")
        return kWebStreamHeaderInvalid;
    header.compressed = signature == "KavraWeb";

    if (!ReadBigEndianUInt32(cursor, end, header.formatVersion))
        return kWebStreamHeaderNeedsMoreData;
    if (!ReadHeaderString(cursor, end, header.versionA) || !ReadHeaderString(cursor, end, header.versionB))
        return kWebStreamHeaderNeedsMoreData;
    if (!ReadBigEndianUInt32(cursor, end, header.reserved) || !ReadBigEndianUInt32(cursor, end, header.headerSize))
        return kWebStreamHeaderNeedsMoreData;
    if (static_cast<UInt64>(end - begin) < header.headerSize)
        return kWebStreamHeaderNeedsMoreData;

    UInt32 levelCount = 0;
    if (!ReadBigEndianUInt32(cursor, end, header.requiredLevelCount) || !ReadBigEndianUInt32(cursor, end, levelCount))
        return kWebStreamHeaderNeedsMoreData;
    if (header.requiredLevelCount > levelCount)
        return kWebStreamHeaderInvalid;
    // The table lies inside the header: a count that cannot fit is corrupt.
    if (levelCount > header.headerSize / 8)
        return kWebStreamHeaderInvalid;
    // Each level takes two 4-byte numbers, hence the division by 8 above: an 80-byte header admits
    // at most 10 levels, which bounds this allocation.
    header.levels.resize_initialized(levelCount);
    for (UInt32 i = 0; i < levelCount; ++i)
    {
        if (!ReadBigEndianUInt32(cursor, end, header.levels[i].compressedEnd) ||
            !ReadBigEndianUInt32(cursor, end, header.levels[i].uncompressedEnd))
            return kWebStreamHeaderNeedsMoreData;
    }

    // Versions below 2 carry no complete file size; the 0 stored here makes
    // GetUncompressedPayloadSize fail for any header size above 0.
    if (header.formatVersion < 2)
    {
        header.completeFileSize = 0;
    }
    else
    {
        if (!ReadBigEndianUInt32(cursor, end, header.completeFileSize))
            return kWebStreamHeaderNeedsMoreData;
        UInt32 directorySize = 0;
        if (header.formatVersion >= 3 && !ReadBigEndianUInt32(cursor, end, directorySize))
            return kWebStreamHeaderNeedsMoreData;
    }
    header.complete = true;
    return kWebStreamHeaderComplete;
}

// The complete size counts the header too: 1000 bytes with a 60-byte header leave 940. The check
// comes first because the unsigned subtraction would wrap.
bool GetUncompressedPayloadSize(const KavraWebStreamHeader& header, UInt32& size)
{
    if (header.completeFileSize < header.headerSize)
        return false;
    size = header.completeFileSize - header.headerSize;
    return true;
}

// ---------------------------------------------------------------------------
// Blocks

bool FileStreamBlocks::Init(UInt32 total)
{
    Free();
    // The added one covers a partly filled last block. A total of 0 still gets one slot, and an
    // exact multiple gets a spare one.
    m_Count = total / kWebStreamBlockSize + 1;
    m_Blocks = static_cast<UInt8**>(FileAlloc(sizeof(UInt8*) * m_Count));
    if (m_Blocks == nullptr)
    {
        m_Count = 0;
        return false;
    }
    std::memset(m_Blocks, 0, sizeof(UInt8*) * m_Count);
    return true;
}

// Copies a run that may cross block borders, allocating each block on first use. After a false
// return, pieces copied earlier stay in place.
bool FileStreamBlocks::Write(UInt32 position, const UInt8* data, UInt32 count)
{
    while (count > 0)
    {
        const UInt32 block = position / kWebStreamBlockSize;
        const UInt32 offset = position % kWebStreamBlockSize;
        if (block >= m_Count)
            return false;
        if (m_Blocks[block] == nullptr)
        {
            m_Blocks[block] = static_cast<UInt8*>(FileAlloc(kWebStreamBlockSize));
            if (m_Blocks[block] == nullptr)
            {
                ConsolePrintf("Could not allocate small decompress buffer block (size %d)\n", int(kWebStreamBlockSize));
                return false;
            }
        }
        const UInt32 piece = std::min(count, kWebStreamBlockSize - offset);
        std::memcpy(m_Blocks[block] + offset, data, piece);
        data += piece;
        position += piece;
        count -= piece;
    }
    return true;
}

void FileStreamBlocks::Free()
{
    if (m_Blocks == nullptr)
        return;
    for (UInt32 i = 0; i < m_Count; ++i)
        if (m_Blocks[i] != nullptr)
            FreeWithLabel(m_Blocks[i], kMemFile);
    FreeWithLabel(m_Blocks, kMemFile);
    m_Blocks = nullptr;
    m_Count = 0;
}

// Copies the bytes from start up to but not including end. Neither the range nor the block
// pointers are checked, so the caller must ask only for data that has already been processed.
void CopyFromBlocks(UInt8* const* blocks, UInt32 start, UInt32 end, UInt8* out)
{
    while (start < end)
    {
        const UInt32 offset = start % kWebStreamBlockSize;
        const UInt32 piece = std::min(end - start, kWebStreamBlockSize - offset);
        std::memcpy(out, blocks[start / kWebStreamBlockSize] + offset, piece);
        out += piece;
        start += piece;
    }
}

// ---------------------------------------------------------------------------
// FileStream

void FileStream::AddFile(std::string_view name, UInt32 start, UInt32 end)
{
    // m_EntriesMutex is not taken here, because ReadDirectory already holds it while it calls
    // AddFile.
    FileStreamEntry entry;
    entry.name = name;
    entry.start = start;
    entry.end = end;
    entry.blocks = GetBlocks();
    m_Entries.push_back(std::move(entry));
}

// Returns a copy, so the caller can go through it unlocked while a later directory read rebuilds
// the list. The copied entries still point at the stream's own blocks.
DynamicArray<FileStreamEntry> FileStream::GetEntries()
{
    Mutex::AutoLock lock(m_EntriesMutex);
    return DynamicArray<FileStreamEntry>(m_Entries.begin(), m_Entries.end());
}

EngineString FileStream::GetError()
{
    Mutex::AutoLock lock(m_ErrorMutex);
    return m_Error;
}

bool FileStream::HasError()
{
    Mutex::AutoLock lock(m_ErrorMutex);
    return !m_Error.empty();
}

void FileStream::SetError(std::string_view error)
{
    Mutex::AutoLock lock(m_ErrorMutex);
    m_Error = error;
}

// Rebuilds the list from a count followed by name, offset and size for each file. One bad entry
// drops them all. SetError takes m_ErrorMutex while m_EntriesMutex is held here, so the two must
// not be taken in the opposite order.
bool FileStream::ReadDirectory(const UInt8* data, UInt32 length, bool reportError)
{
    Mutex::AutoLock lock(m_EntriesMutex);
    m_Entries.clear();
    const UInt8* cursor = data;
    const UInt8* end = data + length;
    const UInt32 total = GetTotalSize();
    UInt32 count = 0;
    bool ok = ReadBigEndianUInt32(cursor, end, count);
    EngineString name;
    for (UInt32 i = 0; ok && i < count; ++i)
    {
        UInt32 offset = 0, size = 0;
        ok = ReadHeaderString(cursor, end, name) && ReadBigEndianUInt32(cursor, end, offset) &&
             ReadBigEndianUInt32(cursor, end, size);
        // An entry must lie inside the announced data.
        if (ok && (offset > total || size > total - offset || !AcceptsEntryName(name)))
            ok = false;
        // The sum cannot wrap, since the test above compared size with total - offset: with total
        // 100, offset 90 and size 20 the entry fails because 20 is over 10.
        if (ok)
            AddFile(name, offset, offset + size);
    }
    if (!ok)
    {
        m_Entries.clear();
        if (reportError)
            SetError("Invalid Kavra Web File (Can't read Directory).");
    }
    return ok;
}

bool FileStream::ReadDirectoryFromFirstBlock(bool)
{
    return true;
}

// Runs one checksum over the bytes of the listed files in directory order, not over the directory
// itself. An expected CRC of 0 switches the check off. It needs the final entry list, so it must
// follow the last ReadDirectory.
void FileStream::CheckCRC()
{
    if (m_ExpectedCRC == 0)
        return;
    UInt32 reg = CRC32Begin();
    {
        Mutex::AutoLock lock(m_EntriesMutex);
        for (const FileStreamEntry& entry : m_Entries)
        {
            if (entry.blocks == nullptr)
                continue;
            UInt32 position = entry.start;
            while (position < entry.end)
            {
                const UInt32 offset = position % kWebStreamBlockSize;
                const UInt32 piece = std::min(entry.end - position, kWebStreamBlockSize - offset);
                reg = CRC32RegisterUpdate(reg, entry.blocks[position / kWebStreamBlockSize] + offset, piece);
                position += piece;
            }
        }
    }
    const UInt32 calculated = CRC32End(reg);
    if (calculated != m_ExpectedCRC)
        SetError(
            FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                         m_ExpectedCRC, calculated)
                .c_str());
}

namespace
{

// Shared by the memory streams: the directory sits in the first block.
bool ReadDirectoryFromBlocks(FileStream& stream, const FileStreamBlocks& blocks, UInt32 processed, bool tentative)
{
    // Processed is published after the blocks it covers: with none, the
    // writer may still be setting the array up.
    if (processed == 0 || blocks.Array() == nullptr || blocks.Array()[0] == nullptr)
        return true;
    // A tentative read leaves the error alone: clearing it afterwards could
    // wipe one the worker set meanwhile.
    return stream.ReadDirectory(blocks.Array()[0], std::min(processed, kWebStreamBlockSize), !tentative);
}

} // namespace

// ---------------------------------------------------------------------------
// CompressedFileStream

CompressedFileStream::CompressedFileStream() = default;

CompressedFileStream::~CompressedFileStream()
{
    ReleaseDecoder();
}

// Called by Complete and again by the destructor, so the window pointer is cleared to keep it from
// being freed twice.
void CompressedFileStream::ReleaseDecoder()
{
    if (m_OutputWindow != nullptr)
    {
        FreeWithLabel(m_OutputWindow, kMemFile);
        m_OutputWindow = nullptr;
    }
    LzmaDecoderDestroy(m_Decoder);
    m_Decoder = nullptr;
    m_DecoderStarted = false;
}

bool CompressedFileStream::ReadLzmaHeader(const UInt8*& data, UInt32& length)
{
    if (length < kLzmaHeaderSize)
    {
        SetError(FormatString("Invalid Kavra Web File (LZMA header to short, got %d, needed %d).", int(length),
                              int(kLzmaHeaderSize))
                     .c_str());
        return false;
    }
    m_ExpectedTotal = ReadLittleEndianUInt32(data + 5);
    if (m_ExpectedTotal > GetWebStreamSizeLimit())
    {
        SetError(FormatString("Invalid Kavra Web File (uncompressed size %u exceeds the limit of %u bytes).",
                              m_ExpectedTotal, GetWebStreamSizeLimit())
                     .c_str());
        return false;
    }
    // The dictionary never needs to be larger than the data it decodes into,
    // so a header cannot make the decoder reserve more than the stream holds.
    UInt8 props[kLzmaPropsSize];
    std::memcpy(props, data, kLzmaPropsSize);
    const UInt32 declared = ReadLittleEndianUInt32(props + 1);
    // A dictionary declared as 8 MiB for 1000 bytes of output is cut to 4096, stored low byte
    // first as 00 10 00 00. A declared size that is no larger than needed is kept.
    const UInt32 needed = std::max<UInt32>(m_ExpectedTotal, 4096);
    if (declared > needed)
    {
        props[1] = UInt8(needed);
        props[2] = UInt8(needed >> 8);
        props[3] = UInt8(needed >> 16);
        props[4] = UInt8(needed >> 24);
    }
    const int result = LzmaDecoderCreate(props, &m_Decoder);
    if (result != kLzmaResultOk)
    {
        SetError(
            FormatString("Invalid Kavra Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)",
                         result, data[0], data[1], data[2], data[3], data[4])
                .c_str());
        return false;
    }
    m_DecoderStarted = true;
    m_OutputWindow = static_cast<UInt8*>(FileAlloc(kWebStreamOutputWindowSize));
    if (m_OutputWindow == nullptr || !OnTotalKnown())
    {
        // OnTotalKnown may have set a more exact error, which must not be overwritten.
        if (!HasError())
            SetError("Invalid Kavra Web File (Decompression Failure).");
        return false;
    }
    data += kLzmaHeaderSize;
    length -= kLzmaHeaderSize;
    return true;
}

// Takes the next piece of the compressed stream. Pieces must come in order but may be cut at any
// byte, even inside the header.
void CompressedFileStream::Process(const UInt8* data, UInt32 length)
{
    if (HasError())
        return;
    if (!m_DecoderStarted)
    {
        // The 13 header bytes may arrive split over pieces: keep them.
        if (m_HeaderBuffer.size() + length < kLzmaHeaderSize)
        {
            m_HeaderBuffer.insert(m_HeaderBuffer.end(), data, data + length);
            return;
        }
        if (!m_HeaderBuffer.empty())
        {
            // With 5 bytes kept and a piece of 20, take is 8 and the other 12 bytes go to
            // Decompress. ReadLzmaHeader moves only local copies here, so data and length are
            // advanced separately.
            const UInt32 take = kLzmaHeaderSize - static_cast<UInt32>(m_HeaderBuffer.size());
            m_HeaderBuffer.insert(m_HeaderBuffer.end(), data, data + take);
            const UInt8* header = m_HeaderBuffer.data();
            UInt32 headerLength = kLzmaHeaderSize;
            if (!ReadLzmaHeader(header, headerLength))
                return;
            m_HeaderBuffer.clear();
            data += take;
            length -= take;
        }
        else if (!ReadLzmaHeader(data, length))
        {
            return;
        }
    }
    Decompress(data, length);
}

// Decodes until a call yields no output, as when the input is used up or the announced total is
// reached. The decoder keeps its state between pieces.
void CompressedFileStream::Decompress(const UInt8* data, UInt32 length)
{
    for (;;)
    {
        const UInt32 processed = m_Processed.load(std::memory_order_relaxed);
        size_t outSize = kWebStreamOutputWindowSize;
        bool finishEnd = false;
        // Near the end the request is cut to what is left: with 70 of 100 bytes done and a window
        // larger than 30, only 30 are asked for and finishEnd is set. The 64-bit sum cannot wrap.
        if (UInt64(processed) + kWebStreamOutputWindowSize > m_ExpectedTotal)
        {
            outSize = m_ExpectedTotal - processed;
            finishEnd = true;
        }
        size_t inSize = length;
        if (LzmaDecoderDecode(m_Decoder, m_OutputWindow, &outSize, data, &inSize, finishEnd) != kLzmaResultOk)
        {
            SetError("Invalid Kavra Web File (Decompression Failure).");
            return;
        }
        data += inSize;
        length -= static_cast<UInt32>(inSize);
        if (outSize == 0)
            return;
        WriteDecompressed(static_cast<UInt32>(outSize));
        if (HasError())
            return;
        // Stored after WriteDecompressed has used the window; with release order, a thread that
        // loads the count with acquire also sees the bytes below it.
        m_Processed.store(processed + static_cast<UInt32>(outSize), std::memory_order_release);
    }
}

// Turns a stream that ended before its header was whole into an error. Must run before
// ReleaseDecoder, which clears m_DecoderStarted.
bool CompressedFileStream::CheckHeaderArrived()
{
    if (!HasError() && !m_DecoderStarted)
        SetError(FormatString("Invalid Kavra Web File (LZMA header to short, got %d, needed %d).",
                              int(m_HeaderBuffer.size()), int(kLzmaHeaderSize))
                     .c_str());
    return !HasError();
}

// Runs after the last Process. The directory is read again because an earlier read may have left
// out unfinished files, and the CRC then covers the new list. The decoder is released on failure
// too.
void CompressedFileStream::Complete()
{
    if (CheckHeaderArrived())
    {
        ReadDirectoryFromFirstBlock(false);
        if (!HasError())
            CheckCRC();
    }
    ReleaseDecoder();
}

// ---------------------------------------------------------------------------
// Memory streams

bool CompressedFileStreamMemory::OnTotalKnown()
{
    if (!m_Blocks.Init(m_ExpectedTotal))
    {
        ConsolePrintf("Could not allocate small decompress buffer block (size %d)\n", int(kWebStreamBlockSize));
        return false;
    }
    return true;
}

// m_Processed still holds the count before this output, so it is the position to write to;
// Decompress raises it afterwards.
void CompressedFileStreamMemory::WriteDecompressed(UInt32 count)
{
    if (!m_Blocks.Write(m_Processed.load(std::memory_order_relaxed), m_OutputWindow, count))
        SetError("Invalid Kavra Web File (Decompression Failure).");
}

// Leaves out a file whose data has not fully arrived. The directory read still succeeds, so a
// tentative read lists just the finished files.
void CompressedFileStreamMemory::AddFile(std::string_view name, UInt32 start, UInt32 end)
{
    if (GetProcessedSize() >= end)
        FileStream::AddFile(name, start, end);
}

bool CompressedFileStreamMemory::ReadDirectoryFromFirstBlock(bool tentative)
{
    return ReadDirectoryFromBlocks(*this, m_Blocks, GetProcessedSize(), tentative);
}

// Must be called before the first Process, which sizes the block array from this total.
bool UncompressedFileStream::SetTotalSize(UInt32 total)
{
    if (total > GetWebStreamSizeLimit())
    {
        SetError(FormatString("Invalid Kavra Web File (uncompressed size %u exceeds the limit of %u bytes).", total,
                              GetWebStreamSizeLimit())
                     .c_str());
        return false;
    }
    m_ExpectedTotal = total;
    return true;
}

void UncompressedFileStream::Process(const UInt8* data, UInt32 length)
{
    if (HasError())
        return;
    if (m_Blocks.Array() == nullptr && !m_Blocks.Init(m_ExpectedTotal))
    {
        ConsolePrintf("Could not allocate small decompress buffer block (size %d)\n", int(kWebStreamBlockSize));
        SetError("Invalid Kavra Web File (Decompression Failure).");
        return;
    }
    const UInt32 processed = m_Processed.load(std::memory_order_relaxed);
    // Widened to 64 bits so that a large length cannot wrap past the test: 16 + 0xFFFFFFF8 would
    // give 8 in 32 bits.
    if (UInt64(processed) + length > m_ExpectedTotal)
    {
        ErrorString(
            FormatString("Processing more than expected, %d < %d", int(processed + length), int(m_ExpectedTotal))
                .c_str());
        return;
    }
    if (!m_Blocks.Write(processed, data, length))
    {
        SetError("Invalid Kavra Web File (Decompression Failure).");
        return;
    }
    m_Processed.store(processed + length, std::memory_order_release);
}

// With 500 bytes processed, a file ending at 500 is listed and one ending at 501 is left out until
// a later directory read.
void UncompressedFileStream::AddFile(std::string_view name, UInt32 start, UInt32 end)
{
    if (GetProcessedSize() >= end)
        FileStream::AddFile(name, start, end);
}

bool UncompressedFileStream::ReadDirectoryFromFirstBlock(bool tentative)
{
    return ReadDirectoryFromBlocks(*this, m_Blocks, GetProcessedSize(), tentative);
}

// The CRC check relies on the entries from this last directory read, so it is skipped when that
// read sets an error.
void UncompressedFileStream::Complete()
{
    if (HasError())
        return;
    ReadDirectoryFromFirstBlock(false);
    if (!HasError())
        CheckCRC();
}
