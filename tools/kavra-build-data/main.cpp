// kavra-build-data: builds a player data folder from a JSON description and
// checks data folders.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/kavra-build-data/BuilderScriptRuntime.h"
#include "tools/kavra-build-data/DataBuilder.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: kavra-build-data DESCRIPTION.json OUTPUT_FOLDER\n"
                 "       kavra-build-data --verify DATA_FOLDER\n"
                 "       kavra-build-data --dump DATA_FOLDER\n"
                 "       kavra-build-data --compare DESCRIPTION.json DATA_FOLDER\n"
                 "       kavra-build-data --type-trees FOLDER\n"
                 "       kavra-build-data --check-type-trees FOLDER\n");
    return 2;
}

int Finish(bool ok, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        std::fprintf(ok ? stdout : stderr, "%s\n", line.c_str());
    return ok ? 0 : 1;
}

int Run(int argc, char** argv)
{
    std::vector<std::string> lines;
    if (argc == 4 && std::strcmp(argv[1], "--compare") == 0) {
        const bool ok = CompareDataFolder(argv[2], argv[3], lines);
        lines.push_back(ok ? "compare: every described field is stored" : "compare: FAILED");
        return Finish(ok, lines);
    }
    if (argc != 3)
        return Usage();
    if (std::strcmp(argv[1], "--dump") == 0) {
        std::string out;
        const bool ok = DumpDataFolder(argv[2], out, lines);
        std::printf("%s\n", out.c_str());
        return Finish(ok, lines);
    }
    if (std::strcmp(argv[1], "--verify") == 0) {
        const bool ok = VerifyDataFolder(argv[2], lines);
        lines.push_back(ok ? "verify: passed" : "verify: FAILED");
        return Finish(ok, lines);
    }
    if (std::strcmp(argv[1], "--type-trees") == 0)
        return Finish(WriteTypeTrees(argv[2], lines), lines);
    if (std::strcmp(argv[1], "--check-type-trees") == 0)
        return Finish(CheckTypeTrees(argv[2], lines), lines);
    if (argv[1][0] == '-')
        return Usage();
    return Finish(BuildDataFolder(argv[1], argv[2], lines), lines);
}

} // namespace

int main(int argc, char** argv)
{
    const int status = Run(argc, argv);
    StopBuilderScriptRuntime();
    return status;
}
