/*
 * Shows finished frames in an SDL2 window and passes window, pointer, text and key events to a
 * WindowEventSink. Open starts the SDL subsystems and creates the window with a software renderer;
 * before it succeeds and after Close, pumping and presenting do nothing. PumpEvents drains the
 * event queue and also maintains the controller list that PollControllers reads, so controllers
 * come and go only as events are pumped. Present copies each frame into a texture that is kept
 * until the frame size changes.
 */
#include "platform/linux/SdlWindow.h"

#include <SDL.h>

#include <cstdlib>

namespace
{
// The header keeps SDL objects as void pointers, so files that include it do not need SDL's
// headers; these casts restore the types.
SDL_Window* AsWindow(void* p)
{
    return static_cast<SDL_Window*>(p);
}
SDL_Renderer* AsRenderer(void* p)
{
    return static_cast<SDL_Renderer*>(p);
}
SDL_Texture* AsTexture(void* p)
{
    return static_cast<SDL_Texture*>(p);
}

// The remainder plus one stays within 1 to 1000000; finger id 2000005 gives 6. The unsigned cast
// keeps a negative id from giving a negative remainder.
int FingerSource(SDL_FingerID finger)
{
    // Small positive ids; 0 belongs to the mouse.
    return 1 + int((unsigned long long)finger % 1000000ull);
}
} // namespace

SdlWindow::~SdlWindow()
{
    Close();
}

bool SdlWindow::IsDisplayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && x11[0]) || (wayland && wayland[0]);
}

