/*
 * Draws and hit-tests text and textures laid over a camera's picture. Elements queue their
 * instance IDs in a shared registry; GUILayer::Render applies the queue, turns IDs back into
 * objects, sorts them by local z and lets those the camera's mask admits draw, while
 * GUILayer::HitTest searches the same set for the frontmost element under a point. Text obtains
 * fonts and meshes through replaceable hooks and shares one cached default font; textures keep a
 * property sheet and draw as a nine-slice. RegisterGUIElementClasses fills in missing hooks and
 * registers the callbacks that create and delete the registry, without which layers neither draw
 * nor hit.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/camera/GUIElements.h"

#include <algorithm>
#include <cmath>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/Flare.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/Shader.h"

IMPLEMENT_OBJECT_SERIALIZE(GUIElement)
IMPLEMENT_OBJECT_SERIALIZE(GUILayer)
IMPLEMENT_OBJECT_SERIALIZE(GUIText)
IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

namespace
{
// Created and deleted by the callbacks registered with GUILayer. It is null outside that span, so
// code using it has to test it first.
GUIElementRegistry* g_Registry = nullptr;
GUITextHooks g_TextHooks;
// Set once a valid default font has been loaded, even if that font has no material;
// ResetGUITextDefaultFont clears it.
bool g_DefaultFontLoaded = false;
GUITextFont g_DefaultFont;

float Round(float v)
{
    // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would
    // give -3.
    return std::floor(v + 0.5f);
}

// Decodes UTF-8 by hand and puts U+FFFD in place of malformed input, so bad text still yields a
// string instead of an error.
std::u16string ToUTF16(const std::string& s)
{
    std::u16string out;
    // The byte count is enough: one to three bytes give one unit and four bytes give two.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
    {
        const unsigned char c = (unsigned char)s[i];
        uint32_t cp;
        size_t n;
        if (c < 0x80)
            cp = c, n = 1;
        else if ((c >> 5) == 6)
            cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14)
            cp = c & 0x0F, n = 3;
        else if ((c >> 3) == 30)
            cp = c & 0x07, n = 4;
        else
        {
            // A stray continuation byte or an invalid lead byte costs one replacement character,
            // and decoding resumes at the next byte.
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // This check also keeps the s[i + k] reads below within the string. A sequence cut off by
        // the end gives one replacement and ends the conversion.
        if (i + n > s.size())
        {
            out.push_back(u'\uFFFD');
            break;
        }
        bool ok = true;
        for (size_t k = 1; k < n; ++k)
        {
            const unsigned char cc = (unsigned char)s[i + k];
            ok = ok && (cc >> 6) == 2;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // After a bad continuation byte only the lead is skipped, so the following byte gets its
        // own chance as a lead: E2 28 A1 becomes U+FFFD, '(', U+FFFD.
        i += ok ? n : 1;
        if (!ok || cp > 0x10FFFF)
            out.push_back(u'\uFFFD');
        else if (cp >= 0x10000)
        {
            // Splits the code point into a surrogate pair. For U+1F600 the remainder is 0xF600,
            // whose top bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(char16_t(cp));
    }
    return out;
}

// The stand-in layout: a fixed advance per character, one line per '\n'.
bool StandInResolveFont(int fontInstanceID, GUITextFont& out)
{
    Object* font = fontInstanceID ? FindObjectByInstanceID(fontInstanceID) : nullptr;
    if (!font)
        return false;
    out = GUITextFont();
    out.valid = true;
    out.font = font;
    return true;
}

bool StandInDefaultFont(GUITextFont& out)
{
    out = GUITextFont();
    out.valid = true;
    return true;
}

// Measures without building a mesh. "ab\ncde" at font size 0 falls back to 16 and has 2 lines, the
// widest 3 characters, so the width is 3 * 16 * 0.5 = 24 and the height 2 * 16 = 32 at line
// spacing 1.
bool StandInTextMesh(const GUITextLayout& layout, GUITextMesh& out)
{
    const float size = layout.fontSize > 0 ? float(layout.fontSize) : 16.0f;
    size_t lines = 1, column = 0, widest = 0;
    for (char16_t c : layout.text)
    {
        if (c == u'\n')
        {
            ++lines;
            column = 0;
            continue;
        }
        widest = std::max(widest, ++column);
    }
    out.width = float(widest) * size * 0.5f;
    out.height = float(lines) * size * layout.lineSpacing;
    // With a null entry GUIText::RenderGUIElement stops before drawing, while GetScreenRect can
    // still use the size.
    out.entry = nullptr;
    return true;
}

Transform* TransformOf(const Kavra::Component& c)
{
    Kavra::GameObject* go = c.GetGameObjectPtr();
    return go ? go->GetTransformPtr() : nullptr;
}

// The depth key shared by drawing order and hit testing. It is the local z, so a parent's z has no
// influence; an element without a transform counts as 0.
float LocalZ(const GUIElement* e)
{
    Transform* t = TransformOf(*e);
    return t ? t->GetLocalPosition().z : 0.0f;
}

Rectf LayerCameraRect(Camera& camera)
{
    return camera.GetScreenViewportRect(true);
}

Camera* CameraOf(const Kavra::Component& c)
{
    Kavra::GameObject* go = c.GetGameObjectPtr();
    return go ? go->QueryComponent<Camera>() : nullptr;
}

// Goes through GetGameObject, so callers first check that GetGameObjectPtr is not null.
UInt32 LayerBit(const Kavra::Component& c)
{
    const unsigned layer = c.GetGameObject().GetLayer();
    // Shifting a 32-bit value by 32 or more is undefined, so such a layer gets an empty bit and
    // matches no culling mask.
    return layer < 32 ? 1u << layer : 0u;
}
} // namespace

// ---------------------------------------------------------------------------
// Elements and layers

bool GUIElement::HitTest(const Vector2f& p, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    // Any comparison with NaN is false, so NaN misses.
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

// Only queues the change. The set itself stays as it is until the next GUILayer::Render, so
// enabling or disabling elements cannot disturb a loop over it.
void GUIElement::AddToUpdateList()
{
    if (g_Registry)
        g_Registry->QueueChange(true, GetInstanceID());
}

void GUIElement::RemoveFromUpdateList()
{
    if (g_Registry)
        g_Registry->QueueChange(false, GetInstanceID());
}

void GUIElementRegistry::ApplyPendingChanges()
{
    // Replayed in the order queued, so the last change for an ID wins: an add followed by a remove
    // leaves the element out.
    for (const auto& [add, id] : m_Pending)
    {
        if (add)
            m_Elements.insert(id);
        else
            m_Elements.erase(id);
    }
    m_Pending.clear();
}

GUIElementRegistry* GetGUIElementRegistryPtr()
{
    return g_Registry;
}

void GUILayer::Render()
{
    if (!g_Registry)
        return;
    // Has to come before the empty check, or the first elements ever queued would never get in.
    g_Registry->ApplyPendingChanges();
    if (g_Registry->GetElements().empty())
        return;
    Camera* camera = CameraOf(*this);
    if (!camera)
        return;
    // An element destroyed without leaving the registry is skipped rather
    // than drawn through a dangling reference.
    std::vector<GUIElement*> elements;
    elements.reserve(g_Registry->GetElements().size());
    for (int id : g_Registry->GetElements())
    {
        Object* o = FindObjectByInstanceID(id);
        if (o && o->Is<GUIElement>() && static_cast<GUIElement*>(o)->GetGameObjectPtr())
            elements.push_back(static_cast<GUIElement*>(o));
    }
    // Ascending z, so a larger z is drawn later and ends up on top, in agreement with HitTest.
    // std::sort is not stable, so elements of equal z have no guaranteed order.
    std::sort(elements.begin(), elements.end(),
              [](const GUIElement* a, const GUIElement* b) { return LocalZ(a) < LocalZ(b); });
    const UInt32 mask = camera->GetCullingMask();
    const Rectf rect = LayerCameraRect(*camera);
    for (GUIElement* e : elements)
        if (mask & LayerBit(*e))
            e->RenderGUIElement(rect);
}

// Searches the set as the last Render left it; changes queued since then are not seen here.
GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Camera* camera = CameraOf(*this);
    if (!camera || !g_Registry)
        return nullptr;
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, camera->GetNear()));
    // Written as a negated range test so that NaN coordinates are rejected too. The upper bounds
    // are exclusive, as in GUIElement::HitTest.
    if (!(v.x >= 0 && v.x < 1 && v.y >= 0 && v.y < 1))
        return nullptr;
    const Rectf rect = LayerCameraRect(*camera);
    const Rectf& screen = GetCameraRegistry().GetScreenViewportRect();
    // Scales the viewport fraction by the size of the whole screen viewport, not of this camera's
    // rectangle.
    const Vector2f p(v.x * screen.width, v.y * screen.height);
    // Elements on layer 2 are never hit, even when the camera draws them.
    const UInt32 mask = camera->GetCullingMask() & ~(1u << 2);
    GUIElement* best = nullptr;
    float bestZ = -INFINITY;
    for (int id : g_Registry->GetElements())
    {
        Object* o = FindObjectByInstanceID(id);
        if (!o || !o->Is<GUIElement>())
            continue;
        GUIElement* e = static_cast<GUIElement*>(o);
        if (!e->GetGameObjectPtr() || (mask & LayerBit(*e)) == 0)
            continue;
        const float z = LocalZ(e);
        // The strict comparison keeps the first element found when several share the highest z.
        if (e->HitTest(p, rect) && z > bestZ)
        {
            best = e;
            bestZ = z;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// Text

void SetGUITextHooks(const GUITextHooks& hooks)
{
    // Leaves a default font that is already cached in place; ResetGUITextDefaultFont is what makes
    // the next use load it through the new hooks.
    g_TextHooks = hooks;
}

GUITextHooks GetGUITextStandInHooks()
{
    GUITextHooks hooks;
    hooks.resolveFont = &StandInResolveFont;
    hooks.loadDefaultFont = &StandInDefaultFont;
    hooks.getCachedTextMesh = &StandInTextMesh;
    return hooks;
}

void ResetGUITextDefaultFont()
{
    g_DefaultFontLoaded = false;
    g_DefaultFont = GUITextFont();
}

void GUIText::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = Vector2f(0, 0);
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
}

// Chooses font and material separately. The element's own material comes first, then its font's,
// then the default font's; the default font stands in only for a font that did not resolve.
// Callers must test both results, since either can come back empty.
void GUIText::GetFontAndMaterial(GUITextFont& font, Kavra::Material*& material)
{
    font = GUITextFont();
    if (m_Font.GetInstanceID() != 0 && g_TextHooks.resolveFont)
        g_TextHooks.resolveFont(m_Font.GetInstanceID(), font);
    material = m_Material;
    if (font.valid && !material)
        material = font.material;
    // The default font is loaded only when something is still missing, so text with a complete
    // font never triggers the load.
    if (font.valid && material)
        return;
    if (!g_DefaultFontLoaded)
    {
        GUITextFont loaded;
        // A failed load leaves the flag clear, so it is tried and logged again on each call that
        // needs the default.
        if (!g_TextHooks.loadDefaultFont || !g_TextHooks.loadDefaultFont(loaded) || !loaded.valid)
        {
            LogString("Couldn't load default font!");
            font = GUITextFont();
            material = nullptr;
            return;
        }
        // Set before the material check, so a default font without a material is loaded and
        // reported once rather than on every call.
        g_DefaultFontLoaded = true;
        g_DefaultFont = loaded;
        if (!loaded.material)
        {
            LogString("Couldn't load default font material!");
            font = GUITextFont();
            material = nullptr;
            return;
        }
    }
    if (!font.valid)
        font = g_DefaultFont;
    if (!material)
        material = g_DefaultFont.material;
}

// Packs every setting that affects layout into one request for the hook. Drawing and GetScreenRect
// both go through here, so they work from the same measurements.
bool GUIText::GetTextMesh(const GUITextFont& font, GUITextMesh& mesh) const
{
    if (!g_TextHooks.getCachedTextMesh)
        return false;
    GUITextLayout layout;
    layout.text = ToUTF16(m_Text);
    layout.font = font.font;
    layout.anchor = m_Anchor;
    layout.alignment = m_Alignment;
    layout.tabSize = m_TabSize;
    layout.lineSpacing = m_LineSpacing;
    layout.richText = m_RichText;
    layout.pixelCorrect = m_PixelCorrect;
    layout.color = m_Color;
    layout.fontSize = m_FontSize;
    layout.fontStyle = m_FontStyle;
    return g_TextHooks.getCachedTextMesh(layout, mesh);
}

// Anchors 0 to 8 run row by row through a 3 by 3 grid, and the result moves the text block so that
// the chosen point lands on the element's position. For a 100 by 20 mesh, anchor 0 gives (0, 0),
// anchor 4 gives (-50, 10) and anchor 8 gives (-100, 20). Any other value means no offset.
Vector2f GUIText::AnchorOffset(const GUITextMesh& mesh) const
{
    // The anchor's place in the rectangle (0, 0, -w, 2h).
    if (m_Anchor < 0 || m_Anchor > 8)
        return Vector2f(0, 0);
    const float w = mesh.width, h = mesh.height;
    const int column = m_Anchor % 3, row = m_Anchor / 3;
    float x = column == 0 ? 0 : (column == 1 ? -w / 2 : -w);
    float y = row == 0 ? 0 : (row == 1 ? (2 * 0 + 2 * h - h) / 2 : 2 * h - h);
    if (m_PixelCorrect)
    {
        x = Round(x);
        y = Round(y);
    }
    return Vector2f(x, y);
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return;
    GUITextFont font;
    Kavra::Material* material = nullptr;
    GetFontAndMaterial(font, material);
    if (!font.valid || !material)
        return;
    GUITextMesh mesh;
    // The mesh is fetched before any device state is touched, so there is nothing to restore on
    // these early exits.
    if (!GetTextMesh(font, mesh) || !mesh.entry || !g_TextHooks.drawCachedTextMesh)
        return;
    Transform* transform = TransformOf(*this);
    if (!transform)
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixState saved;
    saved.Save(device);

    Vector2f offset = AnchorOffset(mesh);
    // Centred text moves by half the mesh width and right-aligned text by all of it. This applies
    // to drawing only; GetScreenRect leaves it out.
    if (m_Alignment == 1)
        offset.x += m_PixelCorrect ? Round(mesh.width / 2) : mesh.width / 2;
    else if (m_Alignment == 2)
        offset.x += mesh.width;
    const Vector3f p = transform->GetPosition();
    Matrix4x4f view, t, s;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), device, true, false);
        // Position is a fraction of the camera rectangle and the pixel offset is added on top.
        // Rounding the sum puts the text origin on a whole pixel.
        const float x = Round(p.x * cameraRect.width + m_PixelOffset.x);
        const float y = Round(p.y * cameraRect.height + m_PixelOffset.y);
        view.SetTranslate(x, y, 0);
        s.SetScale(1, -1, 1);
        view *= s;
        // The y offset is negated because the flip before it reverses y; the two cancel, so a
        // positive offset still moves the text up, as in GetScreenRect.
        t.SetTranslate(offset.x, -offset.y, 0);
        view *= t;
    }
    else
    {
        Matrix4x4f projection;
        // Here the view spans 0 to 1 on both axes, so text scales with the viewport. With a scale
        // of 0.1 and a pixelScale of 1, sx is 0.005 and a mesh 100 wide covers half the width.
        projection.SetOrtho(0, 1, 0, 1, -1, 100);
        device.SetProjectionMatrix(projection);
        const Vector3f scale = transform->GetLossyScale();
        const float sx = scale.x * font.pixelScale * 0.05f;
        // The negative factor flips y, and so the offset is subtracted below to keep its upward
        // direction.
        const float sy = scale.y * font.pixelScale * -0.05f;
        view.SetTranslate(p.x + offset.x * sx, p.y - offset.y * sy, 0);
        s.SetScale(sx, sy, 1);
        view *= s;
    }
    device.SetViewMatrix(view);
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
        if (const ChannelBindings* channels = material->SetPass(pass, 0))
            g_TextHooks.drawCachedTextMesh(mesh, *channels);
    saved.Restore();
}

// Ignores the rectangle passed in and measures against the registry's screen viewport. The
// arithmetic mirrors RenderGUIElement, so a change to placement there has to be made here as well.
Rectf GUIText::GetScreenRect(const Rectf&)
{
    GUITextFont font;
    if (m_Text.empty())
        return Rectf(0, 0, 0, 0);
    Kavra::Material* material = nullptr;
    GetFontAndMaterial(font, material);
    Transform* transform = TransformOf(*this);
    GUITextMesh mesh;
    if (!font.valid || !transform || !GetTextMesh(font, mesh))
        return Rectf(0, 0, 0, 0);
    const Vector2f offset = AnchorOffset(mesh);
    const Rectf screen = GetCameraRegistryPtr() ? GetCameraRegistry().GetScreenViewportRect() : Rectf(0, 0, 0, 0);
    const float W = screen.width, H = screen.height;
    const Vector3f p = transform->GetPosition();
    Rectf r;
    if (m_PixelCorrect)
    {
        const float x = Round(W * p.x + m_PixelOffset.x), y = Round(H * p.y + m_PixelOffset.y);
        r = Rectf(x + offset.x, y + offset.y, mesh.width, -mesh.height);
    }
    else
    {
        const Vector3f scale = transform->GetLossyScale();
        const float sx = scale.x * font.pixelScale * 0.05f;
        const float sy = scale.y * font.pixelScale * -0.05f;
        r = Rectf((p.x + offset.x * sx) * W, (p.y - offset.y * sy) * H, mesh.width * sx * W, mesh.height * sy * H);
    }
    // Text hangs down from its origin, so the height starts out negative. With y = 300 and a
    // height of -20 this becomes y = 280 and height 20, the form HitTest's range checks need.
    if (r.height < 0)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Texture

GUITexture::GUITexture(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode)
{
    m_CachedMipSkip = Texture::GetMasterTextureLimit();
}

GUITexture::~GUITexture()
{
    // The element holds one reference to its sheet, taken in BuildPropertySheet.
    if (m_Sheet)
        m_Sheet->Release();
}

void GUITexture::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0, 0, 0, 0);
    // With zero borders the inner grid lines fall on the outer ones, so only the centre cell of
    // the nine-slice has any area.
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // Runs after the base class has finished, since it reads the loaded texture reference.
    BuildPropertySheet();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture;
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    if (texture)
    {
        // Recording the size and mip skip here keeps the next RenderGUIElement from seeing a
        // change and building the sheet a second time.
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipSkip = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    }
    else
        m_CachedMipSkip = Texture::GetMasterTextureLimit();
    BuildPropertySheet();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    BuildPropertySheet();
}

void GUITexture::BuildPropertySheet()
{
    Kavra::Material* material = GetGUITextureMaterial();
    Texture* texture = m_Texture;
    // Leaving here keeps the previous sheet. RenderGUIElement checks the texture itself, so an old
    // sheet is not drawn once the texture is gone.
    if (!material || !texture || !material->GetShader())
        return;
    if (m_Sheet)
        m_Sheet->Release();
    // Texture values go into this element's own copy, so elements sharing the material do not
    // overwrite each other. If no copy is made the sheet stays null, and the next render tries
    // again.
    m_Sheet = material->GetShader()->CopyDefaultProperties();
    if (m_Sheet)
        ApplyGUITextureToSheet(*m_Sheet, *texture);
}

// Combines a part relative to the camera rectangle with a pixel inset. At width 800, position 0.5,
// scale 0.2 and an inset of x 10 and width 20, the edges are 0.4 * 800 + 10 = 330 and 0.6 * 800 +
// 30 = 510. With zero scale the size is exactly that of the inset. The camera rectangle's own
// origin is not added.
Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    Transform* transform = TransformOf(*this);
    if (!transform)
        return Rectf(0, 0, 0, 0);
    const Vector3f p = transform->GetPosition();
    const Vector3f s = transform->GetLossyScale();
    const float w = cameraRect.width, h = cameraRect.height;
    const Rectf& inset = m_PixelInset;
    const float xMin = (p.x - s.x / 2) * w + inset.x;
    const float xMax = (p.x + s.x / 2) * w + inset.x + inset.width;
    const float yMin = (p.y - s.y / 2) * h + inset.y;
    const float yMax = (p.y + s.y / 2) * h + inset.y + inset.height;
    return Rectf(xMin, yMin, xMax - xMin, yMax - yMin);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = m_Texture;
    if (!texture)
        return;
    const int mipSkip = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    // The texture's size and the global mip limit can change without a call to SetTexture, so they
    // are compared on each draw and the sheet is rebuilt only when one differs or no sheet exists.
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        mipSkip != m_CachedMipSkip || !m_Sheet)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipSkip = mipSkip;
        BuildPropertySheet();
    }
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixState saved;
    saved.Save(device);
    LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), device, true, false);
    DrawNineSlice(GetScreenRect(cameraRect), *texture);
    saved.Restore();
}

void GUITexture::DrawNineSlice(const Rectf& r, Texture& texture)
{
    Kavra::Material* material = GetGUITextureMaterial();
    Shader* shader = material ? material->GetShader() : nullptr;
    DynamicVBO* vbo = GetGfxDevice().GetDynamicVBO();
    if (!shader || !m_Sheet || !vbo)
        return;
    const uint32_t channels =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    void* vertexData = nullptr;
    void* indexData = nullptr;
    // A 4 by 4 grid of corners gives 16 vertices, and its 9 cells of two triangles each give 54
    // indices.
    if (!vbo->GetChunk(channels, 16, 54, kDrawIndexedTriangles, &vertexData, &indexData))
        return;
    // WriteNineSlice fills the buffer as an array of GUIVertex, so a different stride would
    // scramble it. The chunk is already held at this point and is given back with nothing used.
    if (vbo->GetChunkStride() != sizeof(GUIVertex))
    {
        vbo->ReleaseChunk(0, 0);
        return;
    }
    // Rounds the edges rather than the size, so two rectangles sharing an edge also share it after
    // rounding.
    const float x0 = Round(r.x), x1 = Round(r.x + r.width), y0 = Round(r.y), y1 = Round(r.y + r.height);
    const float W = float(texture.GetDataWidth()), H = float(texture.GetDataHeight());
    const float L = float(m_LeftBorder), R = float(m_RightBorder), B = float(m_BottomBorder), T = float(m_TopBorder);
    // Borders keep their size in pixels while the middle stretches. A 64-wide texture with borders
    // of 8 drawn from 0 to 100 has x at 0, 8, 92, 100 and u at 0, 0.125, 0.875, 1.
    const float xs[4] = {x0, x0 + L, x1 - R, x1};
    const float us[4] = {0, L / W, 1 - R / W, 1};
    const float ys[4] = {y0, y0 + B, y1 - T, y1};
    const float vs[4] = {0, B / H, 1 - T / H, 1};
    WriteNineSlice(xs, ys, us, vs, ColorRGBA32(m_Color), static_cast<GUIVertex*>(vertexData),
                   static_cast<uint16_t*>(indexData));
    // The mapped pointers must not be written after this, and the counts have to match what was
    // filled in.
    vbo->ReleaseChunk(16, 54);
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
        if (const ChannelBindings* bindings = shader->ApplyPass(0, pass, uintptr_t(this), m_Sheet))
            vbo->DrawChunk(*bindings);
}

// ---------------------------------------------------------------------------
// Camera rendering and registration

void RenderGUILayerForCamera(Camera& camera)
{
    Kavra::GameObject* go = camera.GetGameObjectPtr();
    GUILayer* layer = go ? go->QueryComponent<GUILayer>() : nullptr;
    if (layer && layer->GetEnabled())
        layer->Render();
}

void RenderFlaresForCamera(Camera& camera)
{
    Kavra::GameObject* go = camera.GetGameObjectPtr();
    FlareLayer* layer = go ? go->QueryComponent<FlareLayer>() : nullptr;
    // The component acts as a per-camera switch; the drawing itself is done by the shared flare
    // manager.
    if (layer && layer->GetEnabled())
        GetFlareManager().RenderFlares();
}

void RegisterGUIElementClasses()
{
    if (!g_TextHooks.getCachedTextMesh)
        g_TextHooks = GetGUITextStandInHooks();
    RegisterClassCallbacks(
        GUIElement::kClassID, [] { RegisterObjectClass<GUIElement>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        GUIText::kClassID, [] { RegisterObjectClass<GUIText>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        GUITexture::kClassID, [] { RegisterObjectClass<GUITexture>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        GUILayer::kClassID, [] { RegisterObjectClass<GUILayer>(); },
        [] {
            // A repeated call keeps the existing registry and the elements in it.
            if (!g_Registry)
                g_Registry = new GUIElementRegistry();
        },
        nullptr,
        [] {
            delete g_Registry;
            // Cleared so that elements leaving later find null and skip queueing instead of
            // touching freed memory.
            g_Registry = nullptr;
        });
}
