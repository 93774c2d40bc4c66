// Runs the fuzz entry points over the seed corpus (the default data folder
// and the engine classes' type trees, both made by kavra-build-data) and
// over truncated and bit-flipped variants of each seed, so every build
// exercises them without a fuzzing compiler.
#include <gtest/gtest.h>

#include <filesystem>

#include "Runtime/persistence/fuzz/FuzzEntries.h"
#include "Runtime/persistence/tests/TestFiles.h"

namespace fs = std::filesystem;

namespace
{

std::vector<DynamicArray<UInt8>> LoadSeeds(const char* folder)
{
    std::vector<DynamicArray<UInt8>> seeds;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file())
            seeds.push_back(ReadWholeFile(entry.path().string()));
    return seeds;
}

void RunWithVariants(const DynamicArray<UInt8>& seed, int (*entry)(const uint8_t*, size_t))
{
    entry(seed.data(), seed.size());
    for (size_t cut : {size_t(0), size_t(1), size_t(19), size_t(20), seed.size() / 2, seed.size() - 1})
    {
        if (cut > seed.size())
            continue;
        std::vector<UInt8> truncated(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(cut));
        entry(truncated.data(), truncated.size());
    }
    // Deterministic byte flips over the whole input.
    UInt32 state = 12345;
    for (int i = 0; i < 200 && !seed.empty(); ++i)
    {
        DynamicArray<UInt8> mutated = seed;
        state = state * 1103515245u + 12345u;
        const size_t at = (state >> 8) % mutated.size();
        static const UInt8 values[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
        mutated[at] = (i & 1) ? static_cast<UInt8>(mutated[at] ^ (1u << (state % 8))) : values[state % 5];
        entry(mutated.data(), mutated.size());
    }
}

} // namespace

TEST(FuzzCorpus, ObjectDataFileSeeds)
{
    auto seeds = LoadSeeds(KAVRA_FUZZ_OBJECT_CORPUS);
    ASSERT_FALSE(seeds.empty()) << "build the default data folder first (target kavra_default_data)";
    for (const auto& seed : seeds)
        RunWithVariants(seed, FuzzObjectDataFileOneInput);
    // Inputs that once failed.
    for (const auto& input : LoadSeeds(KAVRA_FUZZ_REGRESSIONS "/object-data-file"))
        FuzzObjectDataFileOneInput(input.data(), input.size());
}

TEST(FuzzCorpus, TypeTreeSeeds)
{
    const auto seeds = LoadSeeds(KAVRA_FUZZ_TYPETREE_CORPUS);
    ASSERT_FALSE(seeds.empty()) << "build the type trees first (target kavra_default_data)";
    for (const auto& seed : seeds)
        RunWithVariants(seed, FuzzTypeTreeOneInput);
    for (const auto& input : LoadSeeds(KAVRA_FUZZ_REGRESSIONS "/type-tree"))
        FuzzTypeTreeOneInput(input.data(), input.size());
}
