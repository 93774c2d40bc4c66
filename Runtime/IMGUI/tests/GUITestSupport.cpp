/*
 * Puts C++ receivers in the place of script ones for the GUI manager. The fixture's Add appends a
 * receiver to the shared Fakes() list, CollectFakes turns the listed ones into GUIBehaviour
 * entries made of function pointers, and the manager calls back through those. SetUp has to run
 * before an event is sent, since it creates the manager and installs the collector. The fixture
 * owns the receivers, while Fakes() holds bare pointers to them.
 */
#include "Runtime/IMGUI/tests/GUITestSupport.h"

namespace gui_test
{
namespace
{
bool FakeDoGUI(void* target, int, int)
{
    FakeBehaviour& b = *static_cast<FakeBehaviour*>(target);
    BeginGUIObjectScope(b.list);
    if (b.onGUI)
        b.onGUI(GetGUIState(), b);
    EndGUIObjectScope(false);
    return GetGUIState().GetCurrentEvent().type == kEventUsed;
}

bool FakeUsesLayout(void* target)
{
    return static_cast<FakeBehaviour*>(target)->useLayout;
}

ObjectGUIState* FakeList(void* target)
{
    return &static_cast<FakeBehaviour*>(target)->list;
}

// Searches by address and never dereferences self.target, so a receiver that has left the list
// gives false. One that is still there but no longer listed counts as dead too.
bool FakeAlive(const GUIBehaviour& self)
{
    for (FakeBehaviour* b : Fakes())
        if (b == self.target)
            return b->listed;
    return false;
}

void CollectFakes(DynamicArray<GUIBehaviour>& out)
{
    for (FakeBehaviour* b : Fakes())
    {
        if (!b->listed)
            continue;
        GUIBehaviour entry;
        entry.target = b;
        entry.doGUI = &FakeDoGUI;
        entry.useGUILayout = &FakeUsesLayout;
        entry.getObjectGUIState = &FakeList;
        entry.isAlive = &FakeAlive;
        out.push_back(entry);
    }
}
} // namespace

std::vector<FakeBehaviour*>& Fakes()
{
    static std::vector<FakeBehaviour*> fakes;
    return fakes;
}

void GUIManagerFixture::SetUp()
{
    CreateGUIManager();
    GetGUIManager().SetBehaviourCollector(&CollectFakes);
    GetGUIPermanentState().hotControl = 0;
    GetGUIPermanentState().hoverAllowed = 1;
}

void GUIManagerFixture::TearDown()
{
    // The list is static and outlasts the fixture, while the receivers die with m_Owned; left
    // filled, it would hand dangling pointers to the next test.
    Fakes().clear();
    ReleaseGUIManager();
    GetGUIPermanentState().hotControl = 0;
}

FakeBehaviour& GUIManagerFixture::Add(const char* name, std::function<void(GUIState&, FakeBehaviour&)> onGUI)
{
    // Each receiver has its own heap block, so the returned reference and the pointer in Fakes()
    // stay valid when m_Owned grows.
    m_Owned.push_back(std::make_unique<FakeBehaviour>());
    FakeBehaviour& b = *m_Owned.back();
    b.name = name;
    b.onGUI = std::move(onGUI);
    Fakes().push_back(&b);
    return b;
}

int GUIManagerFixture::Send(EventRecord event)
{
    GetGUIManager().SendEvent(event, 1);
    return event.type;
}

int GUIManagerFixture::SendRepaint()
{
    EventRecord event;
    event.type = kEventRepaint;
    GetGUIManager().SendEvent(event, 0);
    return event.type;
}

EventRecord GUIManagerFixture::Mouse(int type, float x, float y, int button)
{
    EventRecord e;
    e.type = type;
    e.mousePosition = Vector2f(x, y);
    e.button = button;
    e.clickCount = 1;
    return e;
}

EventRecord GUIManagerFixture::Key(UInt16 character, int modifiers)
{
    EventRecord e;
    e.type = kEventKeyDown;
    e.character = character;
    e.modifiers = modifiers;
    return e;
}
} // namespace gui_test
