/*
 * Chooses what a shader draws with and applies it pass by pass. UpdateActiveSubShader lets the
 * sub-shaders turn their passes' tags into render path flags, then picks the active sub-shader and
 * one for each render path under the LOD limit. IsSupported builds the texture combiners that
 * ApplyPass later sends to the device, and PrepareChannels settles the vertex channels that
 * ApplyPass can return. Passes are reference counted because copied sub-shaders share them.
 * m_PassCount can be lower than the length of the pass list, so it matters which of the two a loop
 * follows.
 */
#include "Runtime/shaders/RuntimeShader.h"

#include "Runtime/foundation/Hash.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/shaders/LumaformParser.h"
#include "Runtime/shaders/LumaformRuntime.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderProgram.h"
#include "Runtime/shaders/TextureEnvironment.h"

#include <algorithm>
#include <cstring>

namespace Lumaform
{
namespace
{
// A name's position is its light mode number, since ParseLightMode returns the matching index. The
// order therefore has to follow the kLightMode constants.
const char* const kLightModeNames[kLightModeCount] = {"ALWAYS",       "VERTEX",         "VERTEXLM",    "VERTEXLMRGBM",
                                                      "FORWARDBASE",  "FORWARDADD",     "PREPASSBASE", "PREPASSFINAL",
                                                      "SHADOWCASTER", "SHADOWCOLLECTOR"};

// Process-wide hooks. While they are null, ApplyPass does nothing for a grab pass and IsSupported
// reports it as unsupported.
GrabPassApplyHook g_GrabApply = nullptr;
GrabPassSupportHook g_GrabSupport = nullptr;

// Folds ASCII letters only, by subtracting 32 ('a' 97 becomes 'A' 65), so the result does not
// depend on the locale. Comparing lengths first keeps the index valid in both strings.
bool EqualsIgnoreCase(const std::string& a, const char* b)
{
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char c = a[i], d = b[i];
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 32);
        if (d >= 'a' && d <= 'z')
            d = (char)(d - 32);
        if (c != d)
            return false;
    }
    return true;
}

// Returns -1 for an absent tag, so callers test for -1 before they turn the value into a name.
int TagOf(const ShaderTagMap& tags, int nameId)
{
    auto it = tags.find(nameId);
    return it == tags.end() ? -1 : it->second;
}

// The member initialisers do the interning when the struct is constructed, so a function takes one
// instance at its start and reuses it.
struct TagIds
{
    int queue = GetShaderTagID("QUEUE");
    int ignoreProjector = GetShaderTagID("IGNOREPROJECTOR");
    int trueValue = GetShaderTagID("true");
    int lightMode = GetShaderTagID("LIGHTMODE");
    int requireOptions = GetShaderTagID("REQUIREOPTIONS");
    int shadowSupport = GetShaderTagID("SHADOWSUPPORT");
    int forceNoShadowCasting = GetShaderTagID("ForceNoShadowCasting");
};
// Interned per call: the tag table may be emptied by a clean-up between
// uses, so the ids are not kept across it.
TagIds Tags()
{
    return TagIds();
}
} // namespace

// An invalid mode gives an empty string, not null, because EqualsIgnoreCase calls strlen on the
// result.
const char* GetLightModeName(int mode)
{
    return mode >= 0 && mode < kLightModeCount ? kLightModeNames[mode] : "";
}

void SetGrabPassApplyHook(GrabPassApplyHook hook)
{
    g_GrabApply = hook;
}

void SetGrabPassSupportHook(GrabPassSupportHook hook)
{
    g_GrabSupport = hook;
}

// Pass --------------------------------------------------------------------

Pass::Pass(int kind) : m_Kind(kind)
{
}

Pass::~Pass()
{
    delete[] m_TextureStages;
    ReleaseDeviceResources();
}

// The last release deletes the pass, so a caller must not use its pointer after giving up its
// reference.
void Pass::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

// Runs from the destructor and also on living passes through ReleaseGpuResources, so it must not
// take apart anything the pass needs beyond device objects.
void Pass::ReleaseDeviceResources()
{
    m_State.ReleasePrograms();
    if (m_TextureCombiners)
    {
        if (GfxDevice* device = CurrentGfxDevice())
            device->DeleteTextureCombiners(m_TextureCombiners);
        else
        {
            // Without a device the combiners are freed under the label IsSupported allocates them
            // with. Clearing the pointer prevents a second free and lets IsSupported build them
            // again.
            KAVRA_DELETE(m_TextureCombiners, kMemGfxDevice);
            m_TextureCombiners = nullptr;
        }
    }
}

