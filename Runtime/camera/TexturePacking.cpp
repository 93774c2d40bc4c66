/*
 * Builds one atlas in two stages: PackTextures drops nulls and duplicates and limits the size to
 * the device's, then PackTexturesIntoAtlas picks a format, finds a placement and copies the
 * pixels. The mode value links format, placement and copy: 1 and 2 move whole DXT blocks and need
 * splits on 4-pixel boundaries, while 0 blits images and allows scaling. Items point at leaves of
 * the placement tree, so the tree must outlive both the copy and the computing of the rectangles.
 * The rectangles are written last, once placement and atlas creation have succeeded.
 */
#include "Runtime/camera/TexturePacking.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/ImageReference.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/graphics/Texture2D.h"

namespace
{
// Failed passes at the maximum size before giving up.
const int kMaxShrinkPasses = 100;

// At least 1 and at most 2^30.
int NextPowerOfTwoInRange(int n)
{
    // Zero and negative sizes become 1, and the upper clamp keeps the rounded result within a
    // signed int.
    return (int)NextPowerOfTwo((uint32_t)std::clamp(n, 1, 1 << 30));
}

int PreviousPowerOfTwo(int n)
{
    int p = 1;
    // Comparing with n / 2 keeps p from overflowing. For n = 1000 p climbs to 512 and stops, as
    // 512 > 500; an n below 2 gives 1.
    while (p <= n / 2)
        p <<= 1;
    return p;
}

// PackTextures leaves an atlas of such a format out of the mip rebuild, so its levels stay as the
// copy wrote them.
bool IsBlockCompressedAtlasFormat(TextureFormat f)
{
    return (f >= 10 && f <= 12) || (f >= 30 && f <= 36) || (f >= 38 && f <= 59);
}

// Keeps the split position on a 4-pixel block boundary when asked.
float SplitOffset(float extent, bool alignToBlocks)
{
    int k = int(extent);
    // Rounds up, 31 to 32 while 32 stays; rounding down would let the second half overlap the
    // first.
    if (alignToBlocks)
        k = (k + 3) & ~3;
    return float(k);
}
} // namespace

// Searches child0 before child1 and splits the first free leaf that is large enough. A split
// leaves child0 only the padding as slack on that axis, so two splits at most lead to a taken
// leaf. A failed call leaves the tree unchanged.
TexturePackNode* TexturePackNode::Insert(float w, float h, float padding, bool alignToBlocks)
{
    if (child0 || child1)
    {
        if (child0)
            if (TexturePackNode* leaf = child0->Insert(w, h, padding, alignToBlocks))
                return leaf;
        return child1 ? child1->Insert(w, h, padding, alignToBlocks) : nullptr;
    }
    if (taken)
        return nullptr;
    // Padding is needed even at the atlas edge: a 64-pixel texture with padding 2 does not fit
    // into 64 pixels, as 62.5 < 64.
    if (width - padding + 0.5f < w || height - padding + 0.5f < h)
        return nullptr;
    const float dw = width - w, dh = height - h;
    // A small leftover stays inside the leaf, so a leaf can be larger than its texture plus
    // padding; the copies must limit themselves to the item's size.
    if ((dw <= 2 * padding && dh <= 2 * padding) || (alignToBlocks && dw < 4 && dh < 4))
    {
        taken = true;
        return this;
    }
    child0 = std::make_unique<TexturePackNode>();
    child1 = std::make_unique<TexturePackNode>();
    // Cuts along the axis with more leftover. A 64 x 32 texture with padding 2 in a 128 x 128 node
    // has dw = 64 and dh = 96, so child0 becomes 128 x 34 and child1 starts at y = 34, or at 36
    // when aligned.
    if (dw > dh)
    {
        const float k = SplitOffset(w + padding, alignToBlocks);
        child0->x = x;
        child0->y = y;
        child0->width = (x + (w + padding)) - x;
        child0->height = (y + height) - y;
        child1->x = x + k;
        child1->y = y;
        child1->width = (x + width) - (x + k);
        child1->height = (y + height) - y;
    }
    else
    {
        const float k = SplitOffset(h + padding, alignToBlocks);
        child0->x = x;
        child0->y = y;
        child0->width = (x + width) - x;
        child0->height = (y + (h + padding)) - y;
        child1->x = x;
        child1->y = y + k;
        child1->width = (x + width) - x;
        child1->height = (y + height) - (y + k);
    }
    return child0->Insert(w, h, padding, alignToBlocks);
}

