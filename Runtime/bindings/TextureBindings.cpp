// KavraEngine.Texture2D and RenderTexture.
#include <cstring>

#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/graphics/TextureFormat.h"

namespace
{
const int kMaxScriptTextureSize = 4096;
// Larger requests are a script's mistake, not a texture the device can make.
const int kMaxTemporarySize = 8192;

void Texture2D_Internal_Create(MonoObject* self, int width, int height)
{
    CheckNotNullOrRaise(self);
    if (width <= 0 || height <= 0 || width > kMaxScriptTextureSize || height > kMaxScriptTextureSize)
        RaiseArgumentError("Texture2D size %dx%d is out of range", width, height);
    Texture2D* texture = NewObjectFromCode<Texture2D>(kMemTexture);
    if (!texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1))
    {
        DestroySingleObject(texture);
        RaiseArgumentError("Texture2D of %dx%d could not be created", width, height);
    }
    BindManagedWrapper(self, texture);
}

void Texture2D_SetPixels32(MonoObject* self, MonoArray* colors)
{
    Texture2D* texture = &ManagedObjectRef<Texture2D>::GetReference(self);
    CheckNotNullOrRaise(colors);
    const size_t count = size_t(texture->GetDataWidth()) * size_t(texture->GetDataHeight());
    if (size_t(ManagedArrayLength(colors)) != count)
        RaiseArgumentError("SetPixels32 called with invalid number of pixels in the array");
    if (uint8_t* data = texture->GetRawImageData())
        std::memcpy(data, ManagedArrayElementAddress(colors, 0, 4), count * 4);
}

void Texture2D_Apply(MonoObject* self)
{
    Texture2D* texture = &ManagedObjectRef<Texture2D>::GetReference(self);
    texture->UploadTexture(true);
    texture->ApplySettings();
}

int RenderTexture_get_width(MonoObject* self)
{
    return ManagedObjectRef<RenderTexture>::GetReference(self).GetWidth();
}

int RenderTexture_get_height(MonoObject* self)
{
    return ManagedObjectRef<RenderTexture>::GetReference(self).GetHeight();
}

MonoObject* RenderTexture_GetTemporary(int width, int height, int depthBuffer)
{
    // Sizes below 1 would mean "relative to the camera" to the pool.
    if (width < 1 || height < 1 || width > kMaxTemporarySize || height > kMaxTemporarySize)
        RaiseArgumentError("RenderTexture.GetTemporary: size %dx%d is out of range", width, height);
    const int depthFormat = depthBuffer <= 0 ? 0 : depthBuffer <= 16 ? 1 : 2;
    const int colorFormat = IsGfxDevice() ? GetGfxDevice().GetDefaultRTFormat() : 0;
    RenderTexture* rt = GetTemporaryRenderTexturePool().Get(width, height, depthFormat, colorFormat, 0,
                                                            TemporaryRenderTexturePool::kReadWriteDefault, 1);
    return GetManagedWrapper(rt);
}

void RenderTexture_ReleaseTemporary(MonoObject* temp)
{
    if (temp == nullptr)
        return;
    GetTemporaryRenderTexturePool().Release(&ManagedObjectRef<RenderTexture>::GetReference(temp));
}

const InternalCallEntry kCalls[] = {
    InternalCall<&Texture2D_Internal_Create>("KavraEngine.Texture2D::Internal_Create"),
    InternalCall<&Texture2D_SetPixels32>("KavraEngine.Texture2D::SetPixels32"),
    InternalCall<&Texture2D_Apply>("KavraEngine.Texture2D::Apply"),
    InternalCall<&RenderTexture_get_width>("KavraEngine.RenderTexture::get_width"),
    InternalCall<&RenderTexture_get_height>("KavraEngine.RenderTexture::get_height"),
    InternalCall<&RenderTexture_GetTemporary>("KavraEngine.RenderTexture::GetTemporary"),
    InternalCall<&RenderTexture_ReleaseTemporary>("KavraEngine.RenderTexture::ReleaseTemporary"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Texture, kCalls);
