// KavraEngine.LODGroup.
#include <vector>

#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/meshes/culling/LODGroup.h"
#include "Runtime/meshes/culling/LODSelection.h"
#include "Runtime/meshes/Renderer.h"

namespace
{
// KavraEngine.LODLevel: the height, then the renderer array.
struct ScriptingLODLevel
{
    // Followed by four bytes of padding where pointers take 8 bytes, so that the array pointer is
    // aligned: 4 + 4 + 8 = 16. With 4-byte pointers the two fields make 8 bytes. The assertion
    // below covers both cases as twice the pointer size.
    float screenRelativeTransitionHeight;
    MonoArray* renderers;
};
static_assert(IsBindingRecord<ScriptingLODLevel, 2 * sizeof(void*)>, "LODLevel");

// Every call in this file reaches its component through here and gets a reference, so the bodies
// have no null case of their own.
LODGroup& GroupOf(MonoObject* self)
{
    return ManagedObjectRef<LODGroup>::GetReference(self);
}

void LODGroup_INTERNAL_get_localReferencePoint(MonoObject* self, Vector3f* out)
{
    *out = GroupOf(self).GetLocalReferencePoint();
}
void LODGroup_INTERNAL_set_localReferencePoint(MonoObject* self, const Vector3f* value)
{
    GroupOf(self).SetLocalReferencePoint(*value);
}
float LODGroup_get_size(MonoObject* self)
{
    return GroupOf(self).GetSize();
}
void LODGroup_set_size(MonoObject* self, float value)
{
    GroupOf(self).SetSize(value);
}
// The number of levels the group holds now, which after SetLODS can be lower than the length of
// the script's array.
int LODGroup_get_lodCount(MonoObject* self)
{
    return int(GroupOf(self).GetLODs().size());
}
MonoBoolean LODGroup_get_enabled(MonoObject* self)
{
    return GroupOf(self).GetEnabled();
}
void LODGroup_set_enabled(MonoObject* self, MonoBoolean value)
{
    GroupOf(self).SetEnabled(value != 0);
}
void LODGroup_RecalculateBounds(MonoObject* self)
{
    GroupOf(self).RecalculateBounds();
}

// At most eight levels (more are cut, with a warning); the heights, clamped
// to 0..1, must fall strictly from level to level, else nothing changes.
void LODGroup_SetLODS(MonoObject* self, MonoArray* scriptingLODs)
{
    LODGroup& group = GroupOf(self);
    int count = ManagedArrayLength(scriptingLODs);
    if (count > kMaximumLODLevels)
    {
        WarningStringWithID(
            FormatString("SetLODs: Attempting to set more then the maximum number of LODS (%i) clamping",
                         int(kMaximumLODLevels)),
            group.GetInstanceID());
        // The levels past the limit are never read: with an array of ten, entries 8 and 9 are
        // neither checked nor stored.
        count = kMaximumLODLevels;
    }
    // The levels are built in a local list and reach the group only after the last one has passed,
    // which is why the early return below leaves the group unchanged.
    std::vector<LOD> lods(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // The elements are structs stored inline in the managed array, so the stride is the record
        // size asserted above and the address points into the array itself.
        const ScriptingLODLevel* level = static_cast<const ScriptingLODLevel*>(
            ManagedArrayElementAddress(scriptingLODs, i, sizeof(ScriptingLODLevel)));
        LOD& lod = lods[size_t(i)];
        lod.screenRelativeHeight = Clamp01(level->screenRelativeTransitionHeight);
        // Compares the clamped heights, not the given ones. 0.6, 0.3, 0.1 passes; 0.5, 0.5 is
        // refused, and so is 1.5, 1.2, because both become 1. The test of i comes first and keeps
        // the index from going below zero.
        if (i >= 1 && lod.screenRelativeHeight >= lods[size_t(i) - 1].screenRelativeHeight)
        {
            ErrorStringWithID("SetLODs: Attempting to set LOD where the screen relative size is greater then or equal "
                              "to a higher detail LOD level.",
                              group.GetInstanceID());
            return;
        }
        const int rendererCount = ManagedArrayLength(level->renderers);
        lod.renderers.resize(size_t(rendererCount));
        for (int r = 0; r < rendererCount; ++r)
        {
            // Null, or anything not a renderer, stands as an empty entry.
            Renderer* renderer = ManagedObjectRef<Renderer>::GetPtr(GetManagedArrayElementRef(level->renderers, r));
            // Keeps the renderer by instance ID, with 0 for an empty entry, so the positions in
            // the list match those in the script's array.
            lod.renderers[size_t(r)].renderer = PPtr<Renderer>(renderer ? renderer->GetInstanceID() : 0);
        }
    }
    group.SetLODs(lods);
    // Has to follow SetLODs, so that the bounds are worked out with the new levels in place.
    group.RecalculateBounds();
}

void LODGroup_ForceLOD(MonoObject* self, int index)
{
    GroupOf(self).ForceLOD(index);
}

// The strings must match the managed declarations letter for letter, including the capitals in
// SetLODS; the body's own name plays no part in the lookup.
const InternalCallEntry kCalls[] = {
    InternalCall<&LODGroup_INTERNAL_get_localReferencePoint>("KavraEngine.LODGroup::INTERNAL_get_localReferencePoint"),
    InternalCall<&LODGroup_INTERNAL_set_localReferencePoint>("KavraEngine.LODGroup::INTERNAL_set_localReferencePoint"),
    InternalCall<&LODGroup_get_size>("KavraEngine.LODGroup::get_size"),
    InternalCall<&LODGroup_set_size>("KavraEngine.LODGroup::set_size"),
    InternalCall<&LODGroup_get_lodCount>("KavraEngine.LODGroup::get_lodCount"),
    InternalCall<&LODGroup_get_enabled>("KavraEngine.LODGroup::get_enabled"),
    InternalCall<&LODGroup_set_enabled>("KavraEngine.LODGroup::set_enabled"),
    InternalCall<&LODGroup_RecalculateBounds>("KavraEngine.LODGroup::RecalculateBounds"),
    InternalCall<&LODGroup_SetLODS>("KavraEngine.LODGroup::SetLODS"),
    InternalCall<&LODGroup_ForceLOD>("KavraEngine.LODGroup::ForceLOD"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(LODGroup, kCalls);
