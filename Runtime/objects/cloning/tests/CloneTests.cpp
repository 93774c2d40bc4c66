/*
 * Checks cloning end to end, from the bare ID table up to whole hierarchies that are copied,
 * remapped and woken, then checks refused copies between classes and the serialized layouts the
 * copying rests on. The fixture adds LinkComponent, whose two references let one clone show both
 * outcomes: a target inside the hierarchy moves to the copy, one outside stays.
 * ScriptLikeBehaviour records its awakenings and finish modes, which is how the tests tell a
 * copied object from a woken one.
 */
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/persistence/TypeTree.h"

#include "Runtime/objects/cloning/CloneObject.h"
#include "TestFixtures.h"

namespace
{
// A component with references inside and outside its hierarchy.
class LinkComponent : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(LinkComponent, Kavra::Component, 1012)
    DECLARE_OBJECT_SERIALIZE(LinkComponent)
public:
    using Kavra::Component::Component;
    // Its ID is in the remap table when the target belongs to the cloned hierarchy, so the copy
    // must hold a different ID.
    PPtr<Transform> m_Target;
    PPtr<Kavra::GameObject> m_Outside;
    int m_Value = 0;
};

template<class TransferFunction>
void LinkComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Target);
    TRANSFER(m_Outside);
    TRANSFER(m_Value);
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(LinkComponent)

namespace
{
class CloneTest : public ObjectsTest
{
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        RegisterObjectClass<LinkComponent>();
        InitAllClassRecords();
    }
};
} // namespace

TEST(RemapTable, MissingIDsComeBackUnchanged)
{
    // Listed in ascending key order, as the functor searches it without sorting. It also keeps a
    // reference, so the table has to outlive it.
    RemapFunctorTempRemapTable::Table table = {{-20, -40}, {-10, -30}, {6, 8}};
    RemapFunctorTempRemapTable remap(table);
    EXPECT_EQ(remap.GenerateInstanceID(-20, 0), -40);
    EXPECT_EQ(remap.GenerateInstanceID(6, 0x40), 8);
    // Between keys: the search stops at -10, which is not -12, so the input is returned.
    EXPECT_EQ(remap.GenerateInstanceID(-12, 0), -12);
    // Zero stops at key 6 and also comes back, so a null reference stays null after remapping.
    EXPECT_EQ(remap.GenerateInstanceID(0, 0), 0);
}

TEST_F(CloneTest, CloneCopiesHierarchyAndRemapsInnerReferences)
{
    GameObject* outside = NewGO("Outside");
    GameObject* root = NewGO("Root");
    GameObject* child = CreateGameObject("Child");
    child->GetTransform().SetParent(&root->GetTransform());
    // Set after parenting because SetParent keeps the world position by default and would rewrite
    // the local one.
    child->GetTransform().SetLocalPosition(Vector3f(1, 2, 3));
    child->SetLayer(7);
    auto* link = static_cast<LinkComponent*>(AddComponent(*root, LinkComponent::kClassID));
    link->m_Target = PPtr<Transform>(&child->GetTransform());
    link->m_Outside = PPtr<GameObject>(outside);
    link->m_Value = 42;
    auto* script = static_cast<ScriptLikeBehaviour*>(AddComponent(*child, ScriptLikeBehaviour::kClassID));
    script->SetEnabled(false);

    // Counted once the source is complete, so the difference is the clone alone; copying Outside
    // as well would push it past six.
    const size_t before = GetLoadedObjectCount();
    Object* cloned = CloneObject(*root);
    ASSERT_NE(cloned, nullptr);
    GameObject* copy = Track(static_cast<GameObject*>(cloned));
    EXPECT_STREQ(copy->GetName(), "Root(Clone)");
    EXPECT_EQ(GetLoadedObjectCount(), before + 6); // 2 game objects, 2 transforms, 2 components
    ASSERT_EQ(copy->GetTransform().GetChildrenCount(), 1);
    Transform& childCopy = copy->GetTransform().GetChild(0);
    EXPECT_NE(&childCopy, &child->GetTransform());
    EXPECT_STREQ(childCopy.GetName(), "Child");
    EXPECT_EQ(childCopy.GetGameObject().GetLayer(), 7u);
    EXPECT_TRUE(CompareApproximately(childCopy.GetLocalPosition(), Vector3f(1, 2, 3)));
    EXPECT_EQ(copy->GetTransform().GetParent(), nullptr);

    auto* linkCopy = static_cast<LinkComponent*>(copy->QueryComponent(LinkComponent::kClassID));
    ASSERT_NE(linkCopy, nullptr);
    EXPECT_NE(linkCopy, link);
    EXPECT_EQ(linkCopy->GetGameObjectPtr(), copy);
    EXPECT_EQ(linkCopy->m_Target.Dereference(), &childCopy); // inside: remapped
    EXPECT_EQ(linkCopy->m_Outside.Dereference(), outside);   // outside: kept
    EXPECT_EQ(linkCopy->m_Value, 42);

    auto* scriptCopy =
        static_cast<ScriptLikeBehaviour*>(childCopy.GetGameObject().QueryComponent(ScriptLikeBehaviour::kClassID));
    ASSERT_NE(scriptCopy, nullptr);
    EXPECT_FALSE(scriptCopy->GetEnabled());
    // Waking does not override the copied flag: a disabled behaviour stays out of the manager
    // although its game object is active.
    EXPECT_FALSE(scriptCopy->IsAddedToManager());
    EXPECT_TRUE(copy->IsActive() && childCopy.GetGameObject().IsActive());
}

