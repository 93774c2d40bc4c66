/*
 * Holds a material's shader reference, its saved values and the runtime property sheet that passes
 * are drawn with. The sheet is derived data: BuildProperties copies the shader's defaults, assigns
 * the saved values onto the copy and then computes the state keys. Value setters write the sheet
 * through GetWritableProperties, which marks the pass cache stale, and SetPass clears a stale
 * cache before it applies the pass. Keywords are kept as names and mirrored in a mask that is
 * merged into the global keyword mask only while a pass is applied. Since keys are computed from
 * the sheet and the mask, both must be up to date before a key is computed.
 */
#include "Runtime/shaders/Material.h"

#include "Runtime/foundation/LogReport.h"

#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderTags.h"
#include "Runtime/shaders/TextureEnvironment.h"

#include <algorithm>

IMPLEMENT_OBJECT_SERIALIZE(Kavra::Material)

using Lumaform::RuntimePropertySheet;

namespace Kavra
{
namespace
{
bool IsLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// Nulls the caller's pointer along with the release, so the same slot can be passed again without
// a second Release.
void ReleaseRef(ThreadSharedObject*& ref)
{
    if (ref)
    {
        ref->Release();
        ref = nullptr;
    }
}
} // namespace

Material::Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

Material::~Material()
{
    SetSheet(nullptr);
    ClearPassCache();
}

// Takes over the caller's reference to sheet and makes this material its owner; null just drops
// the current sheet. The old sheet is released before the new pointer is stored, so pass a
// different sheet from the current one. The owner link is cleared first because another holder of
// a reference may keep the old sheet alive after this material is gone.
void Material::SetSheet(RuntimePropertySheet* sheet)
{
    if (m_Properties)
    {
        if (m_Properties->GetOwner() == this)
            m_Properties->SetOwner(nullptr);
        m_Properties->Release();
    }
    m_Properties = sheet;
    if (sheet)
        sheet->SetOwner(this);
}

// FinishLoad already builds a sheet here, and with no shader set yet it comes from the error
// shader. Callers that assign a shader afterwards must therefore call BuildProperties again.
Material* Material::CreateObject(int finishLoadMode, MemoryLabel label)
{
    Material* m = NewObjectFromCode<Material>(label);
    m->FinishLoad(finishLoadMode);
    return m;
}

Material* Material::CreateFromShader(Shader* shader, int hideFlags)
{
    Material* m = CreateObject();
    m->SetHideFlags(hideFlags);
    if (shader)
        m->SetName(shader->GetName());
    m->m_Shader = PPtr<Shader>(shader);
    m->BuildProperties();
    return m;
}

Material* Material::CreateWithShaderText(const std::string& text, int hideFlags)
{
    Material* m = CreateObject();
    m->SetUpFromShaderText(text, hideFlags);
    return m;
}

void Material::SetUpFromShaderText(const std::string& text, int hideFlags)
{
    Shader* shader = NewObjectFromCode<Shader>();
    shader->SetHideFlags(hideFlags);
    // The text has to be in place before FinishLoad runs on the shader, and BuildProperties below
    // needs the finished shader to copy defaults from.
    shader->SetScriptDefault(text);
    shader->FinishLoad(kFinishLoadCreated);
    SetHideFlags(hideFlags);
    SetName(shader->GetName());
    m_Shader = PPtr<Shader>(shader);
    BuildProperties();
}

// Carries over the shader, name and saved values and then builds a new sheet. Values that live
// only in the source's sheet, such as matrices, are not copied; GetInstantiatedMaterial copies the
// sheet itself.
Material* Material::CreateCopy(const Material& source, int hideFlags)
{
    Material* m = CreateObject();
    m->SetHideFlags(hideFlags);
    m->SetName(source.GetName());
    m->m_Shader = source.m_Shader;
    m->m_SavedProperties.AddMissingFrom(source.m_SavedProperties);
    m->BuildProperties();
    return m;
}

Material* Material::GetDefault()
{
    // Only the ID is kept: a destroyed default is made again.
    static int instanceID = 0;
    Object* existing = instanceID ? FindObjectByInstanceID(instanceID) : nullptr;
    // The ID is looked up on each call, and the class is checked before the cast because the
    // lookup returns a plain Object.
    if (existing && existing->IsDerivedFrom(kClassID))
        return static_cast<Material*>(existing);
    Material* material = CreateObject();
    material->SetHideFlags(kHideAndDontSave);
    instanceID = material->GetInstanceID();
    return material;
}

Material* Material::GetDefaultDiffuseMaterial()
{
    static int instanceID = 0;
    Object* existing = instanceID ? FindObjectByInstanceID(instanceID) : nullptr;
    if (existing && existing->IsDerivedFrom(kClassID))
        return static_cast<Material*>(existing);
    Shader* shader = nullptr;
    // Falls back in steps: the "Diffuse" shader from the script mapper, then the error shader, and
    // if neither exists the plain default material. Whichever material results, its ID is
    // remembered for later calls.
    if (ScriptMapper* mapper = GetScriptMapper())
        shader = mapper->FindShader("Diffuse");
    if (!shader)
        shader = GetErrorShader();
    Material* m = shader ? CreateFromShader(shader, kHideAndDontSave) : GetDefault();
    instanceID = m->GetInstanceID();
    return m;
}

// Returns a material that belongs to the given renderer, copying only when it does not yet. The
// owner is the renderer's instance ID: for renderer 42, a material with m_Owner 0 is copied and
// the copy gets 42, so passing that copy in again returns it unchanged. Without a renderer the
// owner is 0, and a material with m_Owner 0 comes back as it is.
Material* Material::GetInstantiatedMaterial(Material* material, const Object* renderer, bool allowInEditMode)
{
    if (!material)
        material = GetDefaultDiffuseMaterial();
    const int owner = renderer ? renderer->GetInstanceID() : 0;
    if (material->m_Owner == owner)
        return material;
    // This only reports; the copy is still made.
    if (!IsPlayModeActive() && !allowInEditMode)
        ErrorString("Instantiating material due to calling renderer.material during edit mode. This will leak "
                    "materials into the scene. You most likely want to use renderer.sharedMaterial instead.");
    Material* copy = material->CreateInstanceCopy();
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_Owner = owner;
    // Copying the sheet keeps values that were set at run time and have no saved entry. A rebuild
    // from the saved properties would lose them.
    if (material->m_Properties)
        copy->SetSheet(new RuntimePropertySheet(*material->m_Properties));
    copy->m_CustomRenderQueue = material->m_CustomRenderQueue;
    copy->m_SavedProperties = material->m_SavedProperties;
    copy->m_ShaderKeywords = material->m_ShaderKeywords;
    copy->m_KeywordSet = material->m_KeywordSet;
    // The keys can be copied rather than computed again because the shader, sheet values and
    // keyword mask they depend on were all copied above.
    copy->m_StateKey = material->m_StateKey;
    copy->m_ShadowCasterKey = material->m_ShadowCasterKey;
    copy->m_ShadowCollectorKey = material->m_ShadowCollectorKey;
    return copy;
}

void Material::FinishLoad(int /*mode*/)
{
    // The keyword mask comes first: BuildProperties ends in UpdateStateKeys, which hashes the
    // shadow passes with that mask.
    UpdateKeywordSet();
    ReleaseProperties();
    BuildProperties();
}

void Material::ResetToDefaults()
{
    // A negative queue means "use the shader's queue", see GetRenderQueue.
    m_CustomRenderQueue = -1;
    ReleaseProperties();
    // Must be emptied before the rebuild, or BuildProperties would assign the old values onto the
    // fresh defaults.
    m_SavedProperties = SavedPropertySheet();
    if (m_Shader.Dereference() || GetErrorShader())
    {
        UpdateKeywordSet();
        BuildProperties();
    }
}

size_t Material::RuntimeMemorySize() const
{
    return NamedObject::RuntimeMemorySize() + (m_Properties ? (size_t)m_Properties->GetMemoryUsage() : 0);
}

// Falls back to the error shader when the reference is empty or no longer resolves. The result is
// null only when there is no error shader either, so callers still check it.
Shader* Material::GetShader() const
{
    Shader* s = m_Shader.Dereference();
    return s ? s : GetErrorShader();
}

Shader* Material::GetShaderOrError() const
{
    return GetShader();
}

// With null only the reference changes; the current sheet and pass cache stay. With a shader, the
// sheet is rebuilt from its defaults plus the saved values, so values held only by the old sheet
// are dropped.
void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    if (!shader)
        return;
    BuildProperties();
    ClearPassCache();
}

