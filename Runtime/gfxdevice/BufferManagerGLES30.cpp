/*
 * Lends OpenGL ES buffer objects by kind and size and takes them back for reuse. GetBuffer draws
 * from a per-kind pool or makes a new object, whose storage is specified later by its first
 * upload, map or recreate. A released buffer waits in the pending list if it was used too
 * recently, or else goes straight to its pool; AdvanceFrame moves pending buffers on and prunes
 * idle ones. The frame stamps on the buffers drive these choices. A lent buffer is in neither
 * container, so its borrower must give it back.
 */
#include "Runtime/gfxdevice/BufferManagerGLES30.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/GLESEntryPoints.h"

#include <algorithm>

namespace
{
struct KindInfo
{
    GLenum target;
    GLenum usage;
};

// Indexed by DataBufferKind, so the rows must stay in the order of that enum.
const KindInfo kKinds[kDataBufferKindCount] = {
    {GL_ARRAY_BUFFER, GL_STATIC_DRAW},
    {GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW},
    {GL_TRANSFORM_FEEDBACK_BUFFER, GL_STATIC_COPY},
    {GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW},
    {GL_ELEMENT_ARRAY_BUFFER, GL_DYNAMIC_DRAW},
    {GL_UNIFORM_BUFFER, GL_STATIC_DRAW},
    {GL_UNIFORM_BUFFER, GL_DYNAMIC_DRAW},
};

// Allocation records are keyed by pointer, so the GL name is turned into one that is not
// dereferenced here: name 5 becomes 0xC0000005.
const void* AccountingKey(GLuint buffer)
{
    return reinterpret_cast<const void*>((uintptr_t)(buffer | 0xC0000000u));
}

BufferManagerGLES30* g_Manager = nullptr;
} // namespace

// glGenBuffers only reserves a name; m_Size is a planned size until RecreateStorage runs. An
// invalid kind stays in m_Kind, which later makes InsertIntoPool delete the buffer instead of
// pooling it.
DataBufferGLES30::DataBufferGLES30(BufferManagerGLES30& manager, int size, uint32_t kind)
    : m_Manager(manager), m_Buffer(0), m_Size(size), m_Kind(kind), m_StorageSpecified(false), m_LastRecreated(0),
      m_LastUpdated(0), m_LastUsed(0)
{
    if (kind < kDataBufferKindCount)
    {
        m_Target = kKinds[kind].target;
        m_Usage = kKinds[kind].usage;
    }
    else
    {
        ConsolePrintf("ERROR: Invalid DataBufferGLES30 binding: %d", (int)kind);
        ConsolePrintf("ERROR: Invalid DataBufferGLES30 usage: %d", (int)kind);
        m_Target = GL_COPY_WRITE_BUFFER;
        m_Usage = GL_DYNAMIC_DRAW;
    }
    glGenBuffers(1, &m_Buffer);
}

DataBufferGLES30::~DataBufferGLES30()
{
    // The name is zero after ForgetGLName, so no GL call is made for a context that is gone.
    if (m_Buffer)
    {
        if (m_StorageSpecified)
            UnregisterAllocation(AccountingKey(m_Buffer), __FILE__, __LINE__);
        glDeleteBuffers(1, &m_Buffer);
    }
}

void DataBufferGLES30::Release()
{
    m_Manager.ReleaseBuffer(this);
}

// Replaces the whole store: old contents are lost, and null data leaves the new ones undefined.
// The target ends up bound to 0, not to what it held before.
void DataBufferGLES30::RecreateStorage(int size, const void* data)
{
    glBindBuffer(m_Target, m_Buffer);
    glBufferData(m_Target, size, data, m_Usage);
    glBindBuffer(m_Target, 0);
    m_Size = size;
    m_LastRecreated = m_Manager.GetFrameIndex();
    m_StorageSpecified = true;
    // The key stays the same across resizes, so the old record goes first and the new size
    // replaces it.
    UnregisterAllocation(AccountingKey(m_Buffer), __FILE__, __LINE__);
    RegisterAllocation(AccountingKey(m_Buffer), (size_t)size, this, __FILE__, __LINE__);
}

void DataBufferGLES30::EnsureStorage(int size)
{
    if (!m_StorageSpecified || m_Size < size)
        RecreateStorage(size, nullptr);
}

void DataBufferGLES30::Upload(int offset, int size, const void* data)
{
    if (!m_StorageSpecified)
    {
        // A full first upload can pass its data straight to glBufferData. A partial one needs the
        // store made first, because glBufferSubData cannot create it.
        if (offset == 0 && size == m_Size)
        {
            RecreateStorage(size, data);
            m_LastUpdated = m_Manager.GetFrameIndex();
            return;
        }
        RecreateStorage(m_Size, nullptr);
    }
    glBindBuffer(m_Target, m_Buffer);
    glBufferSubData(m_Target, offset, size, data);
    glBindBuffer(m_Target, 0);
    m_LastUpdated = m_Manager.GetFrameIndex();
}

void* DataBufferGLES30::Map(int offset, int length, GLbitfield access)
{
    if (!m_StorageSpecified)
        RecreateStorage(m_Size, nullptr);
    glBindBuffer(m_Target, m_Buffer);
    // The mapping belongs to the buffer object, so the pointer outlives the unbind below and lasts
    // until Unmap. Null means a missing entry point or a failed map.
    void* p = gGLES->mapBufferRange ? gGLES->mapBufferRange(m_Target, offset, length, access) : nullptr;
    glBindBuffer(m_Target, 0);
    return p;
}

