#pragma once
// Field access helpers of the script field transfer: arrays and List fields
// as an array and a count, fields of class type, engine object references
// read on the loading thread, and the binary writer's whole-array output.
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingUtility.h"

// Where a field lives: a managed object (offsets include the object header)
// or the raw data of a value type (offsets less the header).
struct ScriptFieldDescriptor
{
    bool ownerIsObject = true;
    void* owner = nullptr;
    MonoClass* ownerClass = nullptr;
};

// Address of a field's storage inside its owner.
void* ScriptFieldAddress(const ScriptFieldDescriptor& owner, MonoClassField* field);
// Reference fields, through the collector's write barrier.
MonoObject* ReadScriptReferenceField(const ScriptFieldDescriptor& owner, MonoClassField* field);
void WriteScriptReferenceField(const ScriptFieldDescriptor& owner, MonoClassField* field, MonoObject* value);

struct ScriptFieldObject
{
    int flag = 1;
    MonoObject* object = nullptr;
    MonoClass* klass = nullptr;
};
// The object stored in a class-typed field; a missing one is made (default
// constructor run) and stored only when store is true.
ScriptFieldObject GetFieldObject(MonoClassField* field, const ScriptFieldDescriptor& owner, bool store);

class ScriptArrayAccessor
{
public:
    ScriptArrayAccessor(const ScriptFieldDescriptor& owner, MonoClassField* field);

    // Count -1 when no array is stored.
    void GetArray(MonoArray*& array, int& count) const;
    void SetArray(MonoArray* array, int count);
    MonoClass* GetElementClass() const { return m_ElementClass; }
    bool IsArray() const { return m_IsArray; }

private:
    MonoClassField* m_ArrayField = nullptr;
    ScriptFieldDescriptor m_Owner;
    MonoClass* m_ElementClass = nullptr;
    bool m_IsArray = true;
    MonoClassField* m_ListField = nullptr;
    ScriptFieldDescriptor m_ListOwner;
    bool m_ListMissing = false;
};

MonoObject* GetManagedReference(int instanceID, int transferFlags);

// A 32-bit count (bytes for 1-byte elements), then the elements.
template<class Writer, class T>
void WriteArray(Writer& writer, const T* data, int count)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "element width");
    SInt32 n = count;
    writer.TransferBasicData(n);
    for (int i = 0; i < count; ++i)
    {
        T value = data[i];
        writer.TransferBasicData(value);
    }
}

// The string count, then each string as a 32-bit length, its bytes, aligned to 4.
template<class Writer>
void WriteStringArray(Writer& writer, const std::vector<std::string>& strings)
{
    SInt32 n = SInt32(strings.size());
    writer.TransferBasicData(n);
    for (const std::string& s : strings)
    {
        SInt32 length = SInt32(s.size());
        writer.TransferBasicData(length);
        for (char c : s)
        {
            UInt8 byte = UInt8(c);
            writer.TransferBasicData(byte);
        }
        writer.Align();
    }
}
