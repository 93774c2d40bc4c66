/*
 * Links game objects with their components, works out which objects are active, and passes
 * messages to components. A game object lists pairs of class ID and lazy pointer, while each
 * component refers back to its game object; both sides have to change together, and both
 * destructors undo the other side. Activation changes take a snapshot of the subtree's states,
 * change flags, drop cached states, and let ApplyActiveStateChanges compare old with new to wake
 * or deactivate components. Since handlers may destroy or move objects, these walks and
 * SendMessageAny keep instance IDs and look each one up again before use.
 */
#include "Runtime/objects/GameObject.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/PostLoadQueue.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"

namespace Kavra
{

// ---------------------------------------------------------------------------
// Component

Component::~Component()
{
    // The list entry may hold this component's raw address, which would dangle once the destructor
    // has finished.
    if (GameObject* go = m_GameObject.FindInMemory())
        go->ForgetComponentAddress(this);
}

GameObject* Component::ResolveGameObject() const
{
    // Looked at through the ID first: only a listing game object is cached.
    GameObject* go = objects_detail::CastChecked<GameObject>(DereferenceInstanceID(m_GameObject.GetInstanceID()));
    if (go == nullptr || go->GetComponentIndex(this) < 0)
        return nullptr;
    return m_GameObject.Get();
}

void Component::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // Only loaded components are checked, and one that refers to no game object at all is accepted
    // silently.
    if ((mode & (kFinishLoadFromFile | kFinishLoadThreaded)) == 0 || m_GameObject.IsNull() ||
        GetGameObjectPtr() != nullptr)
        return;
    ErrorStringWithID(std::string("The ") + GetClassName() +
                          " component is not in its game object's component list; it is detached from it.",
                      GetInstanceID());
    // Clearing the reference makes the component count as unattached from here on, so it does not
    // point at a game object that does not list it.
    m_GameObject = LazyPPtr<GameObject>();
}

void Component::LeaveGameObjectIfMoved(GameObject& previous)
{
    // Compares IDs, so nothing happens while the component still refers to the previous game
    // object. Once it names another one, the old list must drop the address it holds.
    if (m_GameObject.GetInstanceID() != previous.GetInstanceID())
        previous.ForgetComponentAddress(this);
}

const char* Component::GetName() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->GetName() : "";
}

void Component::SetName(std::string_view name)
{
    if (GameObject* go = GetGameObjectPtr())
        go->SetName(name);
}

Transform& Component::GetTransform() const
{
    // Needs an attached component whose game object has a Transform. QueryTransform gives null
    // when either is missing.
    return GetGameObject().GetTransform();
}

Transform* Component::QueryTransform() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->GetTransformPtr() : nullptr;
}

Component* Component::QueryComponentByClassID(int classID) const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->QueryComponent(classID) : nullptr;
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* go = GetGameObjectPtr())
        go->SendMessageAny(message, data);
}

void Component::SendMessageToComponent(const MessageIdentifier& message, MessageData& data)
{
    // Goes to this component alone, without the script and enabled checks that SendMessageAny
    // applies through ShouldDeliver.
    GetMessageTable().HandleMessage(this, GetClassID(), message, data);
}

// ---------------------------------------------------------------------------
// GameObject

GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode)
{
}

GameObject::~GameObject()
{
    // Components that outlive us must not keep our address.
    ReleaseListedComponents();
    m_Component.clear();
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    // m_ActiveListNode means something only while m_InActiveList is set, and m_InTaggedList tells
    // which list the node belongs to. Erasing it from the other list would be undefined.
    if (m_InActiveList)
        (m_InTaggedList ? lists.tagged : lists.untagged).erase(m_ActiveListNode);
    m_InActiveList = false;
}

void GameObject::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Layer = 0;
    m_Tag = 0;
    m_IsActive = true;
}

