// Screenshot requests from scripts: names stay inside the documents folder,
// and a capture without a device fails with its message.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/camera/Screenshot.h"
#include "Runtime/foundation/LogReport.h"

namespace
{
TEST(Screenshot, NamesStayInsideTheDocumentsFolder)
{
    SetScreenshotFolderForTests("/docs");
    struct Case
    {
        const char* name;
        bool accepted;
    } cases[] = {{"shot.png", true},       {"sub/shot.png", true}, {"a..b.png", true},         {"", false},
                 {"/etc/shot.png", false}, {"../shot.png", false}, {"sub/../../x.png", false}, {"sub/..", false},
                 {"..\\shot.png", false},  {"\\abs.png", false}};
    for (const Case& c : cases)
    {
        LogCapture log;
        RequestScreenshot(c.name, 1);
        EXPECT_EQ(IsScreenshotPending(), c.accepted) << c.name;
        EXPECT_EQ(log.Count(), c.accepted ? 0u : 1u) << c.name;
        if (c.accepted)
        {
            EXPECT_EQ(GetPendingScreenshotPath(), std::string("/docs/") + c.name);
        }
        // Without a device the capture fails, says so and clears the request.
        LogCapture capture;
        CaptureScreenshotNow();
        EXPECT_FALSE(IsScreenshotPending());
        EXPECT_EQ(capture.Contains("Failed to capture screen shot"), c.accepted) << c.name;
    }
    SetScreenshotFolderForTests("");
}

TEST(Screenshot, ALaterRequestReplacesAnEarlierOne)
{
    SetScreenshotFolderForTests("/docs");
    RequestScreenshot("first.png", 0);
    RequestScreenshot("second.png", 20);
    EXPECT_EQ(GetPendingScreenshotPath(), "/docs/second.png");
    LogCapture quiet;
    CaptureScreenshotNow();
    EXPECT_FALSE(IsScreenshotPending());
    SetScreenshotFolderForTests("");
}
} // namespace
