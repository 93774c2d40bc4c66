/*
 * Turns the component's text and settings into a mesh and gives it to the MeshRenderer beside it.
 * Setters compare the new value first and call ApplyToMesh only on a change. ApplyToMesh gets
 * laid-out geometry from the generator, transforms a copy into the component's own mesh and
 * assigns that mesh to the renderer. Loading and adding the component also connect the renderer,
 * but only while the game object is active.
 */
#include "Runtime/text/TextMesh.h"

#include <cstring>

#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/text/UTF16String.h"

namespace
{
// Registered for the class ID of TextMesh, which is what makes the cast valid.
void OnTextMeshDidAddComponent(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<TextMesh*>(receiver)->SetupMeshRenderer();
}

MeshRenderer* FindMeshRenderer(Kavra::GameObject& go)
{
    return static_cast<MeshRenderer*>(go.FindComponentExactClass(MeshRenderer::GetClassIDStatic()));
}

// Returns whether the field changed, so that a setter with an equal value costs no rebuild.
template<class T>
bool Change(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

TextMesh::TextMesh(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode)
{
}

// The mesh comes from GetMesh and belongs to this component, so it is destroyed with it; it is
// null if it was never requested.
TextMesh::~TextMesh()
{
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
}

void TextMesh::RegisterClass()
{
    RegisterObjectClass<TextMesh>();
    RegisterMessageHandler(kClassID, kDidAddComponent, &OnTextMeshDidAddComponent);
}

// Sets the fields directly, without a rebuild, so a mesh already built keeps its geometry until
// the next ApplyToMesh.
void TextMesh::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_OffsetZ = 0;
    m_CharacterSize = 1;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1;
    m_TabSize = 4;
}

void TextMesh::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    Kavra::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    SetupMeshRenderer();
    ApplyToMesh();
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font.Dereference())
        return font;
    return GetBuiltinDefaultFont();
}

// The flags keep the mesh hidden and out of saved data; it can be built again from the text and
// the settings.
Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = NewObjectFromCode<Mesh>(kMemBaseObject);
        m_Mesh->FinishLoad(kFinishLoadCreated);
        m_Mesh->SetHideFlags(kHideAndDontSave);
    }
    return m_Mesh;
}

void TextMesh::SetupMeshRenderer()
{
    Kavra::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    if (MeshRenderer* renderer = FindMeshRenderer(*go))
        renderer->SetSharedMesh(GetMesh());
}

// Safe to repeat: each call starts again from the generator's geometry, so scale and offset do not
// add up.
void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    Font* font = GetFont();
    if (font == nullptr)
    {
        // No font at all: nothing to show.
        mesh->Clear(true);
        return;
    }
    TextMeshGenerator* entry =
        GetTextMeshGenerator(UTF16String(std::string_view(m_Text)), font, m_Anchor, m_Alignment, 0, m_TabSize,
                             m_LineSpacing, m_RichText, false, m_Color, m_FontSize, m_FontStyle);
    const Rectf& rect = entry->GetTextRect();
    const float w = rect.width, h = rect.height;
    Vector2f offset = entry->GetTextOffset(Rectf(0, 0, -w, 2 * h));
    // The layout centres lines around x = 0 or ends them there. This brings the left edge back to
    // 0: a centred text 80 wide runs from -40 to 40 and needs +40, a right-aligned one +80.
    if (m_Alignment == 1)
        offset.x += w / 2;
    else if (m_Alignment == 2)
        offset.x += w;
    const float k = font->GetPixelScale() * m_CharacterSize;

    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 0) = k;
    // Negative because the layout grows downwards and the scene upwards.
    matrix.Get(1, 1) = -k;
    matrix.Get(2, 2) = k;
    // The offset is in layout units, so it is scaled like the vertices: with k = 0.1, x = 10 and
    // an offset of 5 give 1.5. m_OffsetZ is used unscaled.
    matrix.Get(0, 3) = offset.x * k;
    matrix.Get(1, 3) = offset.y * k;
    matrix.Get(2, 3) = m_OffsetZ;
    if (Mesh* source = entry->GetMesh())
    {
        // Works on a copy so that the generator's mesh stays unchanged by this component's scale
        // and anchor.
        mesh->CopyTransformed(*source, matrix);
        AABB bounds;
        TransformAABB(source->GetBounds(), matrix, bounds);
        mesh->SetBounds(bounds);
    }
    if (Kavra::GameObject* go = GetGameObjectPtr())
        if (MeshRenderer* renderer = FindMeshRenderer(*go))
            renderer->SetSharedMesh(mesh);
}

void TextMesh::SetText(std::string_view text)
{
    // Compares lengths first, then bytes, so memcmp never reads beyond the shorter text.
    if (m_Text.size() == text.size() && std::memcmp(m_Text.data(), text.data(), text.size()) == 0)
        return;
    m_Text = text;
    ApplyToMesh();
}

void TextMesh::SetFont(PPtr<Font> font)
{
    // Compares the references, not the fonts they lead to.
    if (Change(m_Font, font))
        ApplyToMesh();
}

void TextMesh::SetFontSize(int size)
{
    if (Change(m_FontSize, size))
        ApplyToMesh();
}

void TextMesh::SetFontStyle(int style)
{
    if (Change(m_FontStyle, style))
        ApplyToMesh();
}

void TextMesh::SetAlignment(SInt16 alignment)
{
    if (Change(m_Alignment, alignment))
        ApplyToMesh();
}

void TextMesh::SetOffsetZ(float offset)
{
    if (Change(m_OffsetZ, offset))
        ApplyToMesh();
}

void TextMesh::SetAnchor(SInt16 anchor)
{
    if (Change(m_Anchor, anchor))
        ApplyToMesh();
}

void TextMesh::SetCharacterSize(float size)
{
    if (Change(m_CharacterSize, size))
        ApplyToMesh();
}

void TextMesh::SetLineSpacing(float spacing)
{
    if (Change(m_LineSpacing, spacing))
        ApplyToMesh();
}

void TextMesh::SetTabSize(float size)
{
    if (Change(m_TabSize, size))
        ApplyToMesh();
}

void TextMesh::SetRichText(bool rich)
{
    if (Change(m_RichText, rich))
        ApplyToMesh();
}

void TextMesh::SetColor(ColorRGBA32 color)
{
    if (m_Color.GetUInt32() == color.GetUInt32())
        return;
    m_Color = color;
    ApplyToMesh();
}

// Each mesh holds its own copy of the glyph texture coordinates, so a rebuilt font texture
// requires every text mesh to be laid out again.
void RebuildAllTextMeshes()
{
    DynamicArray<TextMesh*> meshes;
    FindObjectsOfType<TextMesh>(meshes);
    for (TextMesh* textMesh : meshes)
        textMesh->ApplyToMesh();
}
