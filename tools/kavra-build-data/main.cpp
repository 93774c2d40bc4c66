// kavra-build-data: builds a player data folder from a JSON description and
// checks data folders.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/persistence/KavraWebStream.h"
#include "Runtime/persistence/WebStreamWriter.h"
#include "tools/kavra-build-data/BuilderScriptRuntime.h"
#include "tools/kavra-build-data/DataBuilder.h"

namespace
{

int Usage()
{
    std::fprintf(stderr, "usage: kavra-build-data DESCRIPTION.json OUTPUT_FOLDER\n"
                         "       kavra-build-data --verify DATA_FOLDER\n"
                         "       kavra-build-data --dump DATA_FOLDER\n"
                         "       kavra-build-data --compare DESCRIPTION.json DATA_FOLDER\n"
                         "       kavra-build-data --type-trees FOLDER\n"
                         "       kavra-build-data --check-type-trees FOLDER\n"
                         "       kavra-build-data --web-stream [--raw] OUTPUT FILE...\n"
                         "       kavra-build-data --list-web-stream STREAM\n");
    return 2;
}

int Finish(bool ok, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        std::fprintf(ok ? stdout : stderr, "%s\n", line.c_str());
    return ok ? 0 : 1;
}

// Packs files (named by their file-name part) into one web stream, LZMA
// compressed ("KavraWeb") unless raw ("KavraRaw").
bool WriteWebStream(int argc, char** argv, std::vector<std::string>& lines)
{
    int first = 2;
    const bool raw = argc > first && std::strcmp(argv[first], "--raw") == 0;
    if (raw)
        ++first;
    if (argc < first + 2)
    {
        lines.push_back("web-stream: an output and at least one file are needed");
        return false;
    }
    std::vector<WebStreamSourceFile> files;
    for (int i = first + 1; i < argc; ++i)
    {
        WebStreamSourceFile file;
        file.name = std::string(GetPathFileName(argv[i]).c_str());
        EngineString bytes;
        if (file.name.empty() || !ReadWholeFile(bytes, argv[i]))
        {
            lines.push_back(std::string("web-stream: cannot read ") + argv[i]);
            return false;
        }
        file.bytes.assign(bytes.begin(), bytes.end());
        files.push_back(std::move(file));
    }
    const std::vector<UInt8> stream = WriteKavraWebStream(files, !raw);
    if (stream.empty() || !WriteBytesToFile(stream.data(), stream.size(), argv[first]))
    {
        lines.push_back(std::string("web-stream: cannot write ") + argv[first]);
        return false;
    }
    lines.push_back("web-stream: " + std::to_string(files.size()) + " files, " + std::to_string(stream.size()) +
                    " bytes");
    return true;
}

// Decodes a web stream the way the player receives one and lists its files.
bool ListWebStream(const char* path, std::vector<std::string>& lines)
{
    EngineString bytes;
    if (!ReadWholeFile(bytes, path))
    {
        lines.push_back(std::string("list-web-stream: cannot read ") + path);
        return false;
    }
    KavraWebStream* stream = new KavraWebStream(nullptr, 0, 0);
    stream->Retain();
    stream->FeedData(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size(), true);
    stream->WaitForCompletion();
    bool ok = !stream->HasError() && stream->GetFileStream() != nullptr;
    if (!ok)
        lines.push_back("list-web-stream: " + stream->GetErrorMessage());
    else
        for (const FileStreamEntry& entry : stream->GetFileStream()->GetEntries())
            lines.push_back(entry.name + " " + std::to_string(entry.end - entry.start));
    stream->Release();
    return ok;
}

int Run(int argc, char** argv)
{
    std::vector<std::string> lines;
    if (argc >= 2 && std::strcmp(argv[1], "--web-stream") == 0)
        return Finish(WriteWebStream(argc, argv, lines), lines);
    if (argc == 4 && std::strcmp(argv[1], "--compare") == 0)
    {
        const bool ok = CompareDataFolder(argv[2], argv[3], lines);
        lines.push_back(ok ? "compare: every described field is stored" : "compare: FAILED");
        return Finish(ok, lines);
    }
    if (argc != 3)
        return Usage();
    if (std::strcmp(argv[1], "--dump") == 0)
    {
        std::string out;
        const bool ok = DumpDataFolder(argv[2], out, lines);
        std::printf("%s\n", out.c_str());
        return Finish(ok, lines);
    }
    if (std::strcmp(argv[1], "--verify") == 0)
    {
        const bool ok = VerifyDataFolder(argv[2], lines);
        lines.push_back(ok ? "verify: passed" : "verify: FAILED");
        return Finish(ok, lines);
    }
    if (std::strcmp(argv[1], "--type-trees") == 0)
        return Finish(WriteTypeTrees(argv[2], lines), lines);
    if (std::strcmp(argv[1], "--list-web-stream") == 0)
        return Finish(ListWebStream(argv[2], lines), lines);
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
