#pragma once
// Two-sided links between objects (e.g. a mesh and the renderers using it).
// A list entry is either another list (mutual, with the index of the back
// entry) or a one-sided DependentNode (back index -1). Removal swaps with the
// last entry and fixes the moved entry's back link.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/objects/MessageHandler.h"

class DependentList;

class DependentNode
{
public:
    explicit DependentNode(Object* owner = nullptr) : m_Owner(owner) {}
    ~DependentNode() { Detach(); }
    DependentNode(const DependentNode&) = delete;
    DependentNode& operator=(const DependentNode&) = delete;

    // Detaches first.
    void Attach(DependentList& list);
    void Detach();
    bool IsAttached() const { return m_List != nullptr; }
    Object* GetOwner() const { return m_Owner; }
    void SetOwner(Object* owner) { m_Owner = owner; }

private:
    friend class DependentList;
    Object* m_Owner;
    DependentList* m_List = nullptr;
    int m_Index = -1;
};

class DependentList
{
public:
    explicit DependentList(Object* owner = nullptr) : m_Owner(owner), m_Entries(kMemDynamicArray) {}
    ~DependentList() { Clear(); }
    DependentList(const DependentList&) = delete;
    DependentList& operator=(const DependentList&) = delete;

    void AddMutual(DependentList& other);
    void RemoveMutual(DependentList& other);
    void Reserve(size_t count) { m_Entries.reserve(count); }
    // Unlinks every entry on both sides.
    void Clear();
    size_t GetCount() const { return m_Entries.size(); }
    Object* GetOwner() const { return m_Owner; }
    void SetOwner(Object* owner) { m_Owner = owner; }
    // The owner of each entry's other side, last to first; receivers may
    // remove entries while it runs.
    void SendMessageToAll(const MessageIdentifier& message, MessageData& data);
    Object* GetDependantOwner(size_t index) const;

private:
    friend class DependentNode;
    struct Entry
    {
        void* other; // DependentList* (backIndex >= 0) or DependentNode*
        int backIndex;
    };
    void RemoveAt(int index);
    void SetBackIndex(const Entry& entry, int index);

    Object* m_Owner;
    DynamicArray<Entry> m_Entries;
};
