#pragma once
// Triangle meshes: vertex channels packed into streams, one 16-bit index
// buffer shared by the submeshes, local bounds, the users that hear about
// changes, and the device vertex buffer the renderers draw through.
#include <string>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/foundation/math/VertexChannels.h"
#include "Runtime/gfxdevice/VBO.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/Transfer.h"

struct Quaternionf;

enum
{
    kMaxVertexStreamsInMesh = 4
};

// Which channels go into which stream (one mask per stream).
struct VertexStreamsLayout
{
    UInt32 channelMasks[kMaxVertexStreamsInMesh];
};

// Per channel its format and dimension.
struct VertexChannelsLayout
{
    struct Channel
    {
        UInt8 format;
        UInt8 dimension;
    };
    Channel channels[kVertexChannelCount];
};

extern const VertexStreamsLayout kVertexStreamsDefault;
extern const VertexStreamsLayout kVertexStreamsSplit;
extern const VertexChannelsLayout kVertexChannelsDefault;

// Bytes of one component of a channel format.
int GetChannelFormatSize(int format);

// A channel walked with its stream's stride.
template<class T>
class StrideIterator
{
public:
    StrideIterator() = default;
    StrideIterator(void* p, int stride) : m_Pointer(static_cast<UInt8*>(p)), m_Stride(stride) {}
    T& operator*() const { return *reinterpret_cast<T*>(m_Pointer); }
    T& operator[](size_t i) const { return *reinterpret_cast<T*>(m_Pointer + i * m_Stride); }
    StrideIterator& operator++()
    {
        m_Pointer += m_Stride;
        return *this;
    }
    bool IsNull() const { return m_Pointer == nullptr; }
    UInt8* GetPointer() const { return m_Pointer; }
    int GetStride() const { return m_Stride; }

private:
    UInt8* m_Pointer = nullptr;
    int m_Stride = 0;
};

// The vertices of one mesh: up to six channels in up to four interleaved
// streams inside one 32-byte aligned block (16 bytes of slack at the end).
class VertexData
{
public:
    VertexData() = default;
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    void UpdateStreams(UInt32 channelMask, UInt32 vertexCount, const VertexStreamsLayout& streams,
                       const VertexChannelsLayout& channels);
    // Keeps the values of the vertices and channels both layouts share.
    void Resize(UInt32 vertexCount, UInt32 channelMask, const VertexStreamsLayout& streams,
                const VertexChannelsLayout& channels);
    void Deallocate();
    void Swap(VertexData& other);

    bool ConformsToStreamsLayout(const VertexStreamsLayout& layout) const;
    bool ConformsToChannelsLayout(const VertexChannelsLayout& layout) const;

    UInt32 GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return m_Channels[channel].dimension != 0; }
    UInt32 GetVertexCount() const { return m_VertexCount; }
    UInt32 GetVertexSize() const { return m_VertexSize; }
    UInt32 GetDataSize() const { return m_DataSize; }
    UInt8* GetDataPtr() const { return m_Data; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    // Null begin for an absent channel.
    template<class T>
    StrideIterator<T> MakeChannelIterator(int channel) const
    {
        const ChannelInfo& c = m_Channels[channel];
        if (c.dimension == 0 || m_Data == nullptr)
            return StrideIterator<T>();
        return StrideIterator<T>(m_Data + m_Streams[c.stream].offset + c.offset, m_Streams[c.stream].stride);
    }
    // The device's description of the block (channels, streams, bytes).
    void GetVertexBufferData(VertexBufferData& out) const;

    // Reading: the layout is rebuilt from the stored channels and streams
    // (offsets and strides are never taken from a file), then the block is
    // adopted when it is long enough for the layout; false (and an empty
    // vertex set) otherwise.
    void ReadFromParts(UInt32 currentChannels, UInt32 vertexCount, const ChannelInfo* channels, int channelCount,
                       const StreamInfo* streams, int streamCount);
    bool AdoptData(UInt8* data, UInt32 byteCount);
    static UInt8* AllocateForReading(UInt32 byteCount);

    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ChannelInfo m_Channels[kVertexChannelCount] = {};
    StreamInfo m_Streams[kMaxVertexStreamsInMesh] = {};
    UInt32 m_VertexSize = 0;
    UInt8* m_Data = nullptr;
    UInt32 m_CurrentChannels = 0;
    UInt32 m_VertexCount = 0;
    UInt32 m_DataSize = 0;
};

// The file forms of the channel and stream records.
struct SerializedChannelInfo
{
    UInt8 stream = 0, offset = 0, format = 0, dimension = 0;
    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(stream);
        TRANSFER(offset);
        TRANSFER(format);
        TRANSFER(dimension);
    }
};

