#pragma once
// Device-side geometry: the vertex and index buffer of one mesh (VBO), the
// kind that keeps a packed system-memory copy (BufferedVBO), and the per-frame
// buffer that lends out chunks for geometry rebuilt every frame (DynamicVBO).
#include <cstddef>
#include <cstdint>

#include "Runtime/foundation/math/VertexChannels.h"
#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/gfxdevice/PendingDraw.h"

enum
{
    kMaxVertexStreams = 4,
};

// The device's short names for the mesh channel formats.
constexpr VertexChannelFormat kChannelFormatFloat = kVertexChannelFormatFloat;
constexpr VertexChannelFormat kChannelFormatFloat16 = kVertexChannelFormatFloat16;
constexpr VertexChannelFormat kChannelFormatColor = kVertexChannelFormatColor32;
constexpr VertexChannelFormat kChannelFormatByte = kVertexChannelFormatByte;

enum StreamMode
{
    kStreamModeNoAccess = 0,
    kStreamModeWritePersist = 1,
    kStreamModeDynamic = 2,
};

enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Chunk render modes of the dynamic buffer.
enum DynamicVBORenderMode
{
    kDrawIndexedTriangles = 0,
    kDrawTriangleStrip = 1,
    kDrawQuads = 2,
    kDrawIndexedTriangleStrip = 3,
    kDrawIndexedLines = 4,
    kDrawIndexedPoints = 5,
    kDrawIndexedTriangles2 = 6,
};

struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;
};

struct StreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint16_t frequency = 0;
    uint8_t stride = 0;
    uint8_t dividerOp = 0;
};

struct VertexBufferData
{
    ChannelInfo channels[kShaderChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    const uint8_t* buffer = nullptr;
    int bufferSize = 0;
    int vertexCount = 0;
};

struct IndexBufferData
{
    const uint16_t* indices = nullptr;
    int count = 0;
    uint32_t topologyMask = 0; // bit t for every topology t of the submeshes
};

struct VertexStreamData
{
    uint8_t* buffer = nullptr;
    uint32_t channelMask = 0;
    int stride = 0;
    int vertexCount = 0;
};

// Default byte sizes of the channels in dynamic chunks and batches.
extern const int kDefaultChannelSizes[kShaderChannelCount];
int ComputeDefaultStride(uint32_t channelMask);
// Turns each quad (a, b, c, d) into the triangles (a, b, c) and (a, c, d).
void ExpandQuadsToTriangles(const uint16_t* quads, int quadCount, uint16_t* triangles);
// Primitives drawn by n indices (or vertices) of a topology.
int PrimitiveCountForTopology(int topology, int count);

// Intrusive doubly linked list link; the device keeps its buffers in one list.
struct ListElement
{
    ListElement* prev = nullptr;
    ListElement* next = nullptr;
    void* owner = nullptr;
    bool IsInList() const { return prev != nullptr; }
    void RemoveFromList();
};

// A circular list with a sentinel node.
class VBOList
{
public:
    VBOList() { m_Root.prev = m_Root.next = &m_Root; }
    void PushBack(ListElement& e);
    ListElement* Begin() { return m_Root.next; }
    ListElement* End() { return &m_Root; }
    bool Empty() const { return m_Root.next == &m_Root; }

private:
    ListElement m_Root;
};

class VBO
{
public:
    VBO();
    virtual ~VBO();
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    virtual void UpdateVertexData(const VertexBufferData& data) = 0;
    virtual void UpdateIndexData(const IndexBufferData& data) = 0;
    // firstIndexByte is a byte offset into the stored indices. Both draws send
    // a held draw first (PendingDraw.h).
    void Draw(const ChannelBindings& bindings, size_t firstIndexByte, int indexCount, int topology, int firstVertex,
              int vertexCount)
    {
        FlushPendingDraw();
        DrawImpl(bindings, firstIndexByte, indexCount, topology, firstVertex, vertexCount);
    }
    void DrawCustomIndexed(const ChannelBindings& bindings, const uint16_t* indices, int indexCount, int topology,
                           int firstVertex, int vertexRangeEnd, int vertexCount)
    {
        FlushPendingDraw();
        DrawCustomIndexedImpl(bindings, indices, indexCount, topology, firstVertex, vertexRangeEnd, vertexCount);
    }
    virtual void Recreate() {}
    virtual bool MapVertexStream(VertexStreamData& out, int stream) = 0;
    virtual void UnmapVertexStream(int stream) = 0;
    virtual bool IsVertexStreamMapped(int stream) const { return m_StreamMapped[stream] != 0; }
    virtual bool IsVertexBufferLost() const = 0;
    virtual bool IsIndexBufferLost() const { return false; }
    virtual bool IsUsingSourceVertices() const { return false; }
    virtual bool IsUsingSourceIndices() const { return false; }
    virtual void UnloadSourceVertices() {}
    virtual void SetCpuCopyDisabled(bool) {}
    virtual void SetVertexStreamMode(int stream, int mode) { m_StreamModes[stream] = (uint8_t)mode; }
    virtual void SetIndicesDynamic(bool dynamic) { m_IndicesDynamic = dynamic ? 1 : 0; }
    virtual int GetRuntimeMemorySize() const = 0;
    virtual void MarkBuffersLost() {}
    virtual void UseAsStreamOutput() {}

