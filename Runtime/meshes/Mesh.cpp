#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"

IMPLEMENT_OBJECT_SERIALIZE(Mesh)

namespace
{
const UInt32 kMaxMeshVertices = 65535;

// Process-wide pool of small mesh identifiers; freed numbers are reused.
std::vector<int>& FreeMeshIDs()
{
    static std::vector<int> ids;
    return ids;
}
int g_NextMeshID = 1;

int TakeMeshID()
{
    std::vector<int>& freeIDs = FreeMeshIDs();
    if (!freeIDs.empty())
    {
        const int id = freeIDs.back();
        freeIDs.pop_back();
        return id;
    }
    return g_NextMeshID++;
}

void AppendTriangles(std::vector<UInt32>& out, const UInt16* idx, UInt32 count, int topology)
{
    switch (topology)
    {
    case kPrimitiveTopologyTriangles: out.insert(out.end(), idx, idx + count); break;
    case kPrimitiveTopologyQuads:
        for (UInt32 q = 0; q + 3 < count; q += 4)
        {
            const UInt32 tri[6] = {idx[q], idx[q + 1], idx[q + 2], idx[q], idx[q + 2], idx[q + 3]};
            out.insert(out.end(), tri, tri + 6);
        }
        break;
    case kPrimitiveTopologyTriangleStrip:
        for (UInt32 i = 0; i + 2 < count; ++i)
        {
            const UInt32 a = idx[i], b = idx[i + 1], c = idx[i + 2];
            if (a == b || a == c || b == c)
                continue;
            if (i & 1)
                out.insert(out.end(), {b, a, c});
            else
                out.insert(out.end(), {a, b, c});
        }
        break;
    default: break;
    }
}

AABB BoundsOfPoints(const VertexData& vd, const UInt16* indices, UInt32 indexCount, bool all)
{
    StrideIterator<Vector3f> pos = vd.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    const UInt32 n = all ? vd.GetVertexCount() : indexCount;
    if (pos.IsNull() || n == 0)
        return AABB::zero;
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f mn(inf, inf, inf), mx(-inf, -inf, -inf);
    for (UInt32 i = 0; i < n; ++i)
    {
        const UInt32 v = all ? i : indices[i];
        if (v >= vd.GetVertexCount())
            continue;
        mn = Min(mn, pos[v]);
        mx = Max(mx, pos[v]);
    }
    if (mn.x > mx.x)
        return AABB::zero;
    AABB box;
    box.FromMinMax(mn, mx);
    return box;
}
} // namespace

// ---------------------------------------------------------------------------
// Object users.

MeshObjectUser::~MeshObjectUser()
{
    UnlinkMeshUser();
}

void MeshObjectUser::UnlinkMeshUser()
{
    if (!m_MeshUserPrev)
        return;
    m_MeshUserPrev->m_MeshUserNext = m_MeshUserNext;
    m_MeshUserNext->m_MeshUserPrev = m_MeshUserPrev;
    m_MeshUserPrev = m_MeshUserNext = nullptr;
}

MeshUserList::MeshUserList()
{
    m_Root.m_MeshUserPrev = m_Root.m_MeshUserNext = &m_Root;
}

MeshUserList::~MeshUserList()
{
    while (!Empty())
        m_Root.m_MeshUserNext->UnlinkMeshUser();
    m_Root.m_MeshUserPrev = m_Root.m_MeshUserNext = nullptr;
}

void MeshUserList::PushBack(MeshObjectUser& user)
{
    user.UnlinkMeshUser();
    user.m_MeshUserPrev = m_Root.m_MeshUserPrev;
    user.m_MeshUserNext = &m_Root;
    m_Root.m_MeshUserPrev->m_MeshUserNext = &user;
    m_Root.m_MeshUserPrev = &user;
}

bool MeshUserList::Empty() const
{
    return m_Root.m_MeshUserNext == &m_Root;
}

size_t MeshUserList::Count() const
{
    size_t n = 0;
    for (const MeshObjectUser* u = m_Root.m_MeshUserNext; u != &m_Root; u = u->m_MeshUserNext)
        ++n;
    return n;
}

void MeshUserList::Notify(int kind)
{
    if (kind == kMeshUserDeleted)
    {
        // Each user leaves before it hears, so a callback may delete it.
        while (!Empty())
        {
            MeshObjectUser* u = m_Root.m_MeshUserNext;
            u->UnlinkMeshUser();
            u->OnMeshObjectDeleted();
        }
    }
    else if (kind == kMeshUserChanged)
    {
        for (MeshObjectUser* u = m_Root.m_MeshUserNext; u != &m_Root;)
        {
            MeshObjectUser* next = u->m_MeshUserNext;
            u->OnMeshObjectChanged();
            u = next;
        }
    }
}

