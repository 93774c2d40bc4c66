// The native records behind the managed value classes that script fields
// hold: made by their constructors, freed by their finalizers.
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/Bindings.h"

namespace
{
void AnimationCurve_Init(MonoObject* self)
{
    CreateManagedRecord<AnimationCurve>(self);
}

void AnimationCurve_Cleanup(MonoObject* self)
{
    DestroyManagedRecord<AnimationCurve>(self);
}

void Gradient_Init(MonoObject* self)
{
    CreateManagedRecord<Gradient>(self);
}

void Gradient_Cleanup(MonoObject* self)
{
    DestroyManagedRecord<Gradient>(self);
}

void RectOffset_Init(MonoObject* self)
{
    CreateManagedRecord<ScriptRectOffsetRecord>(self);
}

void RectOffset_Cleanup(MonoObject* self)
{
    DestroyManagedRecord<ScriptRectOffsetRecord>(self);
}

void GUIStyle_Init(MonoObject* self)
{
    CreateManagedRecord<ScriptGUIStyleRecord>(self);
}

void GUIStyle_Cleanup(MonoObject* self)
{
    DestroyManagedRecord<ScriptGUIStyleRecord>(self);
}

const InternalCallEntry kCalls[] = {
    InternalCall<&AnimationCurve_Init>("KavraEngine.AnimationCurve::Init"),
    InternalCall<&AnimationCurve_Cleanup>("KavraEngine.AnimationCurve::Cleanup"),
    InternalCall<&Gradient_Init>("KavraEngine.Gradient::Init"),
    InternalCall<&Gradient_Cleanup>("KavraEngine.Gradient::Cleanup"),
    InternalCall<&RectOffset_Init>("KavraEngine.RectOffset::Init"),
    InternalCall<&RectOffset_Cleanup>("KavraEngine.RectOffset::Cleanup"),
    InternalCall<&GUIStyle_Init>("KavraEngine.GUIStyle::Init"),
    InternalCall<&GUIStyle_Cleanup>("KavraEngine.GUIStyle::Cleanup"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(ScriptRecord, kCalls);
