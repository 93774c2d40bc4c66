#pragma once
// One immediate-mode GUI event, and the queue of the frame's input events
// that the platform layer fills and the GUI manager sends to OnGUI.
#include <deque>
#include <string_view>

#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/Vector2.h"

enum EventType
{
    kEventMouseDown = 0,
    kEventMouseUp = 1,
    kEventMouseMove = 2,
    kEventMouseDrag = 3,
    kEventKeyDown = 4,
    kEventKeyUp = 5,
    kEventScrollWheel = 6,
    kEventRepaint = 7,
    kEventLayout = 8,
    // Further pointer events, routed like mouse presses.
    kEventPointerA = 9,
    kEventPointerB = 10,
    kEventIgnore = 11,
    kEventUsed = 12,
    // Further events, routed like key events.
    kEventCommandA = 13,
    kEventCommandB = 14,
    // A further pointer event, routed like the scroll wheel.
    kEventPointerC = 15,
};

enum EventModifiers
{
    kEventModifierShift = 1,
};

struct EventRecord
{
    int type = kEventIgnore;
    // Local to the current clip while GUI code runs, absolute otherwise.
    Vector2f mousePosition{0.0f, 0.0f};
    // Movement since the previous event; the scroll amounts of ScrollWheel.
    Vector2f delta{0.0f, 0.0f};
    int button = 0;
    int modifiers = 0;
    float pressure = 0.0f;
    int clickCount = 0;
    UInt16 character = 0;
    UInt16 keyCode = 0;
    EngineString commandName;

    bool IsShift() const { return (modifiers & kEventModifierShift) != 0; }
};

class GUIEventQueue
{
public:
    // Appends a copy; Ignore events are dropped.
    void QueueEvent(const EventRecord& event);
    // False when empty (the target is left alone); otherwise moves the
    // oldest record into it.
    bool PopEvent(EventRecord& out);
    int GetCount() const { return int(m_Events.size()); }
    // 0 is the oldest; the index must be below the count.
    const EventRecord& GetEvent(int index) const { return m_Events[size_t(index)]; }
    // Keeps the others in order; an index out of range does nothing.
    void RemoveEvent(int index);
    void Clear() { m_Events.clear(); }

private:
    std::deque<EventRecord, StlAllocator<EventRecord, kMemManager>> m_Events;
};

void CreateGUIEventQueue();
void ReleaseGUIEventQueue();
GUIEventQueue& GetGUIEventQueue();
GUIEventQueue* GetGUIEventQueuePtr();
