/*
 * Translates engine render state into OpenGL ES calls for a device, and keeps a shadow copy of
 * what was last sent so that unchanged state costs no GL call. State descriptions are turned into
 * cached objects by the Create methods, and the Set methods compare those objects, or single
 * cached values, before they touch GL. InvalidateStateImpl is the counterpart: it fills the shadow
 * copy with impossible values, so the next Set calls send their state again. Surfaces, viewport
 * and scissor are handed on to m_RenderTargets, and presenting and context recovery to m_Context.
 * Code that changes GL state directly has to update or forget the matching shadow value, as
 * ClearImpl does.
 */
#include "Runtime/gfxdevice/GfxDeviceGLES.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/ConstantBufferCacheGLES30.h"
#include "Runtime/gfxdevice/GLESEntryPoints.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GlslGpuProgramGLES.h"
#include "Runtime/gfxdevice/VBOGLES2.h"

#include <algorithm>
#include <cstring>

namespace
{
// Indexed by the engine's compare code, so the order of entries must follow that enum. This table
// and the next differ only in entry 0, which is GL_ALWAYS here and GL_NEVER for ES 3.0.
const GLenum kCmpFuncES2[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                              GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kCmpFuncES3[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                              GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// Indexed by the engine's blend factor code: code 5 gives GL_SRC_ALPHA and code 10 gives
// GL_ONE_MINUS_SRC_ALPHA. Reordering the entries changes how existing state descriptions are
// drawn.
const GLenum kBlendFactors[] = {GL_ZERO,
                                GL_ONE,
                                GL_DST_COLOR,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_COLOR,
                                GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_SRC_ALPHA_SATURATE,
                                GL_ONE_MINUS_SRC_ALPHA};
const GLenum kBlendOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN_EXT, GL_MAX_EXT};

// Bounds-checked lookup. A code below zero or past the end yields the fallback instead of reading
// outside the table; with the five blend operations, code 4 gives GL_MAX_EXT and code 5 gives the
// fallback.
template<size_t N>
GLenum FromTable(const GLenum (&table)[N], int value, GLenum fallback)
{
    return value >= 0 && (size_t)value < N ? table[value] : fallback;
}

void MultiplyMatrices(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    MultiplyMatrices4x4(&a, &b, &out);
}

void SetVector4(float dst[4], float v)
{
    dst[0] = dst[1] = dst[2] = dst[3] = v;
}
} // namespace

// Sets the unit's cached values to ones that real settings do not use, such as -1 for colours,
// texture and combiners, so a later comparison sees a difference. The matrix is the exception: it
// becomes a true identity, and identityMatrix is set to agree with it.
void TextureUnitStateGLES::Invalidate()
{
    textureMatrix.SetIdentity();
    color[0] = color[1] = color[2] = color[3] = -1.0f;
    texID = -1;
    combColor = combAlpha = -1;
    texDim = 0;
    texGen = -1;
    identityMatrix = 1;
    isProjected = 0;
    posForTexGen = 0;
    nrmForTexGen = 0;
}

// Derives from the mode which vertex input the texture coordinate generation needs: the position
// for modes 2 and 3, the normal for modes 1, 4 and 5, and neither for other values, including the
// -1 left by Invalidate.
void TextureUnitStateGLES::SetTexGen(int mode)
{
    texGen = mode;
    posForTexGen = (mode == 2 || mode == 3) ? 1 : 0;
    nrmForTexGen = (mode == 1 || mode == 4 || mode == 5) ? 1 : 0;
}

GfxDeviceGLES::GfxDeviceGLES(int renderer, const char* creationMessage, GfxRenderingContext& context)
    : m_Context(context)
{
    // Quad index table of immediate mode: quad q is (4q+1, 4q+2, 4q), (4q+2, 4q+3, 4q).
    m_QuadIndexTable = (uint16_t*)MallocWithLabel(kImmediateQuadTableQuads * 6 * sizeof(uint16_t), 16, kMemGfxDevice, 0,
                                                  __FILE__, __LINE__);
    // The indices repeat per quad with an offset of four vertices. Quad 1 starts at vertex 4 and
    // gets 5, 6, 4 and 6, 7, 4, so both triangles share the diagonal from vertex 4 to vertex 6 and
    // wind the same way.
    for (int q = 0; q < kImmediateQuadTableQuads; ++q)
    {
        const uint16_t v = (uint16_t)(q * 4);
        uint16_t* p = m_QuadIndexTable + q * 6;
        p[0] = v + 1;
        p[1] = v + 2;
        p[2] = v;
        p[3] = v + 2;
        p[4] = v + 3;
        p[5] = v;
    }
    std::memset(&m_ImmediateCurrent, 0, sizeof(m_ImmediateCurrent));
    // The two renderers use different immediate vertex layouts, so the stride is fixed here once.
    // It is chosen from the constructor argument because m_Renderer is not assigned yet.
    m_ImmediateStride =
        renderer == kGfxRendererOpenGLES30 ? (int)sizeof(ImmediateVertexGLES30) : (int)sizeof(ImmediateVertexGLES);
    ConsolePrintf("%s", creationMessage);
    m_Stats.ResetFrame();
    m_InsideFrame = false;
    // Must be set before a depth or stencil state object is made, because CreateDepthState and
    // CreateStencilState pick their compare table by it and then keep the translated result.
    m_Renderer = renderer;
    m_RenderTargets.reset(new RenderTargetsGLES20(*this));
    InvalidateState();
    m_IsThreadable = true;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    // With no current state objects, the first blend and stencil state set afterwards cannot be
    // mistaken for one already applied.
    m_CurrBlendState = nullptr;
    m_CurrStencilState = nullptr;
    m_CurrRasterState = nullptr;
    // The default surfaces belong to m_RenderTargets, which therefore has to exist by now.
    // DestroyRenderSurfaceImpl does not destroy surfaces marked as back buffer.
    m_BackBufferColor = m_RenderTargets->GetDefaultColor();
    m_BackBufferDepth = m_RenderTargets->GetDefaultDepth();
    int w = 0, h = 0;
    m_Context.GetSurfaceSize(w, h);
    m_Stats.SetScreenParams(w, h, 4, 4, 4, 0);
}

// Releases what the device holds in GL, so the context should still be current. The render targets
// go before the base class is torn down, since they were given a reference to this device.
GfxDeviceGLES::~GfxDeviceGLES()
{
    if (m_DynamicVBO)
        KAVRA_DELETE(m_DynamicVBO, kMemGfxDevice);
    // Vertex buffers still in the list are unlinked, not deleted. Unlinking keeps their nodes from
    // pointing into a list head that is about to disappear.
    while (!m_VBOList.Empty())
        m_VBOList.Begin()->RemoveFromList();
    if (m_QuadElementBuffer)
        glDeleteBuffers(1, &m_QuadElementBuffer);
    FreeWithLabel(m_QuadIndexTable, kMemGfxDevice);
    // Generated programs belong to this context; a later device may have another.
    GetFixedFunctionCaches().Clear();
    m_RenderTargets.reset();
    InvalidateGLESProgramCache();
}

// Two reversals cancel out. With both flags equal the front face is clockwise; with exactly one of
// them set it is counter-clockwise.
void GfxDeviceGLES::ApplyFrontFace()
{
    glFrontFace(m_NormalizationBackface == m_UserBackface ? GL_CW : GL_CCW);
}

// Puts the shadow copy into an unknown state and GL into a few known ones. Most cached values get
// -1 or a similar impossible value, which makes the next comparison fail. Where no such value
// exists, as for the front face and the depth state, the GL calls are made here so that cache and
// GL agree.
void GfxDeviceGLES::InvalidateStateImpl()
{
    m_FogParams.mode = kFogUnknown;
    for (float& c : m_FogParams.color)
        c = -1.0f;
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0f;

    m_BlendEnabled = -1;
    m_BlendSrc = m_BlendDst = m_BlendSrcAlpha = m_BlendDstAlpha = -1;
    m_BlendEquation = m_BlendEquationAlpha = -1;
    m_AlphaFunc = -1;
    // Also defeats the early return in SetBlendStateImpl, which needs both the same state object
    // and the same alpha reference. m_StencilRef, set to -1 below, does the same for
    // SetStencilStateImpl.
    m_AlphaRef = -1.0f;
    m_Cull = -1;
    m_Normalization = -1;
    m_ScissorEnabled = -1;
    SetVector4(m_MatDiffuse, -1.0f);
    SetVector4(m_MatAmbient, -1.0f);
    SetVector4(m_MatSpecular, -1.0f);
    SetVector4(m_MatEmission, -1.0f);
    SetVector4(m_LightModelAmbient, -1.0f);
    m_Shininess = -1.0f;
    m_FF.colorMaterial = -1;
    // Both 0 and -1 are plausible depth offsets, so the marker for unknown is a value far outside
    // ordinary use.
    m_OffsetFactor = m_OffsetUnits = -1000.0f;
    m_ColorMask = -1;
    m_StencilRef = -1;
    SetVector4(m_DefaultColor, -1.0f);
    m_ActiveTextureUnit = -1;
    InvalidateGLESProgramCache();

    m_FF.lighting = false;
    m_FF.separateSpecular = false;
    for (TextureUnitStateGLES& unit : m_Textures)
        unit.Invalidate();
    m_TextureUnitCount = 0;
    m_TexGenPositionMask = m_TexGenNormalMask = 0;
    m_FF.lightCount = 0;
    for (int& t : m_FF.lightTypes)
        t = 1;
    m_NormalizationBackface = m_UserBackface = false;
    // Called directly because the two backface setters return early when their flag is unchanged,
    // and would not send the reset orientation for a flag that is already false.
    ApplyFrontFace();
    m_VertexColors = 1;
    m_ActiveProgram = nullptr;
    m_ActiveProgramParams = nullptr;
    m_ActiveProgramValues.clear();
    std::memset(m_Viewport, 0, sizeof(m_Viewport));
    std::memset(m_Scissor, 0, sizeof(m_Scissor));
    m_Immediate.clear();
    std::memset(&m_ImmediateCurrent, 0, sizeof(m_ImmediateCurrent));
    // The zero name records that no buffer exists; the destructor makes the same test, so the
    // buffer is not deleted twice.
    if (m_QuadElementBuffer)
    {
        glDeleteBuffers(1, &m_QuadElementBuffer);
        m_QuadElementBuffer = 0;
    }

    DisableAllVertexAttribArraysGLES2();
    m_MatrixDirty = kWorldDirty | kViewDirty | kProjDirty;
    // Skipped while no device is current, as when InitializeGfxDevice makes the first one: it
    // calls SetGfxDevice only after the constructor has returned.
    if (CurrentGfxDevice())
        m_RenderTargets->BindCurrentTarget();

    // The recorded depth state and the three GL calls below describe the same thing: test off,
    // writes off. They have to stay in step, because SetDepthStateImpl sends only the differences
    // from the recorded state.
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = kFuncDisabled;
    m_CurrDepthState = CreateDepthState(depth);
    glDepthFunc(GL_NEVER);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);

