/*
 * Checks that the managed fields of a script component survive two kinds of round trip: a binary
 * write and read in memory, and a serialized file read through ObjectDataFile. Both tests run Fill
 * on one FieldCarrier instance, write that component, read the data into a second FieldCarrier on
 * another game object, and compare the second instance's fields with fixed values. The file test
 * also has to translate references: a WriterReferenceTable gives objects file names and local IDs
 * on writing, and FixedResolver turns those back into live instance IDs on reading.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/tests/components/ScriptComponentFixture.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/ObjectDataFile.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/TransferBackEnds.h"

namespace
{
// Resolves the references of one stored component onto live objects.
class FixedResolver : public FileReferenceResolver
{
public:
    SInt32 gameObject = 0, component = 0, script = 0;
    // The cases mirror the IDs assigned by the file test: (0, 1) is the game object, (0, 2) the
    // component and (1, 1) the script in the external file. Another pair, such as (1, 2), resolves
    // to 0.
    SInt32 FileReferenceToInstanceID(SInt32 fileID, SInt32 pathID) override
    {
        if (fileID == 0)
            return pathID == 1 ? gameObject : pathID == 2 ? component : 0;
        return fileID == 1 && pathID == 1 ? script : 0;
    }
    void InstanceIDToFileReference(SInt32, SInt32& fileID, SInt32& pathID) override { fileID = pathID = 0; }
};

// Mono copies the raw field into value, so T has to match the field's storage: int for a 32-bit
// integer, a pointer for a reference type. The object must not be null and its class must have the
// named field.
template<class T>
T FieldValue(MonoObject* object, const char* name)
{
    T value{};
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
}
} // namespace

// A script component writes its managed fields after its own and reads them
// back into another component of the same script.
TEST_F(ScriptComponentTest, ScriptFieldsTravelWithTheComponent)
{
    Kavra::GameObject* go = NewGameObject("carrier");
    MonoBehaviour* source = AddScript(*go, "FieldCarrier");
    ASSERT_TRUE(source->HasInstance());
    CallScript(*source, "Fill");

    DynamicArray<UInt8> bytes;
    MemoryCacheWriter writeCache(bytes);
    BinaryObjectWriter writer(kIsCloningObject);
    writer.GetCachedWriter().InitWrite(writeCache);
    source->BinaryWriteTransfer(writer);
    // The cached writer has to finish before bytes is used, because the reader below takes its
    // range from bytes.size().
    writer.GetCachedWriter().CompleteWriting();

    Kavra::GameObject* other = NewGameObject("copy");
    MonoBehaviour* copy = AddScript(*other, "FieldCarrier");
    MemoryCacheReader readCache(bytes);
    BinaryObjectReader reader(kIsCloningObject);
    reader.GetCachedReader().InitRead(readCache, 0, bytes.size());
    copy->BinaryReadTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    // Ending exactly at the last byte shows that reading and writing agree on the layout; a field
    // skipped on one side would leave the position elsewhere even without a failure flag.
    EXPECT_EQ(reader.GetCachedReader().GetPosition(), bytes.size());

    MonoObject* instance = copy->GetInstance();
    ASSERT_NE(instance, nullptr);
    // Fill ran only on the source, so these values can reach the copy only through the bytes.
    EXPECT_EQ(FieldValue<int>(instance, "score"), 77);
    EXPECT_EQ(std::string(ManagedStringToUtf8(FieldValue<MonoString*>(instance, "title")).c_str()), "carrier");
    MonoObject* values = FieldValue<MonoObject*>(instance, "values");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(FieldValue<int>(values, "_size"), 2);
    MonoObject* item = FieldValue<MonoObject*>(instance, "item");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(FieldValue<int>(item, "count"), 3);

    TypeTree tree;
    GenerateTypeTree(*copy, tree);
    EXPECT_NE(FindTypeTreeNodeByPath(tree, "score"), nullptr);
    // The dotted path descends into the nested object, so its members must have nodes of their
    // own.
    EXPECT_NE(FindTypeTreeNodeByPath(tree, "item.name"), nullptr);
}

// The component stored in a serialized file beside its game object, with the
// script asset in another file, reads back with its script fields.
TEST_F(ScriptComponentTest, ScriptFieldsSurviveASerializedFile)
{
    Kavra::GameObject* go = NewGameObject("stored");
    MonoBehaviour* source = AddScript(*go, "FieldCarrier");
    CallScript(*source, "Fill");

    WriterReferenceTable references;
    references.Assign(source->GetScript().GetInstanceID(), "sharedassets0.assets", 1);
    references.Assign(go->GetInstanceID(), "level0", 1);
    references.Assign(source->GetInstanceID(), "level0", 2);
    const std::string path = std::string(GetTemporaryFolder().c_str()) + "/script_fields_level0";
    ASSERT_TRUE(WriteSerializedFile(path, "level0", {{1, go}, {2, source}}, references));

    Kavra::GameObject* other = NewGameObject("loaded");
    MonoBehaviour* loaded = AddScript(*other, "FieldCarrier");
    ObjectDataFile file;
    ASSERT_TRUE(file.InitFromFile(path, ResourceImageSet(), 7168, 2, 0));
    // Only the script was assigned to a file other than level0, which leaves one external; file ID
    // 1 in FixedResolver stands for it.
    ASSERT_EQ(file.GetExternals().size(), 1u);
    FixedResolver resolver;
    // The stored IDs now lead to the second object and component instead of the originals, while
    // the script stays the shared one. That is why buddy must come back as the loaded instance and
    // not the source.
    resolver.gameObject = other->GetInstanceID();
    resolver.component = loaded->GetInstanceID();
    resolver.script = source->GetScript().GetInstanceID();
    file.SetReferenceResolver(&resolver);
    // The existing component is passed in, and the check after the read proves that it was filled
    // in place and not replaced.
    Object* object = loaded;
    LogCapture log(true);
    file.ReadObject(2, loaded->GetInstanceID(), kCreateObjectDefault, false, nullptr, object);
    EXPECT_EQ(log.Count(), 0u);
    ASSERT_EQ(object, loaded);

    MonoObject* instance = loaded->GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(FieldValue<int>(instance, "score"), 77);
    EXPECT_EQ(std::string(ManagedStringToUtf8(FieldValue<MonoString*>(instance, "title")).c_str()), "carrier");
    EXPECT_EQ(FieldValue<int>(FieldValue<MonoObject*>(instance, "values"), "_size"), 2);
    // The component's reference to itself was stored as a file reference.
    EXPECT_EQ(FieldValue<MonoObject*>(instance, "buddy"), instance);
    DeleteFileAtPath(path);
}
