/*
 * Tests how player settings answer questions about colour space, orientation, graphics level and
 * cursor, and how out-of-range values are repaired. The services installed by the fixture read two
 * globals each time they are called, so a test can change what the device supports halfway
 * through. Each test makes its own manager, which leaves the slot again at the end of the scope.
 */
#include <gtest/gtest.h>

#include "Runtime/objects/CursorRegistry.h"
#include "Runtime/player/ManagerServices.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/tests/PlayerTestSupport.h"

namespace
{

bool g_SRGB = false;
bool g_Device = false;

class PlayerSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = GetPlayerManagerServices();
        PlayerManagerServices services;
        services.deviceSupportsSRGB = [] { return g_SRGB; };
        services.isGfxDeviceCreated = [] { return g_Device; };
        SetPlayerManagerServices(services);
    }
    void TearDown() override { SetPlayerManagerServices(saved); }
    PlayerManagerServices saved;
};

TEST_F(PlayerSettingsTest, ColorSpaceDependsOnTheDevice)
{
    // Has to come before the manager is created, since -1 is the answer for an empty slot.
    EXPECT_EQ(GetPlayerActiveColorSpace(), -1); // no settings yet
    ScopedManager<PlayerSettings> settings(kPlayerSettings);
    EXPECT_TRUE(PlayerSettingsExists());
    settings->m_ActiveColorSpace = 1;
    // The wish for colour space 1 is met only if the device supports sRGB; otherwise the active
    // one falls back to 0 while the desired one stays 1.
    g_SRGB = false;
    EXPECT_EQ(GetPlayerActiveColorSpace(), 0);
    EXPECT_EQ(settings->GetDesiredColorSpace(), 1);
    g_SRGB = true;
    EXPECT_EQ(GetPlayerActiveColorSpace(), 1);
}

TEST_F(PlayerSettingsTest, ConsistencyAndOrientation)
{
    ScopedManager<PlayerSettings> settings(kPlayerSettings);
    // Values are clamped to the nearest end: colour space 5 becomes 1, rendering path -2 becomes 0
    // and, further down, 3 becomes 2.
    settings->m_ActiveColorSpace = 5;
    settings->m_RenderingPath = -2;
    settings->CheckConsistency();
    EXPECT_EQ(settings->m_ActiveColorSpace, 1);
    EXPECT_EQ(settings->m_RenderingPath, 0);
    settings->m_RenderingPath = 3;
    settings->CheckConsistency();
    EXPECT_EQ(settings->m_RenderingPath, 2);

    settings->allowedAutorotateToLandscapeRight = false;
    EXPECT_TRUE(settings->IsOrientationAllowed(0));
    EXPECT_FALSE(settings->IsOrientationAllowed(2));
    LogCapture log;
    for (int bad : {4, -1})
    {
        // Clearing the log makes each bad value produce its own message.
        log.Clear();
        EXPECT_FALSE(settings->IsOrientationAllowed(bad));
        EXPECT_TRUE(log.Contains("orientation out of range"));
    }
}

TEST_F(PlayerSettingsTest, GraphicsApiLevels)
{
    ScopedManager<PlayerSettings> settings(kPlayerSettings);
    EXPECT_TRUE(settings->IsGraphicsAPILevelAllowed(4));
    // The target is an upper limit: with 3, levels 2 and 3 pass and 4 is refused, though the
    // default target let 4 through.
    settings->targetIOSGraphics = 3;
    EXPECT_TRUE(settings->IsGraphicsAPILevelAllowed(2));
    EXPECT_TRUE(settings->IsGraphicsAPILevelAllowed(3));
    EXPECT_FALSE(settings->IsGraphicsAPILevelAllowed(4));
    EXPECT_EQ(settings->GetMobileRenderingPath(), 1);
    EXPECT_EQ(settings->defaultScreenOrientation, 4);
}

TEST_F(PlayerSettingsTest, DefaultCursorOnlyForLoadsWithADevice)
{
    ScopedManager<PlayerSettings> settings(kPlayerSettings);
    // A cursor reference that names nothing installs nothing, in every mode.
    settings->defaultCursor.SetInstanceID(12345678);
    // With a device reported, the missing cursor must be due to the unresolved reference and not
    // to the device check.
    g_Device = true;
    for (int mode : {0, 1, 2, 3, 4})
        settings->FinishLoad(mode);
    EXPECT_EQ(GetCursorImage().textureID, 0);
}

} // namespace
