#pragma once
// The process-wide pool of temporary render textures: a request is served by
// a released texture of exactly the same properties when there is one, and
// released textures are destroyed once unused for a number of frames.
#include <cstddef>
#include <cstdint>
#include <list>
#include <set>

class RenderTexture;

class TemporaryRenderTexturePool
{
public:
    enum
    {
        kFlagCubemap = 1,
        kFlagDisposableContents = 2,
        kFlagPoolDepth = 4,
    };
    enum
    {
        kReadWriteDefault = 0,
        kReadWriteLinear = 1,
        kReadWriteSRGB = 2
    };

    ~TemporaryRenderTexturePool() { DestroyAll(); }

    // Null for an invalid request (no message). A width or height below 1 is
    // relative to the current camera: negative divides its size.
    RenderTexture* Get(int width, int height, int depthFormat, int colorFormat, uint32_t flags, int readWrite,
                       int antiAliasing);
    void Release(RenderTexture* texture);
    void GarbageCollect(int maxAge);
    void DestroyAll();

    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetTakenCount() const { return m_Taken.size(); }
    int GetCreatedCount() const { return m_CreatedCount; }
    int GetFrameCounter() const { return m_FrameCounter; }

private:
    struct FreeEntry
    {
        int releaseFrame;
        int instanceID;
    };
    std::list<FreeEntry> m_Free;
    std::set<int> m_Taken;
    int m_CreatedCount = 0;
    int m_FrameCounter = 0;
};

TemporaryRenderTexturePool& GetTemporaryRenderTexturePool();
// Null before start-up and after clean-up.
TemporaryRenderTexturePool* GetTemporaryRenderTexturePoolOrNull();
// Engine start-up and clean-up.
void CreateTemporaryRenderTexturePool();
void DestroyTemporaryRenderTexturePool();

// The current camera's pixel size, for camera-relative requests; the camera
// layer fills it. False when there is no current camera.
typedef bool (*CurrentCameraPixelSizeHook)(int& width, int& height);
void SetCurrentCameraPixelSizeHook(CurrentCameraPixelSizeHook hook);

// Depth format of a script's requested depth bits.
int DepthFormatFromDepthBits(int depthBits);
