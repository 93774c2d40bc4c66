// Per-draw cost of Material::SetPass down to the pass application on a
// recording device (no GPU), for a program pass and a fixed-function pass.
#include "Runtime/objects/GameManager.h"
#include "Runtime/shaders/LumaformRuntime.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/tests/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

namespace
{
// Each benchmark builds a Scene from one of two shader texts, calls SetPass on its material in a
// loop and tears the scene down again. The Scene installs its own recording device for the whole
// process, so only one may exist at a time.
const char* const kProgramShader = R"(Shader "Bench/Program" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) _Power ("Power", Float) = 2 _Cull ("Cull", Float) = 2 }
SubShader { Pass {
    Cull [_Cull]
    Program "vp" { SubProgram { "program" Vector 0 [_Color] Float 1 [_Power] Matrix 2 [_Proj] } }
} }
})";

const char* const kFixedFunctionShader = R"(Shader "Bench/FixedFunction" {
Properties { _Color ("Color", Color) = (1, 1, 1, 1) _MainTex ("Base", 2D) = "white" { } }
SubShader { Pass {
    Color [_Color]
    SetTexture [_MainTex] { combine texture * primary }
} }
})";

struct Scene
{
    RecordingGfxDevice device;
    Shader* shader = nullptr;
    Kavra::Material* material = nullptr;

    explicit Scene(const char* text)
    {
        RegisterObjectClass<Shader>();
        RegisterObjectClass<Kavra::Material>();
        InitAllClassRecords();
        // The device is installed before InitializeLumaform and before the shader and material are
        // made, so their set-up already finds it in place.
        SetGfxDevice(&device);
        InitializeLumaform();
        shader = NewObjectFromCode<Shader>();
        shader->SetScriptDefault(text);
        material = Kavra::Material::CreateFromShader(shader, 0);
    }
    ~Scene()
    {
        // Teardown runs backwards: the material goes before the shader it was made from, and the
        // device is detached last. The device member is destroyed only after this body ends, so
        // the global pointer never outlives it.
        DestroySingleObject(material);
        DestroySingleObject(shader);
        CleanupShaders();
        SetGfxDevice(nullptr);
    }
};

void RunSetPass(benchmark::State& state, const char* text)
{
    // Built outside the loop, so parsing the shader and creating the material are not timed.
    Scene scene(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.material->SetPass(0, 0));
    state.SetItemsProcessed(state.iterations());
}

void BM_MaterialSetPassProgram(benchmark::State& state)
{
    RunSetPass(state, kProgramShader);
}
BENCHMARK(BM_MaterialSetPassProgram);

void BM_MaterialSetPassFixedFunction(benchmark::State& state)
{
    RunSetPass(state, kFixedFunctionShader);
}
BENCHMARK(BM_MaterialSetPassFixedFunction);
} // namespace

BENCHMARK_MAIN();
