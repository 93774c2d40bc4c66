/*
 * Pins down the behaviour of DynamicArray and vector_set that callers may rely on: exact
 * capacities, allocation counts per memory label, ownership of external buffers, and element order
 * after edits. Allocation checks compare with a count taken at the start of the test, because the
 * memory manager is shared by the whole process. Inner scopes make destructors run before the
 * final counts are read.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/VectorSet.h"

// Growth happens only when a push finds the array full: the third push takes capacity 2 to 4, the
// ninth takes 8 to 16.
TEST(DynamicArray, PushBackDoublesFromOne)
{
    DynamicArray<int> a;
    EXPECT_EQ(a.capacity(), 0u);
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
    {
        int& slot = a.PushBack(int(i));
        // The returned reference must point into the block in use after growth, not the one it
        // replaced.
        EXPECT_EQ(&slot, &a.back());
        EXPECT_EQ(a.capacity(), expected[i]) << "after " << i + 1 << " pushes";
    }
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], int(i));
}

// Explicit requests are not rounded up: growing from 13 to 20 gives 20, where doubling would give
// 26. Shrinking the size keeps the block until shrink_to_fit or ClearAndFree.
TEST(DynamicArray, ReserveAndResizeGoToTheExactCount)
{
    DynamicArray<int> a;
    a.reserve(13);
    EXPECT_EQ(a.capacity(), 13u);
    a.resize_initialized(20, 7);
    EXPECT_EQ(a.capacity(), 20u);
    EXPECT_EQ(a.size(), 20u);
    EXPECT_EQ(a[19], 7);
    a.resize(5);
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(a.capacity(), 20u);
    a.shrink_to_fit();
    EXPECT_EQ(a.capacity(), 5u);
    a.ClearAndFree();
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.data(), nullptr);
}

TEST(DynamicArray, StorageIsCountedUnderItsLabel)
{
    MemoryManager& mm = MemoryManager::Instance();
    const size_t before = mm.GetAllocationCount(kMemSkinning);
    {
        DynamicArray<float> a(kMemSkinning);
        a.resize_uninitialized(1000);
        // A thousand elements still count as one allocation, since the manager counts blocks, not
        // bytes.
        EXPECT_EQ(mm.GetAllocationCount(kMemSkinning), before + 1);
        EXPECT_EQ(a.get_memory_label(), kMemSkinning);
    }
    EXPECT_EQ(mm.GetAllocationCount(kMemSkinning), before);
    DynamicArray<int> d;
    EXPECT_EQ(d.get_memory_label(), kMemDynamicArray);
}

// The array starts as a view of the caller's buffer, so writes reach it. Once the array outgrows
// that buffer it works on its own copy, and later writes no longer do.
TEST(DynamicArray, ExternalBufferIsUsedInPlaceAndCopiedOnFirstGrowth)
{
    int external[4] = {1, 2, 3, 4};
    const size_t before = MemoryManager::Instance().GetAllocationCount(kMemDynamicArray);
    {
        DynamicArray<int> a;
        a.assign_external(external, 4);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(a.data(), external);
        EXPECT_EQ(a.capacity(), 4u);
        a[0] = 10; // in place
        EXPECT_EQ(external[0], 10);

        a.push_back(5); // first growth: copy into an owned block
        EXPECT_TRUE(a.owns_data());
        EXPECT_NE(a.data(), external);
        ASSERT_EQ(a.size(), 5u);
        EXPECT_EQ(a[0], 10);
        EXPECT_EQ(a[4], 5);
        a[1] = 99;
        EXPECT_EQ(external[1], 2); // the caller's buffer is left alone
        // The switch to owned storage costs exactly one block; the external buffer was never
        // counted.
        EXPECT_EQ(MemoryManager::Instance().GetAllocationCount(kMemDynamicArray), before + 1);
    }
    EXPECT_EQ(MemoryManager::Instance().GetAllocationCount(kMemDynamicArray), before);

    // Destroying or clearing an array over external storage never frees it.
    {
        DynamicArray<int> b(external, 4);
        b.ClearAndFree();
        EXPECT_EQ(b.capacity(), 0u);
    }
    EXPECT_EQ(external[3], 4);

    // Reserve grows an external array into owned storage too.
    DynamicArray<int> c(external, 4);
    c.reserve(2);
    // A reserve within the present capacity of 4 must not trigger the copy; only reserve(8) does.
    EXPECT_FALSE(c.owns_data());
    c.reserve(8);
    EXPECT_TRUE(c.owns_data());
    EXPECT_EQ(c[3], 4);
}

TEST(DynamicArray, AssignInsertEraseKeepOrder)
{
    const int values[] = {1, 2, 3, 4, 5};
    DynamicArray<int> a;
    a.Assign(values, values + 5);
    // Count and value: two zeros go in before index 2.
    a.insert(a.begin() + 2, 2, 0);
    const int afterInsert[] = {1, 2, 0, 0, 3, 4, 5};
    ASSERT_EQ(a.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(a[i], afterInsert[i]);

    // The end is exclusive, so indices 1, 2 and 3 (the values 2, 0, 0) go.
    a.erase(a.begin() + 1, a.begin() + 4);
    const int afterErase[] = {1, 3, 4, 5};
    ASSERT_EQ(a.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(a[i], afterErase[i]);

    // Inserting a range of the array itself.
    a.insert(a.begin(), a.begin() + 2, a.end());
    // The source is the tail 4, 5 of {1, 3, 4, 5}. It must be read as it was before the insertion
    // shifts it or the block is replaced.
    const int selfInsert[] = {4, 5, 1, 3, 4, 5};
    ASSERT_EQ(a.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(a[i], selfInsert[i]);

    DynamicArray<int> b;
    b.assign(a);
    EXPECT_EQ(a, b);

    // A count and a value (even one of the array's own elements), not a range.
    b.assign(3, b[1]);
    // b[1] is 5 at the time of the call. That value has to survive being overwritten by the
    // assignment that uses it.
    EXPECT_EQ(b, (DynamicArray<int>{5, 5, 5}));
    b.assign(size_t(0), 7);
    EXPECT_TRUE(b.empty());
    b = {1, 2, 3};
    DynamicArray<int> reversed;
    reversed.assign(b.rbegin(), b.rend());
    EXPECT_EQ(reversed, (DynamicArray<int>{3, 2, 1}));

    // Single-pass input is read once, not counted first and then lost.
    std::istringstream words("7 8 9");
    // The extra parentheses keep the line from being parsed as a function declaration.
    DynamicArray<int> read((std::istream_iterator<int>(words)), std::istream_iterator<int>());
    EXPECT_EQ(read, (DynamicArray<int>{7, 8, 9}));
    std::istringstream more("5 6");
    read.insert(read.begin() + 1, std::istream_iterator<int>(more), std::istream_iterator<int>());
    EXPECT_EQ(read, (DynamicArray<int>{7, 5, 6, 8, 9}));
}

// a[0] lives in the very block that growth replaces, so the new element must be made before the
// old one is destroyed. Eleven elements force growth at sizes 1, 2, 4 and 8, and the string is
// long enough that a stale read would likely show.
TEST(DynamicArray, PushBackOfOwnElementSurvivesGrowth)
{
    DynamicArray<std::string> a;
    a.push_back("first element, long enough to live on the heap");
    for (int i = 0; i < 10; ++i)
        a.PushBack(a[0]);
    for (const std::string& s : a)
        EXPECT_EQ(s, "first element, long enough to live on the heap");
}

TEST(DynamicArray, NonTrivialElementsAreConstructedAndDestroyed)
{
    DynamicArray<std::string> a;
    a.resize(3, "x");
    a.emplace_back("tail");
    a.insert(a.begin(), std::string("head"));
    DynamicArray<std::string> copy = a;
    DynamicArray<std::string> moved = std::move(a);
    // A moved-from array is expected to be empty, not merely valid.
    EXPECT_TRUE(a.empty());
    ASSERT_EQ(moved.size(), 5u);
    EXPECT_EQ(moved[0], "head");
    EXPECT_EQ(moved[4], "tail");
    EXPECT_EQ(copy, moved);
    moved.erase(moved.begin());
    // After the first erase the array is x, x, x, tail. The last element fills the gap, leaving
    // tail, x, x: order is given up to avoid shifting.
    moved.erase_swap_back(moved.begin());
    EXPECT_EQ(moved[0], "tail");
    EXPECT_EQ(moved.size(), 3u);
}

// The repeated 5 and 1 are refused: second is false, and first points to the value already there.
TEST(VectorSet, InsertKeepsSortedUniqueValues)
{
    vector_set<int> s;
    const int inputs[] = {5, 1, 9, 5, 3, 1};
    const bool inserted[] = {true, true, true, false, true, false};
    for (size_t i = 0; i < 6; ++i)
    {
        auto result = s.insert(inputs[i]);
        EXPECT_EQ(result.second, inserted[i]) << inputs[i];
        EXPECT_EQ(*result.first, inputs[i]);
    }
    const int sorted[] = {1, 3, 5, 9};
    ASSERT_EQ(s.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(s[i], sorted[i]);
    EXPECT_TRUE(s.contains(3));
    // Erasing by value returns how many elements were removed.
    EXPECT_EQ(s.erase(3), 1u);
    EXPECT_FALSE(s.contains(3));
}
