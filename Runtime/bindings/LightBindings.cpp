// KavraEngine.Light and KavraEngine.LightProbeGroup.
#include <vector>

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/camera/Flare.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/player/QualitySettings.h"

namespace
{
// Connects script-side light properties to native objects. Each Light function that takes a
// managed object turns it into a native Light through LightOf, then forwards to an accessor there,
// so the state lives in the Light and not here. The pixel light count goes to the quality settings
// instead, and the layer query goes to the light registry. Probe group calls hold no data at all.
// The two tables pair every function with its script name, and the macros at the end publish them.
Light& LightOf(MonoObject* self)
{
    return ManagedObjectRef<Light>::GetReference(self);
}

int Light_get_type(MonoObject* self)
{
    return LightOf(self).GetType();
}
void Light_set_type(MonoObject* self, int value)
{
    LightOf(self).SetType(value);
}
// A colour is handed back through the caller's pointer instead of as a return value, so out must
// point at storage for a whole ColorRGBAf.
void Light_INTERNAL_get_color(MonoObject* self, ColorRGBAf* out)
{
    *out = LightOf(self).GetColor();
}
// The colour is read through the pointer during the call, so it need not outlive it.
void Light_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    LightOf(self).SetColor(*value);
}
float Light_get_intensity(MonoObject* self)
{
    return LightOf(self).GetIntensity();
}
// Kept in 0..8.
void Light_set_intensity(MonoObject* self, float value)
{
    LightOf(self).SetIntensity(value);
}
int Light_get_shadows(MonoObject* self)
{
    return LightOf(self).GetShadows();
}
void Light_set_shadows(MonoObject* self, int value)
{
    LightOf(self).SetShadows(value);
}
// The four shadow getters read one field each from the settings struct that GetShadowSettings
// returns.
float Light_get_shadowStrength(MonoObject* self)
{
    return LightOf(self).GetShadowSettings().m_Strength;
}
// Writes go through GetShadowSettingsForWriting, never through the accessor the getters use. The
// value is assigned straight to the field, so it is stored exactly as the script gave it; the
// other shadow field setters follow the same pattern.
void Light_set_shadowStrength(MonoObject* self, float value)
{
    LightOf(self).GetShadowSettingsForWriting().m_Strength = value;
}
float Light_get_shadowBias(MonoObject* self)
{
    return LightOf(self).GetShadowSettings().m_Bias;
}
void Light_set_shadowBias(MonoObject* self, float value)
{
    LightOf(self).GetShadowSettingsForWriting().m_Bias = value;
}
float Light_get_shadowSoftness(MonoObject* self)
{
    return LightOf(self).GetShadowSettings().m_Softness;
}
void Light_set_shadowSoftness(MonoObject* self, float value)
{
    LightOf(self).GetShadowSettingsForWriting().m_Softness = value;
}
float Light_get_shadowSoftnessFade(MonoObject* self)
{
    return LightOf(self).GetShadowSettings().m_SoftnessFade;
}
void Light_set_shadowSoftnessFade(MonoObject* self, float value)
{
    LightOf(self).GetShadowSettingsForWriting().m_SoftnessFade = value;
}
float Light_get_range(MonoObject* self)
{
    return LightOf(self).GetRange();
}
// Never below 0.
void Light_set_range(MonoObject* self, float value)
{
    LightOf(self).SetRange(value);
}
float Light_get_spotAngle(MonoObject* self)
{
    return LightOf(self).GetSpotAngle();
}
void Light_set_spotAngle(MonoObject* self, float value)
{
    LightOf(self).SetSpotAngle(value);
}
float Light_get_cookieSize(MonoObject* self)
{
    return LightOf(self).GetCookieSize();
}
void Light_set_cookieSize(MonoObject* self, float value)
{
    LightOf(self).SetCookieSize(value);
}
// Scripts get the managed wrapper of the texture, not the native pointer.
MonoObject* Light_get_cookie(MonoObject* self)
{
    return GetManagedWrapper(LightOf(self).GetCookie());
}
// Null clears the cookie.
void Light_set_cookie(MonoObject* self, MonoObject* cookie)
{
    Light& light = LightOf(self);
    // GetPtr is used here, where LightOf uses GetReference, because a missing cookie is a legal
    // value and has to arrive as a null pointer.
    light.SetCookie(ManagedObjectRef<Texture>::GetPtr(cookie));
}
MonoObject* Light_get_flare(MonoObject* self)
{
    return GetManagedWrapper(LightOf(self).GetFlare());
}
// Follows the same path as the cookie setter: the light is resolved first, then the flare as a
// pointer that may be null.
void Light_set_flare(MonoObject* self, MonoObject* flare)
{
    Light& light = LightOf(self);
    light.SetFlare(ManagedObjectRef<Flare>::GetPtr(flare));
}
int Light_get_renderMode(MonoObject* self)
{
    return LightOf(self).GetRenderMode();
}
// 0 auto, 1 important, 2 not important; anything else is refused.
void Light_set_renderMode(MonoObject* self, int value)
{
    Light& light = LightOf(self);
    // The casts to unsigned let one comparison catch both ends of the range: -1 becomes
    // 4294967295, which is above 2, just as 3 is. The code relies on the raise not returning,
    // since nothing else keeps a refused value from SetRenderMode.
    if (UInt32(value) > UInt32(kLightRenderModeNotImportant))
        RaiseArgumentError("%s", "Invalid value for renderMode");
    light.SetRenderMode(value);
}
MonoBoolean Light_get_alreadyLightmapped(MonoObject* self)
{
    return LightOf(self).GetActuallyLightmapped();
}
// The script's byte-sized boolean is compared with 0, so a value such as 2 still arrives as plain
// true.
void Light_set_alreadyLightmapped(MonoObject* self, MonoBoolean value)
{
    LightOf(self).SetActuallyLightmapped(value != 0);
}
// The mask is unsigned natively and signed in script. With all 32 bits set the script reads -1,
// and a mask that holds layer 31 reads as negative.
int Light_get_cullingMask(MonoObject* self)
{
    return int(LightOf(self).GetCullingMask());
}
void Light_set_cullingMask(MonoObject* self, int value)
{
    // The cast back keeps the bit pattern: -1 from script selects all 32 layers.
    LightOf(self).SetCullingMask(UInt32(value));
}
// The current quality level's.
int Light_get_pixelLightCount()
{
    // There is no self, as the count is not a property of one light. Without quality settings the
    // answer is 0.
    QualitySettings* quality = GetQualitySettingsOrNull();
    return quality ? quality->GetCurrentLevel().pixelLightCount : 0;
}
// The value is dropped silently when there are no quality settings to hold it.
void Light_set_pixelLightCount(int value)
{
    if (QualitySettings* quality = GetQualitySettingsOrNull())
        quality->SetPixelLightCount(value);
}

