/*
 * Turns a canvas's flat list of element records into meshes that need few material changes while
 * keeping the visible stacking. Each rebuild gives records a depth from their overlaps, sorts
 * them, joins neighbours with equal material and texture into runs, and packs the runs into
 * numbered batches with one submesh per run. Vertices are moved into canvas space and tinted on
 * the CPU. Placeholders for nested canvases travel through the same steps but add no geometry,
 * only a flagged submesh that holds their place in the draw order. The element list supplies the
 * records and keeps renderer slots linked to them by index.
 */
#include "Runtime/canvas/CanvasBatchBuilder.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/foundation/math/Matrix3x3.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/shaders/FastPropertyName.h"

namespace
{
constexpr int kBucketSize = 16;
constexpr UInt32 kAllUIChannels = 0x3f;

// Sorting moves these small keys instead of the much larger records; index leads back to the
// source record afterwards. A depth of -1 marks a record that is not drawn.
struct ElementSortKey
{
    int depth;
    int index;
    int order;
    int materialID;
    int textureID;
};

// A stretch of neighbours in the sorted array that becomes one submesh. first points into that
// array, so the array must outlive the run and keep its order. vertexCount counts whole quads
// only.
struct ElementRun
{
    int vertexCount;
    const CanvasElementRecord* first;
    int recordCount;
    bool mergeable;
};

// Grouping by material and texture within a depth cannot change what covers what: a record that
// overlaps an earlier one with a different material or texture has already been given a greater
// depth. Overlapping records that share both may have the same depth, and there order decides.
bool KeyLess(const ElementSortKey& a, const ElementSortKey& b)
{
    if (a.depth != b.depth)
        return a.depth < b.depth;
    if (a.materialID != b.materialID)
        return a.materialID < b.materialID;
    if (a.textureID != b.textureID)
        return a.textureID < b.textureID;
    return a.order < b.order;
}

// A nested canvas passes without vertices or material, because its place in the draw order still
// has to be kept.
bool IsDrawable(const CanvasElementRecord& r)
{
    return (r.vertexCount != 0 && r.materialID != 0) || r.nestedCanvas != 0;
}

// Only whole quads are drawn: the index writer reserves six per quad.
int WholeQuadVertices(int count)
{
    // Clearing the two low bits rounds down to a multiple of four: 10 vertices give 8, and 3 give
    // 0.
    return count > 0 ? count & ~3 : 0;
}

Rectf Union(const Rectf& a, const Rectf& b)
{
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

inline bool Overlap(const Rectf& a, const Rectf& b)
{
    // The comparisons are strict, so a rect spanning 0 to 10 meets one spanning 10 to 20. Elements
    // that merely touch and differ in material therefore land on different depths.
    return !(a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y);
}

// Buckets of 16 records keep the union of their records' rects; groups of
// 16 buckets keep the union of those, so that a record far from a whole
// group skips its buckets at once (a union that misses the record contains
// nothing that meets it: the result is the same).
void AssignElementDepths(const CanvasElementRecord* records, int count, ElementSortKey* keys)
{
    constexpr int kGroupSize = kBucketSize * kBucketSize;
    const int bucketCount = (count + kBucketSize - 1) / kBucketSize;
    TempAlloc<Rectf> buckets(size_t(std::max(bucketCount, 1)));
    TempAlloc<Rectf> groups(size_t(std::max((count + kGroupSize - 1) / kGroupSize, 1)));
    for (int i = 0; i < count; ++i)
    {
        const CanvasElementRecord& r = records[i];
        ElementSortKey& key = keys[i];
        key.index = i;
        key.order = r.order;
        key.materialID = r.materialID;
        key.textureID = r.textureID;
        const int bucket = i / kBucketSize;
        // The first record of a bucket or group replaces the stored rect instead of joining it,
        // since nothing meaningful is stored there yet. The record's own rect goes in before the
        // scan below, which is harmless because the inner loop stops before record i.
        buckets[bucket] = (i % kBucketSize) == 0 ? r.canvasRect : Union(buckets[bucket], r.canvasRect);
        groups[i / kGroupSize] = (i % kGroupSize) == 0 ? r.canvasRect : Union(groups[i / kGroupSize], r.canvasRect);
        if (!IsDrawable(r))
        {
            // The key is still written so that later records can skip it and the sort can drop it.
            // The rect has already widened the unions, which can cost extra tests but does not
            // alter a depth.
            key.depth = -1;
            continue;
        }
        int depth = 0;
        for (int k = 0; k <= bucket; ++k)
        {
            // Groups are tested only at their first bucket. On a miss, k moves to the group's last
            // bucket and the loop's increment enters the next group: from 16 to 31, then 32.
            if (k % kBucketSize == 0 && !Overlap(groups[k / kBucketSize], r.canvasRect))
            {
                k += kBucketSize - 1;
                continue;
            }
            if (!Overlap(buckets[k], r.canvasRect))
                continue;
            const int end = std::min(i, (k + 1) * kBucketSize);
            for (int j = k * kBucketSize; j < end; ++j)
            {
                const ElementSortKey& other = keys[j];
                if (other.depth == -1 || !Overlap(records[j].canvasRect, r.canvasRect))
                    continue;
                const bool same = other.materialID == key.materialID && other.textureID == key.textureID;
                // An equal material and texture can share the depth, since both can go into one
                // draw; a difference forces the record one step above. With an image at depth 0
                // and a text over it at 1, a second text over both, using the first text's
                // material and texture, gets max(0 + 1, 1) = 1 and can merge with it.
                depth = std::max(depth, same ? other.depth : other.depth + 1);
            }
        }
        key.depth = depth;
    }
}

// Depth is not compared, so a run can continue from one depth into the next. Sorted materials A, B
// at depth 0 and B, C at depth 1, with equal textures, give three runs: A, BB, C. The caller
// provides room for count runs, the worst case where nothing merges.
int SplitIntoRuns(const CanvasElementRecord* sorted, int count, ElementRun* runs)
{
    int runCount = 0;
    for (int i = 0; i < count;)
    {
        const CanvasElementRecord& r = sorted[i];
        ElementRun& run = runs[runCount++];
        run.first = &r;
        // A placeholder is closed off as a run of its own, so elements before and after it are not
        // merged across the nested canvas.
        if (r.nestedCanvas)
        {
            run.vertexCount = 0;
            run.recordCount = 1;
            run.mergeable = false;
            ++i;
            continue;
        }
        run.vertexCount = WholeQuadVertices(r.vertexCount);
        run.recordCount = 1;
        run.mergeable = true;
        for (++i; i < count; ++i)
        {
            const CanvasElementRecord& next = sorted[i];
            if (next.nestedCanvas || next.materialID != r.materialID || next.textureID != r.textureID)
                break;
            run.vertexCount += WholeQuadVertices(next.vertexCount);
            ++run.recordCount;
        }
    }
    return runCount;
}

// A cleared entry has a null mesh and gets a new one here; an entry that still has its mesh is
// returned unchanged. FillBatch dereferences the mesh, so this must come first for each batch
// number.
CanvasBatch& GetOrCreateCanvasBatch(CanvasBatchMap& batches, int number)
{
    CanvasBatch& batch = batches[number];
    if (batch.mesh == nullptr)
    {
        batch.mesh = NewObjectFromCode<Mesh>(kMemBaseObject);
        batch.mesh->FinishLoad(kFinishLoadCreated);
        batch.mesh->SetHideFlags(kHideAndDontSave);
        batch.mesh->SetName("BatchedMesh");
    }
    return batch;
}

AABB BoxFromMinMax(const Vector3f& min, const Vector3f& max)
{
    // A box that received no points still has min at plus infinity and max at minus infinity.
    // Testing x is enough, as the three axes are widened together, and the negated form also sends
    // NaN to the zero box.
    if (!(min.x <= max.x))
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}

float ToColorSpace(float c, bool linear)
{
    return linear ? GammaToLinearSpace(c) : c;
}

UInt8 ToColorByte(float v)
{
    // Adding one half rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128. Clamping first
    // keeps tints above 1 from wrapping around.
    return UInt8(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Run k becomes submesh k and entry k of the batch's tables, so the numbering must stay the same
// in every loop below, including for runs without geometry.
void FillBatch(const ElementRun* runs, CanvasBatch& batch, int runCount, float alpha)
{
    int total = 0;
    for (int k = 0; k < runCount; ++k)
        total += runs[k].vertexCount;
    Mesh& mesh = *batch.mesh;
    // The indices are 16 bits wide and absolute within the mesh, which caps the vertices of a
    // batch. Above the cap an error is logged and no geometry is written.
    if (total > kMaxCanvasBatchVertices)
    {
        ErrorString(FormatString("Canvas element contains more than %d vertices. This is not supported",
                                 kMaxCanvasBatchVertices));
    }
    else
    {
        mesh.ResizeVertices(UInt32(total), kAllUIChannels);
        mesh.SetSubMeshCount(size_t(runCount), false);
        // The canvas alpha is first rounded to a byte step, so 0.5 is applied as 128 / 255, about
        // 0.502.
        const UInt8 alphaByte = UInt8(int(std::floor(alpha * 255.0f + 0.5f)) & 0xff);
        const bool linear = GetActiveColorSpace() == 1;
        const ColorRGBAf batchColor(ToColorSpace(1.0f, linear), ToColorSpace(1.0f, linear), ToColorSpace(1.0f, linear),
                                    alphaByte / 255.0f);
        // The vertex colour's channels as the colour space wants them.
        float byteToChannel[256];
        // Only 256 inputs are possible, so converting them once spares a colour space conversion
        // per channel of every vertex.
        for (int v = 0; v < 256; ++v)
            byteToChannel[v] = ToColorSpace(v / 255.0f, linear);

        VertexData& data = mesh.GetVertexData();
        StrideIterator<Vector3f> position = data.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
        StrideIterator<Vector3f> normal = data.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
        StrideIterator<ColorRGBA32> color = data.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
        StrideIterator<Vector2f> uv0 = data.MakeChannelIterator<Vector2f>(kVertexChannelUV0);
        StrideIterator<Vector2f> uv1 = data.MakeChannelIterator<Vector2f>(kVertexChannelUV1);
        StrideIterator<Vector4f> tangent = data.MakeChannelIterator<Vector4f>(kVertexChannelTangent);

        Vector3f batchMin(INFINITY, INFINITY, INFINITY), batchMax(-INFINITY, -INFINITY, -INFINITY);
        int offset = 0;
        DynamicArray<UInt16> indices(kMemTempAlloc);
        for (int k = 0; k < runCount; ++k)
        {
            const ElementRun& run = runs[k];
            if (!run.mergeable)
                continue;
            Vector3f runMin(INFINITY, INFINITY, INFINITY), runMax(-INFINITY, -INFINITY, -INFINITY);
            int written = 0;
            for (int r = 0; r < run.recordCount; ++r)
            {
                const CanvasElementRecord& record = run.first[r];
                const int count = WholeQuadVertices(record.vertexCount);
                if (count <= 0 || record.vertices == nullptr)
                    continue;
                // Red, green and blue are converted before they are multiplied, so tinting happens
                // in the active colour space. Alpha is not converted: it is the plain product of
                // canvas, record, inherited and vertex alpha.
                ColorRGBAf e(batchColor.r * ToColorSpace(record.color.r, linear),
                             batchColor.g * ToColorSpace(record.color.g, linear),
                             batchColor.b * ToColorSpace(record.color.b, linear), batchColor.a * record.color.a);
                e.a *= record.inheritedAlpha;
                const Matrix4x4f& m = record.matrix;
                Matrix3x3f n;
                for (int row = 0; row < 3; ++row)
                    for (int col = 0; col < 3; ++col)
                        n.Get(row, col) = m.Get(row, col);
                // Dividing by the length of the matrix's first column takes a uniform scale out of
                // the normals and tangents, so an element scaled by 2 keeps unit normals. A column
                // of nearly zero length is left undivided to avoid blowing up the values.
                const float xLength =
                    std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
                if (xLength > 1e-6f)
                    for (int row = 0; row < 3; ++row)
                        for (int col = 0; col < 3; ++col)
                            n.Get(row, col) /= xLength;
                for (int i = 0; i < count; ++i)
                {
                    const UIVertex& v = record.vertices[i];
                    const int d = offset + written + i;
                    const Vector3f p = m.MultiplyPoint3(v.position);
                    position[d] = p;
                    normal[d] = n.MultiplyVector3(v.normal);
                    color[d] = ColorRGBA32(
                        ToColorByte(e.r * byteToChannel[v.color.r]), ToColorByte(e.g * byteToChannel[v.color.g]),
                        ToColorByte(e.b * byteToChannel[v.color.b]), ToColorByte(e.a * (v.color.a / 255.0f)));
                    uv0[d] = v.uv0;
                    uv1[d] = v.uv1;
                    const Vector3f t = n.MultiplyVector3(Vector3f(v.tangent.x, v.tangent.y, v.tangent.z));
                    tangent[d] = Vector4f(t.x, t.y, t.z, v.tangent.w);
                    runMin = Min(runMin, p);
                    runMax = Max(runMax, p);
                }
                written += count;
            }
            batchMin = Min(batchMin, runMin);
            batchMax = Max(batchMax, runMax);
            mesh.GetSubMeshFast(size_t(k)).localAABB = BoxFromMinMax(runMin, runMax);
            offset += run.vertexCount;
        }

        // Quads are numbered across the submeshes: indices are absolute.
        int quad = 0;
        for (int k = 0; k < runCount; ++k)
        {
            // A placeholder has no quads and gets an empty index list, yet its submesh remains so
            // that later submesh numbers still match their runs. After a run of 8 vertices, the
            // next run's first quad is number 2 and starts at vertex 8.
            const int quads = runs[k].vertexCount / 4;
            indices.resize_uninitialized(size_t(quads) * 6);
            for (int q = 0; q < quads; ++q, ++quad)
            {
                const UInt16 base = UInt16(quad * 4);
                UInt16* out = &indices[size_t(q) * 6];
                out[0] = base;
                out[1] = UInt16(base + 1);
                out[2] = UInt16(base + 2);
                out[3] = UInt16(base + 2);
                out[4] = UInt16(base + 3);
                out[5] = base;
            }
            // The box computed from the written vertices is saved and put back, so the submesh
            // ends up with it whatever SetIndices leaves there.
            const AABB keep = mesh.GetSubMeshFast(size_t(k)).localAABB;
            mesh.SetIndices(indices.data(), indices.size(), size_t(k), kPrimitiveTopologyTriangles,
                            kIndicesAre16Bit | kIndicesDontRecalculateBounds);
            mesh.GetSubMeshFast(size_t(k)).localAABB = keep;
        }
        mesh.SetBounds(BoxFromMinMax(batchMin, batchMax));
        mesh.SetChannelsDirty(kAllUIChannels, true);
    }

    // Each table gets one entry per run. Placeholders keep material 0 and a null property block,
    // and are recognised by their flag.
    batch.materialIDs.resize_initialized(size_t(runCount), 0);
    batch.propertyBlocks.clear();
    for (int k = 0; k < runCount; ++k)
        batch.propertyBlocks.emplace_back();
    batch.nestedCanvasFlags.resize_initialized(size_t(runCount), 0);
    const int mainTex = FastPropertyName("_MainTex").index;
    for (int k = 0; k < runCount; ++k)
    {
        const ElementRun& run = runs[k];
        batch.nestedCanvasFlags[size_t(k)] = run.mergeable ? 0 : 1;
        if (!run.mergeable)
            continue;
        batch.materialIDs[size_t(k)] = run.first->materialID;
        Object* texture = run.first->textureID != 0 ? DereferenceInstanceID(run.first->textureID) : nullptr;
        // The instance ID may no longer resolve, or may resolve to another kind of object; the
        // submesh then has no property block. The type check must precede the static cast.
        if (texture != nullptr && texture->IsDerivedFrom(Texture::GetClassIDStatic()))
        {
            auto block = MakeLabelled<MaterialPropertyBlock, kMemDynamicArray>();
            block->AddTexture(mainTex, UInt32(run.first->textureID), static_cast<Texture*>(texture)->GetDimension());
            batch.propertyBlocks[size_t(k)] = std::move(block);
        }
    }
}
} // namespace

// The new record is empty and so not drawable until it is filled in. The list stores the slot's
// address without owning it, so the slot must stay in place until it is removed or the list is
// cleared. An earlier link is overwritten, not undone.
void CanvasElementList::AddSlot(CanvasElementSlot& slot)
{
    slot.list = this;
    slot.recordIndex = int(records.size());
    slot.slotIndex = int(slots.size());
    records.emplace_back();
    slots.push_back(&slot);
    batchesDirty = true;
    listDirty = true;
}

void CanvasElementList::RemoveSlot(CanvasElementSlot& slot)
{
    // The entry is nulled rather than erased, and the record stays, so the indices held by the
    // other slots remain valid. A slot linked to another list is left alone.
    if (slot.list == this && slot.slotIndex >= 0 && slot.slotIndex < int(slots.size()))
        slots[size_t(slot.slotIndex)] = nullptr;
    if (slot.list == this)
        slot.Unlink();
    batchesDirty = true;
    listDirty = true;
}

CanvasElementRecord& CanvasElementList::AppendPlaceholder()
{
    // The reference points into the array, so it should be used before another record is added,
    // which may move the storage.
    CanvasElementRecord& record = records.emplace_back();
    // A defined sort key of its own.
    record.order = int(records.size()) - 1;
    record.nestedCanvas = 1;
    return record;
}

void CanvasElementList::Clear()
{
    // A slot that has since been linked to another list keeps that link. The destructor also comes
    // through here, so slots still linked to this list do not keep a pointer to it.
    for (CanvasElementSlot* slot : slots)
        if (slot != nullptr && slot->list == this)
            slot->Unlink();
    slots.clear();
    records.clear();
}

void CanvasElementList::Free()
{
    Clear();
    slots.shrink_to_fit();
    records.shrink_to_fit();
}

bool CanvasRectsOverlap(const Rectf& a, const Rectf& b)
{
    return Overlap(a, b);
}

void ClearCanvasBatches(CanvasBatchMap& batches)
{
    for (auto& [number, batch] : batches)
    {
        if (batch.mesh != nullptr)
        {
            DestroySingleObject(batch.mesh);
            // Nulling the pointer prevents a second destroy and tells GetOrCreateCanvasBatch to
            // make a new mesh.
            batch.mesh = nullptr;
        }
        // The flags go too: a batch the next build does not fill then has
        // no submeshes at all.
        batch.materialIDs.clear();
        batch.propertyBlocks.clear();
        batch.nestedCanvasFlags.clear();
    }
}

AABB GetCanvasBatchBounds(const CanvasBatch& batch)
{
    return batch.mesh != nullptr ? batch.mesh->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

int SortCanvasElements(const CanvasElementRecord* records, int count, CanvasElementRecord* sorted)
{
    TempAlloc<ElementSortKey> keys(size_t(std::max(count, 1)));
    AssignElementDepths(records, count, keys);
    std::sort(keys.data(), keys.data() + count, KeyLess);
    int copied = 0;
    // Undrawable records sort to the front because of their -1 depth and are skipped, so the
    // result is packed from index 0 and may be shorter than count.
    for (int i = 0; i < count; ++i)
        if (keys[i].depth != -1)
            sorted[copied++] = records[keys[i].index];
    return copied;
}

namespace CanvasBatchBuilder
{
void BuildBatches(const CanvasElementRecord* records, int count, float alpha, CanvasBatchMap& batches)
{
    ClearCanvasBatches(batches);
    count = std::max(count, 0);
    TempAlloc<CanvasElementRecord> sorted(size_t(std::max(count, 1)));
    const int drawable = SortCanvasElements(records, count, sorted);
    TempAlloc<ElementRun> runs(size_t(std::max(drawable, 1)));
    const int runCount = SplitIntoRuns(sorted, drawable, runs);

    // Batch 0 gets a mesh even when nothing is drawable; it then has no submeshes.
    GetOrCreateCanvasBatch(batches, 0);
    int sum = 0, batchNumber = 0, firstRun = 0;
    for (int i = 0; i < runCount; ++i)
    {
        sum += runs[i].vertexCount;
        // The batch is closed before the run that would overflow it, and that run opens the next
        // one. Runs of 40000, 20000 and 10000 vertices reach 70000 at the third, so batch 0 takes
        // the first two and the sum restarts at 10000.
        if (sum > kMaxCanvasBatchVertices)
        {
            FillBatch(runs + firstRun, batches[batchNumber], i - firstRun, alpha);
            ++batchNumber;
            GetOrCreateCanvasBatch(batches, batchNumber);
            sum = runs[i].vertexCount;
            firstRun = i;
        }
    }
    // The loop fills a batch only when a later run overflows it, so the last open batch is still
    // waiting here.
    if (runCount > 0)
        FillBatch(runs + firstRun, batches[batchNumber], runCount - firstRun, alpha);
}
} // namespace CanvasBatchBuilder
