/*
 * Records the shape of a transfer instead of moving data. Transfer opens a node, lets the type's
 * traits describe the contents through the same builder, and closes it, so nested types become
 * nested nodes. Containers are described by one temporary element, which gives an empty array the
 * same nodes as a full one.
 */
#pragma once
#include <type_traits>

#include "Runtime/objects/Transfer.h"
#include "Runtime/persistence/TypeTree.h"

class Object;

// Describes the fields of a transfer as a TypeTree.
class TypeTreeBuilder
{
public:
    // The tree is filled in place through a pointer, so root must outlive the builder. Without
    // objectBase no byte offsets are recorded.
    TypeTreeBuilder(UInt32 flags, TypeTree& root, const void* objectBase = nullptr, SInt32 objectSize = 0)
        : m_Flags(flags), m_Root(&root), m_ObjectBase(static_cast<const UInt8*>(objectBase)), m_ObjectSize(objectSize)
    {
    }

    template<class T>
    void Transfer(T& data, const char* name, UInt32 metaFlags = 0)
    {
        BeginNode(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndNode();
    }

    template<class T>
    void TransferBasicData(T&)
    {
        // BeginNode starts the size at 0. Basic types set it here, while compound types get the
        // sum of their children.
        m_Current->m_ByteSize = static_cast<SInt32>(sizeof(T));
    }

    template<class C>
    void TransferSTLStyleArray(C& c, UInt32 metaFlags = 0)
    {
        typedef typename C::value_type E;
        BeginArrayNode("Array", "Array", &c, metaFlags);
        // One element describes them all; it lives outside the object.
        E element{};
        Transfer(element, "data");
        EndArrayNode();
    }

    template<class C>
    void TransferSTLStyleMap(C& c, UInt32 metaFlags = 0)
    {
        typedef typename C::key_type K;
        typedef typename C::mapped_type V;
        BeginArrayNode("Array", "Array", &c, metaFlags);
        // The map's own value_type has a const key, which could not be passed on as a plain key
        // type, so a pair with a mutable key is used.
        std::pair<K, V> element{};
        Transfer(element, "data");
        EndArrayNode();
    }

    template<class P>
    void TransferPPtr(P&)
    {
        // The two leaves add up to 8 bytes in the enclosing node.
        AddLeaf("m_FileID", "int", 4, kHideInEditorMask);
        AddLeaf("m_PathID", "int", 4, kHideInEditorMask);
    }

    // The node of a raw block: "size" and "data" of type "UInt8".
    void TransferTypeless(unsigned* byteCount, const char* name, UInt32 metaFlags = 0);
    // The block body: closes the typeless block.
    void TransferTypelessData(unsigned, void*) { m_InTypelessData = false; }

    void BeginNode(const char* name, const char* typeName, const void* data, UInt32 metaFlags);
    void EndNode();
    void BeginArrayNode(const char* name, const char* typeName, const void* data, UInt32 metaFlags);
    void EndArrayNode();

    // Applies to the open node, so it has to be called between that node's BeginNode and EndNode.
    void SetVersion(int version) { m_Current->m_Version = version; }
    void Align();
    // Children opened afterwards inherit the flag; those already closed do not.
    void AddMetaFlag(UInt32 metaFlags) { m_Current->m_MetaFlag |= metaFlags; }
    UInt32 GetFlags() const { return m_Flags; }
    UInt32 GetUserData() const { return m_UserData; }
    // Both answers are false, so fields transferred only when reading or writing do not appear in
    // the tree.
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool IsTypeTreeBuilder() const { return true; }
    TypeTree* GetCurrentNode() const { return m_Current; }

private:
    void AddLeaf(const char* name, const char* typeName, SInt32 byteSize, UInt32 metaFlags);

    UInt32 m_Flags;
    UInt32 m_UserData = 0;
    TypeTree* m_Root;
    TypeTree* m_Current = nullptr;
    const UInt8* m_ObjectBase;
    SInt32 m_ObjectSize;
    // Counts nodes in the order they are opened, so a father's index is lower than its children's.
    SInt32 m_NextIndex = 0;
    bool m_InTypelessData = false;
};

// Resets `tree` and describes the object's fields under a root "Base" whose
// type is the class name.
void GenerateTypeTree(Object& object, TypeTree& tree, UInt32 flags = 0);
