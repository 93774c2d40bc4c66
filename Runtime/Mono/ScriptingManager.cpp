/*
 * Connects native class IDs, managed classes and script assets, and finds managed classes and
 * methods by name. The manager puts itself in the kMonoManager slot, from which the free functions
 * reach it. Two fills depend on loaded assemblies: one resolves the table of common classes, the
 * other builds the class ID tables in both directions. Both go through GetScriptingClass, which
 * finds nothing until the runtime is initialized. m_Lock guards the set of scripts and the map of
 * script caches, not the class tables.
 */
#include "Runtime/Mono/ScriptingManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"

namespace
{
// Callers pick these names by position, so the order is part of the contract; a new name belongs
// at the end.
const char* const kScriptingNames[] = {"mscorlib.dll", "KavraEngine.dll", "KavraEngine", "KavraEngine.Audio",
                                       "KavraEditor"};
const char* const kCoreLibraryFile = "mscorlib.dll";
const char* const kEngineAssemblyFile = "KavraEngine.dll";
const char* const kEngineNamespaceName = "KavraEngine";
} // namespace

const char* GetScriptingName(int index)
{
    // Indices 0 to 4 are valid; anything else gives an empty string, so callers never receive
    // null.
    if (index < 0 || index >= int(KAVRA_ARRAY_SIZE(kScriptingNames)))
        return "";
    return kScriptingNames[index];
}

// --- ScriptingManager ---------------------------------------------------------------

ScriptingManager::ScriptingManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_CommonClasses = CommonScriptingClasses{};
    SetManagerAtIndex(kMonoManager, this);
}

ScriptingManager::~ScriptingManager()
{
    // Caches still held by scripts outlive the registry: leave the slot first
    // so their last release frees them.
    if (GetManagerByIndexOrNull(kMonoManager) == this)
        SetManagerAtIndex(kMonoManager, nullptr);
    m_ClassPairs.clear();
    std::map<EngineString, MonoScriptCache*> caches;
    {
        // The map is swapped out under the lock and its references are released after it, so
        // whatever a release runs does not meet m_Lock already held.
        Mutex::AutoLock lock(m_Lock);
        caches.swap(m_ScriptCaches);
    }
    for (auto& entry : caches)
    {
        // Both fields are written before the reference is dropped, because that release may free
        // the cache.
        entry.second->registry.store(nullptr);
        entry.second->registryReferenceReleased.store(true);
        ReleaseReference(entry.second);
    }
    m_ClassIDToClass.clear();
    m_Scripts.clear();
}

// Resets the table in place: a pointer obtained from GetCommonScriptingClassesOrNull stays valid,
// but its entries are cleared until the next fill.
void ScriptingManager::ClearCommonClasses()
{
    m_CommonClasses = CommonScriptingClasses{};
}

// Until the next rebuild, GetClassForClassID then gives null and GetClassIDForClass gives -1 for
// whatever they are asked.
void ScriptingManager::ClearClassIDTables()
{
    m_ClassIDToClass.clear();
    m_ClassPairs.clear();
}

// A plain index into the table. A class ID without a managed class of its own yields the class of
// its nearest base that has one, as the rebuild stored it.
MonoClass* ScriptingManager::GetClassForClassID(int classID) const
{
    if (classID < 0 || size_t(classID) >= m_ClassIDToClass.size())
        return nullptr;
    return m_ClassIDToClass[size_t(classID)];
}

// A binary search that relies on m_ClassPairs being sorted by class pointer. It matches the exact
// class: a class derived from a listed one gives -1, unlike GetClassIDForScriptingClass, which
// climbs through the parents.
int ScriptingManager::GetClassIDForClass(MonoClass* klass) const
{
    auto it = std::lower_bound(m_ClassPairs.begin(), m_ClassPairs.end(), klass,
                               [](const std::pair<MonoClass*, int>& p, MonoClass* k) { return p.first < k; });
    // lower_bound stops at the first class not below the wanted one, which may be a different
    // class, so equality is tested separately.
    if (it != m_ClassPairs.end() && it->first == klass)
        return it->second;
    return -1;
}

// Finds the managed class that shares the native class's name. The audio namespace is tried when
// the main one has no such name. A class that does not derive from objectClass is rejected, so an
// unrelated type with the same name is not bound to a native class.
static MonoClass* ManagedClassOf(int classID, MonoClass* objectClass)
{
    const char* name = ClassNameOf(classID);
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    MonoClass* klass = GetScriptingClass(kEngineAssemblyFile, kEngineNamespaceName, name);
    if (klass == nullptr)
        klass = GetScriptingClass(kEngineAssemblyFile, "KavraEngine.Audio", name);
    if (klass == nullptr || objectClass == nullptr)
        return nullptr;
    return IsSubclassOf(klass, objectClass) ? klass : nullptr;
}

