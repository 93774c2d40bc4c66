// KavraEngine.TextGenerator.
#include <algorithm>
#include <cstring>

#include "Runtime/Mono/ManagedRecordRelease.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextGenerator.h"
#include "Runtime/text/UTF16String.h"

namespace
{
// Connects managed TextGenerator objects to native TextGeneratorData records. Init creates the
// record and stores its pointer in the managed object, Populate fills it from the script's
// settings, the getters read it, and Dispose clears the pointer and frees the record. Results
// leave either as new arrays or by filling a List the script owns. Both ways copy records as raw
// bytes, so the sizes asserted here must agree with the managed structs.
static_assert(IsBindingRecord<UICharInfo, 12>, "UICharInfo");
static_assert(IsBindingRecord<UILineInfo, 8>, "UILineInfo");
// Compared with the managed mirror type: a vertex that differed in size would shift the elements
// after the first in a block copy.
static_assert(sizeof(UIVertex) == sizeof(ScriptingUIVertex), "UIVertex");

TextGeneratorData& DataOf(MonoObject* self)
{
    // Raises when the object holds no record, that is before Init or after Dispose, so callers can
    // use the reference without a test.
    return *GetNativeRecordOrRaise<TextGeneratorData>(self);
}

// Picks one cached managed class by member pointer. A class cache that is not there and a class
// that was not found end in the same raise, so the result is not null.
MonoClass* CommonClass(MonoClass* CommonScriptingClasses::*member)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesOrNull();
    MonoClass* klass = classes ? classes->*member : nullptr;
    if (klass == nullptr)
        RaiseNullReferenceFormatted("%s", "GetRef");
    return klass;
}

// Copies the records into a List<T> of value types, reusing its array when
// it is large enough.
void FillList(MonoObject* list, MonoClass* elementClass, const void* records, int count, int elementSize)
{
    if (list == nullptr)
        RaiseArgumentError("%s", "The results list cannot be null");
    MonoClass* listClass = mono_object_get_class(list);
    MonoClassField* itemsField = GetListItemsField(listClass);
    MonoClassField* sizeField = GetListSizeField(listClass);
    MonoClassField* versionField = mono_class_get_field_from_name(listClass, "_version");
    // Only the items and size fields are required; the version field is optional and is tested
    // again before use.
    if (itemsField == nullptr || sizeField == nullptr)
        RaiseArgumentError("%s", "The results list must be a List of the element type");
    MonoArray* items = nullptr;
    mono_field_get_value(list, itemsField, &items);
    // A long enough array is kept: with length 16, ten records reuse it and twenty bring a new
    // array of exactly 20. Slots past the count in a reused array keep their old contents.
    if (items == nullptr || ManagedArrayLength(items) < count)
    {
        items = NewManagedArray(elementClass, elementSize, count);
        // Mono takes a reference field's value as the object pointer itself, but a value-type
        // field as the address of the value, hence items here and &count below.
        mono_field_set_value(list, itemsField, items);
    }
    // With no records the source pointer may be null and the array may have no element 0, so the
    // copy is skipped.
    if (count > 0)
        std::memcpy(ManagedArrayElementAddress(items, 0, elementSize), records, size_t(count) * size_t(elementSize));
    // Set after the array is in place, so the list's size does not exceed the array behind it.
    mono_field_set_value(list, sizeField, &count);
    if (versionField)
    {
        // List<T> enumerators compare this counter and throw if it has changed, so bumping it
        // makes a loop already running over the list notice the new contents.
        int version = 0;
        mono_field_get_value(list, versionField, &version);
        ++version;
        mono_field_set_value(list, versionField, &version);
    }
}

// The counterpart of FillList for the calls that return an array: it allocates on each call, and a
// count of 0 gives an empty array rather than null.
MonoArray* NewRecordArray(MonoClass* elementClass, const void* records, int count, int elementSize)
{
    MonoArray* array = NewManagedArray(elementClass, elementSize, count);
    if (count > 0)
        std::memcpy(ManagedArrayElementAddress(array, 0, elementSize), records, size_t(count) * size_t(elementSize));
    return array;
}

