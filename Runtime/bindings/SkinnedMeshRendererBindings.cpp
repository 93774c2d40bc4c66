// KavraEngine.SkinnedMeshRenderer: bones, root bone, quality, shared mesh,
// bounds, blend-shape weights and baking.
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/bindings/GraphicsBindingHelpers.h"
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/Transform.h"

namespace
{
// Shared first step of the bindings below: it turns the managed self into the native renderer. It
// hands back a reference, so callers go straight on to the member call with no null test of their
// own.
SkinnedMeshRenderer& SkinnedOf(MonoObject* self)
{
    return ManagedObjectRef<SkinnedMeshRenderer>::GetReference(self);
}

// Builds a new managed array on every call, one slot per bone in the renderer's order. A script
// that edits the returned array changes nothing on the renderer until it passes the array back
// through set_bones.
MonoArray* SkinnedMeshRenderer_get_bones(MonoObject* self)
{
    const DynamicArray<PPtr<Transform>>& bones = SkinnedOf(self).GetBones();
    MonoClass* klass = GetScriptingClassForClassID(Transform::GetClassIDStatic());
    // The class is the element type of the array below, so a failed lookup has to raise before
    // anything is allocated.
    if (klass == nullptr)
        RaiseNullReferenceFormatted("%s", "Transform");
    // Slots hold object references, hence the pointer size. Three bones give an array of length 3;
    // no bones give an empty array, not null.
    MonoArray* array = NewManagedArray(klass, sizeof(MonoObject*), int(bones.size()));
    // Each PPtr is resolved to its Transform and then to that object's managed wrapper. The index
    // is kept, so bones[2] always lands in slot 2.
    for (size_t i = 0; i < bones.size(); ++i)
        SetManagedArrayElementRef(array, int(i), GetManagedWrapper(bones[i].Dereference()));
    return array;
}

// Replaces the whole bone list; there is no way here to change a single bone. A null array is
// handled like an empty one.
void SkinnedMeshRenderer_set_bones(MonoObject* self, MonoArray* bones)
{
    SkinnedMeshRenderer& renderer = SkinnedOf(self);
    // Scratch list in temporary memory that is gone once this function returns.
    DynamicArray<PPtr<Transform>> list(kMemTempAlloc);
    // The length is read only from a non-null array. With null, count is 0, the loop is skipped
    // and SetBones still runs with an empty list.
    const int count = bones ? ManagedArrayLength(bones) : 0;
    // Sizing first makes the indexed writes below valid and keeps positions aligned: four managed
    // elements fill list[0] to list[3].
    list.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        list[i] = PPtr<Transform>(OptionalNative<Transform>(GetManagedArrayElementRef(bones, i)));
    // Called once, after the loop, so the renderer receives the complete list and not a partly
    // converted one.
    renderer.SetBones(list);
}

MonoObject* SkinnedMeshRenderer_get_rootBone(MonoObject* self)
{
    // The root bone is held as a PPtr, so it takes the same dereference-then-wrap path as the
    // elements in get_bones.
    return GetManagedWrapper(SkinnedOf(self).GetRootBone().Dereference());
}
void SkinnedMeshRenderer_set_rootBone(MonoObject* self, MonoObject* root)
{
    // The root goes through the optional lookup, while self must resolve to a renderer.
    SkinnedOf(self).SetRootBone(PPtr<Transform>(OptionalNative<Transform>(root)));
}
int SkinnedMeshRenderer_get_quality(MonoObject* self)
{
    return SkinnedOf(self).GetQuality();
}
void SkinnedMeshRenderer_set_quality(MonoObject* self, int quality)
{
    // The integer is passed on unchanged; no range is applied at this level.
    SkinnedOf(self).SetQuality(quality);
}
MonoObject* SkinnedMeshRenderer_get_sharedMesh(MonoObject* self)
{
    return GetManagedWrapper(SkinnedOf(self).GetMesh());
}
void SkinnedMeshRenderer_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    // Uses the optional lookup, unlike BakeMesh, which requires a real mesh.
    SkinnedOf(self).SetMesh(OptionalNative<Mesh>(mesh));
}
bool SkinnedMeshRenderer_get_updateWhenOffscreen(MonoObject* self)
{
    return SkinnedOf(self).GetUpdateWhenOffscreen();
}
void SkinnedMeshRenderer_set_updateWhenOffscreen(MonoObject* self, bool value)
{
    SkinnedOf(self).SetUpdateWhenOffscreen(value);
}
void SkinnedMeshRenderer_INTERNAL_get_localBounds(MonoObject* self, AABB* out)
{
    *out = SkinnedOf(self).GetLocalBounds();
}
void SkinnedMeshRenderer_INTERNAL_set_localBounds(MonoObject* self, const AABB* value)
{
    // The bounds arrive by pointer and are read without a null test, so the managed side must pass
    // the address of a real struct.
    SkinnedOf(self).SetLocalBounds(*value);
}
void SkinnedMeshRenderer_BakeMesh(MonoObject* self, MonoObject* mesh)
{
    // Resolving the renderer in its own statement fixes the order: self is looked up before the
    // target mesh.
    SkinnedMeshRenderer& renderer = SkinnedOf(self);
    renderer.BakeMesh(ManagedObjectRef<Mesh>::GetReference(mesh));
}
float SkinnedMeshRenderer_GetBlendShapeWeight(MonoObject* self, int index)
{
    // The index is forwarded as given; the binding does not compare it with the number of blend
    // shapes.
    return SkinnedOf(self).GetBlendShapeWeight(index);
}
void SkinnedMeshRenderer_SetBlendShapeWeight(MonoObject* self, int index, float value)
{
    SkinnedOf(self).SetBlendShapeWeight(index, value);
}

