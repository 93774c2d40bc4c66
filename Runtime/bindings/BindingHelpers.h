#pragma once
// What the internal-call bodies share beyond the scripting runtime glue: the
// component-or-raise step, pointer-holding wrappers, and record arrays whose
// elements are two references.
#include <vector>

#include "Runtime/Mono/ScriptFieldRecords.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/ObjectRef.h"

// The reference a wrapper stands for, by its instance ID only (0 for null):
// no resolution and no class check.
inline PPtr<Object> PPtrFromManaged(MonoObject* wrapper)
{
    return PPtr<Object>(GetInstanceIDFromManaged(wrapper));
}

// The game object of a component argument: a dead wrapper raises a null
// reference, a component on no game object raises KavraException.
Kavra::GameObject& GameObjectOfComponentOrRaise(MonoObject* component);

// A class of the engine assembly (for arrays of its structures); a missing
// one raises a null reference naming it.
MonoClass* EngineClassOrRaise(const char* name);

// The native record of a pointer-holding wrapper (the pointer is its first
// field): a null wrapper or an empty pointer raises a null reference
// "GetRef". No class check.
template<class T>
inline T* GetNativeRecordOrRaise(MonoObject* wrapper)
{
    void* record = wrapper ? GetManagedRecordPointer(wrapper) : nullptr;
    if (record == nullptr)
        RaiseNullReferenceFormatted("%s", "GetRef");
    return static_cast<T*>(record);
}

// A new managed object of the class (AsyncOperation or a request derived
// from it; no constructor run) holding the operation, whose first reference
// it takes over. Null, releasing the operation, when either is missing.
class AsyncOperation;
MonoObject* WrapAsyncOperation(MonoClass* klass, AsyncOperation* operation);

// Stores a reference into the named field of the object's class or a base
// class, through the collector's write barrier. A missing field is skipped.
void SetManagedField(MonoObject* object, const char* name, MonoObject* value);

// The two leading reference fields of a managed record class.
struct ReferencePairFields
{
    MonoClassField* first = nullptr;
    MonoClassField* second = nullptr;
};
ReferencePairFields GetReferencePairFields(MonoClass* klass);

// Fills the vector from a managed array of records whose first two fields are
// references: emptied, then one element per array element, each made from
// the two fields by convert(first, second, element). A null array leaves it
// empty; a null element raises "Element %d is null" (elements before it are
// already converted).
template<class T, class Convert>
void ManagedArrayToNativeVector(MonoArray* array, std::vector<T>& out, Convert convert)
{
    out.clear();
    const int count = ManagedArrayLength(array);
    if (count == 0)
        return;
    out.resize(size_t(count), T{});
    ReferencePairFields fields;
    for (int i = 0; i < count; ++i)
    {
        MonoObject* element = GetManagedArrayElementRef(array, i);
        if (element == nullptr)
            RaiseNullReferenceFormatted("Element %d is null", i);
        if (fields.first == nullptr)
            fields = GetReferencePairFields(GetClassOfManagedObject(element));
        MonoObject* first = nullptr;
        MonoObject* second = nullptr;
        if (fields.first)
            mono_field_get_value(element, fields.first, &first);
        if (fields.second)
            mono_field_get_value(element, fields.second, &second);
        convert(first, second, out[size_t(i)]);
    }
}

// A new managed array of elementClass with one new object (no constructor
// run) per vector element, whose first two fields get what
// convert(element, first, second) makes.
template<class T, class Convert>
MonoArray* NativeVectorToManagedArray(const std::vector<T>& in, MonoClass* elementClass, Convert convert)
{
    MonoArray* array = NewManagedArray(elementClass, int(sizeof(MonoObject*)), int(in.size()));
    const ReferencePairFields fields = GetReferencePairFields(elementClass);
    for (size_t i = 0; i < in.size(); ++i)
    {
        MonoObject* first = nullptr;
        MonoObject* second = nullptr;
        convert(in[i], first, second);
        MonoObject* element = NewManagedObject(elementClass);
        // Field stores go through the collector's write barrier.
        if (fields.first)
            mono_field_set_value(element, fields.first, first);
        if (fields.second)
            mono_field_set_value(element, fields.second, second);
        SetManagedArrayElementRef(array, int(i), element);
    }
    return array;
}
