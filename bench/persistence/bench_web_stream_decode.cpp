// LZMA decoding of a 32 MB "KavraWeb" payload through the memory stream,
// beside xz decoding the same .lzma data in a child process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/persistence/FileStream.h"
#include "Runtime/persistence/WebStreamWriter.h"

namespace
{

// Compresses a generated payload once, then times two decoders on the same bytes: the memory
// stream fed in pieces, and xz reading a temporary file. The static Fixture holds both copies, so
// compression stays outside the timed loops and the file is removed at exit.
constexpr size_t kPayloadSize = 32u << 20;

struct Fixture
{
    DynamicArray<UInt8> compressed;
    std::string path;

    Fixture()
    {
        DynamicArray<UInt8> payload(kPayloadSize);
        UInt32 state = 1;
        for (size_t i = 0; i < payload.size(); ++i)
        {
            // The fixed seed and the 32-bit wrap-around give the same payload in every run. The
            // top four bits pick a letter from 'a' to 'p'.
            state = state * 1664525u + 1013904223u;
            // Text-like data: a small alphabet with repeats.
            payload[i] = (i % 97 < 60) ? UInt8('a' + (state >> 28)) : UInt8(' ' + (i / 4096) % 16);
        }
        compressed = LzmaCompress(payload, 1u << 23, 1);
        // The process ID keeps benchmarks running at the same time from sharing a file.
        path = "/tmp/kavra-bench-" + std::to_string(::getpid()) + ".lzma";
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            std::fwrite(compressed.data(), 1, compressed.size(), file);
            std::fclose(file);
        }
    }
    ~Fixture() { std::remove(path.c_str()); }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_WebStreamLzmaDecode(benchmark::State& state)
{
    const DynamicArray<UInt8>& data = GetFixture().compressed;
    for (auto _ : state)
    {
        CompressedFileStreamMemory stream;
        // The last piece may be shorter: 300,000 bytes would go in as 131,072, 131,072 and 37,856.
        for (size_t at = 0; at < data.size(); at += 131072)
            stream.Process(data.data() + at, static_cast<UInt32>(std::min<size_t>(131072, data.size() - at)));
        if (stream.GetProcessedSize() != kPayloadSize)
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(stream.GetProcessedSize());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kPayloadSize));
}
BENCHMARK(BM_WebStreamLzmaDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_XzLzmaDecode(benchmark::State& state)
{
    const std::string command = "xz --format=lzma -dc " + GetFixture().path + " > /dev/null";
    for (auto _ : state)
    {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("xz failed");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kPayloadSize));
}
// The decoding happens in a child process, whose work this process's CPU time does not show, so
// wall-clock time is used.
BENCHMARK(BM_XzLzmaDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
