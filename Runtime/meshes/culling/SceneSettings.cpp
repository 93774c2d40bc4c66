/*
 * Keeps a level's baked occlusion bytes and the data the occlusion kit makes from them, and
 * resolves the baked object and portal lists to objects in memory. Bytes arrive through SetPVSData
 * or through a read that FinishLoad completes; both paths run LoadOcclusionData and then
 * invalidate the registry, so the node order is rebuilt. Data held here is freed only after the
 * registry has let go of it.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/culling/SceneSettings.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/culling/OcclusionKit.h"
#include "Runtime/meshes/culling/OcclusionPortal.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"

IMPLEMENT_OBJECT_SERIALIZE(SceneSettings)

SceneSettings::SceneSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

SceneSettings::~SceneSettings()
{
    FreeOcclusionData();
}

void SceneSettings::RegisterClass()
{
    RegisterObjectClass<SceneSettings>();
}

void SceneSettings::FreeOcclusionData()
{
    if (!m_OcclusionData)
        return;
    // The registry lets go first, so it never holds freed data.
    SceneNodeRegistry* registry = GetSceneNodeRegistryPtr();
    // The registry may be bound to other data or to none, so it is invalidated here only when it
    // holds this very pointer.
    if (registry && registry->GetOcclusionData() == m_OcclusionData)
        registry->InvalidateOcclusionData();
    if (OcclusionKit* kit = GetOcclusionKit())
        kit->FreeData(m_OcclusionData);
    m_OcclusionData = nullptr;
}

void SceneSettings::LoadOcclusionData()
{
    // Old data goes first, so every early return below leaves the level without data instead of
    // with data from earlier bytes.
    FreeOcclusionData();
    OcclusionKit* kit = GetOcclusionKit();
    if (m_PVSData.size() == 0 || !kit)
        return;
    EngineString error;
    OcclusionData* data = kit->LoadData(m_PVSData.data(), m_PVSData.size(), &error);
    if (!data)
    {
        // The bytes stay as they were and are written back unchanged.
        ErrorString(EngineString("The level's occlusion culling data cannot be used: ") + error +
                    " Cameras cull by their view only.");
        return;
    }
    if (kit->IsDeprecated(*data))
    {
        WarningString("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling "
                      "data.");
        kit->FreeData(data);
        // Unlike refused bytes, deprecated ones are dropped, so a later write does not carry them
        // on.
        m_PVSData.clear_dealloc();
        return;
    }
    m_OcclusionData = data;
}

void SceneSettings::SetPVSData(const UInt8* bytes, size_t count)
{
    m_PVSData.assign(bytes, bytes + count);
    LoadOcclusionData();
    // A registry bound to no data was not invalidated by the free above and still has to learn of
    // the new data.
    if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
        registry->InvalidateOcclusionData();
}

void SceneSettings::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // Transfer sets the flag when reading; without a read the data already loaded stays.
    if (m_PVSDataRead)
    {
        m_PVSDataRead = false;
        LoadOcclusionData();
    }
    if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
        registry->InvalidateOcclusionData();
}

int SceneSettings::GetPVSObjectHandle(int entry) const
{
    if (entry < 0 || (size_t)entry >= m_PVSObjectsArray.size())
        return -1;
    Object* o = FindObjectByInstanceID(m_PVSObjectsArray[(size_t)entry].GetInstanceID());
    // The entry may name an object of another class, so the class is checked before the
    // static_cast.
    if (!o || !o->IsDerivedFrom(Renderer::kClassID))
        return -1;
    return static_cast<Renderer*>(o)->GetSceneHandle();
}

OcclusionPortal* SceneSettings::GetPVSPortal(int entry) const
{
    if (entry < 0 || (size_t)entry >= m_PVSPortalsArray.size())
        return nullptr;
    Object* o = FindObjectByInstanceID(m_PVSPortalsArray[(size_t)entry].GetInstanceID());
    return o && o->IsDerivedFrom(OcclusionPortal::kClassID) ? static_cast<OcclusionPortal*>(o) : nullptr;
}

SceneSettings* GetSceneSettingsPtr()
{
    Object* o = GetManagerByIndexOrNull(kSceneSettings);
    return o && o->IsDerivedFrom(SceneSettings::kClassID) ? static_cast<SceneSettings*>(o) : nullptr;
}
