// kavra-build-data: builds a player data folder from a JSON description and
// checks data folders.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/persistence/KavraWebStream.h"
#include "Runtime/persistence/WebStreamWriter.h"
#include "tools/kavra-build-data/BuilderScriptRuntime.h"
#include "tools/kavra-build-data/DataBuilder.h"

namespace
{

const char kUsage[] = "usage: kavra-build-data [--managed FOLDER] DESCRIPTION.json OUTPUT_FOLDER\n"
                      "           Builds a player data folder from a description (data/README.md). The script\n"
                      "           assemblies its MonoManager names must be in OUTPUT_FOLDER/Managed; --managed\n"
                      "           copies FOLDER's assemblies (*.dll, *.mdb) there first.\n"
                      "       kavra-build-data --verify DATA_FOLDER          Rereads every object of the folder.\n"
                      "       kavra-build-data --dump DATA_FOLDER            Prints the folder as a description.\n"
                      "       kavra-build-data --compare DESCRIPTION.json DATA_FOLDER\n"
                      "           Checks that the folder stores every field the description gives.\n"
                      "       kavra-build-data --type-trees FOLDER           Writes the engine classes' type trees.\n"
                      "       kavra-build-data --check-type-trees FOLDER     Compares them with the classes now.\n"
                      "       kavra-build-data --web-stream [--raw] OUTPUT FILE...\n"
                      "           Packs files into a web stream (LZMA compressed unless --raw).\n"
                      "       kavra-build-data --list-web-stream STREAM      Lists a web stream's files.\n"
                      "       kavra-build-data --help\n";

// Status 2 marks a wrong command line, apart from the 1 that Finish returns for a command that ran
// and failed.
int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// One flag picks both the stream and the exit status, so the collected lines go to stderr as a
// whole when the command fails.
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
    // Operands start after the program name and the mode. With "--web-stream --raw out a b", argc
    // is 6 and first moves to 3: the output is argv[3] and the files are argv[4] and argv[5].
    int first = 2;
    const bool raw = argc > first && std::strcmp(argv[first], "--raw") == 0;
    if (raw)
        ++first;
    if (argc < first + 2)
    {
        lines.push_back("web-stream: an output and at least one file are needed");
        return false;
    }
    DynamicArray<WebStreamSourceFile> files;
    for (int i = first + 1; i < argc; ++i)
    {
        WebStreamSourceFile file;
        // Only the last path part is stored, so dir/a.bin is packed as a.bin; a path that yields
        // no name is refused below.
        file.name = std::string(GetPathFileName(argv[i]).c_str());
        EngineString bytes;
        // Every input is read before the output is written, so one unreadable file ends the
        // command with the output untouched.
        if (file.name.empty() || !ReadWholeFile(bytes, argv[i]))
        {
            lines.push_back(std::string("web-stream: cannot read ") + argv[i]);
            return false;
        }
        file.bytes.assign(bytes.begin(), bytes.end());
        files.push_back(std::move(file));
    }
    const DynamicArray<UInt8> stream = WriteKavraWebStream(files, !raw);
    // An empty result counts as a failed pack and is reported like a failed write.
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
    // The stream is reference counted: the reference taken here is held until the Release at the
    // end, and the error text and entries are read before that.
    KavraWebStream* stream = new KavraWebStream({}, 0, 0);
    stream->Retain();
    stream->FeedData(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size(), true);
    // The outcome is looked at only after this wait, since the error state and the file list
    // belong to finished decoding.
    stream->WaitForCompletion();
    // Success needs both no error and a file stream, which the listing loop dereferences. An
    // entry's size is its end minus its start: 100 to 350 lists as 250.
    bool ok = !stream->HasError() && stream->GetFileStream() != nullptr;
    if (!ok)
        lines.push_back("list-web-stream: " + stream->GetErrorMessage());
    else
        for (const FileStreamEntry& entry : stream->GetFileStream()->GetEntries())
            lines.push_back(entry.name + " " + std::to_string(entry.end - entry.start));
    stream->Release();
    return ok;
}