namespace
{
struct PackItem
{
    Texture2D* texture;
    int width, height;
    TexturePackNode* leaf = nullptr;
};

// Copies 4 x 4 blocks level by level for modes 1 and 2, where items keep their full size. The only
// mixed pair that reaches it is a DXT1 source in a DXT5 atlas, which is expanded.
void BlockCopy(Texture2D& atlas, const PackItem& item, TextureFormat atlasFormat)
{
    Texture2D& texture = *item.texture;
    const uint8_t* source = texture.GetRawImageData();
    // The place of an unreadable texture keeps its zeros, and packing goes on with the others.
    if (source == nullptr)
    {
        ErrorString(FormatString("Could not read texture data for texture '%s'. Make sure that Read/Write access is "
                                 "enabled in the texture importer advanced settings\n",
                                 texture.GetName())
                        .c_str());
        return;
    }
    uint8_t* destination = atlas.GetRawImageData();
    const TextureFormat sourceFormat = texture.GetTextureFormat();
    const size_t blockBytes = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    const int levels = std::min(texture.GetMipmapCount(), atlas.GetMipmapCount());
    int x = int(item.leaf->x), y = int(item.leaf->y);
    int leafWidth = int(item.leaf->width), leafHeight = int(item.leaf->height);
    int tw = item.width, th = item.height;
    int aw = atlas.GetDataWidth(), ah = atlas.GetDataHeight();
    for (int level = 0; level < levels; ++level)
    {
        // Positions count in blocks: x = 8, y = 4 in a DXT1 atlas 64 pixels wide gives (1 * 16 +
        // 2) * 8 = 144 bytes.
        uint8_t* d = destination + (size_t(y / 4) * size_t(aw / 4) + size_t(x / 4)) * blockBytes;
        if (sourceFormat == atlasFormat)
            CopyCompressedImage(atlasFormat, source, tw, th, d, aw, ah - y, false);
        else
            ExpandDXT1BlocksToDXT5(source, std::min(tw, aw - x), std::min(th, ah - y), d, aw);
        // Ends when the next level would start off a block boundary or have less than a block of
        // leaf. An item at x = 8 has level 1 at x = 4, but level 2 would fall at x = 2, so it gets
        // two levels at most.
        if ((x / 2) % 4 != 0 || (y / 2) % 4 != 0 || leafWidth < 8 || leafHeight < 8)
            break;
        // Steps over the current level, so it must run before the sizes are halved.
        source += ComputeImageSize(tw, th, sourceFormat);
        destination += ComputeImageSize(aw, ah, atlasFormat);
        x /= 2;
        y /= 2;
        leafWidth /= 2;
        leafHeight /= 2;
        tw = std::max(tw / 2, 4);
        th = std::max(th / 2, 4);
        aw = std::max(aw / 2, 4);
        ah = std::max(ah / 2, 4);
    }
}

// Serves mode 0, where items may be shrunk and their formats may differ from the atlas. It prefers
// the texture's own mip image and falls back to an extracted RGBA32 copy in scratch, which the
// caller passes to each call in turn.
void ImageBlitCopy(Texture2D& atlas, const PackItem& item, int padding, Image& scratch)
{
    Texture2D& texture = *item.texture;
    const int levels = std::min(atlas.GetMipmapCount(), texture.GetMipmapCount());
    int copyWidth = std::min(std::max(int(item.leaf->width) - padding, 1), item.width);
    int copyHeight = std::min(std::max(int(item.leaf->height) - padding, 1), item.height);
    int x = int(item.leaf->x), y = int(item.leaf->y);
    int sw = item.width, sh = item.height;
    for (int level = 0; level < levels; ++level)
    {
        ImageRef atlasLevel;
        if (!atlas.GetImageRef(0, level, &atlasLevel))
            break;
        const ImageRef target = GetSubImage(atlasLevel, x, y, copyWidth, copyHeight);
        if (target.IsValidImage())
        {
            ImageRef own;
            if (texture.GetImageRef(0, level, &own))
            {
                // A shrunk item differs in size from its source and is filtered, such as a
                // 100-pixel level into 75 pixels.
                const bool same = own.GetWidth() == copyWidth && own.GetHeight() == copyHeight;
                BlitImage(target, own, same ? kBlitCopy : kBlitFilterScale);
            }
            else
            {
                scratch.SetDimensions(sw, sh, kTexFormatRGBA32, true);
                if (texture.ExtractImage(&scratch, true, 0))
                {
                    const bool same = sw == copyWidth && sh == copyHeight;
                    BlitImage(target, scratch, same ? kBlitCopy : kBlitFilterScale);
                }
            }
        }
        copyWidth /= 2;
        copyHeight /= 2;
        x /= 2;
        y /= 2;
        sw = std::max(sw / 2, 1);
        sh = std::max(sh / 2, 1);
        if (copyWidth == 0 || copyHeight == 0)
            break;
    }
}
} // namespace

