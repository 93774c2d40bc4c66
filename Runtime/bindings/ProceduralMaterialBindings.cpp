// KavraEngine.ProceduralMaterial and ProceduralTexture.
#include <algorithm>

#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/graphics/ProceduralMaterial.h"
#include "Runtime/graphics/ProceduralTexture.h"
#include "Runtime/graphics/SubstanceSystem.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
// A wrapper bound to another class counts as no object.
template<class T>
T& ProceduralObjectOf(MonoObject* self)
{
    // Looks the wrapper up as a general Object first, so that the class can be tested here rather
    // than assumed.
    Object* object = ManagedObjectRef<Object>::GetPtr(self);
    // Null, destroyed and wrongly typed objects all end in the same null reference error. The cast
    // below relies on the raise not returning.
    if (object == nullptr || !object->IsDerivedFrom(T::GetClassIDStatic()))
        RaiseNullReference();
    // A static_cast makes no check of its own; it is valid because of the class test above. A
    // derived class passes that test too.
    return static_cast<T&>(*object);
}

// Entry point for the material calls that take a self. Those that use no other result of it still
// call it, so that a bad wrapper raises in the same way throughout.
ProceduralMaterial& SubstanceMaterialOf(MonoObject* self)
{
    return ProceduralObjectOf<ProceduralMaterial>(self);
}

ProceduralTexture& SubstanceTextureOf(MonoObject* self)
{
    return ProceduralObjectOf<ProceduralTexture>(self);
}

// Gives native code its own copy of the input name, which stays valid for the whole statement in
// which the callers use it.
EngineString InputNameOf(MonoString* name)
{
    return ScriptingStringToCpp(name);
}

// Builds a managed string array with the same length and order as the native list. An empty list
// gives an empty array, not null.
MonoArray* NewSubstanceTextArray(const DynamicArray<EngineString>& texts)
{
    // The elements are references, so the element size is that of a pointer and not of the text.
    MonoArray* array = NewManagedArray(mono_get_string_class(), sizeof(MonoString*), int(texts.size()));
    // Each string is stored as soon as it is created, so the array refers to it before the next
    // allocation. The cast holds because a Mono string begins with the common object header.
    for (size_t i = 0; i < texts.size(); ++i)
        SetManagedArrayElementRef(array, int(i), reinterpret_cast<MonoObject*>(NewManagedString(texts[i])));
    return array;
}

// Writes a value type field by name. Mono copies as many bytes as the managed field's type has, so
// T must have exactly that size. For this reason the callers name T explicitly instead of leaving
// it to be deduced.
template<class T>
void SetValueField(MonoObject* object, MonoClass* klass, const char* name, T value)
{
    // A field that the managed class does not have is skipped silently, and the object keeps the
    // value it was created with.
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(object, field, &value);
}

// ---------------------------------------------------------------- ProceduralMaterial

