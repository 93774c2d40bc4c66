// Parsing a synthetic 1 MB shader with 500 sub-programs, against a memchr
// scan of the same bytes. The parse benchmark reports its time as a ratio
// to the scan in the "ratio_to_memchr" counter.
#include "Runtime/shaders/LumaformParser.h"
#include "Runtime/shaders/ShaderErrors.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace
{
// Generates one large shader text, then times the parser and a memchr scan for quote characters
// over it. Shader() builds the text once and both benchmarks read that same string. MemchrSeconds
// supplies a cached baseline in seconds, which the parse benchmark divides into its own mean time.
const int kSubPrograms = 500;
const size_t kTargetBytes = 1 << 20;

std::string MakeShader()
{
    std::string glsl;
    // One compiled program text of about 2 KB.
    const size_t perProgram = kTargetBytes / kSubPrograms - 400;
    // The target is 1,048,576 / 500 - 400 = 1,697 bytes. The 400 bytes held back leave room for
    // the text wrapped around each program, and the loop may overshoot by part of a line.
    glsl.reserve(perProgram + 64);
    glsl += "!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n";
    while (glsl.size() < perProgram)
        glsl += "varying highp vec4 xlv_TEXCOORD0; void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n";
    glsl += "#endif\n";

    std::string s = "Shader \"Bench/Synthetic\" {\nProperties {\n"
                    " _Color (\"Main Color\", Color) = (1,1,1,1)\n"
                    " _MainTex (\"Base (RGB)\", 2D) = \"white\" { }\n"
                    " _Cutoff (\"Alpha cutoff\", Range(0,1)) = 0.5\n}\n";
    const int perPass = 10;
    // 500 / (10 * 5) gives 10 sub-shaders, each with 5 passes of 10 sub-programs, which makes 500
    // again. A changed count must stay a multiple of 50, or the division drops the remainder.
    for (int sub = 0; sub < kSubPrograms / (perPass * 5); ++sub)
    {
        s += "SubShader {\n Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\n LOD 200\n";
        for (int pass = 0; pass < 5; ++pass)
        {
            s += " Pass {\n  Name \"P" + std::to_string(pass) +
                 "\"\n  Tags { \"LightMode\" = \"ForwardBase\" }\n"
                 "  ZWrite On Cull Back Blend SrcAlpha OneMinusSrcAlpha\n  Program \"vp\" {\n";
            for (int k = 0; k < perPass; ++k)
            {
                s += "   SubProgram \"gles \" {\n    Keywords { \"DIRECTIONAL\" \"LIGHTMAP_OFF\" }\n"
                     "    Bind \"vertex\" Vertex\n    Bind \"texcoord\" TexCoord0\n"
                     "    Matrix 0 [glstate_matrix_mvp]\n    Vector 4 [_MainTex_ST]\n    Float 5 [_Cutoff]\n"
                     "    SetTexture 0 [_MainTex] 2D\n    \"";
                // The program text goes inside a quoted string, so it must not contain a quote
                // character itself.
                s += glsl;
                s += "\"\n   }\n";
            }
            s += "  }\n }\n";
        }
        s += "}\n";
    }
    s += "Fallback \"VertexLit\"\n}\n";
    return s;
}

const std::string& Shader()
{
    static const std::string s = MakeShader();
    return s;
}

double MemchrSeconds()
{
    // The fastest of 50 scans is kept, which filters out passes slowed by other activity. The
    // static runs the measurement once per process.
    static const double best = [] {
        const std::string& s = Shader();
        double b = 1e9;
        for (int i = 0; i < 50; ++i)
        {
            auto t0 = std::chrono::steady_clock::now();
            size_t count = 0;
            const char* p = s.data();
            const char* end = p + s.size();
            while ((p = (const char*)memchr(p, '"', end - p)) != nullptr)
            {
                ++count;
                // Steps past the quote just found; otherwise memchr would return the same position
                // forever. At the end of the text the remaining length is zero and memchr returns
                // null.
                ++p;
            }
            benchmark::DoNotOptimize(count);
            b = std::min(b, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return b;
    }();
    return best;
}

void BM_MemchrScan(benchmark::State& state)
{
    const std::string& s = Shader();
    for (auto _ : state)
    {
        size_t count = 0;
        const char* p = s.data();
        const char* end = p + s.size();
        while ((p = (const char*)memchr(p, '"', end - p)) != nullptr)
        {
            ++count;
            ++p;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)s.size());
}
BENCHMARK(BM_MemchrScan);

void BM_ParseShaderText(benchmark::State& state)
{
    const std::string& s = Shader();
    // Fetched before the loop so that the 50 baseline scans do not count as parsing time.
    const double scan = MemchrSeconds();
    double total = 0;
    size_t subPrograms = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        ShaderErrors errors;
        auto tree = ParseShaderText(s.data(), s.size(), kGfxRendererOpenGLES20, errors);
        // The sum stops here, so the ratio leaves out the counting below and the release of the
        // tree, while the library's own timing includes both.
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!tree)
        {
            state.SkipWithError("synthetic shader did not parse");
            return;
        }
        // Reset for each tree, so the counter reports one parse and not the sum over all
        // iterations.
        subPrograms = 0;
        for (const auto& sub : tree->m_SubShaders)
            for (const auto& p : sub->m_Passes)
                for (const auto& prog : static_cast<const Lumaform::ParserPass&>(*p).m_Programs)
                    if (prog)
                        subPrograms += prog->m_SubPrograms.size();
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)s.size());
    state.counters["bytes"] = (double)s.size();
    state.counters["sub_programs"] = (double)subPrograms;
    // Mean seconds per parse over the best scan: 5 ms against 50 microseconds would give 100.
    state.counters["ratio_to_memchr"] = total / (double)state.iterations() / scan;
}
BENCHMARK(BM_ParseShaderText)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
