#pragma once
// Fills the hooks through which level loading (Runtime/persistence) reaches
// the scripting runtime (thread attach, liveness walk),
// the build settings, time, quality, lightmaps and the shell, and registers
// the asset life-cycle classes (ResourceManager, PreloadData). Call once at
// start-up, before the global managers are read.
void InstallAssetLifecycleHooks();
