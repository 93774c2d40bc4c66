/*
 * Runs chains of full-screen filters over a camera's picture and supplies the blits that draw one
 * texture into another. Prepare takes two targets from the pool, and DoRender walks one chain,
 * giving each filter the previous result to read and a target to fill. The after-opaque chain has
 * to run first: the other chain starts from whichever target GetTargetAfterOpaque names, and
 * returns both to the pool when done. While a filter runs, file-level globals name the chain's
 * source and destination, and the blits consult them to choose a depth surface.
 */
#include "Runtime/camera/ImageFilters.h"

#include <algorithm>

#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/RenderSurfaceGLES.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/Shader.h"

namespace
{
const int kHideAndDontSaveFlags = 13;
const int kFilterDepthFormat = 2;

// One copy per process, main thread only.
bool g_Warned = false;
// True only from the choice of a filter's surfaces to the end of its render call.
// GetSurfacesForTarget lends the source's depth only in that span.
bool g_InsideFilter = false;
// The ends of the chain now running. These are plain pointers that own nothing; DoRender sets them
// and puts the former values back.
RenderTexture* g_ChainSource = nullptr;
RenderTexture* g_ChainDestination = nullptr;
int g_CopyMaterial = 0;

// Looked up per use: the name tables are rebuilt when the shader runtime restarts.
FastPropertyName MainTexName()
{
    return FastPropertyName("_MainTex");
}

int GetComponentIndexOf(const Kavra::Component* component)
{
    const Kavra::GameObject* go = component ? component->GetGameObjectPtr() : nullptr;
    // A component without a game object gets -1 and so sorts ahead of those with an index from 0
    // up.
    return go ? go->GetComponentIndex(component) : -1;
}

void InsertByComponentOrder(std::vector<ImageFilter>& chain, const ImageFilter& filter)
{
    const int index = GetComponentIndexOf(filter.component);
    size_t at = 0;
    // Searches from the back for the last filter whose index is not greater and inserts behind it,
    // so equal indices keep the order in which they were added. A new 2 in a chain of 0, 2, 5 goes
    // to position 2, just before the 5. If none is found, the filter goes to the front.
    for (size_t i = chain.size(); i-- > 0;)
        if (GetComponentIndexOf(chain[i].component) <= index)
        {
            at = i + 1;
            break;
        }
    chain.insert(chain.begin() + (std::ptrdiff_t)at, filter);
}

bool IsLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

void ReturnToPool(RenderTexture* texture)
{
    if (texture)
        GetTemporaryRenderTexturePool().Release(texture);
}

struct TargetSurfaces
{
    RenderSurfaceHandle color = nullptr;
    RenderSurfaceHandle depth = nullptr;
};

TargetSurfaces GetSurfacesForTarget(RenderTexture* target)
{
    TargetSurfaces s;
    // Created first, so that the surface handles read below belong to an existing texture.
    if (target && !target->IsCreated())
        target->Create();
    // The depth is borrowed only when both data sizes match; otherwise the target keeps its own
    // depth surface.
    if (target && g_InsideFilter && target == g_ChainDestination && g_ChainSource &&
        g_ChainSource->GetDataWidth() == target->GetDataWidth() &&
        g_ChainSource->GetDataHeight() == target->GetDataHeight())
    {
        // A filter drawing into the chain's destination still depth-tests
        // against the scene.
        if (!g_ChainSource->IsCreated())
            g_ChainSource->Create();
        s.color = target->GetColorSurfaceHandle();
        s.depth = g_ChainSource->GetDepthSurfaceHandle();
        return s;
    }
    if (target)
    {
        s.color = target->GetColorSurfaceHandle();
        s.depth = target->GetDepthSurfaceHandle();
        return s;
    }
    GfxDevice& device = GetGfxDevice();
    // A null target stands for the back buffer.
    s.color = device.GetBackBufferColorSurface();
    s.depth = device.GetBackBufferDepthSurface();
    return s;
}

void SetRenderTargetForBlit(RenderTexture* target, uint32_t flags)
{
    TargetSurfaces s = GetSurfacesForTarget(target);
    RenderTexture::SetRenderTargets(1, &s.color, s.depth, target, 0, -1, flags);
    RenderTexture::SetSRGBWriteForTarget(target);
}

bool IsActiveTargetMultisampled()
{
    RenderTexture* active = RenderTexture::GetActive();
    return active && active->GetAntiAliasing() > 1;
}

// Begins a frame when the device is outside one and ends it with the scope.
struct FrameScope
{
    // Stays false when a frame was already open, so a nested scope does not end the outer one's
    // frame.
    bool begun = false;
    FrameScope()
    {
        GfxDevice& device = GetGfxDevice();
        if (!device.IsInsideFrame())
        {
            device.BeginFrame();
            begun = true;
        }
    }
    ~FrameScope()
    {
        if (begun)
            GetGfxDevice().EndFrame();
    }
};

// Matrices saved, full-screen orthographic projection loaded, restored with
// the scope.
struct BlitMatrixScope
{
    DeviceMatrixState saved;
    BlitMatrixScope()
    {
        GfxDevice& device = GetGfxDevice();
        saved.Save(device);
        // The half-texel shift is taken from the device's viewport and active target, so the
        // destination must be bound before this scope opens. Saving comes first because this call
        // overwrites projection and view.
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    }
    ~BlitMatrixScope()
    {
        saved.Restore();
        SetClippingPlaneShaderProps(GetGfxDevice());
    }
};

struct QuadCorner
{
    float x, y, u, v;
};

// Counter-clockwise from the bottom left; texture coordinates flipped for
// sources rendered upside down.
void GetBlitQuad(bool flip, float uMax, float vMax, QuadCorner out[4])
{
    // With flip set, the bottom corners read v = vMax and the top ones v = 0. Limits below 1 keep
    // the quad inside the filled part of a padded texture.
    out[0] = {0, 0, 0, flip ? vMax : 0};
    out[1] = {0, 1, 0, flip ? 0 : vMax};
    out[2] = {1, 1, uMax, flip ? 0 : vMax};
    out[3] = {1, 0, uMax, flip ? vMax : 0};
}

void DrawBlitQuad(bool flip, float uMax, float vMax)
{
    GfxDevice& device = GetGfxDevice();
    QuadCorner q[4];
    GetBlitQuad(flip, uMax, vMax, q);
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(1, 1, 1, 1);
    for (const QuadCorner& c : q)
    {
        device.ImmediateTexCoordAll(c.u, c.v, 0);
        // The loaded projection, with near -1 and far 100, covers z from 1 down to -100, so 0.1 is
        // inside it.
        device.ImmediateVertex(c.x, c.y, 0.1f);
    }
    device.ImmediateEnd();
}
} // namespace