void GameObject::FinishLoad(int mode)
{
    // Runs first so that the message mask and active state below are worked out from a list
    // holding only this object's components.
    if ((mode & (kFinishLoadFromFile | kFinishLoadThreaded)) != 0)
        CheckConsistency();
    Super::FinishLoad(mode);
    // The order matters: UpdateActiveGameObjectLists asks IsActive, which must not answer from a
    // state cached before the load.
    InvalidateActiveCache();
    SetSupportedMessagesDirty();
    UpdateActiveGameObjectLists();
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    // Drop entries that do not resolve to a component of this game object,
    // and second entries of one component (removing it would leave one).
    for (size_t i = 0; i < m_Component.size();)
    {
        // GetComponentIndex gives the first position of an ID, which exposes repeats: a component
        // listed at 1 and 3 yields 1 when i is 3, so the entry at 3 goes.
        Component* c = m_Component[i].second.Get();
        if (c == nullptr || (c->GetGameObjectInstanceID() != 0 && c->GetGameObjectInstanceID() != GetInstanceID()) ||
            GetComponentIndex(c) != int(i))
        {
            // The next entry slides into position i, so i is not advanced.
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        // A component that names no game object is adopted rather than dropped.
        if (c->GetGameObjectInstanceID() == 0)
            c->SetGameObjectInternal(this);
        // Lookups filter on the stored class ID first, so a wrong one from a file would hide the
        // component from them.
        m_Component[i].first = c->GetClassID();
        ++i;
    }
    if (m_Layer > 31)
        m_Layer = 0;
}

void GameObject::SetName(std::string_view name)
{
    m_Name = name;
}

void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    for (int i = 0; i < GetComponentCount(); ++i)
        if (Component* c = GetComponentPtrAtIndex(i))
            c->SetHideFlags(flags);
}

int GameObject::GetComponentIndex(const Component* component) const
{
    // Compares instance IDs, so entries need not be resolved. The result is -1 when absent, which
    // RemoveComponentAtIndex ignores.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].second.GetInstanceID() == component->GetInstanceID())
            return static_cast<int>(i);
    return -1;
}

// The stored class ID saves resolving every entry; the object's own class
// is checked too, since a damaged file may store a wrong one.
Component* GameObject::QueryComponent(int classID) const
{
    for (const ComponentPair& pair : m_Component)
        if (ClassDerivesFrom(pair.first, classID))
            if (Component* c = pair.second.Get(); c && c->IsDerivedFrom(classID))
                return c;
    return nullptr;
}

Component* GameObject::FindComponentExactClass(int classID) const
{
    // Derived classes do not match here; QueryComponent accepts them.
    for (const ComponentPair& pair : m_Component)
        if (pair.first == classID)
            if (Component* c = pair.second.Get(); c && c->GetClassID() == classID)
                return c;
    return nullptr;
}

Transform* GameObject::GetTransformPtr() const
{
    for (const ComponentPair& pair : m_Component)
        if (pair.first == kClassTransform || pair.first == kClassRectTransform)
            if (Component* c = pair.second.Get(); c && c->IsDerivedFrom(kClassTransform))
                return static_cast<Transform*>(c);
    return nullptr;
}

void GameObject::AddComponentInternal(Component* component)
{
    // The entry and the component's back reference are set together, because ResolveGameObject
    // trusts a reference only if the game object lists the component.
    m_Component.push_back(ComponentPair(component->GetClassID(), LazyPPtr<Component>(component)));
    component->SetGameObjectInternal(this);
    // A new Transform may bring a parent.
    InvalidateActiveCache();
    SetSupportedMessagesDirty();
}

