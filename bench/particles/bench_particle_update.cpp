// One particle system step on one core: particles updated per second by the
// system's own update (gravity, accumulators cleared, ageing with kills,
// integration) against a plain structure-of-arrays loop of the same
// arithmetic without kills or module dispatch.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/meshes/fuzz/MeshFuzzEntry.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Object.h"
#include "Runtime/particles/ParticleClasses.h"
#include "Runtime/particles/ParticleSystem.h"

namespace
{
const int kParticles = 100000;
const float kStep = 0.02f;

void FillRecords(std::vector<ParticleScriptRecord>& records)
{
    records.resize(kParticles);
    for (int i = 0; i < kParticles; ++i)
    {
        ParticleScriptRecord& r = records[i];
        r = ParticleScriptRecord{};
        r.position = Vector3f(float(i), 0.0f, 0.0f);
        r.velocity = Vector3f(0.0f, 1.0f, 0.5f);
        r.size = 1.0f;
        // A lifetime this long outlasts any run, so no particle is killed and the count stays at
        // kParticles. Ageing still does its work in every step.
        r.lifetime = r.startLifetime = 1.0e9f;
    }
}

void BM_ParticleSystemStep(benchmark::State& state)
{
    RegisterParticleClasses();
    EnsureMeshClassesRegistered();
    Kavra::GameObject* go = CreateGameObject("bench");
    ParticleSystem* ps = static_cast<ParticleSystem*>(AddComponent(*go, ParticleSystem::kClassID));
    // The limit is raised before SetParticles, which hands over kParticles records.
    ps->GetInitialModule().maxNumParticles = kParticles;
    // With emission off, the particles set below are the whole population, and the item count
    // reported at the end holds.
    ps->SetEnableEmission(false);
    std::vector<ParticleScriptRecord> records;
    FillRecords(records);
    ps->SetParticles(records.data(), kParticles, kParticles);
    ps->Play();
    for (auto _ : state)
    {
        ps->Update(kStep, false, false, 0);
        benchmark::DoNotOptimize(ps->GetParticles().position.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    DestroyObjectImmediate(go, true);
}
BENCHMARK(BM_ParticleSystemStep)->Unit(benchmark::kMicrosecond);

void BM_PlainSoALoop(benchmark::State& state)
{
    std::vector<Vector3f> position(kParticles, Vector3f(0, 0, 0)), velocity(kParticles, Vector3f(0, 1, 0.5f)),
        moduleVelocity(kParticles, Vector3f(0, 0, 0));
    std::vector<float> lifetime(kParticles, 1.0e9f);
    // Gravity as the velocity change of one step: -9.81 * 0.02 = -0.1962.
    const Vector3f gravity(0.0f, -9.81f * kStep, 0.0f);
    for (auto _ : state)
    {
        // Four separate passes, one for each stage of the system's update, rather than one merged
        // loop.
        for (int i = 0; i < kParticles; ++i)
            velocity[i] += gravity;
        // The accumulators are cleared and added although nothing fills them, so the loop carries
        // that memory traffic too.
        for (int i = 0; i < kParticles; ++i)
            moduleVelocity[i] = Vector3f(0, 0, 0);
        // A float near 1.0e9 has a spacing of 64, so taking off 0.02 rounds back to the same
        // value; the pass still reads and writes the whole array.
        for (int i = 0; i < kParticles; ++i)
            lifetime[i] -= kStep;
        // Uses the velocity already changed by gravity. In the first step y velocity is 1 - 0.1962
        // = 0.8038, and y moves by about 0.0161.
        for (int i = 0; i < kParticles; ++i)
            position[i] += (velocity[i] + moduleVelocity[i]) * kStep;
        benchmark::DoNotOptimize(position.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainSoALoop)->Unit(benchmark::kMicrosecond);
} // namespace
BENCHMARK_MAIN();
