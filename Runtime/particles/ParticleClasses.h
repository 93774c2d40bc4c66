#pragma once
// Registration of the particle classes with the object system.
void RegisterParticleClasses();
