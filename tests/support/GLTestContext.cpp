#include "tests/support/GLTestContext.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/ShaderCache.h"

#include "platform/linux/RenderingContext.h"

GfxRenderingContext& GetGLTestContext()
{
    return GetPlatformRenderingContext();
}

void SelectGLTestAPI(int api)
{
    SetSelectedRenderingAPI(api);
}

void SetGLTestSurfaceSize(int width, int height)
{
    SetRenderingSurfaceSize(width, height);
}

bool MakeGLTestContext(int api)
{
    if (GetRenderingContextAPI() != 0 && GetRenderingContextAPI() != api)
        DestroyRenderingContext();
    SetSelectedRenderingAPI(api);
    SetRenderingSurfaceSize(64, 64);
    GfxRenderingContext& context = GetPlatformRenderingContext();
    if (!context.Prepare())
        return false;
    // No disk cache unless a test asks for one: results must not depend on
    // what an earlier run left behind.
    SetShaderCacheCachesFolder("");
    LogCapture quiet; // the fill logs the whole extension string
    gGraphicsCaps.ResetToDefaults();
    if (api == 2)
        InitGLES2Caps(gGraphicsCaps, context);
    else
        InitGLES3Caps(gGraphicsCaps, context);
    return true;
}

void DestroyGLTestContext()
{
    DestroyRenderingContext();
}
