// The device factory of this platform: the OpenGL ES 2.0 and 3.0 devices,
// made on the shell's context.
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"

int GfxDeviceTypeForAPI(int api)
{
    switch (api)
    {
    case kRenderingAPIGLES2: return kGfxRendererOpenGLES20;
    case kRenderingAPIGLES3: return kGfxRendererOpenGLES30;
    case kRenderingAPIMetal: return kGfxRendererMetal;
    default: return kGfxRendererNull;
    }
}

GfxDevice* CreateRealGfxDevice(int deviceType, GfxRenderingContext& context)
{
    if (deviceType != kGfxRendererOpenGLES20 && deviceType != kGfxRendererOpenGLES30)
        return nullptr; // Metal and anything else: not on this platform
    if (!context.Acquire())
        return nullptr;
    context.Prepare(); // as the shell's own start-up does; only the current context matters here
    if (deviceType == kGfxRendererOpenGLES20)
    {
        InitGLES2Caps(gGraphicsCaps, context);
        return KAVRA_NEW(GfxDeviceGLES20, kMemGfxDevice)(context);
    }
    InitGLES3Caps(gGraphicsCaps, context);
    return KAVRA_NEW(GfxDeviceGLES30, kMemGfxDevice)(context);
}

GfxDevice* CreateGfxDevice(int deviceType, uint32_t flags, size_t commandBufferSize, void* options,
                           GfxRenderingContext& context)
{
    (void)flags;
    (void)commandBufferSize;
    (void)options;
    return CreateRealGfxDevice(deviceType, context);
}

bool InitializeGfxDevice(GfxRenderingContext& context)
{
    const int type = GfxDeviceTypeForAPI(context.GetSelectedAPI());
    // Always the real device, created directly on this thread.
    GfxDevice* device = CreateGfxDevice(type, kGfxCreateDirectDevice, 0, nullptr, context);
    SetGfxDevice(device);
    FinishShadowsCaps(gGraphicsCaps, context.GetPhysicalMemoryMB());
    return device != nullptr;
}
