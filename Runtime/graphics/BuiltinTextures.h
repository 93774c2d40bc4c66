#pragma once
// The small textures generated from code that no asset supplies: plain
// colours, a neutral normal map, ramps, the light attenuation and halo
// falloff, the random rotation, the dither mask and one default texture per
// texture dimension.
#include <cstdint>

#include "Runtime/gfxdevice/GfxDevice.h"

class Texture2D;
class Texture3D;

// Creates everything once and binds the named shader slots; later calls do
// nothing.
void InitializeBuiltinTextures();
// Destroys them again (shutdown, tests); a later initialisation makes new ones.
void CleanupBuiltinTextures();
Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Texture2D* GetRandomRotationTexture();
Texture3D* GetDitherMaskTexture();
TextureID GetBlackTextureID();
// The default texture of a dimension (2, 3, 4 or 5); 0 otherwise.
TextureID GetDefaultTextureID(int dimension);

// The generators, for reuse and checks.
// Attenuation at f = x / width as a value from 0 to 1.
float BuiltinAttenuation(float f);
// Halo falloff alpha byte of a texel.
uint8_t BuiltinHaloAlpha(int x, int y, int width, int height);
// Dither mask byte of texel j (0-15) of slice z (0-15).
uint8_t BuiltinDitherMask(int j, int z);
