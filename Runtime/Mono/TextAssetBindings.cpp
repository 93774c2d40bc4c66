/*
 * Answers the text and bytes getters of the managed TextAsset from the script string its native
 * asset holds. Both getters resolve the native object inside ScriptingInternalCall, because a
 * wrapper without one raises a null reference, and raising works only in such a body.
 */
#include <cstring>

#include "Runtime/Mono/ScriptingRaise.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/objects/TextAsset.h"

// Internal calls of the managed TextAsset.
namespace
{
TextAsset* TextAssetFromManaged(MonoObject* self)
{
    TextAsset* asset = static_cast<TextAsset*>(GetCachedPtrFromManaged(self));
    if (asset == nullptr)
        RaiseNullReference();
    return asset;
}

MonoString* TextAsset_get_text(MonoObject* self)
{
    return ScriptingInternalCall([&] { return NewManagedString(TextAssetFromManaged(self)->GetScript().c_str()); });
}

MonoArray* TextAsset_get_bytes(MonoObject* self)
{
    return ScriptingInternalCall([&] {
        const std::string& bytes = TextAssetFromManaged(self)->GetScript();
        MonoArray* array = NewManagedArray(mono_get_byte_class(), 1, int(bytes.size()));
        // An empty script has no element 0 to address, so the copy is skipped and the zero-length
        // array goes back.
        if (!bytes.empty())
            std::memcpy(ManagedArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
        return array;
    });
}
} // namespace

void RegisterTextAssetInternalCalls()
{
    mono_add_internal_call("KavraEngine.TextAsset::get_text", reinterpret_cast<const void*>(&TextAsset_get_text));
    mono_add_internal_call("KavraEngine.TextAsset::get_bytes", reinterpret_cast<const void*>(&TextAsset_get_bytes));
}
