/*
 * Turns a render texture's settings into device surfaces, binds them as render targets and tears
 * them down again. Setters refuse changes once the surfaces exist, so settings come first, then
 * Create, which SetActive, GrabPixels and the surface getters also call on demand. SetActive picks
 * the surfaces of a texture or of the back buffer and hands them to SetRenderTargets, which
 * resolves the outgoing texture, binds the new targets and updates viewport and projection. A
 * global list of loaded textures lets SetEnabled release them together, and a global byte count
 * follows Create and ReleaseSurfaces.
 */
#include "Runtime/graphics/RenderTexture.h"

#include <algorithm>
#include <string>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/RenderSurfaceGLES.h"
#include "Runtime/graphics/TextureDeviceCalls.h"
#include "Runtime/graphics/TextureFormat.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/TextureEnvironment.h"

namespace
{
bool g_RenderTexturesEnabled = true;
// Create adds each texture's estimated size and ReleaseSurfaces takes the same number off again.
int64_t g_RenderTextureMemory = 0;
BackBufferViewportHook g_BackBufferViewport = nullptr;

std::list<RenderTexture*>& AllRenderTextures()
{
    // A function-local static is built on first use, so the list is ready whenever the first
    // texture links itself.
    static std::list<RenderTexture*> list;
    return list;
}

bool IsPOT(int v)
{
    // The sign test must come before the cast: the lowest int would turn into 2147483648, which is
    // a power of two.
    return v > 0 && IsPowerOfTwo(uint32_t(v));
}

int ClampAntiAliasing(int aa)
{
    // Only the range is enforced, so 3 stays 3; SetAntiAliasing is the stricter gate that accepts
    // just 1, 2, 4 and 8.
    return std::clamp(aa, 1, 8);
}
} // namespace

int GetRenderTextureColorBytes(int format)
{
    // Indexed by colour format, so the order of the entries must follow the format values. A
    // format outside the table counts as 0 bytes.
    static const int kBytes[kRTFormatValueCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4};
    return format >= 0 && format < kRTFormatValueCount ? kBytes[format] : 0;
}

int GetRenderTextureDepthBytes(int depthFormat)
{
    return depthFormat == 1 ? 2 : depthFormat == 2 ? 4 : 0;
}

void SetBackBufferViewportHook(BackBufferViewportHook hook)
{
    g_BackBufferViewport = hook;
}

bool GetBackBufferViewport(int rect[4])
{
    // With no hook installed the result is false and rect is left unwritten, so callers must test
    // the result before using it.
    return g_BackBufferViewport && g_BackBufferViewport(rect);
}

RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // The second ID is reserved up front and names the depth surface when Create makes depth
    // readable as a texture beside the colour.
    m_SecondaryTexID = TextureCreateID();
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

RenderTexture::~RenderTexture()
{
    // Surfaces go first, while the texture IDs they were created with still exist. Unlinking then
    // keeps SetEnabled from walking over a destroyed object.
    Release();
    Unlink();
    if (m_SecondaryTexID != 0)
    {
        EraseTextureID(m_SecondaryTexID);
        TextureFreeID(m_SecondaryTexID);
        m_SecondaryTexID = 0;
    }
}

void RenderTexture::Unlink()
{
    // m_ListNode is meaningful only while m_Linked is set; erasing through a stale iterator would
    // be undefined behaviour.
    if (!m_Linked)
        return;
    AllRenderTextures().erase(m_ListNode);
    m_Linked = false;
}

bool RenderTexture::IsEnabled()
{
    return gGraphicsCaps.hasRenderToTexture && g_RenderTexturesEnabled;
}

void RenderTexture::SetEnabled(bool enabled)
{
    if (!enabled)
    {
        // Switching to the back buffer first keeps Release from finding an active texture and
        // logging an error. Release leaves the list itself alone, so the loop's iterator stays
        // valid. Enabling again creates nothing; surfaces come back on the next use.
        SetActive(nullptr);
        for (RenderTexture* rt : AllRenderTextures())
            rt->Release();
    }
    g_RenderTexturesEnabled = enabled;
}