// ---------------------------------------------------------------------------
// Mesh.

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_IndexBuffer.set_memory_label(kMemVertexData);
    m_SubMeshes.set_memory_label(kMemGeometry);
}

Mesh::~Mesh()
{
    // Components drop their pointers; one-frame renderers forget the mesh.
    std::vector<Object*> users;
    users.swap(m_MeshUsers);
    for (Object* user : users)
    {
        MessageData data = MessageData::Pointer(this, kClassID);
        if (Kavra::Component* c = dynamic_cast<Kavra::Component*>(user))
            c->SendMessageToComponent(kDidDeleteMesh, data);
    }
    m_ObjectUsers.Notify(kMeshUserDeleted);
    FreeVBO();
    if (m_InternalMeshID != 0)
        FreeMeshIDs().push_back(m_InternalMeshID);
}

void Mesh::RegisterClass()
{
    RegisterObjectClass<Mesh>();
}

void Mesh::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    if (m_InternalMeshID == 0)
        m_InternalMeshID = TakeMeshID();
}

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

UInt32 Mesh::ResizeVertices(UInt32 count, UInt32 channels, const VertexStreamsLayout& streams,
                            const VertexChannelsLayout& layout)
{
    const UInt32 before = m_VertexData.GetChannelMask();
    if (count == m_VertexData.GetVertexCount() && channels == before && m_VertexData.ConformsToStreamsLayout(streams) &&
        m_VertexData.ConformsToChannelsLayout(layout) && (count == 0 || m_VertexData.GetDataPtr()))
        return 0;
    m_VertexData.Resize(count, channels, streams, layout);
    return m_VertexData.GetChannelMask() & ~before;
}

void Mesh::InitChannelsToDefault(UInt32 begin, UInt32 count, UInt32 channels)
{
    const VertexData& vd = m_VertexData;
    for (UInt32 v = begin; v < begin + count; ++v)
    {
        if (channels & kVertexChannelMaskNormal)
            vd.MakeChannelIterator<Vector3f>(kVertexChannelNormal)[v] = Vector3f::zero;
        if (channels & kVertexChannelMaskColor)
            vd.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor)[v] = ColorRGBA32(255, 255, 255, 255);
        if (channels & kVertexChannelMaskUV0)
            vd.MakeChannelIterator<Vector2f>(kVertexChannelUV0)[v] = Vector2f(0, 0);
        if (channels & kVertexChannelMaskUV1)
            vd.MakeChannelIterator<Vector2f>(kVertexChannelUV1)[v] =
                vd.HasChannel(kVertexChannelUV0) ? vd.MakeChannelIterator<Vector2f>(kVertexChannelUV0)[v]
                                                 : Vector2f(0, 0);
        if (channels & kVertexChannelMaskTangent)
            vd.MakeChannelIterator<Vector4f>(kVertexChannelTangent)[v] = Vector4f(0, 0, 0, 0);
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
    if (count != oldCount)
    {
        const UInt32 others = GetAvailableChannels() & ~kVertexChannelMaskPosition;
        ResizeVertices((UInt32)count, GetAvailableChannels() | kVertexChannelMaskPosition);
        if (oldCount != 0 && count > oldCount && others != 0)
            InitChannelsToDefault(oldCount, (UInt32)count - oldCount, others);
    }
    else if (!m_VertexData.HasChannel(kVertexChannelPosition) || !m_VertexData.GetDataPtr())
        ResizeVertices((UInt32)count, GetAvailableChannels() | kVertexChannelMaskPosition);
    StrideIterator<Vector3f> dst = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    for (size_t i = 0; i < count; ++i)
        dst[i] = positions[i];
    SetChannelsDirty(kVertexChannelMaskPosition, false);
    if (count != oldCount)
    {
        RecalculateBoundsInternal();
        NotifyBoundsChanged();
    }
}

template<class T>
bool Mesh::SetChannel(int channel, const T* data, size_t count, const char* name)
{
    if (m_StreamCompression != 0)
        return false;
    const UInt32 bit = 1u << channel;
    if (data == nullptr || count == 0)
    {
        ResizeVertices(GetVertexCount(), GetAvailableChannels() & ~bit);
        m_VerticesDirty = true;
        SendMeshUserMessage("changed");
        return true;
    }
    if (count != GetVertexCount())
    {
        std::string message = "Mesh.";
        message += name;
        message += " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
        ErrorString(message);
        return false;
    }
    ResizeVertices(GetVertexCount(), GetAvailableChannels() | bit);
    StrideIterator<T> dst = m_VertexData.MakeChannelIterator<T>(channel);
    for (size_t i = 0; i < count; ++i)
        dst[i] = data[i];
    SetChannelsDirty(bit, false);
    return true;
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
    if (colors == nullptr || count == 0)
    {
        SetColors32(nullptr, 0);
        return;
    }
    std::vector<ColorRGBA32> bytes(count);
    auto toByte = [](float c) -> UInt8 {
        if (!(c > 0.0f))
            return 0;
        if (c > 1.0f)
            return 255;
        return (UInt8)(c * 255.0f + 0.5f);
    };
    for (size_t i = 0; i < count; ++i)
        bytes[i] = ColorRGBA32(toByte(colors[i].r), toByte(colors[i].g), toByte(colors[i].b), toByte(colors[i].a));
    SetColors32(bytes.data(), count);
}

