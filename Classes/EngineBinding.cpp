#include "Classes/EngineBinding.h"

#include "Classes/DisplayManager.h"
#include "Classes/KavraAppController.h"
#include "Classes/PlatformDelivery.h"
#include "Classes/ShellServices.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/camera/CameraClasses.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/GraphicsPlayerHooks.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/foundation/InitCleanup.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/graphics/ImageCoding.h"
#include "Runtime/graphics/ImageReference.h"
#include "Runtime/graphics/Sprite.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/graphics/TextureFormat.h"
#include "Runtime/persistence/AssetBundleCreation.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/shaders/CGProgram.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/ScreenManager.h"
#include "Runtime/player/Screenshot.h"
#include "platform/linux/DeviceProfile.h"
#include "platform/linux/PlayerPrefsStore.h"
#include "platform/linux/RenderingContext.h"

#include <cstring>

void BindingRequestOrientation(int orientation);
void BindingSetAllowedOrientations(int mask, bool notify);

namespace
{
// The class layout hashes an asset bundle is checked against.
UInt32 BuildRuntimeClassHash(int classID)
{
    const BuildSettings* settings = GetBuildSettingsOrNull();
    return settings ? settings->GetRuntimeClassHash(classID) : 0;
}

// Shaders and textures ask for the colour space before player settings exist:
// gamma until then.
int EngineActiveColorSpace()
{
    const int space = GetPlayerActiveColorSpace();
    return space < 0 ? kGammaColorSpace : space;
}

// The screen manager's view of the shell's display and device profile.
class ShellScreenPlatform : public ScreenPlatform
{
public:
    void GetSurfaceSize(int& width, int& height) const override { GetRenderingSurfaceSize(width, height); }
    float GetDPI() const override { return GetDeviceProfile().dpi; }
    int GetDeviceOrientation() const override { return GetDeviceProfile().deviceOrientation; }
    bool ResizeSurface(int width, int height, bool) override
    {
        SetDisplayRenderingResolution(0, width, height);
        return true;
    }
    void SetOrientation(int orientation) override { BindingRequestOrientation(orientation); }
    void NotifyAllowedOrientationsChanged() override
    {
        BindingSetAllowedOrientations(GetScreenManager().GetAllowedOrientations(), true);
    }
    void SetSleepTimeout(int timeout) override { SetScreenCanDarken(timeout != -1); }
};

ShellScreenPlatform g_ScreenPlatform;

// Every internal call is registered right after the runtime starts, before
// any engine object exists.
bool EngineInitializeMono(const char* managedFolder)
{
    if (!PlayerInitializeMono(managedFolder))
        return false;
    RegisterAllInternalCalls();
    return true;
}

bool EnginePlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationFolder)
{
    SetScreenPlatform(&g_ScreenPlatform);
    return PlayerInitEngineNoGraphics(dataFolder, applicationFolder);
}

void EngineGetPlayerSettings(ShellPlayerSettings& out)
{
    if (!PlayerSettingsExists())
        return;
    const PlayerSettings& settings = GetPlayerSettings();
    out.defaultScreenOrientation = settings.defaultScreenOrientation;
    out.targetIOSGraphics = settings.targetIOSGraphics;
    out.use32BitDisplayBuffer = settings.use32BitDisplayBuffer;
    out.use24BitDepthBuffer = settings.use24BitDepthBuffer;
    out.enableHWStatistics = settings.enableHWStatistics;
}

void EngineApplyStartupOrientation()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (!screen || !PlayerSettingsExists())
        return;
    screen->SetAllowedOrientationsFromSettings();
    BindingSetAllowedOrientations(screen->GetAllowedOrientations(), false);
    const int setting = GetPlayerSettings().defaultScreenOrientation;
    if (setting == 4)
        screen->RequestOrientation(5); // follow the device
    else
        screen->RequestOrientationFromSetting(setting);
}

bool EngineCreateGfxDevice()
{
    return InitializeGfxDevice(GetPlatformRenderingContext());
}

void EngineRuntimeCleanup()
{
    if (IsGfxDevice())
        DestroyGfxDevice();
    if (IsRuntimeInitialized())
        RuntimeCleanup();
}

void InputSetKeyState(int key, bool down)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(key, down);
}

void InputSetMousePosition(float x, float y)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetMousePosition(Vector2f(x, y));
}

void InputSetMouseDelta(float dx, float dy, float scroll)
{
    if (InputManager* input = GetInputManagerPtr())
    {
        input->SetMouseDelta(Vector2f(dx, dy));
        input->SetScrollDelta(Vector2f(0.0f, scroll));
    }
}

bool InputSimulateMouseWithTouches()
{
    InputManager* input = GetInputManagerPtr();
    return !input || input->GetSimulateMouseWithTouches();
}

void InputSetJoystickAxisValue(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickAxisValue(joystick, axis, value);
}

// Static managed methods by class name, looked up in every loaded image,
// with int arguments; false when the method is missing.
bool InvokeStaticWithInts(const char* className, const char* methodName, const int* arguments, int count)
{
    if (!GetScriptingManagerPtr())
        return false;
    MonoMethod* method = FindStaticMethodByClassName(className, methodName);
    if (!method)
        return false;
    ScriptingInvocation invocation(MakeScriptingMethod(method));
    for (int i = 0; i < count; ++i)
        invocation.arguments.AddInt(arguments[i]);
    invocation.Invoke();
    return true;
}

