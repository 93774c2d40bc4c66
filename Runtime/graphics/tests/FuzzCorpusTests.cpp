#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/fuzz/ImageFuzzEntries.h"

namespace
{
// Runs a fuzz entry over every seed file of its corpus folder (and a few
// cut-down forms of each), as the normal build's stand-in for fuzzing.
size_t RunCorpus(const char* folder, int (*entry)(const uint8_t*, size_t))
{
    size_t files = 0;
    LogCapture quiet;
    for (const auto& file :
         std::filesystem::directory_iterator(std::filesystem::path(KAVRA_GRAPHICS_FUZZ_CORPUS) / folder))
    {
        std::ifstream in(file.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        entry(bytes.data(), bytes.size());
        for (size_t cut : {bytes.size() / 2, bytes.size() / 3, size_t(9)})
            if (cut < bytes.size())
                entry(bytes.data(), cut);
        ++files;
    }
    return files;
}

TEST(FuzzCorpus, PNGSeedsDecodeCleanly)
{
    EXPECT_GT(RunCorpus("png", FuzzDecodePNG), 0u);
}

TEST(FuzzCorpus, JPEGSeedsDecodeCleanly)
{
    EXPECT_GT(RunCorpus("jpeg", FuzzDecodeJPEG), 0u);
}
} // namespace
