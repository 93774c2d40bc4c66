#pragma once
// Scene objects and their components.
#include <list>
#include <string_view>
#include <utility>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"

#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Object.h"
#include "Runtime/objects/ObjectRef.h"

class Transform;
class Behaviour;

// Why a component is being deactivated.
enum DeactivateOperation
{
    kNormalDeactivate = 0,
    kDeprecatedDeactivateToggleForLevelLoad = 1, // skipped by audio and animation
    kWillDestroySingleComponentDeactivate = 2,   // an active component is about to be destroyed
};

EngineString TagToNameForTransfer(unsigned tag);
unsigned NameToTagForTransfer(std::string_view name);

namespace Kavra
{
class GameObject;

class Component : public Object
{
    DECLARE_ABSTRACT_OBJECT_CLASS(Component, Object, kClassComponent)
    DECLARE_OBJECT_SERIALIZE(Component)
public:
    Component(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    // Leaves the game object's list when destroyed on its own (e.g. by an
    // unload), so no resolved reference outlives its object.
    ~Component() override;

    // A component belongs to the game object that lists it: a stored
    // reference to one that does not resolves to null and is never cached,
    // so no address outlives the game object.
    GameObject* GetGameObjectPtr() const
    {
        return m_GameObject.IsResolved() ? m_GameObject.Get() : ResolveGameObject();
    }
    GameObject& GetGameObject() const { return *GetGameObjectPtr(); }
    int GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }
    LazyObjectRef GetGameObjectWordInternal() const { return m_GameObject.GetWord(); }
    // Only GameObject's component list sets this.
    void SetGameObjectInternal(GameObject* go) { m_GameObject = LazyPPtr<GameObject>(go); }

    // Loaded components whose game object does not list them are detached
    // from it, with an error.
    void FinishLoad(int mode) override;

    // A component's name is its game object's.
    const char* GetName() const override;
    void SetName(std::string_view name) override;
    // The game object is active in the hierarchy.
    bool IsActive() const;

    // The game object went inactive or the component is about to be destroyed.
    virtual void Deactivate(int operation) { (void)operation; }
    // Bits this component wants on its game object's message mask.
    virtual uint32_t GetMessageMask() const { return 0; }
    // The game object's combined mask changed.
    virtual void MessageMaskChanged() {}

    Transform& GetTransform() const;
    Transform* QueryTransform() const;
    template<class T>
    T* QueryComponent() const;
    Component* QueryComponentByClassID(int classID) const;

    // Every handling component of the game object, scripts included.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message)
    {
        MessageData d;
        SendMessageAny(message, d);
    }
    void SendMessage(const MessageIdentifier& message, int value)
    {
        MessageData d = MessageData::Int(value);
        SendMessageAny(message, d);
    }
    // Only this component's own handler.
    void SendMessageToComponent(const MessageIdentifier& message, MessageData& data);

    // When the stored reference is read again: the game object it held
    // before, and that game object's list when the reference moved away.
    GameObject* GetResolvedGameObject() const { return m_GameObject.IsResolved() ? m_GameObject.Get() : nullptr; }
    void LeaveGameObjectIfMoved(GameObject& previous);

private:
    GameObject* ResolveGameObject() const;

    LazyPPtr<GameObject> m_GameObject;
};

// Message-mask bits of a game object.
enum GameObjectMessageMask : uint32_t
{
    kWantsWillRenderObject = 1u << 4, // "OnWillRenderObject" (renderers copy it into needsCullCallback)
    kWantsDidVelocityChange = 0x20,   // "OnDidVelocityChange"
    kWantsAnimatorMove = 0x40,
    kWantsAnimatorIK = 0x80,
};

class GameObject : public Object
{
    DECLARE_OBJECT_CLASS(GameObject, Object, kClassGameObject)
    DECLARE_OBJECT_SERIALIZE(GameObject)
public:
    typedef std::pair<int, LazyPPtr<Component>> ComponentPair;
    typedef DynamicArray<ComponentPair> Container;

    GameObject(MemoryLabel label, ObjectCreationMode mode);
    ~GameObject() override;

    void FinishLoad(int mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(std::string_view name) override;
    void SetHideFlags(int flags) override;

    // Components, in order. Index access resolves lazy references.
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    Component& GetComponentAtIndex(int index) const { return *m_Component[index].second.Get(); }
    Component* GetComponentPtrAtIndex(int index) const { return m_Component[index].second.Get(); }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].first; }
    const Container& GetComponentContainerInternal() const { return m_Component; }
    // -1 when it is not on this game object.
    int GetComponentIndex(const Component* component) const;
    // The first component derived from the class.
    Component* QueryComponent(int classID) const;
    template<class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponent(T::GetClassIDStatic()));
    }
    Component* FindComponentExactClass(int classID) const;
    // Transform (4) or RectTransform (224).
    Transform* GetTransformPtr() const;
    Transform& GetTransform() const { return *GetTransformPtr(); }

    // Appends a component (the caller sets up requirements); no messages.
    void AddComponentInternal(Component* component);
    // Puts the replacement at the listed component's place (the transform
    // becoming a rect transform); the old one lets go of this game object.
    void ReplaceComponentInternal(Component* listed, Component* replacement);
    // Removes without destroying.
    void RemoveComponentAtIndex(int index);
    // The listed components let go of this game object's address.
    void ReleaseListedComponents();
    // After the list was read again: components of the previous list that
    // the new one does not name let go of this game object.
    void ReleaseComponentsNoLongerListed(const Container& previous);
    void RemoveComponentInternal(Component* component);
    // Drops entries that point at the component (by address; its ID may be gone).
    void ForgetComponentAddress(const Component* component);

    // Activation. IsActive: own flag, not an asset, parent active (cached).
    // Inline: asked before every per-frame script call.
    bool IsActive() const
    {
        // Assets are never active; tested each time since the persistent bit
        // changes outside this class.
        if (IsPersistent())
            return false;
        if (m_IsActiveCached >= 0)
            return m_IsActiveCached != 0;
        return WorkOutActive();
    }
    bool IsActiveInHierarchy() const { return IsActive(); }
    bool IsSelfActive() const { return m_IsActive; }
    void SetActive(bool active);
    void Activate();
    void Deactivate(int operation);
    // Flags on the whole subtree, then one activation update.
    void SetActiveRecursively(bool active);
    // True while this object's activation state is being changed.
    bool IsActivating() const { return m_ActivationDepth != 0; }
    bool IsDestroying() const { return m_IsDestroying; }
    void SetDestroying(bool destroying) { m_IsDestroying = destroying; }
    void InvalidateActiveCache() const { m_IsActiveCached = -1; }

    // Layers and tags.
    unsigned GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    void SetLayer(unsigned layer);
    unsigned GetTag() const { return m_Tag; }
    void SetTag(unsigned tag);

    // Messages.
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void SetSupportedMessagesDirty();
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message)
    {
        MessageData d;
        SendMessageAny(message, d);
    }
    bool WillHandleMessage(const MessageIdentifier& message) const;

    // Test and loading support: sets the own flag without activation.
    void SetActiveFlagDirect(bool active)
    {
        m_IsActive = active;
        InvalidateActiveCache();
    }

    // Joins or leaves the tag manager's active lists to match IsActive.
    void UpdateActiveGameObjectLists();
    int& ActivationDepthInternal() { return m_ActivationDepth; }

