#pragma once
// A sprite: a rectangle of a Texture2D plus the mesh that draws it (a quad,
// or a tight mesh following the opaque pixels), with its pivot, slicing
// border and pixels-per-unit scale.
#include <cstdint>
#include <string>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/graphics/Polygon2D.h"
#include "Runtime/graphics/Texture2D.h"

enum
{
    kClassSprite = 213
};

enum SpriteMeshType
{
    kSpriteMeshTypeFullRect = 0,
    kSpriteMeshTypeTight = 1,
};

// Bits of SpriteRenderData::settingsRaw.
enum
{
    kSpriteSettingPacked = 1 << 0,
    kSpriteSettingRectanglePacking = 1 << 1,
    kSpriteSettingRotationShift = 2,
    kSpriteSettingRotationMask = 0xF << kSpriteSettingRotationShift,
    kSpriteSettingTightMesh = 1 << 6,
    kSpriteSettingUVsFromTransform = 1 << 7,
};

// Only the position is stored; UVs are derived after loading.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;

    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferSetVersionIfSupported(transfer, 2);
        transfer.Transfer(pos, "pos");
    }
};
static_assert(sizeof(SpriteVertex) == 20, "vertex layout of the draw path");

struct SpriteRenderData
{
    PPtr<Texture2D> texture;
    DynamicArray<SpriteVertex> vertices = DynamicArray<SpriteVertex>(kMemGeometry);
    DynamicArray<UInt16> indices = DynamicArray<UInt16>(kMemGeometry);
    Rectf textureRect;
    Vector2f textureRectOffset;
    UInt32 settingsRaw = 0;
    // u = (x * pos.x + y) / texture width, v = (z * pos.y + w) / texture height.
    Vector4f uvTransform{1, 0, 1, 0};

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool IsPacked() const { return (settingsRaw & kSpriteSettingPacked) != 0; }
    bool IsRectanglePacked() const { return (settingsRaw & kSpriteSettingRectanglePacking) != 0; }
    int GetPackingRotation() const
    {
        return int((settingsRaw & kSpriteSettingRotationMask) >> kSpriteSettingRotationShift);
    }
    // Whether textureRect is meaningful (not a tightly packed atlas entry).
    bool HasValidTextureRect() const { return !IsPacked() || IsRectanglePacked(); }
};

class Sprite;

// Something that draws or collides with a sprite; told when it goes away.
class SpriteUser
{
public:
    enum
    {
        kSpriteGoingAway = 0
    };
    virtual ~SpriteUser();
    virtual void OnSpriteEvent(Sprite* sprite, int kind) = 0;
    Sprite* GetUsedSprite() const { return m_Sprite; }

private:
    friend class Sprite;
    Sprite* m_Sprite = nullptr;
    SpriteUser* m_Previous = nullptr;
    SpriteUser* m_Next = nullptr;
};

class Sprite : public NamedObject
{
    DECLARE_OBJECT_CLASS(Sprite, NamedObject, kClassSprite)
    DECLARE_OBJECT_SERIALIZE(Sprite)
public:
    Sprite(MemoryLabel label, ObjectCreationMode mode);
    ~Sprite() override;

    void FinishLoad(int mode) override;
    size_t RuntimeMemorySize() const override;

    // Run-time construction (Sprite.Create). pivot is normalised.
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits, unsigned extrude,
                    SpriteMeshType meshType, const Vector4f& border);
    // Derives the vertex UVs when they are dirty; stays dirty without a texture.
    void RecomputeUVs();

    const SpriteRenderData& GetRenderData() const { return m_RD; }
    SpriteRenderData& GetRenderData() { return m_RD; }
    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    unsigned GetExtrude() const { return m_Extrude; }
    bool AreUVsDirty() const { return m_UVsDirty; }
    void MarkUVsDirty() { m_UVsDirty = true; }

    AABB GetBounds(const Vector2f& extraOffset = Vector2f(0, 0)) const;
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    // (left, bottom, right, top) transparent margin inside m_Rect.
    Vector4f GetPadding() const;

    // The sprite renderer marks a draw that reads the vertices directly;
    // destruction waits for it.
    void SetCPUFence(int fence)
    {
        m_CPUFence = fence;
        m_HasCPUFence = true;
    }

    void AddUser(SpriteUser& user);
    void RemoveUser(SpriteUser& user);

