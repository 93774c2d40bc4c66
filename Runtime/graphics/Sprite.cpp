/*
 * Builds a sprite's mesh from a rectangle of a texture and answers questions about its bounds,
 * padding and texture coordinates. CreateSpriteFromScript checks its arguments, Initialize makes a
 * quad or a tight outline mesh, and FinishLoad fills in the UVs. Both mesh builders write
 * positions in local units around the pivot plus a uvTransform that leads back to texture pixels,
 * which RecomputeUVs applies while m_UVsDirty is set. A sprite also keeps a linked list of its
 * users, threaded through the users themselves, and tells them when it is destroyed.
 */
#include "Runtime/graphics/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/SpriteOutline.h"

namespace
{
// Tight meshes need at least this many pixels in each direction.
const float kMinTightMeshSize = 32.0f;
const unsigned kMaxGeneratorExtrude = 32;

// Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, but 96 & 95 is
// 64. The first test rules out zero and negative values.
bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}
} // namespace

// Leaves the sprite's list first, as the list would otherwise still point at this destroyed user.
SpriteUser::~SpriteUser()
{
    if (m_Sprite != nullptr)
        m_Sprite->RemoveUser(*this);
}

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

Sprite::~Sprite()
{
    // The wait must come before the members are destroyed; without a device there is nothing to
    // wait on and the flag is just cleared.
    if (m_HasCPUFence)
    {
        if (IsGfxDevice())
            GetGfxDevice().WaitOnCPUFence(m_CPUFence);
        m_HasCPUFence = false;
    }
    // Users may unregister (or register others) while told, so detach first.
    while (m_Users != nullptr)
    {
        SpriteUser* user = m_Users;
        RemoveUser(*user);
        // RemoveUser has already cleared the user's m_Sprite, so the sprite is passed as an
        // argument.
        user->OnSpriteEvent(this, SpriteUser::kSpriteGoingAway);
    }
}

// Counts capacity rather than size, so reserved but unused array space is included; the texture is
// not.
size_t Sprite::RuntimeMemorySize() const
{
    return sizeof(Sprite) + m_RD.vertices.capacity() * sizeof(SpriteVertex) + m_RD.indices.capacity() * sizeof(UInt16);
}

// A user belongs to one sprite at a time, so adding it here takes it off its former sprite. New
// users go to the head of the list.
void Sprite::AddUser(SpriteUser& user)
{
    if (user.m_Sprite == this)
        return;
    if (user.m_Sprite != nullptr)
        user.m_Sprite->RemoveUser(user);
    user.m_Sprite = this;
    user.m_Previous = nullptr;
    user.m_Next = m_Users;
    if (m_Users != nullptr)
        m_Users->m_Previous = &user;
    m_Users = &user;
}

void Sprite::RemoveUser(SpriteUser& user)
{
    if (user.m_Sprite != this)
        return;
    // A null m_Previous marks the head of the list, in which case m_Users itself must move on to
    // the next user.
    if (user.m_Previous != nullptr)
        user.m_Previous->m_Next = user.m_Next;
    else
        m_Users = user.m_Next;
    if (user.m_Next != nullptr)
        user.m_Next->m_Previous = user.m_Previous;
    user.m_Sprite = nullptr;
    user.m_Previous = user.m_Next = nullptr;
}

void Sprite::FinishLoad(int mode)
{
    (void)mode;
    RecomputeUVs();
}

