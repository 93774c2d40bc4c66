#pragma once
// An intrusive doubly linked list: each member carries its own node, so
// linking and unlinking never allocate and take constant time. The list has
// a sentinel; a node knows the object it stands for.
#include <cstddef>

template<class T>
class IntrusiveList;

template<class T>
class IntrusiveListNode
{
public:
    explicit IntrusiveListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~IntrusiveListNode() { Unlink(); }
    IntrusiveListNode(const IntrusiveListNode&) = delete;
    IntrusiveListNode& operator=(const IntrusiveListNode&) = delete;

    bool IsLinked() const { return m_Prev != nullptr; }
    // Leaves whatever list it is on; nothing when on none.
    void Unlink()
    {
        if (!m_Prev)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }
    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }
    IntrusiveListNode* GetNext() const { return m_Next; }

private:
    friend class IntrusiveList<T>;
    IntrusiveListNode* m_Prev = nullptr;
    IntrusiveListNode* m_Next = nullptr;
    T* m_Owner;
};

template<class T>
class IntrusiveList
{
public:
    typedef IntrusiveListNode<T> Node;

    IntrusiveList() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    // Every member is unlinked, not destroyed.
    ~IntrusiveList()
    {
        Clear();
        m_Root.m_Prev = m_Root.m_Next = nullptr;
    }
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;

    // Moves the node to the end (from whatever list it was on).
    void PushBack(Node& node)
    {
        node.Unlink();
        node.m_Prev = m_Root.m_Prev;
        node.m_Next = &m_Root;
        m_Root.m_Prev->m_Next = &node;
        m_Root.m_Prev = &node;
    }
    bool Empty() const { return m_Root.m_Next == &m_Root; }
    size_t Size() const
    {
        size_t n = 0;
        for (const Node* p = m_Root.m_Next; p != &m_Root; p = p->m_Next)
            ++n;
        return n;
    }
    Node* First() { return Empty() ? nullptr : m_Root.m_Next; }
    // The node after this one, null at the end.
    Node* Next(Node* node) { return node->m_Next == &m_Root ? nullptr : node->m_Next; }
    void Clear()
    {
        while (!Empty())
            m_Root.m_Next->Unlink();
    }

private:
    Node m_Root;
};
