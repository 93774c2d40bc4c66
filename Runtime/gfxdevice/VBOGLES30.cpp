/*
 * Turns mesh data and per-frame geometry into indexed OpenGL ES 3.0 draws. Mesh updates fill
 * borrowed GL buffers and keep system-memory copies, which serve index bounds checks, quad
 * expansion and rebuilding after a lost context. Both kinds of draw describe their channels in a
 * ChannelSources, which BuildAttribSetup matches with the shader bindings and
 * ApplyVertexAttribSetupGLES30 passes to GL. Draws record the use of their buffers, and IsInUse
 * later decides whether to write in place or switch to another buffer. Per-frame chunks must be
 * obtained, released with their actual counts and then drawn, in that order.
 */
#include "Runtime/gfxdevice/VBOGLES30.h"

#include <algorithm>
#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/gfxdevice/BufferManagerGLES30.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "Runtime/gfxdevice/VBOGLES2.h"

namespace
{
const int kAttribLocations = kVertexAttribLocationsGLES30;

// Locations of the vertex inputs: position 0, colour 1, normal 2, then the
// texture coordinates from 3.
int TargetOfLocation(int location)
{
    switch (location)
    {
    case 0: return kVertexCompVertex;
    case 1: return kVertexCompColor;
    case 2: return kVertexCompNormal;
    // Location 5, for example, gives kVertexCompTexCoord0 + 2, the third texture coordinate.
    default: return kVertexCompTexCoord0 + location - 3;
    }
}

using AttribSetup = VertexAttribSetupGLES30;

// Colours are stored as unsigned bytes, while kChannelFormatByte is signed. A format without a
// case of its own is read as 32-bit float.
GLenum TypeOfFormat(int format)
{
    switch (format)
    {
    case kChannelFormatFloat16: return GL_HALF_FLOAT;
    case kChannelFormatColor: return GL_UNSIGNED_BYTE;
    case kChannelFormatByte: return GL_BYTE;
    default: return GL_FLOAT;
    }
}

// Where each vertex channel of a draw comes from.
struct ChannelSources
{
    // Bit c says whether entry c of the arrays below is filled in. BuildAttribSetup tests it
    // before it reads an entry.
    uint32_t present = 0;
    GLuint buffer[kShaderChannelCount] = {};
    // A byte offset when the channel has a GL buffer, or a system-memory address when its buffer
    // is 0. glVertexAttribPointer takes both through the same argument.
    uintptr_t offset[kShaderChannelCount] = {};
    uint8_t format[kShaderChannelCount] = {};
    uint8_t components[kShaderChannelCount] = {};
    uint16_t stride[kShaderChannelCount] = {};
};

// Fills the setup in three passes: the shader's bindings first, then positions for units with
// texture generation, then normals for cube generation. A later pass overwrites an earlier one, so
// generated coordinates replace the mesh's own at the same location. PrepareDrawState or its chunk
// counterpart runs before this in both callers.
AttribSetup BuildAttribSetup(GfxDeviceGLES& device, const ChannelBindings& bindings, const ChannelSources& src)
{
    AttribSetup setup;
    auto feed = [&](int location, int channel) {
        setup.mask |= 1u << location;
        setup.buffer[location] = src.buffer[channel];
        setup.offset[location] = src.offset[channel];
        setup.format[location] = src.format[channel];
        setup.components[location] = src.components[channel];
        setup.stride[location] = src.stride[channel];
    };
    // A context may offer fewer attributes than the 11 locations used here, and passing GL an
    // index beyond its limit is an error.
    const int maxLocations = std::min<int>(kAttribLocations, gGraphicsCaps.maxVertexAttributes);
    for (int location = 0; location < maxLocations; ++location)
    {
        const int target = TargetOfLocation(location);
        if (!(bindings.targetMask & (1u << target)))
            continue;
        const int channel = bindings.GetSourceForTarget(target);
        // A target whose source channel is missing from the mesh stays out of the mask, so its
        // array is disabled and the shader reads the constant attribute value instead.
        if (channel >= 0 && channel < kShaderChannelCount && (src.present & (1u << channel)))
            feed(location, channel);
    }
    // Eight units fill locations 3 to 10, the last of the 11. Unit 2, for example, is fed at
    // location 5.
    const int units = std::min(gGraphicsCaps.maxTextureImageUnits, 8);
    if (device.HasAnyTexGen() && (src.present & (1u << kShaderChannelVertex)))
        for (int u = 0; u < units && 3 + u < maxLocations; ++u)
            if (device.IsUnitTexGenEnabled(u))
                feed(3 + u, kShaderChannelVertex);
    if (device.HasAnyCubeTexGen() && (src.present & (1u << kShaderChannelNormal)))
        for (int u = 0; u < units && 3 + u < maxLocations; ++u)
            if (device.IsUnitTexGenCube(u))
                feed(3 + u, kShaderChannelNormal);
    return setup;
}

GfxDeviceGLES& DeviceGLES()
{
    return static_cast<GfxDeviceGLES&>(GetRealGfxDevice());
}

// A mode other than kStreamModeDynamic counts as static. The kind selects the pool the buffer is
// borrowed from.
uint32_t VertexKind(int mode)
{
    return mode == kStreamModeDynamic ? kDataBufferDynamicVertex : kDataBufferStaticVertex;
}
} // namespace

