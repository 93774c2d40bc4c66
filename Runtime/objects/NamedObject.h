/*
 * Gives objects a stored name that is serialized after the fields of the base class.
 */
#pragma once
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/objects/Object.h"

// Base of named assets: one field, "m_Name" ("string", metaflag 0x1).
class NamedObject : public Object
{
    DECLARE_ABSTRACT_OBJECT_CLASS(NamedObject, Object, kClassNamedObject)
    DECLARE_OBJECT_SERIALIZE(NamedObject)
public:
    NamedObject(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    // Points into m_Name, so a later SetName can invalidate it.
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(std::string_view name) override { m_Name = name; }

protected:
    EngineString m_Name;
};

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    // The base goes first; changing this order changes the serialized layout.
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
}
