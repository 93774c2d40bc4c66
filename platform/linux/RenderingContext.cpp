/*
 * Keeps one process-wide OpenGL ES context, made through EGL without a window surface, and a
 * framebuffer object that frames are drawn into. Preparing acquires the context, creating it on
 * first use, brings the renderbuffers to the wanted size and binds the framebuffer; presenting
 * flushes and calls the present hook. The context state and the settings beside it share one
 * recursive lock. The PNG functions read or take bottom-up pixel rows and write them top-down. The
 * class near the end forwards the graphics devices' interface to these free functions.
 */
#include "platform/linux/RenderingContext.h"

#include "Runtime/foundation/LogReport.h"
#include "platform/linux/DeviceInfo.h"
#include "platform/linux/DriverPinning.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
void ReportContextError(const char* what, unsigned error)
{
    char text[160];
    std::snprintf(text, sizeof(text), "%s (EGL error 0x%x)", what, error);
    LogReport(text, 0, __FILE__, __LINE__, kLogModeError, 0, 0);
}

// The default values mean that nothing exists yet, and DestroyRenderingContext returns to them by
// assigning a fresh object. The surface size here is that of the allocated storage, which can lag
// behind g_WantedWidth and g_WantedHeight.
struct ContextState
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLConfig config = nullptr;
    int api = 0;
    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthBuffer = 0;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    // Set when creation fails, so that later acquires return false at once instead of retrying and
    // logging again. Only DestroyRenderingContext clears it.
    bool failed = false;
};

// Recursive because PrepareRenderingContext takes it and then calls AcquireRenderingContext, which
// takes it again; a plain mutex would deadlock there.
std::recursive_mutex g_Lock;
ContextState g_State;
int g_SelectedAPI = kRenderingAPIGLES3;
int g_WantedWidth = 640;
int g_WantedHeight = 480;
ScreenSizeHook g_ScreenSizeHook = nullptr;
PresentHook g_PresentHook = nullptr;

EGLDisplay OpenDisplay()
{
    // Mesa's surfaceless platform needs no window system; fall back to the
    // default display when the extension is missing.
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    // Without a display this asks for the client extensions, and it returns null where EGL cannot
    // list them, hence the null test before strstr.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (getPlatformDisplay && clientExt && std::strstr(clientExt, "EGL_MESA_platform_surfaceless"))
    {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY)
            return d;
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// Needs the context to be current. The GL names are generated once and reused, so the framebuffer
// id handed out by GetRenderingSurfaceFramebuffer stays the same across resizes. The framebuffer
// is left bound; the caller's renderbuffer binding is put back.
void CreateSurfaceStorage(ContextState& s)
{
    if (s.framebuffer == 0)
    {
        glGenFramebuffers(1, &s.framebuffer);
        glGenRenderbuffers(1, &s.colorBuffer);
        glGenRenderbuffers(1, &s.depthBuffer);
    }
    GLint oldRb = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRb);
    glBindRenderbuffer(GL_RENDERBUFFER, s.colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, g_WantedWidth, g_WantedHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, s.depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, g_WantedWidth, g_WantedHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, (GLuint)oldRb);
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depthBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        ErrorString("The rendering surface's framebuffer is incomplete");
    // Recording the size keeps PrepareRenderingContext from allocating the storage again on the
    // next frame.
    s.surfaceWidth = g_WantedWidth;
    s.surfaceHeight = g_WantedHeight;
}

