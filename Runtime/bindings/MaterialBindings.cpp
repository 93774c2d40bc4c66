// KavraEngine.Shader and Material.
#include <string>
#include <vector>

#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/bindings/GraphicsBindingHelpers.h"
#include "Runtime/camera/ImageFilters.h"
#include "Runtime/camera/ShaderWarmup.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/graphics/ProceduralMaterial.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/TextureEnvironment.h"

namespace
{
// Exposes shaders and materials to scripts. Calls on an object resolve it through MaterialOf or
// ShaderOf and forward to it, while global shader properties go through WithGlobalSheet to one
// shared property sheet. Properties are addressed either by string or by the integer that
// Shader_PropertyToID hands out and NameID turns back into a name. Creating a material makes the
// native object first and then binds it to the managed one already allocated. Material_SetPass
// also records the shader and channels of the last pass in shared state.
Kavra::Material& MaterialOf(MonoObject* self)
{
    return ManagedObjectRef<Kavra::Material>::GetReference(self);
}

// Used where a shader is required; where null is a legal argument the bindings call OptionalNative
// instead.
Shader& ShaderOf(MonoObject* self)
{
    return ManagedObjectRef<Shader>::GetReference(self);
}

// Rebuilds a name from an integer by setting its index directly, with no string lookup. It is the
// inverse of Shader_PropertyToID: if that returned 57, NameID(57) is the same name. The number is
// not checked, so it should come from there.
FastPropertyName NameID(int id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// Makes an owned copy of a managed string. Despite the name it also serves shader names, tags and
// whole shader texts. The std::string result gives callers a terminated c_str().
std::string KeywordOf(MonoString* keyword)
{
    return std::string(ScriptingStringToCpp(keyword));
}

// ---------------------------------------------------------------- Shader

MonoObject* Shader_Find(MonoString* name)
{
    // Without a script mapper there is nothing to search, and the script gets null.
    ScriptMapper* mapper = GetScriptMapper();
    return mapper ? GetManagedWrapper(mapper->FindShader(KeywordOf(name))) : nullptr;
}

MonoObject* Shader_FindBuiltin(MonoString* name)
{
    // The temporary string lives until the end of the full expression, so the pointer from c_str()
    // stays valid throughout the resource lookup.
    return GetManagedWrapper(GetBuiltinResource<Shader>(KeywordOf(name).c_str()));
}

MonoBoolean Shader_get_isSupported(MonoObject* self)
{
    return ShaderOf(self).IsSupported();
}

// Takes no shader: the keyword is switched on globally, while Material_EnableKeyword goes to a
// single material.
void Shader_EnableKeyword(MonoString* keyword)
{
    EnableShaderKeyword(KeywordOf(keyword));
}
void Shader_DisableKeyword(MonoString* keyword)
{
    DisableShaderKeyword(KeywordOf(keyword));
}

int Shader_get_maximumLOD(MonoObject* self)
{
    return ShaderOf(self).GetMaximumLOD();
}
// Sets the limit on one shader; Shader_set_globalMaximumLOD sets the separate limit that belongs
// to no shader in particular.
void Shader_set_maximumLOD(MonoObject* self, int lod)
{
    ShaderOf(self).SetMaximumLOD(lod);
}
int Shader_get_globalMaximumLOD()
{
    return GetGlobalMaximumLOD();
}
void Shader_set_globalMaximumLOD(int lod)
{
    SetGlobalMaximumLOD(lod);
}
int Shader_get_renderQueue(MonoObject* self)
{
    Shader& shader = ShaderOf(self);
    // Has to come before the runtime shader is fetched, so that the queue is read from a parsed
    // shader.
    shader.EnsureParsed();
    const Lumaform::RuntimeShader* runtime = shader.GetRuntimeShader();
    // A shader that has no runtime form even after parsing reports 2000.
    return runtime ? runtime->m_Queue : 2000;
}

// Before the shader runtime starts there is no global sheet; nothing is set.
template<class F>
void WithGlobalSheet(F f)
{
    // The callback runs at most once and before this function returns, which is why the callers'
    // lambdas can capture their arguments by reference.
    if (Lumaform::RuntimePropertySheet* sheet = Lumaform::GetGlobalProperties())
        f(*sheet);
}

// Global colours are stored as they are: no colour-space conversion.
void Shader_INTERNAL_CALL_SetGlobalColor(int nameID, const ColorRGBAf* color)
{
    // The sheet is given a plain vector, with r, g, b and a copied in that order: a colour of (1,
    // 0.5, 0, 1) is stored as exactly those four numbers.
    WithGlobalSheet(
        [&](auto& sheet) { sheet.SetVector(NameID(nameID), Vector4f(color->r, color->g, color->b, color->a)); });
}
void Shader_SetGlobalFloat(int nameID, float value)
{
    WithGlobalSheet([&](auto& sheet) { sheet.SetFloat(NameID(nameID), value); });
}
void Shader_SetGlobalTexture(int nameID, MonoObject* texture)
{
    // The texture is resolved outside the callback, so the managed object is looked up whether or
    // not a sheet exists. Null is allowed and passed on.
    Texture* native = OptionalNative<Texture>(texture);
    WithGlobalSheet([&](auto& sheet) { sheet.SetTexture(NameID(nameID), native); });
}
void Shader_INTERNAL_CALL_SetGlobalMatrix(int nameID, const Matrix4x4f* matrix)
{
    WithGlobalSheet([&](auto& sheet) { sheet.SetMatrix(NameID(nameID), *matrix); });
}
void Shader_SetGlobalTexGenMode(MonoString* propertyName, int mode)
{
    // This call takes the property as a string, not an id, so the name is looked up on every call.
    const FastPropertyName name = ScriptingStringToPropertyName(propertyName);
    WithGlobalSheet([&](auto& sheet) {
        // The property is created if the sheet does not have it yet. The mode is dropped when the
        // property has no texture environment.
        if (Lumaform::TextureEnvironment* env = sheet.GetOrCreateTextureProperty(name).texEnv)
            env->SetTexGen(mode);
    });
}
void Shader_SetGlobalTextureMatrixName(MonoString* propertyName, MonoString* matrixName)
{
    // Both strings are converted before either is tested. If both are empty only the property name
    // is reported, as that test returns first.
    const std::string property = KeywordOf(propertyName);
    const std::string matrix = KeywordOf(matrixName);
    if (property.empty())
    {
        // Empty names are logged and the call gives up; no exception reaches the script.
        ErrorString("SetGlobalTextureMatrixName: Invalid empty propertyName");
        return;
    }
    if (matrix.empty())
    {
        ErrorString("SetGlobalTextureMatrixName: Invalid empty matrixName");
        return;
    }
    WithGlobalSheet([&](auto& sheet) {
        if (Lumaform::TextureEnvironment* env =
                sheet.GetOrCreateTextureProperty(FastPropertyName(property.c_str())).texEnv)
        {
            // The name and the flag change together. If the flag stayed true, the environment
            // would still claim an identity matrix while naming one that can hold anything.
            env->m_MatrixName = FastPropertyName(matrix.c_str());
            env->m_MatrixIsIdentity = false;
        }
    });
}
void Shader_SetGlobalBuffer(MonoString* propertyName, MonoObject* buffer)
{
    const FastPropertyName name = ScriptingStringToPropertyName(propertyName);
    // The sheet stores the buffer's handle as an int, not a reference to the managed object.
    const int handle = int(GetComputeBufferHandle(buffer));
    WithGlobalSheet([&](auto& sheet) { sheet.SetBuffer(name, handle); });
}
// Gives scripts an integer they can keep and pass to the calls that take a nameID, which spares
// those calls the string lookup.
int Shader_PropertyToID(MonoString* name)
{
    return ScriptingStringToPropertyName(name).index;
}
void Shader_WarmupAllShaders()
{
    WarmupAllShaders();
}

// A row makes its function callable from script under the quoted name, class and namespace
// included. Static methods and methods with a self argument are listed alike; the difference lies
// only in the function's parameters.
const InternalCallEntry kShaderCalls[] = {
    InternalCall<&Shader_Find>("KavraEngine.Shader::Find"),
    InternalCall<&Shader_FindBuiltin>("KavraEngine.Shader::FindBuiltin"),
    InternalCall<&Shader_get_isSupported>("KavraEngine.Shader::get_isSupported"),
    InternalCall<&Shader_EnableKeyword>("KavraEngine.Shader::EnableKeyword"),
    InternalCall<&Shader_DisableKeyword>("KavraEngine.Shader::DisableKeyword"),
    InternalCall<&Shader_get_maximumLOD>("KavraEngine.Shader::get_maximumLOD"),
    InternalCall<&Shader_set_maximumLOD>("KavraEngine.Shader::set_maximumLOD"),
    InternalCall<&Shader_get_globalMaximumLOD>("KavraEngine.Shader::get_globalMaximumLOD"),
    InternalCall<&Shader_set_globalMaximumLOD>("KavraEngine.Shader::set_globalMaximumLOD"),
    InternalCall<&Shader_get_renderQueue>("KavraEngine.Shader::get_renderQueue"),
    InternalCall<&Shader_INTERNAL_CALL_SetGlobalColor>("KavraEngine.Shader::INTERNAL_CALL_SetGlobalColor"),
    InternalCall<&Shader_SetGlobalFloat>("KavraEngine.Shader::SetGlobalFloat"),
    InternalCall<&Shader_SetGlobalTexture>("KavraEngine.Shader::SetGlobalTexture"),
    InternalCall<&Shader_INTERNAL_CALL_SetGlobalMatrix>("KavraEngine.Shader::INTERNAL_CALL_SetGlobalMatrix"),
    InternalCall<&Shader_SetGlobalTexGenMode>("KavraEngine.Shader::SetGlobalTexGenMode"),
    InternalCall<&Shader_SetGlobalTextureMatrixName>("KavraEngine.Shader::SetGlobalTextureMatrixName"),
    InternalCall<&Shader_SetGlobalBuffer>("KavraEngine.Shader::SetGlobalBuffer"),
    InternalCall<&Shader_PropertyToID>("KavraEngine.Shader::PropertyToID"),
    InternalCall<&Shader_WarmupAllShaders>("KavraEngine.Shader::WarmupAllShaders"),
};

// ---------------------------------------------------------------- Material

MonoObject* Material_get_shader(MonoObject* self)
{
    return GetManagedWrapper(MaterialOf(self).GetShader());
}
// A null shader is passed through to SetShader as a null pointer, unlike in
// Material_Internal_CreateWithShader, where a shader is required.
void Material_set_shader(MonoObject* self, MonoObject* shader)
{
    MaterialOf(self).SetShader(OptionalNative<Shader>(shader));
}
void Material_INTERNAL_CALL_SetColor(MonoObject* self, int nameID, const ColorRGBAf* color)
{
    MaterialOf(self).SetColor(NameID(nameID), *color);
}
// The struct is returned by value here, while the texture offset and scale getters write through a
// pointer. The managed declaration has to agree with whichever form is used.
ColorRGBAf Material_GetColor(MonoObject* self, int nameID)
{
    return MaterialOf(self).GetColor(NameID(nameID));
}
void Material_SetTexture(MonoObject* self, int nameID, MonoObject* texture)
{
    // Goes through a shared helper instead of a member of the material; a null texture reaches it
    // as a null pointer.
    SetMaterialTexture(MaterialOf(self), NameID(nameID), OptionalNative<Texture>(texture));
}
MonoObject* Material_GetTexture(MonoObject* self, int nameID)
{
    ShaderTexture* texture = MaterialOf(self).GetTexture(NameID(nameID));
    // The material hands out the base type ShaderTexture. The cast gives null both for an empty
    // slot and for a texture that is not a Texture, so a script cannot tell the two apart.
    return GetManagedWrapper(dynamic_cast<Texture*>(texture));
}
// Offset and scale are addressed by the texture property's string name, where most material calls
// take an id.
void Material_Internal_GetTextureOffset(MonoObject* self, MonoString* name, Vector2f* out)
{
    *out = MaterialOf(self).GetTextureOffset(ScriptingStringToPropertyName(name));
}
void Material_Internal_GetTextureScale(MonoObject* self, MonoString* name, Vector2f* out)
{
    *out = MaterialOf(self).GetTextureScale(ScriptingStringToPropertyName(name));
}
void Material_INTERNAL_CALL_SetTextureOffset(MonoObject* self, MonoString* name, const Vector2f* offset)
{
    MaterialOf(self).SetTextureOffset(ScriptingStringToPropertyName(name), *offset);
}
void Material_INTERNAL_CALL_SetTextureScale(MonoObject* self, MonoString* name, const Vector2f* scale)
{
    MaterialOf(self).SetTextureScale(ScriptingStringToPropertyName(name), *scale);
}
void Material_INTERNAL_CALL_SetMatrix(MonoObject* self, int nameID, const Matrix4x4f* matrix)
{
    MaterialOf(self).SetMatrix(NameID(nameID), *matrix);
}
Matrix4x4f Material_GetMatrix(MonoObject* self, int nameID)
{
    return MaterialOf(self).GetMatrix(NameID(nameID));
}
void Material_SetFloat(MonoObject* self, int nameID, float value)
{
    MaterialOf(self).SetFloat(NameID(nameID), value);
}
float Material_GetFloat(MonoObject* self, int nameID)
{
    return MaterialOf(self).GetFloat(NameID(nameID));
}
void Material_SetBuffer(MonoObject* self, MonoString* name, MonoObject* buffer)
{
    // As with the global buffer, only the integer handle is given to the material.
    MaterialOf(self).SetBuffer(ScriptingStringToPropertyName(name), int(GetComputeBufferHandle(buffer)));
}
MonoBoolean Material_HasProperty(MonoObject* self, int nameID)
{
    return MaterialOf(self).HasProperty(NameID(nameID));
}
MonoString* Material_GetTag(MonoObject* self, MonoString* tag, MonoBoolean searchFallbacks, MonoString* defaultValue)
{
    // The flag is turned round: the script asks whether to search fallbacks, while the second
    // parameter of GetTag is the opposite. A searchFallbacks of true therefore arrives as false.
    const std::string value = MaterialOf(self).GetTag(KeywordOf(tag), !searchFallbacks, KeywordOf(defaultValue));
    // The view points into the local string, so the managed string is built here while that string
    // is still alive.
    return NewManagedString(std::string_view(value));
}

void Material_Lerp(MonoObject* self, MonoObject* start, MonoObject* end, float t)
{
    // All three materials are resolved before anything is changed, so the target is not touched
    // until both sources have been looked up.
    Kavra::Material& from = MaterialOf(start);
    Kavra::Material& to = MaterialOf(end);
    Kavra::Material& material = MaterialOf(self);
    Lumaform::RuntimePropertySheet& fromSheet = from.GetWritableProperties();
    Lumaform::RuntimePropertySheet& toSheet = to.GetWritableProperties();
    Lumaform::RuntimePropertySheet& sheet = material.GetWritableProperties();
    // The sheet is written directly, not through the material's setters, so the material has to be
    // told that its properties change.
    material.MarkPropertiesChanged();
    // The factor is held to 0..1: -0.5 becomes 0, 1.7 becomes 1 and 0.25 stays. The result
    // therefore does not overshoot either source.
    sheet.LerpProperties(fromSheet, toSheet, t < 0 ? 0 : std::min(t, 1.0f));
}

int Material_get_passCount(MonoObject* self)
{
    return MaterialOf(self).GetPassCount();
}

// A negative pass is refused as well: it would index before the passes.
MonoBoolean Material_SetPass(MonoObject* self, int pass)
{
    Kavra::Material& material = MaterialOf(self);
    // Read once, so the test and the message use the same number.
    const int count = material.GetPassCount();
    // Valid passes run from 0 to count - 1. With 2 passes, pass 1 goes on and pass 2 is refused;
    // with none, every pass is refused here or by the next test. A refusal returns before the
    // shared state is touched, so the last pass set stays on record.
    if (pass >= count)
    {
        ErrorString(FormatString("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                                 pass, material.GetName(), count)
                        .c_str());
        return false;
    }
    if (pass < 0)
    {
        ErrorString(
            FormatString("Trying to access pass %d of material '%s'; passes start at 0.", pass, material.GetName())
                .c_str());
        return false;
    }
    // This is a reference to shared state, so the next two assignments are visible to whatever
    // reads the last set pass afterwards.
    LastSetPassState& state = GetLastSetPassState();
    state.shaderInstanceID = material.GetShaderPPtr().GetInstanceID();
    // The result is recorded before it is judged. If it is null the script gets false, and the
    // record already holds this shader with null channels instead of the earlier pass.
    state.channels = material.SetPass(pass, 0);
    return state.channels != nullptr;
}

int Material_get_renderQueue(MonoObject* self)
{
    return MaterialOf(self).GetRenderQueue();
}
void Material_set_renderQueue(MonoObject* self, int queue)
{
    Kavra::Material& material = MaterialOf(self);
    // The comparison is with the custom queue, not with the value the getter returns through
    // GetRenderQueue. Setting the same custom queue again does nothing.
    if (material.GetCustomRenderQueue() != queue)
        material.SetCustomRenderQueue(queue);
}

// The last step shared by the three ways to create a material. A failed creation raises before the
// binding, so the managed object is not tied to a null pointer. It relies on the raise not
// returning.
void BindNewMaterial(MonoObject* self, Kavra::Material* material)
{
    if (material == nullptr)
        RaiseKavraException("%s", "The material could not be created.");
    BindManagedWrapper(self, material);
}

void Material_Internal_CreateWithString(MonoObject* self, MonoString* contents)
{
    // The managed object is still being constructed and has no native material yet, so it is only
    // tested for null; MaterialOf would look for something that does not exist.
    CheckNotNullOrRaise(self);
    // A script-made ProceduralMaterial needs a native one under it, or its
    // procedural calls would find a plain material.
    MonoClass* procedural = GetScriptingClassForClassID(kClassProceduralMaterial);
    // The class is tested first, so without a registered class the material is simply plain. The
    // instance test also accepts script classes derived from the procedural one.
    const bool isProcedural = procedural && mono_object_isinst(self, procedural);
    BindNewMaterial(self, isProcedural ? ProceduralMaterial::CreateWithShaderText(KeywordOf(contents), 0)
                                       : Kavra::Material::CreateWithShaderText(KeywordOf(contents), 0));
}
void Material_Internal_CreateWithShader(MonoObject* self, MonoObject* shader)
{
    CheckNotNullOrRaise(self);
    // A reference is demanded here because a material cannot be created this way without a shader.
    // It is resolved before anything is created, so a bad argument leaves no unbound material
    // behind.
    Shader& native = ShaderOf(shader);
    BindNewMaterial(self, Kavra::Material::CreateFromShader(&native, 0));
}
void Material_Internal_CreateWithMaterial(MonoObject* self, MonoObject* source)
{
    CheckNotNullOrRaise(self);
    // The source is resolved before the copy is made, for the same reason as the shader above.
    Kavra::Material& native = MaterialOf(source);
    BindNewMaterial(self, Kavra::Material::CreateCopy(native, 0));
}
void Material_CopyPropertiesFromMaterial(MonoObject* self, MonoObject* source)
{
    Kavra::Material& material = MaterialOf(self);
    Kavra::Material* from = OptionalNative<Kavra::Material>(source);
    // A null source is logged and leaves the material as it was, whereas creating a copy demands a
    // source.
    if (from == nullptr)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    material.CopyPropertiesFromMaterial(*from);
}
// Affects the keywords of this material, which the shaderKeywords property reads and replaces as a
// list.
void Material_EnableKeyword(MonoObject* self, MonoString* keyword)
{
    MaterialOf(self).EnableKeyword(KeywordOf(keyword));
}
void Material_DisableKeyword(MonoObject* self, MonoString* keyword)
{
    MaterialOf(self).DisableKeyword(KeywordOf(keyword));
}
MonoArray* Material_get_shaderKeywords(MonoObject* self)
{
    // This is a reference to the material's own list, not a copy, so the keywords must not be
    // changed while the loop below runs.
    const std::vector<std::string>& keywords = MaterialOf(self).GetShaderKeywords();
    // The element class is chosen by a member pointer into the common classes. A material without
    // keywords gives an array of length 0, not null.
    MonoArray* array = NewManagedArray(GetCommonClassOrRaise(&CommonScriptingClasses::systemString),
                                       sizeof(MonoObject*), int(keywords.size()));
    // A managed string is itself a managed object, so the cast changes only the pointer's type.
    // The order of the keywords is kept.
    for (size_t i = 0; i < keywords.size(); ++i)
        SetManagedArrayElementRef(array, int(i),
                                  reinterpret_cast<MonoObject*>(NewManagedString(std::string_view(keywords[i]))));
    return array;
}
void Material_set_shaderKeywords(MonoObject* self, MonoArray* keywords)
{
    Kavra::Material& material = MaterialOf(self);
    // The whole list is converted first and handed over in a single call, so the material does not
    // see a half-filled one. An empty array leads to an empty list.
    std::vector<std::string> list;
    const int count = ManagedArrayLength(keywords);
    for (int i = 0; i < count; ++i)
        list.push_back(KeywordOf(reinterpret_cast<MonoString*>(GetManagedArrayElementRef(keywords, i))));
    material.SetShaderKeywords(list);
}

// The creation calls are listed like any other method; they take the new managed object as self.
const InternalCallEntry kMaterialCalls[] = {
    InternalCall<&Material_get_shader>("KavraEngine.Material::get_shader"),
    InternalCall<&Material_set_shader>("KavraEngine.Material::set_shader"),
    InternalCall<&Material_INTERNAL_CALL_SetColor>("KavraEngine.Material::INTERNAL_CALL_SetColor"),
    InternalCall<&Material_GetColor>("KavraEngine.Material::GetColor"),
    InternalCall<&Material_SetTexture>("KavraEngine.Material::SetTexture"),
    InternalCall<&Material_GetTexture>("KavraEngine.Material::GetTexture"),
    InternalCall<&Material_Internal_GetTextureOffset>("KavraEngine.Material::Internal_GetTextureOffset"),
    InternalCall<&Material_Internal_GetTextureScale>("KavraEngine.Material::Internal_GetTextureScale"),
    InternalCall<&Material_INTERNAL_CALL_SetTextureOffset>("KavraEngine.Material::INTERNAL_CALL_SetTextureOffset"),
    InternalCall<&Material_INTERNAL_CALL_SetTextureScale>("KavraEngine.Material::INTERNAL_CALL_SetTextureScale"),
    InternalCall<&Material_INTERNAL_CALL_SetMatrix>("KavraEngine.Material::INTERNAL_CALL_SetMatrix"),
    InternalCall<&Material_GetMatrix>("KavraEngine.Material::GetMatrix"),
    InternalCall<&Material_SetFloat>("KavraEngine.Material::SetFloat"),
    InternalCall<&Material_GetFloat>("KavraEngine.Material::GetFloat"),
    InternalCall<&Material_SetBuffer>("KavraEngine.Material::SetBuffer"),
    InternalCall<&Material_HasProperty>("KavraEngine.Material::HasProperty"),
    InternalCall<&Material_GetTag>("KavraEngine.Material::GetTag"),
    InternalCall<&Material_Lerp>("KavraEngine.Material::Lerp"),
    InternalCall<&Material_get_passCount>("KavraEngine.Material::get_passCount"),
    InternalCall<&Material_SetPass>("KavraEngine.Material::SetPass"),
    InternalCall<&Material_get_renderQueue>("KavraEngine.Material::get_renderQueue"),
    InternalCall<&Material_set_renderQueue>("KavraEngine.Material::set_renderQueue"),
    InternalCall<&Material_Internal_CreateWithString>("KavraEngine.Material::Internal_CreateWithString"),
    InternalCall<&Material_Internal_CreateWithShader>("KavraEngine.Material::Internal_CreateWithShader"),
    InternalCall<&Material_Internal_CreateWithMaterial>("KavraEngine.Material::Internal_CreateWithMaterial"),
    InternalCall<&Material_CopyPropertiesFromMaterial>("KavraEngine.Material::CopyPropertiesFromMaterial"),
    InternalCall<&Material_EnableKeyword>("KavraEngine.Material::EnableKeyword"),
    InternalCall<&Material_DisableKeyword>("KavraEngine.Material::DisableKeyword"),
    InternalCall<&Material_get_shaderKeywords>("KavraEngine.Material::get_shaderKeywords"),
    InternalCall<&Material_set_shaderKeywords>("KavraEngine.Material::set_shaderKeywords"),
};
} // namespace

// Both tables are published from here under separate names, so each script class has its own set
// of calls.
KAVRA_INTERNAL_CALL_TABLE(Shader, kShaderCalls);
KAVRA_INTERNAL_CALL_TABLE(Material, kMaterialCalls);
