/*
 * Checks type trees, the node-by-node descriptions of an object's serialized fields, from three
 * sides: the shape built for each kind of field, the comparison of two trees, and the byte blob
 * that stores one. Trees come either from GenerateTypeTree on a whole object or from a
 * TypeTreeBuilder run over a small struct, and are then inspected by path or by child position.
 * The last test covers the registry of renamed fields, which is global state and so is both
 * initialised and cleaned up inside that test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/persistence/tests/TestObjects.h"

namespace
{

// Three 4-byte ints with the undo-ignore flag on the middle one, so a change in numbering shows
// both on the flagged field and on the plain one after it.
struct UndoProbe
{
    int a = 0, b = 0, c = 0;
    static const char* GetTypeString() { return "UndoProbe"; }
    template<class T>
    void Transfer(T& transfer)
    {
        TRANSFER(a);
        transfer.Transfer(b, "b", kIgnoreWithInspectorUndoMask);
        TRANSFER(c);
    }
};

class TypeTreeTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterTestObjectClasses(); }
};

// Steps an iterator from the first child without checking for the end, so i must be below the
// number of children.
const TypeTree& Child(const TypeTree& node, size_t i)
{
    auto it = node.m_Children.begin();
    std::advance(it, i);
    return *it;
}

} // namespace

TEST_F(TypeTreeTest, ShapesOfTheFieldKinds)
{
    TestAllKinds* object = MakeTestObject<TestAllKinds>();
    TypeTree tree;
    GenerateTypeTree(*object, tree);
    EXPECT_EQ(tree.m_ByteSize, -1) << "vectors make the whole object variable";
    EXPECT_EQ(tree.m_Index, 0);

    const TypeTree* name = FindTypeTreeNodeByPath(tree, "m_Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->m_Type, "string");
    EXPECT_EQ(name->m_ByteSize, -1);
    // The string node reports that something below it aligns; the align flag itself is expected on
    // its Array child.
    EXPECT_TRUE(name->m_MetaFlag & kAnyChildUsesAlignBytesFlag);
    const TypeTree& array = Child(*name, 0);
    EXPECT_EQ(array.m_Name, "Array");
    EXPECT_EQ(array.m_IsArray, 1);
    EXPECT_TRUE(array.m_MetaFlag & kAlignBytesFlag);
    // An array node has its children in a fixed order: the element count first, then one node that
    // describes the elements.
    EXPECT_EQ(Child(array, 0).m_Name, "size");
    EXPECT_EQ(Child(array, 0).m_Type, "int");
    EXPECT_EQ(Child(array, 1).m_Type, "char");
    EXPECT_EQ(Child(array, 1).m_ByteSize, 1);

    // A map is stored as an array of pairs, so the path to its element type passes through Array
    // and data like that of a vector.
    const TypeTree* map = FindTypeTreeNodeByPath(tree, "m_Map.Array.data");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->m_Type, "pair");
    EXPECT_EQ(Child(*map, 0).m_Name, "first");
    EXPECT_EQ(Child(*map, 1).m_Name, "second");

    const TypeTree* position = FindTypeTreeNodeByPath(tree, "m_Position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->m_Type, "Vector3f");
    EXPECT_EQ(position->m_ByteSize, 12);
    EXPECT_TRUE(position->m_MetaFlag & kTransferMathStructureMask);
    const TypeTree* x = FindTypeTreeNodeByPath(tree, "m_Position.x");
    ASSERT_NE(x, nullptr);
    // The offset counts from the start of the whole object, not from m_Position, even though x is
    // a nested field.
    EXPECT_EQ(x->m_ByteOffset,
              static_cast<int>(reinterpret_cast<UInt8*>(&object->m_Position.x) - reinterpret_cast<UInt8*>(object)));

    const TypeTree* element = FindTypeTreeNodeByPath(tree, "m_Points.Array.data.y");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_ByteOffset, -1) << "elements live outside the object";

    const TypeTree* bytes = FindTypeTreeNodeByPath(tree, "m_Bytes");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->m_Type, "vector");
    EXPECT_EQ(Child(Child(*bytes, 0), 1).m_Type, "UInt8");
    EXPECT_TRUE(Child(*bytes, 0).m_MetaFlag & kAlignBytesFlag);

    // Unlike string and vector, this node is itself the array, so its element type is reached as
    // child 1 without an Array level between.
    const TypeTree* blob = FindTypeTreeNodeByPath(tree, "m_Blob");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->m_Type, "TypelessData");
    EXPECT_EQ(blob->m_IsArray, 1);
    EXPECT_EQ(Child(*blob, 1).m_Type, "UInt8");

    // An empty path step, an unknown name and a step below a leaf must each give null instead of
    // the nearest match.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Position..x"), nullptr);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Missing"), nullptr);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Position.x.deeper"), nullptr);

    // Indices follow begin order.
    int expected = 0;
    // Each node takes the next number before its children do: the root is 0, its first child 1,
    // and that child's own children come before the next sibling. A std::function is used because
    // the lambda calls itself.
    std::function<void(const TypeTree&)> walk = [&](const TypeTree& node) {
        EXPECT_EQ(node.m_Index, expected++);
        for (const TypeTree& c : node.m_Children)
            walk(c);
    };
    walk(tree);
    DestroySingleObject(object);
}

TEST_F(TypeTreeTest, EmptyClassIsOneBaseNode)
{
    TestEmpty* object = MakeTestObject<TestEmpty>();
    TypeTree tree;
    GenerateTypeTree(*object, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "TestEmpty");
    // No fields means a fixed size of 0; -1 is kept for sizes that vary.
    EXPECT_EQ(tree.m_ByteSize, 0);
    EXPECT_TRUE(tree.m_Children.empty());
    DestroySingleObject(object);
}

TEST_F(TypeTreeTest, ComparisonIgnoresIndicesAndOffsetsButNotAlignment)
{
    TestAllKinds* object = MakeTestObject<TestAllKinds>();
    TypeTree a, b;
    GenerateTypeTree(*object, a);
    b = a;
    EXPECT_TRUE(CompareTypeTrees(a, b));
    // Changes index, offset, array mark and meta bit 0x1 together; none of them may make the trees
    // differ.
    for (TypeTree& child : b.m_Children)
    {
        child.m_Index = 99;
        child.m_ByteOffset = 7;
        child.m_IsArray = 1;
        child.m_MetaFlag |= 0x1;
    }
    EXPECT_TRUE(CompareTypeTrees(a, b));
    // The XOR flips the flag whatever its state was, so the last child differs from its twin in
    // either case.
    b.m_Children.back().m_MetaFlag ^= kAlignBytesFlag;
    EXPECT_FALSE(CompareTypeTrees(a, b));
    // Starts again from an equal tree so that the version alone causes the next mismatch.
    b = a;
    b.m_Children.front().m_Version = 2;
    EXPECT_FALSE(CompareTypeTrees(a, b));

    // Copies re-point their fathers.
    TypeTree copy(a);
    // A father pointer copied as it stands would still point at a, and would dangle once a is
    // gone.
    for (const TypeTree& child : copy.m_Children)
        EXPECT_EQ(child.m_Father, &copy);
    DestroySingleObject(object);
}

TEST(TypeTreeBuilder, SkipIndexFlagLeavesUndoIgnoredFieldsUnnumbered)
{
    for (UInt32 flags : {0u, static_cast<UInt32>(kBuildTypeTreeSkipIndex)})
    {
        UndoProbe probe;
        TypeTree tree;
        TypeTreeBuilder builder(flags, tree);
        builder.Transfer(probe, "Base");
        EXPECT_EQ(tree.m_ByteSize, 12);
        EXPECT_EQ(Child(tree, 0).m_Index, 1);
        // With the flag, b gets -1 and c takes the 2 that b would have had; without it the fields
        // count 1, 2, 3. The byte size is 12 both times, so a skipped field still counts towards
        // it.
        EXPECT_EQ(Child(tree, 1).m_Index, flags ? -1 : 2);
        EXPECT_EQ(Child(tree, 2).m_Index, flags ? 2 : 3);
    }
}

TEST(TypeTreeBlob, RoundTripsAndRefusesDamagedInput)
{
    UndoProbe probe;
    TypeTree tree;
    TypeTreeBuilder builder(0, tree);
    builder.Transfer(probe, "Base");
    DynamicArray<UInt8> bytes;
    WriteTypeTreeBlob(tree, bytes);
    TypeTree back;
    ASSERT_TRUE(ReadTypeTreeBlob(bytes.data(), bytes.size(), back));
    EXPECT_TRUE(CompareTypeTrees(tree, back));
    EXPECT_EQ(back.m_Children.front().m_Father, &back);

    // Tries each shorter length, from 0 up to one byte less than the full blob.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(ReadTypeTreeBlob(bytes.data(), cut, back)) << cut;
    DynamicArray<UInt8> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(ReadTypeTreeBlob(longer.data(), longer.size(), back)) << "trailing bytes";
    // A child count far beyond the bytes left.
    DynamicArray<UInt8> counted = bytes;
    // Two 4-byte lengths and the 4 and 9 letters of the names take 21 bytes, and five 4-byte
    // values another 20, which puts the child count at byte 41.
    const size_t countAt = 4 + 4 + 4 + 9 + 4 * 5; // after "Base" and "UndoProbe"
    const UInt32 huge = 0x10000000;
    std::memcpy(counted.data() + countAt, &huge, 4);
    EXPECT_FALSE(ReadTypeTreeBlob(counted.data(), counted.size(), back));
}

TEST(FieldNameConversions, RegistryKeepsOneEntryPerName)
{
    InitFieldNameConversions();
    const FieldNameSet* names = GetFieldNameConversions("SkinnedMeshRenderer", "m_Mesh");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->count("m_LodMesh"), 1u);
    // Arguments are class, old name, new name, while the lookup goes from the new name to its set
    // of old ones. The set must hold exactly one entry after this call.
    RegisterFieldNameConversion("Camera", "is ortho graphic", "orthographic");
    EXPECT_EQ(GetFieldNameConversions("Camera", "orthographic")->size(), 1u);
    EXPECT_EQ(GetFieldNameConversions("Camera", "missing"), nullptr);
    CleanupFieldNameConversions();
    EXPECT_EQ(GetFieldNameConversions("Camera", "orthographic"), nullptr);
}
