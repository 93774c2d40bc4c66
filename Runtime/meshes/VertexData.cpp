/*
 * Keeps a mesh's vertices in one owned block cut into streams and works out where each channel
 * lies in it. UpdateStreams turns a channel mask and two layout tables into offsets, strides and a
 * total size without touching the block; Resize builds on it and carries old vertices over through
 * CopyChannels. Loading takes two steps in order: SetLayoutFromFile checks and sets the layout,
 * then AdoptBlock takes the bytes if they are enough for it. The destructor frees the block, so
 * code that moves the pointer elsewhere must null the old holder.
 */
#include "Runtime/meshes/VertexData.h"

#include <algorithm>
#include <cstring>

#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/math/Half.h"

const VertexStreamsLayout kVertexStreamsDefault = {{kVertexChannelMaskAll, 0, 0, 0}};
// Geometry goes to stream 0 and colour with texture coordinates to stream 1, so each group is
// contiguous in memory.
const VertexStreamsLayout kVertexStreamsSplit = {
    {kVertexChannelMaskPosition | kVertexChannelMaskNormal | kVertexChannelMaskTangent,
     kVertexChannelMaskColor | kVertexChannelMaskUV0 | kVertexChannelMaskUV1, 0, 0}};
// Entries are indexed by channel number and hold a format and a component count. With all channels
// in one stream a vertex takes 12 + 12 + 4 + 8 + 8 + 16 = 60 bytes.
const VertexChannelsLayout kVertexChannelsDefault = {{
    {kVertexChannelFormatFloat, 3},
    {kVertexChannelFormatFloat, 3},
    {kVertexChannelFormatColor32, 1},
    {kVertexChannelFormatFloat, 2},
    {kVertexChannelFormatFloat, 2},
    {kVertexChannelFormatFloat, 4},
}};
// Half floats bring the full vertex down to 12 + 8 + 4 + 4 + 4 + 8 = 40 bytes. The second channel
// has four components, not three, which keeps its size a multiple of four.
const VertexChannelsLayout kVertexChannelsCompressed = {{
    {kVertexChannelFormatFloat, 3},
    {kVertexChannelFormatFloat16, 4},
    {kVertexChannelFormatColor32, 1},
    {kVertexChannelFormatFloat16, 2},
    {kVertexChannelFormatFloat16, 2},
    {kVertexChannelFormatFloat16, 4},
}};
// Two channels shrink further to four bytes each, for a full vertex of 32 bytes.
const VertexChannelsLayout kVertexChannelsCompressedAggressive = {{
    {kVertexChannelFormatFloat, 3},
    {kVertexChannelFormatByte, 4},
    {kVertexChannelFormatColor32, 1},
    {kVertexChannelFormatFloat16, 2},
    {kVertexChannelFormatFloat16, 2},
    {kVertexChannelFormatByte, 4},
}};

namespace
{
// Bytes per component, indexed by the format number; GetChannelFormatSize guards the range.
const int kChannelFormatSizes[4] = {4, 2, 4, 1};
const size_t kVertexDataSlack = 16;
const size_t kVertexDataAlign = 32;
} // namespace

UInt8* AllocateVertexBlock(UInt32 dataSize)
{
    // The slack is extra room that m_DataSize does not count. Resize must ask for the same slack,
    // alignment and label when it reallocates, and Deallocate frees with the same label.
    return static_cast<UInt8*>(
        MallocWithLabel(size_t(dataSize) + kVertexDataSlack, kVertexDataAlign, kMemVertexData, 0, __FILE__, __LINE__));
}

int GetChannelFormatSize(int format)
{
    // An unknown format counts as size 0, so it adds nothing to a stride and the table is not read
    // out of bounds.
    return format >= 0 && format < 4 ? kChannelFormatSizes[format] : 0;
}

VertexData::~VertexData()
{
    Deallocate();
}

// Frees only the block and leaves the layout and sizes as they are. AdoptBlock relies on that,
// since it compares against m_DataSize after this call.
void VertexData::Deallocate()
{
    if (m_Data)
        FreeWithLabel(m_Data, kMemVertexData);
    m_Data = nullptr;
}

