/*
 * Keeps a table of finger touches that pointer events fill between ticks, and derives from it a
 * mouse for code that knows no touches. Events find their slot by source id and change its
 * position, delta and phase; Step then settles what the tick shows and frees slots whose end was
 * shown the tick before. The order per tick is events, Step, SimulatedMouse::Update, then
 * CollectGuiEvents, which compares the buttons with those of the previous Update. No locking is
 * done here.
 */
#include "platform/linux/TouchTable.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
const double kTapInterval = 0.35;
const float kTapDistance = 20.0f;

bool IsActivePhase(int phase)
{
    return phase == kTouchBegan || phase == kTouchMoved || phase == kTouchStationary;
}
} // namespace

// The far-past release time keeps the first press from counting as a repeated tap.
TouchTable::TouchTable()
    : m_ViewWidth(1), m_ViewHeight(1), m_ScreenWidth(1), m_ScreenHeight(1), m_MultiTouch(false),
      m_LastReleaseTime(-1e9), m_LastReleasePosition{0, 0}, m_LastReleaseTapCount(0)
{
    Reset();
}

void TouchTable::SetViewSize(float width, float height)
{
    // Sizes of zero or less, and NaN, become 1, so ToPixels never divides by zero.
    m_ViewWidth = width > 0 ? width : 1;
    m_ViewHeight = height > 0 ? height : 1;
}

void TouchTable::SetScreenSize(float width, float height)
{
    m_ScreenWidth = width > 0 ? width : 1;
    m_ScreenHeight = height > 0 ? height : 1;
}

// Frees the slots without showing an ended or canceled phase. The tap history and the sizes stay
// as they are.
void TouchTable::Reset()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        Slot& s = m_Slots[i];
        std::memset(&s.touch, 0, sizeof(s.touch));
        s.touch.id = i;
        s.touch.phase = kTouchCanceled;
        s.inUse = false;
        s.eventSinceStep = false;
        s.beganUnseen = false;
        s.endShown = false;
        s.pendingPhase = -1;
        s.source = 0;
        s.lastTime = 0;
    }
}

// Scales view points to pixels and flips y. With a 320x480 view on a 640x960 screen, (80, 120)
// becomes x = 160 and y = 960 - 240 = 720.
void TouchTable::ToPixels(float x, float y, float out[2]) const
{
    out[0] = x / m_ViewWidth * m_ScreenWidth;
    out[1] = m_ScreenHeight - y / m_ViewHeight * m_ScreenHeight;
}

// Skips touches that have ended or wait to show their end. Their slots stay in use for a tick or
// two, and the platform may reuse the finger id meanwhile; a late event must not revive them.
TouchTable::Slot* TouchTable::FindActive(int source)
{
    for (Slot& s : m_Slots)
        if (s.inUse && s.source == source && !s.endShown && s.pendingPhase < 0 && s.touch.phase != kTouchEnded &&
            s.touch.phase != kTouchCanceled)
            return &s;
    return nullptr;
}

void TouchTable::Began(int source, float x, float y, double time, int tapCount)
{
    if (FindActive(source) != nullptr)
        Finish(source, x, y, time, kTouchCanceled); // a lost up event; never two slots per finger
    // A touch canceled just above still holds its slot until Step frees it, so the new press lands
    // in another one.
    Slot* slot = nullptr;
    for (Slot& s : m_Slots)
        if (!s.inUse)
        {
            slot = &s;
            break;
        }
    if (slot == nullptr)
        return; // more fingers than slots: the extra ones are ignored
    float pixels[2];
    ToPixels(x, y, pixels);
    if (tapCount <= 0)
    {
        const float dx = pixels[0] - m_LastReleasePosition[0];
        const float dy = pixels[1] - m_LastReleasePosition[1];
        // Both limits are inclusive. After a first tap released at 10.0 s on (100, 100), a press
        // at 10.2 s on (112, 116) is 144 + 256 = 400 = 20 * 20 away, so its tap count is 2.
        const bool again = time - m_LastReleaseTime <= kTapInterval && dx * dx + dy * dy <= kTapDistance * kTapDistance;
        tapCount = again ? m_LastReleaseTapCount + 1 : 1;
    }
    Touch& t = slot->touch;
    t.position[0] = pixels[0];
    t.position[1] = pixels[1];
    t.rawPosition[0] = x;
    t.rawPosition[1] = y;
    t.deltaPosition[0] = t.deltaPosition[1] = 0;
    t.timeDelta = 0;
    t.tapCount = tapCount;
    t.phase = kTouchBegan;
    slot->inUse = true;
    slot->eventSinceStep = true;
    slot->beganUnseen = true;
    slot->endShown = false;
    slot->pendingPhase = -1;
    slot->source = source;
    slot->lastTime = time;
}