void ApplyVertexAttribSetupGLES30(const VertexAttribSetupGLES30& setup)
{
    // Binding 0 first makes the real binding agree with the local variable. Without this, a first
    // input with buffer 0 would skip the bind and its pointer would be taken as an offset into
    // whatever was bound before.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLuint bound = 0;
    for (int location = 0; location < kAttribLocations; ++location)
    {
        if (!(setup.mask & (1u << location)))
            continue;
        // glVertexAttribPointer captures the buffer bound at the time of the call, so the right
        // one must be bound first. Inputs that share a buffer with the previous one save the bind.
        if (setup.buffer[location] != bound)
        {
            glBindBuffer(GL_ARRAY_BUFFER, setup.buffer[location]);
            bound = setup.buffer[location];
        }
        const int format = setup.format[location];
        // Normalising maps a colour byte of 255 to 1.0 and a signed byte of 127 to 1.0. Positions
        // at location 0 are exempt, so a byte position of 5 reaches the shader as 5.0.
        const bool normalized = location != 0 && (format == kChannelFormatColor || format == kChannelFormatByte);
        glVertexAttribPointer((GLuint)location, setup.components[location], TypeOfFormat(format),
                              normalized ? GL_TRUE : GL_FALSE, setup.stride[location],
                              reinterpret_cast<const void*>(setup.offset[location]));
    }
    ApplyVertexAttribMaskGLES(setup.mask);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Buffers go back to the manager instead of being deleted here, since the GPU may still be reading
// them.
GLES3VBO::~GLES3VBO()
{
    ReleaseStreams();
    if (m_IndexBuffer)
        m_IndexBuffer->Release();
}

// Gives back the three possible buffers of each stream and frees its copy. The final reset clears
// the mask, stride and slot index, so a stream left unused by the next update is skipped by draws
// and refused by MapVertexStream.
void GLES3VBO::ReleaseStreams()
{
    for (Stream& s : m_StreamRecords)
    {
        for (DataBufferGLES30*& b : s.buffers)
            if (b)
            {
                b->Release();
                b = nullptr;
            }
        if (s.copy)
            FreeWithLabel(s.copy, kMemVertexData);
        s = Stream();
    }
}

void GLES3VBO::UpdateVertexData(const VertexBufferData& data)
{
    // Old buffers are given back before new ones are borrowed, so data that earlier draws still
    // read is not overwritten by this upload.
    ReleaseStreams();
    BufferManagerGLES30& manager = BufferManagerGLES30::Get();
    GfxDeviceStats::DrawStats& stats = GetRealGfxDevice().GetFrameStats().GetDrawStats();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& info = data.streams[s];
        m_Streams[s] = info;
        if (!info.channelMask)
            continue;
        // 100 vertices with a stride of 32 need 3200 bytes. The bounds test below adds the offset
        // in 64 bits so that the sum cannot wrap.
        const int size = data.vertexCount * info.stride;
        const uint8_t* src = data.buffer ? data.buffer + info.offset : nullptr;
        // Data that does not cover the stream is not read past its end.
        if (src && (int64_t)info.offset + size > (int64_t)data.bufferSize)
        {
            ErrorString("Vertex data is smaller than its streams need");
            src = nullptr;
        }
        Stream& st = m_StreamRecords[s];
        st.channelMask = info.channelMask;
        st.stride = info.stride;
        // Only slot 0 is filled here; MapVertexStream borrows the other two when it first needs
        // them.
        st.buffers[0] = manager.GetBuffer(size, VertexKind(m_StreamModes[s]));
        st.buffers[0]->RecreateStorage(size, src);
        st.buffers[0]->RecordUpdate();
        // The copy is the write target when buffers are not mapped, and the source for Recreate.
        // The minimum of 16 bytes means that a stream with no vertices still makes a valid
        // allocation request.
        st.copy = (uint8_t*)MallocWithLabel((size_t)std::max(size, 16), 16, kMemVertexData, 0, __FILE__, __LINE__);
        if (src)
            std::memcpy(st.copy, src, (size_t)size);
        else
            std::memset(st.copy, 0, (size_t)size);
        stats.vboUploads++;
        stats.vboUploadBytes += size;
    }
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    m_VertexCount = data.vertexCount;
}

