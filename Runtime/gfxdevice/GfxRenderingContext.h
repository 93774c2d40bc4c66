#pragma once
// What the graphics devices need of the platform's OpenGL ES context. The
// shell owns the context and its rendering surface (the Linux platform layer
// implements this over EGL); the device factory is handed it and the devices
// only ask it to be made current, to present and to say where the back buffer
// is.
#include <cstdint>
#include <string>

// Rendering API codes the shell chooses from.
enum
{
    kRenderingAPIGLES2 = 2,
    kRenderingAPIGLES3 = 3,
    kRenderingAPIMetal = 4,
};

class GfxRenderingContext
{
public:
    virtual ~GfxRenderingContext() = default;

    // The API the shell chose before graphics start-up (a kRenderingAPI code;
    // anything else names no device).
    virtual int GetSelectedAPI() const = 0;

    // Makes the context current on the calling thread, creating it on first
    // use. False (after an error through the log) when no context can be made.
    virtual bool Acquire() = 0;
    // Makes no context current on the calling thread.
    virtual void Release() = 0;
    // Acquires the context, hands the surface size to the screen and binds the
    // surface's framebuffer. Returns whether the surface exists.
    virtual bool Prepare() = 0;
    virtual bool IsValid() = 0;
    // Brings the context back after a loss; resourcesLost tells whether GL
    // objects must be made again.
    virtual bool Restore(bool& resourcesLost) = 0;
    // Finishes the frame and hands it to the shell's presentation.
    virtual void Present() = 0;

    // The framebuffer that stands for the window's back buffer (0 is GL's own
    // default framebuffer) and its size in pixels.
    virtual uint32_t GetBackBufferFramebuffer() const = 0;
    virtual void GetSurfaceSize(int& width, int& height) const = 0;

    // The driver's own lookup of a GL function. It may answer non-null even
    // for names it does not know, so the devices ask it only for functions of
    // extensions the driver lists.
    virtual void* GetProcAddress(const char* name) const = 0;

    // Writes a rectangle of the bound framebuffer (GL window coordinates;
    // width or height <= 0 means the whole surface) as an 8-bit RGBA PNG, top
    // row first. False with a message in error.
    virtual bool CaptureFramebufferPNG(const std::string& path, std::string* error, int x = 0, int y = 0, int width = 0,
                                       int height = 0) = 0;

    // Facts about the machine that the capability fill reads.
    virtual int32_t GetPhysicalMemoryMB() const = 0; // 0 when unknown
    virtual int32_t GetDeviceGeneration() const = 0; // 0 when unknown
    // True when the system version is at least low and below high.
    virtual bool IsSystemVersionInRange(const char* low, const char* high) const = 0;
};
