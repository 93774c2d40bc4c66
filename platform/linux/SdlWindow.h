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
    enum PointerAction
    {
        kPointerDown,
        kPointerMove,
        kPointerUp,
        kPointerCancel
    };
    virtual ~WindowEventSink() = default;
    virtual void OnWindowClosed() = 0;
    virtual void OnWindowFocus(bool focused) = 0;
    // x, y in window points, top-left origin; `source` 0 is the mouse's left
    // button, 1 and up are fingers.
    virtual void OnPointer(int action, int source, float x, float y) = 0;
    // Text input while it is on, and the editing keys.
    enum EditKey
    {
        kEditBackspace,
        kEditReturn,
        kEditEscape
    };
    virtual void OnTextInput(const char* utf8) { (void)utf8; }
    virtual void OnEditKey(int key) { (void)key; }
};

// Game controller state read once per tick (windowed runs only).
struct ControllerState
{
    std::string name;
    bool buttons[20];
    float axes[6]; // -1..1
};

// Key codes of a controller button: the any-joystick code (330 + button) and
// the controller's own (330 + 20 * (index + 1) + button). False past the
// eleven controllers or twenty buttons that key codes name.
bool JoystickButtonKeyCodes(int controllerIndex, int button, int& anyJoystickKey, int& ownKey);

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
    void SetTextInput(bool active);
    // The connected game controllers, in connection order.
    void PollControllers(std::vector<ControllerState>& out);

private:
    void* m_Window = nullptr;   // SDL_Window
    void* m_Renderer = nullptr; // SDL_Renderer
    void* m_Texture = nullptr;  // SDL_Texture
    int m_TextureWidth = 0, m_TextureHeight = 0;
    bool m_LeftDown = false;
    std::vector<void*> m_Controllers; // SDL_GameController
};
