// Hot paths of the object model: ID lookups, class tests, message sends,
// activity queries and game-object churn.
#include <benchmark/benchmark.h>

#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"

namespace
{
// Each benchmark calls this first, and the library may enter a benchmark function several times
// while it settles on an iteration count. The static flag keeps registration to one pass per
// process.
void EnsureRegistered()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterEngineClasses();
    InitAllClassRecords();
    BuildMessageTable();
}

void BM_FindObjectByInstanceID(benchmark::State& state)
{
    EnsureRegistered();
    std::vector<GameObject*> objects;
    for (int i = 0; i < 1000; ++i)
        objects.push_back(CreateGameObject("Lookup"));
    size_t i = 0;
    for (auto _ : state)
    {
        // Cycles through the 1000 objects so that the lookup does not repeat one ID. The modulo
        // and the GetInstanceID call are part of the measured time.
        benchmark::DoNotOptimize(FindObjectByInstanceID(objects[i % objects.size()]->GetInstanceID()));
        ++i;
    }
    for (GameObject* go : objects)
        DestroyObjectImmediate(go);
}
BENCHMARK(BM_FindObjectByInstanceID);

void BM_ClassDerivesFrom(benchmark::State& state)
{
    EnsureRegistered();
    int id = 0;
    for (auto _ : state)
    {
        // The lowest bit of id alternates between kClassTransform and the class ID after it, so
        // the compiler cannot fold the test into a constant.
        benchmark::DoNotOptimize(ClassDerivesFrom(kClassTransform + (id & 1), kClassComponent));
        ++id;
    }
}
BENCHMARK(BM_ClassDerivesFrom);

void BM_SendTransformChanged(benchmark::State& state)
{
    EnsureRegistered();
    GameObject* root = CreateGameObject("Root");
    Transform* parent = &root->GetTransform();
    // Each child hangs below the one before it, so the argument is the depth of a chain, not a
    // number of siblings: 16 means 17 objects in a line.
    for (int i = 0; i < state.range(0); ++i)
    {
        GameObject* child = CreateGameObject("Child");
        child->GetTransform().SetParent(parent);
        parent = &child->GetTransform();
    }
    float x = 0;
    // x grows from call to call, so a new position is set instead of the old one again.
    for (auto _ : state)
        root->GetTransform().SetLocalPosition(Vector3f(x += 1.0f, 0, 0));
    DestroyObjectImmediate(root);
}
BENCHMARK(BM_SendTransformChanged)->Arg(1)->Arg(16);

void BM_IsActiveDeepHierarchy(benchmark::State& state)
{
    EnsureRegistered();
    GameObject* root = CreateGameObject("Root");
    GameObject* leaf = root;
    // Leaves leaf 32 levels below root, and the activity query is asked there, at the deepest
    // point.
    for (int i = 0; i < 32; ++i)
    {
        GameObject* child = CreateGameObject("Child");
        child->GetTransform().SetParent(&leaf->GetTransform());
        leaf = child;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->IsActive());
    DestroyObjectImmediate(root);
}
BENCHMARK(BM_IsActiveDeepHierarchy);

void BM_CreateAndDestroyGameObject(benchmark::State& state)
{
    EnsureRegistered();
    // Creation and destruction are timed together, as one cycle.
    for (auto _ : state)
        DestroyObjectImmediate(CreateGameObject("Churn"));
}
BENCHMARK(BM_CreateAndDestroyGameObject);
} // namespace

BENCHMARK_MAIN();