int Material::GetPassCount() const
{
    Shader* s = GetShader();
    Lumaform::RuntimeShader* rs = s ? s->GetRuntimeShader() : nullptr;
    // The active sub-shader is asked for only when the list has entries.
    return rs && !rs->m_SubShaders.empty() ? rs->GetActiveSubShader().m_PassCount : 0;
}

int Material::GetRenderQueue() const
{
    // Zero is a valid custom queue and overrides the shader; only negative values fall through.
    // Without a runtime shader the result is 2000.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* s = GetShader();
    Lumaform::RuntimeShader* rs = s ? s->GetRuntimeShader() : nullptr;
    return rs ? rs->m_Queue : 2000;
}

std::string Material::GetTag(const std::string& tag, bool activeOnly, const std::string& defaultValue) const
{
    // Reads the material's own reference, not GetShader, so tags of the error shader are not
    // reported as this material's.
    Shader* s = m_Shader.Dereference();
    Lumaform::RuntimeShader* rs = s ? s->GetRuntimeShader() : nullptr;
    if (!rs)
        return defaultValue;
    const int value = rs->GetTag(GetShaderTagID(tag), activeOnly);
    return value >= 0 ? GetShaderTagName(value) : defaultValue;
}

// Passes -------------------------------------------------------------------

const ChannelBindings* Material::SetPass(int pass, int subShader)
{
    // The material's keywords are added to the global ones for this call only. With a global mask
    // of 0001 and a material mask of 0100, the pass is applied under 0101 and the mask then goes
    // back to 0001. An early return between the two SetMask calls would leak the material's
    // keywords into later draws.
    const uint64_t saved = g_ShaderKeywords.GetMask();
    g_ShaderKeywords.SetMask(saved | m_KeywordSet.GetMask());
    Shader* shader = GetShaderOrError();
    // Has to run before the key and sheet are read below: it may build a missing sheet, and that
    // also computes m_StateKey anew.
    EnsureProperties();
    // Clearing waits until here so that a run of value changes costs one clear instead of one per
    // setter.
    if (m_PassCacheStale)
        ClearPassCache();
    // The key is an int, and the cast through uint32_t stops sign extension on 64-bit targets: -1
    // becomes 0x00000000FFFFFFFF. UpdateStateKeys registers states with the same cast, so the two
    // must stay alike or the keys would not match.
    const ChannelBindings* result =
        shader ? shader->ApplyPass(subShader, pass, (uintptr_t)(uint32_t)m_StateKey, m_Properties) : nullptr;
    g_ShaderKeywords.SetMask(saved);
    return result;
}