// Lends a buffer for a single draw. The caller must record the use and then release it, in that
// order, so that the manager sees the current frame and holds the buffer back from reuse.
DataBufferGLES30* GLES3VBO::BorrowIndexBuffer(const uint16_t* indices, int count)
{
    DataBufferGLES30* b = BufferManagerGLES30::Get().GetBuffer(count * 2, kDataBufferDynamicIndex);
    b->RecreateStorage(count * 2, indices);
    return b;
}

void GLES3VBO::UpdateIndexData(const IndexBufferData& data)
{
    // Null indices or a negative count become an empty index set. Draws with a positive index
    // count then fail the range check in DrawImpl.
    const int count = data.indices ? std::max(data.count, 0) : 0;
    const int size = 2 * count;
    const uint32_t kind = m_IndicesDynamic ? kDataBufferDynamicIndex : kDataBufferStaticIndex;
    // A buffer that the GPU may still read is exchanged for another; an idle one is kept and just
    // gets new storage.
    if (m_IndexBuffer && m_IndexBuffer->IsInUse())
    {
        m_IndexBuffer->Release();
        m_IndexBuffer = nullptr;
    }
    if (!m_IndexBuffer)
        m_IndexBuffer = BufferManagerGLES30::Get().GetBuffer(size, kind);
    m_IndexBuffer->RecreateStorage(size, count ? data.indices : nullptr);
    m_IndexBuffer->RecordUpdate();
    // Kept because DrawImpl checks ranges and expands quads from it, and Recreate uploads it
    // again.
    m_Indices.assign(data.indices, data.indices + count);
    GfxDeviceStats::DrawStats& stats = GetRealGfxDevice().GetFrameStats().GetDrawStats();
    stats.ibUploads++;
    stats.ibUploadBytes += size;
}

