#pragma once
#include <cstdint>
#include <cstring>
#include <set>
#include <list>
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/objects/Transfer.h"

// One node per serialized field: name, type name, fixed byte size (-1 when
// variable), flags and children in transfer order.
class TypeTree
{
public:
    typedef std::list<TypeTree> TypeTreeList;

    TypeTree() = default;
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    // Back to a default node without children.
    void Reset();
    int CountNodes() const;

    TypeTreeList m_Children;
    TypeTree* m_Father = nullptr;
    EngineString m_Type;
    EngineString m_Name;
    int32_t m_ByteSize = -1;
    int32_t m_Index = -1;
    int32_t m_IsArray = 0;
    int32_t m_Version = 1;
    uint32_t m_MetaFlag = 0;
    int32_t m_ByteOffset = -1;
    void* m_DirectPtr = nullptr;

private:
    void CopyChildrenFrom(const TypeTree& other);
};

// Follows a dotted path ("m_LocalPosition.x") from the root's children; null
// when a part has no child of exactly that name.
const TypeTree* FindTypeTreeNodeByPath(const TypeTree& tree, std::string_view path);

// Equal sizes, names, type names, versions, 0x4000 bits and children.
bool CompareTypeTrees(const TypeTree& a, const TypeTree& b);

// Registry of renamed fields: (class name, new name) -> old names. Names are
// kept as the caller's pointers (static strings).
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::set<const char*, CStringLess> FieldNameSet;

void RegisterFieldNameConversion(const char* className, const char* oldName, const char* newName);
// The old names registered under (class name, new name), or null.
const FieldNameSet* GetFieldNameConversions(const char* className, const char* newName);
// Creates the registry with the engine's known renames; the clean-up frees it.
void InitFieldNameConversions();
void CleanupFieldNameConversions();

// A compact binary form of a type tree (little-endian): per node its name,
// type name (32-bit length + bytes), byte size, index, is-array, version,
// metaflags and child count, children following depth first. The reader
// checks every length and count against the bytes left and limits nesting.
void WriteTypeTreeBlob(const TypeTree& tree, DynamicArray<UInt8>& out);
bool ReadTypeTreeBlob(const UInt8* data, size_t size, TypeTree& tree);
