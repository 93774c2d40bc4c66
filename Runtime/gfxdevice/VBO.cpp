/*
 * Keeps mesh vertices in system memory and supplies the arithmetic and list links that device
 * buffers share. Buffering first lays out the chosen streams in one block, then copies their
 * bytes; mapping and the channel lookups read that stored layout, so they depend on an earlier
 * buffering call. Stream modes decide which streams are kept and which can be mapped. The list
 * code ties buffers into a circular list through a node inside each one.
 */
#include "Runtime/gfxdevice/VBO.h"

#include "Runtime/foundation/Memory.h"

#include <cstring>

const int kDefaultChannelSizes[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};

// Sums the sizes of the channels set in the mask: 0xB selects channels 0, 1 and 3, giving 12 + 12
// + 8 = 32 bytes.
int ComputeDefaultStride(uint32_t channelMask)
{
    int stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channelMask & (1u << c))
            stride += kDefaultChannelSizes[c];
    return stride;
}

void ExpandQuadsToTriangles(const uint16_t* quads, int quadCount, uint16_t* triangles)
{
    for (int q = 0; q < quadCount; ++q)
    {
        const uint16_t* s = quads + q * 4;
        uint16_t* d = triangles + q * 6;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = s[0];
        d[4] = s[2];
        d[5] = s[3];
    }
}

int PrimitiveCountForTopology(int topology, int count)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return count / 3;
    case kPrimitiveTriangleStrip: return count > 2 ? count - 2 : 0;
    // Dividing first drops an incomplete quad: 7 indices give 7 / 4 * 2 = 2 triangles.
    case kPrimitiveQuads: return count / 4 * 2;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return count > 1 ? count - 1 : 0;
    case kPrimitivePoints: return count;
    default: return 0;
    }
}

void ListElement::RemoveFromList()
{
    // A null prev marks an unlinked node, so removing twice is harmless.
    if (!IsInList())
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

void VBOList::PushBack(ListElement& e)
{
    // Unlinking first moves an already listed node to the end, and must precede the read of
    // m_Root.prev, which may be this very node.
    e.RemoveFromList();
    e.prev = m_Root.prev;
    e.next = &m_Root;
    m_Root.prev->next = &e;
    m_Root.prev = &e;
}

VBO::VBO()
{
    m_ListNode.owner = this;
    std::memset(m_StreamModes, 0, sizeof(m_StreamModes));
    std::memset(m_StreamMapped, 0, sizeof(m_StreamMapped));
    m_IndicesDynamic = 0;
}

VBO::~VBO()
{
    m_ListNode.RemoveFromList();
}

bool VBO::HasStreamWithMode(int mode) const
{
    // An unused stream slot also has a mode, 0 by default, so only slots with channels count.
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamModes[s] == mode && m_Streams[s].channelMask != 0)
            return true;
    return false;
}

BufferedVBO::~BufferedVBO()
{
    FreeVertexBuffer();
}

void BufferedVBO::BufferVertexData(const VertexBufferData& data, const bool copyModes[3])
{
    std::memcpy(m_BufferedChannels, data.channels, sizeof(m_BufferedChannels));
    uint32_t size = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& src = data.streams[s];
        const int mode = m_StreamModes[s];
        if (mode >= 0 && mode <= 2 && copyModes[mode] && src.channelMask != 0)
        {
            m_BufferedStreams[s] = src;
            m_BufferedStreams[s].offset = size;
            // Rounds each stream up to 16 bytes so the next one starts aligned: 5 vertices of
            // stride 12 take 60 bytes and advance size by 64.
            size += ((uint32_t)src.stride * (uint32_t)data.vertexCount + 15u) & ~15u;
        }
        else
            m_BufferedStreams[s] = StreamInfo();
    }
    // The block has 16 bytes beyond the packed streams and is reused when the total is unchanged;
    // otherwise pointers handed out earlier become invalid.
    if ((int)size + 16 != m_AllocatedSize)
    {
        FreeVertexBuffer();
        m_AllocatedSize = (int)size + 16;
        m_VertexData = (uint8_t*)MallocWithLabel((size_t)m_AllocatedSize, 32, kMemVertexData, 0, __FILE__, __LINE__);
    }
    m_UsedSize = (int)size;
    m_VertexCount = data.vertexCount;
    // Without source data the layout and block are still set up, but no vertex bytes are written.
    if (!data.buffer)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& src = data.streams[s];
        if (m_BufferedStreams[s].channelMask == 0 || src.channelMask == 0)
            continue;
        const size_t bytes = (size_t)src.stride * (size_t)data.vertexCount;
        // A layout that points past the caller's data is not copied from.
        if (data.bufferSize > 0 && (size_t)src.offset + bytes > (size_t)data.bufferSize)
            continue;
        std::memcpy(m_VertexData + m_BufferedStreams[s].offset, data.buffer + src.offset, bytes);
    }
}

void BufferedVBO::BufferAllVertexData(const VertexBufferData& data)
{
    static const bool kAll[3] = {true, true, true};
    BufferVertexData(data, kAll);
}

void BufferedVBO::BufferAccessibleVertexData(const VertexBufferData& data)
{
    // Indexed by stream mode: no-access streams are left out of the copy.
    static const bool kAccessible[3] = {false, true, true};
    BufferVertexData(data, kAccessible);
}

void BufferedVBO::FreeVertexBuffer()
{
    if (m_AllocatedSize != 0)
        FreeWithLabel(m_VertexData, kMemVertexData);
    m_AllocatedSize = 0;
    m_VertexData = nullptr;
}

void BufferedVBO::GetChannelDataAndStrides(uint8_t* pointers[kShaderChannelCount],
                                           int strides[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& ch = m_BufferedChannels[c];
        // Absent channels, or a freed block, yield null and stride 0.
        if (ch.dimension == 0 || !m_VertexData)
        {
            pointers[c] = nullptr;
            strides[c] = 0;
            continue;
        }
        const StreamInfo& st = m_BufferedStreams[ch.stream & 3];
        pointers[c] = m_VertexData + st.offset + ch.offset;
        strides[c] = st.stride;
    }
}

void BufferedVBO::GetChannelOffsetsAndStrides(size_t offsets[kShaderChannelCount],
                                              int strides[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& ch = m_BufferedChannels[c];
        const StreamInfo& st = m_BufferedStreams[ch.stream & 3];
        // Offsets count from the start of the block and need no live memory.
        offsets[c] = (size_t)st.offset + ch.offset;
        strides[c] = st.stride;
    }
}

bool BufferedVBO::MapVertexStream(VertexStreamData& out, int stream)
{
    if (m_StreamModes[stream] == kStreamModeNoAccess || !m_VertexData)
        return false;
    // Hands out the stored bytes themselves, so writes land directly and unmapping only clears the
    // flag.
    out.buffer = m_VertexData + m_BufferedStreams[stream].offset;
    out.channelMask = m_BufferedStreams[stream].channelMask;
    out.stride = m_BufferedStreams[stream].stride;
    out.vertexCount = m_VertexCount;
    m_StreamMapped[stream] = 1;
    return true;
}

void BufferedVBO::UnmapVertexStream(int stream)
{
    m_StreamMapped[stream] = 0;
}