// Draws a range of the mesh's own indices. GL ES has no quad primitive, so quads are expanded into
// triangles in a borrowed index buffer, while other topologies use the mesh's index buffer
// directly.
void GLES3VBO::DrawImpl(const ChannelBindings& bindings, size_t firstIndexByte, int indexCount, int topology, int,
                        int vertexCount)
{
    if (indexCount <= 0 || !m_IndexBuffer)
        return;
    // Indices are 16 bits wide, so byte offset 12 means index 6.
    const size_t first = firstIndexByte / 2;
    if (first + (size_t)indexCount > m_Indices.size())
    {
        ErrorString("Draw outside the mesh's index data");
        return;
    }
    if (topology != kPrimitiveQuads)
    {
        DrawInternal(bindings, m_IndexBuffer->GetBuffer(), firstIndexByte, indexCount, topology, vertexCount);
        m_IndexBuffer->RecordUse();
        return;
    }
    // Indices that do not complete a quad are dropped: 10 indices give 2 quads, drawn as 12
    // triangle indices.
    const int quads = indexCount / 4;
    if (quads <= 0)
        return;
    std::vector<uint16_t> expanded((size_t)quads * 6, 0);
    ExpandQuadsToTriangles(m_Indices.data() + first, quads, expanded.data());
    DataBufferGLES30* b = BorrowIndexBuffer(expanded.data(), quads * 6);
    DrawInternal(bindings, b->GetBuffer(), 0, quads * 6, kPrimitiveTriangles, vertexCount);
    // The use must be recorded before the release, because the manager goes by the last used frame
    // when it decides whether the buffer has to wait.
    b->RecordUse();
    b->Release();
}

void GLES3VBO::DrawCustomIndexedImpl(const ChannelBindings& bindings, const uint16_t* indices, int indexCount,
                                     int topology, int, int, int vertexCount)
{
    if (!indices || indexCount <= 0)
        return;
    DataBufferGLES30* b = BorrowIndexBuffer(indices, indexCount);
    DrawInternal(bindings, b->GetBuffer(), 0, indexCount, topology, vertexCount);
    b->RecordUse();
    b->Release();
}

// Common end of both draw paths. It settles device state, collects the sources of the mesh's
// channels, applies the vertex inputs and issues the draw. The index offset is in bytes, and
// indexBuffer must hold 16-bit indices.
void GLES3VBO::DrawInternal(const ChannelBindings& bindings, GLuint indexBuffer, size_t indexOffset, int indexCount,
                            int topology, int vertexCount)
{
    GfxDeviceGLES& device = DeviceGLES();
    // The colour source and the topology are handed over before PrepareDrawState, so the state it
    // prepares can take them into account.
    device.SetVertexColorsFromChannel(bindings.GetSourceForTarget(kVertexCompColor) == kShaderChannelColor);
    device.SetTopologyForPrograms(topology);
    device.PrepareDrawState();

    ChannelSources sources;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        // The mask keeps the stream number between 0 and 3, whatever the channel record holds.
        const Stream& st = m_StreamRecords[info.stream & 3];
        const DataBufferGLES30* b = st.buffers[st.index];
        if (!(st.channelMask & (1u << c)) || !b)
            continue;
        sources.present |= 1u << c;
        sources.buffer[c] = b->GetBuffer();
        sources.offset[c] = info.offset;
        sources.format[c] = info.format;
        // A colour is always four bytes, whatever its dimension says. Other channels are clamped
        // to 1 to 4, the component counts glVertexAttribPointer accepts.
        sources.components[c] = info.format == kChannelFormatColor ? 4 : (uint8_t)std::clamp<int>(info.dimension, 1, 4);
        sources.stride[c] = (uint16_t)st.stride;
    }
    const AttribSetup setup = BuildAttribSetup(device, bindings, sources);
    ApplyVertexAttribSetupGLES30(setup);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // The ticks cover the time spent inside the GL call on the CPU, not the time the GPU takes to
    // draw.
    const uint64_t start = GetTicks();
    glDrawElements(GLModeOfTopology(topology), indexCount, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(indexOffset));
    AddDrawStatsGLES2(topology, indexCount, vertexCount, GetTicks() - start);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The current slot of each stream is stamped, including streams this draw did not read.
    // MapVertexStream relies on the stamp when it chooses a slot.
    for (Stream& s : m_StreamRecords)
        if (s.buffers[s.index])
            s.buffers[s.index]->RecordUse();
}

