// KavraEngine.Display: the sizes and render buffers of the device's
// displays, by the shell's display handle.
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/player/ApplicationServices.h"

namespace
{
// Both sizes are the surface the engine renders to; zero without a shell.
void DisplaySize(void* display, int* width, int* height)
{
    // The zeros stand when the shell has set no size callback, so both outputs are written in
    // either case.
    int w = 0, h = 0;
    const ApplicationServices& services = GetApplicationServices();
    if (services.displaySurfaceSize)
        services.displaySurfaceSize(int(intptr_t(display)), w, h);
    *width = w;
    *height = h;
}

void Display_GetSystemExtImpl(void* display, int* width, int* height)
{
    DisplaySize(display, width, height);
}

void Display_GetRenderingExtImpl(void* display, int* width, int* height)
{
    DisplaySize(display, width, height);
}

void Display_GetRenderingBuffersImpl(void* display, ScriptingRenderBuffer* color, ScriptingRenderBuffer* depth)
{
    uintptr_t colour = 0, depthBuffer = 0;
    const ApplicationServices& services = GetApplicationServices();
    // Without the callback both locals stay 0, so the script gets null buffer pointers and not
    // leftover values.
    if (services.displayRenderBuffers)
        services.displayRenderBuffers(int(intptr_t(display)), &colour, &depthBuffer);
    // Only bufferPtr is written; anything else in the two structures stays as the caller passed
    // it.
    color->bufferPtr = reinterpret_cast<void*>(colour);
    depth->bufferPtr = reinterpret_cast<void*>(depthBuffer);
}

void Display_SetRenderingResolutionImpl(void* display, int width, int height)
{
    const ApplicationServices& services = GetApplicationServices();
    // Without a shell callback the request is dropped silently. Nothing is remembered here, so
    // DisplaySize goes on reporting what the shell says and not the size asked for.
    if (services.setDisplayRenderingResolution)
        services.setDisplayRenderingResolution(int(intptr_t(display)), width, height);
}

// One display is always active.
void Display_ActivateDisplayImpl(void*)
{
}

const InternalCallEntry kCalls[] = {
    InternalCall<&Display_GetSystemExtImpl>("KavraEngine.Display::GetSystemExtImpl"),
    InternalCall<&Display_GetRenderingExtImpl>("KavraEngine.Display::GetRenderingExtImpl"),
    InternalCall<&Display_GetRenderingBuffersImpl>("KavraEngine.Display::GetRenderingBuffersImpl"),
    InternalCall<&Display_SetRenderingResolutionImpl>("KavraEngine.Display::SetRenderingResolutionImpl"),
    InternalCall<&Display_ActivateDisplayImpl>("KavraEngine.Display::ActivateDisplayImpl"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Display, kCalls);
