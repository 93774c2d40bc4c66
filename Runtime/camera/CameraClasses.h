#pragma once
// Registers the camera class (its initialise and clean-up steps create and
// destroy the camera registry) and fills the player's camera-rendering
// hooks. Call before RegisterEngineClasses/InitAllClassRecords; a second call
// does nothing.
void RegisterCameraClasses();

// The player's per-frame camera rendering; the on-screen pass first brings
// the registry's screen rectangle up to the screen's size.
void RenderOffscreenCamerasForFrame();
void RenderScreenCamerasForFrame();