const ChannelBindings* Material::SetPassWithShader(int pass, Shader* shader, int subShader)
{
    // The material's own shader takes the normal path, which also handles the stale pass cache.
    // Another shader is applied with this material's sheet, keywords and state key.
    if (shader == GetShaderOrError())
        return SetPass(pass, subShader);
    const uint64_t saved = g_ShaderKeywords.GetMask();
    g_ShaderKeywords.SetMask(saved | m_KeywordSet.GetMask());
    EnsureProperties();
    const ChannelBindings* result =
        shader ? shader->ApplyPass(subShader, pass, (uintptr_t)(uint32_t)m_StateKey, m_Properties) : nullptr;
    g_ShaderKeywords.SetMask(saved);
    return result;
}

// Common end of the four shadow pass methods: merges the keywords, makes sure a sheet exists,
// applies the pass and restores the mask. A null pass gives null, but the mask is restored all the
// same.
const ChannelBindings* Material::ApplyWithKeywords(Shader* shader, Lumaform::Pass* pass, int, int)
{
    const uint64_t saved = g_ShaderKeywords.GetMask();
    g_ShaderKeywords.SetMask(saved | m_KeywordSet.GetMask());
    EnsureProperties();
    const ChannelBindings* result =
        pass ? pass->ApplyPass((uintptr_t)(uint32_t)m_StateKey, m_Properties, shader) : nullptr;
    g_ShaderKeywords.SetMask(saved);
    return result;
}

