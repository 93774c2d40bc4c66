/*
 * Starts and stops the embedded Mono runtime, loads the managed assemblies into it and maps native
 * class IDs to managed classes. InitializeMono has to succeed before FinishLoad does any work. A
 * reload then runs in two passes: the first drops old managed state and loads the engine assembly
 * alone, the second adds the script assemblies and rebuilds the class tables. NewObjectForClassID
 * allocates wrappers through a file-level pointer that borrows the manager's vtable vector, so
 * that pointer is reset wherever the vector is emptied or the manager goes away.
 */
#include "Runtime/Mono/MonoManager.h"

#include <cstdlib>
#include <cstring>

#include <mono/metadata/profiler.h>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedRecordRelease.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/objects/TextAsset.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/persistence/AssetBundleCreation.h"
#include "Runtime/persistence/ObjectAreaSerialization.h"
#include "Runtime/persistence/PreloadManager.h"

#ifndef KAVRA_MONO_LIB_DIR
#define KAVRA_MONO_LIB_DIR "/usr/lib"
#endif
#ifndef KAVRA_MONO_CONFIG_DIR
#define KAVRA_MONO_CONFIG_DIR "/etc"
#endif

// Exported by the runtime (security.h is not installed).
extern "C" void mono_security_set_core_clr_platform_callback(mono_bool (*callback)(const char* imageName));
// Exported by the runtime; declared in headers that are not installed.
extern "C" void mono_set_defaults(int verboseLevel, uint32_t optimizations);
extern "C" uint32_t mono_parse_default_optimizations(const char* text);

void InitScriptFieldTransfer();
void RegisterScriptComponentClass();
void LinkScriptingTransferFunctions();

namespace
{
// Created by InitializeMono and freed by CleanupMono; while it is null, IsPlatformAssembly answers
// false for every path.
std::vector<EngineString>* s_SearchPaths = nullptr;
// Not owned: this is the data of the manager's m_ClassIDToVTable, and it is valid only until that
// vector is resized or destroyed.
MonoVTable** s_WrapperVTables = nullptr;
size_t s_WrapperVTableCount = 0;
MonoManagerHooks s_Hooks;
bool s_MonoInitialized = false;

// Managed threads never hold shut-down: the runtime's clean-up would wait
// forever for a foreground thread that does not end by itself.
mono_bool DontWaitForThread(MonoThread*)
{
    return false;
}

void OnManagedThreadStarted(MonoProfiler*, uintptr_t)
{
    // The callback acts on the current thread, so it relies on being raised on the thread that has
    // just started.
    if (MonoThread* thread = mono_thread_current())
        mono_thread_set_manage_callback(thread, DontWaitForThread);
}

void EndThreadAfterUnhandledException(MonoObject*, void*)
{
    // mono_thread_exit does not return, so the exit code has to be set first.
    mono_environment_exitcode_set(0);
    mono_thread_exit();
}

uint32_t NewPinnedHandle(void* wrapper)
{
    // A pinned handle keeps the wrapper alive and stops the collector from moving it, so a raw
    // pointer to it stays valid until the handle is freed.
    return mono_gchandle_new(static_cast<MonoObject*>(wrapper), true);
}

void FreeHandle(uint32_t handle)
{
    // Zero stands for "no handle" and is ignored.
    if (handle)
        mono_gchandle_free(handle);
}

void ClearNativePointer(void* wrapper)
{
    // The managed object can outlive its native partner; the null pointer keeps it from reaching
    // freed native memory.
    SetCachedPtrOfManaged(static_cast<MonoObject*>(wrapper), nullptr);
}

mono_bool PlatformAssemblyCallback(const char* imageName)
{
    return IsPlatformAssembly(imageName);
}

// Bundles check the layout hash of the script classes they were built with.
bool FindScriptHash(std::string_view className, std::string_view nameSpace, std::string_view assemblyName, UInt32& hash)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    // Copies are needed because a string_view need not end in a null character, while FindScript
    // takes C strings.
    const EngineString name(className), space(nameSpace), assembly(assemblyName);
    MonoScript* script = manager ? manager->FindScript(name.c_str(), space.c_str(), assembly.c_str()) : nullptr;
    if (script == nullptr)
        return false;
    hash = script->GetPropertiesHash();
    return true;
}

