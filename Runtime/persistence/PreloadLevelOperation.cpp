/*
 * Loads a level or a set of resources in two stages. Perform reads objects through the persistent
 * manager and leaves a level's scene objects in m_Queue; IntegrateMainThread then hands that queue
 * to the loader chosen by the load mode and completes the operation. With no level path, Perform
 * completes it itself. The free functions build operations and queue them, or return one already
 * completed when there is nothing to load.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/persistence/PreloadLevelOperation.h"

#include <algorithm>

#include "Runtime/persistence/LevelLoading.h"
#include "Runtime/persistence/ObjectDataFile.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/ResourceManager.h"

IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

void PreloadData::RegisterClass()
{
    RegisterClassCallbacks(
        kClassID, [] { RegisterObjectClass<PreloadData>(); }, nullptr, nullptr, nullptr);
}

PreloadLevelOperation::PreloadLevelOperation(std::string_view levelPath, std::string_view sharedAssetsPath,
                                             int levelIndex, int loadMode, bool mustCompleteNextFrame)
    : m_PreloadInstanceIDs(kMemDynamicArray), m_LevelIndex(levelIndex), m_LevelPath(levelPath),
      m_SharedAssetsPath(sharedAssetsPath), m_LoadMode(loadMode), m_MustCompleteNextFrame(mustCompleteNextFrame),
      m_Queue(kMemSerialization)
{
}

PreloadLevelOperation::~PreloadLevelOperation()
{
    // Covers an operation destroyed after Perform but before IntegrateMainThread, when the queue
    // can still hold entries.
    m_Queue.ClearAll();
}

// Decides from the class IDs stored in the file, so no object has to be read first. Global
// managers are left out in every mode.
void PreloadLevelOperation::SelectSceneObjects(const ObjectDataFile& file, int loadMode, DynamicArray<SInt32>& out)
{
    DynamicArray<SInt32> all;
    file.CollectObjectIDs(all);
    out.clear();
    for (SInt32 localID : all)
    {
        const int classID = file.GetClassID(localID);
        if (ClassDerivesFrom(classID, kClassGlobalGameManager))
            continue;
        // An additive load drops level managers except the lightmap settings; other modes keep
        // them all.
        if (ClassDerivesFrom(classID, kClassLevelGameManager) && IsAdditiveLoadMode(loadMode) &&
            classID != kClassLightmapSettings)
            continue;
        out.push_back(localID);
    }
}

void PreloadLevelOperation::Perform()
{
    PersistentManager& manager = GetPersistentManager();
    const PreloadManagerHooks& hooks = GetPreloadManagerHooks();
    if (hooks.proceduralLoadStarted)
        hooks.proceduralLoadStarted();

    if (!m_SharedAssetsPath.empty())
    {
        // Local identifier 1 is where the preload list is looked for. An object already in memory
        // is used as it is, and ID 0 is never read; the class check below guards the cast.
        const SInt32 id = manager.GetInstanceIDFromPathAndFileID(m_SharedAssetsPath, 1);
        Object* object = FindObjectByInstanceID(id);
        if (object == nullptr && id != 0)
            object = manager.ReadObjectThreaded(id);
        if (object != nullptr && object->IsDerivedFrom(PreloadData::kClassID))
        {
            const PreloadData& data = static_cast<const PreloadData&>(*object);
            for (const PPtr<Object>& asset : data.m_Assets)
                m_PreloadInstanceIDs.push_back(asset.GetInstanceID());
        }
    }

    DynamicArray<SInt32> sceneObjects;
    if (!m_LevelPath.empty())
    {
        // GetSerializedFile requires the caller to hold the lock, and the file pointer is used
        // only while it is held. If there is no file, sceneObjects stays empty and the scene read
        // below is skipped.
        PersistentManagerAutoLock lock(manager);
        if (ObjectDataFile* file = manager.GetSerializedFile(m_LevelPath))
            SelectSceneObjects(*file, m_LoadMode, sceneObjects);
    }

    LoadProgress progress;
    progress.target = GetProgressTarget();
    progress.scale = 0.9f;
    // With 30 preload IDs and 70 scene objects the total is 100.
    progress.total = static_cast<float>(m_PreloadInstanceIDs.size() + sceneObjects.size());
    manager.ReadObjectsThreaded(m_PreloadInstanceIDs.data(), static_cast<int>(m_PreloadInstanceIDs.size()), &progress);

    if (m_LevelPath.empty())
    {
        // Without a level nothing goes into m_Queue, so the operation can complete here once the
        // wait is over.
        manager.AllowIntegrationAndWait();
        if (hooks.proceduralFinishLoad)
            hooks.proceduralFinishLoad(&progress);
        Complete();
        return;
    }

    if (!m_SharedAssetsPath.empty())
    {
        DynamicArray<SInt32> localIDs, instanceIDs;
        manager.ReadWholeFileThreaded(m_SharedAssetsPath, localIDs, instanceIDs, -1, false, &progress);
    }
    // The wait comes before the lock below is taken, so it does not hold the manager while other
    // objects are integrated.
    manager.AllowIntegrationAndWait();
    {
        PersistentManagerAutoLock lock(manager);
        DynamicArray<SInt32> instanceIDs;
        // Only the selected identifiers are read, with a reserved ID range, unlike the shared
        // assets above. The lock is kept until the results have moved to m_Queue.
        if (!sceneObjects.empty())
            manager.ReadWholeFileThreaded(m_LevelPath, sceneObjects, instanceIDs, static_cast<int>(sceneObjects.size()),
                                          true, &progress);
        manager.MovePendingObjectsToQueue(m_Queue);
    }
    if (hooks.proceduralFinishLoad)
        hooks.proceduralFinishLoad(&progress);
    SetProgress(0.9f);
}

void PreloadLevelOperation::IntegrateMainThread()
{
    if (const PreloadManagerHooks& hooks = GetPreloadManagerHooks(); hooks.textureUploadStep)
        hooks.textureUploadStep();
    // A mode not listed, such as kPreloadResources, loads no level but still reaches the cleanup
    // and Complete below.
    switch (m_LoadMode)
    {
    case kLoadLevel: LoadLevel(m_LevelIndex, m_LevelPath, m_Queue); break;
    case kLoadLevelAdditive:
    case kLoadLevelAdditiveSecond: LoadLevelAdditive(m_LevelPath, m_Queue); break;
    case kLoadMainData: LoadMainDataLevel(m_Queue); break;
    default: break;
    }
    m_PreloadInstanceIDs.clear_dealloc();
    m_Queue.ClearAll();
    Complete();
}

PreloadLevelOperation* CreatePreloadLevelOperation(std::string_view levelPath, std::string_view sharedAssetsPath,
                                                   int levelIndex, int loadMode, bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation =
        new PreloadLevelOperation(levelPath, sharedAssetsPath, levelIndex, loadMode, mustCompleteNextFrame);
    // The caller keeps the returned pointer and gives it up with Release, as PreloadStartupLevel
    // does.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

PreloadLevelOperation* CreateCompletedPreloadOperation()
{
    PreloadLevelOperation* operation =
        new PreloadLevelOperation(EngineString(), EngineString(), -1, kPreloadResources, false);
    operation->Complete();
    return operation;
}

PreloadLevelOperation* LoadResourcesAsync(std::string_view path)
{
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return CreateCompletedPreloadOperation();
    auto range = path.empty() ? resources->GetAll() : resources->GetPathRange(path);
    if (range.first == range.second)
        return CreateCompletedPreloadOperation();
    // The set merges dependencies shared by several resources, so each ID is listed once, in
    // ascending order.
    std::set<SInt32> ids;
    for (auto it = range.first; it != range.second; ++it)
        resources->CollectDependencies(it->second.GetInstanceID(), ids);
    PreloadLevelOperation* operation =
        new PreloadLevelOperation(EngineString(), EngineString(), -1, kPreloadResources, false);
    for (SInt32 id : ids)
        operation->GetPreloadInstanceIDs().push_back(id);
    // Queued last, because the ID list must be filled before Perform can read it.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void PreloadStartupLevel()
{
    PreloadLevelOperation* operation =
        CreatePreloadLevelOperation("mainData", "sharedassets0.assets", 0, kLoadMainData, true);
    // Blocks until loading is done; only then is the operation released.
    GetPreloadManager().WaitForAllLoading();
    operation->Release();
}