// The indices form a triangle list, so their count must be a multiple of 3 and each must name an
// existing vertex: with 4 vertices, 0 to 3 pass and 4 fails. An empty mesh passes.
void Sprite::ValidateMesh()
{
    bool valid = m_RD.indices.size() % 3 == 0;
    for (size_t i = 0; valid && i < m_RD.indices.size(); ++i)
        valid = m_RD.indices[i] < m_RD.vertices.size();
    if (valid)
        return;
    ErrorStringWithID("Sprite mesh data is corrupt: its indices do not match its vertices. The mesh is dropped.",
                      GetInstanceID());
    // Both arrays are emptied together, so no index is left pointing at a removed vertex.
    m_RD.vertices.clear();
    m_RD.indices.clear();
}

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                        unsigned extrude, SpriteMeshType meshType, const Vector4f& border)
{
    m_Rect = rect;
    // Distance in pixels from the rectangle's centre to the pivot: a 100 by 50 rectangle with
    // pivot (0, 0) gives (-50, -25), and pivot (0.5, 0.5) gives zero.
    m_Offset = Vector2f(rect.width * (pivot.x - 0.5f), rect.height * (pivot.y - 0.5f));
    m_PixelsToUnits = pixelsToUnits;
    m_Extrude = extrude;
    m_Border = border;
    m_RD.texture = PPtr<Texture2D>(texture);

    // A tight mesh is traced from the texture's pixels, so a texture without pixel data gets the
    // quad even when a tight mesh was asked for, as does a small rectangle.
    if (meshType == kSpriteMeshTypeTight && rect.width >= kMinTightMeshSize && rect.height >= kMinTightMeshSize &&
        texture != nullptr && texture->HasPixelData())
    {
        Rectf covered;
        GenerateSpriteMesh(m_RD.texture, pixelsToUnits, rect, m_Offset, -1.0f, 0, true, extrude, 1, nullptr,
                           &m_RD.vertices, &m_RD.indices, &covered, &m_RD.uvTransform);
        // The covered area is measured from the corner of the cut-out region, so the rectangle's
        // origin is added to place it in the texture.
        m_RD.textureRect = Rectf(covered.x + rect.x, covered.y + rect.y, covered.width, covered.height);
        m_RD.settingsRaw |= kSpriteSettingTightMesh;
    }
    else
    {
        GenerateQuadMesh(m_RD, rect, m_Offset, pixelsToUnits);
        m_RD.textureRect = rect;
        m_RD.settingsRaw &= ~UInt32(kSpriteSettingTightMesh);
    }
    m_RD.settingsRaw |= kSpriteSettingUVsFromTransform;
    // How far the used area starts inside the full rectangle; zero for a quad. GetPadding builds
    // on it.
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
    // The new vertices still hold zero UVs; the next RecomputeUVs works them out.
    m_UVsDirty = true;
}

void GenerateQuadMesh(SpriteRenderData& rd, const Rectf& rect, const Vector2f& offset, float ppu)
{
    const float hw = rect.width * 0.5f, hh = rect.height * 0.5f;
    rd.uvTransform = Vector4f(ppu, rect.x + hw + offset.x, ppu, rect.y + hh + offset.y);
    rd.vertices.resize_uninitialized(4);
    const float left = (-hw - offset.x) / ppu, right = (hw - offset.x) / ppu;
    const float top = (hh - offset.y) / ppu, bottom = (-hh - offset.y) / ppu;
    const Vector2f zero(0, 0);
    rd.vertices[0] = SpriteVertex{Vector3f(left, top, 0), zero};
    rd.vertices[1] = SpriteVertex{Vector3f(right, top, 0), zero};
    rd.vertices[2] = SpriteVertex{Vector3f(left, bottom, 0), zero};
    rd.vertices[3] = SpriteVertex{Vector3f(right, bottom, 0), zero};
    // Two triangles sharing the diagonal from vertex 1 to vertex 2, both clockwise with y pointing
    // up.
    static const UInt16 kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
    rd.indices.assign(kQuadIndices, kQuadIndices + 6);
}

void Sprite::RecomputeUVs()
{
    if (!m_UVsDirty)
        return;
    // Without this flag the stored UVs are kept as they are and only the dirty mark is cleared.
    if (m_RD.settingsRaw & kSpriteSettingUVsFromTransform)
    {
        Texture2D* texture = m_RD.texture;
        if (texture == nullptr)
            return; // stays dirty: a later FinishLoad retries
        int width = texture->GetDataWidth(), height = texture->GetDataHeight();
        // When the device can't take a 2D texture of this size as it is, the UVs must be fractions
        // of the size it really has there, not of the image's size.
        if (texture->GetDimension() == kTexDim2D && !(IsPowerOfTwo(width) && IsPowerOfTwo(height)) &&
            !texture->CanUploadNonPowerOfTwo())
        {
            width = texture->GetGLWidth();
            height = texture->GetGLHeight();
        }
        if (width > 0 && height > 0)
        {
            const Vector4f& t = m_RD.uvTransform;
            // Scale and shift give a texture pixel, and the division makes it a fraction: with t.x
            // 100, t.y 60 and a width of 200, position -0.5 becomes pixel 10 and u 0.05.
            for (SpriteVertex& v : m_RD.vertices)
                v.uv = Vector2f((t.x * v.pos.x + t.y) / float(width), (t.z * v.pos.y + t.w) / float(height));
        }
    }
    m_UVsDirty = false;
}

