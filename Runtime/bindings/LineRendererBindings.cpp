// KavraEngine.LineRenderer and TrailRenderer: points, widths, colours and
// space of a line; time, widths and self-destruction of a trail.
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/meshes/LineRenderer.h"

namespace
{
// Forwards script calls on lines and trails to their native renderers. LineOf and TrailOf turn the
// managed object into a native reference, and each binding then makes one call on it, keeping
// nothing itself. Colours and positions arrive by pointer, while numbers and flags arrive by
// value. Two tables, one for each script class, pair the functions with their managed names and
// are published at the end.
LineRenderer& LineOf(MonoObject* self)
{
    return ManagedObjectRef<LineRenderer>::GetReference(self);
}
// The counterpart of LineOf for trails; the two native types are resolved separately, so a binding
// must use the helper that fits its class.
TrailRenderer& TrailOf(MonoObject* self)
{
    return ManagedObjectRef<TrailRenderer>::GetReference(self);
}

void LineRenderer_INTERNAL_CALL_SetWidth(MonoObject* self, float start, float end)
{
    LineOf(self).SetWidth(start, end);
}
// Both colours are dereferenced without a test, so both pointers must be valid for the length of
// the call.
void LineRenderer_INTERNAL_CALL_SetColors(MonoObject* self, const ColorRGBAf* start, const ColorRGBAf* end)
{
    LineOf(self).SetColors(*start, *end);
}
void LineRenderer_INTERNAL_CALL_SetVertexCount(MonoObject* self, int count)
{
    LineOf(self).SetVertexCount(count);
}
// The index and the point go to the renderer in one call per point; a script filling a line of 10
// points therefore crosses this boundary 10 times, after SetVertexCount has set the size.
void LineRenderer_INTERNAL_CALL_SetPosition(MonoObject* self, int index, const Vector3f* position)
{
    LineOf(self).SetPosition(index, *position);
}
bool LineRenderer_get_useWorldSpace(MonoObject* self)
{
    return LineOf(self).GetUseWorldSpace();
}
void LineRenderer_set_useWorldSpace(MonoObject* self, bool value)
{
    LineOf(self).SetUseWorldSpace(value);
}

float TrailRenderer_get_time(MonoObject* self)
{
    return TrailOf(self).GetTime();
}
void TrailRenderer_set_time(MonoObject* self, float value)
{
    TrailOf(self).SetTime(value);
}
float TrailRenderer_get_startWidth(MonoObject* self)
{
    return TrailOf(self).GetStartWidth();
}
void TrailRenderer_set_startWidth(MonoObject* self, float value)
{
    TrailOf(self).SetStartWidth(value);
}
float TrailRenderer_get_endWidth(MonoObject* self)
{
    return TrailOf(self).GetEndWidth();
}
void TrailRenderer_set_endWidth(MonoObject* self, float value)
{
    TrailOf(self).SetEndWidth(value);
}
bool TrailRenderer_get_autodestruct(MonoObject* self)
{
    return TrailOf(self).GetAutodestruct();
}
void TrailRenderer_set_autodestruct(MonoObject* self, bool value)
{
    TrailOf(self).SetAutodestruct(value);
}

// The names keep the INTERNAL_CALL_ prefix where the managed method has it, as the whole string is
// what identifies the method.
const InternalCallEntry kLineRendererCalls[] = {
    InternalCall<&LineRenderer_INTERNAL_CALL_SetWidth>("KavraEngine.LineRenderer::INTERNAL_CALL_SetWidth"),
    InternalCall<&LineRenderer_INTERNAL_CALL_SetColors>("KavraEngine.LineRenderer::INTERNAL_CALL_SetColors"),
    InternalCall<&LineRenderer_INTERNAL_CALL_SetVertexCount>("KavraEngine.LineRenderer::INTERNAL_CALL_SetVertexCount"),
    InternalCall<&LineRenderer_INTERNAL_CALL_SetPosition>("KavraEngine.LineRenderer::INTERNAL_CALL_SetPosition"),
    InternalCall<&LineRenderer_get_useWorldSpace>("KavraEngine.LineRenderer::get_useWorldSpace"),
    InternalCall<&LineRenderer_set_useWorldSpace>("KavraEngine.LineRenderer::set_useWorldSpace"),
};

// Trail properties come in get and set pairs, and each half needs its own row.
const InternalCallEntry kTrailRendererCalls[] = {
    InternalCall<&TrailRenderer_get_time>("KavraEngine.TrailRenderer::get_time"),
    InternalCall<&TrailRenderer_set_time>("KavraEngine.TrailRenderer::set_time"),
    InternalCall<&TrailRenderer_get_startWidth>("KavraEngine.TrailRenderer::get_startWidth"),
    InternalCall<&TrailRenderer_set_startWidth>("KavraEngine.TrailRenderer::set_startWidth"),
    InternalCall<&TrailRenderer_get_endWidth>("KavraEngine.TrailRenderer::get_endWidth"),
    InternalCall<&TrailRenderer_set_endWidth>("KavraEngine.TrailRenderer::set_endWidth"),
    InternalCall<&TrailRenderer_get_autodestruct>("KavraEngine.TrailRenderer::get_autodestruct"),
    InternalCall<&TrailRenderer_set_autodestruct>("KavraEngine.TrailRenderer::set_autodestruct"),
};
} // namespace

// One line per script class; a new table in this file would need its own line here, outside the
// unnamed namespace.
KAVRA_INTERNAL_CALL_TABLE(LineRenderer, kLineRendererCalls);
KAVRA_INTERNAL_CALL_TABLE(TrailRenderer, kTrailRendererCalls);
