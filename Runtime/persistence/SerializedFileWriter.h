#pragma once
#include <map>
#include <string_view>
#include <utility>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/persistence/FileReferenceResolver.h"

class Object;

// Where every object that files may refer to is stored: instance ID ->
// (file path, local ID). While one file is written it hands out file
// references relative to it, collecting that file's external references.
class WriterReferenceTable : public FileReferenceResolver
{
public:
    void Assign(SInt32 instanceID, std::string_view filePath, SInt32 localID);
    bool Lookup(SInt32 instanceID, EngineString& filePath, SInt32& localID) const;

    // Starts a file: references to it become m_FileID 0, others externals.
    void BeginFile(std::string_view filePath);
    const DynamicArray<EngineString>& GetExternals() const { return m_Externals; }

    SInt32 FileReferenceToInstanceID(SInt32 fileID, SInt32 pathID) override;
    // (0, 0) for 0 or an object in no file.
    void InstanceIDToFileReference(SInt32 instanceID, SInt32& fileID, SInt32& pathID) override;

private:
    std::map<SInt32, std::pair<EngineString, SInt32>> m_Locations;
    EngineString m_CurrentFile;
    DynamicArray<EngineString> m_Externals;
};

// The reading side for tools and tests: gives each (file, local ID) met an
// instance ID, resolving m_FileID through the externals of the file being
// read.
class ReaderReferenceTable : public FileReferenceResolver
{
public:
    // Starts a file; externals are its external paths in file order.
    void BeginFile(std::string_view filePath, const DynamicArray<EngineString>& externals);
    SInt32 GetInstanceID(std::string_view filePath, SInt32 localID);
    bool Lookup(SInt32 instanceID, EngineString& filePath, SInt32& localID) const;

    SInt32 FileReferenceToInstanceID(SInt32 fileID, SInt32 pathID) override;
    void InstanceIDToFileReference(SInt32 instanceID, SInt32& fileID, SInt32& pathID) override;

private:
    std::map<std::pair<EngineString, SInt32>, SInt32> m_IDs;
    std::map<SInt32, std::pair<EngineString, SInt32>> m_Keys;
    EngineString m_CurrentFile;
    DynamicArray<EngineString> m_Externals;
    SInt32 m_HighestID = 0;
};

struct SerializedObjectToWrite
{
    SInt32 pathID;
    Object* object;
};

// Writes a format-9 serialized file: header, metadata (engine version,
// target platform, object table, external references), then each object's
// bytes 16-aligned. Path IDs must be ascending and positive. `fileName` is
// the name other files refer to it by (as given to the reference table).
// Returns false (with an error) when the file cannot be written.
bool WriteSerializedFile(std::string_view diskPath, std::string_view fileName,
                         const DynamicArray<SerializedObjectToWrite>& objects, WriterReferenceTable& references);
// The same into memory.
bool BuildSerializedFile(const DynamicArray<SerializedObjectToWrite>& objects, WriterReferenceTable& references,
                         std::string_view fileName, DynamicArray<UInt8>& out);

// Serializes one object's fields as the binary writer lays them out.
void WriteObjectBytes(Object& object, UInt32 flags, FileReferenceResolver* resolver, DynamicArray<UInt8>& out);
