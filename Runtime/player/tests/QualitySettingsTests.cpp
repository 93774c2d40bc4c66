/*
 * Tests the list of quality levels: selecting, loading, changing and repairing them, and what each
 * step sends to the rest of the engine. The services record pushed values in g_Pushed, preferences
 * live in memory, and a fake screen counts surface rebuilds. Changes to anti-aliasing or vsync
 * only leave a request with the screen manager, so a test calls EndFrame to carry it out and see
 * whether a rebuild happened.
 */
#include <gtest/gtest.h>

#include "Runtime/player/ManagerServices.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/player/tests/PlayerTestSupport.h"

namespace
{

// Last values pushed through the services. The -100 defaults mark what hasn't been pushed, and
// count goes up with the anisotropic mode, which serves as the sign that a level was applied.
struct Pushed
{
    int aniso = -100, mipLimit = -100, maxLOD = -100, count = 0;
    float lodBias = -100;
    bool reload = false;
};
Pushed g_Pushed;

class QualitySettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = GetPlayerManagerServices();
        PlayerManagerServices services;
        services.setGlobalAnisotropicMode = [](int mode) {
            g_Pushed.aniso = mode;
            ++g_Pushed.count;
        };
        services.setGlobalMipmapLimit = [](int limit, bool reload) {
            g_Pushed.mipLimit = limit;
            g_Pushed.reload = reload;
        };
        services.setLODBias = [](float bias) { g_Pushed.lodBias = bias; };
        services.setMaximumLODLevel = [](int level) { g_Pushed.maxLOD = level; };
        SetPlayerManagerServices(services);
        // Comes after the services are set, because it extends the current set. The record is
        // reset last, so a test starts from a clean count.
        InstallTestPreferences();
        ClearTestPreferences();
        g_Pushed = Pushed();
    }
    void TearDown() override
    {
        SetPlayerManagerServices(saved);
        ClearTestPreferences();
    }
    // Applies the frame's pending requests; returns the surface rebuilds.
    int EndFrame()
    {
        // Takes the difference, so rebuilds from earlier frames aren't counted again.
        const int before = fake.platform.resizes;
        fake.screen().ApplyRequestedChanges();
        return fake.platform.resizes - before;
    }
    PlayerManagerServices saved;
    // Declared before the manager, so the screen exists when the manager is created and is
    // destroyed after it.
    ScopedFakeScreen fake;
    ScopedManager<QualitySettings> quality{kQualitySettings};
};

TEST_F(QualitySettingsTest, DefaultLevels)
{
    ASSERT_EQ(quality->GetLevelCount(), 6);
    EXPECT_EQ(quality->GetCurrentIndex(), 3);
    EXPECT_EQ(quality->GetCurrentLevel().name, "Good");
    const std::vector<std::string> names = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    EXPECT_EQ(quality->GetLevelNames(), names);
    const QualitySetting& fantastic = quality->GetLevels()[5];
    EXPECT_EQ(fantastic.pixelLightCount, 4);
    EXPECT_EQ(fantastic.shadowCascades, 4);
    EXPECT_EQ(fantastic.shadowDistance, 150.0f);
    EXPECT_EQ(fantastic.antiAliasing, 2);
    EXPECT_TRUE(fantastic.softParticles);
    EXPECT_EQ(quality->GetLevels()[0].textureQuality, 1);
    EXPECT_EQ(quality->GetLevels()[2].anisotropicTextures, 1);
    EXPECT_FLOAT_EQ(quality->GetLevels()[1].lodBias, 0.4f);
    // The free function reads the manager in the slot, so this is the distance of the current
    // level, "Good".
    EXPECT_EQ(GetShadowDistance(), 40.0f);
}

TEST_F(QualitySettingsTest, SelectLevelStoresAppliesAndRebuildsOnlyWhenNeeded)
{
    // An index past the end picks the last level: 99 becomes 5, and it is the clamped value that
    // goes to the preferences.
    quality->SelectLevel(99, true);
    EXPECT_EQ(quality->GetCurrentLevel().name, "Fantastic");
    EXPECT_EQ(TestPreferenceInt(kGraphicsQualityPrefKey, -1), 5);
    EXPECT_EQ(g_Pushed.aniso, 2);
    EXPECT_EQ(g_Pushed.mipLimit, 0);
    EXPECT_TRUE(g_Pushed.reload);
    EXPECT_FLOAT_EQ(g_Pushed.lodBias, 2.0f);
    EXPECT_EQ(EndFrame(), 1);             // anti-aliasing 0 -> 2
    EXPECT_EQ(fake.platform.width, 1136); // the same size, requested again

    g_Pushed = Pushed();
    quality->SelectLevel(4, true); // same anti-aliasing and vsync
    EXPECT_EQ(g_Pushed.count, 1);
    EXPECT_FLOAT_EQ(g_Pushed.lodBias, 1.5f);
    EXPECT_EQ(EndFrame(), 0);

    // A negative index becomes 0 and is stored too. With false as the second argument, no rebuild
    // follows.
    quality->SelectLevel(-3, false);
    EXPECT_EQ(quality->GetCurrentLevel().name, "Fastest");
    EXPECT_EQ(TestPreferenceInt(kGraphicsQualityPrefKey, -1), 0);
    EXPECT_EQ(EndFrame(), 0);
}

