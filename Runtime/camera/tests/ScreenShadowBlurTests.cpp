/*
 * Checks how the blur fails: with its shader missing, the caller gets back the very texture it
 * passed in, and a null source yields null.
 */
#include "Runtime/camera/ScreenShadowBlur.h"
#include "Runtime/camera/tests/CameraTestSupport.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/objects/Object.h"

#include <gtest/gtest.h>

TEST(ScreenShadowBlur, MissingBlurShaderGivesTheSourceBackAndLogsOnce)
{
    EnsureCameraTestClasses();
    RenderTexture* source = NewObjectFromCode<RenderTexture>();
    LogCapture log;
    EXPECT_EQ(source, BlurScreenShadows(source, 100.0f, 1.0f, 1.0f));
    EXPECT_EQ(source, BlurScreenShadows(source, 100.0f, 1.0f, 1.0f));
    // Both calls above fail, yet the message may appear only once.
    EXPECT_EQ(1u, log.CountContaining("Hidden/Shadow-ScreenBlur was not found"));
    EXPECT_EQ(nullptr, BlurScreenShadows(nullptr, 100.0f, 1.0f, 1.0f));
    DestroySingleObject(source);
}
