#pragma once
// The internal calls of the managed Sprite class.
void RegisterSpriteInternalCalls();
