/*
 * Builds a shader asset's text into a runtime shader and answers queries about passes, tags and
 * LOD from it. m_RuntimeShader is either the shader's own, which it deletes, or the shared error
 * runtime shader, which it must leave alone, or null, as while a parse is pending. Parse has to be
 * followed by UpdateCachedPasses, because the cached pass pointers lead into the runtime shader.
 * The free functions at the end apply error fallback, reload, LOD changes and shutdown across
 * shaders.
 */
#include "Runtime/shaders/Shader.h"

#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/shaders/LumaformParser.h"
#include "Runtime/shaders/LumaformRuntime.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/ShaderErrors.h"

IMPLEMENT_OBJECT_SERIALIZE(Shader)

using Lumaform::Pass;
using Lumaform::RuntimeShader;

namespace
{
BuiltinResourceHook g_BuiltinResourceHook = nullptr;
Shader* g_ErrorShader = nullptr;
Shader* g_ClearShader = nullptr;
// Built by the error shader but shared by the shaders that cannot run. Its address tells it apart
// from an own runtime shader, and only DestroyErrorShaderRuntime frees it.
RuntimeShader* g_ErrorRuntime = nullptr;
std::vector<int>* g_ErrorFallbackQueue = new std::vector<int>();

Shader* LoadBuiltinShader(const char* name)
{
    if (!g_BuiltinResourceHook)
        return nullptr;
    Object* o = g_BuiltinResourceHook(name, Shader::kClassID);
    return o && o->IsDerivedFrom(Shader::kClassID) ? static_cast<Shader*>(o) : nullptr;
}
} // namespace

void SetBuiltinResourceHook(BuiltinResourceHook hook)
{
    g_BuiltinResourceHook = hook;
}

Shader* GetErrorShader()
{
    // A nested call during the load returns null instead of starting a second load. A failed load
    // is not remembered, so the next call tries again.
    static bool loading = false;
    if (g_ErrorShader || loading)
        return g_ErrorShader;
    loading = true;
    Shader* shader = LoadBuiltinShader("Internal-ErrorShader.shader");
    loading = false;
    if (shader)
    {
        g_ErrorShader = shader;
        // From here on DestroyOwnRuntime no longer treats this runtime shader as the error
        // shader's own, so destroying that shader does not free it under the others.
        g_ErrorRuntime = shader->GetRuntimeShader();
    }
    return g_ErrorShader;
}

Shader* GetClearShader()
{
    if (!g_ClearShader)
        g_ClearShader = LoadBuiltinShader("Internal-Clear.shader");
    return g_ClearShader;
}

RuntimeShader* GetErrorRuntimeShader()
{
    return g_ErrorRuntime;
}

Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode)
{
    InitializeLumaform();
    m_RuntimeShader = g_ErrorRuntime;
    // Caching passes also updates the active subshader of the shared runtime shader, so it is left
    // out for objects created off the main thread.
    if (mode != kCreateObjectFromNonMainThread)
        UpdateCachedPasses();
}

Shader::~Shader()
{
    DestroyOwnRuntime();
    if (g_ErrorShader == this)
        g_ErrorShader = nullptr;
    if (g_ClearShader == this)
        g_ClearShader = nullptr;
}

void Shader::DestroyOwnRuntime()
{
    // Cleared before the free: nothing reached from the destructor may see
    // a half-destroyed runtime shader.
    RuntimeShader* own = m_RuntimeShader != g_ErrorRuntime ? m_RuntimeShader : nullptr;
    m_RuntimeShader = nullptr;
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    delete own;
}

// Releases GPU resources ahead of the delete in the destructor. The shared error runtime shader is
// skipped because other shaders may still use it.
void Shader::CleanupBeforeDestroy()
{
    if (m_RuntimeShader && m_RuntimeShader != g_ErrorRuntime)
        m_RuntimeShader->ReleaseGpuResources();
}

void Shader::FinishLoad(int /*mode*/)
{
    Parse(m_Script.data(), m_Script.size());
    UpdateCachedPasses();
}

// Detaches from the shared runtime shader and leaves the parse to a later EnsureParsed; a shader
// with its own runtime shader is untouched. If no error runtime shader is loaded, both pointers
// can be null, which also matches and marks the parse as pending.
void Shader::ThreadAwake()
{
    if (m_RuntimeShader == g_ErrorRuntime)
    {
        m_RuntimeShader = nullptr;
        m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
        m_ParsePending = true;
    }
}

bool Shader::SetScriptDefault(std::string_view text)
{
    SetScript(text, false);
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    Parse(m_Script.data(), m_Script.size());
    UpdateCachedPasses();
    return IsSupported();
}