void SetMaterialTexture(Kavra::Material& material, const FastPropertyName& name, Texture* texture)
{
    // The texture is set in two places, by instance ID on the material and as an object in its
    // writable property sheet, so that the two agree. Null is passed on as ID 0 and null.
    material.SetTexture(name, ShaderTextureRef(texture ? texture->GetInstanceID() : 0));
    material.GetWritableProperties().SetTexture(name, texture);
}

Shader* FindShaderByNameForRendering(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper ? mapper->FindShader(name) : nullptr;
}

Kavra::Material* GetInternalShaderMaterial(int& id, const char* shaderName)
{
    // The caller owns the id variable, and this function keeps it current. A kept material whose
    // shader is gone is destroyed and rebuilt; if the shader cannot be found, id becomes 0 and the
    // next call tries again.
    if (Object* o = id ? FindObjectByInstanceID(id) : nullptr)
    {
        Kavra::Material* kept = static_cast<Kavra::Material*>(o);
        if (kept->GetShaderPPtr().Dereference())
            return kept;
        DestroySingleObject(kept);
    }
    Shader* shader = FindShaderByNameForRendering(shaderName);
    Kavra::Material* material = shader ? Kavra::Material::CreateFromShader(shader, kHideAndDontSaveFlags) : nullptr;
    id = material ? material->GetInstanceID() : 0;
    return material;
}