// GL counts the offset from the start of the mapped range, not of the buffer, and requires a map
// made with GL_MAP_FLUSH_EXPLICIT_BIT.
void DataBufferGLES30::FlushMappedRange(int offset, int length)
{
    glBindBuffer(m_Target, m_Buffer);
    if (gGLES->flushMappedBufferRange)
        gGLES->flushMappedBufferRange(m_Target, offset, length);
    glBindBuffer(m_Target, 0);
}

void DataBufferGLES30::Unmap()
{
    glBindBuffer(m_Target, m_Buffer);
    if (gGLES->unmapBuffer)
        gGLES->unmapBuffer(m_Target);
    glBindBuffer(m_Target, 0);
    m_LastUpdated = m_Manager.GetFrameIndex();
}

void DataBufferGLES30::RecordUpdate()
{
    m_LastUpdated = m_Manager.GetFrameIndex();
}

void DataBufferGLES30::RecordUse()
{
    m_LastUsed = m_Manager.GetFrameIndex();
}

bool DataBufferGLES30::IsInUse() const
{
    // A buffer used in frame 7 is in use during 7 and 8 and free from 9. Unsigned subtraction
    // keeps this right when the index wraps.
    return m_Manager.GetFrameIndex() - m_LastUsed < 2u;
}

BufferManagerGLES30& BufferManagerGLES30::Get()
{
    if (!g_Manager)
        g_Manager = KAVRA_NEW(BufferManagerGLES30, kMemGfxDevice)();
    return *g_Manager;
}

BufferManagerGLES30::BufferManagerGLES30() : m_FrameIndex(0)
{
}

BufferManagerGLES30::~BufferManagerGLES30()
{
    DeleteAll();
}

DataBufferGLES30* BufferManagerGLES30::GetBuffer(int size, uint32_t kind)
{
    if (kind < kDataBufferKindCount)
    {
        auto& pool = m_Pools[kind];
        // Finds the smallest pooled buffer that fits. A request for 100 accepts sizes 100 to 199,
        // so GetSize may exceed the request, and old contents remain.
        auto it = pool.lower_bound(size);
        // A much larger buffer is not handed to a small request.
        if (it != pool.end() && it->first < 2 * size)
        {
            DataBufferGLES30* buffer = it->second;
            pool.erase(it);
            return buffer;
        }
    }
    return KAVRA_NEW(DataBufferGLES30, kMemGfxDevice)(*this, size, kind);
}

void BufferManagerGLES30::InsertIntoPool(DataBufferGLES30* buffer)
{
    if (buffer->GetKind() >= kDataBufferKindCount)
    {
        // No pool for an invalid kind: delete it rather than lose it.
        KAVRA_DELETE(buffer, kMemGfxDevice);
        return;
    }
    // The size is copied as the key, so a buffer must not be resized while it is pooled.
    m_Pools[buffer->GetKind()].emplace(buffer->GetSize(), buffer);
}

void BufferManagerGLES30::ReleaseBuffer(DataBufferGLES30* buffer)
{
    if (!buffer)
        return;
    if (buffer->IsInUse())
        m_PendingBuffers.push_back(buffer);
    else
        InsertIntoPool(buffer);
}

void BufferManagerGLES30::AdvanceFrame()
{
    ++m_FrameIndex;
    size_t i = 0;
    while (i < m_PendingBuffers.size())
    {
        DataBufferGLES30* buffer = m_PendingBuffers[i];
        if (buffer->IsInUse())
        {
            ++i;
            continue;
        }
        // The last entry fills the gap, so i stays put and that entry is tested next.
        m_PendingBuffers[i] = m_PendingBuffers.back();
        m_PendingBuffers.pop_back();
        InsertIntoPool(buffer);
    }
    if (m_FrameIndex % 10 == 0)
        PruneFreeBuffers();
}

void BufferManagerGLES30::PruneFreeBuffers()
{
    for (auto& pool : m_Pools)
    {
        for (auto it = pool.begin(); it != pool.end();)
        {
            DataBufferGLES30* buffer = it->second;
            const float idle = (float)(m_FrameIndex - buffer->GetLastUsedFrame());
            // Larger buffers expire sooner: 60000 bytes add 10, so 49 idle frames are enough,
            // while from 300000 bytes the bias stops at 50 and 9 frames suffice.
            const float sizeBias = std::min((float)buffer->GetSize() * 0.00016666666f, 50.0f);
            if (idle + sizeBias >= 59.0f)
            {
                KAVRA_DELETE(buffer, kMemGfxDevice);
                it = pool.erase(it);
            }
            else
                ++it;
        }
    }
}

void BufferManagerGLES30::InvalidateAll()
{
    // The context is gone with every GL name; only the records are freed.
    for (DataBufferGLES30* buffer : m_PendingBuffers)
    {
        buffer->ForgetGLName();
        KAVRA_DELETE(buffer, kMemGfxDevice);
    }
    m_PendingBuffers.clear();
    for (auto& pool : m_Pools)
    {
        for (auto& entry : pool)
        {
            entry.second->ForgetGLName();
            KAVRA_DELETE(entry.second, kMemGfxDevice);
        }
        pool.clear();
    }
}

void BufferManagerGLES30::DeleteAll()
{
    for (DataBufferGLES30* buffer : m_PendingBuffers)
        KAVRA_DELETE(buffer, kMemGfxDevice);
    m_PendingBuffers.clear();
    for (auto& pool : m_Pools)
    {
        for (auto& entry : pool)
            KAVRA_DELETE(entry.second, kMemGfxDevice);
        pool.clear();
    }
}