// Lends memory for rewriting a whole stream and returns false for a bad or empty stream or a
// failed mapping. Each successful call must be paired with UnmapVertexStream before the data is
// drawn.
bool GLES3VBO::MapVertexStream(VertexStreamData& out, int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams || !m_StreamRecords[stream].channelMask)
        return false;
    Stream& st = m_StreamRecords[stream];
    const int size = m_VertexCount * st.stride;
    if (st.buffers[st.index] && st.buffers[st.index]->IsInUse())
    {
        // Slots are taken in a ring, 0, 1, 2 and back to 0. Draws use st.index too, so they follow
        // the switch without further work.
        st.index = (st.index + 1) % 3;
        if (!st.buffers[st.index])
        {
            st.buffers[st.index] = BufferManagerGLES30::Get().GetBuffer(size, VertexKind(m_StreamModes[stream]));
            st.buffers[st.index]->EnsureStorage(size);
        }
    }
    uint8_t* pointer = st.copy;
    // An unsynchronised mapping does not wait for earlier draws, which is why a slot in use is
    // left above. Invalidating makes the old contents undefined, so the caller must write every
    // vertex, not just the changed ones.
    if (gGraphicsCaps.streamThroughMappedBuffers)
        pointer = static_cast<uint8_t*>(st.buffers[st.index]->Map(
            0, size, GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_WRITE_BIT));
    if (!pointer)
        return false;
    out.buffer = pointer;
    out.channelMask = st.channelMask;
    out.stride = st.stride;
    out.vertexCount = m_VertexCount;
    m_StreamMapped[stream] = 1;
    return true;
}

// Completes the write begun by MapVertexStream. The mapped flag makes a call without a matching
// map, or a second call, do nothing.
void GLES3VBO::UnmapVertexStream(int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams || !m_StreamMapped[stream])
        return;
    Stream& st = m_StreamRecords[stream];
    DataBufferGLES30* b = st.buffers[st.index];
    // This test must choose the same path as MapVertexStream did: a mapped buffer is unmapped,
    // while data written to the system copy still has to be uploaded.
    if (gGraphicsCaps.streamThroughMappedBuffers)
        b->Unmap();
    else
        b->RecreateStorage(m_VertexCount * st.stride, st.copy);
    b->RecordUpdate();
    m_StreamMapped[stream] = 0;
}

void GLES3VBO::Recreate()
{
    // The old names died with the context: forget them, do not delete them.
    BufferManagerGLES30& manager = BufferManagerGLES30::Get();
    if (m_IndexBuffer)
    {
        m_IndexBuffer->ForgetGLName();
        // The record is deleted rather than released, since a release could put it in a pool and
        // lend it out again without a valid name.
        KAVRA_DELETE(m_IndexBuffer, kMemGfxDevice);
        m_IndexBuffer = manager.GetBuffer((int)m_Indices.size() * 2,
                                          m_IndicesDynamic ? kDataBufferDynamicIndex : kDataBufferStaticIndex);
        m_IndexBuffer->RecreateStorage((int)m_Indices.size() * 2, m_Indices.empty() ? nullptr : m_Indices.data());
    }
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        Stream& st = m_StreamRecords[s];
        for (DataBufferGLES30*& b : st.buffers)
            if (b)
            {
                b->ForgetGLName();
                KAVRA_DELETE(b, kMemGfxDevice);
                b = nullptr;
            }
        // Just slot 0 is rebuilt, so the index must return to it. The size is 0 for a stream
        // without channels, because its stride is 0, and no buffer is borrowed.
        st.index = 0;
        const int size = m_VertexCount * st.stride;
        if (size > 0)
        {
            st.buffers[0] = manager.GetBuffer(size, VertexKind(m_StreamModes[s]));
            st.buffers[0]->RecreateStorage(size, st.copy);
        }
    }
}

// Adds up the GL buffers, including stream slots not currently drawn from. The system-memory
// copies are not counted.
int GLES3VBO::GetRuntimeMemorySize() const
{
    int total = m_IndexBuffer ? m_IndexBuffer->GetSize() : 0;
    for (const Stream& s : m_StreamRecords)
        for (const DataBufferGLES30* b : s.buffers)
            if (b)
                total += b->GetSize();
    return total;
}

// Returns 0 when the current slot has no buffer. The stream number is not checked, so it must be
// below kMaxVertexStreams.
GLuint GLES3VBO::GetStreamBuffer(int stream) const
{
    const Stream& st = m_StreamRecords[stream];
    return st.buffers[st.index] ? st.buffers[st.index]->GetBuffer() : 0;
}