MonoArray* ProceduralMaterial_GetProceduralPropertyDescriptions(MonoObject* self)
{
    // Resolved before the class lookup, so a bad wrapper is reported ahead of a missing
    // description class.
    ProceduralMaterial& material = SubstanceMaterialOf(self);
    const CommonScriptingClasses* classes = GetCommonScriptingClassesOrNull();
    MonoClass* klass = classes ? classes->proceduralPropertyDescription : nullptr;
    // The class is null either when the common classes are not there or when the assembly has no
    // such type. Both are reported as an exception, since no array could be typed without it.
    if (klass == nullptr)
        RaiseKavraException("%s", "ProceduralPropertyDescription is not available in this engine assembly.");
    // Held by reference to avoid copying the list; the loop expects it to stay unchanged until the
    // array is filled.
    const DynamicArray<SubstanceInput>& inputs = material.GetInputs();
    // One slot for each input, in the material's own order, so index i in the script matches input
    // i here.
    MonoArray* array = NewManagedArray(klass, sizeof(MonoObject*), int(inputs.size()));
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const SubstanceInput& input = inputs[i];
        // The description is a managed class, not a struct, so each one is allocated separately
        // and the array stores references to them.
        MonoObject* element = NewManagedObject(klass);
        // The string fields below are set by name, so the literals must match the managed field
        // names exactly.
        SetManagedField(element, "name", reinterpret_cast<MonoObject*>(NewManagedString(input.name)));
        SetManagedField(element, "label", reinterpret_cast<MonoObject*>(NewManagedString(input.label)));
        SetManagedField(element, "group", reinterpret_cast<MonoObject*>(NewManagedString(input.group)));
        // The input type crosses as a plain int, which must agree in value with the managed enum.
        SetValueField<int>(element, klass, "type", input.type);
        // The range flag is one bit of the input's flags. The comparison reduces it to 0 or 1, so
        // the bit's position does not matter to the one-byte managed field.
        SetValueField<MonoBoolean>(element, klass, "hasRange", (input.flags & kSubstanceInputClamped) != 0);
        // Minimum, maximum and step are filled in even when hasRange is false, so scripts should
        // look at that flag before using them.
        SetValueField<float>(element, klass, "minimum", input.minimum);
        SetValueField<float>(element, klass, "maximum", input.maximum);
        SetValueField<float>(element, klass, "step", input.step);
        // Collects just the display texts of the enum items; the values that belong to them are
        // not passed to the script. An input without enum items ends up with an empty array.
        DynamicArray<EngineString> options(kMemSubstance);
        for (const SubstanceEnumItem& item : input.enumValues)
            options.push_back(item.text);
        SetManagedField(element, "enumOptions", reinterpret_cast<MonoObject*>(NewSubstanceTextArray(options)));
        // The component labels are already a plain list of strings, so they need no intermediate
        // copy as the enum options do.
        SetManagedField(element, "componentLabels",
                        reinterpret_cast<MonoObject*>(NewSubstanceTextArray(input.componentLabels)));
        // Stored after the fields are filled, so the array never holds a half-built description.
        SetManagedArrayElementRef(array, int(i), element);
    }
    return array;
}

