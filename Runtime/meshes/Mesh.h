#pragma once
// Triangle meshes: vertices in streams (VertexData), one 16-bit index buffer
// shared by the submeshes, local bounds, bone weights, bind poses and blend
// shapes, the components and one-frame renderers that hear about changes,
// the device vertex buffer the renderers draw through, and the physics
// meshes cooked from it.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/IntrusiveList.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/gfxdevice/BoneInfluence.h"
#include "Runtime/gfxdevice/VBO.h"
#include "Runtime/meshes/CompressedMesh.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/Transfer.h"

struct Quaternionf;
struct MessageIdentifier;
class CookedMeshStream;

enum MeshTopology
{
    kPrimitiveTopologyTriangles = 0,
    kPrimitiveTopologyTriangleStrip = 1,
    kPrimitiveTopologyQuads = 2,
    kPrimitiveTopologyLines = 3,
    kPrimitiveTopologyLineStrip = 4,
    kPrimitiveTopologyPoints = 5,
};

struct SubMesh
{
    UInt32 firstByte = 0;
    UInt32 indexCount = 0;
    int topology = kPrimitiveTopologyTriangles;
    UInt32 firstVertex = 0;
    UInt32 vertexCount = 0;
    AABB localAABB = AABB::zero;

    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferSetVersionIfSupported(transfer, 2);
        TRANSFER(firstByte);
        TRANSFER(indexCount);
        TRANSFER(topology);
        TRANSFER(firstVertex);
        TRANSFER(vertexCount);
        TRANSFER(localAABB);
    }
};

struct BlendShapeVertex
{
    Vector3f vertex = Vector3f::zero;  // position delta
    Vector3f normal = Vector3f::zero;  // normal delta
    Vector3f tangent = Vector3f::zero; // tangent delta
    UInt32 index = 0;                  // the mesh vertex it changes

    static constexpr bool kAllowTransferOptimization = true;
    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(vertex);
        TRANSFER(normal);
        TRANSFER(tangent);
        TRANSFER(index);
    }
};

struct MeshBlendShape
{
    UInt32 firstVertex = 0; // first record in the vertices
    UInt32 vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(firstVertex);
        TRANSFER(vertexCount);
        TRANSFER(hasNormals);
        TRANSFER(hasTangents);
        transfer.Align();
    }
};

struct MeshBlendShapeChannel
{
    EngineString name;
    UInt32 nameHash = 0;
    int frameIndex = 0; // first shape of the channel
    int frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
        TRANSFER(nameHash);
        TRANSFER(frameIndex);
        TRANSFER(frameCount);
    }
};

struct BlendShapeData
{
    DynamicArray<BlendShapeVertex> vertices = DynamicArray<BlendShapeVertex>(kMemDynamicArray);
    DynamicArray<MeshBlendShape> shapes = DynamicArray<MeshBlendShape>(kMemDynamicArray);
    DynamicArray<MeshBlendShapeChannel> channels = DynamicArray<MeshBlendShapeChannel>(kMemDynamicArray);
    DynamicArray<float> fullWeights = DynamicArray<float>(kMemDynamicArray);

    void Clear()
    {
        vertices.ClearAndFree();
        shapes.ClearAndFree();
        channels.ClearAndFree();
        fullWeights.ClearAndFree();
    }
    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(vertices);
        TRANSFER(shapes);
        TRANSFER(channels);
        TRANSFER(fullWeights);
    }
};

// Handles of the physics meshes cooked from a mesh (owned through the
// physics module), the streams cooked on the loading thread, and whether
// they no longer match the mesh.
struct CollisionMeshData
{
    void* triangleMesh = nullptr;
    void* convexMesh = nullptr;
    LabelledPtr<CookedMeshStream, kMemPhysics> triangleStream;
    LabelledPtr<CookedMeshStream, kMemPhysics> convexStream;
    bool dirty = false;
    bool HasHandle() const { return triangleMesh || convexMesh; }
};

