#include "Runtime/meshes/Mesh.h"

#include <algorithm>
#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/math/Half.h"

const VertexStreamsLayout kVertexStreamsDefault = {{kVertexChannelMaskAll, 0, 0, 0}};
const VertexStreamsLayout kVertexStreamsSplit = {{0x23, 0x1C, 0, 0}};
const VertexChannelsLayout kVertexChannelsDefault = {{
    {kVertexChannelFormatFloat, 3},
    {kVertexChannelFormatFloat, 3},
    {kVertexChannelFormatColor32, 1},
    {kVertexChannelFormatFloat, 2},
    {kVertexChannelFormatFloat, 2},
    {kVertexChannelFormatFloat, 4},
}};

namespace
{
const int kChannelFormatSizes[4] = {4, 2, 4, 1};
const size_t kVertexDataSlack = 16;
const size_t kVertexDataAlign = 32;

UInt8* AllocateVertexBlock(UInt32 dataSize)
{
    return static_cast<UInt8*>(KAVRA_MALLOC_ALIGNED(kMemVertexData, dataSize + kVertexDataSlack, kVertexDataAlign));
}

UInt32 AlignUp16(UInt32 v)
{
    return (v + 15u) & ~15u;
}
} // namespace

int GetChannelFormatSize(int format)
{
    return format >= 0 && format < 4 ? kChannelFormatSizes[format] : 0;
}

VertexData::~VertexData()
{
    Deallocate();
}

void VertexData::Deallocate()
{
    if (m_Data)
        FreeWithLabel(m_Data, kMemVertexData);
    m_Data = nullptr;
}

void VertexData::UpdateStreams(UInt32 channelMask, UInt32 vertexCount, const VertexStreamsLayout& streams,
                               const VertexChannelsLayout& channels)
{
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    UInt32 end = 0;
    for (int s = 0; s < kMaxVertexStreamsInMesh; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo();
        const UInt32 mask = streams.channelMasks[s] & channelMask;
        stream.channelMask = mask;
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if (!(mask & (1u << c)))
                continue;
            ChannelInfo& info = m_Channels[c];
            info.stream = (UInt8)s;
            info.offset = stream.stride;
            info.format = channels.channels[c].format;
            info.dimension = channels.channels[c].dimension;
            stream.stride = (UInt8)(stream.stride + GetChannelFormatSize(info.format) * info.dimension);
        }
        stream.offset = AlignUp16(end);
        end = stream.offset + UInt32(stream.stride) * vertexCount;
        m_VertexSize += stream.stride;
    }
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (!(m_CurrentChannels & (1u << c)))
            m_Channels[c] = ChannelInfo();
    m_DataSize = end;
}

void VertexData::Resize(UInt32 vertexCount, UInt32 channelMask, const VertexStreamsLayout& streams,
                        const VertexChannelsLayout& channels)
{
    ChannelInfo oldChannels[kVertexChannelCount];
    StreamInfo oldStreams[kMaxVertexStreamsInMesh];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const UInt32 oldMask = m_CurrentChannels;
    const UInt32 oldCount = m_VertexCount;
    UInt8* oldData = m_Data;

    UpdateStreams(channelMask, vertexCount, streams, channels);

    if (oldData && std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        m_Data = static_cast<UInt8*>(ReallocWithLabel(oldData, m_DataSize + kVertexDataSlack, kVertexDataAlign,
                                                      kMemVertexData, 0, __FILE__, __LINE__));
        return;
    }
    m_Data = AllocateVertexBlock(m_DataSize);
    if (oldData)
    {
        // A view of the old layout to copy from.
        VertexData old;
        std::memcpy(old.m_Channels, oldChannels, sizeof(oldChannels));
        std::memcpy(old.m_Streams, oldStreams, sizeof(oldStreams));
        old.m_CurrentChannels = oldMask;
        old.m_VertexCount = oldCount;
        old.m_Data = oldData;
        CopyChannels(std::min(vertexCount, oldCount), m_CurrentChannels & oldMask, old, *this);
        // old frees the previous block
    }
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
}

bool VertexData::ConformsToStreamsLayout(const VertexStreamsLayout& layout) const
{
    for (int s = 0; s < kMaxVertexStreamsInMesh; ++s)
        if (m_Streams[s].channelMask & ~layout.channelMasks[s])
            return false;
    return true;
}

bool VertexData::ConformsToChannelsLayout(const VertexChannelsLayout& layout) const
{
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (info.dimension != 0 &&
            (info.format != layout.channels[c].format || info.dimension != layout.channels[c].dimension))
            return false;
    }
    return true;
}

void VertexData::GetVertexBufferData(VertexBufferData& out) const
{
    std::memcpy(out.channels, m_Channels, sizeof(m_Channels));
    std::memcpy(out.streams, m_Streams, sizeof(m_Streams));
    out.buffer = m_Data;
    out.bufferSize = (int)m_DataSize;
    out.vertexCount = (int)m_VertexCount;
}

