// KavraEngine.TextAsset.
#include <cstring>

#include "Runtime/objects/TextAsset.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"

namespace
{
// Hands a text asset's stored script to managed code in two forms: the text is built from c_str()
// and so ends at the first zero byte, while the byte array copies the full size.
MonoString* TextAsset_get_text(MonoObject* self)
{
    return NewManagedString(ManagedObjectRef<TextAsset>::GetReference(self).GetScript().c_str());
}

MonoArray* TextAsset_get_bytes(MonoObject* self)
{
    const std::string& bytes = ManagedObjectRef<TextAsset>::GetReference(self).GetScript();
    MonoArray* array = NewManagedArray(mono_get_byte_class(), 1, int(bytes.size()));
    // An empty asset returns a zero-length array, which has no element 0 to address.
    if (!bytes.empty())
        std::memcpy(ManagedArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
    return array;
}

const InternalCallEntry kCalls[] = {
    InternalCall<&TextAsset_get_text>("KavraEngine.TextAsset::get_text"),
    InternalCall<&TextAsset_get_bytes>("KavraEngine.TextAsset::get_bytes"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(TextAsset, kCalls);
