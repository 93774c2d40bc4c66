/*
 * Generates the small textures the renderer falls back on, and binds them to named shader slots.
 * InitializeBuiltinTextures creates them once and stores instance ids, not pointers, in one shared
 * state; the getters look the object up again on each call and return null if it is not found.
 * CleanupBuiltinTextures destroys the objects and resets the state, after which initialization can
 * run again. The graphics capabilities must be filled in before initialization, because they
 * decide the attenuation format and whether volume textures are made.
 */
#include "Runtime/graphics/BuiltinTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/Cubemap.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/graphics/Texture3D.h"
#include "Runtime/objects/Object.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/TextureEnvironment.h"

namespace
{
struct BuiltinState
{
    bool initialized = false;
    int white = 0, black = 0, red = 0, grey = 0, greyRamp = 0, bump = 0, attenuation = 0, halo = 0, randomRotation = 0,
        ditherMask = 0, default2D = 0, default3D = 0, defaultCube = 0;
    // Indexed by texture dimension: 2 for 2D, 3 for volume, 4 for cube, and 5 repeating the 2D
    // entry. Entries 0 and 1 stay 0.
    TextureID defaults[6] = {};
};
BuiltinState g_State;

// The 128-bit xorshift of the rotation texture; same sequence every run.
struct Xorshift128
{
    // Each seed word is the previous one * 1812433253 + 1.
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    // Moves the four words along and mixes the oldest with the newest. An all-zero state would
    // produce only zeros, so at least one seed has to be non-zero.
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y, y = z, z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

uint8_t Quantize(float v)
{
    // Clamping first keeps the cast in range, and adding 0.5 rounds to nearest: 0.5 becomes 128.
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

constexpr int kHideAndDontSave = 13;

template<class T>
T* MakeBuiltin()
{
    T* t = NewObjectFromCode<T>(kMemTexture);
    t->FinishLoad(kFinishLoadCreated);
    t->SetHideFlags(kHideAndDontSave);
    return t;
}

// Calls fill once per pixel, row by row with x running fastest, on tightly packed rows. The
// rotation texture draws from a generator in its fill, so changing this order would change its
// contents.
template<class Fn>
Texture2D* Make2D(int width, int height, TextureFormat format, bool mips, Fn&& fill, bool clamp = false)
{
    Texture2D* t = MakeBuiltin<Texture2D>();
    t->InitTexture(width, height, format, mips ? Texture2D::kMipmapMask : 0, 1);
    t->GetSettings().m_Aniso = 0;
    const int bpp = GetBytesPerPixel(format);
    uint8_t* data = t->GetRawImageData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            fill(data + (size_t(y) * width + x) * bpp, x, y, width, height);
    if (mips)
        t->Apply();
    else
        t->UpdateImageData();
    if (clamp)
    {
        t->GetSettings().m_WrapMode = kTexWrapClamp;
        t->ApplySettings();
    }
    return t;
}

// Writes four bytes per pixel, so it suits only four-byte formats.
auto Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return [=](uint8_t* p, int, int, int, int) { p[0] = r, p[1] = g, p[2] = b, p[3] = a; };
}

void BindSlot(const char* slot, Texture* texture)
{
    FastPropertyName name(slot);
    // A name that is not a built-in texture slot is ignored without a message. A null texture
    // binds id 0 with dimension 2.
    if (!name.IsBuiltinTexEnv())
        return;
    Lumaform::GetBuiltinTexEnv(name.BuiltinIndex())
        .SetTexture(texture ? texture->GetTextureID() : 0, texture ? texture->GetDimension() : 2, texture, nullptr);
}

template<class T>
T* Resolve(int id)
{
    return id ? dynamic_cast<T*>(FindObjectByInstanceID(id)) : nullptr;
}
} // namespace

// Inverse-square style falloff that is forced to reach zero at 1. Up to 0.64 it is 1 / (1 + 25f),
// then a linear fade multiplies it: at 0.82 the fade is one half, giving about 0.0465 * 0.5 =
// 0.023. The input must not be negative, as the denominator reaches zero at -0.04.
float BuiltinAttenuation(float f)
{
    const float kStart = 0.64000005f, kRange = 0.35999995f;
    if (f > 1.0f)
        return 0.0f;
    const float a = 1.0f / (1.0f + 25.0f * f);
    return f < kStart ? a : a * (1.0f - (f - kStart) / kRange);
}

// Falls off with the squared distance from the centre texel. In a 64 by 64 texture, (32, 32) gives
// 255, (48, 32) gives 191 and (0, 32) gives 0. Both sizes must be at least 2, or the half size is
// 0 and divides.
uint8_t BuiltinHaloAlpha(int x, int y, int width, int height)
{
    const float hw = float(width / 2), hh = float(height / 2);
    const float dy = (float(y) - hh) / hh, dx = (float(x) - hw) / hw;
    const float e = dy * dy + dx * dx;
    return e > 1.0f ? 0 : uint8_t((1.0f - e) * 255.0f + 0.5f);
}

// Layer z lights z of the 16 texels below layer 8 and z + 1 from there on, so layer 0 is empty,
// layer 7 has seven, layer 8 has nine and layer 15 is full. The eight 9s in the table switch on
// together at layer 8. Both arguments must be from 0 to 15.
uint8_t BuiltinDitherMask(int j, int z)
{
    static const int kTable[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    if (z < 8)
        return kTable[j] < z ? 255 : 0;
    return kTable[j] < 15 - z ? 0 : 255;
}

void CleanupBuiltinTextures()
{
    const int ids[] = {g_State.white,          g_State.black,      g_State.red,         g_State.grey,
                       g_State.greyRamp,       g_State.bump,       g_State.attenuation, g_State.halo,
                       g_State.randomRotation, g_State.ditherMask, g_State.default2D,   g_State.default3D,
                       g_State.defaultCube};
    for (int id : ids)
        if (Object* object = id ? FindObjectByInstanceID(id) : nullptr)
            DestroySingleObject(object);
    // Clears the initialized flag and the default texture ids along with the instance ids, so no
    // stale id is handed out.
    g_State = BuiltinState();
}

void InitializeBuiltinTextures()
{
    if (g_State.initialized)
        return;
    g_State.initialized = true;

    // As a normal stored in 0 to 1 this is flat: x and y near zero and z at full length.
    g_State.bump = Make2D(4, 4, kTexFormatRGBA32, false, Solid(127, 127, 255, 127))->GetInstanceID();
    g_State.white = Make2D(4, 4, kTexFormatRGBA32, false, Solid(255, 255, 255, 255))->GetInstanceID();
    g_State.black = Make2D(4, 4, kTexFormatRGBA32, false, Solid(0, 0, 0, 0))->GetInstanceID();
    Xorshift128 random;
    g_State.randomRotation = Make2D(16, 16, kTexFormatRGBA32, false, [&](uint8_t* p, int, int, int, int) {
                                 // Masking to 23 bits and dividing by the largest such value spans
                                 // a full turn. The four channels hold cos, -sin, sin and cos, a 2
                                 // by 2 rotation matrix squeezed from -1..1 into 0..1; angle 0 is
                                 // stored as 255, 128, 128, 255.
                                 const float angle = 2.0f * 3.14159265f * float(random.Next() & 0x7FFFFFu) / 8388607.0f;
                                 const float c = std::cos(angle), s = std::sin(angle);
                                 p[0] = Quantize(0.5f * c + 0.5f);
                                 p[1] = Quantize(0.5f - 0.5f * s);
                                 p[2] = Quantize(0.5f * s + 0.5f);
                                 p[3] = Quantize(0.5f * c + 0.5f);
                             })->GetInstanceID();
    g_State.red = Make2D(4, 4, kTexFormatRGBA32, true, Solid(255, 0, 0, 0))->GetInstanceID();
    g_State.grey = Make2D(4, 4, kTexFormatRGBA32, false, Solid(127, 127, 127, 127))->GetInstanceID();
    // The width of 256 makes x itself the byte value. Clamping stops the white end from wrapping
    // round to black.
    g_State.greyRamp = Make2D(
                           256, 2, kTexFormatRGBA32, false,
                           [](uint8_t* p, int x, int, int, int) { p[0] = p[1] = p[2] = p[3] = uint8_t(x); }, true)
                           ->GetInstanceID();
    g_State.halo = Make2D(
                       64, 64, kTexFormatAlpha8, false,
                       [](uint8_t* p, int x, int y, int w, int h) { p[0] = BuiltinHaloAlpha(x, y, w, h); }, true)
                       ->GetInstanceID();
    // The 16-bit format is preferred because the tail of the curve is tiny: beyond 0.64 it is
    // under 1/17, which leaves at most 15 of the 255 steps in eight bits.
    const bool lum16 = gGraphicsCaps.supportsTextureFormat[kTexFormatAlphaLum16];
    g_State.attenuation = Make2D(
                              1024, 1, lum16 ? kTexFormatAlphaLum16 : kTexFormatAlpha8, false,
                              [lum16](uint8_t* p, int x, int, int w, int) {
                                  const float a = BuiltinAttenuation(float(x) / float(w));
                                  if (lum16)
                                  {
                                      const uint16_t v = uint16_t(a * 65535.0f + 0.5f);
                                      std::memcpy(p, &v, 2);
                                  }
                                  else
                                      p[0] = uint8_t(a * 255.0f + 0.5f);
                              },
                              true)
                              ->GetInstanceID();
    Texture2D* default2D = Make2D(16, 16, kTexFormatRGBA32, false, Solid(128, 128, 128, 128));
    g_State.defaults[2] = default2D->GetTextureID();
    g_State.default2D = default2D->GetInstanceID();

    // Without volume texture support, defaults[3] and the instance id remain 0.
    if (gGraphicsCaps.has3DTexture)
    {
        Texture3D* volume = MakeBuiltin<Texture3D>();
        volume->InitTexture(1, 1, 1, kTexFormatRGBA32, false);
        std::memset(volume->GetData(), 128, 4);
        volume->Apply(false);
        g_State.defaults[3] = volume->GetTextureID();
        g_State.default3D = volume->GetInstanceID();
    }

    Cubemap* cube = MakeBuiltin<Cubemap>();
    cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6);
    for (int f = 0; f < 6; ++f)
        std::memset(cube->GetRawImageData(f), 128, 4);
    cube->UpdateImageData();
    cube->GetSettings().m_WrapMode = kTexWrapClamp;
    cube->ApplySettings();
    g_State.defaults[4] = cube->GetTextureID();
    g_State.defaultCube = cube->GetInstanceID();

    Texture3D* dither = nullptr;
    if (gGraphicsCaps.has3DTexture)
    {
        dither = MakeBuiltin<Texture3D>();
        dither->InitTexture(4, 4, 16, kTexFormatAlpha8, false);
        // One byte per texel, with j running over the 4 by 4 layer, so each layer starts at z *
        // 16. Nearest filtering, set below, keeps the values at 0 or 255 instead of blending them.
        for (int z = 0; z < 16; ++z)
            for (int j = 0; j < 16; ++j)
                dither->GetData()[z * 16 + j] = BuiltinDitherMask(j, z);
        dither->GetSettings().m_FilterMode = kTexFilterNearest;
        dither->GetSettings().m_Aniso = 0;
        dither->UploadTexture(false);
        g_State.ditherMask = dither->GetInstanceID();
    }
    // Must follow the creation of the 2D default, whose id it copies.
    g_State.defaults[5] = g_State.defaults[2];

    Texture2D* black = GetBlackTexture();
    // Slots are bound last, once the textures exist, since BindSlot reads each texture's id and
    // dimension. Both spellings of grey lead to the same texture.
    BindSlot("white", GetWhiteTexture());
    BindSlot("black", black);
    BindSlot("red", Resolve<Texture2D>(g_State.red));
    BindSlot("gray", Resolve<Texture2D>(g_State.grey));
    BindSlot("grey", Resolve<Texture2D>(g_State.grey));
    BindSlot("grayscaleRamp", Resolve<Texture2D>(g_State.greyRamp));
    BindSlot("greyscaleRamp", Resolve<Texture2D>(g_State.greyRamp));
    BindSlot("bump", Resolve<Texture2D>(g_State.bump));
    // Black makes a lightmap sample read as zero until something else is bound to these slots.
    for (const char* slot : {"lightmap", "kavra_Lightmap", "kavra_LightmapInd", "kavra_LightmapThird"})
        BindSlot(slot, black);
    if (dither)
        BindSlot("_DitherMaskLOD", dither);
    BindSlot("kavra_RandomRotation16", GetRandomRotationTexture());
}

Texture2D* GetWhiteTexture()
{
    return Resolve<Texture2D>(g_State.white);
}
Texture2D* GetBlackTexture()
{
    return Resolve<Texture2D>(g_State.black);
}
Texture2D* GetAttenuationTexture()
{
    return Resolve<Texture2D>(g_State.attenuation);
}
Texture2D* GetHaloTexture()
{
    return Resolve<Texture2D>(g_State.halo);
}
Texture2D* GetRandomRotationTexture()
{
    return Resolve<Texture2D>(g_State.randomRotation);
}
Texture3D* GetDitherMaskTexture()
{
    // Null when volume textures are unsupported, so callers have to check.
    return Resolve<Texture3D>(g_State.ditherMask);
}

TextureID GetBlackTextureID()
{
    Texture2D* black = GetBlackTexture();
    return black ? black->GetTextureID() : 0;
}

TextureID GetDefaultTextureID(int dimension)
{
    // Returns 0 for a dimension outside 0 to 5, and also for those that have no default texture.
    return dimension >= 0 && dimension < 6 ? g_State.defaults[dimension] : 0;
}
