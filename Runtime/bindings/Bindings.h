#pragma once
// The registration tables of the engine API, one per class group, and the
// registration of all of them at scripting start-up.
#include "Runtime/bindings/InternalCall.h"

extern const InternalCallTable kObjectInternalCalls;
extern const InternalCallTable kComponentInternalCalls;
extern const InternalCallTable kTransformInternalCalls;
extern const InternalCallTable kMonoBehaviourInternalCalls;
extern const InternalCallTable kApplicationInternalCalls;
extern const InternalCallTable kDebugInternalCalls;
extern const InternalCallTable kDisplayInternalCalls;
extern const InternalCallTable kResourcesInternalCalls;
extern const InternalCallTable kTextAssetInternalCalls;
extern const InternalCallTable kAudioInternalCalls;
extern const InternalCallTable kScriptRecordInternalCalls;
extern const InternalCallTable kAssetBundleInternalCalls;
extern const InternalCallTable kWWWInternalCalls;
extern const InternalCallTable kTextureInternalCalls;
extern const InternalCallTable kShaderInternalCalls;
extern const InternalCallTable kMaterialInternalCalls;
extern const InternalCallTable kProceduralMaterialInternalCalls;
extern const InternalCallTable kGraphicsInternalCalls;
extern const InternalCallTable kMaterialPropertyBlockInternalCalls;
extern const InternalCallTable kScreenInternalCalls;
extern const InternalCallTable kGLInternalCalls;
extern const InternalCallTable kComputeShaderInternalCalls;
extern const InternalCallTable kComputeBufferInternalCalls;
extern const InternalCallTable kMeshInternalCalls;
extern const InternalCallTable kMeshFilterInternalCalls;
extern const InternalCallTable kCombineInstanceInternalCalls;
extern const InternalCallTable kRendererInternalCalls;
extern const InternalCallTable kSkyboxInternalCalls;
extern const InternalCallTable kProjectorInternalCalls;
extern const InternalCallTable kLensFlareInternalCalls;
extern const InternalCallTable kSpriteInternalCalls;
extern const InternalCallTable kSpriteRendererInternalCalls;
extern const InternalCallTable kSkinnedMeshRendererInternalCalls;
extern const InternalCallTable kLineRendererInternalCalls;
extern const InternalCallTable kTrailRendererInternalCalls;
extern const InternalCallTable kSpriteDataUtilityInternalCalls;
extern const InternalCallTable kTimeInternalCalls;
extern const InternalCallTable kVector3InternalCalls;
extern const InternalCallTable kQuaternionInternalCalls;
extern const InternalCallTable kMatrix4x4InternalCalls;
extern const InternalCallTable kBoundsInternalCalls;
extern const InternalCallTable kMathfInternalCalls;
extern const InternalCallTable kCameraInternalCalls;
extern const InternalCallTable kGradientInternalCalls;
extern const InternalCallTable kGizmosInternalCalls;
extern const InternalCallTable kLightInternalCalls;
extern const InternalCallTable kLightProbeGroupInternalCalls;
extern const InternalCallTable kQualitySettingsInternalCalls;
extern const InternalCallTable kRenderSettingsInternalCalls;
extern const InternalCallTable kLightmapSettingsInternalCalls;
extern const InternalCallTable kLightProbesInternalCalls;
extern const InternalCallTable kOcclusionAreaInternalCalls;
extern const InternalCallTable kOcclusionPortalInternalCalls;
extern const InternalCallTable kGeometryUtilityInternalCalls;
extern const InternalCallTable kLODGroupInternalCalls;
extern const InternalCallTable kParticleSystemInternalCalls;
extern const InternalCallTable kLegacyParticlesInternalCalls;
extern const InternalCallTable kFontInternalCalls;
extern const InternalCallTable kTextGeneratorInternalCalls;
extern const InternalCallTable kTextMeshInternalCalls;
extern const InternalCallTable kEventInternalCalls;
extern const InternalCallTable kRandomInternalCalls;
extern const InternalCallTable kPlayerPrefsInternalCalls;
extern const InternalCallTable kInputInternalCalls;
extern const InternalCallTable kSystemInfoInternalCalls;
extern const InternalCallTable kKeyboardInternalCalls;
extern const InternalCallTable kHandheldInternalCalls;
extern const InternalCallTable kNotificationInternalCalls;
extern const InternalCallTable kAdsInternalCalls;
extern const InternalCallTable kGameCenterInternalCalls;
extern const InternalCallTable kGUIInternalCalls;
extern const InternalCallTable kGUILayoutUtilityInternalCalls;
extern const InternalCallTable kGUIUtilityInternalCalls;
extern const InternalCallTable kGUIClipInternalCalls;
extern const InternalCallTable kGUISettingsInternalCalls;
extern const InternalCallTable kGUIStyleStateInternalCalls;
extern const InternalCallTable kRectOffsetInternalCalls;
extern const InternalCallTable kGUIStyleInternalCalls;
extern const InternalCallTable kGUIElementInternalCalls;
extern const InternalCallTable kGUITextureInternalCalls;
extern const InternalCallTable kGUITextInternalCalls;
extern const InternalCallTable kGUILayerInternalCalls;
extern const InternalCallTable kRectTransformInternalCalls;
extern const InternalCallTable kCanvasGroupInternalCalls;
extern const InternalCallTable kCanvasInternalCalls;
extern const InternalCallTable kCanvasRendererInternalCalls;
extern const InternalCallTable kRectTransformUtilityInternalCalls;

// Every table, in registration order.
std::vector<const InternalCallTable*> GetEngineInternalCallTables();

// Registers every table, in a fixed order, once the runtime has started and
// before any managed code of the engine API runs. Answers false when a name
// was refused (already registered by another body).
bool RegisterAllInternalCalls();

// Called in place of ending the process after a managed exception that no
// script caught reached the main thread; null restores the default.
void SetNativeUnhandledExceptionHook(void (*hook)());

// Fills the download entries of a coroutine wait table: a coroutine that
// yields a WWW goes on in the first frame after the download is done.
struct CoroutineWaitHooks;
void InstallDownloadCoroutineHooks(CoroutineWaitHooks& hooks);
