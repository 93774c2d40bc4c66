/*
 * Collects procedural materials to rebuild and the input values to give them, then does the work
 * on the calling thread under one lock. Integrate and WaitForMaterial take materials off the
 * render queue, and Process stores their queued values before the kit generates. A queued value
 * alone starts nothing: it waits until its material is processed. The lists hold plain pointers,
 * so RemoveMaterial must run before a material they name is destroyed.
 */
#include "Runtime/graphics/SubstanceSystem.h"

#include <algorithm>

#include "Runtime/foundation/Memory.h"
#include "Runtime/persistence/PersistentManager.h"

namespace
{
LabelledPtr<SubstanceSystem, kMemSubstance> g_SubstanceSystem;

template<class T>
void EraseValue(DynamicArray<T>& array, const T& value)
{
    array.erase(std::remove(array.begin(), array.end(), value), array.end());
}
} // namespace

SubstanceSystem* GetSubstanceSystem()
{
    return g_SubstanceSystem.get();
}

void CreateSubstanceSystem()
{
    if (!g_SubstanceSystem)
        g_SubstanceSystem = MakeLabelled<SubstanceSystem, kMemSubstance>();
}

void DestroySubstanceSystem()
{
    g_SubstanceSystem.reset();
}

SubstanceSystem::SubstanceSystem() = default;

void SubstanceSystem::SetProcessorUsage(int usage)
{
    // Out-of-range settings go to the nearest end: 7 becomes 3 and -1 becomes 0.
    m_ProcessorUsage = std::clamp(usage, int(kSubstanceProcessorUnsupported), int(kSubstanceProcessorAll));
}

void SubstanceSystem::QueueInputChange(ProceduralMaterial& material, std::string_view name, const SubstanceValue& value)
{
    Mutex::AutoLock lock(m_Lock);
    // A later value for the same input replaces the queued one.
    for (PendingChange& change : m_Changes)
    {
        // Both material and name must match, so the list holds at most one change per input, and a
        // replaced value keeps its original place in the order.
        if (change.material == &material && std::string_view(change.name) == name)
        {
            change.value = value;
            return;
        }
    }
    m_Changes.push_back(PendingChange{&material, EngineString(name), value});
}

void SubstanceSystem::QueueRebuild(ProceduralMaterial& material)
{
    if (material.GetFlags() & (kProceduralBroken | kProceduralRemovedFromSystem))
        return;
    Mutex::AutoLock lock(m_Lock);
    // A material is queued once however often it is asked for, so one pass builds it once with the
    // latest values.
    if (std::find(m_RenderQueue.begin(), m_RenderQueue.end(), &material) == m_RenderQueue.end())
        m_RenderQueue.push_back(&material);
}

void SubstanceSystem::QueueRebuildAndRelease(ProceduralMaterial& material)
{
    QueueRebuild(material);
}

void SubstanceSystem::RegisterAnimated(ProceduralMaterial& material)
{
    if (!(material.GetFlags() & kProceduralAnimated))
        return;
    Mutex::AutoLock lock(m_Lock);
    if (std::find(m_Animated.begin(), m_Animated.end(), &material) == m_Animated.end())
        m_Animated.push_back(&material);
}

void SubstanceSystem::RemoveMaterial(ProceduralMaterial& material)
{
    Mutex::AutoLock lock(m_Lock);
    EraseValue(m_RenderQueue, &material);
    EraseValue(m_Animated, &material);
    m_Changes.erase(std::remove_if(m_Changes.begin(), m_Changes.end(),
                                   [&](const PendingChange& change) { return change.material == &material; }),
                    m_Changes.end());
}

void SubstanceSystem::ClearRenderQueue()
{
    Mutex::AutoLock lock(m_Lock);
    m_RenderQueue.clear();
}

bool SubstanceSystem::IsProcessing(const ProceduralMaterial& material) const
{
    Mutex::AutoLock lock(m_Lock);
    return std::find(m_RenderQueue.begin(), m_RenderQueue.end(), &material) != m_RenderQueue.end();
}

bool SubstanceSystem::IsBatchDone() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_RenderQueue.empty();
}

// The caller must hold the system lock, since this walks and shrinks m_Changes.
void SubstanceSystem::ApplyChangesOf(ProceduralMaterial& material)
{
    // The values queued for a material are stored just before it is built.
    for (size_t i = 0; i < m_Changes.size();)
    {
        if (m_Changes[i].material != &material)
        {
            ++i;
            continue;
        }
        material.SetInputValue(m_Changes[i].name, m_Changes[i].value);
        // The next change moves into slot i, so i stays put here; advancing it would skip that
        // change.
        m_Changes.erase(m_Changes.begin() + i);
    }
}

void SubstanceSystem::Process(ProceduralMaterial& material)
{
    ApplyChangesOf(material);
    // Without a kit the rebuild ends here: nothing is generated.
    if (m_Kit)
        m_Kit->Generate(material);
}

void SubstanceSystem::Integrate(bool /*forced*/)
{
    Mutex::AutoLock lock(m_Lock);
    DynamicArray<ProceduralMaterial*> queue(kMemSubstance);
    // The swap empties the member queue before the first build. The lock is held for the whole
    // batch, so IsBatchDone on another thread waits for it to finish.
    queue.swap(m_RenderQueue);
    for (ProceduralMaterial* material : queue)
        Process(*material);
}

void SubstanceSystem::WaitForBatch(LoadProgress* progress)
{
    Integrate(true);
    // Progress is only ever raised: a target already above the scale keeps its value.
    if (progress && progress->target)
        *progress->target = std::max(*progress->target, progress->scale);
}

void SubstanceSystem::WaitForMaterial(ProceduralMaterial& material)
{
    Mutex::AutoLock lock(m_Lock);
    auto it = std::find(m_RenderQueue.begin(), m_RenderQueue.end(), &material);
    if (it == m_RenderQueue.end())
        return;
    // Taken off the queue first, so that the next Integrate does not build it a second time.
    m_RenderQueue.erase(it);
    Process(material);
}
