// Reading a large serialized file of small objects through ObjectDataFile,
// as a ratio to pread + memcpy of the same bytes in the same run.
//
//   bench_read [--file-mb=N] [benchmark flags]
//
// N defaults to 16; the reference measurement uses --file-mb=64.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/persistence/ObjectDataFile.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/TransferBackEnds.h"

// A small object: a few scalars, a short name and a reference (~48 bytes).
class BenchSmall : public Object
{
    DECLARE_OBJECT_CLASS(BenchSmall, Object, 4090)
    DECLARE_OBJECT_SERIALIZE(BenchSmall)
public:
    BenchSmall(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    int m_A = 0;
    float m_B = 0;
    UInt64 m_C = 0;
    std::string m_Name;
    PPtr<Object> m_Ref;
    bool m_Flag = false;
};

// Field order is the file layout. Align comes last, after the one-byte flag, to pad the object's
// end.
template<class TransferFunction>
void BenchSmall::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_A);
    TRANSFER(m_B);
    TRANSFER(m_C);
    TRANSFER(m_Name);
    TRANSFER(m_Ref);
    TRANSFER(m_Flag);
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(BenchSmall)

namespace
{

// Set from the command line in main, which must happen before MakeFile uses it.
size_t g_FileMB = 16;
std::string g_Path;
DynamicArray<ObjectEntry> g_Entries;

void MakeFile()
{
    RegisterObjectClass<BenchSmall>();
    InitAllClassRecords();
    char pattern[] = "/tmp/kavra-bench-read-XXXXXX";
    // mkstemp creates the file and writes its final name into pattern. The descriptor is closed
    // because the writer opens the file by path.
    int fd = mkstemp(pattern);
    if (fd < 0)
    {
        std::perror("mkstemp");
        std::exit(1);
    }
    close(fd);
    g_Path = pattern;

    // One template object, written under every path ID.
    BenchSmall* object = static_cast<BenchSmall*>(
        CreateObjectByClassID(BenchSmall::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    object->m_A = 42;
    object->m_B = 1.5f;
    object->m_C = 99;
    object->m_Name = "small object";
    object->m_Flag = true;
    WriterReferenceTable references;
    // The object's reference points to itself. Its instance ID is entered in the table under path
    // ID 1, so the writer can turn the reference into a file reference.
    references.Assign(object->GetInstanceID(), "bench", 1);
    object->m_Ref.SetInstanceID(object->GetInstanceID());
    const size_t target = g_FileMB * 1024 * 1024;
    const size_t perObject = 48;
    DynamicArray<SerializedObjectToWrite> objects;
    // Adds IDs while id * 48 stays below the target. The default 16 MB gives 349525 objects, and
    // 64 MB gives 1398101. Every entry points to the same object, so memory use stays small.
    for (SInt32 id = 1; static_cast<size_t>(id) * perObject < target; ++id)
        objects.push_back({id, object});
    if (!WriteSerializedFile(g_Path, "bench", objects, references))
    {
        std::fprintf(stderr, "could not write %s\n", g_Path.c_str());
        std::exit(1);
    }
    DestroySingleObject(object);

    ObjectDataFile file;
    file.InitFromFile(g_Path, ResourceImageSet(), 7168, 2, 0);
    // Both readers walk this saved list, so they visit the same objects in the same order.
    g_Entries = file.GetObjects();
}

// Answers references with plain arithmetic (path ID 1 becomes instance ID 2), so the measured read
// includes the resolver call but no table lookup.
class NoReferences : public FileReferenceResolver
{
public:
    SInt32 FileReferenceToInstanceID(SInt32, SInt32 pathID) override { return pathID * 2; }
    void InstanceIDToFileReference(SInt32, SInt32& f, SInt32& p) override { f = p = 0; }
};

// Reads every object into one existing object, as a reload does.
double g_OpenTime = 0;

double ReadAllObjects()
{
    const auto start = std::chrono::steady_clock::now();
    ObjectDataFile file;
    file.InitFromFile(g_Path, ResourceImageSet(), 7168, 2, 0);
    // Opening is added up separately, yet it is also inside the returned time: read_ms includes
    // open_ms.
    g_OpenTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    NoReferences references;
    file.SetReferenceResolver(&references);
    // Created in the first call and kept for the later ones, so its creation falls into the first
    // measured pass only.
    static Object* target =
        CreateObjectByClassID(BenchSmall::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    for (const ObjectEntry& entry : g_Entries)
        file.ReadObject(entry.pathID, 0, kCreateObjectDefault, true, nullptr, target);
    benchmark::DoNotOptimize(target);
    // The elapsed time is taken before file is destroyed, so closing it is not counted.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same bytes with pread in file-cache-sized blocks and one memcpy per object.
double PreadAndCopy()
{
    const auto start = std::chrono::steady_clock::now();
    int fd = open(g_Path.c_str(), O_RDONLY);
    // Two blocks of 7168 bytes, the same figures ReadAllObjects passes to InitFromFile.
    std::vector<UInt8> block(7168 * 2);
    // An entry must fit in 256 bytes, which these small objects do.
    UInt8 object[256];
    size_t blockStart = SIZE_MAX;
    for (const ObjectEntry& entry : g_Entries)
    {
        // Loads again when the object would end past the block, and starts the new block at that
        // object, so none is split. A block from 1000 ends at 15336; an object of 48 bytes at
        // 15320 would end at 15368, so the next read starts at 15320. This relies on entries in
        // rising file order.
        if (blockStart == SIZE_MAX || entry.byteStart + entry.byteSize > blockStart + block.size())
        {
            blockStart = entry.byteStart;
            // Only a negative result ends the loop. A short count is normal near the end of the
            // file, where less than a full block remains.
            if (pread(fd, block.data(), block.size(), static_cast<off_t>(blockStart)) < 0)
                break;
        }
        std::memcpy(object, block.data() + (entry.byteStart - blockStart), entry.byteSize);
        benchmark::DoNotOptimize(object);
    }
    close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadObjectsVsPread(benchmark::State& state)
{
    double readTime = 0, preadTime = 0;
    // A global that ReadAllObjects adds to, so it is cleared or an earlier run would leak into
    // open_ms.
    g_OpenTime = 0;
    for (auto _ : state)
    {
        // Both readers run in every iteration, so machine load and the system's file cache affect
        // them alike. The ratio is taken from the two totals.
        readTime += ReadAllObjects();
        preadTime += PreadAndCopy();
    }
    state.counters["objects"] = static_cast<double>(g_Entries.size());
    state.counters["file_MB"] = static_cast<double>(g_FileMB);
    state.counters["read_ms"] = 1000.0 * readTime / static_cast<double>(state.iterations());
    state.counters["open_ms"] = 1000.0 * g_OpenTime / static_cast<double>(state.iterations());
    state.counters["pread_ms"] = 1000.0 * preadTime / static_cast<double>(state.iterations());
    state.counters["ratio"] = preadTime > 0 ? readTime / preadTime : 0;
}
BENCHMARK(BM_ReadObjectsVsPread)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Written out instead of BENCHMARK_MAIN because the file size must be known before the file is
// made, and the file must exist before the benchmarks run.
int main(int argc, char** argv)
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
    {
        // Our own option is kept out of args, so the library does not see an unknown flag. A value
        // atoi cannot read gives 0 and is raised to 1.
        if (std::strncmp(argv[i], "--file-mb=", 10) == 0)
            g_FileMB = static_cast<size_t>(std::max(1, std::atoi(argv[i] + 10)));
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    MakeFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(g_Path.c_str());
    return 0;
}