void InstallAssetBundleScriptHooks()
{
    // The current hooks are fetched first and only one entry is replaced, so entries installed
    // elsewhere survive.
    AssetBundleCompatibilityHooks hooks = GetAssetBundleCompatibilityHooks();
    hooks.findScriptHash = &FindScriptHash;
    SetAssetBundleCompatibilityHooks(hooks);
}
} // namespace

// --- Runtime start and stop ----------------------------------------------------------

bool InitializeMono(const std::vector<std::string>& searchFolders, const std::string& configFolder, int, const char**,
                    bool)
{
    // A repeated call succeeds without looking at its arguments; the first set of folders stays in
    // force.
    if (s_MonoInitialized)
        return true;
    if (searchFolders.empty())
        return false;

    // Built by placement new in labelled memory, so CleanupMono has to pair it with an explicit
    // destructor call and FreeWithLabel; a plain delete would not match.
    s_SearchPaths =
        new (MallocWithLabel(sizeof(std::vector<EngineString>), alignof(std::vector<EngineString>), kMemMono))
            std::vector<EngineString>();
    for (size_t i = 0; i < searchFolders.size(); ++i)
        ConsolePrintf("Mono path[%d] = '%s'\n", int(i), searchFolders[i].c_str());
    ConsolePrintf("Mono config path = '%s'\n", configFolder.c_str());

    // Engine threads (the loading thread) stay attached to the runtime while
    // they wait in native code. Suspended cooperatively, as the runtime does
    // by default, they would never reach a safe point and every collection
    // would wait for them forever; suspending by signal always succeeds.
    // An explicit choice in the environment is kept.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
    // The class libraries live where the system's runtime installed them.
    mono_set_dirs(KAVRA_MONO_LIB_DIR, KAVRA_MONO_CONFIG_DIR);
    // Mono takes one colon-separated string, so "/a" and "/b" become "/a:/b". The separate entries
    // are kept as well, for the folder comparison in IsPlatformAssembly.
    EngineString joined;
    for (size_t i = 0; i < searchFolders.size(); ++i)
    {
        if (i != 0)
            joined += ":";
        joined += searchFolders[i];
        s_SearchPaths->push_back(EngineString(searchFolders[i]));
    }
    mono_set_assemblies_path(joined.c_str());

    mono_config_parse(nullptr);
    mono_set_defaults(0, mono_parse_default_optimizations(nullptr));
    // Line numbers for stack traces of assemblies that ship a symbol file.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);

    // Creating the root domain loads the core library, so the directories, the assemblies path and
    // the debug support have to be set up by this point.
    MonoDomain* domain = mono_jit_init_version("Kavra Root Domain", "v4.0.30319");
    if (domain == nullptr)
        return false;
    mono_thread_set_main(mono_thread_current());
    // An exception escaping a managed thread is reported by the managed
    // catcher (AppDomain.UnhandledException) and then ends only that thread.
    mono_install_unhandled_exception_hook(EndThreadAfterUnhandledException, nullptr);

    MonoProfilerHandle profiler = mono_profiler_create(nullptr);
    mono_profiler_set_thread_started_callback(profiler, OnManagedThreadStarted);

    ScriptingObjectHooks hooks;
    hooks.newHandle = NewPinnedHandle;
    hooks.freeHandle = FreeHandle;
    hooks.clearNativePointer = ClearNativePointer;
    SetScriptingObjectHooks(hooks);

    InstallAssetBundleScriptHooks();
    InitScriptFieldTransfer();
    // Set last, so a start that failed on the way leaves IsMonoInitialized false and FinishLoad
    // skips the assemblies.
    s_MonoInitialized = true;
    return true;
}

bool IsMonoInitialized()
{
    return s_MonoInitialized;
}

void CleanupMono()
{
    if (!s_MonoInitialized)
        return;
    SetLogPreprocessor(nullptr);
    mono_runtime_set_shutting_down();
    mono_jit_cleanup(mono_get_root_domain());
    // These two run after the runtime's clean-up, so records queued for release while it was
    // closing are still processed.
    ReleaseScriptHeldCoroutines();
    ProcessQueuedManagedRecordReleases();
    s_MonoInitialized = false;
    // The vtables belonged to the domain that is now gone; with the pointer cleared,
    // NewObjectForClassID returns null.
    s_WrapperVTables = nullptr;
    s_WrapperVTableCount = 0;
    if (s_SearchPaths)
    {
        s_SearchPaths->~vector();
        FreeWithLabel(s_SearchPaths, kMemMono);
        s_SearchPaths = nullptr;
    }
}

