#include "Runtime/bindings/BindingHelpers.h"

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
    void* iterator = nullptr;
    while (MonoClassField* field = klass ? mono_class_get_fields(klass, &iterator) : nullptr)
    {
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