    // Neutral values for the fixed-function shader parameters: ones for the material and colour
    // vectors, zeros for the alpha reference, fog and the eight texture environment colours.
    BuiltinShaderParamValues& p = m_BuiltinParamValues;
    for (int v : {kShaderVecFFMatEmission, kShaderVecFFMatAmbient, kShaderVecFFMatDiffuse, kShaderVecFFMatSpecular,
                  kShaderVecFFMatShininess, kShaderVecFFColor})
        p.SetVector(v, 1, 1, 1, 1);
    for (int v : {kShaderVecFFAlphaTestRef, kShaderVecFFFogColor, kShaderVecFFFogParams})
        p.SetVector(v, 0, 0, 0, 0);
    for (int i = 0; i < 8; ++i)
        p.SetVector(kShaderVecFFTextureEnvColor0 + i, 0, 0, 0, 0);
}

// Clears the chosen buffers of the current target. glClear obeys the colour, depth and stencil
// write masks, so each requested buffer first has its mask opened, and the cached state is changed
// to match. A colour clear is dropped when the active target has no colour.
void GfxDeviceGLES::ClearImpl(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    m_RenderTargets->EnsureBackBufferFormat();
    m_RenderTargets->BindCurrentTarget();
    GLbitfield bits = 0;
    if ((clearFlags & kClearColor) && m_RenderTargets->IsActiveTargetColor())
    {
        // The blend state object also carries the write mask. Forgetting it makes the next
        // SetBlendStateImpl run in full and restore the mask, even if the same object is set
        // again.
        if (m_ColorMask != 15)
        {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_ColorMask = 15;
            m_CurrBlendState = nullptr;
        }
        glClearColor(color[0], color[1], color[2], color[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kClearDepth)
    {
        // Depth writes must be on for the clear to have an effect. The equivalent state object is
        // recorded as current, so the next SetDepthStateImpl works out its differences from what
        // GL now holds.
        GfxDepthState state;
        state.depthWrite = 1;
        state.depthFunc = kFuncDisabled;
        m_CurrDepthState = CreateDepthState(state);
        glDepthFunc(GL_NEVER);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glClearDepthf(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kClearStencil)
    {
        // No state object describes the settings made here, so the current one is forgotten and
        // the next SetStencilStateImpl sends everything.
        m_CurrStencilState = nullptr;
        m_StencilRef = -1;
        glDisable(GL_STENCIL_TEST);
        glStencilMask(255);
        glClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits)
        glClear(bits);
}

void GfxDeviceGLES::SetUserBackfaceModeImpl(bool enable)
{
    if (m_UserBackface == enable)
        return;
    m_UserBackface = enable;
    ApplyFrontFace();
}

// The mode is stored even when the winding stays the same; only a change of the backface flag
// needs a GL call.
void GfxDeviceGLES::SetNormalizationBackfaceImpl(int mode, bool backface)
{
    m_Normalization = mode;
    if (m_NormalizationBackface == backface)
        return;
    m_NormalizationBackface = backface;
    ApplyFrontFace();
}

// Render-state objects.

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    auto it = m_BlendStates.try_emplace(state).first;
    it->second.sourceState = state;
    return &it->second;
}

// The GL compare function is looked up once, when the description is first seen, and reused from
// the map afterwards.
const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    auto [it, inserted] = m_DepthStates.try_emplace(state);
    if (inserted)
    {
        it->second.sourceState = state;
        it->second.glFunc =
            FromTable(m_Renderer == kGfxRendererOpenGLES30 ? kCmpFuncES3 : kCmpFuncES2, state.depthFunc, GL_ALWAYS);
    }
    return &it->second;
}

// Translates front and back faces separately on first use. Unknown codes fall back to GL_ALWAYS
// and GL_KEEP, which let fragments pass and leave the stencil buffer unchanged.
const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    auto [it, inserted] = m_StencilStates.try_emplace(state);
    if (inserted)
    {
        DeviceStencilState& s = it->second;
        const GLenum(&cmp)[9] = m_Renderer == kGfxRendererOpenGLES30 ? kCmpFuncES3 : kCmpFuncES2;
        s.sourceState = state;
        s.glFuncFront = FromTable(cmp, state.stencilFuncFront, GL_ALWAYS);
        s.glFailFront = FromTable(kStencilOps, state.stencilFailOpFront, GL_KEEP);
        s.glZFailFront = FromTable(kStencilOps, state.stencilZFailOpFront, GL_KEEP);
        s.glPassFront = FromTable(kStencilOps, state.stencilPassOpFront, GL_KEEP);
        s.glFuncBack = FromTable(cmp, state.stencilFuncBack, GL_ALWAYS);
        s.glFailBack = FromTable(kStencilOps, state.stencilFailOpBack, GL_KEEP);
        s.glZFailBack = FromTable(kStencilOps, state.stencilZFailOpBack, GL_KEEP);
        s.glPassBack = FromTable(kStencilOps, state.stencilPassOpBack, GL_KEEP);
    }
    return &it->second;
}

