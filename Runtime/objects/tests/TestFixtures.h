#pragma once
// Shared set-up for the object model tests: engine classes registered once,
// a few fake classes, and a script-like behaviour whose callbacks tests fill.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"

// A behaviour that behaves like a script component: Awake on its first
// FinishLoad while active, OnEnable/OnDisable through the update list.
class ScriptLikeBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(ScriptLikeBehaviour, Behaviour, 1010)
public:
    using Behaviour::Behaviour;

    std::function<void(ScriptLikeBehaviour&)> onAwake, onEnable, onDisable, onWillDestroy;
    int updates = 0;
    int awakeCount = 0;
    bool awoken = false;
    std::vector<int> finishModes;

    void FinishLoad(int mode) override
    {
        finishModes.push_back(mode);
        if (!awoken && IsActive())
        {
            awoken = true;
            ++awakeCount;
            if (onAwake)
                onAwake(*this);
            // Awake may have destroyed us.
            if (FindObjectByInstanceID(GetInstanceID()) != this)
                return;
        }
        Behaviour::FinishLoad(mode);
    }
    void AddToUpdateList() override
    {
        GetBehaviourManager().AddBehaviour(m_UpdateNode, -1);
        if (onEnable)
            onEnable(*this);
    }
    void RemoveFromUpdateList() override
    {
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        if (onDisable)
            onDisable(*this);
    }
    void Update() override { ++updates; }
    void WillDestroy() override
    {
        if (onWillDestroy)
            onWillDestroy(*this);
    }
};

// A plain component for messages.
class CountingComponent : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(CountingComponent, Kavra::Component, 1011)
public:
    using Kavra::Component::Component;
    int received = 0;
    int lastValue = 0;
};

void EnsureTestClassesRegistered();

class ObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureTestClassesRegistered(); }
    void TearDown() override;
    // Destroyed at tear-down when still alive.
    Kavra::GameObject* Track(Kavra::GameObject* go)
    {
        m_Tracked.push_back(go->GetInstanceID());
        return go;
    }
    Kavra::GameObject* NewGO(const char* name) { return Track(CreateGameObject(name)); }

private:
    std::vector<int> m_Tracked;
};