void VertexData::Clear()
{
    Deallocate();
    for (ChannelInfo& c : m_Channels)
        c = ChannelInfo();
    for (StreamInfo& st : m_Streams)
        st = StreamInfo();
    m_VertexSize = m_CurrentChannels = m_VertexCount = m_DataSize = 0;
}

// Recomputes the channel and stream records, counts and sizes for a layout. m_Data is left alone,
// so the caller has to bring the block in line afterwards.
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
        const UInt32 mask = streams.channelMasks[s] & channelMask & kVertexChannelMaskAll;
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
            // Channels are packed in ascending channel number: each starts at the stride reached
            // so far and then adds its own size.
            info.offset = stream.stride;
            info.format = channels.channels[c].format;
            info.dimension = channels.channels[c].dimension;
            // The stride is kept in one byte, so the channels of one stream must not add up to
            // more than 255 bytes.
            stream.stride = (UInt8)(stream.stride + GetChannelFormatSize(info.format) * info.dimension);
        }
        // Streams start on 16-byte boundaries: one of stride 12 with 3 vertices ends at 36, and
        // the next begins at 48. The total is not rounded up after the last stream.
        stream.offset = (end + 15u) & ~15u;
        end = stream.offset + UInt32(stream.stride) * vertexCount;
        m_VertexSize += stream.stride;
    }
    // Absent channels lose their old records; otherwise they would look present to readers and
    // upset the comparison in Resize.
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (!(m_CurrentChannels & (1u << c)))
            m_Channels[c] = ChannelInfo();
    m_DataSize = end;
}

// Changes the layout or the vertex count and keeps what both versions share. Vertices past the old
// count, and channels the old layout lacked, are not filled in here.
void VertexData::Resize(UInt32 vertexCount, UInt32 channelMask, const VertexStreamsLayout& streams,
                        const VertexChannelsLayout& channels)
{
    // The old block and its records move into a local object whose destructor frees the block.
    // m_Data is nulled so that two objects never own it at once.
    VertexData old;
    std::memcpy(old.m_Channels, m_Channels, sizeof(m_Channels));
    std::memcpy(old.m_Streams, m_Streams, sizeof(m_Streams));
    old.m_CurrentChannels = m_CurrentChannels;
    old.m_VertexCount = m_VertexCount;
    old.m_Data = m_Data;
    m_Data = nullptr;

    UpdateStreams(channelMask, vertexCount, streams, channels);

    // Offsets are part of the comparison. A single stream always starts at 0 and passes when only
    // the vertex count changes; with two streams a new count usually moves the second one, and the
    // copy below is needed.
    if (old.m_Data && std::memcmp(old.m_Channels, m_Channels, sizeof(m_Channels)) == 0 &&
        std::memcmp(old.m_Streams, m_Streams, sizeof(m_Streams)) == 0)
    {
        // Same records: the kept vertices move with the block.
        m_Data = static_cast<UInt8*>(ReallocWithLabel(old.m_Data, size_t(m_DataSize) + kVertexDataSlack,
                                                      kVertexDataAlign, kMemVertexData, 0, __FILE__, __LINE__));
        // The reallocation has taken over the old block, so the local object must not free it
        // again.
        old.m_Data = nullptr;
        return;
    }
    m_Data = AllocateVertexBlock(m_DataSize);
    // Copies only the vertices and channels that both sides have, converting formats where
    // CopyChannels can.
    if (old.m_Data)
        CopyChannels(std::min(vertexCount, old.m_VertexCount), m_CurrentChannels & old.m_CurrentChannels, old, *this);
    // old frees the previous block
}

// Exchanges the block together with the records that describe it, without copying vertices. A new
// member that describes the block has to be added here too.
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

VertexStreamsLayout VertexData::GetStreamsLayout() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kMaxVertexStreamsInMesh; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