const ChannelBindings* Material::SetShadowCasterPass(int subShader)
{
    Shader* shader = GetShaderOrError();
    return ApplyWithKeywords(shader, shader ? shader->GetShadowCasterPass(subShader) : nullptr, 0, subShader);
}

const ChannelBindings* Material::SetShadowCasterPassWithShader(Shader* shader, int subShader)
{
    if (shader == GetShaderOrError())
        return SetShadowCasterPass(subShader);
    return ApplyWithKeywords(shader, shader ? shader->GetShadowCasterPass(subShader) : nullptr, 0, subShader);
}

const ChannelBindings* Material::SetShadowCollectorPass(int subShader)
{
    Shader* shader = GetShaderOrError();
    return ApplyWithKeywords(shader, shader ? shader->GetShadowCollectorPass(subShader) : nullptr, 0, subShader);
}

const ChannelBindings* Material::SetShadowCollectorPassWithShader(Shader* shader, int subShader)
{
    if (shader == GetShaderOrError())
        return SetShadowCollectorPass(subShader);
    return ApplyWithKeywords(shader, shader ? shader->GetShadowCollectorPass(subShader) : nullptr, 0, subShader);
}

// Values -------------------------------------------------------------------

RuntimePropertySheet& Material::EnsureProperties()
{
    // The sheet is missing after ReleaseProperties, or when the last build found no runtime
    // shader. The rebuild brings back defaults and saved values only.
    if (!m_Properties)
        BuildProperties();
    if (!m_Properties)
    {
        // No runtime shader anywhere: values still land somewhere.
        SetSheet(new RuntimePropertySheet());
    }
    return *m_Properties;
}

RuntimePropertySheet& Material::GetWritableProperties()
{
    RuntimePropertySheet& sheet = EnsureProperties();
    // Set whenever the sheet is handed out for writing. Code that changes the sheet through
    // EnsureProperties instead would leave cached pass data in use.
    m_PassCacheStale = true;
    return sheet;
}

void Material::SetFloat(FastPropertyName name, float value)
{
    // A saved value is updated only where an entry already exists; none is added here. A name
    // without an entry lives in the sheet alone and is lost at the next rebuild.
    auto it = m_SavedProperties.m_Floats.find(name);
    if (it != m_SavedProperties.m_Floats.end())
        it->second = value;
    GetWritableProperties().SetFloat(name, value);
    // Runs after the write because the keys are computed from the values in the sheet.
    UpdateStateKeysForProperty(name);
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    // The saved color stays as given, while the sheet gets the converted one. Saving the converted
    // color would mix the two spaces in the saved data.
    auto it = m_SavedProperties.m_Colors.find(name);
    if (it != m_SavedProperties.m_Colors.end())
        it->second = color;
    RuntimePropertySheet& sheet = GetWritableProperties();
    ColorRGBAf c = color;
    // Only names the sheet knows as colors are converted, so plain vectors pass through unchanged.
    // Alpha is never converted: an alpha of 0.5 is stored as 0.5.
    if (IsLinear() && sheet.IsColorProperty(name))
        c = ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
    sheet.SetVector(name, Vector4f(c.r, c.g, c.b, c.a));
    UpdateStateKeysForProperty(name);
}