bool SdlWindow::Open(const char* title, int width, int height, std::string& error)
{
    // A second call succeeds without applying the new title or size.
    if (m_Window)
        return true;
    // Fingers arrive as fingers; no synthetic mouse events on top of them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // the shell owns SIGINT/SIGTERM
    // The window's own framebuffer, never one through OpenGL: the rendering
    // context is the engine's alone on this thread.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER); // optional: no controllers without it
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        error = std::string("SDL could not start its video subsystem: ") + SDL_GetError();
        return false;
    }
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window)
    {
        error = std::string("SDL could not create the window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer)
    {
        error = std::string("SDL could not create a renderer: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // The members are set only once both objects exist, so a failed Open leaves IsOpen false and
    // can be tried again.
    m_Window = window;
    m_Renderer = renderer;
    SDL_StopTextInput(); // on only while the on-screen keyboard is up
    return true;
}

void SdlWindow::Close()
{
    if (!m_Window)
        return;
    for (void* c : m_Controllers)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
    m_Controllers.clear();
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    // The texture belongs to the renderer and the renderer draws to the window, so they are
    // destroyed in that order.
    if (m_Texture)
        SDL_DestroyTexture(AsTexture(m_Texture));
    SDL_DestroyRenderer(AsRenderer(m_Renderer));
    SDL_DestroyWindow(AsWindow(m_Window));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_Texture = m_Renderer = m_Window = nullptr;
    m_TextureWidth = m_TextureHeight = 0;
    m_LeftDown = false;
}

void SdlWindow::PumpEvents(WindowEventSink& sink)
{
    if (!m_Window)
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
    {
        switch (e.type)
        {
        // SDL also sends a quit event when the last window closes, so the sink can hear
        // OnWindowClosed twice for one click.
        case SDL_QUIT: sink.OnWindowClosed(); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                sink.OnWindowFocus(false);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED)
                sink.OnWindowFocus(true);
            else if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                sink.OnWindowClosed();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            {
                m_LeftDown = true;
                sink.OnPointer(WindowEventSink::kPointerDown, 0, float(e.button.x), float(e.button.y));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // An up without an earlier down is dropped, so the sink gets no mouse release without
            // a press.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && m_LeftDown)
            {
                m_LeftDown = false;
                sink.OnPointer(WindowEventSink::kPointerUp, 0, float(e.button.x), float(e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            // Moves without the left button held are mere hovering and are dropped.
            if (e.motion.which != SDL_TOUCH_MOUSEID && m_LeftDown)
                sink.OnPointer(WindowEventSink::kPointerMove, 0, float(e.motion.x), float(e.motion.y));
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // In this event the which field is a device index, while in the removal event it is a
            // joystick instance id; that is why removal compares instance ids.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
                m_Controllers.push_back(c);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (size_t i = 0; i < m_Controllers.size(); ++i)
            {
                SDL_GameController* c = static_cast<SDL_GameController*>(m_Controllers[i]);
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == e.cdevice.which)
                {
                    SDL_GameControllerClose(c);
                    // Later controllers move down one place, which also changes their position in
                    // PollControllers' output.
                    m_Controllers.erase(m_Controllers.begin() + long(i));
                    break;
                }
            }
            break;
        // The text lies in the local event and is overwritten by a later poll, so the sink must
        // copy what it keeps.
        case SDL_TEXTINPUT: sink.OnTextInput(e.text.text); break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_BACKSPACE)
                sink.OnEditKey(WindowEventSink::kEditBackspace);
            else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                sink.OnEditKey(WindowEventSink::kEditReturn);
            else if (e.key.keysym.sym == SDLK_ESCAPE)
                sink.OnEditKey(WindowEventSink::kEditEscape);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        {
            int w = 0, h = 0;
            // Finger positions arrive as fractions of the window, unlike mouse positions: 0.5 in a
            // window 640 wide becomes 320.
            SDL_GetWindowSize(AsWindow(m_Window), &w, &h);
            const int action = e.type == SDL_FINGERDOWN ? WindowEventSink::kPointerDown
                               : e.type == SDL_FINGERUP ? WindowEventSink::kPointerUp
                                                        : WindowEventSink::kPointerMove;
            sink.OnPointer(action, FingerSource(e.tfinger.fingerId), e.tfinger.x * float(w), e.tfinger.y * float(h));
            break;
        }
        default: break;
        }
    }
}

bool SdlWindow::Present(const uint8_t* pixels, int width, int height)
{
    if (!m_Window || !pixels || width <= 0 || height <= 0)
        return false;
    SDL_Renderer* renderer = AsRenderer(m_Renderer);
    if (!m_Texture || m_TextureWidth != width || m_TextureHeight != height)
    {
        if (m_Texture)
            SDL_DestroyTexture(AsTexture(m_Texture));
        // Bytes R, G, B, A in memory.
        m_Texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        // m_Texture is now null, so the next frame tries again whatever size was stored.
        if (!m_Texture)
            return false;
        m_TextureWidth = width;
        m_TextureHeight = height;
    }
    // Rows must be tightly packed: a width of 640 means 2560 bytes per row.
    if (SDL_UpdateTexture(AsTexture(m_Texture), nullptr, pixels, width * 4) != 0)
        return false;
    // The null rectangles below stretch the whole frame over the whole window, without keeping its
    // proportions.
    SDL_RenderClear(renderer);
    // GL rows run bottom-up: flip while scaling to the window.
    SDL_RenderCopyEx(renderer, AsTexture(m_Texture), nullptr, nullptr, 0.0, nullptr, SDL_FLIP_VERTICAL);
    SDL_RenderPresent(renderer);
    return true;
}

void SdlWindow::GetSize(int& width, int& height) const
{
    width = height = 0;
    if (m_Window)
        SDL_GetWindowSize(AsWindow(m_Window), &width, &height);
}

void SdlWindow::SetTextInput(bool active)
{
    if (!m_Window)
        return;
    if (active)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void SdlWindow::SetScreenSaverEnabled(bool enabled)
{
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

bool JoystickButtonKeyCodes(int controllerIndex, int button, int& anyJoystickKey, int& ownKey)
{
    if (controllerIndex < 0 || controllerIndex >= 11 || button < 0 || button >= 20)
        return false;
    // Each controller owns a block of twenty codes after the shared block. Controller 1, button 3
    // gives 333 and 330 + 40 + 3 = 373; the last code is 330 + 220 + 19 = 569.
    anyJoystickKey = 330 + button;
    ownKey = 330 + 20 * (controllerIndex + 1) + button;
    return true;
}

void SdlWindow::PollControllers(std::vector<ControllerState>& out)
{
    out.clear();
    for (void* p : m_Controllers)
    {
        SDL_GameController* c = static_cast<SDL_GameController*>(p);
        ControllerState state;
        const char* name = SDL_GameControllerName(c);
        state.name = name ? name : "";
        // Slots past the last button this SDL version knows stay false instead of being queried.
        for (int b = 0; b < 20; ++b)
            state.buttons[b] =
                b < SDL_CONTROLLER_BUTTON_MAX && SDL_GameControllerGetButton(c, SDL_GameControllerButton(b)) != 0;
        for (int a = 0; a < 6; ++a)
            state.axes[a] = float(SDL_GameControllerGetAxis(c, SDL_GameControllerAxis(a))) / 32767.0f;
        out.push_back(state);
    }
}
