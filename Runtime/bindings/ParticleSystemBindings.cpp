// KavraEngine.ParticleSystem and KavraEngine.ParticleSystemRenderer. Every
// system call but the collision-event reads waits for the frame's particle
// jobs (inside the native operation) before it touches the system.
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/ParticleSystemUpdate.h"

namespace
{
// Resolves the wrapper twice, once on each side of the wait. Callers use the returned reference at
// once, within their own call; it should not be kept, because a later script may destroy the
// system.
ParticleSystem& SystemOf(MonoObject* self)
{
    // The result is dropped on purpose: the call is here for its check of the wrapper, so that a
    // bad one is reported before any time is spent waiting.
    ManagedObjectRef<ParticleSystem>::GetReference(self);
    // Particle jobs work on the same system data that the callers read and change, so they have to
    // be finished before a reference is handed out.
    WaitForParticleJobs();
    // A script finished by the wait may have destroyed it.
    return ManagedObjectRef<ParticleSystem>::GetReference(self);
}

// Looks the renderer up once and does not wait for particle jobs, so the renderer properties below
// cost no more than the lookup and the access.
ParticleSystemRenderer& RendererOf(MonoObject* self)
{
    return ManagedObjectRef<ParticleSystemRenderer>::GetReference(self);
}

// Turns an ID back into a managed object. The lookup is for a general object: nothing here tests
// that the result is a collider.
MonoObject* ParticleSystem_InstanceIDToCollider(int instanceID)
{
    // ID 0 stands for no object and gives null without a lookup.
    return instanceID == 0 ? nullptr : GetManagedWrapper(DereferenceInstanceID(instanceID));
}
// Even a plain read goes through SystemOf and may block until the particle jobs are done. The same
// holds for the other properties built on it, so a script that reads one repeatedly in a frame
// repeats the wait call too.
float ParticleSystem_get_startDelay(MonoObject* self)
{
    return SystemOf(self).GetStartDelay();
}
void ParticleSystem_set_startDelay(MonoObject* self, float value)
{
    SystemOf(self).SetStartDelay(value);
}
bool ParticleSystem_get_isPlaying(MonoObject* self)
{
    return SystemOf(self).IsPlaying();
}
bool ParticleSystem_get_isStopped(MonoObject* self)
{
    return SystemOf(self).IsStopped();
}
bool ParticleSystem_get_isPaused(MonoObject* self)
{
    return SystemOf(self).IsPaused();
}
bool ParticleSystem_get_loop(MonoObject* self)
{
    return SystemOf(self).GetLoop();
}
void ParticleSystem_set_loop(MonoObject* self, bool value)
{
    SystemOf(self).SetLoop(value);
}
bool ParticleSystem_get_playOnAwake(MonoObject* self)
{
    return SystemOf(self).GetPlayOnAwake();
}
void ParticleSystem_set_playOnAwake(MonoObject* self, bool value)
{
    SystemOf(self).SetPlayOnAwake(value);
}
float ParticleSystem_get_time(MonoObject* self)
{
    return SystemOf(self).GetTime();
}
// The value goes to the system unchanged; any limit on it has to come from SetTime. The other
// setters of this class forward their values in the same way.
void ParticleSystem_set_time(MonoObject* self, float value)
{
    SystemOf(self).SetTime(value);
}
float ParticleSystem_get_duration(MonoObject* self)
{
    return SystemOf(self).GetDuration();
}
float ParticleSystem_get_playbackSpeed(MonoObject* self)
{
    return SystemOf(self).GetPlaybackSpeed();
}
void ParticleSystem_set_playbackSpeed(MonoObject* self, float value)
{
    SystemOf(self).SetPlaybackSpeed(value);
}
// The count is taken after the wait, so running jobs are not adding or removing particles while it
// is read.
int ParticleSystem_get_particleCount(MonoObject* self)
{
    return SystemOf(self).GetParticleCount();
}
// Gives scripts a size for the array they pass to GetCollisionEvents. It reads the count of the
// previous set of events and goes straight to GetReference, without the wait in SystemOf.
int ParticleSystem_get_safeCollisionEventSize(MonoObject* self)
{
    return int(
        ManagedObjectRef<ParticleSystem>::GetReference(self).GetParticles().collisionEvents.GetPreviousEventCount());
}
bool ParticleSystem_get_enableEmission(MonoObject* self)
{
    return SystemOf(self).GetEnableEmission();
}
void ParticleSystem_set_enableEmission(MonoObject* self, bool value)
{
    SystemOf(self).SetEnableEmission(value);
}
float ParticleSystem_get_emissionRate(MonoObject* self)
{
    return SystemOf(self).GetEmissionRate();
}
void ParticleSystem_set_emissionRate(MonoObject* self, float value)
{
    SystemOf(self).SetEmissionRate(value);
}
float ParticleSystem_get_startSpeed(MonoObject* self)
{
    return SystemOf(self).GetStartSpeed();
}
void ParticleSystem_set_startSpeed(MonoObject* self, float value)
{
    SystemOf(self).SetStartSpeed(value);
}
float ParticleSystem_get_startSize(MonoObject* self)
{
    return SystemOf(self).GetStartSize();
}
void ParticleSystem_set_startSize(MonoObject* self, float value)
{
    SystemOf(self).SetStartSize(value);
}
// The colour is returned through a pointer supplied by the managed caller, not as a return value.
// SystemOf runs before the store, so a bad wrapper leaves the caller's colour untouched.
void ParticleSystem_INTERNAL_get_startColor(MonoObject* self, ColorRGBAf* out)
{
    *out = SystemOf(self).GetStartColor();
}
// Takes the colour by address, the counterpart of the getter above. The pointer is read during the
// call and is not kept here.
void ParticleSystem_INTERNAL_set_startColor(MonoObject* self, const ColorRGBAf* value)
{
    SystemOf(self).SetStartColor(*value);
}
float ParticleSystem_get_startRotation(MonoObject* self)
{
    return SystemOf(self).GetStartRotation();
}
void ParticleSystem_set_startRotation(MonoObject* self, float value)
{
    SystemOf(self).SetStartRotation(value);
}
float ParticleSystem_get_startLifetime(MonoObject* self)
{
    return SystemOf(self).GetStartLifetime();
}
void ParticleSystem_set_startLifetime(MonoObject* self, float value)
{
    SystemOf(self).SetStartLifetime(value);
}
float ParticleSystem_get_gravityModifier(MonoObject* self)
{
    return SystemOf(self).GetGravityModifier();
}
void ParticleSystem_set_gravityModifier(MonoObject* self, float value)
{
    SystemOf(self).SetGravityModifier(value);
}
int ParticleSystem_get_maxParticles(MonoObject* self)
{
    return SystemOf(self).GetMaxParticles();
}
void ParticleSystem_set_maxParticles(MonoObject* self, int value)
{
    SystemOf(self).SetMaxParticles(value);
}
int ParticleSystem_get_simulationSpace(MonoObject* self)
{
    return SystemOf(self).GetSimulationSpace();
}
// The managed enum crosses as a plain int, and this layer does not check that it names a known
// space.
void ParticleSystem_set_simulationSpace(MonoObject* self, int value)
{
    SystemOf(self).SetSimulationSpace(value);
}
// Unsigned on both sides, so seeds above the int range survive: 4000000000 comes back as itself
// and not as a negative number.
unsigned int ParticleSystem_get_randomSeed(MonoObject* self)
{
    return SystemOf(self).GetRandomSeed();
}
void ParticleSystem_set_randomSeed(MonoObject* self, unsigned int value)
{
    SystemOf(self).SetRandomSeed(value);
}

// Gives the address of the first element, from which native code walks the managed array as plain
// records. The native record must therefore have the size and layout of the managed element type.
// Both callers skip this for an empty array, which has no element 0.
ParticleScriptRecord* RecordsOf(MonoArray* particles)
{
    return static_cast<ParticleScriptRecord*>(ManagedArrayElementAddress(particles, 0, sizeof(ParticleScriptRecord)));
}

void ParticleSystem_SetParticles(MonoObject* self, MonoArray* particles, int size)
{
    // The system is resolved before the array is looked at, so with a destroyed system and a null
    // array it is the system that gets reported.
    ParticleSystem& system = SystemOf(self);
    if (!particles)
        RaiseNullReferenceFormatted("%s", "particles");
    const int length = ManagedArrayLength(particles);
    // A size that is negative or larger than the array means the whole array. With 100 elements,
    // -1 and 250 both become 100, while 40 stays 40 and 0 stays 0.
    if (size < 0 || size > length)
        size = length;
    // An empty array is still passed on, as a null pointer with length 0 and size 0, so the system
    // learns that the script has set no particles.
    system.SetParticles(length ? RecordsOf(particles) : nullptr, length, size);
}
int ParticleSystem_GetParticles(MonoObject* self, MonoArray* particles)
{
    ParticleSystem& system = SystemOf(self);
    if (!particles)
        RaiseNullReferenceFormatted("%s", "particles");
    const int length = ManagedArrayLength(particles);
    // The array length is the capacity the system may fill, and the return value tells the script
    // how many leading elements to use. An empty array gives 0 without asking the system.
    return length ? system.GetParticles(RecordsOf(particles), length) : 0;
}
// Copies the collision events that concern one game object into the script's array. It does not
// wait for the particle jobs, in keeping with the size query that scripts call before it.
int ParticleSystem_GetCollisionEvents(MonoObject* self, MonoObject* go, MonoArray* events)
{
    ParticleSystem& system = ManagedObjectRef<ParticleSystem>::GetReference(self);
    // The target is resolved before the array is checked, so a missing game object is reported
    // ahead of a null array.
    Kavra::GameObject& target = ManagedObjectRef<Kavra::GameObject>::GetReference(go);
    if (!events)
        RaiseNullReferenceFormatted("%s", "collisionEvents");
    // The length serves as the capacity for the copy below. An empty array returns 0 at once,
    // because it has no first element to take the address of.
    const int length = ManagedArrayLength(events);
    if (length == 0)
        return 0;
    // Native records are written directly over the managed elements, so
    // ParticleCollisionEventRecord must match the managed struct in size and field order.
    auto* out = static_cast<ParticleCollisionEventRecord*>(
        ManagedArrayElementAddress(events, 0, sizeof(ParticleCollisionEventRecord)));
    // Events are matched by the game object's instance ID, not by pointer.
    return system.GetParticles().collisionEvents.GetEventsForObject(target.GetInstanceID(), out, length);
}
void ParticleSystem_Internal_Simulate(MonoObject* self, float t, bool restart)
{
    SystemOf(self).Simulate(t, restart);
}
// The argument is fixed to true; scripts have no way to choose it through this call.
// Internal_Clear does the same.
void ParticleSystem_Internal_Play(MonoObject* self)
{
    SystemOf(self).Play(true);
}
void ParticleSystem_Internal_Stop(MonoObject* self)
{
    SystemOf(self).Stop();
}
void ParticleSystem_Internal_Pause(MonoObject* self)
{
    SystemOf(self).Pause();
}
void ParticleSystem_Internal_Clear(MonoObject* self)
{
    SystemOf(self).Clear(true);
}
bool ParticleSystem_Internal_IsAlive(MonoObject* self)
{
    return SystemOf(self).IsAlive();
}
// Emits by count. The int argument picks this native overload, while the record passed by
// Internal_Emit picks the other one.
void ParticleSystem_INTERNAL_CALL_Emit(MonoObject* self, int count)
{
    SystemOf(self).Emit(count);
}
// Emits one particle described by a managed struct passed by address, in the same record layout
// that SetParticles and GetParticles use.
void ParticleSystem_Internal_Emit(MonoObject* self, const ParticleScriptRecord* particle)
{
    SystemOf(self).Emit(*particle);
}

int ParticleSystemRenderer_get_renderMode(MonoObject* self)
{
    return RendererOf(self).GetRenderMode();
}
void ParticleSystemRenderer_set_renderMode(MonoObject* self, int value)
{
    RendererOf(self).SetRenderMode(value);
}
float ParticleSystemRenderer_get_lengthScale(MonoObject* self)
{
    return RendererOf(self).GetLengthScale();
}
void ParticleSystemRenderer_set_lengthScale(MonoObject* self, float value)
{
    RendererOf(self).SetLengthScale(value);
}
float ParticleSystemRenderer_get_velocityScale(MonoObject* self)
{
    return RendererOf(self).GetVelocityScale();
}
void ParticleSystemRenderer_set_velocityScale(MonoObject* self, float value)
{
    RendererOf(self).SetVelocityScale(value);
}
float ParticleSystemRenderer_get_cameraVelocityScale(MonoObject* self)
{
    return RendererOf(self).GetCameraVelocityScale();
}
void ParticleSystemRenderer_set_cameraVelocityScale(MonoObject* self, float value)
{
    RendererOf(self).SetCameraVelocityScale(value);
}
float ParticleSystemRenderer_get_maxParticleSize(MonoObject* self)
{
    return RendererOf(self).GetMaxParticleSize();
}
void ParticleSystemRenderer_set_maxParticleSize(MonoObject* self, float value)
{
    RendererOf(self).SetMaxParticleSize(value);
}
MonoObject* ParticleSystemRenderer_get_mesh(MonoObject* self)
{
    // The renderer holds a reference by instance ID, so the ID is resolved at each read and the
    // mesh found is then turned into its managed object.
    return GetManagedWrapper(DereferenceInstanceID(RendererOf(self).GetMeshReference().GetInstanceID()));
}
void ParticleSystemRenderer_set_mesh(MonoObject* self, MonoObject* mesh)
{
    // Stores the ID taken from the wrapper without resolving the mesh. A null mesh becomes ID 0,
    // which clears the reference.
    RendererOf(self).SetMeshReference(PPtr<Mesh>(mesh ? GetInstanceIDFromManaged(mesh) : 0));
}

// Builds the function and the managed name from one token, so the two must share their ending:
// get_loop gives ParticleSystem_get_loop and "KavraEngine.ParticleSystem::get_loop". A function
// whose suffix differs from the managed method cannot be listed this way.
#define KAVRA_PS_CALL(name) InternalCall<&ParticleSystem_##name>("KavraEngine.ParticleSystem::" #name)
#define KAVRA_PSR_CALL(name) InternalCall<&ParticleSystemRenderer_##name>("KavraEngine.ParticleSystemRenderer::" #name)

// A new binding needs its function above and a line here; a function that is not listed is not
// paired with any managed method.
const InternalCallEntry kCalls[] = {
    KAVRA_PS_CALL(InstanceIDToCollider),
    KAVRA_PS_CALL(get_startDelay),
    KAVRA_PS_CALL(set_startDelay),
    KAVRA_PS_CALL(get_isPlaying),
    KAVRA_PS_CALL(get_isStopped),
    KAVRA_PS_CALL(get_isPaused),
    KAVRA_PS_CALL(get_loop),
    KAVRA_PS_CALL(set_loop),
    KAVRA_PS_CALL(get_playOnAwake),
    KAVRA_PS_CALL(set_playOnAwake),
    KAVRA_PS_CALL(get_time),
    KAVRA_PS_CALL(set_time),
    KAVRA_PS_CALL(get_duration),
    KAVRA_PS_CALL(get_playbackSpeed),
    KAVRA_PS_CALL(set_playbackSpeed),
    KAVRA_PS_CALL(get_particleCount),
    KAVRA_PS_CALL(get_safeCollisionEventSize),
    KAVRA_PS_CALL(get_enableEmission),
    KAVRA_PS_CALL(set_enableEmission),
    KAVRA_PS_CALL(get_emissionRate),
    KAVRA_PS_CALL(set_emissionRate),
    KAVRA_PS_CALL(get_startSpeed),
    KAVRA_PS_CALL(set_startSpeed),
    KAVRA_PS_CALL(get_startSize),
    KAVRA_PS_CALL(set_startSize),
    KAVRA_PS_CALL(INTERNAL_get_startColor),
    KAVRA_PS_CALL(INTERNAL_set_startColor),
    KAVRA_PS_CALL(get_startRotation),
    KAVRA_PS_CALL(set_startRotation),
    KAVRA_PS_CALL(get_startLifetime),
    KAVRA_PS_CALL(set_startLifetime),
    KAVRA_PS_CALL(get_gravityModifier),
    KAVRA_PS_CALL(set_gravityModifier),
    KAVRA_PS_CALL(get_maxParticles),
    KAVRA_PS_CALL(set_maxParticles),
    KAVRA_PS_CALL(get_simulationSpace),
    KAVRA_PS_CALL(set_simulationSpace),
    KAVRA_PS_CALL(get_randomSeed),
    KAVRA_PS_CALL(set_randomSeed),
    KAVRA_PS_CALL(SetParticles),
    KAVRA_PS_CALL(GetParticles),
    KAVRA_PS_CALL(GetCollisionEvents),
    KAVRA_PS_CALL(Internal_Simulate),
    KAVRA_PS_CALL(Internal_Play),
    KAVRA_PS_CALL(Internal_Stop),
    KAVRA_PS_CALL(Internal_Pause),
    KAVRA_PS_CALL(Internal_Clear),
    KAVRA_PS_CALL(Internal_IsAlive),
    KAVRA_PS_CALL(INTERNAL_CALL_Emit),
    KAVRA_PS_CALL(Internal_Emit),
    KAVRA_PSR_CALL(get_renderMode),
    KAVRA_PSR_CALL(set_renderMode),
    KAVRA_PSR_CALL(get_lengthScale),
    KAVRA_PSR_CALL(set_lengthScale),
    KAVRA_PSR_CALL(get_velocityScale),
    KAVRA_PSR_CALL(set_velocityScale),
    KAVRA_PSR_CALL(get_cameraVelocityScale),
    KAVRA_PSR_CALL(set_cameraVelocityScale),
    KAVRA_PSR_CALL(get_maxParticleSize),
    KAVRA_PSR_CALL(set_maxParticleSize),
    KAVRA_PSR_CALL(get_mesh),
    KAVRA_PSR_CALL(set_mesh),
};
#undef KAVRA_PS_CALL
#undef KAVRA_PSR_CALL
} // namespace

// One table serves both classes, so the renderer calls are published under the ParticleSystem name
// as well.
KAVRA_INTERNAL_CALL_TABLE(ParticleSystem, kCalls);
