/*
 * Puts the object model through its paces with small fake classes and stub loader hooks, with no
 * scene and no real files. Class records come first: the fixture registers the fakes before each
 * test body, and objects are then created by class ID, entered in the map by instance ID and found
 * again through it. References build on that map and call the loader hooks when an ID is not in
 * memory. Much of the state is process-wide (class records, hooks, recorder vectors), so tests
 * clear what they read and use class IDs that don't disturb each other's tables.
 */
#include <algorithm>
#include <map>
#include <set>

#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/ObjectRef.h"
#include "TestFixtures.h"

namespace
{
// Fake class tree: 1000 (abstract) <- 1001 <- 1002, and 1003 beside 1001.
class FakeBase : public Object
{
    // An abstract class has a record but a null factory, so creating class 1000 by ID returns null
    // while derivation queries through it still work.
    DECLARE_ABSTRACT_OBJECT_CLASS(FakeBase, Object, 1000)
public:
    using Object::Object;
};
class FakeA : public FakeBase
{
    DECLARE_OBJECT_CLASS(FakeA, FakeBase, 1001)
public:
    using FakeBase::FakeBase;
    // Counts destroyed FakeB objects too, since a derived destructor runs its base's. The count
    // carries over from test to test, so compare it with a value read beforehand instead of with a
    // fixed number.
    static inline int destroyed = 0;
    ~FakeA() override { ++destroyed; }
};
class FakeB : public FakeA
{
    DECLARE_OBJECT_CLASS(FakeB, FakeA, 1002)
public:
    using FakeA::FakeA;
};
class FakeC : public FakeBase
{
    DECLARE_OBJECT_CLASS(FakeC, FakeBase, 1003)
public:
    using FakeBase::FakeBase;
};

// Runs before each test of the fixture, so it depends on repeated registration of a class leaving
// the first record in place.
void RegisterFakes()
{
    EnsureTestClassesRegistered();
    RegisterObjectClass<FakeB>(); // registers 1000 and 1001 first
    RegisterObjectClass<FakeC>();
    InitAllClassRecords();
}

class ObjectModelTest : public ObjectsTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the fakes hang below Object and are registered on top of
        // what it prepares.
        ObjectsTest::SetUp();
        RegisterFakes();
    }
};
} // namespace

