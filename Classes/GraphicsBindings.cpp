/*
 * Answers the managed calls of render textures, shaders, materials and blits with native engine
 * calls. The registration function at the end ties managed method names to the functions above it.
 * Each of those runs its body as a lambda inside ScriptingInternalCall, turns wrappers and managed
 * strings into native objects through the small helpers at the top, and hands the work to the
 * texture pool, the material or ImageFilters. The helpers differ in how they treat null and
 * destroyed objects, so the choice of helper decides whether a bad argument raises, is passed on
 * as null, or is only logged.
 */
#include "Classes/GraphicsBindings.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/camera/ImageFilters.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"

namespace
{
// Larger requests are a script's mistake, not a texture the device can make.
const int kMaxTemporarySize = 8192;

// A texture argument that may be null; a destroyed one raises.
template<class T>
T* OptionalNative(MonoObject* wrapper)
{
    return wrapper ? GetNativeOrRaise<T>(wrapper) : nullptr;
}

// For calls on a material itself: a null or destroyed self raises inside GetNativeOrRaise, so the
// dereference relies on that call not returning null.
Kavra::Material& MaterialOf(MonoObject* self)
{
    return *GetNativeOrRaise<Kavra::Material>(self);
}

FastPropertyName PropertyName(MonoString* name)
{
    CheckNotNullOrRaise(name);
    // The temporary string lives until the end of this full expression, so the character pointer
    // stays valid while the FastPropertyName is built from it.
    return FastPropertyName(ScriptingStringToCpp(name).c_str());
}

// Null or destroyed: the bindings report it by name and draw nothing.
Kavra::Material* MaterialOrNull(MonoObject* wrapper)
{
    Object* native = wrapper ? GetNativeObjectOfWrapper(wrapper) : nullptr;
    // The cast does no type check, so callers must pass a wrapper whose native object really is a
    // material.
    return native ? static_cast<Kavra::Material*>(native) : nullptr;
}

int RenderTexture_get_width(MonoObject* self)
{
    return ScriptingInternalCall([&] { return GetNativeOrRaise<RenderTexture>(self)->GetWidth(); });
}

int RenderTexture_get_height(MonoObject* self)
{
    return ScriptingInternalCall([&] { return GetNativeOrRaise<RenderTexture>(self)->GetHeight(); });
}

MonoObject* RenderTexture_GetTemporary(int width, int height, int depthBuffer)
{
    return ScriptingInternalCall([&]() -> MonoObject* {
        // Sizes below 1 would mean "relative to the camera" to the pool.
        if (width < 1 || height < 1 || width > kMaxTemporarySize || height > kMaxTemporarySize)
            RaiseArgumentError("RenderTexture.GetTemporary: size %dx%d is out of range", width, height);
        // Maps depth bits to the pool's format number: 0 or less gives 0, 1 to 16 gives 1, and
        // anything above gives 2. A request for 16 bits thus yields 1 and one for 24 yields 2.
        const int depthFormat = depthBuffer <= 0 ? 0 : depthBuffer <= 16 ? 1 : 2;
        // Without a graphics device there is no default format to ask for, so format 0 is passed
        // and the device is not touched.
        const int colorFormat = IsGfxDevice() ? GetGfxDevice().GetDefaultRTFormat() : 0;
        RenderTexture* rt = GetTemporaryRenderTexturePool().Get(width, height, depthFormat, colorFormat, 0,
                                                                TemporaryRenderTexturePool::kReadWriteDefault, 1);
        return GetManagedWrapper(rt);
    });
}

void RenderTexture_ReleaseTemporary(MonoObject* temp)
{
    ScriptingInternalCall([&] {
        // A null texture is ignored, so a script may release a variable it never filled; a
        // destroyed one raises before the pool is reached.
        if (RenderTexture* rt = OptionalNative<RenderTexture>(temp))
            GetTemporaryRenderTexturePool().Release(rt);
    });
}

MonoObject* Shader_Find(MonoString* name)
{
    return ScriptingInternalCall([&]() -> MonoObject* {
        CheckNotNullOrRaise(name);
        return GetManagedWrapper(FindShaderByNameForRendering(ScriptingStringToCpp(name).c_str()));
    });
}

void Material_Internal_CreateWithShader(MonoObject* self, MonoObject* managedShader)
{
    ScriptingInternalCall([&] {
        // Both arguments are checked before the native material is created. Creating it first
        // would leave a material with no wrapper bound to it whenever the shader turned out to be
        // null.
        CheckNotNullOrRaise(self);
        Shader* shader = OptionalNative<Shader>(managedShader);
        if (!shader)
            RaiseArgumentError("Material: the shader is null");
        BindManagedWrapper(self, Kavra::Material::CreateFromShader(shader, 0));
    });
}

int Material_get_passCount(MonoObject* self)
{
    return ScriptingInternalCall([&] { return MaterialOf(self).GetPassCount(); });
}

bool Material_HasProperty(MonoObject* self, MonoString* name)
{
    return ScriptingInternalCall([&] { return MaterialOf(self).HasProperty(PropertyName(name)); });
}

void Material_SetColor(MonoObject* self, MonoString* name, const ColorRGBAf* color)
{
    // The colour comes in by address and is read during the call, so the caller must pass a valid
    // ColorRGBAf.
    ScriptingInternalCall([&] { MaterialOf(self).SetColor(PropertyName(name), *color); });
}

void Material_SetFloat(MonoObject* self, MonoString* name, float value)
{
    ScriptingInternalCall([&] { MaterialOf(self).SetFloat(PropertyName(name), value); });
}

void Material_SetTexture(MonoObject* self, MonoString* name, MonoObject* texture)
{
    // A null texture goes on to SetMaterialTexture as a null pointer, while a destroyed one raises
    // before the material is changed.
    ScriptingInternalCall(
        [&] { SetMaterialTexture(MaterialOf(self), PropertyName(name), OptionalNative<Texture>(texture)); });
}

void Graphics_Blit(MonoObject* source, MonoObject* destination)
{
    ScriptingInternalCall(
        [&] { ImageFilters::BlitCopy(OptionalNative<Texture>(source), OptionalNative<RenderTexture>(destination)); });
}

void Graphics_Internal_BlitMaterial(MonoObject* source, MonoObject* destination, MonoObject* material, int pass,
                                    bool setRenderTarget)
{
    ScriptingInternalCall([&] {
        // The material is looked up before the textures. With a null or destroyed material the
        // call logs and returns, so even a destroyed source or destination does not raise in that
        // case.
        Kavra::Material* m = MaterialOrNull(material);
        if (!m)
        {
            ErrorString("Graphics.Blit: material is null");
            return;
        }
        ImageFilters::Blit(OptionalNative<Texture>(source), OptionalNative<RenderTexture>(destination), m, pass,
                           setRenderTarget);
    });
}

void Graphics_Internal_BlitMultiTap(MonoObject* source, MonoObject* destination, MonoObject* material,
                                    MonoArray* offsets)
{
    ScriptingInternalCall([&] {
        Kavra::Material* m = MaterialOrNull(material);
        if (!m)
        {
            ErrorString("Graphics.BlitMultiTap: material is null");
            return;
        }
        // A null array and an empty one are treated alike: the count is 0 and no element address
        // is taken, since element 0 exists only when the length is at least 1.
        const int count = offsets ? (int)mono_array_length(offsets) : 0;
        // The taps are read in place from the managed array, not copied. This needs elements laid
        // out exactly like Vector2f, because the address is computed with that size as the stride.
        const Vector2f* taps =
            count > 0 ? reinterpret_cast<const Vector2f*>(mono_array_addr_with_size(offsets, sizeof(Vector2f), 0))
                      : nullptr;
        ImageFilters::BlitMultiTap(OptionalNative<Texture>(source), OptionalNative<RenderTexture>(destination), m,
                                   count, taps);
    });
}

} // namespace

