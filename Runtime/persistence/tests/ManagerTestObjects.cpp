/*
 * Implements the test objects and set-up that the persistent manager's tests share. TestNode and
 * TestLayout describe their fields once in a Transfer template, and TestNode also records the load
 * calls made on it and passes them to optional static hooks. ManagerTestScope brackets a test: it
 * registers the classes, clears objects with positive instance IDs and creates a manager, then
 * undoes this at the end. WriteNodeFile produces the files such a manager loads from.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/foundation/Thread.h"
#include "Runtime/persistence/ObjectAreaSerialization.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/tests/ManagerTestObjects.h"

std::function<void(TestNode&)> TestNode::s_OnThreadAwake;
std::function<void(TestNode&, int)> TestNode::s_OnFinishLoad;

template<class TransferFunction>
void TestNode::Transfer(TransferFunction& transfer)
{
    // The mask is what sets this reference apart for the ID collector; m_Weak goes through the
    // plain macro and is not followed.
    transfer.Transfer(m_Strong, "m_Strong", kStrongPPtrMask);
    TRANSFER(m_Weak);
    TRANSFER(m_Value);
    TRANSFER(m_Label);
}

void TestNode::FinishLoad(int mode)
{
    // Recorded before the hook runs, so a hook already sees the current call in the list.
    finishModes.push_back(mode);
    if (s_OnFinishLoad)
        s_OnFinishLoad(*this, mode);
}

void TestNode::ThreadAwake()
{
    ++threadAwakeCount;
    if (s_OnThreadAwake)
        s_OnThreadAwake(*this);
}

template<class TransferFunction>
void TestLayout::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_A);
    // Two instances can stream different fields. The flag itself is not streamed, so it must be
    // set on an object before that object is read.
    if (m_HasB)
        TRANSFER(m_B);
}

IMPLEMENT_OBJECT_SERIALIZE(TestNode)
IMPLEMENT_OBJECT_SERIALIZE(TestLayout)

std::vector<std::pair<int, int>>& FinishOrder()
{
    // Lives for the whole process: entries stay from one test to the next until a test clears
    // them.
    static std::vector<std::pair<int, int>> order;
    return order;
}

void RegisterManagerTestClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    LinkObjectAreaSerialization();
    RegisterEngineClasses();
    RegisterObjectClass<TestNode>();
    RegisterObjectClass<TestLayout>();
    RegisterObjectClass<ProbeManager>();
    RegisterObjectClass<ProbeTexture>();
    RegisterObjectClass<ProbeComponent>();
    RegisterObjectClass<ProbeRigidbody>();
    RegisterObjectClass<ProbeCanvas>();
    RegisterObjectClass<ProbeAnimator>();
    RegisterObjectClass<ProbeTerrainData>();
    RegisterObjectClass<ProbeScript>();
    InitAllClassRecords();
}

void DestroyFileObjects()
{
    std::vector<int> ids;
    {
        // IDs are only gathered under the lock; destruction follows once it is released, so the
        // map does not change while it is being iterated.
        InstanceIDMapLock lock;
        for (const auto& [id, object] : GetInstanceIDMap())
            if (id > 0)
                ids.push_back(id);
    }
    DestroyObjectBatch(ids.data(), ids.size());
}

ManagerTestScope::ManagerTestScope()
{
    RegisterManagerTestClasses();
    SetMainThreadID(CurrentThreadID());
    // Leftover file objects go before the new manager exists, so an ID it hands out cannot meet an
    // object from an earlier test.
    DestroyFileObjects();
    CreatePersistentManager();
}

ManagerTestScope::~ManagerTestScope()
{
    // The hooks are static and may capture a finished test's locals, so they are dropped before
    // the teardown below.
    TestNode::s_OnThreadAwake = nullptr;
    TestNode::s_OnFinishLoad = nullptr;
    DeletePersistentManager();
    DestroyFileObjects();
}

std::string WriteNodeFile(const std::string& folder, const std::string& name, const std::vector<NodeToWrite>& nodes,
                          WriterReferenceTable& table)
{
    DynamicArray<SerializedObjectToWrite> objects;
    for (const NodeToWrite& n : nodes)
        objects.push_back({n.localID, n.node});
    const std::string path = folder + "/" + name;
    // The bare name, not the disk path, identifies the file to the writer; it should equal the
    // name used in the table's entries.
    WriteSerializedFile(path, name, objects, table);
    return path;
}
