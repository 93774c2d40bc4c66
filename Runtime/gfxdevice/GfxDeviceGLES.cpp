#include "Runtime/gfxdevice/GfxDeviceGLES.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/ConstantBufferCacheGLES30.h"
#include "Runtime/gfxdevice/GLESIncludes.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GlslGpuProgramGLES.h"
#include "platform/linux/RenderingContext.h"

#include <algorithm>
#include <cstring>

namespace
{
enum
{
    kWorldDirty = 1,
    kViewDirty = 2,
    kProjDirty = 4,
};

void MultiplyMatrices(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.Get(row, k) * b.Get(k, col);
            r.Get(row, col) = s;
        }
    out = r;
}
} // namespace

GfxDeviceGLES::GfxDeviceGLES(int renderer, const char* creationMessage)
{
    ConsolePrintf("%s", creationMessage);
    m_Stats.ResetFrame();
    m_InsideFrame = false;
    m_Renderer = renderer;
    m_IsThreadable = true;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    int w = 0, h = 0;
    GetRenderingSurfaceSize(w, h);
    m_Stats.SetScreenParams(w, h, 4, 4, 4, 0);
    m_FramebufferDepthFormat = 2;
    InvalidateState();
    SetViewport(0, 0, w, h);
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    InvalidateGLESProgramCache();
}

