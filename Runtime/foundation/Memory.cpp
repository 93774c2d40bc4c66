/*
 * Serves labelled allocations, global operator new and delete and per-thread temp memory from the
 * system heap, keeping byte and block totals per label. Ordinary labels go to HeapAllocate and
 * HeapFree, which try a per-thread cache of small blocks before the heap. Label kMemTempAlloc goes
 * to the calling thread's StackAllocator, which overflows to the heap when full; a registry of
 * live stacks and a list of orphaned blocks resolve temp memory freed elsewhere. FixedBlockPool
 * and IDPool sit on top of the labelled calls, while the registered allocations are bookkeeping
 * only. Since operator new itself lands here, the counters must set themselves up without calling
 * it.
 */
#include "Runtime/foundation/Memory.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"

// Blocks live on the system heap with no header of our own: sizes for the
// per-label totals come from malloc_usable_size, so free and operator delete
// accept any pointer from the malloc family, whoever allocated it.

// The library links statically into executables, so its thread_locals can
// use the initial-exec model: no __tls_get_addr call on the hot paths.
#define KAVRA_FAST_TLS __attribute__((tls_model("initial-exec")))

namespace
{
// Per-label totals. Each thread keeps its own row, written only by that
// thread (no atomic read-modify-write, no shared cache lines on the hot
// path); readers add the rows up. A thread's row folds into the retired
// row when the thread ends, and allocations after that count there directly.
struct ThreadCounters
{
    // A single row can go negative: a block freed on another thread is subtracted from that
    // thread's row, so only the sum over all rows is meaningful.
    std::atomic<SInt64> bytes[kMemLabelCount];
    std::atomic<SInt64> count[kMemLabelCount];
    // Link in the g_CounterThreads list, guarded by g_CounterMutex.
    ThreadCounters* next;
};

struct RetiredCounters
{
    std::atomic<SInt64> bytes[kMemLabelCount];
    std::atomic<SInt64> count[kMemLabelCount];
};

// Constant initialization makes these usable by operator new calls that run before dynamic
// initializers.
constinit std::mutex g_CounterMutex;
constinit ThreadCounters* g_CounterThreads = nullptr;
constinit RetiredCounters g_Retired = {};

thread_local KAVRA_FAST_TLS ThreadCounters* t_Counters = nullptr;
// Set once the row is folded, so allocations late in the thread's teardown do not create a second
// row that nothing would fold.
thread_local KAVRA_FAST_TLS bool t_CountersRetired = false;

// Small blocks freed on a thread wait in that thread's cache for its next
// requests of the same usable size: most engine allocations are small and
// short-lived, and this skips the heap's own work on both sides. A class
// holds blocks of exactly one usable size (8 x index); the cache is bounded
// per class and emptied when the thread ends. Sanitizer builds go straight
// to the heap, so that a use after free stays visible to them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KAVRA_SMALL_BLOCK_CACHE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KAVRA_SMALL_BLOCK_CACHE 0
#endif
#endif
#ifndef KAVRA_SMALL_BLOCK_CACHE
#define KAVRA_SMALL_BLOCK_CACHE 1
#endif

constexpr size_t kCacheGranule = 8;
constexpr size_t kCacheMaxUsable = 512;
// 65 classes, index 0 to 64, so that the usable size divided by 8 is the index directly.
constexpr size_t kCacheClasses = kCacheMaxUsable / kCacheGranule + 1;
constexpr unsigned kCachedPerClass = 64;
// Needed beside the per-class limit, which alone would allow about 1 MB: 64 blocks of each size
// from 8 to 512.
constexpr size_t kCacheMaxBytes = 128 * 1024; // per thread

// Singly linked lists threaded through the cached blocks themselves: the first word of a block
// holds the next pointer. The bytes field is the sum of the usable sizes of all blocks held.
struct SmallBlockCache
{
    void* head[kCacheClasses];
    unsigned count[kCacheClasses];
    size_t bytes;
};

thread_local KAVRA_FAST_TLS constinit SmallBlockCache t_SmallBlocks = {};
// Set when the thread's cache was emptied at its end: later frees go to the heap.
thread_local KAVRA_FAST_TLS bool t_SmallBlocksClosed = false;

// Frees the calling thread's cached blocks. With close set, the cache also refuses later blocks;
// without it, the cache simply starts again empty.
void FlushSmallBlockCache(bool close)
{
    SmallBlockCache& cache = t_SmallBlocks;
    for (size_t k = 0; k < kCacheClasses; ++k)
    {
        void* p = cache.head[k];
        while (p != nullptr)
        {
            // Read before the free, because the link is stored inside the block.
            void* next = *static_cast<void**>(p);
            free(p);
            p = next;
        }
        cache.head[k] = nullptr;
        cache.count[k] = 0;
    }
    cache.bytes = 0;
    if (close)
        t_SmallBlocksClosed = true;
}

// A cached block of at least size bytes, or null.
inline void* TakeCachedBlock(size_t size, size_t& usable)
{
#if KAVRA_SMALL_BLOCK_CACHE
    // Stops at 504 bytes so that the search one class further up stays inside the array: 504 gives
    // class 63, and class 64 is the last.
    if (size > kCacheMaxUsable - kCacheGranule)
        return nullptr;
    SmallBlockCache& cache = t_SmallBlocks;
    // Rounds up, then also looks one class higher. With glibc on 64-bit, usable sizes are 16 apart
    // (24, 40, 56), so a request for 30 bytes finds class 32 empty and is served from 40.
    size_t k = (size + kCacheGranule - 1) / kCacheGranule;
    for (const size_t last = k + 1; k <= last; ++k)
    {
        void* p = cache.head[k];
        if (p != nullptr)
        {
            cache.head[k] = *static_cast<void**>(p);
            --cache.count[k];
            // The block's real usable size, not the requested one, so that the later free
            // subtracts the same amount the caller adds to the totals.
            usable = k * kCacheGranule;
            cache.bytes -= usable;
            return p;
        }
    }
#else
    (void)size;
    (void)usable;
#endif
    return nullptr;
}

// True when the block went into the cache.
inline bool CacheFreedBlock(void* p, size_t usable)
{
#if KAVRA_SMALL_BLOCK_CACHE
    // A size that is not a multiple of 8 has no exact class, and after closing nothing would empty
    // the cache again.
    if (usable > kCacheMaxUsable || (usable % kCacheGranule) != 0 || t_SmallBlocksClosed)
        return false;
    SmallBlockCache& cache = t_SmallBlocks;
    const size_t k = usable / kCacheGranule;
    // When either limit is reached the block is refused, and the caller gives it to the heap.
    if (cache.count[k] >= kCachedPerClass || cache.bytes + usable > kCacheMaxBytes)
        return false;
    *static_cast<void**>(p) = cache.head[k];
    cache.head[k] = p;
    ++cache.count[k];
    cache.bytes += usable;
    return true;
#else
    (void)p;
    (void)usable;
    return false;
#endif
}

// Its destructor is the thread's exit hook: it empties the small block cache, adds the thread's
// row to the retired totals and unlinks it.
struct CounterGuard
{
    // Written only to touch the guard, since the first use of a thread_local is what arranges for
    // its destructor. Volatile keeps that write from being optimised away.
    volatile int registered = 0;
    ~CounterGuard()
    {
        // Plain free is right for these blocks: HeapFree already took them off the totals when
        // they entered the cache.
        FlushSmallBlockCache(true);
        ThreadCounters* c = t_Counters;
        if (c == nullptr)
            return;
        {
            // Folding and unlinking share one lock, so SumCounters sees the row's values either in
            // the list or in the retired totals, not in both or neither.
            std::lock_guard<std::mutex> lock(g_CounterMutex);
            for (int i = 0; i < kMemLabelCount; ++i)
            {
                g_Retired.bytes[i].fetch_add(c->bytes[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
                g_Retired.count[i].fetch_add(c->count[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
            }
            // Walks the links rather than the nodes, so removing the first row needs no special
            // case.
            ThreadCounters** link = &g_CounterThreads;
            while (*link != c)
                link = &(*link)->next;
            *link = c->next;
        }
        // From here on AddToCounters finds no row and RegisterThreadCounters refuses to make one,
        // so late frees go to the retired totals.
        t_Counters = nullptr;
        t_CountersRetired = true;
        free(c);
    }
};
thread_local CounterGuard t_CounterGuard;

// Gives the calling thread its row. Returns null when the row was already folded or memory ran
// out; the caller then counts in g_Retired.
ThreadCounters* RegisterThreadCounters()
{
    if (t_CountersRetired)
        return nullptr;
    // calloc, not new: this runs inside operator new.
    ThreadCounters* c = static_cast<ThreadCounters*>(calloc(1, sizeof(ThreadCounters)));
    if (c == nullptr)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_CounterMutex);
        c->next = g_CounterThreads;
        g_CounterThreads = c;
    }
    // Set before the guard is touched, so an allocation made while the guard is being set up would
    // find this row instead of registering another.
    t_Counters = c;
    t_CounterGuard.registered = 1; // constructs the guard, so the row is folded at thread exit
    return c;
}

inline void AddToCounters(int label, SInt64 bytes, SInt64 count)
{
    ThreadCounters* c = t_Counters;
    if (KAVRA_UNLIKELY(c == nullptr))
        c = RegisterThreadCounters();
    if (KAVRA_LIKELY(c != nullptr))
    {
        // A separate load and store are enough because only the owning thread writes its row. The
        // atomics just give readers on other threads whole values.
        c->bytes[label].store(c->bytes[label].load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
        c->count[label].store(c->count[label].load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
        return;
    }
    // Threads without a row share these totals, so here a real atomic addition is required.
    g_Retired.bytes[label].fetch_add(bytes, std::memory_order_relaxed);
    g_Retired.count[label].fetch_add(count, std::memory_order_relaxed);
}

// Adds the retired totals and all live rows. The lock keeps rows from vanishing, but their owners
// go on counting meanwhile, so the result is approximate under load.
size_t SumCounters(int label, bool bytes)
{
    std::lock_guard<std::mutex> lock(g_CounterMutex);
    SInt64 total = (bytes ? g_Retired.bytes[label] : g_Retired.count[label]).load(std::memory_order_relaxed);
    for (ThreadCounters* c = g_CounterThreads; c != nullptr; c = c->next)
        total += (bytes ? c->bytes[label] : c->count[label]).load(std::memory_order_relaxed);
    // A reader can miss one thread's allocation and still see another thread's free of it. The sum
    // may then dip below zero, which would become a huge size_t.
    return total > 0 ? size_t(total) : 0;
}

// Indexed by the label's value, so the order here must match the MemoryLabel values.
const char* const kLabelNames[kMemLabelCount] = {
    "Default", "Label1",       "NewDelete",     "Label3",        "Label4",          "Label5",    "Manager",
    "Label7",  "VertexData",   "Label9",        "Geometry",      "BatchedGeometry", "Particles", "Texture",
    "Shader",  "TextureCache", "GfxDevice",     "GfxThread",     "Animation",       "Audio",     "Label20",
    "Label21", "FMOD",         "FMODStream",    "FMODSample",    "FMODExtraDSP",    "Font",      "Physics",
    "Label28", "Label29",      "Label30",       "Label31",       "Label32",         "Label33",   "Label34",
    "Label35", "Label36",      "Mono",          "ScriptManager", "BaseObject",      "Resource",  "Renderer",
    "Label42", "File",         "Serialization", "TypeTree",      "WebCam",          "Label47",   "Label48",
    "Label49", "Label50",      "Skinning",      "Terrain",       "Label53",         "STL",       "String",
    "Label56", "DynamicArray", "UTF16String",   "Label59",       "Label60",         "PoolAlloc", "Navigation",
    "Label63", "Label64",      "Label65",       "Substance",     "Label67",         "Label68",   "Label69",
    "Label70", "Label71",      "Label72",       "Label73",       "Label74",         "Label75",   "Label76",
    "Label77", "TempAlloc",    "Label79",       "Label80",       "Label81",         "Label82",   "Label83",
    "Label84", "Label85"};

// Maps labels out of range to the default one, keeping the counter arrays in bounds. Allocation
// and free both pass through it, so the totals still balance.
inline int SafeLabel(MemoryLabel label)
{
    return IsValidMemoryLabel(label) ? int(label) : int(kMemDefault);
}

// A power of two, at least 16.
inline size_t NormalizeAlignment(size_t align)
{
    if (align <= kDefaultMemoryAlignment)
        return kDefaultMemoryAlignment;
    if ((align & (align - 1)) != 0)
    {
        // Rounds up to the next power of two: 48 passes 16 and 32 and becomes 64.
        size_t p = kDefaultMemoryAlignment;
        while (p < align)
            p <<= 1;
        return p;
    }
    return align;
}

// Counts the usable size rather than the requested one, because HeapFree has only the pointer and
// must subtract an equal amount.
inline void CountAllocation(int label, void* p)
{
    AddToCounters(label, SInt64(malloc_usable_size(p)), 1);
}

[[noreturn]] void ReportOutOfMemory(size_t size, size_t align, int label, const char* file, int line)
{
    // Formatted on the stack: the heap is what just failed.
    char text[512];
    snprintf(text, sizeof(text),
             "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %zu alignment. "
             "MemoryLabel: %s\nAllocation happened at: Line:%d in %s",
             size, align, kLabelNames[label], line, file ? file : "");
    // Written to stderr first, because the LogReport below may need memory itself and is dropped
    // when this thread is already reporting.
    fputs(text, stderr);
    fputc('\n', stderr);
    LogReport(text, 0, file ? file : "", line, kLogModeFatal, 0, 0);
    abort();
}

// The common path of all heap allocations. Expects a normalized alignment and a valid label.
// Returns null only when the options allow it; otherwise a failure ends the process.
inline void* HeapAllocate(size_t size, size_t align, int label, int options, const char* file, int line)
{
    // malloc may return null for zero bytes, which would be taken for running out of memory.
    if (size == 0)
        size = 1;
    // Cached blocks guarantee only the default alignment, so larger ones skip the cache.
    if (align <= kDefaultMemoryAlignment)
    {
        size_t usable;
        if (void* cached = TakeCachedBlock(size, usable))
        {
            AddToCounters(label, SInt64(usable), 1);
            return cached;
        }
    }
    void* p;
    if (align <= kDefaultMemoryAlignment)
        p = malloc(size);
    else if (posix_memalign(&p, align, size) != 0)
        p = nullptr;
    if (KAVRA_UNLIKELY(p == nullptr))
    {
        if (options & kAllocateOptionReturnNullIfOutOfMemory)
            return nullptr;
        ReportOutOfMemory(size, align, label, file, line);
    }
    CountAllocation(label, p);
    return p;
}

// Expects a non-null heap block and the label it was counted under; another label would shift
// bytes between the two totals.
inline void HeapFree(void* p, int label)
{
    // Asked while the block is still ours: once it is freed, its size can no longer be queried.
    const size_t usable = malloc_usable_size(p);
    AddToCounters(label, -SInt64(usable), -1);
    if (!CacheFreedBlock(p, usable))
        free(p);
}

// Resizes a heap block and moves only the difference in size into the totals. When null is
// returned, the old block is untouched and still belongs to the caller.
void* HeapReallocate(void* p, size_t size, size_t align, int label, int options, const char* file, int line)
{
    if (size == 0)
        size = 1;
    // Must be read before realloc, which may release the old block.
    const size_t oldUsable = malloc_usable_size(p);
    if (align <= kDefaultMemoryAlignment)
    {
        void* q = realloc(p, size);
        if (KAVRA_UNLIKELY(q == nullptr))
        {
            if (options & kAllocateOptionReturnNullIfOutOfMemory)
                return nullptr;
            ReportOutOfMemory(size, align, label, file, line);
        }
        // Still one block, so the count changes by zero. Growing from 24 to 56 usable bytes adds
        // 32.
        AddToCounters(label, SInt64(malloc_usable_size(q)) - SInt64(oldUsable), 0);
        return q;
    }
    // realloc would not keep a larger alignment.
    void* q = HeapAllocate(size, align, label, options, file, line);
    if (q == nullptr)
        return nullptr;
    // The usable size may exceed what was once requested, but all of it is readable; the smaller
    // of the two keeps the copy inside both blocks.
    memcpy(q, p, std::min(oldUsable, size));
    HeapFree(p, label);
    return q;
}

// ---- temp stacks ----

// Live stack allocators, so a temp block freed by another thread (or after
// the owner replaced its stack) finds its owner by address.
std::mutex& StackRegistryMutex()
{
    // Not destroyed, because threads may still free temp memory while static objects are being
    // torn down.
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}
std::vector<StackAllocator*>& StackRegistry()
{
    static std::vector<StackAllocator*>* stacks = new std::vector<StackAllocator*>();
    return *stacks;
}

// Only its address matters: it differs between running threads and so serves as a cheap thread
// identity for stacks.
thread_local KAVRA_FAST_TLS char t_ThreadMarker;

// The hot path reads plain thread_locals; the guard (non-trivial) is touched
// only when a stack is created, and deletes it at thread exit.
thread_local KAVRA_FAST_TLS StackAllocator* t_TempStack = nullptr;
// Zero means no size was asked for, and the default is used when the stack is created.
thread_local KAVRA_FAST_TLS size_t t_TempStackRequestedSize = 0;
thread_local KAVRA_FAST_TLS bool t_TempStackDestroyed = false;

struct TempStackGuard
{
    volatile int registered = 0;
    ~TempStackGuard()
    {
        StackAllocator* a = t_TempStack;
        // Cleared before the delete, with the destroyed flag set, so that temp requests made
        // during or after it go to the heap instead of the dying stack.
        t_TempStack = nullptr;
        t_TempStackDestroyed = true;
        delete a;
    }
};
thread_local TempStackGuard t_TempStackGuard;

// Blocks of stacks destroyed while temp memory was still live: kept (leaked)
// so that late frees of that memory are recognised and ignored.
struct OrphanBlock
{
    const char* begin;
    const char* end;
};
std::vector<OrphanBlock>& OrphanBlocks()
{
    static std::vector<OrphanBlock>* blocks = new std::vector<OrphanBlock>();
    return *blocks;
}

// The caller must hold the registry mutex, which guards this list as well as the stacks.
bool InOrphanBlock(const void* p)
{
    const char* c = static_cast<const char*>(p);
    for (const OrphanBlock& b : OrphanBlocks())
    {
        if (c >= b.begin && c < b.end)
            return true;
    }
    return false;
}

void RegisterStack(StackAllocator* a)
{
    std::lock_guard<std::mutex> lock(StackRegistryMutex());
    StackRegistry().push_back(a);
}

// Binding the stack to its creator is what lets frees from other threads be recognised.
StackAllocator* NewThreadTempStack(size_t size)
{
    StackAllocator* a = new StackAllocator(size, "ALLOC_TEMP_THREAD", kMemDefault);
    a->BindToCurrentThread();
    return a;
}

// Returns the calling thread's stack, making it on demand when create is set. Null means there is
// none yet, or that the thread is past its teardown.
StackAllocator* CurrentTempStack(bool create)
{
    StackAllocator* a = t_TempStack;
    if (KAVRA_UNLIKELY(a == nullptr) && create && !t_TempStackDestroyed)
    {
        a = NewThreadTempStack(t_TempStackRequestedSize ? t_TempStackRequestedSize : kDefaultThreadTempAllocatorSize);
        t_TempStack = a;
        // Touches the guard so that its destructor deletes the stack at thread exit.
        t_TempStackGuard.registered = 1;
    }
    return a;
}

// Frees a temp block that is not in the calling thread's stack.
void FreeForeignTempBlock(void* p)
{
    // Set only when the block belongs to another thread's stack; it carries the owner's name out
    // of the locked section for the report.
    const char* ownerName = nullptr;
    {
        // Held across the search and the free, so the owner cannot destroy its stack between the
        // two.
        std::lock_guard<std::mutex> lock(StackRegistryMutex());
        for (StackAllocator* stack : StackRegistry())
        {
            if (stack->Contains(p))
            {
                if (stack->IsBoundToOtherThread())
                {
                    stack->MarkFreedByOtherThread(p);
                    ownerName = stack->GetName();
                    break;
                }
                // Reached for unbound stacks and for stacks of this thread other than its current
                // temp stack; these can pop the block directly.
                stack->Deallocate(p);
                return;
            }
        }
        if (ownerName == nullptr)
        {
            // The block's memory was leaked together with its stack, so there is nothing to give
            // back.
            if (InOrphanBlock(p))
                return;
        }
    }
    if (ownerName != nullptr)
    {
        // Reported outside the registry lock: a log handler may use temp memory.
        LogReport(FormatString("Temp memory %p of another thread's stack allocator (%s) was freed on this thread", p,
                               ownerName),
                  0, __FILE__, __LINE__, kLogModeError, 0, 0);
        return;
    }
    // Not in any stack: it overflowed to the heap.
    HeapFree(p, kMemDefault);
}

size_t ForeignTempBlockSize(void* p, bool& inStack);

// ---- fixed block pools ----
std::mutex& PoolRegistryMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}
std::vector<FixedBlockPool*>& PoolRegistry()
{
    static std::vector<FixedBlockPool*>* pools = new std::vector<FixedBlockPool*>();
    return *pools;
}
} // namespace

const char* GetMemoryLabelName(MemoryLabel label)
{
    return IsValidMemoryLabel(label) ? kLabelNames[label] : "Invalid";
}

// Temp requests are served by the thread's stack, other labels by the heap. The stack does not
// receive the options, so returning null on failure applies to the direct heap paths only.
void* MallocWithLabel(size_t size, size_t align, MemoryLabel label, int options, const char* file, int line)
{
    align = NormalizeAlignment(align);
    if (label == kMemTempAlloc)
    {
        StackAllocator* stack = CurrentTempStack(true);
        if (stack != nullptr)
            return stack->Allocate(size, align);
        // The thread's stack is already gone. Counting under the default label matches
        // FreeForeignTempBlock, which frees unknown temp blocks with that label.
        return HeapAllocate(size, align, kMemDefault, options, file, line);
    }
    return HeapAllocate(size, align, SafeLabel(label), options, file, line);
}

void* ReallocWithLabel(void* p, size_t size, size_t align, MemoryLabel label, int options, const char* file, int line)
{
    if (p == nullptr)
        return MallocWithLabel(size, align, label, options, file, line);
    align = NormalizeAlignment(align);
    if (label == kMemTempAlloc)
    {
        // Does not create a stack, since a new one could not contain p anyway.
        StackAllocator* stack = CurrentTempStack(false);
        if (stack != nullptr && stack->Contains(p))
            return stack->Reallocate(p, size, align);
        bool inStack = false;
        const size_t oldSize = ForeignTempBlockSize(p, inStack);
        // In no stack at all, so the block overflowed to the heap earlier and can be resized
        // there.
        if (!inStack)
            return HeapReallocate(p, size, align, kMemDefault, options, file, line);
        // A block of some other stack cannot be resized in place from here: it is copied into this
        // thread's temp memory, then freed through its owner.
        void* q = MallocWithLabel(size, align, kMemTempAlloc, options, file, line);
        if (q != nullptr)
        {
            memcpy(q, p, std::min(oldSize, size));
            FreeForeignTempBlock(p);
        }
        return q;
    }
    return HeapReallocate(p, size, align, SafeLabel(label), options, file, line);
}

void FreeWithLabel(void* p, MemoryLabel label)
{
    if (p == nullptr)
        return;
    if (label == kMemTempAlloc)
    {
        // Read directly instead of through CurrentTempStack, because a free has no reason to
        // create a stack.
        StackAllocator* stack = t_TempStack;
        if (stack != nullptr && stack->Contains(p))
            stack->Deallocate(p);
        else
            FreeForeignTempBlock(p);
        return;
    }
    HeapFree(p, SafeLabel(label));
}

// The unnamed flag has no effect. With no options passed, running out of memory aborts rather than
// returning null.
void* NewWithLabel(size_t size, MemoryLabel label, bool, size_t align, const char* file, int line)
{
    return MallocWithLabel(size, align, label, 0, file, line);
}

// ---- MemoryManager ----

MemoryManager& MemoryManager::Instance()
{
    static MemoryManager instance;
    return instance;
}

void* MemoryManager::Allocate(size_t size, size_t align, MemoryLabel label, int options, const char* file, int line)
{
    return MallocWithLabel(size, align, label, options, file, line);
}

void* MemoryManager::Reallocate(void* p, size_t size, size_t align, MemoryLabel label, int options, const char* file,
                                int line)
{
    return ReallocWithLabel(p, size, align, label, options, file, line);
}

void MemoryManager::Deallocate(void* p, MemoryLabel label)
{
    FreeWithLabel(p, label);
}

void MemoryManager::FrameMaintenance(bool final)
{
    // The heap needs no upkeep. At the final call, give the calling thread's
    // cached blocks and trimmed pages back.
    if (final)
    {
        // The cache is emptied but left open, since the thread may go on allocating.
        FlushSmallBlockCache(false);
        malloc_trim(0);
    }
}

// Sums the labels one after another, each under its own lock, so the result is not a single
// snapshot. Blocks waiting in a small block cache are not included.
size_t MemoryManager::GetTotalAllocatedMemory() const
{
    size_t total = 0;
    for (int i = 0; i < kMemLabelCount; ++i)
        total += SumCounters(i, true);
    return total;
}

size_t MemoryManager::GetTotalReservedMemory() const
{
    // Temp stacks are counted under kMemTempAlloc as whole blocks.
    return GetTotalAllocatedMemory();
}

size_t MemoryManager::GetTotalUnusedReservedMemory() const
{
    // The free part of every temp stack.
    size_t unused = 0;
    // Keeps stacks from being destroyed during the walk. Their owners still allocate meanwhile,
    // hence the min below, which keeps the unsigned subtraction from wrapping.
    std::lock_guard<std::mutex> lock(StackRegistryMutex());
    for (StackAllocator* stack : StackRegistry())
        unused += stack->GetBlockSize() - std::min(stack->GetBlockSize(), stack->GetUsedBytes());
    return unused;
}

size_t MemoryManager::GetAllocatedMemory(MemoryLabel label) const
{
    return IsValidMemoryLabel(label) ? SumCounters(label, true) : 0;
}

size_t MemoryManager::GetAllocationCount(MemoryLabel label) const
{
    return IsValidMemoryLabel(label) ? SumCounters(label, false) : 0;
}

// ---- temp allocators ----

void InitMainThreadTempAllocator()
{
    SetThreadTempAllocatorSize(kMainThreadTempAllocatorSize);
}

// Affects the calling thread's stack only. The thread is not marked as torn down, so a later temp
// request builds a new stack of the default size.
void ShutdownMemoryManager()
{
    delete t_TempStack;
    t_TempStack = nullptr;
    t_TempStackRequestedSize = 0;
    MemoryManager::Instance().FrameMaintenance(true);
}

void SetThreadTempAllocatorSize(size_t bytes)
{
    if (bytes == 0)
        bytes = kDefaultThreadTempAllocatorSize;
    StackAllocator* current = t_TempStack;
    if (current != nullptr)
    {
        if (current->GetBlockSize() == bytes)
            return;
        // Replacing the stack now would orphan blocks still in use, so the request is refused and
        // the old size stays.
        if (current->GetLiveAllocationCount() != 0)
        {
            LogReport(
                FormatString(
                    "Cannot resize the temp allocator of this thread to %zu bytes while it has %zu live allocations",
                    bytes, current->GetLiveAllocationCount()),
                0, __FILE__, __LINE__, kLogModeError, 0, 0);
            return;
        }
        // Unhooked first, so that nothing reaches the stack through the thread_local while it is
        // being deleted.
        t_TempStack = nullptr;
        delete current;
    }
    // Remembered for creation; the call below then builds the stack right away instead of at the
    // first temp request.
    t_TempStackRequestedSize = bytes;
    CurrentTempStack(true);
}

StackAllocator* GetThreadTempAllocator()
{
    return CurrentTempStack(true);
}

// ---- StackAllocator ----

struct StackAllocator::Header
{
    UInt32 topBefore;  // m_Top before this block was carved
    UInt32 prevHeader; // offset of the previous live header, or kNone
    // The size as requested. ForeignTempBlockSize reads it as the third 32-bit word, so it must
    // stay at this position.
    UInt32 size;
    // 0 while the block is live, 1 once it is freed. Atomic because other threads may set it.
    std::atomic<UInt32> freed;
};
static_assert(sizeof(std::atomic<UInt32>) == 4, "header layout");

namespace
{
constexpr UInt32 kNoHeader = 0xFFFFFFFFu;
constexpr size_t kStackHeaderSize = 16;
// Offsets are kept in 32 bits; this cap keeps them in range and below kNoHeader.
constexpr size_t kMaxStackBlock = 0xF0000000u;
} // namespace

// With a block size of zero there is no block and each request overflows to the heap. An owner of
// null means unbound: any thread is then treated as the owner. The overflow label may not be
// kMemTempAlloc, under which whole stack blocks are counted.
StackAllocator::StackAllocator(size_t blockSize, const char* name, MemoryLabel overflowLabel)
    : m_Block(nullptr), m_BlockSize(std::min(blockSize, kMaxStackBlock)), m_Top(0), m_LastHeader(kNoHeader),
      m_LiveCount(0), m_OverflowCount(0), m_Name(name),
      m_OverflowLabel(overflowLabel == kMemTempAlloc ? kMemDefault : overflowLabel), m_OwnerThread(nullptr)
{
    static_assert(sizeof(Header) == kStackHeaderSize, "header layout");
    if (m_BlockSize != 0)
    {
        // Goes straight to the heap: MallocWithLabel with this label would ask for the thread's
        // temp stack, which may be the very one being built.
        m_Block = static_cast<char*>(
            HeapAllocate(m_BlockSize, kDefaultMemoryAlignment, kMemTempAlloc, 0, __FILE__, __LINE__));
    }
    RegisterStack(this);
}

StackAllocator::~StackAllocator()
{
    size_t live;
    {
        // One step under the registry lock, so a free from another thread
        // finds either the live stack or its orphaned block.
        std::lock_guard<std::mutex> lock(StackRegistryMutex());
        // Takes back top blocks that other threads have marked as freed, so they are not reported
        // as live.
        ReclaimFreedTop();
        std::vector<StackAllocator*>& stacks = StackRegistry();
        auto it = std::find(stacks.begin(), stacks.end(), this);
        // Swapped with the last element and popped, as the registry's order carries no meaning.
        if (it != stacks.end())
        {
            *it = stacks.back();
            stacks.pop_back();
        }
        live = m_LiveCount;
        if (live != 0)
            OrphanBlocks().push_back(OrphanBlock{m_Block, m_Block + m_BlockSize});
    }
    if (live != 0)
    {
        // Frees that come later are ignored; the block is leaked on purpose.
        LogReport(FormatString("Stack allocator %s destroyed with %zu live allocations", m_Name, live), 0, __FILE__,
                  __LINE__, kLogModeError, 0, 0);
        return;
    }
    if (m_Block != nullptr)
        HeapFree(m_Block, kMemTempAlloc);
}

void StackAllocator::BindToCurrentThread()
{
    m_OwnerThread = &t_ThreadMarker;
}

// An unbound stack is foreign to no thread.
bool StackAllocator::IsBoundToOtherThread() const
{
    return m_OwnerThread != nullptr && m_OwnerThread != &t_ThreadMarker;
}

// The release store pairs with the acquire in ReclaimFreedTop: the freeing thread's last accesses
// to the block are finished before the owner reuses the space.
void StackAllocator::MarkFreedByOtherThread(void* p)
{
    // The owner's top is not ours to move: mark the block, the owner
    // reclaims it when it next allocates or frees.
    HeaderOf(p)->freed.store(1, std::memory_order_release);
}

// Valid only for blocks inside m_Block. The header sits directly below the user pointer, after any
// alignment padding.
StackAllocator::Header* StackAllocator::HeaderOf(void* p) const
{
    return reinterpret_cast<Header*>(static_cast<char*>(p) - kStackHeaderSize);
}

// Pops freed blocks from the top until it meets a live one. With A, B and C stacked and B freed
// before C, it removes C and B and stops at A. Runs on the owner's side, since m_LastHeader is not
// atomic.
void StackAllocator::ReclaimFreedTop()
{
    while (m_LastHeader != kNoHeader)
    {
        Header* h = reinterpret_cast<Header*>(m_Block + m_LastHeader);
        if (h->freed.load(std::memory_order_acquire) == 0)
            break;
        m_Top.store(h->topBefore, std::memory_order_relaxed);
        m_LastHeader = h->prevHeader;
        --m_LiveCount;
    }
}

void* StackAllocator::Allocate(size_t size, size_t align)
{
    align = NormalizeAlignment(align);
    if (m_LastHeader != kNoHeader &&
        reinterpret_cast<Header*>(m_Block + m_LastHeader)->freed.load(std::memory_order_acquire) != 0)
        ReclaimFreedTop();
    // Checking the size first also keeps the sum for the end offset from wrapping on huge
    // requests.
    if (m_Block != nullptr && size <= m_BlockSize)
    {
        const uintptr_t base = reinterpret_cast<uintptr_t>(m_Block);
        const size_t top = m_Top.load(std::memory_order_relaxed);
        // Leaves room for the header, then rounds up. With the base on a 16-byte boundary, top 40
        // and alignment 16 give 40 + 16 + 15 = 71, rounded down to 64: the header lies at 48 and
        // 10 bytes end at 74.
        const uintptr_t user = (base + top + kStackHeaderSize + align - 1) & ~uintptr_t(align - 1);
        const size_t end = (user - base) + size;
        if (end <= m_BlockSize)
        {
            Header* h = reinterpret_cast<Header*>(user - kStackHeaderSize);
            // The top before the padding, so that popping this block gives back the padding too.
            h->topBefore = UInt32(top);
            h->prevHeader = UInt32(m_LastHeader);
            h->size = UInt32(size);
            h->freed.store(0, std::memory_order_relaxed);
            m_LastHeader = (user - kStackHeaderSize) - base;
            m_Top.store(end, std::memory_order_relaxed);
            ++m_LiveCount;
            return reinterpret_cast<void*>(user);
        }
    }
    // An overflowed block has no stack header. It is recognised later because its address lies
    // outside m_Block.
    ++m_OverflowCount;
    return HeapAllocate(size, align, m_OverflowLabel, 0, __FILE__, __LINE__);
}

void StackAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    if (KAVRA_UNLIKELY(!Contains(p)))
    {
        HeapFree(p, m_OverflowLabel);
        return;
    }
    Header* h = HeaderOf(p);
    // The owner's top must not move under it, so the block is only marked here and the owner
    // reclaims it.
    if (KAVRA_UNLIKELY(IsBoundToOtherThread()))
    {
        MarkFreedByOtherThread(p);
        LogReport(
            FormatString("Temp memory %p of another thread's stack allocator (%s) was freed on this thread", p, m_Name),
            0, __FILE__, __LINE__, kLogModeError, 0, 0);
        return;
    }
    // Catches a second free while the block still waits below a live one.
    if (KAVRA_UNLIKELY(h->freed.load(std::memory_order_relaxed) != 0))
    {
        LogReport(FormatString("Temp memory %p of stack allocator %s was freed twice", p, m_Name), 0, __FILE__,
                  __LINE__, kLogModeError, 0, 0);
        return;
    }
    // Set even when the block is not on top: the mark is what lets ReclaimFreedTop pop it later.
    h->freed.store(1, std::memory_order_relaxed);
    const size_t offset = size_t(reinterpret_cast<char*>(h) - m_Block);
    if (KAVRA_LIKELY(offset == m_LastHeader))
    {
        // The usual LIFO case: pop it, then whatever was freed below it.
        m_Top.store(h->topBefore, std::memory_order_relaxed);
        m_LastHeader = h->prevHeader;
        --m_LiveCount;
        if (m_LastHeader != kNoHeader &&
            reinterpret_cast<Header*>(m_Block + m_LastHeader)->freed.load(std::memory_order_acquire) != 0)
            ReclaimFreedTop();
        return;
    }
#ifndef NDEBUG
    LogReport(FormatString("Temp memory %p of stack allocator %s was freed out of order", p, m_Name), 0, __FILE__,
              __LINE__, kLogModeWarning, 0, 0);
#endif
    // Reclaimed once the blocks above it are gone.
}

// Resizes the top block in place and otherwise moves the data to a new block. Overflowed blocks
// stay on the heap even if the stack has room again.
void* StackAllocator::Reallocate(void* p, size_t size, size_t align)
{
    if (p == nullptr)
        return Allocate(size, align);
    align = NormalizeAlignment(align);
    if (!Contains(p))
        return HeapReallocate(p, size, align, m_OverflowLabel, 0, __FILE__, __LINE__);
    Header* h = HeaderOf(p);
    const size_t offset = size_t(reinterpret_cast<char*>(h) - m_Block);
    const bool sameThread = m_OwnerThread == nullptr || m_OwnerThread == &t_ThreadMarker;
    // Only the last block has nothing above it, so only there can the end move freely. The pointer
    // must also already satisfy the requested alignment.
    if (sameThread && offset == m_LastHeader && (reinterpret_cast<uintptr_t>(p) & (align - 1)) == 0)
    {
        const size_t userOffset = offset + kStackHeaderSize;
        if (userOffset + size <= m_BlockSize)
        {
            h->size = UInt32(size);
            // Growing and shrinking both just set the end: a block at offset 64 resized from 10 to
            // 100 bytes moves the top from 74 to 164.
            m_Top.store(userOffset + size, std::memory_order_relaxed);
            return p;
        }
    }
    const size_t oldSize = h->size;
    void* q = Allocate(size, align);
    memcpy(q, p, std::min(oldSize, size));
    // When both blocks lie in this stack, p is now below q, so its space returns only after q is
    // freed.
    Deallocate(p);
    return q;
}

namespace
{
// Returns the requested size of a temp block found in a live stack or an orphaned block. When
// inStack comes back false, the block is on the heap and the zero is not its size.
size_t ForeignTempBlockSize(void* p, bool& inStack)
{
    std::lock_guard<std::mutex> lock(StackRegistryMutex());
    for (StackAllocator* stack : StackRegistry())
    {
        if (stack->Contains(p))
        {
            inStack = true;
            return reinterpret_cast<const UInt32*>(static_cast<char*>(p) - kStackHeaderSize)[2];
        }
    }
    // The header is still readable, because orphaned blocks are not freed.
    if (InOrphanBlock(p))
    {
        inStack = true;
        return reinterpret_cast<const UInt32*>(static_cast<char*>(p) - kStackHeaderSize)[2];
    }
    inStack = false;
    return 0;
}
} // namespace

// ---- FixedBlockPool ----

struct FixedBlockPool::Bubble
{
    Bubble* next;
    // Brings the bubble header to 16 bytes on 64-bit, so the first block after it keeps 16-byte
    // alignment.
    size_t pad;
};

// Overlays a free block's own memory, which is why PoolStride makes each block at least
// pointer-sized.
struct FixedBlockPool::FreeBlock
{
    FreeBlock* next;
};

namespace
{
typedef std::vector<void*> OversizedList;

// Blocks of 16 bytes or more keep 16-byte alignment; smaller ones 8.
inline size_t PoolStride(size_t blockSize)
{
    // Rounds the stride up to the alignment: 5 becomes 8, 12 becomes 16 and 20 becomes 32.
    const size_t align = blockSize >= 16 ? 16 : 8;
    return (std::max(blockSize, sizeof(void*)) + align - 1) & ~(align - 1);
}
} // namespace

FixedBlockPool::FixedBlockPool(const char* name, size_t blockSize, size_t bubbleSize, MemoryLabel label)
    : m_Name(name), m_BlockSize(blockSize < 4 ? 4 : blockSize), m_BubbleSize(bubbleSize), m_BlocksPerBubble(0),
      m_Label(label), m_Bubbles(nullptr), m_FreeList(nullptr), m_BubbleCount(0), m_Allocated(0), m_Oversized(nullptr)
{
    const size_t stride = PoolStride(m_BlockSize);
    // Guarantees room for at least one block, so AddBubble cannot leave the free list empty.
    if (m_BubbleSize < sizeof(Bubble) + stride)
        m_BubbleSize = sizeof(Bubble) + stride;
    // With 1024-byte bubbles and 20-byte blocks on 64-bit this is (1024 - 16) / 32 = 31; the rest
    // is unused.
    m_BlocksPerBubble = (m_BubbleSize - sizeof(Bubble)) / stride;
}

// Releases all bubbles and oversized blocks, including those still handed out, so no pointer from
// the pool may be used afterwards.
FixedBlockPool::~FixedBlockPool()
{
    UnregisterFixedBlockPool(this);
    while (m_Bubbles != nullptr)
    {
        Bubble* next = m_Bubbles->next;
        FreeWithLabel(m_Bubbles, m_Label);
        m_Bubbles = next;
    }
    if (m_Oversized != nullptr)
    {
        OversizedList* list = static_cast<OversizedList*>(m_Oversized);
        for (void* p : *list)
            FreeWithLabel(p, m_Label);
        delete list;
    }
}

// Called when the free list is empty. Bubbles are only added while the pool lives and are released
// in its destructor.
void FixedBlockPool::AddBubble()
{
    Bubble* bubble =
        static_cast<Bubble*>(MallocWithLabel(m_BubbleSize, kDefaultMemoryAlignment, m_Label, 0, __FILE__, __LINE__));
    bubble->next = m_Bubbles;
    m_Bubbles = bubble;
    ++m_BubbleCount;
    const size_t stride = PoolStride(m_BlockSize);
    char* first = reinterpret_cast<char*>(bubble + 1);
    // Thread the blocks in address order.
    for (size_t i = m_BlocksPerBubble; i-- > 0;)
    {
        // Goes from the last block to the first because each push lands in front, which leaves the
        // lowest address as the next to be handed out.
        FreeBlock* block = reinterpret_cast<FreeBlock*>(first + i * stride);
        block->next = m_FreeList;
        m_FreeList = block;
    }
}

void* FixedBlockPool::Allocate(size_t size)
{
    if (KAVRA_UNLIKELY(size > m_BlockSize))
    {
        LogReport(FormatString("requested larger amount than block size! requested: %d, blocksize: %d", int(size),
                               int(m_BlockSize)),
                  0, __FILE__, __LINE__, kLogModeError, 0, 0);
        void* p = MallocWithLabel(size, kDefaultMemoryAlignment, m_Label, 0, __FILE__, __LINE__);
        if (m_Oversized == nullptr)
            m_Oversized = new OversizedList();
        // Recorded so that Deallocate can tell it from pool blocks; these requests are not part of
        // m_Allocated.
        static_cast<OversizedList*>(m_Oversized)->push_back(p);
        return p;
    }
    if (m_FreeList == nullptr)
        AddBubble();
    FreeBlock* block = m_FreeList;
    m_FreeList = block->next;
    ++m_Allocated;
    return block;
}

// Searches the list linearly and removes p when found. The last element takes its place, so the
// order is not kept.
bool FixedBlockPool::TakeOversized(void* p)
{
    if (m_Oversized == nullptr)
        return false;
    OversizedList* list = static_cast<OversizedList*>(m_Oversized);
    auto it = std::find(list->begin(), list->end(), p);
    if (it == list->end())
        return false;
    *it = list->back();
    list->pop_back();
    return true;
}

void FixedBlockPool::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    // The search costs nothing until the pool has served its first oversized request.
    if (KAVRA_UNLIKELY(m_Oversized != nullptr) && TakeOversized(p))
    {
        FreeWithLabel(p, m_Label);
        return;
    }
    // Pushed to the front, so the next Allocate returns this block again. The pointer is not
    // checked and must come from this pool.
    FreeBlock* block = static_cast<FreeBlock*>(p);
    block->next = m_FreeList;
    m_FreeList = block;
    --m_Allocated;
}

// Registering the same pool again has no effect, so one removal is enough.
void RegisterFixedBlockPool(FixedBlockPool* pool)
{
    std::lock_guard<std::mutex> lock(PoolRegistryMutex());
    std::vector<FixedBlockPool*>& pools = PoolRegistry();
    if (std::find(pools.begin(), pools.end(), pool) == pools.end())
        pools.push_back(pool);
}

// An unknown pool is ignored; the pool's destructor relies on this, as it calls here whether or
// not it was registered.
void UnregisterFixedBlockPool(FixedBlockPool* pool)
{
    std::lock_guard<std::mutex> lock(PoolRegistryMutex());
    std::vector<FixedBlockPool*>& pools = PoolRegistry();
    auto it = std::find(pools.begin(), pools.end(), pool);
    if (it != pools.end())
        pools.erase(it);
}

size_t GetRegisteredFixedBlockPoolCount()
{
    std::lock_guard<std::mutex> lock(PoolRegistryMutex());
    return PoolRegistry().size();
}

// ---- registered (external) allocations ----

namespace
{
struct RegisteredAllocation
{
    size_t size;
    const void* owner;
    // Only the pointer is kept, so the text must outlive the entry, as a __FILE__ literal does.
    const char* file;
    int line;
};

struct AllocationRegistry
{
    std::mutex mutex;
    std::map<const void*, RegisteredAllocation> map;
    // Kept equal to the sum of the sizes in the map, so that reading the total needs no walk.
    size_t total = 0;
};

AllocationRegistry& GetAllocationRegistry()
{
    static AllocationRegistry* registry = new AllocationRegistry();
    return *registry;
}
} // namespace

void RegisterAllocation(const void* key, size_t size, const void* owner, const char* file, int line)
{
    if (key == nullptr)
        return;
    if (file == nullptr)
        file = "";
    AllocationRegistry& r = GetAllocationRegistry();
    std::unique_lock<std::mutex> lock(r.mutex);
    auto it = r.map.find(key);
    if (it != r.map.end())
    {
        // Copied while locked, because another thread may erase the entry once the lock is
        // released.
        const RegisteredAllocation old = it->second;
        // Released before reporting: a log hook could call back into this registry, and std::mutex
        // is not recursive. The first registration stays as it was.
        lock.unlock();
        LogReport(FormatString("allocation 0x%p already registered @ %s:l%d size %d; now calling from %s:l%d size %d?",
                               key, old.file, old.line, int(old.size), file, line, int(size)),
                  0, __FILE__, __LINE__, kLogModeError, 0, 0);
        return;
    }
    r.map.emplace(key, RegisteredAllocation{size, owner ? owner : key, file, line});
    r.total += size;
}

void UnregisterAllocation(const void* key, const char*, int)
{
    if (key == nullptr)
        return;
    AllocationRegistry& r = GetAllocationRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.map.find(key);
    if (it == r.map.end())
        return;
    // Subtracts the size recorded at registration, so the caller need not know it. Unknown keys
    // were already ignored above.
    r.total -= it->second.size;
    r.map.erase(it);
}

size_t GetRegisteredAllocationTotal()
{
    AllocationRegistry& r = GetAllocationRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.total;
}

size_t GetRegisteredAllocationSize(const void* key)
{
    AllocationRegistry& r = GetAllocationRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.map.find(key);
    // An unknown key and one registered with size zero both give 0.
    return it == r.map.end() ? 0 : it->second.size;
}

// ---- IDPool ----

IDPool::IDPool() : m_Free(nullptr), m_FreeCount(0), m_FreeCapacity(0), m_Next(1)
{
}

IDPool::~IDPool()
{
    FreeWithLabel(m_Free, kMemPoolAlloc);
}

// Reuses the id freed last before making a new one. After 1, 2 and 3 are handed out and 2 is
// freed, the next calls return 2 and then 4.
UInt32 IDPool::Allocate()
{
    if (m_FreeCount != 0)
        return m_Free[--m_FreeCount];
    return m_Next++;
}

void IDPool::Free(UInt32 id)
{
    // Ignores zero, which is where no numbering starts, and ids not handed out yet.
    if (id == 0 || id >= m_Next)
        return;
    if (m_FreeCount == m_FreeCapacity)
    {
        // Grows to 16, 32, 64 and so on. The first call passes a null list, which ReallocWithLabel
        // treats as a plain allocation.
        m_FreeCapacity = m_FreeCapacity ? m_FreeCapacity * 2 : 16;
        m_Free = static_cast<UInt32*>(ReallocWithLabel(m_Free, m_FreeCapacity * sizeof(UInt32), kDefaultMemoryAlignment,
                                                       kMemPoolAlloc, 0, __FILE__, __LINE__));
    }
    m_Free[m_FreeCount++] = id;
}

// ---- global operator new / delete: label NewDelete ----

namespace
{
// Shared by all forms of operator new. Without the null option a failure aborts inside
// HeapAllocate, so no std::bad_alloc is thrown.
inline void* NewDeleteAllocate(size_t size, size_t align, int options)
{
    if (size == 0)
        size = 4;
    return HeapAllocate(size, NormalizeAlignment(align), kMemNewDelete, options, "operator new", 0);
}

// Deleting null is legal in C++, while HeapFree needs a real block, hence the check.
inline void NewDeleteFree(void* p)
{
    if (p != nullptr)
        HeapFree(p, kMemNewDelete);
}
} // namespace

void* operator new(size_t size)
{
    return NewDeleteAllocate(size, kDefaultMemoryAlignment, 0);
}
void* operator new[](size_t size)
{
    return NewDeleteAllocate(size, kDefaultMemoryAlignment, 0);
}
// The nothrow forms pass the option that makes HeapAllocate return null instead of aborting.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewDeleteAllocate(size, kDefaultMemoryAlignment, kAllocateOptionReturnNullIfOutOfMemory);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewDeleteAllocate(size, kDefaultMemoryAlignment, kAllocateOptionReturnNullIfOutOfMemory);
}
void* operator new(size_t size, std::align_val_t align)
{
    return NewDeleteAllocate(size, size_t(align), 0);
}
void* operator new[](size_t size, std::align_val_t align)
{
    return NewDeleteAllocate(size, size_t(align), 0);
}
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewDeleteAllocate(size, size_t(align), kAllocateOptionReturnNullIfOutOfMemory);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewDeleteAllocate(size, size_t(align), kAllocateOptionReturnNullIfOutOfMemory);
}

void operator delete(void* p) noexcept
{
    NewDeleteFree(p);
}
void operator delete[](void* p) noexcept
{
    NewDeleteFree(p);
}
// The size argument is not needed: HeapFree asks the heap for the usable size.
void operator delete(void* p, size_t) noexcept
{
    NewDeleteFree(p);
}
void operator delete[](void* p, size_t) noexcept
{
    NewDeleteFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    NewDeleteFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    NewDeleteFree(p);
}
// Over-aligned blocks come from posix_memalign, whose memory is released by plain free, so the
// alignment can be ignored.
void operator delete(void* p, std::align_val_t) noexcept
{
    NewDeleteFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    NewDeleteFree(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    NewDeleteFree(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    NewDeleteFree(p);
}
// The language calls this form when a constructor throws after the matching nothrow new.
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    NewDeleteFree(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    NewDeleteFree(p);
}