const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    auto it = m_RasterStates.try_emplace(state).first;
    it->second.sourceState = state;
    return &it->second;
}

// Uses the alpha test extension where the capability and the entry point both exist. The values
// are recorded in either case, because SetBlendStateImpl compares its reference with m_AlphaRef to
// detect repeated calls.
void GfxDeviceGLES::SetAlphaTest(int func, float ref)
{
    if (gGraphicsCaps.hasAlphaTestQCOM && (func != m_AlphaFunc || ref != m_AlphaRef) && gGLES->alphaFuncQCOM)
    {
        if (func != kFuncDisabled)
        {
            gGLES->alphaFuncQCOM(FromTable(kCmpFuncES2, func, GL_ALWAYS), ref);
            glEnable(0x0BC0 /* GL_ALPHA_TEST_QCOM */);
        }
        else
            glDisable(0x0BC0);
    }
    m_AlphaFunc = func;
    m_AlphaRef = ref;
}

// Applies write mask, blending and alpha test together. Setting null sends nothing and only
// forgets the current object, so the next real state is applied. Within a full pass, the
// individual caches still suppress GL calls for values that have not changed.
void GfxDeviceGLES::SetBlendStateImpl(const DeviceBlendState* state, float alphaRef)
{
    if (state == m_CurrBlendState && alphaRef == m_AlphaRef)
        return;
    m_CurrBlendState = state;
    if (!state)
        return;
    const GfxBlendState& d = state->sourceState;
    const bool es3 = m_Renderer == kGfxRendererOpenGLES30;
    const int src = (int)FromTable(kBlendFactors, d.srcBlend, GL_ONE);
    const int dst = (int)FromTable(kBlendFactors, d.dstBlend, GL_ZERO);
    const int srcA = (int)FromTable(kBlendFactors, d.srcBlendAlpha, GL_ONE);
    const int dstA = (int)FromTable(kBlendFactors, d.dstBlendAlpha, GL_ZERO);
    const int op = (int)FromTable(kBlendOps, d.blendOp, GL_FUNC_ADD);
    const int opA = (int)FromTable(kBlendOps, d.blendOpAlpha, GL_FUNC_ADD);
    // Factors of one for the source and zero for the destination, in both colour and alpha, are
    // treated as opaque drawing, so blending is switched off instead of being configured.
    const bool blendOff = src == GL_ONE && dst == GL_ZERO && srcA == GL_ONE && dstA == GL_ZERO;

    // The mask stays 0 when the target has no colour. It therefore depends on the bound target as
    // well as on the state, which is why SetRenderTargetsImpl forgets the blend state after a
    // change.
    int mask = 0;
    if (m_RenderTargets->IsActiveTargetColor())
    {
        mask = d.renderTargetWriteMask & 15;
        // On an ES 2.0 driver flagged for the workaround, a partial mask combined with blending on
        // a multisampled target is widened to all channels. Masks 0 and 15 and opaque drawing keep
        // their value.
        if (!es3 && mask != 0 && mask != 15 && !blendOff && gGraphicsCaps.hasOldDriverWorkaround &&
            m_RenderTargets->IsActiveTargetMultisampled())
            mask = 15;
    }
    if (mask != m_ColorMask)
    {
        // Bit 8 is red, 4 green, 2 blue and 1 alpha. A mask of 14 therefore writes the three
        // colours and leaves alpha alone.
        glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        m_ColorMask = mask;
    }

    if (blendOff)
    {
        // The cached factors and equations are kept, since GL retains them while blending is
        // disabled. Enabling it again sends only what differs.
        if (m_BlendEnabled != 0)
        {
            glDisable(GL_BLEND);
            m_BlendEnabled = 0;
        }
    }
    else
    {
        if (src != m_BlendSrc || dst != m_BlendDst || srcA != m_BlendSrcAlpha || dstA != m_BlendDstAlpha)
        {
            glBlendFuncSeparate(src, dst, srcA, dstA);
            m_BlendSrc = src;
            m_BlendDst = dst;
            m_BlendSrcAlpha = srcA;
            m_BlendDstAlpha = dstA;
        }
        // ES 2.0 has minimum and maximum only through an extension. Without it the equation call
        // is skipped and the cache left alone, so the cache still tells what GL really uses.
        const bool minMax = d.blendOp >= kBlendOpMin || d.blendOpAlpha >= kBlendOpMin;
        if ((op != m_BlendEquation || opA != m_BlendEquationAlpha) && (es3 || !minMax || gGraphicsCaps.hasBlendMinMax))
        {
            glBlendEquationSeparate(op, opA);
            m_BlendEquation = op;
            m_BlendEquationAlpha = opA;
        }
        if (m_BlendEnabled != 1)
        {
            glEnable(GL_BLEND);
            m_BlendEnabled = 1;
        }
    }

    // On ES 2.0 with PowerVR or Adreno, a "greater than" test with a reference up to 0.01 is
    // dropped: 0.01 turns the test off, while 0.5 keeps it.
    int func = d.alphaTest;
    if (!es3 && gGraphicsCaps.isPvrOrAdreno && func == kFuncGreater && alphaRef <= 0.01f)
        func = kFuncDisabled;
    SetAlphaTest(func, alphaRef);
}