RenderTexture* RenderTexture::GetActive()
{
    // Null means either that there is no device or that no render texture is active.
    return IsGfxDevice() ? GetGfxDevice().GetActiveRenderTexture() : nullptr;
}

int64_t RenderTexture::GetTotalRenderTextureMemory()
{
    return g_RenderTextureMemory;
}

bool RenderTexture::IsDepthOnly() const
{
    // For these formats the depth surface is what gets sampled, provided the device can do that
    // natively. Otherwise the same format is treated as an ordinary colour surface.
    return (m_ColorFormat == 1 && gGraphicsCaps.hasNativeDepthTexture) ||
           (m_ColorFormat == 3 && gGraphicsCaps.hasNativeShadowMap);
}

bool RenderTexture::Create()
{
    if (!IsEnabled() || !IsGfxDevice())
        return false;
    // Dropping old surfaces first makes a repeated Create a rebuild, and takes their size off the
    // memory total before the new one is added.
    ReleaseSurfaces();
    GfxDevice& device = GetGfxDevice();
    const GfxDeviceCaps& caps = gGraphicsCaps;

    if (m_Width < 1 || m_Height < 1)
    {
        ErrorString("RenderTexture.Create failed: width & height must be larger than 0");
        return false;
    }
    const bool cube = m_Dimension == kRTDimensionCube;
    const bool volume = m_Dimension == kRTDimension3D;
    if (cube && (!IsPOT(m_Width) || !IsPOT(m_Height) || m_Width != m_Height))
    {
        ErrorString("RenderTexture.Create failed: cube maps must be power of two and width must match height");
        return false;
    }
    // Oversized power-of-two textures are halved until the device accepts them, and the smaller
    // size is written back to the members. If the device takes at most 2048, 8192 x 1024 becomes
    // 4096 x 512 and then 2048 x 256. Other sizes fail at once instead of shrinking.
    while (!device.IsRenderTargetSizeSupported(m_Width, m_Height))
    {
        if (!IsPOT(m_Width) || !IsPOT(m_Height))
        {
            ErrorString("RenderTexture.Create failed: requested size is too large.");
            return false;
        }
        // Halving stops at 4, so a device limit of 3 or less could never be met and the loop would
        // not end.
        if (caps.maxRenderTextureSize <= 3)
        {
            ErrorString("RenderTexture.Create failed: maxRenderTextureSize is too small");
            return false;
        }
        m_Width = std::max(m_Width / 2, 4);
        m_Height = std::max(m_Height / 2, 4);
    }
    // The range tests must stay ahead of the capability lookup, since the format is used as an
    // index there.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRTFormatValueCount || m_ColorFormat >= kRTFormatCount ||
        !caps.supportsRenderTextureFormat[m_ColorFormat])
    {
        ErrorString("RenderTexture.Create failed: format unsupported.");
        return false;
    }
    if ((!IsPOT(m_Width) || !IsPOT(m_Height)) && caps.npotRenderTextures == kNPOTNone)
    {
        ErrorString("RenderTexture.Create failed: non-power-of-two sizes not supported.");
        return false;
    }
    if (cube && (!caps.hasRenderToCubemap || IsDepthRenderTextureFormat(m_ColorFormat)))
    {
        ErrorString("RenderTexture.Create failed: cubemap not supported.");
        return false;
    }
    // The OpenGL ES devices cannot render into volume textures.
    if (volume)
    {
        ErrorString("RenderTexture.Create failed: volume texture not supported.");
        return false;
    }
    const bool depthOnly = IsDepthOnly();
    // A depth-only texture keeps its contents in the depth surface, so having no depth format
    // would leave it nothing to render into. The change is stored in the member and outlasts this
    // call.
    if (depthOnly && m_DepthFormat == 0)
    {
        WarningStringWithID("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                            "Changing to a 16 bit depth buffer.",
                            GetInstanceID());
        m_DepthFormat = 1;
    }
    // Multisampling applies to 2D textures only; a cube map is made with one sample whatever
    // m_AntiAliasing says.
    int samples = 1;
    if (m_Dimension == kRTDimension2D && caps.hasMultiSample)
        samples = ClampAntiAliasing(m_AntiAliasing);
    const bool mipChain = m_MipMap && caps.hasRenderTextureMipMaps && IsPOT(m_Width) && IsPOT(m_Height) && samples < 2;
    // When the device does not resolve by itself, drawing goes to a multisampled surface and
    // shaders read from a second, single-sample one.
    const bool separateResolve = samples >= 2 && !caps.hasMultiSampleAutoResolve;

    // These choices decide which surface stands behind m_TexID, the ID that shaders sample.
    // Normally it is the colour surface, for depth-only textures the depth surface. With 4 samples
    // and no automatic resolve, colorTex is 0 and m_TexID goes to the resolve surface instead.
    TextureID colorTex = depthOnly || separateResolve ? 0 : m_TexID;
    TextureID depthTex = depthOnly ? m_TexID : 0;
    m_DepthAsTexture = false;
    if (!depthOnly && m_Dimension == kRTDimension2D && m_DepthFormat != 0 && samples == 1 &&
        caps.hasStencilInDepthTexture)
    {
        depthTex = m_SecondaryTexID;
        m_DepthAsTexture = true;
    }

    // The mip bit follows mipChain, not m_MipMap: a 300 x 200 texture with m_MipMap set is still
    // created without it.
    uint32_t colorFlags = 0;
    if (mipChain)
        colorFlags |= 2;
    if (m_GenerateMips)
        colorFlags |= 0x80;
    if (m_SRGB)
        colorFlags |= 4;
    if (m_RandomWrite)
        colorFlags |= 0x10;
    if (samples < 2 && colorTex == 0 && depthOnly)
        colorFlags |= 0x40;
    // A colour surface is requested even for depth-only textures, because the check further down
    // treats a null colour or depth handle as failure.
    m_ColorHandle = device.CreateRenderColorSurface(colorTex, m_Width, m_Height, samples, m_VolumeDepth, m_Dimension,
                                                    m_ColorFormat, colorFlags);
    if (separateResolve)
        m_ResolveHandle = device.CreateRenderColorSurface(m_TexID, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension,
                                                          m_ColorFormat, colorFlags);

    uint32_t depthFlags = 0;
    if (m_ColorFormat == 3)
        depthFlags |= 8;
    if (m_PoolDepthFlag)
        depthFlags |= 0x20;
    if (depthTex == 0 && m_DepthFormat == 0)
        depthFlags |= 0x40;
    m_DepthHandle =
        device.CreateRenderDepthSurface(depthTex, m_Width, m_Height, samples, m_Dimension, m_DepthFormat, depthFlags);
    if (m_ColorHandle == nullptr || m_DepthHandle == nullptr)
    {
        ErrorString("RenderTexture.Create failed");
        // A half-made texture still owns what it got.
        if (m_ColorHandle == nullptr && m_DepthHandle == nullptr && m_ResolveHandle != nullptr)
            device.DestroyRenderSurface(m_ResolveHandle);
        ReleaseSurfaces();
        return false;
    }
    // The size is remembered rather than recomputed on release, so the total stays balanced even
    // if a setting that feeds the estimate differs by then.
    m_RegisteredSizeForStats = int(RuntimeMemorySize());
    g_RenderTextureMemory += m_RegisteredSizeForStats;
    // The surfaces' own flags hold how they were made; the device keeps the
    // disposable mark where it has one.
    if (m_DisposableContents)
    {
        device.SetSurfaceFlags(m_ColorHandle, 2u, ~3u);
        device.SetSurfaceFlags(m_DepthHandle, 2u, ~3u);
    }
    SetStoredColorSpaceNoApply(m_SRGB ? 1 : 0);
    // Settings are applied only now because ApplySettings relies on m_DepthAsTexture, decided
    // above. The texel size is refreshed as well, since the size may have been halved.
    ApplySettings();
    UpdateTexelSize();
    return true;
}

