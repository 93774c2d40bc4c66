#pragma once
// TextMesh: text in the scene. The component lays its text out through the
// text-mesh cache, copies the geometry into a mesh of its own scaled into
// world units (the font's pixel scale times the character size, y up) and
// placed by its anchor, and hands that mesh to the MeshRenderer on its game
// object, which draws it with its own materials. The mesh is rebuilt when a
// property changes, when the component loads or is added, and when a font
// texture is rebuilt.
#include <string_view>

#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/text/Font.h"

class Mesh;

enum
{
    kClassTextMesh = 102,
};

class TextMesh : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(TextMesh, Kavra::Component, kClassTextMesh)
    DECLARE_OBJECT_SERIALIZE(TextMesh)
public:
    TextMesh(MemoryLabel label, ObjectCreationMode mode);
    ~TextMesh() override;

    static void RegisterClass();
    void FinishLoad(int mode) override;
    void ResetToDefaults() override;

    // The component's font, else the built-in default font (null without it).
    Font* GetFont() const;
    // The component's own mesh, made on first use.
    Mesh* GetMesh();
    Mesh* GetMeshIfExists() const { return m_Mesh; }
    void ApplyToMesh();
    // Gives the mesh to the game object's MeshRenderer when the object is
    // active in the hierarchy.
    void SetupMeshRenderer();

    // Each setter rebuilds the mesh when the value changes.
    void SetText(std::string_view text);
    void SetFont(PPtr<Font> font);
    void SetFontSize(int size);
    void SetFontStyle(int style);
    void SetAlignment(SInt16 alignment);
    void SetOffsetZ(float offset);
    void SetAnchor(SInt16 anchor);
    void SetCharacterSize(float size);
    void SetLineSpacing(float spacing);
    void SetTabSize(float size);
    void SetRichText(bool rich);
    void SetColor(ColorRGBA32 color);

    const EngineString& GetText() const { return m_Text; }
    PPtr<Font> GetFontReference() const { return m_Font; }
    int GetFontSize() const { return m_FontSize; }
    int GetFontStyle() const { return m_FontStyle; }
    SInt16 GetAlignment() const { return m_Alignment; }
    float GetOffsetZ() const { return m_OffsetZ; }
    SInt16 GetAnchor() const { return m_Anchor; }
    float GetCharacterSize() const { return m_CharacterSize; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetTabSize() const { return m_TabSize; }
    bool GetRichText() const { return m_RichText; }
    ColorRGBA32 GetColor() const { return m_Color; }

private:
    EngineString m_Text;
    float m_OffsetZ = 0;
    float m_CharacterSize = 1;
    float m_LineSpacing = 1;
    SInt16 m_Anchor = 0;
    SInt16 m_Alignment = 0;
    float m_TabSize = 4;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    bool m_RichText = true;
    PPtr<Font> m_Font;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    Mesh* m_Mesh = nullptr;
};

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}

// The class registrations of the text area: fonts and text meshes.
void RegisterTextClasses();
