/*
 * Holds the player's build-time settings as plain public fields with defaults and describes how
 * they are stored. Transfer visits the fields in one fixed order for whatever back end it is
 * instantiated with, so one function describes the layout for each of them. Certain stored values
 * of two fields are replaced right after the field is transferred. The URL and source strings are
 * private, read through getters and left out of Transfer.
 */
#pragma once
// The build-time configuration of the player (manager slot 0).
#include <string>

#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/ClassNamedPPtr.h"

struct AspectRatios
{
    // All ratios are allowed until stored data says otherwise.
    bool m_4_3 = true;
    bool m_5_4 = true;
    bool m_16_10 = true;
    bool m_16_9 = true;
    bool m_Others = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The stored names contain a colon and so differ from the member names; they are the keys
        // the data is stored under and must not change when a member is renamed.
        transfer.Transfer(m_4_3, "4:3");
        transfer.Transfer(m_5_4, "5:4");
        transfer.Transfer(m_16_10, "16:10");
        transfer.Transfer(m_16_9, "16:9");
        transfer.Transfer(m_Others, "Others");
        transfer.Align();
    }
};

class PlayerSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, 129)
    DECLARE_OBJECT_SERIALIZE(PlayerSettings)
public:
    PlayerSettings(MemoryLabel label, ObjectCreationMode mode);
    ~PlayerSettings() override;

    void FinishLoad(int mode) override;
    void CheckConsistency() override;

    // Orientation 0 portrait, 1 upside down, 2 landscape right, 3 landscape
    // left; other values log "orientation out of range" and give false.
    bool IsOrientationAllowed(int orientation) const;
    // m_ActiveColorSpace when the device supports sRGB, else gamma (0).
    int GetUsableColorSpace() const;
    // The wish as stored, not what the device can do: with 1 stored and no sRGB support this gives
    // 1 while GetUsableColorSpace gives 0.
    int GetDesiredColorSpace() const { return m_ActiveColorSpace; }
    int GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    // Graphics API level L is allowed when targetIOSGraphics is -1 or >= L.
    bool IsGraphicsAPILevelAllowed(int level) const { return targetIOSGraphics == -1 || targetIOSGraphics >= level; }
    void ApplyDefaultCursor();

    const std::string& GetAbsoluteURL() const { return m_AbsoluteURL; }
    const std::string& GetSrcValue() const { return m_SrcValue; }

    bool AndroidProfiler = false;
    int defaultScreenOrientation = 4;
    int targetDevice = 2;
    int targetGlesGraphics = 1;
    // -1 allows every level in IsGraphicsAPILevelAllowed; otherwise this is the highest level
    // allowed, so 4 admits 3 and 4 but not 5.
    int targetIOSGraphics = -1;
    int targetResolution = 0;
    int accelerometerFrequency = 60;
    std::string companyName;
    std::string productName;
    Texture2DRef defaultCursor;
    Vector2f cursorHotspot;
    int defaultScreenWidth = 1024;
    int defaultScreenHeight = 768;
    int defaultScreenWidthWeb = 960;
    int defaultScreenHeightWeb = 600;
    int m_RenderingPath = 1;
    int m_MobileRenderingPath = 1;
    // 0 is gamma; CheckConsistency keeps this at 0 or 1, and GetUsableColorSpace may report 0 in
    // place of it.
    int m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_UseDX11 = true;
    bool m_Stereoscopic3D = false;
    int iosShowActivityIndicatorOnLoading = -1;
    int androidShowActivityIndicatorOnLoading = -1;
    int displayResolutionDialog = 1;
    // These four are what IsOrientationAllowed reports for orientations 0, 1, 2 and 3, in this
    // order.
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool use24BitDepthBuffer = true;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    // SetRunInBackground changes this at run time and lifts a pause when turning it on.
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;
    bool prepareIOSForRecording = false;
    bool enableHWStatistics = true;
    bool usePlayerLog = true;
    bool stripPhysics = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool m_Reserved = false;
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableRigmon = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    bool visibleInBackground = false;
    int macFullscreenMode = 2;
    int d3d9FullscreenMode = 1;
    bool d3d11ForceExclusiveMode = false;
    unsigned int xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    int videoMemoryForVertexBuffers = 0;
    AspectRatios m_SupportedAspectRatios;
    std::string iPhoneBundleIdentifier = "com.Company.ProductName";
    bool metroEnableIndependentInputSource = false;
    bool metroEnableLowLatencyPresentationAPI = false;

private:
    // Neither string is part of Transfer, so loading the settings does not fill them.
    std::string m_AbsoluteURL;
    std::string m_SrcValue;
};