void GameObject::ReplaceComponentInternal(Component* listed, Component* replacement)
{
    for (ComponentPair& pair : m_Component)
        if (pair.second.FindInMemory() == listed)
        {
            // The replacement takes over the same position, so the component order is kept. If the
            // listed component is not found, neither component is changed.
            pair = ComponentPair(replacement->GetClassID(), LazyPPtr<Component>(replacement));
            replacement->SetGameObjectInternal(this);
            listed->SetGameObjectInternal(nullptr);
            break;
        }
    InvalidateActiveCache();
    SetSupportedMessagesDirty();
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || index >= GetComponentCount())
        return;
    // Fetched before the erase, since the entry is gone afterwards. The component is only unlinked
    // here, not destroyed.
    Component* c = m_Component[index].second.Get();
    m_Component.erase(m_Component.begin() + index);
    if (c)
        c->SetGameObjectInternal(nullptr);
    SetSupportedMessagesDirty();
}

void GameObject::ReleaseListedComponents()
{
    const LazyObjectRef self = reinterpret_cast<LazyObjectRef>(static_cast<Object*>(this));
    // Resets only back references that hold this object's address. A component that refers to
    // another game object keeps its link.
    for (ComponentPair& pair : m_Component)
        if (Component* c = pair.second.FindInMemory(); c && c->GetGameObjectWordInternal() == self)
            c->SetGameObjectInternal(nullptr);
}

void GameObject::ReleaseComponentsNoLongerListed(const Container& previous)
{
    const LazyObjectRef self = reinterpret_cast<LazyObjectRef>(static_cast<Object*>(this));
    // The previous container is the list as it was before a change. A component loses its back
    // reference only if the current list has no entry with its ID.
    for (const ComponentPair& pair : previous)
        if (Component* c = pair.second.FindInMemory();
            c && c->GetGameObjectWordInternal() == self && GetComponentIndex(c) < 0)
            c->SetGameObjectInternal(nullptr);
}

void GameObject::ForgetComponentAddress(const Component* component)
{
    const LazyObjectRef word = reinterpret_cast<LazyObjectRef>(static_cast<const Object*>(component));
    // Removes each entry whose stored word is this address; entries holding anything else stay.
    // Nothing is resolved, so this works from the component's destructor.
    m_Component.erase(std::remove_if(m_Component.begin(), m_Component.end(),
                                     [word](const ComponentPair& p) { return p.second.GetWord() == word; }),
                      m_Component.end());
}

void GameObject::RemoveComponentInternal(Component* component)
{
    RemoveComponentAtIndex(GetComponentIndex(component));
}

bool GameObject::WorkOutActive() const
{
    // Up the parent chain (no recursion: loaded chains may be long) to the
    // first object that knows its state or is inactive itself.
    DynamicArray<const GameObject*> unknown(kMemTempAlloc);
    bool active = true;
    for (const GameObject* go = this; go != nullptr;)
    {
        // The starting object's own cached value is passed over, so its state is worked out anew,
        // while an ancestor's cached value ends the climb.
        if (go->m_IsActiveCached >= 0 && go != this)
        {
            active = go->m_IsActiveCached != 0;
            break;
        }
        unknown.push_back(go);
        if (!go->m_IsActive)
        {
            active = false;
            break;
        }
        Transform* t = go->GetTransformPtr();
        Transform* parent = t ? t->GetParent() : nullptr;
        // The top of the hierarchy was reached without meeting an inactive object, so active stays
        // true.
        if (parent == nullptr)
            break;
        go = parent->GetGameObjectPtr();
        // A parent Transform without a game object, or with a persistent one, makes the objects
        // collected below it inactive.
        if (go == nullptr || go->IsPersistent())
        {
            active = false;
            break;
        }
    }
    // Each object below an inactive one is inactive; own flags were checked.
    for (auto it = unknown.rbegin(); it != unknown.rend(); ++it)
    {
        // Runs from the topmost collected object down to this one. With an active grandchild under
        // a child whose own flag is off, the climb stops at the child, active is false, and both
        // are cached as 0.
        active = active && (*it)->m_IsActive;
        (*it)->m_IsActiveCached = active ? 1 : 0;
    }
    return active;
}

