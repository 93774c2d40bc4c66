/*
 * Implements the tree that describes serialized fields, a registry of renamed fields, and a byte
 * form of the tree. Nodes hold their children by value and children point back at their father, so
 * copying and reading must set these links anew. The registry is one global map, created by the
 * first registration or by the init call and freed by the clean-up. The byte form is written and
 * read depth first by two mirrored functions, whose field order must stay the same.
 */
#include "Runtime/persistence/TypeTree.h"

#include <map>
#include <utility>

// The copy has no father until its new owner links it. Unlike assignment, this also takes over the
// byte offset and data pointer.
TypeTree::TypeTree(const TypeTree& other)
    : m_Father(nullptr), m_Type(other.m_Type), m_Name(other.m_Name), m_ByteSize(other.m_ByteSize),
      m_Index(other.m_Index), m_IsArray(other.m_IsArray), m_Version(other.m_Version), m_MetaFlag(other.m_MetaFlag),
      m_ByteOffset(other.m_ByteOffset), m_DirectPtr(other.m_DirectPtr)
{
    CopyChildrenFrom(other);
}

// The father link is left alone as well, so a node can be overwritten in place and still belong to
// its own tree.
TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this == &other)
        return *this;
    // Byte offset and data pointer stay the target's own.
    m_Children.clear();
    CopyChildrenFrom(other);
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    return *this;
}

void TypeTree::CopyChildrenFrom(const TypeTree& other)
{
    for (const TypeTree& child : other.m_Children)
    {
        // The copy constructor recurses through the whole subtree. The father is set afterwards,
        // and the pointers stay valid because list elements do not move when others are added.
        m_Children.push_back(child);
        m_Children.back().m_Father = this;
    }
}

void TypeTree::Reset()
{
    *this = TypeTree();
    // Assignment leaves these two fields alone, so they have to be cleared separately.
    m_ByteOffset = -1;
    m_DirectPtr = nullptr;
}

int TypeTree::CountNodes() const
{
    int n = 1;
    for (const TypeTree& child : m_Children)
        n += child.CountNodes();
    return n;
}

const TypeTree* FindTypeTreeNodeByPath(const TypeTree& tree, std::string_view path)
{
    const TypeTree* node = &tree;
    for (;;)
    {
        // For "m_LocalPosition.x" the first round finds the dot at 15 and looks for
        // "m_LocalPosition"; the second finds no dot, so the part is all that remains, "x". Among
        // children of the same name the first one is taken.
        const size_t dot = path.find('.');
        const std::string_view part = path.substr(0, dot);
        const TypeTree* found = nullptr;
        for (const TypeTree& child : node->m_Children)
        {
            if (child.m_Name.view() == part)
            {
                found = &child;
                break;
            }
        }
        if (!found)
            return nullptr;
        node = found;
        if (dot == std::string_view::npos)
            return node;
        path.remove_prefix(dot + 1);
    }
}

bool CompareTypeTrees(const TypeTree& a, const TypeTree& b)
{
    // Index, array mark and the other meta flags are ignored, so trees differing only in those
    // compare equal. Matching child counts let the loop below test the end of just one list.
    if (a.m_ByteSize != b.m_ByteSize || a.m_Name != b.m_Name || a.m_Type != b.m_Type || a.m_Version != b.m_Version ||
        (a.m_MetaFlag & kAlignBytesFlag) != (b.m_MetaFlag & kAlignBytesFlag) ||
        a.m_Children.size() != b.m_Children.size())
        return false;
    auto ia = a.m_Children.begin();
    auto ib = b.m_Children.begin();
    for (; ia != a.m_Children.end(); ++ia, ++ib)
        if (!CompareTypeTrees(*ia, *ib))
            return false;
    return true;
}

namespace
{

// Orders by text, class name first, so a lookup succeeds with equal strings at other addresses.
// The default pair order would compare the pointers.
struct ConversionKeyLess
{
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        int c = std::strcmp(a.first, b.first);
        if (c != 0)
            return c < 0;
        return std::strcmp(a.second, b.second) < 0;
    }
};

typedef std::map<std::pair<const char*, const char*>, FieldNameSet, ConversionKeyLess> ConversionMap;
ConversionMap* gConversions = nullptr;

