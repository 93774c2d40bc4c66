/*
 * Keeps one process-wide queue of GUI events in arrival order. GetGUIEventQueue creates it on
 * demand, while GetGUIEventQueuePtr gives null before creation and after release.
 */
#include "Runtime/IMGUI/EventRecord.h"

#include "Runtime/foundation/Memory.h"

namespace
{
LabelledPtr<GUIEventQueue, kMemManager> g_Queue;
} // namespace

void GUIEventQueue::QueueEvent(const EventRecord& event)
{
    if (event.type == kEventIgnore)
        return;
    m_Events.push_back(event);
}

bool GUIEventQueue::PopEvent(EventRecord& out)
{
    if (m_Events.empty())
        return false;
    // Moving leaves a hollow record at the front, so the pop must follow at once.
    out = std::move(m_Events.front());
    m_Events.pop_front();
    return true;
}

void GUIEventQueue::RemoveEvent(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    m_Events.erase(m_Events.begin() + index);
}

void CreateGUIEventQueue()
{
    if (!g_Queue)
        g_Queue = MakeLabelled<GUIEventQueue, kMemManager>();
}

void ReleaseGUIEventQueue()
{
    g_Queue.reset();
}

GUIEventQueue& GetGUIEventQueue()
{
    CreateGUIEventQueue();
    return *g_Queue;
}

GUIEventQueue* GetGUIEventQueuePtr()
{
    return g_Queue.get();
}
