#pragma once
// OnGUI receivers written in C++ for the GUI manager's tests: each has its
// own control-ID list and runs a callback inside the same scope script
// components get.
#include <functional>
#include <vector>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIWindows.h"

#include <gtest/gtest.h>

namespace gui_test
{
struct FakeBehaviour
{
    const char* name = "";
    bool useLayout = true;
    bool listed = true;
    ObjectGUIState list;
    std::function<void(GUIState&, FakeBehaviour&)> onGUI;
};

// The receivers the manager collects, in registration order.
std::vector<FakeBehaviour*>& Fakes();

class GUIManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    FakeBehaviour& Add(const char* name, std::function<void(GUIState&, FakeBehaviour&)> onGUI);
    // An input event through the manager; returns its type afterwards.
    int Send(EventRecord event);
    int SendRepaint();
    static EventRecord Mouse(int type, float x, float y, int button = 0);
    static EventRecord Key(UInt16 character, int modifiers = 0);

    std::vector<std::unique_ptr<FakeBehaviour>> m_Owned;
};
} // namespace gui_test
