/*
 * Builds a type tree by running an object's own transfer code against a back end that records
 * fields. BeginNode opens a node below the current one, and EndNode closes it and adds its size
 * and alignment mark to the father, so the calls must be paired.
 */
#include "Runtime/persistence/TypeTreeBuilder.h"

#include "Runtime/objects/Object.h"

void TypeTreeBuilder::BeginNode(const char* name, const char* typeName, const void* data, UInt32 metaFlags)
{
    TypeTree* node;
    if (m_Current == nullptr)
    {
        node = m_Root;
        node->m_Father = nullptr;
        node->m_MetaFlag = metaFlags;
    }
    else
    {
        m_Current->m_Children.emplace_back();
        node = &m_Current->m_Children.back();
        node->m_Father = m_Current;
        // Children inherit the father's flags except the any-child mark, which travels upwards in
        // EndNode.
        node->m_MetaFlag = (m_Current->m_MetaFlag | metaFlags) & ~static_cast<UInt32>(kAnyChildUsesAlignBytesFlag);
    }
    node->m_Type = typeName;
    node->m_Name = name;
    node->m_ByteSize = 0;
    if ((node->m_MetaFlag & kIgnoreWithInspectorUndoMask) && (m_Flags & kBuildTypeTreeSkipIndex))
        node->m_Index = -1;
    else
        node->m_Index = m_NextIndex++;
    m_Current = node;

    const UInt8* p = static_cast<const UInt8*>(data);
    // With a base of 1000 and a size of 64, address 1016 gives offset 16. Temporary elements
    // outside the object keep -1.
    if (m_ObjectBase != nullptr && p != nullptr && p >= m_ObjectBase && p - m_ObjectBase < m_ObjectSize)
        node->m_ByteOffset = static_cast<SInt32>(p - m_ObjectBase);
    node->m_DirectPtr = const_cast<void*>(data);
}

void TypeTreeBuilder::EndNode()
{
    TypeTree* child = m_Current;
    TypeTree* father = child->m_Father;
    if (father == nullptr)
        return;
    // A size of -1 sticks: children of 4, -1 and 4 bytes give -1, while 4, 4 and 4 give 12.
    if (child->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else if (father->m_ByteSize != -1)
        father->m_ByteSize += child->m_ByteSize;
    if (child->m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        father->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
    m_Current = father;
}

void TypeTreeBuilder::AddLeaf(const char* name, const char* typeName, SInt32 byteSize, UInt32 metaFlags)
{
    BeginNode(name, typeName, nullptr, metaFlags);
    m_Current->m_ByteSize = byteSize;
    EndNode();
}

void TypeTreeBuilder::BeginArrayNode(const char* name, const char* typeName, const void* data, UInt32 metaFlags)
{
    BeginNode(name, typeName, nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    BeginNode("size", "int", data, 0);
    m_Current->m_ByteSize = 4;
    EndNode();
}

void TypeTreeBuilder::EndArrayNode()
{
    // Replaces the sum of the children's sizes, so EndNode makes the ancestors variable too.
    m_Current->m_ByteSize = -1;
    EndNode();
}

void TypeTreeBuilder::Align()
{
    if (m_Current == nullptr || m_Current->m_Children.empty())
        return;
    // Alignment belongs to the child closed last, so this must follow its EndNode.
    m_Current->m_Children.back().m_MetaFlag |= kAlignBytesFlag;
    m_Current->m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuilder::TransferTypeless(unsigned*, const char* name, UInt32 metaFlags)
{
    BeginArrayNode(name, "TypelessData", nullptr, 0);
    AddLeaf("data", "UInt8", 1, metaFlags);
    EndArrayNode();
    Align();
    m_InTypelessData = true;
}

void GenerateTypeTree(Object& object, TypeTree& tree, UInt32 flags)
{
    tree.Reset();
    const ClassRecord* record = FindClassRecord(object.GetClassID());
    // With size 0 no address counts as inside the object, so no offsets are recorded.
    const SInt32 size = record ? record->objectSize : 0;
    TypeTreeBuilder builder(flags, tree, &object, size);
    object.TypeTreeTransfer(builder);
}
