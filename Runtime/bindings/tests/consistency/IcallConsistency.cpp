// Checks that the managed declarations of internal calls and the native
// registration tables agree. Arguments: assembly files, or folders whose
// every *.dll is checked; the first folder is also where referenced
// assemblies are found. Prints the summary and one line per problem; exits
// with 1 when there is any.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/bindings/InternalCallCheck.h"
#include "Runtime/foundation/LogReport.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i)
    {
        std::error_code ec;
        const fs::path path(argv[i]);
        if (fs::is_directory(path, ec))
        {
            folders.push_back(path.string());
            for (const fs::directory_entry& entry : fs::directory_iterator(path, ec))
                if (entry.path().extension() == ".dll")
                    files.push_back(entry.path().string());
        }
        else if (fs::is_regular_file(path, ec))
        {
            folders.push_back(path.parent_path().string());
            files.push_back(path.string());
        }
        else
        {
            std::fprintf(stderr, "icall_consistency: %s is neither an assembly nor a folder\n", argv[i]);
            return 2;
        }
    }
    if (files.empty())
    {
        std::fprintf(stderr, "usage: icall_consistency <assembly or folder>...\n");
        return 2;
    }

    LogCapture quiet;
    if (!InitializeMono(folders, folders.front()))
    {
        std::fprintf(stderr, "icall_consistency: the scripting runtime did not start\n");
        return 2;
    }
    const bool registered = RegisterAllInternalCalls();

    std::vector<MonoImage*> images;
    for (const std::string& file : files)
    {
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), file.c_str());
        if (assembly == nullptr)
        {
            std::fprintf(stderr, "icall_consistency: cannot load %s\n", file.c_str());
            return 2;
        }
        images.push_back(mono_assembly_get_image(assembly));
    }

    const InternalCallReport report = CheckInternalCalls(images, GetEngineInternalCallTables());
    std::fputs(report.Describe().c_str(), stdout);
    if (!registered)
        std::fputs("registration refused a name (see the log)\n", stdout);
    return report.Ok() && registered ? 0 : 1;
}
