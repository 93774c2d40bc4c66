/*
 * Draws textured screen rectangles, as plain quads or nine-slices, and merges neighbouring ones
 * into a single draw where state allows. A draw picks its material, rounds its edges to whole
 * units, then either joins the held run, starts a new one or goes straight to the dynamic vertex
 * buffer. Holding happens while a batch scope is open and the material has one pass. The one held
 * run is shared state: it is registered as the device's pending draw and carries its own matrices,
 * so it can be sent later, after the device's have moved on.
 */
#include "Runtime/camera/GUITexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/BuiltinShaderParams.h"
#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/objects/Object.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/TextureEnvironment.h"

namespace
{
// Null until set; without it the built-in material cannot be made, and draws that pass no material
// return without drawing.
GUITextureShaderFinderFn g_ShaderFinder = nullptr;
GUIUnclippedTwinFn g_UnclippedTwin = nullptr;
// Instance ID rather than a pointer, so a material destroyed elsewhere is noticed at the next
// lookup and made again. 0 means none.
int g_GUITextureMaterial = 0;

const int kHideAndDontSaveFlags = 13;

// v & (v - 1) clears the lowest set bit: 64 & 63 is 0, while 100 & 99 is 96. Zero passes, negative
// values do not.
bool IsPowerOfTwoOrZero(int v)
{
    return v >= 0 && (v & (v - 1)) == 0;
}

// Halves always go up, on both sides of zero: 2.5 gives 3 and -2.5 gives -2. Moving a rectangle by
// whole units therefore never changes its rounded size.
float RoundCoord(float v)
{
    return std::floor(v + 0.5f);
}

// Must describe the same data as GUIVertex; both draw paths compare the chunk's stride with
// sizeof(GUIVertex) before they use it.
const uint32_t kGUIChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
} // namespace

// Affects the next creation only: while a built-in material exists, GetGUITextureMaterial returns
// it without asking the finder.
void SetGUITextureShaderFinder(GUITextureShaderFinderFn finder)
{
    g_ShaderFinder = finder;
}

// Null turns the swap to unclipped materials off. The finder is asked anew for each quad drawn
// with a material other than the built-in one.
void SetGUIUnclippedTwinFinder(GUIUnclippedTwinFn finder)
{
    g_UnclippedTwin = finder;
}

namespace
{
// The covered pixel centres of the window span [a, b] along one axis, mapped
// back to a GUI coordinate and on to the clip texture coordinate (s * gui +
// t); both ends must read inner texels. The inner texels cover [1/16, 15/16)
// under nearest sampling; the margin keeps the GPU's own rounding out of it.
bool SpanInsideClip(double a, double b, double toWindowScale, double toWindowOffset, double s, double t)
{
    const double kInnerLow = 1.0 / 16.0, kInnerHigh = 15.0 / 16.0, kMargin = 1.0 / 32768.0;
    const double low = std::min(a, b), high = std::max(a, b);
    // Pixel centres lie at n + 0.5. The span [10.2, 12.7] gives first 10.5 and last 12.5; the span
    // [10.6, 11.4] gives 11.5 and 10.5, so it covers none.
    const double first = std::ceil(low - 0.5) + 0.5, last = std::floor(high - 0.5) + 0.5;
    if (first > last)
        return true; // no centre is covered
    // The mapping is linear, so every centre between these two lands between their coordinates and
    // needs no test of its own.
    for (const double centre : {first, last})
    {
        const double gui = (centre - toWindowOffset) / toWindowScale;
        const double coordinate = s * gui + t;
        // Written as a negated "inside" test so that a NaN coordinate counts as outside.
        if (!(coordinate >= kInnerLow + kMargin && coordinate <= kInnerHigh - kMargin))
            return false;
    }
    return true;
}
} // namespace

