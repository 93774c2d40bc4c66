/*
 * Clones an object in two phases. The first gathers the sources, creates one blank copy for each,
 * fills them by a serialize-and-read round trip, redirects references through a sorted old-to-new
 * ID table, and then rebuilds owner, parent and child links by hand. The second puts the copies in
 * a post-load queue that wakes them. The phases share an InstantiatedObjects list of instance IDs,
 * so a caller can adjust the copies before they wake. The single-call form runs both and looks the
 * root up again afterwards.
 */
#include "Runtime/objects/cloning/CloneObject.h"

#include <algorithm>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/PostLoadQueue.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/persistence/CopySerialized.h"
#include "Runtime/persistence/ObjectAreaSerialization.h"
#include "Runtime/persistence/TransferBackEnds.h"

// Binary search for the first key not below the ID, so the table must be sorted by old ID. With
// keys 10, 20 and 30, looking up 20 gives its partner, while 25 lands on 30, fails the equality
// check and returns 25.
SInt32 RemapFunctorTempRemapTable::GenerateInstanceID(SInt32 oldInstanceID, UInt32 metaFlags)
{
    (void)metaFlags;
    auto it = std::lower_bound(m_Table.begin(), m_Table.end(), oldInstanceID,
                               [](const std::pair<SInt32, SInt32>& e, SInt32 id) { return e.first < id; });
    return it != m_Table.end() && it->first == oldInstanceID ? it->second : oldInstanceID;
}

namespace
{
// The clone's bytes: written with the in-memory flag, read into the copy.
void CopyFields(Object& source, Object& destination, DynamicArray<UInt8>& bytes)
{
    if (WriteObjectToArray(source, bytes, kIsCloningObject))
        ReadObjectFromArray(destination, bytes, kIsCloningObject);
}

void CollectHierarchy(Transform& root, std::vector<Transform*>& out)
{
    // Parents are visited before children and the visit never prunes, so the root is the first
    // entry, which later code relies on as transforms.front().
    WalkTransformHierarchy(root, [&](Transform& t) {
        out.push_back(&t);
        return true;
    });
}
} // namespace

