/*
 * Lends out render textures and takes them back for reuse. Get first turns the request into
 * concrete formats and sizes, then looks for an exact match on the free list and creates a texture
 * only when there is none. Release moves a texture from the taken set to the free list with the
 * current frame number, and GarbageCollect advances that number and destroys what has lain free
 * too long. Both lists hold instance IDs, so a texture destroyed elsewhere is found to be missing
 * instead of leaving a dangling pointer.
 */
#include "Runtime/graphics/TemporaryRenderTexturePool.h"

#include <string>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/shaders/SavedPropertySheet.h"

namespace
{
TemporaryRenderTexturePool* g_Pool = nullptr;
CurrentCameraPixelSizeHook g_CameraSize = nullptr;

RenderTexture* FindTexture(int instanceID)
{
    return dynamic_cast<RenderTexture*>(FindObjectByInstanceID(instanceID));
}

bool IsPOT(int v)
{
    return v > 0 && IsPowerOfTwo(uint32_t(v));
}
} // namespace

void SetCurrentCameraPixelSizeHook(CurrentCameraPixelSizeHook hook)
{
    g_CameraSize = hook;
}

int DepthFormatFromDepthBits(int depthBits)
{
    // 0 bits give 0, 16 bits give 1 and 24 bits give 2.
    return depthBits <= 0 ? 0 : depthBits <= 16 ? 1 : 2;
}

void CreateTemporaryRenderTexturePool()
{
    if (g_Pool == nullptr)
        g_Pool = KAVRA_NEW(TemporaryRenderTexturePool, kMemBaseObject)();
}

void DestroyTemporaryRenderTexturePool()
{
    if (g_Pool)
        KAVRA_DELETE(g_Pool, kMemBaseObject);
    g_Pool = nullptr;
}

TemporaryRenderTexturePool* GetTemporaryRenderTexturePoolOrNull()
{
    return g_Pool;
}

// Creates the pool on demand, so a call after clean-up brings up a new one;
// GetTemporaryRenderTexturePoolOrNull does not.
TemporaryRenderTexturePool& GetTemporaryRenderTexturePool()
{
    CreateTemporaryRenderTexturePool();
    return *g_Pool;
}

RenderTexture* TemporaryRenderTexturePool::Get(int width, int height, int depthFormat, int colorFormat, uint32_t flags,
                                               int readWrite, int antiAliasing)
{
    const bool device = IsGfxDevice();
    // The default formats are resolved before the search, because free textures are compared by
    // their concrete format.
    if (colorFormat == kRTFormatDefault && device)
        colorFormat = GetGfxDevice().GetDefaultRTFormat();
    const int hdrFormat = device ? GetGfxDevice().GetDefaultHDRRTFormat() : 2;
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = hdrFormat;
    bool srgb = false;
    // The HDR format never gets sRGB conversion, even when the caller asks for it.
    if (readWrite == kReadWriteSRGB || (readWrite == kReadWriteDefault && GetActiveColorSpace() == kLinearColorSpace))
        srgb = colorFormat != hdrFormat;

    const bool cube = (flags & kFlagCubemap) != 0;
    if (width < 1 || height < 1)
    {
        int cameraWidth = 0, cameraHeight = 0;
        if (cube || g_CameraSize == nullptr || !g_CameraSize(cameraWidth, cameraHeight))
            return nullptr;
        // With a 1920x1080 camera, a width of -2 gives 960 and a height of 0 gives 1080. Each side
        // is worked out on its own, so a positive one is kept.
        width = width < 0 ? cameraWidth / -width : cameraWidth;
        height = height < 0 ? cameraHeight / -height : cameraHeight;
    }
    if (cube && (width != height || !IsPOT(width)))
        return nullptr;
    // Leaves 1, 2, 4 and 8 samples.
    if (antiAliasing < 1 || antiAliasing > 8 || !IsPOT(antiAliasing))
        return nullptr;
    const int dimension = cube ? kRTDimensionCube : kRTDimension2D;
    const bool poolDepth = (flags & kFlagPoolDepth) != 0;

    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* rt = FindTexture(it->instanceID);
        // An entry whose texture is gone is passed over here and stays listed until GarbageCollect
        // drops it.
        if (rt == nullptr || rt->GetDepthFormat() != depthFormat || rt->GetColorFormat() != colorFormat ||
            rt->GetDimension() != dimension || rt->GetSRGB() != srgb || rt->GetAntiAliasing() != antiAliasing ||
            rt->GetPoolDepthFlag() != poolDepth || rt->GetWidth() != width || rt->GetHeight() != height)
            continue;
        // The ID must be copied to the taken set before the erase, which invalidates the iterator.
        m_Taken.insert(it->instanceID);
        m_Free.erase(it);
        // The last borrower may have changed the sampler settings, so they go back to defaults
        // with clamping and no anisotropy.
        rt->GetSettings().Reset();
        rt->GetSettings().m_WrapMode = kTexWrapClamp;
        rt->GetSettings().m_Aniso = 0;
        rt->ApplySettings();
        const bool disposable = (flags & kFlagDisposableContents) != 0;
        rt->SetDisposableContents(disposable);
        if (disposable)
            rt->DiscardContents();
        return rt;
    }

    ++m_CreatedCount;
    RenderTexture* rt = NewObjectFromCode<RenderTexture>(kMemBaseObject);
    rt->SetHideFlags(4);
    rt->SetName(("TempBuffer " + std::to_string(m_CreatedCount)).c_str());
    // These are the properties the search above compares, so the texture can be matched again once
    // released.
    rt->SetWidth(width);
    rt->SetHeight(height);
    rt->SetColorFormat(colorFormat);
    rt->SetDepthFormat(depthFormat);
    rt->SetDimension(dimension);
    rt->SetSRGB(srgb);
    rt->SetAntiAliasing(antiAliasing);
    rt->SetPoolDepthFlag(poolDepth);
    rt->FinishLoad(kFinishLoadCreated);
    m_Taken.insert(rt->GetInstanceID());
    return rt;
}

void TemporaryRenderTexturePool::Release(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const int id = texture->GetInstanceID();
    // Only a taken ID can be released, so a second release of the same texture reports an error
    // and cannot list it twice.
    if (m_Taken.erase(id) == 0)
    {
        ErrorStringWithID("Attempting to release RenderTexture that were not gotten as a temp buffer", id);
        return;
    }
    m_Free.push_back({m_FrameCounter, id});
}

void TemporaryRenderTexturePool::GarbageCollect(int maxAge)
{
    ++m_FrameCounter;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        const int age = m_FrameCounter - it->releaseFrame;
        // The counter has already moved on, so a texture released at frame 10 with maxAge 2 is
        // destroyed when the counter reaches 13. With maxAge 0, everything released before this
        // call goes.
        if (age > maxAge || age < 0)
        {
            if (RenderTexture* rt = FindTexture(it->instanceID))
                DestroySingleObject(rt);
            it = m_Free.erase(it);
        }
        else
            ++it;
    }
}

// Destroys lent textures as well, so pointers borrowed from Get are dead afterwards. The created
// and frame counters carry on.
void TemporaryRenderTexturePool::DestroyAll()
{
    for (int id : m_Taken)
        if (RenderTexture* rt = FindTexture(id))
            DestroySingleObject(rt);
    for (const FreeEntry& e : m_Free)
        if (RenderTexture* rt = FindTexture(e.instanceID))
            DestroySingleObject(rt);
    m_Taken.clear();
    m_Free.clear();
}