bool GUIQuadInsideClipTexture(const GfxDevice& device, float x0, float y0, float x1, float y1)
{
    static const int clipIndex = GetBuiltinMatrixParamIndex("_GUIClipTextureMatrix");
    // Without the matrix parameter nothing can be proved, and false makes the caller keep the
    // material that does sample the clip.
    if (clipIndex < 0)
        return false;
    Matrix4x4f modelView;
    device.GetWorldViewMatrix(modelView);
    const Matrix4x4f toClip = device.GetBuiltinParamValues().matrices[clipIndex] * modelView;
    const Matrix4x4f toNdc = device.GetDeviceProjectionMatrix() * modelView;
    int viewport[4];
    device.GetViewport(viewport);
    // Only axis-aligned, affine placements (z is 0 in GUI vertices).
    const double w = toNdc.Get(3, 3);
    // Zeros in row 3 keep w constant over the quad, and zero cross terms let x and y be tested
    // separately. The diagonal must be non-zero because SpanInsideClip divides by the scale made
    // from it.
    if (toNdc.Get(3, 0) != 0.0f || toNdc.Get(3, 1) != 0.0f || w == 0.0 || toNdc.Get(0, 1) != 0.0f ||
        toNdc.Get(1, 0) != 0.0f || toClip.Get(0, 1) != 0.0f || toClip.Get(1, 0) != 0.0f || toNdc.Get(0, 0) == 0.0f ||
        toNdc.Get(1, 1) == 0.0f)
        return false;
    // window = (ndc * 0.5 + 0.5) * size + origin, ndc = (scale * gui + offset) / w.
    const double halfWidth = 0.5 * viewport[2], halfHeight = 0.5 * viewport[3];
    // For a viewport at 0 that is 800 wide, a scale of 0.0025, offset -1 and w 1 give sx = 1 and
    // ox = 0, so GUI x 10 falls on window x 10. A projection that flips y gives a negative sy,
    // which SpanInsideClip handles by sorting the ends.
    const double sx = toNdc.Get(0, 0) / w * halfWidth, ox = (toNdc.Get(0, 3) / w + 1.0) * halfWidth + viewport[0];
    const double sy = toNdc.Get(1, 1) / w * halfHeight, oy = (toNdc.Get(1, 3) / w + 1.0) * halfHeight + viewport[1];
    return SpanInsideClip(sx * x0 + ox, sx * x1 + ox, sx, ox, toClip.Get(0, 0), toClip.Get(0, 3)) &&
           SpanInsideClip(sy * y0 + oy, sy * y1 + oy, sy, oy, toClip.Get(1, 1), toClip.Get(1, 3));
}

Kavra::Material* GetGUITextureMaterial()
{
    // The lookup returns null once the object is gone, and the code below then makes a new
    // material. A missing shader or a failed creation is not remembered, so the next call tries
    // again.
    Object* existing = g_GUITextureMaterial ? FindObjectByInstanceID(g_GUITextureMaterial) : nullptr;
    if (existing)
        return static_cast<Kavra::Material*>(existing);
    Shader* shader = g_ShaderFinder ? g_ShaderFinder() : nullptr;
    if (!shader)
        return nullptr;
    Kavra::Material* material = Kavra::Material::CreateFromShader(shader, kHideAndDontSaveFlags);
    g_GUITextureMaterial = material ? material->GetInstanceID() : 0;
    return material;
}

void CleanupGUITextureMaterial()
{
    if (Object* o = g_GUITextureMaterial ? FindObjectByInstanceID(g_GUITextureMaterial) : nullptr)
        DestroySingleObject(o);
    // Cleared even when the object was already gone, so the next request starts from the shader
    // finder.
    g_GUITextureMaterial = 0;
}

