#pragma once
// One GL uniform buffer with a CPU copy per uniform block (name and size) that
// a program declares. Writes compare first; changed copies upload before a draw.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/gfxdevice/GLESIncludes.h"

class ConstantBufferCacheGLES30
{
public:
    struct Key
    {
        int32_t nameId;
        int32_t size;
        bool operator==(const Key& o) const { return nameId == o.nameId && size == o.size; }
    };
    struct Buffer
    {
        uint8_t* data;
        GLuint buffer;
        int16_t bindIndex;
        uint8_t dirty;
    };

    ConstantBufferCacheGLES30() = default;
    ~ConstantBufferCacheGLES30();
    ConstantBufferCacheGLES30(const ConstantBufferCacheGLES30&) = delete;
    ConstantBufferCacheGLES30& operator=(const ConstantBufferCacheGLES30&) = delete;

    void Create(int nameId, int size);
    int Find(int nameId, int bindIndex, int size);
    void SetConstant(int index, int offset, const void* data, int size);
    void ResetBindings();
    void UpdateBuffers();
    void Clear();

    size_t GetCount() const { return m_Buffers.size(); }
    const Buffer& GetBuffer(int index) const { return m_Buffers[index]; }
    const Key& GetKey(int index) const { return m_Keys[index]; }

private:
    int IndexOf(const Key& key) const;

    // The full name id and size: a packed 16-bit key would let two blocks
    // collide once ids or sizes grow past 16 bits.
    std::vector<Key> m_Keys;
    std::vector<Buffer> m_Buffers;
};
