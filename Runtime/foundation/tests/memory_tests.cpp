/*
 * Exercises labelled heap allocation, the per-thread temp stacks, fixed block pools, the
 * allocation registry and the ID pool. MemoryManager's counters are shared by the whole process,
 * so tests read a counter first and check the difference instead of an absolute value. Requests
 * under kMemTempAlloc come from the calling thread's StackAllocator and move to the heap when they
 * do not fit. Tests that depend on that stack therefore run in a thread of their own, and many
 * size the stack first and end by checking that no bytes remain in use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"

namespace
{
// Valid for powers of two only: for 64 the mask is 63, which selects the low six address bits. A
// value such as 24 would give a meaningless mask.
bool IsAligned(const void* p, size_t align)
{
    return (reinterpret_cast<uintptr_t>(p) & (align - 1)) == 0;
}
} // namespace

TEST(MemoryLabels, AllocationsAreCountedUnderTheirLabelAndFreed)
{
    MemoryManager& mm = MemoryManager::Instance();
    const size_t bytesBefore = mm.GetAllocatedMemory(kMemTerrain);
    const size_t countBefore = mm.GetAllocationCount(kMemTerrain);

    void* p = MallocWithLabel(1000, 16, kMemTerrain, 0, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    // The byte counter may rise by more than the 1000 requested, so only a lower bound is checked,
    // while the allocation count must rise by exactly one.
    EXPECT_GE(mm.GetAllocatedMemory(kMemTerrain), bytesBefore + 1000);
    EXPECT_EQ(mm.GetAllocationCount(kMemTerrain), countBefore + 1);

    FreeWithLabel(p, kMemTerrain);
    EXPECT_EQ(mm.GetAllocatedMemory(kMemTerrain), bytesBefore);
    EXPECT_EQ(mm.GetAllocationCount(kMemTerrain), countBefore);
    FreeWithLabel(nullptr, kMemTerrain); // ignored
}

TEST(MemoryLabels, AlignmentIsRaisedToSixteenAndLargerOnesAreHonoured)
{
    const size_t aligns[] = {0, 1, 4, 8, 16, 24, 32, 64, 4096};
    for (size_t align : aligns)
    {
        void* p = MallocWithLabel(24, align, kMemDefault);
        // Anything up to 16 is served at 16, and 24, not a power of two, is expected to round up
        // to 32.
        const size_t expected = align <= 16 ? 16 : (align == 24 ? 32 : align);
        EXPECT_TRUE(IsAligned(p, expected)) << "alignment " << align;
        // Growing from 24 to 5000 bytes may move the block, and the new address has to meet the
        // same alignment.
        p = ReallocWithLabel(p, 5000, align, kMemDefault);
        EXPECT_TRUE(IsAligned(p, expected)) << "alignment " << align << " after realloc";
        FreeWithLabel(p, kMemDefault);
    }
}

TEST(MemoryLabels, ReallocKeepsTheSmallerSizeOfContents)
{
    // With a null pointer the call acts as a plain allocation.
    unsigned char* p = static_cast<unsigned char*>(ReallocWithLabel(nullptr, 64, 16, kMemFile));
    for (int i = 0; i < 64; ++i)
        p[i] = static_cast<unsigned char>(i);
    // All 64 old bytes must survive the growth, even though the alignment changes as well. The
    // later shrink to 8 bytes keeps only the first 8.
    p = static_cast<unsigned char*>(ReallocWithLabel(p, 100000, 64, kMemFile));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p[i], i);
    p = static_cast<unsigned char*>(ReallocWithLabel(p, 8, 16, kMemFile));
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(p[i], i);
    FreeWithLabel(p, kMemFile);
}

TEST(MemoryLabels, OutOfMemoryWithQuietOptionGivesNull)
{
#ifdef KAVRA_SANITIZED
    GTEST_SKIP() << "the sanitizer allocator aborts on impossible sizes";
#else
    // A quarter of the address range cannot be supplied, so the request fails whatever memory the
    // machine has.
    EXPECT_EQ(MallocWithLabel(SIZE_MAX / 4, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
    void* p = MallocWithLabel(16, 16, kMemDefault);
    // The result is not assigned to p: a failed realloc returns null and leaves the old block
    // alive, so overwriting p would lose the only pointer to it.
    EXPECT_EQ(ReallocWithLabel(p, SIZE_MAX / 4, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory), nullptr);
    FreeWithLabel(p, kMemDefault); // still owned after the failed realloc
#endif
}

TEST(MemoryLabelsDeathTest, OutOfMemoryWithoutOptionIsFatal)
{
#ifdef KAVRA_SANITIZED
    GTEST_SKIP() << "the sanitizer allocator aborts on impossible sizes";
#else
    // This style starts the test program afresh for the child instead of carrying on from a bare
    // fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child has to die and its error output has to match this text, so a quiet null return
    // would fail the test.
    EXPECT_DEATH(MallocWithLabel(SIZE_MAX / 4, 16, kMemTexture, 0, "tex.cpp", 7),
                 "Could not allocate memory: System out of memory!");
#endif
}

TEST(MemoryLabels, GlobalNewAndDeleteUseNewDelete)
{
    MemoryManager& mm = MemoryManager::Instance();
    // Another thread may allocate meanwhile; count our own difference in a tight window.
    const size_t before = mm.GetAllocationCount(kMemNewDelete);
    int* volatile block = new int[1000]; // volatile: the pair must not be elided
    const size_t during = mm.GetAllocationCount(kMemNewDelete);
    delete[] block;
    // A lower bound, because allocations on other threads may raise the same counter.
    EXPECT_GE(during, before + 1);

    struct alignas(64) Wide
    {
        char bytes[64];
    };
    // An alignment of 64 exceeds what plain operator new promises, so the language selects the
    // overload taking an alignment, and the delete below selects its counterpart.
    Wide* w = new Wide();
    EXPECT_TRUE(IsAligned(w, 64));
    delete w;

    // Zero-byte requests still give distinct pointers.
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    EXPECT_NE(a, b);
    ::operator delete(a);
    ::operator delete(b);
}

TEST(MemoryLabels, DeleteAcceptsBlocksFromPlainMalloc)
{
    // Blocks carry no header of ours, so memory from C code can be released
    // through operator delete without corrupting the heap.
    void* (*volatile allocate)(size_t) = malloc; // hidden from the mismatch warning on purpose
    void* p = allocate(32);
    ::operator delete(p);
    // There is no value to compare: getting here without the heap aborting is the result.
    SUCCEED();
}

TEST(MemoryLabels, NewWithLabelMacros)
{
    // The counter lives outside the object, so it can still be read after destruction.
    struct Tracked
    {
        explicit Tracked(int* counter) : m_Counter(counter) { ++*m_Counter; }
        ~Tracked() { --*m_Counter; }
        int* m_Counter;
    };
    int live = 0;
    const size_t before = MemoryManager::Instance().GetAllocationCount(kMemBaseObject);
    // The macro names type and label; the second pair of parentheses holds the constructor
    // arguments.
    Tracked* t = KAVRA_NEW(Tracked, kMemBaseObject)(&live);
    EXPECT_EQ(live, 1);
    EXPECT_TRUE(IsAligned(t, 16));
    EXPECT_EQ(MemoryManager::Instance().GetAllocationCount(kMemBaseObject), before + 1);
    // Two things are checked after this: live shows that the destructor ran, and the count that
    // the block went back under its own label.
    KAVRA_DELETE(t, kMemBaseObject);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(MemoryManager::Instance().GetAllocationCount(kMemBaseObject), before);
}

namespace
{
// Its data and virtual table pointer come before the second base in OwnedDerived. The virtual
// destructors let a delete through either base run the derived one.
struct OwnedFirstBase
{
    virtual ~OwnedFirstBase() = default;
    UInt64 first = 1;
};
struct OwnedSecondBase
{
    virtual ~OwnedSecondBase() = default;
    UInt64 second = 2;
};
// With 8-byte pointers the second base usually starts 16 bytes into the object, so a pointer to it
// is not the address the heap handed out.
struct OwnedDerived : OwnedFirstBase, OwnedSecondBase
{
    explicit OwnedDerived(int* counter) : m_Counter(counter) { ++*m_Counter; }
    ~OwnedDerived() override { --*m_Counter; }
    int* m_Counter;
};
} // namespace

TEST(MemoryLabels, LabelledPtrFreesTheWholeObjectUnderItsLabel)
{
    // Held through the second base, whose address is inside the block: the
    // free must still get the block's start and the label's count drop back.
    int live = 0;
    const size_t before = MemoryManager::Instance().GetAllocationCount(kMemBaseObject);
    {
        LabelledPtr<OwnedDerived, kMemBaseObject> made = MakeLabelled<OwnedDerived, kMemBaseObject>(&live);
        ASSERT_TRUE(made);
        EXPECT_EQ(live, 1);
        EXPECT_EQ(MemoryManager::Instance().GetAllocationCount(kMemBaseObject), before + 1);
        // Ownership passes to the base-typed pointer. If made kept it too, the object would be
        // destroyed twice and live would not end at 0.
        LabelledPtr<OwnedSecondBase, kMemBaseObject> base = std::move(made);
        // The downcast shifts the address back to the block's start. Comparing as void* is
        // essential, since comparing the typed pointers would convert the derived one to the base
        // again and find them equal.
        EXPECT_NE(static_cast<void*>(base.get()), static_cast<void*>(static_cast<OwnedDerived*>(base.get())));
        EXPECT_EQ(base->second, 2u);
    }
    EXPECT_EQ(live, 0);
    EXPECT_EQ(MemoryManager::Instance().GetAllocationCount(kMemBaseObject), before);

    // The same offset case through the macros, where no smart pointer remembers the original
    // address.
    OwnedSecondBase* raw = KAVRA_NEW(OwnedDerived, kMemBaseObject)(&live);
    KAVRA_DELETE(raw, kMemBaseObject);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(MemoryManager::Instance().GetAllocationCount(kMemBaseObject), before);
}

TEST(MemoryLabels, LabelNames)
{
    EXPECT_STREQ(GetMemoryLabelName(kMemNewDelete), "NewDelete");
    EXPECT_STREQ(GetMemoryLabelName(kMemTempAlloc), "TempAlloc");
    EXPECT_STREQ(GetMemoryLabelName(kMemDynamicArray), "DynamicArray");
    // A value outside the known labels yields a fixed name, so logging a bad label still works.
    EXPECT_STREQ(GetMemoryLabelName(MemoryLabel(500)), "Invalid");
}

// ---- stack allocators and temp memory ----

TEST(StackAllocator, LifoFreesReturnTheSpace)
{
    StackAllocator stack(4096, "test");
    void* a = stack.Allocate(100);
    // Aligning to 64 can leave a gap after a. The zero at the end of the test shows that the gap
    // is given back together with the block.
    void* b = stack.Allocate(200, 64);
    EXPECT_TRUE(stack.Contains(a));
    EXPECT_TRUE(stack.Contains(b));
    EXPECT_TRUE(IsAligned(b, 64));
    memset(a, 1, 100);
    memset(b, 2, 200);
    stack.Deallocate(b);
    stack.Deallocate(a);
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
    EXPECT_EQ(stack.GetLiveAllocationCount(), 0u);
}

TEST(StackAllocator, OutOfOrderFreesAreReclaimedWhenTheTopGoes)
{
    LogCapture capture;
    StackAllocator stack(4096, "test");
    void* a = stack.Allocate(64);
    void* b = stack.Allocate(64);
    void* c = stack.Allocate(64);
    stack.Deallocate(a); // below the top: marked
    stack.Deallocate(b); // also below
    // A marked block still counts as live, because its space cannot be reused while something lies
    // above it.
    EXPECT_EQ(stack.GetLiveAllocationCount(), 3u);
    stack.Deallocate(c); // top: pops c, then the marked b and a
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
    EXPECT_EQ(stack.GetLiveAllocationCount(), 0u);
}

TEST(StackAllocator, OversizeRequestsGoToTheOverflowHeap)
{
    // The third argument is the label that overflow blocks are counted under. Of the two requests,
    // 100 bytes fit into 256 and 1000 would not fit even into an empty stack.
    StackAllocator stack(256, "ALLOC_TEMP_STRINGS", kMemSTL);
    const size_t before = MemoryManager::Instance().GetAllocationCount(kMemSTL);
    void* inside = stack.Allocate(100);
    void* big = stack.Allocate(1000);
    EXPECT_TRUE(stack.Contains(inside));
    EXPECT_FALSE(stack.Contains(big));
    EXPECT_EQ(stack.GetOverflowAllocationCount(), 1u);
    EXPECT_EQ(MemoryManager::Instance().GetAllocationCount(kMemSTL), before + 1);
    memset(big, 0xAB, 1000);
    // Deallocate has to tell that this pointer lies outside the stack and return it to the heap.
    stack.Deallocate(big);
    stack.Deallocate(inside);
    EXPECT_EQ(MemoryManager::Instance().GetAllocationCount(kMemSTL), before);
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
}

TEST(StackAllocator, ReallocateGrowsTheTopInPlaceAndCopiesOthers)
{
    StackAllocator stack(4096, "test");
    char* a = static_cast<char*>(stack.Allocate(16));
    strcpy(a, "hello");
    // Nothing lies above a, so it grows from 16 to 512 bytes without moving.
    char* grown = static_cast<char*>(stack.Reallocate(a, 512));
    EXPECT_EQ(grown, a);
    char* b = static_cast<char*>(stack.Allocate(16));
    strcpy(b, "world");
    // Now b sits above a, so the text is copied to a new block. The old one needs no separate
    // Deallocate: the zero used bytes at the end show that Reallocate released it.
    char* moved = static_cast<char*>(stack.Reallocate(a, 1024)); // not the top
    EXPECT_STREQ(moved, "hello");
    EXPECT_STREQ(b, "world");
    stack.Deallocate(moved);
    stack.Deallocate(b);
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
}

TEST(TempAlloc, ServedFromTheThreadStackAndOverflowToTheDefaultHeap)
{
    std::thread worker([] {
        // Sizing comes before the first temp allocation, as a stack with live blocks refuses to
        // change size.
        SetThreadTempAllocatorSize(8 * 1024);
        StackAllocator* stack = GetThreadTempAllocator();
        // Inside the lambda ASSERT_NE returns from the lambda only, and the join below still runs.
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->GetBlockSize(), 8u * 1024);

        void* small = MallocWithLabel(1024, 16, kMemTempAlloc);
        EXPECT_TRUE(stack->Contains(small));

        const size_t defaultCount = MemoryManager::Instance().GetAllocationCount(kMemDefault);
        // Eight times the whole stack, so it goes to the default heap. It is still freed under
        // kMemTempAlloc, the label it was requested with.
        void* big = MallocWithLabel(64 * 1024, 16, kMemTempAlloc);
        EXPECT_FALSE(stack->Contains(big));
        EXPECT_GE(MemoryManager::Instance().GetAllocationCount(kMemDefault), defaultCount + 1);
        memset(big, 0, 64 * 1024);

        FreeWithLabel(big, kMemTempAlloc);
        FreeWithLabel(small, kMemTempAlloc);
        EXPECT_EQ(stack->GetUsedBytes(), 0u);

        {
            // Takes 400 bytes from the thread's stack and gives them back at the closing brace, so
            // such objects nest naturally.
            TempAlloc<float> values(100);
            EXPECT_TRUE(stack->Contains(values.data()));
            values[99] = 1.0f;
        }
        EXPECT_EQ(stack->GetUsedBytes(), 0u);
    });
    worker.join();
}

TEST(TempAlloc, ReallocMovesBetweenStackAndHeap)
{
    std::thread worker([] {
        SetThreadTempAllocatorSize(4096);
        StackAllocator* stack = GetThreadTempAllocator();
        char* p = static_cast<char*>(MallocWithLabel(32, 16, kMemTempAlloc));
        strcpy(p, "temp text");
        // The block cannot grow inside 4096 bytes, so its text is carried over to the heap. Once
        // that heap block is freed the stack is empty, which shows that the old stack block was
        // released by the move.
        p = static_cast<char*>(ReallocWithLabel(p, 100000, 16, kMemTempAlloc));
        EXPECT_FALSE(stack->Contains(p));
        EXPECT_STREQ(p, "temp text");
        FreeWithLabel(p, kMemTempAlloc);
        EXPECT_EQ(stack->GetUsedBytes(), 0u);
    });
    worker.join();
}

TEST(TempAlloc, FreeFromAnotherThreadIsReportedAndReclaimedByTheOwner)
{
    std::thread owner([] {
        SetThreadTempAllocatorSize(4096);
        StackAllocator* stack = GetThreadTempAllocator();
        void* p = MallocWithLabel(128, 16, kMemTempAlloc);
        ASSERT_TRUE(stack->Contains(p));
        const size_t used = stack->GetUsedBytes();
        EXPECT_GT(used, 0u);

        LogCapture capture;
        std::thread other([p] { FreeWithLabel(p, kMemTempAlloc); });
        // Joining puts the foreign free before the checks below, so they do not race with it.
        other.join();
        EXPECT_EQ(capture.CountContaining("was freed on this thread"), 1u);
        // The other thread must not move the owner's top.
        EXPECT_EQ(stack->GetUsedBytes(), used);

        void* q = MallocWithLabel(16, 16, kMemTempAlloc); // reclaims first
        // Equal addresses prove the order: the marked 128-byte block was popped before the 16-byte
        // request was placed.
        EXPECT_EQ(q, p);
        FreeWithLabel(q, kMemTempAlloc);
        EXPECT_EQ(stack->GetUsedBytes(), 0u);
    });
    owner.join();
}

TEST(TempAlloc, DoubleFreeIsReportedNotCorrupting)
{
    std::thread worker([] {
        SetThreadTempAllocatorSize(4096);
        StackAllocator* stack = GetThreadTempAllocator();
        void* a = MallocWithLabel(64, 16, kMemTempAlloc);
        void* b = MallocWithLabel(64, 16, kMemTempAlloc);
        LogCapture capture;
        // With b above it, a is only marked and its record stays in the stack, which is how the
        // second free can be recognised. Freeing b then pops both.
        FreeWithLabel(a, kMemTempAlloc); // out of order
        FreeWithLabel(a, kMemTempAlloc); // again
        EXPECT_EQ(capture.CountContaining("freed twice"), 1u);
        FreeWithLabel(b, kMemTempAlloc);
        EXPECT_EQ(stack->GetUsedBytes(), 0u);
    });
    worker.join();
}

TEST(TempAlloc, ResizingWhileBlocksLiveIsRefused)
{
    std::thread worker([] {
        SetThreadTempAllocatorSize(4096);
        void* p = MallocWithLabel(64, 16, kMemTempAlloc);
        LogCapture capture;
        // The live block p points into the current memory, which a new size would have to replace.
        // The call logs one message and keeps 4096; once p is freed the same call succeeds.
        SetThreadTempAllocatorSize(8192);
        EXPECT_EQ(capture.Count(), 1u);
        EXPECT_EQ(GetThreadTempAllocator()->GetBlockSize(), 4096u);
        FreeWithLabel(p, kMemTempAlloc);
        SetThreadTempAllocatorSize(8192);
        EXPECT_EQ(GetThreadTempAllocator()->GetBlockSize(), 8192u);
    });
    worker.join();
}

// ---- pools, registry, IDs ----

TEST(FixedBlockPool, ReusesBlocksAndAddsBubblesWhenEmpty)
{
    FixedBlockPool pool("mempoolalloc", 24, 256, kMemPoolAlloc);
    std::vector<void*> blocks;
    // Aligned to 16, neighbouring 24-byte blocks lie at least 32 bytes apart. Forty of them
    // outgrow the first bubble.
    for (int i = 0; i < 40; ++i)
    {
        void* p = pool.Allocate(24);
        EXPECT_TRUE(IsAligned(p, 16));
        memset(p, i, 24);
        blocks.push_back(p);
    }
    EXPECT_GT(pool.GetBubbleCount(), 1u);
    EXPECT_EQ(pool.GetAllocatedBlockCount(), 40u);
    const size_t bubbles = pool.GetBubbleCount();
    void* last = blocks.back();
    pool.Deallocate(last);
    // Since the same address is handed out again, the blocks vector still names each live block
    // once and the loop below frees none twice.
    EXPECT_EQ(pool.Allocate(), last); // the freed block comes back first
    for (void* p : blocks)
        pool.Deallocate(p);
    EXPECT_EQ(pool.GetAllocatedBlockCount(), 0u);
    // Emptied bubbles are kept for later requests.
    EXPECT_EQ(pool.GetBubbleCount(), bubbles);
}

TEST(FixedBlockPool, OversizedRequestLogsThenServesAHeapBlock)
{
    FixedBlockPool pool("pool", 16, 1024, kMemPoolAlloc);
    LogCapture capture;
    char* big = static_cast<char*>(pool.Allocate(100));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(capture.CountContaining("requested larger amount than block size! requested: 100, blocksize: 16"), 1u);
    memset(big, 0x5A, 100); // the whole request is usable
    pool.Deallocate(big);   // goes back to the heap, not into the free list
    EXPECT_EQ(pool.GetAllocatedBlockCount(), 0u);
    void* normal = pool.Allocate(16);
    // Had big entered the free list, it would be the next block returned, and a later user would
    // hold memory the pool does not own.
    EXPECT_NE(normal, big);
    pool.Deallocate(normal);
}

TEST(FixedBlockPool, RegistryTracksLivePools)
{
    const size_t before = GetRegisteredFixedBlockPoolCount();
    {
        FixedBlockPool pool("registered", 8, 128, kMemPoolAlloc);
        RegisterFixedBlockPool(&pool);
        // Registering the same pool again must not count it twice. Nothing here unregisters it, so
        // the drop after the brace comes from the pool's destructor.
        RegisterFixedBlockPool(&pool);
        EXPECT_EQ(GetRegisteredFixedBlockPoolCount(), before + 1);
    }
    EXPECT_EQ(GetRegisteredFixedBlockPoolCount(), before);
}

TEST(RegisterAllocation, KeepsARunningTotalAndReportsDuplicates)
{
    const size_t before = GetRegisteredAllocationTotal();
    // Only a lookup key; the address is never dereferenced.
    const void* key = reinterpret_cast<const void*>(uintptr_t(0xC0000000u + 7));
    RegisterAllocation(key, 4096, nullptr, "gl.cpp", 10);
    EXPECT_EQ(GetRegisteredAllocationTotal(), before + 4096);
    {
        LogCapture capture;
        // The second registration is reported and dropped: the size stays 4096 and the 10 bytes
        // never enter the total.
        RegisterAllocation(key, 10, nullptr, "other.cpp", 20);
        ASSERT_EQ(capture.Count(), 1u);
        const std::string message = capture.Entries()[0].message;
        EXPECT_NE(message.find("already registered @ gl.cpp:l10 size 4096; now calling from other.cpp:l20 size 10?"),
                  std::string::npos);
    }
    EXPECT_EQ(GetRegisteredAllocationSize(key), 4096u);
    UnregisterAllocation(key);
    UnregisterAllocation(key); // unknown now: nothing
    // A null key is ignored, or the total would end 100 above where it began.
    RegisterAllocation(nullptr, 100, nullptr, "", 0);
    EXPECT_EQ(GetRegisteredAllocationTotal(), before);
}

TEST(IDPool, StartsAtOneAndReusesTheLastFreed)
{
    IDPool pool;
    EXPECT_EQ(pool.Allocate(), 1u);
    EXPECT_EQ(pool.Allocate(), 2u);
    EXPECT_EQ(pool.Allocate(), 3u);
    // Freed IDs come back last in, first out: freeing 1 and then 3 gives 3, then 1, and only then
    // does the counter go on to 4.
    pool.Free(1);
    pool.Free(3);
    EXPECT_EQ(pool.Allocate(), 3u);
    EXPECT_EQ(pool.Allocate(), 1u);
    EXPECT_EQ(pool.Allocate(), 4u);
    pool.Free(0);   // never handed out: ignored
    pool.Free(100); // never handed out: ignored
    // If the invalid IDs had been queued, this would return 100 or 0 instead of 5.
    EXPECT_EQ(pool.Allocate(), 5u);
}

TEST(TempAlloc, LateFreeAfterTheThreadEndedIsIgnored)
{
    // A temp block that outlives its thread: the stack is kept as an orphan,
    // so the late free neither crashes nor touches the heap.
    LogCapture capture;
    void* leaked = nullptr;
    std::thread worker([&] {
        SetThreadTempAllocatorSize(4096);
        leaked = MallocWithLabel(64, 16, kMemTempAlloc);
    });
    worker.join();
    EXPECT_EQ(capture.CountContaining("destroyed with 1 live allocations"), 1u);
    FreeWithLabel(leaked, kMemTempAlloc);
    // A fresh round trip shows that this thread's own temp memory still works after the late free.
    void* copy = ReallocWithLabel(nullptr, 8, 16, kMemTempAlloc);
    FreeWithLabel(copy, kMemTempAlloc);
}

TEST(MemoryManager, TotalsCoverHeapAndTempStacks)
{
    MemoryManager& mm = MemoryManager::Instance();
    EXPECT_GT(mm.GetTotalAllocatedMemory(), 0u);
    EXPECT_GE(mm.GetTotalReservedMemory(), mm.GetTotalAllocatedMemory());
    std::thread worker([&] {
        SetThreadTempAllocatorSize(64 * 1024);
        // Taken after the stack has been sized, so that creating it does not disturb the
        // difference measured below.
        const size_t unusedBefore = mm.GetTotalUnusedReservedMemory();
        void* p = MallocWithLabel(32 * 1024, 16, kMemTempAlloc);
        const size_t unusedDuring = mm.GetTotalUnusedReservedMemory();
        // The drop may exceed 32 KB because of bookkeeping, hence the inequality.
        EXPECT_LE(unusedDuring + 32 * 1024, unusedBefore);
        FreeWithLabel(p, kMemTempAlloc);
        EXPECT_GE(mm.GetTotalUnusedReservedMemory(), unusedDuring + 32 * 1024);
    });
    worker.join();
    mm.FrameMaintenance(false);
}

TEST(TempAlloc, CrossThreadFreeReportMayUseTempMemory)
{
    // The report runs outside the stack registry lock, so a listener that
    // needs temp memory (and a new stack on its thread) does not deadlock.
    auto listener = [](const LogEntry&, void*) {
        TempAlloc<char> scratch(256);
        scratch[0] = 1;
    };
    LogCapture capture;
    AddLogListener(listener, nullptr);
    std::thread owner([] {
        void* p = MallocWithLabel(64, 16, kMemTempAlloc);
        std::thread([p] { FreeWithLabel(p, kMemTempAlloc); }).join();
        // The owner's next allocation first pops the block marked by the other thread, so after
        // this pair the stack is empty.
        FreeWithLabel(MallocWithLabel(16, 16, kMemTempAlloc), kMemTempAlloc);
        EXPECT_EQ(GetThreadTempAllocator()->GetUsedBytes(), 0u);
    });
    owner.join();
    // Removed here so that later tests do not run the listener.
    RemoveLogListener(listener, nullptr);
    EXPECT_EQ(capture.CountContaining("was freed on this thread"), 1u);
}