void Shader::Parse(const char* text, size_t length)
{
    m_ParsePending = false;
    DestroyOwnRuntime();
    m_RuntimeShader = g_ErrorRuntime;
    ShaderErrors errors;
    std::unique_ptr<Lumaform::ParserShader> tree;
    GfxDevice* device = CurrentGfxDevice();
    // While this is set, EnsureParsed returns at once and FindShaderForBuild finds nothing. So if
    // A falls back to B and B back to A, B's lookup of A ends there instead of recursing.
    m_InBuild = true;
    RuntimeShader* built = BuildRuntimeShader(text, length, m_Dependencies, m_ShaderIsBaked, tree, errors,
                                              device ? device->GetRenderer() : kGfxRendererNull, this);
    m_InBuild = false;
    tree.reset();
    m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
    // The build leaves the declared name in the current shader name. It is read even after a
    // failed build, so the warning below can name the shader.
    m_DeclaredName = GetCurrentShaderName();
    if (built)
        m_RuntimeShader = built;
    else
    {
        ConsolePrintf("WARNING: Shader ");
        ConsolePrintf("Unsupported: '%s' - Setting to default shader.\n", m_DeclaredName.c_str());
        m_RuntimeShader = g_ErrorRuntime;
    }
}

void Shader::UpdateCachedPasses()
{
    if (!m_RuntimeShader)
    {
        m_ShadowCasterPass = m_ShadowCollectorPass = nullptr;
        return;
    }
    // The active subshader is chosen first; the pass searches below then cover all subshaders, not
    // just the active one.
    m_RuntimeShader->UpdateActiveSubShader();
    m_ShadowCasterPass = FindPassWithLightMode(Lumaform::kLightModeShadowCaster);
    m_ShadowCollectorPass = FindPassWithLightMode(Lumaform::kLightModeShadowCollector);
}

// The first match in subshader order wins. Null means no subshader has such a pass.
Pass* Shader::FindPassWithLightMode(int lightMode) const
{
    if (!m_RuntimeShader)
        return nullptr;
    for (Lumaform::SubShader* s : m_RuntimeShader->m_SubShaders)
    {
        const int i = s->FindPassByLightMode(lightMode);
        if (i >= 0)
            return s->m_Passes[i];
    }
    return nullptr;
}

void Shader::EnsureParsed()
{
    if (!m_ParsePending || m_InBuild)
        return;
    // This may run in the middle of another shader's build, and Parse changes the current shader
    // name that build still needs.
    const std::string saved = GetCurrentShaderName();
    Parse(m_Script.data(), m_Script.size());
    UpdateCachedPasses();
    SetCurrentShaderName(saved);
}

bool Shader::IsSupported() const
{
    return m_RuntimeShader != g_ErrorRuntime;
}

Lumaform::RuntimePropertySheet* Shader::CopyDefaultProperties() const
{
    return m_RuntimeShader ? m_RuntimeShader->CopyDefaultProperties() : nullptr;
}

// A missing runtime shader or an index out of range, such as -1 or the count itself, gives null
// and applies nothing.
const ChannelBindings* Shader::ApplyPass(int subShader, int pass, uintptr_t stateKey,
                                         const Lumaform::RuntimePropertySheet* sheet)
{
    if (!m_RuntimeShader || subShader < 0 || subShader >= (int)m_RuntimeShader->m_SubShaders.size())
        return nullptr;
    Lumaform::SubShader& s = *m_RuntimeShader->m_SubShaders[subShader];
    if (pass < 0 || pass >= (int)s.m_Passes.size())
        return nullptr;
    return s.m_Passes[pass]->ApplyPass(stateKey, sheet, this);
}

Pass* Shader::GetShadowCasterPass(int subShader) const
{
    if (!m_RuntimeShader || subShader < 0 || subShader >= (int)m_RuntimeShader->m_SubShaders.size())
        return nullptr;
    const Lumaform::SubShader& s = *m_RuntimeShader->m_SubShaders[subShader];
    if (!s.m_CastsShadows)
        return nullptr;
    // The subshader's own pass goes first; an index of -1 falls back to the shader-wide cached
    // pass, which may belong to another subshader or be null.
    return s.m_ShadowCasterPass >= 0 ? s.m_Passes[s.m_ShadowCasterPass] : m_ShadowCasterPass;
}

Pass* Shader::GetShadowCollectorPass(int subShader) const
{
    if (!m_RuntimeShader || subShader < 0 || subShader >= (int)m_RuntimeShader->m_SubShaders.size())
        return nullptr;
    const Lumaform::SubShader& s = *m_RuntimeShader->m_SubShaders[subShader];
    return s.m_ShadowCollectorPass >= 0 ? s.m_Passes[s.m_ShadowCollectorPass] : m_ShadowCollectorPass;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader ? m_RuntimeShader->m_ActiveSubShader : 0;
}

// Returns the first matching index, or -1 for none. Since 0 is a valid result, callers must test
// for a negative value.
int Shader::FindSubShaderWithTagValue(int tagNameId, int tagValueId) const
{
    if (!m_RuntimeShader)
        return -1;
    for (size_t i = 0; i < m_RuntimeShader->m_SubShaders.size(); ++i)
        if (m_RuntimeShader->m_SubShaders[i]->GetTag(tagNameId) == tagValueId)
            return (int)i;
    return -1;
}

