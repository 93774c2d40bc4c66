/*
 * Keeps a stack of clip rectangles and recomputes everything that depends on the top one whenever
 * the stack or the GUI matrix changes. BeginOnGUI stores the absolute mouse and lays down a
 * screen-sized clip; Push, Pop, PopTo and SetMatrix then end in Apply, which derives the event's
 * local mouse, the enabled flag and the visible rect, and on Repaint the device matrices. EndOnGUI
 * puts the absolute mouse values back into the event, so each BeginOnGUI needs its matching end
 * before the next scope reads that event.
 */
#include "Runtime/IMGUI/GUIClip.h"

#include <algorithm>
#include <cmath>

#include "Runtime/IMGUI/EventRecord.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/player/ScreenManager.h"

namespace
{
// The clip every OnGUI call starts in: absolute and local coordinates agree.
GUIClipRecord MakeScreenClip()
{
    GUIClipRecord r;
    r.physicalRect = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    r.rect = r.physicalRect;
    // The scroll offset cancels the rect's origin: an absolute x of 50 becomes 50 - 10000 + 10000
    // = 50 locally.
    r.scrollOffset = Vector2f(10000.0f, 10000.0f);
    r.globalScrollOffset = Vector2f(0.0f, 0.0f);
    r.renderOffset = Vector2f(0.0f, 0.0f);
    return r;
}

float Nearest(float v)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    return std::floor(v + 0.5f);
}

float Size(float v)
{
    return v < 0.0f ? 0.0f : std::trunc(v + 0.5f);
}

// Left and top edges inside, right and bottom outside.
bool ContainsPoint(const Rectf& r, Vector2f p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// The size of the active render target, else the screen's.
void GetTargetSize(float& width, float& height)
{
    if (RenderTexture* target = RenderTexture::GetActive())
    {
        width = float(target->GetWidth());
        height = float(target->GetHeight());
        return;
    }
    // Without a screen manager the size is zero, which makes Apply stop before it divides by it.
    ScreenManager* screen = GetScreenManagerPtr();
    width = screen ? float(screen->GetWidth()) : 0.0f;
    height = screen ? float(screen->GetHeight()) : 0.0f;
}

// The orthographic projection of the clip's pixels, through the GUI matrix,
// with an identity view: GUI y grows downwards on screen.
void SetGUIClipDeviceMatrices(GfxDevice& device, float left, float right, float firstY, float secondY,
                              const Matrix4x4f& transform)
{
    Matrix4x4f ortho;
    MakePixelOrthoMatrix(Rectf(left, firstY, right - left, secondY - firstY), ortho);
    // Points go through the GUI transform first and the orthographic projection second.
    Matrix4x4f projection = ortho * transform;
    ApplyHalfTexelOffset(true, projection);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}
} // namespace

Vector2f ProjectGUIPoint(const Matrix4x4f& m, Vector2f p)
{
    // The point is taken to lie at z = 0, so the matrix's third column plays no part.
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(x / w, y / w);
}

Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& visible)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(2, 2) = 0.0f;
    m.Get(3, 2) = 1.0f; // element [14]
    if (visible.width <= 0.0f || visible.height <= 0.0f)
    {
        // Nothing is visible: every point lands on the centre of the
        // transparent corner texel (an infinite scale would give NaN at 0).
        m.Get(0, 0) = 0.0f;
        m.Get(1, 1) = 0.0f;
        m.Get(0, 3) = 1.0f / 32.0f;
        m.Get(1, 3) = 1.0f / 32.0f;
        return m;
    }
    // 0.875 is 14/16 and 0.0625 is 1/16, the border of one texel. For a visible rect with x = -10
    // and width 100 the scale is 0.00875 and the offset 0.15, so -10 lands on 0.0625 and 90 on
    // 0.9375.
    m.Get(0, 0) = 0.875f / visible.width;
    m.Get(1, 1) = 0.875f / visible.height;
    m.Get(0, 3) = 0.0625f - visible.x * m.Get(0, 0);
    m.Get(1, 3) = 0.0625f - visible.y * m.Get(1, 1);
    return m;
}

void SetGUIClipTextureMatrix(const Rectf& visibleRect)
{
    if (GfxDevice* device = CurrentGfxDevice())
        SetBuiltinMatrixByName(*device, "_GUIClipTextureMatrix", MakeGUIClipTextureMatrix(visibleRect));
}

GUIClipState::GUIClipState() : m_Stack(kMemManager), m_Matrix(Matrix4x4f::identity), m_Inverse(Matrix4x4f::identity)
{
}

