/*
 * Turns the value-or-property cells of a pass into device calls. SetProgram fills the program
 * slots, CollectStateProperties works out which properties the state depends on, and
 * GetDeviceStates builds state objects and caches them under a key. At draw time Apply sends fog,
 * programs, material, colour and state objects, in that order. CollectStateProperties has to run
 * again after a cell changes its property, because Apply relies on the list and flag it leaves
 * behind. The value scratch buffer and the device view are static and shared by all passes.
 */
#include "Runtime/shaders/PassState.h"

#include "Runtime/foundation/Hash.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace Lumaform
{
bool g_PassStencilEnabled = true;

namespace
{
int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Drops the fraction toward zero, so 2.7 gives 2 and -1.9 gives -1. Property values can be any
// float, and converting one outside the range of int is undefined in C++, hence the checks first.
int Truncate(float f)
{
    // Out-of-range and NaN values clamp rather than overflow.
    if (!(f == f))
        return 0;
    // As a float this constant rounds up to 2147483648, so the test catches exactly the values
    // that are too large for an int.
    if (f >= 2147483647.0f)
        return 2147483647;
    if (f <= -2147483648.0f)
        return (int)-2147483647 - 1;
    return (int)f;
}

// True only for constant cells holding compare 8 and three zero operations, the values the
// constructor sets. A group bound to a property never counts as default, even if the property
// evaluates to the same numbers.
bool IsDefaultStencilGroup(const BoundFloat g[4])
{
    for (int i = 0; i < 4; ++i)
        if (g[i].prop != -1)
            return false;
    return g[0].val == 8.0f && g[1].val == 0.0f && g[2].val == 0.0f && g[3].val == 0.0f;
}

// Main thread only: parameter values are written here before a draw.
std::vector<uint8_t>& ValueScratch()
{
    // Allocated once and not deleted, so the buffer stays valid while other statics are destroyed.
    // Its contents last only until the next draw overwrites them.
    static std::vector<uint8_t>* scratch = new std::vector<uint8_t>(1024);
    return *scratch;
}

// Picks the caller's sheet, then the global one, then a shared empty one, so the caller always
// gets a usable reference.
const RuntimePropertySheet& SheetOrEmpty(const RuntimePropertySheet* sheet)
{
    if (sheet)
        return *sheet;
    if (const RuntimePropertySheet* global = GetGlobalProperties())
        return *global;
    static RuntimePropertySheet* empty = new RuntimePropertySheet();
    return *empty;
}
} // namespace

namespace
{
// The program interface of the current device, looked up once per device
// rather than per draw.
struct DeviceView
{
    GfxDevice* device = nullptr;
    const std::type_info* type = nullptr; // a new device may reuse the address
    GfxDeviceGLES* gles = nullptr;
    PassProgramTarget* target = nullptr;
};

// Remembers the casts for the last device seen. A new device of another type at the same address
// is caught by the type check; one of the same type would give the same pointers anyway. Switching
// between two devices repeats the casts at each switch.
const DeviceView& ViewOf(GfxDevice& device)
{
    static DeviceView view;
    if (view.device != &device || view.type != &typeid(device))
    {
        view.device = &device;
        view.type = &typeid(device);
        view.gles = dynamic_cast<GfxDeviceGLES*>(&device);
        view.target = dynamic_cast<PassProgramTarget*>(&device);
    }
    return view;
}
} // namespace

// An OpenGL ES device answers for itself; others answer through PassProgramTarget, and a device
// with neither interface reports false.
bool IsPassFragmentProgramActive(GfxDevice& device)
{
    const DeviceView& view = ViewOf(device);
    if (view.gles)
        return view.gles->IsShaderActive();
    return view.target && view.target->IsPassFragmentProgramActive();
}

PassBlendCaps& GetPassBlendCaps()
{
    static PassBlendCaps caps;
    return caps;
}

// A property replaces the constant completely: when prop is set, val is not read here, not even as
// a default. The source written by the lookup is not used.
float EvaluateBoundFloat(const BoundFloat& f, const RuntimePropertySheet* sheet)
{
    if (f.prop == -1)
        return f.val;
    int source;
    return RuntimePropertySheet::FindFloatValue(sheet, MakeFastPropertyName(f.prop), source);
}

void EvaluateBoundVector(const BoundVector& v, const RuntimePropertySheet* sheet, float out[4])
{
    // A property for the whole vector wins over the components. Without one, each component is
    // evaluated by itself, so constants and properties can be mixed.
    if (v.prop != -1)
    {
        int source;
        const Vector4f& value = RuntimePropertySheet::FindVectorValue(sheet, MakeFastPropertyName(v.prop), source);
        out[0] = value.x;
        out[1] = value.y;
        out[2] = value.z;
        out[3] = value.w;
        return;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = EvaluateBoundFloat(v[i], sheet);
}

// Hashes the raw bytes of the values in list order, so the same values in another order give
// another key. 0.0 and -0.0 also differ in their bytes, which merely costs a second cache entry.
uint32_t ComputeStateKey(const int* ids, size_t count, const RuntimePropertySheet* sheet)
{
    if (count == 0)
        return 0;
    // Up to 496 values stay on the stack; longer lists move to the heap.
    float stackBuffer[496];
    std::vector<float> heap;
    float* values = stackBuffer;
    if (count > sizeof(stackBuffer) / sizeof(float))
    {
        heap.resize(count);
        values = heap.data();
    }
    for (size_t i = 0; i < count; ++i)
    {
        int source;
        values[i] = RuntimePropertySheet::FindFloatValue(sheet, MakeFastPropertyName(ids[i]), source);
    }
    return MurmurHash2A(values, count * sizeof(float), kMurmurHash2ASeed);
}

// The stencil groups start as the exact pattern IsDefaultStencilGroup looks for, with no property
// bound, so an untouched pass leaves stencil disabled.
PassState::PassState()
{
    m_StencilReadMask = BoundFloat(255, -1);
    m_StencilWriteMask = BoundFloat(255, -1);
    for (auto& group : m_Stencil)
    {
        group[0] = BoundFloat(8, -1);
        for (int i = 1; i < 4; ++i)
            group[i] = BoundFloat(0, -1);
    }
}

PassState::~PassState()
{
    ReleasePrograms();
}

// Puts a program in its slot and returns the vertex channels it uses, or 0 if nothing was stored.
// Type 0 is refused, so that slot stays null. An unusable program marks the pass as unsupported,
// which IsSupported then reports.
int PassState::SetProgram(int type, Program* program, Shader* /*shader*/)
{
    if (!program || type <= 0 || type >= kProgramTypeCount)
        return 0;
    if (!program->IsUsable())
    {
        m_Unsupported = 1;
        return 0;
    }
    if (m_Programs[type])
        m_Programs[type]->Release();
    // The slot holds its own reference, given back by ReleasePrograms or when another program
    // takes the slot.
    program->AddRef();
    m_Programs[type] = program;
    return program->GetUsedChannels();
}

// Clears each slot after the release, so a second call, such as the one from the destructor, finds
// nothing left to release.
void PassState::ReleasePrograms()
{
    for (Program*& p : m_Programs)
        if (p)
        {
            p->Release();
            p = nullptr;
        }
}

// Reads the cells in the order given at m_Blend. Values are truncated and then clamped, so a
// property set to 12.5 as a source factor ends as 10 and the device never gets a factor outside 0
// to 10.
GfxBlendState PassState::EvaluateBlendDesc(const RuntimePropertySheet* sheet) const
{
    GfxBlendState d;
    auto v = [&](int i) { return Truncate(EvaluateBoundFloat(m_Blend[i], sheet)); };
    d.srcBlend = Clamp(v(0), 0, 10);
    d.dstBlend = Clamp(v(1), 0, 10);
    d.srcBlendAlpha = Clamp(v(2), 0, 10);
    d.dstBlendAlpha = Clamp(v(3), 0, 10);
    d.blendOp = Clamp(v(4), 0, 20);
    d.blendOpAlpha = Clamp(v(5), 0, 20);
    d.renderTargetWriteMask = Clamp(v(6), 0, 15);
    d.alphaTest = Clamp(v(7), 0, 8);
    d.alphaToMask = EvaluateBoundFloat(m_Blend[8], sheet) != 0.0f ? 1 : 0;
    return d;
}

GfxDepthState PassState::EvaluateDepthDesc(const RuntimePropertySheet* sheet) const
{
    GfxDepthState d;
    d.depthWrite = EvaluateBoundFloat(m_DepthWrite, sheet) != 0.0f ? 1 : 0;
    d.depthFunc = Clamp(Truncate(EvaluateBoundFloat(m_DepthFunc, sheet)), 0, 8);
    return d;
}

GfxRasterState PassState::EvaluateRasterDesc(const RuntimePropertySheet* sheet) const
{
    GfxRasterState d;
    d.cullMode = Clamp(Truncate(EvaluateBoundFloat(m_Cull, sheet)), 0, 2);
    // The depth bias is not clamped to a small range like the modes; only the int limits of
    // Truncate apply. The slope bias stays a float.
    d.depthBias = Truncate(EvaluateBoundFloat(m_OffsetUnits, sheet));
    d.slopeScaledDepthBias = EvaluateBoundFloat(m_OffsetFactor, sheet);
    return d;
}

// Needs the raster state already evaluated from the same sheet, because the cull mode decides
// which face the shared stencil group applies to.
GfxStencilState PassState::EvaluateStencilDesc(const RuntimePropertySheet* sheet, const GfxRasterState& raster) const
{
    GfxStencilState d;
    // The masks keep the low eight bits instead of clamping, so 256 becomes 0 and -1 becomes 255.
    d.readMask = (uint8_t)(Truncate(EvaluateBoundFloat(m_StencilReadMask, sheet)) & 0xFF);
    d.writeMask = (uint8_t)(Truncate(EvaluateBoundFloat(m_StencilWriteMask, sheet)) & 0xFF);
    const BoundFloat* front = m_Stencil[kStencilFront];
    const BoundFloat* back = m_Stencil[kStencilBack];
    // The shared group replaces the settings of the faces that are still drawn. With back faces
    // culled it takes over the front and the back keeps its own group; with culling off it takes
    // over both.
    if (!IsDefaultStencilGroup(m_Stencil[kStencilBoth]))
    {
        if (raster.cullMode == kCullFront || raster.cullMode == kCullOff)
            back = m_Stencil[kStencilBoth];
        if (raster.cullMode == kCullBack || raster.cullMode == kCullOff)
            front = m_Stencil[kStencilBoth];
    }
    auto fill = [&](const BoundFloat* g, int32_t& func, int32_t& pass, int32_t& fail, int32_t& zfail) {
        // A default group leaves its face at the descriptor's initial values. Stencil is therefore
        // enabled only when at least one face has a group of its own.
        if (IsDefaultStencilGroup(g))
            return;
        func = Clamp(Truncate(EvaluateBoundFloat(g[0], sheet)), 0, 8);
        pass = Clamp(Truncate(EvaluateBoundFloat(g[1], sheet)), 0, 7);
        fail = Clamp(Truncate(EvaluateBoundFloat(g[2], sheet)), 0, 7);
        zfail = Clamp(Truncate(EvaluateBoundFloat(g[3], sheet)), 0, 7);
        d.stencilEnable = 1;
    };
    fill(front, d.stencilFuncFront, d.stencilPassOpFront, d.stencilFailOpFront, d.stencilZFailOpFront);
    fill(back, d.stencilFuncBack, d.stencilPassOpBack, d.stencilFailOpBack, d.stencilZFailOpBack);
    return d;
}

const PassDeviceStates* PassState::FindEntry(uintptr_t key) const
{
    for (const PassDeviceStates& e : m_Cache)
        if (e.key == key)
            return &e;
    return nullptr;
}

// Builds the state objects for a key once. A later call with the same key returns early without
// looking at the sheet, so the key must change whenever a value behind the state changes.
void PassState::GetDeviceStates(uintptr_t key, const RuntimePropertySheet* sheet)
{
    if (FindEntry(key))
        return;
    PassDeviceStates e;
    e.key = key;
    // Without a device the entry is still stored, with null states. IsSupported checks for that
    // null before using the blend state.
    if (GfxDevice* device = CurrentGfxDevice())
    {
        // Evaluated first because both the raster object and the stencil descriptor need it.
        const GfxRasterState raster = EvaluateRasterDesc(sheet);
        e.blend = device->CreateBlendState(EvaluateBlendDesc(sheet));
        e.depth = device->CreateDepthState(EvaluateDepthDesc(sheet));
        e.raster = device->CreateRasterState(raster);
        e.stencil = device->CreateStencilState(EvaluateStencilDesc(sheet, raster));
    }
    // Grows the capacity 1, 2, 4, 8, so passes with a single entry allocate room for just one.
    // Growth can move the entries, so pointers from FindEntry don't outlive this call.
    if (m_Cache.size() == m_Cache.capacity())
        m_Cache.reserve(m_Cache.capacity() ? m_Cache.capacity() * 2 : 1);
    m_Cache.PushBack(e);
}

// Rebuilds this pass's list of state properties and adds them to shaderList, which is not cleared
// and so can gather several passes without duplicates. The alpha and stencil reference values are
// left out because Apply passes them separately from the state objects.
void PassState::CollectStateProperties(const RuntimePropertySheet* defaults, DynamicArray<int>& shaderList)
{
    m_StatePropertyIDs.clear();
    m_NeedsValueKey = 0;
    // The array must fit every cell added below: 9 blend, 2 depth, 3 raster, 2 stencil masks and 3
    // groups of 4 make 28. A new cell needs a larger array.
    const BoundFloat* cells[28];
    int n = 0;
    for (const BoundFloat& b : m_Blend)
        cells[n++] = &b;
    cells[n++] = &m_DepthWrite;
    cells[n++] = &m_DepthFunc;
    cells[n++] = &m_Cull;
    cells[n++] = &m_OffsetUnits;
    cells[n++] = &m_OffsetFactor;
    cells[n++] = &m_StencilReadMask;
    cells[n++] = &m_StencilWriteMask;
    for (auto& group : m_Stencil)
        for (const BoundFloat& b : group)
            cells[n++] = &b;
    for (int i = 0; i < n; ++i)
    {
        const int id = cells[i]->prop;
        if (id == -1 || IsBuiltinPropertyName(id))
            continue;
        if (std::find(m_StatePropertyIDs.begin(), m_StatePropertyIDs.end(), id) == m_StatePropertyIDs.end())
            m_StatePropertyIDs.PushBack(id);
        // A property without a float default makes the pass switch to keys computed from the
        // current values in Apply. Otherwise the caller's key is used as given.
        if (!defaults || defaults->GetFloats().count(MakeFastPropertyName(id)) == 0)
            m_NeedsValueKey = 1;
    }
    for (int id : m_StatePropertyIDs)
        if (std::find(shaderList.begin(), shaderList.end(), id) == shaderList.end())
            shaderList.PushBack(id);
}

// Checks the blend state against the device's abilities. It uses the state cached under key 0 if
// there is one with a blend object, and otherwise evaluates the cells with the global properties.
bool PassState::IsSupported() const
{
    if (m_Unsupported)
        return false;
    GfxBlendState b;
    if (const PassDeviceStates* e = FindEntry(0); e && e->blend)
        b = e->blend->sourceState;
    else
        b = EvaluateBlendDesc(GetGlobalProperties());
    const PassBlendCaps& caps = GetPassBlendCaps();
    if (!caps.ownSideColorFactors && (b.srcBlend == kBlendSrcColor || b.srcBlend == kBlendOneMinusSrcColor ||
                                      b.dstBlend == kBlendDstColor || b.dstBlend == kBlendOneMinusDstColor))
        return false;
    // Without separate alpha blending the alpha factors and operation have to equal the colour
    // ones, since the device can apply only one set.
    if (!gGraphicsCaps.hasSeparateAlphaBlend &&
        (b.srcBlendAlpha != b.srcBlend || b.dstBlendAlpha != b.dstBlend || b.blendOpAlpha != b.blendOp))
        return false;
    for (int op : {b.blendOp, b.blendOpAlpha})
    {
        if ((op == kBlendOpSub || op == kBlendOpRevSub) && !gGraphicsCaps.hasBlendSub)
            return false;
        if ((op == kBlendOpMin || op == kBlendOpMax) && !gGraphicsCaps.hasBlendMinMax)
            return false;
    }
    if (b.blendOp >= 5 && b.blendOp <= 20 && !caps.logicOps)
        return false;
    return true;
}

// Picks one sub-program per slot for the keywords that are set now; empty slots give null. True
// means the selection was thrown away because a GLSL ES fragment program came without a vertex
// program.
bool PassState::SelectSubPrograms(Shader* shader, SubProgram* out[kProgramTypeCount])
{
    const uint64_t keywords = g_ShaderKeywords.GetMask();
    for (int i = 0; i < kProgramTypeCount; ++i)
        out[i] = m_Programs[i] ? m_Programs[i]->GetSubProgram(keywords) : nullptr;
    SubProgram* fragment = out[kProgramFragment];
    if (out[kProgramVertex] || !fragment || !fragment->m_GpuProgram ||
        fragment->m_GpuProgram->GetType() != kGpuProgramGLSLES)
        return false;

    // A combined program without its vertex half cannot run: draw with the
    // error shader's programs and switch the shader over at frame end.
    for (int i = 0; i < kProgramTypeCount; ++i)
        out[i] = nullptr;
    Shader* error = GetErrorShader();
    RuntimeShader* errorRuntime = error ? error->GetRuntimeShader() : nullptr;
    // The slots were cleared above, so they stay null if the error shader has no runtime form,
    // sub-shader or pass. The shader is queued for the switch in either case.
    if (errorRuntime && !errorRuntime->m_SubShaders.empty())
    {
        SubShader& sub = errorRuntime->GetActiveSubShader();
        if (!sub.m_Passes.empty())
        {
            const PassState& errorState = sub.m_Passes[0]->m_State;
            for (int i = 0; i < kProgramTypeCount; ++i)
            {
                Program* p = errorState.m_Programs[i];
                // Takes the first sub-program without regard to the keywords, and skips programs
                // that have none.
                out[i] = p && p->GetSubProgramCount() ? p->GetSubProgramAt(0) : nullptr;
            }
        }
    }
    QueueShaderForErrorFallback(shader);
    return true;
}

bool PassState::HasShadowVariants() const
{
    for (Program* p : m_Programs)
        if (p && p->UsesShadowKeywords())
            return true;
    return false;
}

namespace
{
int SceneFogModeDefault()
{
    return kFogDisabled;
}
// Never null, because the setter puts the default back when given null, so Apply can call it
// without a check.
int (*g_SceneFogMode)() = &SceneFogModeDefault;
} // namespace
} // namespace Lumaform

void SetSceneFogModeHook(int (*hook)())
{
    Lumaform::g_SceneFogMode = hook ? hook : &Lumaform::SceneFogModeDefault;
}

namespace Lumaform
{
// Sends the whole pass to the device and returns the vertex channels of the selected vertex
// program, or null if there is none.
const ChannelBindings* PassState::Apply(uintptr_t key, const RuntimePropertySheet* sheet, Shader* shader)
{
    GfxDevice& device = GetGfxDevice();

    // 1. Fog.
    const int fogMode = m_FogMode == -1 ? g_SceneFogMode() : m_FogMode;
    if (fogMode != kFogDisabled)
    {
        GfxFogParams fog;
        fog.mode = fogMode;
        EvaluateBoundVector(m_FogColor, sheet, fog.color);
        fog.start = EvaluateBoundFloat(m_FogStart, sheet);
        fog.end = EvaluateBoundFloat(m_FogEnd, sheet);
        fog.density = EvaluateBoundFloat(m_FogDensity, sheet);
        device.EnableFog(fog);
    }
    else
        device.DisableFog();

    // 2. Programs.
    SubProgram* sub[kProgramTypeCount];
    SelectSubPrograms(shader, sub);
    const ChannelBindings* channels = sub[kProgramVertex] ? &sub[kProgramVertex]->m_Channels : nullptr;
    if (device.IsThreadable())
    {
        const int renderer = device.GetRenderer();
        const bool perFog = renderer == 0 || renderer == kGfxRendererOpenGLES20 ||
                            renderer == kGfxRendererOpenGLES20Desktop || renderer == kGfxRendererOpenGLES30;
        int mode = device.GetFogParams().mode;
        // Only the listed renderers keep separate parameters per fog mode. There, modes 1 to 3
        // select their own set; other modes, and other renderers, use set 0.
        mode = perFog && mode > 0 && mode <= 3 ? mode : 0;
        GpuProgram* programs[kProgramTypeCount] = {};
        ProgramParameters* params[kProgramTypeCount] = {};
        size_t offsets[kProgramTypeCount + 1] = {};
        size_t total = 0;
        for (int i = 0; i < kProgramTypeCount; ++i)
        {
            offsets[i] = total;
            if (!sub[i])
                continue;
            programs[i] = sub[i]->m_GpuProgram;
            params[i] = &sub[i]->GetParameters(mode);
            // Parameters for a fog mode are created the first time it is drawn and then marked as
            // prepared, so later draws skip this step.
            if (!sub[i]->IsPrepared(mode))
            {
                if (mode != 0 && programs[i])
                    static_cast<GfxThreadableDevice&>(device).CreateShaderParameters(programs[i], mode, params[i]);
                sub[i]->SetPrepared(mode);
            }
            total += (size_t)std::max(params[i]->GetValuesSize(), 0);
        }
        // Each slot's values run from its offset to the next one. If the first program needs 64
        // bytes and the next 32, they start at 0 and 64 and the total is 96. An empty slot has
        // equal offsets and thus size 0, and this last entry closes the final slot.
        offsets[kProgramTypeCount] = total;
        std::vector<uint8_t>& scratch = ValueScratch();
        // Doubling leaves headroom: a total of 1500 bytes grows the buffer to 3000, so slightly
        // larger passes don't resize it again.
        if (scratch.size() < total)
            scratch.resize(total * 2);
        const RuntimePropertySheet& values = SheetOrEmpty(sheet);
        for (int i = 0; i < kProgramTypeCount; ++i)
            if (params[i] && params[i]->GetValuesSize() > 0)
                params[i]->PrepareValues(values, scratch.data() + offsets[i], scratch.data() + offsets[i], nullptr,
                                         nullptr);
        const DeviceView& view = ViewOf(device);
        if (GfxDeviceGLES* gles = view.gles)
        {
            // One GLSL program holds both stages; it sits in the vertex slot.
            const int slot = programs[kProgramVertex] ? kProgramVertex : kProgramFragment;
            gles->SetShadersThreadable(programs[slot], params[slot], scratch.data() + offsets[slot],
                                       offsets[slot + 1] - offsets[slot]);
        }
        else if (PassProgramTarget* target = view.target)
            target->SetPassPrograms(channels, programs, params, scratch.data(), total);
    }
    else
        device.SetShadersMainThread();

    // 3-5. Fixed-function lighting, material and colour.
    device.SetFFLighting(m_Lighting != 0, m_SeparateSpecular != 0, m_ColorMaterial);
    // Looks at the pass's own vertex slot, not at the selected sub-programs, so a switch to the
    // error shader doesn't change whether the material is sent.
    if (m_Lighting || m_Programs[kProgramVertex])
    {
        float ambient[4], diffuse[4], specular[4], emission[4];
        EvaluateBoundVector(m_MatAmbient, sheet, ambient);
        EvaluateBoundVector(m_MatDiffuse, sheet, diffuse);
        EvaluateBoundVector(m_MatSpecular, sheet, specular);
        EvaluateBoundVector(m_MatEmission, sheet, emission);
        device.SetMaterial(ambient, diffuse, specular, emission, EvaluateBoundFloat(m_Shininess, sheet));
    }
    float color[4];
    EvaluateBoundVector(m_Color, sheet, color);
    device.SetColor(color);

    // 6-8. Device states.
    if (m_NeedsValueKey)
    {
        key = ComputeStateKey(m_StatePropertyIDs.data(), m_StatePropertyIDs.size(), sheet);
        GetDeviceStates(key, sheet);
    }
    const PassDeviceStates* e = FindEntry(key);
    // If the caller's key has no entry, the first cached one stands in. With an empty cache the
    // device keeps the states it already has.
    if (!e && !m_Cache.empty())
        e = &m_Cache[0];
    if (e)
    {
        // The alpha and stencil references are evaluated for each draw, so changing them needs no
        // new state object or key.
        device.SetBlendState(e->blend, EvaluateBoundFloat(m_AlphaRef, sheet));
        device.SetDepthState(e->depth);
        device.SetRasterState(e->raster);
        if (g_PassStencilEnabled)
            device.SetStencilState(e->stencil, Truncate(EvaluateBoundFloat(m_StencilRef, sheet)));
    }
    return channels;
}
} // namespace Lumaform