void ApplyGUITextureToSheet(Lumaform::RuntimePropertySheet& sheet, Texture& texture)
{
    // Not cached: the name table is rebuilt when the shader runtime restarts.
    const FastPropertyName kMainTex("_MainTex");
    // The texture is set first so that its entry can be looked up; the scale is then written in
    // place through that entry. With no scale slot the texture stays set and the scale is left
    // alone.
    sheet.SetTexture(kMainTex, &texture);
    const Lumaform::RuntimePropertySheet::TextureProperty* entry = sheet.FindTextureProperty(kMainTex);
    if (!entry || !entry->scaleOffsetValue)
        return;
    const int w = texture.GetDataWidth(), h = texture.GetDataHeight();
    // Padded: a non-power-of-two image uploaded into a larger power-of-two one.
    const bool padded = texture.GetDimension() == 2 && !(IsPowerOfTwoOrZero(w) && IsPowerOfTwoOrZero(h)) &&
                        (texture.GetGLWidth() != w || texture.GetGLHeight() != h);
    float* st = entry->scaleOffsetValue;
    if (!padded)
    {
        st[0] = texture.GetUVScaleX();
        st[1] = texture.GetUVScaleY();
        st[2] = st[3] = 0.0f;
        return;
    }
    int k = texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    // Shifting a 32-bit int by 32 or more is undefined.
    if (k > 31)
        k = 31;
    // Sizes are taken at the first mip level in use, because shifting rounds down: 101 texels in a
    // 128 upload give 101/128 = 0.789 at full size but 50/64 = 0.781 with one level skipped. A
    // size shifted down to 0 falls back to scale 1 instead of dividing by zero.
    const int glW = texture.GetGLWidth() >> k, glH = texture.GetGLHeight() >> k;
    const float sx = glW >= 1 ? (float)(w >> k) / (float)glW : 1.0f;
    const float sy = glH >= 1 ? (float)(h >> k) / (float)glH : 1.0f;
    const float scaleX = sx * texture.GetUVScaleX(), scaleY = sy * texture.GetUVScaleY();
    // The texture environment holds the scale as well, so it gets the same padded values as the
    // sheet.
    if (entry->texEnv)
        entry->texEnv->SetRawTexture(texture.GetTextureID(), scaleX, scaleY);
    st[0] = scaleX;
    st[1] = scaleY;
    st[2] = st[3] = 0.0f;
}

void WriteNineSlice(const float xs[4], const float ys[4], const float us[4], const float vs[4], ColorRGBA32 color,
                    GUIVertex* vertices, uint16_t* indices)
{
    // Row i takes ys[i] and vs[i], column j takes xs[j] and us[j], so vertex 4 * i + j is the grid
    // point (j, i). The index loop below relies on this numbering.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            vertices[4 * i + j] = {xs[j], ys[i], 0, color, us[j], vs[i]};
    int k = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // n is the cell's first corner and n + 4 the point in the next row. The middle cell
            // (1, 1) has n = 5 and gives the triangles 5, 9, 6 and 6, 9, 10.
            const uint16_t n = (uint16_t)(4 * i + j);
            const uint16_t cell[6] = {
                n, (uint16_t)(n + 4), (uint16_t)(n + 1), (uint16_t)(n + 1), (uint16_t)(n + 4), (uint16_t)(n + 5)};
            for (uint16_t c : cell)
                indices[k++] = c;
        }
}

namespace
{
// The quad (4 vertices, 6 indices) or nine-slice (16, 54) of one draw, its
// indices counted from `first`.
void WriteGUIQuad(float x0, float y0, float x1, float y1, const Rectf& s, int left, int right, int top, int bottom,
                  float w, float h, ColorRGBA32 color, GUIVertex* v, uint16_t* idx, uint16_t first)
{
    const float sxMax = s.x + s.width, syMax = s.y + s.height;
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        // Screen y runs downwards and v upwards, so the bottom edge y1 is paired with the low v,
        // s.y. The rows run bottom to top as in the nine-slice, which gives both the same winding.
        v[0] = {x0, y1, 0, color, s.x, s.y};
        v[1] = {x1, y1, 0, color, sxMax, s.y};
        v[2] = {x0, y0, 0, color, s.x, syMax};
        v[3] = {x1, y0, 0, color, sxMax, syMax};
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        for (int i = 0; i < 6; ++i)
            idx[i] = (uint16_t)(first + quad[i]);
        return;
    }
    // A border has the same number of GUI units on screen as texels in the texture, so corners are
    // not stretched: left 8 on a texture 32 wide puts the inner column at x0 + 8 and u 0.25 past
    // s.x. The texel share is of the whole texture, even when s is only part of it.
    const float xs[4] = {x0, x0 + left, x1 - right, x1};
    const float us[4] = {s.x, s.x + left / w, sxMax - right / w, sxMax};
    const float ys[4] = {y1, y1 - bottom, y0 + top, y0};
    const float vs[4] = {s.y, s.y + bottom / h, syMax - top / h, syMax};
    WriteNineSlice(xs, ys, us, vs, color, v, idx);
    // WriteNineSlice counts from 0, so its indices move up to where this draw's vertices start in
    // the run.
    if (first != 0)
        for (int i = 0; i < 54; ++i)
            idx[i] = (uint16_t)(idx[i] + first);
}

