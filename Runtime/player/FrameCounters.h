#pragma once
// The player's frame counter of dynamic fonts: the player loop advances it
// once per frame, after the frame's rendering; fonts stamp glyphs with it and
// keep the glyphs of the current frame when their texture is rebuilt.

int GetDynamicFontFrameCounter();
void AdvanceDynamicFontFrameCounter();
// Tests only.
void SetDynamicFontFrameCounter(int frame);