// Sends only the differences between the previous and the new state. Going from a disabled test to
// a real function, with writes on in both, enables the test and sets the function but makes no
// mask call.
void GfxDeviceGLES::SetDepthStateImpl(const DeviceDepthState* state)
{
    if (state == m_CurrDepthState)
        return;
    const DeviceDepthState* previous = m_CurrDepthState;
    m_CurrDepthState = state;
    if (!state)
        return;
    // With no previous state both values become -1, which matches no real setting, so function and
    // write mask are both sent.
    const int prevFunc = previous ? previous->sourceState.depthFunc : -1;
    const int prevWrite = previous ? previous->sourceState.depthWrite : -1;
    if (state->sourceState.depthFunc != prevFunc)
    {
        if (state->sourceState.depthFunc == kFuncDisabled)
            glDisable(GL_DEPTH_TEST);
        else
        {
            if (prevFunc == kFuncDisabled || prevFunc == -1)
                glEnable(GL_DEPTH_TEST);
            glDepthFunc(state->glFunc);
        }
    }
    if (state->sourceState.depthWrite != prevWrite)
        glDepthMask(state->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
}

// A change of the reference value alone also sends the whole state again, because GL takes the
// reference together with the compare function and read mask.
void GfxDeviceGLES::SetStencilStateImpl(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_CurrStencilState && stencilRef == m_StencilRef)
        return;
    m_CurrStencilState = state;
    if (!state)
        return;
    const GfxStencilState& d = state->sourceState;
    if (d.stencilEnable)
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
    if (gGraphicsCaps.hasPackedDepthStencil)
    {
        glStencilFuncSeparate(GL_FRONT, state->glFuncFront, stencilRef, d.readMask);
        glStencilOpSeparate(GL_FRONT, state->glFailFront, state->glZFailFront, state->glPassFront);
        glStencilFuncSeparate(GL_BACK, state->glFuncBack, stencilRef, d.readMask);
        glStencilOpSeparate(GL_BACK, state->glFailBack, state->glZFailBack, state->glPassBack);
    }
    else
    {
        // The calls without a face argument set front and back alike, so the front-face settings
        // serve both sides here and the back-face ones are not used.
        glStencilFunc(state->glFuncFront, stencilRef, d.readMask);
        glStencilOp(state->glFailFront, state->glZFailFront, state->glPassFront);
    }
    glStencilMask(d.writeMask);
    m_StencilRef = stencilRef;
}

