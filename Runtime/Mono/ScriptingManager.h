#pragma once
// The scripting manager (manager slot 5): maps engine class IDs to managed
// classes and back, finds managed classes by name, holds the common class
// table, the script class cache and the registry of per-class script caches.
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/foundation/Mutex.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/ObjectRef.h"

class MonoScript;
struct MonoScriptCache;

// Indices of the scripting name table.
enum ScriptingNameIndex
{
    kScriptingNameCoreLibrary = 0,     // "mscorlib.dll"
    kScriptingNameEngineAssembly = 1,  // "KavraEngine.dll"
    kScriptingNameEngineNamespace = 2, // "KavraEngine"
    kScriptingNameAudioNamespace = 3,  // "KavraEngine.Audio"
    kScriptingNameEditorNamespace = 4, // "KavraEditor"
};
const char* GetScriptingName(int index);

class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemoryLabel label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    virtual void RebuildClassIDToScriptingClass();
    virtual bool IsScriptingManagerQuery() const { return false; }

    MonoClass* GetClassForClassID(int classID) const;
    // The class ID paired with exactly this class, or -1.
    int GetClassIDForClass(MonoClass* klass) const;
    size_t GetClassIDTableSize() const { return m_ClassIDToClass.size(); }

    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }
    void ClearCommonClasses();
    // Looks every common class and method up (missing required ones log).
    void FillCommonScriptingClasses();

    // Script class cache (MonoScript assets by class).
    MonoScript* FindScriptByClassName(const char* className);
    MonoScript* FindScript(const char* className, const char* nameSpace, const char* assemblyName);
    MonoScript* FindScriptForClass(MonoClass* klass);
    void RegisterScript(MonoScript* script);
    std::vector<int> GetScriptInstanceIDs() const;

    // Per-class script caches, keyed by the class's full key text. The
    // registry holds one reference of each cache it lists.
    MonoScriptCache* FindScriptCache(const char* classKey);
    // Finds a listed cache and takes one reference under the registry lock.
    MonoScriptCache* AcquireScriptCache(const char* classKey);
    void RegisterScriptCache(MonoScriptCache* cache);
    void UnregisterScriptCache(MonoScriptCache* cache);
    size_t GetScriptCacheCount() const;

    // Serialized as "m_Scripts", a "set" of PPtr<MonoScript>.
    struct ScriptSet
    {
        static const char* GetTypeString() { return "set"; }
        std::vector<PPtr<MonoScript>> items;
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.TransferSTLStyleArray(items);
        }
    };
    template<class TransferFunction>
    void TransferScripts(TransferFunction& transfer);

protected:
    void ClearClassIDTables();
    std::vector<MonoClass*> m_ClassIDToClass;

private:
    MonoScript* SearchScripts(bool (*match)(MonoScript* script, const void* data), const void* data);

    std::set<PPtr<MonoScript>> m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    std::map<EngineString, MonoScriptCache*> m_ScriptCaches;
    std::vector<std::pair<MonoClass*, int>> m_ClassPairs;
    // The loading thread binds script classes too.
    mutable Mutex m_Lock;
};

template<class TransferFunction>
void ScriptingManager::TransferScripts(TransferFunction& transfer)
{
    ScriptSet scripts;
    if (!transfer.IsReading())
        scripts.items.assign(m_Scripts.begin(), m_Scripts.end());
    transfer.Transfer(scripts, "m_Scripts");
    if (transfer.IsReading() || transfer.IsRemapPPtrTransfer())
    {
        Mutex::AutoLock lock(m_Lock);
        m_Scripts.clear();
        m_Scripts.insert(scripts.items.begin(), scripts.items.end());
    }
}

// The manager in slot 5 (logs when missing); the second form answers null.
ScriptingManager& GetScriptingManager();
ScriptingManager* GetScriptingManagerPtr();

// The managed class of an engine class ID through the manager; null when
// there is no manager or no class (element class of arrays of engine objects).
MonoClass* GetScriptingClassForClassID(int classID);

// The engine class ID a managed class stands for, walking up its bases; -1.
int GetClassIDForScriptingClass(MonoClass* klass);

// Class lookup by assembly file name, namespace and name (nested classes as
// "Outer/Inner"). The required form logs when the class is missing.
MonoClass* GetScriptingClass(const char* assemblyName, const char* nameSpace, const char* className);
MonoClass* GetScriptingClassRequired(const char* assemblyName, const char* nameSpace, const char* className);
MonoClass* GetEngineClass(const char* className, bool optional = false);
MonoClass* GetEngineClassInNamespace(const char* className, const char* nameSpace, bool optional = false);
MonoClass* FindClassInAllImages(const char* nameSpace, const char* className);
MonoMethod* FindStaticMethodByClassName(const char* className, const char* methodName);

// Appends (method, instance flag) of every allowed method of the class in
// declaration order, then of its bases unless kSearchDontUseBaseClasses.
void CollectMethods(MonoClass* klass, std::vector<ScriptingMethod>& out, int flags);
ScriptingMethod FindMethodByNames(const char* assemblyName, const char* nameSpace, const char* className,
                                  const char* methodName, int flags);
ScriptingMethod LookupRequiredMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                     const char* methodName);
MonoObject* NewManagedObjectOfClass(MonoClass* klass);
