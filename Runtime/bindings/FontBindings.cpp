// KavraEngine.Font.
#include <cstring>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/UTF16String.h"

namespace
{
// Shared by the calls that work on an existing font; Font_Internal_CreateFont does not use it, as
// its wrapper has no font yet.
Font& FontOf(MonoObject* self)
{
    return ManagedObjectRef<Font>::GetReference(self);
}

void Font_Internal_CreateFont(MonoObject* self, MonoString* name)
{
    // Checked before anything is created, so a null wrapper cannot leave behind a font that no
    // script can reach.
    CheckNotNullOrRaise(self);
    Font* font = NewObjectFromCode<Font>(kMemBaseObject);
    // Reset comes before the name is set, so it cannot undo it, and binding comes last, so the
    // wrapper is tied only to a font that is ready.
    ResetNewObject(font);
    font->SetName(BindingStringToCpp(name).c_str());
    BindManagedWrapper(self, font);
}

MonoObject* Font_get_material(MonoObject* self)
{
    // The font refers to its material through a PPtr, which is resolved on each read.
    return GetManagedWrapper(FontOf(self).GetDefaultMaterial().Dereference());
}

void Font_set_material(MonoObject* self, MonoObject* material)
{
    // Only the instance ID is taken from the wrapper, so the material itself is not looked up
    // here.
    FontOf(self).SetDefaultMaterial(PPtr<Kavra::Material>(GetInstanceIDFromManaged(material)));
}

MonoBoolean Font_HasCharacter(MonoObject* self, mono_unichar2 character)
{
    return FontOf(self).HasCharacter(character, 0, 0);
}

MonoArray* Font_get_fontNames(MonoObject* self)
{
    const DynamicArray<EngineString>& names = FontOf(self).GetFontNames();
    // A fresh array on each read: changing its elements does not touch the font until the array is
    // assigned back through set_fontNames.
    MonoArray* array = NewManagedArray(mono_get_string_class(), sizeof(MonoString*), int(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        SetManagedArrayElementRef(array, int(i), reinterpret_cast<MonoObject*>(NewManagedString(names[i].c_str())));
    return array;
}

void Font_set_fontNames(MonoObject* self, MonoArray* names)
{
    Font& font = FontOf(self);
    // The whole list is built first and handed over in one call, so the font does not see a
    // half-filled list. An empty array gives an empty list.
    DynamicArray<EngineString> list(kMemFont);
    const int count = ManagedArrayLength(names);
    for (int i = 0; i < count; ++i)
        list.push_back(BindingStringToCpp(reinterpret_cast<MonoString*>(GetManagedArrayElementRef(names, i))));
    font.SetFontNames(list);
}

// Copies field by field into the structure that scripts see. Its layout has to match the managed
// CharacterInfo, because get_characterInfo and set_characterInfo move it as raw bytes.
ScriptingCharacterInfo ToScripting(const CharacterInfo& info)
{
    ScriptingCharacterInfo out;
    out.index = info.index;
    out.uv = info.uv;
    out.vert = info.vert;
    out.width = info.width;
    out.size = info.size;
    out.style = info.style;
    out.flipped = info.flipped ? 1 : 0;
    return out;
}

MonoArray* Font_get_characterInfo(MonoObject* self)
{
    const DynamicArray<CharacterInfo>& rects = FontOf(self).GetCharacterRects();
    const CommonScriptingClasses* classes = GetCommonScriptingClassesOrNull();
    // The array cannot be made without its element class, so this is tested before the allocation.
    if (classes == nullptr || classes->characterInfo == nullptr)
        RaiseNullReferenceFormatted("%s", "CharacterInfo");
    MonoArray* array = NewManagedArray(classes->characterInfo, int(sizeof(ScriptingCharacterInfo)), int(rects.size()));
    for (size_t i = 0; i < rects.size(); ++i)
    {
        const ScriptingCharacterInfo record = ToScripting(rects[i]);
        // The elements are structures stored inline, so they are copied as bytes, unlike the
        // string references in get_fontNames. The record size is also the step between elements:
        // element 2 starts at 2 * sizeof record.
        std::memcpy(ManagedArrayElementAddress(array, int(i), int(sizeof record)), &record, sizeof record);
    }
    return array;
}

void Font_set_characterInfo(MonoObject* self, MonoArray* infos)
{
    Font& font = FontOf(self);
    DynamicArray<CharacterInfo> rects(kMemFont);
    const int count = ManagedArrayLength(infos);
    // Sized up front so that the loop can fill the entries by index.
    rects.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        ScriptingCharacterInfo record;
        std::memcpy(&record, ManagedArrayElementAddress(infos, i, int(sizeof record)), sizeof record);
        CharacterInfo& info = rects[size_t(i)];
        info.index = record.index;
        info.uv = record.uv;
        info.vert = record.vert;
        info.width = record.width;
        info.size = record.size;
        info.style = record.style;
        // Any nonzero value counts as flipped, and ToScripting writes back only 0 or 1, so a 2 set
        // by a script would read back as 1.
        info.flipped = record.flipped != 0;
    }
    font.SetCharacterRects(rects);
}

void Font_RequestCharactersInTexture(MonoObject* self, MonoString* characters, int size, int style)
{
    Font& font = FontOf(self);
    // The font takes UTF-16 text by pointer and length; this local keeps the characters alive
    // during the call.
    const UTF16String text(BindingStringToCpp(characters));
    font.CacheFontForText(text.GetText(), text.GetLength(), size, style);
}

MonoBoolean Font_GetCharacterInfo(MonoObject* self, mono_unichar2 character, ScriptingCharacterInfo* info, int size,
                                  int style)
{
    Font& font = FontOf(self);
    // On false, *info is left untouched, so the script must test the result before reading it. The
    // lookup is for this exact size and style; a character cached at size 16 does not answer for
    // size 20.
    if (!font.HasCharacterInTexture(character, size, style))
        return false;
    CharacterInfo glyph;
    // Fills only the vert, uv and flipped fields. The index, size and style are echoed from the
    // arguments below, and the width needs its own query.
    font.GetCharacterRenderInfo(character, size, style, glyph.vert, glyph.uv, glyph.flipped);
    glyph.index = character;
    glyph.size = size;
    glyph.style = style;
    glyph.width = font.GetCharacterWidth(character, size, style);
    *info = ToScripting(glyph);
    return true;
}

MonoBoolean Font_get_dynamic(MonoObject* self)
{
    return FontOf(self).IsDynamic();
}

int Font_get_fontSize(MonoObject* self)
{
    return FontOf(self).GetFontSize();
}

// A new binding needs its function above and an entry here; without the entry, the function is not
// in the table that the macro below exposes.
const InternalCallEntry kCalls[] = {
    InternalCall<&Font_Internal_CreateFont>("KavraEngine.Font::Internal_CreateFont"),
    InternalCall<&Font_get_material>("KavraEngine.Font::get_material"),
    InternalCall<&Font_set_material>("KavraEngine.Font::set_material"),
    InternalCall<&Font_HasCharacter>("KavraEngine.Font::HasCharacter"),
    InternalCall<&Font_get_fontNames>("KavraEngine.Font::get_fontNames"),
    InternalCall<&Font_set_fontNames>("KavraEngine.Font::set_fontNames"),
    InternalCall<&Font_get_characterInfo>("KavraEngine.Font::get_characterInfo"),
    InternalCall<&Font_set_characterInfo>("KavraEngine.Font::set_characterInfo"),
    InternalCall<&Font_RequestCharactersInTexture>("KavraEngine.Font::RequestCharactersInTexture"),
    InternalCall<&Font_GetCharacterInfo>("KavraEngine.Font::GetCharacterInfo"),
    InternalCall<&Font_get_dynamic>("KavraEngine.Font::get_dynamic"),
    InternalCall<&Font_get_fontSize>("KavraEngine.Font::get_fontSize"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Font, kCalls);