// Adds to the delta before overwriting the position. Events at x = 14 and then 11 after a tick at
// x = 10 give 4 - 3 = 1, the whole movement of the tick.
void TouchTable::MoveTo(Slot& slot, float x, float y, double time)
{
    Touch& t = slot.touch;
    if (!slot.eventSinceStep)
        t.deltaPosition[0] = t.deltaPosition[1] = 0; // the delta covers one tick
    float pixels[2];
    ToPixels(x, y, pixels);
    t.deltaPosition[0] += pixels[0] - t.position[0];
    t.deltaPosition[1] += pixels[1] - t.position[1];
    t.position[0] = pixels[0];
    t.position[1] = pixels[1];
    t.rawPosition[0] = x;
    t.rawPosition[1] = y;
    t.timeDelta = time > slot.lastTime ? float(time - slot.lastTime) : 0.0f;
    slot.lastTime = time;
    slot.eventSinceStep = true;
}

void TouchTable::Moved(int source, float x, float y, double time)
{
    Slot* slot = FindActive(source);
    if (slot == nullptr)
        return;
    MoveTo(*slot, x, y, time);
    // A move before the first Step changes position and delta but leaves the phase at began, so
    // readers don't miss the start.
    if (!slot->beganUnseen)
        slot->touch.phase = kTouchMoved;
}

// Shared end of a touch. The slot stays in use so that Step can show the final phase for one tick.
void TouchTable::Finish(int source, float x, float y, double time, int phase)
{
    Slot* slot = FindActive(source);
    if (slot == nullptr)
        return;
    MoveTo(*slot, x, y, time);
    // A touch that began and ended between two ticks shows began first.
    if (slot->beganUnseen)
        slot->pendingPhase = phase;
    else
        slot->touch.phase = phase;
    // Canceled touches don't count as taps, so they leave the release history alone.
    if (phase == kTouchEnded)
    {
        m_LastReleaseTime = time;
        m_LastReleasePosition[0] = slot->touch.position[0];
        m_LastReleasePosition[1] = slot->touch.position[1];
        m_LastReleaseTapCount = slot->touch.tapCount;
    }
}

void TouchTable::Ended(int source, float x, float y, double time)
{
    Finish(source, x, y, time, kTouchEnded);
}

void TouchTable::Canceled(int source, float x, float y, double time)
{
    Finish(source, x, y, time, kTouchCanceled);
}

// Advances each slot by one tick. A press and release between two ticks shows began on the first
// Step, ended on the second, and is freed on the third.
void TouchTable::Step()
{
    for (Slot& s : m_Slots)
    {
        if (!s.inUse)
            continue;
        Touch& t = s.touch;
        if (s.endShown)
        {
            const int id = t.id;
            std::memset(&t, 0, sizeof(t));
            t.id = id;
            t.phase = kTouchCanceled;
            s.inUse = false;
            s.endShown = false;
            s.pendingPhase = -1;
            continue;
        }
        // An event since the last Step has already set phase and delta, so they are shown as they
        // are. A pending end waits for the next Step, because this one shows began.
        if (s.eventSinceStep)
            s.beganUnseen = false;
        else if (s.pendingPhase >= 0)
        {
            t.phase = s.pendingPhase;
            s.pendingPhase = -1;
            t.deltaPosition[0] = t.deltaPosition[1] = 0;
        }
        else
        {
            t.phase = kTouchStationary;
            t.deltaPosition[0] = t.deltaPosition[1] = 0;
            t.timeDelta = 0;
        }
        // Catches an end set directly by Finish as well as one just taken from pendingPhase.
        if (t.phase == kTouchEnded || t.phase == kTouchCanceled)
            s.endShown = true;
        s.eventSinceStep = false;
    }
}

