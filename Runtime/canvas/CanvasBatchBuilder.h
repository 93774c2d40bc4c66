#pragma once
// A canvas's draw records and the builder that merges them into as few
// meshes as possible: every record gets a depth from its overlaps with
// earlier records, the records are sorted by depth, material, texture and
// order, equal neighbours form runs (one submesh each) and the runs are
// packed into batches of at most 65535 vertices.
#include <map>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"
#include "Runtime/text/TextLayout.h"

class Mesh;

// Kinds of element records.
enum CanvasElementKind
{
    kCanvasElementNormal = 0,
    kCanvasElementMask = 1,
    kCanvasElementMaskPop = 2,
};

// One drawable element of a canvas (a renderer's draw, or a placeholder for
// a nested canvas).
struct alignas(16) CanvasElementRecord
{
    int materialID = 0;
    int textureID = 0;
    // The record index of the element's primary record; -1 for a mask pop
    // without one. The last sort key.
    int order = 0;
    Matrix4x4f matrix; // element space to canvas space
    Vector3f boundsMin = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f boundsMax = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    Rectf canvasRect; // the bounds in canvas space
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    float inheritedAlpha = 1.0f;
    const UIVertex* vertices = nullptr; // not owned
    int vertexCount = 0;
    int kind = kCanvasElementNormal;
    UInt8 nestedCanvas = 0;
};

struct CanvasElementList;

// A renderer's link to its record in a canvas's element list.
struct CanvasElementSlot
{
    CanvasElementList* list = nullptr;
    int recordIndex = -1; // the renderer's relative depth
    int slotIndex = -1;
    int absoluteDepth = -1; // counted from the canvas's sorting root
    bool IsLinked() const { return list != nullptr; }
    void Unlink() { *this = CanvasElementSlot(); }
};

// A canvas's element records and the slots that link renderers to them.
// Removed slots leave a null entry until the next rebuild.
struct CanvasElementList
{
    Matrix4x4f worldToCanvas = Matrix4x4f::identity;
    DynamicArray<CanvasElementSlot*> slots{kMemDynamicArray};
    DynamicArray<CanvasElementRecord> records{kMemDynamicArray};
    bool batchesDirty = false;
    bool listDirty = false;

    CanvasElementList() = default;
    CanvasElementList(const CanvasElementList&) = delete;
    CanvasElementList& operator=(const CanvasElementList&) = delete;
    ~CanvasElementList() { Free(); }

    // Links the slot to a new record.
    void AddSlot(CanvasElementSlot& slot);
    void RemoveSlot(CanvasElementSlot& slot);
    // A record for a nested canvas; the canvas fills its geometry.
    CanvasElementRecord& AppendPlaceholder();
    // Unlinks every slot still linked here and empties both arrays (Clear
    // keeps their storage).
    void Clear();
    void Free();
};

// A canvas's built mesh with its per-submesh tables. A submesh with its
// nested-canvas flag set stands for the canvas's next nested canvas.
struct CanvasBatch
{
    DynamicArray<int> materialIDs{kMemDynamicArray};
    DynamicArray<LabelledPtr<MaterialPropertyBlock, kMemDynamicArray>> propertyBlocks{kMemDynamicArray};
    DynamicArray<UInt8> nestedCanvasFlags{kMemDynamicArray};
    Mesh* mesh = nullptr; // owned, destroyed by ClearCanvasBatches

    int GetSubMeshCount() const { return int(nestedCanvasFlags.size()); }
};
typedef std::map<int, CanvasBatch> CanvasBatchMap;

// The most vertices one batch holds.
constexpr int kMaxCanvasBatchVertices = 65535;

namespace CanvasBatchBuilder
{
// Rebuilds the map from the records: the old meshes are destroyed, new ones
// made. alpha is the canvas's alpha (0..1).
void BuildBatches(const CanvasElementRecord* records, int count, float alpha, CanvasBatchMap& batches);
} // namespace CanvasBatchBuilder

// Destroys every batch's mesh and frees its tables; the entries stay.
void ClearCanvasBatches(CanvasBatchMap& batches);
// The bounds of the batch's mesh, a zero box without one.
AABB GetCanvasBatchBounds(const CanvasBatch& batch);
// The drawable records (vertices and a material, or a nested canvas) sorted
// into draw order; returns how many were copied into sorted (count entries).
int SortCanvasElements(const CanvasElementRecord* records, int count, CanvasElementRecord* sorted);
// Touching edges count as overlapping.
bool CanvasRectsOverlap(const Rectf& a, const Rectf& b);