// Compares the cull mode and offsets with their own cached values instead of comparing state
// pointers. Setting null therefore loses no knowledge of what GL currently holds.
void GfxDeviceGLES::SetRasterStateImpl(const DeviceRasterState* state)
{
    if (!state)
    {
        m_CurrRasterState = nullptr;
        return;
    }
    m_CurrRasterState = state;
    const GfxRasterState& d = state->sourceState;
    if (d.cullMode != m_Cull)
    {
        if (d.cullMode == kCullBack || d.cullMode == kCullFront)
        {
            glCullFace(d.cullMode == kCullBack ? GL_BACK : GL_FRONT);
            glEnable(GL_CULL_FACE);
        }
        else
            glDisable(GL_CULL_FACE);
        m_Cull = d.cullMode;
    }
    const float factor = d.slopeScaledDepthBias;
    const float units = (float)d.depthBias;
    // This return is valid only because culling has already been handled above; further raster
    // settings must go before it.
    if (factor == m_OffsetFactor && units == m_OffsetUnits)
        return;
    glPolygonOffset(factor, units);
    if (factor == 0.0f && units == 0.0f)
        glDisable(GL_POLYGON_OFFSET_FILL);
    else
        glEnable(GL_POLYGON_OFFSET_FILL);
    m_OffsetFactor = factor;
    m_OffsetUnits = units;
}

