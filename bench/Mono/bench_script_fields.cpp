// Reading the serialized fields of 10,000 script instances of 20 fields each
// through their cached transfer program, against a hand-written native
// decode of the same bytes; the third benchmark reports the ratio.
#include <benchmark/benchmark.h>

#include "bench/Mono/BenchMonoRuntime.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptFieldRecords.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TransferBackEnds.h"

namespace
{
const int kInstances = 10000;

// Both read passes share this state, which SetUpRuntime fills once. The bytes in data are 10,000
// copies of one serialized instance back to back, so a reader that consumes a wrong number of
// bytes for one instance misreads all that follow.
struct Fixture
{
    MonoClass* klass = nullptr;
    MonoScriptCache* cache = nullptr;
    MonoArray* instances = nullptr;
    // Keeps the array, and through it the 10,000 instances, alive while only native code refers to
    // them.
    ScriptingGCHandle handle = 0;
    DynamicArray<UInt8> data;
};
Fixture g_Fixture;

// The same 20 fields as the script class, decoded by hand.
struct NativeTwenty
{
    SInt32 a[5];
    float f[5];
    bool b0, b1;
    Vector3f v0, v1;
    ColorRGBAf c0;
    std::string s0, s1;
    // These three follow the strings in the stream, so they cannot be part of a[5]. The total is 5
    // + 5 + 2 + 2 + 1 + 2 + 3 = 20 fields.
    SInt32 a5, a6, a7;
};
// Sized before main and reused by each pass, so the timed decode does not pay for building the
// 10,000 elements.
std::vector<NativeTwenty> g_Native(kInstances);

bool SetUpRuntime()
{
    if (!StartBenchScriptRuntime(&RegisterBenchScriptingClasses))
        return false;
    g_Fixture.klass = GetScriptingClass("Assembly-CSharp.dll", "FieldFixtures", "Twenty");
    if (g_Fixture.klass == nullptr)
        return false;
    g_Fixture.cache = AcquireScriptCache(g_Fixture.klass, nullptr);
    g_Fixture.instances = NewManagedArray(g_Fixture.klass, 8, kInstances);
    g_Fixture.handle = NewGCHandle(reinterpret_cast<MonoObject*>(g_Fixture.instances));

    // One instance with short strings written 10,000 times.
    MonoObject* sample = NewConstructedManagedObject(g_Fixture.klass);
    mono_field_set_value(sample, mono_class_get_field_from_name(g_Fixture.klass, "s0"), NewManagedString("player"));
    mono_field_set_value(sample, mono_class_get_field_from_name(g_Fixture.klass, "s1"), NewManagedString("level one"));
    MemoryCacheWriter cacher(g_Fixture.data);
    BinaryObjectWriter writer(0);
    writer.GetCachedWriter().InitWrite(cacher);
    for (int i = 0; i < kInstances; ++i)
    {
        // The targets of the later reads are separate objects from the sample, which is only the
        // source of the bytes.
        SetManagedArrayElementRef(g_Fixture.instances, i, NewConstructedManagedObject(g_Fixture.klass));
        TransferScriptFields(writer, sample, g_Fixture.klass, g_Fixture.cache);
    }
    // Must come before a reader is set up, because both readers take the stream length from
    // data.size().
    writer.GetCachedWriter().CompleteWriting();
    return true;
}

void ReadScriptFields()
{
    MemoryCacheReader cacher(g_Fixture.data);
    BinaryObjectReader reader(0);
    // Each pass restarts at byte 0 and covers the whole stream, so passes do identical work.
    reader.GetCachedReader().InitRead(cacher, 0, g_Fixture.data.size());
    for (int i = 0; i < kInstances; ++i)
        TransferScriptFields(reader, GetManagedArrayElementRef(g_Fixture.instances, i), g_Fixture.klass,
                             g_Fixture.cache);
    benchmark::DoNotOptimize(reader.HasFailed());
}

void ReadNative()
{
    MemoryCacheReader cacher(g_Fixture.data);
    BinaryObjectReader reader(0);
    reader.GetCachedReader().InitRead(cacher, 0, g_Fixture.data.size());
    BlockCachedReader& in = reader.GetCachedReader();
    // A bool is one byte followed by Align, so b1 starts at the next aligned position and not
    // directly after b0.
    auto readBool = [&](bool& b) {
        UInt8 v;
        in.ReadValue(v);
        b = v != 0;
        in.Align();
    };
    // A string is a 32-bit length, its bytes, then alignment: "player" gives n = 6 and six bytes.
    // An empty string has no bytes to read but still aligns.
    auto readString = [&](std::string& s) {
        SInt32 n = 0;
        in.ReadValue(n);
        s.resize(size_t(n));
        if (n > 0)
            in.ReadBlocks(s.data(), size_t(n));
        in.Align();
    };
    // The order of reads is the stream format: it has to follow the field order of the script
    // class exactly.
    for (NativeTwenty& t : g_Native)
    {
        for (SInt32& a : t.a)
            in.ReadValue(a);
        for (float& f : t.f)
            in.ReadValue(f);
        readBool(t.b0);
        readBool(t.b1);
        in.ReadValue(t.v0);
        in.ReadValue(t.v1);
        in.ReadValue(t.c0);
        readString(t.s0);
        readString(t.s1);
        in.ReadValue(t.a5);
        in.ReadValue(t.a6);
        in.ReadValue(t.a7);
    }
    benchmark::DoNotOptimize(g_Native.data());
}

void BM_ScriptFieldsRead10000x20(benchmark::State& state)
{
    for (auto _ : state)
        ReadScriptFields();
}
BENCHMARK(BM_ScriptFieldsRead10000x20)->Unit(benchmark::kMillisecond);

void BM_NativeDecode10000x20(benchmark::State& state)
{
    for (auto _ : state)
        ReadNative();
}
BENCHMARK(BM_NativeDecode10000x20)->Unit(benchmark::kMillisecond);

// Both paths timed alternately; "ratio" is script fields / native decode.
void BM_ScriptFieldsOverNative(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double native = 0, script = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        ReadNative();
        auto t1 = Clock::now();
        ReadScriptFields();
        auto t2 = Clock::now();
        native += std::chrono::duration<double>(t1 - t0).count();
        script += std::chrono::duration<double>(t2 - t1).count();
    }
    // Sums over all iterations are divided, not single ratios averaged: 2 s native and 6 s script
    // give 3. A native total of zero reports 0 and avoids the division.
    state.counters["ratio"] = native > 0 ? script / native : 0;
}
BENCHMARK(BM_ScriptFieldsOverNative)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (!SetUpRuntime())
    {
        std::fprintf(stderr, "bench_script_fields: could not start the runtime with the test data folder\n");
        return 1;
    }
    if (!RunBenchmarks(argc, argv))
        return 1;
    // The handle and the cache reference belong to the running runtime, so both are given up
    // before CleanupMono.
    FreeGCHandle(g_Fixture.handle);
    ReleaseReference(g_Fixture.cache);
    CleanupMono();
    return 0;
}
