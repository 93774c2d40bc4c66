// kavra_monotest: runs one NUnit test assembly in process against the real
// engine. The engine starts headless as the player does in batch mode (real
// bindings, managers, scripting manager, device and start-up level); NUnit's
// console runner then runs the assembly on this thread in this domain, and its
// failure count becomes the exit status.
//
//   kavra_monotest --data <data folder> [--app-home <folder>] [--xml <result file>]
//                  <tests.dll> [NUnit console options...]
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/EngineBinding.h"
#include "Classes/KavraAppController.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/bindings/InternalCallCheck.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/InitCleanup.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "tests/monotest/TestSupportCalls.h"

#ifndef KAVRA_NUNIT_CONSOLE
#define KAVRA_NUNIT_CONSOLE "/usr/lib/nunit/nunit-console.exe"
#endif

namespace
{
// Failure counts above this share it; the host's own errors use 255.
constexpr int kMaxFailureStatus = 254;
constexpr int kHostError = 255;

struct Options
{
    std::string data;
    std::string appHome;
    std::string xml;
    std::string tests;
    std::vector<std::string> nunitArguments;
};

const char* const kUsage = "usage: kavra_monotest --data <data folder> [--app-home <folder>] [--xml <result file>]\n"
                           "                      <tests.dll> [NUnit console options...]\n";

bool ParseOptions(int argc, char** argv, Options& out)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if ((arg == "--data" || arg == "--app-home" || arg == "--xml") && i + 1 < argc)
        {
            std::string& target = arg == "--data" ? out.data : arg == "--app-home" ? out.appHome : out.xml;
            target = argv[++i];
        }
        else if (out.tests.empty() && !arg.empty() && arg[0] != '-')
            out.tests = arg;
        else if (!out.tests.empty())
            out.nunitArguments.push_back(arg);
        else
            return false;
    }
    return !out.data.empty() && !out.tests.empty();
}

// Mono takes its culture from LANG: the invariant one for the runtime, and
// the C locale for the engine's own formatting.
void PinInvariantCulture()
{
    setenv("LANG", "C", 1);
    setenv("LC_ALL", "C", 1);
    unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, "C");
}

MonoObject* CallStatic(MonoImage* image, const char* nameSpace, const char* className, const char* method)
{
    MonoClass* klass = image ? mono_class_from_name(image, nameSpace, className) : nullptr;
    MonoMethod* m = klass ? mono_class_get_method_from_name(klass, method, 0) : nullptr;
    if (m == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(m, nullptr, nullptr, &exception);
    if (exception)
        LogScriptingException(exception, 0);
    return result;
}

int RunNUnit(const Options& options)
{
    MonoDomain* domain = mono_domain_get();
    const std::string managed = JoinPath(options.data, "Managed").c_str();
    // The tests' support assembly first, so the tests bind to this copy.
    MonoAssembly* support = mono_domain_assembly_open(domain, JoinPath(managed, "KavraTestSupport.dll").c_str());
    if (support == nullptr)
    {
        std::fprintf(stderr, "kavra_monotest: %s/KavraTestSupport.dll is missing\n", managed.c_str());
        return kHostError;
    }
    // The test-only calls agree with their declarations, as the engine's do.
    const InternalCallReport report =
        CheckInternalCalls({mono_assembly_get_image(support)}, {&kTestSupportInternalCalls});
    if (!report.Ok())
    {
        std::fprintf(stderr, "kavra_monotest: KavraTestSupport.dll and the host disagree:\n%s",
                     report.Describe().c_str());
        return kHostError;
    }
    CallStatic(mono_assembly_get_image(support), "KavraTest", "TestHost", "PinInvariantCulture");

    MonoAssembly* nunit = mono_domain_assembly_open(domain, KAVRA_NUNIT_CONSOLE);
    if (nunit == nullptr)
    {
        std::fprintf(stderr, "kavra_monotest: cannot load %s (package nunit-console)\n", KAVRA_NUNIT_CONSOLE);
        return kHostError;
    }
    // In this domain and on this thread: the engine lives on the main thread,
    // and the wrappers the engine makes belong to this domain.
    std::vector<std::string> arguments = {KAVRA_NUNIT_CONSOLE, options.tests,  "-nologo", "-noshadow",
                                          "-nothread",         "-domain:None", "-labels"};
    arguments.push_back(options.xml.empty() ? std::string("-noresult") : "-xml:" + options.xml);
    arguments.insert(arguments.end(), options.nunitArguments.begin(), options.nunitArguments.end());
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    const int result = mono_jit_exec(domain, nunit, int(argv.size()), argv.data());
    if (result < 0)
    {
        std::fprintf(stderr, "kavra_monotest: NUnit could not run %s (status %d)\n", options.tests.c_str(), result);
        return kHostError;
    }
    return result > kMaxFailureStatus ? kMaxFailureStatus : result;
}
} // namespace

int main(int argc, char** argv)
{
    PinInvariantCulture();
    GetTimeSinceStartup();
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fputs(kUsage, stderr);
        return kHostError;
    }
    options.data = MakeAbsolutePath(options.data).c_str();
    options.tests = MakeAbsolutePath(options.tests).c_str();
    if (!options.xml.empty())
        CreateDirectoryRecursive(GetPathDirectory(options.xml));

    RuntimeInitialize(argc, argv);
    ShellConfig config;
    config.headless = true;
    config.data = options.data;
    config.bundle = GetPathDirectory(options.data).c_str();
    config.appHome = options.appHome;
    EngineEntry engine = MakePlayerEngineEntry();
    SetEngineEntry(engine);
    KavraAppController controller(std::move(config), engine);
    if (!controller.DidFinishLaunching() || !controller.StartKavra())
    {
        std::fputs("kavra_monotest: the engine did not start\n", stderr);
        return kHostError;
    }
    SetTestHostController(&controller);
    RegisterInternalCallTable(kTestSupportInternalCalls);

    const int status = RunNUnit(options);

    ResetTestSupport();
    SetTestHostController(nullptr);
    controller.Terminate();
    std::fflush(stdout);
    return status;
}
