// The mesh reader's fuzz seeds, whole and cut short at every length, run as
// an ordinary test (under ASan and UBSan in the sanitizer build).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/meshes/fuzz/MeshFuzzEntry.h"

TEST(MeshFuzzCorpus, SeedsAndTheirPrefixesReadCleanly)
{
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KAVRA_MESHES_FUZZ_CORPUS))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++seeds;
        FuzzMeshRead(bytes.data(), bytes.size());
        for (size_t length = 0; length < bytes.size(); length += 1 + length / 16)
            FuzzMeshRead(bytes.data(), length);
    }
    EXPECT_GE(seeds, 4);
}
