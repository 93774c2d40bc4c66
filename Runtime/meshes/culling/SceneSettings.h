#pragma once
// The level manager that carries a level's baked occlusion culling data: the
// data's bytes (loaded through the occlusion kit when one is installed), the
// renderers of its static objects and the portals of its gates. The scene
// node registry orders its nodes after the data; cameras query it.
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/objects/Transfer.h"

class Renderer;
class OcclusionPortal;
struct OcclusionData;

class SceneSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(SceneSettings, LevelGameManager, 29)
    DECLARE_OBJECT_SERIALIZE(SceneSettings)
public:
    SceneSettings(MemoryLabel label, ObjectCreationMode mode);
    ~SceneSettings() override;
    static void RegisterClass();
    void FinishLoad(int mode) override;

    // Null when the level has none, when no kit is installed, or when the
    // bytes were refused.
    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    const DynamicArray<UInt8>& GetPVSData() const { return m_PVSData; }
    // Replaces the bytes and loads them (as reading a level does).
    void SetPVSData(const UInt8* bytes, size_t count);
    const std::vector<PPtr<Renderer>>& GetPVSObjects() const { return m_PVSObjectsArray; }
    std::vector<PPtr<Renderer>>& GetPVSObjects() { return m_PVSObjectsArray; }
    const std::vector<PPtr<OcclusionPortal>>& GetPVSPortals() const { return m_PVSPortalsArray; }
    std::vector<PPtr<OcclusionPortal>>& GetPVSPortals() { return m_PVSPortalsArray; }
    // The scene handle of entry's renderer when it is in memory (never
    // loads), else -1; the portal of a portal entry, or null.
    int GetPVSObjectHandle(int entry) const;
    OcclusionPortal* GetPVSPortal(int entry) const;

private:
    void LoadOcclusionData();
    void FreeOcclusionData();

    OcclusionData* m_OcclusionData = nullptr;
    DynamicArray<UInt8> m_PVSData = DynamicArray<UInt8>(kMemRenderer);
    std::vector<PPtr<Renderer>> m_PVSObjectsArray;
    std::vector<PPtr<OcclusionPortal>> m_PVSPortalsArray;
    bool m_PVSDataRead = false;
};

template<class TransferFunction>
void SceneSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_PVSData);
    transfer.Align();
    TRANSFER(m_PVSObjectsArray);
    TRANSFER(m_PVSPortalsArray);
    // The data is loaded on the main thread, when loading finishes: reads may
    // run on the loading thread, and loading touches the node registry.
    if (transfer.IsReading())
        m_PVSDataRead = true;
}

// Null when the level has no scene settings.
SceneSettings* GetSceneSettingsPtr();
