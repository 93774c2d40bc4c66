/*
 * Replays stored font files and layout seeds through the fuzz entries in an ordinary test run,
 * where the check is that no input brings the process down and that each replay found at least ten
 * files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/text/fuzz/FontFuzzEntries.h"
#include "Runtime/text/tests/TextTestSupport.h"

namespace
{
// Runs a fuzz entry over every file of the folders (and cut-down forms of
// each), as the normal build's stand-in for fuzzing.
size_t ReplayCorpus(std::initializer_list<std::filesystem::path> folders, int (*entry)(const uint8_t*, size_t))
{
    size_t files = 0;
    for (const std::filesystem::path& folder : folders)
        for (const auto& file : std::filesystem::directory_iterator(folder))
        {
            std::ifstream in(file.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            entry(bytes.data(), bytes.size());
            // A 1000 byte file runs whole, then cut to 500, 142, 300 and 12 bytes. A 100 byte file
            // skips the 300, since a cut must be shorter than the file, and an empty file runs
            // just once.
            for (size_t cut : {bytes.size() / 2, bytes.size() / 7, size_t(300), size_t(12)})
                if (cut < bytes.size())
                    entry(bytes.data(), cut);
            ++files;
        }
    return files;
}
} // namespace

TEST(FuzzCorpus, FontFilesLoadAndRenderCleanly)
{
    const std::filesystem::path corpus = std::filesystem::path(KAVRA_TEXT_FUZZ_CORPUS) / "font";
    EXPECT_GE(ReplayCorpus({corpus, KAVRA_TEXT_TEST_FONTS}, FuzzFontFileOneInput), 10u);
    UseFixtureFontFolder();
}

TEST(FuzzCorpus, LayoutSeedsRunCleanly)
{
    const std::filesystem::path corpus = std::filesystem::path(KAVRA_TEXT_FUZZ_CORPUS) / "layout";
    EXPECT_GE(ReplayCorpus({corpus}, FuzzTextLayoutOneInput), 10u);
}
