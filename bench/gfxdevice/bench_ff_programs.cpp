// Fixed-function program set: generating the GLSL text, compiling and linking
// it cold, and creating the same programs when their linked binaries come from
// the disk cache. Runs on the headless OpenGL ES 3.0 context.
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/FixedFunctionShaderGLES.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GlslGpuProgramGLES.h"
#include "Runtime/gfxdevice/ShaderCache.h"
#include "tests/support/GLTestContext.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Covers each combination of 0 to 4 lights, 0 to 2 texture stages and fog 0 or 1: 5 x 3 x 2 = 30
// keys. The state is built anew for each key, so nothing carries over from the previous
// combination.
std::vector<FixedFunctionKey> ProgramSet()
{
    std::vector<FixedFunctionKey> keys;
    const uint32_t modulate = (1u << 16) | (1u << 8) | (1u << 24);
    for (int lights = 0; lights <= 4; ++lights)
        for (int stages = 0; stages <= 2; ++stages)
            for (int fog = 0; fog <= 1; ++fog)
            {
                FixedFunctionStateGLES s;
                s.lighting = lights > 0;
                s.lightCount = lights;
                // Cycles through the three light type values, so four lights get types 0, 1, 2 and
                // 0.
                for (int i = 0; i < lights; ++i)
                    s.lightTypes[i] = i % 3;
                s.unitCount = stages;
                for (int k = 0; k < stages; ++k)
                    s.units[k].colorCombiner = s.units[k].alphaCombiner = modulate;
                keys.push_back(BuildFixedFunctionKey(s, fog));
            }
    return keys;
}

// A number no run has used, so salted texts are new to every cache.
uint64_t NextSalt()
{
    // A run started one second later begins a million numbers higher, so it can meet an earlier
    // run's salts only if that run used more than a million per second.
    static uint64_t salt = (uint64_t)std::time(nullptr) * 1000000ull;
    return ++salt;
}

// Prepares the context and fills gGraphicsCaps once; later calls return the remembered result,
// including a failure. The caps are filled only after Prepare has succeeded.
bool EnsureContext()
{
    static const bool ok = [] {
        SelectGLTestAPI(kRenderingAPIGLES3);
        SetGLTestSurfaceSize(64, 64);
        if (!GetGLTestContext().Prepare())
            return false;
        LogCapture quiet;
        InitGLES3Caps(gGraphicsCaps, GetGLTestContext());
        return true;
    }();
    return ok;
}

// One program text holding both stages, as the GLSL program path takes it.
std::string CombinedText(const FixedFunctionKey& key)
{
    const std::string vs = GenerateFFVertexShader(key, 300);
    const std::string fs = GenerateFFFragmentShader(key, 300);
    // Both stages start with their own #version line; keep one in front.
    const std::string version = "#version 300 es\n";
    // GLSL wants #version ahead of everything but comments and blanks, so it cannot stay inside
    // the #ifdef blocks. The substr calls drop the first 16 characters of each stage unchecked,
    // which relies on the generators starting with exactly this line.
    return version + "#ifdef VERTEX\n" + vs.substr(version.size()) + "#endif\n#ifdef FRAGMENT\n" +
           fs.substr(version.size()) + "#endif\n";
}

// Measures string building alone, so it needs no GL context, unlike the other benchmarks here.
void BM_GenerateFixedFunctionText(benchmark::State& state)
{
    const std::vector<FixedFunctionKey> keys = ProgramSet();
    size_t bytes = 0;
    for (auto _ : state)
        for (const FixedFunctionKey& key : keys)
        {
            std::string vs = GenerateFFVertexShader(key, 300);
            std::string fs = GenerateFFFragmentShader(key, 300);
            // Summed over all iterations, because SetBytesProcessed takes the total for the run
            // and not a figure per iteration.
            bytes += vs.size() + fs.size();
            benchmark::DoNotOptimize(vs.data());
            benchmark::DoNotOptimize(fs.data());
        }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)keys.size());
    state.SetBytesProcessed((int64_t)bytes);
}
BENCHMARK(BM_GenerateFixedFunctionText);