// Binary search, so m_ReferencedProperties has to be kept in ascending order.
bool Pass::ReadsProperty(int id) const
{
    return std::binary_search(m_ReferencedProperties.begin(), m_ReferencedProperties.end(), id);
}

// Applies the render state, then the fixed-function texture stages if no fragment program is
// active. A grab pass returns null, which callers must expect. Other passes return the bindings
// from m_State or, if it has none, the pass's own m_Channels.
const ChannelBindings* Pass::ApplyPass(uintptr_t stateKey, const RuntimePropertySheet* sheet, Shader* shader)
{
    if (m_Kind == kRuntimePassGrab)
    {
        if (g_GrabApply)
            g_GrabApply(*this);
        return nullptr;
    }
    const ChannelBindings* bindings = m_State.Apply(stateKey, sheet, shader);
    GfxDevice& device = GetGfxDevice();
    // Has to follow m_State.Apply, because the question is whether this pass left a fragment
    // program active on the device.
    if (!IsPassFragmentProgramActive(device))
    {
        if (m_TextureCombiners)
        {
            TextureBindingRecord records[8];
            // Four floats per stage, so stage 2 fills elements 8 to 11. Both arrays hold 8 stages,
            // the same limit that IsSupported enforces.
            float colors[8 * 4];
            const int n = std::min(m_TextureStageCount, 8);
            for (int i = 0; i < n; ++i)
            {
                const TextureStage& stage = m_TextureStages[i];
                TextureEnvironment& env =
                    RuntimePropertySheet::FindTextureValue(MakeFastPropertyName(stage.m_TexturePropId), sheet);
                env.PrepareBinding(stage.m_TexturePropId, stage.m_MatrixPropId, sheet, records[i]);
                EvaluateBoundVector(stage.m_ConstantColor, sheet, colors + i * 4);
            }
            device.SetTextureCombinersThreadable(*m_TextureCombiners, records, colors);
        }
        else
        {
            // An empty set is sent so that combiners from an earlier pass do not stay in effect.
            TextureCombiners none;
            device.SetTextureCombinersThreadable(none, nullptr, nullptr);
        }
    }
    return bindings ? bindings : &m_Channels;
}

// Derives the vertex inputs from the render state for a pass that has no channel targets yet.
// Position is bound in every case, normal and colour just when lighting or colour material uses
// them.
void Pass::SetupFixedFunctionBindings(const RuntimePropertySheet* sheet)
{
    // Modes 1, 4 and 5 take the normal and mode 2 binds nothing. Other modes, including the -1
    // that FindTexEnvInfo gives when there is no environment, feed the first texture coordinate
    // set to the unit. Units beyond the last target are skipped.
    auto bindByTexGen = [this](int texGen, int unit) {
        if (texGen == 1 || texGen == 4 || texGen == 5)
            m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        else if (texGen != 2 && kVertexCompTexCoord0 + unit < kVertexCompCount)
            m_Channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0 + unit);
    };
    m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    if (m_State.m_Lighting)
        m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    if (m_State.m_ColorMaterial != 0)
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
    for (int i = 0; i < m_TextureStageCount; ++i)
    {
        int dim, texGen;
        RuntimePropertySheet::FindTexEnvInfo(sheet, MakeFastPropertyName(m_TextureStages[i].m_TexturePropId), dim,
                                             texGen);
        bindByTexGen(texGen, i);
    }
    // With a fragment program but no vertex program, the program's textures still need
    // coordinates. All variants are visited, so the bindings cover whichever one is chosen later;
    // a texture's unit is its position in the parameter list.
    if (m_State.HasProgram(kProgramFragment) && !m_State.HasProgram(kProgramVertex))
    {
        Program* fp = m_State.GetProgram(kProgramFragment);
        for (size_t s = 0; s < fp->GetSubProgramCount(); ++s)
        {
            const auto& textures = fp->GetSubProgramAt(s)->GetParameters(0).GetTextureParams();
            for (size_t j = 0; j < textures.size(); ++j)
            {
                int dim, texGen;
                RuntimePropertySheet::FindTexEnvInfo(sheet, MakeFastPropertyName(textures[j].nameId), dim, texGen);
                bindByTexGen(texGen, (int)j);
            }
        }
    }
}

