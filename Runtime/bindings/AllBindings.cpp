/*
 * Gathers the internal-call tables of the binding files into one list and registers them with the
 * scripting runtime. Registration hands over each table first and then looks each entry up again
 * by name, so the result tells whether scripts will reach exactly the functions listed. The same
 * list can be fetched as a vector for callers that want to walk the tables. A new table has no
 * effect through this path until its address is added to the list.
 */
#include "Runtime/bindings/Bindings.h"

#include <iterator>

namespace
{
// Holds only addresses of tables defined elsewhere, so the array is ready before any dynamic
// initialisation runs, and it owns nothing.
const InternalCallTable* const kTables[] = {
    &kObjectInternalCalls,
    &kComponentInternalCalls,
    &kTransformInternalCalls,
    &kMonoBehaviourInternalCalls,
    &kApplicationInternalCalls,
    &kDebugInternalCalls,
    &kDisplayInternalCalls,
    &kResourcesInternalCalls,
    &kTextAssetInternalCalls,
    &kAudioInternalCalls,
    &kScriptRecordInternalCalls,
    &kAssetBundleInternalCalls,
    &kWWWInternalCalls,
    &kTextureInternalCalls,
    &kShaderInternalCalls,
    &kMaterialInternalCalls,
    &kProceduralMaterialInternalCalls,
    &kGraphicsInternalCalls,
    &kMaterialPropertyBlockInternalCalls,
    &kScreenInternalCalls,
    &kGLInternalCalls,
    &kComputeShaderInternalCalls,
    &kComputeBufferInternalCalls,
    &kMeshInternalCalls,
    &kMeshFilterInternalCalls,
    &kCombineInstanceInternalCalls,
    &kRendererInternalCalls,
    &kSkyboxInternalCalls,
    &kProjectorInternalCalls,
    &kLensFlareInternalCalls,
    &kSpriteInternalCalls,
    &kSpriteRendererInternalCalls,
    &kSkinnedMeshRendererInternalCalls,
    &kLineRendererInternalCalls,
    &kTrailRendererInternalCalls,
    &kSpriteDataUtilityInternalCalls,
    &kTimeInternalCalls,
    &kVector3InternalCalls,
    &kMathfInternalCalls,
    &kFontInternalCalls,
    &kTextGeneratorInternalCalls,
    &kTextMeshInternalCalls,
    &kQuaternionInternalCalls,
    &kMatrix4x4InternalCalls,
    &kBoundsInternalCalls,
    &kCameraInternalCalls,
    &kEventInternalCalls,
    &kGradientInternalCalls,
    &kGizmosInternalCalls,
    &kLightInternalCalls,
    &kLightProbeGroupInternalCalls,
    &kQualitySettingsInternalCalls,
    &kRenderSettingsInternalCalls,
    &kLightmapSettingsInternalCalls,
    &kLightProbesInternalCalls,
    &kOcclusionAreaInternalCalls,
    &kOcclusionPortalInternalCalls,
    &kGeometryUtilityInternalCalls,
    &kLODGroupInternalCalls,
    &kParticleSystemInternalCalls,
    &kLegacyParticlesInternalCalls,
    &kRandomInternalCalls,
    &kPlayerPrefsInternalCalls,
    &kInputInternalCalls,
    &kSystemInfoInternalCalls,
    &kKeyboardInternalCalls,
    &kHandheldInternalCalls,
    &kNotificationInternalCalls,
    &kAdsInternalCalls,
    &kGameCenterInternalCalls,
    &kGUIInternalCalls,
    &kGUILayoutUtilityInternalCalls,
    &kGUIUtilityInternalCalls,
    &kGUIClipInternalCalls,
    &kGUISettingsInternalCalls,
    &kGUIStyleStateInternalCalls,
    &kRectOffsetInternalCalls,
    &kGUIStyleInternalCalls,
    &kGUIElementInternalCalls,
    &kGUITextureInternalCalls,
    &kGUITextInternalCalls,
    &kGUILayerInternalCalls,
    &kRectTransformInternalCalls,
    &kCanvasGroupInternalCalls,
    &kCanvasInternalCalls,
    &kCanvasRendererInternalCalls,
    &kRectTransformUtilityInternalCalls,
};
} // namespace

std::vector<const InternalCallTable*> GetEngineInternalCallTables()
{
    // Copies the pointers and not the tables: a caller may reorder or trim its vector without
    // touching the list here.
    return std::vector<const InternalCallTable*>(std::begin(kTables), std::end(kTables));
}

// Returns true only if each entry is the one found under its name. The check waits until all
// tables are in, since a later table could take over a name from an earlier one. It compares
// addresses, as a lookup that merely succeeds would hide a duplicate: of 3 entries with two
// sharing a name, at most 2 match, and the result is false.
bool RegisterAllInternalCalls()
{
    size_t expected = 0;
    size_t registered = 0;
    for (const InternalCallTable* table : kTables)
    {
        expected += table->count;
        RegisterInternalCallTable(*table);
    }
    for (const InternalCallTable* table : kTables)
        for (size_t i = 0; i < table->count; ++i)
            if (FindRegisteredInternalCall(table->entries[i].name) == &table->entries[i])
                ++registered;
    return registered == expected;
}