Object* InstantiateObject(Object& original, const Vector3f* position, const Quaternionf* rotation,
                          InstantiatedObjects& out)
{
    LinkObjectAreaSerialization();
    out = InstantiatedObjects();

    // What to copy: a game object's or component's whole hierarchy, else the object itself.
    std::vector<Object*> sources;
    // A component stands for its game object; one without an owner falls to the last branch and is
    // copied alone.
    GameObject* rootGO = CastToGameObject(&original);
    if (rootGO == nullptr)
        if (Component* c = CastToComponent(&original))
            rootGO = c->GetGameObjectPtr();
    std::vector<Transform*> transforms;
    if (rootGO != nullptr)
    {
        if (Transform* t = rootGO->GetTransformPtr())
            CollectHierarchy(*t, transforms);
        for (Transform* t : transforms)
            if (GameObject* go = t->GetGameObjectPtr())
                sources.push_back(go);
        if (transforms.empty())
            sources.push_back(rootGO);
        // The count is fixed before the loop because components are appended to the same list. The
        // first entries are game objects, which makes the cast below valid, and indexing survives
        // a reallocation. Transforms enter here too, as components.
        const size_t gameObjectCount = sources.size();
        for (size_t i = 0; i < gameObjectCount; ++i)
        {
            GameObject* go = static_cast<GameObject*>(sources[i]);
            for (int c = 0; c < go->GetComponentCount(); ++c)
                if (Component* component = go->GetComponentPtrAtIndex(c))
                    sources.push_back(component);
        }
    }
    else
    {
        sources.push_back(&original);
    }

    // Make the copies and the old -> new table.
    RemapFunctorTempRemapTable::Table table;
    std::vector<Object*> copies;
    // Every copy must exist before any fields are filled, since an early object may refer to a
    // later one and the table needs both IDs.
    for (Object* source : sources)
    {
        Object* copy = CreateObjectByClassID(source->GetClassID(), 0, source->GetMemoryLabel(), kCreateObjectDefault);
        if (copy == nullptr)
        {
            ErrorStringWithID(std::string("Can't clone ") + source->GetClassName() + ": the class cannot be created.",
                              source->GetInstanceID());
            for (Object* made : copies)
                DestroySingleObject(made);
            return nullptr;
        }
        copies.push_back(copy);
        table.emplace_back(source->GetInstanceID(), copy->GetInstanceID());
    }
    // Pairs sort by old ID first, the order the binary search needs.
    std::sort(table.begin(), table.end());

    DynamicArray<UInt8> bytes(kMemTempAlloc);
    RemapFunctorTempRemapTable remap(table);
    for (size_t i = 0; i < sources.size(); ++i)
    {
        CopyFields(*sources[i], *copies[i], bytes);
        ReferenceRemapper remapper(kIsCloningObject, true);
        remapper.SetGenerateIDFunctor(&remap);
        // Only now can references be rewritten: the read has just put the source's IDs in the
        // copy. Those outside the table keep pointing at the original target.
        copies[i]->ReferenceRemapTransfer(remapper);
        // A clone is a scene object whatever the source was (an asset kept
        // out of saving, say).
        copies[i]->SetHideFlags(kHideFlagsNone);
    }

    // Owners and hierarchy links, which the in-memory copy leaves out.
    auto copyOf = [&](const Object* source) -> Object* {
        for (size_t i = 0; i < sources.size(); ++i)
            if (sources[i] == source)
                return copies[i];
        return nullptr;
    };
    for (size_t i = 0; i < sources.size(); ++i)
    {
        Component* sourceComponent = CastToComponent(sources[i]);
        if (sourceComponent == nullptr)
            continue;
        GameObject* go = CastToGameObject(copyOf(sourceComponent->GetGameObjectPtr()));
        static_cast<Component*>(copies[i])->SetGameObjectInternal(go);
    }
    for (Transform* t : transforms)
    {
        Transform* copy = static_cast<Transform*>(copyOf(t));
        auto& children = copy->GetChildrenInternalMutable();
        children.clear();
        for (int c = 0; c < t->GetChildrenCount(); ++c)
            children.push_back(LazyPPtr<Transform>(static_cast<Transform*>(copyOf(&t->GetChild(c)))));
        Transform* parent = t->GetParent();
        // The top copy gets no parent even when the source had one, so its copied local values
        // become its world pose.
        copy->SetParentInternal(t == transforms.front() ? nullptr : static_cast<Transform*>(copyOf(parent)));
    }

    Object* root = copyOf(rootGO ? static_cast<Object*>(rootGO) : &original);
    root->SetName(EngineString(original.GetName()) + "(Clone)");
    if (!transforms.empty() && (position || rotation))
    {
        Transform* rootTransform = static_cast<Transform*>(copyOf(transforms.front()));
        if (position)
            rootTransform->SetPositionWithoutNotification(*position);
        if (rotation)
            rootTransform->SetRotationWithoutNotification(*rotation);
    }

    for (Object* copy : copies)
        out.instanceIDs.push_back(copy->GetInstanceID());
    // The caller gets the counterpart of what it passed: for a component, the component's copy,
    // not its game object's.
    out.root = copyOf(&original);
    return out.root;
}

void AwakeInstantiatedObjects(InstantiatedObjects& objects)
{
    // All together in class order and script execution order; a game object
    // comes before its components (queue 4 keeps the list's order). Handlers
    // may destroy later entries, which the queue then skips.
    PostLoadQueue queue(kMemTempAlloc);
    queue.Reserve(objects.instanceIDs.size());
    for (int id : objects.instanceIDs)
        if (Object* o = FindObjectByInstanceID(id))
            queue.Add(*o);
    objects = InstantiatedObjects();
    queue.FinishLoadInScriptOrder(kFinishLoadCreated);
}

Object* InstantiateObject(Object& original, const Vector3f* position, const Quaternionf* rotation)
{
    InstantiatedObjects objects;
    Object* root = InstantiateObject(original, position, rotation, objects);
    // The ID is kept because a pointer could dangle once handlers run.
    const int rootID = root ? root->GetInstanceID() : 0;
    AwakeInstantiatedObjects(objects);
    // Awake handlers may have destroyed the copy.
    return rootID ? FindObjectByInstanceID(rootID) : nullptr;
}

Object* CloneObject(Object& original)
{
    return InstantiateObject(original, nullptr, nullptr);
}

bool CopySerializedObject(Object& source, Object& destination)
{
    LinkObjectAreaSerialization();
    return CopySerialized(source, destination);
}
