// The transfer functions of the texture classes, instantiated for the four
// back ends.
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/graphics/Texture2D.h"

IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

// Referenced by the class registration so that the static library keeps
// this file (and its registration) in every program that uses textures.
void EnsureTextureTransferRegistered()
{
}