// Handles three cases: no targets yet, so bindings are derived; a vertex program, where the
// reserved target is just dropped; and otherwise a source on the reserved target, which is spread
// over the texture stages. Returns the mask of channels the pass needs, which UpdateUsedChannels
// merges for the sub-shader.
int Pass::PrepareChannels(const RuntimePropertySheet* sheet)
{
    if (m_Channels.targetMask == 0)
        SetupFixedFunctionBindings(sheet);
    else if (m_State.HasProgram(kProgramVertex))
        m_Channels.Unbind(kVertexCompReserved);
    else
    {
        const int c = m_Channels.GetSourceForTarget(kVertexCompReserved);
        if (c >= 0)
        {
            // A stage receives the source only if the sheet itself has its environment and texgen
            // mode 0. The global sheet is not consulted here.
            for (int i = 0; i < m_TextureStageCount && kVertexCompTexCoord0 + i < kVertexCompCount; ++i)
            {
                const TextureEnvironment* env =
                    sheet ? sheet->GetTexEnv(MakeFastPropertyName(m_TextureStages[i].m_TexturePropId)) : nullptr;
                if (env && env->m_TexGen == 0)
                    m_Channels.Bind(c, kVertexCompTexCoord0 + i);
            }
            // The reserved target is a placeholder, so it is removed once its source has been
            // handed to the stages.
            m_Channels.Unbind(kVertexCompReserved);
        }
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }
    return (int)m_Channels.sourceMask | m_UsedChannels;
}

// Without a LIGHTMODE tag the mode follows from the lighting state. An unknown tag value is logged
// and treated as Always, so the result is a valid mode in each case.
int Pass::ParseLightMode()
{
    const TagIds ids = Tags();
    int mode = m_State.m_Lighting ? kLightModeVertex : kLightModeAlways;
    const int value = TagOf(m_Tags, ids.lightMode);
    if (value != -1)
    {
        const std::string& name = GetShaderTagName(value);
        // -1 marks "no match yet" and also lets the loop stop at the first match.
        mode = -1;
        for (int i = 0; i < kLightModeCount && mode == -1; ++i)
            if (EqualsIgnoreCase(name, kLightModeNames[i]))
                mode = i;
        if (mode == -1)
        {
            ErrorString(("Invalid lightMode: " + name).c_str());
            mode = kLightModeAlways;
        }
    }
    int options = 0;
    const int opt = TagOf(m_Tags, ids.requireOptions);
    if (opt != -1)
    {
        std::string upper = GetShaderTagName(opt);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = (char)(c - 32);
        // A substring test, so the option is also found among others in the same tag.
        if (upper.find("SOFTVEGETATION") != std::string::npos)
            options |= 1;
    }
    // Mode goes into the high half and options into the low bits: FORWARDBASE is index 4, so with
    // option 1 the word is 0x40001.
    m_LightModeWord = (mode << 16) | options;
    return mode;
}

// More than a query: the first successful call builds and keeps the combiners that ApplyPass uses.
// Later calls still check the render state but return before building again.
bool Pass::IsSupported(const RuntimePropertySheet* sheet)
{
    if (m_Kind == kRuntimePassGrab)
        return g_GrabSupport ? g_GrabSupport() : false;
    if (!m_State.IsSupported())
    {
        ConsolePrintf("WARNING: Shader ");
        ConsolePrintf("Unsupported: '%s' - Pass '%s' shader state not supported\n", GetCurrentShaderName().c_str(),
                      m_Name.c_str());
        return false;
    }
    if (m_TextureCombiners)
        return true;
    GfxDevice* device = CurrentGfxDevice();
    TextureCombinersStage stages[8];
    const int n = std::min(m_TextureStageCount, 8);
    for (int i = 0; i < n; ++i)
    {
        stages[i].colorCombiner = m_TextureStages[i].m_ColorCombiner;
        stages[i].alphaCombiner = m_TextureStages[i].m_AlphaCombiner;
    }
    // Too many stages are reported by leaving the pointer null, which the test below turns into
    // "unsupported".
    if (m_TextureStageCount > 8)
        m_TextureCombiners = nullptr;
    else if (device)
        m_TextureCombiners = device->CreateTextureCombiners(n, stages);
    else
    {
        // With no device to ask, the stages are simply recorded and the pass counts as supported.
        m_TextureCombiners = KAVRA_NEW(TextureCombiners, kMemGfxDevice)();
        m_TextureCombiners->stageCount = n;
        std::copy(stages, stages + n, m_TextureCombiners->stages);
    }
    (void)sheet;
    if (!m_TextureCombiners)
    {
        ConsolePrintf("WARNING: Shader ");
        ConsolePrintf("Unsupported: '%s' - Invalid texture combiner\n", GetCurrentShaderName().c_str());
        return false;
    }
    return true;
}

