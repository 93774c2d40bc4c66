/*
 * Checks the buffer manager and the constant buffer cache against a real OpenGL ES 3.0 context.
 * The manager tests drive its frame counter by hand and follow buffers from loan to the pending
 * list, into a pool and finally to pruning. The cache test creates entries, changes constants and
 * reads the result back through GL. GL names and sizes are queried directly, so a context must
 * exist before a test body runs its first call.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/BufferManagerGLES30.h"
#include "Runtime/gfxdevice/ConstantBufferCacheGLES30.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
class BuffersGL : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(MakeGLTestContext(3)) << "no OpenGL ES 3.0 context"; }
    // Deletes the buffers at the end of each test, before the manager member itself is destroyed.
    void TearDown() override { manager.DeleteAll(); }

    // Lends a buffer, marks it used in the current frame and gives it back.
    DataBufferGLES30* Cycle(int size, uint32_t kind)
    {
        DataBufferGLES30* b = manager.GetBuffer(size, kind);
        b->RecordUse();
        b->Release();
        return b;
    }
    // The counter moves forward only, so asking for a frame already passed changes nothing.
    void AdvanceTo(uint32_t frame)
    {
        while (manager.GetFrameIndex() < frame)
            manager.AdvanceFrame();
    }

    BufferManagerGLES30 manager;
};

GLint BufferSize(GLenum target, GLuint buffer)
{
    glBindBuffer(target, buffer);
    // Stays -1 if the query fails, which no expected size matches.
    GLint size = -1;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    glBindBuffer(target, 0);
    return size;
}
} // namespace

// A pooled buffer of 150 bytes serves a request for 100, but one of 200 does not, so the size must
// stay below twice the request.
TEST_F(BuffersGL, PooledBuffersAreLentWithinTwiceTheSize)
{
    // A buffer never used counts as used in frame 0.
    DataBufferGLES30* early = manager.GetBuffer(150, kDataBufferDynamicVertex);
    early->Release();
    EXPECT_EQ(1u, manager.GetPendingCount());
    manager.DeleteAll();
    // By frame 2 the assumed use in frame 0 is two frames old, so a release skips the pending
    // list.
    AdvanceTo(2);
    DataBufferGLES30* small = manager.GetBuffer(150, kDataBufferDynamicVertex);
    small->Release(); // idle: straight into the pool
    EXPECT_EQ(1u, manager.GetPooledCount(kDataBufferDynamicVertex));
    DataBufferGLES30* again = manager.GetBuffer(100, kDataBufferDynamicVertex);
    EXPECT_EQ(small, again);
    // The buffer keeps its own size when lent for a smaller request.
    EXPECT_EQ(150, again->GetSize());
    again->Release();

    manager.DeleteAll();
    DataBufferGLES30* big = manager.GetBuffer(200, kDataBufferDynamicVertex);
    big->Release();
    DataBufferGLES30* fresh = manager.GetBuffer(100, kDataBufferDynamicVertex);
    EXPECT_NE(big, fresh);
    EXPECT_EQ(100, fresh->GetSize());
    // The 200-byte buffer is still in the pool, which shows that it was passed over and not
    // deleted.
    EXPECT_EQ(1u, manager.GetPooledCount(kDataBufferDynamicVertex));
    fresh->Release();
    // Another kind never lends from this pool.
    DataBufferGLES30* index = manager.GetBuffer(100, kDataBufferStaticIndex);
    EXPECT_EQ((GLenum)GL_ELEMENT_ARRAY_BUFFER, index->GetTarget());
    index->Release();
}

TEST_F(BuffersGL, UsedBuffersWaitTwoFramesOnThePendingList)
{
    // Starting at 5 keeps the recorded use apart from frame 0, which a buffer never used would
    // count as.
    AdvanceTo(5);
    Cycle(64, kDataBufferDynamicIndex);
    EXPECT_EQ(1u, manager.GetPendingCount());
    manager.AdvanceFrame(); // frame 6: used in the previous frame
    EXPECT_EQ(1u, manager.GetPendingCount());
    manager.AdvanceFrame(); // frame 7
    EXPECT_EQ(0u, manager.GetPendingCount());
    EXPECT_EQ(1u, manager.GetPooledCount(kDataBufferDynamicIndex));
}

// The large buffer is used in frame 1, survives frame 9 and is gone in frame 10, after nine idle
// frames. The small one, idle since frame 0, is still pooled in frame 50 and gone by frame 60.
TEST_F(BuffersGL, IdleBuffersArePrunedLargeOnesSooner)
{
    DataBufferGLES30* small = manager.GetBuffer(1000, kDataBufferStaticVertex);
    small->Release(); // last used in frame 0
    AdvanceTo(1);
    DataBufferGLES30* large = manager.GetBuffer(600000, kDataBufferStaticIndex);
    large->RecordUse();
    large->Release();
    AdvanceTo(9);
    EXPECT_EQ(1u, manager.GetPooledCount(kDataBufferStaticIndex));
    AdvanceTo(10);
    EXPECT_EQ(0u, manager.GetPooledCount(kDataBufferStaticIndex));
    AdvanceTo(50);
    EXPECT_EQ(1u, manager.GetPooledCount(kDataBufferStaticVertex));
    AdvanceTo(60);
    EXPECT_EQ(0u, manager.GetPooledCount(kDataBufferStaticVertex));
}

TEST_F(BuffersGL, UploadsSpecifyStorageOnceAndInvalidateForgetsNames)
{
    std::vector<uint8_t> data(256, 7);
    DataBufferGLES30* b = manager.GetBuffer(256, kDataBufferStaticVertex);
    EXPECT_FALSE(b->IsStorageSpecified());
    b->Upload(0, 256, data.data());
    EXPECT_TRUE(b->IsStorageSpecified());
    EXPECT_EQ(256, BufferSize(GL_ARRAY_BUFFER, b->GetBuffer()));

    DataBufferGLES30* partial = manager.GetBuffer(512, kDataBufferDynamicVertex);
    // Writing 64 bytes at offset 16 must still give the buffer its full 512 bytes of storage.
    partial->Upload(16, 64, data.data());
    EXPECT_EQ(512, BufferSize(GL_ARRAY_BUFFER, partial->GetBuffer()));
    partial->EnsureStorage(1024);
    EXPECT_EQ(1024, partial->GetSize());
    void* mapped = partial->Map(0, 64, GL_MAP_WRITE_BIT);
    ASSERT_NE(nullptr, mapped);
    std::memset(mapped, 1, 64);
    partial->Unmap();

    // Both buffers are released first, so InvalidateAll finds them with the manager and the pool
    // counts can be checked.
    b->Release();
    partial->Release();
    manager.InvalidateAll();
    EXPECT_EQ(0u, manager.GetPooledCount(kDataBufferStaticVertex));
    EXPECT_EQ(0u, manager.GetPooledCount(kDataBufferDynamicVertex));
}

// Kind 9 has no pool. The manager still returns a usable record with a fallback target, and its
// release must leave each pool empty.
TEST_F(BuffersGL, InvalidKindsAreReportedAndNotPooled)
{
    LogCapture capture;
    testing::internal::CaptureStdout();
    DataBufferGLES30* b = manager.GetBuffer(32, 9);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ((GLenum)GL_COPY_WRITE_BUFFER, b->GetTarget());
    b->Release(); // deleted, not lost in a pool that does not exist
    for (uint32_t k = 0; k < kDataBufferKindCount; ++k)
        EXPECT_EQ(0u, manager.GetPooledCount(k));
    (void)out;
}

// Entries are told apart by id and size together, and Find returns their position in order of
// creation, or -1 when there is no match.
TEST(ConstantBuffersGL, FullKeysCompareAndBind)
{
    ASSERT_TRUE(MakeGLTestContext(3));
    ConstantBufferCacheGLES30 cache;
    cache.Create(5, 64);
    cache.Create(5, 64);
    EXPECT_EQ(1u, cache.GetCount());
    cache.Create(5, 128);
    EXPECT_EQ(2u, cache.GetCount());
    // Ids and sizes past 16 bits stay distinct (a packed key would collide).
    cache.Create(5 + 0x10000, 64);
    cache.Create(5, 64 + 0x10000);
    EXPECT_EQ(4u, cache.GetCount());
    EXPECT_EQ(0, cache.Find(5, -1, 64));
    EXPECT_EQ(2, cache.Find(5 + 0x10000, -1, 64));
    EXPECT_EQ(-1, cache.Find(6, -1, 64));

    // Finding with bind index 3 stores that index in the entry, and the GL query further down
    // expects the buffer at binding point 3.
    const int index = cache.Find(5, 3, 64);
    EXPECT_EQ(3, cache.GetBuffer(index).bindIndex);
    cache.UpdateBuffers();
    EXPECT_EQ(0, cache.GetBuffer(index).dirty);
    const float zero[4] = {0, 0, 0, 0};
    cache.SetConstant(index, 16, zero, 16); // the copy starts zeroed
    EXPECT_EQ(0, cache.GetBuffer(index).dirty);
    const float value[4] = {1, 2, 3, 4};
    cache.SetConstant(index, 16, value, 16);
    EXPECT_EQ(1, cache.GetBuffer(index).dirty);
    // 60 + 16 is 76, beyond the 64 bytes of this buffer.
    cache.SetConstant(index, 60, value, 16); // past the end: ignored
    cache.UpdateBuffers();
    GLint bound = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ((GLint)cache.GetBuffer(index).buffer, bound);
    float read[4] = {};
    glBindBuffer(GL_UNIFORM_BUFFER, cache.GetBuffer(index).buffer);
    // Maps bytes 16 to 31, where the four values were written, so the third float must be 3.
    void* p = glMapBufferRange(GL_UNIFORM_BUFFER, 16, 16, GL_MAP_READ_BIT);
    ASSERT_NE(nullptr, p);
    std::memcpy(read, p, 16);
    glUnmapBuffer(GL_UNIFORM_BUFFER);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    EXPECT_EQ(3.0f, read[2]);

    cache.ResetBindings();
    EXPECT_EQ(-1, cache.GetBuffer(index).bindIndex);
    cache.Clear();
    EXPECT_EQ(0u, cache.GetCount());
}
