/*
 * Sorts a batch of objects into eight queues by class and calls FinishLoad on them queue by queue.
 * Add records pointer, instance ID and class ID; RegisterAll puts the objects into the instance-ID
 * map, and the FinishLoad passes look each one up again by ID instead of using the stored pointer.
 * Objects that are not in the map yet must therefore go through RegisterAll first. A pass leaves
 * its queue filled, so the caller clears it before reusing the object for another batch.
 */
#include "Runtime/objects/PostLoadQueue.h"

#include <algorithm>

#include "Runtime/objects/Object.h"

namespace
{
enum
{
    kClassRigidbody2D = 50,
    kClassRigidbody = 54,
    kClassAnimator = 95,
    kClassTerrainData = 156,
    kClassCanvas = 223,
};

ScriptExecutionOrderFn g_ScriptExecutionOrder = nullptr;

// An ID that no longer resolves, a non-script object and an unset callback all count as order 0,
// so the sort can compare any two entries.
int ScriptExecutionOrderOf(SInt32 instanceID)
{
    Object* object = DereferenceInstanceID(instanceID);
    if (object == nullptr || !ClassDerivesFrom(object->GetClassID(), kClassMonoBehaviour) ||
        g_ScriptExecutionOrder == nullptr)
        return 0;
    return g_ScriptExecutionOrder(*object);
}
} // namespace

void SetScriptExecutionOrderFunction(ScriptExecutionOrderFn function)
{
    g_ScriptExecutionOrder = function;
}

int PostLoadQueueIndex(int classID)
{
    // Exact IDs are matched before the base-class tests below, so a script component gets 7 and
    // not the 4 of other components. A class merely derived from a listed one is not matched here.
    switch (classID)
    {
    case kClassAnimator: return 5;
    case kClassMonoBehaviour: return 7;
    case kClassTerrainData: return 6;
    case kClassRigidbody2D:
    case kClassRigidbody: return 2;
    case kClassGameObject: return 4;
    case kClassCanvas: return 3;
    default: break;
    }
    if (ClassDerivesFrom(classID, kClassComponent))
        return 4;
    if (ClassDerivesFrom(classID, kClassGameManager))
        return 0;
    return 1;
}

PostLoadQueue::PostLoadQueue(MemoryLabel label)
{
    for (DynamicArray<PostLoadEntry>& queue : m_Queues)
        queue.set_memory_label(label);
}

void PostLoadQueue::Reserve(size_t n)
{
    // Managers are few: queue 0 grows on demand.
    for (int i = 1; i < kQueueCount; ++i)
        m_Queues[i].reserve(n);
}

void PostLoadQueue::Add(Object& object)
{
    const int classID = object.GetClassID();
    m_Queues[PostLoadQueueIndex(classID)].push_back(PostLoadEntry{&object, object.GetInstanceID(), classID});
}

void PostLoadQueue::RegisterAll()
{
    // Held for the whole loop, so the batch is entered under one lock.
    InstanceIDMapLock lock;
    for (DynamicArray<PostLoadEntry>& queue : m_Queues)
        for (PostLoadEntry& entry : queue)
            if (entry.object != nullptr && !RegisterObjectWithID(entry.object))
            {
                // Its ID is another object's: the entry is emptied, so no
                // later step reaches that object through it.
                DestroyUnregisteredObject(entry.object);
                entry.object = nullptr;
                // ID 0 resolves to null, so FinishEntries skips this entry, though GetTotalCount
                // still counts it.
                entry.instanceID = 0;
            }
}

void PostLoadQueue::FinishEntries(int queue, int mode)
{
    // Index loop: a FinishLoad may not add to the queue, but it may destroy
    // objects of later entries, which the lookup then skips.
    DynamicArray<PostLoadEntry>& entries = m_Queues[queue];
    for (size_t i = 0; i < entries.size(); ++i)
        if (Object* object = DereferenceInstanceID(entries[i].instanceID))
            object->FinishLoad(mode);
}

void PostLoadQueue::FinishLoadQueue(int queue, int mode)
{
    DynamicArray<PostLoadEntry>& entries = m_Queues[queue];
    std::sort(entries.begin(), entries.end(),
              [](const PostLoadEntry& a, const PostLoadEntry& b) { return a.instanceID < b.instanceID; });
    FinishEntries(queue, mode);
}

void PostLoadQueue::FinishLoadAll(int mode)
{
    for (int i = 0; i < kQueueCount; ++i)
        FinishLoadQueue(i, mode);
}

void PostLoadQueue::FinishLoadInScriptOrder(int mode)
{
    DynamicArray<PostLoadEntry>& scripts = m_Queues[7];
    std::sort(scripts.begin(), scripts.end(), [](const PostLoadEntry& a, const PostLoadEntry& b) {
        const int orderA = ScriptExecutionOrderOf(a.instanceID);
        // Both objects are looked up again on each comparison. With equal orders, ID 12 runs
        // before ID 8, the reverse of FinishLoadQueue.
        const int orderB = ScriptExecutionOrderOf(b.instanceID);
        if (orderA != orderB)
            return orderA < orderB;
        return a.instanceID > b.instanceID;
    });
    // FinishLoadQueue would sort queue 7 again by ascending ID and lose the script order, so the
    // entries are run directly.
    for (int i = 0; i < kQueueCount; ++i)
        FinishEntries(i, mode);
}

void PostLoadQueue::ClearQueue(int queue)
{
    m_Queues[queue].ClearAndFree();
}

void PostLoadQueue::ClearAll()
{
    for (int i = 0; i < kQueueCount; ++i)
        ClearQueue(i);
}

size_t PostLoadQueue::GetTotalCount() const
{
    size_t total = 0;
    for (const DynamicArray<PostLoadEntry>& queue : m_Queues)
        total += queue.size();
    return total;
}
