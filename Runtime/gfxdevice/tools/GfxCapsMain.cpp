// kavra-gfxcaps: creates the graphics device for an API on the headless
// context and prints what the capability fill found.
//   kavra-gfxcaps [--api=2|3] [--quiet-log]
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "tests/support/GLTestContext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Returns 0 after printing or after --help, 1 when the device cannot be created and 2 for a bad
// command line.
int main(int argc, char** argv)
{
    int api = kRenderingAPIGLES3;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // rfind with position 0 tests only for a prefix, and 6 is the length of "--api=". Text
        // that is not a number makes atoi return 0, which the check after the loop rejects.
        if (arg.rfind("--api=", 0) == 0)
            api = std::atoi(arg.c_str() + 6);
        else if (arg == "--help" || arg == "-h")
        {
            std::printf("usage: kavra-gfxcaps [--api=2|3]\n");
            return 0;
        }
        else
        {
            std::fprintf(stderr, "kavra-gfxcaps: unknown argument '%s'\n", argv[i]);
            return 2;
        }
    }
    if (api != kRenderingAPIGLES2 && api != kRenderingAPIGLES3)
    {
        std::fprintf(stderr, "kavra-gfxcaps: --api must be 2 or 3\n");
        return 2;
    }
    // The API must be chosen before GetGLTestContext supplies the context that the device is built
    // on.
    SelectGLTestAPI(api);
    if (!InitializeGfxDevice(GetGLTestContext()))
    {
        std::fprintf(stderr, "gfx device initialization failed\n");
        return 1;
    }
    std::fflush(stdout);
    std::fputs(DescribeGfxDeviceCaps(gGraphicsCaps).c_str(), stdout);
    std::fflush(stdout);
    // The device goes before the context, because releasing its GL objects needs a live context.
    DestroyGfxDevice();
    DestroyGLTestContext();
    return 0;
}
