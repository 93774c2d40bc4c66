// KavraEngine.QualitySettings, RenderSettings, LightmapSettings, LightProbes,
// OcclusionArea, OcclusionPortal and GeometryUtility: scene-wide rendering
// state and the frustum-plane helpers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/lighting/RenderSettings.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/lighting/LightProbes.h"
#include "Runtime/meshes/culling/OcclusionPortal.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/shaders/Material.h"

namespace
{
// ---- QualitySettings

QualitySettings& Quality()
{
    // Looked up at every call and never cached here, so a replaced settings object is picked up at
    // once. If there is none, the raise has to leave this function, because the next step
    // dereferences the pointer. Callers can therefore use the result without a check of their own.
    QualitySettings* quality = GetQualitySettingsOrNull();
    if (quality == nullptr)
        RaiseNullReferenceFormatted("%s", "QualitySettings");
    return *quality;
}

// The read side of the properties below. It gives a const view of the level that is current at the
// time of the call, so after a level change the same getter answers from another record. Writes
// cannot go through it and use the setters of Quality() instead.
const QualitySetting& Level()
{
    return Quality().GetCurrentLevel();
}

// Builds a new array at each call, so a script that changes the array does not rename any level.
MonoArray* QualitySettings_get_names()
{
    const std::vector<std::string> names = Quality().GetLevelNames();
    // The elements are references to strings, hence the pointer size and not a text length.
    MonoArray* array = NewManagedArray(mono_get_string_class(), sizeof(MonoString*), int(names.size()));
    // Each string is made from pointer and length, so the text is taken whole without relying on a
    // terminating zero.
    for (size_t i = 0; i < names.size(); ++i)
        SetManagedArrayElementRef(
            array, int(i),
            reinterpret_cast<MonoObject*>(NewManagedStringWithLength(names[i].data(), int(names[i].size()))));
    return array;
}

int QualitySettings_GetQualityLevel()
{
    return Quality().GetCurrentIndex();
}

// The index is clamped to the levels (99 picks the last) and remembered in
// the player preferences.
void QualitySettings_SetQualityLevel(int index, MonoBoolean applyExpensiveChanges)
{
    Quality().SelectLevel(index, applyExpensiveChanges != 0);
}
void QualitySettings_set_currentLevel(int index)
{
    // Always asks for the expensive changes as well, while QualitySettings_SetQualityLevel leaves
    // that choice to the script.
    Quality().SelectLevel(index, true);
}
void QualitySettings_IncreaseLevel(MonoBoolean applyExpensiveChanges)
{
    QualitySettings& quality = Quality();
    // No upper check is needed because SelectLevel clamps: with six levels and index 5 current,
    // this asks for 6 and stays at 5. The selection still runs in that case.
    quality.SelectLevel(quality.GetCurrentIndex() + 1, applyExpensiveChanges != 0);
}
void QualitySettings_DecreaseLevel(MonoBoolean applyExpensiveChanges)
{
    QualitySettings& quality = Quality();
    // The lower end relies on the same clamp: from index 0 this asks for -1 and ends at 0.
    quality.SelectLevel(quality.GetCurrentIndex() - 1, applyExpensiveChanges != 0);
}

// The pattern of most properties below: the getter reads a field of the current level, and the
// setter goes through a method of the settings object, which leaves that class in charge of what a
// change brings with it.
int QualitySettings_get_pixelLightCount()
{
    return Level().pixelLightCount;
}
void QualitySettings_set_pixelLightCount(int value)
{
    Quality().SetPixelLightCount(value);
}
int QualitySettings_get_shadowProjection()
{
    return Level().shadowProjection;
}
void QualitySettings_set_shadowProjection(int value)
{
    Quality().SetShadowProjection(value);
}
int QualitySettings_get_shadowCascades()
{
    return Level().shadowCascades;
}
// 1, 2 or 4: 3 becomes 2.
void QualitySettings_set_shadowCascades(int value)
{
    Quality().SetShadowCascades(value);
}
float QualitySettings_get_shadowDistance()
{
    return Level().shadowDistance;
}
void QualitySettings_set_shadowDistance(float value)
{
    Quality().SetShadowDistance(value);
}
int QualitySettings_get_masterTextureLimit()
{
    // The level's record calls this value textureQuality; scripts and the setter know it as the
    // master texture limit.
    return Level().textureQuality;
}
void QualitySettings_set_masterTextureLimit(int value)
{
    Quality().SetMasterTextureLimit(value);
}
int QualitySettings_get_anisotropicFiltering()
{
    // Another pair of names for one value: anisotropicTextures in the record is
    // anisotropicFiltering for scripts.
    return Level().anisotropicTextures;
}
void QualitySettings_set_anisotropicFiltering(int value)
{
    Quality().SetAnisotropicTextures(value);
}
float QualitySettings_get_lodBias()
{
    return Level().lodBias;
}
void QualitySettings_set_lodBias(float value)
{
    Quality().SetLODBias(value);
}
int QualitySettings_get_maximumLODLevel()
{
    return Level().maximumLODLevel;
}
void QualitySettings_set_maximumLODLevel(int value)
{
    Quality().SetMaximumLODLevel(value);
}
int QualitySettings_get_particleRaycastBudget()
{
    return Level().particleRaycastBudget;
}
void QualitySettings_set_particleRaycastBudget(int value)
{
    Quality().SetParticleRaycastBudget(value);
}
MonoBoolean QualitySettings_get_softVegetation()
{
    return Level().softVegetation;
}
void QualitySettings_set_softVegetation(MonoBoolean value)
{
    Quality().SetSoftVegetation(value != 0);
}
// The device's limit of frames queued ahead: -1 (the device's own) to 10.
int QualitySettings_get_maxQueuedFrames()
{
    // Asks the graphics device, not the quality level. Without a device the answer is -1, the same
    // number that stands for the device's own limit.
    GfxDevice* device = CurrentGfxDevice();
    return device ? device->GetMaxQueuedFrames() : -1;
}
void QualitySettings_set_maxQueuedFrames(int value)
{
    // Out-of-range values are pulled to the nearest end: 50 becomes 10 and -7 becomes -1. Without
    // a device the value is dropped, and nothing here keeps it for a device made later.
    if (GfxDevice* device = CurrentGfxDevice())
        device->SetMaxQueuedFrames(std::clamp(value, -1, 10));
}
int QualitySettings_get_vSyncCount()
{
    return Level().vSyncCount;
}
void QualitySettings_set_vSyncCount(int value)
{
    Quality().SetVSyncCount(value);
}
int QualitySettings_get_antiAliasing()
{
    return Level().antiAliasing;
}
void QualitySettings_set_antiAliasing(int value)
{
    Quality().SetAntiAliasing(value);
}
int QualitySettings_get_desiredColorSpace()
{
    // Both colour spaces come from the player settings and not from the current level, and scripts
    // can only read them. This one is the space asked for; the next getter reports the usable one,
    // so the two can differ.
    return GetPlayerSettings().GetDesiredColorSpace();
}
int QualitySettings_get_activeColorSpace()
{
    return GetPlayerSettings().GetUsableColorSpace();
}
int QualitySettings_get_blendWeights()
{
    return Level().blendWeights;
}
void QualitySettings_set_blendWeights(int value)
{
    Quality().SetBlendWeights(value);
}

// GetQualityLevel and get_currentLevel share one function, so they cannot disagree. Their setters
// are separate functions because only SetQualityLevel takes the flag for expensive changes.
const InternalCallEntry kQualityCalls[] = {
    InternalCall<&QualitySettings_get_names>("KavraEngine.QualitySettings::get_names"),
    InternalCall<&QualitySettings_GetQualityLevel>("KavraEngine.QualitySettings::GetQualityLevel"),
    InternalCall<&QualitySettings_SetQualityLevel>("KavraEngine.QualitySettings::SetQualityLevel"),
    InternalCall<&QualitySettings_GetQualityLevel>("KavraEngine.QualitySettings::get_currentLevel"),
    InternalCall<&QualitySettings_set_currentLevel>("KavraEngine.QualitySettings::set_currentLevel"),
    InternalCall<&QualitySettings_IncreaseLevel>("KavraEngine.QualitySettings::IncreaseLevel"),
    InternalCall<&QualitySettings_DecreaseLevel>("KavraEngine.QualitySettings::DecreaseLevel"),
    InternalCall<&QualitySettings_get_pixelLightCount>("KavraEngine.QualitySettings::get_pixelLightCount"),
    InternalCall<&QualitySettings_set_pixelLightCount>("KavraEngine.QualitySettings::set_pixelLightCount"),
    InternalCall<&QualitySettings_get_shadowProjection>("KavraEngine.QualitySettings::get_shadowProjection"),
    InternalCall<&QualitySettings_set_shadowProjection>("KavraEngine.QualitySettings::set_shadowProjection"),
    InternalCall<&QualitySettings_get_shadowCascades>("KavraEngine.QualitySettings::get_shadowCascades"),
    InternalCall<&QualitySettings_set_shadowCascades>("KavraEngine.QualitySettings::set_shadowCascades"),
    InternalCall<&QualitySettings_get_shadowDistance>("KavraEngine.QualitySettings::get_shadowDistance"),
    InternalCall<&QualitySettings_set_shadowDistance>("KavraEngine.QualitySettings::set_shadowDistance"),
    InternalCall<&QualitySettings_get_masterTextureLimit>("KavraEngine.QualitySettings::get_masterTextureLimit"),
    InternalCall<&QualitySettings_set_masterTextureLimit>("KavraEngine.QualitySettings::set_masterTextureLimit"),
    InternalCall<&QualitySettings_get_anisotropicFiltering>("KavraEngine.QualitySettings::get_anisotropicFiltering"),
    InternalCall<&QualitySettings_set_anisotropicFiltering>("KavraEngine.QualitySettings::set_anisotropicFiltering"),
    InternalCall<&QualitySettings_get_lodBias>("KavraEngine.QualitySettings::get_lodBias"),
    InternalCall<&QualitySettings_set_lodBias>("KavraEngine.QualitySettings::set_lodBias"),
    InternalCall<&QualitySettings_get_maximumLODLevel>("KavraEngine.QualitySettings::get_maximumLODLevel"),
    InternalCall<&QualitySettings_set_maximumLODLevel>("KavraEngine.QualitySettings::set_maximumLODLevel"),
    InternalCall<&QualitySettings_get_particleRaycastBudget>("KavraEngine.QualitySettings::get_particleRaycastBudget"),
    InternalCall<&QualitySettings_set_particleRaycastBudget>("KavraEngine.QualitySettings::set_particleRaycastBudget"),
    InternalCall<&QualitySettings_get_softVegetation>("KavraEngine.QualitySettings::get_softVegetation"),
    InternalCall<&QualitySettings_set_softVegetation>("KavraEngine.QualitySettings::set_softVegetation"),
    InternalCall<&QualitySettings_get_maxQueuedFrames>("KavraEngine.QualitySettings::get_maxQueuedFrames"),
    InternalCall<&QualitySettings_set_maxQueuedFrames>("KavraEngine.QualitySettings::set_maxQueuedFrames"),
    InternalCall<&QualitySettings_get_vSyncCount>("KavraEngine.QualitySettings::get_vSyncCount"),
    InternalCall<&QualitySettings_set_vSyncCount>("KavraEngine.QualitySettings::set_vSyncCount"),
    InternalCall<&QualitySettings_get_antiAliasing>("KavraEngine.QualitySettings::get_antiAliasing"),
    InternalCall<&QualitySettings_set_antiAliasing>("KavraEngine.QualitySettings::set_antiAliasing"),
    InternalCall<&QualitySettings_get_desiredColorSpace>("KavraEngine.QualitySettings::get_desiredColorSpace"),
    InternalCall<&QualitySettings_get_activeColorSpace>("KavraEngine.QualitySettings::get_activeColorSpace"),
    InternalCall<&QualitySettings_get_blendWeights>("KavraEngine.QualitySettings::get_blendWeights"),
    InternalCall<&QualitySettings_set_blendWeights>("KavraEngine.QualitySettings::set_blendWeights"),
};

// ---- RenderSettings (the loaded level's)

RenderSettings& Render()
{
    // The same contract as Quality(): a missing settings object raises, and whatever comes back
    // can be used unchecked. The object belongs to the loaded level, so a reference should not be
    // kept beyond the call.
    RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        RaiseNullReferenceFormatted("%s", "RenderSettings");
    return *settings;
}

MonoBoolean RenderSettings_get_fog()
{
    return Render().GetUseFog();
}
void RenderSettings_set_fog(MonoBoolean value)
{
    Render().SetUseFog(value != 0);
}
int RenderSettings_get_fogMode()
{
    return Render().GetFogMode();
}
void RenderSettings_set_fogMode(int value)
{
    Render().SetFogMode(value);
}
// Colours travel through pointers: the getter fills a struct owned by the caller, and the setter
// reads one. The settings are resolved before anything is written, so when they are missing the
// caller's struct keeps its old content.
void RenderSettings_INTERNAL_get_fogColor(ColorRGBAf* out)
{
    *out = Render().GetFogColor();
}
void RenderSettings_INTERNAL_set_fogColor(const ColorRGBAf* value)
{
    Render().SetFogColor(*value);
}
float RenderSettings_get_fogDensity()
{
    return Render().GetFogDensity();
}
void RenderSettings_set_fogDensity(float value)
{
    Render().SetFogDensity(value);
}
float RenderSettings_get_fogStartDistance()
{
    // Start and end distance map to the linear fog range of the settings, while the density above
    // is a separate value. Setting one does not convert or adjust the other.
    return Render().GetLinearFogStart();
}
void RenderSettings_set_fogStartDistance(float value)
{
    Render().SetLinearFogStart(value);
}
float RenderSettings_get_fogEndDistance()
{
    return Render().GetLinearFogEnd();
}
void RenderSettings_set_fogEndDistance(float value)
{
    Render().SetLinearFogEnd(value);
}
void RenderSettings_INTERNAL_get_ambientLight(ColorRGBAf* out)
{
    *out = Render().GetAmbientLight();
}
void RenderSettings_INTERNAL_set_ambientLight(const ColorRGBAf* value)
{
    Render().SetAmbientLight(*value);
}
float RenderSettings_get_haloStrength()
{
    return Render().GetHaloStrength();
}
void RenderSettings_set_haloStrength(float value)
{
    Render().SetHaloStrength(value);
}
float RenderSettings_get_flareStrength()
{
    return Render().GetFlareStrength();
}
void RenderSettings_set_flareStrength(float value)
{
    Render().SetFlareStrength(value);
}
float RenderSettings_get_flareFadeSpeed()
{
    return Render().GetFlareFadeSpeed();
}
void RenderSettings_set_flareFadeSpeed(float value)
{
    Render().SetFlareFadeSpeed(value);
}
MonoObject* RenderSettings_get_skybox()
{
    // The settings hold a native material, and scripts receive the managed object that belongs to
    // it.
    return GetManagedWrapper(Render().GetSkyboxMaterial());
}
// Only the reference is stored; null clears it.
void RenderSettings_set_skybox(MonoObject* material)
{
    Render().SetSkyboxMaterial(ManagedObjectRef<Kavra::Material>::GetPtr(material));
}

// Every property appears as a getter and a setter row. A row missing from the table still
// compiles, but the managed property then fails when a script first uses it.
const InternalCallEntry kRenderSettingsCalls[] = {
    InternalCall<&RenderSettings_get_fog>("KavraEngine.RenderSettings::get_fog"),
    InternalCall<&RenderSettings_set_fog>("KavraEngine.RenderSettings::set_fog"),
    InternalCall<&RenderSettings_get_fogMode>("KavraEngine.RenderSettings::get_fogMode"),
    InternalCall<&RenderSettings_set_fogMode>("KavraEngine.RenderSettings::set_fogMode"),
    InternalCall<&RenderSettings_INTERNAL_get_fogColor>("KavraEngine.RenderSettings::INTERNAL_get_fogColor"),
    InternalCall<&RenderSettings_INTERNAL_set_fogColor>("KavraEngine.RenderSettings::INTERNAL_set_fogColor"),
    InternalCall<&RenderSettings_get_fogDensity>("KavraEngine.RenderSettings::get_fogDensity"),
    InternalCall<&RenderSettings_set_fogDensity>("KavraEngine.RenderSettings::set_fogDensity"),
    InternalCall<&RenderSettings_get_fogStartDistance>("KavraEngine.RenderSettings::get_fogStartDistance"),
    InternalCall<&RenderSettings_set_fogStartDistance>("KavraEngine.RenderSettings::set_fogStartDistance"),
    InternalCall<&RenderSettings_get_fogEndDistance>("KavraEngine.RenderSettings::get_fogEndDistance"),
    InternalCall<&RenderSettings_set_fogEndDistance>("KavraEngine.RenderSettings::set_fogEndDistance"),
    InternalCall<&RenderSettings_INTERNAL_get_ambientLight>("KavraEngine.RenderSettings::INTERNAL_get_ambientLight"),
    InternalCall<&RenderSettings_INTERNAL_set_ambientLight>("KavraEngine.RenderSettings::INTERNAL_set_ambientLight"),
    InternalCall<&RenderSettings_get_haloStrength>("KavraEngine.RenderSettings::get_haloStrength"),
    InternalCall<&RenderSettings_set_haloStrength>("KavraEngine.RenderSettings::set_haloStrength"),
    InternalCall<&RenderSettings_get_flareStrength>("KavraEngine.RenderSettings::get_flareStrength"),
    InternalCall<&RenderSettings_set_flareStrength>("KavraEngine.RenderSettings::set_flareStrength"),
    InternalCall<&RenderSettings_get_flareFadeSpeed>("KavraEngine.RenderSettings::get_flareFadeSpeed"),
    InternalCall<&RenderSettings_set_flareFadeSpeed>("KavraEngine.RenderSettings::set_flareFadeSpeed"),
    InternalCall<&RenderSettings_get_skybox>("KavraEngine.RenderSettings::get_skybox"),
    InternalCall<&RenderSettings_set_skybox>("KavraEngine.RenderSettings::set_skybox"),
};

// ---- LightmapSettings (the loaded level's)

LightmapSettings& Lightmaps()
{
    // Raises if there are no settings, so the functions below work on a valid object. Like the
    // render settings it is fetched anew for each call, because another level brings its own.
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        RaiseNullReferenceFormatted("%s", "LightmapSettings");
    return *settings;
}

MonoArray* LightmapSettings_get_lightmaps()
{
    // A reference to the settings' own list, not a copy. It is converted to managed objects below
    // and not kept after the call.
    const std::vector<LightmapData>& lightmaps = Lightmaps().GetLightmaps();
    // Needed even when the list is empty, since an empty managed array has an element class too.
    // The class is looked up by name at each call, and its absence raises before any array is
    // made.
    MonoClass* dataClass = GetScriptingClass("KavraEngine.dll", "KavraEngine", "LightmapData");
    if (dataClass == nullptr)
        RaiseNullReferenceFormatted("%s", "LightmapData");
    // The lambda converts one entry: it fills two managed references from the two texture pointers
    // of the native record. Scripts get new objects, so changing one of them has no effect until
    // the array is assigned back.
    return NativeVectorToManagedArray(lightmaps, dataClass,
                                      [](const LightmapData& data, MonoObject*& lightmap, MonoObject*& indirect) {
                                          lightmap = GetManagedWrapper(data.m_Lightmap.Dereference());
                                          indirect = GetManagedWrapper(data.m_IndirectLightmap.Dereference());
                                      });
}

// A null element raises "Element %d is null".
void LightmapSettings_set_lightmaps(MonoArray* lightmaps)
{
    // The whole native list is built before the settings are looked up or changed. If an element
    // raises half-way, the old lightmaps are still in place and complete.
    std::vector<LightmapData> entries;
    ManagedArrayToNativeVector(lightmaps, entries, [](MonoObject* lightmap, MonoObject* indirect, LightmapData& out) {
        // Only instance IDs are stored, so the textures are not dereferenced here. The getter
        // resolves them when it runs.
        out.m_Lightmap.SetInstanceID(GetInstanceIDFromManaged(lightmap));
        out.m_IndirectLightmap.SetInstanceID(GetInstanceIDFromManaged(indirect));
    });
    Lightmaps().SetLightmaps(entries);
}

int LightmapSettings_get_lightmapsMode()
{
    return Lightmaps().GetLightmapsMode();
}
// 0 single, 1 dual, 2 directional, 3 RNM; anything else is refused.
void LightmapSettings_set_lightmapsMode(int value)
{
    // The unsigned comparison covers both ends at once: -1 turns into 4294967295 and is refused
    // just like 4, while 0 to 3 pass. With a signed comparison negative modes would slip through.
    if (UInt32(value) > UInt32(kRNMMode))
        RaiseArgumentError("%s", "Invalid value for lightmapsmode");
    Lightmaps().SetLightmapsMode(value);
}
int LightmapSettings_get_bakedColorSpace()
{
    return Lightmaps().GetBakedColorSpace();
}
// The colour space the lightmaps were baked in is theirs: not settable.
void LightmapSettings_set_bakedColorSpace(int)
{
}
MonoObject* LightmapSettings_get_lightProbes()
{
    // Goes the same way as the skybox: the native object is stored, and the wrapper is fetched
    // when a script asks.
    return GetManagedWrapper(Lightmaps().GetLightProbes());
}
void LightmapSettings_set_lightProbes(MonoObject* probes)
{
    Lightmaps().SetLightProbes(ManagedObjectRef<LightProbes>::GetPtr(probes));
}

// set_bakedColorSpace is bound to a function with an empty body, so a script that assigns the
// property has no effect and gets no error. Without the row the assignment would fail as an
// unbound call.
const InternalCallEntry kLightmapSettingsCalls[] = {
    InternalCall<&LightmapSettings_get_lightmaps>("KavraEngine.LightmapSettings::get_lightmaps"),
    InternalCall<&LightmapSettings_set_lightmaps>("KavraEngine.LightmapSettings::set_lightmaps"),
    InternalCall<&LightmapSettings_get_lightmapsMode>("KavraEngine.LightmapSettings::get_lightmapsMode"),
    InternalCall<&LightmapSettings_set_lightmapsMode>("KavraEngine.LightmapSettings::set_lightmapsMode"),
    InternalCall<&LightmapSettings_get_bakedColorSpace>("KavraEngine.LightmapSettings::get_bakedColorSpace"),
    InternalCall<&LightmapSettings_set_bakedColorSpace>("KavraEngine.LightmapSettings::set_bakedColorSpace"),
    InternalCall<&LightmapSettings_get_lightProbes>("KavraEngine.LightmapSettings::get_lightProbes"),
    InternalCall<&LightmapSettings_set_lightProbes>("KavraEngine.LightmapSettings::set_lightProbes"),
};

// ---- LightProbes

LightProbes& ProbesOf(MonoObject* self)
{
    // The single place where the LightProbes functions turn the managed object into the native
    // one. It returns a reference, so callers make no null check of their own.
    return ManagedObjectRef<LightProbes>::GetReference(self);
}

// Copies a block of floats into a new managed array. A count of 0 gives an empty array and skips
// the copy: there is no first element to address then, and LightProbes_get_coefficients passes a
// null pointer in that case.
MonoArray* NewFloatArray(const float* values, int count)
{
    MonoArray* array = NewManagedArray(mono_get_single_class(), sizeof(float), count);
    if (count > 0)
        std::memcpy(ManagedArrayElementAddress(array, 0, sizeof(float)), values, size_t(count) * sizeof(float));
    return array;
}

// The coefficients array is checked before the probes are resolved.
void LightProbes_INTERNAL_CALL_GetInterpolatedLightProbe(MonoObject* self, const Vector3f* position,
                                                         MonoObject* renderer, MonoArray* coefficients)
{
    // The length must be exactly 27, that is 9*3, and a longer array is refused as well. The
    // interpolation writes through a bare pointer and has no length to go by, so this check is
    // what keeps it inside the array.
    if (ManagedArrayLength(coefficients) != LightProbes::kCoefficientsPerProbe)
        RaiseArgumentError("%s", "Coefficients array must have 9*3 elements");
    const LightProbes& probes = ProbesOf(self);
    // Passed by reference and thrown away afterwards, so each script call searches afresh and
    // nothing carries over from one position to the next.
    int hint = -1;
    // The result goes straight into the script's array, with no buffer in between and no copy
    // back. The script can therefore reuse one array for many queries.
    probes.GetInterpolatedLightProbe(*position, ManagedObjectRef<Renderer>::GetPtr(renderer),
                                     static_cast<float*>(ManagedArrayElementAddress(coefficients, 0, sizeof(float))),
                                     hint);
}

MonoArray* LightProbes_get_positions(MonoObject* self)
{
    // Refers to the probes' own positions. They are copied below, so a script that edits the array
    // does not move any probe.
    const std::vector<Vector3f>& positions = ProbesOf(self).GetPositions();
    const CommonScriptingClasses* classes = GetCommonScriptingClassesOrNull();
    if (classes == nullptr || classes->vector3 == nullptr)
        RaiseNullReferenceFormatted("%s", "Vector3");
    // Elements are sized as the native Vector3f, and the block copy below depends on the managed
    // struct having the same three floats in the same order.
    MonoArray* array = NewManagedArray(classes->vector3, int(sizeof(Vector3f)), int(positions.size()));
    // An empty list may have a null data pointer, and the new array then has no element 0, so the
    // copy is skipped.
    if (!positions.empty())
        std::memcpy(ManagedArrayElementAddress(array, 0, sizeof(Vector3f)), positions.data(),
                    positions.size() * sizeof(Vector3f));
    return array;
}

MonoArray* LightProbes_get_coefficients(MonoObject* self)
{
    const std::vector<LightProbeCoefficients>& coefficients = ProbesOf(self).GetCoefficients();
    // Flattens the records into one run of floats: two probes give 54 values, and the second
    // starts at index 27. The copy begins at the first record's sh and runs on through the rest,
    // so the record must hold nothing but those floats. Any further member or padding would shift
    // every probe after the first.
    return NewFloatArray(coefficients.empty() ? nullptr : coefficients[0].sh,
                         int(coefficients.size()) * LightProbes::kCoefficientsPerProbe);
}

void LightProbes_set_coefficients(MonoObject* self, MonoArray* coefficients)
{
    // Resolved before the length check, since the expected length depends on the number of probes.
    LightProbes& probes = ProbesOf(self);
    const int count = ManagedArrayLength(coefficients);
    // The array must fit the existing probes exactly: four probes need 4*27 = 108 floats. Scripts
    // can change the values this way but not the number of probes. The layout is the one
    // LightProbes_get_coefficients returns, so its array can be edited and handed back.
    if (count != probes.GetProbeCount() * LightProbes::kCoefficientsPerProbe)
        RaiseArgumentError("%s", "Coefficients array must have probeCount*9*3 elements");
    // With no probes an empty array passes the check above. It has no first element to point at,
    // so a null pointer goes along with the count of 0.
    probes.SetCoefficients(
        count > 0 ? static_cast<const float*>(ManagedArrayElementAddress(coefficients, 0, sizeof(float))) : nullptr,
        count);
}

int LightProbes_get_count(MonoObject* self)
{
    return ProbesOf(self).GetProbeCount();
}
int LightProbes_get_cellCount(MonoObject* self)
{
    return ProbesOf(self).GetCellCount();
}

// Only the coefficients have a setter row. Positions, count and cell count are read-only for
// scripts.
const InternalCallEntry kLightProbesCalls[] = {
    InternalCall<&LightProbes_INTERNAL_CALL_GetInterpolatedLightProbe>(
        "KavraEngine.LightProbes::INTERNAL_CALL_GetInterpolatedLightProbe"),
    InternalCall<&LightProbes_get_positions>("KavraEngine.LightProbes::get_positions"),
    InternalCall<&LightProbes_get_coefficients>("KavraEngine.LightProbes::get_coefficients"),
    InternalCall<&LightProbes_set_coefficients>("KavraEngine.LightProbes::set_coefficients"),
    InternalCall<&LightProbes_get_count>("KavraEngine.LightProbes::get_count"),
    InternalCall<&LightProbes_get_cellCount>("KavraEngine.LightProbes::get_cellCount"),
};

// ---- OcclusionArea, OcclusionPortal

void OcclusionArea_INTERNAL_get_center(MonoObject* self, Vector3f* out)
{
    *out = ManagedObjectRef<OcclusionArea>::GetReference(self).GetCenter();
}
void OcclusionArea_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    // The getter stands on the left of the assignment, so it has to return a reference to the
    // stored value. If it were changed to return a copy, this line could still compile and the new
    // centre would be lost. No setter runs here that could react to the change.
    ManagedObjectRef<OcclusionArea>::GetReference(self).GetCenter() = *value;
}
void OcclusionArea_INTERNAL_get_size(MonoObject* self, Vector3f* out)
{
    *out = ManagedObjectRef<OcclusionArea>::GetReference(self).GetSize();
}
void OcclusionArea_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
{
    // Relies on GetSize returning a reference, just as the centre does, and stores the size as
    // given, without a check for negative values.
    ManagedObjectRef<OcclusionArea>::GetReference(self).GetSize() = *value;
}

