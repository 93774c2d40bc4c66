#pragma once
// Immediate drawing of textured screen rectangles with the built-in GUI
// texture material: the path of every image and label the GUI draws.
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Rect.h"

class Texture;
class Shader;
namespace Kavra
{
class Material;
}
namespace Lumaform
{
class PropertySheet;
}

// The built-in GUI texture material, made on first use from the shader the
// finder returns (the built-in resource "Internal-GUITexture.shader").
typedef Shader* (*GUITextureShaderFinderFn)();
void SetGUITextureShaderFinder(GUITextureShaderFinderFn finder);
Kavra::Material* GetGUITextureMaterial();
// Forgets the shared material (class clean-up and tests).
void CleanupGUITextureMaterial();

// Sets "_MainTex" to the texture with its padded-texture scale: the part of
// a padded upload the data covers, else the texture's UV scale.
void ApplyGUITextureToSheet(Lumaform::PropertySheet& sheet, Texture& texture);

// Draws the texture's source area into the screen rectangle (y downwards),
// as one quad, or as a nine-slice when any border is set. Colour 128 means
// untinted with the built-in material.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, Kavra::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Kavra::Material* material = nullptr);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Kavra::Material* material = nullptr);