void Mesh::GetVertices(Vector3f* out) const
{
    StrideIterator<Vector3f> it = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    if (!it.IsNull())
        for (UInt32 i = 0; i < GetVertexCount(); ++i)
            out[i] = it[i];
}

void Mesh::GetNormals(Vector3f* out) const
{
    StrideIterator<Vector3f> it = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    if (!it.IsNull())
        for (UInt32 i = 0; i < GetVertexCount(); ++i)
            out[i] = it[i];
}

void Mesh::GetColors32(ColorRGBA32* out) const
{
    StrideIterator<ColorRGBA32> it = m_VertexData.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
    if (!it.IsNull())
        for (UInt32 i = 0; i < GetVertexCount(); ++i)
            out[i] = it[i];
}

void Mesh::GetUv(int uvIndex, Vector2f* out) const
{
    StrideIterator<Vector2f> it =
        m_VertexData.MakeChannelIterator<Vector2f>(uvIndex == 1 ? kVertexChannelUV1 : kVertexChannelUV0);
    if (!it.IsNull())
        for (UInt32 i = 0; i < GetVertexCount(); ++i)
            out[i] = it[i];
}

void Mesh::SetChannelsDirty(UInt32 channels, bool indices)
{
    if (channels != 0)
        m_VerticesDirty = true;
    if (indices)
        m_IndicesDirty = true;
    SendMeshUserMessage("changed");
}

void Mesh::SendMeshUserMessage(const char* which)
{
    const MessageIdentifier& message = which[0] == 'c' ? kDidModifyMesh : kDidModifyBounds;
    // Handlers may stop using the mesh while we walk.
    std::vector<Object*> users = m_MeshUsers;
    for (Object* user : users)
    {
        if (std::find(m_MeshUsers.begin(), m_MeshUsers.end(), user) == m_MeshUsers.end())
            continue;
        MessageData data = MessageData::Pointer(this, kClassID);
        if (Kavra::Component* c = dynamic_cast<Kavra::Component*>(user))
            c->SendMessageToComponent(message, data);
    }
}

void Mesh::NotifyBoundsChanged()
{
    SendMeshUserMessage("bounds");
    m_ObjectUsers.Notify(kMeshUserChanged);
}

