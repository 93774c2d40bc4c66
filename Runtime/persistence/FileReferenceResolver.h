#pragma once
#include "Runtime/foundation/Types.h"

// Converts between instance IDs and file references (m_FileID, m_PathID)
// for one serialized file being read or written. Back ends without a
// resolver use the object model's hooks (the persistent manager).
class FileReferenceResolver
{
public:
    virtual ~FileReferenceResolver() {}
    virtual SInt32 FileReferenceToInstanceID(SInt32 fileID, SInt32 pathID) = 0;
    virtual void InstanceIDToFileReference(SInt32 instanceID, SInt32& fileID, SInt32& pathID) = 0;
};