TEST_F(ObjectModelTest, RegistryDerivationTable)
{
    // A class counts as derived from itself, and the relation runs one way: 1002 reaches 1001,
    // 1000 and 0, but 1001 does not reach 1002, and the sibling 1003 does not reach 1001. The last
    // row uses an unregistered ID, which derives from nothing, not even from class 0.
    struct Case
    {
        int classID, baseID;
        bool derives;
    } cases[] = {
        {1002, 1002, true},
        {1002, 1001, true},
        {1002, 1000, true},
        {1002, 0, true},
        {1001, 1002, false},
        {1003, 1001, false},
        {1003, 1000, true},
        {kClassTransform, kClassComponent, true},
        {kClassBehaviour, kClassComponent, true},
        {kClassTransform, kClassBehaviour, false},
        {kClassTagManager, kClassGlobalGameManager, true},
        {kClassTagManager, kClassLevelGameManager, false},
        {kClassGameObject, kClassComponent, false},
        {4000, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassDerivesFrom(c.classID, c.baseID), c.derives) << c.classID << " -> " << c.baseID;

    EXPECT_STREQ(ClassNameOf(1002), "FakeB");
    // An unknown ID gives an empty string, not a null pointer. The reverse lookup below answers -1
    // for an unknown name, because 0 is itself a class ID.
    EXPECT_STREQ(ClassNameOf(3999), "");
    EXPECT_EQ(ClassIDFromName("FakeC"), 1003);
    EXPECT_EQ(ClassIDFromName("NoSuchClass"), -1);
    EXPECT_EQ(BaseClassIDOf(1002), 1001);
    EXPECT_TRUE(FindClassRecord(1000)->isAbstract);
    EXPECT_EQ(FindClassRecord(1000)->factory, nullptr);

    // The starting class is part of its own result and the IDs come out in ascending order. The
    // last argument leaves out abstract classes, which here removes just 1000.
    DynamicArray<int> derived;
    CollectDerivedClasses(1000, derived, false);
    EXPECT_EQ(derived, (DynamicArray<int>{1000, 1001, 1002, 1003}));
    derived.clear();
    CollectDerivedClasses(1000, derived, true);
    EXPECT_EQ(derived, (DynamicArray<int>{1001, 1002, 1003}));
}

TEST_F(ObjectModelTest, SecondRegistrationIsIgnoredButRepeatedCallbacksAreReported)
{
    // This differs from the record of FakeA in base, name, factory and abstractness. The old name
    // and a non-null factory afterwards show that the first record stays and is not merged with
    // the second.
    RegisterClassRecord(1001, 0, "Impostor", 8, nullptr, true);
    EXPECT_STREQ(ClassNameOf(1001), "FakeA");
    EXPECT_NE(FindClassRecord(1001)->factory, nullptr);

    LogCapture log;
    // The class already has callbacks by the time the test body runs, so this single call is the
    // repeat. Unlike a repeated class record, it leaves one message in the log.
    RegisterClassCallbacks(kClassGameObject, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(log.CountContaining("ClassID: 1 is already registered. ClassID's have to be unique"), 1u);
}

namespace
{
// Transfer functions told apart by their write entry (bodies differ, so no
// two are folded into one).
int g_LastTaggedWrite = -1;
// The tag is a template parameter because a lambda that captured a runtime value could not become
// a plain function pointer. Each tag gives its own function, and the test compares their addresses
// without calling them.
template<int Tag>
ObjectTransferFunctions TaggedTransfers()
{
    ObjectTransferFunctions f;
    f.write = [](Object&, BinaryObjectWriter&) { g_LastTaggedWrite = Tag; };
    return f;
}
} // namespace

// Every class answers with its own functions or its nearest registered
// base's, whichever was registered first: the class, its base's functions
// or a class in between.
TEST_F(ObjectModelTest, TransfersComeFromTheNearestRegisteredBase)
{
    // A chain of its own (3990 <- 3991 <- 3992): the fakes' derivation tables stay as they are.
    const ObjectTransferFunctions top = TaggedTransfers<0>(), middle = TaggedTransfers<1>();
    RegisterClassRecord(3990, kClassObject, "TransferTop", 8, nullptr, true);
    // Given before 3991 and 3992 have records, so the first check covers classes that arrive after
    // the functions they inherit.
    RegisterObjectTransferFunctions(3990, top);
    RegisterClassRecord(3991, 3990, "TransferMiddle", 8, nullptr, true);
    RegisterClassRecord(3992, 3991, "TransferLeaf", 8, nullptr, true);
    // Reduces a lookup to its write pointer, with null for a class that has no functions, so that
    // one comparison covers both outcomes.
    const auto writeOf = [](int classID) {
        const ObjectTransferFunctions* f = FindObjectTransferFunctions(classID);
        return f ? f->write : nullptr;
    };
    struct Case
    {
        const char* step;
        int classID;
        const ObjectTransferFunctions* expected;
    };
    const auto check = [&](std::initializer_list<Case> cases) {
        for (const Case& c : cases)
            EXPECT_EQ(writeOf(c.classID), c.expected ? c.expected->write : nullptr) << c.step << ": " << c.classID;
    };
    check({{"registered after the base's", 3991, &top}, {"two below", 3992, &top}});

    // Functions of the class in between reach the class below it, not above.
    RegisterObjectTransferFunctions(3991, middle);
    check({{"in between", 3990, &top}, {"in between", 3991, &middle}, {"in between", 3992, &middle}});

    // Replacing the top's functions leaves the classes that have nearer ones.
    const ObjectTransferFunctions replaced = TaggedTransfers<2>();
    // A second registration of transfer functions replaces the first, whereas a second class
    // record is ignored.
    RegisterObjectTransferFunctions(3990, replaced);
    check({{"replaced", 3990, &replaced}, {"replaced", 3991, &middle}, {"replaced", 3992, &middle}});

    // IDs just outside the range on either side answer null, as does 3999, which is within it but
    // has no class.
    EXPECT_EQ(FindObjectTransferFunctions(-1), nullptr);
    EXPECT_EQ(FindObjectTransferFunctions(kLargestClassID + 1), nullptr);
    EXPECT_EQ(FindObjectTransferFunctions(3999), nullptr); // no class, no functions
}

TEST_F(ObjectModelTest, CreateAndDestroyByClassID)
{
    EXPECT_EQ(CreateObjectByClassID(1000), nullptr); // abstract
    EXPECT_EQ(CreateObjectByClassID(3999), nullptr); // unknown

    Object* b = CreateObjectByClassID(1002);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetClassID(), 1002);
    EXPECT_TRUE(b->Is<FakeA>());
    // Creation by class ID alone uses the base object label and draws a runtime ID, which is
    // negative and even. The even value matters to lazy references, which use the lowest bit as a
    // mark.
    EXPECT_EQ(b->GetMemoryLabel(), kMemBaseObject);
    EXPECT_LT(b->GetInstanceID(), 0);
    EXPECT_EQ(b->GetInstanceID() % 2, 0);
    EXPECT_EQ(FindObjectByInstanceID(b->GetInstanceID()), b);

    DynamicArray<int> ids;
    // The count for 1001 includes the FakeB object, so a class query covers derived classes. The
    // next line shows that the result list may be null when just the count is wanted.
    EXPECT_EQ(FindObjectIDsOfClass(1001, &ids), 1u);
    EXPECT_EQ(FindObjectsOfClass(1003, nullptr), 0u);

    // The ID is copied out first because the pointer is dead after the destroy call.
    const int id = b->GetInstanceID();
    const int destroyedBefore = FakeA::destroyed;
    DestroyObjectByInstanceID(id);
    EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
    EXPECT_EQ(FakeA::destroyed, destroyedBefore + 1);

    // Batch destruction in array order; unknown IDs are skipped.
    Object* x = CreateObjectByClassID(1001);
    Object* y = CreateObjectByClassID(1002);
    // The unknown ID stands between two live ones, so the second object's destruction proves that
    // the batch carries on past it. Together with the single object above, that makes three
    // destructor runs.
    int batch[] = {x->GetInstanceID(), 12345678, y->GetInstanceID()};
    DestroyObjectBatch(batch, 3);
    EXPECT_EQ(FindObjectByInstanceID(batch[0]), nullptr);
    EXPECT_EQ(FindObjectByInstanceID(batch[2]), nullptr);
    EXPECT_EQ(FakeA::destroyed, destroyedBefore + 3);
}

TEST_F(ObjectModelTest, RuntimeIDsAfterMinimum)
{
    // Starts well above the minimum, so the next call has to move the counter. The IDs then go
    // down in steps of two, starting at -10002.
    SetRuntimeInstanceIDCounterForTests(-20);
    SetMinimumRuntimeInstanceID();
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i)
    {
        Object* o = CreateObjectByClassID(1001);
        ids.push_back(o->GetInstanceID());
        // Destroying the object does not free its ID for reuse: the next one still moves on, from
        // -10002 to -10004.
        DestroySingleObject(o);
    }
    EXPECT_EQ(ids, (std::vector<int>{-10002, -10004, -10006}));
    // Already lower: unchanged.
    SetMinimumRuntimeInstanceID();
    // The counter stood at -10006, so the next ID is -10008. Had the second call reset it, -10002
    // would have been handed out again.
    EXPECT_EQ(AllocateRuntimeInstanceID(), -10008);
}