// Returns a copy, which lets SetLayoutFromFile pass the result to UpdateStreams while that
// rewrites m_Channels.
VertexChannelsLayout VertexData::GetChannelsLayout() const
{
    VertexChannelsLayout layout;
    for (int c = 0; c < kVertexChannelCount; ++c)
        layout.channels[c] = {m_Channels[c].format, m_Channels[c].dimension};
    return layout;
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
        // Absent channels fit any layout; present ones must match in both format and component
        // count.
        if (info.dimension != 0 &&
            (info.format != layout.channels[c].format || info.dimension != layout.channels[c].dimension))
            return false;
    }
    return true;
}

UInt8* VertexData::GetChannelEnd(int channel) const
{
    StrideIterator<UInt8> begin = MakeChannelIterator<UInt8>(channel);
    // This is where the channel of one further vertex would start, a bound for comparing and not
    // for reading. With stride 24 and 10 vertices it lies 240 bytes after the channel's first
    // element.
    return begin.IsNull() ? nullptr : begin.GetPointer() + size_t(m_VertexCount) * begin.GetStride();
}

void VertexData::GetVertexBufferData(VertexBufferData& out) const
{
    std::memcpy(out.channels, m_Channels, sizeof(m_Channels));
    std::memcpy(out.streams, m_Streams, sizeof(m_Streams));
    // The pointer is lent, not copied: this object still owns the block, and the pointer goes
    // stale once the block is resized or freed.
    out.buffer = m_Data;
    out.bufferSize = (int)m_DataSize;
    out.vertexCount = (int)m_VertexCount;
}

// Takes a layout read from a file, or the default layout when the streams name no channels. The
// file's own offsets and strides are not used; UpdateStreams computes them anew from masks,
// formats and component counts. On success there is a size but no block until AdoptBlock supplies
// one.
bool VertexData::SetLayoutFromFile(UInt32 currentChannels, UInt32 vertexCount, const ChannelInfo* channels,
                                   size_t channelCount, const StreamInfo* streams, size_t streamCount)
{
    Deallocate();
    if (channelCount == kVertexChannelCount)
        std::memcpy(m_Channels, channels, sizeof(m_Channels));
    VertexStreamsLayout streamLayout = {};
    UInt32 allStreams = 0;
    // The stream records count only when the file has exactly the expected number of them;
    // otherwise the masks stay 0.
    for (int s = 0; s < kMaxVertexStreamsInMesh && streamCount == kMaxVertexStreamsInMesh; ++s)
    {
        streamLayout.channelMasks[s] = streams[s].channelMask & kVertexChannelMaskAll;
        allStreams |= streamLayout.channelMasks[s];
    }
    const bool fromStreams = allStreams != 0;
    const UInt32 used = fromStreams ? allStreams : currentChannels & kVertexChannelMaskAll;
    // A file layout names formats and sizes: one past the known formats or
    // four components would make the byte strides wrap and every reader run
    // off the block; more than 65535 vertices cannot be indexed in 16 bits.
    const char* problem = nullptr;
    if (vertexCount > 65535)
        problem = "has more than 65535 vertices";
    for (int c = 0; c < kVertexChannelCount && fromStreams && !problem; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (!(used & (1u << c)))
            continue;
        if (info.format > kMaxVertexChannelFormat)
            problem = "names an unknown channel format";
        else if (info.dimension > kMaxVertexChannelDimension)
            problem = "has a channel of more than four components";
    }
    if (fromStreams && !problem)
    {
        // Channels of no components are absent; a stride past a byte cannot
        // be walked.
        for (int s = 0; s < kMaxVertexStreamsInMesh && !problem; ++s)
        {
            // A reference, so that removing an absent channel changes the layout passed to
            // UpdateStreams.
            UInt32& mask = streamLayout.channelMasks[s];
            int stride = 0;
            for (int c = 0; c < kVertexChannelCount; ++c)
            {
                if (!(mask & (1u << c)))
                    continue;
                if (m_Channels[c].dimension == 0)
                {
                    mask &= ~(1u << c);
                    continue;
                }
                stride += GetChannelFormatSize(m_Channels[c].format) * m_Channels[c].dimension;
            }
            if (stride > 255)
                problem = "has a stride past 255 bytes";
        }
    }
    if (problem)
    {
        // Some file records are already copied into m_Channels by now, so everything is reset and
        // not just the counts.
        Clear();
        std::string message = "Mesh vertex layout is invalid (it ";
        message += problem;
        message += "); the vertices were dropped.";
        ErrorString(message);
        return false;
    }
    if (fromStreams)
    {
        // Joined again, because the loop above may have removed channels after allStreams was
        // formed.
        UInt32 mask = 0;
        for (UInt32 m : streamLayout.channelMasks)
            mask |= m;
        UpdateStreams(mask, vertexCount, streamLayout, GetChannelsLayout());
    }
    else
        UpdateStreams(currentChannels, vertexCount, kVertexStreamsDefault, kVertexChannelsDefault);
    return true;
}