// A path counts as a platform assembly when its folder equals one of the search folders exactly. A
// subfolder of a search folder does not match unless it is listed itself, and a null path is
// treated as an empty one.
bool IsPlatformAssembly(const char* path)
{
    EngineString converted(path ? path : "");
    // Turns "a\b.dll" into "a/b.dll" before the folder is cut off and compared.
    for (char& c : converted)
    {
        if (c == '\\')
            c = '/';
    }
    EngineString folder = GetPathDirectory(converted);
    bool platform = false;
    if (s_SearchPaths)
    {
        for (const EngineString& entry : *s_SearchPaths)
        {
            if (entry == folder)
            {
                platform = true;
                break;
            }
        }
    }
    if (platform)
        ConsolePrintf("Platform assembly: %s (this message is harmless)\n", path ? path : "");
    else
        ConsolePrintf("Non platform assembly: %s (this message is harmless)\n", path ? path : "");
    return platform;
}

void SetMonoManagerHooks(const MonoManagerHooks& hooks)
{
    s_Hooks = hooks;
}

const MonoManagerHooks& GetMonoManagerHooks()
{
    return s_Hooks;
}

// Allocates the wrapper without running a constructor. The result is null when the tables are not
// built, the ID is out of range or the ID has no managed class, so callers have to check it.
MonoObject* NewObjectForClassID(int classID)
{
    if (s_WrapperVTables == nullptr || classID < 0 || size_t(classID) >= s_WrapperVTableCount)
        return nullptr;
    MonoVTable* vtable = s_WrapperVTables[classID];
    return vtable ? mono_object_new_specific(vtable) : nullptr;
}

MonoManager* GetMonoManagerPtr()
{
    Object* manager = GetManagerByIndexOrNull(kMonoManager);
    // Gives null when no manager is set or it is of another type. GetMonoManager below makes no
    // such check and requires the manager to exist.
    return manager ? dynamic_cast<MonoManager*>(manager) : nullptr;
}

MonoManager& GetMonoManager()
{
    return *static_cast<MonoManager*>(GetManagerByIndex(kMonoManager));
}

void RegisterScriptingClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    LinkScriptingTransferFunctions();
    LinkObjectAreaSerialization(); // TextAsset's transfer
    // The registration itself sits in the callback, so it takes place when the class registry runs
    // it and not here.
    RegisterClassCallbacks(
        TextAsset::kClassID, [] { RegisterObjectClass<TextAsset>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        MonoScript::kClassID, [] { RegisterObjectClass<MonoScript>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        MonoManager::kClassID,
        [] {
            // The base class may have been registered along with other managers; the lookup avoids
            // registering it twice.
            if (FindClassRecord(kClassGlobalGameManager) == nullptr)
                GlobalGameManager::RegisterClass();
            RegisterObjectClass<MonoManager>();
        },
        nullptr, nullptr, nullptr);
    RegisterScriptComponentClass();
}

// --- MonoManager ---------------------------------------------------------------------

MonoManager::MonoManager(MemoryLabel label, ObjectCreationMode mode) : ScriptingManager(label, mode)
{
}

MonoManager::~MonoManager()
{
    // Clears the shared table only if it is still this manager's, so the table of another manager
    // stays usable. The empty check matters because an empty vector's data may be null and would
    // then equal an unset pointer.
    if (!m_ClassIDToVTable.empty() && s_WrapperVTables == m_ClassIDToVTable.data())
    {
        s_WrapperVTables = nullptr;
        s_WrapperVTableCount = 0;
    }
}

void MonoManager::CleanupBeforeDestroy()
{
    // Wrapper allocation stops here, before the base class clean-up, although the vector itself
    // lives on until the destructor.
    s_WrapperVTables = nullptr;
    s_WrapperVTableCount = 0;
    SetLogPreprocessor(nullptr);
    ScriptingManager::CleanupBeforeDestroy();
}

void MonoManager::FinishLoad(int)
{
    // Read without a running runtime (tools, tests of the data): nothing to
    // load the assemblies into.
    if (!IsMonoInitialized())
        return;
    // The result is dropped: a failed load shows up in the log and as null images, not as a failed
    // object load.
    ReloadAssemblies();
}

// The path is relative to the data folder, such as "Managed/Foo.dll" for the name "Foo.dll"; an
// index out of range gives an empty string.
EngineString MonoManager::GetAssemblyPath(int index) const
{
    if (index < 0 || size_t(index) >= m_AssemblyNames.size())
        return EngineString();
    return JoinPath("Managed", m_AssemblyNames[size_t(index)]);
}

int MonoManager::GetAssemblyIndex(const char* fileName) const
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i] == fileName)
            return int(i);
    }
    return -1;
}

