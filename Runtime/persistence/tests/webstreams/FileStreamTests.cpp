// Web stream files: header parsing, LZMA and plain payloads fed in pieces of
// any size, directories, CRC checks and hostile headers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/persistence/FileStream.h"
#include "Runtime/persistence/WebStreamWriter.h"

namespace
{

// Checks the web stream code by writing files with the stream writer, parsing the header back, and
// feeding the payload to a compressed or plain stream in chosen pieces. Generated sample contents
// go through one decode helper, and a comparison helper copies the resulting entries back out of
// the stream's blocks. A header must be parsed first, because its size marks where the payload
// starts and its flag picks the stream class. The remaining tests patch single bytes or build
// headers by hand to pin down how bad input is refused, then cover the dictionary allocator, the
// CRC functions and the fuzz entry.
DynamicArray<UInt8> Pattern(size_t size, UInt32 seed)
{
    DynamicArray<UInt8> bytes(size);
    UInt32 state = seed;
    for (size_t i = 0; i < size; ++i)
    {
        // The state advances for each byte, even where the repeated value is written, so the noise
        // depends only on the seed and the position. Bytes 0 to 63 are noise, 64 to 191 are 0, and
        // the cycle repeats every 192 bytes.
        state = state * 1664525u + 1013904223u;
        // Runs of repeats so LZMA finds matches, with noise between them.
        bytes[i] = (i / 64) % 3 == 0 ? UInt8(state >> 24) : UInt8(i / 700);
    }
    return bytes;
}

// The mix covers a small file, one larger than the 131071-byte test piece, a file with no bytes
// and one of three bytes. Other tests compute offsets from these names, sizes and their order, so
// a change here must be carried over to them.
DynamicArray<WebStreamSourceFile> SampleFiles()
{
    return {{"CAB-first", Pattern(5000, 1)},
            {"CAB-second.resS", Pattern(250000, 2)},
            {"empty", {}},
            {"last", Pattern(3, 3)}};
}

// The plain stream needs its total before any payload is processed, so it is derived from the
// header here. A size that cannot be derived is stored as the stream's error, so callers still get
// a usable pointer and see the failure through GetError.
std::unique_ptr<FileStream> MakeStream(const KavraWebStreamHeader& header)
{
    if (header.compressed)
        return std::make_unique<CompressedFileStreamMemory>();
    auto stream = std::make_unique<UncompressedFileStream>();
    UInt32 total = 0;
    if (!GetUncompressedPayloadSize(header, total))
        stream->SetError("bad size");
    else
        stream->SetTotalSize(total);
    return stream;
}

// Parses the header of a whole file and feeds the payload in pieces.
std::unique_ptr<FileStream> Decode(const DynamicArray<UInt8>& file, size_t piece, UInt32 crc = 0)
{
    KavraWebStreamHeader header;
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed parse is
    // recorded and the code runs on.
    EXPECT_EQ(kWebStreamHeaderComplete, ParseKavraWebStreamHeader(file.data(), file.data() + file.size(), header));
    std::unique_ptr<FileStream> stream = MakeStream(header);
    stream->SetExpectedCRC(crc);
    // The last piece is cut to what remains. The piece size must not be zero, or the loop would
    // never advance; passing the file size sends the whole payload in one call.
    for (size_t at = header.headerSize; at < file.size(); at += piece)
    {
        const size_t n = std::min(piece, file.size() - at);
        stream->Process(file.data() + at, static_cast<UInt32>(n));
    }
    stream->Complete();
    return stream;
}

// Entries must come back in the order in which the files were written. The ASSERT lines return
// from this helper alone; the calling test continues.
void ExpectFiles(FileStream& stream, const DynamicArray<WebStreamSourceFile>& files)
{
    ASSERT_EQ("", stream.GetError());
    DynamicArray<FileStreamEntry> entries = stream.GetEntries();
    ASSERT_EQ(files.size(), entries.size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ(files[i].name, entries[i].name);
        // This must stay fatal: the buffer below is sized from the expected file, and a longer
        // entry would be copied past its end.
        ASSERT_EQ(files[i].bytes.size(), entries[i].end - entries[i].start);
        DynamicArray<UInt8> bytes(files[i].bytes.size());
        CopyFromBlocks(entries[i].blocks, entries[i].start, entries[i].end, bytes.data());
        EXPECT_TRUE(bytes == files[i].bytes) << files[i].name;
    }
}

} // namespace