TEST_F(ObjectModelTest, AnInstanceIDInUseIsNeverTakenOver)
{
    Object* holder = CreateObjectByClassID(1001, 4242, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(holder, nullptr);
    LogCapture log;
    // The default mode registers the object while creating it, so a clash over the ID makes the
    // creation itself fail with null.
    EXPECT_EQ(CreateObjectByClassID(1003, 4242, kMemBaseObject, kCreateObjectDefault), nullptr);
    // This mode leaves the object out of the map, so the clash shows up later, when registration
    // returns false. Each of the two refusals logs one message.
    Object* loose = CreateObjectByClassID(1003, 4242, kMemBaseObject, kCreateObjectFromNonMainThread);
    EXPECT_FALSE(RegisterObjectWithIDLocked(loose));
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_TRUE(log.Contains("Instance ID 4242 already belongs to a "));
    // The refused object carries the same ID as the holder but is not in the map. It goes through
    // the call for unregistered objects, and the holder's entry must still be there afterwards.
    DestroyUnregisteredObject(loose);
    EXPECT_EQ(FindObjectByInstanceID(4242), holder);
    EXPECT_TRUE(RegisterObjectWithIDLocked(holder)); // itself again: no change
    DestroySingleObject(holder);
}

TEST_F(ObjectModelTest, CreationModes)
{
    // An ID of 0 asks for a fresh runtime ID. The off-thread mode assigns one as well, but the
    // object can't be found by it until it is registered.
    Object* registered = CreateObjectByClassID(1001, 0, kMemBaseObject, kCreateObjectDefault);
    Object* loose = CreateObjectByClassID(1001, 0, kMemBaseObject, kCreateObjectFromNonMainThread);
    EXPECT_EQ(FindObjectByInstanceID(registered->GetInstanceID()), registered);
    EXPECT_NE(loose->GetInstanceID(), 0);
    EXPECT_EQ(FindObjectByInstanceID(loose->GetInstanceID()), nullptr);
    RegisterObjectWithIDLocked(loose);
    EXPECT_EQ(FindObjectByInstanceID(loose->GetInstanceID()), loose);

    // Declared outside the block so that the object is used and destroyed after the lock is
    // released. Inside the block, creation and lookup both use the variants meant for a caller
    // that holds the lock.
    Object* withID = nullptr;
    {
        InstanceIDMapLock lock;
        withID = CreateObjectByClassID(1003, 4242, kMemBaseObject, kCreateObjectDefaultNoLock);
        EXPECT_EQ(FindObjectByInstanceIDUnlocked(4242), withID);
    }
    EXPECT_EQ(withID->GetClassID(), 1003);
    for (Object* o : {registered, loose, withID})
        DestroySingleObject(o);
    EXPECT_EQ(FindObjectByInstanceID(4242), nullptr);
}

TEST_F(ObjectModelTest, FlagsWordPacking)
{
    Object* o = CreateObjectByClassID(1002, 0, kMemTexture, kCreateObjectDefault);
    o->SetHideFlags(kHideAndDontSave);
    o->SetPersistent(true);
    o->SetAnimatedTransformMark(true);
    const uint32_t word = o->GetFlagsWord();
    // The label sits in the low 13 bits, the hide flags in four bits from 15, and the class ID in
    // the top 12, which leaves room for IDs up to 4095. Bits 14 and 19 are the two flags set
    // above. The hide flags read 13, binary 1101.
    EXPECT_EQ(word & 0x1FFF, static_cast<uint32_t>(kMemTexture));
    EXPECT_EQ((word >> 14) & 1, 1u);
    EXPECT_EQ((word >> 15) & 0xF, 13u);
    EXPECT_EQ((word >> 19) & 1, 1u);
    EXPECT_EQ(word >> 20, 1002u);
    // Clearing fields in the middle of the word must leave the class ID above them and the label
    // below them untouched.
    o->SetPersistent(false);
    o->SetHideFlags(0);
    EXPECT_EQ(o->GetFlagsWord() >> 20, 1002u);
    EXPECT_EQ(o->GetMemoryLabel(), kMemTexture);
    DestroySingleObject(o);
}

namespace
{
// Instance ID to class ID of the objects the stub loader can produce. An ID missing here behaves
// like one that is in no file.
std::map<int, int> g_StoredClassByID;
int g_LoadCount = 0;
std::vector<std::pair<int, int>> g_Unpersisted;

// Creates the object under the requested ID in the default mode, which also enters it in the map.
// A later dereference therefore finds it there and the load count stays put.
Object* StubReadObject(int id)
{
    auto it = g_StoredClassByID.find(id);
    if (it == g_StoredClassByID.end())
        return nullptr;
    ++g_LoadCount;
    Object* o = CreateObjectByClassID(it->second, id, kMemBaseObject, kCreateObjectDefault);
    o->SetPersistent(true);
    return o;
}
void StubMakeUnpersistent(int id, int mode)
{
    g_Unpersisted.emplace_back(id, mode);
}
// Puts each stored object in file 0 at half its instance ID, so 100 becomes path 50. StubFromFile
// doubles it again, which loses nothing because the stored IDs are even. On failure the outputs
// are left as they were.
bool StubToFile(int id, int& fileID, int& pathID)
{
    if (g_StoredClassByID.count(id) == 0)
        return false;
    fileID = 0;
    pathID = id / 2;
    return true;
}
int StubFromFile(int fileID, int pathID)
{
    return fileID == 0 ? pathID * 2 : 0;
}

// Keep one alive for as long as a test dereferences stored IDs. The constructor installs the hooks
// and resets their counters, and the destructor puts default hooks back so that later tests don't
// reach these stubs.
struct StubHooks
{
    StubHooks()
    {
        PersistentManagerHooks hooks;
        hooks.readObject = &StubReadObject;
        hooks.makeObjectUnpersistent = &StubMakeUnpersistent;
        hooks.instanceIDToLocalFileReference = &StubToFile;
        hooks.localFileReferenceToInstanceID = &StubFromFile;
        SetPersistentManagerHooks(hooks);
        g_StoredClassByID = {{100, 1002}, {102, 1003}};
        g_LoadCount = 0;
        g_Unpersisted.clear();
    }
    ~StubHooks() { SetPersistentManagerHooks(PersistentManagerHooks()); }
};
} // namespace

TEST_F(ObjectModelTest, PPtrDereferenceThroughLoader)
{
    StubHooks hooks;
    EXPECT_EQ(PPtr<Object>().Dereference(), nullptr);
    EXPECT_FALSE(PPtr<Object>().IsValid());
    EXPECT_EQ(PPtr<FakeA>(104).Dereference(), nullptr); // in no file

    PPtr<FakeA> a(100);
    EXPECT_EQ(a.FindInMemory(), nullptr); // never loads
    // Nothing is in memory yet, so this goes to the loader, which creates a FakeB; that passes as
    // a FakeA. The second dereference returns the same address with the load count still at 1.
    FakeA* loaded = a.Dereference();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClassID(), 1002);
    EXPECT_EQ(a.Dereference(), loaded); // from the map now
    EXPECT_EQ(g_LoadCount, 1);

    // A typed reference to an object of another class reads as null.
    EXPECT_EQ(PPtr<FakeA>(102).Dereference(), nullptr);
    // The same ID works through an untyped reference, so the null above came from the type check:
    // 102 is a FakeC.
    EXPECT_NE(PPtr<Object>(102).Dereference(), nullptr);

    // Lazy references hold ID|1 until first use.
    LazyPPtr<FakeA> lazy;
    lazy.SetInstanceID(100);
    EXPECT_FALSE(lazy.IsResolved());
    // 100 is even, so setting the lowest bit gives 101 and clearing it gives the ID back. After
    // Get the word counts as resolved, yet the ID can still be asked for.
    EXPECT_EQ(lazy.GetWord(), static_cast<LazyObjectRef>(101));
    EXPECT_EQ(lazy.Get(), loaded);
    EXPECT_TRUE(lazy.IsResolved());
    EXPECT_EQ(lazy.GetInstanceID(), 100);
    LazyPPtr<FakeA> negative;
    // The mark must work for negative IDs too: -10002 with the lowest bit set is -10001, and
    // reading it back has to restore both the bit and the sign.
    negative.SetInstanceID(-10002);
    EXPECT_EQ(negative.GetInstanceID(), -10002);

    // File references.
    EXPECT_EQ(InstanceIDToFileReference(100).m_PathID, 50);
    EXPECT_EQ(InstanceIDToFileReference(0).m_PathID, 0);
    EXPECT_EQ(InstanceIDToFileReference(-4).m_PathID, 0);
    EXPECT_EQ(FileReferenceToInstanceID(0, 50), 100);
    EXPECT_EQ(FileReferenceToInstanceID(0, 0), 0);

    // A persistent object loses its mapping (mode 1) when destroyed.
    PPtr<Object> other(102);
    DestroySingleObject(other.Dereference());
    DestroySingleObject(loaded);
    // The pairs follow the order of destruction, 102 before 100.
    EXPECT_EQ(g_Unpersisted, (std::vector<std::pair<int, int>>{{102, 1}, {100, 1}}));
    // No object with this ID is in memory, yet the hook is still told, with mode 0 instead of 1.
    DestroyObjectByInstanceID(777);
    EXPECT_EQ(g_Unpersisted.back(), std::make_pair(777, 0));
}

