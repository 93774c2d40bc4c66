#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/foundation/math/Matrix3x3.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/persistence/CopySerialized.h"
#include "Runtime/player/ModuleInterfaces.h"

IMPLEMENT_OBJECT_SERIALIZE(Mesh)

namespace
{
const size_t kMaxMeshVertices = 65535;

IDPool& MeshIDPool()
{
    static IDPool pool;
    return pool;
}

// Appends the triangles of one submesh's indices.
void AppendTriangles(DynamicArray<UInt32>& out, const UInt16* idx, UInt32 count, int topology)
{
    switch (topology)
    {
    case kPrimitiveTopologyTriangles:
        for (UInt32 i = 0; i < count; ++i)
            out.push_back(idx[i]);
        break;
    case kPrimitiveTopologyQuads:
        // Whole quads only: a trailing partial quad adds nothing.
        out.reserve(out.size() + count / 4 * 6);
        for (UInt32 q = 0; q + 3 < count; q += 4)
        {
            const UInt32 tri[6] = {idx[q], idx[q + 1], idx[q + 2], idx[q], idx[q + 2], idx[q + 3]};
            for (UInt32 v : tri)
                out.push_back(v);
        }
        break;
    case kPrimitiveTopologyTriangleStrip:
        for (UInt32 i = 0; i + 2 < count; ++i)
        {
            const UInt32 a = idx[i], b = idx[i + 1], c = idx[i + 2];
            if (a == b || a == c || b == c)
                continue;
            out.push_back(i & 1 ? b : a);
            out.push_back(i & 1 ? a : b);
            out.push_back(c);
        }
        break;
    default: break;
    }
}

AABB BoxOrZero(const MinMaxAABB& box)
{
    return box.IsEmpty() ? AABB::zero : box.ToAABB();
}

void ReportChannelCountMismatch(const char* name)
{
    EngineString message = "Mesh.";
    message += name;
    message += " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
    ErrorString(message);
}

UInt8 ColorComponentToByte(float c)
{
    if (!(c > 0.0f))
        return 0;
    if (c > 1.0f)
        return 255;
    return (UInt8)SaturatingFloatToUInt32(c * 255.0f + 0.5f);
}
} // namespace

// ---------------------------------------------------------------------------
// Object users.

void MeshUserList::Notify(int kind)
{
    if (kind == kMeshUserDeleted)
    {
        while (IntrusiveListNode<MeshObjectUser>* node = m_List.First())
        {
            MeshObjectUser* user = node->GetOwner();
            node->Unlink();
            user->OnMeshObjectDeleted();
        }
    }
    else if (kind == kMeshUserChanged)
    {
        for (IntrusiveListNode<MeshObjectUser>* node = m_List.First(); node;)
        {
            IntrusiveListNode<MeshObjectUser>* next = m_List.Next(node);
            node->GetOwner()->OnMeshObjectChanged();
            node = next;
        }
    }
}

// ---------------------------------------------------------------------------
// Life cycle.

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_BindPose.set_memory_label(label);
    m_BoneNameHashes.set_memory_label(label);
    m_CachedBonesAABB.set_memory_label(label);
    m_Skin.set_memory_label(label);
    m_CachedSkin2.set_memory_label(label);
    m_CachedSkin1.set_memory_label(label);
}

Mesh::~Mesh()
{
    CleanupBeforeDestroy();
    m_MeshUsers.Clear();
}

void Mesh::RegisterClass()
{
    RegisterObjectClass<Mesh>();
}

void Mesh::CleanupBeforeDestroy()
{
    WaitOnRenderThreadUse();
    // Each user leaves the list before it hears, as it forgets the mesh.
    while (MeshUserNode* node = m_MeshUsers.First())
    {
        Object* owner = node->GetOwner();
        node->Unlink();
        MessageData data = MessageData::Pointer(this, kClassID);
        if (Kavra::Component* component = dynamic_cast<Kavra::Component*>(owner))
            component->SendMessageToComponent(kDidDeleteMesh, data);
    }
    NotifyObjectUsers(kMeshUserDeleted);
    ReleaseCollisionMeshes();
    FreeVBO();
    if (m_InternalMeshID != 0)
    {
        MeshIDPool().Free((UInt32)m_InternalMeshID);
        m_InternalMeshID = 0;
    }
}

void Mesh::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    if (m_CollisionMesh.HasHandle() && !(mode & kFinishLoadFromFile))
        m_CollisionMesh.dirty = true;
    if (mode & kFinishLoadThreaded)
    {
        // The streams cooked on the loading thread become physics meshes.
        IPhysics* physics = GetIPhysics();
        if (physics && m_CollisionMesh.triangleStream)
        {
            if (m_CollisionMesh.triangleMesh)
                physics->ReleaseTriangleMesh(m_CollisionMesh.triangleMesh);
            m_CollisionMesh.triangleMesh = physics->CreateMeshFromStream(0, *m_CollisionMesh.triangleStream);
        }
        if (physics && m_CollisionMesh.convexStream)
        {
            if (m_CollisionMesh.convexMesh)
                physics->ReleaseConvexMesh(m_CollisionMesh.convexMesh);
            m_CollisionMesh.convexMesh = physics->CreateMeshFromStream(1, *m_CollisionMesh.convexStream);
        }
        m_CollisionMesh.triangleStream.reset();
        m_CollisionMesh.convexStream.reset();
    }
    UploadMeshData(!m_IsReadable);
    if (m_InternalMeshID == 0)
        m_InternalMeshID = (int)MeshIDPool().Allocate();
}

void Mesh::ThreadAwake()
{
    IPhysics* physics = GetIPhysics();
    if (!physics)
        return;
    if (m_MeshUsageFlags & kMeshUsageCookTriangles)
        m_CollisionMesh.triangleStream = physics->CookMeshToStream(*this, false);
    if (m_MeshUsageFlags & kMeshUsageCookConvex)
        m_CollisionMesh.convexStream = physics->CookMeshToStream(*this, true);
}