// Asks whether the material has an input of this name. The name is forwarded unchecked, here and
// in the accessors below, so what happens to an unknown one is decided by the material.
MonoBoolean ProceduralMaterial_HasProceduralProperty(MonoObject* self, MonoString* name)
{
    return SubstanceMaterialOf(self).HasProceduralProperty(InputNameOf(name));
}
MonoBoolean ProceduralMaterial_GetProceduralBoolean(MonoObject* self, MonoString* name)
{
    return SubstanceMaterialOf(self).GetProceduralBoolean(InputNameOf(name));
}
// Scripts hand over a byte, and any nonzero value counts as true.
void ProceduralMaterial_SetProceduralBoolean(MonoObject* self, MonoString* name, MonoBoolean value)
{
    SubstanceMaterialOf(self).SetProceduralBoolean(InputNameOf(name), value != 0);
}
float ProceduralMaterial_GetProceduralFloat(MonoObject* self, MonoString* name)
{
    return SubstanceMaterialOf(self).GetProceduralFloat(InputNameOf(name));
}
void ProceduralMaterial_SetProceduralFloat(MonoObject* self, MonoString* name, float value)
{
    SubstanceMaterialOf(self).SetProceduralFloat(InputNameOf(name), value);
}
// Returns the four components by value, while the matching setter receives its vector by address.
Vector4f ProceduralMaterial_GetProceduralVector(MonoObject* self, MonoString* name)
{
    return SubstanceMaterialOf(self).GetProceduralVector(InputNameOf(name));
}
void ProceduralMaterial_INTERNAL_CALL_SetProceduralVector(MonoObject* self, MonoString* name, const Vector4f* value)
{
    ProceduralMaterial& material = SubstanceMaterialOf(self);
    // Checked after the material and before the dereference below, so a null pointer becomes a
    // script error instead of a native crash.
    CheckNotNullOrRaise(value);
    material.SetProceduralVector(InputNameOf(name), *value);
}
// Colours have no storage of their own: they are read from the same vector input that
// GetProceduralVector reads.
ColorRGBAf ProceduralMaterial_GetProceduralColor(MonoObject* self, MonoString* name)
{
    const Vector4f v = SubstanceMaterialOf(self).GetProceduralVector(InputNameOf(name));
    // Components map in order, x to r through w to a, with no scaling or colour space change: (1,
    // 0.5, 0, 1) is opaque orange.
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}
void ProceduralMaterial_INTERNAL_CALL_SetProceduralColor(MonoObject* self, MonoString* name, const ColorRGBAf* color)
{
    ProceduralMaterial& material = SubstanceMaterialOf(self);
    CheckNotNullOrRaise(color);
    // The reverse of the mapping in GetProceduralColor, so a colour passes through this layer in
    // both directions without change.
    material.SetProceduralVector(InputNameOf(name), Vector4f(color->r, color->g, color->b, color->a));
}
int ProceduralMaterial_GetProceduralEnum(MonoObject* self, MonoString* name)
{
    return SubstanceMaterialOf(self).GetProceduralEnum(InputNameOf(name));
}
// Takes an index and not the option's text. The index is forwarded without a range check in this
// layer.
void ProceduralMaterial_SetProceduralEnum(MonoObject* self, MonoString* name, int index)
{
    SubstanceMaterialOf(self).SetProceduralEnum(InputNameOf(name), index);
}
MonoObject* ProceduralMaterial_GetProceduralTexture(MonoObject* self, MonoString* name)
{
    return GetManagedWrapper(SubstanceMaterialOf(self).GetProceduralTexture(InputNameOf(name)));
}
void ProceduralMaterial_SetProceduralTexture(MonoObject* self, MonoString* name, MonoObject* texture)
{
    ProceduralMaterial& material = SubstanceMaterialOf(self);
    // A destroyed texture or one of another class counts as none.
    Object* object = ManagedObjectRef<Object>::GetPtr(texture);
    // The class test guards the cast, because the managed parameter may hold some other kind of
    // texture. Unlike a bad self, a bad texture does not raise.
    Texture2D* texture2D =
        object && object->IsDerivedFrom(Texture2D::GetClassIDStatic()) ? static_cast<Texture2D*>(object) : nullptr;
    // A null texture is passed on as well, so a script can give null to set the input to no
    // texture.
    material.SetProceduralTexture(InputNameOf(name), texture2D);
}
MonoBoolean ProceduralMaterial_IsProceduralPropertyCached(MonoObject* self, MonoString* name)
{
    return SubstanceMaterialOf(self).IsProceduralPropertyCached(InputNameOf(name));
}
// Marks or unmarks one input for caching, depending on the flag; IsProceduralPropertyCached reads
// that state back.
void ProceduralMaterial_CacheProceduralProperty(MonoObject* self, MonoString* name, MonoBoolean value)
{
    SubstanceMaterialOf(self).CacheProceduralProperty(InputNameOf(name), value != 0);
}
void ProceduralMaterial_ClearCache(MonoObject* self)
{
    SubstanceMaterialOf(self).ClearCache();
}
int ProceduralMaterial_get_cacheSize(MonoObject* self)
{
    return SubstanceMaterialOf(self).GetCacheSize();
}
void ProceduralMaterial_set_cacheSize(MonoObject* self, int size)
{
    SubstanceMaterialOf(self).SetCacheSize(size);
}
int ProceduralMaterial_get_animationUpdateRate(MonoObject* self)
{
    return SubstanceMaterialOf(self).GetAnimationUpdateRate();
}
void ProceduralMaterial_set_animationUpdateRate(MonoObject* self, int rate)
{
    SubstanceMaterialOf(self).SetAnimationUpdateRate(rate);
}
// Forwards to the material's normal rebuild, whose progress scripts can follow through
// isProcessing. The variant below calls a separate native operation for an immediate rebuild.
void ProceduralMaterial_RebuildTextures(MonoObject* self)
{
    SubstanceMaterialOf(self).RebuildTextures();
}
void ProceduralMaterial_RebuildTexturesImmediately(MonoObject* self)
{
    SubstanceMaterialOf(self).RebuildTexturesImmediately();
}
MonoBoolean ProceduralMaterial_get_isProcessing(MonoObject* self)
{
    // Resolved before the system is looked up, so a bad wrapper raises even when there is no
    // substance system.
    ProceduralMaterial& material = SubstanceMaterialOf(self);
    SubstanceSystem* system = GetSubstanceSystem();
    // Without a substance system nothing can be in progress, so the answer is false.
    return system && system->IsProcessing(material);
}
// A static call without a self: it clears the system's whole render queue, not the work of a
// single material. It does nothing when there is no system.
void ProceduralMaterial_StopRebuilds()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->ClearRenderQueue();
}
MonoBoolean ProceduralMaterial_get_isCachedDataAvailable(MonoObject* self)
{
    // No output cache without a kit: nothing was ever generated to cache.
    SubstanceMaterialOf(self);
    return false;
}
MonoBoolean ProceduralMaterial_get_isLoadTimeGenerated(MonoObject* self)
{
    return SubstanceMaterialOf(self).IsLoadTimeGenerated();
}
void ProceduralMaterial_set_isLoadTimeGenerated(MonoObject* self, MonoBoolean generated)
{
    SubstanceMaterialOf(self).SetLoadTimeGenerated(generated != 0);
}
int ProceduralMaterial_get_loadingBehavior(MonoObject* self)
{
    return SubstanceMaterialOf(self).GetLoadingBehavior();
}
MonoBoolean ProceduralMaterial_get_isSupported()
{
    // Generation needs this platform's substance kit.
    SubstanceSystem* system = GetSubstanceSystem();
    // Both conditions are needed, as the system can exist without a kit. Scripts can ask this
    // before they have any material.
    return system && system->HasKit();
}
// A static setting of the substance system, shared by all materials.
int ProceduralMaterial_get_substanceProcessorUsage()
{
    SubstanceSystem* system = GetSubstanceSystem();
    // With no system to ask, scripts get a fixed default rather than an error.
    return system ? system->GetProcessorUsage() : int(kSubstanceProcessorOne);
}
void ProceduralMaterial_set_substanceProcessorUsage(int usage)
{
    // Without a system the value is dropped, and the getter goes on giving its default.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetProcessorUsage(usage);
}
MonoString* ProceduralMaterial_get_preset(MonoObject* self)
{
    // The result is unused; the call is made so that a destroyed or wrongly typed self still
    // raises.
    SubstanceMaterialOf(self);
    return NewManagedString(std::string_view());
}
void ProceduralMaterial_set_preset(MonoObject* self, MonoString* /*preset*/)
{
    // As in the getter, this is called for its check of self.
    SubstanceMaterialOf(self);
}
MonoArray* ProceduralMaterial_GetGeneratedTextures(MonoObject* self)
{
    const DynamicArray<ProceduralTexture*>& textures = SubstanceMaterialOf(self).GetGeneratedTextures();
    // The array is typed with the base texture class although its elements are procedural
    // textures, so the managed signature has to expect an array of that base type.
    MonoArray* array =
        NewManagedArray(GetScriptingClassForClassID(kClassTexture), sizeof(MonoObject*), int(textures.size()));
    // Keeps the order of the native list. Each native texture is turned into its managed object on
    // the way.
    for (size_t i = 0; i < textures.size(); ++i)
        SetManagedArrayElementRef(array, int(i), GetManagedWrapper(textures[i]));
    return array;
}
// Looks up one of the generated textures by name, in contrast to GetProceduralTexture, which reads
// a texture assigned to an input.
MonoObject* ProceduralMaterial_GetGeneratedTexture(MonoObject* self, MonoString* name)
{
    return GetManagedWrapper(SubstanceMaterialOf(self).GetGeneratedTexture(InputNameOf(name)));
}
MonoBoolean ProceduralMaterial_get_isReadable(MonoObject* self)
{
    return SubstanceMaterialOf(self).IsReadable();
}
void ProceduralMaterial_set_isReadable(MonoObject* self, MonoBoolean readable)
{
    SubstanceMaterialOf(self).SetReadable(readable != 0);
}