void Mesh::RecalculateNormals()
{
    if (m_StreamCompression != 0)
        return;
    const UInt32 n = GetVertexCount();
    if (n > 0)
    {
        ResizeVertices(n, GetAvailableChannels() | kVertexChannelMaskNormal);
        std::vector<UInt32> tris;
        GetTriangles(tris);
        StrideIterator<Vector3f> pos = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
        StrideIterator<Vector3f> nrm = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
        for (UInt32 i = 0; i < n; ++i)
            nrm[i] = Vector3f::zero;
        if (!pos.IsNull())
            for (size_t t = 0; t + 2 < tris.size(); t += 3)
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
    m_VerticesDirty = true;
    SendMeshUserMessage("changed");
}

// ---------------------------------------------------------------------------
// Submeshes.

void Mesh::SetSubMeshCount(size_t count, bool notify)
{
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (count < m_SubMeshes.size())
    {
        m_IndexBuffer.resize_uninitialized(m_SubMeshes[count].firstByte);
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
    if (count * 2 > 0x7FFFFFFFu)
        return false;

    SubMesh& sm = m_SubMeshes[submesh];
    const size_t oldBytes = (size_t)sm.indexCount * 2, newBytes = count * 2;
    const size_t tailStart = sm.firstByte + oldBytes;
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
    SetChannelsDirty(0, true);
    return true;
}

const UInt16* Mesh::GetSubMeshIndices16(size_t submesh) const
{
    if (m_IndexBuffer.size() == 0 || submesh >= m_SubMeshes.size() ||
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

void Mesh::GetSubmeshTriangles(std::vector<UInt32>& out, size_t submesh) const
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

void Mesh::GetTriangles(std::vector<UInt32>& out) const
{
    out.clear();
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
    {
        const SubMesh& sm = m_SubMeshes[s];
        if (const UInt16* idx = GetSubMeshIndices16(s))
            AppendTriangles(out, idx, sm.indexCount, sm.topology);
    }
}

void Mesh::GetIndices(std::vector<UInt32>& out, size_t submesh) const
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
    std::vector<UInt32> tris;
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
    out.indices = reinterpret_cast<const UInt16*>(m_IndexBuffer.data());
    out.count = (int)GetTotalIndexCount();
    out.topologyMask = 0;
    for (const SubMesh& sm : m_SubMeshes)
        out.topologyMask |= 1u << sm.topology;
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
    m_LocalAABB = BoundsOfPoints(m_VertexData, nullptr, 0, true);
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
        RecalculateSubMeshBounds(s);
}

void Mesh::RecalculateSubMeshBounds(size_t submesh)
{
    SubMesh& sm = m_SubMeshes[submesh];
    const UInt16* idx = GetSubMeshIndices16(submesh);
    sm.localAABB = idx ? BoundsOfPoints(m_VertexData, idx, sm.indexCount, false) : AABB::zero;
}

void Mesh::Clear(bool keepVertexLayout)
{
    const UInt32 oldChannels = GetAvailableChannels();
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh());
    m_IndexBuffer.clear();
    if (GetVertexCount() > 0 || m_VertexData.GetDataPtr())
    {
        if (keepVertexLayout)
            ResizeVertices(0, oldChannels);
        else
        {
            VertexData empty;
            m_VertexData.Swap(empty);
        }
    }
    SetChannelsDirty(oldChannels, true);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& m)
{
    const UInt32 n = source.GetVertexCount();
    ResizeVertices(n, source.GetAvailableChannels());
    CopyChannels(n, source.GetAvailableChannels(), source.m_VertexData, m_VertexData);
    StrideIterator<Vector3f> pos = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    StrideIterator<Vector3f> nrm = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    StrideIterator<Vector4f> tan = m_VertexData.MakeChannelIterator<Vector4f>(kVertexChannelTangent);
    // Inverse transpose of the 3x3 part for directions.
    Matrix4x4f inv = m;
    inv.SetPosition(Vector3f::zero);
    inv.Invert_Full();
    inv.Transpose();
    auto dir = [&](const Vector3f& v) {
        const Vector3f t = inv.MultiplyVector3(v);
        const float len = Magnitude(t);
        return len > 1e-5f ? t / len : Vector3f::zero;
    };
    for (UInt32 i = 0; i < n; ++i)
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
    m_LocalAABB = source.m_LocalAABB;
    SetChannelsDirty(source.GetAvailableChannels(), true);
}

void Mesh::ValidateAfterRead()
{
    const size_t indexCount = GetTotalIndexCount();
    const UInt16* idx = reinterpret_cast<const UInt16*>(m_IndexBuffer.data());
    bool ok = (m_IndexBuffer.size() & 1) == 0;
    for (size_t s = 0; ok && s < m_SubMeshes.size(); ++s)
    {
        const SubMesh& sm = m_SubMeshes[s];
        ok = (sm.firstByte & 1) == 0 && (UInt64)sm.firstByte + 2ull * sm.indexCount <= m_IndexBuffer.size() &&
             sm.topology >= kPrimitiveTopologyTriangles && sm.topology <= kPrimitiveTopologyPoints;
    }
    for (size_t i = 0; ok && i < indexCount; ++i)
        ok = idx[i] < GetVertexCount();
    if (!ok)
    {
        ErrorString("Mesh '" + std::string(GetName()) +
                    "' has submeshes or indices outside its data; its triangles were dropped.");
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
}

void Mesh::AddMeshUser(Object& user)
{
    if (std::find(m_MeshUsers.begin(), m_MeshUsers.end(), &user) == m_MeshUsers.end())
        m_MeshUsers.push_back(&user);
}

void Mesh::RemoveMeshUser(Object& user)
{
    m_MeshUsers.erase(std::remove(m_MeshUsers.begin(), m_MeshUsers.end(), &user), m_MeshUsers.end());
}

// ---------------------------------------------------------------------------
// Device buffer.

VBO* Mesh::GetSharedVBO(UInt32 wantedChannels)
{
    GfxDevice* device = CurrentGfxDevice();
    if (!device)
        return nullptr;
    // A channel the program wants and the mesh lacks is simply not bound.
    (void)wantedChannels;
    if (!m_VBO)
    {
        m_VBO = device->CreateVBO();
        if (!m_VBO)
            return nullptr;
        m_VerticesDirty = m_IndicesDirty = true;
    }
    if (m_VerticesDirty)
    {
        VertexBufferData data;
        m_VertexData.GetVertexBufferData(data);
        m_VBO->UpdateVertexData(data);
        m_ChannelsInVBO = m_VertexData.GetChannelMask();
        m_VerticesDirty = false;
    }
    if (m_IndicesDirty)
    {
        IndexBufferData data;
        GetIndexBufferData(data);
        m_VBO->UpdateIndexData(data);
        m_IndicesDirty = false;
    }
    return m_VBO;
}