// Builds both directions in one pass. The forward table lets an ID inherit a base's managed class,
// while the reverse list records just the class an ID owns, so a base class does not map back to
// one of its derived IDs.
void ScriptingManager::RebuildClassIDToScriptingClass()
{
    DynamicArray<int> ids;
    CollectDerivedClasses(kClassObject, ids, false);
    std::sort(ids.begin(), ids.end());
    // The table is indexed by class ID, so it reaches up to the highest one: IDs 1, 4 and 20 need
    // 21 slots, with the unused ones left null. An empty list still gets one slot.
    size_t count = ids.empty() ? 1 : size_t(ids.back()) + 1;
    m_ClassIDToClass.assign(count, nullptr);
    m_ClassPairs.clear();

    MonoClass* objectClass = GetScriptingClass(kEngineAssemblyFile, kEngineNamespaceName, "Object");
    for (int id : ids)
    {
        MonoClass* found = nullptr;
        // Climbs the native hierarchy until a managed class is found. It stops after kClassObject,
        // or when the base ID is negative.
        for (int c = id; c >= 0; c = BaseClassIDOf(c))
        {
            found = ManagedClassOf(c, objectClass);
            if (found || c == kClassObject)
                break;
        }
        m_ClassIDToClass[size_t(id)] = found;
        if (MonoClass* own = ManagedClassOf(id, objectClass))
            m_ClassPairs.emplace_back(own, id);
    }
    // Sorted by class; a class keeps its lowest class ID.
    std::stable_sort(
        m_ClassPairs.begin(), m_ClassPairs.end(),
        [](const std::pair<MonoClass*, int>& a, const std::pair<MonoClass*, int>& b) { return a.first < b.first; });
    // The IDs were added in ascending order and the sort is stable, so the lowest comes first in
    // each run of equal classes. Pairs (B,2), (A,4), (B,9) sort to (A,4), (B,2), (B,9), and unique
    // drops (B,9).
    m_ClassPairs.erase(std::unique(m_ClassPairs.begin(), m_ClassPairs.end(),
                                   [](const std::pair<MonoClass*, int>& a, const std::pair<MonoClass*, int>& b) {
                                       return a.first == b.first;
                                   }),
                       m_ClassPairs.end());
}

// --- Common classes ------------------------------------------------------------------

namespace
{
// A missing class is logged as an error but still comes back as null, so the fill carries on and
// the field stays null.
MonoClass* Required(const char* name, const char* nameSpace = kEngineNamespaceName,
                    const char* assembly = kEngineAssemblyFile)
{
    return GetScriptingClassRequired(assembly, nameSpace, name);
}

// For classes an engine assembly may lack: nothing is logged, and code that uses such a field has
// to expect null.
MonoClass* Optional(const char* name, const char* nameSpace = kEngineNamespaceName,
                    const char* assembly = kEngineAssemblyFile)
{
    return GetScriptingClass(assembly, nameSpace, name);
}

ScriptingMethod RequiredMethod(const char* className, const char* methodName,
                               const char* nameSpace = kEngineNamespaceName, const char* assembly = kEngineAssemblyFile)
{
    return LookupRequiredMethod(assembly, nameSpace, className, methodName);
}

// Flags of 0 let the search continue into base classes. A missing class gives a null method just
// as a missing method does, so callers need not check the class first.
ScriptingMethod OptionalMethod(const char* className, const char* methodName)
{
    return FindMethodByNames(kEngineAssemblyFile, kEngineNamespaceName, className, methodName, 0);
}

// The native entry of a made direct-call method, whose handle the named
// static method of ScriptDirectCalls hands out; null when it has none.
void* MadeMethodEntry(const char* handleMethod)
{
    ScriptingMethod handle = OptionalMethod("ScriptDirectCalls", handleMethod);
    if (!handle)
        return nullptr;
    MonoObject* exception = nullptr;
    // Invoked with neither an object nor arguments, so the named method has to be static and take
    // no parameters.
    MonoObject* boxed = mono_runtime_invoke(handle.method, nullptr, nullptr, &exception);
    // The boxed result is read as one pointer-sized value, the method handle itself. An exception
    // or a null result counts as having no handle and is not logged.
    MonoMethod* made = exception == nullptr && boxed ? *static_cast<MonoMethod**>(mono_object_unbox(boxed)) : nullptr;
    return made != nullptr ? mono_method_get_unmanaged_thunk(made) : nullptr;
}
} // namespace

