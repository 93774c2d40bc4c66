#pragma once
// Device creation. The factory lives with the OpenGL ES devices
// (GfxDeviceFactoryGLES.cpp); the device base knows none of them.
#include <cstddef>
#include <cstdint>

#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxRenderingContext.h"

enum GfxCreateDeviceFlags
{
    kGfxCreateDirectDevice = 4,
};

// The device type (a kGfxRenderer code) of a rendering API code;
// kGfxRendererNull for an unknown code.
int GfxDeviceTypeForAPI(int api);

// Makes the device for the API the context was chosen for and makes it the
// current device (null when none can be made), then finishes the
// capabilities. Returns whether a device exists. The device keeps using the
// context, which must outlive it.
bool InitializeGfxDevice(GfxRenderingContext& context);

// Prepares the context, fills the capabilities and makes the device of a
// type (a kGfxRenderer code); null for a type this platform has no device for.
GfxDevice* CreateRealGfxDevice(int deviceType, GfxRenderingContext& context);
// The device factory. There is no threaded front end on this platform, so it
// always makes the real device.
GfxDevice* CreateGfxDevice(int deviceType, uint32_t flags, size_t commandBufferSize, void* options,
                           GfxRenderingContext& context);