void RenderTexture::ReleaseSurfaces()
{
    if (!IsCreated() || !IsGfxDevice())
        return;
    // The accounting is undone only past the guard above, and the recorded size is zeroed so that
    // it cannot be subtracted twice.
    g_RenderTextureMemory -= m_RegisteredSizeForStats;
    m_RegisteredSizeForStats = 0;
    GfxDevice& device = GetGfxDevice();
    if (m_ColorHandle)
        device.DestroyRenderSurface(m_ColorHandle);
    if (m_ResolveHandle)
        device.DestroyRenderSurface(m_ResolveHandle);
    if (m_DepthHandle)
        device.DestroyRenderSurface(m_DepthHandle);
    // Cleared handles keep later calls from using or destroying a surface that is already gone.
    m_ColorHandle = m_ResolveHandle = m_DepthHandle = nullptr;
}

void RenderTexture::Release()
{
    // The device must forget this texture before its surfaces go, or GetActive would keep
    // returning a texture with nothing behind it.
    if (IsGfxDevice() && GetGfxDevice().GetActiveRenderTexture() == this)
    {
        ErrorString("Releasing render texture that is set to be RenderTexture.active!");
        GetGfxDevice().SetActiveRenderTexture(nullptr);
    }
    ReleaseSurfaces();
}