private:
    // IsActive when the cache does not know: up the parent chain.
    bool WorkOutActive() const;
    bool RefuseWhileActivating() const;

    Container m_Component;
    unsigned m_Layer = 0;
    EngineString m_Name;
    unsigned m_Tag = 0;
    bool m_IsActive = true;
    mutable signed char m_IsActiveCached = -1;
    int m_ActivationDepth = 0;
    bool m_IsDestroying = false;
    uint32_t m_SupportedMessages = 0;
    // Membership in the tag manager's active lists.
    bool m_InActiveList = false;
    bool m_InTaggedList = false;
    std::list<GameObject*>::iterator m_ActiveListNode;
};

inline bool Component::IsActive() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // An in-memory copy keeps the destination's owner.
    if ((transfer.GetFlags() & kIsCloningObject) == 0)
    {
        GameObject* previous = transfer.IsReading() ? GetResolvedGameObject() : nullptr;
        transfer.Transfer(m_GameObject, "m_GameObject", kOwnerReferenceMetaFlags);
        if (previous)
            LeaveGameObjectIfMoved(*previous);
    }
}

// Serialized layout (version 4):
//   "m_Component"  vector of pair ("first": class ID int, "second": PPtr<Component>), metaflags 0x41
//   "m_Layer"      unsigned int
//   "m_Name"       string
//   "m_TagString"  string (the tag's name; unknown names read as tag 0)
//   "m_IsActive"   bool, then Align
template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    Container previous;
    if (transfer.IsReading())
        previous = m_Component;
    transfer.Transfer(m_Component, "m_Component", kHideInEditorMask | kStrongPPtrMask);
    if (!previous.empty())
        ReleaseComponentsNoLongerListed(previous);
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    EngineString tagString;
    if (transfer.IsWriting() || transfer.IsTypeTreeBuilder())
        tagString = TagToNameForTransfer(m_Tag);
    transfer.Transfer(tagString, "m_TagString");
    if (transfer.IsReading())
        m_Tag = NameToTagForTransfer(tagString);
    transfer.Transfer(m_IsActive, "m_IsActive");
    transfer.Align();
}

template<class T>
T* Component::QueryComponent() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->QueryComponent<T>() : nullptr;
}

} // namespace Kavra

using Kavra::Component;
using Kavra::GameObject;

// Activation. A change of active state is applied in three steps: snapshot
// (ID, active in hierarchy) of the subtree, change flags or parents, then
// ApplyActiveStateChanges, which deactivates the components of every object
// whose state changed, or activates them: FinishLoad 8 on all of them at the
// end, through the post-load queue (class order, script execution order). The walk works on IDs and
// re-checks every object before calling it, so handlers may destroy,
// reparent or deactivate; the objects of the walk refuse destruction,
// reparenting and SetActive while it runs.
typedef DynamicArray<std::pair<int, bool>> ActiveStateSnapshot;
ActiveStateSnapshot SnapshotActiveStates(Kavra::GameObject& root);
void ApplyActiveStateChanges(const ActiveStateSnapshot& before, int deactivateOperation);
void ActivateAwakeRecursively(Kavra::GameObject& root);
void DeactivateRecursively(Kavra::GameObject& root, int operation);
bool IsGameObjectSubtreeActivating(Kavra::GameObject& go);
void InvalidateGameObjectSubtreeActiveCache(Kavra::GameObject& go);

// All game objects active in the hierarchy.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);

// Lookups.
Transform* FindTransformComponent(Kavra::GameObject& go);
Kavra::Component* FindComponent(Kavra::GameObject& go, int classID);
Kavra::Component* FindComponentExactClass(Kavra::GameObject& go, int classID);
Kavra::Component* FindComponentInParentsExactClass(Kavra::GameObject& go, int classID);
// Depth first, active or not.
void GetComponentsInChildrenExactClass(Kavra::GameObject& go, int classID, DynamicArray<Kavra::Component*>& out);
// Derived classes included.
void CollectComponentsInChildren(Kavra::GameObject& go, bool includeInactive, int classID,
                                 DynamicArray<Kavra::Component*>& out);
