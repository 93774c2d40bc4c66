#include "Runtime/persistence/fuzz/WebStreamFuzzEntries.h"

#include <algorithm>
#include <memory>

#include "Runtime/persistence/WebStreamFile.h"

int FuzzWebStreamOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Small inputs must not reserve large buffers.
    SetWebStreamSizeLimit(16u << 20);
    const UInt8 chunkSeed = data[size - 1];
    KavraWebStreamHeader header;
    if (ParseKavraWebStreamHeader(data, data + size, header) != kWebStreamHeaderComplete)
        return 0;
    std::unique_ptr<FileStream> stream;
    if (header.compressed) {
        stream = std::make_unique<CompressedFileStreamMemory>();
    } else {
        UInt32 total = 0;
        auto raw = std::make_unique<UncompressedFileStream>();
        if (!GetUncompressedPayloadSize(header, total) || !raw->SetTotalSize(total))
            return 0;
        stream = std::move(raw);
    }
    stream->SetExpectedCRC(chunkSeed & 1 ? 0x12345678u : 0);
    UInt32 state = chunkSeed | 1u;
    size_t at = header.headerSize;
    while (at < size) {
        state = state * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(size - at, 1 + (state >> 16) % 4096);
        stream->Process(data + at, static_cast<UInt32>(piece));
        at += piece;
        if ((state & 7) == 0)
            stream->ReadDirectoryFromFirstBlock(true);
    }
    stream->Complete();
    for (const FileStreamEntry& entry : stream->GetEntries()) {
        // Entries must lie inside the produced data.
        if (entry.blocks != nullptr && entry.end <= stream->GetProcessedSize() && entry.end > entry.start) {
            std::unique_ptr<UInt8[]> bytes(new UInt8[entry.end - entry.start]);
            CopyFromBlocks(entry.blocks, entry.start, entry.end, bytes.get());
        }
    }
    return 0;
}
