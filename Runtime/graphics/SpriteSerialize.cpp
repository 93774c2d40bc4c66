// The transfer functions of Sprite, instantiated for the four back ends.
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/graphics/Sprite.h"

#include <cstring>

IMPLEMENT_OBJECT_SERIALIZE(Sprite)

// Referenced by the class registration so that the static library keeps
// this file in every program that uses sprites.
void EnsureSpriteTransferRegistered()
{
}

void TransferSpriteVertices(BinaryObjectReader& reader, DynamicArray<SpriteVertex>& vertices)
{
    BlockCachedReader& cache = reader.GetCachedReader();
    if (cache.GetActiveResourceImage() == nullptr)
    {
        reader.Transfer(vertices, "vertices");
        return;
    }
    SInt32 count = 0;
    UInt32 offset = 0;
    cache.ReadValue(count);
    cache.ReadValue(offset);
    vertices.clear();
    // The image stays active: the indices that follow come from it too.
    const UInt64 bytes = count < 0 ? UINT64_MAX : UInt64(count) * sizeof(SpriteVertex);
    const UInt8* source = cache.FetchResourceImageData(offset, size_t(bytes));
    if (source == nullptr || count <= 0)
        return;
    vertices.resize_uninitialized(size_t(count));
    std::memcpy(vertices.data(), source, size_t(bytes));
}
