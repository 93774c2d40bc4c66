#pragma once
// The displays the player renders to. This platform has one: handle 0, the
// main display, whose surface is the rendering context's framebuffer. In a
// windowed run each presented frame is also shown in the window.
#include <cstdint>
#include <string>
#include <vector>

class SdlWindow;

struct DisplaySurface
{
    int systemWidth = 0, systemHeight = 0;       // the display's own size
    int renderingWidth = 0, renderingHeight = 0; // what the engine renders at
    bool initialized = false;
};

class DisplayManager
{
public:
    static DisplayManager& Instance();

    int displayCount = 1;
    DisplaySurface mainDisplay;

    // Sets the main display's size (pixels) and, for windowed runs, the
    // window that shows the frames. Before rendering starts.
    void Configure(int width, int height, SdlWindow* window);
    // Writes the N-th presented frame (1-based) to a PNG; 0 for none. The
    // engine's reader takes the frame through its graphics device; without
    // one the bound framebuffer is read.
    typedef bool (*FrameReader)(int width, int height, unsigned char* rgba);
    void SetCaptureFrame(int frame, const std::string& path, FrameReader reader = nullptr);

    // Creates the main display's context and surface when missing.
    bool InitRendering();
    bool GetDisplaySurfaceSize(int handle, int& width, int& height);
    // The surface's render buffers as device handles (the framebuffer object
    // name for both); false and zeros for an unknown display.
    bool GetDisplayRenderBuffers(int handle, uintptr_t* colour, uintptr_t* depth);
    void SetDisplayRenderingResolution(int handle, int width, int height);
    // Portrait <-> landscape: width and height trade places.
    void SwapDisplayAxes();

    // Once per tick around the frame.
    void PrepareRendering();
    void TeardownRendering();
    uint32_t GetRenderingFrameNumber() const;

    // Presents the frame that was rendered; screenshot hooks run first.
    void Present(bool (*isScreenshotPending)(), void (*captureScreenshotNow)());
    int GetPresentedFrameCount() const { return m_Presented; }
    // Whether the capture frame was written (for batch runs' exit status).
    bool CaptureFailed() const { return m_CaptureFailed; }

    void Reset();

private:
    bool CaptureFrame(std::string& error);

    SdlWindow* m_Window = nullptr;
    int m_Presented = 0;
    int m_CaptureFrame = 0;
    std::string m_CapturePath;
    FrameReader m_FrameReader = nullptr;
    bool m_CaptureFailed = false;
    std::vector<uint8_t> m_Pixels;
};

// The main display's size in pixels, initialising its rendering first.
void QueryScreenSizeAndInitRendering(int& width, int& height);
bool GetDisplaySurfaceSize(int handle, int& width, int& height);
bool GetDisplayRenderBuffers(int handle, uintptr_t* colour, uintptr_t* depth);
void SetDisplayRenderingResolution(int handle, int width, int height);
// The shell's frame counter, incremented at each prepare-rendering.
uint32_t GetRenderingFrameNumber();
// No Metal on this platform.
void* GetMetalBundle();
void* GetMetalDevice();
void* GetMainDisplayCommandQueue();
