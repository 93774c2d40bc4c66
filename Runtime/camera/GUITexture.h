#pragma once
// Immediate drawing of textured screen rectangles with the built-in GUI
// texture material: the path of every image and label the GUI draws.
#include <cstdint>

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
class RuntimePropertySheet;
}

// A vertex of textured screen drawing: position, colour and one UV set.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "position, colour and one UV set, packed");

// The 16 vertices of the grid xs x ys (texture coordinates us x vs) and the
// 54 indices of its nine cells, row by row.
void WriteNineSlice(const float xs[4], const float ys[4], const float us[4], const float vs[4], ColorRGBA32 color,
                    GUIVertex* vertices, uint16_t* indices);

// The built-in GUI texture material, made on first use from the shader the
// finder returns (the built-in resource "Internal-GUITexture.shader").
typedef Shader* (*GUITextureShaderFinderFn)();
void SetGUITextureShaderFinder(GUITextureShaderFinderFn finder);
Kavra::Material* GetGUITextureMaterial();
// Forgets the shared material (class clean-up and tests).
void CleanupGUITextureMaterial();

// A material that draws exactly like `material` where the GUI clip texture
// is opaque, without sampling it, or null when there is none. Filled by the
// GUI for its blend material; quads that lie wholly inside the clip then skip
// the clip texture (a texture fetch per pixel on software rasterisers).
typedef Kavra::Material* (*GUIUnclippedTwinFn)(Kavra::Material* material);
void SetGUIUnclippedTwinFinder(GUIUnclippedTwinFn finder);

class GfxDevice;
// True when every pixel centre the quad [x0, x1] x [y0, y1] (GUI units, drawn
// with the device's current matrices and viewport) covers reads an opaque
// texel of the GUI clip texture through "_GUIClipTextureMatrix". False for
// rotated or projective transforms and for centres within a small margin of
// the clip texture's border.
bool GUIQuadInsideClipTexture(const GfxDevice& device, float x0, float y0, float x1, float y1);

// Sets "_MainTex" to the texture with its padded-texture scale: the part of
// a padded upload the data covers, else the texture's UV scale.
void ApplyGUITextureToSheet(Lumaform::RuntimePropertySheet& sheet, Texture& texture);

// While a scope is open (the GUI's repaint pass opens one), consecutive
// DrawGUITexture quads that share the material pass, texture and state are
// held back and drawn as one: the run goes out when a quad differs, when
// anything else reaches the device (a state change, another draw, an upload,
// a read of the frame) and when the outermost scope ends, so the pixels and
// their order are those of one draw per quad. Scopes nest; main thread only.
class GUIQuadBatchScope
{
public:
    GUIQuadBatchScope();
    ~GUIQuadBatchScope();
    GUIQuadBatchScope(const GUIQuadBatchScope&) = delete;
    GUIQuadBatchScope& operator=(const GUIQuadBatchScope&) = delete;
};
// Draws the held run of quads now (nothing when none is held).
void FlushGUIQuads();

// Draws the texture's source area into the screen rectangle (y downwards),
// as one quad, or as a nine-slice when any border is set. Colour 128 means
// untinted with the built-in material.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, Kavra::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Kavra::Material* material = nullptr);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Kavra::Material* material = nullptr);
