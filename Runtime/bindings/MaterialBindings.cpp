// KavraEngine.Shader and Material.
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/bindings/GraphicsBindingHelpers.h"
#include "Runtime/camera/ImageFilters.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"

namespace
{
Kavra::Material& MaterialOf(MonoObject* self)
{
    return ManagedObjectRef<Kavra::Material>::GetReference(self);
}

FastPropertyName PropertyName(MonoString* name)
{
    CheckNotNullOrRaise(name);
    return FastPropertyName(ScriptingStringToCpp(name).c_str());
}

int Shader_PropertyToID(MonoString* name)
{
    return ScriptingStringToPropertyName(name).index;
}

MonoObject* Shader_Find(MonoString* name)
{
    CheckNotNullOrRaise(name);
    return GetManagedWrapper(FindShaderByNameForRendering(ScriptingStringToCpp(name).c_str()));
}

void Material_Internal_CreateWithShader(MonoObject* self, MonoObject* managedShader)
{
    CheckNotNullOrRaise(self);
    Shader* shader = managedShader ? &ManagedObjectRef<Shader>::GetReference(managedShader) : nullptr;
    if (!shader)
        RaiseArgumentError("Material: the shader is null");
    BindManagedWrapper(self, Kavra::Material::CreateFromShader(shader, 0));
}

int Material_get_passCount(MonoObject* self)
{
    return MaterialOf(self).GetPassCount();
}

MonoBoolean Material_HasProperty(MonoObject* self, MonoString* name)
{
    Kavra::Material& material = MaterialOf(self);
    return material.HasProperty(PropertyName(name));
}

void Material_INTERNAL_CALL_SetColor(MonoObject* self, MonoString* name, const ColorRGBAf* color)
{
    Kavra::Material& material = MaterialOf(self);
    material.SetColor(PropertyName(name), *color);
}

void Material_SetFloat(MonoObject* self, MonoString* name, float value)
{
    Kavra::Material& material = MaterialOf(self);
    material.SetFloat(PropertyName(name), value);
}

void Material_SetTexture(MonoObject* self, MonoString* name, MonoObject* texture)
{
    Kavra::Material& material = MaterialOf(self);
    Texture* native = texture ? &ManagedObjectRef<Texture>::GetReference(texture) : nullptr;
    SetMaterialTexture(material, PropertyName(name), native);
}

const InternalCallEntry kCalls[] = {
    InternalCall<&Shader_Find>("KavraEngine.Shader::Find"),
    InternalCall<&Shader_PropertyToID>("KavraEngine.Shader::PropertyToID"),
    InternalCall<&Material_HasProperty>("KavraEngine.Material::HasProperty"),
    InternalCall<&Material_SetFloat>("KavraEngine.Material::SetFloat"),
    InternalCall<&Material_SetTexture>("KavraEngine.Material::SetTexture"),
    InternalCall<&Material_get_passCount>("KavraEngine.Material::get_passCount"),
    InternalCall<&Material_Internal_CreateWithShader>("KavraEngine.Material::Internal_CreateWithShader"),
    InternalCall<&Material_INTERNAL_CALL_SetColor>("KavraEngine.Material::INTERNAL_CALL_SetColor"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Material, kCalls);