TEST_F(ObjectModelTest, EventsAndDestroyHook)
{
    // Static because the lambdas below are passed as plain callbacks and cannot capture. Cleared
    // by hand for the same reason, as they outlive one run of the test.
    static std::vector<int> codes;
    static std::vector<int> destroyedIDs;
    codes.clear();
    destroyedIDs.clear();
    auto callback = [](void* userData, Object*, int code) {
        // Packs the event code and the subscriber into one number. Becoming visible has code 0 and
        // gives 1 and 2, in the order of adding. Destruction then gives 22, code 2 for the second
        // subscriber, since the first was removed. A duplicate subscription would show up as a
        // repeated 2.
        codes.push_back(code * 10 + *static_cast<int*>(userData));
    };
    auto hook = [](int id) { destroyedIDs.push_back(id); };
    AddObjectDestroyedHook(hook);
    int one = 1, two = 2;
    Object* o = CreateObjectByClassID(1001);
    const int id = o->GetInstanceID();
    o->AddEvent(callback, &one);
    o->AddEvent(callback, &two);
    o->AddEvent(callback, &two); // once only
    EXPECT_TRUE(o->HasEvent(callback, &two));
    o->InvokeEvent(kObjectEventBecameVisible);
    o->RemoveEvent(callback, &one);
    DestroySingleObject(o);
    // The hook is global, so it is taken off before later tests destroy objects of their own.
    RemoveObjectDestroyedHook(hook);
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 22}));
    EXPECT_EQ(destroyedIDs, std::vector<int>{id});
}