void GUIClipState::BeginOnGUI(EventRecord& event)
{
    m_AbsoluteMouse = event.mousePosition;
    // Where the mouse was at the previous event, in absolute coordinates. Keeping this point
    // instead of the delta lets Apply convert both ends of the movement into any clip. The event
    // must still hold absolute values here.
    m_DeltaOrigin = event.mousePosition - event.delta;
    m_Matrix = Matrix4x4f::identity;
    m_Inverse = Matrix4x4f::identity;
    m_Stack.clear();
    m_Stack.push_back(MakeScreenClip());
    Apply(event, m_Stack.back());
}

void GUIClipState::EndOnGUI(EventRecord& event)
{
    // A balanced call leaves just the screen clip. Ignored and used events are exempt from the
    // message.
    if (m_Stack.size() != 1 && event.type != kEventIgnore && event.type != kEventUsed)
    {
        if (m_Stack.empty())
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
        else
            ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    if (!m_Stack.empty())
        m_Stack.pop_back();
    // Gives back the delta that BeginOnGUI received, for scroll events too, since the origin was
    // computed from it.
    event.delta = m_AbsoluteMouse - m_DeltaOrigin;
    event.mousePosition = m_AbsoluteMouse;
}

void GUIClipState::Push(EventRecord& event, const Rectf& r, Vector2f scroll, Vector2f renderOffset, bool resetOffset)
{
    if (m_Stack.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipRecord parent = m_Stack.back();
    const Rectf& pp = parent.physicalRect;
    // A rect that starts left of the parent is cut there, and the scroll offset takes up the loss
    // so that the content does not move. With the parent at 100 and no scroll, a rect at -20 of
    // width 50 would start at 80: x becomes 100, the scroll -20 and the width 30, and local 0
    // still means absolute 80.
    float x = parent.scrollOffset.x + r.x + pp.x;
    if (x < pp.x)
    {
        scroll.x += x - pp.x;
        x = pp.x;
    }
    float y = parent.scrollOffset.y + r.y + pp.y;
    if (y < pp.y)
    {
        scroll.y += y - pp.y;
        y = pp.y;
    }
    const float right = std::min(parent.scrollOffset.x + pp.x + r.x + r.width, pp.x + pp.width);
    const float bottom = std::min(parent.scrollOffset.y + pp.y + r.y + r.height, pp.y + pp.height);

    GUIClipRecord entry;
    // A rect wholly outside its parent gets size zero, never a negative one. It then contains no
    // mouse position, and the texture matrix hides its drawing.
    entry.physicalRect = Rectf(x, y, std::max(x, right) - x, std::max(y, bottom) - y);
    entry.rect = r;
    entry.scrollOffset = scroll;
    entry.globalScrollOffset = parent.globalScrollOffset + scroll;
    // A reset ignores the parent's offset and makes the content origin the new zero: with x = 100
    // and no scroll the offset is 100, so Apply places the clip at pixel 0 of the target.
    entry.renderOffset = resetOffset ? Vector2f(scroll.x + x + renderOffset.x, scroll.y + y + renderOffset.y)
                                     : parent.renderOffset + renderOffset;
    m_Stack.push_back(entry);
    Apply(event, m_Stack.back());
}

void GUIClipState::Pop(EventRecord& event)
{
    // The screen clip at the bottom cannot be popped here; that is left to EndOnGUI.
    if (m_Stack.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_Stack.pop_back();
    Apply(event, m_Stack.back());
}

void GUIClipState::PopTo(EventRecord& event, int count)
{
    if (count < 0 || int(m_Stack.size()) <= count)
        return;
    while (int(m_Stack.size()) > count)
        m_Stack.pop_back();
    // One Apply for the final top is enough, as the clips in between are never drawn in. With a
    // count of 0 the stack ends empty and nothing is applied.
    Reapply(event);
}

void GUIClipState::Reapply(EventRecord& event)
{
    if (!m_Stack.empty())
        Apply(event, m_Stack.back());
}

void GUIClipState::SetMatrix(EventRecord& event, const Matrix4x4f& matrix)
{
    // Inverting into a local keeps the old matrix and its inverse together when the new one is
    // refused.
    Matrix4x4f inverse;
    if (!InvertMatrix4x4Full(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                    "scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_Inverse = inverse;
    Reapply(event);
}

Vector2f GUIClipState::Unclip(Vector2f p) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipRecord& t = m_Stack.back();
    const Vector2f q = ProjectGUIPoint(m_Matrix, p);
    return Vector2f(q.x + t.scrollOffset.x + t.physicalRect.x, q.y + t.scrollOffset.y + t.physicalRect.y);
}

Vector2f GUIClipState::Clip(Vector2f p) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipRecord& t = m_Stack.back();
    // The inverse matrix comes before the offsets. With an identity matrix, a clip at 100 and
    // scroll -20, absolute 95 becomes 15.
    const Vector2f q = ProjectGUIPoint(m_Inverse, p);
    return Vector2f(q.x - t.scrollOffset.x - t.physicalRect.x, q.y - t.scrollOffset.y - t.physicalRect.y);
}

Rectf GUIClipState::Unclip(const Rectf& r) const
{
    if (m_Stack.empty())
        return Rectf();
    const GUIClipRecord& t = m_Stack.back();
    return Rectf(r.x + t.scrollOffset.x + t.physicalRect.x, r.y + t.scrollOffset.y + t.physicalRect.y, r.width,
                 r.height);
}

Rectf GUIClipState::Clip(const Rectf& r) const
{
    if (m_Stack.empty())
        return Rectf();
    const GUIClipRecord& t = m_Stack.back();
    return Rectf(r.x - t.globalScrollOffset.x - t.physicalRect.x, r.y - t.globalScrollOffset.y - t.physicalRect.y,
                 r.width, r.height);
}

Rectf GUIClipState::GetTopRect() const
{
    return m_Stack.empty() ? Rectf() : m_Stack.back().rect;
}

Rectf GUIClipState::GetTopmostRect() const
{
    return m_Stack.empty() ? Rectf() : m_Stack.back().physicalRect;
}

void GUIClipState::Apply(EventRecord& event, const GUIClipRecord& e)
{
    // Computed afresh from the absolute mouse each time, so repeated pushes and pops build up no
    // error.
    event.mousePosition = Clip(m_AbsoluteMouse);
    m_Enabled = ContainsPoint(e.physicalRect, ProjectGUIPoint(m_Inverse, m_AbsoluteMouse)) ? 1 : 0;
    // A scroll event's delta holds scroll amounts, not a distance between two points, so it is not
    // converted.
    if (event.type != kEventScrollWheel)
        event.delta = event.mousePosition - Clip(m_DeltaOrigin);
    // In local coordinates: a clip cut by 20 at the left has scroll -20, so its visible part
    // starts at local 20.
    m_VisibleRect = Rectf(-e.scrollOffset.x, -e.scrollOffset.y, e.physicalRect.width, e.physicalRect.height);

    if (event.type != kEventRepaint)
        return;
    GfxDevice* device = CurrentGfxDevice();
    if (device == nullptr)
        return;
    const float x = Nearest(e.physicalRect.x - e.renderOffset.x);
    const float y = Nearest(e.physicalRect.y - e.renderOffset.y);
    const float w = Size(e.physicalRect.width);
    const float h = Size(e.physicalRect.height);
    float screenW, screenH;
    GetTargetSize(screenW, screenH);
    if (screenW <= 0.0f || screenH <= 0.0f)
        return;
    // The viewport below covers the whole target, so the matrices must place the clip inside it.
    // For a clip 200 wide at x = 100 on a target 800 wide, sx is 0.25: its left edge moves to 25
    // of the 200 projected units, which is an eighth of the target, or pixel 100.
    const float sx = w / screenW, sy = h / screenH;
    const Vector2f p = ProjectGUIPoint(m_Matrix, Vector2f(x, y));
    Matrix4x4f m1;
    m1.SetTRS(Vector3f(sx * p.x, sy * p.y, 0.0f), Quaternionf::identity(), Vector3f(sx, sy, 1.0f));
    SetGLViewport(Rectf(0.0f, 0.0f, screenW, screenH));
    const Vector2f o = ProjectGUIPoint(m_Matrix, Vector2f(-e.scrollOffset.x, -e.scrollOffset.y));
    const Matrix4x4f f = m1 * m_Matrix;
    const float fw = Nearest(e.physicalRect.width), fh = Nearest(e.physicalRect.height);
    // The lower edge is passed first, which makes the projection's rect height negative and turns
    // y downwards.
    SetGUIClipDeviceMatrices(*device, sx * o.x, sx * o.x + fw, sy * o.y + fh, sy * o.y, f);
    SetGUIClipTextureMatrix(m_VisibleRect);
}
