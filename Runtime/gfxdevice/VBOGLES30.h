#pragma once
// The OpenGL ES 3.0 device's vertex buffer: one pooled GL buffer per vertex
// stream and one for the indices, borrowed from the buffer manager so a buffer
// the GPU may still read is swapped for another instead of overwritten. It is
// also the destination of transform-feedback skinning (stream 0).
#include <vector>

#include "Runtime/gfxdevice/GLESIncludes.h"
#include "Runtime/gfxdevice/TransformFeedbackSkinning.h"
#include "Runtime/gfxdevice/VBO.h"

class DataBufferGLES30;

// Locations of the vertex inputs: position 0, colour 1, normal 2, then the
// texture coordinates from 3.
const int kVertexAttribLocationsGLES30 = 11;

// Where each vertex input of a draw reads from: a buffer (0 for system memory)
// and an offset or pointer, a channel format, components and stride.
struct VertexAttribSetupGLES30
{
    uint32_t mask = 0;
    GLuint buffer[kVertexAttribLocationsGLES30] = {};
    uintptr_t offset[kVertexAttribLocationsGLES30] = {};
    uint8_t format[kVertexAttribLocationsGLES30] = {};
    uint8_t components[kVertexAttribLocationsGLES30] = {};
    uint16_t stride[kVertexAttribLocationsGLES30] = {};
};
// Points and enables the inputs in the mask and disables every other one.
void ApplyVertexAttribSetupGLES30(const VertexAttribSetupGLES30& setup);

class GLES3VBO : public VBO, public SkinningDestinationGLES30
{
public:
    GLES3VBO() = default;
    ~GLES3VBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& out, int stream) override;
    void UnmapVertexStream(int stream) override;
    bool IsVertexBufferLost() const override { return false; }
    bool IsIndexBufferLost() const override { return false; }
    bool IsUsingSourceVertices() const override { return false; }
    bool IsUsingSourceIndices() const override { return true; }
    int GetRuntimeMemorySize() const override;

    GLuint PrepareSkinningOutput(int byteSize) override;

    GLuint GetStreamBuffer(int stream) const;
    int GetStreamSlot(int stream) const { return m_StreamRecords[stream].index; }
    GLuint GetIndexBuffer() const;

protected:
    void DrawImpl(const ChannelBindings& bindings, size_t firstIndexByte, int indexCount, int topology, int firstVertex,
                  int vertexCount) override;
    void DrawCustomIndexedImpl(const ChannelBindings& bindings, const uint16_t* indices, int indexCount, int topology,
                               int firstVertex, int vertexRangeEnd, int vertexCount) override;

private:
    struct Stream
    {
        uint32_t channelMask = 0;
        int stride = 0;
        int index = 0;
        DataBufferGLES30* buffers[3] = {nullptr, nullptr, nullptr};
        uint8_t* copy = nullptr;
    };
    void ReleaseStreams();
    void DrawInternal(const ChannelBindings& bindings, GLuint indexBuffer, size_t indexOffset, int indexCount,
                      int topology, int vertexCount);
    DataBufferGLES30* BorrowIndexBuffer(const uint16_t* indices, int count);

    Stream m_StreamRecords[kMaxVertexStreams];
    ChannelInfo m_Channels[kShaderChannelCount];
    int m_VertexCount = 0;
    std::vector<uint16_t> m_Indices;
    DataBufferGLES30* m_IndexBuffer = nullptr;
};

// The OpenGL ES 3.0 device's per-frame geometry: chunks of 1024 bytes and more
// are written straight into pooled buffers through unsynchronised mappings,
// smaller ones are drawn from system memory.
class DynamicGLES3VBO : public DynamicVBO
{
public:
    DynamicGLES3VBO() = default;
    ~DynamicGLES3VBO() override;

    void ReleaseChunk(int actualVertices, int actualIndices) override;
    void DrawChunk(const ChannelBindings& bindings) override;
    void Recreate() override;

    bool IsVertexChunkInBuffer() const { return m_VertexBuffer != nullptr; }
    bool IsIndexChunkInBuffer() const { return m_IndexBuffer != nullptr; }
    size_t GetSystemVertexBytes() const { return m_Vertices.size(); }

protected:
    bool GetChunkImpl(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode, void** outVertices,
                      void** outIndices) override;

private:
    void ReleaseBuffers();
    GLuint QuadIndexBuffer(int vertices);

    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    DataBufferGLES30* m_VertexBuffer = nullptr;
    DataBufferGLES30* m_IndexBuffer = nullptr;
    uint8_t m_VertexMapped = 0;
    uint8_t m_IndexMapped = 0;
    int m_RenderMode = 0;
    DataBufferGLES30* m_QuadIndexBuffer = nullptr;
};