// The extra vector moves the box and is already in local units, as it is not divided by ppu.
AABB Sprite::GetBounds(const Vector2f& extra) const
{
    const float ppu = m_PixelsToUnits;
    const float w = m_Rect.width / ppu, h = m_Rect.height / ppu;
    const float ox = m_Offset.x / ppu, oy = m_Offset.y / ppu;
    const float xa = extra.x - w * 0.5f - ox, xb = extra.x + w * 0.5f - ox;
    const float ya = extra.y - h * 0.5f - oy, yb = extra.y + h * 0.5f - oy;
    // The smaller value is picked on each axis because a negative size or ppu would swap the ends.
    // The fixed depth keeps the box from being flat.
    const Vector3f minimum(std::min(xa, xb), std::min(ya, yb), -0.1f);
    const Vector3f maximum(std::max(xa, xb), std::max(ya, yb), 0.1f);
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

// Left, bottom, right and top, in pixels. A rectangle 100 wide whose used part is 80 wide and
// starts at 12 has 12 on the left and 100 - (12 + 80) = 8 on the right.
Vector4f Sprite::GetPadding() const
{
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + tr.width), m_Rect.height - (o.y + tr.height));
}

Vector4f Sprite::GetOuterUV() const
{
    const Texture2D* texture = m_RD.texture;
    // With no usable texture the whole 0 to 1 range is returned, which also avoids dividing by
    // zero.
    if (texture == nullptr || texture->GetGLWidth() <= 0 || texture->GetGLHeight() <= 0)
        return Vector4f(0, 0, 1, 1);
    const float w = float(texture->GetGLWidth()), h = float(texture->GetGLHeight());
    const Rectf& tr = m_RD.textureRect;
    return Vector4f(tr.x / w, tr.y / h, (tr.x + tr.width) / w, (tr.y + tr.height) / h);
}

Vector4f Sprite::GetInnerUV() const
{
    const Texture2D* texture = m_RD.texture;
    if (texture == nullptr || texture->GetGLWidth() <= 0 || texture->GetGLHeight() <= 0)
        return Vector4f(0, 0, 1, 1);
    const float w = float(texture->GetGLWidth()), h = float(texture->GetGLHeight());
    const Rectf& tr = m_RD.textureRect;
    const Vector4f pad = GetPadding();
    // Borders count from the full rectangle while textureRect starts after the padding, so the
    // padding is taken off again. With tr.x 62, a border of 20 and a padding of 12, the inner edge
    // is at 70, which is 20 pixels from the full rectangle's edge at 50.
    return Vector4f((tr.x + m_Border.x - pad.x) / w, (tr.y + m_Border.y - pad.y) / h,
                    (tr.x + tr.width - (m_Border.z - pad.z)) / w, (tr.y + tr.height - (m_Border.w - pad.w)) / h);
}

