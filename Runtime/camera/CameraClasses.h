#pragma once
// Registers the camera class (its initialise and clean-up steps create and
// destroy the camera registry) and connects the callbacks through which
// render textures, meshes and script components reach cameras. Call before
// RegisterEngineClasses/InitAllClassRecords; a second call does nothing.
void RegisterCameraClasses();
// Render textures and meshes drawn "now" follow the current camera: its
// pixel size for camera-relative temporaries, the back buffer's viewport and
// its view matrix. Registering the class installs them; tests that replace
// one call this to restore them.
void InstallCameraCallbacks();

// The player's per-frame camera rendering; the on-screen pass first brings
// the registry's screen rectangle up to the screen's size.
void RenderOffscreenCamerasForFrame();
void RenderScreenCamerasForFrame();
