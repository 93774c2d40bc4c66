/*
 * Builds the device programs for the parsed variants of one GPU program and picks the variant that
 * best fits a keyword mask. CreateProgram drops variants the renderer cannot use, builds the
 * others through CreateSubProgram and hands the results to a Program, which owns them from then
 * on. GetSubProgram scores the variants against the requested mask and caches the answer. Device
 * objects are released through the current device if there is one, else by plain delete.
 */
#include "Runtime/shaders/ShaderProgram.h"

#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/shaders/LumaformParseTree.h"
#include "Runtime/shaders/ShaderErrors.h"
#include "Runtime/shaders/ShaderKeywords.h"

#include <bit>
#include <climits>
#include <vector>

namespace Lumaform
{
namespace
{
// Through the device that made its programs, when there is one.
void DestroySubProgram(SubProgram* subProgram)
{
    if (GfxDevice* device = CurrentGfxDevice())
        device->DestroySubProgram(subProgram);
    else
        delete subProgram;
}
} // namespace

SubProgram::~SubProgram()
{
    if (m_GpuProgram)
    {
        if (GfxDevice* device = CurrentGfxDevice())
            device->DestroyGpuProgram(m_GpuProgram);
        else
            delete m_GpuProgram;
    }
    for (int i = 0; i < 4; ++i)
    {
        // Several slots may point at one table, so a table is deleted only at the first slot that
        // holds it. When all four are shared, slot 0 deletes and slots 1 to 3 are skipped.
        bool shared = false;
        for (int j = 0; j < i; ++j)
            shared |= m_Parameters[j] == m_Parameters[i];
        if (!shared)
            delete m_Parameters[i];
    }
}

// Wrapping unsigned arithmetic is intended here. Folding in t >> 19 lets keyword bits 32 to 50
// reach the 32-bit result. A collision costs only time, because the cache still compares whole
// masks.
uint32_t HashKeywordMask(uint64_t k)
{
    const uint64_t t = k + (k << 12) + 0x7ED55D16ull;
    const uint32_t a = (uint32_t)t ^ (uint32_t)(t >> 19) ^ 0xC761C23Cu;
    return a * 33u + 0x165667B1u;
}

size_t Program::MaskHash::operator()(uint64_t k) const
{
    return HashKeywordMask(k);
}

Program::Program(int reserve, int programType) : m_ProgramType(programType)
{
    // A negative reserve counts as zero. The two arrays grow in step: entry i of each describes
    // the same variant.
    m_SubPrograms.reserve((size_t)std::max(reserve, 0));
    m_KeywordMasks.reserve((size_t)std::max(reserve, 0));
    m_SubProgramCache.reserve(32);
}

Program::~Program()
{
    for (SubProgram* sp : m_SubPrograms)
        DestroySubProgram(sp);
}

// Takes ownership whatever the outcome. An unsupported variant is destroyed at once and sets
// m_HadErrors, which makes IsUsable false even if other variants were kept. Add the variants
// before the first GetSubProgram, since cached choices are not worked out again.
void Program::AddSubProgram(SubProgram* subProgram, uint64_t keywordMask)
{
    if (!subProgram)
        return;
    m_HasSubPrograms = true;
    if (subProgram->m_GpuProgram && subProgram->m_GpuProgram->IsSupported())
    {
        m_SubPrograms.PushBack(subProgram);
        m_KeywordMasks.PushBack(keywordMask);
    }
    else
    {
        m_HadErrors = true;
        DestroySubProgram(subProgram);
    }
}

SubProgram* Program::GetSubProgram(uint64_t keywords)
{
    if (m_SubPrograms.empty() && m_GpuProgramID == -1)
        return nullptr;
    auto it = m_SubProgramCache.find(keywords);
    if (it != m_SubProgramCache.end())
        return it->second;
    SubProgram* best = FindBestSubProgram(keywords);
    m_SubProgramCache.emplace(keywords, best);
    return best;
}

SubProgram* Program::FindBestSubProgram(uint64_t keywords) const
{
    SubProgram* best = nullptr;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < m_SubPrograms.size(); ++i)
    {
        const uint64_t m = m_KeywordMasks[i];
        // Each requested keyword the variant has adds 1, each keyword it has beyond the request
        // costs 16, and a requested one it lacks costs nothing. For a request of binary 011, the
        // masks 001, 011 and 111 score 1, 2 and -14.
        const int score = std::popcount(m & keywords) - 16 * std::popcount(m & ~keywords);
        // The strict comparison lets the variant added first win a tie. Starting from INT_MIN
        // means that even a poor match is returned when there is nothing better.
        if (score > bestScore)
        {
            bestScore = score;
            best = m_SubPrograms[i];
        }
    }
    return best;
}

