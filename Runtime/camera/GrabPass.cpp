/*
 * Copies the picture drawn so far into a pooled texture and binds it as a global shader property
 * together with a projection matrix for sampling it. ApplyGrabPass picks the texture: an unnamed
 * grab trades its previous one for a fresh request, while a named grab first looks for a live
 * texture under its name. The registry of instance IDs carries that choice from one pass to the
 * next, until ReleaseGrabTextures or ForgetGrabTextures empties it. RegisterGrabPasses has to run
 * before the shader runtime's hooks lead here.
 */
#include "Runtime/camera/GrabPass.h"

#include <utility>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/TextureEnvironment.h"

namespace
{
const int kGrabDepthFormat = kRTDepth24;

// Textures are kept by instance ID: the pool may destroy them (all at once
// at clean-up) before the registry hears of it.
struct GrabRegistry
{
    int shared = 0;
    DynamicArray<std::pair<int, int>> named{kMemDynamicArray}; // (property id, texture)
};

GrabRegistry& Registry()
{
    static GrabRegistry registry;
    return registry;
}

RenderTexture* TextureOf(int instanceID)
{
    // ID 0 means no texture. The dynamic_cast also turns an object of some other type under this
    // ID into null.
    return instanceID ? dynamic_cast<RenderTexture*>(FindObjectByInstanceID(instanceID)) : nullptr;
}

void ReturnToPool(int instanceID)
{
    RenderTexture* texture = TextureOf(instanceID);
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePoolOrNull();
    if (texture && pool)
        pool->Release(texture);
}
} // namespace

void ApplyGrabPass(Lumaform::Pass& pass)
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    Camera* camera = registry ? registry->GetCurrentCamera() : nullptr;
    if (!camera || !IsGfxDevice())
        return;
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    int width, height;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetWidth();
        height = active->GetHeight();
    }
    else
    {
        const Rectf r = camera->GetScreenViewportRect(true);
        width = (int)(unsigned)(r.width + 0.5f);
        height = (int)(unsigned)(r.height + 0.5f);
    }
    auto take = [&] {
        return pool.Get(width, height, kGrabDepthFormat,
                        camera->CalculateUsingHDR() ? kRTFormatDefaultHDR : kRTFormatDefault, 0,
                        TemporaryRenderTexturePool::kReadWriteDefault, 1);
    };

    GrabRegistry& grabs = Registry();
    RenderTexture* texture = nullptr;
    bool fill = true;
    if (pass.m_GrabTextureName == -1)
    {
        // The old texture goes back before the new request, so the pool has it at hand when take()
        // asks.
        ReturnToPool(grabs.shared);
        texture = take();
        // A failed request is stored as 0, which TextureOf reads as no texture.
        grabs.shared = texture ? texture->GetInstanceID() : 0;
    }
    else
    {
        std::pair<int, int>* entry = nullptr;
        for (std::pair<int, int>& e : grabs.named)
            if (e.first == pass.m_GrabTextureName)
            {
                entry = &e;
                break;
            }
        texture = entry ? TextureOf(entry->second) : nullptr;
        // A live named texture is bound again without a copy, so later passes with that name see
        // the picture as it was at the first grab.
        if (texture)
            fill = false;
        else
        {
            texture = take();
            grabs.named.push_back(std::make_pair(pass.m_GrabTextureName, texture ? texture->GetInstanceID() : 0));
        }
    }
    if (!texture)
        return;
    if (fill)
    {
        const IntRect r = RoundRectToInt(camera->GetCameraTargetRect());
        texture->GrabPixels(r.x, r.y, r.width, r.height);
        Texture::CorrectTexelSizeY(texture, false);
    }

    // Looked up per call: a restart of the shader runtime renumbers names.
    const FastPropertyName name =
        pass.m_GrabTextureName == -1 ? FastPropertyName("_GrabTexture") : MakeFastPropertyName(pass.m_GrabTextureName);
    texture->SetFilterMode(kTexFilterBilinear);
    Lumaform::TextureEnvironment* env = texture->SetGlobalShaderProperty(name);
    if (!env)
        return;
    GfxDevice& device = GetGfxDevice();
    // The bias turns clip coordinates into texture coordinates: x from -1 to 1 becomes 0 to 1
    // through x * 0.5 + 0.5. With s = -0.5, y = 1 lands on 0 and y = -1 on 1, which turns the
    // picture over.
    const float s = device.GetInvertProjectionMatrix() || device.UsesOpenGLTextureCoords() ? 0.5f : -0.5f;
    Matrix4x4f bias;
    bias.SetIdentity();
    bias.Get(0, 0) = 0.5f;
    bias.Get(1, 1) = s;
    bias.Get(2, 2) = 0.5f;
    bias.Get(0, 3) = bias.Get(1, 3) = bias.Get(2, 3) = 0.5f;
    env->SetMatrix(bias * camera->GetProjectionMatrix());
    env->SetTexGen(3);
}

bool CanApplyGrabPasses()
{
    // The grab takes the size of the target or viewport, which need not be a power of two.
    return RenderTexture::IsEnabled() && gGraphicsCaps.npotRenderTextures >= kNPOTRestricted;
}

void ReleaseGrabTextures()
{
    GrabRegistry& grabs = Registry();
    // IDs are resolved again here, so textures destroyed in the meantime are skipped. Emptying the
    // registry afterwards keeps a texture from being returned twice.
    ReturnToPool(grabs.shared);
    for (const std::pair<int, int>& e : grabs.named)
        ReturnToPool(e.second);
    ForgetGrabTextures();
}

void ForgetGrabTextures()
{
    GrabRegistry& grabs = Registry();
    grabs.shared = 0;
    grabs.named.clear();
}

void RegisterGrabPasses()
{
    Lumaform::SetGrabPassApplyHook(&ApplyGrabPass);
    Lumaform::SetGrabPassSupportHook(&CanApplyGrabPasses);
}