// Transforms.

void GfxDeviceGLES::SetWorldMatrix(const float matrix[16])
{
    m_World = Matrix4x4f(matrix);
    m_MatrixDirty |= kWorldDirty;
}

// Also resets the world matrix to identity, so the view has to be set before the world matrix of a
// draw.
void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    BuiltinShaderParamValues& p = m_BuiltinParamValues;
    p.matrices[kShaderMatView] = matrix;
    // Built from the projection stored at this moment. SetProjectionMatrix does not redo this
    // product itself; it only raises kProjDirty.
    MultiplyMatrices(p.matrices[kShaderMatProj], matrix, p.matrices[kShaderMatViewProj]);
    m_World.SetIdentity();
    m_MatrixDirty |= kWorldDirty | kViewDirty;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_BuiltinParamValues.matrices[kShaderMatProj] = matrix;
    m_MatrixDirty |= kProjDirty;
}

// Computes the product on demand and keeps it until the world or view matrix changes. Only those
// two dirty bits are cleared; the projection bit stays for whoever depends on it.
void GfxDeviceGLES::GetWorldViewMatrix(Matrix4x4f& out) const
{
    if (m_MatrixDirty & (kWorldDirty | kViewDirty))
    {
        MultiplyMatrices(m_BuiltinParamValues.matrices[kShaderMatView], m_World, m_WorldView);
        m_MatrixDirty &= ~(uint32_t)(kWorldDirty | kViewDirty);
    }
    out = m_WorldView;
}

// Fixed-function lighting, material, colour and fog.

void GfxDeviceGLES::SetFFLightingImpl(bool on, bool separateSpecular, int colorMaterial)
{
    m_FF.lighting = on;
    m_FF.separateSpecular = separateSpecular;
    m_FF.colorMaterial = colorMaterial;
}

void GfxDeviceGLES::SetMaterialImpl(const float ambient[4], const float diffuse[4], const float specular[4],
                                    const float emissive[4], float shininess)
{
    for (int i = 0; i < 3; ++i)
    {
        m_MatAmbient[i] = ambient[i];
        m_MatSpecular[i] = specular[i];
        m_MatEmission[i] = emissive[i];
    }
    m_MatAmbient[3] = m_MatSpecular[3] = m_MatEmission[3] = 1.0f;
    std::memcpy(m_MatDiffuse, diffuse, sizeof(m_MatDiffuse));
    m_Shininess = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
}