size_t RenderTexture::RuntimeMemorySize() const
{
    // This is an estimate from the settings, not a device query. For 256 x 256 in format 0 with
    // depth format 2, mipmaps and one sample, colour takes 262144 bytes, the mip chain adds 87381
    // and depth adds 262144, giving 611669. Depth is counted once, without cube faces or mips, and
    // the sample count multiplies the whole sum.
    int64_t colorBytes = IsDepthOnly() ? 0 : GetRenderTextureColorBytes(m_ColorFormat);
    int64_t size = colorBytes * m_Width * m_Height;
    if (m_Dimension == kRTDimensionCube)
        size *= 6;
    else if (m_Dimension == kRTDimension3D)
        size *= m_VolumeDepth;
    if (m_MipMap && gGraphicsCaps.hasRenderTextureMipMaps)
        size += size / 3;
    size += int64_t(m_Width) * m_Height * GetRenderTextureDepthBytes(m_DepthFormat);
    size *= m_AntiAliasing;
    return size > 0 ? size_t(size) : 0;
}

void RenderTexture::UpdateTexelSize()
{
    SetUVScale(1.0f, 1.0f);
    // A zero size keeps the previous texel size instead of dividing by zero.
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
}

void RenderTexture::SetGlobalShaderProperty(const char* name)
{
    if (name)
        SetGlobalShaderProperty(FastPropertyName(name));
}

Lumaform::TextureEnvironment* RenderTexture::SetGlobalShaderProperty(const FastPropertyName& name)
{
    Lumaform::RuntimePropertySheet* sheet = Lumaform::GetGlobalProperties();
    if (!sheet)
        return nullptr;
    sheet->SetTextureWithPlacement(name, this, 1.0f, 1.0f, 0.0f, 0.0f);
    Lumaform::TextureEnvironment* env = sheet->GetTexEnv(name);
    if (env)
    {
        // The transform is reset to identity and its name cleared, so that a matrix left in this
        // environment by an earlier texture does not distort the render texture.
        env->m_Matrix = Matrix4x4f::identity;
        env->m_MatrixIsIdentity = true;
        env->m_MatrixName = FastPropertyName();
    }
    return env;
}

