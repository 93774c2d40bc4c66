// The native records behind the managed value classes that script fields
// hold: made by their constructors, freed by their finalizers. The GUI
// style and offset records have their own tables.
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"

namespace
{
const InternalCallEntry kCalls[] = {
    InternalCall<&CreateManagedRecord<AnimationCurve>>("KavraEngine.AnimationCurve::Init"),
    InternalCall<&DestroyManagedRecord<AnimationCurve>>("KavraEngine.AnimationCurve::Cleanup"),
    InternalCall<&CreateManagedRecord<Gradient>>("KavraEngine.Gradient::Init"),
    InternalCall<&DestroyManagedRecord<Gradient>>("KavraEngine.Gradient::Cleanup"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(ScriptRecord, kCalls);