struct SerializedStreamInfo
{
    UInt32 channelMask = 0, offset = 0;
    UInt8 stride = 0, dividerOp = 0;
    UInt16 frequency = 0;
    static const char* GetTypeString() { return "StreamInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(channelMask);
        TRANSFER(offset);
        TRANSFER(stride);
        TRANSFER(dividerOp);
        TRANSFER(frequency);
    }
};

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    UInt32 currentChannels = m_CurrentChannels, vertexCount = m_VertexCount;
    transfer.Transfer(currentChannels, "m_CurrentChannels", kHideInEditorMask);
    transfer.Transfer(vertexCount, "m_VertexCount", kHideInEditorMask);
    std::vector<SerializedChannelInfo> channels(kVertexChannelCount);
    std::vector<SerializedStreamInfo> streams(kMaxVertexStreamsInMesh);
    for (int c = 0; c < kVertexChannelCount; ++c)
        channels[c] = {m_Channels[c].stream, m_Channels[c].offset, m_Channels[c].format, m_Channels[c].dimension};
    for (int s = 0; s < kMaxVertexStreamsInMesh; ++s)
        streams[s] = {m_Streams[s].channelMask, m_Streams[s].offset, m_Streams[s].stride, m_Streams[s].dividerOp,
                      m_Streams[s].frequency};
    transfer.Transfer(channels, "m_Channels", kHideInEditorMask);
    transfer.Transfer(streams, "m_Streams", kHideInEditorMask);
    UInt32 bytes = m_Data ? m_DataSize : 0;
    transfer.TransferTypeless(&bytes, "m_DataSize", kHideInEditorMask);
    if (transfer.IsReading())
    {
        ChannelInfo ci[kVertexChannelCount];
        StreamInfo si[kMaxVertexStreamsInMesh];
        const int channelCount = (int)channels.size(), streamCount = (int)streams.size();
        for (int c = 0; c < kVertexChannelCount && c < channelCount; ++c)
            ci[c] = {channels[c].stream, channels[c].offset, channels[c].format, channels[c].dimension};
        for (int s = 0; s < kMaxVertexStreamsInMesh && s < streamCount; ++s)
        {
            si[s] = StreamInfo();
            si[s].channelMask = streams[s].channelMask;
        }
        ReadFromParts(currentChannels, vertexCount, ci, channelCount, si, streamCount);
        UInt8* data = bytes ? AllocateForReading(bytes) : nullptr;
        transfer.TransferTypelessData(bytes, data);
        transfer.Align();
        if (!AdoptData(data, bytes))
            ErrorString("Mesh vertex data is shorter than its layout; the vertices were dropped.");
    }
    else
    {
        transfer.TransferTypelessData(bytes, m_Data);
        transfer.Align();
    }
}

// Converts and copies the masked channels of the first vertexCount vertices.
void CopyChannels(UInt32 vertexCount, UInt32 channelMask, const VertexData& src, VertexData& dst);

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
        transfer.SetVersion(2);
        TRANSFER(firstByte);
        TRANSFER(indexCount);
        TRANSFER(topology);
        TRANSFER(firstVertex);
        TRANSFER(vertexCount);
        TRANSFER(localAABB);
    }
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

// What Mesh::NotifyObjectUsers tells each user.
enum MeshUserNotification
{
    kMeshUserDeleted = 0,
    kMeshUserChanged = 1,
};

// A renderer without a game object that draws a mesh (or sprite) joins the
// mesh's object-user list and hears when it changes or goes away.
class MeshObjectUser
{
public:
    virtual ~MeshObjectUser();
    virtual void OnMeshObjectDeleted() = 0;
    virtual void OnMeshObjectChanged() {}

    // Leaves whatever list it is on; safe when on none.
    void UnlinkMeshUser();
    bool IsLinkedMeshUser() const { return m_MeshUserPrev != nullptr; }

private:
    friend class MeshUserList;
    MeshObjectUser* m_MeshUserPrev = nullptr;
    MeshObjectUser* m_MeshUserNext = nullptr;
};

// An intrusive list of object users with a sentinel.
class MeshUserList
{
public:
    MeshUserList();
    ~MeshUserList();
    MeshUserList(const MeshUserList&) = delete;
    MeshUserList& operator=(const MeshUserList&) = delete;
    void PushBack(MeshObjectUser& user);
    bool Empty() const;
    size_t Count() const;
    // kind 0: deleted (every user is unlinked first), 1: changed; others do nothing.
    void Notify(int kind);

private:
    struct Sentinel : MeshObjectUser
    {
        void OnMeshObjectDeleted() override {}
    };
    Sentinel m_Root;
};

class Mesh : public NamedObject
{
    DECLARE_OBJECT_CLASS(Mesh, NamedObject, 43)
    DECLARE_OBJECT_SERIALIZE(Mesh)
public:
    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;

    static void RegisterClass();
    void FinishLoad(int mode) override;

    // Layouts.
    const VertexStreamsLayout& GetStreamsLayout() const { return kVertexStreamsDefault; }
    const VertexChannelsLayout& GetChannelsLayout() const { return kVertexChannelsDefault; }
    // Returns the channel bits that were added.
    UInt32 ResizeVertices(UInt32 count, UInt32 channels, const VertexStreamsLayout& streams,
                          const VertexChannelsLayout& layout);
    UInt32 ResizeVertices(UInt32 count, UInt32 channels)
    {
        return ResizeVertices(count, channels, GetStreamsLayout(), GetChannelsLayout());
    }

