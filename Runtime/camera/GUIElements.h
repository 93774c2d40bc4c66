#pragma once
// The legacy screen GUI: elements placed by their Transform in viewport
// units (x, y) and ordered by local z, drawn after the scene by each
// camera's GUI layer, which also finds the element under a screen point.
// Two kinds exist: text and texture.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/ObjectRef.h"

class Camera;
class Texture;
struct ChannelBindings;
namespace Kavra
{
class Material;
}
namespace Lumaform
{
class RuntimePropertySheet;
}

class GUIElement : public Behaviour
{
    DECLARE_ABSTRACT_OBJECT_CLASS(GUIElement, Behaviour, 133)
    DECLARE_OBJECT_SERIALIZE(GUIElement)
public:
    GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // cameraRect: the camera's pixel rectangle; only its size is used.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);

    void AddToUpdateList() override;
    void RemoveFromUpdateList() override;
};

// Every registered element, shared by all GUI layers; changes wait in a
// queue until the next layer renders.
class GUIElementRegistry
{
public:
    void QueueChange(bool add, int instanceID) { m_Pending.emplace_back(add, instanceID); }
    void ApplyPendingChanges();
    const std::set<int>& GetElements() const { return m_Elements; }

private:
    std::set<int> m_Elements;
    std::vector<std::pair<bool, int>> m_Pending;
};

GUIElementRegistry* GetGUIElementRegistryPtr();

class GUILayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUILayer, Behaviour, 92)
    DECLARE_OBJECT_SERIALIZE(GUILayer)
public:
    GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    // Draws every registered element the layer's camera renders.
    void Render();
    // The topmost element under the screen point, or null.
    GUIElement* HitTest(const Vector2f& screenPoint);
};

// What GUI text needs of fonts and text layout. Until the text subsystem
// fills these, a stand-in lays out a fixed-advance block (half the font size
// per character, the font size per line, 16 without a size override) and
// has no glyphs to draw.
struct GUITextFont
{
    bool valid = false;
    Object* font = nullptr;
    Kavra::Material* material = nullptr;
    float pixelScale = 1;
};
struct GUITextLayout
{
    std::u16string text;
    Object* font = nullptr;
    int anchor = 0, alignment = 0;
    float tabSize = 4, lineSpacing = 1;
    bool richText = true, pixelCorrect = true;
    ColorRGBA32 color;
    int fontSize = 0, fontStyle = 0;
};
struct GUITextMesh
{
    float width = 0, height = 0;
    // Opaque cache entry of the text subsystem; null: nothing to draw.
    const void* entry = nullptr;
};
struct GUITextHooks
{
    // The font a reference names, with its default material.
    bool (*resolveFont)(int fontInstanceID, GUITextFont& out) = nullptr;
    // The built-in "Arial.ttf"; false when it cannot be loaded.
    bool (*loadDefaultFont)(GUITextFont& out) = nullptr;
    bool (*getCachedTextMesh)(const GUITextLayout& layout, GUITextMesh& out) = nullptr;
    void (*drawCachedTextMesh)(const GUITextMesh& mesh, const ChannelBindings& channels) = nullptr;
};
void SetGUITextHooks(const GUITextHooks& hooks);
GUITextHooks GetGUITextStandInHooks();
// Forgets the default font (tests).
void ResetGUITextDefaultFont();

class GUIText : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement, 132)
    DECLARE_OBJECT_SERIALIZE(GUIText)
public:
    GUIText(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}
    void ResetToDefaults() override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;
    // Font and material used for drawing; either may be missing.
    void GetFontAndMaterial(GUITextFont& font, Kavra::Material*& material);

    std::string m_Text;
    SInt16 m_Alignment = 0;
    SInt16 m_Anchor = 0;
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    bool m_PixelCorrect = true;
    bool m_RichText = true;
    Vector2f m_PixelOffset = Vector2f(0, 0);
    int m_FontSize = 0;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    PPtr<Object> m_Font;
    PPtr<Kavra::Material> m_Material;

private:
    bool GetTextMesh(const GUITextFont& font, GUITextMesh& mesh) const;
    Vector2f AnchorOffset(const GUITextMesh& mesh) const;
};

class GUITexture : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUITexture, GUIElement, 131)
    DECLARE_OBJECT_SERIALIZE(GUITexture)
public:
    GUITexture(MemoryLabel label, ObjectCreationMode mode);
    ~GUITexture() override;
    void ResetToDefaults() override;
    void FinishLoad(int mode) override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;
    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    void SetColor(const ColorRGBAf& color);

    int m_LeftBorder = 0, m_RightBorder = 0, m_TopBorder = 0, m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    Rectf m_PixelInset = Rectf(0, 0, 0, 0);

private:
    void BuildPropertySheet();
    void DrawNineSlice(const Rectf& r, Texture& texture);

    Lumaform::RuntimePropertySheet* m_Sheet = nullptr;
    int m_CachedWidth = 0, m_CachedHeight = 0, m_CachedMipSkip = 0;
};

// The camera's GUI layer and flare layer, when enabled; camera rendering
// calls these after the scene.
void RenderGUILayerForCamera(Camera& camera);
void RenderFlaresForCamera(Camera& camera);
// Registers the GUI element, text, texture and layer classes.
void RegisterGUIElementClasses();

// In the header: the data builder writes these classes from descriptions.
template<class TransferFunction>
void GUIElement::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", 0x800);
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor", 0x800);
    transfer.Transfer(m_Alignment, "m_Alignment", 0x800);
    TRANSFER(m_PixelOffset);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_TabSize);
    TRANSFER(m_Font);
    TRANSFER(m_Material);
    TRANSFER(m_FontSize);
    TRANSFER(m_FontStyle);
    TRANSFER(m_Color);
    TRANSFER(m_PixelCorrect);
    TRANSFER(m_RichText);
    transfer.Align();
}

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    TRANSFER(m_PixelInset);
    TRANSFER(m_LeftBorder);
    TRANSFER(m_RightBorder);
    TRANSFER(m_TopBorder);
    TRANSFER(m_BottomBorder);
}