// Works in a fixed order: display, config, context, make current, surface storage. GL calls are
// valid only after eglMakeCurrent, so the storage comes last.
bool CreateContext(ContextState& s)
{
    if (s.failed)
        return false;
    const int api = (g_SelectedAPI == kRenderingAPIGLES2) ? 2 : 3;
    s.display = OpenDisplay();
    EGLint major = 0, minor = 0;
    if (s.display == EGL_NO_DISPLAY || !eglInitialize(s.display, &major, &minor))
    {
        ReportContextError("No EGL display could be initialised", eglGetError());
        s.failed = true;
        return false;
    }
    KeepGLDriverLoaded();
    eglBindAPI(EGL_OPENGL_ES_API);
    // A surface type of 0 lifts EGL's default demand for window support, which a surfaceless
    // display's configs may not offer.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, api == 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT,
                                    EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(s.display, configAttribs, &s.config, 1, &count) || count < 1)
        s.config = nullptr; // EGL_KHR_no_config_context: a context without a config
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, api, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    s.context = eglCreateContext(s.display, s.config ? s.config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
    if (s.context == EGL_NO_CONTEXT)
    {
        // The error code is read before the cleanup, because the next EGL call replaces it.
        ReportContextError(api == 3 ? "No OpenGL ES 3.0 context could be created"
                                    : "No OpenGL ES 2.0 context could be created",
                           eglGetError());
        eglTerminate(s.display);
        s.display = EGL_NO_DISPLAY;
        s.failed = true;
        return false;
    }
    if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context))
    {
        ReportContextError("The OpenGL ES context could not be made current", eglGetError());
        eglDestroyContext(s.display, s.context);
        eglTerminate(s.display);
        s.context = EGL_NO_CONTEXT;
        s.display = EGL_NO_DISPLAY;
        s.failed = true;
        return false;
    }
    s.api = api;
    CreateSurfaceStorage(s);
    return true;
}
// Writes bottom-up RGBA rows as a top-down PNG; returns an error text or null.
const char* WritePNGRows(const std::string& path, const unsigned char* pixels, const int width, const int height)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return "the PNG file could not be opened for writing";
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return "libpng could not be initialised";
    }
    // libpng reports an error by jumping back to here, where setjmp then returns non-zero. Code
    // below must not create objects with destructors, since the jump would skip them.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return "writing the PNG file failed";
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // GL rows run bottom-up; PNG rows top-down.
    for (int row = height - 1; row >= 0; --row)
        png_write_row(png, pixels + (size_t)row * (size_t)width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can show up first in this result.
    if (std::fclose(file) != 0)
        return "closing the PNG file failed";
    return nullptr;
}
} // namespace

int GetSelectedRenderingAPI()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return g_SelectedAPI;
}

// Takes effect when a context is next created; one that exists keeps its version until
// DestroyRenderingContext.
void SetSelectedRenderingAPI(int api)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_SelectedAPI = api;
}

void SetRenderingSurfaceSize(int width, int height)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    g_WantedWidth = width;
    g_WantedHeight = height;
    // GL calls need the context on this thread. When it is not current here, only the wanted size
    // changes, and the next PrepareRenderingContext sees the mismatch and reallocates.
    if (g_State.context != EGL_NO_CONTEXT && eglGetCurrentContext() == g_State.context)
        CreateSurfaceStorage(g_State);
}

void GetRenderingSurfaceSize(int& width, int& height)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    width = g_WantedWidth;
    height = g_WantedHeight;
}

bool AcquireRenderingContext()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    if (g_State.context == EGL_NO_CONTEXT)
        return CreateContext(g_State);
    if (eglGetCurrentContext() == g_State.context)
        return true;
    // EGL lets a context be current on one thread at a time, so this fails until another thread
    // that holds it has called ReleaseRenderingContext.
    return eglMakeCurrent(g_State.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g_State.context) == EGL_TRUE;
}

void ReleaseRenderingContext()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    if (g_State.display != EGL_NO_DISPLAY)
        eglMakeCurrent(g_State.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool PrepareRenderingContext()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    if (!AcquireRenderingContext())
        return false;
    if (g_State.surfaceWidth != g_WantedWidth || g_State.surfaceHeight != g_WantedHeight)
        CreateSurfaceStorage(g_State);
    glBindFramebuffer(GL_FRAMEBUFFER, g_State.framebuffer);
    glViewport(0, 0, g_State.surfaceWidth, g_State.surfaceHeight);
    // The hook runs with the lock held: it may call back into these functions on this thread, but
    // must not wait for another thread that needs them.
    if (g_ScreenSizeHook)
        g_ScreenSizeHook(g_State.surfaceWidth, g_State.surfaceHeight);
    return g_State.framebuffer != 0;
}

bool IsRenderingContextValid()
{
    return true;
}

bool RestoreRenderingContext(bool& resourcesLost)
{
    resourcesLost = false;
    return true;
}

// The hook is copied under the lock and called after the lock is released, so a slow hook does not
// block other threads. It runs even when the context is not current here; only the flush is
// skipped.
void PresentRenderingSurface()
{
    PresentHook hook;
    {
        std::lock_guard<std::recursive_mutex> lock(g_Lock);
        if (g_State.context != EGL_NO_CONTEXT && eglGetCurrentContext() == g_State.context)
            glFlush();
        hook = g_PresentHook;
    }
    if (hook)
        hook();
}