TEST_F(CloneTest, CloningAComponentClonesItsGameObjectAndAwakes)
{
    GameObject* source = NewGO("Source");
    auto* script = static_cast<ScriptLikeBehaviour*>(AddComponent(*source, ScriptLikeBehaviour::kClassID));
    const Vector3f position(5, 0, 0);
    // Passing a component clones its whole game object but returns the component's own copy, which
    // is what makes the cast below valid. A null rotation keeps the copied one.
    Object* result = InstantiateObject(*script, &position, nullptr);
    ASSERT_NE(result, nullptr);
    auto* scriptCopy = static_cast<ScriptLikeBehaviour*>(result);
    Track(scriptCopy->GetGameObjectPtr());
    EXPECT_EQ(scriptCopy->GetClassID(), ScriptLikeBehaviour::kClassID);
    EXPECT_STREQ(scriptCopy->GetGameObject().GetName(), "Source(Clone)");
    EXPECT_EQ(scriptCopy->awakeCount, 1);
    EXPECT_TRUE(scriptCopy->IsAddedToManager());
    // The copy has no parent, so its world position equals the local one that was set.
    EXPECT_TRUE(CompareApproximately(scriptCopy->GetTransform().GetPosition(), position));

    // The two-phase form wakes nothing until asked.
    InstantiatedObjects pending;
    Object* quiet = InstantiateObject(*source, nullptr, nullptr, pending);
    Track(static_cast<GameObject*>(quiet));
    auto* quietScript = static_cast<ScriptLikeBehaviour*>(
        static_cast<GameObject*>(quiet)->QueryComponent(ScriptLikeBehaviour::kClassID));
    // The fields are already filled, but FinishLoad has not run, so no awake and no registration.
    EXPECT_EQ(quietScript->awakeCount, 0);
    EXPECT_FALSE(quietScript->IsAddedToManager());
    AwakeInstantiatedObjects(pending);
    EXPECT_EQ(quietScript->awakeCount, 1);
    EXPECT_TRUE(quietScript->IsAddedToManager());
    // Waking consumes the list, so a second call with it would find nothing to wake.
    EXPECT_TRUE(pending.instanceIDs.empty());
}