bool PackTexturesIntoAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* rectangles,
                           int padding, unsigned creationOptions)
{
    // A maximum that is not a power of two would let the doubling below
    // step past it and grow the atlas without bound.
    maximumSize = std::max(PreviousPowerOfTwo(std::max(maximumSize, 1)), 8);
    padding = std::max(padding, 0);

    std::vector<PackItem> items;
    items.reserve(size_t(std::max(count, 0)));
    // Moves from 1 to 2 or down to 0, and never leaves 0. DXT1, DXT5, DXT1 gives 1, 2, 2; a
    // texture of another format then makes it 0.
    int mode = 1;
    bool anyMips = false, anyWithoutMips = false, all16 = true;
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = textures[i];
        int w = std::max(texture->GetDataWidth(), 0), h = std::max(texture->GetDataHeight(), 0);
        bool reduced = false;
        // Each side is halved on its own, so proportions can change: 4096 x 512 under a maximum of
        // 2048 becomes 2048 x 512. Blocks cannot be copied at a reduced size, so mode falls to 0.
        while (w > maximumSize)
        {
            w /= 2;
            reduced = true;
        }
        while (h > maximumSize)
        {
            h /= 2;
            reduced = true;
        }
        const TextureFormat format = texture->GetTextureFormat();
        if (format != kTexFormatARGB4444 && format != kTexFormatRGBA4444)
            all16 = false;
        const int m = reduced ? 0 : mode;
        if (format == kTexFormatDXT1)
            mode = m;
        else if (format == kTexFormatDXT5)
            mode = m == 1 ? 2 : m;
        else
            mode = 0;
        anyMips = anyMips || texture->HasMipMap();
        anyWithoutMips = anyWithoutMips || !texture->HasMipMap();
        items.push_back(PackItem{texture, w, h});
    }
    if (anyMips && anyWithoutMips)
        mode = 0;

    // Sorting indices keeps items parallel to textures and rectangles.
    std::vector<int> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return int64_t(items[a].width) * items[a].height > int64_t(items[b].width) * items[b].height;
    });

    int64_t totalArea = 0;
    for (const PackItem& item : items)
        totalArea += int64_t(item.width) * item.height;
    // Starts close to the total area: 8192 pixels have a root of about 90, so the width is 128 and
    // the height 8192 / 128 = 64.
    int width = std::min(maximumSize, NextPowerOfTwoInRange(int(std::sqrt(float(totalArea)))));
    int height = std::min(
        int64_t(maximumSize),
        int64_t(NextPowerOfTwoInRange(int(std::min<int64_t>(totalArea / std::max(width, 1), int64_t(1) << 30)))));
    height = std::max(height, 1);

    TexturePackNode root;
    int failures = 0;
    // A failed pass doubles the shorter side, or the height on a tie: 128 x 64, 128 x 128, 128 x
    // 256, 256 x 256. The sides and the limit are powers of two, so doubling lands exactly on the
    // limit.
    for (;;)
    {
        // Destroys the leaves of the failed pass; the loop ends only after every item has a leaf
        // of the current tree.
        root.Reset();
        root.x = root.y = 0;
        root.width = float(width);
        root.height = float(height);
        bool placed = true;
        for (int index : order)
        {
            PackItem& item = items[size_t(index)];
            item.leaf = root.Insert(float(item.width), float(item.height), float(padding), mode != 0);
            if (item.leaf == nullptr)
            {
                placed = false;
                break;
            }
        }
        if (placed)
            break;
        // At full size the textures shrink to three quarters per pass, 100 to 75 to 56, and items
        // with a side under 5 stay as they are. Resized items rule out block copies, so mode drops
        // to 0, which also ends the alignment.
        if (width == maximumSize && height == maximumSize)
        {
            for (PackItem& item : items)
                if (item.width >= 5 && item.height >= 5)
                {
                    item.width = item.width * 3 / 4;
                    item.height = item.height * 3 / 4;
                }
            mode = 0;
            if (++failures >= kMaxShrinkPasses)
                return false;
        }
        else if (width == maximumSize)
            height *= 2;
        else if (height == maximumSize)
            width *= 2;
        else if (width < height)
            width *= 2;
        else
            height *= 2;
    }

    TextureFormat atlasFormat = kTexFormatARGB32;
    if (mode == 1)
        atlasFormat = kTexFormatDXT1;
    else if (mode == 2)
        atlasFormat = kTexFormatDXT5;
    else if (all16 && gGraphicsCaps.supportsTextureFormat[kTexFormatARGB4444])
        atlasFormat = kTexFormatARGB4444;
    else if (all16 && gGraphicsCaps.supportsTextureFormat[kTexFormatRGBA4444])
        atlasFormat = kTexFormatRGBA4444;

    // The copy below writes into the atlas's data: without it nothing may run.
    const unsigned options = creationOptions | (anyMips ? unsigned(Texture2D::kMipmapMask) : 0u);
    if (!atlas.InitTexture(width, height, atlasFormat, options, 1) || atlas.GetRawImageData() == nullptr)
        return false;
    // Clears the levels so that gaps and padding hold zeros.
    std::memset(atlas.GetRawImageData(), 0, size_t(atlas.GetCompleteImageSize()));

    Image scratch;
    for (int index : order)
    {
        const PackItem& item = items[size_t(index)];
        if (mode != 0)
            BlockCopy(atlas, item, atlasFormat);
        else
            ImageBlitCopy(atlas, item, padding, scratch);
    }

    for (size_t i = 0; i < items.size(); ++i)
    {
        const PackItem& item = items[i];
        const float x = item.leaf->x, y = item.leaf->y;
        const float fw = float(width), fh = float(height);
        // Covers the final size without padding: 64 pixels at x = 66 in an atlas 256 wide give x =
        // 0.2578 and width 0.25.
        rectangles[i] =
            Rectf(x / fw, y / fh, (float(item.width) + x) / fw - x / fw, (float(item.height) + y) / fh - y / fh);
    }
    return true;
}

