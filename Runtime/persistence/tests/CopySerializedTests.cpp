/*
 * Checks copying one live object onto another through its serialized bytes, and walking the
 * references that lead out of an object. The fixture registers the classes, makes objects by class
 * ID and destroys them after each test, while BytesOf and SameBytes compare two objects by what
 * they serialize to. The last test joins both halves: it collects a graph, copies each node onto a
 * fresh one, then runs TableRemap over the copies so that they point at each other. The test that
 * loads from files needs its own ManagerTestScope, because it replaces the persistent manager.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/persistence/CopySerialized.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/tests/ManagerTestObjects.h"
#include "Runtime/persistence/tests/TestFiles.h"
#include "Runtime/persistence/tests/TestObjects.h"

namespace
{

class CopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration has to come before the first Make, since NewTestObject creates the object
        // through its class ID.
        RegisterManagerTestClasses();
        RegisterTestObjectClasses();
    }
    void TearDown() override
    {
        // Runs even when an ASSERT leaves the test early, so objects from Make must not be
        // destroyed by the test itself.
        for (Object* o : m_Made)
            DestroySingleObject(o);
    }
    template<class T>
    T* Make()
    {
        T* object = NewTestObject<T>();
        m_Made.push_back(object);
        return object;
    }
    std::vector<Object*> m_Made;
};

DynamicArray<UInt8> BytesOf(Object& o)
{
    DynamicArray<UInt8> bytes(kMemTempAlloc);
    // A failed write is recorded but does not stop the test; the caller then compares whatever
    // bytes were produced.
    EXPECT_TRUE(WriteObjectToArray(o, bytes, kIsCloningObject));
    return bytes;
}

bool SameBytes(const DynamicArray<UInt8>& a, const DynamicArray<UInt8>& b)
{
    // The size test comes first because this form of std::equal takes no end for b and would read
    // past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

class TableRemap : public GenerateIDFunctor
{
public:
    explicit TableRemap(const std::map<SInt32, SInt32>& table) : m_Table(table) {}
    SInt32 GenerateInstanceID(SInt32 id, UInt32) override
    {
        auto it = m_Table.find(id);
        // An ID outside the table comes back unchanged, so a reference that leaves the copied
        // graph still points at the same object.
        return it == m_Table.end() ? id : it->second;
    }

private:
    // Held by reference: the map must outlive the functor, and entries added later are seen too.
    const std::map<SInt32, SInt32>& m_Table;
};

} // namespace

TEST_F(CopyTest, CopyGivesTheSameFieldsAndKeepsTheOwnerLink)
{
    TestAllKinds* source = Make<TestAllKinds>();
    TestAllKinds* destination = Make<TestAllKinds>();
    source->FillSample(7);
    source->m_Ref = PPtr<Object>(destination);
    EXPECT_TRUE(CopySerialized(*source, *destination));
    EXPECT_TRUE(destination->SameFields(*source));
    // The source refers to the destination, so after the copy the destination refers to itself.
    // Instance IDs are carried over as they are, with no remapping.
    EXPECT_EQ(destination->m_Ref.GetInstanceID(), destination->GetInstanceID());
    EXPECT_TRUE(SameBytes(BytesOf(*source), BytesOf(*destination)));

    // The in-memory flag leaves the owner reference of the copy alone.
    TestBehaviour* owned = Make<TestBehaviour>();
    TestBehaviour* other = Make<TestBehaviour>();
    owned->m_GameObject = PPtr<Object>(source);
    owned->m_Enabled = 0;
    other->m_GameObject = PPtr<Object>(destination);
    EXPECT_TRUE(CopySerialized(*owned, *other));
    // Shows that the copy did happen, so the unchanged owner below is not just the result of
    // nothing being written.
    EXPECT_EQ(other->m_Enabled, 0);
    EXPECT_EQ(other->m_GameObject.GetInstanceID(), destination->GetInstanceID());

    TestNode* node = Make<TestNode>();
    TestNode* nodeCopy = Make<TestNode>();
    node->m_Label = "copied";
    EXPECT_TRUE(CopySerialized(*node, *nodeCopy));
    EXPECT_EQ(nodeCopy->m_Label, "copied");
    // TestNode::FinishLoad appends each mode it is given, so this demands exactly one call on the
    // destination, with mode 4.
    EXPECT_EQ(nodeCopy->finishModes, std::vector<int>{4});
}

TEST_F(CopyTest, MismatchedClassesAndLayoutsAreRefused)
{
    LogCapture log;
    TestNode* node = Make<TestNode>();
    TestAllKinds* kinds = Make<TestAllKinds>();
    kinds->FillSample(3);
    // Taken before the refused copy, to prove that the refusal leaves the destination's serialized
    // state untouched.
    const DynamicArray<UInt8> before = BytesOf(*kinds);
    EXPECT_FALSE(CopySerialized(*node, *kinds));
    EXPECT_TRUE(SameBytes(before, BytesOf(*kinds)));

    TestLayout* withB = Make<TestLayout>();
    TestLayout* withoutB = Make<TestLayout>();
    // Both objects have the same class, but TestLayout streams m_B only when m_HasB is set. One
    // layout is therefore m_A and m_B, the other m_A alone.
    withB->m_HasB = true;
    withB->m_A = 5;
    EXPECT_FALSE(CopySerialized(*withB, *withoutB));
    EXPECT_EQ(withoutB->m_A, 0);
    // One message from the class mismatch above and one from the layout mismatch.
    EXPECT_EQ(log.CountContaining("Source and Destination Types do not match"), 2u);

    // m_HasB is not serialized, so a copy cannot bring it along; it has to be set by hand before
    // the layouts agree.
    withoutB->m_HasB = true;
    EXPECT_TRUE(CopySerialized(*withB, *withoutB));
    EXPECT_EQ(withoutB->m_A, 5);
}

TEST_F(CopyTest, ReadingPastTheArrayIsReported)
{
    LogCapture log;
    TestAllKinds* kinds = Make<TestAllKinds>();
    kinds->FillSample(4);
    DynamicArray<UInt8> bytes = BytesOf(*kinds);
    // Half of the object's own bytes, so the read must run off the end part-way through the
    // fields.
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(ReadObjectFromArray(*kinds, bytes, kIsCloningObject));
    EXPECT_TRUE(log.Contains("Error while reading serialized data."));
}

TEST_F(CopyTest, CollectionFollowsOnlyStrongReferencesOnce)
{
    TestNode* a = Make<TestNode>();
    TestNode* b = Make<TestNode>();
    TestNode* c = Make<TestNode>();
    TestNode* d = Make<TestNode>();
    a->m_Strong = PPtr<Object>(b);
    a->m_Weak = PPtr<Object>(d);
    b->m_Strong = PPtr<Object>(c);
    c->m_Strong = PPtr<Object>(a); // a cycle
    std::set<SInt32> found;
    CollectReferencedObjects(*a, found);
    // The starting object is part of the result, the cycle back to it ends the walk, and d is
    // absent because only a weak reference leads to it.
    EXPECT_EQ(found, (std::set<SInt32>{a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()}));

    d->m_Strong = PPtr<Object>(d); // itself
    d->m_Weak = PPtr<Object>(a);
    found.clear();
    CollectReferencedObjects(*d, found);
    EXPECT_EQ(found, std::set<SInt32>{d->GetInstanceID()});

    // A dangling reference is skipped.
    TestNode* e = Make<TestNode>();
    e->m_Strong = PPtr<Object>(-999998);
    found.clear();
    CollectReferencedObjects(*e, found);
    // The ID that resolves to no object is left out of the result as well, not just left
    // unvisited.
    EXPECT_EQ(found, std::set<SInt32>{e->GetInstanceID()});
}

TEST_F(CopyTest, CollectionWalksAHundredThousandLongChain)
{
    // A walk that recursed once per reference would nest 100000 calls here and could exhaust the
    // stack.
    const int kLength = 100000;
    std::vector<TestNode*> chain;
    chain.reserve(kLength);
    for (int i = 0; i < kLength; ++i)
        chain.push_back(Make<TestNode>());
    // Stops one short, so the last node keeps its default reference and ends the chain.
    for (int i = 0; i + 1 < kLength; ++i)
        chain[static_cast<size_t>(i)]->m_Strong = PPtr<Object>(chain[static_cast<size_t>(i) + 1]);
    std::set<SInt32> found;
    CollectReferencedObjects(*chain.front(), found);
    EXPECT_EQ(found.size(), static_cast<size_t>(kLength));
    EXPECT_EQ(found.count(chain.back()->GetInstanceID()), 1u);
}

TEST_F(CopyTest, CollectionLoadsReferencedObjectsFromFiles)
{
    ManagerTestScope scope;
    TempFolder folder;
    WriterReferenceTable table;
    // Made without the fixture's Make because they are destroyed below; TearDown would otherwise
    // destroy them a second time.
    TestNode* a = NewTestObject<TestNode>();
    TestNode* b = NewTestObject<TestNode>();
    a->m_Strong = PPtr<Object>(b);
    // The names and local IDs must match those given to WriteNodeFile, since the reference from a
    // to b is written as the location found in this table.
    table.Assign(a->GetInstanceID(), "pair", 1);
    table.Assign(b->GetInstanceID(), "pair", 2);
    GetPersistentManager().SetPathRemap("pair", WriteNodeFile(folder.Path(), "pair", {{1, a}, {2, b}}, table));
    // With the originals gone, whatever is found later must have come from the file.
    DestroySingleObject(a);
    DestroySingleObject(b);

    Object* loaded = LoadPersistentObject(GetPersistentManager().GetInstanceIDFromPathAndFileID("pair", 1));
    ASSERT_NE(loaded, nullptr);
    const int bID = GetPersistentManager().GetInstanceIDFromPathAndFileID("pair", 2);
    // Loading the first node does not load the second, so the lookup after the collection proves
    // that the collection itself loaded it.
    EXPECT_EQ(FindObjectByInstanceID(bID), nullptr);
    std::set<SInt32> found;
    CollectReferencedObjects(*loaded, found);
    EXPECT_EQ(found, (std::set<SInt32>{loaded->GetInstanceID(), bID}));
    EXPECT_NE(FindObjectByInstanceID(bID), nullptr);
}

TEST_F(CopyTest, CopiedGraphIsEqualWithRemappedReferences)
{
    TestNode* a = Make<TestNode>();
    TestNode* b = Make<TestNode>();
    TestNode* outside = Make<TestNode>();
    a->m_Value = 1;
    b->m_Value = 2;
    a->m_Strong = PPtr<Object>(b);
    b->m_Strong = PPtr<Object>(a);
    b->m_Weak = PPtr<Object>(outside);

    std::set<SInt32> graph;
    CollectReferencedObjects(*a, graph);
    std::map<SInt32, SInt32> table;
    // One fresh node for each collected ID. The node called outside is reached only by a weak
    // reference, so it gets no entry and no copy.
    for (SInt32 id : graph)
        table[id] = Make<TestNode>()->GetInstanceID();
    TableRemap remap(table);
    for (const auto& [from, to] : table)
    {
        Object* copy = FindObjectByInstanceID(to);
        // The copy must precede the remapping: it first gives the new node the original IDs. For
        // a's copy, m_Strong holds b's ID until the remapper replaces it with the ID of b's copy.
        ASSERT_TRUE(CopySerialized(*FindObjectByInstanceID(from), *copy));
        ReferenceRemapper remapper(kIsCloningObject, true);
        remapper.SetGenerateIDFunctor(&remap);
        copy->ReferenceRemapTransfer(remapper);
    }
    TestNode* a2 = static_cast<TestNode*>(FindObjectByInstanceID(table[a->GetInstanceID()]));
    TestNode* b2 = static_cast<TestNode*>(FindObjectByInstanceID(table[b->GetInstanceID()]));
    EXPECT_EQ(a2->m_Value, 1);
    EXPECT_EQ(b2->m_Value, 2);
    EXPECT_EQ(a2->m_Strong.GetInstanceID(), b2->GetInstanceID());
    EXPECT_EQ(b2->m_Strong.GetInstanceID(), a2->GetInstanceID());
    EXPECT_EQ(b2->m_Weak.GetInstanceID(), outside->GetInstanceID());
}
