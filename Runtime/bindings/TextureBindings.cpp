// KavraEngine.Texture, Texture2D, Cubemap, Texture3D, SparseTexture and
// RenderTexture.
#include <algorithm>
#include <cstring>

#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/bindings/GraphicsBindingHelpers.h"
#include "Runtime/camera/TexturePacking.h"
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/BuiltinTextures.h"
#include "Runtime/graphics/Cubemap.h"
#include "Runtime/graphics/ImageCoding.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/SparseTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/graphics/Texture3D.h"
#include "Runtime/graphics/TextureFormat.h"

namespace
{
// Larger temporary requests are a script's mistake, not a texture the device
// can make.
const int kMaxTemporarySize = 8192;

// The range is inclusive at both ends: 10, 11 and 12 pass, 9 and 13 do not. LoadImage uses it to
// describe the texture's current format.
bool IsDXTFormat(int format)
{
    return format >= 10 && format <= 12;
}

int MipSize(int size, int mipLevel)
{
    // Halves the size once per level and stops at 1: 256 at level 3 gives 32, and at level 10 the
    // shift gives 0, which is raised to 1. The mask keeps the shift count between 0 and 31, since
    // shifting an int further is undefined; it does not replace a check of the level.
    return std::max(1, size >> (mipLevel & 31));
}

// A new texture of class T for a script's own wrapper: destroyed and raised
// when init refuses it, else bound and finished as made from code.
template<class T, class Init>
void CreateForScript(MonoObject* self, Init init, const char* failure)
{
    // Tested before the texture is made, so a null wrapper raises with nothing to clean up.
    CheckNotNullOrRaise(self);
    T* texture = NewObjectFromCode<T>(kMemBaseObject);
    // Init runs while the texture is still unbound, so a refusal leaves the script's wrapper
    // without a native object.
    if (!init(*texture))
    {
        // Must come before the raise, which leaves the function; after it the texture would have
        // no owner to destroy it.
        DestroySingleObject(texture);
        RaiseKavraException("%s", failure);
    }
    // From here the wrapper leads to the native texture. Binding comes after a successful init and
    // before the load is finished.
    BindManagedWrapper(self, texture);
    texture->FinishLoad(kFinishLoadCreated);
}

// Shared by the Texture2D, Cubemap, Texture3D and RenderTexture creation calls; SparseTexture
// passes a message of its own.
const char kCreateFailed[] = "Failed to create texture because of invalid parameters.";

// A block of a mip level a script reads or writes: refused with an
// ArgumentException before anything is touched (the native copies trust it).
// Zero-sized blocks are no error.
void CheckPixelBlockOrRaise(const Texture2D& texture, int x, int y, int blockWidth, int blockHeight, int mipLevel,
                            int64_t arrayLength, bool writing)
{
    // Comes before the other tests, so an empty block passes even with a bad mip level or
    // position.
    if (blockWidth == 0 || blockHeight == 0)
        return;
    // The level is checked before it is used for sizes below. A texture with 4 mip levels accepts
    // 0 to 3.
    if (mipLevel < 0 || mipLevel >= texture.GetMipmapCount())
        RaiseArgumentError("Invalid mip level");
    if (blockWidth < 0 || blockHeight < 0)
        RaiseArgumentError("Width and height must be positive");
    // Bounds are those of the chosen level, not of the base image: a texture 256 wide is 64 wide
    // at level 2. They are held in 64 bits for the sums that follow.
    const int64_t width = MipSize(texture.GetDataWidth(), mipLevel);
    const int64_t height = MipSize(texture.GetDataHeight(), mipLevel);
    if (x < 0 || y < 0)
        RaiseArgumentError("Texture rectangle is out of bounds");
    // Added in 64 bits, because x near the top of the int range plus the width would overflow an
    // int and could appear to fit. At a level 64 wide, x = 60 with a block of 8 gives 68 and is
    // refused, while x = 56 just fits.
    if (int64_t(x) + blockWidth > width)
        RaiseArgumentError("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, int(width));
    if (int64_t(y) + blockHeight > height)
        RaiseArgumentError("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, int(height));
    // Applies to writes, where the native copy reads from the script's array. Readers pass a
    // length of 0 and false because they size their own array. Extra elements are accepted.
    if (writing && arrayLength < int64_t(blockWidth) * blockHeight)
        RaiseArgumentError("Array size must be at least width*height");
}

MonoArray* NewColorArray(int64_t count)
{
    // The limit is 268435456 pixels, which also makes the narrowing to int below lossless. Callers
    // compute the count in 64 bits so that a huge product reaches this test instead of wrapping.
    if (count < 0 || count > (int64_t(1) << 28))
        RaiseArgumentError("Texture block of %lld pixels is too large", static_cast<long long>(count));
    return NewCommonValueArray(&CommonScriptingClasses::color, sizeof(ColorRGBAf), int(count));
}

// An empty array has no element 0 to take the address of, so it yields null; the array's length
// has to travel beside the pointer where the callee needs it.
ColorRGBAf* ColorData(MonoArray* colors)
{
    return ManagedArrayLength(colors) > 0
               ? static_cast<ColorRGBAf*>(ManagedArrayElementAddress(colors, 0, sizeof(ColorRGBAf)))
               : nullptr;
}

// ---------------------------------------------------------------- Texture

Texture& TextureOf(MonoObject* self)
{
    return ManagedObjectRef<Texture>::GetReference(self);
}

// A static property in scripts: it takes no object, and the limit belongs to the Texture class as
// a whole. The same goes for the anisotropic settings below.
int Texture_get_masterTextureLimit()
{
    return Texture::GetMasterTextureLimit();
}
void Texture_set_masterTextureLimit(int limit)
{
    Texture::SetMasterTextureLimit(limit, true);
}
int Texture_get_anisotropicFiltering()
{
    return Texture::GetAnisoLimit();
}
// The script's filtering mode is stored as the class-wide aniso limit, not on a single texture;
// the level of one texture is set by Texture_set_anisoLevel.
void Texture_set_anisotropicFiltering(int mode)
{
    Texture::SetAnisoLimit(mode);
}
void Texture_SetGlobalAnisotropicFilteringLimits(int forcedMinimum, int globalMaximum)
{
    Texture::SetGlobalAnisoLimits(forcedMinimum, globalMaximum);
}
int Texture_Internal_GetWidth(MonoObject* texture)
{
    // Reports the width of the texture data, the same figure the pixel calls below use for their
    // bounds.
    return TextureOf(texture).GetDataWidth();
}
int Texture_Internal_GetHeight(MonoObject* texture)
{
    return TextureOf(texture).GetDataHeight();
}
int Texture_get_filterMode(MonoObject* self)
{
    return TextureOf(self).GetFilterMode();
}
void Texture_set_filterMode(MonoObject* self, int mode)
{
    TextureOf(self).SetFilterMode(mode);
}
int Texture_get_anisoLevel(MonoObject* self)
{
    return TextureOf(self).GetAnisoLevel();
}
void Texture_set_anisoLevel(MonoObject* self, int level)
{
    TextureOf(self).SetAnisoLevel(level);
}
int Texture_get_wrapMode(MonoObject* self)
{
    return TextureOf(self).GetWrapMode();
}
void Texture_set_wrapMode(MonoObject* self, int mode)
{
    TextureOf(self).SetWrapMode(mode);
}
float Texture_get_mipMapBias(MonoObject* self)
{
    return TextureOf(self).GetMipMapBias();
}
void Texture_set_mipMapBias(MonoObject* self, float bias)
{
    TextureOf(self).SetMipMapBias(bias);
}
void Texture_Internal_GetTexelSize(MonoObject* texture, Vector2f* out)
{
    const Texture& t = TextureOf(texture);
    *out = Vector2f(t.GetTexelSizeX(), t.GetTexelSizeY());
}
void* Texture_GetNativeTexturePtr(MonoObject* self)
{
    // The native handle is held as an integer and is turned into a pointer for the managed IntPtr
    // without being dereferenced.
    return reinterpret_cast<void*>(TextureOf(self).GetNativeTexturePtr());
}
int Texture_GetNativeTextureID(MonoObject* self)
{
    return TextureOf(self).GetNativeTextureID();
}

// ---------------------------------------------------------------- Texture2D

Texture2D& Texture2DOf(MonoObject* self)
{
    // Finds the native texture without asking for readable pixels. The calls that touch pixel data
    // mostly use ReadableTextureOrRaise instead.
    return ManagedObjectRef<Texture2D>::GetReference(self);
}

int Texture2D_get_mipmapCount(MonoObject* self)
{
    return Texture2DOf(self).GetMipmapCount();
}

void Texture2D_Internal_Create(MonoObject* self, int width, int height, int format, MonoBoolean mipmap,
                               MonoBoolean linear, void* nativeTexture)
{
    // CreateForScript runs the lambda before it returns, so capturing the parameters by reference
    // is sound.
    CreateForScript<Texture2D>(
        self,
        [&](Texture2D& texture) {
            // The mipmap flag becomes the mip mask or 0, and the 1 is the number of images, where
            // a cubemap asks for 6. The native pointer goes along as an integer.
            if (!texture.InitTexture(width, height, TextureFormat(format), mipmap ? Texture2D::kMipmapMask : 0, 1,
                                     reinterpret_cast<intptr_t>(nativeTexture)))
                return false;
            // Linear textures store colour space 0, others 1. It is set after InitTexture has
            // succeeded and before CreateForScript finishes the load.
            texture.SetStoredColorSpace(linear ? 0 : 1);
            return true;
        },
        kCreateFailed);
}

void Texture2D_UpdateExternalTexture(MonoObject* self, void* nativeTexture)
{
    Texture2D& texture = Texture2DOf(self);
    // Points the texture's existing ID at another native texture, so users of the ID need no
    // change. Without a graphics device nothing happens. Size and format are left as they are.
    if (GfxDevice* device = CurrentGfxDevice())
        device->RegisterExternalTexture(texture.GetTextureID(), reinterpret_cast<intptr_t>(nativeTexture));
}

int Texture2D_get_format(MonoObject* self)
{
    return Texture2DOf(self).GetTextureFormat();
}

MonoObject* Texture2D_get_whiteTexture()
{
    // Returns the wrapper of a built-in texture shared by the engine, not a new texture for the
    // caller.
    return GetManagedWrapper(GetWhiteTexture());
}
MonoObject* Texture2D_get_blackTexture()
{
    return GetManagedWrapper(GetBlackTexture());
}

void Texture2D_INTERNAL_CALL_SetPixel(MonoObject* self, int x, int y, const ColorRGBAf* color)
{
    // The leading 0 is the image index, the place where the Cubemap calls pass the face. These
    // single-pixel calls take no mip level.
    ReadableTextureOrRaise<Texture2D>(self).SetPixel(0, x, y, *color);
}

ColorRGBAf Texture2D_GetPixel(MonoObject* self, int x, int y)
{
    return ReadableTextureOrRaise<Texture2D>(self).GetPixel(0, x, y);
}

ColorRGBAf Texture2D_GetPixelBilinear(MonoObject* self, float u, float v)
{
    return ReadableTextureOrRaise<Texture2D>(self).GetPixelBilinear(0, u, v);
}

void Texture2D_SetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight, MonoArray* colors,
                         int mipLevel)
{
    Texture2D& texture = ReadableTextureOrRaise<Texture2D>(self);
    // Has to come before the length is read for the block check.
    CheckNotNullOrRaise(colors);
    // The block and the array length are both settled here, before the native copy, which works
    // from the numbers it is given.
    CheckPixelBlockOrRaise(texture, x, y, blockWidth, blockHeight, mipLevel, ManagedArrayLength(colors), true);
    texture.SetPixels(x, y, blockWidth, blockHeight, ManagedArrayLength(colors), ColorData(colors), mipLevel, 0);
}

// The softer counterpart of CheckPixelBlockOrRaise, used by the two 32-bit pixel calls: a bad
// level is logged under the given call name and the caller gives up without an exception.
bool CheckMipLevel(const Texture2D& texture, int mipLevel, const char* call)
{
    const int count = texture.GetMipmapCount();
    if (mipLevel >= 0 && mipLevel < count)
        return true;
    ErrorString(FormatString("%s failed: invalid miplevel, must be between 0 and %d", call, count).c_str());
    return false;
}

void Texture2D_SetPixels32(MonoObject* self, MonoArray* colors, int mipLevel)
{
    Texture2D& texture = ReadableTextureOrRaise<Texture2D>(self);
    if (!CheckMipLevel(texture, mipLevel, "SetPixels32"))
        return;
    const int count = ManagedArrayLength(colors);
    // Element size 4 matches a ColorRGBA32. An empty array is passed as null with a count of 0,
    // since it has no first element.
    texture.SetPixels32(mipLevel,
                        count > 0 ? static_cast<const ColorRGBA32*>(ManagedArrayElementAddress(colors, 0, 4)) : nullptr,
                        count);
}

MonoBoolean Texture2D_LoadImage(MonoObject* self, MonoArray* data)
{
    Texture2D& texture = Texture2DOf(self);
    const int length = ManagedArrayLength(data);
    const uint8_t* bytes = length > 0 ? static_cast<const uint8_t*>(ManagedArrayElementAddress(data, 0, 1)) : nullptr;
    // The flag tells the loader whether the texture's format at this moment lies in the 10 to 12
    // range. The texture is not required to be readable, and the result goes to the script as a
    // boolean.
    return LoadImageIntoTexture(texture, bytes, size_t(length), IsDXTFormat(texture.GetTextureFormat()), false);
}

void Texture2D_LoadRawTextureData(MonoObject* self, MonoArray* data)
{
    Texture2D& texture = ReadableTextureOrRaise<Texture2D>(self);
    const int length = ManagedArrayLength(data);
    const int imageSize = texture.GetCompleteImageSize();
    // The array must cover the complete image, because the copy below takes exactly imageSize
    // bytes whatever the array's length. A longer array is accepted and its tail ignored.
    if (length < imageSize)
        RaiseKavraException("%s", "LoadRawTextureData: not enough data provided (will result in overread).");
    uint8_t* pixels = texture.GetRawImageData();
    // Skips the copy when the texture holds no raw data or has size 0. The bytes are written in
    // place and nothing here applies the change; that is a separate call, Texture2D_Apply.
    if (pixels != nullptr && imageSize > 0)
        std::memcpy(pixels, ManagedArrayElementAddress(data, 0, 1), size_t(imageSize));
}

MonoArray* Texture2D_GetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight, int mipLevel)
{
    Texture2D& texture = ReadableTextureOrRaise<Texture2D>(self);
    // For a read there is no source array to measure, so the length is 0 and the writing flag
    // false; level and rectangle are still checked.
    CheckPixelBlockOrRaise(texture, x, y, blockWidth, blockHeight, mipLevel, 0, false);
    // A block of 4 by 2 gives 8 colours. An empty block, which the check lets through, gives an
    // empty array, and ColorData then passes null.
    MonoArray* colors = NewColorArray(int64_t(std::max(blockWidth, 0)) * std::max(blockHeight, 0));
    texture.GetPixels(x, y, blockWidth, blockHeight, mipLevel, ColorData(colors), 0);
    return colors;
}

MonoArray* Texture2D_GetPixels32(MonoObject* self, int mipLevel)
{
    Texture2D& texture = ReadableTextureOrRaise<Texture2D>(self);
    // A bad level is logged and the script gets null, whereas GetPixels raises an exception for
    // the same mistake.
    if (!CheckMipLevel(texture, mipLevel, "GetPixels32"))
        return nullptr;
    // A 256 by 128 texture at level 2 gives 64 * 32 = 2048 pixels. MipSize is at least 1 on each
    // side, so the array has a first element and its address can be taken without a test.
    const int count = MipSize(texture.GetDataWidth(), mipLevel) * MipSize(texture.GetDataHeight(), mipLevel);
    MonoArray* colors = NewCommonValueArray(&CommonScriptingClasses::color32, 4, count);
    texture.GetPixels32(mipLevel, static_cast<ColorRGBA32*>(ManagedArrayElementAddress(colors, 0, 4)));
    return colors;
}

void Texture2D_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    // Needs readable pixels, so once a texture has been applied with makeNoLongerReadable a
    // further Apply is refused.
    ReadableTextureOrRaise<Texture2D>(self).ApplyChanges(updateMipmaps != 0, makeNoLongerReadable != 0);
}

