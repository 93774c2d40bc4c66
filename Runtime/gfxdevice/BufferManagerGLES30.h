#pragma once
// Pooled GL buffer objects of the OpenGL ES 3.0 device. Users borrow a buffer
// and give it back; a buffer a draw used in the current or previous frame
// waits before it is lent again, and long-idle pooled buffers are deleted.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/gfxdevice/GLESIncludes.h"

class BufferManagerGLES30;

enum DataBufferKind
{
    kDataBufferStaticVertex = 0,
    kDataBufferDynamicVertex = 1,
    kDataBufferSkinOutput = 2,
    kDataBufferStaticIndex = 3,
    kDataBufferDynamicIndex = 4,
    kDataBufferStaticUniform = 5,
    kDataBufferDynamicUniform = 6,
    kDataBufferKindCount = 7,
};

class DataBufferGLES30
{
public:
    DataBufferGLES30(BufferManagerGLES30& manager, int size, uint32_t kind);
    ~DataBufferGLES30();
    DataBufferGLES30(const DataBufferGLES30&) = delete;
    DataBufferGLES30& operator=(const DataBufferGLES30&) = delete;

    void ForgetGLName() { m_Buffer = 0; }
    void Release();
    void RecreateStorage(int size, const void* data);
    void EnsureStorage(int size);
    void Upload(int offset, int size, const void* data);
    void* Map(int offset, int length, GLbitfield access);
    void FlushMappedRange(int offset, int length);
    void Unmap();
    void RecordUpdate();
    void RecordUse();
    bool IsInUse() const;

    GLuint GetBuffer() const { return m_Buffer; }
    int GetSize() const { return m_Size; }
    uint32_t GetKind() const { return m_Kind; }
    GLenum GetTarget() const { return m_Target; }
    GLenum GetUsage() const { return m_Usage; }
    bool IsStorageSpecified() const { return m_StorageSpecified; }
    uint32_t GetLastRecreateFrame() const { return m_LastRecreated; }
    uint32_t GetLastUpdateFrame() const { return m_LastUpdated; }
    uint32_t GetLastUsedFrame() const { return m_LastUsed; }

private:
    BufferManagerGLES30& m_Manager;
    GLuint m_Buffer;
    int m_Size;
    uint32_t m_Kind;
    GLenum m_Target;
    GLenum m_Usage;
    bool m_StorageSpecified;
    uint32_t m_LastRecreated;
    uint32_t m_LastUpdated;
    uint32_t m_LastUsed;
};

class BufferManagerGLES30
{
public:
    // The process-wide manager, created on first use.
    static BufferManagerGLES30& Get();

    BufferManagerGLES30();
    ~BufferManagerGLES30();

    DataBufferGLES30* GetBuffer(int size, uint32_t kind);
    void ReleaseBuffer(DataBufferGLES30* buffer);
    void AdvanceFrame();
    void InvalidateAll();

    uint32_t GetFrameIndex() const { return m_FrameIndex; }
    size_t GetPendingCount() const { return m_PendingBuffers.size(); }
    size_t GetPooledCount(uint32_t kind) const { return kind < kDataBufferKindCount ? m_Pools[kind].size() : 0; }
    // Deletes every buffer the manager holds (tests; the process-wide manager
    // is never destroyed).
    void DeleteAll();

private:
    void InsertIntoPool(DataBufferGLES30* buffer);
    void PruneFreeBuffers();

    uint32_t m_FrameIndex;
    std::vector<DataBufferGLES30*> m_PendingBuffers;
    std::multimap<int, DataBufferGLES30*> m_Pools[kDataBufferKindCount];
};
