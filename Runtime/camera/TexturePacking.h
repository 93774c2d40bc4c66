#pragma once
// Packs textures into one atlas texture: a binary space-partition tree of
// free rectangles filled largest first, in a power-of-two atlas that grows
// up to a maximum size, where the textures shrink until they fit.
#include <memory>

#include "Runtime/foundation/math/Rect.h"

class Texture2D;

// One rectangle of the placement tree, in atlas pixels.
struct TexturePackNode
{
    std::unique_ptr<TexturePackNode> child0, child1;
    float x = 0, y = 0, width = 0, height = 0;
    bool taken = false;

    void Reset()
    {
        child0.reset();
        child1.reset();
        taken = false;
    }
    // The leaf that now holds a w x h rectangle (plus padding beyond it), or
    // null when none is large enough.
    TexturePackNode* Insert(float w, float h, float padding, bool alignToBlocks);
};

// Packs count textures (null entries allowed; one texture given twice gets
// one place) into atlas and writes each one's rectangle in texture
// coordinates; null entries get (0, 0, 0, 0). With apply the atlas gets its
// mip levels and is uploaded, and makeNoLongerReadable drops its pixel copy
// from script access. False when the textures cannot be placed or the atlas
// cannot be created; the rectangles are then not written.
bool PackTextures(Texture2D& atlas, int maximumAtlasSize, int count, Texture2D* const* textures, Rectf* rectangles,
                  int padding, bool apply, bool makeNoLongerReadable);

// The packing proper on non-null, distinct textures; creationOptions are
// extra InitTexture flags of the atlas.
bool PackTexturesIntoAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* rectangles,
                           int padding, unsigned creationOptions);
