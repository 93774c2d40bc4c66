/*
 * Looks up assets by path and built-in resources by name and class, in tables that hold instance
 * IDs. ResourceManager finds a lower-cased path in a multimap and follows recorded dependencies
 * through a table sorted by ID, either loading them or only collecting their IDs.
 * DefaultResourceManager turns a fixed list of rows into a table sorted by name, then class, and
 * GetResource dereferences the ID it finds there. Both tables are searched by bisection, so
 * SortDependencies must follow a change of the dependency table, and Initialize must run before
 * the built-in rows can be found.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/persistence/ResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/foundation/InitCleanup.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/persistence/PersistentManager.h"

IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

const char* const kDefaultResourcesPath = "Library/kavra default resources";

void ResourceManager::RegisterClass()
{
    RegisterClassCallbacks(
        kClassID, [] { RegisterObjectClass<ResourceManager>(); }, nullptr, nullptr, nullptr);
}

// Several assets can share a path, hence a range. Stored keys are compared as they are, so one
// with an ASCII capital would never match: "UI/Icon" is looked up as "ui/icon".
ResourceManager::Range ResourceManager::GetPathRange(std::string_view path) const
{
    EngineString key = path;
    for (char& c : key)
        c = ToLowerChar(c);
    return m_Container.equal_range(key);
}

void ResourceManager::SortDependencies()
{
    // Stable, so of two entries with the same ID the earlier one stays first, and that is the one
    // FindDependencies returns.
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                     [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b) {
                         return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
                     });
}

const ResourceManager_Dependency* ResourceManager::FindDependencies(SInt32 instanceID) const
{
    auto it = std::lower_bound(
        m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
        [](const ResourceManager_Dependency& entry, SInt32 id) { return entry.m_Object.GetInstanceID() < id; });
    // lower_bound stops at the first ID not below the wanted one: with 10, 20 and 40, a search for
    // 30 stops at 40 and gives null.
    if (it == m_DependentAssets.end() || it->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return &*it;
}

// Walks depth first: if A lists B and C, and B lists D, the loads come in the order B, D, C. A
// itself is not loaded unless something in the chain lists it.
void ResourceManager::PreloadDependencies(SInt32 instanceID) const
{
    // An explicit stack: dependency chains in data can be as long as they like.
    std::set<SInt32> visited;
    struct Frame
    {
        // Points into m_DependentAssets, so that table must not change while the walk loads
        // objects.
        const ResourceManager_Dependency* entry;
        size_t next;
    };
    std::vector<Frame> stack;
    auto enter = [&](SInt32 id) {
        if (visited.count(id) != 0)
            return;
        const ResourceManager_Dependency* entry = FindDependencies(id);
        if (entry == nullptr)
            return;
        // Marked on entering, so a cycle ends: with A and B listing each other, the second visit
        // to A is refused.
        visited.insert(id);
        stack.push_back(Frame{entry, 0});
    };
    enter(instanceID);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next >= frame.entry->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        // The ID is copied and next advanced before enter, whose push_back may move the frames and
        // leave the reference dangling.
        const SInt32 id = frame.entry->m_Dependencies[frame.next++].GetInstanceID();
        DereferenceInstanceID(id);
        enter(id);
    }
}

// The caller's set doubles as the visited set, so one set can gather several roots. An ID already
// in it is skipped with its dependencies, even if the caller put it there.
void ResourceManager::CollectDependencies(SInt32 instanceID, std::set<SInt32>& out) const
{
    struct Frame
    {
        const ResourceManager_Dependency* entry;
        size_t next;
    };
    std::vector<Frame> stack;
    auto enter = [&](SInt32 id) {
        if (!out.insert(id).second)
            return;
        if (const ResourceManager_Dependency* entry = FindDependencies(id))
            stack.push_back(Frame{entry, 0});
    };
    enter(instanceID);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next >= frame.entry->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        enter(frame.entry->m_Dependencies[frame.next++].GetInstanceID());
    }
}

// The slot must hold a ResourceManager, as the cast checks nothing; GetResourceManagerPtr gives
// null for an empty slot or another class.
ResourceManager& GetResourceManager()
{
    return *static_cast<ResourceManager*>(GetManagerByIndex(kResourceManager));
}

ResourceManager* GetResourceManagerPtr()
{
    Object* manager = GetManagerByIndexOrNull(kResourceManager);
    return manager != nullptr && manager->IsDerivedFrom(ResourceManager::kClassID)
               ? static_cast<ResourceManager*>(manager)
               : nullptr;
}

// ---------------------------------------------------------------------------
// Built-in resources

namespace
{
DefaultResourceManager* g_DefaultResources = nullptr;

struct BuiltinRow
{
    SInt32 localFileID;
    const char* name;
    const char* className;
};

// A name alone is not unique: "Arial.ttf" stands for a Material, a Font and a Texture2D. The order
// of rows does not matter, since Initialize sorts the table.
const BuiltinRow kBuiltinRows[] = {
    {17, "Internal-ErrorShader.shader", "Shader"},
    {60, "Shadow-ScreenBlur.shader", "Shader"},
    {61, "Camera-DepthTexture.shader", "Shader"},
    {62, "Camera-DepthNormalTexture.shader", "Shader"},
    {63, "Internal-PrePassLighting.shader", "Shader"},
    {64, "Internal-PrePassCollectShadows.shader", "Shader"},
    {65, "Internal-CombineDepthNormals.shader", "Shader"},
    {66, "Internal-BlitCopy.shader", "Shader"},
    {67, "Shadow-ScreenBlurRotated.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {102, "Internal-Flare.shader", "Shader"},
    {105, "Internal-Halo.shader", "Shader"},
    {10001, "Soft.psd", "Texture2D"},
    {9000, "Internal-GUITextureClip.shader", "Shader"},
    {9001, "Internal-GUITextureClipText.shader", "Shader"},
    {9002, "Internal-GUITexture.shader", "Shader"},
    {9003, "Internal-GUITextureBlit.shader", "Shader"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10202, "Cube.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10200, "Sphere.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {10753, "Sprites-Default.shader", "Shader"},
    {10770, "UI/UI-Default.shader", "Shader"},
    {10771, "UI/UI-DefaultFont.shader", "Shader"},
    {10754, "Sprites-Default.mat", "Material"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {11998, "DeveloperConsole", "MonoScript"},
    {11999, "UserAuthorizationDialog", "MonoScript"},
    {12000, "Terrain", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
};

// Names that may be asked for before the table is filled.
const char* const kEarlyNames[] = {"Internal-Halo.shader", "Internal-GUITexture.shader", "UI/UI-Default.shader",
                                   "UI/UI-DefaultFont.shader", "Normal-Diffuse.shader"};

bool BuiltinLess(const BuiltinResource& a, std::string_view name, int classID)
{
    const int order = std::string_view(a.name).compare(name);
    return order < 0 || (order == 0 && a.classID < classID);
}

RegisterRuntimeInitializeAndCleanup g_DefaultResourcesInitCleanup(&CreateDefaultResourceManager,
                                                                  &DestroyDefaultResourceManager, 0);
} // namespace

void DefaultResourceManager::Initialize()
{
    // Set first: RegisterResource needs the path to get instance IDs.
    m_ResourcePath = kDefaultResourcesPath;
    m_FullyAvailable = true;
    m_Table.clear();
    for (const BuiltinRow& row : kBuiltinRows)
        RegisterResource(row.localFileID, row.name, row.className);
    // Sorted once after all rows are in; RegisterResource only appends, so a row added later needs
    // another sort before Find can rely on the table.
    std::stable_sort(m_Table.begin(), m_Table.end(), [](const BuiltinResource& a, const BuiltinResource& b) {
        return BuiltinLess(a, b.name, b.classID);
    });
}

SInt32 DefaultResourceManager::RegisterResource(SInt32 localFileID, const char* name, const char* className)
{
    BuiltinResource resource;
    resource.name = name;
    resource.classID = ClassIDFromName(className);
    resource.localFileID = localFileID;
    // Stays 0 when there is no persistent manager yet; the row is added all the same.
    resource.instanceID = 0;
    if (PersistentManager* manager = GetPersistentManagerPtr())
        resource.instanceID = manager->GetInstanceIDFromPathAndFileID(m_ResourcePath, localFileID);
    m_Table.push_back(resource);
    return resource.instanceID;
}

// The 0 given to lower_bound is a dummy that the comparison ignores. Under the wanted name, the
// row found is never below the wanted class, so refusing a greater one leaves exact matches only:
// with classes 20 and 50 under a name, a search for 30 gives null.
const BuiltinResource* DefaultResourceManager::Find(std::string_view name, int classID) const
{
    auto it = std::lower_bound(m_Table.begin(), m_Table.end(), 0,
                               [&](const BuiltinResource& entry, int) { return BuiltinLess(entry, name, classID); });
    if (it == m_Table.end() || name != it->name || it->classID > classID)
        return nullptr;
    return &*it;
}

Object* DefaultResourceManager::GetResource(int classID, std::string_view name) const
{
    // Until Initialize has run, names outside the early list are refused at once; an early name
    // still needs a row in the table.
    if (!m_FullyAvailable &&
        std::none_of(std::begin(kEarlyNames), std::end(kEarlyNames), [&](const char* early) { return name == early; }))
        return nullptr;
    const BuiltinResource* entry = Find(name, classID);
    if (entry == nullptr)
        return nullptr;
    Object* object = DereferenceInstanceID(entry->instanceID);
    // Find matched the class of the row; this checks the object really obtained, and a derived
    // class passes.
    if (object != nullptr && object->IsDerivedFrom(classID))
        return object;
    ErrorString((EngineString("The resource ") + name + " could not be loaded from the resource file!").c_str());
    return nullptr;
}

void CreateDefaultResourceManager()
{
    if (g_DefaultResources == nullptr)
        g_DefaultResources = KAVRA_NEW(DefaultResourceManager, kMemResource)();
}

void DestroyDefaultResourceManager()
{
    if (g_DefaultResources == nullptr)
        return;
    KAVRA_DELETE(g_DefaultResources, kMemResource);
    // Reset so that a later GetDefaultResourceManager makes a new manager, whose table stays empty
    // until it is filled again.
    g_DefaultResources = nullptr;
}

DefaultResourceManager& GetDefaultResourceManager()
{
    CreateDefaultResourceManager();
    return *g_DefaultResources;
}

// Can be called again, as the table is rebuilt. The result is true even when rows got no instance
// ID.
bool InitializeDefaultResources()
{
    GetDefaultResourceManager().Initialize();
    return true;
}