void GfxDeviceGLES::InvalidateState()
{
    m_FogParams.mode = kFogUnknown;
    for (float& c : m_FogParams.color)
        c = -1.0f;
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0f;
    m_MatrixDirty = kWorldDirty | kViewDirty | kProjDirty;
    InvalidateGLESProgramCache();
    BuiltinShaderParamValues& p = m_BuiltinParamValues;
    for (int v : {kShaderVecFFMatEmission, kShaderVecFFMatAmbient, kShaderVecFFMatDiffuse, kShaderVecFFMatSpecular,
                  kShaderVecFFMatShininess, kShaderVecFFColor})
        p.SetVector(v, 1, 1, 1, 1);
    for (int v : {kShaderVecFFAlphaTestRef, kShaderVecFFFogColor, kShaderVecFFFogParams})
        p.SetVector(v, 0, 0, 0, 0);
    for (int i = 0; i < 8; ++i)
        p.SetVector(kShaderVecFFTextureEnvColor0 + i, 0, 0, 0, 0);
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    GLbitfield bits = 0;
    if (clearFlags & kClearColor)
    {
        glClearColor(color[0], color[1], color[2], color[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kClearDepth)
    {
        glClearDepthf(depth);
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kClearStencil)
    {
        glClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits)
        glClear(bits);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    m_UserBackface = enable;
    glFrontFace((m_UserBackface != m_Backface) ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetNormalizationBackface(int, bool backface)
{
    m_Backface = backface;
    glFrontFace((m_UserBackface != m_Backface) ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetWorldMatrix(const float matrix[16])
{
    m_World = Matrix4x4f(matrix);
    m_MatrixDirty |= kWorldDirty;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    BuiltinShaderParamValues& p = m_BuiltinParamValues;
    p.matrices[kShaderMatView] = matrix;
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

void GfxDeviceGLES::GetWorldViewMatrix(Matrix4x4f& out) const
{
    if (m_MatrixDirty & (kWorldDirty | kViewDirty))
    {
        MultiplyMatrices(m_BuiltinParamValues.matrices[kShaderMatView], m_World, m_WorldView);
        m_MatrixDirty &= ~(kWorldDirty | kViewDirty);
    }
    out = m_WorldView;
}

void GfxDeviceGLES::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    m_FF.lighting = on;
    m_FF.separateSpecular = separateSpecular;
    m_FF.colorMaterial = colorMaterial;
}

void GfxDeviceGLES::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                const float emissive[4], float shininess)
{
    BuiltinShaderParamValues& p = m_BuiltinParamValues;
    p.SetVector(kShaderVecFFMatAmbient, ambient);
    p.SetVector(kShaderVecFFMatDiffuse, diffuse);
    p.SetVector(kShaderVecFFMatSpecular, specular);
    p.SetVector(kShaderVecFFMatEmission, emissive);
    // Shininess 0..1 maps to the GL exponent range.
    const float s = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
    p.SetVector(kShaderVecFFMatShininess, s, s, s, s);
}

void GfxDeviceGLES::SetColor(const float color[4])
{
    m_BuiltinParamValues.SetVector(kShaderVecFFColor, color);
}

void GfxDeviceGLES::DisableLights(int startLight)
{
    const int n = std::min(startLight, (int)gGraphicsCaps.maxLights);
    m_FF.lightCount = std::max(0, std::min(n, 4));
    for (int i = m_FF.lightCount; i < 4; ++i)
    {
        m_BuiltinParamValues.SetVector(kShaderVecLightColor0 + i, 0, 0, 0, 0);
        m_BuiltinParamValues.SetVector(kShaderVecLightPosition0 + i, 0, 0, 1, 0);
    }
}

void GfxDeviceGLES::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light > 3)
        return;
    m_FF.lightTypes[light] = data.type == 1 ? 1 : (data.spotAngle > 0.0f ? 0 : 2);
    SetupVertexLightParams(light, data);
}

void GfxDeviceGLES::SetAmbient(const float ambient[4])
{
    m_BuiltinParamValues.SetVector(kShaderVecLightModelAmbient, ambient);
}

void GfxDeviceGLES::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
}

void GfxDeviceGLES::DisableFog()
{
    if (m_FogParams.mode != kFogDisabled)
    {
        m_FogParams.mode = kFogDisabled;
        m_FogParams.density = 0.0f;
    }
}

void GfxDeviceGLES::SetViewport(int x, int y, int width, int height)
{
    m_Viewport[0] = x;
    m_Viewport[1] = y;
    m_Viewport[2] = width;
    m_Viewport[3] = height;
    glViewport(x, y, width, height);
}

void GfxDeviceGLES::GetViewport(int out[4]) const
{
    std::memcpy(out, m_Viewport, sizeof(m_Viewport));
}

void GfxDeviceGLES::SetScissorRect(int x, int y, int width, int height)
{
    m_Scissor[0] = x;
    m_Scissor[1] = y;
    m_Scissor[2] = width;
    m_Scissor[3] = height;
    glScissor(x, y, width, height);
    if (!m_ScissorEnabled)
    {
        glEnable(GL_SCISSOR_TEST);
        m_ScissorEnabled = true;
    }
}

void GfxDeviceGLES::DisableScissor()
{
    if (m_ScissorEnabled)
    {
        glDisable(GL_SCISSOR_TEST);
        m_ScissorEnabled = false;
    }
}

void GfxDeviceGLES::GetScissorRect(int out[4]) const
{
    std::memcpy(out, m_Scissor, sizeof(m_Scissor));
}

void GfxDeviceGLES::SetTexture(int, int unit, int, TextureID texture, int dimension, float)
{
    const GLuint name = (GLuint)GetNativeTexturePointer(texture);
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(dimension == 4 ? GL_TEXTURE_CUBE_MAP : (dimension == 3 ? GL_TEXTURE_3D : GL_TEXTURE_2D), name);
}

void GfxDeviceGLES::SetTextureTransform(int, int, int, bool, const float*)
{
}

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    glBindFramebuffer(GL_FRAMEBUFFER, GetRenderingSurfaceFramebuffer());
}

void GfxDeviceGLES::EndFrame()
{
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentBackBuffer()
{
    PresentRenderingSurface();
}

bool GfxDeviceGLES::IsValidState()
{
    return IsRenderingContextValid();
}

void GfxDeviceGLES::FinishRendering()
{
    glFinish();
}

void GfxDeviceGLES::AcquireContext()
{
    AcquireRenderingContext();
}

void GfxDeviceGLES::ReleaseContext()
{
    ReleaseRenderingContext();
}

GfxDeviceGLES20::GfxDeviceGLES20()
    : GfxDeviceGLES(kGfxRendererOpenGLES20, "Creating OpenGLES2.0 graphics device\n")
{
}

GfxDeviceGLES30::GfxDeviceGLES30()
    : GfxDeviceGLES(kGfxRendererOpenGLES30, "Creating OpenGL ES 3.0 graphics device\n")
    , m_ConstantBuffers(KAVRA_NEW(ConstantBufferCacheGLES30, kMemGfxDevice)())
{
}

GfxDeviceGLES30::~GfxDeviceGLES30()
{
    m_ConstantBuffers->Clear();
    KAVRA_DELETE(m_ConstantBuffers, kMemGfxDevice);
}

void GfxDeviceGLES30::CreateConstantBuffer(int nameId, int size)
{
    m_ConstantBuffers->Create(nameId, size);
}

GfxDevice* CreateGfxDeviceGLES20()
{
    return KAVRA_NEW(GfxDeviceGLES20, kMemGfxDevice)();
}

GfxDevice* CreateGfxDeviceGLES30()
{
    return KAVRA_NEW(GfxDeviceGLES30, kMemGfxDevice)();
}
