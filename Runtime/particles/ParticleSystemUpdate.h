#pragma once
// The frame update of every playing particle system: the main thread
// prepares each system, one job per system simulates it on the job
// scheduler's workers, and the main thread finishes them before rendering.
#include "Runtime/foundation/DynamicArray.h"

class ParticleSystem;
class ParticleArrays;
struct ParticleRenderBuffers;

// The systems that need updates (main thread only).
DynamicArray<ParticleSystem*>& GetActiveParticleSystems();
void AddToActiveParticleSystems(ParticleSystem& system);
void RemoveFromActiveParticleSystems(ParticleSystem& system);

// Prepares the active systems and submits their jobs (frame delta dt; below
// 1e-4 s nothing runs).
void UpdateAllParticleSystems(float dt);
// Waits for the jobs, finishes the systems and stops those that are done.
void FinishParticleSystems();
// Waits for the frame's jobs and finishes every system whose job ran.
void WaitForParticleJobs();
bool AreParticleJobsPending();

// Drawing colour and size of the particles [first, end) into the buffers.
void ComputeRenderValues(ParticleSystem& system, const ParticleArrays& particles, ParticleRenderBuffers& buffers,
                         size_t first, size_t end);

// The raycast budget of one frame split over the systems that collide with
// the world: one entry per active system, in list order.
struct ParticleRaycastShare
{
    bool eligible = false; // collides with the world and is not skipping this frame
    int quality = 0;
    int particleCount = 0;
    int budget = 0; // out
};
void SplitParticleRaycastBudget(ParticleRaycastShare* shares, int count, int totalBudget);
