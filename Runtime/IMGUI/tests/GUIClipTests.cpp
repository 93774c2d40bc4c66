// The event queue and the clip stack without a device: local mouse values,
// cutting at the parent, balance messages, the GUI matrix, and the clip
// texture's matrix.
#include <cmath>

#include "Runtime/IMGUI/EventRecord.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/foundation/LogReport.h"

#include <gtest/gtest.h>

namespace
{
EventRecord MouseAt(float x, float y, int type = kEventMouseDown)
{
    EventRecord e;
    e.type = type;
    e.mousePosition = Vector2f(x, y);
    return e;
}

TEST(GUIEventQueue, DropsIgnoreKeepsOrderAndPops)
{
    GUIEventQueue queue;
    // Four events go in and three are counted, because the ignored one is dropped on queueing.
    // Index 1 is then the mouse-up, which leaves the mouse-down and the key.
    for (int type : {kEventMouseDown, kEventIgnore, kEventMouseUp, kEventKeyDown})
    {
        EventRecord e;
        e.type = type;
        queue.QueueEvent(e);
    }
    ASSERT_EQ(queue.GetCount(), 3);
    queue.RemoveEvent(1);
    queue.RemoveEvent(7); // out of range: nothing
    ASSERT_EQ(queue.GetCount(), 2);
    EXPECT_EQ(queue.GetEvent(0).type, kEventMouseDown);
    EXPECT_EQ(queue.GetEvent(1).type, kEventKeyDown);

    EventRecord out;
    // Filled beforehand to show that a successful pop replaces the whole record, old command name
    // included.
    out.commandName = "kept";
    EXPECT_TRUE(queue.PopEvent(out));
    EXPECT_EQ(out.type, kEventMouseDown);
    EXPECT_TRUE(out.commandName.empty());
    queue.Clear();
    // A pop from an empty queue must return false and leave the caller's record as it was.
    out.button = 5;
    EXPECT_FALSE(queue.PopEvent(out));
    EXPECT_EQ(out.button, 5);
}

TEST(GUIEventRecord, CopiesOwnTheirCommandName)
{
    EventRecord a;
    EXPECT_EQ(a.type, kEventIgnore);
    EXPECT_TRUE(a.commandName.empty());
    a.commandName = "Copy";
    EventRecord b = a;
    // Changing the source after the copy would show through in b if the two shared their string.
    a.commandName = "Paste";
    EXPECT_EQ(b.commandName, "Copy");
}

TEST(GUIClip, PushesMapTheMouseIntoLocalCoordinates)
{
    struct Case
    {
        const char* what;
        Rectf outer;     // pushed inside the screen clip
        Rectf inner;     // pushed inside outer (width < 0: none)
        Vector2f mouse;  // absolute
        Rectf physical;  // of the top entry
        Vector2f scroll; // of the top entry
        Vector2f local;  // the event's mouse afterwards
        bool enabled;
    };
    // In the left cut the inner rect spans x 5 to 55 on screen and the parent starts at 20, so 20
    // to 55 remains, 35 wide. The 15 cut off go into the scroll as -15, and the mouse at 25
    // becomes 25 - 20 + 15 = 20, the same local value as without the cut. The top cut does this
    // for y: 21 - 20 + 5 = 6.
    const Case cases[] = {
        {"plain push", Rectf(20, 20, 100, 50), Rectf(0, 0, -1, 0), Vector2f(30, 25), Rectf(20, 20, 100, 50),
         Vector2f(0, 0), Vector2f(10, 5), true},
        {"left cut of 15", Rectf(20, 20, 100, 50), Rectf(-15, 0, 50, 10), Vector2f(25, 25), Rectf(20, 20, 35, 10),
         Vector2f(-15, 0), Vector2f(20, 5), true},
        {"top cut", Rectf(20, 20, 100, 50), Rectf(0, -5, 10, 10), Vector2f(21, 21), Rectf(20, 20, 10, 5),
         Vector2f(0, -5), Vector2f(1, 6), true},
        {"entirely outside", Rectf(20, 20, 100, 50), Rectf(200, 0, 10, 10), Vector2f(125, 25), Rectf(220, 20, 0, 10),
         Vector2f(0, 0), Vector2f(-95, 5), false},
        {"right edge is outside", Rectf(20, 20, 100, 50), Rectf(0, 0, -1, 0), Vector2f(120, 25), Rectf(20, 20, 100, 50),
         Vector2f(0, 0), Vector2f(100, 5), false},
    };
    for (const Case& c : cases)
    {
        GUIClipState clip;
        EventRecord event = MouseAt(c.mouse.x, c.mouse.y);
        clip.BeginOnGUI(event);
        EXPECT_EQ(event.mousePosition, c.mouse) << c.what << ": the screen clip changes nothing";
        clip.Push(event, c.outer, Vector2f(0, 0), Vector2f(0, 0), false);
        if (c.inner.width >= 0)
            clip.Push(event, c.inner, Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_EQ(clip.GetTopmostRect(), c.physical) << c.what;
        EXPECT_EQ(clip.GetTop().scrollOffset, c.scroll) << c.what;
        EXPECT_EQ(event.mousePosition, c.local) << c.what;
        // Enabled follows the mouse against the cut rect. At x = 120 the mouse lies on the right
        // edge of 20 to 120, which no longer counts as inside, and a rect cut to zero width
        // contains nothing.
        EXPECT_EQ(clip.GetEnabled(), c.enabled) << c.what;
        // The visible rect is the cut rect seen in local coordinates, so its origin is the negated
        // scroll: (15, 0, 35, 10) for the left cut.
        EXPECT_EQ(clip.GetVisibleRect(), Rectf(-c.scroll.x, -c.scroll.y, c.physical.width, c.physical.height))
            << c.what;
    }
}

TEST(GUIClip, EndingAnOnGUICallReportsUnbalancedStacks)
{
    const char* const kPushMore = "You are pushing more GUIClips than you are popping";
    const char* const kPopMore = "You are popping more GUIClips than you are pushing";
    struct Case
    {
        int pushes;
        int pops;
        int type;
        const char* message; // null: nothing reported
    };
    // A clip left pushed is reported for mouse and repaint events but not once the event is used
    // or ignored, as a GUI call may end early then.
    const Case cases[] = {
        {1, 1, kEventMouseDown, nullptr}, {2, 1, kEventRepaint, kPushMore}, {0, 0, kEventLayout, nullptr},
        {1, 0, kEventMouseUp, kPushMore}, {1, 0, kEventUsed, nullptr},      {1, 0, kEventIgnore, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        GUIClipState clip;
        EventRecord event = MouseAt(5, 5, c.type);
        clip.BeginOnGUI(event);
        for (int i = 0; i < c.pushes; ++i)
            clip.Push(event, Rectf(1, 1, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
        for (int i = 0; i < c.pops; ++i)
            clip.Pop(event);
        clip.EndOnGUI(event);
        EXPECT_EQ(log.Count(), c.message ? 1u : 0u) << c.pushes << " pushes, " << c.pops << " pops";
        if (c.message)
        {
            EXPECT_TRUE(log.Contains(c.message));
        }
        // Holds with a clip left over too: inside the clip at (1, 1) the mouse was (4, 4), and
        // ending the call has to undo that.
        EXPECT_EQ(event.mousePosition, Vector2f(5, 5)) << "the event leaves in absolute coordinates";
    }
    // Too many pops: the screen clip stays; ending with nothing left.
    LogCapture log;
    GUIClipState clip;
    EventRecord event = MouseAt(5, 5);
    clip.BeginOnGUI(event);
    // Only the screen clip is on the stack here, so this pop is refused with a message and the
    // count stays 1.
    clip.Pop(event);
    EXPECT_TRUE(log.Contains("Invalid GUIClip stack popping"));
    EXPECT_EQ(clip.GetCount(), 1);
    // Takes the screen clip away as well, so the normal end that follows finds too few entries,
    // and the push after it has no parent to be cut against.
    clip.EndThroughException();
    clip.EndOnGUI(event);
    EXPECT_TRUE(log.Contains(kPopMore));
    clip.Push(event, Rectf(0, 0, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_TRUE(log.Contains("GUIClip pushing empty stack not allowed."));
}

TEST(GUIClip, MatrixWithoutInverseIsRefused)
{
    LogCapture log;
    GUIClipState clip;
    EventRecord event = MouseAt(40, 20);
    clip.BeginOnGUI(event);
    // Only x is scaled, so a mix-up of the axes would show: the mouse at (40, 20) becomes (20,
    // 20).
    Matrix4x4f scale = Matrix4x4f::identity;
    scale.Get(0, 0) = 2.0f;
    clip.SetMatrix(event, scale);
    EXPECT_EQ(event.mousePosition, Vector2f(20, 20)) << "the mouse goes through the inverse";
    Matrix4x4f flat = Matrix4x4f::identity;
    // A zero on the diagonal makes the matrix singular. The mouse could not be mapped back through
    // it, so the earlier scale has to stay in force, which the Unclip and Clip checks confirm.
    flat.Get(2, 2) = 0.0f;
    clip.SetMatrix(event, flat);
    EXPECT_TRUE(log.Contains("Ignoring invalid matrix assinged to GUI.matrix"));
    EXPECT_EQ(clip.GetMatrix(), scale);
    EXPECT_EQ(clip.Unclip(Vector2f(20, 20)), Vector2f(40, 20));
    EXPECT_EQ(clip.Clip(Vector2f(40, 20)), Vector2f(20, 20));
}

TEST(GUIClip, ScrollWheelKeepsItsDelta)
{
    // A drag delta is a distance in GUI space and goes through the inverse matrix, 3 / 3 = 1 in y.
    // A wheel delta is an amount of scrolling, not a distance on screen, and stays 3. The pushed
    // clip's offset must not enter either of them.
    for (int type : {kEventScrollWheel, kEventMouseDrag})
    {
        GUIClipState clip;
        EventRecord event = MouseAt(30, 30, type);
        event.delta = Vector2f(0, 3);
        clip.BeginOnGUI(event);
        Matrix4x4f scale = Matrix4x4f::identity;
        scale.Get(1, 1) = 3.0f;
        clip.SetMatrix(event, scale);
        clip.Push(event, Rectf(10, 10, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_EQ(event.delta, type == kEventScrollWheel ? Vector2f(0, 3) : Vector2f(0, 1)) << type;
    }
}

TEST(GUIClip, RectsUnclipByScrollAndClipByGlobalScroll)
{
    GUIClipState clip;
    EventRecord event = MouseAt(0, 0);
    // Asked before BeginOnGUI, so there is no clip to convert with and the result is an empty
    // rect.
    EXPECT_EQ(clip.Unclip(Rectf(1, 2, 3, 4)), Rectf()) << "empty stack";
    clip.BeginOnGUI(event);
    // The outer scroll of 5 shifts the inner clip, whose x becomes 10 + 20 + 5 = 35. Unclip adds
    // the inner clip's own scroll: (35 + 1 + 0, 10 + 1 + 7) = (36, 18).
    clip.Push(event, Rectf(10, 10, 100, 100), Vector2f(5, 0), Vector2f(0, 0), false);
    clip.Push(event, Rectf(20, 0, 50, 50), Vector2f(0, 7), Vector2f(0, 0), false);
    // Physical (35, 10), own scroll (0, 7), global scroll (5, 7).
    EXPECT_EQ(clip.Unclip(Rectf(1, 1, 3, 4)), Rectf(36, 18, 3, 4));
    // Not the inverse of the Unclip above: this one subtracts the scroll summed over both clips,
    // 36 - 35 - 5 = -4 and 18 - 10 - 7 = 1, so x doesn't return to 1.
    EXPECT_EQ(clip.Clip(Rectf(36, 18, 3, 4)), Rectf(-4, 1, 3, 4));
    // The rect comes back as it was pushed, relative to the parent and without scroll.
    EXPECT_EQ(clip.GetTopRect(), Rectf(20, 0, 50, 50));
}

TEST(GUIClip, ClipTextureMatrixMapsTheVisibleRectOntoTheInnerTexels)
{
    auto uv = [](const Matrix4x4f& m, float x, float y) {
        const Vector3f p = m.MultiplyPoint3(Vector3f(x, y, 0));
        return Vector2f(p.x, p.y);
    };
    // The rect's edges map to 1/16 and 15/16, so x is scaled by 14/16 over the width of 100, and
    // the middle at x = 60 lands on 0.5.
    const Matrix4x4f m = MakeGUIClipTextureMatrix(Rectf(10, 20, 100, 50));
    EXPECT_FLOAT_EQ(uv(m, 10, 20).x, 1.0f / 16);
    EXPECT_FLOAT_EQ(uv(m, 10, 20).y, 1.0f / 16);
    EXPECT_FLOAT_EQ(uv(m, 110, 70).x, 15.0f / 16);
    EXPECT_FLOAT_EQ(uv(m, 110, 70).y, 15.0f / 16);
    // An empty rect: every point, the origin included, on the transparent
    // corner texel, never NaN.
    for (const Rectf& empty : {Rectf(0, 0, 0, 10), Rectf(5, 5, 10, -1), Rectf(0, 0, 0, 0)})
    {
        const Matrix4x4f e = MakeGUIClipTextureMatrix(empty);
        // Dividing by a zero width would give infinity, or NaN at the origin. The far point at 1e6
        // shows that the result must not grow with the position: it has to stay below 1/16 as
        // well.
        for (Vector2f p : {Vector2f(0, 0), Vector2f(5, 5), Vector2f(-100, 1e6f)})
        {
            const Vector2f t = uv(e, p.x, p.y);
            EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y));
            EXPECT_LT(t.x, 1.0f / 16);
            EXPECT_LT(t.y, 1.0f / 16);
            EXPECT_GE(t.x, 0.0f);
        }
    }
}
} // namespace