// Also refreshes m_UsesShadowKeywords, so UsesShadowKeywords reports false until this has run.
int Program::GetUsedChannels()
{
    // Looked up once and kept. This holds across CleanupShaderKeywords, because the built-ins are
    // registered again in the same order.
    static const int kShadowKeywords[3] = {GetShaderKeywordIndex("SHADOWS_DEPTH"),
                                           GetShaderKeywordIndex("SHADOWS_CUBE"),
                                           GetShaderKeywordIndex("SHADOWS_SCREEN")};
    uint64_t shadowMask = 0;
    for (int k : kShadowKeywords)
        if (k >= 0 && k < kMaxShaderKeywords)
            shadowMask |= (uint64_t)1 << k;
    m_UsesShadowKeywords = false;
    int channels = 0;
    for (size_t i = 0; i < m_SubPrograms.size(); ++i)
    {
        if (m_KeywordMasks[i] & shadowMask)
            m_UsesShadowKeywords = true;
        channels |= (int)m_SubPrograms[i]->m_Channels.sourceMask;
    }
    return channels;
}

namespace
{
// Without a device (tools, tests) every program text is accepted as is.
class NullGpuProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const ProgramParameters&, const uint8_t*) override {}
};

int ParamType(int baseType)
{
    // half reads as float, short as int
    switch (baseType)
    {
    case 1:
    case 4: return kShaderParamInt;
    case 2: return kShaderParamBool;
    default: return kShaderParamFloat;
    }
}

void CollectUsed(const UsedPropertyNames& used, std::set<int>& referenced)
{
    for (int id : used.names)
        if (id != -1 && !IsBuiltinPropertyName(id))
            referenced.insert(id);
}
} // namespace

// Returns an object even when the GPU program is missing or unsupported, so the caller must check
// m_GpuProgram. The ids of the properties used, other than built-in ones, are added to referenced.
SubProgram* CreateSubProgram(const ParserSubProgram& parsed, ShaderErrors& errors, std::set<int>& referenced)
{
    SubProgram* sp = new SubProgram();
    CreateGpuProgramOutput output;
    GfxDevice* device = CurrentGfxDevice();
    sp->m_GpuProgram = device ? device->CreateGpuProgram(parsed.m_Source, output) : new NullGpuProgram();

    ProgramParameters* first = output.params ? output.params : new ProgramParameters();
    // The table now belongs to sp, whose destructor deletes it; clearing the pointer leaves a
    // single owner.
    output.params = nullptr;
    sp->m_Parameters[0] = first;
    // Slots 1 to 3 either share the first table or get new ones. The parsed parameters below go
    // into the first table only.
    for (int i = 1; i < 4; ++i)
        sp->m_Parameters[i] = output.perFogModeParamsEnabled ? new ProgramParameters() : first;
    if (output.channelAssigns)
        sp->m_Channels = *output.channelAssigns;
    if (output.errors)
        for (const GpuProgramError& e : *output.errors)
            errors.AddError(e.message, e.line, e.warning);

    // The parsed bindings serve only when the device reported no channels. If they bind nothing
    // either, the vertex channel is bound as a last resort.
    if (sp->m_Channels.targetMask == 0)
    {
        const ParserChannelBindings& b = parsed.m_ChannelBindings;
        for (int target = 0; target < kVertexTargetCount && target < kVertexCompCount; ++target)
            if (b.m_Source[target] >= 0)
                sp->m_Channels.Bind(b.m_Source[target], target);
        if (sp->m_Channels.targetMask == 0)
            sp->m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }

    UsedPropertyNames used;
    for (const VectorParamDesc& v : parsed.m_VectorParams)
        first->AddVectorParam(v.m_Index, ParamType(v.m_BaseType), v.m_Dim, v.m_Name.c_str(), -1, &used);
    for (const MatrixParamDesc& m : parsed.m_MatrixParams)
        first->AddMatrixParam(m.m_Index, ParamType(m.m_BaseType), m.m_Name.c_str(), m.m_RowCount, 4, -1, &used);
    for (const ConstantBufferDesc& cb : parsed.m_ConstantBuffers)
    {
        const int nameId = InternShaderPropertyName(cb.m_Name.c_str());
        // Rounds up to a multiple of 16: a size of 20 becomes 32, and 32 stays 32.
        const int size = (cb.m_Size + 15) & ~15;
        // Stays -1 when no binding names this buffer; if several do, the last one wins.
        int bind = -1;
        for (const auto& b : parsed.m_ConstantBufferBindings)
            if (b.first == cb.m_Name)
                bind = b.second;
        const int cbIndex = first->AddConstantBuffer(nameId, size, bind);
        if (device)
            device->CreateConstantBuffer(nameId, size);
        for (const VectorParamDesc& v : cb.m_VectorParams)
            first->AddVectorParam(v.m_Index, ParamType(v.m_BaseType), v.m_Dim, v.m_Name.c_str(), cbIndex, &used);
        for (const MatrixParamDesc& m : cb.m_MatrixParams)
            first->AddMatrixParam(m.m_Index, ParamType(m.m_BaseType), m.m_Name.c_str(), m.m_RowCount, 4, cbIndex,
                                  &used);
    }
    first->MakeReady();
    for (const TextureParamDesc& t : parsed.m_TextureParams)
        first->AddTextureParam(t.m_Index, t.m_SamplerIndex, t.m_Name.c_str(), t.m_Dim, &used);
    if (sp->m_GpuProgram && device && (int)first->GetTextureParams().size() > gGraphicsCaps.maxTextureImageUnits)
    {
        // More samplers than units: the variant cannot run here.
        device->DestroyGpuProgram(sp->m_GpuProgram);
        // Null makes CreateProgram count the variant as unsupported and keeps the SubProgram
        // destructor from destroying the program a second time.
        sp->m_GpuProgram = nullptr;
    }
    for (const auto& b : parsed.m_BufferParams)
        first->AddBufferParam(b.second, b.first.c_str(), &used);
    first->MakeReady();
    CollectUsed(used, referenced);
    return sp;
}

