#pragma once
// Native records behind the managed engine value classes that script fields
// may hold (AnimationCurve, Gradient, RectOffset, GUIStyle), their serialized
// layouts, and the copies between a managed object and its record.
#include <string>
#include <type_traits>

#include "Runtime/Mono/ManagedRecordRelease.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/foundation/math/AnimationCurve.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Gradient.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/objects/Transfer.h"

// An object reference inside a record, typed for the type tree only.
template<const char* (*TypeName)()>
struct ScriptRecordPPtr
{
    static constexpr bool kIsTransferPPtr = true;
    static const char* GetTypeString() { return TypeName(); }
    int GetInstanceID() const { return instanceID; }
    void SetInstanceID(int id) { instanceID = id; }
    int instanceID = 0;
};
inline const char* ScriptTexturePPtrName()
{
    return "PPtr<Texture2D>";
}
inline const char* ScriptFontPPtrName()
{
    return "PPtr<Font>";
}

// A string whose type-tree "Array" node is hidden (metaflags 1), as script
// strings are described.
template<class TransferFunction>
void TransferScriptString(TransferFunction& transfer, std::string& text, const char* name, UInt32 metaFlags);

struct ScriptRectOffsetRecord
{
    SInt32 left = 0, right = 0, top = 0, bottom = 0;
    static const char* GetTypeString() { return "RectOffset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "m_Left");
        transfer.Transfer(right, "m_Right");
        transfer.Transfer(top, "m_Top");
        transfer.Transfer(bottom, "m_Bottom");
    }
};

struct ScriptGUIStyleStateRecord
{
    ScriptRecordPPtr<ScriptTexturePPtrName> background;
    ColorRGBAf textColor{0.0f, 0.0f, 0.0f, 1.0f};
    static const char* GetTypeString() { return "GUIStyleState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(background, "m_Background");
        transfer.Transfer(textColor, "m_TextColor");
    }
};

// The style as script fields store it.
struct ScriptGUIStyleRecord
{
    std::string name;
    ScriptGUIStyleStateRecord states[8]; // normal, hover, active, focused, then the "on" states
    ScriptRectOffsetRecord border, margin, padding, overflow;
    ScriptRecordPPtr<ScriptFontPPtrName> font;
    SInt32 fontSize = 0, fontStyle = 0, alignment = 0;
    bool wordWrap = false, richText = true;
    SInt32 textClipping = 0, imagePosition = 0;
    Vector2f contentOffset{0.0f, 0.0f};
    float fixedWidth = 0.0f, fixedHeight = 0.0f;
    bool stretchWidth = true, stretchHeight = false;
    // Not serialized: where clipped content is scrolled to.
    Vector2f clipOffset{0.0f, 0.0f};

    static const char* GetTypeString() { return "GUIStyle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kStateNames[8] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                   "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        TransferScriptString(transfer, name, "m_Name", 0);
        transfer.Align();
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(states[i], kStateNames[i]);
        transfer.Transfer(border, "m_Border");
        transfer.Transfer(margin, "m_Margin");
        transfer.Transfer(padding, "m_Padding");
        transfer.Transfer(overflow, "m_Overflow");
        transfer.Transfer(font, "m_Font");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(fontStyle, "m_FontStyle");
        transfer.Transfer(alignment, "m_Alignment");
        transfer.Transfer(wordWrap, "m_WordWrap");
        transfer.Transfer(richText, "m_RichText");
        transfer.Align();
        transfer.Transfer(textClipping, "m_TextClipping");
        transfer.Transfer(imagePosition, "m_ImagePosition");
        transfer.Transfer(contentOffset, "m_ContentOffset");
        transfer.Transfer(fixedWidth, "m_FixedWidth");
        transfer.Transfer(fixedHeight, "m_FixedHeight");
        transfer.Transfer(stretchWidth, "m_StretchWidth");
        transfer.Transfer(stretchHeight, "m_StretchHeight");
        transfer.Align();
    }
    // Background of the eight states, then the font: the references remapping visits.
    template<class F>
    void ForEachReference(F&& visit)
    {
        for (ScriptGUIStyleStateRecord& state : states)
            visit(state.background.instanceID);
        visit(font.instanceID);
    }
};

// A curve without keys whose infinity modes are both 2.
AnimationCurve MakeDefaultScriptCurve();

// The record a managed engine value object wraps (its first field); null
// for null or a record that was never made.
void* GetManagedRecordPointer(MonoObject* object);
void SetManagedRecordPointer(MonoObject* object, void* record);

// A new managed object of the class, parameterless constructor run.
MonoObject* NewConstructedManagedObject(MonoClass* klass);

// Copies between the managed object and a native record. Reading from null
// gives the default record without creating anything.
void ManagedToNativeRecord(MonoObject* object, AnimationCurve& out);
void ManagedToNativeRecord(MonoObject* object, Gradient& out);
void ManagedToNativeRecord(MonoObject* object, ScriptRectOffsetRecord& out);
void ManagedToNativeRecord(MonoObject* object, ScriptGUIStyleRecord& out);
// A null reference first receives a new object of the class (constructor
// run); then the record is copied into the object it wraps.
void NativeRecordToManaged(MonoClass* klass, const AnimationCurve& record, MonoObject*& object);
void NativeRecordToManaged(MonoClass* klass, const Gradient& record, MonoObject*& object);
void NativeRecordToManaged(MonoClass* klass, const ScriptRectOffsetRecord& record, MonoObject*& object);
void NativeRecordToManaged(MonoClass* klass, const ScriptGUIStyleRecord& record, MonoObject*& object);

// Runs GUIStyle.InternalOnAfterDeserialize on the object when it exists.
void CallGUIStyleAfterDeserialize(MonoObject* style);

// Makes the record of a managed value object (its constructor's internal
// call) unless it has one, and frees it again (its finalizer's; off the main
// thread the freeing waits for the main thread's next frame).
template<class Record>
void CreateManagedRecord(MonoObject* self)
{
    if (self == nullptr || GetManagedRecordPointer(self) != nullptr)
        return;
    SetManagedRecordPointer(self, KAVRA_NEW(Record, kMemMono)());
    NoteManagedRecordMade();
}
template<class Record>
void DeleteManagedRecord(void* record)
{
    KAVRA_DELETE(static_cast<Record*>(record), kMemMono);
}
template<class Record>
void DestroyManagedRecord(MonoObject* self)
{
    void* record = GetManagedRecordPointer(self);
    if (self != nullptr)
        SetManagedRecordPointer(self, nullptr);
    ReleaseManagedRecordOnMainThread(&DeleteManagedRecord<Record>, record);
}

// ---------------------------------------------------------------------------
class TypeTreeBuilder;
void DescribeScriptString(TypeTreeBuilder& builder, const char* name, UInt32 metaFlags);

template<class TransferFunction>
void TransferScriptString(TransferFunction& transfer, std::string& text, const char* name, UInt32 metaFlags)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        DescribeScriptString(transfer, name, metaFlags);
    else
        transfer.Transfer(text, name, metaFlags);
}