uint32_t GetRenderingSurfaceFramebuffer()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return g_State.framebuffer;
}

int GetRenderingContextAPI()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return g_State.api;
}

void DestroyRenderingContext()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    if (g_State.context != EGL_NO_CONTEXT)
    {
        // GL names can be deleted only while their context is current. If that fails, they go away
        // with the context itself.
        if (eglMakeCurrent(g_State.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g_State.context))
        {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &g_State.framebuffer);
            glDeleteRenderbuffers(1, &g_State.colorBuffer);
            glDeleteRenderbuffers(1, &g_State.depthBuffer);
        }
        eglMakeCurrent(g_State.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(g_State.display, g_State.context);
    }
    if (g_State.display != EGL_NO_DISPLAY)
        eglTerminate(g_State.display);
    // This also clears the failed flag, so the next acquire tries to create a context again.
    g_State = ContextState();
}

void SetScreenSizeHook(ScreenSizeHook hook)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_ScreenSizeHook = hook;
}

void SetPresentHook(PresentHook hook)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_PresentHook = hook;
}

bool WritePixelsPNG(const std::string& path, const unsigned char* pixels, int width, int height, std::string* error)
{
    const char* message =
        !pixels || width <= 0 || height <= 0 ? "the image has no pixels" : WritePNGRows(path, pixels, width, height);
    if (message && error)
        *error = message;
    return message == nullptr;
}

bool WriteFramebufferPNG(const std::string& path, std::string* error, int x, int y, int width, int height)
{
    auto fail = [&](const char* message) {
        if (error)
            *error = message;
        return false;
    };
    if (eglGetCurrentContext() == EGL_NO_CONTEXT)
        return fail("no rendering context is current");
    // Without a positive size, x and y are ignored too, and the allocated surface size is used
    // rather than the wanted one.
    if (width <= 0 || height <= 0)
    {
        std::lock_guard<std::recursive_mutex> lock(g_Lock);
        x = 0;
        y = 0;
        width = g_State.surfaceWidth;
        height = g_State.surfaceHeight;
    }
    if (width <= 0 || height <= 0)
        return fail("the rendering surface has no size");
    std::vector<unsigned char> pixels((size_t)width * (size_t)height * 4);
    // WritePNGRows expects rows without padding. With a pack alignment of 8, a 3-pixel row of 12
    // bytes would be padded to 16 and later rows would be read from wrong offsets.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR)
        return fail("reading the framebuffer failed");

    const char* message = WritePNGRows(path, pixels.data(), width, height);
    if (message)
        return fail(message);
    return true;
}

namespace
{
// The EGL context above behind the devices' interface.
class EglRenderingContext final : public GfxRenderingContext
{
public:
    int GetSelectedAPI() const override { return GetSelectedRenderingAPI(); }
    bool Acquire() override { return AcquireRenderingContext(); }
    void Release() override { ReleaseRenderingContext(); }
    bool Prepare() override { return PrepareRenderingContext(); }
    bool IsValid() override { return IsRenderingContextValid(); }
    bool Restore(bool& resourcesLost) override { return RestoreRenderingContext(resourcesLost); }
    void Present() override { PresentRenderingSurface(); }
    uint32_t GetBackBufferFramebuffer() const override { return GetRenderingSurfaceFramebuffer(); }
    void GetSurfaceSize(int& width, int& height) const override { GetRenderingSurfaceSize(width, height); }
    bool CaptureFramebufferPNG(const std::string& path, std::string* error, int x, int y, int width,
                               int height) override
    {
        return WriteFramebufferPNG(path, error, x, y, width, height);
    }
    void* GetProcAddress(const char* name) const override { return (void*)eglGetProcAddress(name); }
    // The leading :: picks the free function; without it the method would call itself.
    int32_t GetPhysicalMemoryMB() const override { return ::GetPhysicalMemoryMB(); }
    int32_t GetDeviceGeneration() const override { return ::GetDeviceGeneration(); }
    bool IsSystemVersionInRange(const char* low, const char* high) const override
    {
        return ::IsSystemVersionInRange(low, high);
    }
};
} // namespace

// The function-local static is built on the first call, and C++ guarantees a single construction
// even when several threads arrive together.
GfxRenderingContext& GetPlatformRenderingContext()
{
    static EglRenderingContext context;
    return context;
}