// The strings must match the managed declarations exactly, and each function's parameters must
// match in order and type, because the runtime calls through the bare pointer. A changed signature
// has to be changed on both sides.
void RegisterGraphicsBlitInternalCalls()
{
    RegisterInternalCall("KavraEngine.RenderTexture::get_width", &RenderTexture_get_width);
    RegisterInternalCall("KavraEngine.RenderTexture::get_height", &RenderTexture_get_height);
    RegisterInternalCall("KavraEngine.RenderTexture::GetTemporary", &RenderTexture_GetTemporary);
    RegisterInternalCall("KavraEngine.RenderTexture::ReleaseTemporary", &RenderTexture_ReleaseTemporary);
    RegisterInternalCall("KavraEngine.Shader::Find", &Shader_Find);
    RegisterInternalCall("KavraEngine.Material::Internal_CreateWithShader", &Material_Internal_CreateWithShader);
    RegisterInternalCall("KavraEngine.Material::get_passCount", &Material_get_passCount);
    RegisterInternalCall("KavraEngine.Material::HasProperty", &Material_HasProperty);
    // SetColor is bound under a prefixed name, unlike its neighbours, and its native side takes
    // the colour by pointer.
    RegisterInternalCall("KavraEngine.Material::INTERNAL_CALL_SetColor", &Material_SetColor);
    RegisterInternalCall("KavraEngine.Material::SetFloat", &Material_SetFloat);
    RegisterInternalCall("KavraEngine.Material::SetTexture", &Material_SetTexture);
    RegisterInternalCall("KavraEngine.Graphics::Blit", &Graphics_Blit);
    RegisterInternalCall("KavraEngine.Graphics::Internal_BlitMaterial", &Graphics_Internal_BlitMaterial);
    RegisterInternalCall("KavraEngine.Graphics::Internal_BlitMultiTap", &Graphics_Internal_BlitMultiTap);
}
