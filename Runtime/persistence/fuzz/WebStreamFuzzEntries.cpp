/*
 * Runs arbitrary bytes through the web stream and asset bundle parsers. The web stream target
 * parses the header, picks the matching memory stream, feeds it the payload in uneven pieces and
 * copies out the finished entries. The bundle target reads the directory through a callback over
 * the input and checks the names found.
 */
#include "Runtime/persistence/fuzz/WebStreamFuzzEntries.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/persistence/AssetBundleCreation.h"
#include "Runtime/persistence/FileStream.h"

int FuzzWebStreamOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Small inputs must not reserve large buffers.
    SetWebStreamSizeLimit(16u << 20);
    // The byte also stays part of the payload. It picks the expected CRC by its lowest bit and
    // starts the sequence of piece sizes, so a given input replays the same way.
    const UInt8 chunkSeed = data[size - 1];
    KavraWebStreamHeader header;
    if (ParseKavraWebStreamHeader(data, data + size, header) != kWebStreamHeaderComplete)
        return 0;
    FileStreamPtr stream;
    if (header.compressed)
    {
        stream = MakeLabelled<CompressedFileStreamMemory, kMemFile>();
    }
    else
    {
        UInt32 total = 0;
        auto raw = MakeLabelled<UncompressedFileStream, kMemFile>();
        if (!GetUncompressedPayloadSize(header, total) || !raw->SetTotalSize(total))
            return 0;
        stream = std::move(raw);
    }
    stream->SetExpectedCRC(chunkSeed & 1 ? 0x12345678u : 0);
    UInt32 state = chunkSeed | 1u;
    size_t at = header.headerSize;
    while (at < size)
    {
        state = state * 1103515245u + 12345u;
        // Between 1 and 4096 bytes, cut to what is left; the minimum of 1 keeps the loop moving.
        const size_t piece = std::min<size_t>(size - at, 1 + (state >> 16) % 4096);
        stream->Process(data + at, static_cast<UInt32>(piece));
        at += piece;
        // The low three bits of this generator run through all eight values in turn, so this
        // happens once in every eight pieces.
        if ((state & 7) == 0)
            stream->ReadDirectoryFromFirstBlock(true);
    }
    stream->Complete();
    for (const FileStreamEntry& entry : stream->GetEntries())
    {
        // Entries must lie inside the produced data.
        if (entry.blocks != nullptr && entry.end <= stream->GetProcessedSize() && entry.end > entry.start)
        {
            // Sized exactly to the entry, so a memory checker sees a copy that runs over.
            std::unique_ptr<UInt8[]> bytes(new UInt8[entry.end - entry.start]);
            CopyFromBlocks(entry.blocks, entry.start, entry.end, bytes.get());
        }
    }
    return 0;
}

int FuzzAssetBundleFileOneInput(const uint8_t* data, size_t size)
{
    struct Bytes
    {
        const uint8_t* data;
        size_t size;
    } bytes{data, size};
    AssetBundleFileSource source;
    source.context = &bytes;
    source.size = size;
    source.readAt = [](void* context, UInt64 position, void* buffer, size_t count) -> size_t {
        const Bytes& b = *static_cast<const Bytes*>(context);
        // A read at or past the end gives 0 bytes, and one across it is cut short: size 10,
        // position 8, count 4 gives 2.
        if (position >= b.size || count == 0)
            return 0;
        const size_t n = std::min<size_t>(count, b.size - static_cast<size_t>(position));
        std::memcpy(buffer, b.data + position, n);
        return n;
    };
    LogCapture quiet;
    DynamicArray<AssetBundleFileEntry> list;
    if (!ReadAssetBundleFileDirectory(source, list))
        return 0;
    DynamicArray<EngineString> names;
    for (const AssetBundleFileEntry& entry : list)
        names.push_back(entry.name);
    IsAcceptedBundleDirectory(names, false);
    return 0;
}
