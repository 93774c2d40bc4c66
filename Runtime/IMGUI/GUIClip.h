#pragma once
// The immediate-mode GUI's clip stack and GUI matrix. GUI code draws and
// hit-tests in the coordinates of the innermost clip rectangle, under a
// script-settable 2D transform. The clip state derives the event's local
// mouse values from the absolute mouse, and on Repaint sets the device's
// viewport, projection and the clip-texture matrix the GUI shaders cut with.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector2.h"

struct EventRecord;

struct GUIClipRecord
{
    // The visible part in absolute coordinates, cut to the parent's.
    Rectf physicalRect;
    // As pushed, in the parent's local coordinates.
    Rectf rect;
    // From the physical position to the content origin; negative when the
    // rect was cut at the parent's left or top edge.
    Vector2f scrollOffset;
    Vector2f globalScrollOffset;
    // Between GUI coordinates and render-target pixels.
    Vector2f renderOffset;
};

class GUIClipState
{
public:
    GUIClipState();

    // Start and end of an OnGUI call, a window's layout or a windows pass.
    void BeginOnGUI(EventRecord& event);
    void EndOnGUI(EventRecord& event);
    // After an exception in OnGUI.
    void EndThroughException() { m_Stack.clear(); }

    void Push(EventRecord& event, const Rectf& rect, Vector2f scrollOffset, Vector2f renderOffset, bool resetOffset);
    void Pop(EventRecord& event);
    // Pops silently down to `count` entries (clips an exception left behind).
    void PopTo(EventRecord& event, int count);
    void Reapply(EventRecord& event);
    // A matrix without an inverse is refused with a message.
    void SetMatrix(EventRecord& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_Inverse; }

    // Between the top clip's local coordinates and absolute ones; all zero
    // with an empty stack. Points go through the GUI matrix, rects do not.
    Vector2f Unclip(Vector2f point) const;
    Vector2f Clip(Vector2f point) const;
    Rectf Unclip(const Rectf& rect) const;
    Rectf Clip(const Rectf& rect) const;

    Rectf GetTopRect() const;
    Rectf GetTopmostRect() const;
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool GetEnabled() const { return m_Enabled != 0; }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMouse; }
    int GetCount() const { return int(m_Stack.size()); }
    const GUIClipRecord& GetTop() const { return m_Stack.back(); }

private:
    void Apply(EventRecord& event, const GUIClipRecord& entry);

    DynamicArray<GUIClipRecord> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_Inverse;
    Vector2f m_AbsoluteMouse{0.0f, 0.0f};
    Vector2f m_DeltaOrigin{0.0f, 0.0f};
    Rectf m_VisibleRect;
    UInt8 m_Enabled = 0;
};

// A point through the matrix with its w divide (w near 0 gives the origin).
Vector2f ProjectGUIPoint(const Matrix4x4f& matrix, Vector2f point);

// The device's GUI clip-texture matrix for a visible rect: the rect maps
// onto the inner 14 of the clip texture's 16 texels. An empty rect maps
// every point into the transparent border.
void SetGUIClipTextureMatrix(const Rectf& visibleRect);
Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& visibleRect);
