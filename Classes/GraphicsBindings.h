#pragma once
// The internal calls of the managed render textures, shaders, materials and
// Graphics blits that image effects draw with.
void RegisterGraphicsBlitInternalCalls();