namespace
{
std::vector<std::pair<std::string, uint32_t>> g_Recorded;
// Records field names and metaflags in transfer order.
struct RecordingTransfer
{
    uint32_t flags = 0;
    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        g_Recorded.emplace_back(name, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
    }
    template<class T>
    void TransferBasicData(T&)
    {
    }
    template<class C>
    void TransferSTLStyleArray(C&, uint32_t = 0)
    {
    }
    template<class C>
    void TransferSTLStyleMap(C&, uint32_t = 0)
    {
    }
    template<class P>
    void TransferPPtr(P&)
    {
    }
    void Align() {}
    void TransferTypelessData(unsigned, void*) {}
    void AddMetaFlag(uint32_t) {}
    void SetVersion(int) {}
    uint32_t GetFlags() const { return flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool IsTypeTreeBuilder() const { return false; }
};
static_assert(TransferBackEnd<RecordingTransfer>);

// Filters by name and not by depth, so a top-level field that shares a name with the set would
// vanish from the result too.
std::vector<std::string> TopLevelNames(const std::set<std::string>& nested)
{
    std::vector<std::string> names;
    for (auto& [name, flags] : g_Recorded)
        if (nested.count(name) == 0)
            names.push_back(name);
    return names;
}
} // namespace

TEST_F(ObjectModelTest, SerializedLayoutsOfGameObjectAndTransform)
{
    GameObject* go = NewGO("Layout");
    RecordingTransfer transfer;
    g_Recorded.clear();
    go->Transfer(transfer);
    EXPECT_EQ(TopLevelNames({}),
              (std::vector<std::string>{"m_Component", "m_Layer", "m_Name", "m_TagString", "m_IsActive"}));

    // Rotation, position and scale descend into their components, so the record holds x, y, z and
    // w entries between the transform's own fields. The set removes them before the comparison.
    const std::set<std::string> mathFields = {"x", "y", "z", "w"};
    g_Recorded.clear();
    go->GetTransform().Transfer(transfer);
    EXPECT_EQ(TopLevelNames(mathFields), (std::vector<std::string>{"m_GameObject", "m_LocalRotation", "m_LocalPosition",
                                                                   "m_LocalScale", "m_Children", "m_Father"}));
    // The first and last entries are both top-level fields, as a struct's name is recorded before
    // its parts and the final reference adds nothing after itself.
    EXPECT_EQ(g_Recorded.front().second, 0x10041u);
    EXPECT_EQ(g_Recorded.back(), std::make_pair(std::string("m_Father"), 0x10001u));

    // An in-memory copy leaves the hierarchy links out.
    transfer.flags = kIsCloningObject;
    g_Recorded.clear();
    go->GetTransform().Transfer(transfer);
    EXPECT_EQ(TopLevelNames(mathFields),
              (std::vector<std::string>{"m_LocalRotation", "m_LocalPosition", "m_LocalScale"}));

    EXPECT_STREQ(SerializeTraits<PPtr<GameObject>>::GetTypeString(), "PPtr<GameObject>");
    // A lazy reference reports the same type string as a plain one, so switching a field between
    // the two does not change its written type.
    EXPECT_STREQ(SerializeTraits<LazyPPtr<Transform>>::GetTypeString(), "PPtr<Transform>");
}

namespace
{
std::vector<std::string> g_Steps;
class FakeLate : public Object
{
    DECLARE_OBJECT_CLASS(FakeLate, Object, 2001)
public:
    using Object::Object;
};
class FakeEarly : public Object
{
    DECLARE_OBJECT_CLASS(FakeEarly, Object, 2000)
public:
    using Object::Object;
};
} // namespace

TEST_F(ObjectModelTest, ClassCallbacksRunInClassIDOrderAndModulesRegisterClasses)
{
    g_Steps.clear();
    // The higher class ID is registered first on purpose: the expected order of the steps then has
    // to come from the IDs and not from the order of the calls.
    RegisterClassCallbacks(
        2001, [] { RegisterObjectClass<FakeLate>(); }, [] { g_Steps.push_back("init 2001"); },
        [] { g_Steps.push_back("post 2001"); }, nullptr);
    // Null steps are allowed: 2000 has no post-initialize step, so just 2001 appears in that
    // phase.
    RegisterClassCallbacks(
        2000, [] { RegisterObjectClass<FakeEarly>(); }, [] { g_Steps.push_back("init 2000"); }, nullptr, nullptr);
    InitAllClassRecords();
    EXPECT_STREQ(ClassNameOf(2001), "FakeLate");
    EXPECT_TRUE(ClassDerivesFrom(2000, kClassObject));
    RunClassInitializeCallbacks();
    RunClassPostInitializeCallbacks();
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"init 2000", "init 2001", "post 2001"}));

    // After start-up a module's class step runs at once; its second step on request.
    ModuleRegistration module;
    module.registerClasses = [] { g_Steps.push_back("module classes"); };
    module.initialize = [] { g_Steps.push_back("module init"); };
    AddModuleRegistration(module);
    EXPECT_EQ(g_Steps.back(), "module classes");
    RunModuleInitializations();
    EXPECT_EQ(g_Steps.back(), "module init");
}
