// Integrating 10,000 objects read on the loading thread, one frame's budget
// at a time (2, 4 and 10 ms, the budgets of the loading priorities). The
// counters report how far a frame's integration runs past its budget.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/foundation/Thread.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/TransferBackEnds.h"

class BenchPending : public Object
{
    DECLARE_OBJECT_CLASS(BenchPending, Object, 4091)
    DECLARE_OBJECT_SERIALIZE(BenchPending)
public:
    BenchPending(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    int m_Value = 0;
    std::string m_Name;
    PPtr<Object> m_Ref;
};

// One body serves reading and writing, so the order of the fields here is their order in the file
// for both.
template<class TransferFunction>
void BenchPending::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Value);
    TRANSFER(m_Name);
    TRANSFER(m_Ref);
}

IMPLEMENT_OBJECT_SERIALIZE(BenchPending)

namespace
{

constexpr int kObjectCount = 10000;
std::string g_Path;

void MakeFile()
{
    // The path doubles as the done flag, because the benchmark function is entered for each budget
    // and possibly more than once for each.
    if (!g_Path.empty())
        return;
    RegisterObjectClass<BenchPending>();
    InitAllClassRecords();
    SetMainThreadID(CurrentThreadID());
    // A writable array, since mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/kavra-bench-integrate-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    g_Path = std::string(folder) + "/pending";
    WriterReferenceTable table;
    std::vector<BenchPending*> objects;
    DynamicArray<SerializedObjectToWrite> toWrite;
    for (int i = 0; i < kObjectCount; ++i)
    {
        BenchPending* o = static_cast<BenchPending*>(CreateObjectByClassID(BenchPending::GetClassIDStatic()));
        o->m_Value = i;
        o->m_Name = "object " + std::to_string(i);
        // Path IDs start at 1: object 0 gets 1 and object 9999 gets 10000. The write list below
        // must use the same numbering.
        table.Assign(o->GetInstanceID(), "pending", i + 1);
        objects.push_back(o);
    }
    // A second loop, because each object refers to the next one, which has to exist first. The
    // last one wraps round to object 0.
    for (int i = 0; i < kObjectCount; ++i)
    {
        objects[static_cast<size_t>(i)]->m_Ref = PPtr<Object>(objects[static_cast<size_t>((i + 1) % kObjectCount)]);
        toWrite.push_back({i + 1, objects[static_cast<size_t>(i)]});
    }
    WriteSerializedFile(g_Path, "pending", toWrite, table);
    // The written objects go away here, so integration later works on objects that come from the
    // file.
    for (BenchPending* o : objects)
        DestroySingleObject(o);
}

void BM_IntegratePending(benchmark::State& state)
{
    MakeFile();
    // The argument is in milliseconds and the budget in seconds: 2 becomes 0.002.
    const float budget = static_cast<float>(state.range(0)) / 1000.0f;
    double worstOvershoot = 0;
    double overshootSum = 0;
    double frames = 0;
    for (auto _ : state)
    {
        // Each iteration needs a new manager and a new set of pending objects. Making them is kept
        // out of the timing, so just the integration loop counts.
        state.PauseTiming();
        CreatePersistentManager();
        PersistentManager& pm = GetPersistentManager();
        pm.SetPathRemap("pending", g_Path);
        DynamicArray<SInt32> locals;
        DynamicArray<SInt32> ids;
        pm.ReadWholeFileThreaded("pending", locals, ids, -1, false, nullptr);
        pm.SetIntegrationAllowed(true);
        state.ResumeTiming();

        while (pm.HasPendingObjects())
        {
            const double start = GetTimeSinceStartup();
            pm.IntegratePendingObjects(budget);
            // Clamped at zero, so a frame that ends early does not offset a late one. With a 2 ms
            // budget, a 2.3 ms frame counts as 0.3 ms and a 1.5 ms frame as 0.
            const double overshoot = std::max(0.0, GetTimeSinceStartup() - start - budget);
            worstOvershoot = std::max(worstOvershoot, overshoot);
            overshootSum += overshoot;
            frames += 1;
        }

        state.PauseTiming();
        DeletePersistentManager();
        // ids was filled by the read above; without this the objects would pile up from one
        // iteration to the next.
        DestroyObjectBatch(ids.data(), ids.size());
        state.ResumeTiming();
    }
    // Divided by the iteration count, so it reads as the frames needed to integrate the whole file
    // once.
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["max_overshoot_us"] = worstOvershoot * 1e6;
    state.counters["mean_overshoot_us"] = frames > 0 ? overshootSum / frames * 1e6 : 0.0;
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

// Budgets are spans of wall-clock time, so the benchmark is measured by real time rather than CPU
// time.
BENCHMARK(BM_IntegratePending)->Arg(2)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
