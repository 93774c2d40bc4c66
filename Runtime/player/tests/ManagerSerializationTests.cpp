/*
 * Writes managers built in code to a serialized file in memory, reads them into a second object
 * and compares the fields. The same tests generate type trees and check names, types, versions,
 * flags and order, since these describe the stored layout. Make supplies the source, ReadBack the
 * copy, and Node looks up a tree node by its dotted path. The two objects are freed differently:
 * the source with DestroyTestObject, the copy, which isn't registered, with DestroyUnregistered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/TypeTree.h"
#include "Runtime/persistence/TypeTreeBuilder.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/player/tests/PlayerTestSupport.h"

namespace
{

// Registers the classes first, because creation by class ID needs them. The cast is unchecked and
// relies on the class ID being T's own. The caller frees the object with DestroyTestObject.
template<class T>
T* Make()
{
    RegisterPlayerTestClasses();
    T* object = static_cast<T*>(CreateObjectByClassID(T::GetClassIDStatic()));
    object->ResetToDefaults();
    return object;
}

// Round-trips the object and reports problems as non-fatal failures, so it can return null and
// callers assert on the result before using it. The caller frees the copy with
// DestroyUnregistered.
template<class T>
T* ReadBack(T& source)
{
    // Starts as false because WriteAndReadBack leaves it alone when it gives up before reading.
    bool exact = false;
    Object* read = WriteAndReadBack(source, &exact);
    EXPECT_NE(read, nullptr);
    EXPECT_TRUE(exact) << source.GetClassName() << " read a different size than it wrote";
    return static_cast<T*>(read);
}

// Returns the raw file, for tests that look at the stored bytes. The object gets ID 1 in file "f",
// and the same ID and file name have to go to both the reference table and the writer.
DynamicArray<UInt8> FileBytes(Object& object)
{
    WriterReferenceTable refs;
    refs.Assign(object.GetInstanceID(), "f", 1);
    DynamicArray<UInt8> bytes;
    BuildSerializedFile({{1, &object}}, refs, "f", bytes);
    return bytes;
}

// Plain byte search with no regard for field borders, so the text may be found anywhere in the
// file, type data included.
bool Contains(const DynamicArray<UInt8>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// A path that isn't found fails the test but still yields an empty node, so the caller can read a
// member without dereferencing null. That node is static because the returned reference outlives
// the call.
const TypeTree& Node(const TypeTree& tree, const char* path)
{
    const TypeTree* node = FindTypeTreeNodeByPath(tree, path);
    static const TypeTree missing;
    EXPECT_NE(node, nullptr) << path;
    return node ? *node : missing;
}

TEST(ManagerSerialization, InputAxesStoreKeyNamesAndReplaceTheDefaults)
{
    InputManager* source = Make<InputManager>();
    source->GetAxes().clear();
    InputAxis a("Fire9");
    a.positiveButton = StringToKeyCode("joystick 11 button 19");
    a.negativeButton = StringToKeyCode("space");
    a.altPositiveButton = 37; // a code without a name
    a.descriptiveName = "shoot";
    a.gravity = 2.5f;
    a.sensitivity = 7;
    a.snap = true;
    a.invert = true;
    a.type = kAxisJoystick;
    a.axis = 4;
    a.joyNum = 3;
    a.value = 0.75f; // not serialized
    source->GetAxes() = {a, InputAxis("Second"), InputAxis("Third")};

    const DynamicArray<UInt8> bytes = FileBytes(*source);
    // Finding the names as text in the raw file shows that keys are stored by name and not by
    // number.
    EXPECT_TRUE(Contains(bytes, "joystick 11 button 19"));
    EXPECT_TRUE(Contains(bytes, "space"));

    InputManager* read = ReadBack(*source);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetAxes().size(), 3u); // the 18 defaults are replaced
    const InputAxis& b = read->GetAxes()[0];
    EXPECT_EQ(b.GetName(), "Fire9");
    EXPECT_EQ(b.descriptiveName, "shoot");
    // Reading turns the names back into codes: "joystick 11 button 19" gives 569 and "space" gives
    // 32.
    EXPECT_EQ(b.positiveButton, 569);
    EXPECT_EQ(b.negativeButton, 32);
    EXPECT_EQ(b.altPositiveButton, 0); // written as "", read back as no key
    EXPECT_EQ(b.gravity, 2.5f);
    EXPECT_EQ(b.sensitivity, 7.0f);
    EXPECT_TRUE(b.snap);
    EXPECT_TRUE(b.invert);
    EXPECT_EQ(b.type, kAxisJoystick);
    EXPECT_EQ(b.axis, 4);
    EXPECT_EQ(b.joyNum, 3);
    // The source held 0.75, so a zero here shows that the value never went through the file.
    EXPECT_EQ(b.value, 0.0f);
    EXPECT_EQ(read->GetAxes()[2].GetName(), "Third");
    // This axis was built from a name alone, so 0.001 is the constructor's default.
    EXPECT_EQ(read->GetAxes()[2].dead, 0.001f);

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    EXPECT_EQ(tree.m_Type, "InputManager");
    EXPECT_EQ(tree.m_Version, 2);
    EXPECT_EQ(Node(tree, "m_Axes").m_Type, "vector");
    // Masking compares the 0x800 bit alone; other flags on the node don't matter here.
    EXPECT_EQ(Node(tree, "m_Axes").m_MetaFlag & 0x800u, 0x800u);
    // A vector's elements sit below an "Array" node, whose "data" child describes one element.
    EXPECT_EQ(Node(tree, "m_Axes.Array.data").m_Type, "InputAxis");
    EXPECT_EQ(Node(tree, "m_Axes.Array.data").m_Version, 3);
    EXPECT_EQ(Node(tree, "m_Axes.Array.data.positiveButton").m_Type, "string");
    EXPECT_EQ(Node(tree, "m_Axes.Array.data.positiveButton").m_MetaFlag & 0x800u, 0x800u);
    EXPECT_EQ(Node(tree, "m_Axes.Array.data.joyNum").m_Type, "int");
    DestroyUnregistered(read);
    DestroyTestObject(source);
}

TEST(ManagerSerialization, QualityLevelsRoundTripAndRepair)
{
    QualitySettings* source = Make<QualitySettings>();
    source->SetStrippedMaximumLODLevel(2);
    // Three values a level may not keep. After CheckConsistency on the copy, 6 samples become 4,
    // and 3 cascades and 3 blend weights both become 2.
    source->GetLevelsForEditing()[4].antiAliasing = 6;
    source->GetLevelsForEditing()[4].shadowCascades = 3;
    source->GetLevelsForEditing()[4].blendWeights = 3;
    QualitySettings* read = ReadBack(*source);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetLevelCount(), 6);
    EXPECT_EQ(read->GetCurrentIndex(), 3);
    EXPECT_EQ(read->GetStrippedMaximumLODLevel(), 2);
    EXPECT_EQ(read->GetLevelNames(), source->GetLevelNames());
    EXPECT_EQ(read->GetLevels()[5].particleRaycastBudget, 4096);
    EXPECT_TRUE(read->GetLevels()[3].softVegetation);
    EXPECT_FLOAT_EQ(read->GetLevels()[4].lodBias, 1.5f);
    read->CheckConsistency();
    EXPECT_EQ(read->GetLevels()[4].antiAliasing, 4);
    EXPECT_EQ(read->GetLevels()[4].shadowCascades, 2);
    EXPECT_EQ(read->GetLevels()[4].blendWeights, 2);

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    EXPECT_EQ(tree.m_Version, 5);
    EXPECT_EQ(Node(tree, "m_QualitySettings.Array.data").m_Version, 2);
    // The low twelve bits must be exactly 0x801, so a stray flag among them fails the test, while
    // higher bits are ignored.
    EXPECT_EQ(Node(tree, "m_QualitySettings.Array.data.softVegetation").m_MetaFlag & 0xFFFu, 0x801u);
    EXPECT_EQ(Node(tree, "m_StrippedMaximumLODLevel").m_MetaFlag & 0x800u, 0u);
    // Order matters as well as names: the current index comes first in the stored data.
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_CurrentQuality");
    DestroyUnregistered(read);

    // An empty list is repaired to the single level "Good".
    source->GetLevelsForEditing().clear();
    read = ReadBack(*source);
    ASSERT_NE(read, nullptr);
    read->CheckConsistency();
    ASSERT_EQ(read->GetLevelCount(), 1);
    EXPECT_EQ(read->GetLevels()[0].name, "Good");
    // The source's index was 3, which lies outside a list of one level, so the repair has to bring
    // it down to 0 as well.
    EXPECT_EQ(read->GetCurrentIndex(), 0);
    DestroyUnregistered(read);
    DestroyTestObject(source);
}

TEST(ManagerSerialization, PlayerSettingsFieldsUpgradesAndConversions)
{
    PlayerSettings* source = Make<PlayerSettings>();
    EXPECT_EQ(source->iPhoneBundleIdentifier, "com.Company.ProductName");
    EXPECT_TRUE(source->m_SupportedAspectRatios.m_4_3 && source->m_SupportedAspectRatios.m_Others);
    source->companyName = "Kavra";
    source->productName = "Demo";
    source->cursorHotspot = Vector2f(3, 4);
    source->defaultScreenWidthWeb = 800;
    // With all bits set, a signed or narrower field would not come back equal.
    source->xboxSpeechDB = 0xFFFFFFFFu;
    source->prepareIOSForRecording = true;
    source->m_SupportedAspectRatios.m_16_9 = false;
    // This is the last field in the tree, so it also tells whether the fields before it were read
    // with the sizes they were written in.
    source->metroEnableLowLatencyPresentationAPI = true;
    PlayerSettings* read = ReadBack(*source);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->companyName, "Kavra");
    EXPECT_EQ(read->productName, "Demo");
    EXPECT_EQ(read->cursorHotspot.y, 4.0f);
    EXPECT_EQ(read->defaultScreenWidthWeb, 800);
    EXPECT_EQ(read->xboxSpeechDB, 0xFFFFFFFFu);
    EXPECT_TRUE(read->prepareIOSForRecording);
    EXPECT_FALSE(read->m_SupportedAspectRatios.m_16_9);
    EXPECT_TRUE(read->m_SupportedAspectRatios.m_Others);
    EXPECT_TRUE(read->metroEnableLowLatencyPresentationAPI);
    DestroyUnregistered(read);

    // Old values are converted by every pass, reading included.
    struct Case
    {
        // Old values beside what they turn into: graphics 9000 becomes 4, while 3 and -1 stay;
        // resolution 1 becomes 6 and 2 becomes 0, while 3 stays.
        int graphics, expectedGraphics, resolution, expectedResolution;
    } cases[] = {{9000, 4, 1, 6}, {3, 3, 2, 0}, {-1, -1, 3, 3}};
    for (const Case& c : cases)
    {
        // Each case needs a fresh object, since writing converts the fields of the object being
        // written.
        PlayerSettings* reader = Make<PlayerSettings>();
        reader->targetIOSGraphics = c.graphics;
        reader->targetResolution = c.resolution;
        // The writer stores the value as it stands and upgrades its own copy
        // afterwards, so the file holds the old value for the reader.
        read = ReadBack(*reader);
        EXPECT_EQ(reader->targetIOSGraphics, c.expectedGraphics);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->targetIOSGraphics, c.expectedGraphics);
        EXPECT_EQ(read->targetResolution, c.expectedResolution);
        DestroyUnregistered(read);
        DestroyTestObject(reader);
    }

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    EXPECT_EQ(tree.m_Version, 3);
    EXPECT_EQ(Node(tree, "defaultCursor").m_Type, "PPtr<Texture2D>");
    EXPECT_EQ(Node(tree, "cursorHotspot").m_Type, "Vector2f");
    // The stored names may hold spaces and colons, which no C++ member name can. They are separate
    // from the member names and have to stay the same when a member is renamed.
    EXPECT_EQ(Node(tree, "Override IPod Music").m_Type, "bool");
    EXPECT_EQ(Node(tree, "m_SupportedAspectRatios.16:10").m_Type, "bool");
    EXPECT_EQ(Node(tree, "xboxSpeechDB").m_Type, "unsigned int");
    EXPECT_EQ(tree.m_Children.back().m_Name, "metroEnableLowLatencyPresentationAPI");
    // Adding or removing a serialized field changes this count, and the test must then be updated
    // with it.
    EXPECT_EQ(tree.m_Children.size(), 62u);

    // Older data names for the web screen size.
    InitFieldNameConversions();
    RegisterPlayerSettingsFieldNameConversions();
    // The lookup goes from the current field name to the set of older ones, so data that still
    // says "defaultWebScreenWidth" can be matched to defaultScreenWidthWeb.
    const FieldNameSet* old = GetFieldNameConversions("PlayerSettings", "defaultScreenWidthWeb");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->count("defaultWebScreenWidth"), 1u);
    old = GetFieldNameConversions("PlayerSettings", "defaultScreenHeightWeb");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->count("defaultWebScreenHeight"), 1u);
    DestroyTestObject(source);
}

TEST(ManagerSerialization, LightmapSettingsAndProbeGroup)
{
    LightmapSettings* source = Make<LightmapSettings>();
    source->SetLightmapsMode(kDirectionalLightmapsMode);
    source->SetBakedColorSpace(1);
    source->SetUseDualLightmapsInForward(true);
    LightmapSettings* read = ReadBack(*source);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetLightmapsMode(), kDirectionalLightmapsMode);
    EXPECT_EQ(read->GetBakedColorSpace(), 1);
    // The source was given true, but a copy in directional mode reports false.
    EXPECT_FALSE(read->UseDualLightmapsInForward());
    DestroyUnregistered(read);

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    EXPECT_EQ(Node(tree, "m_LightProbes").m_Type, "PPtr<LightProbes>");
    // A reference is a node with children of its own, so a path can go on into it.
    EXPECT_EQ(Node(tree, "m_LightProbes.m_FileID").m_Type, "int");
    EXPECT_EQ(Node(tree, "m_Lightmaps.Array.data").m_Type, "LightmapData");
    EXPECT_EQ(Node(tree, "m_Lightmaps.Array.data.m_IndirectLightmap").m_Type, "PPtr<Texture2D>");
    // Two references are stored per entry, although the runtime table of texture IDs holds three
    // for each.
    EXPECT_EQ(Node(tree, "m_Lightmaps.Array.data").m_Children.size(), 2u);
    EXPECT_EQ(Node(tree, "m_UseDualLightmapsInForward").m_Type, "bool");
    DestroyTestObject(source);

    LightProbeGroup* group = Make<LightProbeGroup>();
    TypeTree groupTree;
    GenerateTypeTree(*group, groupTree);
    EXPECT_EQ(groupTree.m_Type, "LightProbeGroup");
    // The enabled flag is stored as a UInt8, unlike the bool fields checked above, so the two
    // types can't be swapped in the tree.
    EXPECT_EQ(Node(groupTree, "m_Enabled").m_Type, "UInt8");
    DestroyTestObject(group);
}

TEST(ManagerSerialization, TimeManagerFields)
{
    TimeManager* source = Make<TimeManager>();
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    // Has to be fatal: the loop below indexes a three-element array once per child, and a fourth
    // child would run past its end.
    ASSERT_EQ(tree.m_Children.size(), 3u);
    const char* names[3] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale"};
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, names[i++]);
        EXPECT_EQ(child.m_Type, "float");
    }
    DestroyTestObject(source);
}

} // namespace
