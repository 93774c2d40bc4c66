#pragma once
// Object classes used by the persistence tests: one shaped like a behaviour
// and one with a field of every kind.
#include <map>
#include <string>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/objects/Object.h"
#include "Runtime/objects/ObjectRef.h"

struct TestVector3
{
    float x = 0, y = 0, z = 0;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferMathStructureMask);
        TRANSFER(x);
        TRANSFER(y);
        TRANSFER(z);
    }
    bool operator==(const TestVector3& o) const { return x == o.x && y == o.y && z == o.z; }
};

class TestBehaviour : public Object
{
    DECLARE_OBJECT_CLASS(TestBehaviour, Object, 4001)
    DECLARE_OBJECT_SERIALIZE(TestBehaviour)
public:
    TestBehaviour(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    PPtr<Object> m_GameObject;
    UInt8 m_Enabled = 1;
};

class TestAllKinds : public Object
{
    DECLARE_OBJECT_CLASS(TestAllKinds, Object, 4002)
    DECLARE_OBJECT_SERIALIZE(TestAllKinds)
public:
    TestAllKinds(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

    int m_Int = 0;
    unsigned m_Unsigned = 0;
    float m_Float = 0;
    double m_Double = 0;
    SInt64 m_SInt64 = 0;
    UInt64 m_UInt64 = 0;
    SInt16 m_SInt16 = 0;
    UInt16 m_UInt16 = 0;
    bool m_Bool = false;
    char m_Char = 0;
    UInt8 m_UInt8 = 0;
    SInt8 m_SInt8 = 0;
    std::string m_Name;
    std::vector<int> m_Ints;
    std::vector<std::string> m_Strings;
    std::map<std::string, int> m_Map;
    std::vector<UInt8> m_Bytes;
    PPtr<Object> m_Ref;
    std::vector<PPtr<Object>> m_Refs;
    std::map<int, PPtr<Object>> m_RefMap;
    TestVector3 m_Position;
    std::vector<TestVector3> m_Points;
    DynamicArray<float> m_Floats;
    std::vector<UInt8> m_Blob; // transferred as typeless data

    void FillSample(int seed);
    bool SameFields(const TestAllKinds& o) const;
};

// A class whose transfer consumes a count-prefixed list of ints (for
// corrupt-count tests).
class TestIntList : public Object
{
    DECLARE_OBJECT_CLASS(TestIntList, Object, 4003)
    DECLARE_OBJECT_SERIALIZE(TestIntList)
public:
    TestIntList(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    std::vector<int> m_Values;
    // The transfer flags of the last read.
    static UInt32 s_LastReadFlags;
};

class TestEmpty : public Object
{
    DECLARE_OBJECT_CLASS(TestEmpty, Object, 4004)
    DECLARE_OBJECT_SERIALIZE(TestEmpty)
public:
    TestEmpty(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
};

// Registers the test classes once.
void RegisterTestObjectClasses();

// Creates an object of the class with a fresh run-time instance ID.
template<class T>
T* MakeTestObject()
{
    return static_cast<T*>(CreateObjectByClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}