// Resolves each class and method once so that later code can compare and call through stored
// pointers. The order matters where a later entry is derived from an earlier one, as with the
// direct-call entries and the float array class.
void ScriptingManager::FillCommonScriptingClasses()
{
    CommonScriptingClasses& c = m_CommonClasses;
    c.monoBehaviour = Required("MonoBehaviour");
    c.component = Required("Component");
    c.scriptableObject = Required("ScriptableObject");
    c.vector2 = Required("Vector2");
    c.vector3 = Required("Vector3");
    c.vector4 = Required("Vector4");
    c.rect = Required("Rect");
    c.rectOffset = Required("RectOffset");
    c.quaternion = Required("Quaternion");
    c.matrix4x4 = Required("Matrix4x4");
    c.bounds = Required("Bounds");
    c.resolution = Required("Resolution");
    c.particle = Required("Particle");
    c.color = Required("Color");
    c.color32 = Required("Color32");

    // Null in these fields means that the loaded engine assembly has no such type, which is not
    // treated as an error.
    c.raycastHit = Optional("RaycastHit");
    c.raycastHit2D = Optional("RaycastHit2D");
    c.animationState = Optional("AnimationState");
    c.collider = Optional("Collider");

    c.camera = Required("Camera");
    c.renderTexture = Required("RenderTexture");
    c.layerMask = Required("LayerMask");
    c.waitForSeconds = Required("WaitForSeconds");
    c.waitForFixedUpdate = Required("WaitForFixedUpdate");
    c.waitForEndOfFrame = Required("WaitForEndOfFrame");
    c.characterInfo = Required("CharacterInfo");
    c.fontInvokeTextureRebuilt = RequiredMethod("Font", "InvokeTextureRebuilt_Internal");

    c.www = Optional("WWW");
    c.mesh = Optional("Mesh");
    c.coroutine = Required("Coroutine");
    c.collision = Optional("Collision");
    c.contactPoint = Optional("ContactPoint");
    c.controllerColliderHit = Optional("ControllerColliderHit");
    c.collision2D = Optional("Collision2D");
    c.contactPoint2D = Optional("ContactPoint2D");

    c.engineObject = Required("Object");
    c.event = Required("Event");
    c.serializeField = Required("SerializeField");

    // These three are taken from the engine image by its fixed index in MonoManager, not by
    // assembly file name as the entries above are.
    c.serializePrivateVariables = GetEngineClass("SerializePrivateVariables");
    c.hideInInspector = GetEngineClass("HideInInspector");
    c.formerlySerializedAs = GetEngineClassInNamespace("FormerlySerializedAsAttribute", "KavraEngine.Serialization");

    c.iSerializationCallbackReceiver = Required("ISerializationCallbackReceiver");
    // These are the interface's own declarations, which have no body; the code that runs belongs
    // to the class implementing them.
    c.onBeforeSerialize = RequiredMethod("ISerializationCallbackReceiver", "OnBeforeSerialize");
    c.onAfterDeserialize = RequiredMethod("ISerializationCallbackReceiver", "OnAfterDeserialize");

    c.rpc = Optional("RPC");
    c.hostData = Optional("HostData");
    c.bitStream = Optional("BitStream");
    c.networkPlayer = Optional("NetworkPlayer");
    c.networkViewID = Optional("NetworkViewID");
    c.networkMessageInfo = Optional("NetworkMessageInfo");

    c.guiStyle = Required("GUIStyle");
    c.textGenerator = Required("TextGenerator");
    c.animationCurve = Required("AnimationCurve");
    c.boneWeight = Required("BoneWeight");

    c.terrain = Optional("Terrain");
    c.detailPrototype = Optional("DetailPrototype");
    c.treePrototype = Optional("TreePrototype");
    c.treeInstance = Optional("TreeInstance");
    c.splatPrototype = Optional("SplatPrototype");

    c.animationEvent = Required("AnimationEvent");
    c.assetBundleRequest = Required("AssetBundleRequest");
    c.resourceRequest = Required("ResourceRequest");
    c.asyncOperation = Required("AsyncOperation");
    c.assetBundleCreateRequest = Required("AssetBundleCreateRequest");
    c.cacheIndex = Required("CacheIndex");
    c.cachedFile = Optional("CachedFile");
    c.keyframe = Required("Keyframe");
    // Holds the same class as the event field above; both are looked up under the name Event.
    c.event2 = Required("Event");
    c.imageEffectOpaque = Optional("ImageEffectOpaque");
    c.imageEffectTransformsToLDR = Optional("ImageEffectTransformsToLDR");

    // The core library is named explicitly because the helpers default to the engine assembly.
    // GetScriptingClass takes it straight from the runtime, so these lookups do not need a
    // MonoManager.
    c.iEnumerator = Required("IEnumerator", "System.Collections", kCoreLibraryFile);
    c.systemObject = Required("Object", "System", kCoreLibraryFile);
    c.systemString = Required("String", "System", kCoreLibraryFile);
    c.int32 = Required("Int32", "System", kCoreLibraryFile);
    c.int64 = Required("Int64", "System", kCoreLibraryFile);
    c.floatSingle = Required("Single", "System", kCoreLibraryFile);
    c.floatDouble = Required("Double", "System", kCoreLibraryFile);
    c.byteClass = Required("Byte", "System", kCoreLibraryFile);
    c.intPtr = Required("IntPtr", "System", kCoreLibraryFile);
    c.uInt16 = Required("UInt16", "System", kCoreLibraryFile);
    c.uInt32 = Required("UInt32", "System", kCoreLibraryFile);
    c.int16 = Required("Int16", "System", kCoreLibraryFile);
    c.boolean = Required("Boolean", "System", kCoreLibraryFile);
    c.multicastDelegate = Required("MulticastDelegate", "System", kCoreLibraryFile);

    c.getRequiredComponents = RequiredMethod("AttributeHelperEngine", "GetRequiredComponents");
    c.getParentTypeDisallowingMultipleInclusion =
        RequiredMethod("AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion");
    c.setupCoroutineInvokeMember = RequiredMethod("SetupCoroutine", "InvokeMember");
    c.setupCoroutineInvokeStatic = RequiredMethod("SetupCoroutine", "InvokeStatic");
    c.checkIsEditorScript = RequiredMethod("AttributeHelperEngine", "CheckIsEditorScript");
    c.extractStackTrace = RequiredMethod("StackTraceUtility", "ExtractStackTrace");
    c.extractStringFromExceptionInternal = RequiredMethod("StackTraceUtility", "ExtractStringFromExceptionInternal");
    c.postprocessStacktrace = RequiredMethod("StackTraceUtility", "PostprocessStacktrace");
    c.iEnumeratorMoveNext = RequiredMethod("IEnumerator", "MoveNext", "System.Collections", kCoreLibraryFile);
    c.callLogCallback = RequiredMethod("Application", "CallLogCallback");
    c.iEnumeratorGetCurrent = RequiredMethod("IEnumerator", "get_Current", "System.Collections", kCoreLibraryFile);
    c.iDisposableDispose = RequiredMethod("IDisposable", "Dispose", "System", kCoreLibraryFile);
    c.beginGUI = RequiredMethod("GUIUtility", "BeginGUI");
    c.endGUI = RequiredMethod("GUIUtility", "EndGUI");
    c.callWindowDelegate = RequiredMethod("GUI", "CallWindowDelegate");
    c.makeMasterEventCurrent = RequiredMethod("Event", "Internal_MakeMasterEventCurrent");
    c.doSendMouseEvents = RequiredMethod("SendMouseEvents", "DoSendMouseEvents");
    c.setProjectFolder = RequiredMethod("StackTraceUtility", "SetProjectFolder");
    c.directCallPrepare = OptionalMethod("ScriptDirectCalls", "Prepare");
    c.directCallInvoke = OptionalMethod("ScriptDirectCalls", "Call");
    // The made method's own entry when the runtime hands out its handle,
    // else the managed call in front of it.
    c.directCallEntry = MadeMethodEntry("CallHandle");
    if (c.directCallEntry == nullptr && c.directCallInvoke.method)
        c.directCallEntry = mono_method_get_unmanaged_thunk(c.directCallInvoke.method);
    c.directCallBoolPrepare = OptionalMethod("ScriptDirectCalls", "PrepareBool");
    // There is no fallback here as there is for directCallEntry: without a handle this stays null.
    c.directCallBoolEntry = MadeMethodEntry("CallBoolHandle");
    // Entries gathered before this fill go, since the entry point above has just been replaced.
    c.directBoolCalls.clear();

    c.enumClass = mono_get_enum_class();
    // Must follow the lookup of floatSingle. The 1 is the array rank, so this is the class of
    // float[]; it stays null if the element class was not found.
    c.floatSingleArray = c.floatSingle ? mono_array_class_get(c.floatSingle, 1) : nullptr;

    c.gradient = Required("Gradient");
    c.gradientColorKey = Required("GradientColorKey");
    c.gradientAlphaKey = Required("GradientAlphaKey");
    c.proceduralPropertyDescription = Optional("ProceduralPropertyDescription");
    c.animatorStateInfo = Required("AnimatorStateInfo");
    c.animatorTransitionInfo = Required("AnimatorTransitionInfo");
    c.animationInfo = Required("AnimationInfo");
    c.skeletonBone = Required("SkeletonBone");
    c.humanBone = Required("HumanBone");
    c.uiVertex = Required("UIVertex");
    c.uiCharInfo = Required("UICharInfo");
    c.uiLineInfo = Required("UILineInfo");

    const char* gameCenter = "KavraEngine.SocialPlatforms.GameCenter";
    c.gameCenterPlatform = Required("GameCenterPlatform", gameCenter);
    c.gcAchievementData = Required("GcAchievementData", gameCenter);
    c.gcAchievementDescriptionData = Required("GcAchievementDescriptionData", gameCenter);
    c.gcScoreData = Required("GcScoreData", gameCenter);
    c.gcUserProfileData = Required("GcUserProfileData", gameCenter);

    c.webCamDevice = Optional("WebCamDevice");
    c.display = Required("Display");
    c.recreateDisplayList = RequiredMethod("Display", "RecreateDisplayList");
    c.fireDisplaysUpdated = RequiredMethod("Display", "FireDisplaysUpdated");

    c.adBannerView = Optional("ADBannerView");
    c.adInterstitialAd = Optional("ADInterstitialAd");
    c.fireBannerWasClicked = OptionalMethod("ADBannerView", "FireBannerWasClicked");
    c.fireBannerWasLoaded = OptionalMethod("ADBannerView", "FireBannerWasLoaded");
    c.fireInterstitialWasLoaded = OptionalMethod("ADInterstitialAd", "FireInterstitialWasLoaded");

    c.localNotification = Optional("LocalNotification");
    c.remoteNotification = Optional("RemoteNotification");
}