void TextGenerator_Init(MonoObject* self)
{
    CheckNotNullOrRaise(self);
    // A second Init keeps the existing record instead of leaking it.
    if (GetManagedRecordPointer(self) == nullptr)
        SetManagedRecordPointer(self, KAVRA_NEW(TextGeneratorData, kMemDynamicArray)());
}

// The field is cleared with the data, so a second call (a Dispose, then the
// finalizer) finds nothing to free, and later calls raise "GetRef".
void TextGenerator_Dispose_cpp(MonoObject* self)
{
    if (self == nullptr)
        return;
    TextGeneratorData* data = static_cast<TextGeneratorData*>(GetManagedRecordPointer(self));
    if (data == nullptr)
        return;
    // Cleared before the release is handed over, so the object no longer points at memory that may
    // be freed at some later moment.
    SetManagedRecordPointer(self, nullptr);
    // A finalizer runs on Mono's finalizer thread, so the deletion is passed to the main thread.
    // The lambda captures nothing and receives the record as its argument; the memory label
    // matches the one used in Init.
    ReleaseOnMainThread([](void* held) { KAVRA_DELETE(static_cast<TextGeneratorData*>(held), kMemDynamicArray); },
                        data);
}

MonoBoolean TextGenerator_INTERNAL_CALL_Populate_Internal_cpp(MonoObject* self, MonoString* text, MonoObject* font,
                                                              const ColorRGBAf* color, int fontSize, float lineSpacing,
                                                              int style, MonoBoolean richText, MonoBoolean bestFit,
                                                              int minSize, int maxSize, int verticalOverflow,
                                                              int horizontalOverflow, MonoBoolean updateBounds,
                                                              int anchor, const Vector2f* extents,
                                                              const Vector2f* pivot, MonoBoolean generateOutOfBounds)
{
    // Looked up first, so a disposed generator raises before the settings are built.
    TextGeneratorData& data = DataOf(self);
    TextGeneratorSettings settings;
    // The script's float colour is reduced to 8 bits a channel here.
    settings.color = ColorRGBA32(*color);
    settings.fontSize = fontSize;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = style;
    settings.richText = richText != 0;
    settings.bestFit = bestFit != 0;
    settings.bestFitMinSize = minSize;
    settings.bestFitMaxSize = maxSize;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = updateBounds != 0;
    settings.anchor = anchor;
    // Extents and pivot, like the colour, arrive as pointers and are read without a test, so they
    // must be valid.
    settings.extents = *extents;
    settings.pivot = *pivot;
    settings.generateOutOfBounds = generateOutOfBounds != 0;
    const UTF16String string(BindingStringToCpp(text));
    // The font is fetched as a pointer rather than a reference, which leaves a null font for
    // PopulateTextGenerator to deal with.
    return PopulateTextGenerator(data, string, ManagedObjectRef<Font>::GetPtr(font), settings);
}

Rectf TextGenerator_get_rectExtents(MonoObject* self)
{
    const TextGeneratorData& data = DataOf(self);
    // The rectangle starts at the origin and takes its size from the stored extents; it is the
    // layout area, not the bounds of the generated glyphs.
    return Rectf(0, 0, data.extents.x, data.extents.y);
}

int TextGenerator_get_vertexCount(MonoObject* self)
{
    const TextGeneratorData& data = DataOf(self);
    // Reports 0 while the data is not marked valid, even if vertices are still stored. The
    // character and line counts follow the same rule.
    return data.valid ? int(data.vertices.size()) : 0;
}

void TextGenerator_GetVerticesInternal(MonoObject* self, MonoObject* list)
{
    const TextGeneratorData& data = DataOf(self);
    FillList(list, CommonClass(&CommonScriptingClasses::uiVertex), data.vertices.data(), int(data.vertices.size()),
             int(sizeof(UIVertex)));
}

