#pragma once
// Cloning and instantiation. Lives beside the object model but links the
// persistence back ends (library kavra_objects_cloning).
#include <utility>

#include "Runtime/foundation/DynamicArray.h"

#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/objects/Object.h"
#include "Runtime/persistence/ReferenceRemapper.h"

// Maps old instance IDs to new ones through a sorted table; IDs missing from
// the table come back unchanged.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    typedef DynamicArray<std::pair<SInt32, SInt32>> Table;
    explicit RemapFunctorTempRemapTable(const Table& sortedTable) : m_Table(sortedTable) {}
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, UInt32 metaFlags) override;

private:
    const Table& m_Table;
};

// Objects made by InstantiateObject, waiting for AwakeInstantiatedObjects.
struct InstantiatedObjects
{
    DynamicArray<int> instanceIDs; // game objects first, then the rest
    Object* root = nullptr;
};

// First phase: copies the object (a game object or component brings its
// whole hierarchy) without waking anything; the copies get hide flags 0; the
// root copy is named source + "(Clone)" and placed at the given world pose
// when one is given. References between copied objects point at the copies.
// Null for null.
Object* InstantiateObject(Object& original, const Vector3f* position, const Quaternionf* rotation,
                          InstantiatedObjects& out);
// Second phase: frees the list and runs FinishLoad(created) on every copy
// through the post-load queue, in class order and script execution order.
void AwakeInstantiatedObjects(InstantiatedObjects& objects);
// Both phases.
Object* InstantiateObject(Object& original, const Vector3f* position = nullptr, const Quaternionf* rotation = nullptr);
// A copy without a new pose.
Object* CloneObject(Object& original);

// Field-by-field copy by serialization (in-memory flag 0x4000), then
// FinishLoad(4). Refused with "Source and Destination Types do not match".
bool CopySerializedObject(Object& source, Object& destination);
