#pragma once
// The soft shadows' blur of a screen-space shadow texture.
class RenderTexture;

// Blurs source into a new temporary texture of screen size and gives source
// back to the pool; the caller owns the result. Without the
// "Hidden/Shadow-ScreenBlur" shader (logged once) or a temporary texture the
// source comes back unblurred.
RenderTexture* BlurScreenShadows(RenderTexture* source, float farClip, float softness, float softnessFade);