// The colour is also made the current immediate-mode colour, so vertices issued afterwards pick it
// up.
void GfxDeviceGLES::SetColorImpl(const float color[4])
{
    std::memcpy(m_DefaultColor, color, sizeof(m_DefaultColor));
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

// Keeps the lights below startLight and blanks the rest of the four slots. The count is limited to
// 0..4 and to maxLights: a startLight of 2 leaves two lights and blanks slots 2 and 3, while 9
// gives at most 4.
void GfxDeviceGLES::DisableLightsImpl(int startLight)
{
    const int n = std::max(0, std::min(startLight, std::min((int)gGraphicsCaps.maxLights, 4)));
    m_FF.lightCount = n;
    for (int i = n; i < 4; ++i)
    {
        m_BuiltinParamValues.SetVector(kShaderVecLightColor0 + i, 0, 0, 0, 0);
        m_BuiltinParamValues.SetVector(kShaderVecLightPosition0 + i, 0, 0, 1, 0);
    }
}

// Only slots 0 to 3 exist in the shader parameters; other indices are ignored.
void GfxDeviceGLES::SetLightImpl(int light, const GfxVertexLight& data)
{
    if (light < 0 || light > 3)
        return;
    m_FF.lightTypes[light] = data.type;
    SetupVertexLightParams(light, data);
}

void GfxDeviceGLES::SetAmbientImpl(const float ambient[4])
{
    std::memcpy(m_LightModelAmbient, ambient, sizeof(m_LightModelAmbient));
    m_BuiltinParamValues.SetVector(kShaderVecLightModelAmbient, ambient);
}

void GfxDeviceGLES::EnableFogImpl(const GfxFogParams& fog)
{
    m_FogParams = fog;
}

// After an invalidation the mode is kFogUnknown, which also differs from kFogDisabled, so the
// first call settles it. Colour, start and end keep their old values.
void GfxDeviceGLES::DisableFogImpl()
{
    if (m_FogParams.mode != kFogDisabled)
    {
        m_FogParams.mode = kFogDisabled;
        m_FogParams.density = 0.0f;
    }
}

// Viewport and scissor: stored here, applied by the render-target layer while
// its set-up is bound.

void GfxDeviceGLES::SetViewportImpl(int x, int y, int width, int height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    m_RenderTargets->SetViewport(m_Viewport);
}

void GfxDeviceGLES::GetViewport(int out[4]) const
{
    std::memcpy(out, m_Viewport, sizeof(m_Viewport));
}

// The cached enable flag has three values: 1, 0 and -1 for unknown. After an invalidation either
// scissor method therefore makes its GL call once.
void GfxDeviceGLES::SetScissorRectImpl(int x, int y, int width, int height)
{
    if (m_ScissorEnabled != 1)
    {
        glEnable(GL_SCISSOR_TEST);
        m_ScissorEnabled = 1;
    }
    m_Scissor[0] = x;
    m_Scissor[1] = y;
    m_Scissor[2] = width;
    m_Scissor[3] = height;
    m_RenderTargets->SetScissor(m_Scissor);
}

// The stored rectangle is kept, so GetScissorRect still returns the last one while the test is
// off.
void GfxDeviceGLES::DisableScissorImpl()
{
    if (m_ScissorEnabled != 0)
    {
        glDisable(GL_SCISSOR_TEST);
        m_ScissorEnabled = 0;
    }
}

void GfxDeviceGLES::GetScissorRect(int out[4]) const
{
    std::memcpy(out, m_Scissor, sizeof(m_Scissor));
}

void GfxDeviceGLES::ApplyViewportAndScissor()
{
    m_RenderTargets->SetViewport(m_Viewport);
    m_RenderTargets->SetScissor(m_Scissor);
}

// Programs.

void GfxDeviceGLES::SetShadersThreadableImpl(GpuProgram* vertexProgram, const ProgramParameters* params,
                                             const uint8_t* values, size_t size)
{
    if (vertexProgram && vertexProgram->GetType() == kGpuProgramGLSLES && params)
    {
        m_ActiveProgram = static_cast<GlslGpuProgramGLES*>(vertexProgram);
        m_ActiveProgramParams = params;
        m_ActiveProgramValues.assign(values, values + (values ? size : 0));
    }
    else
    {
        m_ActiveProgram = nullptr;
        m_ActiveProgramParams = nullptr;
        m_ActiveProgramValues.clear();
    }
}

// Geometry.

VBO* GfxDeviceGLES::CreateVBOImpl()
{
    GLES2VBO* vbo = KAVRA_NEW(GLES2VBO, kMemGfxDevice)();
    m_VBOList.PushBack(vbo->m_ListNode);
    return vbo;
}

void GfxDeviceGLES::DeleteVBOImpl(VBO* vbo)
{
    if (!vbo)
        return;
    // Must come before the delete, or the list would keep a node inside freed memory.
    vbo->m_ListNode.RemoveFromList();
    KAVRA_DELETE(vbo, kMemGfxDevice);
}

// Made on first use and shared from then on. The device owns it and deletes it in the destructor.
DynamicVBO* GfxDeviceGLES::GetDynamicVBO()
{
    if (!m_DynamicVBO)
        m_DynamicVBO = KAVRA_NEW(DynamicGLES2VBO, kMemGfxDevice)();
    return m_DynamicVBO;
}

// Render targets.

RenderSurfaceHandle GfxDeviceGLES::CreateRenderColorSurfaceImpl(TextureID texture, int width, int height, int samples,
                                                                int, int dimension, int format, uint32_t flags)
{
    return m_RenderTargets->CreateColorSurface(texture, 0, width, height, dimension, flags, format, samples);
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderDepthSurfaceImpl(TextureID texture, int width, int height, int samples,
                                                                int, int depthFormat, uint32_t flags)
{
    return m_RenderTargets->CreateDepthSurface(texture, 0, width, height, flags, depthFormat, samples);
}

// Clears the caller's handle in each case, but destroys only surfaces that are not the back
// buffer. The cached state is then invalidated, so later Set calls do not rely on what was in
// force before.
void GfxDeviceGLES::DestroyRenderSurfaceImpl(RenderSurfaceHandle& surface)
{
    if (!surface)
        return;
    if (!surface->backBuffer)
        m_RenderTargets->DestroySurface(static_cast<RenderSurfaceGLES20*>(surface));
    surface = nullptr;
    InvalidateState();
}

void GfxDeviceGLES::SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                         int mipLevel, int face)
{
    RenderSurfaceGLES20* c[4] = {nullptr, nullptr, nullptr, nullptr};
    count = std::clamp(count, 0, 4);
    // The count was clamped to 0..4 to fit the array. Slots past it stay null.
    for (int i = 0; i < count; ++i)
        c[i] = static_cast<RenderSurfaceGLES20*>(colors[i]);
    // A true result makes the next blend state apply in full, because its colour mask depends on
    // whether the target has colour and is multisampled.
    if (m_RenderTargets->SetRenderTargets(count, c, static_cast<RenderSurfaceGLES20*>(depth), mipLevel, face))
        m_CurrBlendState = nullptr;
}

void GfxDeviceGLES::ResolveColorSurfaceImpl(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    m_RenderTargets->ResolveColorSurface(static_cast<RenderSurfaceGLES20*>(source),
                                         static_cast<RenderSurfaceGLES20*>(destination));
}

void GfxDeviceGLES::DiscardContentsImpl(RenderSurfaceHandle& surface)
{
    if (surface)
        m_RenderTargets->DiscardContents(static_cast<RenderSurfaceGLES20*>(surface));
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    return index == 0 ? m_RenderTargets->GetActiveColor() : nullptr;
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    return m_RenderTargets->GetActiveDepth();
}

bool GfxDeviceGLES::ReadbackImageImpl(uint8_t* pixels, int imageWidth, int imageHeight, int rowBytes, int format,
                                      int left, int bottom, int width, int height, int destX, int destY)
{
    return m_RenderTargets->ReadbackImage(pixels, imageWidth, imageHeight, rowBytes, format, left, bottom, width,
                                          height, destX, destY);
}

void GfxDeviceGLES::GrabIntoRenderTextureImpl(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                                              int height)
{
    m_RenderTargets->GrabIntoRenderTexture(static_cast<RenderSurfaceGLES20*>(color), x, y, width, height);
}

// Uses the current target's colour format only if it lies inside the capability table and is
// supported; otherwise the result is format 0. The range test must come first, as it guards the
// array access.
int GfxDeviceGLES::GetDefaultRTFormat() const
{
    const int format = m_RenderTargets->GetCurrentColorFormat();
    if (format < 0 || format >= kRTFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[format])
        return 0;
    return format;
}

int GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    return gGraphicsCaps.supportsRenderTextureFormat[2] ? 2 : GetDefaultRTFormat();
}