// Each row holds class name, old name, new name. The map is keyed by the new name, so asking for
// ("Camera", "orthographic") yields a set containing "is ortho graphic".
const char* const kBuiltinConversions[][3] = {
    {"Camera", "is ortho graphic", "orthographic"},
    {"Projector", "m_IsOrthoGraphic", "m_Orthographic"},
    {"Projector", "m_OrthoGraphicSize", "m_OrthographicSize"},
    {"RenderSettings", "m_Ambient", "m_AmbientLight"},
    {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
    {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
    {"MeshFilter", "m_LodMesh", "m_Mesh"},
    {"LineRenderer", "m_WorldSpace", "m_UseWorldSpace"},
    {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"GUISkin", "customStyles", "m_CustomStyles"},
    {"MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
    {"RectTransform", "m_Position", "m_AnchoredPosition"},
    {"Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics"},
    {"Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible"},
    {"AnimationClip", "m_UseCompression", "m_Compressed"},
    {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
    {"RigmonConstant", "m_Skeleton", "m_RigmonSkeleton"},
    {"RigmonConstant", "m_SkeletonPose", "m_RigmonSkeletonPose"},
    {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
    {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
    {"StateConstant", "m_ID", "m_PathID"},
    {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
    {"PhysicMaterial", "bouncyness", "bounciness"},
    {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
};

} // namespace

void InitFieldNameConversions()
{
    // Running this again changes nothing, since the sets drop names they already hold. Renames
    // registered earlier are kept.
    if (!gConversions)
        gConversions = new ConversionMap();
    for (const auto& c : kBuiltinConversions)
        RegisterFieldNameConversion(c[0], c[1], c[2]);
}

void CleanupFieldNameConversions()
{
    // Sets handed out by GetFieldNameConversions are destroyed here, so callers must not hold on
    // to them past this point.
    delete gConversions;
    gConversions = nullptr;
}

void RegisterFieldNameConversion(const char* className, const char* oldName, const char* newName)
{
    if (!gConversions)
        gConversions = new ConversionMap();
    (*gConversions)[std::make_pair(className, newName)].insert(oldName);
}

const FieldNameSet* GetFieldNameConversions(const char* className, const char* newName)
{
    if (!gConversions)
        return nullptr;
    // The returned set lives inside the map. Later registrations do not move it, though they may
    // add names to it.
    auto it = gConversions->find(std::make_pair(className, newName));
    return it == gConversions->end() ? nullptr : &it->second;
}

// Binary form -------------------------------------------------------------

namespace
{

// The root has depth 0, so a node at depth 64 is still read and one at 65 makes the read fail.
const int kMaxTypeTreeDepth = 64;
// Two empty texts with their lengths, five 32-bit fields and the child count make 32 bytes. With
// 100 bytes left, ReadNode therefore accepts a child count of at most 3, which bounds the nodes it
// creates for a corrupt count.
const size_t kMinimalNodeBytes = 4 + 4 + 4 * 5 + 4;

template<class T>
void PutValue(DynamicArray<UInt8>& out, T v)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &v, sizeof(T));
}

void PutText(DynamicArray<UInt8>& out, const EngineString& s)
{
    PutValue<UInt32>(out, static_cast<UInt32>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

void WriteNode(const TypeTree& node, DynamicArray<UInt8>& out)
{
    // ReadNode takes the fields in exactly this order. Father, byte offset and data pointer are
    // not stored, as they mean something only in memory.
    PutText(out, node.m_Name);
    PutText(out, node.m_Type);
    PutValue<SInt32>(out, node.m_ByteSize);
    PutValue<SInt32>(out, node.m_Index);
    PutValue<SInt32>(out, node.m_IsArray);
    PutValue<SInt32>(out, node.m_Version);
    PutValue<UInt32>(out, node.m_MetaFlag);
    PutValue<UInt32>(out, static_cast<UInt32>(node.m_Children.size()));
    for (const TypeTree& child : node.m_Children)
        WriteNode(child, out);
}

class BlobCursor
{
public:
    BlobCursor(const UInt8* data, size_t size) : m_Pos(data), m_End(data + size) {}
    template<class T>
    bool Get(T& v)
    {
        // Comparing the bytes left avoids forming a pointer beyond the end. A failed read does not
        // move the cursor.
        if (static_cast<size_t>(m_End - m_Pos) < sizeof(T))
            return false;
        std::memcpy(&v, m_Pos, sizeof(T));
        m_Pos += sizeof(T);
        return true;
    }
    bool GetText(EngineString& s)
    {
        UInt32 length = 0;
        // The length is checked before the bytes are touched: a length of 50 with 40 bytes left
        // fails.
        if (!Get(length) || length > Left())
            return false;
        s.assign(reinterpret_cast<const char*>(m_Pos), length);
        m_Pos += length;
        return true;
    }
    size_t Left() const { return static_cast<size_t>(m_End - m_Pos); }

private:
    const UInt8* m_Pos;
    const UInt8* m_End;
};

bool ReadNode(BlobCursor& in, TypeTree& node, int depth)
{
    if (depth > kMaxTypeTreeDepth)
        return false;
    UInt32 childCount = 0;
    if (!in.GetText(node.m_Name) || !in.GetText(node.m_Type) || !in.Get(node.m_ByteSize) || !in.Get(node.m_Index) ||
        !in.Get(node.m_IsArray) || !in.Get(node.m_Version) || !in.Get(node.m_MetaFlag) || !in.Get(childCount))
        return false;
    // Every child needs at least one node's worth of bytes.
    if (childCount > in.Left() / kMinimalNodeBytes)
        return false;
    for (UInt32 i = 0; i < childCount; ++i)
    {
        // The child is created inside the list and filled there, so the father pointers its own
        // children take remain valid.
        node.m_Children.emplace_back();
        TypeTree& child = node.m_Children.back();
        child.m_Father = &node;
        if (!ReadNode(in, child, depth + 1))
            return false;
    }
    return true;
}

} // namespace

void WriteTypeTreeBlob(const TypeTree& tree, DynamicArray<UInt8>& out)
{
    // Appends without clearing the buffer. ReadTypeTreeBlob wants exactly one tree, so the caller
    // has to pass it just this part.
    WriteNode(tree, out);
}

bool ReadTypeTreeBlob(const UInt8* data, size_t size, TypeTree& tree)
{
    tree.Reset();
    BlobCursor in(data, size);
    // Bytes left over after the root count as an error. A failed read leaves an empty tree, not a
    // half-filled one, and the previous content is lost either way.
    if (!ReadNode(in, tree, 0) || in.Left() != 0)
    {
        tree.Reset();
        return false;
    }
    return true;
}
