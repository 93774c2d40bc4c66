#pragma once
// Grab passes: a copy of what the current camera has drawn so far, taken from
// the temporary render-texture pool and published as a global texture for
// the passes that follow. Named grabs copy once per camera render; the
// unnamed one copies on every application.
namespace Lumaform
{
class Pass;
}

// The grab pass's work; nothing without a current camera or a texture.
void ApplyGrabPass(Lumaform::Pass& pass);
// Render textures are on and the device renders into any size.
bool CanApplyGrabPasses();
// Returns every grab texture to the pool (after each camera render).
void ReleaseGrabTextures();
// Empties the registry without touching the pool (the pool is gone).
void ForgetGrabTextures();
// Gives the shader runtime the two calls above (camera class registration).
void RegisterGrabPasses();
