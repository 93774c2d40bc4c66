/*
 * Checks the size limit of the lightmap list, the texture ID table derived from it, and the mode,
 * probe and name accessors. The fixture holds a LightmapSettings manager in its slot and swaps the
 * process-wide services for a set that fills in just the texture ID lookup, which reads a map
 * shared with the tests. A test has to fill that map before it sets its lightmaps. Teardown puts
 * the saved services back and empties the map, so nothing leaks into the next test.
 */
#include <gtest/gtest.h>

#include <map>

#include "Runtime/player/LightmapSettings.h"
#include "Runtime/player/ManagerServices.h"
#include "Runtime/player/tests/PlayerTestSupport.h"

namespace
{

// Texture identifiers by instance ID for the objects the test makes.
std::map<int, unsigned> g_TextureIDs;

class LightmapSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = GetPlayerManagerServices();
        PlayerManagerServices services;
        services.textureIDOf = [](Object* texture) {
            auto it = g_TextureIDs.find(texture->GetInstanceID());
            return it == g_TextureIDs.end() ? 0u : it->second;
        };
        SetPlayerManagerServices(services);
    }
    void TearDown() override
    {
        SetPlayerManagerServices(saved);
        g_TextureIDs.clear();
    }
    // Entry i gets instance ID 1000 + 2 * i, so Entries(10) runs from 1000 to 1018 and an ID tells
    // which position it came from.
    std::vector<LightmapData> Entries(int n)
    {
        std::vector<LightmapData> list(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            list[static_cast<size_t>(i)].m_Lightmap.SetInstanceID(1000 + 2 * i);
        return list;
    }
    PlayerManagerServices saved;
    ScopedManager<LightmapSettings> lightmaps{kLightmapSettings};
};

TEST_F(LightmapSettingsTest, AppendStopsAtTheLimit)
{
    lightmaps->SetLightmaps(Entries(250));
    LogCapture log;
    lightmaps->AppendLightmaps(Entries(10));
    EXPECT_TRUE(log.Contains(
        "Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 4 lightmaps. "
        "Objects that use lightmaps past that limit won't get proper lightmaps."));
    ASSERT_EQ(lightmaps->GetLightmaps().size(), 254u);
    // Index 253 is the fourth appended entry (253 - 250 = 3), and 1000 + 2 * 3 = 1006.
    EXPECT_EQ(lightmaps->GetLightmaps()[253].m_Lightmap.GetInstanceID(), 1006);
    EXPECT_EQ(lightmaps->GetLightmapTextureIDCount(), 254);

    log.Clear();
    // The list is full now, so 254 - 254 = 0 entries fit; the message is still logged and the size
    // stays put.
    lightmaps->AppendLightmaps(Entries(1));
    EXPECT_TRUE(log.Contains(
        "Can't append 1 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 0 lightmaps."));
    EXPECT_EQ(lightmaps->GetLightmaps().size(), 254u);

    lightmaps->SetLightmaps(Entries(2));
    log.Clear();
    lightmaps->AppendLightmaps(Entries(3));
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(lightmaps->GetLightmaps().size(), 5u);
}

TEST_F(LightmapSettingsTest, TextureTableHasZeroForMissingTextures)
{
    Object* probe = CreateObjectByClassID(LightProbeGroup::kClassID); // any live object will do
    // A non-zero entry for the probe, so a zero in the table must come from refusing a non-texture
    // and not from a failed lookup.
    g_TextureIDs[probe->GetInstanceID()] = 77;
    std::vector<LightmapData> list(2);
    list[0].m_Lightmap.SetInstanceID(probe->GetInstanceID()); // not a texture: 0
    list[1].m_IndirectLightmap.SetInstanceID(999999);         // missing: 0
    lightmaps->SetLightmaps(list);
    const std::vector<unsigned>& ids = lightmaps->GetLightmapTextureIDs();
    ASSERT_EQ(ids.size(), 6u);
    // Two lightmaps give six IDs, three for each entry, including the references left unset.
    for (unsigned id : ids)
        EXPECT_EQ(id, 0u);
    lightmaps->SetLightmaps({});
    EXPECT_TRUE(lightmaps->GetLightmapTextureIDs().empty());
    EXPECT_EQ(lightmaps->GetLightmapTextureIDCount(), 0);
    DestroyTestObject(probe);
}

TEST_F(LightmapSettingsTest, ModesProbesAndNames)
{
    lightmaps->SetUseDualLightmapsInForward(true);
    EXPECT_TRUE(lightmaps->UseDualLightmapsInForward());
    for (int mode : {kSingleLightmapsMode, kDirectionalLightmapsMode})
    {
        lightmaps->SetLightmapsMode(mode);
        EXPECT_FALSE(lightmaps->UseDualLightmapsInForward());
    }
    Object* probes = CreateObjectByClassID(LightProbeGroup::kClassID);
    lightmaps->SetLightProbes(probes);
    // The instance ID is kept as given, although the typed getter on the next line refuses the
    // object.
    EXPECT_EQ(lightmaps->GetLightProbesInstanceID(), probes->GetInstanceID());
    EXPECT_EQ(lightmaps->GetLightProbes(), nullptr); // not a LightProbes object
    lightmaps->SetLightProbes(nullptr);
    EXPECT_EQ(lightmaps->GetLightProbesInstanceID(), 0);
    DestroyTestObject(probes);
    EXPECT_STREQ(LightmapsModeName(1), "Dual Lightmaps");
    EXPECT_STREQ(LightmapsModeName(3), "RNM");
    // An unknown mode gives an empty string and not null; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(LightmapsModeName(4), "");
}

} // namespace