// The registry's lights of the type whose culling mask holds the layer, in
// registry order; layers outside 0..31 match nothing.
MonoArray* Light_GetLights(int type, int layer)
{
    // The matches are gathered natively first, because the managed array needs its final length
    // when it is created.
    std::vector<Light*> lights;
    GetLightRegistry().GetLights(type, layer, lights);
    MonoClass* lightClass = GetScriptingClassForClassID(Light::GetClassIDStatic());
    // The element class must be known before the array can be made, so a missing one raises even
    // if no light matched.
    if (lightClass == nullptr)
        RaiseNullReferenceFormatted("%s", "Light");
    // Elements are references, hence the pointer size. With no matches the script gets an array of
    // length 0, not null.
    MonoArray* array = NewManagedArray(lightClass, sizeof(MonoObject*), int(lights.size()));
    for (size_t i = 0; i < lights.size(); ++i)
        SetManagedArrayElementRef(array, int(i), GetManagedWrapper(lights[i]));
    return array;
}

// Each row ties a function, given as a template argument, to the full name of its managed method.
// The string has to match the script declaration, so renaming on one side means renaming on both.
const InternalCallEntry kLightCalls[] = {
    InternalCall<&Light_get_type>("KavraEngine.Light::get_type"),
    InternalCall<&Light_set_type>("KavraEngine.Light::set_type"),
    InternalCall<&Light_INTERNAL_get_color>("KavraEngine.Light::INTERNAL_get_color"),
    InternalCall<&Light_INTERNAL_set_color>("KavraEngine.Light::INTERNAL_set_color"),
    InternalCall<&Light_get_intensity>("KavraEngine.Light::get_intensity"),
    InternalCall<&Light_set_intensity>("KavraEngine.Light::set_intensity"),
    InternalCall<&Light_get_shadows>("KavraEngine.Light::get_shadows"),
    InternalCall<&Light_set_shadows>("KavraEngine.Light::set_shadows"),
    InternalCall<&Light_get_shadowStrength>("KavraEngine.Light::get_shadowStrength"),
    InternalCall<&Light_set_shadowStrength>("KavraEngine.Light::set_shadowStrength"),
    InternalCall<&Light_get_shadowBias>("KavraEngine.Light::get_shadowBias"),
    InternalCall<&Light_set_shadowBias>("KavraEngine.Light::set_shadowBias"),
    InternalCall<&Light_get_shadowSoftness>("KavraEngine.Light::get_shadowSoftness"),
    InternalCall<&Light_set_shadowSoftness>("KavraEngine.Light::set_shadowSoftness"),
    InternalCall<&Light_get_shadowSoftnessFade>("KavraEngine.Light::get_shadowSoftnessFade"),
    InternalCall<&Light_set_shadowSoftnessFade>("KavraEngine.Light::set_shadowSoftnessFade"),
    InternalCall<&Light_get_range>("KavraEngine.Light::get_range"),
    InternalCall<&Light_set_range>("KavraEngine.Light::set_range"),
    InternalCall<&Light_get_spotAngle>("KavraEngine.Light::get_spotAngle"),
    InternalCall<&Light_set_spotAngle>("KavraEngine.Light::set_spotAngle"),
    InternalCall<&Light_get_cookieSize>("KavraEngine.Light::get_cookieSize"),
    InternalCall<&Light_set_cookieSize>("KavraEngine.Light::set_cookieSize"),
    InternalCall<&Light_get_cookie>("KavraEngine.Light::get_cookie"),
    InternalCall<&Light_set_cookie>("KavraEngine.Light::set_cookie"),
    InternalCall<&Light_get_flare>("KavraEngine.Light::get_flare"),
    InternalCall<&Light_set_flare>("KavraEngine.Light::set_flare"),
    InternalCall<&Light_get_renderMode>("KavraEngine.Light::get_renderMode"),
    InternalCall<&Light_set_renderMode>("KavraEngine.Light::set_renderMode"),
    InternalCall<&Light_get_alreadyLightmapped>("KavraEngine.Light::get_alreadyLightmapped"),
    InternalCall<&Light_set_alreadyLightmapped>("KavraEngine.Light::set_alreadyLightmapped"),
    InternalCall<&Light_get_cullingMask>("KavraEngine.Light::get_cullingMask"),
    InternalCall<&Light_set_cullingMask>("KavraEngine.Light::set_cullingMask"),
    InternalCall<&Light_get_pixelLightCount>("KavraEngine.Light::get_pixelLightCount"),
    InternalCall<&Light_set_pixelLightCount>("KavraEngine.Light::set_pixelLightCount"),
    InternalCall<&Light_GetLights>("KavraEngine.Light::GetLights"),
};
// Dividing the table's size by one row's size gives the row count. Adding or removing a row stops
// the build until this number is changed too.
static_assert(sizeof(kLightCalls) / sizeof(kLightCalls[0]) == 35, "the light's calls");

