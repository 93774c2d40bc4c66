#pragma once
// Object classes and set-up shared by the persistent manager's tests.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Object.h"
#include "Runtime/objects/ObjectRef.h"

// A node of an object graph: one reference the ID collector follows, one it
// does not, and a record of the calls the manager makes on it.
class TestNode : public Object
{
    DECLARE_OBJECT_CLASS(TestNode, Object, 4010)
    DECLARE_OBJECT_SERIALIZE(TestNode)
public:
    TestNode(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

    PPtr<Object> m_Strong;
    PPtr<Object> m_Weak;
    int m_Value = 0;
    std::string m_Label;

    std::vector<int> finishModes;
    int threadAwakeCount = 0;

    void FinishLoad(int mode) override;
    void ThreadAwake() override;

    // Run inside ThreadAwake / FinishLoad when set.
    static std::function<void(TestNode&)> s_OnThreadAwake;
    static std::function<void(TestNode&, int)> s_OnFinishLoad;
};

// A script-like object whose field layout depends on the instance.
class TestLayout : public Object
{
    DECLARE_OBJECT_CLASS(TestLayout, Object, 4011)
    DECLARE_OBJECT_SERIALIZE(TestLayout)
public:
    TestLayout(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    bool HasInstanceSpecificLayout() const override { return true; }
    int m_A = 0;
    int m_B = 0;
    bool m_HasB = false; // not serialized: the "script" decides
};

// Every FinishLoad of the order probes, as (class ID, instance ID).
std::vector<std::pair<int, int>>& FinishOrder();

#define KAVRA_ORDER_PROBE(Name, Base, ID)                                                  \
    class Name : public Base                                                               \
    {                                                                                      \
        DECLARE_OBJECT_CLASS(Name, Base, ID)                                               \
    public:                                                                                \
        Name(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}            \
        void FinishLoad(int) override { FinishOrder().emplace_back(ID, GetInstanceID()); } \
        int executionOrder = 0;                                                            \
    };

KAVRA_ORDER_PROBE(ProbeManager, GameManager, 4012)
KAVRA_ORDER_PROBE(ProbeTexture, Object, 4013)
KAVRA_ORDER_PROBE(ProbeComponent, Kavra::Component, 4014)
KAVRA_ORDER_PROBE(ProbeRigidbody, Kavra::Component, 54)
KAVRA_ORDER_PROBE(ProbeCanvas, Kavra::Component, 223)
KAVRA_ORDER_PROBE(ProbeAnimator, Kavra::Component, 95)
KAVRA_ORDER_PROBE(ProbeTerrainData, Object, 156)
KAVRA_ORDER_PROBE(ProbeScript, Kavra::Component, 114)

// Engine classes, the classes above and their transfers, once.
void RegisterManagerTestClasses();

// Destroys every object with a positive (file) instance ID.
void DestroyFileObjects();

// A fresh persistent manager for one test, with clean file objects around it.
class ManagerTestScope
{
public:
    ManagerTestScope();
    ~ManagerTestScope();
};

struct NodeToWrite
{
    int localID;
    TestNode* node;
};
// Writes the nodes (run-time objects, already given their locations in the
// table) as one serialized file; returns its disk path.
std::string WriteNodeFile(const std::string& folder, const std::string& name, const std::vector<NodeToWrite>& nodes,
                          class WriterReferenceTable& table);

template<class T>
T* NewTestObject()
{
    return static_cast<T*>(CreateObjectByClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}