// Slots without a loaded image hold null, so a null argument matches the first of those.
int MonoManager::GetImageIndex(MonoImage* image) const
{
    for (size_t i = 0; i < m_ScriptImages.size(); ++i)
    {
        if (m_ScriptImages[i] == image)
            return int(i);
    }
    return -1;
}

// Null means either an index out of range or a slot whose assembly is not loaded.
MonoImage* MonoManager::GetScriptImage(int index) const
{
    if (index < 0 || size_t(index) >= m_ScriptImages.size())
        return nullptr;
    return m_ScriptImages[size_t(index)];
}

// Returns 0 when each assembly asked for was loaded, 1 when the second pass had a failure and 2
// when the engine assembly failed, in which case the second pass is not run.
int MonoManager::ReloadAssemblies()
{
    AssemblyReloadData data;
    int result = BeginReloadAssembly(data);
    if (result == 2)
        return 2;
    return EndReloadAssembly(data, GetAvailableAssemblyMask());
}

int MonoManager::BeginReloadAssembly(AssemblyReloadData& data)
{
    ConsolePrintf("Begin MonoManager ReloadAssembly\n");
    // Background loading must not run while assemblies change.
    StopPreloading();
    data.startTime = GetTimeSinceStartup();

    // A filled slot means assemblies were loaded before. This is reported once and the reload
    // still goes on.
    for (MonoImage* image : m_ScriptImages)
    {
        if (image != nullptr)
        {
            LogReport("Reload Assembly may not be called multiple times in the player", 0, "", 0, kLogModeError, 0, 0);
            break;
        }
    }

    data.behaviours.clear();
    FindObjectIDsOfClass(kClassMonoBehaviour, &data.behaviours);
    // Works from instance IDs, not pointers, so a behaviour that no longer exists when its turn
    // comes is skipped.
    for (int id : data.behaviours)
    {
        Object* behaviour = DereferenceInstanceID(id);
        if (behaviour && s_Hooks.releaseScriptInstance)
            s_Hooks.releaseScriptInstance(behaviour);
    }
    // Catches the wrappers of all other objects, and those of behaviours when no release hook is
    // set.
    DynamicArray<Object*> objects;
    FindObjectsOfClass(kClassObject, &objects);
    for (Object* object : objects)
    {
        if (object->GetCachedScriptingObject() != nullptr)
            object->SetCachedScriptingObject(nullptr);
    }

    ClearCommonClasses();
    // The slots have to be emptied because LoadAssemblies keeps an engine image it finds already
    // in place.
    for (MonoImage*& image : m_ScriptImages)
        image = nullptr;

    mono_security_set_core_clr_platform_callback(PlatformAssemblyCallback);

    // Two slots wide with only the engine bit set, so this pass looks at slots 0 and 1, loads one
    // of them and leaves the script assemblies to EndReloadAssembly.
    AssemblyMask engineOnly(2);
    engineOnly.Set(kEngineAssembly);
    bool failed = LoadAssemblies(engineOnly);
    // Collecting the highest generation is a full collection, which can free the managed objects
    // unbound above.
    mono_gc_collect(mono_gc_max_generation());

    // Everything that refers to the engine image is reset together, so later lookups find null and
    // not a half-built state. The size checks cover an assembly list with fewer than two entries.
    if (failed)
    {
        if (m_ScriptImages.size() > 0)
            m_ScriptImages[0] = nullptr;
        if (m_ScriptImages.size() > 1)
            m_ScriptImages[1] = nullptr;
        SetEngineAssemblyImage(nullptr);
        SetEngineObjectClass(nullptr);
        ClearClassIDTables();
        m_ClassIDToVTable.clear();
        s_WrapperVTables = nullptr;
        s_WrapperVTableCount = 0;
        ClearCommonClasses();
        return 2;
    }
    return 0;
}