// ---------------------------------------------------------------- ProceduralTexture

int ProceduralTexture_GetProceduralOutputType(MonoObject* self)
{
    return SubstanceTextureOf(self).GetOutputType();
}
// Leads from a generated texture back to the material that owns it, the opposite direction to
// GetGeneratedTextures.
MonoObject* ProceduralTexture_GetProceduralMaterial(MonoObject* self)
{
    return GetManagedWrapper(SubstanceTextureOf(self).GetOwner());
}
MonoBoolean ProceduralTexture_get_hasAlpha(MonoObject* self)
{
    return SubstanceTextureOf(self).HasAlpha();
}
MonoBoolean ProceduralTexture_HasBeenGenerated(MonoObject* self)
{
    return SubstanceTextureOf(self).HasBeenGenerated();
}
// Returns the format in the numbering scripts use, which is why it asks for the script format
// specifically.
int ProceduralTexture_get_format(MonoObject* self)
{
    return SubstanceTextureOf(self).GetScriptFormat();
}
// Returns a block of pixels in a new managed array. The size is checked before anything is
// allocated, and the texture then writes straight into the array's memory.
MonoArray* ProceduralTexture_GetPixels32(MonoObject* self, int x, int y, int width, int height)
{
    ProceduralTexture& texture = SubstanceTextureOf(self);
    // A width or height below 1 counts as 1, so width 0 and height 8 give 8 elements. The product
    // is taken in 64 bits: 65536 by 65536 is 4294967296, which would wrap to 0 in 32 bits and slip
    // past the limit below.
    const int64_t count = int64_t(std::max(width, 1)) * std::max(height, 1);
    // The limit is 268435456 pixels, or 1 GiB at 4 bytes each. A block of 16384 by 16384 is
    // exactly at the limit and passes; one more row raises. It also ensures that the later cast of
    // the count to int loses nothing.
    if (count > (int64_t(1) << 28))
        RaiseArgumentError("Texture block of %lld pixels is too large", static_cast<long long>(count));
    const CommonScriptingClasses* classes = GetCommonScriptingClassesOrNull();
    // The element size 4 is that of one 32-bit colour and must agree with the 4 used for the
    // element address below and with ColorRGBA32.
    MonoArray* colors = NewManagedArray(classes ? classes->color32 : nullptr, 4, int(count));
    // Receives the width and height as the script gave them, not the values raised to 1 that sized
    // the array.
    texture.GetPixels32(x, y, width, height, static_cast<ColorRGBA32*>(ManagedArrayElementAddress(colors, 0, 4)));
    return colors;
}