void BM_FixedFunctionSetCold(benchmark::State& state)
{
    if (!EnsureContext())
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    const std::vector<FixedFunctionKey> keys = ProgramSet();
    for (auto _ : state)
        for (const FixedFunctionKey& key : keys)
        {
            // One salt serves both stages of a program. It is appended as a trailing comment,
            // which changes the text without changing the shader or displacing the #version line.
            const std::string salt = "// " + std::to_string(NextSalt()) + "\n";
            const GLuint vs = CompileGLSLShader(GL_VERTEX_SHADER, GenerateFFVertexShader(key, 300) + salt);
            const GLuint fs = CompileGLSLShader(GL_FRAGMENT_SHADER, GenerateFFFragmentShader(key, 300) + salt);
            {
                // The inner scope destroys the program before its two shaders are deleted, and
                // puts that teardown inside the measured time.
                FixedFunctionProgramGLES program(vs, fs);
                benchmark::DoNotOptimize(program.GetGLProgram());
            }
            glDeleteShader(vs);
            glDeleteShader(fs);
        }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)keys.size());
}
BENCHMARK(BM_FixedFunctionSetCold)->Unit(benchmark::kMillisecond);

// Shared body of the two cache benchmarks. With fromCache the texts stay the same from pass to
// pass and an untimed pass stores them first; without it each creation gets a freshly salted text,
// so no earlier entry can match.
void RunProgramSet(benchmark::State& state, bool fromCache)
{
    if (!EnsureContext())
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    const std::string root = (std::filesystem::temp_directory_path() / "kavra-bench-shader-cache").string();
    // Entries left by an earlier run would otherwise be found, so the folder is emptied before the
    // cache is set up on it.
    std::filesystem::remove_all(root);
    SetShaderCacheCachesFolder(root);
    if (!InitShaderCache(gGraphicsCaps))
    {
        state.SkipWithError("the driver offers no program binaries");
        return;
    }
    gGraphicsCaps.hasProgramBinaryCache = true;
    std::vector<std::string> texts;
    for (const FixedFunctionKey& key : ProgramSet())
        texts.push_back(CombinedText(key));
    // Creates the whole set and stops with false at the first unsupported program. Each program is
    // destroyed before the next is created, so only one is alive at a time.
    auto createAll = [&] {
        for (const std::string& text : texts)
        {
            CreateGpuProgramOutput output;
            const std::string source = fromCache ? text : text + "// " + std::to_string(NextSalt()) + "\n";
            std::unique_ptr<GlslGpuProgramGLES> program(GlslGpuProgramGLES::Create(source, output));
            if (!program->IsSupported())
                return false;
        }
        return true;
    };
    // The warm-up pass runs outside the timed loop, so the cost of compiling the set for the first
    // time is not counted. It also shows whether the set can be created before anything is
    // measured.
    if (fromCache && !createAll())
    {
        state.SkipWithError("a program of the set failed");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(createAll());
    }
    // Counts programs, so the reported rate is per program although one iteration creates the
    // whole set.
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)texts.size());
    gGraphicsCaps.hasProgramBinaryCache = false;
    std::filesystem::remove_all(root);
}

void BM_ProgramSetColdWithCacheWrite(benchmark::State& state)
{
    RunProgramSet(state, false);
}
BENCHMARK(BM_ProgramSetColdWithCacheWrite)->Unit(benchmark::kMillisecond);

void BM_ProgramSetFromDiskCache(benchmark::State& state)
{
    RunProgramSet(state, true);
}
BENCHMARK(BM_ProgramSetFromDiskCache)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Mesa keeps its own shader cache (it backs the program binaries); keep it
    // out of the user's folders. Cold runs salt their texts so that neither
    // cache can serve them.
    const std::string mesaCache = (std::filesystem::temp_directory_path() / "kavra-bench-mesa-cache").string();
    // The final 0 keeps a value the user has already set. This must happen before the first
    // benchmark creates the GL context, since the driver reads its environment when it starts.
    setenv("MESA_SHADER_CACHE_DIR", mesaCache.c_str(), 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