// Hashes the pass, the keywords and the values its programs read from the sheet. The keywords
// argument is only hashed; the variants come from the current global mask. Without a sheet just
// the 12-byte header is hashed. Equal hashes suggest equal parameters but do not prove it.
uint32_t ComputePassParameterHash(Pass& pass, uint64_t keywords, const RuntimePropertySheet* sheet)
{
    const uint64_t current = g_ShaderKeywords.GetMask();
    SubProgram* sub[kProgramTypeCount];
    size_t size = 12;
    for (int i = 0; i < kProgramTypeCount; ++i)
    {
        Program* p = pass.m_State.GetProgram(i);
        sub[i] = p ? p->GetSubProgram(current) : nullptr;
        if (sub[i])
            size += (size_t)std::max(sub[i]->GetParameters(0).GetValuesSize(), 0);
    }
    // Avoids a heap allocation up to 1984 bytes. Value sizes of 900 and 1100 make 12 + 2000 =
    // 2012, which goes to the heap. GetValuesSize must cover what PrepareValues writes, as nothing
    // here checks the end.
    alignas(16) uint8_t stackBuffer[124 * 16];
    std::vector<uint8_t> heap;
    uint8_t* buffer = stackBuffer;
    if (size > sizeof(stackBuffer))
    {
        heap.resize(size);
        buffer = heap.data();
    }
    // The header holds the low 32 bits of the pass address, so the hash has meaning only within
    // one run of the process.
    const uint32_t header[3] = {(uint32_t)(uintptr_t)&pass, (uint32_t)keywords, (uint32_t)(keywords >> 32)};
    memcpy(buffer, header, sizeof(header));
    uint8_t* p = buffer + 12;
    if (sheet)
        for (int i = 0; i < kProgramTypeCount; ++i)
            if (sub[i])
                p = sub[i]->GetParameters(0).PrepareValues(*sheet, p, buffer, nullptr, nullptr);
    // The length comes from the write position, not from size, so bytes that were never filled do
    // not enter the hash.
    return MurmurHash2A(buffer, (size_t)(p - buffer), kMurmurHash2ASeed);
}

// SubShader -----------------------------------------------------------------

SubShader::~SubShader()
{
    // Gives up one reference instead of deleting, because a sub-shader made by Copy may still hold
    // the same pass.
    for (Pass* p : m_Passes)
        p->Release();
}

int SubShader::GetTag(int nameId) const
{
    return TagOf(m_Tags, nameId);
}

// Gathers flags from the light modes: 1 vertex, 2 lightmapped vertex, 4 forward base, 8 prepass.
// ParseLightMode also refreshes each pass's m_LightModeWord on the way.
void SubShader::UpdateRenderPathInfo()
{
    const TagIds ids = Tags();
    m_RenderPathFlags = 0;
    m_ForwardAddShadows = false;
    bool sawAlways = false;
    for (Pass* pass : m_Passes)
    {
        switch (pass->ParseLightMode())
        {
        case kLightModeVertex: m_RenderPathFlags |= 1; break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM: m_RenderPathFlags |= 2; break;
        case kLightModeForwardBase: m_RenderPathFlags |= 4; break;
        case kLightModePrePassBase:
        case kLightModePrePassFinal: m_RenderPathFlags |= 8; break;
        case kLightModeAlways: sawAlways = true; break;
        case kLightModeForwardAdd:
            m_HasForwardAddPass = true;
            if (pass->m_State.HasShadowVariants() || TagOf(pass->m_Tags, ids.shadowSupport) != -1)
                m_ForwardAddShadows = true;
            break;
        default: break;
        }
    }
    // A sub-shader with Always passes and no render path flag serves both vertex and forward
    // rendering, 1 | 4 = 5. One with neither keeps 0 and is not chosen for a render path.
    if (m_RenderPathFlags == 0 && sawAlways)
        m_RenderPathFlags = 5;
    m_ShadowCasterPass = FindPassByLightMode(kLightModeShadowCaster);
    m_ShadowCollectorPass = FindPassByLightMode(kLightModeShadowCollector);
    if (GetTag(ids.forceNoShadowCasting) == ids.trueValue)
        m_CastsShadows = false;
    // -1 means that there is no queue of its own; GetSubShaderQueue then answers with the shader's
    // queue.
    m_Queue = -1;
    const int q = GetTag(ids.queue);
    if (q != -1 && !ParseRenderQueue(GetShaderTagName(q), m_Queue))
        ErrorString(("Undefined Queue: '" + GetShaderTagName(q) + "'").c_str());
}