// Takes ownership of data whether it succeeds or not: a refused block is freed here, so the caller
// must not free it. The block has to come from the kMemVertexData label, as AllocateVertexBlock
// provides.
bool VertexData::AdoptBlock(UInt8* data, UInt32 byteCount)
{
    Deallocate();
    // If the layout needs 480 bytes, 480 or 500 are accepted and 470 are refused. Refusing also
    // clears the layout, so it never describes vertices that are not there.
    if (byteCount < m_DataSize || (!data && m_DataSize != 0))
    {
        if (data)
            FreeWithLabel(data, kMemVertexData);
        Clear();
        return false;
    }
    m_Data = data;
    m_DataSize = byteCount;
    return true;
}

// Copies the channels in the mask from one layout to another, vertex by vertex. The caller must
// keep vertexCount within both blocks, as Resize does by passing the smaller count.
void CopyChannels(UInt32 vertexCount, UInt32 channelMask, const VertexData& src, VertexData& dst)
{
    if (!src.GetDataPtr() || !dst.GetDataPtr())
        return;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        const ChannelInfo& si = src.GetChannel(c);
        const ChannelInfo& di = dst.GetChannel(c);
        if (si.dimension == 0 || di.dimension == 0)
            continue;
        // A channel's first element lies at its stream's start plus its offset within the vertex;
        // from there each side advances by its own stride.
        const UInt8* sp = src.GetDataPtr() + src.GetStream(si.stream).offset + si.offset;
        UInt8* dp = dst.GetDataPtr() + dst.GetStream(di.stream).offset + di.offset;
        const int ss = src.GetStream(si.stream).stride, ds = dst.GetStream(di.stream).stride;
        const int n = std::min<int>(si.dimension, di.dimension);
        // Equal formats are copied as raw bytes. Components that only the destination has are not
        // written here, while the converting branches set them to 0.
        if (si.format == di.format)
        {
            // The smaller element: a wider source never spills into the
            // destination's next channel.
            const int bytes = GetChannelFormatSize(si.format) * n;
            for (UInt32 v = 0; v < vertexCount; ++v, sp += ss, dp += ds)
                std::memcpy(dp, sp, bytes);
        }
        else if (di.format == kVertexChannelFormatFloat && si.format == kVertexChannelFormatFloat16)
        {
            for (UInt32 v = 0; v < vertexCount; ++v, sp += ss, dp += ds)
                for (int k = 0; k < di.dimension; ++k)
                {
                    float value = 0.0f;
                    if (k < n)
                    {
                        UInt16 h;
                        std::memcpy(&h, sp + 2 * k, 2);
                        value = HalfToFloat(h);
                    }
                    std::memcpy(dp + 4 * k, &value, 4);
                }
        }
        else if (di.format == kVertexChannelFormatFloat && si.format == kVertexChannelFormatByte)
        {
            for (UInt32 v = 0; v < vertexCount; ++v, sp += ss, dp += ds)
                for (int k = 0; k < di.dimension; ++k)
                {
                    // Maps 0 to 255 onto -1 to 1: byte 0 gives -1, 255 gives 1, and 128 gives
                    // about 0.004, so no byte maps to exactly 0.
                    const float value = k < n ? sp[k] / 255.0f * 2.0f - 1.0f : 0.0f;
                    std::memcpy(dp + 4 * k, &value, 4);
                }
        }
        else
            ErrorString("Unsupported conversion of vertex formats");
    }
}