// A snapshot of the device's matrices. The view has no field of its own: ApplyMatrices takes it
// from the built-in table.
struct GUIMatrices
{
    Matrix4x4f world, projection;
    Matrix4x4f builtins[kShaderMatCount];
};

// A run of quads drawn with one material pass and texture: held back while
// the quads after it can join, sent as one draw (see GUIQuadBatchScope).
struct GUIQuadRun
{
    // What every quad of the run shares.
    Kavra::Material* material = nullptr;
    // The run's texture and material pointers are only compared, never followed, so sending the
    // run does not touch either object.
    Texture* texture = nullptr;
    TextureID textureID = 0;
    // The scales and the mip limit went into the material's sheet when the run began. A joining
    // quad does not write the sheet again, so a change in any of them must end the run.
    float uvScaleX = 0, uvScaleY = 0;
    int masterTextureLimit = 0;
    uint64_t keywords = 0;
    // The matrices the run draws with: the device's may move on while the
    // run is held (see SetPendingDraw).
    GUIMatrices matrices;
    // A copy of what SetPass returned, since the draw happens after the call that set the pass has
    // ended.
    ChannelBindings channels;
    DynamicArray<GUIVertex> vertices{kMemGfxDevice};
    DynamicArray<uint16_t> indices{kMemGfxDevice};
    bool held = false;
};

// Number of open batch scopes; quads are held only while it is above 0.
int g_BatchDepth = 0;

GUIQuadRun& HeldGUIQuadRun()
{
    static GUIQuadRun run;
    return run;
}

// The vertices of one draw must stay within 16-bit indices.
const size_t kMaxRunVertices = 65536;

// Compares bits, not values: 0.0 and -0.0 count as different, which costs at most an extra draw.
bool SameBytes(const Matrix4x4f* a, const Matrix4x4f* b, size_t count)
{
    return std::memcmp(a, b, sizeof(Matrix4x4f) * count) == 0;
}

bool MatricesAreCurrent(const GUIMatrices& m, const GfxDevice& device)
{
    return SameBytes(&m.world, &device.GetWorldMatrix(), 1) &&
           SameBytes(&m.projection, &device.GetProjectionMatrix(), 1) &&
           SameBytes(m.builtins, device.GetBuiltinParamValues().matrices, kShaderMatCount);
}

void RecordMatrices(GUIMatrices& m, const GfxDevice& device)
{
    m.world = device.GetWorldMatrix();
    m.projection = device.GetProjectionMatrix();
    std::memcpy(m.builtins, device.GetBuiltinParamValues().matrices, sizeof(m.builtins));
}

// Sets the device's matrices, in the order the GUI sets them (the view
// resets the world).
void ApplyMatrices(GfxDevice& device, const GUIMatrices& m)
{
    device.SetProjectionMatrix(m.projection);
    device.SetViewMatrix(m.builtins[kShaderMatView]);
    device.SetWorldMatrix(m.world.GetPtr());
    // Written last, so the recorded table stands whatever the setters above may have put into it.
    for (int i = 0; i < kShaderMatCount; ++i)
        device.SetBuiltinMatrixParam(i, m.builtins[i]);
}