Program* CreateProgram(const ParserProgram& parsed, int programType, int gpuProgramID, ShaderErrors& errors,
                       std::set<int>& referenced)
{
    static const int kNativeShadows = GetShaderKeywordIndex("SHADOWS_NATIVE");
    // An index of 64 means no bit was left for the keyword. The range check then yields an empty
    // mask instead of an invalid shift.
    const uint64_t nativeBit = kNativeShadows >= 0 && kNativeShadows < 64 ? (uint64_t)1 << kNativeShadows : 0;
    GfxDevice* device = CurrentGfxDevice();
    const int renderer = device ? device->GetRenderer() : kGfxRendererNull;

    struct MaskLists
    {
        uint64_t mask;
        std::vector<SubProgram*> supported, unsupported;
    };
    // Groups the variants by keyword mask, in order of first appearance, so that a working variant
    // can stand in for failed ones with the same keywords.
    std::vector<MaskLists> lists;
    for (const auto& parsedSub : parsed.m_SubPrograms)
    {
        const uint64_t m = parsedSub->m_Keywords;
        MaskLists* entry = nullptr;
        for (MaskLists& l : lists)
            if (l.mask == m)
                entry = &l;
        if (!entry)
        {
            lists.push_back({m, {}, {}});
            // Points into lists, so it holds only until the next push_back; that is why each
            // variant looks its entry up afresh.
            entry = &lists.back();
        }
        if ((m & nativeBit) && !gGraphicsCaps.hasNativeShadowMap)
            continue;
        if (!IsGpuProgramUsable(parsedSub->m_Source.c_str(), renderer))
            continue;
        SubProgram* sp = CreateSubProgram(*parsedSub, errors, referenced);
        if (sp->m_GpuProgram && sp->m_GpuProgram->IsSupported())
            entry->supported.push_back(sp);
        else
            entry->unsupported.push_back(sp);
    }
    std::vector<std::pair<SubProgram*, uint64_t>> collected;
    for (MaskLists& l : lists)
    {
        // A failed variant counts against the program only if its whole mask group failed. The
        // group is then passed on, and AddSubProgram destroys its members and sets m_HadErrors. If
        // one variant of the group works, the failed ones are destroyed here without leaving a
        // mark.
        const bool useSupported = !l.supported.empty();
        for (SubProgram* sp : useSupported ? l.supported : l.unsupported)
            collected.emplace_back(sp, l.mask);
        if (useSupported)
            for (SubProgram* sp : l.unsupported)
                DestroySubProgram(sp);
    }
    Program* program = new Program((int)collected.size(), programType);
    program->m_GpuProgramID = gpuProgramID;
    for (const auto& c : collected)
        program->AddSubProgram(c.first, c.second);
    return program;
}
} // namespace Lumaform
