/*
 * Keeps behaviours in ordered update lists for as long as they are enabled and active. Enabling,
 * loading and deactivation all go through UpdateEnabledState, which calls the virtual add and
 * remove hooks once per change. A manager puts new members in a pending list and merges them by
 * execution order when an outermost pass starts; a removal leaves a hole that passes skip. A node
 * and its manager point at each other, so whichever is destroyed first clears the link.
 */
#include "Runtime/objects/Behaviour.h"

#include <algorithm>

Behaviour::Behaviour(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode)
{
    m_UpdateNode.owner = this;
    m_FixedUpdateNode.owner = this;
    m_LateUpdateNode.owner = this;
}

Behaviour::~Behaviour()
{
    // The nodes are unlinked directly because a virtual RemoveFromUpdateList called from here
    // would no longer reach the derived class.
    for (BehaviourListNode* node : {&m_UpdateNode, &m_FixedUpdateNode, &m_LateUpdateNode})
        if (node->manager)
            node->manager->RemoveBehaviour(*node);
}

void Behaviour::RegisterClass()
{
    RegisterObjectClass<Behaviour>();
}

bool Behaviour::ShouldBeAdded() const
{
    return m_Enabled != 0 && IsActive();
}

void Behaviour::UpdateEnabledState(bool active)
{
    // The caller passes the active state, so Deactivate can force a removal while IsActive may
    // still be true.
    const bool shouldBeAdded = active && m_Enabled != 0;
    if (shouldBeAdded && m_IsAdded == 0)
    {
        // The flag changes before the hook runs, so a nested call made by the hook does not add
        // the behaviour a second time.
        m_IsAdded = 1;
        AddToUpdateList();
    }
    else if (!shouldBeAdded && m_IsAdded != 0)
    {
        m_IsAdded = 0;
        RemoveFromUpdateList();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsActive());
}

void Behaviour::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    UpdateEnabledState(IsActive());
}

void Behaviour::Deactivate(int operation)
{
    // The update lists are left before the base class handles the deactivation.
    UpdateEnabledState(false);
    Super::Deactivate(operation);
}

// ---------------------------------------------------------------------------

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Behaviours may outlive the manager; clearing the back pointer keeps their destructors from
    // calling into it.
    for (Entry& e : m_List)
        if (e.node)
            e.node->manager = nullptr;
    for (Entry& e : m_Pending)
        if (e.node)
            e.node->manager = nullptr;
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    // A node that is already here keeps its old order, even if another one is passed. To change
    // the order, remove it and add it again.
    if (node.manager == this)
        return;
    if (node.manager)
        node.manager->RemoveBehaviour(node);
    node.manager = this;
    m_Pending.push_back(Entry{executionOrder < 0 ? 0 : executionOrder, &node});
}

// Entries are nulled, not erased, so the indices of a running pass stay valid. A node removed and
// added again during a pass gets a new pending entry.
void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    if (node.manager != this)
        return;
    node.manager = nullptr;
    for (Entry& e : m_Pending)
        if (e.node == &node)
            e.node = nullptr;
    for (Entry& e : m_List)
    {
        if (e.node == &node)
        {
            // A hole; compacted when no pass is running.
            e.node = nullptr;
            m_HasHoles = true;
        }
    }
}

// Must run outside a pass, since it erases and inserts in m_List. With orders 0, 0, 5 in the list,
// a pending 0 goes to index 2, so equal orders keep the order in which they were added.
void BaseBehaviourManager::IntegratePending()
{
    if (m_HasHoles)
    {
        m_List.erase(std::remove_if(m_List.begin(), m_List.end(), [](const Entry& e) { return e.node == nullptr; }),
                     m_List.end());
        m_HasHoles = false;
    }
    for (const Entry& p : m_Pending)
    {
        if (p.node == nullptr)
            continue;
        // After every member of the same or a lower order.
        auto it = std::upper_bound(m_List.begin(), m_List.end(), p.order,
                                   [](int order, const Entry& e) { return order < e.order; });
        m_List.insert(it, p);
    }
    m_Pending.clear();
}

template<void (Behaviour::*Method)()>
void BaseBehaviourManager::CommonUpdate()
{
    // A pass started from inside a callback uses the list as it is; merging here would shift the
    // entries under the outer loop.
    if (m_IterationDepth == 0)
        IntegratePending();
    ++m_IterationDepth;
    const size_t count = m_List.size();
    for (size_t i = 0; i < count && i < m_List.size(); ++i)
    {
        // The node is not touched after the call, so a behaviour may remove or destroy itself in
        // its own update.
        BehaviourListNode* node = m_List[i].node;
        if (node == nullptr)
            continue;
        (node->owner->*Method)();
    }
    --m_IterationDepth;
    if (m_IterationDepth == 0 && m_HasHoles)
    {
        m_List.erase(std::remove_if(m_List.begin(), m_List.end(), [](const Entry& e) { return e.node == nullptr; }),
                     m_List.end());
        m_HasHoles = false;
    }
}

// Merges the pending entries into a copy by the same rule as IntegratePending and leaves the
// manager unchanged.
DynamicArray<Behaviour*> BaseBehaviourManager::GetMembers() const
{
    DynamicArray<Entry> all;
    for (const Entry& e : m_List)
        if (e.node)
            all.push_back(e);
    for (const Entry& p : m_Pending)
    {
        if (p.node == nullptr)
            continue;
        auto it = std::upper_bound(all.begin(), all.end(), p.order,
                                   [](int order, const Entry& e) { return order < e.order; });
        all.insert(it, p);
    }
    DynamicArray<Behaviour*> out;
    for (const Entry& e : all)
        out.push_back(e.node->owner);
    return out;
}

bool BaseBehaviourManager::IsEmpty() const
{
    for (const Entry& e : m_List)
        if (e.node)
            return false;
    for (const Entry& e : m_Pending)
        if (e.node)
            return false;
    return true;
}

void BehaviourManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}
void FixedBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::FixedUpdate>();
}
void LateBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::LateUpdate>();
}
// Calls the same method as BehaviourManager but on a separate list. A node has one manager, so it
// can't be in both.
void UpdateManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

BaseBehaviourManager& GetBehaviourManager()
{
    static BehaviourManager manager;
    return manager;
}

BaseBehaviourManager& GetFixedBehaviourManager()
{
    static FixedBehaviourManager manager;
    return manager;
}

BaseBehaviourManager& GetLateBehaviourManager()
{
    static LateBehaviourManager manager;
    return manager;
}

BaseBehaviourManager& GetUpdateManager()
{
    static UpdateManager manager;
    return manager;
}