void VertexData::ReadFromParts(UInt32 currentChannels, UInt32 vertexCount, const ChannelInfo* channels,
                               int channelCount, const StreamInfo* streams, int streamCount)
{
    Deallocate();
    if (channelCount == kVertexChannelCount)
        std::memcpy(m_Channels, channels, sizeof(m_Channels));
    if (streamCount == kMaxVertexStreamsInMesh)
        std::memcpy(m_Streams, streams, sizeof(m_Streams));
    else
        for (StreamInfo& s : m_Streams)
            s = StreamInfo();
    VertexStreamsLayout streamLayout = {};
    VertexChannelsLayout channelLayout = {};
    UInt32 allStreams = 0;
    for (int s = 0; s < kMaxVertexStreamsInMesh; ++s)
    {
        streamLayout.channelMasks[s] = m_Streams[s].channelMask;
        allStreams |= m_Streams[s].channelMask;
    }
    // The layout comes from a file: a channel of an unknown format or more
    // than four components, or a vertex count past 16-bit indices, would make
    // the 8-bit strides and the data size wrap and readers run off the block.
    bool invalid = vertexCount > 65535;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        const bool used = ((allStreams ? allStreams : currentChannels) & (1u << c)) != 0;
        if (used && info.dimension != 0 && (info.format >= 4 || info.dimension > 4))
            invalid = true;
        channelLayout.channels[c] = {m_Channels[c].format, m_Channels[c].dimension};
    }
    if (invalid)
    {
        ErrorString("Mesh vertex layout is invalid; the vertices were dropped.");
        for (ChannelInfo& c : m_Channels)
            c = ChannelInfo();
        for (StreamInfo& st : m_Streams)
            st = StreamInfo();
        UpdateStreams(0, 0, kVertexStreamsDefault, kVertexChannelsDefault);
        return;
    }
    if (allStreams != 0)
        UpdateStreams(allStreams, vertexCount, streamLayout, channelLayout);
    else
        UpdateStreams(currentChannels, vertexCount, kVertexStreamsDefault, kVertexChannelsDefault);
}

bool VertexData::AdoptData(UInt8* data, UInt32 byteCount)
{
    Deallocate();
    // A block shorter than the layout needs would let every reader run off its end.
    if (byteCount < m_DataSize)
    {
        if (data)
            FreeWithLabel(data, kMemVertexData);
        UpdateStreams(0, 0, kVertexStreamsDefault, kVertexChannelsDefault);
        return false;
    }
    m_Data = data;
    m_DataSize = byteCount;
    return true;
}

UInt8* VertexData::AllocateForReading(UInt32 byteCount)
{
    return AllocateVertexBlock(byteCount);
}

void CopyChannels(UInt32 vertexCount, UInt32 channelMask, const VertexData& src, VertexData& dst)
{
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const ChannelInfo& si = src.GetChannel(c);
        const ChannelInfo& di = dst.GetChannel(c);
        if (si.dimension == 0 || di.dimension == 0 || !src.GetDataPtr() || !dst.GetDataPtr())
            continue;
        const UInt8* sp = src.GetDataPtr() + src.GetStream(si.stream).offset + si.offset;
        UInt8* dp = dst.GetDataPtr() + dst.GetStream(di.stream).offset + di.offset;
        const int ss = src.GetStream(si.stream).stride, ds = dst.GetStream(di.stream).stride;
        const int n = std::min<int>(si.dimension, di.dimension);
        if (si.format == di.format)
        {
            const int bytes = GetChannelFormatSize(si.format) * std::min<int>(si.dimension, di.dimension);
            for (UInt32 v = 0; v < vertexCount; ++v, sp += ss, dp += ds)
                std::memcpy(dp, sp, bytes);
        }
        else if (di.format == kVertexChannelFormatFloat && si.format == kVertexChannelFormatFloat16)
        {
            for (UInt32 v = 0; v < vertexCount; ++v, sp += ss, dp += ds)
            {
                float* out = reinterpret_cast<float*>(dp);
                for (int k = 0; k < di.dimension; ++k)
                {
                    UInt16 h = 0;
                    if (k < n)
                        std::memcpy(&h, sp + 2 * k, 2);
                    out[k] = k < n ? HalfToFloat(h) : 0.0f;
                }
            }
        }
        else if (di.format == kVertexChannelFormatFloat && si.format == kVertexChannelFormatByte)
        {
            for (UInt32 v = 0; v < vertexCount; ++v, sp += ss, dp += ds)
            {
                float* out = reinterpret_cast<float*>(dp);
                for (int k = 0; k < di.dimension; ++k)
                    out[k] = k < n ? sp[k] / 255.0f * 2.0f - 1.0f : 0.0f;
            }
        }
        else
            ErrorString("Unsupported conversion of vertex formats");
    }
}