MonoBoolean Texture2D_Resize(MonoObject* self, int width, int height, int format, MonoBoolean hasMipMap)
{
    // The form with an explicit format works on textures that are not readable too.
    return Texture2DOf(self).Resize(width, height, TextureFormat(format), hasMipMap != 0);
}

MonoBoolean Texture2D_Internal_ResizeWH(MonoObject* self, int width, int height)
{
    Texture2D& texture = ReadableTextureOrRaise<Texture2D>(self);
    // Keeps the current format and mipmap setting and changes just the size; unlike the full form
    // above, it demands a readable texture.
    return texture.Resize(width, height, texture.GetTextureFormat(), texture.HasMipMap());
}

void Texture2D_INTERNAL_CALL_Compress(MonoObject* self, MonoBoolean highQuality)
{
    Texture2D& texture = Texture2DOf(self);
    // Tested by hand instead of through ReadableTextureOrRaise, so the script gets a logged error
    // tied to the texture's instance ID and carries on with the texture uncompressed.
    if (!texture.IsReadable())
    {
        ErrorStringWithID(FormatString("Texture '%s' is not readable, Compress will not work. You can make the "
                                       "texture readable in the Texture Import Settings.",
                                       texture.GetName())
                              .c_str(),
                          texture.GetInstanceID());
        return;
    }
    texture.Compress(highQuality != 0);
}