bool ScriptInvokeStatic(const char* className, const char* methodName, const int* intArgument)
{
    return InvokeStaticWithInts(className, methodName, intArgument, intArgument ? 1 : 0);
}

void SendMouseEvents(int mouseUsed)
{
    const int arguments[] = {mouseUsed, 1};
    InvokeStaticWithInts("SendMouseEvents", "DoSendMouseEvents", arguments, 2);
}

bool EncodeScreenshotPNG(const unsigned char* rgb, int width, int height, int rowBytes, std::string& png)
{
    ImageRef image(width, height, rowBytes, kTexFormatRGB24, const_cast<unsigned char*>(rgb));
    DynamicArray<uint8_t> bytes;
    if (!image.IsValidImage() || !ConvertImageToPNGBuffer(image, bytes))
        return false;
    png.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

void FlushMessages()
{
    FlushSendMessageQueue(GetSendMessageQueue());
}

// Shaders and the GUI find the built-in resources through the default
// resources table, filled during graphics start-up.
Object* FindBuiltinResource(const char* name, int classID)
{
    return GetDefaultResourceManager().GetResource(classID, name);
}

Shader* FindGUITextureShader()
{
    return GetBuiltinResource<Shader>("Internal-GUITexture.shader");
}

void InitializeBuiltinResources()
{
    InitializeDefaultResources();
}

} // namespace

EngineEntry MakePlayerEngineEntry()
{
    PlayerPlatformHooks platform;
    platform.updateDisplayLinkInterval = &UpdateDisplayLinkInterval;
    platform.stopPlatformInput = &StopPlatformInput;
    platform.resetPlatformInput = &ResetPlatformInput;
    platform.platformResumeHook = &PlatformResumeHook;
    platform.sendHardwareStatsOnce = &SendHardwareStatsOnce;
    platform.releaseHardwareStatsRequest = &ReleaseHardwareStatsRequest;
    platform.deliverPlatformNotifications = &DeliverPlatformNotifications;
    platform.flushSendMessageQueue = &FlushMessages;
    platform.deliverQueuedPlatformCall = &DeliverQueuedPlatformCall;
    platform.syncPlayerPrefs = &SyncPlayerPrefs;
    SetPlayerPlatformHooks(platform);
    GetPlayerSubsystemHooks().sendMouseEvents = &SendMouseEvents;
    GetPlayerSubsystemHooks().initializeDefaultResources = &InitializeBuiltinResources;
    SetBuiltinResourceHook(&FindBuiltinResource);
    InstallGraphicsPlayerHooks();
    SetGUITextureShaderFinder(&FindGUITextureShader);
    SetScreenshotEncoder(&EncodeScreenshotPNG);

    // The areas above the player: texture classes, and the
    // texture uploads that background loading leaves to the main thread.
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        AddPlayerClassRegistration(&RegisterTextureClasses);
        AddPlayerClassRegistration(&RegisterSpriteClasses);
        AddPlayerClassRegistration(&RegisterShaderClassCallbacks);
        AddPlayerClassRegistration(&RegisterCameraClasses);
        AddPlayerClassRegistration(&RegisterMeshClasses);
        AddPlayerClassRegistration(&AssetBundle::RegisterClass);
        EnsureTextureTransferRegistered();
    }
    SetActiveColorSpaceQuery(&EngineActiveColorSpace);
    AssetBundleCompatibilityHooks bundleChecks = GetAssetBundleCompatibilityHooks();
    bundleChecks.runtimeClassHash = &BuildRuntimeClassHash;
    SetAssetBundleCompatibilityHooks(bundleChecks);
    PreloadManagerHooks preload = GetPreloadManagerHooks();
    preload.textureUploadStep = &UploadQueuedTextures;
    SetPreloadManagerHooks(preload);

    InputSink input;
    input.SetKeyState = &InputSetKeyState;
    input.SetMousePosition = &InputSetMousePosition;
    input.SetMouseDelta = &InputSetMouseDelta;
    input.SimulateMouseWithTouches = &InputSimulateMouseWithTouches;
    input.SetJoystickAxisValue = &InputSetJoystickAxisValue;
    SetInputSink(input);

    ScriptCallSink scripts;
    scripts.InvokeStatic = &ScriptInvokeStatic;
    SetScriptCallSink(scripts);

    EngineEntry e;
    e.InitializeMono = &EngineInitializeMono;
    e.PlayerInitEngineNoGraphics = &EnginePlayerInitEngineNoGraphics;
    e.GetPlayerSettings = &EngineGetPlayerSettings;
    e.ApplyStartupOrientation = &EngineApplyStartupOrientation;
    e.CreateGfxDevice = &EngineCreateGfxDevice;
    e.PlayerInitEngineGraphics = &PlayerInitEngineGraphics;
    e.LoadStartupLevel = &LoadStartupLevel;
    e.PlayerLoop = &PlayerLoop;
    e.PlayerGetPause = &PlayerGetPause;
    e.PlayerSetPause = &PlayerSetPause;
    e.PlayerSetFocus = &PlayerSetFocus;
    e.PlayerRequestQuit = &PlayerRequestQuit;
    e.IsQuitRequested = &IsPlayerQuitRequested;
    e.ShutdownPlayer = &ShutdownPlayer;
    e.RuntimeCleanup = &EngineRuntimeCleanup;
    e.IsScreenshotPending = &IsScreenshotPending;
    e.CaptureScreenshotNow = &CaptureScreenshotNow;
    e.ReadFrame = &ReadFrameThroughDevice;
    return e;
}
