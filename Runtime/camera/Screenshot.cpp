/*
 * Keeps one pending screenshot request and carries it out in three steps: RequestScreenshot checks
 * the name and stores the path, CaptureScreenshotNow reads the pixels back, and WriteScreenshot
 * drops the alpha, encodes and stores the file on the writer thread. The globals hold the request
 * between the first two steps. The job handed to the writer owns its path and pixels, so a new
 * request can be recorded while the file is still being written. ReadFrameThroughDevice stands
 * apart and uses none of this state.
 */
#include "Runtime/camera/Screenshot.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Thread.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/ImageCoding.h"
#include "Runtime/graphics/ImageReference.h"
#include "Runtime/graphics/TextureFormat.h"
#include "Runtime/player/ScreenManager.h"

namespace
{
bool g_Pending = false;
std::string g_PendingPath;
int g_SuperSize = 0;
std::string g_FolderOverride;
ScreenshotRectFn g_RectFunction = nullptr;
// One thread object serves every screenshot, so it has to be joined before it is started again.
Thread& WriterThread()
{
    static Thread thread;
    return thread;
}

// One screenshot for the writer: the path and the RGBA32 pixels it owns.
struct WriterJob
{
    std::string path;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

bool EncodePNG(const unsigned char* rgb, int width, int height, int rowBytes, DynamicArray<uint8_t>& png)
{
    ImageRef image(width, height, rowBytes, kTexFormatRGB24, const_cast<unsigned char*>(rgb));
    return image.IsValidImage() && ConvertImageToPNGBuffer(image, png);
}

void* WriteScreenshot(void* userData)
{
    // Takes over the pointer released by CaptureScreenshotNow, so the job is freed on success and
    // failure alike.
    std::unique_ptr<WriterJob> job(static_cast<WriterJob*>(userData));
    // The file has no alpha: RGBA32 becomes RGB24 in place.
    const size_t count = size_t(job->width) * size_t(job->height);
    // Going forward is what makes this work in place, as the write position never passes the read
    // position: pixel 2 reads bytes 8 to 10 and writes bytes 6 to 8.
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            job->pixels[i * 3 + size_t(c)] = job->pixels[i * 4 + size_t(c)];
    DynamicArray<uint8_t> png;
    if (!EncodePNG(job->pixels.data(), job->width, job->height, job->width * 3, png) ||
        !WriteBytesToFile(png.data(), png.size(), job->path))
        ErrorString("Failed to store screen shot");
    return nullptr;
}

// Names stay inside the folder: no absolute names, no ".." components.
bool IsSafeScreenshotName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    size_t start = 0;
    // Whole components are compared: "a/../b" is refused, while "a..b" passes.
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// Leaves width and height at 0 when there is neither a screen manager nor a device, which
// CaptureScreenshotNow treats as a failed capture.
void DefaultRect(int& x, int& y, int& width, int& height)
{
    x = y = 0;
    width = height = 0;
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        width = screen->GetWidth();
        height = screen->GetHeight();
    }
    GfxDevice* device = CurrentGfxDevice();
    if ((width <= 0 || height <= 0) && device)
    {
        width = device->GetCurrentTargetWidth();
        height = device->GetCurrentTargetHeight();
    }
}
} // namespace

void RequestScreenshot(const std::string& fileName, int superSize)
{
    // A refused name leaves an earlier pending request as it was.
    if (!IsSafeScreenshotName(fileName))
    {
        ErrorString("Screenshot names must be relative to the documents folder and may not contain \"..\": " +
                    fileName);
        return;
    }
    const std::string folder = g_FolderOverride.empty() ? std::string(GetPersistentDataFolder()) : g_FolderOverride;
    g_PendingPath = JoinPath(folder, fileName);
    g_Pending = true;
    g_SuperSize = std::clamp(superSize, 0, 16);
}

bool IsScreenshotPending()
{
    return g_Pending;
}

// The reference is to the live string, which CaptureScreenshotNow empties.
const std::string& GetPendingScreenshotPath()
{
    return g_PendingPath;
}

void CaptureScreenshotNow()
{
    if (!g_Pending)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    (g_RectFunction ? g_RectFunction : DefaultRect)(x, y, width, height);
    GfxDevice* device = CurrentGfxDevice();
    // Super-sized shots re-render the cameras; until cameras exist every
    // shot is one plain read-back of the presented frame.
    std::unique_ptr<WriterJob> job;
    if (device && width > 0 && height > 0)
    {
        job = std::make_unique<WriterJob>();
        job->path = g_PendingPath;
        job->width = width;
        job->height = height;
        job->pixels.resize(size_t(width) * size_t(height) * 4);
        // Rows come back bottom first, as images are stored.
        if (!device->CaptureScreenshot(x, y, width, height, job->pixels.data()))
            job.reset();
    }
    if (job)
    {
        // Waits for the previous file when it is still being written, so two shots in quick
        // succession block here.
        WriterThread().Join(false);
        WriterThread().Start(&WriteScreenshot, job.release());
    }
    else
    {
        ErrorString("Failed to capture screen shot");
    }
    // Cleared after a failure too, so a failed shot is not tried again on the next frame.
    g_Pending = false;
    g_PendingPath.clear();
}

bool ReadFrameThroughDevice(int width, int height, unsigned char* rgba)
{
    GfxDevice* device = CurrentGfxDevice();
    if (!device || !rgba || width <= 0 || height <= 0)
        return false;
    // The presented frame is the back buffer's, whatever target was last set.
    RenderSurfaceHandle color = device->GetBackBufferColorSurface();
    // The back buffer stays the render target after the call.
    if (device->GetActiveRenderColorSurface(0) != color)
        device->SetRenderTargets(1, &color, device->GetBackBufferDepthSurface(), 0, 0);
    const int kRGBA32 = 4;
    return device->ReadbackImage(rgba, width, height, width * 4, kRGBA32, 0, 0, width, height, 0, 0);
}

void WaitForScreenshotWriter()
{
    WriterThread().Join(false);
}

void SetScreenshotFolderForTests(const std::string& folder)
{
    g_FolderOverride = folder;
}

void SetScreenshotRectFunction(ScreenshotRectFn function)
{
    g_RectFunction = function;
}
