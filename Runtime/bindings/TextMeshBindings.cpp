// KavraEngine.TextMesh.
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/text/TextMesh.h"

namespace
{
// Exposes the properties of a text mesh to scripts. The accessors go through this one lookup from
// managed object to native component and then call the matching getter or setter, so the component
// itself holds the state and nothing is cached here. What the bindings add is conversion: strings,
// font references, 16-bit enum values, and colours between 8-bit and float channels.
TextMesh& TextMeshOf(MonoObject* self)
{
    return ManagedObjectRef<TextMesh>::GetReference(self);
}

MonoString* TextMesh_get_text(MonoObject* self)
{
    const EngineString& text = TextMeshOf(self).GetText();
    // The length is passed along, so the managed string covers the whole stored text and does not
    // depend on a terminating zero.
    return NewManagedStringWithLength(text.data(), int(text.size()));
}

void TextMesh_set_text(MonoObject* self, MonoString* text)
{
    TextMeshOf(self).SetText(BindingStringToCpp(text));
}

MonoObject* TextMesh_get_font(MonoObject* self)
{
    // Goes from the native font back to its managed object, the reverse of the setter below.
    return GetManagedWrapper(TextMeshOf(self).GetFont());
}

void TextMesh_set_font(MonoObject* self, MonoObject* font)
{
    // The font is stored by instance ID through a PPtr, so the setter does not need to fetch the
    // native Font object itself.
    TextMeshOf(self).SetFont(PPtr<Font>(GetInstanceIDFromManaged(font)));
}

int TextMesh_get_fontSize(MonoObject* self)
{
    return TextMeshOf(self).GetFontSize();
}

void TextMesh_set_fontSize(MonoObject* self, int size)
{
    TextMeshOf(self).SetFontSize(size);
}

int TextMesh_get_fontStyle(MonoObject* self)
{
    return TextMeshOf(self).GetFontStyle();
}

void TextMesh_set_fontStyle(MonoObject* self, int style)
{
    TextMeshOf(self).SetFontStyle(style);
}

float TextMesh_get_offsetZ(MonoObject* self)
{
    return TextMeshOf(self).GetOffsetZ();
}

void TextMesh_set_offsetZ(MonoObject* self, float offset)
{
    TextMeshOf(self).SetOffsetZ(offset);
}

int TextMesh_get_alignment(MonoObject* self)
{
    return TextMeshOf(self).GetAlignment();
}

void TextMesh_set_alignment(MonoObject* self, int alignment)
{
    // The native side keeps the value in 16 bits. The small enum values fit, but a larger int is
    // cut to its low 16 bits: 65537 becomes 1. The anchor setter narrows in the same way.
    TextMeshOf(self).SetAlignment(SInt16(alignment));
}

int TextMesh_get_anchor(MonoObject* self)
{
    return TextMeshOf(self).GetAnchor();
}

void TextMesh_set_anchor(MonoObject* self, int anchor)
{
    TextMeshOf(self).SetAnchor(SInt16(anchor));
}

float TextMesh_get_characterSize(MonoObject* self)
{
    return TextMeshOf(self).GetCharacterSize();
}

void TextMesh_set_characterSize(MonoObject* self, float size)
{
    TextMeshOf(self).SetCharacterSize(size);
}

float TextMesh_get_lineSpacing(MonoObject* self)
{
    return TextMeshOf(self).GetLineSpacing();
}

void TextMesh_set_lineSpacing(MonoObject* self, float spacing)
{
    TextMeshOf(self).SetLineSpacing(spacing);
}

float TextMesh_get_tabSize(MonoObject* self)
{
    return TextMeshOf(self).GetTabSize();
}

void TextMesh_set_tabSize(MonoObject* self, float size)
{
    TextMeshOf(self).SetTabSize(size);
}

MonoBoolean TextMesh_get_richText(MonoObject* self)
{
    return TextMeshOf(self).GetRichText();
}

void TextMesh_set_richText(MonoObject* self, MonoBoolean rich)
{
    // MonoBoolean is an integer type, so the comparison turns whatever nonzero value arrives into
    // a plain true.
    TextMeshOf(self).SetRichText(rich != 0);
}

void TextMesh_INTERNAL_get_color(MonoObject* self, ColorRGBAf* out)
{
    // The stored channels are bytes; dividing by 255 maps 0 to 0.0, 51 to 0.2 and 255 to 1.0.
    const ColorRGBA32 c = TextMeshOf(self).GetColor();
    *out = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void TextMesh_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* color)
{
    // Reduces the floats to bytes, so a colour read back may differ slightly from the one set: 0.5
    // has no exact byte, and its neighbours 127 and 128 read back as about 0.498 and 0.502.
    TextMeshOf(self).SetColor(ColorRGBA32(*color));
}

// Getters and setters are separate entries, so a new property needs two lines here. The names must
// match the managed declarations, as Mono looks the calls up by them; the two colour entries carry
// the INTERNAL_ prefix because colours travel by pointer.
const InternalCallEntry kCalls[] = {
    InternalCall<&TextMesh_get_text>("KavraEngine.TextMesh::get_text"),
    InternalCall<&TextMesh_set_text>("KavraEngine.TextMesh::set_text"),
    InternalCall<&TextMesh_get_font>("KavraEngine.TextMesh::get_font"),
    InternalCall<&TextMesh_set_font>("KavraEngine.TextMesh::set_font"),
    InternalCall<&TextMesh_get_fontSize>("KavraEngine.TextMesh::get_fontSize"),
    InternalCall<&TextMesh_set_fontSize>("KavraEngine.TextMesh::set_fontSize"),
    InternalCall<&TextMesh_get_fontStyle>("KavraEngine.TextMesh::get_fontStyle"),
    InternalCall<&TextMesh_set_fontStyle>("KavraEngine.TextMesh::set_fontStyle"),
    InternalCall<&TextMesh_get_offsetZ>("KavraEngine.TextMesh::get_offsetZ"),
    InternalCall<&TextMesh_set_offsetZ>("KavraEngine.TextMesh::set_offsetZ"),
    InternalCall<&TextMesh_get_alignment>("KavraEngine.TextMesh::get_alignment"),
    InternalCall<&TextMesh_set_alignment>("KavraEngine.TextMesh::set_alignment"),
    InternalCall<&TextMesh_get_anchor>("KavraEngine.TextMesh::get_anchor"),
    InternalCall<&TextMesh_set_anchor>("KavraEngine.TextMesh::set_anchor"),
    InternalCall<&TextMesh_get_characterSize>("KavraEngine.TextMesh::get_characterSize"),
    InternalCall<&TextMesh_set_characterSize>("KavraEngine.TextMesh::set_characterSize"),
    InternalCall<&TextMesh_get_lineSpacing>("KavraEngine.TextMesh::get_lineSpacing"),
    InternalCall<&TextMesh_set_lineSpacing>("KavraEngine.TextMesh::set_lineSpacing"),
    InternalCall<&TextMesh_get_tabSize>("KavraEngine.TextMesh::get_tabSize"),
    InternalCall<&TextMesh_set_tabSize>("KavraEngine.TextMesh::set_tabSize"),
    InternalCall<&TextMesh_get_richText>("KavraEngine.TextMesh::get_richText"),
    InternalCall<&TextMesh_set_richText>("KavraEngine.TextMesh::set_richText"),
    InternalCall<&TextMesh_INTERNAL_get_color>("KavraEngine.TextMesh::INTERNAL_get_color"),
    InternalCall<&TextMesh_INTERNAL_set_color>("KavraEngine.TextMesh::INTERNAL_set_color"),
};
} // namespace

// Refers to the table above, so it has to come after it.
KAVRA_INTERNAL_CALL_TABLE(TextMesh, kCalls);
