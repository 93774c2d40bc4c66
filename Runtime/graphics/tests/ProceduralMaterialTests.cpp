/*
 * Checks how a procedural material takes property changes, queues rebuilds and shares its output
 * textures. The fixture creates the Substance system before each test and destroys it after the
 * objects the test has made. Changes made through the setters wait for a rebuild, which is either
 * queued and finished by the system's Integrate, or carried out at once by
 * RebuildTexturesImmediately. The remaining tests cover a material with no outputs, a clone that
 * parts from its source, and a material destroyed while it is queued.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/graphics/ProceduralMaterial.h"
#include "Runtime/graphics/ProceduralTexture.h"
#include "Runtime/graphics/SubstanceSystem.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/objects/Object.h"

namespace
{
class ProceduralMaterialTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite; InitAllClassRecords comes last so that it sees each class
    // registered above it.
    static void SetUpTestSuite()
    {
        RegisterTextureClassesForTests();
        RegisterObjectClass<Kavra::Material>();
        RegisterObjectClass<ProceduralMaterial>();
        RegisterObjectClass<ProceduralTexture>();
        InitAllClassRecords();
    }
    void SetUp() override { CreateSubstanceSystem(); }
    // Goes through m_Made backwards while the Substance system still exists, so a material is
    // destroyed before the output texture that was pushed ahead of it.
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroySingleObject(*it);
        DestroySubstanceSystem();
    }

    // A material with one output and the inputs of a small package.
    ProceduralMaterial* MakeMaterial()
    {
        ProceduralMaterial* material = NewObjectFromCode<ProceduralMaterial>(kMemBaseObject);
        ProceduralTexture* output = NewObjectFromCode<ProceduralTexture>(kMemTexture);
        output->SetName("Rock_Diffuse");
        m_Made.push_back(output);
        m_Made.push_back(material);
        DynamicArray<SubstanceInput>& inputs = material->GetInputsForEditing();
        SubstanceInput count;
        count.name = "count";
        // No minimum is set on this input, so the case that stores -4 as 0 relies on the default
        // minimum.
        count.internalType = kSubstanceInteger1;
        count.flags = kSubstanceInputClamped;
        count.maximum = 10;
        inputs.push_back(count);
        SubstanceInput roughness;
        roughness.name = "roughness";
        roughness.flags = kSubstanceInputClamped;
        roughness.maximum = 1;
        inputs.push_back(roughness);
        SubstanceInput pattern;
        pattern.name = "pattern";
        pattern.type = kProceduralPropertyEnum;
        pattern.internalType = kSubstanceInteger1;
        // The item values 2 and 5 differ from the item indices 0 and 1, so a test can tell a
        // stored value from an enum index. The starting value 5 selects Tiles.
        pattern.enumValues.push_back(SubstanceEnumItem{2, EngineString("Bricks")});
        pattern.enumValues.push_back(SubstanceEnumItem{5, EngineString("Tiles")});
        pattern.value.scalar[0] = 5;
        inputs.push_back(pattern);
        material->AddTexture(output);
        return material;
    }

    // Order matters here: later entries are destroyed first, so whatever depends on an object must
    // stand after it.
    std::vector<Object*> m_Made;
};

TEST_F(ProceduralMaterialTest, ValuesAreStoredWhenTheMaterialIsRebuilt)
{
    ProceduralMaterial* material = MakeMaterial();
    material->SetProceduralFloat("roughness", 0.25f);
    EXPECT_EQ(material->GetProceduralFloat("roughness"), 0.0f) << "queued until the rebuild";
    material->RebuildTextures();
    EXPECT_TRUE(GetSubstanceSystem()->IsProcessing(*material));
    EXPECT_FALSE(GetSubstanceSystem()->IsBatchDone());
    // Integrate finishes the queued batch: the material leaves processing and the value set before
    // the rebuild becomes readable.
    GetSubstanceSystem()->Integrate(false);
    EXPECT_FALSE(GetSubstanceSystem()->IsProcessing(*material));
    EXPECT_EQ(material->GetProceduralFloat("roughness"), 0.25f);
    EXPECT_FALSE(material->GetGeneratedTextures()[0]->HasBeenGenerated()) << "no kit, nothing generated";
}

TEST_F(ProceduralMaterialTest, StoredValuesFollowTheInputsRules)
{
    ProceduralMaterial* material = MakeMaterial();
    // Integers are rounded before they are stored (2.6 becomes 3) and clamped inputs stop at their
    // limits (12 becomes 10). For the enum, 3.9 ends at 2 although 5 is nearer, so the nearest
    // item is not what gets picked.
    struct Case
    {
        const char* name;
        float set;
        float stored;
    } cases[] = {
        {"count", 2.6f, 3}, {"count", -4, 0}, {"count", 12, 10}, {"roughness", 1.5f, 1}, {"pattern", 3.9f, 2},
    };
    for (const Case& c : cases)
    {
        SubstanceValue value;
        value.scalar[0] = c.set;
        // SetInputValue stores the value right away, so unlike SetProceduralFloat it needs no
        // rebuild before the read.
        material->SetInputValue(c.name, value);
        EXPECT_EQ(material->GetProceduralFloat(c.name), c.stored) << c.name << " set to " << c.set;
    }
    EXPECT_EQ(material->GetProceduralEnum("pattern"), 0);
    // The enum has two items, so -1 and 2 are the indices just outside its range. Both must leave
    // the selection at 0, which the stored value 2 (Bricks) gave it.
    for (int outside : {-1, 2})
    {
        material->SetProceduralEnum("pattern", outside);
        material->RebuildTexturesImmediately();
        EXPECT_EQ(material->GetProceduralEnum("pattern"), 0) << outside;
    }
    material->SetProceduralEnum("pattern", 1);
    material->RebuildTexturesImmediately();
    EXPECT_EQ(material->GetProceduralEnum("pattern"), 1);
}

TEST_F(ProceduralMaterialTest, AMaterialWithoutOutputsIsBrokenAndNeverQueued)
{
    // Built by hand because MakeMaterial would add an output, and the lack of one is what makes
    // BindReferences mark the material as broken.
    ProceduralMaterial* material = NewObjectFromCode<ProceduralMaterial>(kMemBaseObject);
    m_Made.push_back(material);
    material->BindReferences();
    EXPECT_TRUE(material->GetFlags() & kProceduralBroken);
    material->RebuildTextures();
    EXPECT_FALSE(GetSubstanceSystem()->IsProcessing(*material));
}

TEST_F(ProceduralMaterialTest, ACloneSharesOutputsUntilItsFirstRebuild)
{
    ProceduralMaterial* material = MakeMaterial();
    material->SetAnimationUpdateRate(7);
    ProceduralMaterial* clone = material->Clone();
    m_Made.push_back(clone);
    EXPECT_EQ(clone->GetAnimationUpdateRate(), 7);
    EXPECT_TRUE(clone->HasProceduralProperty("pattern"));
    ASSERT_EQ(clone->GetGeneratedTextures().size(), 1u);
    EXPECT_EQ(clone->GetGeneratedTextures()[0], material->GetGeneratedTextures()[0]);
    EXPECT_TRUE(clone->GetFlags() & kProceduralCloneNotSetUp);

    clone->RebuildTextures();
    // Read again after the rebuild, because the rebuild replaces the shared texture in the clone's
    // list with one of its own.
    ProceduralTexture* own = clone->GetGeneratedTextures()[0];
    // Goes to the front of the list so that TearDown destroys it last, after the clone that owns
    // it.
    m_Made.insert(m_Made.begin(), own);
    EXPECT_NE(own, material->GetGeneratedTextures()[0]);
    EXPECT_EQ(own->GetOwner(), clone);
    EXPECT_EQ(clone->GetGeneratedTexture("Rock_Diffuse"), own);
    EXPECT_FALSE(clone->GetFlags() & kProceduralCloneNotSetUp);
}

TEST_F(ProceduralMaterialTest, ADestroyedMaterialLeavesTheQueues)
{
    ProceduralMaterial* material = MakeMaterial();
    material->SetProceduralFloat("roughness", 0.5f);
    material->RebuildTextures();
    // Taken out of the list first, otherwise TearDown would destroy the same material a second
    // time.
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), material));
    DestroySingleObject(material);
    EXPECT_TRUE(GetSubstanceSystem()->IsBatchDone());
    // With the material gone from the queue, this call has to run without reaching the destroyed
    // object.
    GetSubstanceSystem()->Integrate(false);
}
} // namespace
