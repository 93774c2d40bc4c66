// KavraEngine.ParticleEmitter, KavraEngine.ParticleAnimator and
// KavraEngine.ParticleRenderer: the legacy particle components.
#include <cstring>

#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/particles/ParticleAnimator.h"
#include "Runtime/particles/ParticleEmitter.h"
#include "Runtime/particles/ParticleRenderer.h"

namespace
{
// The particle calls copy whole arrays of this record between the emitter and managed memory, so
// 60 bytes is also the distance between array elements. A change of layout has to be made on the
// managed side too.
static_assert(IsBindingRecord<LegacyParticleScriptRecord, 60>, "Particle");

// The arguments of Emit3, as scripts lay them out: 56 bytes.
struct EmitParticleArguments
{
    // The offsets are position 0, velocity 12, size 24, energy 28, color 32, rotation 48 and
    // angularVelocity 52, which ends at 56 without padding. The order is part of the contract with
    // the scripts.
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;
    ColorRGBAf color;
    float rotation;
    float angularVelocity;
};
static_assert(IsBindingRecord<EmitParticleArguments, 56>, "InternalEmitParticleArguments");

// This and the two helpers below turn the receiver into its native component; the bodies that
// follow work on the reference and make no null test of their own.
ParticleEmitter& EmitterOf(MonoObject* self)
{
    return ManagedObjectRef<ParticleEmitter>::GetReference(self);
}
ParticleAnimator& AnimatorOf(MonoObject* self)
{
    return ManagedObjectRef<ParticleAnimator>::GetReference(self);
}
ParticleRenderer& LegacyRendererOf(MonoObject* self)
{
    return ManagedObjectRef<ParticleRenderer>::GetReference(self);
}

// Lower bound for emitter settings: -0.5 is stored as 0, while 2 is kept. A NaN compares false and
// passes through unchanged.
float NotNegative(float v)
{
    return v < 0.0f ? 0.0f : v;
}

// Writes a getter and a setter for one emitter field. The setter passes the value through store,
// which may be a function such as NotNegative or a function-like macro, since it is only ever used
// in the form store(v). The getter returns the field as it stands.
#define KAVRA_EMITTER_FLOAT(name, field, store)                \
    float ParticleEmitter_get_##name(MonoObject* self)         \
    {                                                          \
        return EmitterOf(self).field;                          \
    }                                                          \
    void ParticleEmitter_set_##name(MonoObject* self, float v) \
    {                                                          \
        EmitterOf(self).field = store(v);                      \
    }
// For values in which a negative sign has a meaning, such as a velocity scale or a spin direction;
// it expands to the value itself.
#define KAVRA_AS_IS(v) (v)
// The names made here, such as ParticleEmitter_get_minSize, appear nowhere in full in the source,
// yet the call table below needs them; dropping a line breaks its two entries.
KAVRA_EMITTER_FLOAT(minSize, minSize, NotNegative)
KAVRA_EMITTER_FLOAT(maxSize, maxSize, NotNegative)
KAVRA_EMITTER_FLOAT(minEnergy, minEnergy, NotNegative)
KAVRA_EMITTER_FLOAT(maxEnergy, maxEnergy, NotNegative)
KAVRA_EMITTER_FLOAT(minEmission, minEmission, NotNegative)
KAVRA_EMITTER_FLOAT(maxEmission, maxEmission, NotNegative)
KAVRA_EMITTER_FLOAT(emitterVelocityScale, emitterVelocityScale, KAVRA_AS_IS)
KAVRA_EMITTER_FLOAT(angularVelocity, angularVelocity, KAVRA_AS_IS)
KAVRA_EMITTER_FLOAT(rndAngularVelocity, rndAngularVelocity, NotNegative)
#undef KAVRA_EMITTER_FLOAT
#undef KAVRA_AS_IS

bool ParticleEmitter_get_emit(MonoObject* self)
{
    return EmitterOf(self).GetEmit();
}
// Goes through the component's own method, as enabled does, whereas the settings around them are
// plain fields written directly.
void ParticleEmitter_set_emit(MonoObject* self, bool v)
{
    EmitterOf(self).SetEmit(v);
}
bool ParticleEmitter_get_enabled(MonoObject* self)
{
    return EmitterOf(self).GetEnabled();
}
void ParticleEmitter_set_enabled(MonoObject* self, bool v)
{
    EmitterOf(self).SetEnabled(v);
}
bool ParticleEmitter_get_useWorldSpace(MonoObject* self)
{
    return EmitterOf(self).useWorldSpace;
}
void ParticleEmitter_set_useWorldSpace(MonoObject* self, bool v)
{
    EmitterOf(self).useWorldSpace = v;
}
bool ParticleEmitter_get_rndRotation(MonoObject* self)
{
    return EmitterOf(self).rndRotation;
}
void ParticleEmitter_set_rndRotation(MonoObject* self, bool v)
{
    EmitterOf(self).rndRotation = v;
}
// Vector properties pass by pointer in both directions: the getter fills storage supplied by the
// caller and the setter copies from it, so neither keeps the pointer.
void ParticleEmitter_INTERNAL_get_worldVelocity(MonoObject* self, Vector3f* out)
{
    *out = EmitterOf(self).worldVelocity;
}
void ParticleEmitter_INTERNAL_set_worldVelocity(MonoObject* self, const Vector3f* v)
{
    EmitterOf(self).worldVelocity = *v;
}
void ParticleEmitter_INTERNAL_get_localVelocity(MonoObject* self, Vector3f* out)
{
    *out = EmitterOf(self).localVelocity;
}
void ParticleEmitter_INTERNAL_set_localVelocity(MonoObject* self, const Vector3f* v)
{
    EmitterOf(self).localVelocity = *v;
}
void ParticleEmitter_INTERNAL_get_rndVelocity(MonoObject* self, Vector3f* out)
{
    *out = EmitterOf(self).rndVelocity;
}
void ParticleEmitter_INTERNAL_set_rndVelocity(MonoObject* self, const Vector3f* v)
{
    EmitterOf(self).rndVelocity = *v;
}
int ParticleEmitter_get_particleCount(MonoObject* self)
{
    return int(EmitterOf(self).GetParticleArray().size());
}
MonoArray* ParticleEmitter_get_particles(MonoObject* self)
{
    ParticleEmitter& emitter = EmitterOf(self);
    // The count is read first, so the copy never reads out of bounds.
    const int count = int(emitter.GetParticleArray().size());
    // The array is made with exactly the count read above. Three particles give three records, 180
    // bytes of elements, filled in place without a temporary copy.
    MonoArray* array = NewManagedArray(EngineClassOrRaise("Particle"), int(sizeof(LegacyParticleScriptRecord)), count);
    // An empty array has no element 0 whose address could be taken, so an emitter without
    // particles returns the new array as it is.
    if (count > 0)
        emitter.GetParticles(static_cast<LegacyParticleScriptRecord*>(
                                 ManagedArrayElementAddress(array, 0, int(sizeof(LegacyParticleScriptRecord)))),
                             0, count);
    return array;
}
void ParticleEmitter_set_particles(MonoObject* self, MonoArray* particles)
{
    // The receiver is resolved before the array is tested, so a bad receiver is dealt with first.
    ParticleEmitter& emitter = EmitterOf(self);
    CheckNotNullOrRaise(particles);
    const int length = ManagedArrayLength(particles);
    // An empty array is valid input and is passed on as a null pointer with length 0, because
    // there is no first element to point at.
    emitter.SetParticles(length ? static_cast<const LegacyParticleScriptRecord*>(
                                      ManagedArrayElementAddress(particles, 0, int(sizeof(LegacyParticleScriptRecord))))
                                : nullptr,
                         length);
}
void ParticleEmitter_INTERNAL_CALL_ClearParticles(MonoObject* self)
{
    EmitterOf(self).ClearParticles();
}
void ParticleEmitter_Emit2(MonoObject* self, int count)
{
    ParticleEmitter& emitter = EmitterOf(self);
    // Comes before the emission and also runs when the count is zero or negative, so such a call
    // still resets the position.
    emitter.ResetEmitterPosition();
    // A negative count emits nothing (it would wrap to a huge unsigned one).
    if (count > 0)
        emitter.EmitParticles(UInt32(count), 0.0f);
}
// Emits one particle with the script's values. Unlike Emit2 it does not reset the emitter
// position, and size and energy are not raised to zero as the emitter's own settings are. The
// float color is converted by LegacyParticleColor on the way.
void ParticleEmitter_Emit3(MonoObject* self, const EmitParticleArguments* a)
{
    EmitterOf(self).EmitParticle(a->position, a->velocity, a->size, a->energy, LegacyParticleColor(a->color),
                                 a->rotation, a->angularVelocity);
}
// Advances the emitter by the given step through its Update; the step is passed on unchanged.
void ParticleEmitter_Simulate(MonoObject* self, float dt)
{
    EmitterOf(self).Update(dt);
}

bool ParticleAnimator_get_doesAnimateColor(MonoObject* self)
{
    return AnimatorOf(self).m_DoesAnimateColor;
}
// Most animator settings are plain members, read and written directly with no limits applied;
// autodestruct and the color keys go through the component's methods instead.
void ParticleAnimator_set_doesAnimateColor(MonoObject* self, bool v)
{
    AnimatorOf(self).m_DoesAnimateColor = v;
}
void ParticleAnimator_INTERNAL_get_worldRotationAxis(MonoObject* self, Vector3f* out)
{
    *out = AnimatorOf(self).m_WorldRotationAxis;
}
void ParticleAnimator_INTERNAL_set_worldRotationAxis(MonoObject* self, const Vector3f* v)
{
    AnimatorOf(self).m_WorldRotationAxis = *v;
}
void ParticleAnimator_INTERNAL_get_localRotationAxis(MonoObject* self, Vector3f* out)
{
    *out = AnimatorOf(self).m_LocalRotationAxis;
}
void ParticleAnimator_INTERNAL_set_localRotationAxis(MonoObject* self, const Vector3f* v)
{
    AnimatorOf(self).m_LocalRotationAxis = *v;
}
float ParticleAnimator_get_sizeGrow(MonoObject* self)
{
    return AnimatorOf(self).m_SizeGrow;
}
void ParticleAnimator_set_sizeGrow(MonoObject* self, float v)
{
    AnimatorOf(self).m_SizeGrow = v;
}
void ParticleAnimator_INTERNAL_get_rndForce(MonoObject* self, Vector3f* out)
{
    *out = AnimatorOf(self).m_RndForce;
}
void ParticleAnimator_INTERNAL_set_rndForce(MonoObject* self, const Vector3f* v)
{
    AnimatorOf(self).m_RndForce = *v;
}
void ParticleAnimator_INTERNAL_get_force(MonoObject* self, Vector3f* out)
{
    *out = AnimatorOf(self).m_Force;
}
void ParticleAnimator_INTERNAL_set_force(MonoObject* self, const Vector3f* v)
{
    AnimatorOf(self).m_Force = *v;
}
float ParticleAnimator_get_damping(MonoObject* self)
{
    return AnimatorOf(self).m_Damping;
}
void ParticleAnimator_set_damping(MonoObject* self, float v)
{
    AnimatorOf(self).m_Damping = v;
}
bool ParticleAnimator_get_autodestruct(MonoObject* self)
{
    return AnimatorOf(self).GetAutodestruct();
}
void ParticleAnimator_set_autodestruct(MonoObject* self, bool v)
{
    AnimatorOf(self).SetAutodestruct(v);
}
MonoArray* ParticleAnimator_get_colorAnimation(MonoObject* self)
{
    // A fixed buffer on the stack: the keys are read out of the component first and copied into
    // the managed array once that exists.
    ColorRGBAf colors[ParticleAnimator::kColorKeys];
    AnimatorOf(self).GetColorAnimation(colors);
    MonoArray* array =
        NewManagedArray(EngineClassOrRaise("Color"), int(sizeof(ColorRGBAf)), ParticleAnimator::kColorKeys);
    // The number of keys is a constant above zero, so element 0 exists and no test for an empty
    // array is needed. Five colors of four floats make 80 bytes.
    std::memcpy(ManagedArrayElementAddress(array, 0, int(sizeof(ColorRGBAf))), colors, sizeof colors);
    return array;
}
void ParticleAnimator_set_colorAnimation(MonoObject* self, MonoArray* colors)
{
    ParticleAnimator& animator = AnimatorOf(self);
    CheckNotNullOrRaise(colors);
    // The length must match exactly, neither shorter nor longer, because the copy below always
    // reads kColorKeys colors. It relies on the raise leaving this function. The message spells
    // out the number 5 and has to change together with the constant.
    if (ManagedArrayLength(colors) != ParticleAnimator::kColorKeys)
        RaiseKavraException("%s", " Array needs to contain exactly 5 Colors for colorAnimation.");
    ColorRGBAf values[ParticleAnimator::kColorKeys];
    // Copied into a local array first, so SetColorAnimation gets native memory and not a pointer
    // into the managed heap.
    std::memcpy(values, ManagedArrayElementAddress(colors, 0, int(sizeof(ColorRGBAf))), sizeof values);
    animator.SetColorAnimation(values);
}

// The mode is kept as a plain integer in m_StretchParticles; getter and setter pass it through
// without checking it against the known modes.
int ParticleRenderer_get_particleRenderMode(MonoObject* self)
{
    return LegacyRendererOf(self).m_StretchParticles;
}
void ParticleRenderer_set_particleRenderMode(MonoObject* self, int v)
{
    LegacyRendererOf(self).m_StretchParticles = v;
}
// Like the emitter macro, but without a store step: the float goes into the member as given. The
// property name and the member name are separate arguments because they differ.
#define KAVRA_LEGACY_RENDERER_FLOAT(name, field)                \
    float ParticleRenderer_get_##name(MonoObject* self)         \
    {                                                           \
        return LegacyRendererOf(self).field;                    \
    }                                                           \
    void ParticleRenderer_set_##name(MonoObject* self, float v) \
    {                                                           \
        LegacyRendererOf(self).field = v;                       \
    }
KAVRA_LEGACY_RENDERER_FLOAT(lengthScale, m_LengthScale)
KAVRA_LEGACY_RENDERER_FLOAT(velocityScale, m_VelocityScale)
KAVRA_LEGACY_RENDERER_FLOAT(cameraVelocityScale, m_CameraVelocityScale)
KAVRA_LEGACY_RENDERER_FLOAT(maxParticleSize, m_MaxParticleSize)
#undef KAVRA_LEGACY_RENDERER_FLOAT
int ParticleRenderer_get_uvAnimationXTile(MonoObject* self)
{
    return LegacyRendererOf(self).GetXTile();
}
// The tile counts and the cycles are set through the component's methods, unlike the floats above,
// so any adjustment those methods make shows up in the next read.
void ParticleRenderer_set_uvAnimationXTile(MonoObject* self, int v)
{
    LegacyRendererOf(self).SetXTile(v);
}
int ParticleRenderer_get_uvAnimationYTile(MonoObject* self)
{
    return LegacyRendererOf(self).GetYTile();
}
void ParticleRenderer_set_uvAnimationYTile(MonoObject* self, int v)
{
    LegacyRendererOf(self).SetYTile(v);
}
float ParticleRenderer_get_uvAnimationCycles(MonoObject* self)
{
    return LegacyRendererOf(self).GetCycles();
}
void ParticleRenderer_set_uvAnimationCycles(MonoObject* self, float v)
{
    LegacyRendererOf(self).SetCycles(v);
}
MonoArray* ParticleRenderer_get_uvTiles(MonoObject* self)
{
    // A reference to the renderer's own list, not a copy; its size decides both the length of the
    // managed array and the number of bytes copied.
    const DynamicArray<Rectf>& frames = LegacyRendererOf(self).GetUVFrames();
    MonoArray* array = NewManagedArray(EngineClassOrRaise("Rect"), int(sizeof(Rectf)), int(frames.size()));
    // With no frames the script gets an array of length zero, not null.
    if (!frames.empty())
        std::memcpy(ManagedArrayElementAddress(array, 0, int(sizeof(Rectf))), frames.data(),
                    frames.size() * sizeof(Rectf));
    return array;
}
void ParticleRenderer_set_uvTiles(MonoObject* self, MonoArray* tiles)
{
    ParticleRenderer& renderer = LegacyRendererOf(self);
    // Null raises, while an empty array is accepted and clears the frames below. A script that
    // wants no tiles has to pass an empty array.
    CheckNotNullOrRaise(tiles);
    const int length = ManagedArrayLength(tiles);
    if (length == 0)
    {
        renderer.SetUVFrames(nullptr, 0);
        return;
    }
    // Hands over a pointer straight into the managed array, with the length counted in rectangles
    // and not in bytes.
    renderer.SetUVFrames(static_cast<const Rectf*>(ManagedArrayElementAddress(tiles, 0, int(sizeof(Rectf)))),
                         size_t(length));
}

// Builds body and name from one word: get_emit becomes the function ParticleEmitter_get_emit and
// the string "KavraEngine.ParticleEmitter::get_emit". A body must therefore carry the class prefix
// followed by the exact managed method name.
#define KAVRA_PE_CALL(name) InternalCall<&ParticleEmitter_##name>("KavraEngine.ParticleEmitter::" #name)
#define KAVRA_PA_CALL(name) InternalCall<&ParticleAnimator_##name>("KavraEngine.ParticleAnimator::" #name)
#define KAVRA_PR_CALL(name) InternalCall<&ParticleRenderer_##name>("KavraEngine.ParticleRenderer::" #name)

// One table serves the three component classes. A body missing here still compiles but is never
// registered, so its managed declaration would have nothing to call; a misspelled entry fails to
// compile, because the macros also use the word as a function name.
const InternalCallEntry kCalls[] = {
    KAVRA_PE_CALL(get_emit),
    KAVRA_PE_CALL(set_emit),
    KAVRA_PE_CALL(get_minSize),
    KAVRA_PE_CALL(set_minSize),
    KAVRA_PE_CALL(get_maxSize),
    KAVRA_PE_CALL(set_maxSize),
    KAVRA_PE_CALL(get_minEnergy),
    KAVRA_PE_CALL(set_minEnergy),
    KAVRA_PE_CALL(get_maxEnergy),
    KAVRA_PE_CALL(set_maxEnergy),
    KAVRA_PE_CALL(get_minEmission),
    KAVRA_PE_CALL(set_minEmission),
    KAVRA_PE_CALL(get_maxEmission),
    KAVRA_PE_CALL(set_maxEmission),
    KAVRA_PE_CALL(get_emitterVelocityScale),
    KAVRA_PE_CALL(set_emitterVelocityScale),
    KAVRA_PE_CALL(INTERNAL_get_worldVelocity),
    KAVRA_PE_CALL(INTERNAL_set_worldVelocity),
    KAVRA_PE_CALL(INTERNAL_get_localVelocity),
    KAVRA_PE_CALL(INTERNAL_set_localVelocity),
    KAVRA_PE_CALL(INTERNAL_get_rndVelocity),
    KAVRA_PE_CALL(INTERNAL_set_rndVelocity),
    KAVRA_PE_CALL(get_useWorldSpace),
    KAVRA_PE_CALL(set_useWorldSpace),
    KAVRA_PE_CALL(get_rndRotation),
    KAVRA_PE_CALL(set_rndRotation),
    KAVRA_PE_CALL(get_angularVelocity),
    KAVRA_PE_CALL(set_angularVelocity),
    KAVRA_PE_CALL(get_rndAngularVelocity),
    KAVRA_PE_CALL(set_rndAngularVelocity),
    KAVRA_PE_CALL(get_particles),
    KAVRA_PE_CALL(set_particles),
    KAVRA_PE_CALL(get_particleCount),
    KAVRA_PE_CALL(INTERNAL_CALL_ClearParticles),
    KAVRA_PE_CALL(Emit2),
    KAVRA_PE_CALL(Emit3),
    KAVRA_PE_CALL(Simulate),
    KAVRA_PE_CALL(get_enabled),
    KAVRA_PE_CALL(set_enabled),
    KAVRA_PA_CALL(get_doesAnimateColor),
    KAVRA_PA_CALL(set_doesAnimateColor),
    KAVRA_PA_CALL(INTERNAL_get_worldRotationAxis),
    KAVRA_PA_CALL(INTERNAL_set_worldRotationAxis),
    KAVRA_PA_CALL(INTERNAL_get_localRotationAxis),
    KAVRA_PA_CALL(INTERNAL_set_localRotationAxis),
    KAVRA_PA_CALL(get_sizeGrow),
    KAVRA_PA_CALL(set_sizeGrow),
    KAVRA_PA_CALL(INTERNAL_get_rndForce),
    KAVRA_PA_CALL(INTERNAL_set_rndForce),
    KAVRA_PA_CALL(INTERNAL_get_force),
    KAVRA_PA_CALL(INTERNAL_set_force),
    KAVRA_PA_CALL(get_damping),
    KAVRA_PA_CALL(set_damping),
    KAVRA_PA_CALL(get_autodestruct),
    KAVRA_PA_CALL(set_autodestruct),
    KAVRA_PA_CALL(get_colorAnimation),
    KAVRA_PA_CALL(set_colorAnimation),
    KAVRA_PR_CALL(get_particleRenderMode),
    KAVRA_PR_CALL(set_particleRenderMode),
    KAVRA_PR_CALL(get_lengthScale),
    KAVRA_PR_CALL(set_lengthScale),
    KAVRA_PR_CALL(get_velocityScale),
    KAVRA_PR_CALL(set_velocityScale),
    KAVRA_PR_CALL(get_cameraVelocityScale),
    KAVRA_PR_CALL(set_cameraVelocityScale),
    KAVRA_PR_CALL(get_maxParticleSize),
    KAVRA_PR_CALL(set_maxParticleSize),
    KAVRA_PR_CALL(get_uvAnimationXTile),
    KAVRA_PR_CALL(set_uvAnimationXTile),
    KAVRA_PR_CALL(get_uvAnimationYTile),
    KAVRA_PR_CALL(set_uvAnimationYTile),
    KAVRA_PR_CALL(get_uvAnimationCycles),
    KAVRA_PR_CALL(set_uvAnimationCycles),
    KAVRA_PR_CALL(get_uvTiles),
    KAVRA_PR_CALL(set_uvTiles),
};
#undef KAVRA_PE_CALL
#undef KAVRA_PA_CALL
#undef KAVRA_PR_CALL
} // namespace

// The group name covers all three classes; the registry keeps a group with each entry and names it
// when two tables claim the same call.
KAVRA_INTERNAL_CALL_TABLE(LegacyParticles, kCalls);