// Null means there is no manager. A non-null table may still hold null classes, either because it
// has not been filled or because a type was missing.
const CommonScriptingClasses* GetCommonScriptingClassesOrNull()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

// --- Script class cache ----------------------------------------------------------------

MonoScript* ScriptingManager::SearchScripts(bool (*match)(MonoScript* script, const void* data), const void* data)
{
    // Dereferencing may load, which takes the persistent manager's lock and
    // the object lock; this lock is taken under the object lock (a script
    // cache released by a destroyed behaviour), so it is not held here.
    DynamicArray<PPtr<MonoScript>> scripts(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_Lock);
        scripts.assign(m_Scripts.begin(), m_Scripts.end());
    }
    MonoScript* found = nullptr;
    DynamicArray<PPtr<MonoScript>> gone(kMemTempAlloc);
    for (const PPtr<MonoScript>& entry : scripts)
    {
        MonoScript* script = entry.Dereference();
        if (script == nullptr)
            gone.push_back(entry); // forgotten on the way
        else if (match(script, data))
        {
            found = script;
            break;
        }
    }
    // Entries that no longer resolve are removed in a second short lock. The search stops at a
    // match, so stale entries behind it stay until a later search reaches them.
    if (!gone.empty())
    {
        Mutex::AutoLock lock(m_Lock);
        for (const PPtr<MonoScript>& entry : gone)
            m_Scripts.erase(entry);
    }
    return found;
}