    // Vertex channels (ignored when the stream is compressed).
    void SetVertices(const Vector3f* positions, size_t count);
    void SetNormals(const Vector3f* normals, size_t count);
    void SetTangents(const Vector4f* tangents, size_t count);
    void SetUv(int uvIndex, const Vector2f* uvs, size_t count);
    void SetColors(const ColorRGBAf* colors, size_t count);
    void SetColors32(const ColorRGBA32* colors, size_t count);
    void RecalculateNormals();
    void GetVertices(Vector3f* out) const;
    void GetNormals(Vector3f* out) const;
    void GetColors32(ColorRGBA32* out) const;
    void GetUv(int uvIndex, Vector2f* out) const;
    UInt32 GetAvailableChannels() const { return m_VertexData.GetChannelMask(); }
    UInt32 GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    VertexData& GetVertexData() { return m_VertexData; }
    const VertexData& GetVertexData() const { return m_VertexData; }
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
    // Triangle lists as 32-bit indices; false (and an error) for a bad submesh.
    void GetTriangles(std::vector<UInt32>& out) const;
    void GetSubmeshTriangles(std::vector<UInt32>& out, size_t submesh) const;
    void GetIndices(std::vector<UInt32>& out, size_t submesh) const;
    bool GetTriangle(size_t triangleIndex, UInt32 out[3]) const;
    size_t GetPrimitiveCount() const;
    const DynamicArray<UInt8>& GetIndexBuffer() const { return m_IndexBuffer; }
    void GetIndexBufferData(IndexBufferData& out) const;

    // Bounds.
    const AABB& GetBounds() const { return m_LocalAABB; }
    void SetBounds(const AABB& aabb);
    void RecalculateBounds();

    void Clear(bool keepVertexLayout);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);

    // Users: components get "OnDidModifyMesh", "OnDidModifyMeshBounds" and
    // "OnDidModifyMeshDelete"; one-frame renderers the object-user calls.
    void AddMeshUser(Object& user);
    void RemoveMeshUser(Object& user);
    const std::vector<Object*>& GetMeshUsers() const { return m_MeshUsers; }
    MeshUserList& GetObjectUsers() { return m_ObjectUsers; }
    static void NotifyObjectUsers(MeshUserList& users, int kind) { users.Notify(kind); }
    void NotifyObjectUsers(int kind) { m_ObjectUsers.Notify(kind); }

    // Device buffer: built or brought up to date on demand; null when the
    // device has no buffers or the mesh lacks a requested channel's data.
    VBO* GetSharedVBO(UInt32 wantedChannels);
    int GetInternalMeshID() const { return m_InternalMeshID; }
    bool IsDirtyVertices() const { return m_VerticesDirty; }

    UInt8 GetStreamCompression() const { return m_StreamCompression; }
    void SetStreamCompression(UInt8 c) { m_StreamCompression = c; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool v) { m_IsReadable = v; }

private:
    // Submeshes outside the index buffer or indices past the vertices would
    // make every draw read out of bounds: such data is reported and dropped.
    void ValidateAfterRead();
    void NotifyBoundsChanged();
    void SendMeshUserMessage(const char* which);
    void RecalculateBoundsInternal();
    void RecalculateSubMeshBounds(size_t submesh);
    void InitChannelsToDefault(UInt32 begin, UInt32 count, UInt32 channels);
    void FreeVBO();
    template<class T>
    bool SetChannel(int channel, const T* data, size_t count, const char* name);

    VertexData m_VertexData;
    UInt8 m_MeshCompression = 0;
    UInt8 m_StreamCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    int m_InternalMeshID = 0;
    int m_MeshUsageFlags = 0;
    DynamicArray<UInt8> m_IndexBuffer;
    DynamicArray<SubMesh> m_SubMeshes;
    AABB m_LocalAABB = AABB::zero;
    std::vector<Object*> m_MeshUsers;
    MeshUserList m_ObjectUsers;
    VBO* m_VBO = nullptr;
    UInt32 m_ChannelsInVBO = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
};

// Immediate mesh drawing with the pass that is already set.
// The submesh index is clamped to the last submesh (negative taken as
// unsigned); a mesh without submeshes draws nothing.
void DrawMeshSubMesh(VBO& vbo, const Mesh& mesh, const ChannelBindings& bindings, int subMeshIndex);
// Through the mesh's shared buffer for the bindings' channels.
void DrawMeshSubMeshWithBindings(const ChannelBindings& bindings, Mesh& mesh, int subMeshIndex);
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
    transfer.SetVersion(8);
    TRANSFER(m_SubMeshes);
    TRANSFER(m_MeshCompression);
    TRANSFER(m_StreamCompression);
    TRANSFER(m_IsReadable);
    TRANSFER(m_KeepVertices);
    TRANSFER(m_KeepIndices);
    transfer.Align();
    transfer.Transfer(m_IndexBuffer, "m_IndexBuffer", kHideInEditorMask);
    transfer.Align();
    TRANSFER(m_VertexData);
    TRANSFER(m_LocalAABB);
    TRANSFER(m_MeshUsageFlags);
    if (transfer.IsReading())
    {
        ValidateAfterRead();
        m_VerticesDirty = m_IndicesDirty = true;
    }
}
