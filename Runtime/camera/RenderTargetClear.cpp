/*
 * Clears the current render target through the device when the viewport covers the whole target or
 * the clearRenderTargetFlag capability is set, and otherwise draws a quad with the clear shader,
 * whose pass is chosen by the mask, putting back the wireframe mode and matrices it replaced.
 */
#include "Runtime/camera/RenderTargetClear.h"

#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/Shader.h"

namespace
{
const int kClearShaderPassCount = 8;
const int kImmediateQuads = 2;
} // namespace

void ClearRenderTarget(uint32_t clearMask, const float color[4], float depth, int stencil)
{
    GfxDevice& device = GetGfxDevice();
    int viewport[4];
    device.GetViewport(viewport);
    const bool wholeTarget = viewport[0] == 0 && viewport[1] == 0 && viewport[2] == device.GetCurrentTargetWidth() &&
                             viewport[3] == device.GetCurrentTargetHeight();
    if (gGraphicsCaps.clearRenderTargetFlag || wholeTarget)
        device.Clear(clearMask, color, depth, stencil);
    else
        ClearWithQuad(clearMask, color);
}

void ClearWithQuad(uint32_t clearMask, const float color[4])
{
    Shader* shader = GetClearShader();
    Lumaform::RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
    if (!runtime || runtime->m_SubShaders.empty())
        return;
    Lumaform::SubShader& subShader = runtime->GetActiveSubShader();
    if ((int)subShader.m_Passes.size() != kClearShaderPassCount)
        return;
    // Masking with 7 keeps the index inside the eight passes checked above; colour with depth is 1
    // | 2 = 3 and picks pass 3.
    subShader.m_Passes[clearMask & 7]->ApplyPass(0, nullptr, shader);

    GfxDevice& device = GetGfxDevice();
    // In wireframe mode the quad would fill nothing but its edges.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // LoadFullScreenOrthoMatrix replaces the device's matrices, so they are copied before it and
    // set back after the quad.
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);

    // At z = -100 the quad lies on the far plane: depth clears to 1.
    device.ImmediateBegin(kImmediateQuads);
    device.ImmediateColor(color[0], color[1], color[2], color[3]);
    device.ImmediateVertex(0, 0, -100);
    device.ImmediateVertex(0, 1, -100);
    device.ImmediateVertex(1, 1, -100);
    device.ImmediateVertex(1, 0, -100);
    device.ImmediateEnd();

    device.SetWireframe(wireframe);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world.GetPtr());
}
