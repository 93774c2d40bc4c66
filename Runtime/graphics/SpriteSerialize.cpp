// The transfer functions of Sprite, instantiated for the four back ends.
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/graphics/Sprite.h"

IMPLEMENT_OBJECT_SERIALIZE(Sprite)

// Referenced by the class registration so that the static library keeps
// this file in every program that uses sprites.
void EnsureSpriteTransferRegistered() {}