TEST(FileStream, DecodesTheSameWhateverThePieceSize)
{
    const auto files = SampleFiles();
    for (bool compressed : {true, false})
    {
        const DynamicArray<UInt8> file = WriteKavraWebStream(files, compressed);
        // One byte at a time splits each multi-byte field and name across calls. At 131071 the
        // plain payload, with over 255000 bytes of file content, needs at least two calls.
        for (size_t piece : {size_t(1), size_t(131071), file.size()})
        {
            SCOPED_TRACE(testing::Message() << (compressed ? "KavraWeb" : "KavraRaw") << " piece " << piece);
            auto stream = Decode(file, piece);
            EXPECT_EQ(stream->GetTotalSize(), stream->GetProcessedSize());
            ExpectFiles(*stream, files);
        }
    }
}

TEST(FileStream, CheckCRCCoversOnlyTheFiles)
{
    const auto files = SampleFiles();
    // The sum is taken over the source files, not the written stream, so one value has to satisfy
    // both the compressed and the plain form.
    const UInt32 crc = ComputeWebStreamCRC(files);
    for (bool compressed : {true, false})
    {
        const DynamicArray<UInt8> file = WriteKavraWebStream(files, compressed);
        EXPECT_EQ("", Decode(file, 65536, crc)->GetError());
        // Zero is also the default Decode passes when a test gives no CRC, and it must not produce
        // a mismatch.
        EXPECT_EQ("", Decode(file, 65536, 0)->GetError());
        // Flipping the lowest bit gives a value that is sure to differ from the real sum. The
        // message names the provided value first, then the calculated one.
        const std::string error = Decode(file, 65536, crc ^ 1)->GetError();
        char expected[200];
        std::snprintf(expected, sizeof expected,
                      "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                      crc ^ 1, crc);
        EXPECT_EQ(expected, error);
    }
}

TEST(FileStream, EntriesAppearOnlyOnceTheirBytesArrived)
{
    const auto files = SampleFiles();
    const DynamicArray<UInt8> file = WriteKavraWebStream(files, false);
    KavraWebStreamHeader header;
    ASSERT_EQ(kWebStreamHeaderComplete, ParseKavraWebStreamHeader(file.data(), file.data() + file.size(), header));
    auto stream = MakeStream(header);
    // Directory and the first file, but not the second.
    const UInt32 firstEnd = static_cast<UInt32>(4 + 4 * 8 + 10 + 16 + 6 + 5 + 5000 + 100);
    stream->Process(file.data() + header.headerSize, firstEnd);
    EXPECT_TRUE(stream->ReadDirectoryFromFirstBlock(true));
    auto entries = stream->GetEntries();
    // The file named "empty" needs no bytes, yet it is not listed either, since it comes after the
    // unfinished second file. Complete is not called, so a partial payload is still no error.
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("CAB-first", entries[0].name);
    EXPECT_EQ("", stream->GetError());
}

TEST(FileStream, HeaderParsing)
{
    const DynamicArray<UInt8> file = WriteKavraWebStream(SampleFiles(), true);
    KavraWebStreamHeader header;
    // Every prefix short of the header asks for more.
    for (size_t cut = 0; cut < 50; ++cut)
        EXPECT_EQ(kWebStreamHeaderNeedsMoreData, ParseKavraWebStreamHeader(file.data(), file.data() + cut, header))
            << cut;
    ASSERT_EQ(kWebStreamHeaderComplete, ParseKavraWebStreamHeader(file.data(), file.data() + file.size(), header));
    EXPECT_TRUE(header.compressed);
    EXPECT_EQ(3u, header.formatVersion);
    EXPECT_EQ(1u, header.levels.size());
    // The stored size counts the header as well as the payload.
    EXPECT_EQ(file.size(), header.completeFileSize);

    DynamicArray<UInt8> other = file;
    // Eight bytes replace the name but leave its terminator and all later fields intact, so the
    // signature alone causes the refusal.
    std::memcpy(other.data(), "KavraXyz", 8);
    EXPECT_EQ(kWebStreamHeaderInvalid, ParseKavraWebStreamHeader(other.data(), other.data() + other.size(), header));
}

namespace
{

// A hand-built header: version, required and level counts, header size.
DynamicArray<UInt8> RawHeader(UInt32 version, UInt32 required, UInt32 levels, UInt32 headerSize, UInt32 complete)
{
    DynamicArray<UInt8> out;
    // Numbers are written with the high byte first: 64 becomes 00 00 00 40.
    auto put = [&](UInt32 v) {
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(UInt8(v >> s));
    };
    const char sig[] = "KavraRaw";
    // Nine bytes include the terminating zero of the signature.
    out.insert(out.end(), sig, sig + 9);
    put(version);
    out.push_back('a');
    out.push_back(0);
    out.push_back(0);
    put(0);
    put(headerSize);
    put(required);
    put(levels);
    // At most four pairs are written whatever the count claims, so a test can announce a huge
    // count without building a huge array.
    for (UInt32 i = 0; i < levels && i < 4; ++i)
    {
        put(10);
        put(20);
    }
    if (version >= 2)
        put(complete);
    if (version >= 3)
        put(0);
    // The larger size is taken so that written fields are never cut off. Version 3 without levels
    // fills 40 bytes and is padded to 64, while four written levels already take 72 and stay at
    // 72.
    out.resize(std::max<size_t>(out.size(), headerSize));
    return out;
}

} // namespace

TEST(FileStream, HostileHeadersAreRejected)
{
    KavraWebStreamHeader header;
    // Required above the level count.
    auto a = RawHeader(3, 2, 1, 64, 64);
    EXPECT_EQ(kWebStreamHeaderInvalid, ParseKavraWebStreamHeader(a.data(), a.data() + a.size(), header));
    // No levels at all parses.
    auto b = RawHeader(3, 0, 0, 64, 64);
    EXPECT_EQ(kWebStreamHeaderComplete, ParseKavraWebStreamHeader(b.data(), b.data() + b.size(), header));
    // A level count that cannot fit inside the header is never sized.
    auto c = RawHeader(3, 0, 0x40000000u, 64, 64);
    // At 8 bytes a level, 0x40000000 levels need 0x200000000 bytes. In 32 bits that product is 0,
    // which would seem to fit in the header.
    EXPECT_EQ(kWebStreamHeaderInvalid, ParseKavraWebStreamHeader(c.data(), c.data() + c.size(), header));
    // Old versions store no size: the plain payload size is refused instead
    // of wrapping to almost 4 GB.
    auto d = RawHeader(1, 0, 0, 40, 0);
    ASSERT_EQ(kWebStreamHeaderComplete, ParseKavraWebStreamHeader(d.data(), d.data() + d.size(), header));
    UInt32 size = 0;
    // With a complete size of 0 and a header of 40, an unsigned subtraction would give 4294967256.
    EXPECT_FALSE(GetUncompressedPayloadSize(header, size));
    // A large announced total allocates nothing up front and is capped.
    UncompressedFileStream big;
    EXPECT_FALSE(big.SetTotalSize(0xFFFFFF00u));
    EXPECT_NE("", big.GetError());
}

TEST(FileStream, CorruptPayloadsGiveTheirErrors)
{
    const auto files = SampleFiles();
    DynamicArray<UInt8> file = WriteKavraWebStream(files, true);
    KavraWebStreamHeader header;
    ASSERT_EQ(kWebStreamHeaderComplete, ParseKavraWebStreamHeader(file.data(), file.data() + file.size(), header));
    {
        CompressedFileStreamMemory stream;
        // An LZMA header has 5 property bytes and an 8-byte size, so 12 bytes end one short of it.
        stream.Process(file.data() + header.headerSize, 12);
        stream.Complete();
        EXPECT_EQ("Invalid Kavra Web File (LZMA header to short, got 12, needed 13).", stream.GetError());
    }
    {
        DynamicArray<UInt8> bad = file;
        bad[header.headerSize] = 0xFF; // lc/lp/pb out of range
        CompressedFileStreamMemory stream;
        stream.Process(bad.data() + header.headerSize, static_cast<UInt32>(bad.size() - header.headerSize));
        // A result of 0 means the error starts with this text; what follows the property byte is
        // left open.
        EXPECT_EQ(0u,
                  stream.GetError().find("Invalid Kavra Web File (Couldn't Decode LZMA Header, Error 4, props: ff"));
    }
    {
        // The LZMA header claims more than the size limit.
        DynamicArray<UInt8> bad = file;
        // The LZMA size is little-endian and starts at byte 5, so byte 8 is the top of its low
        // half. Setting it to 0x7F makes the size at least 0x7F000000, about 2 GB.
        bad[header.headerSize + 8] = 0x7F;
        CompressedFileStreamMemory stream;
        stream.Process(bad.data() + header.headerSize, static_cast<UInt32>(bad.size() - header.headerSize));
        EXPECT_NE("", stream.GetError());
    }
    {
        // A directory entry past the data.
        DynamicArray<WebStreamSourceFile> one = {{"a", Pattern(100, 9)}};
        DynamicArray<UInt8> raw = WriteKavraWebStream(one, false);
        ASSERT_EQ(kWebStreamHeaderComplete, ParseKavraWebStreamHeader(raw.data(), raw.data() + raw.size(), header));
        // The size follows the count (4), the name "a" with its terminator (2) and the offset (4).
        // It is big-endian, so 100 turns into 0x7F0000FF, far beyond the data present.
        raw[header.headerSize + 4 + 2 + 4 + 3] = 0xFF; // size low byte
        raw[header.headerSize + 4 + 2 + 4 + 0] = 0x7F; // size high byte
        EXPECT_EQ("Invalid Kavra Web File (Can't read Directory).", Decode(raw, 7)->GetError());
    }
    {
        // Too much plain data is dropped with an error line.
        LogCapture log;
        DynamicArray<UInt8> raw = WriteKavraWebStream(files, false);
        ASSERT_EQ(kWebStreamHeaderComplete, ParseKavraWebStreamHeader(raw.data(), raw.data() + raw.size(), header));
        UncompressedFileStream stream;
        stream.SetTotalSize(10);
        stream.Process(raw.data() + header.headerSize, 11);
        EXPECT_TRUE(log.Contains("Processing more than expected, 11 < 10"));
        // The whole piece is refused, not just the one byte over the total.
        EXPECT_EQ(0u, stream.GetProcessedSize());
    }
}

TEST(FileStream, EmptyDirectoryAndSharedDictionary)
{
    auto stream = Decode(WriteKavraWebStream({}, true), 3);
    EXPECT_EQ("", stream->GetError());
    EXPECT_TRUE(stream->GetEntries().empty());

    // While the first allocation is held, a second request of the same size must get memory of its
    // own, or two live decoders would overwrite each other's dictionary.
    void* first = LzmaStreamAlloc(kLzmaDictionarySharedSize);
    void* second = LzmaStreamAlloc(kLzmaDictionarySharedSize);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    LzmaStreamFree(second);
    LzmaStreamFree(first);
    // The shared buffer comes back for the next decoder.
    void* again = LzmaStreamAlloc(kLzmaDictionarySharedSize);
    EXPECT_EQ(first, again);
    LzmaStreamFree(again);
}

TEST(FileStream, CRCFunctionsMatchTheStandardCRC)
{
    const char text[] = "123456789";
    // 0xCBF43926 is the published check value of CRC-32 for these nine digits; the length leaves
    // out the terminator.
    EXPECT_EQ(0xCBF43926u, CRC32End(CRC32RegisterUpdate(CRC32Begin(), text, 9)));
    // The raw register is carried from one piece to the next, and CRC32End is applied once, after
    // the last. Finishing between the pieces would change the result.
    EXPECT_EQ(ComputeCRC32(text, 9),
              CRC32End(CRC32RegisterUpdate(CRC32RegisterUpdate(CRC32Begin(), text, 4), text + 4, 5)));
}

#include "Runtime/persistence/fuzz/WebStreamFuzzEntries.h"

// The fuzz entry over written streams and their truncated and flipped
// variants, so every build runs it without a fuzzing compiler.
TEST(FileStream, FuzzEntrySeeds)
{
    DynamicArray<DynamicArray<UInt8>> seeds = {WriteKavraWebStream(SampleFiles(), true),
                                               WriteKavraWebStream(SampleFiles(), false),
                                               WriteKavraWebStream({}, true)};
    // The limit is process-wide, so it is kept here and put back after the fuzz runs for the sake
    // of later tests.
    const UInt32 limit = GetWebStreamSizeLimit();
    // A fixed start value repeats the same mutations on each run, so a failure can be reproduced.
    UInt32 state = 99;
    for (const auto& seed : seeds)
    {
        FuzzWebStreamOneInput(seed.data(), seed.size());
        // A cut at 10 ends just after the 9-byte signature. The minimum below keeps a cut within
        // seeds shorter than 60 bytes.
        for (size_t cut : {size_t(10), size_t(60), seed.size() / 3})
            FuzzWebStreamOneInput(seed.data(), std::min(cut, seed.size()));
        for (int i = 0; i < 60; ++i)
        {
            DynamicArray<UInt8> mutated = seed;
            state = state * 1103515245u + 12345u;
            // Mostly in the header and the start of the payload.
            const size_t at = (state >> 8) % std::min<size_t>(mutated.size(), i % 2 ? 120 : mutated.size());
            // The mask has exactly one bit set, so the byte always changes.
            mutated[at] ^= UInt8(1u << (state % 8));
            FuzzWebStreamOneInput(mutated.data(), mutated.size());
        }
    }
    SetWebStreamSizeLimit(limit);
}
