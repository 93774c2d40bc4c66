/*
 * Moves engine value data between managed objects and the native records they wrap. Each wrapper
 * keeps a raw pointer to its record right after the object header, and both copy directions go
 * through that slot. The typed overloads only choose the record type for the shared templates.
 * Also here are the GUIStyle callback after loading and the type tree layout of script strings.
 */
#include "Runtime/Mono/ScriptFieldRecords.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/persistence/TypeTreeBuilder.h"

namespace
{
// The native pointer is the first field of each record class.
void** RecordSlot(MonoObject* object)
{
    return reinterpret_cast<void**>(reinterpret_cast<UInt8*>(object) + kManagedObjectHeaderSize);
}

template<class Record>
void CopyOut(MonoObject* object, Record& out)
{
    // The output is overwritten in every case; a null object or an empty slot yields a default
    // record.
    const Record* record = static_cast<const Record*>(GetManagedRecordPointer(object));
    out = record ? *record : Record();
}

template<class Record>
void CopyIn(MonoClass* klass, const Record& record, MonoObject*& object)
{
    // The object is taken by reference, so a caller passing null gets the new object back and must
    // store it where it belongs.
    if (object == nullptr)
        object = NewConstructedManagedObject(klass);
    if (object == nullptr)
        return;
    // A constructor that failed leaves no record: make it here, as the
    // constructor would have.
    if (*RecordSlot(object) == nullptr)
        CreateManagedRecord<Record>(object);
    *static_cast<Record*>(*RecordSlot(object)) = record;
}
} // namespace

AnimationCurve MakeDefaultScriptCurve()
{
    return AnimationCurve();
}

void* GetManagedRecordPointer(MonoObject* object)
{
    return object ? *RecordSlot(object) : nullptr;
}

// Replaces the pointer without freeing the record it held, so a caller that owns the old one must
// fetch it first, as DestroyManagedRecord does.
void SetManagedRecordPointer(MonoObject* object, void* record)
{
    if (object)
        *RecordSlot(object) = record;
}

MonoObject* NewConstructedManagedObject(MonoClass* klass)
{
    MonoObject* object = NewManagedObject(klass);
    RunDefaultConstructor(object);
    return object;
}

void ManagedToNativeRecord(MonoObject* object, AnimationCurve& out)
{
    CopyOut(object, out);
}
void ManagedToNativeRecord(MonoObject* object, Gradient& out)
{
    CopyOut(object, out);
}
void ManagedToNativeRecord(MonoObject* object, ScriptRectOffsetRecord& out)
{
    CopyOut(object, out);
}
void ManagedToNativeRecord(MonoObject* object, ScriptGUIStyleRecord& out)
{
    CopyOut(object, out);
}

void NativeRecordToManaged(MonoClass* klass, const AnimationCurve& record, MonoObject*& object)
{
    CopyIn(klass, record, object);
}
void NativeRecordToManaged(MonoClass* klass, const Gradient& record, MonoObject*& object)
{
    CopyIn(klass, record, object);
}
void NativeRecordToManaged(MonoClass* klass, const ScriptRectOffsetRecord& record, MonoObject*& object)
{
    CopyIn(klass, record, object);
}
void NativeRecordToManaged(MonoClass* klass, const ScriptGUIStyleRecord& record, MonoObject*& object)
{
    CopyIn(klass, record, object);
}

void CallGUIStyleAfterDeserialize(MonoObject* style)
{
    if (style == nullptr)
        return;
    ScriptingMethod method =
        FindMethodInClassHierarchy(GetClassOfManagedObject(style), "InternalOnAfterDeserialize", kSearchInstanceOnly);
    if (method.IsNull())
        return;
    // A managed exception is caught here and logged, so a throwing callback does not stop the
    // caller.
    MonoObject* exception = nullptr;
    InvokeManagedMethod(method.method, style, nullptr, &exception);
    if (exception)
        LogScriptingException(exception, 0, "");
}

void DescribeScriptString(TypeTreeBuilder& builder, const char* name, UInt32 metaFlags)
{
    // Begin and End calls must pair up, and the byte size has to be set while "data" is still the
    // current node. Align comes after the array because the number of characters varies.
    builder.BeginNode(name, "string", nullptr, metaFlags);
    builder.BeginArrayNode("Array", "Array", nullptr, kHideInEditorMask);
    builder.BeginNode("data", "char", nullptr, 0);
    builder.GetCurrentNode()->m_ByteSize = 1;
    builder.EndNode();
    builder.EndArrayNode();
    builder.Align();
    builder.EndNode();
}