MonoArray* Texture2D_PackTextures(MonoObject* self, MonoArray* textures, int padding, int maximumAtlasSize,
                                  MonoBoolean makeNoLongerReadable)
{
    Texture2D& atlas = Texture2DOf(self);
    CheckNotNullOrRaise(textures);
    const int count = ManagedArrayLength(textures);
    // Lives for the length of this call, hence the temporary allocator.
    DynamicArray<Texture2D*> natives(kMemTempAlloc);
    natives.resize_initialized(size_t(count), nullptr);
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = ManagedObjectRef<Texture2D>::GetPtr(GetManagedArrayElementRef(textures, i));
        // An unreadable source is logged and treated like a null entry; packing goes on with the
        // others.
        if (texture != nullptr && !texture->IsReadable())
        {
            ErrorString("Texture atlas needs textures to have Readable flag set!");
            texture = nullptr;
        }
        // Skipped textures keep their slot so that result i belongs to input i. With three inputs
        // and the second unreadable, the list is first, null, third, and three rectangles are
        // still returned.
        natives[size_t(i)] = texture;
    }
    MonoArray* rects = NewCommonValueArray(&CommonScriptingClasses::rect, sizeof(Rectf), count);
    // The packer writes its rectangles straight into the managed array, so there is no copy
    // afterwards. With no inputs there is no first element and it gets null.
    Rectf* out = count > 0 ? static_cast<Rectf*>(ManagedArrayElementAddress(rects, 0, sizeof(Rectf))) : nullptr;
    // On failure the array already made is dropped and the script gets null.
    if (!PackTextures(atlas, maximumAtlasSize, count, natives.data(), out, padding, true, makeNoLongerReadable != 0))
        return nullptr;
    return rects;
}

