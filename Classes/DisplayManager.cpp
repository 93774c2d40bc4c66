/*
 * Keeps the main display's sizes, creates its rendering context on first need and brings finished
 * frames to the window or a PNG. Configure comes first; then each tick runs PrepareRendering
 * before the frame and Present after it. Size changes are recorded in mainDisplay and passed on to
 * the rendering surface, which the reading code then asks for its size. The free functions at the
 * end forward to the single instance, so the engine can hold them as plain function pointers.
 */
#include "Classes/DisplayManager.h"

#include "Runtime/foundation/LogReport.h"
#include "platform/linux/RenderingContext.h"
#include "platform/linux/SdlWindow.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace
{
// Kept outside the class because an atomic cannot be assigned: as a member it would make the
// whole-object assignment in Reset ill-formed. Reset therefore has to zero it separately.
std::atomic<uint32_t> g_RenderingFrameNumber{0};
}

DisplayManager& DisplayManager::Instance()
{
    static DisplayManager manager;
    return manager;
}

void DisplayManager::Reset()
{
    *this = DisplayManager();
    g_RenderingFrameNumber = 0;
}

void DisplayManager::Configure(int width, int height, SdlWindow* window)
{
    mainDisplay.systemWidth = width;
    mainDisplay.systemHeight = height;
    // The rendering size follows the display only while it is unset. If the engine has already
    // chosen 640 by 480, a Configure with 1280 by 720 changes the system size and leaves the
    // rendering size alone.
    if (mainDisplay.renderingWidth == 0)
    {
        mainDisplay.renderingWidth = width;
        mainDisplay.renderingHeight = height;
    }
    SetRenderingSurfaceSize(mainDisplay.renderingWidth, mainDisplay.renderingHeight);
    m_Window = window;
}

void DisplayManager::SetCaptureFrame(int frame, const std::string& path, FrameReader reader)
{
    m_CaptureFrame = frame;
    m_CapturePath = path;
    m_FrameReader = reader;
}

// Without a reader the PNG comes from the bound framebuffer, so Present must have bound the
// surface first. With a reader the graphics device supplies the pixels instead.
bool DisplayManager::CaptureFrame(std::string& error)
{
    if (!m_FrameReader)
        return WriteFramebufferPNG(m_CapturePath, &error);
    int width = 0, height = 0;
    GetRenderingSurfaceSize(width, height);
    // Negative sizes are raised to 0 before the cast, since -1 as size_t would be an enormous
    // number. At 4 bytes a pixel, 640 by 480 needs 1228800 bytes.
    std::vector<uint8_t> pixels(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4);
    if (!m_FrameReader(width, height, pixels.data()))
    {
        error = "the graphics device could not read the frame back";
        return false;
    }
    return WritePixelsPNG(m_CapturePath, pixels.data(), width, height, &error);
}

// The flag is set only once the context has been acquired, so a failed attempt is tried again at
// the next call and a successful one is not repeated.
bool DisplayManager::InitRendering()
{
    if (!mainDisplay.initialized)
    {
        if (!AcquireRenderingContext())
            return false;
        mainDisplay.initialized = true;
    }
    return true;
}

bool DisplayManager::GetDisplaySurfaceSize(int handle, int& width, int& height)
{
    // Zeroed before the checks, so a caller that ignores the result sees 0 by 0 on failure.
    width = height = 0;
    if (handle != 0 || !InitRendering())
        return false;
    GetRenderingSurfaceSize(width, height);
    return true;
}

bool DisplayManager::GetDisplayRenderBuffers(int handle, uintptr_t* colour, uintptr_t* depth)
{
    const bool known = handle == 0 && InitRendering();
    const uintptr_t fbo = known ? uintptr_t(GetRenderingSurfaceFramebuffer()) : 0;
    // Either output pointer may be null when the caller wants only the other buffer.
    if (colour)
        *colour = fbo;
    if (depth)
        *depth = fbo;
    return known;
}