void Mesh::WaitOnRenderThreadUse()
{
    if (!m_WaitOnCPUFence)
        return;
    if (GfxDevice* device = CurrentGfxDevice())
        device->WaitOnCPUFence((int)m_CurrentCPUFence);
    m_WaitOnCPUFence = false;
}

// ---------------------------------------------------------------------------
// Layout and vertex channels.

const VertexStreamsLayout& Mesh::GetStreamsLayout() const
{
    return !m_Skin.empty() || HasBlendShapes() ? kVertexStreamsSplit : kVertexStreamsDefault;
}

const VertexChannelsLayout& Mesh::GetChannelsLayout() const
{
    // Devices without half-float attributes read full floats.
    const int compression = gGraphicsCaps.hasVertexHalfFloat ? m_StreamCompression : 0;
    if (compression == 2)
        return kVertexChannelsCompressedAggressive;
    if (compression == 1)
        return kVertexChannelsCompressed;
    return kVertexChannelsDefault;
}

UInt32 Mesh::ResizeVertices(UInt32 count, UInt32 channels, const VertexStreamsLayout& streams,
                            const VertexChannelsLayout& layout)
{
    const UInt32 before = m_VertexData.GetChannelMask();
    if (count == m_VertexData.GetVertexCount() && channels == before && m_VertexData.ConformsToStreamsLayout(streams) &&
        m_VertexData.ConformsToChannelsLayout(layout))
        return 0;
    WaitOnRenderThreadUse();
    m_VertexData.Resize(count, channels, streams, layout);
    if (!m_Skin.empty())
        m_Skin.resize(count);
    return m_VertexData.GetChannelMask() & ~before;
}

void Mesh::InitChannelsToDefault(UInt32 begin, UInt32 count, UInt32 channels)
{
    const VertexData& vd = m_VertexData;
    if (!vd.GetDataPtr())
        return;
    const StrideIterator<Vector3f> pos = vd.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    const StrideIterator<Vector3f> nrm = vd.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    const StrideIterator<ColorRGBA32> col = vd.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
    const StrideIterator<Vector2f> uv0 = vd.MakeChannelIterator<Vector2f>(kVertexChannelUV0);
    const StrideIterator<Vector2f> uv1 = vd.MakeChannelIterator<Vector2f>(kVertexChannelUV1);
    const StrideIterator<Vector4f> tan = vd.MakeChannelIterator<Vector4f>(kVertexChannelTangent);
    // Only channels of the default formats are filled here; the others are
    // zeroed bytewise (which is their zero too).
    auto isDefault = [&](int c) {
        return vd.GetChannel(c).format == kVertexChannelsDefault.channels[c].format &&
               vd.GetChannel(c).dimension == kVertexChannelsDefault.channels[c].dimension;
    };
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if (!(channels & (1u << c)) || !vd.HasChannel(c) || isDefault(c))
            continue;
        StrideIterator<UInt8> it = vd.MakeChannelIterator<UInt8>(c);
        const int bytes = GetChannelFormatSize(vd.GetChannel(c).format) * vd.GetChannel(c).dimension;
        for (UInt32 v = begin; v < begin + count; ++v)
            std::memset(&it[v], c == kVertexChannelColor ? 0xFF : 0, (size_t)bytes);
    }
    for (UInt32 v = begin; v < begin + count; ++v)
    {
        if ((channels & kVertexChannelMaskPosition) && !pos.IsNull() && isDefault(kVertexChannelPosition))
            pos[v] = Vector3f::zero;
        if ((channels & kVertexChannelMaskNormal) && !nrm.IsNull() && isDefault(kVertexChannelNormal))
            nrm[v] = Vector3f::zero;
        if ((channels & kVertexChannelMaskColor) && !col.IsNull())
            col[v] = ColorRGBA32(255, 255, 255, 255);
        if ((channels & kVertexChannelMaskUV0) && !uv0.IsNull() && isDefault(kVertexChannelUV0))
            uv0[v] = Vector2f(0, 0);
        if ((channels & kVertexChannelMaskUV1) && !uv1.IsNull() && isDefault(kVertexChannelUV1))
            uv1[v] = !uv0.IsNull() && isDefault(kVertexChannelUV0) ? uv0[v] : Vector2f(0, 0);
        if ((channels & kVertexChannelMaskTangent) && !tan.IsNull() && isDefault(kVertexChannelTangent))
            tan[v] = Vector4f(0, 0, 0, 0);
    }
}

void Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    if (m_StreamCompression != 0)
        return;
    if (count > kMaxMeshVertices)
    {
        ErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    if (count != 0 && !positions)
        return;
    const UInt32 oldCount = GetVertexCount();
    if (count < oldCount)
    {
        const UInt16* idx = reinterpret_cast<const UInt16*>(m_IndexBuffer.data());
        for (size_t i = 0; i < GetTotalIndexCount(); ++i)
            if (idx[i] >= count)
            {
                ErrorString("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                            "referenced by the triangles array.");
                return;
            }
    }
    WaitOnRenderThreadUse();
    const bool hadBlock = HasVertexData() || oldCount == 0;
    const UInt32 others = GetAvailableChannels() & ~kVertexChannelMaskPosition;
    ResizeVertices((UInt32)count, GetAvailableChannels() | kVertexChannelMaskPosition);
    if (!hadBlock)
    {
        // The system copy was dropped after upload: start from defaults.
        if (!HasVertexData() && count != 0)
            m_VertexData.Resize((UInt32)count, GetAvailableChannels(), GetStreamsLayout(), GetChannelsLayout());
        InitChannelsToDefault(0, (UInt32)count, others);
    }
    else if (count > oldCount && others != 0)
        InitChannelsToDefault(oldCount, (UInt32)count - oldCount, others);
    StrideIterator<Vector3f> dst = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    for (size_t i = 0; i < count && !dst.IsNull(); ++i)
        dst[i] = positions[i];
    SetChannelsDirty(kVertexChannelMaskPosition, false);
    if (count != oldCount)
    {
        RecalculateBoundsInternal();
        NotifyBoundsChanged();
    }
}

template<class T>
void Mesh::SetChannel(int channel, const T* data, size_t count, const char* name)
{
    if (m_StreamCompression != 0)
        return;
    WaitOnRenderThreadUse();
    const UInt32 bit = 1u << channel;
    if (data == nullptr || count == 0)
        ResizeVertices(GetVertexCount(), GetAvailableChannels() & ~bit);
    else if (count != GetVertexCount())
    {
        ReportChannelCountMismatch(name);
        return;
    }
    else
    {
        if (!HasVertexData())
        {
            // Dropped after upload: the other channels restart from defaults.
            m_VertexData.Resize(GetVertexCount(), GetAvailableChannels() | bit, GetStreamsLayout(),
                                GetChannelsLayout());
            InitChannelsToDefault(0, GetVertexCount(), GetAvailableChannels());
        }
        ResizeVertices(GetVertexCount(), GetAvailableChannels() | bit);
        const VertexChannelsLayout::Channel expected = kVertexChannelsDefault.channels[channel];
        const ChannelInfo& info = m_VertexData.GetChannel(channel);
        StrideIterator<T> dst = m_VertexData.MakeChannelIterator<T>(channel);
        if (!dst.IsNull() && info.format == expected.format && info.dimension == expected.dimension)
            for (size_t i = 0; i < count; ++i)
                dst[i] = data[i];
    }
    SetChannelsDirty(bit, false);
}

void Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    SetChannel(kVertexChannelNormal, normals, count, "normals");
}

