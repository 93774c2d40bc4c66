// KavraEngine.Gradient (its record's creation and release live with the other
// script records) and KavraEngine.Gizmos, which draws nothing in the player.
#include <cstring>

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/Gradient.h"

// Carries gradient keys between scripts and the native Gradient, and gives Gizmos calls somewhere
// to land. Incoming key arrays are checked and copied into a fixed buffer before the gradient is
// looked up, then applied, and the keys are sorted and completed after each change. Outgoing keys
// are copied into a new managed array. Both directions copy raw bytes, so the native and script
// layouts must agree: 20 bytes for a colour key and 8 for an alpha key. The Gizmos functions
// ignore their input, and the two getters return fixed values.
static_assert(IsBindingRecord<GradientColorKey, 20>, "GradientColorKey");
static_assert(IsBindingRecord<GradientAlphaKey, 8>, "GradientAlphaKey");

namespace
{
// A script's key array, at most eight keys; a refused one is logged.
template<class Key>
struct KeyArray
{
    // Only the first count entries are filled by the conversion; callers must pass count along
    // with the array.
    Key keys[Gradient::kMaxKeys];
    int count = 0;
};

// Returns false after logging and leaves out untouched. Nine colour keys log "Max number of color
// keys is 8 (given 9)", so tooManyFormat must take the limit first and the given count second. An
// empty array is accepted and gives a count of 0.
template<class Key>
bool ConvertKeyArray(MonoArray* array, KeyArray<Key>& out, const char* invalidMessage, const char* tooManyFormat)
{
    if (array == nullptr)
    {
        ErrorString(invalidMessage);
        return false;
    }
    const int count = ManagedArrayLength(array);
    // Has to come before the copy, which trusts count and would otherwise write past the end of
    // out.keys. Exactly eight keys pass.
    if (count > Gradient::kMaxKeys)
    {
        ErrorString(FormatString(tooManyFormat, int(Gradient::kMaxKeys), count));
        return false;
    }
    // The element size sets the stride through the managed data: colour key 2 starts 2 * 20 = 40
    // bytes after the first element.
    for (int i = 0; i < count; ++i)
        std::memcpy(&out.keys[i], ManagedArrayElementAddress(array, i, int(sizeof(Key))), sizeof(Key));
    out.count = count;
    return true;
}

bool ConvertColorKeys(MonoArray* array, KeyArray<GradientColorKey>& out)
{
    return ConvertKeyArray(array, out, "SetKeys: Invalid input ColorKey array",
                           "Max number of color keys is %d (given %d)");
}

bool ConvertAlphaKeys(MonoArray* array, KeyArray<GradientAlphaKey>& out)
{
    return ConvertKeyArray(array, out, "SetKeys: Invalid input AlphaKey array",
                           "Max number of alpha keys is %d (given %d)");
}

// The result is dereferenced without a check, so callers rely on a missing record raising instead
// of returning null.
Gradient& GradientOf(MonoObject* self)
{
    return *GetNativeRecordOrRaise<Gradient>(self);
}

// The time is handed over as given; no range is enforced here.
ColorRGBAf Gradient_Evaluate(MonoObject* self, float time)
{
    return GradientOf(self).Evaluate(time);
}

// Colour keys read back opaque: the alpha lives in the alpha keys.
MonoArray* Gradient_get_colorKeys(MonoObject* self)
{
    const Gradient& gradient = GradientOf(self);
    const int count = gradient.GetColorKeyCount();
    // The array is a fresh copy. A script that edits an element changes nothing in the gradient
    // until it assigns the array back.
    MonoArray* array = NewManagedArray(EngineClassOrRaise("GradientColorKey"), int(sizeof(GradientColorKey)), count);
    for (int i = 0; i < count; ++i)
    {
        const GradientColorKey key = gradient.GetColorKey(i);
        std::memcpy(ManagedArrayElementAddress(array, i, int(sizeof key)), &key, sizeof key);
    }
    return array;
}

// Mirrors the colour getter with 8-byte elements, and likewise returns a copy.
MonoArray* Gradient_get_alphaKeys(MonoObject* self)
{
    const Gradient& gradient = GradientOf(self);
    const int count = gradient.GetAlphaKeyCount();
    MonoArray* array = NewManagedArray(EngineClassOrRaise("GradientAlphaKey"), int(sizeof(GradientAlphaKey)), count);
    for (int i = 0; i < count; ++i)
    {
        const GradientAlphaKey key = gradient.GetAlphaKey(i);
        std::memcpy(ManagedArrayElementAddress(array, i, int(sizeof key)), &key, sizeof key);
    }
    return array;
}

// The arrays are checked before the gradient: a bad array on a missing
// gradient only logs.
void Gradient_set_colorKeys(MonoObject* self, MonoArray* keys)
{
    KeyArray<GradientColorKey> colors;
    if (!ConvertColorKeys(keys, colors))
        return;
    Gradient& gradient = GradientOf(self);
    gradient.SetColorKeys(colors.keys, colors.count);
    // Each path that replaces keys ends with this call, because scripts may pass keys in any
    // order; a new setter must do the same.
    gradient.SortAndCompleteKeys();
}

void Gradient_set_alphaKeys(MonoObject* self, MonoArray* keys)
{
    KeyArray<GradientAlphaKey> alphas;
    if (!ConvertAlphaKeys(keys, alphas))
        return;
    Gradient& gradient = GradientOf(self);
    gradient.SetAlphaKeys(alphas.keys, alphas.count);
    gradient.SortAndCompleteKeys();
}

void Gradient_SetKeys(MonoObject* self, MonoArray* colorKeys, MonoArray* alphaKeys)
{
    KeyArray<GradientColorKey> colors;
    KeyArray<GradientAlphaKey> alphas;
    // Both arrays are converted before either is applied, so three good colour keys with nine
    // alpha keys leave the gradient as it was. The short circuit means a bad colour array is the
    // only one reported.
    if (!ConvertColorKeys(colorKeys, colors) || !ConvertAlphaKeys(alphaKeys, alphas))
        return;
    Gradient& gradient = GradientOf(self);
    gradient.SetKeys(colors.keys, colors.count, alphas.keys, alphas.count);
    gradient.SortAndCompleteKeys();
}

// Script properties are bound by their accessor names, with the get_ or set_ prefix.
const InternalCallEntry kGradientCalls[] = {
    InternalCall<&Gradient_Evaluate>("KavraEngine.Gradient::Evaluate"),
    InternalCall<&Gradient_get_colorKeys>("KavraEngine.Gradient::get_colorKeys"),
    InternalCall<&Gradient_set_colorKeys>("KavraEngine.Gradient::set_colorKeys"),
    InternalCall<&Gradient_get_alphaKeys>("KavraEngine.Gradient::get_alphaKeys"),
    InternalCall<&Gradient_set_alphaKeys>("KavraEngine.Gradient::set_alphaKeys"),
    InternalCall<&Gradient_SetKeys>("KavraEngine.Gradient::SetKeys"),
};

// ---- Gizmos: the player draws no gizmos and keeps no gizmo state.

void Gizmos_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*)
{
}
void Gizmos_INTERNAL_CALL_DrawWireSphere(const Vector3f*, float)
{
}
void Gizmos_INTERNAL_CALL_DrawSphere(const Vector3f*, float)
{
}
void Gizmos_INTERNAL_CALL_DrawWireCube(const Vector3f*, const Vector3f*)
{
}
void Gizmos_INTERNAL_CALL_DrawCube(const Vector3f*, const Vector3f*)
{
}
void Gizmos_INTERNAL_CALL_DrawIcon(const Vector3f*, MonoString*, MonoBoolean)
{
}
// The unused parameters must stay, since the runtime calls through the signature that the script
// side declares.
void Gizmos_INTERNAL_CALL_DrawGUITexture(const Rectf*, MonoObject*, int, int, int, int, MonoObject*)
{
}
// The caller reads the result, so something must be written. It is opaque white whatever was set
// before: a script that sets red reads back white.
void Gizmos_INTERNAL_get_color(ColorRGBAf* out)
{
    *out = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}