ImageFilters::~ImageFilters()
{
    ReleaseTargets();
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    InsertByComponentOrder(filter.afterOpaque ? m_AfterOpaque : m_AfterEverything, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    // Both chains are searched whatever filter.afterOpaque says. Every equal entry is removed, and
    // a filter that is in neither chain changes nothing.
    m_AfterOpaque.erase(std::remove(m_AfterOpaque.begin(), m_AfterOpaque.end(), filter), m_AfterOpaque.end());
    m_AfterEverything.erase(std::remove(m_AfterEverything.begin(), m_AfterEverything.end(), filter),
                            m_AfterEverything.end());
}

RenderTexture* ImageFilters::GetTargetAfterOpaque(bool forceIntoRenderTexture, bool composeFromScreen) const
{
    // This test has to agree with the destination DoRender picks for the after-opaque chain. Both
    // come down to this: the second target holds the picture if a texture is forced, or if later
    // filters follow and do not compose from the screen. With no after-opaque filter the picture
    // is still in the first target.
    if (!m_AfterOpaque.empty() && (!m_AfterEverything.empty() || forceIntoRenderTexture) &&
        (forceIntoRenderTexture || !composeFromScreen))
        return m_SecondTarget;
    return m_FirstTarget;
}

bool ImageFilters::IsFilteringPossible()
{
    return RenderTexture::IsEnabled() && gGraphicsCaps.npotRenderTextures != kNPOTNone;
}

RenderTexture* ImageFilters::GetTemporaryTarget(bool withDepth, bool hdr, bool linear, int antiAliasing)
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const int format = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    // sRGB conversion is asked for only in linear colour space without HDR; the other combinations
    // use linear read and write.
    const int readWrite =
        linear && !hdr ? TemporaryRenderTexturePool::kReadWriteSRGB : TemporaryRenderTexturePool::kReadWriteLinear;
    RenderTexture* rt = GetTemporaryRenderTexturePool().Get(-1, -1, withDepth ? kFilterDepthFormat : 0, format, 0,
                                                            readWrite, antiAliasing);
    if (rt)
        Texture::CorrectTexelSizeY(rt, true);
    return rt;
}

void ImageFilters::Prepare(bool forceIntoRenderTexture, bool hdr, int antiAliasing)
{
    if (!HasAnyFilter() && !forceIntoRenderTexture)
        return;
    if (!IsFilteringPossible())
    {
        // The message appears once until CleanupClass resets the flag. Both targets stay as they
        // were, and DoRender makes the same check and does nothing.
        if (!g_Warned)
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        g_Warned = true;
        return;
    }
    const bool linear = IsLinear();
    // Only the first target is asked for with depth. GetSurfacesForTarget lends that depth to
    // filters writing into the chain's destination.
    m_FirstTarget = GetTemporaryTarget(true, hdr, linear, antiAliasing);
    bool hdrSecond = hdr;
    // The second target holds the result of the after-opaque chain, so one filter in it that
    // converts to LDR is enough to make this target LDR.
    for (const ImageFilter& f : m_AfterOpaque)
        if (f.transformsToLDR)
            hdrSecond = false;
    m_SecondTarget = GetTemporaryTarget(false, hdrSecond, linear, antiAliasing);
}

void ImageFilters::SwitchTargetToLDR(RenderTexture*& spare, bool linear)
{
    if (!spare)
        return;
    RenderTexture* ldr = GetTemporaryTarget(false, false, linear, 1);
    // Members naming the old spare move to the new texture before the old one goes back, so
    // neither keeps a texture the pool may hand to someone else.
    if (m_FirstTarget == spare)
        m_FirstTarget = ldr;
    if (m_SecondTarget == spare)
        m_SecondTarget = ldr;
    ReturnToPool(spare);
    spare = ldr;
}