void Texture2D_INTERNAL_CALL_ReadPixels(MonoObject* self, const Rectf* source, int destX, int destY,
                                        MonoBoolean recalculateMipMaps)
{
    Texture2D& texture = ReadableTextureOrRaise<Texture2D>(self);
    // The permission test precedes the read, so a refusal leaves the texture unchanged.
    if (!IsScreenReadPermitted())
        RaiseSecurityError("%s", "Reading from the screen is not allowed when you have used a downloaded texture "
                                 "without proper crossdomain.xml authorization");
    GfxDevice* device = CurrentGfxDevice();
    // A device with an inverted projection matrix has its rows in the opposite vertical order, so
    // the read is flipped; with no device the flag is false.
    const bool flip = device != nullptr && device->GetInvertProjectionMatrix();
    // The rectangle's floats are cut toward zero, not rounded: x = 10.9 reads from column 10.
    texture.ReadPixels(0, int(source->x), int(source->y), int(source->width), int(source->height), destX, destY, flip,
                       recalculateMipMaps != 0);
}

// Copies encoded bytes into a managed array, since the native buffer of the two encoders ends with
// their call.
MonoArray* ByteArrayOf(const DynamicArray<uint8_t>& bytes)
{
    MonoArray* array = NewCommonValueArray(&CommonScriptingClasses::byteClass, 1, int(bytes.size()));
    if (!bytes.empty())
        std::memcpy(ManagedArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
    return array;
}

MonoArray* Texture2D_EncodeToPNG(MonoObject* self)
{
    Texture2D& texture = ReadableTextureOrRaise<Texture2D>(self);
    DynamicArray<uint8_t> bytes(kMemDynamicArray);
    // The encoder's result decides: null means the texture could not be encoded, and no managed
    // array is made in that case.
    return texture.EncodeToPNG(bytes) ? ByteArrayOf(bytes) : nullptr;
}

MonoArray* Texture2D_EncodeToJPG(MonoObject* self, int quality)
{
    Texture2D& texture = ReadableTextureOrRaise<Texture2D>(self);
    DynamicArray<uint8_t> bytes(kMemDynamicArray);
    // Quality is forced into 0 to 100 rather than refused: 150 encodes as 100 and -5 as 0.
    return texture.EncodeToJPG(bytes, std::clamp(quality, 0, 100)) ? ByteArrayOf(bytes) : nullptr;
}

// ---------------------------------------------------------------- Cubemap

void Cubemap_INTERNAL_CALL_SetPixel(MonoObject* self, int face, int x, int y, const ColorRGBAf* color)
{
    // The face takes the place of the image index, where Texture2D passes 0.
    ReadableTextureOrRaise<Cubemap>(self).SetPixel(face, x, y, *color);
}

ColorRGBAf Cubemap_GetPixel(MonoObject* self, int face, int x, int y)
{
    return ReadableTextureOrRaise<Cubemap>(self).GetPixel(face, x, y);
}

MonoArray* Cubemap_GetPixels(MonoObject* self, int face, int mipLevel)
{
    Cubemap& cubemap = ReadableTextureOrRaise<Cubemap>(self);
    // Faces are square, so the width serves for both sides. A cubemap of 128 at level 1 has faces
    // of 64 by 64, which is 4096 colours.
    const int size = MipSize(cubemap.GetDataWidth(), mipLevel);
    MonoArray* colors = NewColorArray(int64_t(size) * size);
    // Reads the whole face from its origin; the face comes last, after the destination.
    cubemap.GetPixels(0, 0, size, size, mipLevel, ColorData(colors), face);
    return colors;
}

void Cubemap_SetPixels(MonoObject* self, MonoArray* colors, int face, int mipLevel)
{
    Cubemap& cubemap = ReadableTextureOrRaise<Cubemap>(self);
    CheckNotNullOrRaise(colors);
    const int size = MipSize(cubemap.GetDataWidth(), mipLevel);
    // The rectangle is the whole face, so what this settles is the mip level and that the array
    // holds at least size * size colours. Extra colours are accepted.
    CheckPixelBlockOrRaise(cubemap, 0, 0, size, size, mipLevel, ManagedArrayLength(colors), true);
    cubemap.SetPixels(0, 0, size, size, ManagedArrayLength(colors), ColorData(colors), mipLevel, face);
}

void Cubemap_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    Cubemap& cubemap = ReadableTextureOrRaise<Cubemap>(self);
    // The flags change after the readable check has passed, so this call still completes while
    // later pixel calls find the cubemap unreadable.
    if (makeNoLongerReadable)
    {
        cubemap.SetIsReadable(false);
        cubemap.SetIsUnreloadable(true);
    }
    // Chooses between the full Apply and a plain update of the image data, which leaves the other
    // mip levels as they are.
    if (updateMipmaps)
        cubemap.Apply();
    else
        cubemap.UpdateImageData();
}

int Cubemap_get_format(MonoObject* self)
{
    return ManagedObjectRef<Cubemap>::GetReference(self).GetTextureFormat();
}

void Cubemap_Internal_Create(MonoObject* self, int size, int format, MonoBoolean mipmap)
{
    CreateForScript<Cubemap>(
        self,
        [&](Cubemap& cubemap) {
            // One size serves for width and height, and 6 asks for one image per face.
            return cubemap.InitTexture(size, size, TextureFormat(format), mipmap ? Texture2D::kMipmapMask : 0, 6);
        },
        kCreateFailed);
}

void Cubemap_SmoothEdges(MonoObject* self, int width)
{
    ManagedObjectRef<Cubemap>::GetReference(self).SmoothEdges(width);
}

// ---------------------------------------------------------------- Texture3D

Texture3D& Texture3DOf(MonoObject* self)
{
    return ManagedObjectRef<Texture3D>::GetReference(self);
}

int Texture3D_get_depth(MonoObject* self)
{
    return Texture3DOf(self).GetDepth();
}

MonoArray* Texture3D_GetPixels(MonoObject* self, int mipLevel)
{
    Texture3D& texture = Texture3DOf(self);
    // Multiplied in 64 bits because three sides soon exceed an int. 512 * 512 * 512 is 134217728
    // and within NewColorArray's limit; 1024 * 1024 * 512 is 536870912 and raises there. Depth
    // shrinks per level just as width and height do.
    const int64_t count = int64_t(MipSize(texture.GetDataWidth(), mipLevel)) *
                          MipSize(texture.GetDataHeight(), mipLevel) * MipSize(texture.GetDepth(), mipLevel);
    MonoArray* colors = NewColorArray(count);
    texture.GetPixels(ColorData(colors), mipLevel);
    return colors;
}

void Texture3D_SetPixels(MonoObject* self, MonoArray* colors, int mipLevel)
{
    // The length goes beside the pointer, which is null for an empty array; the texture gets both
    // to work with.
    Texture3DOf(self).SetPixels(ManagedArrayLength(colors), ColorData(colors), mipLevel);
}

void Texture3D_Apply(MonoObject* self, MonoBoolean updateMipmaps)
{
    Texture3DOf(self).Apply(updateMipmaps != 0);
}

int Texture3D_get_format(MonoObject* self)
{
    return Texture3DOf(self).GetTextureFormat();
}

