// Unloading unused assets over 100,000 objects (a binary tree of assets
// under one scene component, so every object is marked and none destroyed),
// against a breadth-first walk of the same graph held in a plain array.
// The counter "ratio_to_plain_walk" is the collection time over the walk's.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/persistence/ObjectAreaSerialization.h"
#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/persistence/UnloadUnusedAssets.h"

// Builds one binary tree twice, as engine objects joined by PPtr fields and as two index arrays,
// then times CollectUnusedAssets on the first and PlainWalk on the second. GetGraph creates both
// forms on first use and the two benchmarks share them, so registration and object creation stay
// outside the timed loops. The scene reaches the tree through one reference, from the holder
// component to asset 0.
class BenchAsset : public Object
{
    DECLARE_OBJECT_CLASS(BenchAsset, Object, 4092)
    DECLARE_OBJECT_SERIALIZE(BenchAsset)
public:
    BenchAsset(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    PPtr<Object> m_Left;
    PPtr<Object> m_Right;
};

class BenchHolder : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(BenchHolder, Kavra::Component, 4093)
    DECLARE_OBJECT_SERIALIZE(BenchHolder)
public:
    BenchHolder(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode) {}
    PPtr<Object> m_Root;
};

// Only the fields named here are exposed to transfer code. A reference added to the class but not
// here would be missing from what a transfer sees of the object.
template<class TransferFunction>
void BenchAsset::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Left);
    TRANSFER(m_Right);
}

template<class TransferFunction>
void BenchHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Root);
}

IMPLEMENT_OBJECT_SERIALIZE(BenchAsset)
IMPLEMENT_OBJECT_SERIALIZE(BenchHolder)

namespace
{
// Counts the game object and its holder too, so the tree itself has 99,998 nodes.
constexpr int kObjectCount = 100000;

void Quiet(int, std::string_view)
{
}

struct Graph
{
    std::vector<BenchAsset*> assets;
    // Entry i belongs to assets[i], and -1 marks a missing child.
    std::vector<int> left, right; // the same edges as indices
};

Graph& GetGraph()
{
    static Graph graph;
    // A filled asset list doubles as the "already built" flag, so the second benchmark does not
    // register the classes again.
    if (!graph.assets.empty())
        return graph;
    SetMainThreadID(CurrentThreadID());
    LinkObjectAreaSerialization();
    RegisterEngineClasses();
    RegisterObjectClass<BenchAsset>();
    RegisterObjectClass<BenchHolder>();
    InitAllClassRecords();
    InitManagerSlots();
    const int assetCount = kObjectCount - 2; // plus one game object and its holder
    for (int i = 0; i < assetCount; ++i)
        graph.assets.push_back(static_cast<BenchAsset*>(CreateObjectByClassID(BenchAsset::kClassID)));
    graph.left.assign(assetCount, -1);
    graph.right.assign(assetCount, -1);
    // Links are made in a second pass because a parent refers to assets with higher indices, which
    // must exist first.
    for (int i = 0; i < assetCount; ++i)
    {
        // Heap numbering: node i has children 2i+1 and 2i+2. With 99,998 assets, node 49,998 gets
        // only a left child (99,997), and the nodes after it are leaves.
        if (2 * i + 1 < assetCount)
        {
            graph.assets[i]->m_Left = PPtr<Object>(graph.assets[2 * i + 1]);
            graph.left[i] = 2 * i + 1;
        }
        if (2 * i + 2 < assetCount)
        {
            graph.assets[i]->m_Right = PPtr<Object>(graph.assets[2 * i + 2]);
            graph.right[i] = 2 * i + 2;
        }
    }
    Kavra::GameObject* go = static_cast<Kavra::GameObject*>(CreateObjectByClassID(kClassGameObject));
    BenchHolder* holder = static_cast<BenchHolder*>(CreateObjectByClassID(BenchHolder::kClassID));
    go->AddComponentInternal(holder);
    // Asset 0 is the root of the tree, so this single reference makes all the other assets
    // reachable.
    holder->m_Root = PPtr<Object>(graph.assets[0]);
    return graph;
}

int PlainWalk(const Graph& graph)
{
    std::vector<char> seen(graph.left.size(), 0);
    std::vector<int> queue;
    queue.reserve(graph.left.size());
    queue.push_back(0);
    seen[0] = 1;
    // The queue grows while head moves through it, so the loop ends when no unvisited child is
    // left. Its final size is the number of nodes reached.
    for (size_t head = 0; head < queue.size(); ++head)
    {
        const int node = queue[head];
        for (int next : {graph.left[node], graph.right[node]})
            if (next >= 0 && !seen[next])
            {
                seen[next] = 1;
                queue.push_back(next);
            }
    }
    return static_cast<int>(queue.size());
}

void BM_CollectUnusedAssets(benchmark::State& state)
{
    Graph& graph = GetGraph();
    SetLogOutputHook(&Quiet);
    double collectSeconds = 0.0, walkSeconds = 0.0;
    for (auto _ : state)
    {
        const double start = GetTimeSinceStartup();
        benchmark::DoNotOptimize(CollectUnusedAssets(false));
        collectSeconds += GetTimeSinceStartup() - start;
        // The walk is timed by hand while the library's timer is paused. The reported time
        // therefore covers the collection alone, while the ratio uses sums gathered in the same
        // iterations.
        state.PauseTiming();
        const double walkStart = GetTimeSinceStartup();
        benchmark::DoNotOptimize(PlainWalk(graph));
        walkSeconds += GetTimeSinceStartup() - walkStart;
        state.ResumeTiming();
    }
    SetLogOutputHook(nullptr);
    state.counters["objects"] = kObjectCount;
    state.counters["ratio_to_plain_walk"] = walkSeconds > 0.0 ? collectSeconds / walkSeconds : 0.0;
}
BENCHMARK(BM_CollectUnusedAssets)->Unit(benchmark::kMillisecond);

void BM_PlainBreadthFirstWalk(benchmark::State& state)
{
    const Graph& graph = GetGraph();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainWalk(graph));
}
BENCHMARK(BM_PlainBreadthFirstWalk)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
