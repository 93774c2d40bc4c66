#pragma once
// Starting and stopping the embedded runtime, and the MonoManager that loads
// the engine and script assemblies of the player.
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingManager.h"

// Bit set over assembly indices.
struct AssemblyMask
{
    int bitCount = 0;
    std::vector<UInt32> words;

    explicit AssemblyMask(int count = 0) : bitCount(count), words(size_t((count + 31) / 32), 0) {}
    void Set(int i) { words[size_t(i / 32)] |= 1u << (i % 32); }
    bool Test(int i) const { return i >= 0 && i < bitCount && (words[size_t(i / 32)] & (1u << (i % 32))) != 0; }
};

struct AssemblyReloadData
{
    DynamicArray<int> behaviours;
    double startTime = 0.0;
};

enum AssemblyIndex
{
    kEngineAssembly = 0,
    kEditorAssembly = 1, // never loaded by the player
    kScriptAssemblies = 2,
};

class MonoManager : public ScriptingManager
{
    DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager, 116)
    DECLARE_OBJECT_SERIALIZE(MonoManager)
public:
    MonoManager(MemoryLabel label, ObjectCreationMode mode);
    ~MonoManager() override;

    void CleanupBeforeDestroy() override;
    void FinishLoad(int mode) override;
    void RebuildClassIDToScriptingClass() override;
    virtual void RebuildCommonScriptingClasses();

    // 0 success, 1 a script assembly failed, 2 the engine assembly failed.
    int ReloadAssemblies();
    int BeginReloadAssembly(AssemblyReloadData& data);
    int EndReloadAssembly(AssemblyReloadData& data, const AssemblyMask& mask);
    AssemblyMask GetAvailableAssemblyMask() const;
    // True when at least one assembly failed.
    bool LoadAssemblies(const AssemblyMask& mask);

    EngineString GetAssemblyPath(int index) const;
    int GetAssemblyIndex(const char* fileName) const;
    int GetImageIndex(MonoImage* image) const;
    MonoImage* GetScriptImage(int index) const;
    int GetScriptImageCount() const { return int(m_ScriptImages.size()); }
    bool IsLoadedAssemblyImage(MonoImage* image) const { return image && GetImageIndex(image) >= 0; }

    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<std::string>& names) { m_AssemblyNames = names; }

private:
    std::vector<MonoImage*> m_ScriptImages;
    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoVTable*> m_ClassIDToVTable;
};

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TransferScripts(transfer);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

// Starts the runtime with the root domain "Kavra Root Domain". The first
// folder holds the assemblies; the last three arguments are accepted and not
// used. Answers false when the runtime cannot start.
bool InitializeMono(const std::vector<std::string>& searchFolders, const std::string& configFolder, int argc = 1,
                    const char** argv = nullptr, bool enableDebugger = false);
void CleanupMono();
bool IsMonoInitialized();

MonoManager& GetMonoManager();
MonoManager* GetMonoManagerPtr();

// A new managed object (no constructor run) of the managed class registered
// for the engine class ID; null when there is none.
MonoObject* NewObjectForClassID(int classID);
inline MonoObject* NewWrapperForClassID(int classID)
{
    return NewObjectForClassID(classID);
}
inline MonoObject* NewManagedObjectForClassID(int classID)
{
    return NewObjectForClassID(classID);
}

bool IsPlatformAssembly(const char* path);

// Registers the classes of this area (TextAsset, MonoScript, MonoManager)
// with the class registry's callbacks.
void RegisterScriptingClasses();

// How script components drop their managed state when assemblies reload.
struct MonoManagerHooks
{
    void (*releaseScriptInstance)(Object* behaviour) = nullptr;
};
void SetMonoManagerHooks(const MonoManagerHooks& hooks);
const MonoManagerHooks& GetMonoManagerHooks();
