#pragma once
// Objects that came into existence together, sorted into eight class-ordered
// queues so that their FinishLoad calls run managers first, then assets,
// physics bodies, canvases, game objects and components, animators, terrain
// data and script components last.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/Types.h"

class Object;

struct PostLoadEntry
{
    Object* object;
    SInt32 instanceID;
    SInt32 classID;
};

// The queue an object of the class goes to (0 to 7).
int PostLoadQueueIndex(int classID);

// The execution order of a script component's script; filled by the
// scripting area (0 for every behaviour while it is empty).
typedef int (*ScriptExecutionOrderFn)(Object& behaviour);
void SetScriptExecutionOrderFunction(ScriptExecutionOrderFn function);

class PostLoadQueue
{
public:
    static constexpr int kQueueCount = 8;

    explicit PostLoadQueue(MemoryLabel label);
    PostLoadQueue(const PostLoadQueue&) = delete;
    PostLoadQueue& operator=(const PostLoadQueue&) = delete;

    // Room for n entries in queues 1 to 7.
    void Reserve(size_t n);
    void Add(Object& object);
    // Enters every queued object into the instance-ID map, queue 0 first.
    void RegisterAll();
    // Ascending instance ID, then FinishLoad(mode) on each live entry.
    void FinishLoadQueue(int queue, int mode);
    void FinishLoadAll(int mode);
    // Queue 7 by script execution order (equal orders: higher ID first), the
    // others in insertion order.
    void FinishLoadInScriptOrder(int mode);
    void ClearQueue(int queue);
    void ClearAll();

    const DynamicArray<PostLoadEntry>& GetQueue(int queue) const { return m_Queues[queue]; }
    size_t GetTotalCount() const;

private:
    void FinishEntries(int queue, int mode);

    DynamicArray<PostLoadEntry> m_Queues[kQueueCount];
};
