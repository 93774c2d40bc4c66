// Image decoding and pixel conversion speed, each against its baseline in
// the same run: the engine's PNG decode into a texture against libpng's
// simplified API alone, and the blitter's ARGB32 -> RGB565 conversion
// against a plain memcpy of the source bytes.
#include <benchmark/benchmark.h>

#include <png.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/graphics/Blitter.h"
#include "Runtime/graphics/ImageCoding.h"
#include "Runtime/graphics/ImageReference.h"
#include "Runtime/graphics/Texture2D.h"

namespace
{
// A monotonic clock, so adjusting the system time during a run cannot distort or reverse an
// interval.
typedef std::chrono::steady_clock Clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Builds and encodes the image on the first call and hands out the same bytes afterwards. The
// fixed seed gives the same pixels in each run, which keeps results comparable.
const std::vector<uint8_t>& TestPNG()
{
    static const std::vector<uint8_t> png = [] {
        const int size = 2048;
        Image image(size, size, kTexFormatRGBA32);
        std::mt19937 random(1);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                uint8_t* p = image.GetRowPtr(y) + x * 4;
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                // The product reaches 2047 x 2047 = 4,190,209, which fits an int; shifted right by
                // 8 it is 16,368, and the cast keeps the low byte, 240.
                p[2] = uint8_t((x * y) >> 8);
                // The low five random bits add 0 to 31, so alpha lies between 200 and 231 and
                // gives the compressor noise it cannot predict.
                p[3] = uint8_t(200 + (random() & 31));
            }
        DynamicArray<uint8_t> out;
        ConvertImageToPNGBuffer(image, out);
        return std::vector<uint8_t>(out.begin(), out.end());
    }();
    return png;
}

// The classes must be registered, base before derived, and their records initialized before the
// texture object can be created. The one texture is reused by all iterations.
Texture2D* BenchTexture()
{
    static Texture2D* texture = [] {
        EnsureTextureTransferRegistered();
        RegisterObjectClass<Texture>();
        RegisterObjectClass<Texture2D>();
        InitAllClassRecords();
        return NewObjectFromCode<Texture2D>(kMemTexture);
    }();
    return texture;
}

void BM_PNGDecode2048_EngineVsLibpng(benchmark::State& state)
{
    const std::vector<uint8_t>& png = TestPNG();
    Texture2D* texture = BenchTexture();
    std::vector<uint8_t> plain(size_t(2048) * 2048 * 4);
    double engine = 0, library = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(LoadPNGIntoTexture(*texture, png.data(), png.size(), false, nullptr));
        const auto t1 = Clock::now();
        png_image image;
        // libpng's simplified API requires a zeroed structure with its version set before reading
        // begins.
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        // Reading the header fills in the file's own format; replacing it before the finish call
        // selects the layout libpng converts to. The row stride of 0 below means tightly packed
        // rows, matching the size of the plain buffer.
        image.format = PNG_FORMAT_ARGB;
        png_image_finish_read(&image, nullptr, plain.data(), 0, nullptr);
        benchmark::DoNotOptimize(plain.data());
        const auto t2 = Clock::now();
        engine += Seconds(t0, t1);
        library += Seconds(t1, t2);
    }
    state.counters["engine_ms"] = 1000 * engine / double(state.iterations());
    state.counters["libpng_ms"] = 1000 * library / double(state.iterations());
    // Time over time, so a value above 1 means the engine takes longer than libpng.
    state.counters["ratio"] = engine / library;
}
BENCHMARK(BM_PNGDecode2048_EngineVsLibpng)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BlitARGB32ToRGB565_VsMemcpy(benchmark::State& state)
{
    const int size = 2048;
    Image source(size, size, kTexFormatARGB32);
    Image destination(size, size, kTexFormatRGB565);
    std::vector<uint8_t> copy(size_t(size) * size * 4);
    // Treats the rows as contiguous, 2048 x 4 bytes each. The multiplier is odd, so the pattern
    // runs through all 256 byte values before repeating: 0, 131, 6 and so on.
    for (size_t i = 0; i < copy.size(); ++i)
        source.GetImageData()[i] = uint8_t(i * 131);
    double blit = 0, memcpyTime = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        BlitImage(destination, source, kBlitCopy);
        benchmark::DoNotOptimize(destination.GetImageData());
        const auto t1 = Clock::now();
        std::memcpy(copy.data(), source.GetImageData(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        const auto t2 = Clock::now();
        blit += Seconds(t0, t1);
        memcpyTime += Seconds(t1, t2);
    }
    // Both rates count the source bytes, 16,777,216 per iteration. The RGB565 output is half that
    // size and is not added.
    const double bytes = double(size) * size * 4 * double(state.iterations());
    state.counters["blit_GBps"] = bytes / blit / 1e9;
    state.counters["memcpy_GBps"] = bytes / memcpyTime / 1e9;
    state.counters["ratio"] = blit / memcpyTime;
}
BENCHMARK(BM_BlitARGB32ToRGB565_VsMemcpy)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