void RenderTexture::FinishLoad(int mode)
{
    Texture::FinishLoad(mode);
    // Loaded values bypass the setters, so they are brought into range here. Cube maps take their
    // height from the width, which Create needs to be equal.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = ClampAntiAliasing(m_AntiAliasing);
    const bool depthFormat = IsDepthRenderTextureFormat(m_ColorFormat);
    if (depthFormat)
        m_MipMap = false;
    if (m_Dimension == kRTDimensionCube)
        m_Height = m_Width;
    // Repeat wrapping is given up for sizes such as 300 x 200; power-of-two textures keep it
    // unless the format is a depth one.
    if ((!IsPOT(m_Width) || !IsPOT(m_Height)) && m_TextureSettings.m_WrapMode == kTexWrapRepeat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (depthFormat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (NeedsFilterCapability(m_ColorFormat) && !gGraphicsCaps.hasHalfFloatLinear)
        m_TextureSettings.m_FilterMode = kTexFilterNearest;
    // Unlinking first allows a repeated load: otherwise the object would be in the list twice and
    // the iterator to the first entry would be lost.
    Unlink();
    AllRenderTextures().push_back(this);
    // A std::list iterator stays valid while other entries come and go, which lets Unlink erase
    // this one directly without a search.
    m_ListNode = std::prev(AllRenderTextures().end());
    m_Linked = true;
    UpdateTexelSize();
}

void RenderTexture::ApplySettings()
{
    // Anisotropy is cleared in the stored settings, not just for this call, so it stays off even
    // if the texture is later recreated without readable depth.
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthAsTexture)
        m_TextureSettings.m_Aniso = 0;
    ApplySettingsTo(m_TexID);
    if (m_DepthAsTexture)
        ApplySettingsTo(m_SecondaryTexID);
    NotifyMipBiasChanged();
}

void RenderTexture::DiscardContents()
{
    if (IsCreated())
        DiscardContents(true, true);
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Discarding gives up the contents only; the surfaces and their handles remain usable. The
    // resolve surface counts as colour, so both copies are dropped together.
    if (color && m_ColorHandle)
        device.DiscardContents(m_ColorHandle);
    if (color && m_ResolveHandle)
        device.DiscardContents(m_ResolveHandle);
    if (depth && m_DepthHandle)
        device.DiscardContents(m_DepthHandle);
}

void RenderTexture::DiscardBackBufferContents(bool color, bool depth)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle c = device.GetBackBufferColorSurface(), d = device.GetBackBufferDepthSurface();
    if (color && c)
        device.DiscardContents(c);
    if (depth && d)
        device.DiscardContents(d);
}

void RenderTexture::MarkRestoreExpected()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.IgnoreNextUnresolveOnSurface(m_ColorHandle);
    device.IgnoreNextUnresolveOnSurface(m_DepthHandle);
    device.IgnoreNextUnresolveOnSurface(m_ResolveHandle);
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    // Copies the multisampled colour into the surface that shaders sample. Without a separate
    // resolve surface there is nothing to do.
    if (m_ResolveHandle && IsGfxDevice())
        GetGfxDevice().ResolveColorSurface(m_ColorHandle, m_ResolveHandle);
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (!IsCreated())
        Create();
    RenderSurfaceHandle target = m_AntiAliasing > 1 ? m_ResolveHandle : m_ColorHandle;
    if (target == nullptr || !IsGfxDevice())
        return;
    // A negative origin is cut off along with the part of the rectangle it covers: x = -10 with
    // width 100 becomes x = 0 with width 90.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    GetGfxDevice().GrabIntoRenderTexture(target, m_DepthHandle, x, y, width, height);
}

RenderSurfaceHandle RenderTexture::GetColorSurface()
{
    // Asking for a surface creates the texture on demand. Create can fail, for instance while
    // render textures are disabled, so callers must be ready for a null handle.
    if (!IsCreated())
        Create();
    return m_ColorHandle;
}