void Mesh::SetTangents(const Vector4f* tangents, size_t count)
{
    SetChannel(kVertexChannelTangent, tangents, count, "tangents");
}

void Mesh::SetColors32(const ColorRGBA32* colors, size_t count)
{
    SetChannel(kVertexChannelColor, colors, count, "colors");
}

void Mesh::SetUv(int uvIndex, const Vector2f* uvs, size_t count)
{
    SetChannel(uvIndex == 1 ? kVertexChannelUV1 : kVertexChannelUV0, uvs, count, uvIndex == 1 ? "uv2" : "uv");
}

void Mesh::SetColors(const ColorRGBAf* colors, size_t count)
{
    if (m_StreamCompression != 0)
        return;
    if (colors == nullptr || count == 0)
    {
        SetColors32(nullptr, 0);
        return;
    }
    if (count != GetVertexCount())
    {
        ReportChannelCountMismatch("colors");
        return;
    }
    DynamicArray<ColorRGBA32> bytes(count, kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = ColorRGBA32(ColorComponentToByte(colors[i].r), ColorComponentToByte(colors[i].g),
                               ColorComponentToByte(colors[i].b), ColorComponentToByte(colors[i].a));
    SetColors32(bytes.data(), count);
}

template<class T>
void Mesh::GetChannel(int channel, DynamicArray<T>& out) const
{
    out.clear();
    StrideIterator<T> it = m_VertexData.MakeChannelIterator<T>(channel);
    const VertexChannelsLayout::Channel expected = kVertexChannelsDefault.channels[channel];
    const ChannelInfo& info = m_VertexData.GetChannel(channel);
    if (it.IsNull() || info.format != expected.format || info.dimension != expected.dimension)
        return;
    out.resize_uninitialized(GetVertexCount());
    for (UInt32 i = 0; i < GetVertexCount(); ++i)
        out[i] = it[i];
}

void Mesh::GetVertices(DynamicArray<Vector3f>& out) const
{
    GetChannel(kVertexChannelPosition, out);
}

void Mesh::GetNormals(DynamicArray<Vector3f>& out) const
{
    GetChannel(kVertexChannelNormal, out);
}

void Mesh::GetTangents(DynamicArray<Vector4f>& out) const
{
    GetChannel(kVertexChannelTangent, out);
}

void Mesh::GetColors32(DynamicArray<ColorRGBA32>& out) const
{
    GetChannel(kVertexChannelColor, out);
}

void Mesh::GetColors(DynamicArray<ColorRGBAf>& out) const
{
    DynamicArray<ColorRGBA32> bytes(kMemTempAlloc);
    GetColors32(bytes);
    out.resize_uninitialized(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = ColorRGBAf(bytes[i].r / 255.0f, bytes[i].g / 255.0f, bytes[i].b / 255.0f, bytes[i].a / 255.0f);
}

void Mesh::GetUv(int uvIndex, DynamicArray<Vector2f>& out) const
{
    GetChannel(uvIndex == 1 ? kVertexChannelUV1 : kVertexChannelUV0, out);
}

void Mesh::SetChannelsDirty(UInt32 channels, bool indices)
{
    if (channels != 0)
        m_VerticesDirty = true;
    if (indices)
        m_IndicesDirty = true;
    if ((channels & kVertexChannelMaskPosition) || indices)
    {
        MarkCollisionMeshDirty();
        m_CachedBonesAABB.clear();
    }
    SendMeshUserMessage(kDidModifyMesh);
}

void Mesh::SendMeshUserMessage(const MessageIdentifier& message)
{
    // A handler may leave the list; the next node is taken first.
    for (MeshUserNode* node = m_MeshUsers.First(); node;)
    {
        MeshUserNode* next = m_MeshUsers.Next(node);
        MessageData data = MessageData::Pointer(this, kClassID);
        if (Kavra::Component* component = dynamic_cast<Kavra::Component*>(node->GetOwner()))
            component->SendMessageToComponent(message, data);
        node = next;
    }
}

void Mesh::NotifyBoundsChanged()
{
    SendMeshUserMessage(kDidModifyBounds);
    NotifyObjectUsers(kMeshUserChanged);
}

void Mesh::RecalculateNormals()
{
    if (m_StreamCompression != 0)
        return;
    WaitOnRenderThreadUse();
    const UInt32 n = GetVertexCount();
    if (n > 0 && HasVertexData())
    {
        ResizeVertices(n, GetAvailableChannels() | kVertexChannelMaskNormal);
        DynamicArray<UInt32> tris(kMemTempAlloc);
        GetTriangles(tris);
        const StrideIterator<Vector3f> pos = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
        const StrideIterator<Vector3f> nrm = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
        if (!nrm.IsNull() && m_VertexData.GetChannel(kVertexChannelNormal).format == kVertexChannelFormatFloat)
        {
            for (UInt32 i = 0; i < n; ++i)
                nrm[i] = Vector3f::zero;
            for (size_t t = 0; !pos.IsNull() && t + 2 < tris.size(); t += 3)
            {
                const UInt32 a = tris[t], b = tris[t + 1], c = tris[t + 2];
                if (a >= n || b >= n || c >= n)
                    continue;
                const Vector3f face = Cross(pos[b] - pos[a], pos[c] - pos[a]);
                nrm[a] += face;
                nrm[b] += face;
                nrm[c] += face;
            }
            for (UInt32 i = 0; i < n; ++i)
            {
                const float len = Magnitude(nrm[i]);
                if (len > 0.0f)
                    nrm[i] = nrm[i] / len;
            }
        }
    }
    m_VerticesDirty = true;
    SendMeshUserMessage(kDidModifyMesh);
}

// ---------------------------------------------------------------------------
// Submeshes and indices.

void Mesh::SetSubMeshCount(size_t count, bool notify)
{
    WaitOnRenderThreadUse();
    // The index buffer changes with the count: the device copy follows.
    if (count != m_SubMeshes.size())
        m_IndicesDirty = true;
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (count < m_SubMeshes.size())
    {
        m_IndexBuffer.resize_uninitialized(std::min<size_t>(m_SubMeshes[count].firstByte, m_IndexBuffer.size()));
        m_SubMeshes.resize_uninitialized(count);
    }
    else if (count > m_SubMeshes.size())
    {
        while (m_SubMeshes.size() < count)
        {
            SubMesh s;
            s.firstByte = (UInt32)m_IndexBuffer.size();
            m_SubMeshes.push_back(s);
        }
        if (notify)
        {
            RecalculateBoundsInternal();
            NotifyBoundsChanged();
        }
    }
}

bool Mesh::SetIndices(const void* indices, size_t count, size_t submesh, int topology, int options)
{
    WaitOnRenderThreadUse();
    if (indices == nullptr && count != 0 && !(options & kIndicesOnlySizeRange))
    {
        ErrorString("failed setting triangles. triangles is NULL");
        return false;
    }
    if (submesh >= m_SubMeshes.size())
    {
        ErrorString("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if (topology == kPrimitiveTopologyTriangles && count % 3 != 0)
    {
        ErrorString("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    if (!(options & kIndicesOnlySizeRange))
    {
        const UInt32 vc = GetVertexCount();
        for (size_t i = 0; i < count; ++i)
        {
            const UInt32 v = (options & kIndicesAre16Bit) ? static_cast<const UInt16*>(indices)[i]
                                                          : static_cast<const UInt32*>(indices)[i];
            if (v >= vc)
            {
                ErrorString("Failed setting triangles. Some indices are referencing out of bounds vertices.");
                return false;
            }
        }
    }
    SubMesh& sm = m_SubMeshes[submesh];
    const size_t oldBytes = (size_t)sm.indexCount * 2, newBytes = count * 2;
    // Byte offsets are 32-bit in the submesh records.
    if (m_IndexBuffer.size() - oldBytes + newBytes > 0x7FFFFFFFu)
    {
        ErrorString("Failed setting triangles. The index buffer would be too large.");
        return false;
    }
    const size_t tailStart = std::min<size_t>((size_t)sm.firstByte + oldBytes, m_IndexBuffer.size());
    const size_t tailBytes = m_IndexBuffer.size() - tailStart;
    if (newBytes > oldBytes)
    {
        const size_t grow = newBytes - oldBytes;
        m_IndexBuffer.resize_uninitialized(m_IndexBuffer.size() + grow);
        std::memmove(m_IndexBuffer.data() + tailStart + grow, m_IndexBuffer.data() + tailStart, tailBytes);
        std::memset(m_IndexBuffer.data() + tailStart, 0, grow);
    }
    else if (newBytes < oldBytes)
    {
        const size_t shrink = oldBytes - newBytes;
        std::memmove(m_IndexBuffer.data() + sm.firstByte, m_IndexBuffer.data() + sm.firstByte + shrink,
                     m_IndexBuffer.size() - sm.firstByte - shrink);
        m_IndexBuffer.resize_uninitialized(m_IndexBuffer.size() - shrink);
    }
    sm.indexCount = (UInt32)count;
    sm.topology = topology;
    for (size_t i = submesh + 1; i < m_SubMeshes.size(); ++i)
        m_SubMeshes[i].firstByte = m_SubMeshes[i - 1].firstByte + 2 * m_SubMeshes[i - 1].indexCount;
    if (!(options & kIndicesOnlySizeRange))
    {
        UInt16* dst = reinterpret_cast<UInt16*>(m_IndexBuffer.data() + sm.firstByte);
        for (size_t i = 0; i < count; ++i)
            dst[i] = (options & kIndicesAre16Bit) ? static_cast<const UInt16*>(indices)[i]
                                                  : (UInt16) static_cast<const UInt32*>(indices)[i];
    }
    if (options & kIndicesWholeVertexRange)
    {
        sm.firstVertex = 0;
        sm.vertexCount = GetVertexCount();
        sm.localAABB = m_LocalAABB;
    }
    else
    {
        UpdateSubMeshVertexRange(submesh);
        if (!(options & kIndicesDontRecalculateBounds))
        {
            RecalculateSubMeshBounds(submesh);
            NotifyBoundsChanged();
        }
    }
    if (options & kIndicesMarkCollisionDirty)
        MarkCollisionMeshDirty();
    SetChannelsDirty(0, true);
    return true;
}

const UInt16* Mesh::GetSubMeshIndices16(size_t submesh) const
{
    if (m_IndexBuffer.empty() || submesh >= m_SubMeshes.size() ||
        m_SubMeshes[submesh].firstByte >= m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<const UInt16*>(m_IndexBuffer.data() + m_SubMeshes[submesh].firstByte);
}

UInt16* Mesh::GetSubMeshIndices16(size_t submesh)
{
    return const_cast<UInt16*>(static_cast<const Mesh*>(this)->GetSubMeshIndices16(submesh));
}

void Mesh::UpdateSubMeshVertexRange(size_t submesh)
{
    if (submesh >= m_SubMeshes.size())
        return;
    SubMesh& sm = m_SubMeshes[submesh];
    const UInt16* idx = GetSubMeshIndices16(submesh);
    if (!idx || sm.indexCount == 0)
    {
        sm.firstVertex = sm.vertexCount = 0;
        return;
    }
    UInt32 lo = 0xFFFF, hi = 0;
    for (UInt32 i = 0; i < sm.indexCount; ++i)
    {
        lo = std::min<UInt32>(lo, idx[i]);
        hi = std::max<UInt32>(hi, idx[i]);
    }
    sm.firstVertex = lo;
    sm.vertexCount = hi - lo + 1;
}

void Mesh::GetSubmeshTriangles(DynamicArray<UInt32>& out, size_t submesh) const
{
    out.clear();
    if (submesh >= m_SubMeshes.size())
    {
        ErrorString("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& sm = m_SubMeshes[submesh];
    if (sm.topology >= kPrimitiveTopologyLines)
    {
        ErrorString("Failed getting triangles. Submesh topology is lines or points.");
        return;
    }
    if (const UInt16* idx = GetSubMeshIndices16(submesh))
        AppendTriangles(out, idx, sm.indexCount, sm.topology);
}

void Mesh::GetTriangles(DynamicArray<UInt32>& out) const
{
    out.clear();
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
    {
        const SubMesh& sm = m_SubMeshes[s];
        if (sm.topology >= kPrimitiveTopologyLines)
        {
            ErrorString("Failed getting triangles. Submesh topology is lines or points.");
            continue;
        }
        if (const UInt16* idx = GetSubMeshIndices16(s))
            AppendTriangles(out, idx, sm.indexCount, sm.topology);
    }
}

void Mesh::GetIndices(DynamicArray<UInt32>& out, size_t submesh) const
{
    out.clear();
    if (submesh >= m_SubMeshes.size())
    {
        ErrorString("Failed getting indices. Submesh index is out of bounds.");
        return;
    }
    if (const UInt16* idx = GetSubMeshIndices16(submesh))
        out.assign(idx, idx + m_SubMeshes[submesh].indexCount);
}

bool Mesh::GetTriangle(size_t triangleIndex, UInt32 out[3]) const
{
    DynamicArray<UInt32> tris(kMemTempAlloc);
    GetTriangles(tris);
    if (tris.size() < triangleIndex * 3 + 3)
        return false;
    for (int k = 0; k < 3; ++k)
        out[k] = tris[triangleIndex * 3 + k];
    return true;
}

size_t Mesh::GetPrimitiveCount() const
{
    size_t total = 0;
    for (const SubMesh& sm : m_SubMeshes)
    {
        const size_t n = sm.indexCount;
        switch (sm.topology)
        {
        case kPrimitiveTopologyTriangles: total += n / 3; break;
        // "count - 2" and "count - 1" stop at zero.
        case kPrimitiveTopologyTriangleStrip: total += n >= 2 ? n - 2 : 0; break;
        case kPrimitiveTopologyQuads: total += (n / 4) * 2; break;
        case kPrimitiveTopologyLines: total += n / 2; break;
        case kPrimitiveTopologyLineStrip: total += n >= 1 ? n - 1 : 0; break;
        case kPrimitiveTopologyPoints: total += n; break;
        default: break;
        }
    }
    return total;
}

void Mesh::GetIndexBufferData(IndexBufferData& out) const
{
    out.indices = m_IndexBuffer.empty() ? nullptr : reinterpret_cast<const UInt16*>(m_IndexBuffer.data());
    out.count = (int)GetTotalIndexCount();
    out.topologyMask = 0;
    for (const SubMesh& sm : m_SubMeshes)
        if (sm.topology >= 0 && sm.topology < 32)
            out.topologyMask |= 1u << sm.topology;
}

void Mesh::GetVertexBufferData(VertexBufferData& out, UInt32 channels) const
{
    m_VertexData.GetVertexBufferData(out);
    if (channels == 0)
        return;
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (!(channels & (1u << c)))
            out.channels[c] = ChannelInfo();
    for (StreamInfo& s : out.streams)
        s.channelMask &= channels;
}

// ---------------------------------------------------------------------------
// Bounds and whole-mesh operations.

void Mesh::SetBounds(const AABB& aabb)
{
    m_LocalAABB = aabb;
    NotifyBoundsChanged();
}

void Mesh::RecalculateBounds()
{
    RecalculateBoundsInternal();
    NotifyBoundsChanged();
}

void Mesh::RecalculateBoundsInternal()
{
    const UInt32 n = GetVertexCount();
    const StrideIterator<Vector3f> pos = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    if (n != 0 && (pos.IsNull() || m_VertexData.GetChannel(kVertexChannelPosition).format != kVertexChannelFormatFloat))
        return; // nothing to measure: the bounds stay
    MinMaxAABB all;
    for (UInt32 i = 0; i < n; ++i)
        all.Encapsulate(pos[i]);
    // Every blend shape at full weight lies inside.
    for (const BlendShapeVertex& v : m_Shapes.vertices)
        if (v.index < n)
            all.Encapsulate(pos[v.index] + v.vertex);
    m_LocalAABB = BoxOrZero(all);
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
        RecalculateSubMeshBounds(s);
}

void Mesh::RecalculateSubMeshBounds(size_t submesh)
{
    SubMesh& sm = m_SubMeshes[submesh];
    const UInt16* idx = GetSubMeshIndices16(submesh);
    const StrideIterator<Vector3f> pos = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    if (pos.IsNull() || m_VertexData.GetChannel(kVertexChannelPosition).format != kVertexChannelFormatFloat)
        return;
    MinMaxAABB box;
    const size_t available = idx ? (m_IndexBuffer.size() - sm.firstByte) / 2 : 0;
    for (size_t i = 0; i < std::min<size_t>(sm.indexCount, available); ++i)
        if (idx[i] < GetVertexCount())
            box.Encapsulate(pos[idx[i]]);
    sm.localAABB = BoxOrZero(box);
}

void Mesh::Clear(bool keepVertexLayout)
{
    WaitOnRenderThreadUse();
    const UInt32 oldChannels = GetAvailableChannels();
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    m_IndexBuffer.clear();
    if (GetVertexCount() > 0 || HasVertexData())
    {
        if (keepVertexLayout)
            ResizeVertices(0, oldChannels);
        else
        {
            VertexData empty;
            m_VertexData.Swap(empty);
        }
    }
    m_Skin.ClearAndFree();
    ClearSkinCaches();
    SetChannelsDirty(oldChannels, true);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& m)
{
    WaitOnRenderThreadUse();
    const UInt32 n = source.GetVertexCount();
    const UInt32 channels = source.GetAvailableChannels();
    ResizeVertices(n, channels);
    if (!HasVertexData() && n != 0)
        m_VertexData.Resize(n, channels, GetStreamsLayout(), GetChannelsLayout());
    if (source.HasVertexData())
        CopyChannels(n, channels, source.m_VertexData, m_VertexData);
    else
        InitChannelsToDefault(0, n, channels);
    const bool floats = m_VertexData.ConformsToChannelsLayout(kVertexChannelsDefault);
    const StrideIterator<Vector3f> pos = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    const StrideIterator<Vector3f> nrm = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    const StrideIterator<Vector4f> tan = m_VertexData.MakeChannelIterator<Vector4f>(kVertexChannelTangent);
    Matrix3x3f directions(m);
    directions.InvertTranspose();
    auto dir = [&](const Vector3f& v) {
        const Vector3f t = directions.MultiplyVector3(v);
        const float len = Magnitude(t);
        return len > 1e-5f ? t / len : Vector3f::zero;
    };
    for (UInt32 i = 0; i < n && floats; ++i)
    {
        if (!pos.IsNull())
            pos[i] = m.MultiplyPoint3(pos[i]);
        if (!nrm.IsNull())
            nrm[i] = dir(nrm[i]);
        if (!tan.IsNull())
        {
            const Vector3f t = dir(Vector3f(tan[i].x, tan[i].y, tan[i].z));
            tan[i] = Vector4f(t.x, t.y, t.z, tan[i].w);
        }
    }
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_Skin = source.m_Skin;
    if (!m_Skin.empty())
        m_Skin.resize(n);
    m_LocalAABB = source.m_LocalAABB;
    SetChannelsDirty(channels, true);
    ClearSkinCaches();
}

// ---------------------------------------------------------------------------
// Skinning data.

void Mesh::ClearSkinCaches()
{
    m_CachedBonesAABB.clear();
    m_CachedSkin2.clear();
    m_CachedSkin1.clear();
    m_MaxBoneIndex = -1;
}

bool Mesh::SetBoneWeights(const BoneInfluence* influences, size_t count)
{
    WaitOnRenderThreadUse();
    ClearSkinCaches();
    if (count == 0 || !influences)
        m_Skin.ClearAndFree();
    else if (count != GetVertexCount())
    {
        ErrorString("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                    "Mesh.vertices array.");
        return false;
    }
    else
    {
        m_Skin.assign(influences, influences + count);
        SendMeshUserMessage(kDidModifyMesh);
    }
    // The stream layout follows: split with bone weights, single without.
    ResizeVertices(GetVertexCount(), GetAvailableChannels());
    return true;
}

void Mesh::SetBindPoses(const Matrix4x4f* matrices, size_t count)
{
    if (!matrices)
        count = 0;
    m_BindPose.assign(matrices, matrices + count);
    m_CachedBonesAABB.clear();
}

void Mesh::SetBlendShapeData(BlendShapeData& shapes)
{
    WaitOnRenderThreadUse();
    std::swap(m_Shapes.vertices, shapes.vertices);
    std::swap(m_Shapes.shapes, shapes.shapes);
    std::swap(m_Shapes.channels, shapes.channels);
    std::swap(m_Shapes.fullWeights, shapes.fullWeights);
    m_CachedBonesAABB.clear();
    UpdateVertexFormat();
}

void Mesh::SetBoneNameHashes(const UInt32* hashes, size_t count)
{
    if (!hashes)
        count = 0;
    m_BoneNameHashes.assign(hashes, hashes + count);
}

const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return m_Skin.data();
    if (bonesPerVertex == 2)
    {
        if (m_CachedSkin2.size() != m_Skin.size())
        {
            m_CachedSkin2.resize_uninitialized(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& in = m_Skin[i];
                BoneInfluence2& out = m_CachedSkin2[i];
                const float sum = in.weight[0] + in.weight[1];
                // Weights that add up to nothing (or NaN) give the first bone all.
                if (sum > 0.0f)
                {
                    out.weight[0] = in.weight[0] / sum;
                    out.weight[1] = in.weight[1] / sum;
                }
                else
                {
                    out.weight[0] = 1.0f;
                    out.weight[1] = 0.0f;
                }
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return m_CachedSkin2.data();
    }
    if (bonesPerVertex == 1)
    {
        if (m_CachedSkin1.size() != m_Skin.size())
        {
            m_CachedSkin1.resize_uninitialized(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
                m_CachedSkin1[i] = m_Skin[i].boneIndex[0];
        }
        return m_CachedSkin1.data();
    }
    return nullptr;
}

int Mesh::GetMaxBoneIndex()
{
    if (m_MaxBoneIndex >= 0)
        return m_MaxBoneIndex;
    int maxIndex = 0;
    for (const BoneInfluence& in : m_Skin)
        for (int k = 0; k < 4; ++k)
            maxIndex = std::max(maxIndex, in.boneIndex[k]);
    m_MaxBoneIndex = maxIndex;
    return maxIndex;
}

const DynamicArray<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    if (m_CachedBonesAABB.size() == m_BindPose.size())
        return m_CachedBonesAABB;
    m_CachedBonesAABB.clear();
    m_CachedBonesAABB.resize(m_BindPose.size(), MinMaxAABB());
    const StrideIterator<Vector3f> pos = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    const UInt32 n = std::min<UInt32>(GetVertexCount(), (UInt32)m_Skin.size());
    if (pos.IsNull() || m_VertexData.GetChannel(kVertexChannelPosition).format != kVertexChannelFormatFloat)
        return m_CachedBonesAABB;
    auto grow = [&](int bone, const Vector3f& p) {
        if (bone < 0 || (size_t)bone >= m_BindPose.size())
            return;
        m_CachedBonesAABB[bone].Encapsulate(m_BindPose[bone].MultiplyPoint3(p));
    };
    if (m_Shapes.vertices.empty())
    {
        for (UInt32 v = 0; v < n; ++v)
            for (int k = 0; k < 4; ++k)
                if (m_Skin[v].weight[k] > 0.0f)
                    grow(m_Skin[v].boneIndex[k], pos[v]);
        return m_CachedBonesAABB;
    }
    // Each vertex's extremes over its blend shapes at full weight.
    DynamicArray<Vector3f> lo(n, kMemTempAlloc), hi(n, kMemTempAlloc);
    for (UInt32 v = 0; v < n; ++v)
        lo[v] = hi[v] = pos[v];
    for (const BlendShapeVertex& s : m_Shapes.vertices)
        if (s.index < n)
        {
            lo[s.index] = Min(lo[s.index], pos[s.index] + s.vertex);
            hi[s.index] = Max(hi[s.index], pos[s.index] + s.vertex);
        }
    for (UInt32 v = 0; v < n; ++v)
        for (int k = 0; k < 4; ++k)
            if (m_Skin[v].weight[k] > 0.0f)
            {
                grow(m_Skin[v].boneIndex[k], lo[v]);
                grow(m_Skin[v].boneIndex[k], hi[v]);
            }
    return m_CachedBonesAABB;
}

// ---------------------------------------------------------------------------
// Physics meshes.

void Mesh::MarkCollisionMeshDirty()
{
    if (m_CollisionMesh.HasHandle())
        m_CollisionMesh.dirty = true;
}

void* Mesh::GetSharedTriangleMesh()
{
    if (!m_CollisionMesh.triangleMesh)
        if (IPhysics* physics = GetIPhysics())
            m_CollisionMesh.triangleMesh = physics->CookMesh(*this, false, Matrix4x4f::identity, 0);
    return m_CollisionMesh.triangleMesh;
}

void* Mesh::GetSharedConvexMesh()
{
    if (!m_CollisionMesh.convexMesh)
        if (IPhysics* physics = GetIPhysics())
            m_CollisionMesh.convexMesh = physics->CookMesh(*this, true, Matrix4x4f::identity, 0);
    return m_CollisionMesh.convexMesh;
}

void Mesh::ReleaseCollisionMeshes()
{
    if (IPhysics* physics = GetIPhysics())
    {
        if (m_CollisionMesh.triangleMesh)
            physics->ReleaseTriangleMesh(m_CollisionMesh.triangleMesh);
        if (m_CollisionMesh.convexMesh)
            physics->ReleaseConvexMesh(m_CollisionMesh.convexMesh);
    }
    m_CollisionMesh.triangleMesh = m_CollisionMesh.convexMesh = nullptr;
    m_CollisionMesh.triangleStream.reset();
    m_CollisionMesh.convexStream.reset();
}

// ---------------------------------------------------------------------------
// Device buffer.

void Mesh::FreeVBO()
{
    if (m_VBO)
    {
        if (GfxDevice* device = CurrentGfxDevice())
            device->DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
    m_ChannelsInVBO = 0;
}

VBO* Mesh::GetSharedVBO(UInt32 wantedChannels)
{
    if (wantedChannels == 0)
        wantedChannels = kVertexChannelMaskPosition;
    // Not readable and uploaded: the system copy is gone, the buffer is final.
    if (!m_IsReadable && !m_KeepVertices && m_VBO)
        return m_VBO;
    if (m_IsDynamic && m_VBO && m_VBO->IsVertexBufferLost())
        m_VerticesDirty = true;
    if ((wantedChannels & ~m_ChannelsInVBO) != 0 || m_VerticesDirty || m_IndicesDirty || !m_VBO)
        UpdateVBO(wantedChannels | m_ChannelsInVBO);
    return m_VBO;
}

void Mesh::UpdateVBO(UInt32 channels)
{
    if (!HasIndexData())
    {
        FreeVBO();
        return;
    }
    GfxDevice* device = CurrentGfxDevice();
    if (!device)
        return;
    if (!m_VBO)
    {
        m_VBO = device->CreateVBO();
        if (!m_VBO)
            return;
        m_VBO->m_OwnerFlag = m_VBOCreationFlag ? 1 : 0;
        m_VerticesDirty = m_IndicesDirty = true;
        m_ChannelsInVBO = 0;
    }
    const bool added = (channels & ~m_ChannelsInVBO) != 0;
    FillVBO(*m_VBO, channels, m_VerticesDirty || added, m_IndicesDirty);
    m_VerticesDirty = m_IndicesDirty = false;
    m_ChannelsInVBO = channels;
}

void Mesh::FillVBO(VBO& vbo, UInt32 channels, bool vertices, bool indices)
{
    // A mesh whose system copy is gone keeps what the buffer holds.
    if (vertices && (HasVertexData() || GetVertexCount() == 0))
    {
        if (m_IsDynamic)
            vbo.SetVertexStreamMode(0, kStreamModeDynamic);
        if ((channels & kVertexChannelMaskColor) && HasVertexData() && !m_VertexData.HasChannel(kVertexChannelColor))
        {
            ResizeVertices(GetVertexCount(), GetAvailableChannels() | kVertexChannelMaskColor);
            StrideIterator<ColorRGBA32> col = m_VertexData.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
            for (UInt32 i = 0; i < GetVertexCount() && !col.IsNull(); ++i)
                col[i] = ColorRGBA32(255, 255, 255, 255);
        }
        VertexBufferData data;
        GetVertexBufferData(data);
        // Shaders that read uv1 of a mesh without it read uv0.
        if (data.channels[kVertexChannelUV1].dimension == 0 && data.channels[kVertexChannelUV0].dimension != 0)
        {
            data.channels[kVertexChannelUV1] = data.channels[kVertexChannelUV0];
            data.streams[data.channels[kVertexChannelUV0].stream].channelMask |= kVertexChannelMaskUV1;
        }
        vbo.UpdateVertexData(data);
    }
    if (indices)
    {
        if (m_IsDynamic)
            vbo.SetIndicesDynamic(true);
        IndexBufferData data;
        GetIndexBufferData(data);
        vbo.UpdateIndexData(data);
    }
}

bool Mesh::CopyToVBO(UInt32 wantedChannels, VBO& vbo)
{
    if (!HasIndexData())
        return false;
    FillVBO(vbo, wantedChannels | GetAvailableChannels(), true, true);
    return true;
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCaches();
    if (HasVertexData() || GetVertexCount() == 0)
        UpdateVertexFormat();
    if (!m_Skin.empty())
        return; // the skinned renderer fills its own buffer
    if (m_IsReadable)
    {
        UpdateVBO(GetAvailableChannels() | m_ChannelsInVBO);
        return;
    }
    UpdateVBO(GetAvailableChannels() | m_ChannelsInVBO | (m_KeepVertices ? 0u : (UInt32)kVertexChannelMaskColor));
    if (!m_KeepVertices && m_VBO && !m_VBO->IsUsingSourceVertices() && HasVertexData())
    {
        m_VertexData.Deallocate();
        m_VBO->UnloadSourceVertices();
    }
    if (!m_KeepIndices && m_VBO && !m_VBO->IsUsingSourceIndices())
        m_IndexBuffer.ClearAndFree();
}

// ---------------------------------------------------------------------------
// Private copies for components.

Mesh* Mesh::InstantiateMeshForOwner(Mesh* sharedMesh, Object& owner)
{
    if (sharedMesh && sharedMesh->m_OwnerInstanceID == owner.GetInstanceID())
        return sharedMesh;
    if (!IsPlayModeActive())
        ErrorStringWithID("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                          "Please use MeshFilter.sharedMesh instead.",
                          owner.GetInstanceID());
    if (sharedMesh && sharedMesh->HasVertexData())
    {
        Mesh* copy = NewObjectFromCode<Mesh>(kMemBaseObject);
        CopySerialized(*sharedMesh, *copy);
        EngineString name = sharedMesh->GetName();
        name += " Instance";
        copy->SetName(name.c_str());
        copy->m_OwnerInstanceID = owner.GetInstanceID();
        return copy;
    }
    Mesh* mesh = sharedMesh ? sharedMesh : NewObjectFromCode<Mesh>(kMemBaseObject);
    mesh->ResetToDefaults();
    mesh->SetName(owner.GetName());
    mesh->m_OwnerInstanceID = owner.GetInstanceID();
    mesh->FinishLoad(kFinishLoadCreated);
    return mesh;
}

// ---------------------------------------------------------------------------
// Reading.

void Mesh::ValidateAfterRead()
{
    const UInt32 vertexCount = GetVertexCount();
    const size_t indexCount = GetTotalIndexCount();
    const UInt16* idx = reinterpret_cast<const UInt16*>(m_IndexBuffer.data());
    bool ok = (m_IndexBuffer.size() & 1) == 0;
    for (size_t s = 0; ok && s < m_SubMeshes.size(); ++s)
    {
        const SubMesh& sm = m_SubMeshes[s];
        ok = (sm.firstByte & 1) == 0 && (UInt64)sm.firstByte + 2ull * sm.indexCount <= m_IndexBuffer.size() &&
             sm.topology >= kPrimitiveTopologyTriangles && sm.topology <= kPrimitiveTopologyPoints &&
             (UInt64)sm.firstVertex + sm.vertexCount <= vertexCount;
    }
    for (size_t i = 0; ok && i < indexCount; ++i)
        ok = idx[i] < vertexCount;
    if (!ok)
    {
        ErrorString("Mesh '" + EngineString(GetName()) +
                    "' has submeshes or indices outside its data; its triangles were dropped.");
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }

    bool skinOK = m_Skin.empty() || m_Skin.size() == vertexCount;
    for (size_t i = 0; skinOK && i < m_Skin.size(); ++i)
        for (int k = 0; k < 4; ++k)
            skinOK = skinOK && m_Skin[i].boneIndex[k] >= 0;
    if (!skinOK)
    {
        ErrorString("Mesh '" + EngineString(GetName()) +
                    "' has bone weights that do not match its vertices; they were dropped.");
        m_Skin.ClearAndFree();
    }

    const BlendShapeData& bs = m_Shapes;
    bool shapesOK = true;
    for (size_t i = 0; shapesOK && i < bs.vertices.size(); ++i)
        shapesOK = bs.vertices[i].index < vertexCount;
    for (size_t i = 0; shapesOK && i < bs.shapes.size(); ++i)
        shapesOK = (UInt64)bs.shapes[i].firstVertex + bs.shapes[i].vertexCount <= bs.vertices.size();
    for (size_t i = 0; shapesOK && i < bs.channels.size(); ++i)
        shapesOK = bs.channels[i].frameIndex >= 0 && bs.channels[i].frameCount >= 0 &&
                   (UInt64)bs.channels[i].frameIndex + (UInt64)bs.channels[i].frameCount <= bs.shapes.size();
    if (!shapesOK)
    {
        ErrorString("Mesh '" + EngineString(GetName()) + "' has blend shapes outside its vertices; they were dropped.");
        m_Shapes.Clear();
    }
}