// Probe positions are not kept at run time.
MonoArray* LightProbeGroup_get_probePositions(MonoObject*)
{
    // The vector class is needed even though the array is empty, since a managed array carries its
    // element type. The holder is tested before its member is read.
    const CommonScriptingClasses* classes = GetCommonScriptingClassesOrNull();
    if (classes == nullptr || classes->vector3 == nullptr)
        RaiseNullReferenceFormatted("%s", "Vector3");
    return NewManagedArray(classes->vector3, int(sizeof(Vector3f)), 0);
}
// The array is ignored, null included, and a later read still gives an empty array. The function
// has a row in the table below, so the script's setter has something to call.
void LightProbeGroup_set_probePositions(MonoObject*, MonoArray*)
{
}

const InternalCallEntry kLightProbeGroupCalls[] = {
    InternalCall<&LightProbeGroup_get_probePositions>("KavraEngine.LightProbeGroup::get_probePositions"),
    InternalCall<&LightProbeGroup_set_probePositions>("KavraEngine.LightProbeGroup::set_probePositions"),
};
} // namespace

// The tables sit in an unnamed namespace that no other source file can name, so these macros are
// what carries them out of it.
KAVRA_INTERNAL_CALL_TABLE(Light, kLightCalls);
KAVRA_INTERNAL_CALL_TABLE(LightProbeGroup, kLightProbeGroupCalls);