GLuint GLES3VBO::GetIndexBuffer() const
{
    return m_IndexBuffer ? m_IndexBuffer->GetBuffer() : 0;
}

// Skinning works on the slots of stream 0 itself, so a following draw reads its vertices from the
// slot that st.index names.
GLuint GLES3VBO::PrepareSkinningOutput(int byteSize)
{
    Stream& st = m_StreamRecords[0];
    return PrepareSkinOutputSlots(st.buffers, st.index, byteSize);
}

// DynamicGLES3VBO

namespace
{
// Rounds up to a multiple of 64: 100 becomes 128, 64 stays 64, and a negative size becomes 0.
int RoundUp64(int bytes)
{
    return (std::max(bytes, 0) + 63) & ~63;
}

// With explicit flushing, GL takes over just the ranges that are flushed. ReleaseChunk must
// therefore flush what was written before it unmaps.
const GLbitfield kChunkMapFlags =
    GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_WRITE_BIT;
} // namespace

DynamicGLES3VBO::~DynamicGLES3VBO()
{
    ReleaseBuffers();
    if (m_QuadIndexBuffer)
        m_QuadIndexBuffer->Release();
}

// The quad index table is left alone, as its contents depend on the number of quads and not on the
// chunk.
void DynamicGLES3VBO::ReleaseBuffers()
{
    for (DataBufferGLES30** b : {&m_VertexBuffer, &m_IndexBuffer})
        if (*b)
        {
            (*b)->Release();
            *b = nullptr;
        }
    m_VertexMapped = m_IndexMapped = 0;
}

// Lends memory for a new chunk and gives up the previous one, which can no longer be drawn.
// Vertices and indices are placed independently, so one may be in a mapped buffer and the other in
// system memory. A request for zero elements yields a null pointer.
bool DynamicGLES3VBO::GetChunkImpl(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode,
                                   void** outVertices, void** outIndices)
{
    ReleaseBuffers();
    m_Vertices.clear();
    m_Indices.clear();
    m_LastChunkVertices = m_LastChunkIndices = 0;
    const int stride = ComputeDefaultStride(channelMask);
    // Rounding comes before the 1024-byte test: 42 vertices of 24 bytes take 1008 bytes, which
    // round up to 1024 and so qualify for a mapped buffer.
    const int vertexBytes = RoundUp64(stride * std::max(maxVertices, 0));
    const int indexBytes = RoundUp64(2 * std::max(maxIndices, 0));
    const bool mapped = gGraphicsCaps.streamThroughMappedBuffers;
    BufferManagerGLES30& manager = BufferManagerGLES30::Get();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (mapped && vertexBytes >= 1024)
    {
        m_VertexBuffer = manager.GetBuffer(vertexBytes, kDataBufferDynamicVertex);
        m_VertexBuffer->EnsureStorage(vertexBytes);
        vertices = m_VertexBuffer->Map(0, vertexBytes, kChunkMapFlags);
        m_VertexMapped = vertices ? 1 : 0;
        if (!vertices)
        {
            // After a failed mapping the buffer goes back and the pointer stays null, so the block
            // below falls back to system memory.
            m_VertexBuffer->Release();
            m_VertexBuffer = nullptr;
        }
    }
    if (!vertices && vertexBytes > 0)
    {
        m_Vertices.resize((size_t)vertexBytes);
        vertices = m_Vertices.data();
    }
    if (mapped && indexBytes >= 1024)
    {
        m_IndexBuffer = manager.GetBuffer(indexBytes, kDataBufferDynamicIndex);
        m_IndexBuffer->EnsureStorage(indexBytes);
        indices = m_IndexBuffer->Map(0, indexBytes, kChunkMapFlags);
        m_IndexMapped = indices ? 1 : 0;
        if (!indices)
        {
            m_IndexBuffer->Release();
            m_IndexBuffer = nullptr;
        }
    }
    if (!indices && indexBytes > 0)
    {
        m_Indices.resize((size_t)indexBytes / 2);
        indices = m_Indices.data();
    }
    if (outVertices)
        *outVertices = vertices;
    if (outIndices)
        *outIndices = indices;
    m_RenderMode = renderMode;
    m_LastChunkShaderChannelMask = channelMask;
    m_LastChunkStride = (uint32_t)stride;
    // Until ReleaseChunk clears this flag, DrawChunk does nothing, because the contents and the
    // final counts are not settled.
    m_LendsChunk = 1;
    return true;
}

