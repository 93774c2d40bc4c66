#pragma once
// Bringing a scene or a set of assets into memory in the background: the
// loading thread reads the preload list, the shared assets and the scene
// file; the main thread then hands the scene to level loading.
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/persistence/AsyncOperation.h"
#include "Runtime/objects/PostLoadQueue.h"

enum PreloadLoadMode
{
    kLoadLevel = 0,
    kLoadLevelAdditive = 1,
    kLoadMainData = 2,
    kPreloadAssetBundleAsset = 3,
    kLoadLevelAdditiveSecond = 5,
    kPreloadResources = 6,
};

inline bool IsAdditiveLoadMode(int mode)
{
    return mode == kLoadLevelAdditive || mode == kLoadLevelAdditiveSecond;
}

// What a scene preloads: object 1 of its shared assets file.
class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData, NamedObject, 150)
    DECLARE_OBJECT_SERIALIZE(PreloadData)
public:
    PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    bool IsLeafInDependencyScan() const override { return true; }
    static void RegisterClass();

    DynamicArray<PPtr<Object>> m_Assets;
};

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Assets);
}

class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    PreloadLevelOperation(std::string_view levelPath, std::string_view sharedAssetsPath, int levelIndex, int loadMode,
                          bool mustCompleteNextFrame);
    ~PreloadLevelOperation() override;

    bool GetAllowSceneActivation() override { return m_AllowSceneActivation.load(std::memory_order_acquire); }
    void SetAllowSceneActivation(bool allow) override
    {
        m_AllowSceneActivation.store(allow, std::memory_order_release);
    }
    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    DynamicArray<SInt32>& GetPreloadInstanceIDs() { return m_PreloadInstanceIDs; }
    int GetLoadMode() const { return m_LoadMode; }
    // Local identifiers of the scene file's objects that the read keeps.
    static void SelectSceneObjects(const class ObjectDataFile& file, int loadMode, DynamicArray<SInt32>& out);

private:
    std::atomic<bool> m_AllowSceneActivation{true};
    DynamicArray<SInt32> m_PreloadInstanceIDs;
    int m_LevelIndex;
    EngineString m_LevelPath;
    EngineString m_SharedAssetsPath;
    int m_LoadMode;
    bool m_MustCompleteNextFrame;
    PostLoadQueue m_Queue;
};

// Queued; the caller holds the first reference.
PreloadLevelOperation* CreatePreloadLevelOperation(std::string_view levelPath, std::string_view sharedAssetsPath,
                                                   int levelIndex, int loadMode, bool mustCompleteNextFrame);
// An operation that is done at once and never queued.
PreloadLevelOperation* CreateCompletedPreloadOperation();
// The resources stored under the path (all for an empty path) and their
// dependencies, read in the background; done at once when there are none.
PreloadLevelOperation* LoadResourcesAsync(std::string_view path);

// Start-up: level 0 from "mainData" with "sharedassets0.assets", waited for.
void PreloadStartupLevel();
