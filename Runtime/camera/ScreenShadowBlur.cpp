/*
 * Draws the screen-space shadow texture through an eight-tap blur material into a temporary
 * texture and returns that in its place. The function picks a material, publishes the fade values
 * as a global, writes the tap offsets into the material and draws one full-screen quad. Early
 * exits hand back the source itself, unreleased; after the draw the source is released and must no
 * longer be used.
 */
#include "Runtime/camera/ScreenShadowBlur.h"

#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/ImageFilters.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/VBO.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/meshes/shadows/ShadowMaps.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/Shader.h"

namespace
{
// Eight taps inside the unit square.
const float kShadowBlurKernel[8][2] = {
    {-0.957152009f, -0.387798011f}, {-0.799005985f, 0.953368008f},  {0.94085598f, 0.726248026f},
    {0.599229991f, -0.88109982f},   {-0.288248003f, -0.855525374f}, {0.0387279987f, 0.890071988f},
    {0.954100013f, -0.130283996f},  {-0.455428004f, 0.317178011f},
};

} // namespace

RenderTexture* BlurScreenShadows(RenderTexture* source, float farClip, float softness, float softnessFade)
{
    if (!source)
        return nullptr;
    static int plainID = 0, rotatedID = 0;
    static bool reported = false;
    Kavra::Material* plain = GetInternalShaderMaterial(plainID, "Hidden/Shadow-ScreenBlur");
    Kavra::Material* rotated = GetInternalShaderMaterial(rotatedID, "Hidden/Shadow-ScreenBlurRotated");
    if (!plain)
    {
        // Shadows stay hard rather than the frame losing them.
        if (!reported)
            ErrorString("The shader Hidden/Shadow-ScreenBlur was not found; soft shadows are drawn unblurred.");
        reported = true;
        return source;
    }

    // farClip is a divisor and must not be zero. With farClip 100 and softnessFade 1 the vector
    // starts 0.002, 0.04.
    if (Lumaform::RuntimePropertySheet* globals = Lumaform::GetGlobalProperties())
        globals->SetVector(FastPropertyName("kavra_ShadowBlurParams"),
                           Vector4f(0.2f / farClip, (4.0f / farClip) * softnessFade, 0.0f, 0.0f));
    source->SetFilterMode(kTexFilterNearest);
    RenderTexture* target = GetTemporaryRenderTexturePool().Get(-1, -1, kRTDepthNone, kRTColorFormatARGB32, 0,
                                                                TemporaryRenderTexturePool::kReadWriteLinear, 1);
    if (!target)
        return source;
    RenderTexture::SetActive(target, 0, -1, 12);

    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);

    const Rectf& screen = GetCameraRegistry().GetScreenViewportRect();
    // The rotated material is optional: when it is missing or its shader is unsupported, the plain
    // one draws with the unscaled radius.
    const bool useRotated = rotated && rotated->GetShader() && rotated->GetShader()->IsSupported();
    Kavra::Material& material = useRotated ? *rotated : *plain;
    const float radius = softness * (useRotated ? 0.8f : 1.0f) * ShadowBlurResolutionScale(screen.width, screen.height);
    // Offsets are vectors: a colour would go through the sRGB conversion in
    // linear colour space.
    Lumaform::RuntimePropertySheet& properties = material.GetWritableProperties();
    static const char* const kOffsetNames[8] = {"_BlurOffsets0", "_BlurOffsets1", "_BlurOffsets2", "_BlurOffsets3",
                                                "_BlurOffsets4", "_BlurOffsets5", "_BlurOffsets6", "_BlurOffsets7"};
    // The texel size turns a radius in texels into texture coordinates: with radius 2 and a source
    // 1000 texels wide, a kernel x of about 0.94 becomes 0.94 * 2 / 1000 = 0.00188.
    for (int k = 0; k < 8; ++k)
        properties.SetVector(FastPropertyName(kOffsetNames[k]),
                             Vector4f(kShadowBlurKernel[k][0] * radius * source->GetTexelSizeX(),
                                      kShadowBlurKernel[k][1] * radius * source->GetTexelSizeY(), 0.0f, 0.0f));
    SetMaterialTexture(material, FastPropertyName("_MainTex"), source);
    // SetPass comes after the offsets and texture are written, so the pass is applied with this
    // call's values.
    material.SetPass(0);

    // Saved before the full-screen projection replaces the camera's matrices.
    DeviceMatrixState saved;
    saved.Save(device);
    const float clearColor[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    device.Clear(kClearColor, clearColor, 1.0f, 0);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    DrawFullScreenQuad(device);

    // The quad reads the source, so it goes back to the pool after the draw; sooner, the pool
    // could hand it out again.
    GetTemporaryRenderTexturePool().Release(source);
    saved.Restore();
    device.SetWireframe(wireframe);
    return target;
}