// Compares the tag text, so a pass without a LIGHTMODE tag is not matched, even though
// ParseLightMode gives it a default mode. Returns the first index below m_PassCount, or -1.
int SubShader::FindPassByLightMode(int mode) const
{
    const int lightModeTag = GetShaderTagID("LIGHTMODE");
    for (int i = 0; i < m_PassCount && i < (int)m_Passes.size(); ++i)
    {
        const int v = TagOf(m_Passes[i]->m_Tags, lightModeTag);
        if (v != -1 && EqualsIgnoreCase(GetShaderTagName(v), GetLightModeName(mode)))
            return i;
    }
    return -1;
}

void SubShader::UpdateUsedChannels(const RuntimePropertySheet* sheet)
{
    m_UsedChannels = 0;
    for (Pass* p : m_Passes)
        m_UsedChannels |= p->PrepareChannels(sheet);
}

// The copy has its own pass list but shares the passes, taking a reference on each to balance the
// Release in the destructor. Render path flags and queue are not copied; UpdateRenderPathInfo has
// to fill them in.
SubShader* SubShader::Copy() const
{
    SubShader* copy = new SubShader();
    copy->m_Passes.reserve(m_Passes.size());
    for (Pass* p : m_Passes)
    {
        p->Retain();
        copy->m_Passes.PushBack(p);
    }
    copy->m_PassCount = (int)m_Passes.size();
    copy->m_Tags = m_Tags;
    copy->m_UsedChannels = m_UsedChannels;
    copy->m_LOD = m_LOD;
    copy->m_CastsShadows = m_CastsShadows;
    copy->m_ShadowCasterPass = m_ShadowCasterPass;
    copy->m_ShadowCollectorPass = m_ShadowCollectorPass;
    return copy;
}

// Returns false when the sub-shader cannot be used, which is the case once a pass outside the
// shadow and VertexLMRGBM modes is unsupported. An empty list counts as usable.
bool SubShader::RemoveUnsupportedPasses(const RuntimePropertySheet* sheet)
{
    if (m_Passes.empty())
        return true;
    const int lightModeTag = GetShaderTagID("LIGHTMODE");
    const int caster = GetShaderTagID("SHADOWCASTER");
    const int collector = GetShaderTagID("SHADOWCOLLECTOR");
    const int rgbm = GetShaderTagID("VertexLMRGBM");
    for (size_t i = 0; i < m_Passes.size();)
    {
        Pass* pass = m_Passes[i];
        if (pass->IsSupported(sheet))
        {
            ++i;
            continue;
        }
        const int mode = TagOf(pass->m_Tags, lightModeTag);
        if (mode != -1 && (mode == caster || mode == collector))
        {
            // The shadow pass stays in the list and only the count drops. With passes 0 to 4 and
            // an unsupported caster at 4, FindPassByLightMode then looks at 0 to 3.
            --m_PassCount;
            ++i;
        }
        else if (mode != -1 && mode == rgbm)
        {
            pass->Release();
            // Closes the gap by shifting the later passes down. i is not advanced, because the
            // next pass to test now sits at this index.
            std::copy(m_Passes.begin() + i + 1, m_Passes.end(), m_Passes.begin() + i);
            m_Passes.pop_back();
            --m_PassCount;
        }
        else
            return false;
    }
    return true;
}

// RuntimeShader -------------------------------------------------------------

RuntimeShader::RuntimeShader() = default;

// The default sheet is shared, so only a reference is given up, while the sub-shaders belong to
// this shader alone.
RuntimeShader::~RuntimeShader()
{
    if (m_DefaultProperties)
        m_DefaultProperties->Release();
    for (SubShader* s : m_SubShaders)
        delete s;
}

// With activeOnly the active sub-shader alone decides. Otherwise the first sub-shader that has the
// tag wins, and -1 means that none has it. The empty test comes first because there is then no
// active sub-shader to ask.
int RuntimeShader::GetTag(int nameId, bool activeOnly) const
{
    if (m_SubShaders.empty())
        return -1;
    if (activeOnly)
        return GetActiveSubShader().GetTag(nameId);
    for (const SubShader* s : m_SubShaders)
    {
        const int v = s->GetTag(nameId);
        if (v != -1)
            return v;
    }
    return -1;
}