// Copies the assemblies (and their debug files) of `from` into the output
// folder's "Managed", where the build loads them.
bool CopyAssemblies(const std::string& from, const std::string& outputFolder, std::vector<std::string>& lines)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path come back as false instead of an
    // exception, so it ends in the message below.
    if (!fs::is_directory(from, ec))
    {
        lines.push_back("--managed: " + from + " is not a folder");
        return false;
    }
    const fs::path managed = fs::path(outputFolder) / "Managed";
    // The result isn't tested here: if the folder can't be made, the first copy into it fails and
    // reports the reason.
    fs::create_directories(managed, ec);
    int copied = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec))
    {
        // Only the last suffix counts, so Game.dll.mdb is taken as .mdb. The match is
        // case-sensitive and subfolders are not entered.
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file(ec) || (extension != ".dll" && extension != ".mdb"))
            continue;
        // Overwriting lets the same output folder be built again with newer assemblies. The first
        // failure stops the loop, and files copied before it stay in place.
        if (!fs::copy_file(entry.path(), managed / entry.path().filename(), fs::copy_options::overwrite_existing, ec))
        {
            lines.push_back("--managed: cannot copy " + entry.path().string() + " into " + managed.string() + ": " +
                            ec.message());
            return false;
        }
        ++copied;
    }
    // Also catches a folder that could not be opened for listing, because the iterator then starts
    // at its end and the loop body never runs.
    if (copied == 0)
    {
        lines.push_back("--managed: " + from + " holds no assemblies");
        return false;
    }
    return true;
}

// Picks the mode from argv[1] and the argument count. Modes with their own count are tested first,
// because everything after the argc != 3 check can rely on exactly two operands. Each mode gathers
// its messages in lines and leaves printing and the exit status to Finish.
int Run(int argc, char** argv)
{
    std::vector<std::string> lines;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "--managed") == 0)
    {
        // The copy must come before the build, which loads the assemblies from the output folder.
        // Here argv[3] is the description and argv[4] the output, one place later than FOLDER.
        if (!CopyAssemblies(argv[2], argv[4], lines))
            return Finish(false, lines);
        return Finish(BuildDataFolder(argv[3], argv[4], lines), lines);
    }
    // Takes any number of files, so it has to be matched before the fixed count check;
    // WriteWebStream checks its own operands.
    if (argc >= 2 && std::strcmp(argv[1], "--web-stream") == 0)
        return Finish(WriteWebStream(argc, argv, lines), lines);
    if (argc == 4 && std::strcmp(argv[1], "--compare") == 0)
    {
        const bool ok = CompareDataFolder(argv[2], argv[3], lines);
        // The verdict is added after the call, so it prints below the details that
        // CompareDataFolder collected.
        lines.push_back(ok ? "compare: every described field is stored" : "compare: FAILED");
        return Finish(ok, lines);
    }
    if (argc != 3)
        return Usage();
    if (std::strcmp(argv[1], "--dump") == 0)
    {
        std::string out;
        const bool ok = DumpDataFolder(argv[2], out, lines);
        // The description is printed only when the whole dump succeeded, so a failed run puts no
        // partial JSON on stdout.
        if (ok)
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
    // Without this test a mistyped option such as "--verfy DATA" would fall through to the build,
    // with the option taken as the description path and DATA as the output folder.
    if (argv[1][0] == '-')
        return Usage();
    return Finish(BuildDataFolder(argv[1], argv[2], lines), lines);
}

} // namespace

int main(int argc, char** argv)
{
    const int status = Run(argc, argv);
    // Run returns from many places, so the script runtime is stopped here, after any of them and
    // before the process exits. The status is kept first, as it must outlast this call.
    StopBuilderScriptRuntime();
    return status;
}
