#pragma once
// Running the transfer back ends over memory: copying one object into another
// of the same class, and collecting every object reachable from one.
#include <set>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Types.h"
#include "Runtime/persistence/ReferenceRemapper.h"

class Object;

// Serializes the object's fields into the array (emptied first). False, with
// "Error while writing serialized data.", when the write did not complete.
bool WriteObjectToArray(Object& object, DynamicArray<UInt8>& bytes, UInt32 transferFlags);
// Reads the object's fields from the array. False, with "Error while reading
// serialized data.", when the read ran past the array's end.
bool ReadObjectFromArray(Object& object, DynamicArray<UInt8>& bytes, UInt32 transferFlags);

// Makes destination a field-by-field copy of source (in-memory flag: the
// hierarchy links stay), then FinishLoad(4). Refused with "Source and
// Destination Types do not match" for other classes or, for script
// components, other field layouts.
bool CopySerialized(Object& source, Object& destination);

// Follows every reference whose accumulated metaflags carry 0x40 and adds
// each object it reaches to the set once. The walk keeps its own work stack,
// so its depth does not depend on the length of a chain of references.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<SInt32>& out) : m_Out(&out) {}
    ~IDCollectorFunctor() override {}

    // Returns the ID unchanged.
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags) override;

private:
    void Walk();

    std::set<SInt32>* m_Out;
    std::vector<SInt32> m_Work;
    bool m_Walking = false;
};

// The object itself and every object reachable from it.
void CollectReferencedObjects(Object& object, std::set<SInt32>& out);