// The engine bit is set without looking for the file, so an absent engine assembly surfaces as a
// load error. A script assembly whose file does not exist is left out of the mask and raises no
// error.
AssemblyMask MonoManager::GetAvailableAssemblyMask() const
{
    AssemblyMask mask(int(m_AssemblyNames.size()));
    if (!m_AssemblyNames.empty())
        mask.Set(kEngineAssembly);
    for (int i = kScriptAssemblies; i < int(m_AssemblyNames.size()); ++i)
    {
        if (FileExists(JoinPath(GetDataFolder(), GetAssemblyPath(i))))
            mask.Set(i);
    }
    return mask;
}

// Returns true on failure, not on success. A failed assembly leaves its slot null and the loop
// continues, so the others are still loaded.
bool MonoManager::LoadAssemblies(const AssemblyMask& mask)
{
    bool failed = false;
    bool triedEngine = false;
    // The shorter of mask and name list decides: a 2-bit mask with ten names visits slots 0 and 1.
    // With no names nothing is tried, which counts as success.
    for (int i = 0; i < mask.bitCount && i < int(m_AssemblyNames.size()); ++i)
    {
        if (!mask.Test(i))
        {
            if (size_t(i) < m_ScriptImages.size())
                m_ScriptImages[size_t(i)] = nullptr;
            continue;
        }
        // Slot numbers have to match the indices of m_AssemblyNames, so gaps are filled with null:
        // if slot 1 is the first one loaded, the vector grows to two entries and slot 0 stays
        // null.
        if (m_ScriptImages.size() < size_t(i) + 1)
            m_ScriptImages.resize(size_t(i) + 1, nullptr);
        // Keeps the engine image from the first pass when the second one asks for it again; script
        // assemblies are loaded anew.
        if (i < kScriptAssemblies && m_ScriptImages[size_t(i)] != nullptr)
            continue;

        // "Managed/<name>" in the data folder.
        const EngineString relative = GetAssemblyPath(i);
        EngineString absolute = JoinPath(GetDataFolder(), relative);
        m_ScriptImages[size_t(i)] = nullptr;
        if (i < kScriptAssemblies)
            triedEngine = true;

        MonoAssembly* assembly = nullptr;
        EngineString bytes;
        if (ReadWholeFile(bytes, absolute))
        {
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            // The first true makes Mono copy the data, which is needed because the buffer dies at
            // the end of this iteration. The path serves only as the image's name.
            MonoImage* image = mono_image_open_from_data_with_name(bytes.data(), uint32_t(bytes.size()), true, &status,
                                                                   false, absolute.c_str());
            if (status != MONO_IMAGE_OK || image == nullptr)
            {
                ConsolePrintf("Failed loading assembly %s\n", relative.c_str());
            }
            else
            {
                EngineString symbols;
                // Looks for "Foo.dll.mdb" beside "Foo.dll". Without it the assembly still loads,
                // and only the line numbers are lost.
                if (ReadWholeFile(symbols, absolute + ".mdb") && !symbols.empty())
                    mono_debug_open_image_from_memory(image, reinterpret_cast<const mono_byte*>(symbols.data()),
                                                      int(symbols.size()));
                ConsolePrintf("Loading %s into Kavra Child Domain\n", absolute.c_str());
                assembly = mono_assembly_load_from_full(image, absolute.c_str(), &status, false);
                // Drops the reference taken by opening the image; a loaded assembly holds its own,
                // so the image stays valid through it.
                mono_image_close(image);
                if (status != MONO_IMAGE_OK || assembly == nullptr)
                {
                    ConsolePrintf("Failed loading assembly '%s'\n", relative.c_str());
                    assembly = nullptr;
                }
            }
        }

        MonoImage* loaded = assembly ? mono_assembly_get_image(assembly) : nullptr;
        m_ScriptImages[size_t(i)] = loaded;
        // An unreadable file, a bad image and a refused assembly all end here, so each failed slot
        // gets exactly one error report.
        if (loaded == nullptr)
        {
            EngineString text("Loading script assembly \"");
            text += relative;
            text += "\" failed!";
            LogReport(text, 0, "", 0, kLogModeAssetError, 0, GetInstanceID());
            failed = true;
        }
        else if (i == kEngineAssembly)
        {
            SetEngineAssemblyImage(loaded);
        }
    }

    // Depends on whether this call tried to load the engine assembly. When the second pass keeps
    // the existing image the flag stays false, and the catcher is not registered again.
    if (triedEngine)
        CallStaticMethodByClassName("UnhandledExceptionHandler", "RegisterUECatcher", nullptr);
    return failed;
}