Shader* Shader::GetDependencyShader(const std::string& name)
{
    if (!m_RuntimeShader)
        return nullptr;
    const char* target = m_RuntimeShader->GetDependency(name);
    if (!target || !*target)
        return nullptr;
    // For a shader that is not baked this may append to m_Dependencies, so the call can change
    // what gets saved.
    return FindShaderForBuild(target, m_Dependencies, m_ShaderIsBaked);
}

int Shader::GetMaximumLOD() const
{
    return m_RuntimeShader ? m_RuntimeShader->m_MaximumLOD : -1;
}

void Shader::SetMaximumLOD(int lod)
{
    if (m_RuntimeShader && lod != m_RuntimeShader->m_MaximumLOD)
        m_RuntimeShader->SetMaximumLOD(lod);
}

void Shader::SwitchToErrorRuntime()
{
    if (m_RuntimeShader == g_ErrorRuntime)
        return;
    DestroyOwnRuntime();
    m_RuntimeShader = g_ErrorRuntime;
}

// A shader on the shared runtime shader is left as it is and not marked pending; ReparseAllShaders
// parses it anyway unless it is the error shader.
void Shader::ReleaseRuntime()
{
    if (m_RuntimeShader == g_ErrorRuntime)
        return;
    DestroyOwnRuntime();
    m_ParsePending = true;
}

void QueueShaderForErrorFallback(Shader* shader)
{
    // Only the instance ID is kept, so a shader destroyed before the queue is applied is simply
    // not found. Null is queued as 0 and skipped.
    g_ErrorFallbackQueue->push_back(shader ? shader->GetInstanceID() : 0);
}

void ApplyQueuedErrorFallbacks()
{
    if (g_ErrorFallbackQueue->empty())
        return;
    for (int id : *g_ErrorFallbackQueue)
    {
        Object* o = id ? FindObjectByInstanceID(id) : nullptr;
        if (o && o->IsDerivedFrom(Shader::kClassID))
            static_cast<Shader*>(o)->SwitchToErrorRuntime();
    }
    // Swapping with a temporary frees the queue's memory as well, which clear() would not promise.
    std::vector<int>().swap(*g_ErrorFallbackQueue);
    ClearAllMaterialCaches();
}

void ReleaseAllShaderRuntimes(DynamicArray<Shader*>& shaders)
{
    FindObjectsOfType<Shader>(shaders);
    for (Shader* s : shaders)
        s->ReleaseRuntime();
    ClearAllMaterialCaches();
}

void ReparseAllShaders(const DynamicArray<Shader*>& shaders)
{
    for (Shader* s : shaders)
    {
        // The error shader still holds the shared runtime shader, which the release step left
        // alive. Parsing it would give it a separate one while the others kept the old.
        if (s == g_ErrorShader)
            continue;
        s->Parse(s->GetScript().data(), s->GetScript().size());
        s->UpdateCachedPasses();
    }
    UpdateAllMaterialStateKeys();
}

void ReloadAllShaders()
{
    DynamicArray<Shader*> shaders;
    // Own runtime shaders are all released before the first rebuild, and the same array carries
    // the shaders from one step to the next.
    ReleaseAllShaderRuntimes(shaders);
    ReparseAllShaders(shaders);
}

int GetGlobalMaximumLOD()
{
    return GetGlobalMaximumShaderLOD();
}

void SetGlobalMaximumLOD(int lod)
{
    if (lod == GetGlobalMaximumShaderLOD())
        return;
    SetGlobalMaximumShaderLOD(lod);
    DynamicArray<Shader*> shaders;
    FindObjectsOfType<Shader>(shaders);
    // A new limit can change which subshader is active, so each built shader chooses again. Those
    // without a runtime shader choose when UpdateCachedPasses follows their parse.
    for (Shader* s : shaders)
        if (s->GetRuntimeShader())
            s->GetRuntimeShader()->UpdateActiveSubShader();
}

void DestroyErrorShaderRuntime()
{
    RuntimeShader* runtime = g_ErrorRuntime;
    if (!runtime)
        return;
    // Every shader that fell back to it forgets it first.
    DynamicArray<Shader*> shaders;
    FindObjectsOfType<Shader>(shaders);
    // ThreadAwake compares against g_ErrorRuntime, so this loop must run before the global is
    // cleared; otherwise the shaders would keep pointers to freed memory.
    for (Shader* s : shaders)
        if (s->GetRuntimeShader() == runtime)
            s->ThreadAwake();
    g_ErrorRuntime = nullptr;
    delete runtime;
}

void CleanupShaders()
{
    // The shared runtime shader is deleted while Lumaform is still initialized.
    DestroyErrorShaderRuntime();
    CleanupLumaform();
}