const InternalCallEntry kOcclusionAreaCalls[] = {
    InternalCall<&OcclusionArea_INTERNAL_get_center>("KavraEngine.OcclusionArea::INTERNAL_get_center"),
    InternalCall<&OcclusionArea_INTERNAL_set_center>("KavraEngine.OcclusionArea::INTERNAL_set_center"),
    InternalCall<&OcclusionArea_INTERNAL_get_size>("KavraEngine.OcclusionArea::INTERNAL_get_size"),
    InternalCall<&OcclusionArea_INTERNAL_set_size>("KavraEngine.OcclusionArea::INTERNAL_set_size"),
};

MonoBoolean OcclusionPortal_get_open(MonoObject* self)
{
    return ManagedObjectRef<OcclusionPortal>::GetReference(self).GetOpen();
}
void OcclusionPortal_set_open(MonoObject* self, MonoBoolean value)
{
    // Uses a setter, unlike the area above, so the portal class sees each change of its state.
    ManagedObjectRef<OcclusionPortal>::GetReference(self).SetOpen(value != 0);
}

const InternalCallEntry kOcclusionPortalCalls[] = {
    InternalCall<&OcclusionPortal_get_open>("KavraEngine.OcclusionPortal::get_open"),
    InternalCall<&OcclusionPortal_set_open>("KavraEngine.OcclusionPortal::set_open"),
};