// Compares the class name alone, so of two scripts with the same name in different namespaces the
// first in set order wins. A null name is searched as an empty one.
MonoScript* ScriptingManager::FindScriptByClassName(const char* className)
{
    return SearchScripts(
        [](MonoScript* s, const void* d) { return s->GetScriptClassName() == static_cast<const char*>(d); },
        className ? className : "");
}

// All three names have to match. Null stands for an empty name and not for "any": a null nameSpace
// finds a script in the global namespace, not one in KavraEngine.
MonoScript* ScriptingManager::FindScript(const char* className, const char* nameSpace, const char* assemblyName)
{
    const char* names[3] = {className ? className : "", nameSpace ? nameSpace : "", assemblyName ? assemblyName : ""};
    return SearchScripts(
        [](MonoScript* s, const void* d) {
            const char* const* n = static_cast<const char* const*>(d);
            return s->GetScriptClassName() == n[0] && s->GetNameSpace() == n[1] && s->GetAssemblyName() == n[2];
        },
        names);
}

MonoScript* ScriptingManager::FindScriptForClass(MonoClass* klass)
{
    // Without this test a null class would match the first script whose own class is null.
    if (klass == nullptr)
        return nullptr;
    return SearchScripts([](MonoScript* s, const void* d) { return s->GetClass() == static_cast<const MonoClass*>(d); },
                         klass);
}

