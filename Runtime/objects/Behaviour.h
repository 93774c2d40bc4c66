#pragma once
// Components that can be enabled and are updated by the behaviour managers.
#include <vector>

#include "Runtime/objects/GameObject.h"

class Behaviour;
class BaseBehaviourManager;

// One membership of a behaviour in one manager list.
struct BehaviourListNode
{
    Behaviour* owner = nullptr;
    BaseBehaviourManager* manager = nullptr;
    bool IsInList() const { return manager != nullptr; }
};

class Behaviour : public Kavra::Component
{
    DECLARE_ABSTRACT_OBJECT_CLASS(Behaviour, Kavra::Component, kClassBehaviour)
    DECLARE_OBJECT_SERIALIZE(Behaviour)
public:
    Behaviour(MemoryLabel label, ObjectCreationMode mode);
    // Leaves every manager list.
    ~Behaviour() override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Stores the flag and joins or leaves the update lists when the state changes.
    virtual void SetEnabled(bool enabled);
    // Called when the behaviour becomes enabled and active; derived classes add their nodes.
    virtual void AddToUpdateList() {}
    // The reverse; called before the behaviour leaves the update state.
    virtual void RemoveFromUpdateList() {}

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded != 0; }
    // Enabled and active; what the update lists should reflect.
    bool ShouldBeAdded() const;

    void FinishLoad(int mode) override;
    void Deactivate(int operation) override;

    BehaviourListNode& GetUpdateNode() { return m_UpdateNode; }
    BehaviourListNode& GetFixedUpdateNode() { return m_FixedUpdateNode; }
    BehaviourListNode& GetLateUpdateNode() { return m_LateUpdateNode; }

    static void RegisterClass();

protected:
    // Joins or leaves the update lists to match ShouldBeAdded.
    void UpdateEnabledState(bool active);

    UInt8 m_Enabled = 1;
    UInt8 m_IsAdded = 0;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
};

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask | kAnimatableBoolMask);
    transfer.Align();
}

// Members are called once per pass in execution order; additions take effect
// from the next pass, removals at once.
class BaseBehaviourManager
{
public:
    virtual ~BaseBehaviourManager();
    // -1 means no execution order (0).
    void AddBehaviour(BehaviourListNode& node, int executionOrder = -1);
    void RemoveBehaviour(BehaviourListNode& node);
    virtual void Update() = 0;
    // Members that take part in the next pass, in order (test and debug support).
    DynamicArray<Behaviour*> GetMembers() const;
    bool IsEmpty() const;

protected:
    template<void (Behaviour::*Method)()>
    void CommonUpdate();

private:
    struct Entry
    {
        int order;
        BehaviourListNode* node;
    };
    void IntegratePending();
    std::vector<Entry> m_List;
    std::vector<Entry> m_Pending;
    int m_IterationDepth = 0;
    bool m_HasHoles = false;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

BaseBehaviourManager& GetBehaviourManager();
BaseBehaviourManager& GetFixedBehaviourManager();
BaseBehaviourManager& GetLateBehaviourManager();
BaseBehaviourManager& GetUpdateManager();
