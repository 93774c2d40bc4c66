#pragma once
// The cursor image chosen by scripts: a texture reference and its hotspot.
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/objects/Object.h"

struct CursorImage
{
    int textureID = 0; // 0: the default cursor
    Vector2f hotspot;
};

// Records the texture with its hotspot (the registry is made on first use).
// A null texture selects the default cursor and stores nothing.
void SetCursorImage(Object* texture, float hotspotX, float hotspotY);
inline void SetCursorTexture(Object* texture, float hotspotX, float hotspotY)
{
    SetCursorImage(texture, hotspotX, hotspotY);
}
// The current cursor; the default when none was set.
CursorImage GetCursorImage();
bool HasCursorRegistry();
void CleanupCursorRegistry();