// The set keeps one entry per script, so registering twice changes nothing. A PPtr is stored and
// not the raw pointer, which is how SearchScripts can notice that a script has gone.
void ScriptingManager::RegisterScript(MonoScript* script)
{
    if (script == nullptr)
        return;
    Mutex::AutoLock lock(m_Lock);
    m_Scripts.insert(PPtr<MonoScript>(script));
}

// Reads the IDs without dereferencing, so nothing is loaded under the lock. The list can include
// scripts that no longer exist, because those are dropped during searches.
std::vector<int> ScriptingManager::GetScriptInstanceIDs() const
{
    Mutex::AutoLock lock(m_Lock);
    std::vector<int> ids;
    for (const PPtr<MonoScript>& p : m_Scripts)
        ids.push_back(p.GetInstanceID());
    return ids;
}

// Adds no reference: the result is good for as long as something else holds the cache.
// AcquireScriptCache is the variant that lets a caller keep it.
MonoScriptCache* ScriptingManager::FindScriptCache(const char* classKey)
{
    Mutex::AutoLock lock(m_Lock);
    auto it = m_ScriptCaches.find(EngineString(classKey ? classKey : ""));
    return it == m_ScriptCaches.end() ? nullptr : it->second;
}

// The first cache under a key wins; a second one with the same key is left unregistered and its
// registry field untouched. The count is not raised here although the registry later releases one
// reference, so that reference must already be in the count of the cache passed in.
void ScriptingManager::RegisterScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    Mutex::AutoLock lock(m_Lock);
    MonoScriptCache*& slot = m_ScriptCaches[cache->classKey];
    if (slot != nullptr)
        return;
    slot = cache;
    cache->registry.store(this);
}

MonoScriptCache* ScriptingManager::AcquireScriptCache(const char* classKey)
{
    Mutex::AutoLock lock(m_Lock);
    auto it = m_ScriptCaches.find(EngineString(classKey ? classKey : ""));
    if (it == m_ScriptCaches.end())
        return nullptr;
    // Raised while the lock is held, so UnregisterScriptCache cannot see a count of 1 and remove
    // the cache between the lookup and this line.
    it->second->refCount.fetch_add(1);
    return it->second;
}

// Drops the registry's own reference once nobody else holds the cache. With one script and the
// registry the count is 2 and the call does nothing; when the script has let go it is 1, and the
// cache leaves the map.
void ScriptingManager::UnregisterScriptCache(MonoScriptCache* cache)
{
    MonoScriptCache* release = nullptr;
    {
        Mutex::AutoLock lock(m_Lock);
        auto it = m_ScriptCaches.find(cache->classKey);
        // A different cache may be registered under the same key; that one has to stay.
        if (it == m_ScriptCaches.end() || it->second != cache)
            return;
        if (cache->refCount.load() <= 1)
        {
            m_ScriptCaches.erase(it);
            cache->registry.store(nullptr);
            release = cache;
        }
    }
    if (release)
    {
        // Done outside the lock, and the flag is set first, because the cache may no longer exist
        // after the release.
        release->registryReferenceReleased.store(true);
        ReleaseReference(release);
    }
}

size_t ScriptingManager::GetScriptCacheCount() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_ScriptCaches.size();
}

// --- Free lookups ------------------------------------------------------------------------

ScriptingManager* GetScriptingManagerPtr()
{
    return static_cast<ScriptingManager*>(GetManagerByIndexOrNull(kMonoManager));
}

// For callers that know the manager exists, as the result is dereferenced unchecked;
// GetScriptingManagerPtr is the one to use when it may be absent.
ScriptingManager& GetScriptingManager()
{
    return *static_cast<ScriptingManager*>(GetManagerByIndex(kMonoManager));
}

MonoClass* GetScriptingClassForClassID(int classID)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? manager->GetClassForClassID(classID) : nullptr;
}