namespace
{
void InvalidateSubtreeActiveCache(GameObject& go)
{
    // A cached state depends on the ancestors, so one changed flag makes the caches of the whole
    // subtree stale.
    WalkGameObjectHierarchy(go, [](GameObject& g) {
        g.InvalidateActiveCache();
        return true;
    });
}

// Is the object or anything below it in the middle of an activation change?
bool IsSubtreeActivating(GameObject& go)
{
    bool activating = false;
    WalkGameObjectHierarchy(go, [&](GameObject& g) {
        activating |= g.IsActivating();
        return !activating;
    });
    return activating;
}
} // namespace

bool GameObject::RefuseWhileActivating() const
{
    // ActivationScope raises the depth behind IsActivating, so a handler that toggles an object in
    // the middle of its own walk gets an error and no change.
    if (!IsActivating())
        return false;
    ErrorStringWithID("GameObject is already being activated or deactivated.", GetInstanceID());
    return true;
}

void GameObject::SetActive(bool active)
{
    // Compares the object's own flag, not its effective state. Setting the value it already has
    // returns without an error, even during an activation.
    if (m_IsActive == active || RefuseWhileActivating())
        return;
    // Must be taken before the flag changes, or old and new states would be equal and no component
    // would be told. Switching off a root with one child already off compares 1 with 0 for the
    // root and 0 with 0 for the child, so only the root's components are deactivated.
    ActiveStateSnapshot before = SnapshotActiveStates(*this);
    m_IsActive = active;
    InvalidateSubtreeActiveCache(*this);
    ApplyActiveStateChanges(before, kNormalDeactivate);
}

void GameObject::Activate()
{
    // Tests the effective state, but SetActive sets only the own flag: under an inactive parent
    // the object stays inactive.
    if (!IsActive())
        SetActive(true);
}

void GameObject::Deactivate(int operation)
{
    if (!m_IsActive || RefuseWhileActivating())
        return;
    ActiveStateSnapshot before = SnapshotActiveStates(*this);
    m_IsActive = false;
    InvalidateSubtreeActiveCache(*this);
    // Differs from SetActive(false) in passing the caller's operation on to each component's
    // Deactivate.
    ApplyActiveStateChanges(before, operation);
}

void GameObject::SetActiveRecursively(bool active)
{
    if (RefuseWhileActivating())
        return;
    // No early return when the root already has the wanted flag, because objects below it may
    // differ.
    ActiveStateSnapshot before = SnapshotActiveStates(*this);
    for (const auto& [id, wasActive] : before)
        if (Object* o = FindObjectByInstanceID(id); o && o->GetClassID() == kClassGameObject)
            static_cast<GameObject*>(o)->m_IsActive = active;
    InvalidateSubtreeActiveCache(*this);
    ApplyActiveStateChanges(before, kNormalDeactivate);
}

