// KavraEngine.Graphics: GUI texture drawing and image-filter blits.
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/ImageFilters.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/player/ScreenManager.h"
#include "Runtime/shaders/Material.h"

namespace
{
// A texture argument that may be null; a destroyed one raises.
template<class T>
T* OptionalNative(MonoObject* wrapper)
{
    return wrapper ? &ManagedObjectRef<T>::GetReference(wrapper) : nullptr;
}

// Null or destroyed: the blits report it by name and draw nothing.
Kavra::Material* MaterialOrNull(MonoObject* wrapper)
{
    return ManagedObjectRef<Kavra::Material>::GetPtr(wrapper);
}

void Graphics_INTERNAL_DrawTexture(float x, float y, float width, float height, MonoObject* managedTexture)
{
    Texture* texture = &ManagedObjectRef<Texture>::GetReference(managedTexture);
    GfxDevice* device = CurrentGfxDevice();
    ScreenManager* screen = GetScreenManagerPtr();
    if (!device || !screen)
        return;
    if (!device->IsInsideFrame())
        device->BeginFrame();
    // GUI pixels over the whole screen, y downwards from the top edge.
    const int w = screen->GetWidth(), h = screen->GetHeight();
    device->SetViewport(0, 0, w, h);
    Matrix4x4f projection;
    MakePixelOrthoMatrix(Rectf(0, float(h), float(w), float(-h)), projection);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(Matrix4x4f::identity);
    device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    DrawGUITexture(Rectf(x, y, width, height), texture, ColorRGBA32(128, 128, 128, 128));
}

void Graphics_Blit(MonoObject* source, MonoObject* destination)
{
    ImageFilters::BlitCopy(OptionalNative<Texture>(source), OptionalNative<RenderTexture>(destination));
}

void Graphics_Internal_BlitMaterial(MonoObject* source, MonoObject* destination, MonoObject* material, int pass,
                                    MonoBoolean setRenderTarget)
{
    Kavra::Material* m = MaterialOrNull(material);
    if (!m)
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    ImageFilters::Blit(OptionalNative<Texture>(source), OptionalNative<RenderTexture>(destination), m, pass,
                       setRenderTarget != 0);
}

void Graphics_Internal_BlitMultiTap(MonoObject* source, MonoObject* destination, MonoObject* material,
                                    MonoArray* offsets)
{
    Kavra::Material* m = MaterialOrNull(material);
    if (!m)
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    const int count = ManagedArrayLength(offsets);
    const Vector2f* taps =
        count > 0 ? static_cast<const Vector2f*>(ManagedArrayElementAddress(offsets, 0, sizeof(Vector2f))) : nullptr;
    ImageFilters::BlitMultiTap(OptionalNative<Texture>(source), OptionalNative<RenderTexture>(destination), m, count,
                               taps);
}

const InternalCallEntry kCalls[] = {
    InternalCall<&Graphics_INTERNAL_DrawTexture>("KavraEngine.Graphics::INTERNAL_DrawTexture"),
    InternalCall<&Graphics_Blit>("KavraEngine.Graphics::Blit"),
    InternalCall<&Graphics_Internal_BlitMaterial>("KavraEngine.Graphics::Internal_BlitMaterial"),
    InternalCall<&Graphics_Internal_BlitMultiTap>("KavraEngine.Graphics::Internal_BlitMultiTap"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Graphics, kCalls);
