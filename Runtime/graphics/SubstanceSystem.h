#pragma once
// The process-wide procedural-material system: materials queued for
// generation, the value changes that go with them and the level-load batch
// counter. The generation itself is the substance kit's (SubstanceKit); a
// player without one (this platform) finishes every queued rebuild at once,
// storing the queued values and generating nothing.
//
// Lock order: the system lock, then the input lock (ProceduralMaterial).
#include <atomic>
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Mutex.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/graphics/ProceduralMaterial.h"

struct LoadProgress;

// What a platform's substance kit does for the system.
class SubstanceKit
{
public:
    virtual ~SubstanceKit() = default;
    // Generates the material's outputs from its current input values.
    virtual bool Generate(ProceduralMaterial& material) = 0;
};

// Processor usage settings.
enum SubstanceProcessorUsage
{
    kSubstanceProcessorUnsupported = 0,
    kSubstanceProcessorOne = 1,
    kSubstanceProcessorHalf = 2,
    kSubstanceProcessorAll = 3
};

class SubstanceSystem
{
public:
    SubstanceSystem();

    // The kit of this platform, or null where there is none.
    void SetKit(SubstanceKit* kit) { m_Kit = kit; }
    bool HasKit() const { return m_Kit != nullptr; }

    // Level loads stamp new materials with the batch they were made in.
    void IncrementLoadBatch() { ++m_LoadBatch; }
    int GetLoadBatch() const { return m_LoadBatch; }

    // Main thread, once per frame (forced while the loader waits): stores
    // queued values, runs queued generations and advances animated inputs.
    void Integrate(bool forced = false);
    void QueueInputChange(ProceduralMaterial& material, std::string_view name, const SubstanceValue& value);
    void QueueRebuild(ProceduralMaterial& material);
    void QueueRebuildAndRelease(ProceduralMaterial& material);
    void RegisterAnimated(ProceduralMaterial& material);
    void RemoveMaterial(ProceduralMaterial& material);
    // Drops every queued generation (queued values stay queued).
    void ClearRenderQueue();
    bool IsProcessing(const ProceduralMaterial& material) const;
    bool IsBatchDone() const;
    // Blocks (runs the work here) until the queued work is done.
    void WaitForBatch(LoadProgress* progress);
    void WaitForMaterial(ProceduralMaterial& material);

    int GetProcessorUsage() const { return m_ProcessorUsage; }
    void SetProcessorUsage(int usage);

private:
    struct PendingChange
    {
        ProceduralMaterial* material;
        EngineString name;
        SubstanceValue value;
    };
    void ApplyChangesOf(ProceduralMaterial& material);
    void Process(ProceduralMaterial& material);

    mutable Mutex m_Lock;
    DynamicArray<ProceduralMaterial*> m_RenderQueue{kMemSubstance};
    DynamicArray<PendingChange> m_Changes{kMemSubstance};
    DynamicArray<ProceduralMaterial*> m_Animated{kMemSubstance};
    SubstanceKit* m_Kit = nullptr;
    std::atomic<int> m_LoadBatch{0};
    std::atomic<int> m_ProcessorUsage{kSubstanceProcessorOne};
};

// The system, or null before CreateSubstanceSystem.
SubstanceSystem* GetSubstanceSystem();
void CreateSubstanceSystem();
void DestroySubstanceSystem();