// Position, colour and the first UV set are included whatever is asked; normal and tangent only on
// request, and other requested channels are dropped.
UInt32 GetSpriteVertexChannels(UInt32 requested)
{
    const UInt32 always = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    const UInt32 optional = (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
    return always | (requested & optional);
}

// More detail means less tolerance: 0 gives 1, 0.25 gives 0.75, and 1 or more gives 0. Negative
// values, such as the -1 from Initialize, pass through unchanged.
float SpriteDetailToTolerance(float detail)
{
    return detail < 0 ? detail : 1.0f - std::min(detail, 1.0f);
}

// Keeps the value between 1 and the limit: 0 gives 1, 5 stays 5 and 40 gives 32.
unsigned SpriteGeneratorExtrude(unsigned extrude)
{
    return extrude == 0 ? 1 : std::min(extrude, kMaxGeneratorExtrude);
}

// Cuts the rectangle's pixels out of the texture, traces their outline and converts the result to
// local units. Each output is optional: null pointers are skipped, though the mesh needs both
// vertices and indices. If the texture is null or can't be read, no output is touched, so callers
// keep what they passed in.
void GenerateSpriteMesh(const PPtr<Texture2D>& textureRef, float ppu, const Rectf& rect, const Vector2f& offset,
                        float detail, uint8_t alphaTolerance, bool holeDetection, unsigned extrude, int flags,
                        Polygon2D* paths, DynamicArray<SpriteVertex>* vertices, DynamicArray<UInt16>* indices,
                        Rectf* coveredRect, Vector4f* uvTransform)
{
    Texture2D* texture = textureRef;
    if (texture == nullptr)
        return;
    const int texW = texture->GetDataWidth(), texH = texture->GetDataHeight();
    // Left and bottom edges below zero are clipped too, so the copy never
    // reads outside the image.
    const int x0 = std::max(0, int(std::floor(rect.x))), y0 = std::max(0, int(std::floor(rect.y)));
    // Edges are rounded outward so partly covered pixels count: x 10.5 with width 20 runs from 10
    // to 31.
    const int x1 = std::min(texW, int(std::ceil(rect.x + rect.width)));
    const int y1 = std::min(texH, int(std::ceil(rect.y + rect.height)));
    // A rectangle wholly outside the texture would give a negative size, which becomes zero here.
    const int rw = std::max(0, x1 - x0), rh = std::max(0, y1 - y0);

    DynamicArray<ColorRGBA32> region(kMemTempAlloc);
    {
        // The full image lives only in this block, so its memory is released before the outline is
        // traced.
        DynamicArray<ColorRGBA32> image(kMemTempAlloc);
        image.resize_uninitialized(size_t(std::max(texW, 0)) * std::max(texH, 0));
        if (image.empty() || !texture->GetPixels32(0, image.data()))
        {
            ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to make "
                        "the texture readable?");
            return;
        }
        region.resize_uninitialized(size_t(rw) * rh);
        for (int y = 0; y < rh; ++y)
            std::copy_n(image.data() + size_t(y0 + y) * texW + x0, rw, region.data() + size_t(y) * rw);
    }

    SpriteOutlineGenerator generator(region.data(), rw, rh, SpriteDetailToTolerance(detail), alphaTolerance,
                                     holeDetection, SpriteGeneratorExtrude(extrude), 1.0f, flags);

    // The pivot's place within the cut-out region. For a whole-number rectangle 100 wide inside
    // the texture, with no offset, c is 50, so with ppu 100 the region's left edge lands at -0.5.
    const float c = offset.x + rw * 0.5f - (rect.x - x0);
    const float d = offset.y + rh * 0.5f - (rect.y - y0);
    auto toLocal = [&](const Vector2f& p) { return Vector2f((p.x - c) / ppu, (p.y - d) / ppu); };

    // Undoes toLocal and adds the rectangle's origin, giving texture pixels in the same form as
    // GenerateQuadMesh.
    if (uvTransform != nullptr)
        *uvTransform = Vector4f(ppu, c + rect.x, ppu, d + rect.y);

    if (paths != nullptr)
    {
        paths->SetPathCount(generator.GetPathCount());
        for (size_t i = 0; i < generator.GetPathCount(); ++i)
        {
            const Polygon2D::Path& source = generator.GetPaths().GetPath(i);
            Polygon2D::Path& target = paths->GetPath(i);
            target.resize_uninitialized(source.size());
            for (size_t j = 0; j < source.size(); ++j)
                target[j] = toLocal(source[j]);
        }
    }

    if (vertices != nullptr && indices != nullptr)
    {
        DynamicArray<Vector2f> points(kMemTempAlloc);
        DynamicArray<uint32_t> triangles(kMemTempAlloc);
        generator.Triangulate(points, triangles);
        // Indices are narrowed to 16 bits below, so this limit must be tested first. An empty
        // triangulation also leaves the previous mesh in place.
        if (points.size() > 0xFFFF)
            ErrorString("Sprite outline has too many vertices for a 16-bit mesh; the previous mesh is kept. Use less "
                        "detail.");
        else if (!triangles.empty())
        {
            vertices->clear();
            indices->clear();
            // Reversed, which turns every triangle's winding around.
            indices->reserve(triangles.size());
            // The index is tested before it is lowered, since an unsigned counter can't go below
            // zero. Triangle 0, 1, 2 becomes 2, 1, 0.
            for (size_t i = triangles.size(); i-- > 0;)
                indices->push_back(UInt16(triangles[i]));
            vertices->reserve(points.size());
            for (const Vector2f& p : points)
            {
                const Vector2f local = toLocal(p);
                vertices->push_back(SpriteVertex{Vector3f(local.x, local.y, 0), Vector2f(0, 0)});
            }
        }
    }

    // With no outline found, the whole region counts as covered. Either way the result is relative
    // to the region's corner, not the texture's.
    if (coveredRect != nullptr)
        *coveredRect = generator.GetPathCount() > 0 ? generator.GetBounds() : Rectf(0, 0, float(rw), float(rh));
}

