#pragma once
// Connects the callbacks through which loading reaches the engine above it:
// level loading (build settings, time, quality, lightmaps and renderers, the
// graphics state, the managed heap and the platform), the loading thread
// (scripting runtime, texture uploads), asset bundle checks and unloading
// unused assets; registers the asset life-cycle classes (ResourceManager,
// PreloadData). Part of start-up, before the global managers are read.
void InstallAssetLifecycleHooks();
