#pragma once
// Labelled memory: every engine allocation names what it is for, so the
// memory manager can keep per-label totals. Free with the label you
// allocated with.
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/foundation/Types.h"

enum MemoryLabel : int
{
    kMemDefault = 0,
    kMemNewDelete = 2,
    kMemManager = 6,
    kMemVertexData = 8,
    kMemGeometry = 10,
    kMemBatchedGeometry = 11,
    kMemParticles = 12,
    kMemTexture = 13,
    kMemShader = 14,
    kMemTextureCache = 15,
    kMemGfxDevice = 16,
    kMemGfxThread = 17,
    kMemAnimation = 18,
    kMemAudio = 19,
    kMemFMOD = 22,
    kMemFMODStream = 23,
    kMemFMODSample = 24,
    kMemFMODExtraDSP = 25,
    kMemFont = 26,
    kMemPhysics = 27,
    kMemMono = 37,
    kMemScriptManager = 38,
    kMemBaseObject = 39,
    kMemResource = 40,
    kMemRenderer = 41,
    kMemFile = 43,
    kMemSerialization = 44,
    kMemTypeTree = 45,
    kMemWebCam = 46,
    kMemSkinning = 51,
    kMemTerrain = 52,
    kMemSTL = 54,
    kMemString = 55,
    kMemDynamicArray = 57,
    kMemUTF16String = 58,
    kMemPoolAlloc = 61,
    kMemNavigation = 62,
    kMemSubstance = 66,
    kMemTempAlloc = 78,
    kMemLabelCount = 86
};

// Options of MallocWithLabel / ReallocWithLabel.
enum AllocateOptions
{
    kAllocateOptionNone = 0,
    // Give a quiet null when the system is out of memory instead of the
    // fatal report.
    kAllocateOptionReturnNullIfOutOfMemory = 1
};

// The engine's smallest alignment; every request is raised to a multiple of it.
constexpr size_t kDefaultMemoryAlignment = 16;
// The alignment the engine allocates a T with. A variable template, not the
// expression itself, in default template arguments: gcc 12 leaves out the
// inline members of an explicit instantiation whose signatures name a
// template defaulted on the bare expression (they then fail to link unoptimised).
template<class T>
inline constexpr size_t kMemoryAlignmentOf = alignof(T) > kDefaultMemoryAlignment ? alignof(T)
                                                                                  : kDefaultMemoryAlignment;

// count * elementSize, or SIZE_MAX when that overflows (the allocation then
// fails as out of memory instead of coming back too small).
inline size_t ArrayByteSize(size_t count, size_t elementSize)
{
    size_t bytes;
    return __builtin_mul_overflow(count, elementSize, &bytes) ? ~size_t(0) : bytes;
}

const char* GetMemoryLabelName(MemoryLabel label);
inline bool IsValidMemoryLabel(int label)
{
    return label >= 0 && label < kMemLabelCount;
}

void* MallocWithLabel(size_t size, size_t align, MemoryLabel label, int options = 0, const char* file = "",
                      int line = 0);
// A null block allocates; the contents up to the smaller size are kept.
void* ReallocWithLabel(void* p, size_t size, size_t align, MemoryLabel label, int options = 0, const char* file = "",
                       int line = 0);
// Null is ignored.
void FreeWithLabel(void* p, MemoryLabel label);

// Raw storage for an object constructed in place by the caller.
void* NewWithLabel(size_t size, MemoryLabel label, bool flag, size_t align, const char* file, int line);

template<class T>
inline void DeleteWithLabel(T* p, MemoryLabel label)
{
    if (p == nullptr)
        return;
    // Through a base pointer the block starts at the most derived object,
    // which a second base does not.
    void* block;
    if constexpr (std::is_polymorphic_v<T>)
        block = const_cast<void*>(dynamic_cast<const volatile void*>(p));
    else
        block = const_cast<void*>(static_cast<const volatile void*>(p));
    p->~T();
    FreeWithLabel(block, label);
}

#define KAVRA_MALLOC(label, size) MallocWithLabel((size), kDefaultMemoryAlignment, (label), 0, __FILE__, __LINE__)
#define KAVRA_MALLOC_ALIGNED(label, size, align) MallocWithLabel((size), (align), (label), 0, __FILE__, __LINE__)
#define KAVRA_MALLOC_NULL(label, size)                                                                          \
    MallocWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, \
                    __LINE__)
#define KAVRA_REALLOC(label, p, size) \
    ReallocWithLabel((p), (size), kDefaultMemoryAlignment, (label), 0, __FILE__, __LINE__)