bool PackTextures(Texture2D& atlas, int maximumAtlasSize, int count, Texture2D* const* textures, Rectf* rectangles,
                  int padding, bool apply, bool makeNoLongerReadable)
{
    const int maximumSize = std::min(maximumAtlasSize, int(gGraphicsCaps.maxTextureSize));
    std::vector<Texture2D*> unique;
    std::vector<int> slots(size_t(std::max(count, 0)), -1);
    for (int i = 0; i < count; ++i)
    {
        if (textures[i] == nullptr)
            continue;
        auto it = std::find(unique.begin(), unique.end(), textures[i]);
        // For a new texture the iterator is the end, so this index is the slot push_back fills
        // next. It must be read before push_back can move the storage.
        slots[size_t(i)] = int(it - unique.begin());
        if (it == unique.end())
            unique.push_back(textures[i]);
    }
    if (!unique.empty())
    {
        // A local array keeps the caller's rectangles untouched on failure, and lets duplicates
        // share one result.
        std::vector<Rectf> placed(unique.size());
        if (!PackTexturesIntoAtlas(atlas, maximumSize, int(unique.size()), unique.data(), placed.data(), padding,
                                   apply ? 0u : unsigned(Texture2D::kKeepPixelData)))
            return false;
        for (int i = 0; i < count; ++i)
            rectangles[i] = slots[size_t(i)] >= 0 ? placed[size_t(slots[size_t(i)])] : Rectf(0, 0, 0, 0);
    }
    else
        for (int i = 0; i < count; ++i)
            rectangles[i] = Rectf(0, 0, 0, 0);

    // Also runs with nothing to pack, on the atlas as it stands. The mips and flags are settled
    // before FinishLoad.
    if (apply)
    {
        if (!IsBlockCompressedAtlasFormat(atlas.GetTextureFormat()))
            atlas.RebuildMipmaps();
        if (makeNoLongerReadable)
        {
            atlas.SetIsReadable(false);
            atlas.SetIsUnreloadable(true);
        }
        atlas.FinishLoad(kFinishLoadDefault);
    }
    return true;
}