void ImageFilters::ReleaseTarget(RenderTexture* texture)
{
    // Forgotten before it is returned, so that ReleaseTargets does not return the same texture
    // again.
    if (m_FirstTarget == texture)
        m_FirstTarget = nullptr;
    if (m_SecondTarget == texture)
        m_SecondTarget = nullptr;
    ReturnToPool(texture);
}

void ImageFilters::ReleaseTargets()
{
    // The final target is not owned here; it is cleared only when it names one of the two textures
    // about to go back.
    if (m_FinalTarget == m_SecondTarget || m_FinalTarget == m_FirstTarget)
        m_FinalTarget = nullptr;
    RenderTexture* first = m_FirstTarget;
    RenderTexture* second = m_SecondTarget;
    m_FirstTarget = m_SecondTarget = nullptr;
    ReturnToPool(first);
    ReturnToPool(second);
}

void ImageFilters::DoRender(RenderTexture* finalTarget, bool forceIntoRenderTexture, bool afterOpaque,
                            bool composeFromScreen, bool hdr)
{
    if (!IsFilteringPossible())
        return;
    // Stands as the result if the chain turns out empty and no copy is forced.
    m_FinalTarget = RenderTexture::GetActive();

    // The chain may change while it runs (a filter disabling itself): walk a copy.
    const std::vector<ImageFilter> chain = afterOpaque ? m_AfterOpaque : m_AfterEverything;
    RenderTexture* source;
    RenderTexture* destination;
    if (afterOpaque)
    {
        source = m_FirstTarget;
        destination =
            (!m_AfterEverything.empty() && !composeFromScreen) || forceIntoRenderTexture ? m_SecondTarget : finalTarget;
    }
    else
    {
        source = GetTargetAfterOpaque(forceIntoRenderTexture, composeFromScreen);
        destination = finalTarget;
    }

    // Kept on the stack so that a chain run from inside a filter leaves the outer chain's source
    // and destination intact.
    const bool savedInside = g_InsideFilter;
    RenderTexture* const savedSource = g_ChainSource;
    RenderTexture* const savedDestination = g_ChainDestination;
    g_InsideFilter = false;
    g_ChainSource = source;
    g_ChainDestination = destination;

    const bool linear = IsLinear();
    GfxDevice& device = GetGfxDevice();
    // current is the picture to read and spare the texture free for writing. Three filters from S
    // to D without an LDR change go like this: the first reads S and writes a new T, the second
    // reads T and writes S, the third reads S and writes D. T then ends in leftover and S in
    // spare.
    RenderTexture* current = source;
    RenderTexture* spare = nullptr;
    RenderTexture* leftover = nullptr;
    bool hdrNow = hdr;
    const size_t n = chain.size();
    for (size_t i = 0; i < n; ++i)
    {
        const ImageFilter& f = chain[i];
        const bool last = i + 1 == n;
        RenderTexture* target;
        if (last)
        {
            target = destination;
            leftover = spare;
        }
        else
        {
            if (f.transformsToLDR && hdrNow)
            {
                // The output of this filter is LDR, so an HDR spare is exchanged before the filter
                // writes to it. hdrNow makes later requests LDR as well.
                SwitchTargetToLDR(spare, linear);
                hdrNow = false;
            }
            if (!spare)
                spare = GetTemporaryTarget(false, hdrNow, linear, 1);
            target = spare;
        }

        // Set before the surfaces are chosen, because GetSurfacesForTarget reads the flag.
        g_InsideFilter = true;
        TargetSurfaces s = GetSurfacesForTarget(target);
        // The filter's old target pixels are not needed, so the device may drop them; the back
        // buffer's colour is exempt.
        if (s.color && !s.color->backBuffer)
            device.DiscardContents(s.color);
        // The chain source's depth still belongs to the scene, so it must survive the filter, as
        // must the back buffer's depth.
        const bool keepDepth = s.depth && ((g_ChainSource && s.depth == g_ChainSource->GetDepthSurfaceHandle()) ||
                                           s.depth == device.GetBackBufferDepthSurface());
        if (s.depth && !keepDepth)
            device.DiscardContents(s.depth);
        if (f.render)
            f.render(f.component, current, target);
        g_InsideFilter = false;

        RenderTexture* next;
        // Once the chain has gone over to LDR, the input just read is released instead of becoming
        // the next spare, and a later filter requests a new texture. hdrNow can still be true here
        // only for the last filter, whose input is left for the clean-up below.
        if (f.transformsToLDR && hdr)
        {
            if (!current)
                next = nullptr;
            else if (hdrNow)
                next = current;
            else
            {
                ReleaseTarget(current);
                next = nullptr;
            }
        }
        else
            next = current;
        if (next)
            Texture::CorrectTexelSizeY(next, true);
        spare = next;
        if (!last)
            current = target;
    }

    // Without filters nothing has moved the picture out of the forced texture, so it is copied to
    // the final target here.
    if (!afterOpaque && forceIntoRenderTexture && n == 0)
    {
        BlitCopy(source, finalTarget);
        m_FinalTarget = finalTarget;
    }
    else if (n != 0)
        m_FinalTarget = destination;

    // Only scratch textures go back here. The first and second targets are still owned by the
    // members, and the after-everything chain may need them.
    if (spare && spare != m_FirstTarget && spare != m_SecondTarget)
        ReturnToPool(spare);
    if (leftover && leftover != spare && leftover != m_FirstTarget && leftover != m_SecondTarget)
        ReturnToPool(leftover);

    // The after-everything chain is the last reader of both targets. The second one is compared
    // with the final target before its member is cleared.
    if (!afterOpaque)
    {
        ReturnToPool(m_FirstTarget);
        m_FirstTarget = nullptr;
        ReturnToPool(m_SecondTarget);
        if (m_FinalTarget == m_SecondTarget)
            m_FinalTarget = nullptr;
        m_SecondTarget = nullptr;
    }

    device.SetSRGBWrite(false);
    g_InsideFilter = savedInside;
    g_ChainSource = savedSource;
    g_ChainDestination = savedDestination;
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination, Kavra::Material* material, int pass,
                        bool setRenderTarget)
{
    if (!material || !IsGfxDevice())
        return;
    FrameScope frame;
    const bool multisampled = IsActiveTargetMultisampled();
    // With setRenderTarget false the bound target stays in use, unless it is multisampled; then
    // the destination is bound anyway.
    if (multisampled || setRenderTarget)
        SetRenderTargetForBlit(destination, multisampled ? 2 : 0);

    float uMax = 1.0f, vMax = 1.0f;
    bool flip = false;
    // Without a source the material draws with the textures it already has, unflipped and over the
    // full 0..1 range.
    if (source)
    {
        if (material->HasProperty(MainTexName()))
            SetMaterialTexture(*material, MainTexName(), source);
        flip = source->GetTexelSizeY() < 0.0f;
        // A padded upload: the image covers only part of the device texture.
        if (source->GetUsageMode() == 6 && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
        {
            // An image 640 wide in a device texture 1024 wide gives uMax = 0.625, so the padding
            // is not stretched into view.
            uMax = (float)source->GetDataWidth() / (float)source->GetGLWidth();
            vMax = (float)source->GetDataHeight() / (float)source->GetGLHeight();
        }
    }

    BlitMatrixScope matrices;
    const int count = material->GetPassCount();
    // -1 draws the passes one after another over the same target. Any other number outside the
    // range draws nothing and logs an error, though the target has been bound by then.
    if (pass == -1)
    {
        for (int i = 0; i < count; ++i)
        {
            material->SetPass(i);
            DrawBlitQuad(flip, uMax, vMax);
        }
    }
    else if (pass >= 0 && pass < count)
    {
        material->SetPass(pass);
        DrawBlitQuad(flip, uMax, vMax);
    }
    else
        ErrorString("Invalid pass number for Graphics.Blit");
}

void ImageFilters::BlitCopy(Texture* source, RenderTexture* destination)
{
    // The copy material is made on first use and shared by later copies. Without its shader
    // nothing is copied.
    Kavra::Material* material = GetInternalShaderMaterial(g_CopyMaterial, "Hidden/BlitCopy");
    if (!material)
        return;
    Blit(source, destination, material, -1, true);
}

void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* destination, Kavra::Material* material, int tapCount,
                                const Vector2f* offsets)
{
    if (!material || !IsGfxDevice())
        return;
    // A negative count or a missing array counts as no taps; the quad is still drawn, but without
    // texture coordinates.
    if (tapCount < 0 || !offsets)
        tapCount = 0;
    FrameScope frame;
    SetRenderTargetForBlit(destination, IsActiveTargetMultisampled() ? 2 : 0);

    float texelX = 0.0f, texelY = 0.0f;
    bool flip = false;
    if (source)
    {
        if (material->HasProperty(MainTexName()))
            SetMaterialTexture(*material, MainTexName(), source);
        // A source without a device size leaves the texel size at zero, so the taps fall on the
        // same point.
        if (source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
        {
            texelX = 1.0f / (float)source->GetGLWidth();
            texelY = 1.0f / (float)source->GetGLHeight();
        }
        flip = source->GetTexelSizeY() < 0.0f;
    }

    const FastPropertyName kBlurOffsets("_BlurOffsets");
    // One texture coordinate set per tap: a script array longer than the
    // device's sets is cut to them.
    const int maxTaps = std::max(1, gGraphicsCaps.maxTexCoords);
    if (tapCount > maxTaps)
    {
        ErrorString(FormatString("Graphics.BlitMultiTap: at most %d offsets are used", maxTaps));
        tapCount = maxTaps;
    }
    // No taps: no offset rather than reading past the array.
    const Vector2f first = tapCount > 0 ? offsets[0] : Vector2f(0.0f, 0.0f);
    const float sign = flip ? -1.0f : 1.0f;
    BlitMatrixScope matrices;
    GfxDevice& device = GetGfxDevice();
    QuadCorner q[4];
    GetBlitQuad(flip, 1.0f, 1.0f, q);
    const int count = material->GetPassCount();
    for (int i = 0; i < count; ++i)
    {
        // The shader gets the first offset in the first two components and the flip as 1 or 0 in
        // the last. Setting it before SetPass lets the pass pick it up.
        material->SetColor(kBlurOffsets, ColorRGBAf(first.x, first.y, 0.0f, flip ? 1.0f : 0.0f));
        material->SetPass(i);
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateColor(1, 1, 1, 1);
        for (const QuadCorner& c : q)
        {
            // Offsets are in texels: on a source 512 wide, an offset of 2 moves u by 2 / 512,
            // about 0.0039. The sign turns the y offset along with a flipped picture, so a tap
            // keeps its direction in the image.
            for (int k = 0; k < tapCount; ++k)
                device.ImmediateTexCoord(k, c.u + offsets[k].x * texelX, c.v + sign * offsets[k].y * texelY, 0.0f);
            device.ImmediateVertex(c.x, c.y, 0.1f);
        }
        device.ImmediateEnd();
    }
}

void ImageFilters::CleanupClass()
{
    // Looking the material up by ID skips one that has already been destroyed. Resetting the ID
    // lets a later BlitCopy create it again.
    if (Object* o = g_CopyMaterial ? FindObjectByInstanceID(g_CopyMaterial) : nullptr)
        DestroySingleObject(o);
    g_CopyMaterial = 0;
    g_Warned = false;
}
