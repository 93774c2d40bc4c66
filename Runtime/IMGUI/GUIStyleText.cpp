/*
 * Turns text into a laid-out mesh, draws it and answers cursor queries about it. LayOutGUIText
 * fills a GUIStyleText with a generator and a size, and the other functions work from that result,
 * treating a null generator as nothing to draw or find. Drawing sets the device matrices back when
 * done, but the GUI text material keeps the texture of the font drawn last.
 */
#include "Runtime/IMGUI/GUIStyleText.h"

#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshGenerator.h"

namespace
{
// The GUI lays text out with tab stops of 16 spaces, single line spacing and
// whole pixels.
constexpr float kGUITabSize = 16.0f;
constexpr float kGUILineSpacing = 1.0f;
} // namespace

bool LayOutGUIText(const UTF16String& text, Font* font, int alignment, float wrapWidth, bool richText,
                   ColorRGBA32 color, int fontSize, int fontStyle, GUIStyleText& out)
{
    // Cleared first, so a failure leaves no generator from an earlier layout behind.
    out = GUIStyleText();
    if (font == nullptr || text.IsEmpty())
        return false;
    // Anchors outside the table would match any entry: they lay out as the
    // upper left.
    const int anchor = alignment >= 0 && alignment <= 8 ? alignment : 0;
    TextMeshGenerator* generator =
        GetTextMeshGenerator(text, font, anchor, kTextAlignmentFromAnchor, wrapWidth, kGUITabSize, kGUILineSpacing,
                             richText, true, color, fontSize, fontStyle);
    if (generator == nullptr)
        return false;
    out.generator = generator;
    out.size = Vector2f(generator->GetTextRect().width, generator->GetTextRect().height);
    return true;
}

void DrawGUIText(Font& font, const Rectf& textRect, const GUIStyleText& text)
{
    GfxDevice* device = CurrentGfxDevice();
    Kavra::Material* material = GetGUITextMaterial();
    if (text.generator == nullptr || device == nullptr || material == nullptr)
        return;
    // Looked up per call: the name table is rebuilt when the shader runtime restarts.
    const FastPropertyName kColor("_Color");
    const FastPropertyName kMainTex("_MainTex");
    // The text colour is in the vertices.
    material->SetColor(kColor, ColorRGBAf(1, 1, 1, 1));
    // The font's own texture comes first, then the main texture of its material. The cast gives
    // null if that is not a Texture.
    Texture* texture = font.GetTexture().Dereference();
    if (texture == nullptr)
        if (Kavra::Material* fontMaterial = font.GetDefaultMaterial().Dereference())
            texture = dynamic_cast<Texture*>(fontMaterial->GetTexture(kMainTex));
    material->GetWritableProperties().SetTexture(kMainTex, texture);
    // The texture was written straight into the properties, so the change is announced by hand,
    // before SetPass uses the material.
    material->MarkPropertiesChanged();

    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    const Vector2f offset = text.generator->GetTextOffset(textRect);
    Matrix4x4f view;
    view.SetTranslate(offset.x, offset.y, 0.0f);
    // The view matrix moves the text into place; its vertices stay as they were generated.
    device->SetViewMatrix(view);
    const int passes = material->GetPassCount();
    // A pass without channel bindings is skipped and the remaining ones still draw.
    for (int pass = 0; pass < passes; ++pass)
        if (const ChannelBindings* channels = material->SetPass(pass, 0))
            text.generator->Render(*channels);
    // Whatever is drawn next would otherwise be shifted by this text's offset.
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld.GetPtr());
}

Vector2f GetGUITextCursorPosition(const GUIStyleText& text, const Rectf& rect, int index)
{
    return text.generator ? text.generator->GetCursorPosition(rect, index) : Vector2f(0.0f, 0.0f);
}

int GetGUITextCursorIndex(const GUIStyleText& text, const Rectf& rect, Vector2f point)
{
    return text.generator ? text.generator->GetCursorIndexAtPosition(rect, point) : 0;
}
