/*
 * Runs an object's transfer functions over memory instead of a file. A copy writes the source into
 * a temporary byte array and reads that array back into the destination, after checks that both
 * sides have the same layout. The reference collector uses the remapping pass as a visitor:
 * references reported to GenerateInstanceID are recorded when new and queued for Walk.
 */
#include "Runtime/persistence/CopySerialized.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/Object.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/persistence/TypeTree.h"

bool WriteObjectToArray(Object& object, DynamicArray<UInt8>& bytes, UInt32 transferFlags)
{
    bytes.clear();
    MemoryCacheWriter cacher(bytes);
    BinaryObjectWriter writer(transferFlags, -2);
    writer.GetCachedWriter().InitWrite(cacher);
    object.BinaryWriteTransfer(writer);
    const size_t written = writer.GetCachedWriter().GetPosition();
    // CompleteWriting runs before the sizes are compared, since || goes left to right, so success
    // means the finished array holds exactly as many bytes as the writer counted.
    if (!writer.GetCachedWriter().CompleteWriting() || written != bytes.size())
    {
        ErrorString("Error while writing serialized data.");
        return false;
    }
    return true;
}

bool ReadObjectFromArray(Object& object, DynamicArray<UInt8>& bytes, UInt32 transferFlags)
{
    MemoryCacheReader cacher(bytes);
    BinaryObjectReader reader(transferFlags);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    object.BinaryReadTransfer(reader);
    // This reader stops at its window instead of reading on, so a short
    // array shows as a failed read as well as a position past the end.
    const bool failed = reader.GetCachedReader().HasFailed();
    if (bytes.size() < reader.GetCachedReader().End() || failed)
    {
        ErrorString("Error while reading serialized data.");
        return false;
    }
    return true;
}

bool CopySerialized(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        ErrorString("Source and Destination Types do not match");
        return false;
    }
    // An equal class ID does not prove equal fields here, so both type trees are built with the
    // flag used for the copy and compared before the destination is touched.
    if (source.HasInstanceSpecificLayout())
    {
        TypeTree sourceTree;
        TypeTree destinationTree;
        GenerateTypeTree(source, sourceTree, kIsCloningObject);
        GenerateTypeTree(destination, destinationTree, kIsCloningObject);
        if (!CompareTypeTrees(sourceTree, destinationTree))
        {
            ErrorString("Source and Destination Types do not match");
            return false;
        }
    }
    DynamicArray<UInt8> bytes(kMemTempAlloc);
    WriteObjectToArray(source, bytes, kIsCloningObject);
    ReadObjectFromArray(destination, bytes, kIsCloningObject);
    destination.FinishLoad(kFinishLoadCreated);
    return true;
}

SInt32 IDCollectorFunctor::GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags)
{
    if ((metaFlags & kStrongPPtrMask) == 0)
        return instanceID;
    // Loads the object from its file when it is not in memory yet.
    if (DereferenceInstanceID(instanceID) == nullptr)
        return instanceID;
    // The set is also the visited mark: with A pointing to B and B back to A, the second A fails
    // to insert and the walk ends.
    if (!m_Out->insert(instanceID).second)
        return instanceID;
    m_Work.push_back(instanceID);
    // Only the outermost call starts the walk; calls made from inside it just queue their ID for
    // the running loop.
    if (!m_Walking)
        Walk();
    return instanceID;
}

void IDCollectorFunctor::Walk()
{
    m_Walking = true;
    while (!m_Work.empty())
    {
        const SInt32 id = m_Work.back();
        m_Work.pop_back();
        // Looked up again: loading a later object may have destroyed it.
        Object* object = DereferenceInstanceID(id);
        if (object == nullptr)
            continue;
        ReferenceRemapper remapper(0, false);
        remapper.SetGenerateIDFunctor(this);
        object->ReferenceRemapTransfer(remapper);
    }
    m_Walking = false;
}

void CollectReferencedObjects(Object& object, std::set<SInt32>& out)
{
    IDCollectorFunctor collector(out);
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMask);
}
