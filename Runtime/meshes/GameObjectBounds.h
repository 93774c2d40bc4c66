#pragma once
// The extent of a game object, from the first drawable found on it: an
// enabled renderer, then a mesh filter's mesh, then (world bounds only) a
// sprite renderer's sprite.
#include "Runtime/foundation/math/AABB.h"

namespace Kavra
{
class GameObject;
}

// World-space bounds; false, with the zero box, when nothing was found.
bool CalculateWorldAABB(Kavra::GameObject& go, AABB& result);
// Bounds in the game object's own space; false, with the zero box, when
// nothing was found (a sprite alone gives nothing).
bool CalculateLocalAABB(Kavra::GameObject& go, AABB& result);