TEST_F(CloneTest, ClonesHaveNoHideFlagsAndAreFinishedAsCreated)
{
    GameObject* source = NewGO("Kept");
    auto* script = static_cast<ScriptLikeBehaviour*>(AddComponent(*source, ScriptLikeBehaviour::kClassID));
    // All three sources get flags, so a zero in the copies proves a reset and not a plain copy.
    source->SetHideFlags(kDontSave);
    source->GetTransform().SetHideFlags(kDontSave);
    script->SetHideFlags(kHideAndDontSave);

    auto* copy = static_cast<GameObject*>(CloneObject(*source));
    ASSERT_NE(copy, nullptr);
    Track(copy);
    EXPECT_EQ(copy->GetHideFlags(), 0);
    for (int i = 0; i < copy->GetComponentCount(); ++i)
        EXPECT_EQ(copy->GetComponentPtrAtIndex(i)->GetHideFlags(), 0) << i;
    auto* scriptCopy = static_cast<ScriptLikeBehaviour*>(copy->QueryComponent(ScriptLikeBehaviour::kClassID));
    EXPECT_EQ(scriptCopy->finishModes, std::vector<int>{kFinishLoadCreated});
    EXPECT_EQ(scriptCopy->awakeCount, 1);
    EXPECT_EQ(source->GetHideFlags(), kDontSave);
}

TEST_F(CloneTest, CopySerializedRefusesOtherClasses)
{
    GameObject* a = NewGO("A");
    GameObject* b = NewGO("B");
    LogCapture log;
    // A transform and a game object differ in class, so the call fails with a logged error instead
    // of reading one layout as the other.
    EXPECT_FALSE(CopySerializedObject(a->GetTransform(), *b));
    EXPECT_EQ(log.CountContaining("Source and Destination Types do not match"), 1u);
    a->GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_TRUE(CopySerializedObject(a->GetTransform(), b->GetTransform()));
    EXPECT_TRUE(CompareApproximately(b->GetTransform().GetLocalScale(), Vector3f(2, 2, 2)));
    EXPECT_EQ(b->GetTransform().GetGameObjectPtr(), b); // the owner stays
}

TEST_F(CloneTest, TypeTreesAndBinaryLayoutsOfTheSceneClasses)
{
    GameObject* go = NewGO("Tree");
    auto* script = static_cast<ScriptLikeBehaviour*>(AddComponent(*go, ScriptLikeBehaviour::kClassID));

    // A subclass without a transfer of its own is still typed by its own name.
    TypeTree tree;
    GenerateTypeTree(*script, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "ScriptLikeBehaviour");
    ASSERT_NE(FindTypeTreeNodeByPath(tree, "m_GameObject"), nullptr);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_GameObject")->m_Type, "PPtr<GameObject>");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Enabled")->m_Type, "UInt8");

    TypeTree goTree;
    GenerateTypeTree(*go, goTree);
    EXPECT_EQ(goTree.m_Type, "GameObject");
    EXPECT_EQ(goTree.m_Version, 4);
    std::vector<std::string> names;
    for (const TypeTree& child : goTree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    // Order matters as much as the names, because a binary stream holds fields in transfer order
    // without labels.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Component:vector", "m_Layer:unsigned int", "m_Name:string",
                                               "m_TagString:string", "m_IsActive:bool"}));

    TypeTree transformTree;
    GenerateTypeTree(go->GetTransform(), transformTree);
    names.clear();
    for (const TypeTree& child : transformTree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    // The owner comes first, from the base class transfer. Children and father appear because the
    // tree is generated without the cloning flag that makes Transform skip them.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_LocalRotation:Quaternionf",
                                               "m_LocalPosition:Vector3f", "m_LocalScale:Vector3f", "m_Children:vector",
                                               "m_Father:PPtr<Transform>"}));

    // A behaviour's stream: owner reference (8 bytes), enabled byte, padding.
    DynamicArray<UInt8> bytes;
    MemoryCacheWriter cacher(bytes);
    BinaryObjectWriter writer(0);
    writer.GetCachedWriter().InitWrite(cacher);
    script->BinaryWriteTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    // 8 bytes of reference and 1 flag byte make 9, rounded up to a multiple of 4.
    EXPECT_EQ(bytes.size(), 12u);
}
