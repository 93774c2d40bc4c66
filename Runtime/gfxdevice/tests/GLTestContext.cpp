#include "Runtime/gfxdevice/tests/GLTestContext.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/ShaderCache.h"

#include "platform/linux/RenderingContext.h"

bool MakeGLTestContext(int api)
{
    if (GetRenderingContextAPI() != 0 && GetRenderingContextAPI() != api)
        DestroyRenderingContext();
    SetSelectedRenderingAPI(api);
    SetRenderingSurfaceSize(64, 64);
    if (!PrepareRenderingContext())
        return false;
    // No disk cache unless a test asks for one: results must not depend on
    // what an earlier run left behind.
    SetShaderCacheCachesFolder("");
    LogCapture quiet; // the fill logs the whole extension string
    gGraphicsCaps.ResetToDefaults();
    if (api == 2)
        InitGLES2Caps(gGraphicsCaps);
    else
        InitGLES3Caps(gGraphicsCaps);
    return true;
}

void DestroyGLTestContext()
{
    DestroyRenderingContext();
}