void Material::SetColorComponent(FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    auto it = m_SavedProperties.m_Colors.find(name);
    // Indexes from r on, so this relies on r, g, b and a lying next to each other as floats; the
    // range check above keeps the index within those four.
    if (it != m_SavedProperties.m_Colors.end())
        (&it->second.r)[index] = value;
    RuntimePropertySheet& sheet = GetWritableProperties();
    if (IsLinear() && sheet.IsColorProperty(name))
        value = GammaToLinearSpace(value);
    sheet.SetVectorComponent(name, index, value);
    UpdateStateKeysForProperty(name);
}

// Stored in the sheet as an array of 16 floats, with no saved copy, so a matrix has to be set
// again after the sheet is rebuilt.
void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    GetWritableProperties().SetArray(name, 16, matrix.GetPtr());
    UpdateStateKeysForProperty(name);
}

void Material::SetTexture(FastPropertyName name, const ShaderTextureRef& texture)
{
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Texture = texture;
    // Checks the material's own shader, without the error fallback. When it has no runtime shader
    // the sheet is left alone, and a saved reference written above is there for a later
    // BuildProperties.
    Shader* shader = m_Shader.Dereference();
    if (shader && shader->GetRuntimeShader())
        GetWritableProperties().SetTexture(name, texture.Resolve());
    UpdateStateKeysForProperty(name);
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Offset = offset;
    GetWritableProperties().SetTextureOffset(name, offset.x, offset.y);
    UpdateStateKeysForProperty(name);
}

void Material::SetTextureScale(FastPropertyName name, const Vector2f& scale)
{
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Scale = scale;
    GetWritableProperties().SetTextureScale(name, scale.x, scale.y);
    UpdateStateKeysForProperty(name);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    if (it != m_SavedProperties.m_TexEnvs.end())
    {
        KavraTexEnv& env = it->second;
        // Order of the components: 0 and 1 are scale x and y, 2 and 3 are offset x and y. Index 2
        // with 0.25 sets m_Offset.x to 0.25 and leaves the other three as they were.
        float* slots[4] = {&env.m_Scale.x, &env.m_Scale.y, &env.m_Offset.x, &env.m_Offset.y};
        *slots[index] = value;
    }
    GetWritableProperties().SetTextureScaleOffsetComponent(name, index, value);
    UpdateStateKeysForProperty(name);
}

// The handle goes to the sheet only. No saved copy is kept and no state key is recomputed, so it
// must be set again after a rebuild.
void Material::SetBuffer(FastPropertyName name, int handle)
{
    GetWritableProperties().SetBuffer(name, handle);
}

float Material::GetFloat(FastPropertyName name)
{
    const auto& floats = EnsureProperties().GetFloats();
    auto it = floats.find(name);
    return it == floats.end() ? 0.0f : it->second;
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    RuntimePropertySheet& sheet = EnsureProperties();
    auto it = sheet.GetVectors().find(name);
    if (it == sheet.GetVectors().end())
        return ColorRGBAf(0, 0, 0, 0);
    ColorRGBAf c(it->second.x, it->second.y, it->second.z, it->second.w);
    // Undoes the conversion of SetColor under the same condition, so callers get back the space
    // they passed in. The two conditions must stay the same.
    if (IsLinear() && sheet.IsColorProperty(name))
        c = ColorRGBAf(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), c.a);
    return c;
}

Matrix4x4f Material::GetMatrix(FastPropertyName name)
{
    int count = 0;
    const float* values = EnsureProperties().GetArray(name, &count);
    Matrix4x4f m;
    // The length check keeps the copy from reading past an array of fewer than 16 floats stored
    // under this name.
    if (values && count == 16)
        std::copy(values, values + 16, m.GetPtr());
    return m;
}

// Answers from the saved entry and not from the sheet, so it builds nothing and can be const. The
// reference is resolved on each call.
ShaderTexture* Material::GetTexture(FastPropertyName name) const
{
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    return it == m_SavedProperties.m_TexEnvs.end() ? nullptr : it->second.m_Texture.Resolve();
}

