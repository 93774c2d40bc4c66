#pragma once
// The window of windowed runs (SDL2). The engine renders into the rendering
// surface's framebuffer as in headless runs; each presented frame is read
// back and shown in the window through SDL's software renderer, so SDL never
// touches the OpenGL ES context.
#include <cstdint>
#include <string>
#include <vector>

class WindowEventSink
{
public:
    enum PointerAction { kPointerDown, kPointerMove, kPointerUp, kPointerCancel };
    virtual ~WindowEventSink() = default;
    virtual void OnWindowClosed() = 0;
    virtual void OnWindowFocus(bool focused) = 0;
    // x, y in window points, top-left origin; `source` 0 is the mouse's left
    // button, 1 and up are fingers.
    virtual void OnPointer(int action, int source, float x, float y) = 0;
};

class SdlWindow
{
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // True when an X11 or Wayland display is named in the environment.
    static bool IsDisplayAvailable();

    bool Open(const char* title, int width, int height, std::string& error);
    void Close();
    bool IsOpen() const { return m_Window != nullptr; }

    // Delivers the pending window events.
    void PumpEvents(WindowEventSink& sink);
    // Shows a frame of RGBA pixels whose rows run bottom-up (GL order).
    bool Present(const uint8_t* pixels, int width, int height);
    void GetSize(int& width, int& height) const;
    void SetScreenSaverEnabled(bool enabled);

private:
    void* m_Window = nullptr;   // SDL_Window
    void* m_Renderer = nullptr; // SDL_Renderer
    void* m_Texture = nullptr;  // SDL_Texture
    int m_TextureWidth = 0, m_TextureHeight = 0;
    bool m_LeftDown = false;
};