void GenerateOutlinePaths(const Sprite& sprite, float detail, uint8_t alphaTolerance, bool holeDetection,
                          Polygon2D& paths, int extrude)
{
    // A negative extrude means the sprite's own value. Only paths is passed on below, so the
    // sprite's mesh stays as it is.
    const unsigned e = extrude < 0 ? sprite.GetExtrude() : unsigned(extrude);
    GenerateSpriteMesh(sprite.GetRenderData().texture, sprite.GetPixelsToUnits(), sprite.GetRect(), sprite.GetOffset(),
                       detail, alphaTolerance, holeDetection, e, 1, &paths, nullptr, nullptr, nullptr, nullptr);
}

// No UVs are worked out here; that is left to each sprite's next RecomputeUVs.
void MarkAllSpritesUVDirty()
{
    DynamicArray<Sprite*> sprites;
    FindObjectsOfType(sprites);
    for (Sprite* sprite : sprites)
        sprite->MarkUVsDirty();
}

void RegisterSpriteClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    EnsureSpriteTransferRegistered();
    RegisterClassCallbacks(
        kClassSprite, [] { RegisterObjectClass<Sprite>(); }, nullptr, nullptr, nullptr);
}

Sprite* CreateSpriteFromScript(Texture2D& texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                               unsigned extrude, SpriteMeshType meshType, const Vector4f& border, EngineString* error)
{
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    // The rectangle must lie inside the texture: a negative or NaN corner or
    // size would make the mesh generator read outside it. Written so that NaN
    // fails every test.
    const bool inside = rect.x >= 0.0f && rect.y >= 0.0f && rect.width >= 0.0f && rect.height >= 0.0f &&
                        rect.x + rect.width <= float(width) && rect.y + rect.height <= float(height);
    // Stays empty when both checks pass. The rectangle is tested first, so only one message is
    // reported, and the negated comparison on pixelsToUnits refuses NaN as well as zero and
    // negative values.
    EngineString text;
    if (!inside)
        text = FormatString("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", double(rect.x),
                            double(rect.y), double(rect.width), double(rect.height), width, height);
    else if (!(pixelsToUnits > 0))
        text = "Could not create sprite: pixelsToUnits must be greater than 0.";
    if (!text.empty())
    {
        ErrorStringTo(error, text);
        return nullptr;
    }
    Sprite* sprite = NewObjectFromCode<Sprite>(kMemBaseObject);
    // Any mesh type other than tight, including a value outside the enum, is treated as a full
    // rectangle.
    sprite->Initialize(&texture, rect, pivot, pixelsToUnits, extrude,
                       meshType == kSpriteMeshTypeTight ? kSpriteMeshTypeTight : kSpriteMeshTypeFullRect, border);
    // Must follow Initialize, which marks the UVs dirty; this call fills them in before the sprite
    // is handed out.
    sprite->FinishLoad(kFinishLoadCreated);
    return sprite;
}

// Null means the property may be read; otherwise the result is the message to report.
const char* GetSpritePropertyError(const SpriteRenderData& rd, SpriteScriptProperty property)
{
    switch (property)
    {
    case kSpritePropertyPackingMode:
    case kSpritePropertyPackingRotation: return rd.IsPacked() ? nullptr : "Sprite is not packed.";
    case kSpritePropertyTextureRect:
        return rd.HasValidTextureRect() ? nullptr : "Sprite is not rectangle-packed. TextureRect is invalid.";
    case kSpritePropertyTextureRectOffset:
        return rd.HasValidTextureRect() ? nullptr : "Sprite is not rectangle-packed. TextureRectOffset is invalid.";
    }
    return nullptr;
}