// Holds the calls of both classes. The material and texture entries differ in the class part of
// the managed name, which must match the class that declares the method.
const InternalCallEntry kProceduralMaterialCalls[] = {
    InternalCall<&ProceduralMaterial_GetProceduralPropertyDescriptions>(
        "KavraEngine.ProceduralMaterial::GetProceduralPropertyDescriptions"),
    InternalCall<&ProceduralMaterial_HasProceduralProperty>("KavraEngine.ProceduralMaterial::HasProceduralProperty"),
    InternalCall<&ProceduralMaterial_GetProceduralBoolean>("KavraEngine.ProceduralMaterial::GetProceduralBoolean"),
    InternalCall<&ProceduralMaterial_SetProceduralBoolean>("KavraEngine.ProceduralMaterial::SetProceduralBoolean"),
    InternalCall<&ProceduralMaterial_GetProceduralFloat>("KavraEngine.ProceduralMaterial::GetProceduralFloat"),
    InternalCall<&ProceduralMaterial_SetProceduralFloat>("KavraEngine.ProceduralMaterial::SetProceduralFloat"),
    InternalCall<&ProceduralMaterial_GetProceduralVector>("KavraEngine.ProceduralMaterial::GetProceduralVector"),
    InternalCall<&ProceduralMaterial_INTERNAL_CALL_SetProceduralVector>(
        "KavraEngine.ProceduralMaterial::INTERNAL_CALL_SetProceduralVector"),
    InternalCall<&ProceduralMaterial_GetProceduralColor>("KavraEngine.ProceduralMaterial::GetProceduralColor"),
    InternalCall<&ProceduralMaterial_INTERNAL_CALL_SetProceduralColor>(
        "KavraEngine.ProceduralMaterial::INTERNAL_CALL_SetProceduralColor"),
    InternalCall<&ProceduralMaterial_GetProceduralEnum>("KavraEngine.ProceduralMaterial::GetProceduralEnum"),
    InternalCall<&ProceduralMaterial_SetProceduralEnum>("KavraEngine.ProceduralMaterial::SetProceduralEnum"),
    InternalCall<&ProceduralMaterial_GetProceduralTexture>("KavraEngine.ProceduralMaterial::GetProceduralTexture"),
    InternalCall<&ProceduralMaterial_SetProceduralTexture>("KavraEngine.ProceduralMaterial::SetProceduralTexture"),
    InternalCall<&ProceduralMaterial_IsProceduralPropertyCached>(
        "KavraEngine.ProceduralMaterial::IsProceduralPropertyCached"),
    InternalCall<&ProceduralMaterial_CacheProceduralProperty>(
        "KavraEngine.ProceduralMaterial::CacheProceduralProperty"),
    InternalCall<&ProceduralMaterial_ClearCache>("KavraEngine.ProceduralMaterial::ClearCache"),
    InternalCall<&ProceduralMaterial_get_cacheSize>("KavraEngine.ProceduralMaterial::get_cacheSize"),
    InternalCall<&ProceduralMaterial_set_cacheSize>("KavraEngine.ProceduralMaterial::set_cacheSize"),
    InternalCall<&ProceduralMaterial_get_animationUpdateRate>(
        "KavraEngine.ProceduralMaterial::get_animationUpdateRate"),
    InternalCall<&ProceduralMaterial_set_animationUpdateRate>(
        "KavraEngine.ProceduralMaterial::set_animationUpdateRate"),
    InternalCall<&ProceduralMaterial_RebuildTextures>("KavraEngine.ProceduralMaterial::RebuildTextures"),
    InternalCall<&ProceduralMaterial_RebuildTexturesImmediately>(
        "KavraEngine.ProceduralMaterial::RebuildTexturesImmediately"),
    InternalCall<&ProceduralMaterial_get_isProcessing>("KavraEngine.ProceduralMaterial::get_isProcessing"),
    InternalCall<&ProceduralMaterial_StopRebuilds>("KavraEngine.ProceduralMaterial::StopRebuilds"),
    InternalCall<&ProceduralMaterial_get_isCachedDataAvailable>(
        "KavraEngine.ProceduralMaterial::get_isCachedDataAvailable"),
    InternalCall<&ProceduralMaterial_get_isLoadTimeGenerated>(
        "KavraEngine.ProceduralMaterial::get_isLoadTimeGenerated"),
    InternalCall<&ProceduralMaterial_set_isLoadTimeGenerated>(
        "KavraEngine.ProceduralMaterial::set_isLoadTimeGenerated"),
    InternalCall<&ProceduralMaterial_get_loadingBehavior>("KavraEngine.ProceduralMaterial::get_loadingBehavior"),
    InternalCall<&ProceduralMaterial_get_isSupported>("KavraEngine.ProceduralMaterial::get_isSupported"),
    InternalCall<&ProceduralMaterial_get_substanceProcessorUsage>(
        "KavraEngine.ProceduralMaterial::get_substanceProcessorUsage"),
    InternalCall<&ProceduralMaterial_set_substanceProcessorUsage>(
        "KavraEngine.ProceduralMaterial::set_substanceProcessorUsage"),
    InternalCall<&ProceduralMaterial_get_preset>("KavraEngine.ProceduralMaterial::get_preset"),
    InternalCall<&ProceduralMaterial_set_preset>("KavraEngine.ProceduralMaterial::set_preset"),
    InternalCall<&ProceduralMaterial_GetGeneratedTextures>("KavraEngine.ProceduralMaterial::GetGeneratedTextures"),
    InternalCall<&ProceduralMaterial_GetGeneratedTexture>("KavraEngine.ProceduralMaterial::GetGeneratedTexture"),
    InternalCall<&ProceduralMaterial_get_isReadable>("KavraEngine.ProceduralMaterial::get_isReadable"),
    InternalCall<&ProceduralMaterial_set_isReadable>("KavraEngine.ProceduralMaterial::set_isReadable"),
    InternalCall<&ProceduralTexture_GetProceduralOutputType>("KavraEngine.ProceduralTexture::GetProceduralOutputType"),
    InternalCall<&ProceduralTexture_GetProceduralMaterial>("KavraEngine.ProceduralTexture::GetProceduralMaterial"),
    InternalCall<&ProceduralTexture_get_hasAlpha>("KavraEngine.ProceduralTexture::get_hasAlpha"),
    InternalCall<&ProceduralTexture_HasBeenGenerated>("KavraEngine.ProceduralTexture::HasBeenGenerated"),
    InternalCall<&ProceduralTexture_get_format>("KavraEngine.ProceduralTexture::get_format"),
    InternalCall<&ProceduralTexture_GetPixels32>("KavraEngine.ProceduralTexture::GetPixels32"),
};
} // namespace

// Published under the material's name, although the table also carries the ProceduralTexture
// calls.
KAVRA_INTERNAL_CALL_TABLE(ProceduralMaterial, kProceduralMaterialCalls);