// Serves as the pending-draw callback, so it can run from inside any device call that flushes.
// With no device or no vertex buffer the run is dropped.
void SendGUIQuadRun()
{
    GUIQuadRun& run = HeldGUIQuadRun();
    if (!run.held)
        return;
    // Cleared before the device is used, so a call that comes back here during the send returns at
    // once.
    run.held = false;
    const int vertexCount = (int)run.vertices.size(), indexCount = (int)run.indices.size();
    GfxDevice* device = CurrentGfxDevice();
    DynamicVBO* vbo = device ? device->GetDynamicVBO() : nullptr;
    // The run draws with its own matrices; the device gets its own back.
    GUIMatrices current;
    const bool moved = device && !MatricesAreCurrent(run.matrices, *device);
    if (moved)
    {
        RecordMatrices(current, *device);
        ApplyMatrices(*device, run.matrices);
    }
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (vbo && vbo->GetChunk(kGUIChannels, vertexCount, indexCount, kDrawIndexedTriangles, &vertexData, &indexData))
    {
        // The vertices are copied as raw bytes, so a chunk with another stride cannot take them;
        // it is released empty and the run is not drawn.
        if (vbo->GetChunkStride() == sizeof(GUIVertex))
        {
            std::memcpy(vertexData, run.vertices.data(), sizeof(GUIVertex) * (size_t)vertexCount);
            std::memcpy(indexData, run.indices.data(), sizeof(uint16_t) * (size_t)indexCount);
            vbo->ReleaseChunk(vertexCount, indexCount);
            vbo->DrawChunk(run.channels);
        }
        else
            vbo->ReleaseChunk(0, 0);
    }
    if (moved)
        ApplyMatrices(*device, current);
    // Reached on the failure paths too: a run that could not be drawn is discarded, not tried
    // again.
    run.vertices.clear();
    run.indices.clear();
}

// True when the quad can join the held run: the same material, unchanged
// since its pass was set, the same texture and placement, the same keywords
// and the same matrices. Everything else a draw reads (viewport, scissor,
// targets, global values) sends the run when it changes, through the device.
bool JoinsRun(const GUIQuadRun& run, const GfxDevice& device, Kavra::Material* material, Texture* texture,
              int vertexCount)
{
    // The first tests check that the run is still the registered pending draw and that its pass is
    // still valid. The vertex limit keeps the highest index at 65535: a run of 65532 vertices can
    // take a quad of 4 but not a nine-slice of 16. The matrices, the largest comparison, come
    // last.
    return run.held && g_PendingDraw == &SendGUIQuadRun && run.material == material && !material->IsPassCacheStale() &&
           run.texture == texture && run.textureID == texture->GetTextureID() &&
           run.uvScaleX == texture->GetUVScaleX() && run.uvScaleY == texture->GetUVScaleY() &&
           run.masterTextureLimit == Texture::GetMasterTextureLimit() && run.keywords == g_ShaderKeywords.GetMask() &&
           run.vertices.size() + (size_t)vertexCount <= kMaxRunVertices && MatricesAreCurrent(run.matrices, device);
}
} // namespace

GUIQuadBatchScope::GUIQuadBatchScope()
{
    ++g_BatchDepth;
}

GUIQuadBatchScope::~GUIQuadBatchScope()
{
    // Closing an inner scope (2 to 1) leaves the run held, so quads drawn after it can still join.
    if (--g_BatchDepth == 0)
        FlushGUIQuads();
}