// Options of Mesh::SetIndices.
enum SetIndicesOptions
{
    kIndicesAre16Bit = 0x1,
    kIndicesMarkCollisionDirty = 0x4,
    kIndicesOnlySizeRange = 0x8,
    kIndicesWholeVertexRange = 0x10,
    kIndicesDontRecalculateBounds = 0x20,
};

// Bits of Mesh::m_MeshUsageFlags.
enum MeshUsageFlags
{
    kMeshUsageCookConvex = 0x2,
    kMeshUsageCookTriangles = 0x4,
};

// What Mesh::NotifyObjectUsers tells each user.
enum MeshUserNotification
{
    kMeshUserDeleted = 0,
    kMeshUserChanged = 1,
};

// A renderer without a game object (a one-frame renderer) that draws a mesh
// joins the mesh's object-user list and hears when it changes or goes away.
class MeshObjectUser
{
public:
    MeshObjectUser() : m_ObjectUserNode(this) {}
    virtual ~MeshObjectUser() = default;
    virtual void OnMeshObjectDeleted() = 0;
    virtual void OnMeshObjectChanged() {}

    void UnlinkMeshUser() { m_ObjectUserNode.Unlink(); }
    bool IsLinkedMeshUser() const { return m_ObjectUserNode.IsLinked(); }

private:
    friend class MeshUserList;
    IntrusiveListNode<MeshObjectUser> m_ObjectUserNode;
};

class MeshUserList
{
public:
    void PushBack(MeshObjectUser& user) { m_List.PushBack(user.m_ObjectUserNode); }
    bool Empty() const { return m_List.Empty(); }
    size_t Count() const { return m_List.Size(); }
    // kind 0: deleted (each user leaves the list before it hears, so it may
    // delete itself), 1: changed; other kinds do nothing.
    void Notify(int kind);

private:
    IntrusiveList<MeshObjectUser> m_List;
};

// A component's entry in a mesh's user list: it receives "OnDidModifyMesh",
// "OnDidModifyMeshBounds" and "OnDidModifyMeshDelete".
typedef IntrusiveListNode<Object> MeshUserNode;

class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject, 43)
    DECLARE_OBJECT_SERIALIZE(Mesh)