void GameObject::SetLayer(unsigned layer)
{
    // The parameter is unsigned, so a negative number converted on the way in becomes very large
    // and is refused here as well.
    if (layer >= 32)
    {
        ErrorStringWithID("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                          GetInstanceID());
        return;
    }
    m_Layer = layer;
    // Sent even when the layer is the same as before.
    SendMessage(kLayersChanged);
}

void GameObject::SetTag(unsigned tag)
{
    if (m_Tag == tag)
        return;
    // Which list the object belongs in depends on the tag, so it leaves the old list before the
    // tag changes and is then listed afresh. Going from tag 0 to 5 moves it from untagged to
    // tagged.
    const bool wasListed = m_InActiveList;
    if (wasListed)
    {
        ActiveGameObjectLists& lists = GetActiveGameObjectLists();
        (m_InTaggedList ? lists.tagged : lists.untagged).erase(m_ActiveListNode);
        m_InActiveList = false;
    }
    m_Tag = tag;
    UpdateActiveGameObjectLists();
    SetSupportedMessagesDirty();
}

void GameObject::UpdateActiveGameObjectLists()
{
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    // An object with instance ID 0 is kept out of the lists even when active.
    const bool shouldBeListed = IsActive() && GetInstanceID() != 0;
    if (shouldBeListed && !m_InActiveList)
    {
        m_InTaggedList = m_Tag != 0;
        std::list<GameObject*>& list = m_InTaggedList ? lists.tagged : lists.untagged;
        // The stored iterator allows removal without a search, and std::list keeps it valid while
        // other objects come and go.
        m_ActiveListNode = list.insert(list.end(), this);
        m_InActiveList = true;
    }
    else if (!shouldBeListed && m_InActiveList)
    {
        (m_InTaggedList ? lists.tagged : lists.untagged).erase(m_ActiveListNode);
        m_InActiveList = false;
    }
}

void GameObject::SetSupportedMessagesDirty()
{
    // The mask is the union of the components' masks: 0011 and 0100 give 0111. Adding a component
    // whose bits are already present changes nothing, so no component is notified.
    uint32_t mask = 0;
    for (const ComponentPair& pair : m_Component)
        if (Component* c = pair.second.Get())
            mask |= c->GetMessageMask();
    if (mask == m_SupportedMessages)
        return;
    // Stored before the notifications, so that a component asking for the mask in
    // MessageMaskChanged gets the new one.
    m_SupportedMessages = mask;
    for (const ComponentPair& pair : m_Component)
        if (Component* c = pair.second.Get())
            c->MessageMaskChanged();
}

namespace
{
bool ShouldDeliver(Component& c, const MessageIdentifier& message)
{
    // Scripts only receive script messages.
    if ((message.options & MessageIdentifier::kSendToScripts) == 0 && c.IsDerivedFrom(kClassMonoBehaviour))
        return false;
    // The enabled flag belongs to Behaviour, so a component of another class passes this test
    // whatever the message options are.
    if ((message.options & MessageIdentifier::kDontSendToDisabled) != 0 && c.IsDerivedFrom(kClassBehaviour) &&
        !static_cast<Behaviour&>(c).GetEnabled())
        return false;
    return true;
}
} // namespace

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    MessageTable& table = GetMessageTable();
    // Handlers may add or remove components: walk a snapshot of IDs.
    std::vector<int> ids;
    ids.reserve(m_Component.size());
    // Filters on the stored class ID, which avoids resolving components whose class has no
    // handler.
    for (const ComponentPair& pair : m_Component)
        if (table.HasMessageCallback(pair.first, message))
            ids.push_back(pair.second.GetInstanceID());
    const int selfID = GetInstanceID();
    for (int id : ids)
    {
        Object* o = FindObjectByInstanceID(id);
        if (o == nullptr || !o->IsDerivedFrom(kClassComponent))
            continue;
        Component* c = static_cast<Component*>(o);
        // An earlier handler may have moved this component to another game object or disabled it,
        // so both are checked at delivery and not when the IDs are gathered.
        if (c->GetGameObjectInstanceID() != selfID || !ShouldDeliver(*c, message))
            continue;
        table.HandleMessage(c, c->GetClassID(), message, data);
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    MessageTable& table = GetMessageTable();
    // Asks about each component itself and stops at the first that would handle the message. The
    // ShouldDeliver checks are not applied, so true does not promise delivery.
    for (const ComponentPair& pair : m_Component)
        if (Component* c = pair.second.Get(); c && table.WillHandle(c, message))
            return true;
    return false;
}

} // namespace Kavra

bool IsGameObjectSubtreeActivating(GameObject& go)
{
    return Kavra::IsSubtreeActivating(go);
}

void InvalidateGameObjectSubtreeActiveCache(GameObject& go)
{
    Kavra::InvalidateSubtreeActiveCache(go);
}

EngineString TagToNameForTransfer(unsigned tag)
{
    return TagToName(static_cast<int>(tag));
}

unsigned NameToTagForTransfer(std::string_view name)
{
    const int tag = NameToTag(name);
    // An unknown name gives a negative tag, which as unsigned would become a huge number: -1 turns
    // into 4294967295. Such objects get tag 0 instead, which the active lists treat as untagged.
    return tag < 0 ? 0u : static_cast<unsigned>(tag);
}