void Texture3D_Internal_Create(MonoObject* self, int width, int height, int depth, int format, MonoBoolean mipmap)
{
    CreateForScript<Texture3D>(
        self,
        [&](Texture3D& texture) {
            // Depth is a third dimension here rather than an image count, and mipmaps are a plain
            // flag instead of a mask.
            return texture.InitTexture(width, height, depth, TextureFormat(format), mipmap != 0);
        },
        kCreateFailed);
}

// ---------------------------------------------------------------- SparseTexture

SparseTexture& SparseTextureOf(MonoObject* self)
{
    return ManagedObjectRef<SparseTexture>::GetReference(self);
}

int SparseTexture_get_tileWidth(MonoObject* self)
{
    return SparseTextureOf(self).GetTileWidth();
}
int SparseTexture_get_tileHeight(MonoObject* self)
{
    return SparseTextureOf(self).GetTileHeight();
}
MonoBoolean SparseTexture_get_isCreated(MonoObject* self)
{
    return SparseTextureOf(self).IsCreated();
}

void SparseTexture_Internal_Create(MonoObject* self, int width, int height, int format, int mipCount,
                                   MonoBoolean linear)
{
    CreateForScript<SparseTexture>(
        self,
        [&](SparseTexture& texture) {
            // The mip count is given as a number, and the linear flag goes into Create itself
            // rather than being set afterwards as for a Texture2D.
            return texture.Create(width, height, TextureFormat(format), mipCount, linear != 0);
        },
        "Failed to create sparse texture because of invalid parameters.");
}

void SparseTexture_UpdateTile(MonoObject* self, int tileX, int tileY, int mipLevel, MonoArray* data)
{
    SparseTexture& texture = SparseTextureOf(self);
    const int count = ManagedArrayLength(data);
    // Here the count is in colours of 4 bytes, while the raw variant below counts single bytes.
    texture.UpdateTile(tileX, tileY, mipLevel,
                       count > 0 ? static_cast<const ColorRGBA32*>(ManagedArrayElementAddress(data, 0, 4)) : nullptr,
                       count);
}

void SparseTexture_UpdateTileRaw(MonoObject* self, int tileX, int tileY, int mipLevel, MonoArray* data)
{
    SparseTexture& texture = SparseTextureOf(self);
    const int count = ManagedArrayLength(data);
    // An empty array becomes null with a count of 0, which is the same native call that UnloadTile
    // makes.
    texture.UpdateTileRaw(tileX, tileY, mipLevel,
                          count > 0 ? static_cast<const uint8_t*>(ManagedArrayElementAddress(data, 0, 1)) : nullptr,
                          count);
}

void SparseTexture_UnloadTile(MonoObject* self, int tileX, int tileY, int mipLevel)
{
    // Unloading has no native call of its own: it is a raw update without data.
    SparseTextureOf(self).UpdateTileRaw(tileX, tileY, mipLevel, nullptr, 0);
}

// ---------------------------------------------------------------- RenderTexture

RenderTexture& RenderTextureOf(MonoObject* self)
{
    return ManagedObjectRef<RenderTexture>::GetReference(self);
}

