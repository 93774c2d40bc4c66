#pragma once
// Clearing the current render target: the device's clear where it can clear
// the viewport, else a full-viewport quad drawn with the built-in clear
// shader ("Internal-Clear.shader", pass i clears the buffers of mask i).
#include <cstdint>

// Mask bits: 1 colour, 2 depth, 4 stencil (kClearColor, kClearDepth, kClearStencil).
void ClearRenderTarget(uint32_t clearMask, const float color[4], float depth, int stencil);
// Depth is cleared to the far plane and stencil to 0 on this path. Nothing
// when the clear shader is missing or its active sub-shader does not have
// exactly 8 passes.
void ClearWithQuad(uint32_t clearMask, const float color[4]);
