/*
 * Turns shader text into a RuntimeShader in stages: parse to a tree, create the default
 * properties, create passes and subshaders, append the fallback's subshaders, then remove what
 * cannot run. Property ids are gathered along the way, into a set for each pass and a list shared
 * by the passes of a subshader. Other shaders are looked up by name; UsePass shares their passes
 * by reference, while a fallback's subshaders are copied. The order matters, because pruning reads
 * the default properties and has to see the fallback's subshaders as well.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/shaders/LumaformParser.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderErrors.h"
#include "Runtime/shaders/ShaderProgram.h"
#include "Runtime/shaders/TextureEnvironment.h"

#include <algorithm>
#include <set>

using namespace Lumaform;

namespace
{
// Accepts ids from 0 to 0x3FFFFFFF. An id with either of the top two bits set, such as 0x40000000,
// stays out of both collections, and so does -1, which marks a value with no property.
bool IsRegistrable(int id)
{
    return id != -1 && ((uint32_t)id & 0xC0000000u) == 0;
}

// Records an id in two places at once. The set belongs to one pass and keeps its ids sorted; the
// list runs across the subshader's passes in first-seen order, hence the search before each
// append. Both are references and must outlive the registrar.
struct Registrar
{
    std::set<int>& pass;
    DynamicArray<int>& subShader;

    void Id(int id)
    {
        if (!IsRegistrable(id))
            return;
        pass.insert(id);
        if (std::find(subShader.begin(), subShader.end(), id) == subShader.end())
            subShader.PushBack(id);
    }
    void Float(const BoundFloat& f) { Id(f.prop); }
    // A vector bound as a whole gives one id. Otherwise each component may have its own, and
    // literal components fall out in Id because their prop is -1.
    void Vector(const BoundVector& v)
    {
        if (v.prop != -1)
            Id(v.prop);
        else
            for (int i = 0; i < 4; ++i)
                Id(v[i].prop);
    }
};

BoundFloat Norm(const BoundFloat& f)
{
    return f.prop == -1 ? f : BoundFloat(0, f.prop);
}

// A whole-vector binding wins over component bindings: the components become unbound zeros and
// only r.prop is kept. Without one, each component is normalised by itself.
BoundVector Norm(const BoundVector& v)
{
    BoundVector r;
    if (v.prop != -1)
    {
        r.x = r.y = r.z = r.w = BoundFloat(0, -1);
        r.prop = v.prop;
        return r;
    }
    for (int i = 0; i < 4; ++i)
        r[i] = Norm(v[i]);
    r.prop = -1;
    return r;
}

// The position carries the meaning: compare, pass, fail, depth fail. Readers of the state's
// stencil arrays have to use the same order.
void CopyStencil(BoundFloat out[4], const StencilFaceState& in)
{
    out[0] = Norm(in.comp);
    out[1] = Norm(in.pass);
    out[2] = Norm(in.fail);
    out[3] = Norm(in.zfail);
}

// Builds one pass from its parsed form. The result carries the single reference of a new Pass,
// which goes to the caller. Ids collect in referenced until the end, while subShaderIds is
// extended directly.
Pass* CreatePass(const ParserPass& parsed, ShaderErrors& errors, DynamicArray<int>& subShaderIds, Shader* shader)
{
    Pass* pass = new Pass(kRuntimePassNormal);
    std::set<int> referenced;
    Registrar reg{referenced, subShaderIds};
    const ParserState& in = parsed.m_State;
    PassState& st = pass->m_State;

    // Registration reads the parsed value, but Norm keeps property ids, so the stored state and
    // the registered ids agree.
    st.m_Shininess = Norm(in.m_Shininess);
    reg.Float(in.m_Shininess);
    st.m_Color = Norm(in.m_Color);
    reg.Vector(in.m_Color);
    st.m_MatDiffuse = Norm(in.m_MatDiffuse);
    reg.Vector(in.m_MatDiffuse);
    st.m_MatAmbient = Norm(in.m_MatAmbient);
    reg.Vector(in.m_MatAmbient);
    st.m_MatSpecular = Norm(in.m_MatSpecular);
    reg.Vector(in.m_MatSpecular);
    st.m_MatEmission = Norm(in.m_MatEmission);
    reg.Vector(in.m_MatEmission);
    st.m_FogStart = Norm(in.m_FogStart);
    reg.Float(in.m_FogStart);
    st.m_FogEnd = Norm(in.m_FogEnd);
    reg.Float(in.m_FogEnd);
    st.m_FogDensity = Norm(in.m_FogDensity);
    reg.Float(in.m_FogDensity);
    st.m_FogColor = Norm(in.m_FogColor);
    reg.Vector(in.m_FogColor);
    st.m_AlphaRef = Norm(in.m_AlphaTestRef);
    reg.Float(in.m_AlphaTestRef);
    st.m_StencilRef = Norm(in.m_StencilRef);
    reg.Float(in.m_StencilRef);

    // The slot number is the only label these values have, so the order must match the code that
    // reads m_Blend. From here to the stencil groups, values are copied without being registered
    // through reg.
    st.m_Blend[0] = Norm(in.m_SrcBlend);
    st.m_Blend[1] = Norm(in.m_DstBlend);
    st.m_Blend[2] = Norm(in.m_SrcBlendAlpha);
    st.m_Blend[3] = Norm(in.m_DstBlendAlpha);
    st.m_Blend[4] = Norm(in.m_BlendOp);
    st.m_Blend[5] = Norm(in.m_BlendOpAlpha);
    st.m_Blend[6] = Norm(in.m_ColorMask);
    st.m_Blend[7] = Norm(in.m_AlphaTestFunc);
    st.m_Blend[8] = Norm(in.m_AlphaToMask);
    st.m_DepthWrite = Norm(in.m_ZWrite);
    st.m_DepthFunc = Norm(in.m_ZTest);
    st.m_Cull = Norm(in.m_Cull);
    st.m_OffsetUnits = Norm(in.m_OffsetUnits);
    st.m_OffsetFactor = Norm(in.m_OffsetFactor);
    st.m_StencilReadMask = Norm(in.m_StencilReadMask);
    st.m_StencilWriteMask = Norm(in.m_StencilWriteMask);
    for (int g = 0; g < 3; ++g)
        CopyStencil(st.m_Stencil[g], in.m_Stencil[g]);
    st.m_Lighting = in.m_Lighting;
    st.m_SeparateSpecular = in.m_SeparateSpecular;
    st.m_FogMode = in.m_FogMode;
    st.m_ColorMaterial = in.m_ColorMaterial;
    // Comes after the state fields are filled in; a field assigned below this call would be too
    // late for it.
    st.GetDeviceStates(0, GetGlobalProperties());

    const ParserChannelBindings& b = in.m_ChannelBindings;
    // The index serves as both a vertex target and an entry of m_Source, hence the two limits. A
    // negative source means the target is not bound.
    for (int target = 0; target < kVertexTargetCount && target < kVertexCompCount; ++target)
        if (b.m_Source[target] >= 0)
            pass->m_Channels.Bind(b.m_Source[target], target);
    pass->m_Channels.UpdateDirectlyWired();
    pass->m_Tags = in.m_Tags;
    pass->m_Name = in.m_Name;

    for (int i = 0; i < kProgramTypeCount; ++i)
    {
        if (!parsed.m_Programs[i])
            continue;
        // CreateProgram receives the pass's set directly, so ids it adds there do not go through
        // reg to the subshader's list.
        Program* program = CreateProgram(*parsed.m_Programs[i], i, in.m_GpuProgramID, errors, referenced);
        pass->m_UsedChannels |= st.SetProgram(i, program, shader);
        // Drops the reference from creation; the state has to hold its own from SetProgram on.
        program->Release();
    }

    pass->m_TextureStageCount = (int)parsed.m_TextureStages.size();
    if (pass->m_TextureStageCount)
    {
        pass->m_TextureStages = new TextureStage[pass->m_TextureStageCount];
        for (int i = 0; i < pass->m_TextureStageCount; ++i)
        {
            const TextureStage& src = parsed.m_TextureStages[i];
            TextureStage& dst = pass->m_TextureStages[i];
            dst.m_TexturePropId = src.m_TexturePropId;
            // Stages without a texture or matrix property need no test here, since Id ignores -1.
            reg.Id(src.m_TexturePropId);
            dst.m_MatrixPropId = src.m_MatrixPropId;
            reg.Id(src.m_MatrixPropId);
            dst.m_ColorCombiner = src.m_ColorCombiner;
            dst.m_AlphaCombiner = src.m_AlphaCombiner;
            if (src.m_HasConstantColor)
            {
                dst.m_ConstantColor = Norm(src.m_ConstantColor);
                dst.m_HasConstantColor = 1;
                reg.Vector(src.m_ConstantColor);
            }
            else
            {
                // Without a constant colour the stage gets literal zeros and no binding, so no
                // property is looked up for it.
                dst.m_ConstantColor = BoundVector(0, 0, 0, 0);
                dst.m_ConstantColor.prop = -1;
            }
        }
    }
    // Has to come last, as programs and texture stages still add ids above. Walking the set gives
    // ascending ids without duplicates, which keeps the field sorted.
    pass->m_ReferencedProperties.assign(referenced.begin(), referenced.end());
    return pass;
}

Pass* CreateGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = new Pass(kRuntimePassGrab);
    pass->m_Name = parsed.m_Name;
    pass->m_Tags = parsed.m_Tags;
    if (!parsed.m_TextureName.empty())
        pass->m_GrabTextureName = FastPropertyName().Init(parsed.m_TextureName.c_str());
    return pass;
}

// Appends the passes named by a "UsePass" text; returns how many.
int AppendUsedPasses(SubShader& sub, const std::string& text, std::vector<PPtr<Shader>>& deps, bool baked,
                     ShaderErrors& errors)
{
    // Splits at the last slash because shader names may contain slashes themselves:
    // "Effects/Glow/BASE" gives shader "Effects/Glow" and pass "BASE". Text with no slash, or with
    // its only slash in front, is rejected.
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.AddError("UsePass: unable to separate shader/passname part in '" + text + "'", -1, false);
        return 0;
    }
    const std::string shaderName = text.substr(0, slash);
    const std::string passName = text.substr(slash + 1);
    Shader* other = FindShaderForBuild(shaderName, deps, baked);
    RuntimeShader* runtime = other ? other->GetRuntimeShader() : nullptr;
    // A shader that is not found adds no error here; the count of 0 tells the caller.
    if (!runtime || runtime->m_SubShaders.empty())
        return 0;
    int added = 0;
    // Searches the other shader's first subshader only, but takes each pass there with a matching
    // name, so the count can exceed 1.
    for (Pass* p : runtime->m_SubShaders[0]->m_Passes)
        if (p->m_Name == passName)
        {
            // The pass is shared, not copied, so this list needs a reference of its own beside the
            // other shader's.
            p->Retain();
            sub.m_Passes.PushBack(p);
            ++added;
        }
    return added;
}

// Creates the passes in declaration order. Returns null when a UsePass yields nothing, and the
// caller then leaves the subshader out.
SubShader* CreateSubShader(const ParserSubShader& parsed, std::vector<PPtr<Shader>>& deps, bool baked,
                           ShaderErrors& errors, Shader* shader)
{
    SubShader* sub = new SubShader();
    sub->m_Passes.reserve(parsed.m_Passes.size());
    for (const auto& entry : parsed.m_Passes)
    {
        switch (entry->m_Kind)
        {
        case kPassNormal:
            // No Retain: the list takes over the reference the new pass was created with.
            sub->m_Passes.PushBack(
                CreatePass(static_cast<const ParserPass&>(*entry), errors, sub->m_PropertyIDs, shader));
            ++sub->m_PassCount;
            break;
        case kPassGrab:
            sub->m_Passes.PushBack(CreateGrabPass(static_cast<const ParserGrabPass&>(*entry)));
            ++sub->m_PassCount;
            break;
        case kPassUse:
        {
            const int added =
                AppendUsedPasses(*sub, static_cast<const ParserUsePass&>(*entry).m_UseName, deps, baked, errors);
            if (added == 0)
            {
                // One unresolved UsePass discards the subshader together with the passes already
                // added to it.
                delete sub;
                return nullptr;
            }
            sub->m_PassCount += added;
            break;
        }
        default: break;
        }
    }
    sub->m_Tags = parsed.m_Tags;
    sub->m_LOD = parsed.m_LOD;
    return sub;
}

void AddDefaultProperties(RuntimePropertySheet& sheet, const ParserPropertyList& props)
{
    for (const ParserProperty& p : props)
    {
        FastPropertyName name;
        name.Init(p.m_Name.c_str());
        switch (p.m_Type)
        {
        case kPropColor:
            // Colours and vectors are both stored through SetVector; this extra call is what sets
            // a colour apart.
            sheet.AddColorPropertyName(name);
            sheet.SetVector(name, Vector4f(p.m_DefValue[0], p.m_DefValue[1], p.m_DefValue[2], p.m_DefValue[3]));
            break;
        case kPropVector:
            sheet.SetVector(name, Vector4f(p.m_DefValue[0], p.m_DefValue[1], p.m_DefValue[2], p.m_DefValue[3]));
            break;
        case kPropFloat:
        // A range is stored as a plain float from the first default value.
        case kPropRange: sheet.SetFloat(name, p.m_DefValue[0]); break;
        case kPropTexture:
        {
            RuntimePropertySheet::TextureProperty& entry = sheet.GetOrCreateTextureProperty(name);
            entry.texEnv->InitFromDeclaration(p.m_TexMatrixName, p.m_DefTexName, p.m_TexDim, p.m_TexGenMode);
            // Runs after the texture environment is initialised, because it is handed the same
            // entry.
            sheet.EnsureTextureCompanions(name, entry);
            break;
        }
        default: break;
        }
    }
}

// Appends the fallback's subshaders after the shader's own, which keeps the own ones first. A
// missing fallback is only logged and adds no error, so the build goes on.
void AddFallbackSubShaders(RuntimeShader& rs, std::vector<PPtr<Shader>>& deps, bool baked, const std::string& name)
{
    if (rs.m_FallbackName.empty())
        return;
    Shader* fallback = FindShaderForBuild(rs.m_FallbackName, deps, baked);
    RuntimeShader* other = fallback ? fallback->GetRuntimeShader() : nullptr;
    if (!other)
    {
        ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", name.c_str(), rs.m_FallbackName.c_str());
        return;
    }
    // Copies let pruning delete a subshader here without touching the fallback shader's list.
    for (SubShader* s : other->m_SubShaders)
        rs.m_SubShaders.push_back(s->Copy());
}

void ResolveDependenciesAndPrune(RuntimeShader& rs, std::vector<PPtr<Shader>>& deps, bool baked,
                                 const std::string& name)
{
    // A missing dependency is logged and does not stop the build.
    for (const auto& d : rs.m_DependencyNames)
        if (!FindShaderForBuild(d.second, deps, baked))
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", name.c_str(), d.first.c_str(),
                          d.second.c_str());
    // Runs backwards so that erasing entry i moves only entries already checked. With three
    // subshaders i takes 2, 1, 0, and an empty list ends at once without the unsigned index
    // wrapping into the body.
    for (size_t i = rs.m_SubShaders.size(); i-- > 0;)
        if (!rs.m_SubShaders[i]->RemoveUnsupportedPasses(rs.m_DefaultProperties))
        {
            delete rs.m_SubShaders[i];
            rs.m_SubShaders.erase(rs.m_SubShaders.begin() + (std::ptrdiff_t)i);
        }
    // Done after pruning, so removed subshaders add neither used channels nor state property ids.
    for (SubShader* s : rs.m_SubShaders)
    {
        s->UpdateUsedChannels(rs.m_DefaultProperties);
        for (int i = 0; i < s->m_PassCount && i < (int)s->m_Passes.size(); ++i)
            s->m_Passes[i]->m_State.CollectStateProperties(rs.m_DefaultProperties, rs.m_StatePropertyIDs);
    }
}
} // namespace

RuntimeShader* CreateRuntimeShader(const ParserShader& tree, std::vector<PPtr<Shader>>& deps, bool baked,
                                   ShaderErrors& errors, Shader* shader)
{
    // An unbaked build starts its dependency list afresh; a baked one leaves the caller's list in
    // place for the lookups.
    if (!baked)
        deps.clear();
    RuntimeShader* rs = new RuntimeShader();
    // Lookups below may build other shaders and change the current name.
    const std::string name = tree.m_Name;
    // A shader falling back to itself would look itself up while still being built, so the name is
    // left empty and AddFallbackSubShaders does nothing. The first test keeps an unnamed shader
    // without a fallback from matching. The message is cut at 511 characters.
    if (!tree.m_FallbackName.empty() && tree.m_FallbackName == tree.m_Name)
    {
        char message[512];
        snprintf(message, sizeof(message), "can't fallback to the same shader name '%s'", tree.m_Name.c_str());
        errors.AddError(message, 0, true);
    }
    else
        rs->m_FallbackName = tree.m_FallbackName;
    rs->m_CustomEditorName = tree.m_CustomEditorName;
    rs->m_DependencyNames = tree.m_Dependencies;

    RuntimePropertySheet* defaults = new RuntimePropertySheet();
    AddDefaultProperties(*defaults, tree.m_Properties);
    // Must be set before ResolveDependenciesAndPrune, which passes these defaults to the support
    // checks.
    rs->m_DefaultProperties = defaults;

    for (const auto& parsedSub : tree.m_SubShaders)
        if (SubShader* sub = CreateSubShader(*parsedSub, deps, baked, errors, shader))
            rs->m_SubShaders.push_back(sub);
    // Goes before pruning so that the fallback's subshaders are checked too.
    AddFallbackSubShaders(*rs, deps, baked, name);
    ResolveDependenciesAndPrune(*rs, deps, baked, name);
    return rs;
}

// Returns null when parsing fails or no subshader survives. Earlier errors are cleared first, and
// outTree is set before either failure, so the caller can receive a tree without a shader.
RuntimeShader* BuildRuntimeShader(const char* text, size_t length, std::vector<PPtr<Shader>>& deps, bool baked,
                                  std::unique_ptr<ParserShader>& outTree, ShaderErrors& errors, int rendererType,
                                  Shader* shader)
{
    errors.Clear();
    outTree = ParseShaderText(text, length, rendererType, errors);
    // A tree that was parsed with errors is rejected as well.
    if (!outTree || errors.HasErrors())
        return nullptr;
    RuntimeShader* rs = CreateRuntimeShader(*outTree, deps, baked, errors, shader);
    // Only surviving subshaders decide from here on: an error added during creation, such as a
    // self fallback, does not by itself discard the shader.
    if (!rs->m_SubShaders.empty())
        return rs;
    // When the text turns the fallback off, ending up with no subshaders gives null without this
    // message.
    if (!outTree->m_FallbackOff)
        errors.AddError("No subshaders can run on this graphics card", -1, true);
    delete rs;
    return nullptr;
}