#define KAVRA_FREE(label, p) FreeWithLabel((p), (label))
// KAVRA_NEW(Type, label)(constructor arguments)
#define KAVRA_NEW(T, label) new (NewWithLabel(sizeof(T), (label), true, kMemoryAlignmentOf<T>, __FILE__, __LINE__)) T
#define KAVRA_DELETE(p, label) DeleteWithLabel((p), (label))

// The owning pointer: a unique_ptr that destroys and frees with the label it
// was made with. A pointer to a derived class converts to one to its base.
template<MemoryLabel Label>
struct LabelledDelete
{
    template<class T>
    void operator()(T* p) const
    {
        DeleteWithLabel(p, Label);
    }
};
template<class T, MemoryLabel Label>
using LabelledPtr = std::unique_ptr<T, LabelledDelete<Label>>;

// MakeLabelled<Type, label>(constructor arguments)
template<class T, MemoryLabel Label, class... Args>
inline LabelledPtr<T, Label> MakeLabelled(Args&&... args)
{
    void* block = NewWithLabel(sizeof(T), Label, true, kMemoryAlignmentOf<T>, __FILE__, __LINE__);
    return LabelledPtr<T, Label>(new (block) T(std::forward<Args>(args)...));
}

// Process-wide memory manager: per-label totals and the allocator front end.
class MemoryManager
{
public:
    static MemoryManager& Instance();

    void* Allocate(size_t size, size_t align, MemoryLabel label, int options = 0, const char* file = "", int line = 0);
    void* Reallocate(void* p, size_t size, size_t align, MemoryLabel label, int options = 0, const char* file = "",
                     int line = 0);
    void Deallocate(void* p, MemoryLabel label);

    // Per-frame upkeep of every allocator; final is set once at clean-up.
    void FrameMaintenance(bool final);

    size_t GetTotalAllocatedMemory() const;
    size_t GetTotalReservedMemory() const;
    size_t GetTotalUnusedReservedMemory() const;
    size_t GetAllocatedMemory(MemoryLabel label) const;
    size_t GetAllocationCount(MemoryLabel label) const;
};

// Temporary (per-thread stack) memory. Label kMemTempAlloc is served from
// the calling thread's stack allocator and falls back to the heap (counted
// under kMemDefault) when it is full.
void InitMainThreadTempAllocator();
void ShutdownMemoryManager();
// Gives the calling thread a temp stack of that size (64 KB by default,
// 512 KB on the main thread). Ignored while the thread has temp blocks alive.
void SetThreadTempAllocatorSize(size_t bytes);
constexpr size_t kMainThreadTempAllocatorSize = 512 * 1024;
constexpr size_t kDefaultThreadTempAllocatorSize = 64 * 1024;

class StackAllocator;
// The calling thread's temp stack (created on first use).
StackAllocator* GetThreadTempAllocator();

// A LIFO block allocator. Requests that do not fit go to the overflow heap.
// Frees out of order are reclaimed lazily; frees from another thread are
// reported and reclaimed by the owner.
class StackAllocator
{
public:
    StackAllocator(size_t blockSize, const char* name, MemoryLabel overflowLabel = kMemDefault);
    ~StackAllocator();
    StackAllocator(const StackAllocator&) = delete;
    StackAllocator& operator=(const StackAllocator&) = delete;

    void* Allocate(size_t size, size_t align = kDefaultMemoryAlignment);
    void* Reallocate(void* p, size_t size, size_t align = kDefaultMemoryAlignment);
    void Deallocate(void* p);

    bool Contains(const void* p) const
    {
        return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(m_Block) < m_BlockSize;
    }
    // From now on, frees from any other thread are reported (and left for
    // this thread to reclaim).
    void BindToCurrentThread();
    bool IsBoundToOtherThread() const;
    // Marks a block freed without moving the top (for frees from a thread
    // other than the bound one); the owner reclaims it later.
    void MarkFreedByOtherThread(void* p);
    const char* GetName() const { return m_Name; }
    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetUsedBytes() const { return m_Top.load(std::memory_order_relaxed); }
    size_t GetLiveAllocationCount() const { return m_LiveCount; }
    // Requests served from the overflow heap so far.
    size_t GetOverflowAllocationCount() const { return m_OverflowCount; }

private:
    struct Header;
    void ReclaimFreedTop();
    Header* HeaderOf(void* p) const;