// Takes the counts actually written, which may be lower than those reserved, and makes the data
// ready for DrawChunk. Without a chunk on loan it returns at once.
void DynamicGLES3VBO::ReleaseChunk(int actualVertices, int actualIndices)
{
    if (!m_LendsChunk)
        return;
    const int vertexBytes = std::max(actualVertices, 0) * (int)m_LastChunkStride;
    const int indexBytes = 2 * std::max(actualIndices, 0);
    BufferManagerGLES30& manager = BufferManagerGLES30::Get();
    if (m_VertexBuffer && m_VertexMapped)
    {
        // Only the used part is flushed, rounded up to 64 bytes: 100 bytes written flush 128. The
        // limit keeps the rounded range inside the buffer.
        m_VertexBuffer->FlushMappedRange(0, std::min(RoundUp64(vertexBytes), m_VertexBuffer->GetSize()));
        m_VertexBuffer->Unmap();
        m_VertexMapped = 0;
    }
    else if (vertexBytes >= 1024 && vertexBytes <= (int)m_Vertices.size())
    {
        // Reached when the chunk was written to system memory but is large enough for a buffer.
        // Smaller data stays in m_Vertices, and DrawChunk passes its address to GL. The size test
        // keeps the upload from reading past the vector.
        m_VertexBuffer = manager.GetBuffer(vertexBytes, kDataBufferDynamicVertex);
        m_VertexBuffer->RecreateStorage(vertexBytes, m_Vertices.data());
    }
    if (m_IndexBuffer && m_IndexMapped)
    {
        m_IndexBuffer->FlushMappedRange(0, std::min(RoundUp64(indexBytes), m_IndexBuffer->GetSize()));
        m_IndexBuffer->Unmap();
        m_IndexMapped = 0;
    }
    else if (indexBytes >= 1024 && indexBytes <= (int)m_Indices.size() * 2)
    {
        m_IndexBuffer = manager.GetBuffer(indexBytes, kDataBufferDynamicIndex);
        m_IndexBuffer->RecreateStorage(indexBytes, m_Indices.data());
    }
    m_LastChunkVertices = std::max(actualVertices, 0);
    m_LastChunkIndices = std::max(actualIndices, 0);
    m_LendsChunk = 0;
}

// Returns a buffer of triangle indices for quads made of consecutive vertices. Each quad takes six
// 16-bit indices, or 12 bytes, so 10 vertices give 2 quads and 24 bytes. A larger existing table
// also serves, since its beginning is the same for any number of quads.
GLuint DynamicGLES3VBO::QuadIndexBuffer(int vertices)
{
    const int quads = vertices / 4;
    const int needed = quads * 12;
    if (m_QuadIndexBuffer && m_QuadIndexBuffer->GetSize() >= needed && m_QuadIndexBuffer->IsStorageSpecified())
        return m_QuadIndexBuffer->GetBuffer();
    std::vector<uint16_t> table((size_t)quads * 6);
    for (int q = 0; q < quads; ++q)
    {
        const uint16_t v = (uint16_t)(q * 4);
        uint16_t* p = &table[(size_t)q * 6];
        // The second quad starts at vertex 4 and becomes 5, 6, 4 and 6, 7, 4. Both triangles end
        // with the quad's first vertex, which GL ES uses for flat-shaded values, so the two halves
        // agree.
        p[0] = v + 1;
        p[1] = v + 2;
        p[2] = v;
        p[3] = v + 2;
        p[4] = v + 3;
        p[5] = v;
    }
    if (m_QuadIndexBuffer && m_QuadIndexBuffer->IsInUse())
    {
        m_QuadIndexBuffer->Release();
        m_QuadIndexBuffer = nullptr;
    }
    if (!m_QuadIndexBuffer)
        m_QuadIndexBuffer = BufferManagerGLES30::Get().GetBuffer(needed, kDataBufferStaticIndex);
    m_QuadIndexBuffer->RecreateStorage(needed, table.data());
    return m_QuadIndexBuffer->GetBuffer();
}