public:
    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;

    static void RegisterClass();
    void CleanupBeforeDestroy() override;
    void FinishLoad(int mode) override;
    void ThreadAwake() override;
    bool IsLeafInDependencyScan() const override { return true; }

    // Layouts: split streams with bone weights or blend shapes; the channel
    // formats of m_StreamCompression when the device reads half floats.
    const VertexStreamsLayout& GetStreamsLayout() const;
    const VertexChannelsLayout& GetChannelsLayout() const;
    // Returns the channel bits that were added.
    UInt32 ResizeVertices(UInt32 count, UInt32 channels, const VertexStreamsLayout& streams,
                          const VertexChannelsLayout& layout);
    UInt32 ResizeVertices(UInt32 count, UInt32 channels)
    {
        return ResizeVertices(count, channels, GetStreamsLayout(), GetChannelsLayout());
    }

    // Vertex channels; all ignored when the stream is compressed.
    void SetVertices(const Vector3f* positions, size_t count);
    void SetNormals(const Vector3f* normals, size_t count);
    void SetTangents(const Vector4f* tangents, size_t count);
    void SetUv(int uvIndex, const Vector2f* uvs, size_t count);
    void SetColors(const ColorRGBAf* colors, size_t count);
    void SetColors32(const ColorRGBA32* colors, size_t count);
    void RecalculateNormals();
    // Readers: one element per vertex, empty for an absent channel.
    void GetVertices(DynamicArray<Vector3f>& out) const;
    void GetNormals(DynamicArray<Vector3f>& out) const;
    void GetTangents(DynamicArray<Vector4f>& out) const;
    void GetColors32(DynamicArray<ColorRGBA32>& out) const;
    void GetColors(DynamicArray<ColorRGBAf>& out) const;
    void GetUv(int uvIndex, DynamicArray<Vector2f>& out) const;
    UInt32 GetAvailableChannels() const { return m_VertexData.GetChannelMask(); }
    UInt32 GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    VertexData& GetVertexData() { return m_VertexData; }
    const VertexData& GetVertexData() const { return m_VertexData; }
    bool HasVertexData() const { return m_VertexData.GetDataPtr() != nullptr; }
    void SetChannelsDirty(UInt32 channels, bool indices);

    // Submeshes and indices.
    size_t GetSubMeshCount() const { return m_SubMeshes.size(); }
    const SubMesh& GetSubMeshFast(size_t i) const { return m_SubMeshes[i]; }
    SubMesh& GetSubMeshFast(size_t i) { return m_SubMeshes[i]; }
    size_t GetTotalIndexCount() const { return m_IndexBuffer.size() / 2; }
    void SetSubMeshCount(size_t count, bool notify = true);
    bool SetIndices(const void* indices, size_t count, size_t submesh, int topology, int options);
    const UInt16* GetSubMeshIndices16(size_t submesh) const;
    UInt16* GetSubMeshIndices16(size_t submesh);
    void UpdateSubMeshVertexRange(size_t submesh);
    // Triangle lists as 32-bit indices (the arrays are emptied first).
    void GetTriangles(DynamicArray<UInt32>& out) const;
    void GetSubmeshTriangles(DynamicArray<UInt32>& out, size_t submesh) const;
    void GetIndices(DynamicArray<UInt32>& out, size_t submesh) const;
    bool GetTriangle(size_t triangleIndex, UInt32 out[3]) const;
    size_t GetPrimitiveCount() const;
    const DynamicArray<UInt8>& GetIndexBuffer() const { return m_IndexBuffer; }
    bool HasIndexData() const { return !m_IndexBuffer.empty(); }
    // Device descriptions: the indices with the submeshes' topology mask;
    // the vertices of the given channels (0: all present).
    void GetIndexBufferData(IndexBufferData& out) const;
    void GetVertexBufferData(VertexBufferData& out, UInt32 channels = 0) const;

    // Bounds: taken from files as they are; recomputed only when asked,
    // when the vertex count changes and when submeshes are added.
    const AABB& GetBounds() const { return m_LocalAABB; }
    void SetBounds(const AABB& aabb);
    void RecalculateBounds();

    void Clear(bool keepVertexLayout);
    // Becomes a copy of the source's geometry transformed by the matrix.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // Skinning data.
    bool SetBoneWeights(const BoneInfluence* influences, size_t count);
    const DynamicArray<BoneInfluence>& GetBoneWeights() const { return m_Skin; }
    void SetBindPoses(const Matrix4x4f* matrices, size_t count);
    const DynamicArray<Matrix4x4f>& GetBindPoses() const { return m_BindPose; }
    // 4: the influences; 2: BoneInfluence2 per vertex; 1: one bone index per
    // vertex; null for any other count or without bone weights.
    const void* GetSkinInfluence(int bonesPerVertex);
    int GetMaxBoneIndex();
    // One box per bind pose around the vertices each bone moves.
    const DynamicArray<MinMaxAABB>& GetCachedBonesBounds();
    void UpdateVertexFormat() { ResizeVertices(GetVertexCount(), GetAvailableChannels()); }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    // Takes the shapes and re-lays out the vertices (blend shapes split the streams).
    void SetBlendShapeData(BlendShapeData& shapes);
    bool HasBlendShapes() const { return !m_Shapes.channels.empty(); }
    const DynamicArray<UInt32>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const UInt32* hashes, size_t count);
    UInt32 GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(UInt32 hash) { m_RootBoneNameHash = hash; }

    // Device buffer. Brought up to date for the wanted channels (0 means
    // positions); null when the mesh has no indices.
    VBO* GetSharedVBO(UInt32 wantedChannels);
    // Fills a caller's buffer; false without indices.
    bool CopyToVBO(UInt32 wantedChannels, VBO& vbo);
    // Uploads, and when not readable drops the system copies the device
    // keeps its own of.
    void UploadMeshData(bool markNoLongerReadable);
    void MarkDynamic() { m_IsDynamic = true; }
    bool IsDynamic() const { return m_IsDynamic; }
    VBO* GetVBONoUpdate() const { return m_VBO; }
    bool AreVerticesDirty() const { return m_VerticesDirty; }
    bool AreIndicesDirty() const { return m_IndicesDirty; }
    void SetVBOCreationFlag(bool flag) { m_VBOCreationFlag = flag; }
    // Render-thread fence: every change waits for it first.
    void WaitOnRenderThreadUse();
    void SetCurrentCPUFence(UInt32 fence)
    {
        m_CurrentCPUFence = fence;
        m_WaitOnCPUFence = true;
    }

    // Physics meshes cooked on first use (null without a physics module).
    void* GetSharedTriangleMesh();
    void* GetSharedConvexMesh();
    bool IsCollisionMeshDirty() const { return m_CollisionMesh.dirty; }
    void ClearCollisionMeshDirty() { m_CollisionMesh.dirty = false; }

    // Users.
    void AddMeshUser(MeshUserNode& node) { m_MeshUsers.PushBack(node); }
    size_t GetMeshUserCount() const { return m_MeshUsers.Size(); }
    MeshUserList& GetObjectUsers() { return m_ObjectUsers; }
    void NotifyObjectUsers(int kind) { m_ObjectUsers.Notify(kind); }

    // The mesh a component may modify: the shared mesh when it already is
    // the owner's, else an instance copied from it (or the shared mesh
    // claimed when its vertices are gone, or a new one when there is none).
    static Mesh* InstantiateMeshForOwner(Mesh* sharedMesh, Object& owner);
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }

    int GetInternalMeshID() const { return m_InternalMeshID; }
    UInt8 GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(UInt8 level) { m_MeshCompression = level; }
    UInt8 GetStreamCompression() const { return m_StreamCompression; }
    void SetStreamCompression(UInt8 c) { m_StreamCompression = c; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool v) { m_IsReadable = v; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    void SetKeepVertices(bool v) { m_KeepVertices = v; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepIndices(bool v) { m_KeepIndices = v; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }

private:
    friend class CompressedMesh;
    // Written compressed from the mesh and read back into it; described and
    // stored empty for an uncompressed mesh.
    template<class TransferFunction>
    void TransferCompressedMesh(TransferFunction& transfer, bool raw)
    {
        transfer.Align();
        CompressedMesh compressed;
        if (!raw && transfer.IsWriting())
            compressed.Compress(*this, m_MeshCompression);
        transfer.Transfer(compressed, "m_CompressedMesh", kHideInEditorMask);
        if (!raw && transfer.IsReading())
            compressed.Decompress(*this);
    }
    // Data read from a file that would make a draw or a skinning pass read
    // out of bounds is reported and dropped.
    void ValidateAfterRead();
    void NotifyBoundsChanged();
    void SendMeshUserMessage(const MessageIdentifier& message);
    void RecalculateBoundsInternal();
    void RecalculateSubMeshBounds(size_t submesh);
    void InitChannelsToDefault(UInt32 begin, UInt32 count, UInt32 channels);
    void UpdateVBO(UInt32 channels);
    void FillVBO(VBO& vbo, UInt32 channels, bool vertices, bool indices);
    void ClearSkinCaches();
    void MarkCollisionMeshDirty();
    void ReleaseCollisionMeshes();
    void FreeVBO();
    template<class T>
    void SetChannel(int channel, const T* data, size_t count, const char* name);
    template<class T>
    void GetChannel(int channel, DynamicArray<T>& out) const;

    VertexData m_VertexData;
    UInt8 m_MeshCompression = 0;
    UInt8 m_StreamCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    int m_InternalMeshID = 0;
    int m_MeshUsageFlags = 0;
    DynamicArray<UInt8> m_IndexBuffer = DynamicArray<UInt8>(kMemVertexData);
    DynamicArray<SubMesh> m_SubMeshes = DynamicArray<SubMesh>(kMemGeometry);
    DynamicArray<Matrix4x4f> m_BindPose;
    BlendShapeData m_Shapes;
    DynamicArray<UInt32> m_BoneNameHashes;
    UInt32 m_RootBoneNameHash = 0;
    DynamicArray<MinMaxAABB> m_CachedBonesAABB;
    DynamicArray<BoneInfluence> m_Skin;
    DynamicArray<BoneInfluence2> m_CachedSkin2;
    DynamicArray<int> m_CachedSkin1;
    int m_MaxBoneIndex = -1;
    AABB m_LocalAABB = AABB::zero;
    CollisionMeshData m_CollisionMesh;
    IntrusiveList<Object> m_MeshUsers;
    MeshUserList m_ObjectUsers;
    UInt32 m_CurrentCPUFence = 0;
    bool m_WaitOnCPUFence = false;
    int m_OwnerInstanceID = 0;
    VBO* m_VBO = nullptr;
    UInt32 m_ChannelsInVBO = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    bool m_IsDynamic = false;
    bool m_VBOCreationFlag = false;
};

// Immediate mesh drawing with the pass that is already set.
// The submesh index is clamped to the last submesh (negative taken as
// unsigned); a mesh without submeshes draws nothing.
void DrawMeshSubsetWithVBO(VBO& vbo, const Mesh& mesh, const ChannelBindings& bindings, int subMeshIndex);
// Through the mesh's shared buffer for the bindings' channels.
void DrawMeshSubMesh(const ChannelBindings& bindings, Mesh& mesh, int subMeshIndex);
// Sets the current camera's view and the matrix, draws (all submeshes for
// -1) and restores the device's view and world matrices.
void DrawMeshWithMatrix(const ChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                        int transformType);
void DrawMeshNowTR(const ChannelBindings& bindings, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation,
                   int subMeshIndex);
void DrawMeshNowMatrix(const ChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);

// The camera area tells drawing code the current camera's world-to-camera
// matrix; false when no camera is current.
typedef bool (*CurrentCameraViewMatrixFn)(Matrix4x4f& out);
void SetCurrentCameraViewMatrixHook(CurrentCameraViewMatrixFn fn);
bool GetCurrentCameraViewMatrix(Matrix4x4f& out);

// Registers Mesh, MeshFilter, MeshRenderer, Light, Skybox and RenderSettings and
// creates the scene node and light registries; a second call does nothing.
void RegisterMeshClasses();

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersionIfSupported(transfer, 8);
    TRANSFER(m_SubMeshes);
    TRANSFER(m_Shapes);
    transfer.Transfer(m_BindPose, "m_BindPose", kHideInEditorMask);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kHideInEditorMask);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kHideInEditorMask);
    TRANSFER(m_MeshCompression);
    TRANSFER(m_StreamCompression);
    TRANSFER(m_IsReadable);
    TRANSFER(m_KeepVertices);
    TRANSFER(m_KeepIndices);
    transfer.Align();
    // A compressed mesh keeps these three slots empty in its files.
    const bool raw = m_MeshCompression == 0 || (transfer.GetFlags() & kIsCloningObject) != 0;
    if (raw)
    {
        transfer.Transfer(m_IndexBuffer, "m_IndexBuffer", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(m_Skin, "m_Skin", kHideInEditorMask);
        transfer.Transfer(m_VertexData, "m_VertexData", kHideInEditorMask);
    }
    else
    {
        DynamicArray<UInt8> indices(kMemTempAlloc);
        DynamicArray<BoneInfluence> skin(kMemTempAlloc);
        VertexData vertices;
        transfer.Transfer(indices, "m_IndexBuffer", kHideInEditorMask);
        transfer.Align();
        transfer.Transfer(skin, "m_Skin", kHideInEditorMask);
        transfer.Transfer(vertices, "m_VertexData", kHideInEditorMask);
    }
    TransferCompressedMesh(transfer, raw);
    TRANSFER(m_LocalAABB);
    TRANSFER(m_MeshUsageFlags);
    if (transfer.IsReading())
    {
        ValidateAfterRead();
        ClearSkinCaches();
        m_VerticesDirty = m_IndicesDirty = true;
    }
}