private:
    // Drops a mesh whose indices do not fit its vertices (corrupt data).
    void ValidateMesh();

    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    SpriteRenderData m_RD;
    bool m_UVsDirty = true;
    float m_PixelsToUnits = 100.0f;
    UInt32 m_Extrude = 0;
    int m_CPUFence = 0;
    bool m_HasCPUFence = false;
    SpriteUser* m_Users = nullptr;
};

// The plain quad of a rectangle around its pivot.
void GenerateQuadMesh(SpriteRenderData& rd, const Rectf& rect, const Vector2f& offset, float pixelsToUnits);

// Traces the opaque pixels of the texture's rectangle and converts the
// result to sprite units. Null outputs are not produced; with no texture or
// unreadable pixels nothing is written.
void GenerateSpriteMesh(const PPtr<Texture2D>& texture, float pixelsToUnits, const Rectf& rect, const Vector2f& offset,
                        float detail, uint8_t alphaTolerance, bool holeDetection, unsigned extrude, int flags,
                        Polygon2D* paths, DynamicArray<SpriteVertex>* vertices, DynamicArray<UInt16>* indices,
                        Rectf* coveredRect, Vector4f* uvTransform);

// Outline paths of a sprite (2D colliders, polygon paths); a negative
// extrude uses the sprite's own.
void GenerateOutlinePaths(const Sprite& sprite, float detail, uint8_t alphaTolerance, bool holeDetection,
                          Polygon2D& paths, int extrude = -1);

// The generator's simplification tolerance for a detail value.
float SpriteDetailToTolerance(float detail);
// The extrusion handed to the generator.
unsigned SpriteGeneratorExtrude(unsigned extrude);

// The vertex channels a sprite draw supplies for a requested channel mask.
UInt32 GetSpriteVertexChannels(UInt32 requested);

// Texture device sizes changed: every loaded sprite rederives its UVs.
void MarkAllSpritesUVDirty();

// Sprite.Create of scripts: a sprite over the rectangle of the texture,
// finished like a loaded one. Null when the rectangle does not lie within the
// texture (a negative or NaN corner or size included) or the scale is not
// positive; the sentence goes to error when given, else to the log.
Sprite* CreateSpriteFromScript(Texture2D& texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                               unsigned extrude, SpriteMeshType meshType, const Vector4f& border,
                               EngineString* error = nullptr);

// Script properties that only some packings answer.
enum SpriteScriptProperty
{
    kSpritePropertyPackingMode,
    kSpritePropertyPackingRotation,
    kSpritePropertyTextureRect,
    kSpritePropertyTextureRectOffset,
};
// The script exception text for reading the property; null when it is valid.
const char* GetSpritePropertyError(const SpriteRenderData& rd, SpriteScriptProperty property);

// Registers the Sprite class callbacks (once).
void RegisterSpriteClasses();
// Keeps the sprite transfer functions linked in.
void EnsureSpriteTransferRegistered();

// Vertices are stored as positions only, except when the reader takes the
// arrays from a resource image: there they are raw 20-byte vertices.
class BinaryObjectReader;
void TransferSpriteVertices(BinaryObjectReader& reader, DynamicArray<SpriteVertex>& vertices);
template<class TransferFunction>
void TransferSpriteVertices(TransferFunction& transfer, DynamicArray<SpriteVertex>& vertices)
{
    transfer.Transfer(vertices, "vertices");
}

template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    TRANSFER(texture);
    TransferSpriteVertices(transfer, vertices);
    TRANSFER(indices);
    transfer.Align();
    TRANSFER(textureRect);
    TRANSFER(textureRectOffset);
    TRANSFER(settingsRaw);
    TRANSFER(uvTransform);
}

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Rect);
    TRANSFER(m_Offset);
    TRANSFER(m_Border);
    TRANSFER(m_PixelsToUnits);
    TRANSFER(m_Extrude);
    TRANSFER(m_RD);
    transfer.Align();
    if (transfer.IsReading())
    {
        // Stored vertices carry no UVs.
        m_UVsDirty = true;
        ValidateMesh();
    }
}
