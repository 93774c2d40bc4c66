/*
 * Carries out the steps that internal-call bodies share: finding a component's game object, making
 * wrappers that hold a native pointer, and finding or storing managed fields. The two OrRaise
 * functions return only a usable result and raise otherwise, while the others answer with null, an
 * empty pair or nothing. Field access goes through Mono's class metadata, so it depends on the
 * names and the declaration order in the managed class.
 */
#include "Runtime/bindings/BindingHelpers.h"

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/persistence/AsyncOperation.h"

Kavra::GameObject& GameObjectOfComponentOrRaise(MonoObject* component)
{
    Kavra::GameObject* go = ManagedObjectRef<Kavra::Component>::GetReference(component).GetGameObjectPtr();
    if (go == nullptr)
        RaiseKavraException("%s", "The component is not attached to any game object!");
    return *go;
}

ReferencePairFields GetReferencePairFields(MonoClass* klass)
{
    ReferencePairFields fields;
    // Mono keeps its place in the field list here; null makes it start at the first field.
    void* iterator = nullptr;
    while (MonoClassField* field = klass ? mono_class_get_fields(klass, &iterator) : nullptr)
    {
        // Statics belong to no single object, so for a class with static s, then a and b, the pair
        // is a and b.
        if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) != 0)
            continue;
        if (fields.first == nullptr)
            fields.first = field;
        else
        {
            fields.second = field;
            break;
        }
    }
    return fields;
}

MonoObject* WrapAsyncOperation(MonoClass* klass, AsyncOperation* operation)
{
    MonoObject* wrapper = klass && operation ? NewManagedObject(klass) : nullptr;
    if (wrapper == nullptr)
    {
        if (operation)
            operation->Release();
        return nullptr;
    }
    SetManagedRecordPointer(wrapper, operation);
    return wrapper;
}

void SetManagedField(MonoObject* object, const char* name, MonoObject* value)
{
    if (object == nullptr)
        return;
    for (MonoClass* klass = GetClassOfManagedObject(object); klass != nullptr; klass = GetManagedParentClass(klass))
        if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        {
            mono_field_set_value(object, field, value);
            return;
        }
}

MonoClass* EngineClassOrRaise(const char* name)
{
    MonoClass* klass = GetScriptingClass("KavraEngine.dll", "KavraEngine", name);
    if (klass == nullptr)
        RaiseNullReferenceFormatted("%s", name);
    return klass;
}
