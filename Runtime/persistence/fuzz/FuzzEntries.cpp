/*
 * Feeds arbitrary bytes to the serialized file reader and to the type tree blob reader. The first
 * target copies the input into blocks, opens it as a file and creates and destroys each listed
 * object. The second checks that an accepted blob is written back unchanged, and traps when it
 * isn't.
 */
#include "Runtime/persistence/fuzz/FuzzEntries.h"

#include <cstring>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/Object.h"
#include "Runtime/persistence/ObjectAreaSerialization.h"
#include "Runtime/persistence/ObjectDataFile.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/TypeTree.h"

namespace
{

void InitFuzzClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    LinkObjectAreaSerialization();
    // Registers the engine classes only when no GameObject record exists yet, so a process that
    // has already done so doesn't register them twice.
    if (FindClassRecord(kClassGameObject) == nullptr)
    {
        RegisterEngineClasses();
        InitAllClassRecords();
    }
    InitManagerSlots();
}

} // namespace

FuzzMemoryBlocks::FuzzMemoryBlocks(const uint8_t* data, size_t size)
{
    // Runs once even for empty input, leaving one empty block.
    for (size_t at = 0; at < size || m_Blocks.empty(); at += kMemoryCacheBlockSize)
    {
        const size_t n = size - at < kMemoryCacheBlockSize ? size - at : kMemoryCacheBlockSize;
        m_Blocks.emplace_back(data + at, data + at + n);
        // Stays valid when m_Blocks grows, because moving a vector keeps its buffer.
        m_Pointers.push_back(m_Blocks.back().data());
        if (n == 0)
            break;
    }
}

int FuzzObjectDataFileOneInput(const uint8_t* data, size_t size)
{
    InitFuzzClasses();
    // Keeps the cast to UInt32 below from cutting off the size.
    if (size > 0x7FFFFFFF)
        return 0;
    FuzzMemoryBlocks blocks(data, size);
    LogCapture quiet;
    ObjectDataFile file;
    if (!file.InitFromMemory(blocks.Pointers(), static_cast<UInt32>(size), 0, 0))
        return 0;
    DynamicArray<EngineString> externals;
    for (const ExternalFileRecord& e : file.GetExternals())
        externals.push_back(e.path);
    ReaderReferenceTable references;
    references.BeginFile("fuzz", externals);
    file.SetReferenceResolver(&references);
    for (const ObjectEntry& entry : file.GetObjects())
    {
        Object* object = nullptr;
        file.ReadObject(entry.pathID, 0, kCreateObjectDefault, false, nullptr, object);
        if (object)
            DestroySingleObject(object);
    }
    return 0;
}

int FuzzTypeTreeOneInput(const uint8_t* data, size_t size)
{
    TypeTree tree;
    if (!ReadTypeTreeBlob(data, size, tree))
        return 0;
    // What reads back writes back byte for byte.
    DynamicArray<UInt8> again;
    WriteTypeTreeBlob(tree, again);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
        __builtin_trap();
    TypeTree copy(tree);
    if (!CompareTypeTrees(tree, copy))
        __builtin_trap();
    // The result is dropped; the lookup just has to survive names taken from the input.
    if (!tree.m_Children.empty())
        FindTypeTreeNodeByPath(tree, (tree.m_Children.front().m_Name + ".Array.data").c_str());
    return 0;
}