// Pairs each function with the full managed name it answers to. The names are plain strings that
// the compiler cannot check against the scripts, so a renamed managed method or a new binding
// needs its entry changed here too.
const InternalCallEntry kSkinnedMeshRendererCalls[] = {
    InternalCall<&SkinnedMeshRenderer_get_bones>("KavraEngine.SkinnedMeshRenderer::get_bones"),
    InternalCall<&SkinnedMeshRenderer_set_bones>("KavraEngine.SkinnedMeshRenderer::set_bones"),
    InternalCall<&SkinnedMeshRenderer_get_rootBone>("KavraEngine.SkinnedMeshRenderer::get_rootBone"),
    InternalCall<&SkinnedMeshRenderer_set_rootBone>("KavraEngine.SkinnedMeshRenderer::set_rootBone"),
    InternalCall<&SkinnedMeshRenderer_get_quality>("KavraEngine.SkinnedMeshRenderer::get_quality"),
    InternalCall<&SkinnedMeshRenderer_set_quality>("KavraEngine.SkinnedMeshRenderer::set_quality"),
    InternalCall<&SkinnedMeshRenderer_get_sharedMesh>("KavraEngine.SkinnedMeshRenderer::get_sharedMesh"),
    InternalCall<&SkinnedMeshRenderer_set_sharedMesh>("KavraEngine.SkinnedMeshRenderer::set_sharedMesh"),
    InternalCall<&SkinnedMeshRenderer_get_updateWhenOffscreen>(
        "KavraEngine.SkinnedMeshRenderer::get_updateWhenOffscreen"),
    InternalCall<&SkinnedMeshRenderer_set_updateWhenOffscreen>(
        "KavraEngine.SkinnedMeshRenderer::set_updateWhenOffscreen"),
    InternalCall<&SkinnedMeshRenderer_INTERNAL_get_localBounds>(
        "KavraEngine.SkinnedMeshRenderer::INTERNAL_get_localBounds"),
    InternalCall<&SkinnedMeshRenderer_INTERNAL_set_localBounds>(
        "KavraEngine.SkinnedMeshRenderer::INTERNAL_set_localBounds"),
    InternalCall<&SkinnedMeshRenderer_BakeMesh>("KavraEngine.SkinnedMeshRenderer::BakeMesh"),
    InternalCall<&SkinnedMeshRenderer_GetBlendShapeWeight>("KavraEngine.SkinnedMeshRenderer::GetBlendShapeWeight"),
    InternalCall<&SkinnedMeshRenderer_SetBlendShapeWeight>("KavraEngine.SkinnedMeshRenderer::SetBlendShapeWeight"),
};
} // namespace

// The table has internal linkage through the unnamed namespace, so it has to be registered from
// this same source file.
KAVRA_INTERNAL_CALL_TABLE(SkinnedMeshRenderer, kSkinnedMeshRendererCalls);