// Draws the last released chunk, from buffers or from system memory. The chunk is kept afterwards,
// so it can be drawn again until the next one is requested.
void DynamicGLES3VBO::DrawChunk(const ChannelBindings& bindings)
{
    const int vertices = m_LastChunkVertices;
    const int indices = m_LastChunkIndices;
    if (vertices == 0 || m_LendsChunk)
        return;
    // Indexed by shader channel. The component counts and formats must agree with
    // kDefaultChannelSizes, which sets the distance from one channel to the next.
    static const uint8_t kComponents[kShaderChannelCount] = {3, 3, 4, 2, 2, 4};
    static const uint8_t kFormats[kShaderChannelCount] = {kChannelFormatFloat, kChannelFormatFloat,
                                                          kChannelFormatColor, kChannelFormatFloat,
                                                          kChannelFormatFloat, kChannelFormatFloat};
    ChannelSources sources;
    sources.present = m_LastChunkShaderChannelMask;
    // With a buffer the channel offsets count from 0; without one they are added to the address of
    // the system-memory vertices.
    const uintptr_t base =
        m_VertexBuffer ? 0 : reinterpret_cast<uintptr_t>(m_Vertices.empty() ? nullptr : m_Vertices.data());
    uintptr_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(m_LastChunkShaderChannelMask & (1u << c)))
            continue;
        sources.buffer[c] = m_VertexBuffer ? m_VertexBuffer->GetBuffer() : 0;
        sources.offset[c] = base + offset;
        sources.format[c] = kFormats[c];
        sources.components[c] = kComponents[c];
        sources.stride[c] = (uint16_t)m_LastChunkStride;
        // Present channels are packed in ascending order, and an absent one takes no room: without
        // channel 1, channel 2 starts right after channel 0.
        offset += (uintptr_t)kDefaultChannelSizes[c];
    }
    GfxDeviceGLES& device = PrepareDynamicChunkDrawGLES(m_RenderMode, m_LastChunkShaderChannelMask);
    ApplyVertexAttribSetupGLES30(BuildAttribSetup(device, bindings, sources));

    const GLuint indexBuffer = m_IndexBuffer ? m_IndexBuffer->GetBuffer() : 0;
    // When an index buffer is bound, GL reads this argument as a byte offset, so null means the
    // start of the buffer.
    const void* indexData = m_IndexBuffer ? nullptr : (m_Indices.empty() ? nullptr : m_Indices.data());
    const bool quads = m_RenderMode == kDrawQuads;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quads ? QuadIndexBuffer(vertices) : indexBuffer);
    // The last argument is the index count for quads: 10 vertices give 2 whole quads and 12
    // indices.
    DrawDynamicChunkGLES(m_RenderMode, vertices, indices, indexData, vertices / 4 * 6);
    if (quads)
        m_QuadIndexBuffer->RecordUse();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (DataBufferGLES30* b : {m_VertexBuffer, m_IndexBuffer})
        if (b)
            b->RecordUse();
}

// Nothing is rebuilt here. GetChunkImpl borrows new buffers for the next chunk, and
// QuadIndexBuffer builds its table again when it finds no buffer.
void DynamicGLES3VBO::Recreate()
{
    // The names died with the context; the records are forgotten, not deleted.
    for (DataBufferGLES30** b : {&m_VertexBuffer, &m_IndexBuffer, &m_QuadIndexBuffer})
        if (*b)
        {
            (*b)->ForgetGLName();
            KAVRA_DELETE(*b, kMemGfxDevice);
            *b = nullptr;
        }
    m_VertexMapped = m_IndexMapped = 0;
}