RenderSurfaceHandle RenderTexture::GetDepthSurface()
{
    if (!IsCreated())
        Create();
    return m_DepthHandle;
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, uint32_t flags)
{
    if (!IsGfxDevice())
        return false;
    // Here null stands for the back buffer, so disabling render textures sends drawing to the
    // screen instead of failing.
    if (!IsEnabled())
        texture = nullptr;
    if (texture && texture->m_ColorHandle == nullptr)
    {
        if (!texture->IsCreated())
            texture->Create();
        // If creation yields neither surface, the back buffer is used as well.
        if (texture->m_ColorHandle == nullptr && texture->m_DepthHandle == nullptr)
            texture = nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle color, depth;
    if (texture)
    {
        color = texture->m_ColorHandle;
        depth = texture->m_DepthHandle;
        mipLevel = texture->HasMipMap() ? mipLevel : 0;
    }
    else
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    return SetRenderTargets(1, &color, depth, texture, mipLevel, cubeFace, flags);
}

bool RenderTexture::SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                     RenderTexture* texture, int mipLevel, int cubeFace, uint32_t flags)
{
    // At least one colour slot is required because colors[0] is read without a further check; the
    // slot itself may hold null.
    if (!IsGfxDevice() || count < 1)
        return false;
    GfxDevice& device = GetGfxDevice();
    if (!IsEnabled())
    {
        // The caller's array is overwritten in place, so after this call it no longer holds the
        // surfaces that were passed in.
        std::fill(colors, colors + count, nullptr);
        colors[0] = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        texture = nullptr;
    }
    // The back buffer and a null colour surface keep the size 1 x 1, which forces the mip level to
    // 0 below. A 256 x 256 target has nine levels, so a request for level 12 becomes 8.
    int width = 1, height = 1;
    if (colors[0] && !colors[0]->backBuffer)
    {
        width = colors[0]->width;
        height = colors[0]->height;
    }
    mipLevel = mipLevel < 0 ? 0 : std::min(mipLevel, CalculateMipMapCount3D(width, height, 1) - 1);

    // The old bindings have to be read before the new targets are set, as the device would report
    // the new ones afterwards.
    RenderSurfaceHandle previousColor = device.GetActiveRenderColorSurface(0);
    RenderSurfaceHandle previousDepth = device.GetActiveRenderDepthSurface();
    // The outgoing multisampled texture is resolved while it is still the active one, so that
    // later sampling sees what was drawn. Flag bit 2 asks for this even when the colour surface
    // stays the same.
    if (colors[0] != previousColor || (flags & 2))
    {
        RenderTexture* previous = device.GetActiveRenderTexture();
        if (previous && previous->m_AntiAliasing >= 2)
            previous->ResolveAntiAliasedSurface();
    }
    device.SetRenderTargets(count, colors, depth, mipLevel, cubeFace);
    // False here means that this colour and depth pair was already bound, not that binding failed.
    // Active texture, viewport and projection are then left alone. The back buffer is exempt and
    // runs through the rest each time.
    if (colors[0] == previousColor && depth == previousDepth && colors[0] && !colors[0]->backBuffer)
        return false;

    device.SetActiveRenderTexture(texture);
    // Flag bit 1 keeps the current viewport. Otherwise it covers the chosen mip level: 256 x 128
    // at level 2 gives 64 x 32. For the back buffer the hook supplies the rectangle, and without
    // one the viewport stays as it was.
    if (!(flags & 1))
    {
        if (texture)
            device.SetViewport(0, 0, texture->m_Width >> mipLevel, texture->m_Height >> mipLevel);
        else
        {
            int rect[4];
            if (GetBackBufferViewport(rect))
                device.SetViewport(rect[0], rect[1], rect[2], rect[3]);
        }
    }
    // The flip is meant for devices whose texture coordinates do not follow OpenGL; the back
    // buffer is not flipped on any device.
    device.SetInvertProjectionMatrix(texture ? texture->m_FlipProjection && !device.UsesOpenGLTextureCoords() : false);
    return true;
}

void RenderTexture::SetSRGBWriteForTarget(RenderTexture* texture)
{
    // Conversion on write happens only in linear colour space. A null texture means the back
    // buffer, which then counts as an sRGB target.
    if (IsGfxDevice())
        GetGfxDevice().SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace && (!texture || texture->m_SRGB));
}

bool RenderTexture::SupportsStencil(RenderTexture* texture)
{
    if (!gGraphicsCaps.hasStencil)
        return false;
    // Depth format 1, the 16 bit one, has no stencil. For the back buffer the device capability
    // alone decides.
    return texture ? texture->m_DepthFormat > 1 : true;
}

// Setters.

