/*
 * Declares the counters that draws add to, grouped so that each group can be cleared or copied as
 * a block. The draw and client groups belong to one frame and are cleared by ResetFrame, while the
 * screen parameters outlive it. The Add methods are plain increments without locking, so one
 * object must not be fed from two threads at once.
 */
#pragma once
// Per-frame statistics every draw adds to.
#include <cstdint>

class GfxDeviceStats
{
public:
    // Cleared with memset and copied by assignment, so its members must stay plain data.
    struct DrawStats
    {
        int32_t renderTargetChanges;
        int32_t vboUploads, vboUploadBytes;
        int32_t ibUploads, ibUploadBytes;
        int32_t calls, triangles, trianglesAgain, vertices;
        int32_t batches, batchedCalls, batchedTriangles, batchedVertices;
        int64_t drawTime, batchTime;
        int64_t extraTime;
    };
    struct ClientStats
    {
        int32_t counters[3];
        int64_t clearTicks;
        int32_t shadowCasters; // shadow-caster draws queued this frame
    };
    struct ScreenParams
    {
        int32_t width, height, depthBytes, backBufferBytes, frontBufferBytes, antiAliasing, screenBytes;
        int32_t reserved[2];
    };

    GfxDeviceStats();
    virtual ~GfxDeviceStats() = default;

    virtual void SetScreenParams(int width, int height, int backBufferBytes, int depthBytes, int frontBufferBytes,
                                 int samples);
    virtual void BeforeCopyHook(int) {}

    void ResetFrame();
    void BeginFrameTiming();
    void EndClientFrameTiming();
    void EndRenderTiming();
    void CopyDrawStats(const GfxDeviceStats& from);
    void CopyClientStats(const GfxDeviceStats& from);

    // A single call may stand for many primitives; both triangle counters receive the same amount.
    void AddDrawCall(int primitives, int vertices)
    {
        m_Draw.calls++;
        m_Draw.triangles += primitives;
        m_Draw.trianglesAgain += primitives;
        m_Draw.vertices += vertices;
    }
    // Touches the batch counters alone. The calls, triangles and vertices of AddDrawCall do not
    // change here, so a batch that should count there needs that call too.
    void AddBatch(int meshes, int primitives, int vertices)
    {
        m_Draw.batches++;
        m_Draw.batchedCalls += meshes;
        m_Draw.batchedTriangles += primitives;
        m_Draw.batchedVertices += vertices;
    }

    void AddShadowCasters(int count) { m_Client.shadowCasters += count; }

    DrawStats& GetDrawStats() { return m_Draw; }
    const DrawStats& GetDrawStats() const { return m_Draw; }
    ClientStats& GetClientStats() { return m_Client; }
    const ScreenParams& GetScreenParams() const { return m_Screen; }
    float GetClientFrameTime() const { return m_ClientFrameTime; }
    float GetRenderTime() const { return m_RenderFrameTime; }

private:
    DrawStats m_Draw;
    ClientStats m_Client;
    ScreenParams m_Screen;
    // Shared by both End methods, so a new BeginFrameTiming moves the start for whichever of them
    // comes next.
    double m_StartTime;
    float m_ClientFrameTime;
    float m_RenderFrameTime;
    bool m_TimingActive;
};