// Reads the depth size of the framebuffer bound at the time, so the back buffer has to be bound.
// No depth gives 0, 16 bits give 1 and other sizes, such as 24, give 2.
void GfxDeviceGLES::RecordBackBufferDepthFormat()
{
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    m_FramebufferDepthFormat = bits == 0 ? 0 : (bits == 16 ? 1 : 2);
}

// Frames and lifecycle.

void GfxDeviceGLES::BeginFrameImpl()
{
    m_InsideFrame = true;
    m_RenderTargets->FrameStart(true);
}

void GfxDeviceGLES::EndFrameImpl()
{
    m_RenderTargets->FrameEnd();
    // Allows FinishBeforeReupload to wait once again in the next frame.
    if (gGraphicsCaps.useAdrenoGLES2Path)
        m_FinishedThisFrame = false;
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentBackBufferImpl()
{
    m_Context.Present();
}

bool GfxDeviceGLES::IsValidState()
{
    return m_Context.IsValid();
}

// Returns false, with nothing rebuilt, if the context cannot be restored. If it was restored but
// its contents were lost, the GL objects are rebuilt first; in both successful cases the cached
// state is dropped.
bool GfxDeviceGLES::HandleInvalidState()
{
    bool lost = false;
    if (!m_Context.Restore(lost))
        return false;
    if (lost)
        RecreateResources();
    InvalidateState();
    return true;
}

// Handles a context whose objects no longer exist: buffers are marked lost, and generated programs
// and framebuffers are forgotten. Invalidation comes last because it can bind the current target,
// which must not use an old framebuffer.
void GfxDeviceGLES::RecreateResourcesImpl()
{
    for (ListElement* e = m_VBOList.Begin(); e != m_VBOList.End(); e = e->next)
        VBOFromListNode(e)->MarkBuffersLost();
    if (m_DynamicVBO)
        m_DynamicVBO->Recreate();
    GetFixedFunctionCaches().Clear();
    m_RenderTargets->ForgetFramebuffers();
    InvalidateState();
}

void GfxDeviceGLES::FinishRenderingImpl()
{
    glFinish();
}

void GfxDeviceGLES::AcquireContextImpl()
{
    m_Context.Acquire();
}

void GfxDeviceGLES::ReleaseContextImpl()
{
    m_Context.Release();
}

// On the Adreno ES 2.0 path, waits for the GPU before a texture that already has a GL object is
// uploaded again. One wait per frame is enough here: the flag suppresses further ones until
// EndFrameImpl clears it. A texture without a GL object needs no wait and leaves the flag unset.
void GfxDeviceGLES::FinishBeforeReupload(TextureID texture)
{
    if (!gGraphicsCaps.useAdrenoGLES2Path || m_FinishedThisFrame)
        return;
    if (GetNativeTexturePointer(texture) != 0)
    {
        glFinish();
        m_FinishedThisFrame = true;
    }
}

// Adds nothing to the shared device but its renderer code, which selects the ES 2.0 tables and
// vertex layout, and its log message.
GfxDeviceGLES20::GfxDeviceGLES20(GfxRenderingContext& context)
    : GfxDeviceGLES(kGfxRendererOpenGLES20, "Creating OpenGLES2.0 graphics device\n", context)
{
}

// The OpenGL ES 3.0 device's own parts are in GfxDeviceGLES30.cpp.
