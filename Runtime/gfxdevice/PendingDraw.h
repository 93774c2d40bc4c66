#pragma once
// A draw held back so that the geometry after it can join it (the GUI's runs
// of quads, GUITexture.h). Its owner registers a function that sends it. The
// device interface's entries (GfxDevice, VBO and DynamicVBO) call
// FlushPendingDraw before any state change, draw, upload or read that could
// see the difference, so the held draw reaches the GPU in its place in the
// order and with the state it was set up with; device implementations never
// call it themselves. The transform and built-in matrices are the exception:
// setting them sends nothing, and the held draw keeps a copy of its own and
// draws with it (the GUI sets its clip matrices and back around every
// group). Main thread only.

typedef void (*PendingDrawFn)();
extern PendingDrawFn g_PendingDraw;
inline void SetPendingDraw(PendingDrawFn send)
{
    g_PendingDraw = send;
}
inline void FlushPendingDraw()
{
    if (PendingDrawFn send = g_PendingDraw)
    {
        g_PendingDraw = nullptr;
        send();
    }
}