int MonoManager::EndReloadAssembly(AssemblyReloadData& data, const AssemblyMask& mask)
{
    // A failed script assembly only changes the result to 1; the tables are still rebuilt as long
    // as the engine image is there.
    int result = LoadAssemblies(mask) ? 1 : 0;
    if (GetScriptImage(kEngineAssembly) != nullptr)
    {
        RebuildClassIDToScriptingClass();
        RebuildCommonScriptingClasses();
    }
    else
    {
        // Nothing to map without the engine assembly (a manager made from
        // code has no assemblies): the tables stay empty.
        ClearClassIDTables();
        m_ClassIDToVTable.clear();
        s_WrapperVTables = nullptr;
        s_WrapperVTableCount = 0;
        ClearCommonClasses();
    }

    // Behaviours and scripts are expected to be loaded after the assemblies. Any that exist
    // already are reported, without changing the result.
    if (FindObjectIDsOfClass(kClassMonoBehaviour, nullptr) != 0)
        LogReport("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0", 0, "", 0, kLogModeError, 0, 0);
    if (FindObjectIDsOfClass(MonoScript::kClassID, nullptr) != 0)
        LogReport("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0", 0, "", 0, kLogModeError, 0, 0);

    // The start time was taken in BeginReloadAssembly, so the figure covers both passes.
    ConsolePrintf("- Completed reload, in %6.3f seconds\n", GetTimeSinceStartup() - data.startTime);
    return result;
}

void MonoManager::RebuildClassIDToScriptingClass()
{
    ScriptingManager::RebuildClassIDToScriptingClass();
    // Assigning may move the vector's storage, so the shared pointer and count are taken only
    // afterwards.
    m_ClassIDToVTable.assign(m_ClassIDToClass.size(), nullptr);
    s_WrapperVTables = m_ClassIDToVTable.data();
    s_WrapperVTableCount = m_ClassIDToVTable.size();
    MonoDomain* domain = mono_domain_get();
    for (size_t id = 0; id < m_ClassIDToClass.size(); ++id)
    {
        // A vtable belongs to one domain. Looking it up here once spares NewObjectForClassID the
        // search; IDs without a managed class keep their null entry.
        if (m_ClassIDToClass[id])
            m_ClassIDToVTable[id] = mono_class_vtable(domain, m_ClassIDToClass[id]);
    }
}

void MonoManager::RebuildCommonScriptingClasses()
{
    FillCommonScriptingClasses();
    SetEngineObjectClass(GetCommonClasses().engineObject);

    const ScriptingMethod& setProjectFolder = GetCommonClasses().setProjectFolder;
    // An engine assembly without this method is accepted, and the folder is simply not passed on.
    if (setProjectFolder.method == nullptr)
        return;
    EngineString folder = GetDataFolder();
    // The managed side receives "/game/Data/" for "/game/Data". An empty folder stays empty, since
    // a lone slash would name the file system's root.
    if (!folder.empty())
        folder += "/";
    // Checked before the string is made, because allocating managed objects and invoking methods
    // both need a thread attached to the runtime.
    if (!IsCurrentThreadAttached())
    {
        LogReport("Thread is not attached to scripting runtime", 0, "", 0, kLogModeScriptingError, 0, 0);
        return;
    }
    void* args[1] = {NewManagedString(folder.c_str())};
    MonoObject* exception = nullptr;
    // The null target marks a static method. Passing an exception slot makes Mono hand the
    // exception back, so it is logged and the rebuild ends normally.
    mono_runtime_invoke(setProjectFolder.method, nullptr, args, &exception);
    if (exception)
        LogScriptingException(exception, 0);
}
