#include "Runtime/particles/ParticleClasses.h"

#include "Runtime/objects/Object.h"
#include "Runtime/particles/ParticleSystem.h"

void RegisterParticleClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterClassCallbacks(ParticleSystem::kClassID, &ParticleSystem::RegisterClass, nullptr, nullptr, nullptr);
}