// Works by name and not through the class ID tables: it climbs from the class towards the engine's
// Object and returns the first ID that fits, so a user's class gets the ID of its nearest native
// ancestor. -1 means that no ancestor fitted or that the common classes are not filled.
int GetClassIDForScriptingClass(MonoClass* klass)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    if (common == nullptr || common->engineObject == nullptr)
        return -1;
    for (MonoClass* c = klass; c != nullptr && IsSubclassOf(c, common->engineObject); c = mono_class_get_parent(c))
    {
        const char* name = mono_class_get_name(c);
        // ScriptableObject is looked up under the MonoBehaviour name, so its instances share that
        // native class. The namespace test keeps a user's class of the same name out of this rule.
        if (std::strcmp(name, "ScriptableObject") == 0 &&
            std::strcmp(mono_class_get_namespace(c), kEngineNamespaceName) == 0)
            name = "MonoBehaviour";
        int id = ClassIDFromName(name);
        bool isScript = IsSubclassOf(c, common->monoBehaviour) || IsSubclassOf(c, common->scriptableObject);
        // A name match counts only if both sides agree on being a script. A MonoBehaviour subclass
        // named like a native class that does not derive from kClassMonoBehaviour is turned down
        // here, and the search moves on to its parent.
        if (id >= 0 && isScript != ClassDerivesFrom(id, kClassMonoBehaviour))
            id = -1;
        if (id >= 0)
            return id;
    }
    return -1;
}

MonoClass* GetScriptingClass(const char* assemblyName, const char* nameSpace, const char* className)
{
    // Without a running runtime (tools, tests of data) no class can be found.
    if (assemblyName == nullptr || className == nullptr || !IsMonoInitialized())
        return nullptr;
    MonoImage* image = nullptr;
    // The core library is recognised by its full file name, extension included, and needs no
    // MonoManager.
    if (std::strcmp(assemblyName, kCoreLibraryFile) == 0)
    {
        image = mono_get_corlib();
    }
    else
    {
        MonoManager* manager = GetMonoManagerPtr();
        int index = manager ? manager->GetAssemblyIndex(assemblyName) : -1;
        if (index >= 0)
        {
            // A listed assembly whose image is not loaded gives null; the runtime is not asked in
            // that case.
            image = manager->GetScriptImage(index);
        }
        else
        {
            // An assembly the player does not list: ask the runtime.
            EngineString name(assemblyName);
            // The runtime knows assemblies by name without the extension, so "Foo.dll" becomes
            // "Foo". Other endings belong to the name: "Foo.Bar" stays whole.
            if (GetPathExtension(name) == "dll")
                name = RemovePathExtension(name);
            MonoAssemblyName* parsed = mono_assembly_name_new(name.c_str());
            if (parsed == nullptr)
                return nullptr;
            // Finds an assembly that is already loaded and does not load one, so a lookup has no
            // such side effect.
            MonoAssembly* assembly = mono_assembly_loaded(parsed);
            mono_assembly_name_free(parsed);
            image = assembly ? mono_assembly_get_image(assembly) : nullptr;
        }
    }
    if (image == nullptr)
        return nullptr;
    return mono_class_from_name(image, nameSpace ? nameSpace : "", className);
}

// The error is also logged when the runtime is not running, since GetScriptingClass answers null
// then too. The caller still has to handle null.
MonoClass* GetScriptingClassRequired(const char* assemblyName, const char* nameSpace, const char* className)
{
    MonoClass* klass = GetScriptingClass(assemblyName, nameSpace, className);
    if (klass == nullptr)
        LogReport(FormatString("Unable to find type [%s]%s.%s", assemblyName ? assemblyName : "",
                               nameSpace ? nameSpace : "", className ? className : ""),
                  0, "", 0, kLogModeError, 0, 0);
    return klass;
}

MonoClass* GetEngineClassInNamespace(const char* className, const char* nameSpace, bool optional)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* image = manager ? manager->GetScriptImage(kEngineAssembly) : nullptr;
    // An engine image that is not loaded gives null without a message, even for a class that is
    // not optional; the error is kept for a class missing from a loaded image.
    if (image == nullptr)
        return nullptr;
    MonoClass* klass = mono_class_from_name(image, nameSpace, className);
    if (klass == nullptr && !optional)
        LogReport(
            FormatString("Mono Class %s couldn't be found! This might lead to random crashes later on!", className), 0,
            "", 0, kLogModeError, 0, 0);
    return klass;
}

MonoClass* GetEngineClass(const char* className, bool optional)
{
    return GetEngineClassInNamespace(className, kEngineNamespaceName, optional);
}