Vector2f Material::GetTextureOffset(FastPropertyName name)
{
    // The sheet's placement holds scale in 0 and 1 and offset in 2 and 3. The saved entry is used
    // only when the sheet has no environment for the name, and the last resort is a zero offset.
    if (const Lumaform::TextureEnvironment* env = EnsureProperties().GetTexEnv(name))
        return Vector2f(env->m_Placement[2], env->m_Placement[3]);
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    return it == m_SavedProperties.m_TexEnvs.end() ? Vector2f(0, 0) : it->second.m_Offset;
}

Vector2f Material::GetTextureScale(FastPropertyName name)
{
    // Same lookup order as GetTextureOffset, but the last resort is (1, 1), which leaves texture
    // coordinates unscaled.
    if (const Lumaform::TextureEnvironment* env = EnsureProperties().GetTexEnv(name))
        return Vector2f(env->m_Placement[0], env->m_Placement[1]);
    auto it = m_SavedProperties.m_TexEnvs.find(name);
    return it == m_SavedProperties.m_TexEnvs.end() ? Vector2f(1, 1) : it->second.m_Scale;
}

bool Material::HasProperty(FastPropertyName name)
{
    return EnsureProperties().HasProperty(name);
}

void Material::CopyPropertiesFromMaterial(Material& source)
{
    m_SavedProperties = source.m_SavedProperties;
    // The source may have no sheet yet, and the next line dereferences it.
    source.EnsureProperties();
    // The copy is complete before SetSheet releases the old sheet, which matters when source is
    // this material. Shader and keywords are not taken over.
    SetSheet(new RuntimePropertySheet(*source.m_Properties));
    m_PassCacheStale = true;
    UpdateStateKeys();
}

// Keywords -----------------------------------------------------------------

void Material::UpdateKeywordSet()
{
    // The mask is rebuilt from the full name list, so a keyword removed from the list also loses
    // its bit. Call it after each change to m_ShaderKeywords and before UpdateStateKeys.
    m_KeywordSet.Reset();
    for (const std::string& k : m_ShaderKeywords)
        m_KeywordSet.Enable(GetShaderKeywordIndex(k));
}

void Material::SetShaderKeywords(const std::vector<std::string>& keywords)
{
    m_ShaderKeywords = keywords;
    UpdateKeywordSet();
    UpdateStateKeys();
}

void Material::EnableKeyword(const std::string& name)
{
    // A name already in the list changes nothing, so neither the mask nor the keys are computed
    // again.
    if (std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), name) != m_ShaderKeywords.end())
        return;
    m_ShaderKeywords.push_back(name);
    UpdateKeywordSet();
    UpdateStateKeys();
}

void Material::DisableKeyword(const std::string& name)
{
    auto it = std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), name);
    if (it == m_ShaderKeywords.end())
        return;
    m_ShaderKeywords.erase(it);
    UpdateKeywordSet();
    UpdateStateKeys();
}

// Sheet and keys -----------------------------------------------------------

void Material::BuildProperties()
{
    // Dropped first, so that without a runtime shader the material ends up with no sheet rather
    // than one from an earlier shader. EnsureProperties deals with that case.
    SetSheet(nullptr);
    Shader* shader = GetShaderOrError();
    Lumaform::RuntimeShader* rs = shader ? shader->GetRuntimeShader() : nullptr;
    if (!rs)
        return;
    SetSheet(shader->CopyDefaultProperties());
    if (rs->m_DefaultProperties)
        m_SavedProperties.AddNewPropertiesFrom(*rs->m_DefaultProperties);
    // Must follow the copy of the defaults: the saved values are laid over them, and in the
    // reverse order the defaults would win. The keys come last because they read the finished
    // sheet.
    m_SavedProperties.AssignDefinedPropertiesTo(*m_Properties);
    UpdateStateKeys();
}

// The saved properties stay, so the next EnsureProperties can build the sheet again. Until then
// the state keys keep their last values.
void Material::ReleaseProperties()
{
    SetSheet(nullptr);
    m_PassCacheStale = true;
}