void FlushGUIQuads()
{
    // A pending draw that belongs to someone else is left alone.
    if (g_PendingDraw == &SendGUIQuadRun)
        FlushPendingDraw();
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& s, int left, int right, int top, int bottom,
                    ColorRGBA32 color, Kavra::Material* material)
{
    // Fetched even when the caller passes a material, because the twin lookup below must recognise
    // the built-in one.
    Kavra::Material* builtin = GetGUITextureMaterial();
    if (!texture)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (!material)
        material = builtin;
    if (!material)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (!vbo)
        return;

    // The far edges are rounded themselves, not the widths, so rectangles that share an edge still
    // meet: x 0.4 with width 10.2 ends at 11, and a neighbour starting at 10.6 starts at 11.
    const float x0 = RoundCoord(screenRect.x), x1 = RoundCoord(screenRect.x + screenRect.width);
    const float y0 = RoundCoord(screenRect.y), y1 = RoundCoord(screenRect.y + screenRect.height);
    const float w = (float)texture->GetDataWidth(), h = (float)texture->GetDataHeight();
    const bool sliced = left != 0 || right != 0 || top != 0 || bottom != 0;
    const int vertexCount = sliced ? 16 : 4, indexCount = sliced ? 54 : 6;

    // The swap comes before the join test, so a run holds quads of the material actually used. A
    // quad inside the clip and one crossing its border therefore do not share a run. The geometry
    // is tested only when a twin exists.
    if (g_UnclippedTwin && material != builtin)
        if (Kavra::Material* twin = g_UnclippedTwin(material); twin && GUIQuadInsideClipTexture(device, x0, y0, x1, y1))
            material = twin;

    GUIQuadRun& run = HeldGUIQuadRun();
    if (g_BatchDepth > 0)
    {
        if (JoinsRun(run, device, material, texture, vertexCount))
        {
            // Taken before the arrays grow: firstVertex becomes the base of the new indices. After
            // one plain quad it is 4, giving 4, 6, 5, 5, 6, 7. The new space can stay
            // uninitialised because WriteGUIQuad fills all of it.
            const size_t firstVertex = run.vertices.size(), firstIndex = run.indices.size();
            run.vertices.resize_uninitialized(firstVertex + (size_t)vertexCount);
            run.indices.resize_uninitialized(firstIndex + (size_t)indexCount);
            WriteGUIQuad(x0, y0, x1, y1, s, left, right, top, bottom, w, h, color, &run.vertices[firstVertex],
                         &run.indices[firstIndex], (uint16_t)firstVertex);
            return;
        }
        // Whatever is held goes out before this quad sets its own state.
        FlushPendingDraw();
    }

    // The sheet is written in place next, so the material is told that its properties change
    // before SetPass is called.
    material->MarkPropertiesChanged();
    ApplyGUITextureToSheet(material->GetWritableProperties(), *texture);
    const int passes = material->GetPassCount();
    // Multi-pass materials are not held: merging quads A and B would draw pass 0 of both before
    // pass 1 of either, changing the order of overlapping pixels.
    if (g_BatchDepth > 0 && passes == 1)
    {
        const ChannelBindings* channels = material->SetPass(0, 0);
        // A pass that cannot be set drops the quad before anything is recorded, so no run is held.
        if (!channels)
            return;
        run.material = material;
        run.texture = texture;
        run.textureID = texture->GetTextureID();
        run.uvScaleX = texture->GetUVScaleX();
        run.uvScaleY = texture->GetUVScaleY();
        run.masterTextureLimit = Texture::GetMasterTextureLimit();
        run.keywords = g_ShaderKeywords.GetMask();
        RecordMatrices(run.matrices, device);
        run.channels = *channels;
        run.vertices.resize_uninitialized((size_t)vertexCount);
        run.indices.resize_uninitialized((size_t)indexCount);
        WriteGUIQuad(x0, y0, x1, y1, s, left, right, top, bottom, w, h, color, run.vertices.data(), run.indices.data(),
                     0);
        run.held = true;
        // Registered last, when the run is complete, so any flush from here on finds all of its
        // data.
        SetPendingDraw(&SendGUIQuadRun);
        return;
    }

    // Direct path, for draws outside a batch scope or with several passes. The vertices are
    // written once and the same chunk is drawn for each pass; a pass that cannot be set is
    // skipped.
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (!vbo->GetChunk(kGUIChannels, vertexCount, indexCount, kDrawIndexedTriangles, &vertexData, &indexData))
        return;
    if (vbo->GetChunkStride() != sizeof(GUIVertex))
    {
        vbo->ReleaseChunk(0, 0);
        return;
    }
    WriteGUIQuad(x0, y0, x1, y1, s, left, right, top, bottom, w, h, color, static_cast<GUIVertex*>(vertexData),
                 static_cast<uint16_t*>(indexData), 0);
    vbo->ReleaseChunk(vertexCount, indexCount);
    for (int pass = 0; pass < passes; ++pass)
        if (const ChannelBindings* channels = material->SetPass(pass, 0))
            vbo->DrawChunk(*channels);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Kavra::Material* material)
{
    // The source area 0 to 1 is the whole texture, and zero borders choose the single quad.
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom,
                    ColorRGBA32 color, Kavra::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), left, right, top, bottom, color, material);
}
