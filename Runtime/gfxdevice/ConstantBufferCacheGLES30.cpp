/*
 * Pairs a CPU copy with a GL uniform buffer for each uniform block, identified by name id and
 * size. Create adds an entry, Find turns a key into an index and records the binding point,
 * SetConstant writes into the CPU copy through that index, and UpdateBuffers sends changed copies
 * to GL and binds them. m_Keys and m_Buffers run in parallel, so entries must be added to and
 * removed from both together.
 */
#include "Runtime/gfxdevice/ConstantBufferCacheGLES30.h"

#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/GLESEntryPoints.h"

#include <cstring>

namespace
{
// Name 5 becomes 0xB0000005. Create and Clear must derive the same key, or the unregister would
// not match its registration.
const void* AccountingKey(GLuint buffer)
{
    return reinterpret_cast<const void*>((uintptr_t)(buffer | 0xB0000000u));
}
} // namespace

ConstantBufferCacheGLES30::~ConstantBufferCacheGLES30()
{
    Clear();
}

int ConstantBufferCacheGLES30::IndexOf(const Key& key) const
{
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
            return (int)i;
    return -1;
}

void ConstantBufferCacheGLES30::Create(int nameId, int size)
{
    const Key key = {nameId, size};
    if (size <= 0 || IndexOf(key) >= 0)
        return;
    Buffer b;
    b.data = (uint8_t*)KAVRA_MALLOC(kMemGfxDevice, (size_t)size);
    std::memset(b.data, 0, (size_t)size);
    b.buffer = 0;
    glGenBuffers(1, &b.buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, b.buffer);
    glBufferData(GL_UNIFORM_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    RegisterAllocation(AccountingKey(b.buffer), (size_t)size, this, __FILE__, __LINE__);
    b.bindIndex = -1;
    // Starts dirty because glBufferData with a null pointer leaves the contents undefined; the
    // first UpdateBuffers then uploads the zeros.
    b.dirty = 1;
    m_Buffers.push_back(b);
    m_Keys.push_back(key);
}

int ConstantBufferCacheGLES30::Find(int nameId, int bindIndex, int size)
{
    const int index = IndexOf({nameId, size});
    // A negative bindIndex makes this a pure lookup that keeps the earlier binding point.
    if (index >= 0 && bindIndex >= 0)
        m_Buffers[index].bindIndex = (int16_t)bindIndex;
    return index;
}

void ConstantBufferCacheGLES30::SetConstant(int index, int offset, const void* data, int size)
{
    if (index < 0 || index >= (int)m_Buffers.size() || offset < 0 || size <= 0 || offset + size > m_Keys[index].size)
        return;
    Buffer& b = m_Buffers[index];
    uint8_t* dst = b.data + offset;
    if (std::memcmp(dst, data, (size_t)size) != 0)
    {
        std::memcpy(dst, data, (size_t)size);
        b.dirty = 1;
    }
}

// Afterwards UpdateBuffers still uploads dirty copies but binds none until Find assigns an index
// again.
void ConstantBufferCacheGLES30::ResetBindings()
{
    for (Buffer& b : m_Buffers)
        b.bindIndex = -1;
}

void ConstantBufferCacheGLES30::UpdateBuffers()
{
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        Buffer& b = m_Buffers[i];
        if (b.dirty)
        {
            glBindBuffer(GL_UNIFORM_BUFFER, b.buffer);
            glBufferData(GL_UNIFORM_BUFFER, m_Keys[i].size, b.data, GL_DYNAMIC_DRAW);
        }
        if (b.bindIndex >= 0 && gGLES->bindBufferBase)
            gGLES->bindBufferBase(GL_UNIFORM_BUFFER, (GLuint)b.bindIndex, b.buffer);
        b.dirty = 0;
    }
}

void ConstantBufferCacheGLES30::Clear()
{
    for (Buffer& b : m_Buffers)
    {
        KAVRA_FREE(kMemGfxDevice, b.data);
        if (b.buffer)
        {
            UnregisterAllocation(AccountingKey(b.buffer), __FILE__, __LINE__);
            glDeleteBuffers(1, &b.buffer);
        }
    }
    m_Buffers.clear();
    m_Keys.clear();
}