void Material::UpdateStateKeys()
{
    // Zeroed first so that a material without a runtime shader or sheet ends with all three keys
    // at 0 instead of old ones.
    m_StateKey = m_ShadowCasterKey = m_ShadowCollectorKey = 0;
    Shader* shader = m_Shader.Dereference();
    Lumaform::RuntimeShader* rs = shader ? shader->GetRuntimeShader() : nullptr;
    if (!rs || !m_Properties)
        return;
    if (Lumaform::Pass* p = shader->GetCachedShadowCasterPass())
        m_ShadowCasterKey = (int)ComputePassParameterHash(*p, m_KeywordSet.GetMask(), m_Properties);
    if (Lumaform::Pass* p = shader->GetCachedShadowCollectorPass())
        m_ShadowCollectorKey = (int)ComputePassParameterHash(*p, m_KeywordSet.GetMask(), m_Properties);
    m_StateKey =
        (int)Lumaform::ComputeStateKey(rs->m_StatePropertyIDs.data(), rs->m_StatePropertyIDs.size(), m_Properties);
    // SetPass hands this key to the shader, so the states for it are created as soon as the key is
    // known.
    rs->CreateStatesForKey((uintptr_t)(uint32_t)m_StateKey, m_Properties);
}

// Cheaper form of UpdateStateKeys for one changed value: each key is recomputed only if its pass
// reads the property or the shader lists it as a state property. On an early return the keys stay
// as they are, where UpdateStateKeys would zero them.
void Material::UpdateStateKeysForProperty(FastPropertyName name)
{
    Shader* shader = m_Shader.Dereference();
    Lumaform::RuntimeShader* rs = shader ? shader->GetRuntimeShader() : nullptr;
    if (!rs || !m_Properties)
        return;
    Lumaform::Pass* caster = shader->GetCachedShadowCasterPass();
    if (caster && caster->ReadsProperty(name.index))
        m_ShadowCasterKey = (int)ComputePassParameterHash(*caster, m_KeywordSet.GetMask(), m_Properties);
    Lumaform::Pass* collector = shader->GetCachedShadowCollectorPass();
    if (collector && collector->ReadsProperty(name.index))
        m_ShadowCollectorKey = (int)ComputePassParameterHash(*collector, m_KeywordSet.GetMask(), m_Properties);
    const auto& ids = rs->m_StatePropertyIDs;
    if (std::find(ids.begin(), ids.end(), name.index) != ids.end())
    {
        m_StateKey = (int)Lumaform::ComputeStateKey(ids.data(), ids.size(), m_Properties);
        rs->CreateStatesForKey((uintptr_t)(uint32_t)m_StateKey, m_Properties);
    }
}

void Material::ClearPassCache()
{
    // Releases what the records hold but keeps the records themselves. The slots are nulled, so
    // clearing twice in a row, as before destruction, releases nothing twice.
    for (PassCacheRecord& r : m_PassCache)
    {
        for (ThreadSharedObject*& e : r.entries)
            ReleaseRef(e);
        ReleaseRef(r.first);
        ReleaseRef(r.second);
    }
    m_PassCacheStale = false;
}
} // namespace Kavra

void ClearAllMaterialCaches()
{
    DynamicArray<Kavra::Material*> materials;
    FindObjectsOfType<Kavra::Material>(materials);
    for (Kavra::Material* m : materials)
        m->ClearPassCache();
}

void UpdateAllMaterialStateKeys()
{
    DynamicArray<Kavra::Material*> materials;
    FindObjectsOfType<Kavra::Material>(materials);
    for (Kavra::Material* m : materials)
        m->UpdateStateKeys();
}

// Each material builds its sheet again at the next EnsureProperties, from the shader's defaults
// and its saved values. Matrices, buffers and other values held only by the sheet do not come
// back.
void ReleaseAllMaterialProperties()
{
    DynamicArray<Kavra::Material*> materials;
    FindObjectsOfType<Kavra::Material>(materials);
    for (Kavra::Material* m : materials)
        m->ReleaseProperties();
}