MonoArray* TextGenerator_GetVerticesArray(MonoObject* self)
{
    const TextGeneratorData& data = DataOf(self);
    // Invalid data is turned into a count of 0, so the script receives an empty array that agrees
    // with the vertexCount property.
    return NewRecordArray(CommonClass(&CommonScriptingClasses::uiVertex), data.vertices.data(),
                          data.valid ? int(data.vertices.size()) : 0, int(sizeof(UIVertex)));
}

int TextGenerator_get_characterCount(MonoObject* self)
{
    const TextGeneratorData& data = DataOf(self);
    return data.valid ? int(data.characters.size()) : 0;
}

void TextGenerator_GetCharactersInternal(MonoObject* self, MonoObject* list)
{
    const TextGeneratorData& data = DataOf(self);
    FillList(list, CommonClass(&CommonScriptingClasses::uiCharInfo), data.characters.data(),
             int(data.characters.size()), int(sizeof(UICharInfo)));
}

MonoArray* TextGenerator_GetCharactersArray(MonoObject* self)
{
    const TextGeneratorData& data = DataOf(self);
    return NewRecordArray(CommonClass(&CommonScriptingClasses::uiCharInfo), data.characters.data(),
                          data.valid ? int(data.characters.size()) : 0, int(sizeof(UICharInfo)));
}

int TextGenerator_get_lineCount(MonoObject* self)
{
    const TextGeneratorData& data = DataOf(self);
    return data.valid ? int(data.lines.size()) : 0;
}

void TextGenerator_GetLinesInternal(MonoObject* self, MonoObject* list)
{
    const TextGeneratorData& data = DataOf(self);
    FillList(list, CommonClass(&CommonScriptingClasses::uiLineInfo), data.lines.data(), int(data.lines.size()),
             int(sizeof(UILineInfo)));
}

MonoArray* TextGenerator_GetLinesArray(MonoObject* self)
{
    const TextGeneratorData& data = DataOf(self);
    return NewRecordArray(CommonClass(&CommonScriptingClasses::uiLineInfo), data.lines.data(),
                          data.valid ? int(data.lines.size()) : 0, int(sizeof(UILineInfo)));
}

int TextGenerator_get_fontSizeUsedForBestFit(MonoObject* self)
{
    return DataOf(self).fontSizeUsed;
}

// Mono finds these by name. The "Internal" entries fill a caller's list, and the "Array" entries
// return a fresh array.
const InternalCallEntry kCalls[] = {
    InternalCall<&TextGenerator_Init>("KavraEngine.TextGenerator::Init"),
    InternalCall<&TextGenerator_Dispose_cpp>("KavraEngine.TextGenerator::Dispose_cpp"),
    InternalCall<&TextGenerator_INTERNAL_CALL_Populate_Internal_cpp>(
        "KavraEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp"),
    InternalCall<&TextGenerator_get_rectExtents>("KavraEngine.TextGenerator::get_rectExtents"),
    InternalCall<&TextGenerator_get_vertexCount>("KavraEngine.TextGenerator::get_vertexCount"),
    InternalCall<&TextGenerator_GetVerticesInternal>("KavraEngine.TextGenerator::GetVerticesInternal"),
    InternalCall<&TextGenerator_GetVerticesArray>("KavraEngine.TextGenerator::GetVerticesArray"),
    InternalCall<&TextGenerator_get_characterCount>("KavraEngine.TextGenerator::get_characterCount"),
    InternalCall<&TextGenerator_GetCharactersInternal>("KavraEngine.TextGenerator::GetCharactersInternal"),
    InternalCall<&TextGenerator_GetCharactersArray>("KavraEngine.TextGenerator::GetCharactersArray"),
    InternalCall<&TextGenerator_get_lineCount>("KavraEngine.TextGenerator::get_lineCount"),
    InternalCall<&TextGenerator_GetLinesInternal>("KavraEngine.TextGenerator::GetLinesInternal"),
    InternalCall<&TextGenerator_GetLinesArray>("KavraEngine.TextGenerator::GetLinesArray"),
    InternalCall<&TextGenerator_get_fontSizeUsedForBestFit>("KavraEngine.TextGenerator::get_fontSizeUsedForBestFit"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(TextGenerator, kCalls);
