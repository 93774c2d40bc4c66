// The labelled allocator and the temp stacks against plain malloc/free, in
// the same run: single blocks of several sizes, a batch of live blocks freed
// in LIFO order, and contended allocation from several threads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Runtime/foundation/Memory.h"

namespace
{
// Plain free/malloc through an opaque pointer, so the pair is not elided.
void* (*volatile g_Malloc)(size_t) = malloc;
void (*volatile g_Free)(void*) = free;

void BM_Malloc(benchmark::State& state)
{
    // The registered Arg arrives here as the size in bytes; it is read before the loop, so the
    // timing covers just the allocate and free pair.
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        void* p = g_Malloc(size);
        benchmark::DoNotOptimize(p);
        g_Free(p);
    }
}

void BM_MallocWithLabel(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        void* p = MallocWithLabel(size, 16, kMemDynamicArray);
        benchmark::DoNotOptimize(p);
        // The free passes the same label as the allocation; the two must be changed together.
        FreeWithLabel(p, kMemDynamicArray);
    }
}

void BM_OperatorNew(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state)
    {
        // This calls the operator function directly instead of using a new-expression, and the
        // language lets a compiler drop just the latter's allocation, so no opaque pointer is
        // needed here.
        void* p = ::operator new(size);
        benchmark::DoNotOptimize(p);
        ::operator delete(p);
    }
}

void BM_TempAlloc(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    // Runs on the thread that then allocates, and before the loop, so the setup stays out of the
    // timing.
    SetThreadTempAllocatorSize(kMainThreadTempAllocatorSize);
    for (auto _ : state)
    {
        void* p = MallocWithLabel(size, 16, kMemTempAlloc);
        benchmark::DoNotOptimize(p);
        FreeWithLabel(p, kMemTempAlloc);
    }
}

// Blocks live at once in the batch benchmarks: with Arg(1024) a batch holds 64 * 1024 = 65536
// bytes before the first free.
constexpr int kBatch = 64;

void BM_MallocBatch(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = g_Malloc(size);
        benchmark::DoNotOptimize(blocks);
        // The test sees 64 and the body then sees 63, so blocks go back from 63 down to 0, the
        // reverse of their allocation.
        for (int i = kBatch; i-- > 0;)
            g_Free(blocks[i]);
    }
    // One item is one allocate and free pair. The reported time is for a whole batch, so divide it
    // by 64 before comparing with the single-block runs.
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MallocWithLabelBatch(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = MallocWithLabel(size, 16, kMemDynamicArray);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch; i-- > 0;)
            FreeWithLabel(blocks[i], kMemDynamicArray);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_TempAllocBatch(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    SetThreadTempAllocatorSize(kMainThreadTempAllocatorSize);
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = MallocWithLabel(size, 16, kMemTempAlloc);
        benchmark::DoNotOptimize(blocks);
        // The temp allocator works as a stack, so keep this order the reverse of the allocation
        // loop.
        for (int i = kBatch; i-- > 0;)
            FreeWithLabel(blocks[i], kMemTempAlloc);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_FixedBlockPool(benchmark::State& state)
{
    // The pool outlives the loop, so its construction and destruction are not timed, and later
    // batches run on a pool already used. The 64 is the block size in bytes, unrelated to the
    // count in kBatch.
    FixedBlockPool pool("bench", 64, 32768, kMemPoolAlloc);
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = pool.Allocate(64);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch; i-- > 0;)
            pool.Deallocate(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
} // namespace

BENCHMARK(BM_Malloc)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_MallocWithLabel)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_OperatorNew)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_TempAlloc)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_MallocBatch)->Arg(64)->Arg(1024);
BENCHMARK(BM_MallocWithLabelBatch)->Arg(64)->Arg(1024);
BENCHMARK(BM_TempAllocBatch)->Arg(64)->Arg(1024);
// Takes no Arg because the size is fixed in the function; compare it with the Arg(64) batch runs.
BENCHMARK(BM_FixedBlockPool);
// Every thread counts under the same label: shows the cost of the shared counters.
BENCHMARK(BM_Malloc)->Arg(64)->Threads(1)->Threads(4);
BENCHMARK(BM_MallocWithLabel)->Arg(64)->Threads(1)->Threads(4);

BENCHMARK_MAIN();
