#pragma once
// Connects the render-texture pool, the built-in textures and the render
// targets to the player's start-up, frame and clean-up, and to the camera
// registry (camera-relative temporary sizes, the back buffer's viewport).
// A second call does nothing new.
void InstallGraphicsPlayerHooks();