// The core library is searched first and then the script images by index, so with duplicate names
// the earliest image wins. The runtime has to be running, as it is not checked here.
MonoClass* FindClassInAllImages(const char* nameSpace, const char* className)
{
    if (MonoClass* klass = mono_class_from_name(mono_get_corlib(), nameSpace, className))
        return klass;
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    for (int i = 0; i < manager->GetScriptImageCount(); ++i)
    {
        MonoImage* image = manager->GetScriptImage(i);
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, className))
            return klass;
    }
    return nullptr;
}

MonoMethod* FindStaticMethodByClassName(const char* className, const char* methodName)
{
    // A full name ("KavraEngine.SocialPlatforms.GameCenter.GameCenterPlatform")
    // names its own namespace.
    if (const char* dot = std::strrchr(className, '.'))
    {
        // Splits at the last dot: "A.B.C" is searched as class C in namespace A.B. The -1 below
        // accepts any parameter count.
        const std::string nameSpace(className, size_t(dot - className));
        MonoClass* klass = FindClassInAllImages(nameSpace.c_str(), dot + 1);
        return klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    }
    static const char* const kNamespaces[] = {"KavraEngine", "KavraEditor", "KavraEditorInternal"};
    for (const char* nameSpace : kNamespaces)
    {
        // The first namespace that has the class decides. If that class lacks the method the
        // result is null, and the remaining namespaces are not tried.
        if (MonoClass* klass = FindClassInAllImages(nameSpace, className))
            return mono_class_get_method_from_name(klass, methodName, -1);
    }
    return nullptr;
}

// A method has to pass each flag that is set, so asking for instance-only and static-only together
// accepts nothing. Generic method definitions are refused whatever the flags, as they cannot be
// invoked without type arguments.
static bool MethodAllowed(const ScriptingMethod& m, int flags)
{
    if (IsGenericMethodDefinition(m.method))
        return false;
    if ((flags & kSearchInstanceOnly) && !m.isInstance)
        return false;
    if ((flags & kSearchStaticOnly) && m.isInstance)
        return false;
    if ((flags & kSearchNoParameters) && GetMethodParamCount(m.method) != 0)
        return false;
    return true;
}

// Appends to out without clearing it, the class's own methods first and then those of each parent.
// Nothing is filtered by name, so an overridden method appears once for each class that declares
// it.
void CollectMethods(MonoClass* klass, std::vector<ScriptingMethod>& out, int flags)
{
    for (MonoClass* c = klass; c != nullptr; c = mono_class_get_parent(c))
    {
        // The iterator has to start at null for each class; the runtime keeps its position in it
        // between calls.
        void* iter = nullptr;
        while (MonoMethod* method = mono_class_get_methods(c, &iter))
        {
            ScriptingMethod m = MakeScriptingMethod(method);
            if (m.method && MethodAllowed(m, flags))
                out.push_back(m);
        }
        if (flags & kSearchDontUseBaseClasses)
            break;
    }
}

ScriptingMethod FindMethodByNames(const char* assemblyName, const char* nameSpace, const char* className,
                                  const char* methodName, int flags)
{
    MonoClass* klass = GetScriptingClass(assemblyName, nameSpace, className);
    if (klass == nullptr)
        return kNullScriptingMethod;
    for (MonoClass* c = klass; c != nullptr; c = mono_class_get_parent(c))
    {
        // This loop does the climbing, so the base class flag is handled here and taken out before
        // the call. The nearest class with a match wins, with any parameter count.
        ScriptingMethod m = FindMethodInClass(c, methodName, -1, flags & ~kSearchDontUseBaseClasses);
        if (m.method)
            return m;
        if (flags & kSearchDontUseBaseClasses)
            break;
    }
    return kNullScriptingMethod;
}

// Logs one error whether the class or the method is missing, and returns the null method so the
// caller can go on. The names go into the message as given, so they must not be null.
ScriptingMethod LookupRequiredMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                     const char* methodName)
{
    ScriptingMethod m = FindMethodByNames(assemblyName, nameSpace, className, methodName, 0);
    if (m.method == nullptr)
        LogReport(FormatString("Unable to find method %s in [%s]%s.%s", methodName, assemblyName, nameSpace, className),
                  0, "", 0, kLogModeError, 0, 0);
    return m;
}

// Lets a failed class lookup be passed straight in: a null class gives a null object.
MonoObject* NewManagedObjectOfClass(MonoClass* klass)
{
    return klass ? NewManagedObject(klass) : nullptr;
}