// Turns a script's depth bits into the stored code: 0 or less gives 0, 1 to 16 gives 1, anything
// above gives 2. The result is thus within the range of the kBits table in the depth getter. A
// request for 32 is stored as 2 and reads back as 24.
int DepthCodeFromBits(int bits)
{
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

void RenderTexture_Internal_CreateRenderTexture(MonoObject* self)
{
    // The init step accepts unconditionally, as a new render texture takes its size and format
    // later through the setters, before Create makes the surfaces.
    CreateForScript<RenderTexture>(
        self, [](RenderTexture&) { return true; }, kCreateFailed);
}

MonoObject* RenderTexture_GetTemporary(int width, int height, int depthBuffer, int format, int readWrite,
                                       int antiAliasing)
{
    // Sizes below 1 would mean "relative to the camera" to the pool.
    if (width < 1 || height < 1 || width > kMaxTemporarySize || height > kMaxTemporarySize)
        RaiseArgumentError("RenderTexture.GetTemporary: size %dx%d is out of range", width, height);
    // The contents are requested as disposable, so a script should not count on what a temporary
    // texture holds when it gets it. The script returns it through ReleaseTemporary.
    RenderTexture* rt = GetTemporaryRenderTexturePool().Get(width, height, DepthCodeFromBits(depthBuffer), format,
                                                            TemporaryRenderTexturePool::kFlagDisposableContents,
                                                            readWrite, antiAliasing);
    return GetManagedWrapper(rt);
}

void RenderTexture_ReleaseTemporary(MonoObject* temp)
{
    // Uses the optional lookup, so a null argument reaches the pool as a null pointer instead of
    // failing here.
    GetTemporaryRenderTexturePool().Release(OptionalNative<RenderTexture>(temp));
}

int RenderTexture_Internal_GetWidth(MonoObject* self)
{
    return RenderTextureOf(self).GetWidth();
}
void RenderTexture_Internal_SetWidth(MonoObject* self, int width)
{
    RenderTextureOf(self).SetWidth(width);
}
int RenderTexture_Internal_GetHeight(MonoObject* self)
{
    return RenderTextureOf(self).GetHeight();
}
void RenderTexture_Internal_SetHeight(MonoObject* self, int height)
{
    RenderTextureOf(self).SetHeight(height);
}
void RenderTexture_Internal_SetSRGBReadWrite(MonoObject* self, MonoBoolean sRGB)
{
    RenderTextureOf(self).SetSRGB(sRGB != 0);
}
int RenderTexture_get_depth(MonoObject* self)
{
    // The reverse of DepthCodeFromBits, indexed by the stored code: 0, 1 and 2 read as 0, 16 and
    // 24 bits.
    static const int kBits[] = {0, 16, 24};
    const int code = RenderTextureOf(self).GetDepthFormat();
    // A code outside the table reads as no depth buffer rather than indexing past its end.
    return code >= 0 && code <= 2 ? kBits[code] : 0;
}
void RenderTexture_set_depth(MonoObject* self, int bits)
{
    RenderTextureOf(self).SetDepthFormat(DepthCodeFromBits(bits));
}
MonoBoolean RenderTexture_get_isPowerOfTwo(MonoObject* self)
{
    const RenderTexture& rt = RenderTextureOf(self);
    // Clearing the lowest set bit leaves 0 for a power of two: 256 & 255 is 0, while 384 & 383 is
    // 256. Both sides must pass, but they need not be equal.
    auto pot = [](int v) { return (v & (v - 1)) == 0; };
    return pot(rt.GetWidth()) && pot(rt.GetHeight());
}
void RenderTexture_set_isPowerOfTwo(MonoObject* self, MonoBoolean)
{
    // The value is dropped, as the getter works the answer out from the current size. Just the
    // lookup of the native object remains.
    RenderTextureOf(self);
}
MonoBoolean RenderTexture_get_sRGB(MonoObject* self)
{
    return RenderTextureOf(self).GetSRGB();
}
int RenderTexture_get_format(MonoObject* self)
{
    return RenderTextureOf(self).GetColorFormat();
}
void RenderTexture_set_format(MonoObject* self, int format)
{
    RenderTextureOf(self).SetColorFormat(format);
}
MonoBoolean RenderTexture_get_useMipMap(MonoObject* self)
{
    return RenderTextureOf(self).GetMipMap();
}
void RenderTexture_set_useMipMap(MonoObject* self, MonoBoolean value)
{
    RenderTextureOf(self).SetMipMap(value != 0);
}
MonoBoolean RenderTexture_get_generateMips(MonoObject* self)
{
    return RenderTextureOf(self).GetGenerateMips();
}
void RenderTexture_set_generateMips(MonoObject* self, MonoBoolean value)
{
    RenderTextureOf(self).SetGenerateMips(value != 0);
}
MonoBoolean RenderTexture_get_isCubemap(MonoObject* self)
{
    // The dimension is one number with 2 for flat, 3 for volume and 4 for cube, so a texture
    // cannot be a cubemap and a volume at once.
    return RenderTextureOf(self).GetDimension() == 4;
}
void RenderTexture_set_isCubemap(MonoObject* self, MonoBoolean value)
{
    // Clearing the flag sets the flat dimension whatever it was before, so writing false to
    // isCubemap also ends a volume; the isVolume setter does the same to a cubemap.
    RenderTextureOf(self).SetDimension(value ? 4 : 2);
}
MonoBoolean RenderTexture_get_isVolume(MonoObject* self)
{
    return RenderTextureOf(self).GetDimension() == 3;
}
void RenderTexture_set_isVolume(MonoObject* self, MonoBoolean value)
{
    RenderTextureOf(self).SetDimension(value ? 3 : 2);
}
int RenderTexture_get_volumeDepth(MonoObject* self)
{
    return RenderTextureOf(self).GetVolumeDepth();
}
void RenderTexture_set_volumeDepth(MonoObject* self, int depth)
{
    RenderTextureOf(self).SetVolumeDepth(depth);
}
int RenderTexture_get_antiAliasing(MonoObject* self)
{
    return RenderTextureOf(self).GetAntiAliasing();
}
void RenderTexture_set_antiAliasing(MonoObject* self, int samples)
{
    RenderTextureOf(self).SetAntiAliasing(samples);
}
MonoBoolean RenderTexture_get_enableRandomWrite(MonoObject* self)
{
    return RenderTextureOf(self).GetRandomWrite();
}
void RenderTexture_set_enableRandomWrite(MonoObject* self, MonoBoolean value)
{
    RenderTextureOf(self).SetRandomWrite(value != 0);
}
MonoBoolean RenderTexture_INTERNAL_CALL_Create(MonoObject* self)
{
    return RenderTextureOf(self).Create();
}
void RenderTexture_INTERNAL_CALL_Release(MonoObject* self)
{
    RenderTextureOf(self).Release();
}
MonoBoolean RenderTexture_INTERNAL_CALL_IsCreated(MonoObject* self)
{
    return RenderTextureOf(self).IsCreated();
}
void RenderTexture_INTERNAL_CALL_DiscardContents(MonoObject* self)
{
    // The form without arguments discards both colour and depth; the one below lets the script
    // choose.
    RenderTextureOf(self).DiscardContents(true, true);
}
void RenderTexture_DiscardContents(MonoObject* self, MonoBoolean color, MonoBoolean depth)
{
    RenderTextureOf(self).DiscardContents(color != 0, depth != 0);
}
void RenderTexture_INTERNAL_CALL_MarkRestoreExpected(MonoObject* self)
{
    RenderTextureOf(self).MarkRestoreExpected();
}

// Fills the script's buffer record for either surface. The record is emptied first, so a null
// texture returns instance ID 0 and a null pointer instead of old contents.
void GetBuffer(MonoObject* self, ScriptingRenderBuffer* out, bool color)
{
    *out = ScriptingRenderBuffer{0, nullptr};
    RenderTexture* rt = OptionalNative<RenderTexture>(self);
    if (rt == nullptr)
        return;
    // A texture that was merely configured has no surfaces yet, so they are created before their
    // handles are read. Asking for a buffer can therefore be what creates the texture.
    if (!rt->IsCreated())
        rt->Create();
    out->renderTextureInstanceID = rt->GetInstanceID();
    out->bufferPtr = color ? rt->GetColorSurfaceHandle() : rt->GetDepthSurfaceHandle();
}
void RenderTexture_GetColorBuffer(MonoObject* self, ScriptingRenderBuffer* out)
{
    GetBuffer(self, out, true);
}
void RenderTexture_GetDepthBuffer(MonoObject* self, ScriptingRenderBuffer* out)
{
    GetBuffer(self, out, false);
}

void RenderTexture_SetGlobalShaderProperty(MonoObject* self, MonoString* propertyName)
{
    RenderTextureOf(self).SetGlobalShaderProperty(ScriptingStringToPropertyName(propertyName));
}

MonoObject* RenderTexture_get_active()
{
    return GetManagedWrapper(RenderTexture::GetActive());
}
void RenderTexture_set_active(MonoObject* value)
{
    // The optional lookup lets a script pass null, which then reaches SetActive as a null target.
    RenderTexture* rt = OptionalNative<RenderTexture>(value);
    RenderTexture::SetActive(rt, 0, -1, 0);
    // Follows the activation with the same target, so the sRGB write state matches the texture now
    // being drawn to.
    RenderTexture::SetSRGBWriteForTarget(rt);
}
MonoBoolean RenderTexture_get_enabled()
{
    return RenderTexture::IsEnabled();
}
void RenderTexture_set_enabled(MonoBoolean value)
{
    RenderTexture::SetEnabled(value != 0);
}
void RenderTexture_Internal_GetTexelOffset(MonoObject* self, Vector2f* out)
{
    const RenderTexture& rt = RenderTextureOf(self);
    GfxDevice* device = CurrentGfxDevice();
    // Devices that place texel centres half a texel off get half the texel size on each axis: a
    // texel size of 0.25 gives 0.125. Others, and a player without a device, get zero.
    if (device != nullptr && device->UsesHalfTexelOffset())
        *out = Vector2f(rt.GetTexelSizeX() * 0.5f, rt.GetTexelSizeY() * 0.5f);
    else
        *out = Vector2f(0, 0);
}
MonoBoolean RenderTexture_SupportsStencil(MonoObject* rt)
{
    // A static question in which null is an allowed argument, so the optional lookup is used
    // instead of RenderTextureOf.
    return RenderTexture::SupportsStencil(OptionalNative<RenderTexture>(rt));
}

// One table for six managed classes, grouped by class. Mono looks the entries up by name, so each
// string must match its managed declaration, and overloads such as the two DiscardContents forms
// need different names.
const InternalCallEntry kCalls[] = {
    InternalCall<&Texture_get_masterTextureLimit>("KavraEngine.Texture::get_masterTextureLimit"),
    InternalCall<&Texture_set_masterTextureLimit>("KavraEngine.Texture::set_masterTextureLimit"),
    InternalCall<&Texture_get_anisotropicFiltering>("KavraEngine.Texture::get_anisotropicFiltering"),
    InternalCall<&Texture_set_anisotropicFiltering>("KavraEngine.Texture::set_anisotropicFiltering"),
    InternalCall<&Texture_SetGlobalAnisotropicFilteringLimits>(
        "KavraEngine.Texture::SetGlobalAnisotropicFilteringLimits"),
    InternalCall<&Texture_Internal_GetWidth>("KavraEngine.Texture::Internal_GetWidth"),
    InternalCall<&Texture_Internal_GetHeight>("KavraEngine.Texture::Internal_GetHeight"),
    InternalCall<&Texture_get_filterMode>("KavraEngine.Texture::get_filterMode"),
    InternalCall<&Texture_set_filterMode>("KavraEngine.Texture::set_filterMode"),
    InternalCall<&Texture_get_anisoLevel>("KavraEngine.Texture::get_anisoLevel"),
    InternalCall<&Texture_set_anisoLevel>("KavraEngine.Texture::set_anisoLevel"),
    InternalCall<&Texture_get_wrapMode>("KavraEngine.Texture::get_wrapMode"),
    InternalCall<&Texture_set_wrapMode>("KavraEngine.Texture::set_wrapMode"),
    InternalCall<&Texture_get_mipMapBias>("KavraEngine.Texture::get_mipMapBias"),
    InternalCall<&Texture_set_mipMapBias>("KavraEngine.Texture::set_mipMapBias"),
    InternalCall<&Texture_Internal_GetTexelSize>("KavraEngine.Texture::Internal_GetTexelSize"),
    InternalCall<&Texture_GetNativeTexturePtr>("KavraEngine.Texture::GetNativeTexturePtr"),
    InternalCall<&Texture_GetNativeTextureID>("KavraEngine.Texture::GetNativeTextureID"),

    InternalCall<&Texture2D_get_mipmapCount>("KavraEngine.Texture2D::get_mipmapCount"),
    InternalCall<&Texture2D_Internal_Create>("KavraEngine.Texture2D::Internal_Create"),
    InternalCall<&Texture2D_UpdateExternalTexture>("KavraEngine.Texture2D::UpdateExternalTexture"),
    InternalCall<&Texture2D_get_format>("KavraEngine.Texture2D::get_format"),
    InternalCall<&Texture2D_get_whiteTexture>("KavraEngine.Texture2D::get_whiteTexture"),
    InternalCall<&Texture2D_get_blackTexture>("KavraEngine.Texture2D::get_blackTexture"),
    InternalCall<&Texture2D_INTERNAL_CALL_SetPixel>("KavraEngine.Texture2D::INTERNAL_CALL_SetPixel"),
    InternalCall<&Texture2D_GetPixel>("KavraEngine.Texture2D::GetPixel"),
    InternalCall<&Texture2D_GetPixelBilinear>("KavraEngine.Texture2D::GetPixelBilinear"),
    InternalCall<&Texture2D_SetPixels>("KavraEngine.Texture2D::SetPixels"),
    InternalCall<&Texture2D_SetPixels32>("KavraEngine.Texture2D::SetPixels32"),
    InternalCall<&Texture2D_LoadImage>("KavraEngine.Texture2D::LoadImage"),
    InternalCall<&Texture2D_LoadRawTextureData>("KavraEngine.Texture2D::LoadRawTextureData"),
    InternalCall<&Texture2D_GetPixels>("KavraEngine.Texture2D::GetPixels"),
    InternalCall<&Texture2D_GetPixels32>("KavraEngine.Texture2D::GetPixels32"),
    InternalCall<&Texture2D_Apply>("KavraEngine.Texture2D::Apply"),
    InternalCall<&Texture2D_Resize>("KavraEngine.Texture2D::Resize"),
    InternalCall<&Texture2D_Internal_ResizeWH>("KavraEngine.Texture2D::Internal_ResizeWH"),
    InternalCall<&Texture2D_INTERNAL_CALL_Compress>("KavraEngine.Texture2D::INTERNAL_CALL_Compress"),
    InternalCall<&Texture2D_PackTextures>("KavraEngine.Texture2D::PackTextures"),
    InternalCall<&Texture2D_INTERNAL_CALL_ReadPixels>("KavraEngine.Texture2D::INTERNAL_CALL_ReadPixels"),
    InternalCall<&Texture2D_EncodeToPNG>("KavraEngine.Texture2D::EncodeToPNG"),
    InternalCall<&Texture2D_EncodeToJPG>("KavraEngine.Texture2D::EncodeToJPG"),

    InternalCall<&Cubemap_INTERNAL_CALL_SetPixel>("KavraEngine.Cubemap::INTERNAL_CALL_SetPixel"),
    InternalCall<&Cubemap_GetPixel>("KavraEngine.Cubemap::GetPixel"),
    InternalCall<&Cubemap_GetPixels>("KavraEngine.Cubemap::GetPixels"),
    InternalCall<&Cubemap_SetPixels>("KavraEngine.Cubemap::SetPixels"),
    InternalCall<&Cubemap_Apply>("KavraEngine.Cubemap::Apply"),
    InternalCall<&Cubemap_get_format>("KavraEngine.Cubemap::get_format"),
    InternalCall<&Cubemap_Internal_Create>("KavraEngine.Cubemap::Internal_Create"),
    InternalCall<&Cubemap_SmoothEdges>("KavraEngine.Cubemap::SmoothEdges"),

    InternalCall<&Texture3D_get_depth>("KavraEngine.Texture3D::get_depth"),
    InternalCall<&Texture3D_GetPixels>("KavraEngine.Texture3D::GetPixels"),
    InternalCall<&Texture3D_SetPixels>("KavraEngine.Texture3D::SetPixels"),
    InternalCall<&Texture3D_Apply>("KavraEngine.Texture3D::Apply"),
    InternalCall<&Texture3D_get_format>("KavraEngine.Texture3D::get_format"),
    InternalCall<&Texture3D_Internal_Create>("KavraEngine.Texture3D::Internal_Create"),

    InternalCall<&SparseTexture_get_tileWidth>("KavraEngine.SparseTexture::get_tileWidth"),
    InternalCall<&SparseTexture_get_tileHeight>("KavraEngine.SparseTexture::get_tileHeight"),
    InternalCall<&SparseTexture_get_isCreated>("KavraEngine.SparseTexture::get_isCreated"),
    InternalCall<&SparseTexture_Internal_Create>("KavraEngine.SparseTexture::Internal_Create"),
    InternalCall<&SparseTexture_UpdateTile>("KavraEngine.SparseTexture::UpdateTile"),
    InternalCall<&SparseTexture_UpdateTileRaw>("KavraEngine.SparseTexture::UpdateTileRaw"),
    InternalCall<&SparseTexture_UnloadTile>("KavraEngine.SparseTexture::UnloadTile"),

    InternalCall<&RenderTexture_Internal_CreateRenderTexture>(
        "KavraEngine.RenderTexture::Internal_CreateRenderTexture"),
    InternalCall<&RenderTexture_GetTemporary>("KavraEngine.RenderTexture::GetTemporary"),
    InternalCall<&RenderTexture_ReleaseTemporary>("KavraEngine.RenderTexture::ReleaseTemporary"),
    InternalCall<&RenderTexture_Internal_GetWidth>("KavraEngine.RenderTexture::Internal_GetWidth"),
    InternalCall<&RenderTexture_Internal_SetWidth>("KavraEngine.RenderTexture::Internal_SetWidth"),
    InternalCall<&RenderTexture_Internal_GetHeight>("KavraEngine.RenderTexture::Internal_GetHeight"),
    InternalCall<&RenderTexture_Internal_SetHeight>("KavraEngine.RenderTexture::Internal_SetHeight"),
    InternalCall<&RenderTexture_Internal_SetSRGBReadWrite>("KavraEngine.RenderTexture::Internal_SetSRGBReadWrite"),
    InternalCall<&RenderTexture_get_depth>("KavraEngine.RenderTexture::get_depth"),
    InternalCall<&RenderTexture_set_depth>("KavraEngine.RenderTexture::set_depth"),
    InternalCall<&RenderTexture_get_isPowerOfTwo>("KavraEngine.RenderTexture::get_isPowerOfTwo"),
    InternalCall<&RenderTexture_set_isPowerOfTwo>("KavraEngine.RenderTexture::set_isPowerOfTwo"),
    InternalCall<&RenderTexture_get_sRGB>("KavraEngine.RenderTexture::get_sRGB"),
    InternalCall<&RenderTexture_get_format>("KavraEngine.RenderTexture::get_format"),
    InternalCall<&RenderTexture_set_format>("KavraEngine.RenderTexture::set_format"),
    InternalCall<&RenderTexture_get_useMipMap>("KavraEngine.RenderTexture::get_useMipMap"),
    InternalCall<&RenderTexture_set_useMipMap>("KavraEngine.RenderTexture::set_useMipMap"),
    InternalCall<&RenderTexture_get_generateMips>("KavraEngine.RenderTexture::get_generateMips"),
    InternalCall<&RenderTexture_set_generateMips>("KavraEngine.RenderTexture::set_generateMips"),
    InternalCall<&RenderTexture_get_isCubemap>("KavraEngine.RenderTexture::get_isCubemap"),
    InternalCall<&RenderTexture_set_isCubemap>("KavraEngine.RenderTexture::set_isCubemap"),
    InternalCall<&RenderTexture_get_isVolume>("KavraEngine.RenderTexture::get_isVolume"),
    InternalCall<&RenderTexture_set_isVolume>("KavraEngine.RenderTexture::set_isVolume"),
    InternalCall<&RenderTexture_get_volumeDepth>("KavraEngine.RenderTexture::get_volumeDepth"),
    InternalCall<&RenderTexture_set_volumeDepth>("KavraEngine.RenderTexture::set_volumeDepth"),
    InternalCall<&RenderTexture_get_antiAliasing>("KavraEngine.RenderTexture::get_antiAliasing"),
    InternalCall<&RenderTexture_set_antiAliasing>("KavraEngine.RenderTexture::set_antiAliasing"),
    InternalCall<&RenderTexture_get_enableRandomWrite>("KavraEngine.RenderTexture::get_enableRandomWrite"),
    InternalCall<&RenderTexture_set_enableRandomWrite>("KavraEngine.RenderTexture::set_enableRandomWrite"),
    InternalCall<&RenderTexture_INTERNAL_CALL_Create>("KavraEngine.RenderTexture::INTERNAL_CALL_Create"),
    InternalCall<&RenderTexture_INTERNAL_CALL_Release>("KavraEngine.RenderTexture::INTERNAL_CALL_Release"),
    InternalCall<&RenderTexture_INTERNAL_CALL_IsCreated>("KavraEngine.RenderTexture::INTERNAL_CALL_IsCreated"),
    InternalCall<&RenderTexture_INTERNAL_CALL_DiscardContents>(
        "KavraEngine.RenderTexture::INTERNAL_CALL_DiscardContents"),
    InternalCall<&RenderTexture_DiscardContents>("KavraEngine.RenderTexture::DiscardContents"),
    InternalCall<&RenderTexture_INTERNAL_CALL_MarkRestoreExpected>(
        "KavraEngine.RenderTexture::INTERNAL_CALL_MarkRestoreExpected"),
    InternalCall<&RenderTexture_GetColorBuffer>("KavraEngine.RenderTexture::GetColorBuffer"),
    InternalCall<&RenderTexture_GetDepthBuffer>("KavraEngine.RenderTexture::GetDepthBuffer"),
    InternalCall<&RenderTexture_SetGlobalShaderProperty>("KavraEngine.RenderTexture::SetGlobalShaderProperty"),
    InternalCall<&RenderTexture_get_active>("KavraEngine.RenderTexture::get_active"),
    InternalCall<&RenderTexture_set_active>("KavraEngine.RenderTexture::set_active"),
    InternalCall<&RenderTexture_get_enabled>("KavraEngine.RenderTexture::get_enabled"),
    InternalCall<&RenderTexture_set_enabled>("KavraEngine.RenderTexture::set_enabled"),
    InternalCall<&RenderTexture_Internal_GetTexelOffset>("KavraEngine.RenderTexture::Internal_GetTexelOffset"),
    InternalCall<&RenderTexture_SupportsStencil>("KavraEngine.RenderTexture::SupportsStencil"),
};
} // namespace

// Registered under the single name Texture, which covers the calls of the derived texture classes
// as well.
KAVRA_INTERNAL_CALL_TABLE(Texture, kCalls);
