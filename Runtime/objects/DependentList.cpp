/*
 * Maintains two-way links between lists and nodes or other lists, so that either side can remove
 * itself without a search. Each entry stores its partner and the index of the partner's matching
 * entry; a negative index means that the partner is a node. Removal fills the gap with the last
 * entry, so the order isn't kept and the moved entry's partner must be told its new index.
 */
#include "Runtime/objects/DependentList.h"

void DependentNode::Attach(DependentList& list)
{
    // A node belongs to at most one list.
    Detach();
    m_List = &list;
    m_Index = static_cast<int>(list.m_Entries.size());
    list.m_Entries.push_back(DependentList::Entry{this, -1});
}

void DependentNode::Detach()
{
    if (m_List == nullptr)
        return;
    DependentList* list = m_List;
    const int index = m_Index;
    m_List = nullptr;
    m_Index = -1;
    list->RemoveAt(index);
}

void DependentList::SetBackIndex(const Entry& entry, int index)
{
    // The other side's entry that points at us must learn our new index.
    if (entry.backIndex < 0)
        static_cast<DependentNode*>(entry.other)->m_Index = index;
    else
        static_cast<DependentList*>(entry.other)->m_Entries[entry.backIndex].backIndex = index;
}

// Removes this side only; the caller deals with the partner. Removing index 0 of A, B, C moves C
// to 0 and updates C's partner.
void DependentList::RemoveAt(int index)
{
    const int last = static_cast<int>(m_Entries.size()) - 1;
    if (index < 0 || index > last)
        return;
    if (index != last)
    {
        m_Entries[index] = m_Entries[last];
        SetBackIndex(m_Entries[index], index);
    }
    m_Entries.pop_back();
}

void DependentList::AddMutual(DependentList& other)
{
    const int mine = static_cast<int>(m_Entries.size());
    // When a list is linked to itself, the first push moves the second entry one further: with 4
    // entries the pair is 4 and 5.
    const int theirs = static_cast<int>(other.m_Entries.size()) + (&other == this ? 1 : 0);
    m_Entries.push_back(Entry{&other, theirs});
    other.m_Entries.push_back(Entry{this, mine});
}

void DependentList::RemoveMutual(DependentList& other)
{
    // Removes one pair per call, so lists linked twice need two calls.
    for (int i = static_cast<int>(m_Entries.size()) - 1; i >= 0; --i)
    {
        Entry e = m_Entries[i];
        if (e.backIndex >= 0 && e.other == &other)
        {
            other.RemoveAt(e.backIndex);
            RemoveAt(i);
            return;
        }
    }
}

void DependentList::Clear()
{
    while (!m_Entries.empty())
    {
        const int i = static_cast<int>(m_Entries.size()) - 1;
        Entry e = m_Entries[i];
        m_Entries.pop_back();
        if (e.backIndex < 0)
        {
            DependentNode* node = static_cast<DependentNode*>(e.other);
            // Reset by hand, since Detach would try to remove the entry already popped.
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
        {
            static_cast<DependentList*>(e.other)->RemoveAt(e.backIndex);
        }
    }
}

Object* DependentList::GetDependantOwner(size_t index) const
{
    const Entry& e = m_Entries[index];
    return e.backIndex < 0 ? static_cast<DependentNode*>(e.other)->GetOwner()
                           : static_cast<DependentList*>(e.other)->GetOwner();
}

void DependentList::SendMessageToAll(const MessageIdentifier& message, MessageData& data)
{
    MessageTable& table = GetMessageTable();
    // Walking backwards lets a receiver remove itself: its slot is filled from the end, where
    // entries have already been handled.
    for (int i = static_cast<int>(m_Entries.size()) - 1; i >= 0; --i)
    {
        // A handler may have removed several entries, so the index is checked again.
        if (i >= static_cast<int>(m_Entries.size()))
            continue;
        if (Object* owner = GetDependantOwner(i))
            table.HandleMessage(owner, owner->GetClassID(), message, data);
    }
}
