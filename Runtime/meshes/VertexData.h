#pragma once
// A mesh's vertices: up to six channels (position, normal, colour, uv0, uv1,
// tangent) packed into up to four interleaved streams inside one 32-byte
// aligned block with 16 bytes of slack behind the last stream.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/StrideIterator.h"
#include "Runtime/foundation/math/VertexChannels.h"
#include "Runtime/gfxdevice/VBO.h"
#include "Runtime/objects/Transfer.h"

enum
{
    kMaxVertexStreamsInMesh = 4,
    kMaxVertexChannelFormat = kVertexChannelFormatByte,
    kMaxVertexChannelDimension = 4,
};

// Which channels each stream holds; a channel is named in at most one.
struct VertexStreamsLayout
{
    UInt32 channelMasks[kMaxVertexStreamsInMesh];
};

// Per channel its element format and number of components.
struct VertexChannelsLayout
{
    struct Channel
    {
        UInt8 format;
        UInt8 dimension;
    };
    Channel channels[kVertexChannelCount];
};

extern const VertexStreamsLayout kVertexStreamsDefault; // everything in stream 0
extern const VertexStreamsLayout kVertexStreamsSplit;   // position, normal, tangent | colour, uvs
extern const VertexChannelsLayout kVertexChannelsDefault;
extern const VertexChannelsLayout kVertexChannelsCompressed;
extern const VertexChannelsLayout kVertexChannelsCompressedAggressive;

// Bytes of one component: 4, 2, 4, 1 for Float, Float16, Color32, Byte; 0 for
// anything else.
int GetChannelFormatSize(int format);

class VertexData
{
public:
    VertexData() = default;
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Recomputes the channel and stream records, sizes and counts for the
    // layout; touches no memory. A channel no stream takes is dropped.
    void UpdateStreams(UInt32 channelMask, UInt32 vertexCount, const VertexStreamsLayout& streams,
                       const VertexChannelsLayout& channels);
    // Changes count and layout keeping the values of the first
    // min(old, new) vertices of the channels both layouts hold; new vertices
    // and channels are left uninitialised.
    void Resize(UInt32 vertexCount, UInt32 channelMask, const VertexStreamsLayout& streams,
                const VertexChannelsLayout& channels);
    // Frees the block; counts and layout stay.
    void Deallocate();
    void Swap(VertexData& other);

    VertexStreamsLayout GetStreamsLayout() const;
    VertexChannelsLayout GetChannelsLayout() const;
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
    // Null for an absent channel or when the block is gone.
    template<class T>
    StrideIterator<T> MakeChannelIterator(int channel) const
    {
        const ChannelInfo& c = m_Channels[channel];
        if (c.dimension == 0 || m_Data == nullptr)
            return StrideIterator<T>();
        const StreamInfo& s = m_Streams[c.stream];
        return StrideIterator<T>(static_cast<void*>(m_Data + s.offset + c.offset), s.stride);
    }
    UInt8* GetChannelEnd(int channel) const;

    // The device's description: records, block and count.
    void GetVertexBufferData(VertexBufferData& out) const;

    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The layout stored in a file (channels, streams and the counts) when it
    // describes something a reader can walk; false, with an error and this
    // object emptied, otherwise.
    bool SetLayoutFromFile(UInt32 currentChannels, UInt32 vertexCount, const ChannelInfo* channels, size_t channelCount,
                           const StreamInfo* streams, size_t streamCount);
    // Takes the block read after the layout; false (and emptied) when it is
    // shorter than the layout.
    bool AdoptBlock(UInt8* data, UInt32 byteCount);
    void Clear();

    ChannelInfo m_Channels[kVertexChannelCount] = {};
    StreamInfo m_Streams[kMaxVertexStreamsInMesh] = {};
    UInt32 m_VertexSize = 0;
    UInt8* m_Data = nullptr;
    UInt32 m_CurrentChannels = 0;
    UInt32 m_VertexCount = 0;
    UInt32 m_DataSize = 0;
};

// Converts and copies the masked channels of the first vertexCount vertices.
// Same formats copy the smaller element; Float16 and Byte widen into Float
// (Byte b as b / 255 * 2 - 1); other pairs report "Unsupported conversion of
// vertex formats" and leave that channel alone.
void CopyChannels(UInt32 vertexCount, UInt32 channelMask, const VertexData& source, VertexData& destination);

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

UInt8* AllocateVertexBlock(UInt32 dataSize);

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    UInt32 currentChannels = m_CurrentChannels, vertexCount = m_VertexCount;
    transfer.Transfer(currentChannels, "m_CurrentChannels", kHideInEditorMask);
    transfer.Transfer(vertexCount, "m_VertexCount", kHideInEditorMask);
    DynamicArray<SerializedChannelInfo> channels(kMemTempAlloc);
    DynamicArray<SerializedStreamInfo> streams(kMemTempAlloc);
    if (!transfer.IsReading())
    {
        channels.resize(kVertexChannelCount);
        streams.resize(kMaxVertexStreamsInMesh);
        for (int c = 0; c < kVertexChannelCount; ++c)
            channels[c] = {m_Channels[c].stream, m_Channels[c].offset, m_Channels[c].format, m_Channels[c].dimension};
        for (int s = 0; s < kMaxVertexStreamsInMesh; ++s)
            streams[s] = {m_Streams[s].channelMask, m_Streams[s].offset, m_Streams[s].stride, m_Streams[s].dividerOp,
                          m_Streams[s].frequency};
    }
    transfer.Transfer(channels, "m_Channels", kHideInEditorMask);
    transfer.Transfer(streams, "m_Streams", kHideInEditorMask);
    UInt32 bytes = m_Data ? m_DataSize : 0;
    transfer.TransferTypeless(&bytes, "m_DataSize", kHideInEditorMask);
    if (!transfer.IsReading())
    {
        transfer.TransferTypelessData(bytes, m_Data);
        transfer.Align();
        return;
    }
    ChannelInfo ci[kVertexChannelCount] = {};
    StreamInfo si[kMaxVertexStreamsInMesh] = {};
    for (size_t c = 0; c < kVertexChannelCount && channels.size() == kVertexChannelCount; ++c)
        ci[c] = {channels[c].stream, channels[c].offset, channels[c].format, channels[c].dimension};
    for (size_t s = 0; s < kMaxVertexStreamsInMesh && streams.size() == kMaxVertexStreamsInMesh; ++s)
        si[s].channelMask = streams[s].channelMask;
    const bool layoutOK = SetLayoutFromFile(currentChannels, vertexCount, ci, channels.size(), si, streams.size());
    UInt8* data = bytes && layoutOK ? AllocateVertexBlock(bytes) : nullptr;
    transfer.TransferTypelessData(bytes, data);
    transfer.Align();
    if (layoutOK && !AdoptBlock(data, bytes))
        ErrorString("Mesh vertex data is shorter than its layout; the vertices were dropped.");
}