// Order matters here: a back end that stores values one after another finds each field only by its
// place, so the fields, their order and the aligns must stay as the stored data has them. Runs of
// flags are closed with an align before wider values follow.
template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TRANSFER(AndroidProfiler);
    transfer.Align();
    TRANSFER(defaultScreenOrientation);
    TRANSFER(targetDevice);
    TRANSFER(targetGlesGraphics);
    TRANSFER(targetIOSGraphics);
    // A stored 9000 is replaced by 4, so IsGraphicsAPILevelAllowed then admits levels up to 4.
    if (targetIOSGraphics == 9000)
        targetIOSGraphics = 4;
    TRANSFER(targetResolution);
    // Mapped in one chain so that a value is changed at most once: 2 becomes 0, 1 becomes 6, and
    // all others stay.
    if (targetResolution == 2)
        targetResolution = 0;
    else if (targetResolution == 1)
        targetResolution = 6;
    TRANSFER(accelerometerFrequency);
    transfer.Align();
    TRANSFER(companyName);
    TRANSFER(productName);
    TRANSFER(defaultCursor);
    TRANSFER(cursorHotspot);
    TRANSFER(defaultScreenWidth);
    TRANSFER(defaultScreenHeight);
    TRANSFER(defaultScreenWidthWeb);
    TRANSFER(defaultScreenHeightWeb);
    TRANSFER(m_RenderingPath);
    TRANSFER(m_MobileRenderingPath);
    TRANSFER(m_ActiveColorSpace);
    TRANSFER(m_MTRendering);
    TRANSFER(m_MobileMTRendering);
    TRANSFER(m_UseDX11);
    TRANSFER(m_Stereoscopic3D);
    transfer.Align();
    TRANSFER(iosShowActivityIndicatorOnLoading);
    TRANSFER(androidShowActivityIndicatorOnLoading);
    TRANSFER(displayResolutionDialog);
    TRANSFER(allowedAutorotateToPortrait);
    TRANSFER(allowedAutorotateToPortraitUpsideDown);
    TRANSFER(allowedAutorotateToLandscapeRight);
    TRANSFER(allowedAutorotateToLandscapeLeft);
    TRANSFER(useOSAutorotation);
    TRANSFER(use32BitDisplayBuffer);
    TRANSFER(use24BitDepthBuffer);
    // Seven flags come before this align and the next run of flags starts after it; moving a flag
    // across it would change the stored layout.
    transfer.Align();
    TRANSFER(defaultIsFullScreen);
    TRANSFER(defaultIsNativeResolution);
    TRANSFER(runInBackground);
    TRANSFER(captureSingleScreen);
    // The stored names of these two hold spaces, which the member names cannot, so they are
    // spelled out.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    TRANSFER(enableHWStatistics);
    TRANSFER(usePlayerLog);
    TRANSFER(stripPhysics);
    TRANSFER(forceSingleInstance);
    TRANSFER(resizableWindow);
    transfer.Transfer(m_Reserved, "m_Reserved");
    TRANSFER(gpuSkinning);
    TRANSFER(xboxPIXTextureCapture);
    TRANSFER(xboxEnableRigmon);
    TRANSFER(xboxEnableKinect);
    TRANSFER(xboxEnableKinectAutoTracking);
    TRANSFER(xboxEnableFitness);
    TRANSFER(visibleInBackground);
    transfer.Align();
    TRANSFER(macFullscreenMode);
    TRANSFER(d3d9FullscreenMode);
    TRANSFER(d3d11ForceExclusiveMode);
    transfer.Align();
    TRANSFER(xboxSpeechDB);
    TRANSFER(xboxEnableHeadOrientation);
    TRANSFER(xboxEnableGuest);
    transfer.Align();
    TRANSFER(videoMemoryForVertexBuffers);
    // Ends with its own align, so the string after it starts aligned without another call here.
    TRANSFER(m_SupportedAspectRatios);
    TRANSFER(iPhoneBundleIdentifier);
    transfer.Align();
    TRANSFER(metroEnableIndependentInputSource);
    TRANSFER(metroEnableLowLatencyPresentationAPI);
    transfer.Align();
}

// Manager slot 0; it must exist.
PlayerSettings& GetPlayerSettings();
bool PlayerSettingsExists();
// -1 while no player settings exist, else the usable colour space. The
// engine binding hands it to the shader area's colour-space query.
int GetPlayerActiveColorSpace();
// The class's initialisation step: old names of renamed fields.
void RegisterPlayerSettingsFieldNameConversions();