void Gizmos_INTERNAL_set_color(const ColorRGBAf*)
{
}
// Writes identity even after a script has set another matrix, as the setter keeps nothing.
void Gizmos_INTERNAL_get_matrix(Matrix4x4f* out)
{
    out->SetIdentity();
}
void Gizmos_INTERNAL_set_matrix(const Matrix4x4f*)
{
}
void Gizmos_INTERNAL_CALL_DrawFrustum(const Vector3f*, float, float, float, float)
{
}

// The empty functions still need entries, because calling a script method whose native side is not
// registered fails at run time.
const InternalCallEntry kGizmosCalls[] = {
    InternalCall<&Gizmos_INTERNAL_CALL_DrawLine>("KavraEngine.Gizmos::INTERNAL_CALL_DrawLine"),
    InternalCall<&Gizmos_INTERNAL_CALL_DrawWireSphere>("KavraEngine.Gizmos::INTERNAL_CALL_DrawWireSphere"),
    InternalCall<&Gizmos_INTERNAL_CALL_DrawSphere>("KavraEngine.Gizmos::INTERNAL_CALL_DrawSphere"),
    InternalCall<&Gizmos_INTERNAL_CALL_DrawWireCube>("KavraEngine.Gizmos::INTERNAL_CALL_DrawWireCube"),
    InternalCall<&Gizmos_INTERNAL_CALL_DrawCube>("KavraEngine.Gizmos::INTERNAL_CALL_DrawCube"),
    InternalCall<&Gizmos_INTERNAL_CALL_DrawIcon>("KavraEngine.Gizmos::INTERNAL_CALL_DrawIcon"),
    InternalCall<&Gizmos_INTERNAL_CALL_DrawGUITexture>("KavraEngine.Gizmos::INTERNAL_CALL_DrawGUITexture"),
    InternalCall<&Gizmos_INTERNAL_get_color>("KavraEngine.Gizmos::INTERNAL_get_color"),
    InternalCall<&Gizmos_INTERNAL_set_color>("KavraEngine.Gizmos::INTERNAL_set_color"),
    InternalCall<&Gizmos_INTERNAL_get_matrix>("KavraEngine.Gizmos::INTERNAL_get_matrix"),
    InternalCall<&Gizmos_INTERNAL_set_matrix>("KavraEngine.Gizmos::INTERNAL_set_matrix"),
    InternalCall<&Gizmos_INTERNAL_CALL_DrawFrustum>("KavraEngine.Gizmos::INTERNAL_CALL_DrawFrustum"),
};
} // namespace

// One table for each script class, each registered under its own name.
KAVRA_INTERNAL_CALL_TABLE(Gradient, kGradientCalls);
KAVRA_INTERNAL_CALL_TABLE(Gizmos, kGizmosCalls);