void DisplayManager::SetDisplayRenderingResolution(int handle, int width, int height)
{
    if (handle != 0 || width <= 0 || height <= 0)
        return;
    mainDisplay.renderingWidth = width;
    mainDisplay.renderingHeight = height;
    SetRenderingSurfaceSize(width, height);
}

// Both sizes turn together, so 1280 by 720 becomes 720 by 1280. Before any size is set the swap
// exchanges zeros and the surface is left untouched.
void DisplayManager::SwapDisplayAxes()
{
    std::swap(mainDisplay.systemWidth, mainDisplay.systemHeight);
    std::swap(mainDisplay.renderingWidth, mainDisplay.renderingHeight);
    if (mainDisplay.renderingWidth > 0 && mainDisplay.renderingHeight > 0)
        SetRenderingSurfaceSize(mainDisplay.renderingWidth, mainDisplay.renderingHeight);
}

void DisplayManager::PrepareRendering()
{
    // Counts the tick even when no context can be acquired.
    ++g_RenderingFrameNumber;
    if (InitRendering())
        PrepareRenderingContext();
}

void DisplayManager::TeardownRendering()
{
}

uint32_t DisplayManager::GetRenderingFrameNumber() const
{
    return g_RenderingFrameNumber.load();
}

void DisplayManager::Present(bool (*isScreenshotPending)(), void (*captureScreenshotNow)())
{
    // Counted before anything else, so the first call is frame 1 as SetCaptureFrame expects. Calls
    // made before rendering is initialised count too.
    ++m_Presented;
    if (!mainDisplay.initialized)
        return;
    // The screenshot hook and the reads below take their pixels from the bound framebuffer, so the
    // surface has to be bound before them.
    glBindFramebuffer(GL_FRAMEBUFFER, GetRenderingSurfaceFramebuffer());
    if (isScreenshotPending && captureScreenshotNow && isScreenshotPending())
        captureScreenshotNow();
    // The equality test captures one frame only, and a capture frame of 0 turns capturing off.
    if (m_CaptureFrame > 0 && m_Presented == m_CaptureFrame)
    {
        std::string error;
        if (!CaptureFrame(error))
        {
            m_CaptureFailed = true;
            ErrorString("The frame could not be captured to " + m_CapturePath + ": " + error);
        }
    }
    if (m_Window && m_Window->IsOpen())
    {
        int width = 0, height = 0;
        GetRenderingSurfaceSize(width, height);
        m_Pixels.resize(size_t(width) * size_t(height) * 4);
        // Alignment 1 asks for rows without padding, which matches the buffer size above. OpenGL
        // delivers the bottom row first.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_Pixels.data());
        m_Window->Present(m_Pixels.data(), width, height);
    }
}

// The success flag is dropped here; a failure shows as a size of 0 by 0.
void QueryScreenSizeAndInitRendering(int& width, int& height)
{
    DisplayManager::Instance().GetDisplaySurfaceSize(0, width, height);
}

bool GetDisplaySurfaceSize(int handle, int& width, int& height)
{
    return DisplayManager::Instance().GetDisplaySurfaceSize(handle, width, height);
}

bool GetDisplayRenderBuffers(int handle, uintptr_t* colour, uintptr_t* depth)
{
    return DisplayManager::Instance().GetDisplayRenderBuffers(handle, colour, depth);
}

void SetDisplayRenderingResolution(int handle, int width, int height)
{
    DisplayManager::Instance().SetDisplayRenderingResolution(handle, width, height);
}

uint32_t GetRenderingFrameNumber()
{
    return DisplayManager::Instance().GetRenderingFrameNumber();
}

void* GetMetalBundle()
{
    return nullptr;
}
void* GetMetalDevice()
{
    return nullptr;
}
void* GetMainDisplayCommandQueue()
{
    return nullptr;
}
