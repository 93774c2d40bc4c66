/*
 * Turns shader names into shader objects, both for general lookups and for names met while a
 * shader's text is being built. The serialized object-to-name map is the master; the
 * name-to-object multimap is derived from it and rebuilt after loading or adding. The mapper tries
 * a name as given, then through a table of old built-in names. Build lookups also preserve the
 * current shader name and record what they find as a dependency.
 */
#include "Runtime/shaders/ScriptMapper.h"

#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/shaders/LumaformParser.h"
#include "Runtime/shaders/Shader.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

namespace
{
// Each pair is the old name, then the current one. Names are compared exactly, so the leading
// spaces matter, and a result is not mapped a second time.
const char* const kLegacyShaderNames[][2] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
};
} // namespace

// Several shaders may share a name. The first live one is taken, then each later one that is not
// fully kHideAndDontSave replaces it: hidden A, visible B gives B; visible A, hidden B gives A;
// visible A, visible B gives B. A hidden shader is returned only when no visible one exists.
Shader* NameToObjectMap::Find(const std::string& name) const
{
    Shader* result = nullptr;
    auto range = m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* s = it->second.Dereference();
        if (!s)
            continue;
        if (!result || (s->GetHideFlags() & kHideAndDontSave) != kHideAndDontSave)
            result = s;
    }
    return result;
}

void NameToObjectMap::Add(Shader* shader, const std::string& name)
{
    // emplace keeps an existing entry, so adding a shader that is already mapped does not rename
    // it.
    m_ObjectToName.emplace(PPtr<Shader>(shader), name);
    Rebuild();
}

void NameToObjectMap::Rebuild()
{
    m_NameToObject.clear();
    // Equal names keep the order of m_ObjectToName, which is what settles ties in Find.
    for (const auto& kv : m_ObjectToName)
        m_NameToObject.emplace(kv.second, kv.first);
}

Shader* ScriptMapper::FindShader(const std::string& name) const
{
    // The exact name goes first, so a live shader that really bears an old name wins over the
    // table.
    if (Shader* s = m_Shaders.Find(name))
        return s;
    if (const char* current = LegacyShaderNameToCurrent(name))
        return m_Shaders.Find(current);
    return nullptr;
}

ScriptMapper* GetScriptMapper()
{
    Object* o = GetManagerByIndexOrNull(kScriptMapper);
    return o && o->IsDerivedFrom(ScriptMapper::kClassID) ? static_cast<ScriptMapper*>(o) : nullptr;
}

const char* LegacyShaderNameToCurrent(const std::string& name)
{
    for (const auto& pair : kLegacyShaderNames)
        if (name == pair[0])
            return pair[1];
    return nullptr;
}

Shader* FindShaderForBuild(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool baked)
{
    // Shader::Parse takes its declared name from the current shader name once its build ends. If a
    // lookup left another shader's name there, the shader being built would end up with the wrong
    // name.
    const std::string savedName = GetCurrentShaderName();
    Shader* result = nullptr;
    if (baked)
    {
        const char* current = LegacyShaderNameToCurrent(name);
        for (const PPtr<Shader>& ref : dependencies)
        {
            Shader* s = ref.Dereference();
            if (!s || s->IsInBuild())
                continue;
            // The declared name is set by Parse, so a pending dependency must be parsed before it
            // can be compared.
            s->EnsureParsed();
            const std::string declared = s->GetDeclaredName();
            // Old and current names count equally here, so the order of the dependencies decides,
            // unlike in FindShader.
            if (declared == name || (current && declared == current))
            {
                result = s;
                break;
            }
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapper())
        result = mapper->FindShader(name);
    SetCurrentShaderName(savedName);
    // A shader still being built (a fallback or UsePass cycle) is not there yet.
    if (!result || result->IsInBuild())
        return nullptr;
    result->EnsureParsed();
    // A shader whose text failed still counts as found if it has the shared error runtime shader;
    // null here means not even that one was available.
    if (!result->GetRuntimeShader())
        return nullptr;
    // Each shader is recorded once. The list matters later: the asset is written as baked, and a
    // baked shader searches only these dependencies.
    if (!baked && std::find(dependencies.begin(), dependencies.end(), PPtr<Shader>(result)) == dependencies.end())
        dependencies.push_back(PPtr<Shader>(result));
    return result;
}