TEST_F(QualitySettingsTest, ReapplyKeepsAPendingRequest)
{
    // The setter applies the level again and so requests a resolution too. It must repeat the
    // waiting 800 x 600 full-screen request and not the current 1136 x 640, and both end in a
    // single rebuild.
    fake.screen().RequestResolution(800, 600, true, 30); // landscape keeps its shape
    quality->SetAntiAliasing(4);
    EXPECT_EQ(fake.screen().GetRequestedWidth(), 800);
    EXPECT_EQ(fake.screen().GetRequestedFullScreen(), 1);
    EXPECT_EQ(EndFrame(), 1);
    EXPECT_EQ(fake.platform.width, 800);
    EXPECT_TRUE(fake.platform.lastFullScreen);
}

TEST_F(QualitySettingsTest, FinishLoadTakesThePreferenceWithinTheList)
{
    // With three levels the valid indices are 0 to 2, so a stored 9 gives 2 and a stored -1 gives
    // 0. The last case depends on the one before it: nothing is stored, and the index stays at the
    // 1 that case left.
    quality->GetLevelsForEditing().resize(3);
    struct Case
    {
        bool stored;
        int preference, expected;
    } cases[] = {{true, 9, 2}, {true, -1, 0}, {true, 1, 1}, {false, 0, 1}}; // none stored: keep the loaded index
    for (const Case& c : cases)
    {
        ClearTestPreferences();
        if (c.stored)
            GetPlayerManagerServices().prefsSetInt(kGraphicsQualityPrefKey, c.preference);
        g_Pushed = Pushed();
        quality->FinishLoad(kFinishLoadFromFile);
        EXPECT_EQ(quality->GetCurrentIndex(), c.expected) << c.preference;
        EXPECT_EQ(g_Pushed.count, 1);
        // Loading applies the level but asks for no surface rebuild.
        EXPECT_EQ(EndFrame(), 0);
    }
}

TEST_F(QualitySettingsTest, StrippedMaximumLODLevelRaisesTheLevelInPlayMode)
{
    quality->SetStrippedMaximumLODLevel(2);
    quality->ApplyCurrentLevel(-1, false);
    EXPECT_EQ(g_Pushed.maxLOD, 2);
    // The larger of the level's own value and the stripped one is pushed: 5 is above 2 and goes
    // through unchanged.
    quality->SetMaximumLODLevel(5);
    EXPECT_EQ(g_Pushed.maxLOD, 5);
}

TEST_F(QualitySettingsTest, SettersClampOrRepair)
{
    // Cascade counts drop to the next lower valid one, so 3 becomes 2, but 0 is raised to 1.
    quality->SetShadowCascades(0);
    EXPECT_EQ(quality->GetCurrentLevel().shadowCascades, 1);
    quality->SetShadowCascades(3);
    EXPECT_EQ(quality->GetCurrentLevel().shadowCascades, 2);
    quality->SetShadowDistance(-5);
    EXPECT_EQ(quality->GetCurrentLevel().shadowDistance, 0.0f);
    quality->SetShadowProjection(7);
    EXPECT_EQ(quality->GetCurrentLevel().shadowProjection, 1);
    quality->SetPixelLightCount(-4); // stored as given
    EXPECT_EQ(quality->GetCurrentLevel().pixelLightCount, -4);

    // Setters that run the repair clamp through it and push the level.
    quality->SetMasterTextureLimit(20);
    EXPECT_EQ(quality->GetCurrentLevel().textureQuality, 10);
    EXPECT_EQ(g_Pushed.mipLimit, 10);
    // The -4 stored above is repaired here, because the repair covers the whole level and not just
    // the field being set.
    EXPECT_EQ(quality->GetCurrentLevel().pixelLightCount, 0);
    quality->SetAnisotropicTextures(9);
    EXPECT_EQ(g_Pushed.aniso, 3);
    quality->SetBlendWeights(3);
    EXPECT_EQ(quality->GetCurrentLevel().blendWeights, 2);
    quality->SetVSyncCount(5);
    EXPECT_EQ(quality->GetCurrentLevel().vSyncCount, 2);
    // The setters since the start of the test add up to one rebuild, as requests wait until the
    // end of the frame.
    EXPECT_EQ(EndFrame(), 1);

    // An unchanged value does nothing.
    g_Pushed = Pushed();
    quality->SetLODBias(quality->GetCurrentLevel().lodBias);
    EXPECT_EQ(g_Pushed.count, 0);
    // The earlier 5 was stored as 2, so this is no change and requests nothing.
    quality->SetVSyncCount(2);
    EXPECT_EQ(EndFrame(), 0);
}

TEST_F(QualitySettingsTest, AnEmptyListNeverIndexesOutOfRange)
{
    // The current index is still 3 with no level behind it, so reading the current level must not
    // index the list directly.
    quality->GetLevelsForEditing().clear();
    EXPECT_EQ(quality->GetCurrentLevel().name, "Good");
    quality->SelectLevel(2, true);
    ASSERT_EQ(quality->GetLevelCount(), 1);
    EXPECT_EQ(quality->GetCurrentIndex(), 0);
    // Empties the list again to show that a setter also restores a level before writing; the 8
    // ends up in the new one.
    quality->GetLevelsForEditing().clear();
    quality->SetAntiAliasing(8);
    EXPECT_EQ(quality->GetLevelCount(), 1);
    EXPECT_EQ(quality->GetCurrentLevel().antiAliasing, 8);
}

} // namespace