// ---------------------------------------------------------------------------
// Activation walks

namespace
{
// Gives null for an ID that no longer belongs to a game object, so callers can walk old snapshots.
GameObject* FindGameObject(int id)
{
    Object* o = FindObjectByInstanceID(id);
    return o && o->GetClassID() == kClassGameObject ? static_cast<GameObject*>(o) : nullptr;
}

// Marks every object of a walk as changing state while the walk runs.
class ActivationScope
{
public:
    // Counts depth instead of setting a flag, so nested walks over one object balance: 0, 1, 2, 1,
    // 0. A plain flag would be cleared by the inner walk while the outer one is still running.
    explicit ActivationScope(const ActiveStateSnapshot& snapshot) : m_Snapshot(snapshot)
    {
        for (const auto& [id, wasActive] : m_Snapshot)
            if (GameObject* go = FindGameObject(id))
                ++go->ActivationDepthInternal();
    }
    ~ActivationScope()
    {
        // Objects destroyed meanwhile are gone from the map.
        for (const auto& [id, wasActive] : m_Snapshot)
            if (GameObject* go = FindGameObject(id))
                --go->ActivationDepthInternal();
    }

private:
    // Held by reference: the snapshot must outlive the scope and stay unchanged, or the decrements
    // would not match the increments.
    const ActiveStateSnapshot& m_Snapshot;
};

// The callback returns false to end the walk early.
template<class Fn>
void ForEachComponentOf(GameObject& go, Fn fn)
{
    // Handlers may add, remove or move components: walk a snapshot of IDs
    // and re-check each one.
    const int goID = go.GetInstanceID();
    std::vector<int> components;
    for (const GameObject::ComponentPair& pair : go.GetComponentContainerInternal())
        components.push_back(pair.second.GetInstanceID());
    for (int cid : components)
    {
        Object* o = FindObjectByInstanceID(cid);
        if (o == nullptr || !o->IsDerivedFrom(kClassComponent))
            continue;
        Component* c = static_cast<Component*>(o);
        if (c->GetGameObjectInstanceID() != goID)
            continue;
        if (!fn(*c))
            break;
    }
}
} // namespace

ActiveStateSnapshot SnapshotActiveStates(GameObject& root)
{
    ActiveStateSnapshot snapshot;
    WalkGameObjectHierarchy(root, [&](GameObject& go) {
        // Records the effective state, ancestors included, under the object's ID, so the snapshot
        // stays usable if handlers destroy objects.
        snapshot.emplace_back(go.GetInstanceID(), go.IsActive());
        return true;
    });
    return snapshot;
}

void ApplyActiveStateChanges(const ActiveStateSnapshot& before, int deactivateOperation)
{
    ActivationScope scope(before);
    // The components of every game object that became active are finished
    // together, in class order and script execution order.
    PostLoadQueue activated(kMemTempAlloc);
    for (const auto& [id, wasActive] : before)
    {
        GameObject* go = FindGameObject(id);
        if (go == nullptr)
            continue;
        // Handlers run for earlier entries may have changed flags or parents, so the state is
        // worked out again just before the comparison.
        go->InvalidateActiveCache();
        const bool active = go->IsActive();
        if (active == wasActive)
            continue;
        if (active)
        {
            // An activated object is listed before its components wake. A deactivated one is taken
            // off only after its components were told.
            go->UpdateActiveGameObjectLists();
            ForEachComponentOf(*go, [&](Component& c) {
                activated.Add(c);
                return true;
            });
        }
        else
        {
            ForEachComponentOf(*go, [&](Component& c) {
                // A Deactivate handler may lead to the object being active again; the remaining
                // components are then left alone.
                if (go->IsActive())
                    return false;
                c.Deactivate(deactivateOperation);
                return true;
            });
            go->UpdateActiveGameObjectLists();
        }
    }
    // Runs after the loop, so the active lists are up to date for the whole snapshot before the
    // first component wakes. The scope is still open, so activation changes to these objects are
    // still refused.
    activated.FinishLoadInScriptOrder(kFinishLoadActivation);
}