// ---- GeometryUtility

// The six planes (left, right, bottom, top, near, far) go into the first six
// elements; a shorter array is refused rather than written past.
void GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f* worldToClip)
{
    // Only the lower bound matters: a longer array is accepted, and its elements from index 6 on
    // keep their old content.
    if (ManagedArrayLength(planes) < 6)
        RaiseArgumentError("%s", "The planes array must hold at least 6 planes.");
    // The planes are worked out in a local array and copied in one block. The copy covers six
    // native planes, so the managed struct must have the same size and field order as the native
    // one.
    Plane extracted[6];
    ExtractProjectionPlanes(*worldToClip, extracted);
    std::memcpy(ManagedArrayElementAddress(planes, 0, sizeof(Plane)), extracted, sizeof extracted);
}

// False when the box lies wholly behind any plane of the array (every plane
// takes part, however many there are).
MonoBoolean GeometryUtility_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, const AABB* bounds)
{
    // The test works on any number of planes, so arrays other than the six made by the function
    // above can be passed too.
    const int count = ManagedArrayLength(planes);
    // With no planes nothing can exclude the box, so the answer is true. Leaving early also avoids
    // taking the address of an element that does not exist.
    if (count == 0)
        return true;
    // Points into the managed array itself, without a copy. With 70 planes the loop below tests
    // 31, 31 and then 8, starting at 0, 31 and 62, and the first run that rejects the box ends it.
    const Plane* all = static_cast<const Plane*>(ManagedArrayElementAddress(planes, 0, sizeof(Plane)));
    // A plane mask holds 31 planes: longer arrays are tested in runs.
    for (int first = 0; first < count; first += 31)
        if (!TestPlanesAABB(all + first, std::min(31, count - first), *bounds))
            return false;
    // True only says that no single plane excludes the box. A large box near a corner can lie
    // outside the volume and still pass, because it is not wholly behind any one plane. That suits
    // culling, where such a box costs some work but nothing visible is dropped.
    return true;
}

const InternalCallEntry kGeometryUtilityCalls[] = {
    InternalCall<&GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes>(
        "KavraEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes"),
    InternalCall<&GeometryUtility_INTERNAL_CALL_TestPlanesAABB>(
        "KavraEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB"),
};
} // namespace

// One registration for each managed class. A new array of calls above has no effect until it gets
// its own line here, and the first argument must differ from the names of the other tables.
KAVRA_INTERNAL_CALL_TABLE(QualitySettings, kQualityCalls);
KAVRA_INTERNAL_CALL_TABLE(RenderSettings, kRenderSettingsCalls);
KAVRA_INTERNAL_CALL_TABLE(LightmapSettings, kLightmapSettingsCalls);
KAVRA_INTERNAL_CALL_TABLE(LightProbes, kLightProbesCalls);
KAVRA_INTERNAL_CALL_TABLE(OcclusionArea, kOcclusionAreaCalls);
KAVRA_INTERNAL_CALL_TABLE(OcclusionPortal, kOcclusionPortalCalls);
KAVRA_INTERNAL_CALL_TABLE(GeometryUtility, kGeometryUtilityCalls);
