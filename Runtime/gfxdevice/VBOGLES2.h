#pragma once
// How the OpenGL ES 2.0 device feeds vertices to GL: its kind of VBO, its
// dynamic per-frame buffer (client memory plus a shared quad index buffer), and
// the vertex declaration step both share.
#include "Runtime/gfxdevice/GLESIncludes.h"
#include "Runtime/gfxdevice/VBO.h"

// Largest quad chunk: the shared quad index table covers 16380 quads.
enum
{
    kMaxDynamicQuadVertices = 65520,
    kDynamicQuadTableBytes = 196560,
};

// Attribute arrays currently enabled (bit n = location n).
void DisableAllVertexAttribArraysGLES2();
uint32_t GetEnabledVertexAttribMaskGLES2();
// Enables exactly the locations of the mask, against the same cached mask (the
// OpenGL ES 3.0 vertex buffers share it with the dynamic geometry).
void ApplyVertexAttribMaskGLES(uint32_t mask);
// Topology, vertex-colour source and draw state of one dynamic-geometry chunk
// (render mode and channel mask as the chunk was written); returns the device.
class GfxDeviceGLES;
GfxDeviceGLES& PrepareDynamicChunkDrawGLES(int renderMode, uint32_t channelMask);
// Draws the chunk a dynamic buffer collected (quads through the element
// buffer the caller bound, quadIndexCount indices) and counts the draw in
// the frame statistics.
void DrawDynamicChunkGLES(int renderMode, int vertices, int indices, const void* indexData, int quadIndexCount);

// Per-channel source of one draw.
struct VertexChannelPointers
{
    const void* pointers[kShaderChannelCount] = {};
    int strides[kShaderChannelCount] = {};
    int components[kShaderChannelCount] = {};
    GLenum types[kShaderChannelCount] = {};
};

// Binds the attributes the bindings want (and the tex-gen feeds of fixed
// function), enabling and disabling arrays against the cached mask.
void SetupVertexDeclarationGLES2(const ChannelBindings& bindings, const VertexChannelPointers& channels,
                                 uint32_t missingChannels);
// Adds one draw to the device statistics.
void AddDrawStatsGLES2(int topology, int count, int vertexCount, uint64_t drawTicks);
GLenum GLModeOfTopology(int topology);

class GLES2VBO : public BufferedVBO
{
public:
    GLES2VBO();
    ~GLES2VBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& out, int stream) override;
    void UnmapVertexStream(int stream) override;
    bool IsVertexBufferLost() const override;
    bool IsIndexBufferLost() const override;
    bool IsUsingSourceVertices() const override { return m_VertexBuffers[0] == 0; }
    bool IsUsingSourceIndices() const override { return m_IndexBuffer == 0; }
    int GetRuntimeMemorySize() const override { return 0; }
    void MarkBuffersLost() override;
    virtual void Cleanup();

    GLuint GetVertexBufferInUse() const { return m_VerticesInGLBuffer ? m_VertexBuffers[m_CurrentBuffer] : 0; }
    GLuint GetIndexBuffer() const { return m_IndexBuffer; }
    bool HasOwnIndexCopy() const { return m_OwnIndices != nullptr; }

protected:
    void DrawImpl(const ChannelBindings& bindings, size_t firstIndexByte, int indexCount, int topology, int firstVertex,
                  int vertexCount) override;
    void DrawCustomIndexedImpl(const ChannelBindings& bindings, const uint16_t* indices, int indexCount, int topology,
                               int firstVertex, int vertexRangeEnd, int vertexCount) override;

private:
    void UpdateVertexBuffers(bool respecify);
    void UpdateIndexBuffer(const uint16_t* indices, int count);
    void DrawInternal(const ChannelBindings& bindings, GLuint vertexBuffer, GLuint indexBuffer, const void* indices,
                      int indexCount, int topology, int vertexCount);
    void FreeOwnIndices();

    ChannelInfo m_Channels[kShaderChannelCount];
    const uint16_t* m_SourceIndices = nullptr;
    int m_SourceIndexCount = 0;
    GLuint m_VertexBuffers[3] = {0, 0, 0};
    int m_CurrentBuffer = 0;
    GLuint m_IndexBuffer = 0;
    int m_IndexBufferSize = 0;
    // Indices of meshes with quads, copied at each upload: quads are expanded
    // from this copy, never from the owner's memory, which it may free once the
    // indices sit in a GL buffer.
    uint16_t* m_OwnIndices = nullptr;
    int m_OwnIndexCount = 0;
    GLenum m_VertexUsage = GL_STATIC_DRAW;
    GLenum m_IndexUsage = GL_STATIC_DRAW;
    uint8_t m_VerticesInGLBuffer = 0;
    uint8_t m_IndicesInGLBuffer = 0;
    uint8_t m_MappedWithMapBuffer = 0;
};

class DynamicGLES2VBO : public DynamicVBO
{
public:
    DynamicGLES2VBO();
    ~DynamicGLES2VBO() override;

    void ReleaseChunk(int actualVertices, int actualIndices) override;
    void DrawChunk(const ChannelBindings& bindings) override;
    void Recreate() override { m_QuadIndexBuffer = 0; }

    // Temporary client memory for the device's own vertex data; unlocking
    // answers the GL buffer to bind (always 0: the data is addressed by pointer).
    void* Lock(GLenum target, size_t bytes);
    GLuint Unlock() { return 0; }

    size_t GetVertexCapacity() const { return m_VertexCapacity; }
    size_t GetIndexCapacity() const { return m_IndexCapacity; }
    GLuint GetQuadIndexBuffer() const { return m_QuadIndexBuffer; }

protected:
    bool GetChunkImpl(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode, void** outVertices,
                      void** outIndices) override;

private:
    static void* Grow(void*& buffer, size_t& capacity, size_t bytes);
    GLuint QuadIndexBuffer();

    uint8_t* m_ChannelAddresses[kShaderChannelCount] = {};
    int m_RenderMode = 0;
    uint16_t* m_QuadTable = nullptr;
    GLuint m_QuadIndexBuffer = 0;
    void* m_VertexBuffer = nullptr;
    size_t m_VertexCapacity = 0;
    void* m_IndexBuffer = nullptr;
    size_t m_IndexCapacity = 0;
};