int TouchTable::GetTouchCount() const
{
    int count = 0;
    for (const Slot& s : m_Slots)
        if (s.inUse)
            ++count;
    return count;
}

// The index counts slots in use and is not the touch id: with slots 0 and 3 in use, index 1 gives
// the touch with id 3. On false, out is untouched.
bool TouchTable::GetTouchAt(int index, Touch& out) const
{
    if (index < 0)
        return false;
    for (const Slot& s : m_Slots)
    {
        if (!s.inUse)
            continue;
        if (index-- == 0)
        {
            out = s.touch;
            return true;
        }
    }
    return false;
}

SimulatedMouse::SimulatedMouse()
    : m_Position{0, 0}, m_Delta{0, 0}, m_Buttons{false, false, false}, m_PreviousButtons{false, false, false},
      m_HadActive(false), m_MaxTapCount(1)
{
}

void SimulatedMouse::Update(const TouchTable& table)
{
    float sum[2] = {0, 0};
    int active = 0;
    int maxTap = 0;
    const int count = table.GetTouchCount();
    for (int i = 0; i < count; ++i)
    {
        Touch t;
        table.GetTouchAt(i, t);
        // Read before the phase filter, so the tick that shows the last touch ended still has its
        // tap count for the mouse-up event.
        if (t.tapCount > maxTap)
            maxTap = t.tapCount;
        if (!IsActivePhase(t.phase))
            continue;
        sum[0] += t.position[0];
        sum[1] += t.position[1];
        ++active;
    }
    m_MaxTapCount = maxTap > 1 ? maxTap : 1;
    m_Delta[0] = m_Delta[1] = 0;
    if (active > 0)
    {
        const float x = sum[0] / float(active);
        const float y = sum[1] / float(active);
        // The first press jumps the mouse there without a delta.
        if (m_HadActive)
        {
            m_Delta[0] = x - m_Position[0];
            m_Delta[1] = y - m_Position[1];
        }
        m_Position[0] = x;
        m_Position[1] = y;
    }
    m_HadActive = active > 0;
    for (int b = 0; b < 3; ++b)
    {
        // Each Update overwrites the previous state, so events must be collected once between two
        // updates or a button change is lost or repeated.
        m_PreviousButtons[b] = m_Buttons[b];
        m_Buttons[b] = active > b;
    }
}

void SimulatedMouse::CollectGuiEvents(float screenHeight, std::vector<GuiMouseEvent>& out) const
{
    auto make = [&](int type, int button) {
        GuiMouseEvent e;
        e.type = type;
        e.button = button;
        e.position[0] = m_Position[0];
        e.position[1] = screenHeight - m_Position[1];
        e.delta[0] = m_Delta[0];
        e.delta[1] = m_Delta[1];
        e.pressure = 1.0f;
        e.clickCount = m_MaxTapCount;
        return e;
    };
    // Squared length: movements of up to about 0.001 pixels send no event.
    if (m_Delta[0] * m_Delta[0] + m_Delta[1] * m_Delta[1] > 1e-6f)
    {
        int held = -1;
        if (m_Buttons[0])
            held = 0;
        else if (m_Buttons[1])
            held = 1;
        out.push_back(held >= 0 ? make(GuiMouseEvent::kMouseDrag, held) : make(GuiMouseEvent::kMouseMove, 0));
    }
    // The third button changes state in Update but sends no GUI event.
    for (int b = 0; b < 2; ++b)
    {
        if (m_Buttons[b] == m_PreviousButtons[b])
            continue;
        if (m_Buttons[b])
        {
            out.push_back(make(GuiMouseEvent::kMouseDown, b));
            continue;
        }
        out.push_back(make(GuiMouseEvent::kMouseUp, b));
        // A second up far away, so no control stays hot after the release.
        GuiMouseEvent away = make(GuiMouseEvent::kMouseUp, b);
        away.position[0] = away.position[1] = FLT_MAX;
        out.push_back(away);
    }
}
