#pragma once
// The shell's rendering context. On this platform the context is an OpenGL
// ES context made through EGL: surfaceless on Mesa, rendering into a
// framebuffer object that plays the part of the window's render buffer. Headless
// runs and tests stop there; windowed runs show each presented frame in the
// SDL2 window (SdlWindow.h) through the present hook. The graphics devices see
// it through GfxRenderingContext (GetPlatformRenderingContext).
#include <cstdint>
#include <string>

#include "Runtime/gfxdevice/GfxRenderingContext.h"

// The context below as the graphics devices see it; one per process.
GfxRenderingContext& GetPlatformRenderingContext();

// The API the shell chose before graphics start-up; 3 unless set.
int GetSelectedRenderingAPI();
void SetSelectedRenderingAPI(int api);

// Size of the rendering surface in pixels (default 640 x 480). Changing it
// after the context exists re-creates the surface storage.
void SetRenderingSurfaceSize(int width, int height);
void GetRenderingSurfaceSize(int& width, int& height);

// Makes the context current on the calling thread, creating it on first use.
// Returns false (after an error through the log) when no context can be made.
bool AcquireRenderingContext();
// Makes no context current on the calling thread.
void ReleaseRenderingContext();
// Makes the context current, hands the surface size to the screen hook, and
// binds the surface's framebuffer. Returns whether the surface exists.
bool PrepareRenderingContext();
bool IsRenderingContextValid();
// Brings the context back after a loss; never loses resources here.
bool RestoreRenderingContext(bool& resourcesLost);
// Finishes the frame and calls the present hook.
void PresentRenderingSurface();

// The framebuffer object that stands for the window's render buffer (0 before
// the context exists). Devices bind it where they would bind the back buffer.
uint32_t GetRenderingSurfaceFramebuffer();

// The OpenGL ES major version of the context that exists (0 before creation).
int GetRenderingContextAPI();

// Destroys the context and surface (for tests and shutdown).
void DestroyRenderingContext();

// Hooks the shell fills: the screen manager learns the surface size, and the
// present callback receives each finished frame.
typedef void (*ScreenSizeHook)(int width, int height);
typedef void (*PresentHook)();
void SetScreenSizeHook(ScreenSizeHook hook);
void SetPresentHook(PresentHook hook);

// Reads the currently bound framebuffer (x, y, width, height in GL window
// coordinates; width or height <= 0 means the whole surface) and writes it as an
// 8-bit RGBA PNG with the top row first. Returns false with a message in error.
bool WriteFramebufferPNG(const std::string& path, std::string* error = nullptr, int x = 0, int y = 0, int width = 0,
                         int height = 0);
// Writes RGBA rows (bottom row first, width * 4 bytes each) as an 8-bit RGBA
// PNG with the top row first. Returns false with a message in error.
bool WritePixelsPNG(const std::string& path, const unsigned char* pixels, int width, int height,
                    std::string* error = nullptr);