    char* m_Block;
    size_t m_BlockSize;
    std::atomic<size_t> m_Top; // written by the owner only; read by the totals
    size_t m_LastHeader;       // offset of the topmost live header, or SIZE_MAX
    size_t m_LiveCount;
    size_t m_OverflowCount;
    const char* m_Name;
    MemoryLabel m_OverflowLabel;
    void* m_OwnerThread;
};

// Array of T from the calling thread's temp stack, freed at scope exit.
template<class T>
class TempAlloc
{
public:
    explicit TempAlloc(size_t count)
        : m_Data(static_cast<T*>(MallocWithLabel(count != 0 ? ArrayByteSize(count, sizeof(T)) : 1,
                                                 kMemoryAlignmentOf<T>, kMemTempAlloc, 0, __FILE__, __LINE__))),
          m_Count(count)
    {
    }
    ~TempAlloc() { FreeWithLabel(m_Data, kMemTempAlloc); }
    TempAlloc(const TempAlloc&) = delete;
    TempAlloc& operator=(const TempAlloc&) = delete;

    T* data() { return m_Data; }
    size_t size() const { return m_Count; }
    T& operator[](size_t i) { return m_Data[i]; }
    operator T*() { return m_Data; }

private:
    T* m_Data;
    size_t m_Count;
};

// A pool of equal blocks carved from larger "bubbles". Not thread-safe.
class FixedBlockPool
{
public:
    FixedBlockPool(const char* name, size_t blockSize, size_t bubbleSize, MemoryLabel label);
    ~FixedBlockPool();
    FixedBlockPool(const FixedBlockPool&) = delete;
    FixedBlockPool& operator=(const FixedBlockPool&) = delete;

    // A request larger than a block is logged and served from the heap.
    void* Allocate(size_t size);
    void* Allocate() { return Allocate(m_BlockSize); }
    void Deallocate(void* p);

    const char* GetName() const { return m_Name; }
    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBubbleSize() const { return m_BubbleSize; }
    size_t GetBubbleCount() const { return m_BubbleCount; }
    size_t GetAllocatedBlockCount() const { return m_Allocated; }

private:
    struct Bubble;
    struct FreeBlock;
    bool TakeOversized(void* p);
    void AddBubble();

    const char* m_Name;
    size_t m_BlockSize;
    size_t m_BubbleSize;
    size_t m_BlocksPerBubble;
    MemoryLabel m_Label;
    Bubble* m_Bubbles;
    FreeBlock* m_FreeList;
    size_t m_BubbleCount;
    size_t m_Allocated;
    void* m_Oversized; // heap blocks handed out for oversized requests (a vector)
};

void RegisterFixedBlockPool(FixedBlockPool* pool);
void UnregisterFixedBlockPool(FixedBlockPool* pool);
size_t GetRegisteredFixedBlockPoolCount();

// Bookkeeping of memory the engine does not allocate itself (GPU objects).
void RegisterAllocation(const void* key, size_t size, const void* owner, const char* file, int line);
inline void RegisterAllocation(const void* key, size_t size, const char* file = "", int line = 0)
{
    RegisterAllocation(key, size, key, file, line);
}
void UnregisterAllocation(const void* key, const char* file = "", int line = 0);
size_t GetRegisteredAllocationTotal();
size_t GetRegisteredAllocationSize(const void* key);

// Small integer IDs starting at 1; a freed ID is handed out again first.
class IDPool
{
public:
    IDPool();
    ~IDPool();
    IDPool(const IDPool&) = delete;
    IDPool& operator=(const IDPool&) = delete;

    UInt32 Allocate();
    void Free(UInt32 id);

private:
    UInt32* m_Free;
    size_t m_FreeCount;
    size_t m_FreeCapacity;
    UInt32 m_Next;
};

// Standard-library allocator that counts under a label.
template<class T, MemoryLabel Label = kMemSTL>
class StlAllocator
{
public:
    typedef T value_type;
    StlAllocator() noexcept = default;
    template<class U>
    StlAllocator(const StlAllocator<U, Label>&) noexcept
    {
    }
    template<class U>
    struct rebind
    {
        typedef StlAllocator<U, Label> other;
    };

    T* allocate(size_t n)
    {
        return static_cast<T*>(MallocWithLabel(ArrayByteSize(n, sizeof(T)), kMemoryAlignmentOf<T>, Label));
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, Label); }

    template<class U>
    bool operator==(const StlAllocator<U, Label>&) const noexcept
    {
        return true;
    }
    template<class U>
    bool operator!=(const StlAllocator<U, Label>&) const noexcept
    {
        return false;
    }
};