void RenderTexture::SetWidth(int width)
{
    // Existing surfaces were made for the old size, so the texture has to be released before it
    // can be resized. The other setters guard their settings in the same way.
    if (IsCreated())
    {
        ErrorString("Resizing of render texture that is loaded not supported!");
        return;
    }
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        ErrorString("Resizing of render texture that is loaded not supported!");
        return;
    }
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        ErrorString("Setting depth of render texture that is loaded not supported!");
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int format)
{
    if (IsCreated())
    {
        ErrorString("Changing format of render texture that is loaded not supported!");
        return;
    }
    // The default is translated when it is set, not when the surface is made. Without a device the
    // placeholder value itself is stored.
    if (format == kRTFormatDefault && IsGfxDevice())
        format = GetGfxDevice().GetDefaultRTFormat();
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int dimension)
{
    // An unchanged value returns before the created check, so assigning the current dimension to a
    // live texture logs no error.
    if (dimension == m_Dimension)
        return;
    if (IsCreated())
    {
        ErrorString("Setting dimension of already created render texture is not supported!");
        return;
    }
    m_Dimension = dimension;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_VolumeDepth)
        return;
    if (IsCreated())
    {
        ErrorString("Setting volume depth of already created render texture is not supported!");
        return;
    }
    m_VolumeDepth = depth;
}

void RenderTexture::SetAntiAliasing(int antiAliasing)
{
    if (antiAliasing == m_AntiAliasing)
        return;
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
    {
        ErrorString("Invalid antiAliasing value (must be 1, 2, 4 or 8)");
        return;
    }
    if (IsCreated())
    {
        ErrorString("Setting anti-aliasing of already created render texture is not supported!");
        return;
    }
    m_AntiAliasing = antiAliasing;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // The comparison uses what the device can deliver: asking for mipmaps where they are
    // unsupported counts as false, so it changes nothing if they are already off.
    const bool effective = mipMap && gGraphicsCaps.hasRenderTextureMipMaps;
    if (effective == m_MipMap)
        return;
    if (IsCreated())
    {
        ErrorString("Setting mipmap mode of render texture that is loaded not supported!");
        return;
    }
    m_MipMap = effective;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == m_GenerateMips)
        return;
    if (IsCreated())
    {
        ErrorString("Can't change mipmap generation of already created RenderTexture");
        return;
    }
    // Only the mipmap and depth settings made so far are examined, so the order in which the
    // setters are called affects the outcome.
    if (m_MipMap && m_DepthFormat != 0 && !generate)
    {
        WarningStringWithID("Mipmapped RenderTextures with manual mip generation can't have depth buffer",
                            GetInstanceID());
        generate = true;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGB(bool srgb)
{
    if (IsCreated())
    {
        ErrorString("Changing srgb mode of render texture that is loaded not supported!");
        return;
    }
    const int hdr = IsGfxDevice() ? GetGfxDevice().GetDefaultHDRRTFormat() : 2;
    // The flag holds only in linear colour space and for formats other than the HDR default. The
    // colour format is consulted at this moment, so it should be set first.
    m_SRGB = srgb && GetActiveColorSpace() == kLinearColorSpace && m_ColorFormat != hdr;
}

void RenderTexture::SetRandomWrite(bool randomWrite)
{
    if (randomWrite == m_RandomWrite)
        return;
    if (IsCreated())
    {
        ErrorString("Can't change random write mode of already created render texture!");
        return;
    }
    m_RandomWrite = randomWrite;
}

void Texture::CorrectTexelSizeY(Texture* texture, bool positive)
{
    if (texture == nullptr || !IsGfxDevice() || GetGfxDevice().UsesOpenGLTextureCoords())
        return;
    // Only the sign of the vertical texel size changes, so shaders can tell which way up the image
    // is. A size of zero has no sign to correct and is left alone.
    float y = texture->GetTexelSizeY();
    if (y == 0.0f)
        return;
    y = positive ? std::abs(y) : -std::abs(y);
    texture->SetTexelSize(texture->GetTexelSizeX(), y);
}

void RegisterRenderTextureClasses()
{
    // The flag makes repeated calls harmless: the class is registered by the first one only.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    EnsureRenderTextureTransferRegistered();
    RegisterClassCallbacks(
        kClassRenderTexture, [] { RegisterObjectClass<RenderTexture>(); }, nullptr, nullptr, nullptr);
}