    bool HasStreamWithMode(int mode) const;
    int GetStreamMode(int stream) const { return m_StreamModes[stream]; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }

    ListElement m_ListNode;
    uint8_t m_OwnerFlag = 0;

protected:
    virtual void DrawImpl(const ChannelBindings& bindings, size_t firstIndexByte, int indexCount, int topology,
                          int firstVertex, int vertexCount) = 0;
    virtual void DrawCustomIndexedImpl(const ChannelBindings& bindings, const uint16_t* indices, int indexCount,
                                       int topology, int firstVertex, int vertexRangeEnd, int vertexCount) = 0;

    StreamInfo m_Streams[kMaxVertexStreams];
    uint8_t m_StreamModes[kMaxVertexStreams];
    uint8_t m_StreamMapped[kMaxVertexStreams];
    uint8_t m_IndicesDynamic;
};

// The VBO of a list node.
inline VBO* VBOFromListNode(ListElement* e)
{
    return static_cast<VBO*>(e->owner);
}

// Keeps the vertices in system memory, the streams packed one after another,
// each at a multiple of 16 bytes in one 32-byte aligned block.
class BufferedVBO : public VBO
{
public:
    ~BufferedVBO() override;

    bool MapVertexStream(VertexStreamData& out, int stream) override;
    void UnmapVertexStream(int stream) override;
    void UnloadSourceVertices() override { FreeVertexBuffer(); }
    int GetRuntimeMemorySize() const override { return m_AllocatedSize; }

    void BufferVertexData(const VertexBufferData& data, const bool copyModes[3]);
    void BufferAllVertexData(const VertexBufferData& data);
    void BufferAccessibleVertexData(const VertexBufferData& data);
    void FreeVertexBuffer();
    uint8_t* GetStreamPointer(int stream) const
    {
        return m_VertexData ? m_VertexData + m_BufferedStreams[stream].offset : nullptr;
    }
    void GetChannelDataAndStrides(uint8_t* pointers[kShaderChannelCount], int strides[kShaderChannelCount]) const;
    void GetChannelOffsetsAndStrides(size_t offsets[kShaderChannelCount], int strides[kShaderChannelCount]) const;

    const uint8_t* GetVertexData() const { return m_VertexData; }
    int GetUsedSize() const { return m_UsedSize; }
    int GetAllocatedSize() const { return m_AllocatedSize; }
    int GetVertexCount() const { return m_VertexCount; }
    const StreamInfo& GetBufferedStream(int stream) const { return m_BufferedStreams[stream]; }

protected:
    ChannelInfo m_BufferedChannels[kShaderChannelCount];
    StreamInfo m_BufferedStreams[kMaxVertexStreams];
    uint8_t* m_VertexData = nullptr;
    int m_UsedSize = 0;
    int m_VertexCount = 0;
    int m_AllocatedSize = 0;
};

class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;
    // Lends memory for at most the given vertices and indices; false when the
    // request cannot be served (nothing is then lent). A held draw is sent
    // first: it may itself need the chunk.
    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode, void** outVertices,
                  void** outIndices)
    {
        FlushPendingDraw();
        return GetChunkImpl(channelMask, maxVertices, maxIndices, renderMode, outVertices, outIndices);
    }
    virtual void ReleaseChunk(int actualVertices, int actualIndices) = 0;
    virtual void DrawChunk(const ChannelBindings& bindings) = 0;
    virtual void Recreate() {}

    bool IsChunkLent() const { return m_LendsChunk != 0; }
    uint32_t GetChunkChannels() const { return m_LastChunkShaderChannelMask; }
    uint32_t GetChunkStride() const { return m_LastChunkStride; }
    int GetLastVertexCount() const { return m_LastChunkVertices; }
    int GetLastIndexCount() const { return m_LastChunkIndices; }

protected:
    virtual bool GetChunkImpl(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode, void** outVertices,
                              void** outIndices) = 0;

    uint32_t m_LastChunkShaderChannelMask = 0;
    uint32_t m_LastChunkStride = 0;
    int m_LastChunkVertices = 0;
    int m_LastChunkIndices = 0;
    uint8_t m_LendsChunk = 0;
};
