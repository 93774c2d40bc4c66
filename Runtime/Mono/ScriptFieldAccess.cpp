/*
 * Reads and writes single managed fields by address, and on top of that presents an array field
 * and a List field alike as an array with a count. Both kinds end in one owner and one array-typed
 * field: the object holding the field itself, or the List and its items field. A List that had to
 * be made stays detached from its owner until SetArray stores it, so GetArray still reports the
 * field as missing. Engine object references take a separate path, which on the loading thread
 * looks the object up under a lock.
 */
#include "Runtime/Mono/ScriptFieldAccess.h"

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/objects/Object.h"

void* ScriptFieldAddress(const ScriptFieldDescriptor& owner, MonoClassField* field)
{
    // Field offsets count the object header, which raw value-type data lacks.
    int offset = int(mono_field_get_offset(field));
    // On a 64-bit runtime the header is 16 bytes, so a value type's first field reports offset 16
    // and lies at byte 0 of the raw data.
    if (!owner.ownerIsObject)
        offset -= int(sizeof(MonoObject));
    return static_cast<char*>(owner.owner) + offset;
}

MonoObject* ReadScriptReferenceField(const ScriptFieldDescriptor& owner, MonoClassField* field)
{
    MonoObject* value = nullptr;
    std::memcpy(&value, ScriptFieldAddress(owner, field), sizeof(value));
    return value;
}

void WriteScriptReferenceField(const ScriptFieldDescriptor& owner, MonoClassField* field, MonoObject* value)
{
    // The barrier does the store and tells the collector of it; with a plain copy, a generational
    // collector could miss a young object held only by an old one.
    mono_gc_wbarrier_generic_store(ScriptFieldAddress(owner, field), value);
}

ScriptFieldObject GetFieldObject(MonoClassField* field, const ScriptFieldDescriptor& owner, bool store)
{
    ScriptFieldObject result;
    if (owner.owner == nullptr)
        return result;
    result.object = ReadScriptReferenceField(owner, field);
    if (result.object == nullptr)
    {
        MonoClass* klass = mono_class_from_mono_type(mono_field_get_type(field));
        result.object = klass ? NewManagedObject(klass) : nullptr;
        if (result.object)
        {
            MonoObject* exception = nullptr;
            FindAndInvokeDefaultConstructor(result.object, &exception);
            if (exception)
                LogScriptingException(exception, 0);
            // Without store the new object lives only in the result and the field stays null. An
            // exception from the constructor is logged above and the object is used all the same.
            if (store)
                WriteScriptReferenceField(owner, field, result.object);
        }
    }
    result.klass = result.object ? mono_object_get_class(result.object) : nullptr;
    return result;
}

ScriptArrayAccessor::ScriptArrayAccessor(const ScriptFieldDescriptor& owner, MonoClassField* field)
{
    MonoType* type = mono_field_get_type(field);
    m_IsArray = mono_type_get_type(type) == MONO_TYPE_SZARRAY;
    if (m_IsArray)
    {
        m_ArrayField = field;
        m_Owner = owner;
    }
    else
    {
        m_ListField = field;
        m_ListOwner = owner;
        // Noted here because the List made by the next call is not stored in the field.
        m_ListMissing = owner.owner != nullptr && ReadScriptReferenceField(owner, field) == nullptr;
        ScriptFieldObject list = GetFieldObject(field, owner, false);
        m_Owner.ownerIsObject = true;
        m_Owner.owner = list.object;
        m_Owner.ownerClass = list.klass;
        // Found by name: the List layout is the class library's.
        m_ArrayField = GetListItemsField(list.klass);
    }
    if (m_ArrayField)
    {
        MonoClass* arrayClass = mono_class_from_mono_type(mono_field_get_type(m_ArrayField));
        m_ElementClass = arrayClass ? mono_class_get_element_class(arrayClass) : nullptr;
    }
}

void ScriptArrayAccessor::GetArray(MonoArray*& array, int& count) const
{
    array = nullptr;
    count = -1;
    // A field holding no List reads as no array, whatever the new List holds.
    if (m_ArrayField == nullptr || m_Owner.owner == nullptr || m_ListMissing)
        return;
    array = reinterpret_cast<MonoArray*>(ReadScriptReferenceField(m_Owner, m_ArrayField));
    if (array == nullptr)
        return;
    if (m_IsArray)
    {
        count = ManagedArrayLength(array);
        return;
    }
    // A List's backing array is often longer than its contents: 3 items in an array of 4 give
    // count 3. Without a size field the List reads as empty.
    MonoClassField* size = GetListSizeField(m_Owner.ownerClass);
    count = 0;
    if (size)
        mono_field_get_value(static_cast<MonoObject*>(m_Owner.owner), size, &count);
}

void ScriptArrayAccessor::SetArray(MonoArray* array, int count)
{
    if (m_ArrayField == nullptr || m_Owner.owner == nullptr)
        return;
    WriteScriptReferenceField(m_Owner, m_ArrayField, reinterpret_cast<MonoObject*>(array));
    if (m_IsArray)
        return;
    if (MonoClassField* size = GetListSizeField(m_Owner.ownerClass))
        mono_field_set_value(static_cast<MonoObject*>(m_Owner.owner), size, &count);
    // Attaches a List made by the constructor; for one already in the field this stores the same
    // reference again.
    WriteScriptReferenceField(m_ListOwner, m_ListField, static_cast<MonoObject*>(m_Owner.owner));
    m_ListMissing = false;
}

MonoObject* GetManagedReference(int instanceID, int transferFlags)
{
    if ((transferFlags & kThreadedSerialization) == 0)
        return GetManagedWrapperForInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    Object* object = nullptr;
    {
        // The lock covers the lookup alone and is released before the read hook runs.
        InstanceIDMapLock lock;
        object = FindObjectByInstanceIDUnlocked(instanceID);
    }
    if (object == nullptr && GetPersistentManagerHooks().readObjectThreaded)
        object = GetPersistentManagerHooks().readObjectThreaded(instanceID);
    return GetManagedWrapper(object);
}