// The pointer leads into the stored string and is valid while the dependency list is unchanged.
// Null means the name is unknown.
const char* RuntimeShader::GetDependency(const std::string& name) const
{
    for (const auto& d : m_DependencyNames)
        if (d.first == name)
            return d.second.c_str();
    return nullptr;
}

int RuntimeShader::GetSubShaderQueue(int index) const
{
    if (index < 0 || index >= (int)m_SubShaders.size())
        return m_Queue;
    const int q = m_SubShaders[index]->m_Queue;
    return q == -1 ? m_Queue : q;
}

// Hands the caller a new sheet even when there are no defaults, so the result needs no null test
// and belongs to the caller.
RuntimePropertySheet* RuntimeShader::CopyDefaultProperties() const
{
    return m_DefaultProperties ? new RuntimePropertySheet(*m_DefaultProperties) : new RuntimePropertySheet();
}

// -1 selects the global limit. Setting the same value returns early, so this call does not pick up
// a changed global limit.
void RuntimeShader::SetMaximumLOD(int lod)
{
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    UpdateActiveSubShader();
}

// Refreshes the tag data first, since the choices below read the flags it produces. The first
// sub-shader within the limit becomes active: with LODs 600, 300, 100 and a limit of 400, that is
// index 1.
void RuntimeShader::UpdateActiveSubShader()
{
    const TagIds ids = Tags();
    for (SubShader* s : m_SubShaders)
        s->UpdateRenderPathInfo();
    const int limit = m_MaximumLOD == -1 ? GetGlobalMaximumShaderLOD() : m_MaximumLOD;
    m_ActiveSubShader = -1;
    for (int i = 0; i < 4; ++i)
    {
        m_RenderPathSubShader[i] = -1;
        for (int s = 0; s < (int)m_SubShaders.size(); ++s)
        {
            if (m_SubShaders[s]->m_LOD > limit)
                continue;
            if (m_ActiveSubShader < 0)
                m_ActiveSubShader = s;
            if (m_SubShaders[s]->m_RenderPathFlags & (1 << i))
            {
                m_RenderPathSubShader[i] = s;
                break;
            }
        }
        // Drops a path if a lower-numbered path was found in an earlier sub-shader. If path 0 uses
        // sub-shader 0 and path 2 first appears in sub-shader 1, path 2 goes back to -1. Path 1,
        // the lightmapped vertex one, is exempt from being dropped.
        if (i != 1 && m_RenderPathSubShader[i] != -1)
            for (int k = 0; k < i; ++k)
                if (m_RenderPathSubShader[k] != -1 && m_RenderPathSubShader[k] < m_RenderPathSubShader[i])
                {
                    m_RenderPathSubShader[i] = -1;
                    break;
                }
    }
    // If all exceed the limit, index 0 is used anyway, so a shader with sub-shaders has a valid
    // active index.
    if (m_ActiveSubShader < 0)
        m_ActiveSubShader = 0;
    // These defaults also serve a shader without sub-shaders, which returns before the tags are
    // read.
    m_Queue = 2000;
    m_IgnoreProjector = false;
    if (m_SubShaders.empty())
        return;
    const SubShader& active = GetActiveSubShader();
    const int q = active.GetTag(ids.queue);
    if (q != -1 && !ParseRenderQueue(GetShaderTagName(q), m_Queue))
        ErrorString(("Undefined Queue: '" + GetShaderTagName(q) + "'").c_str());
    m_IgnoreProjector = active.GetTag(ids.ignoreProjector) == ids.trueValue;
}

// Asks for the device states under this key and ignores the result. Passes beyond m_PassCount are
// left out.
void RuntimeShader::CreateStatesForKey(uintptr_t key, const RuntimePropertySheet* sheet)
{
    for (SubShader* s : m_SubShaders)
        for (int i = 0; i < s->m_PassCount && i < (int)s->m_Passes.size(); ++i)
            s->m_Passes[i]->m_State.GetDeviceStates(key, sheet);
}

// Walks the full lists instead of stopping at m_PassCount, because passes beyond the count can
// hold device resources too.
void RuntimeShader::ReleaseGpuResources()
{
    for (SubShader* s : m_SubShaders)
        for (Pass* p : s->m_Passes)
            p->ReleaseDeviceResources();
}
} // namespace Lumaform
