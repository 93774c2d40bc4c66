/*
 * Checks the process-wide table of platform callbacks behind system language, URL opening, network
 * reachability and frame-rate changes. Each test installs an empty table first and then one with
 * lambdas, and looks at the results through the free functions. The lambdas capture nothing, so
 * they exchange data with the tests through file-level globals.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/player/ApplicationServices.h"

namespace
{
// Restores the process-wide services a test replaces.
class ApplicationServicesTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Saved = GetApplicationServices(); }
    void TearDown() override
    {
        SetApplicationServices(m_Saved);
        // The frame rate is stored outside the table, so restoring the table alone would leak it
        // into the next test.
        ResetTargetFrameRateForTests();
    }

private:
    ApplicationServices m_Saved;
};

const char* g_Code = nullptr;
std::string g_Opened;
int g_Rate = 0;

TEST_F(ApplicationServicesTest, LanguageCodesBecomeSystemLanguageValues)
{
    ApplicationServices services;
    SetApplicationServices(services);
    EXPECT_EQ(SystemLanguageOfPlatform(), 42) << "no platform: unknown";
    services.systemLanguageCode = [] { return g_Code; };
    SetApplicationServices(services);
    // "hr" and "sr" share the value 31; unknown, empty and null codes all end at 42.
    const struct
    {
        const char* code;
        int value;
    } cases[] = {{"af", 0},  {"en", 10}, {"de", 15}, {"ja", 22}, {"hr", 31},   {"sr", 31},
                 {"nb", 26}, {"vi", 39}, {"xx", 42}, {"", 42},   {nullptr, 42}};
    for (const auto& c : cases)
    {
        g_Code = c.code;
        EXPECT_EQ(SystemLanguageOfPlatform(), c.value) << (c.code ? c.code : "null");
    }
}

TEST_F(ApplicationServicesTest, RequestsReachTheInstalledSides)
{
    ApplicationServices services;
    SetApplicationServices(services);
    OpenURLThroughPlatform("https://example.com/");
    EXPECT_EQ(InternetReachabilityOfPlatform(), 0);
    // With no callback installed the rate is still stored.
    SetTargetFrameRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);

    // The view does not own its characters, so they are copied.
    services.openURL = [](std::string_view url) { g_Opened = std::string(url); };
    services.internetReachability = [] { return 2; };
    services.targetFrameRateChanged = [](int rate) { g_Rate = rate; };
    SetApplicationServices(services);
    OpenURLThroughPlatform("https://example.com/");
    EXPECT_EQ(g_Opened, "https://example.com/");
    EXPECT_EQ(InternetReachabilityOfPlatform(), 2);
    SetTargetFrameRate(60);
    EXPECT_EQ(g_Rate, 60);
    EXPECT_EQ(GetTargetFrameRate(), 60);
}
} // namespace