void ActivateAwakeRecursively(GameObject& root)
{
    ActiveStateSnapshot snapshot = SnapshotActiveStates(root);
    // Pretending that everything was inactive makes each object that is active now count as newly
    // activated. Objects that are inactive now compare equal and are skipped; no flags change.
    for (auto& entry : snapshot)
        entry.second = false;
    ApplyActiveStateChanges(snapshot, kNormalDeactivate);
}

void DeactivateRecursively(GameObject& root, int operation)
{
    ActiveStateSnapshot snapshot = SnapshotActiveStates(root);
    // The reverse of ActivateAwakeRecursively: only objects that are inactive now differ from the
    // snapshot and have their components deactivated. The caller must therefore have changed the
    // state beforehand, as objects still active are left alone.
    for (auto& entry : snapshot)
        entry.second = true;
    ApplyActiveStateChanges(snapshot, operation);
}

// ---------------------------------------------------------------------------
// Senders and lookups

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    DynamicArray<int> ids;
    FindObjectIDsOfClass(kClassGameObject, &ids, true);
    // The IDs are gathered up front, so an object that an earlier handler destroyed or deactivated
    // is skipped when its turn comes.
    for (int id : ids)
        if (GameObject* go = FindGameObject(id); go && go->IsActive())
            go->SendMessageAny(message, data);
}

Transform* FindTransformComponent(GameObject& go)
{
    return go.GetTransformPtr();
}

Component* FindComponent(GameObject& go, int classID)
{
    return go.QueryComponent(classID);
}

Component* FindComponentExactClass(GameObject& go, int classID)
{
    return go.FindComponentExactClass(classID);
}

Component* FindComponentInParentsExactClass(GameObject& go, int classID)
{
    // Begins with the object itself and climbs through Transforms, so without a Transform even its
    // own components are not searched. A parent Transform that has no game object is stepped over.
    for (Transform* t = go.GetTransformPtr(); t != nullptr; t = t->GetParent())
        if (GameObject* g = t->GetGameObjectPtr())
            if (Component* c = g->FindComponentExactClass(classID))
                return c;
    return nullptr;
}

void GetComponentsInChildrenExactClass(GameObject& root, int classID, DynamicArray<Component*>& out)
{
    WalkGameObjectHierarchy(root, [&](GameObject& go) {
        // Matches the stored class ID exactly. Results are appended, so whatever the caller
        // already had in the array stays.
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (go.GetComponentClassIDAtIndex(i) == classID)
                out.push_back(go.GetComponentPtrAtIndex(i));
        return true;
    });
}

void CollectComponentsInChildren(GameObject& root, bool includeInactive, int classID, DynamicArray<Component*>& out)
{
    WalkGameObjectHierarchy(root, [&](GameObject& go) {
        // Activity is inherited, so an inactive object has no active descendants to collect.
        if (!includeInactive && !go.IsActive())
            return false;
        // Unlike GetComponentsInChildrenExactClass, accepts derived classes too.
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (ClassDerivesFrom(go.GetComponentClassIDAtIndex(i), classID))
                out.push_back(go.GetComponentPtrAtIndex(i));
        return true;
    });
}

// Null or an object of another class gives null, so callers need only one test.
Kavra::GameObject* CastToGameObject(Object* object)
{
    return object && object->IsDerivedFrom(kClassGameObject) ? static_cast<GameObject*>(object) : nullptr;
}

Kavra::Component* CastToComponent(Object* object)
{
    return object && object->IsDerivedFrom(kClassComponent) ? static_cast<Component*>(object) : nullptr;
}

Object* AsMonoBehaviour(Object* object)
{
    return object && object->IsDerivedFrom(kClassMonoBehaviour) ? object : nullptr;
}
