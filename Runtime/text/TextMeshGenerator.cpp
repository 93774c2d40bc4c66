/*
 * Lays text out once for a given set of inputs and hands the finished mesh back to later lookups.
 * A lookup settles font and alignment, hashes the key and searches one of two indices; a miss
 * builds an entry, runs its layout and files it in the list and in both indices under one sequence
 * number. The entry then answers offset and cursor questions in its own layout coordinates, and
 * drawing copies its mesh into the device's dynamic buffer. List, sequence numbers and indices
 * describe the same entries and must change together. A hit or a draw stamps the entry with the
 * current frame, and collection judges age by that stamp.
 */
#include "Runtime/text/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/VBO.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextLayout.h"

namespace
{
// Entries unused for this many frames go.
constexpr int kUnusedFramesBeforeCollection = 6;
// Position, colour and the first texture coordinate: 24 bytes per vertex.
constexpr UInt32 kTextMeshChannels = kVertexChannelMaskPosition | kVertexChannelMaskColor | (1u << kVertexChannelUV0);
constexpr UInt32 kTextShaderChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
// Written straight into the dynamic buffer's chunk, so the field order and the size (12 + 4 + 8
// bytes) have to agree with the channels requested from it.
struct TextVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(TextVertex) == 24, "the dynamic buffer's text vertex");

// Negative means no override, so frame 0 can be a test's frame.
int g_FrameOverride = -1;
// An instance ID rather than a pointer, so that a font destroyed in the meantime is noticed when
// the ID is resolved. 0 means there is nothing to resolve.
int g_DefaultFontID = 0;

// Floats compare as floats: 0 and -0 hash alike.
size_t FloatBits(float v)
{
    // -0 has the sign bit set, yet SameLayout finds it equal to 0. Without this branch two equal
    // keys could sit under different hashes and miss each other.
    if (v == 0)
        return 0;
    UInt32 bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

inline void Mix(size_t& h, size_t v)
{
    // The shifted copies of h make the order of the calls count: the same two values mixed in the
    // other order generally give another hash.
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

// Every field but the anchor and alignment (which anchor 9 ignores). The
// text is passed apart, so that a lookup need not copy it.
size_t LooseHash(const TextMeshKey& k, const UTF16String& text)
{
    size_t h = 1469598103934665603ull;
    const UInt16* units = text.GetText();
    // An empty text may have a null buffer; the loop then does not run and the pointer is not
    // read.
    for (int i = 0; i < text.GetLength(); ++i)
        h = (h ^ units[i]) * 1099511628211ull;
    Mix(h, size_t(text.GetLength()));
    Mix(h, size_t(UInt32(k.fontInstanceID)));
    Mix(h, FloatBits(k.wrapWidth));
    Mix(h, FloatBits(k.tabSize));
    Mix(h, FloatBits(k.lineSpacing));
    Mix(h, size_t(UInt32(k.fontSize)));
    Mix(h, size_t(UInt32(k.fontStyle)));
    // Two flags in two bits: both set give 3, pixelCorrect alone gives 2.
    Mix(h, size_t(k.richText) | (size_t(k.pixelCorrect) << 1));
    Mix(h, size_t(k.color.GetUInt32()));
    return h;
}

size_t ExactHash(const TextMeshKey& k, size_t loose)
{
    // Continues from the loose hash, so the text is walked once for both indices. The factor keeps
    // the pair apart: anchor 1 with alignment 0 adds 31, anchor 0 with alignment 1 adds 1.
    Mix(loose, size_t(UInt32(k.anchor)) * 31 + size_t(UInt32(k.alignment)));
    return loose;
}

// The font, the cheap fields, then the text.
bool SameLayout(const TextMeshKey& a, const TextMeshKey& b, const UTF16String& bText, bool anyAnchor)
{
    // bText stands in for b.text, which is still empty during a lookup. A field added to the key
    // has to be compared here and hashed above, or different layouts would share one entry.
    return a.fontInstanceID == b.fontInstanceID &&
           (anyAnchor || (a.anchor == b.anchor && a.alignment == b.alignment)) && a.wrapWidth == b.wrapWidth &&
           a.tabSize == b.tabSize && a.lineSpacing == b.lineSpacing && a.fontSize == b.fontSize &&
           a.fontStyle == b.fontStyle && a.richText == b.richText && a.pixelCorrect == b.pixelCorrect &&
           a.color.GetUInt32() == b.color.GetUInt32() && a.text == bText;
}

// What an index stores under a hash. It does not own the entry; the sequence number is copied in
// so that a search can compare ages without going back to the list.
struct IndexedEntry
{
    TextMeshGenerator* entry;
    UInt64 sequence;
};
typedef std::unordered_multimap<size_t, IndexedEntry> EntryIndex;

// The entries in creation order, and two indices over them: by the whole
// key and by the key without anchor and alignment.
struct TextMeshCache
{
    // Owns the entries; sequences[i] belongs to entries[i], so both arrays are pushed, compacted
    // and cleared together.
    DynamicArray<TextMeshGenerator*> entries{kMemFont};
    DynamicArray<UInt64> sequences{kMemFont};
    EntryIndex exact;
    EntryIndex loose;
    // Keeps counting through a clear, so a number is not given out twice.
    UInt64 nextSequence = 0;
};

TextMeshCache& Cache()
{
    // The static is a pointer, so no destructor runs for the cache at exit and entries still in it
    // are not destroyed then.
    static TextMeshCache* cache = KAVRA_NEW(TextMeshCache, kMemFont)();
    return *cache;
}

void Unindex(EntryIndex& index, size_t hash, const TextMeshGenerator* entry)
{
    // Several entries can share a hash, so the one with this pointer is erased by iterator;
    // erasing by hash would drop the others too. The erased iterator is invalid, hence the
    // immediate return.
    auto range = index.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.entry == entry)
        {
            index.erase(it);
            return;
        }
}

void DestroyEntry(TextMeshCache& cache, TextMeshGenerator* entry)
{
    // Both hashes are worked out again from the entry's own key, so the key must not change while
    // the entry is indexed, and the entry must leave the indices before it is deleted. The list is
    // left to the caller.
    const size_t loose = LooseHash(entry->GetKey(), entry->GetText());
    Unindex(cache.loose, loose, entry);
    Unindex(cache.exact, ExactHash(entry->GetKey(), loose), entry);
    KAVRA_DELETE(entry, kMemFont);
}

// The earliest-made entry among those under the hash that match.
TextMeshGenerator* FindIn(const EntryIndex& index, size_t hash, const TextMeshKey& key, const UTF16String& text,
                          bool anyAnchor)
{
    // The index promises no age order, so the whole range is scanned for the lowest sequence. If
    // the same text was made with anchor 0 and later with anchor 4, an any-anchor search returns
    // the first for as long as it lives. The sequence test comes first because it is cheaper than
    // comparing keys.
    TextMeshGenerator* found = nullptr;
    UInt64 earliest = ~UInt64(0);
    auto range = index.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.sequence < earliest && SameLayout(it->second.entry->GetKey(), key, text, anyAnchor))
        {
            found = it->second.entry;
            earliest = it->second.sequence;
        }
    return found;
}

int AlignmentOfAnchorColumn(int anchor)
{
    // The column is the anchor modulo 3: 4 gives centre, 5 gives right. Left-column anchors and
    // values outside 0 to 8 fall to 0.
    switch (anchor)
    {
    case 1:
    case 4:
    case 7: return 1;
    case 2:
    case 5:
    case 8: return 2;
    default: return 0;
    }
}

float RoundHalfUp(float v)
{
    // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would
    // give -3.
    return std::floor(v + 0.5f);
}
} // namespace

int GetTextMeshFrame()
{
    if (g_FrameOverride >= 0)
        return g_FrameOverride;
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the frame stands at 0.
    return time ? time->GetFrameCount() : 0;
}

void SetTextMeshFrameForTests(int frame)
{
    g_FrameOverride = frame;
}

Font* GetBuiltinDefaultFont()
{
    // An ID that no longer resolves falls through to a new lookup. A failed lookup stores 0, so
    // the next call tries again.
    if (g_DefaultFontID != 0)
        if (Font* font = PPtr<Font>(g_DefaultFontID).Dereference())
            return font;
    Font* font = GetBuiltinResource<Font>("Arial.ttf");
    g_DefaultFontID = font ? font->GetInstanceID() : 0;
    return font;
}

void ResetBuiltinDefaultFont()
{
    g_DefaultFontID = 0;
}

// ---------------------------------------------------------------------------
// Entries

TextMeshGenerator::TextMeshGenerator(const TextMeshKey& key) : m_Key(key), m_CursorPositions(kMemDynamicArray)
{
}

TextMeshGenerator::~TextMeshGenerator()
{
    // The entry owns the mesh it made in BuildMesh; copying is deleted, so no second entry can
    // destroy it again.
    if (m_Mesh != nullptr)
        DestroySingleObject(m_Mesh);
}

Font* TextMeshGenerator::GetFont() const
{
    // Resolved on each call because the key holds an ID. Once that font is gone the default font
    // answers instead, though the mesh was laid out with the old one.
    if (Font* font = PPtr<Font>(m_Key.fontInstanceID).Dereference())
        return font;
    return GetBuiltinDefaultFont();
}

void TextMeshGenerator::Generate()
{
    // Scratch for this call: the layout fills it and BuildMesh copies it into the mesh.
    DynamicArray<UIVertex> vertices(kMemTempAlloc);
    Font* font = GetFont();
    if (font == nullptr)
    {
        // Nothing to lay out with: an empty text at the origin.
        m_TextRect = Rectf();
        // One position, so that cursor queries still have an index 0 to answer with.
        m_CursorPositions.assign(size_t(1), Vector2f(0, 0));
        return;
    }
    TextLayoutSettings settings;
    settings.color = m_Key.color;
    settings.fontSize = m_Key.fontSize;
    // Width alone limits the layout; the height is left unbounded.
    settings.extents = Vector2f(m_Key.wrapWidth, FLT_MAX);
    settings.richText = m_Key.richText;
    settings.fontStyle = m_Key.fontStyle;
    settings.lineSpacing = m_Key.lineSpacing;
    settings.alignment = m_Key.alignment;
    // Converting NaN or a value beyond int's range is undefined, so non-finite sizes become 0 and
    // the rest are clamped first: 4.7 gives 4, 1e9 gives 1000000.
    settings.tabSize = std::isfinite(m_Key.tabSize) ? int(std::clamp(m_Key.tabSize, -1e6f, 1e6f)) : 0;
    settings.pixelCorrect = m_Key.pixelCorrect;
    TextGenerationState state(m_Key.text, *font, settings, vertices);
    state.Prepare();
    state.Layout();
    // Has to be set before BuildMesh, which takes the mesh bounds from it.
    m_TextRect = state.GetTextRect();
    BuildMesh(state, vertices);
}

void TextMeshGenerator::BuildMesh(const TextGenerationState& state, const DynamicArray<UIVertex>& vertices)
{
    // A repeated Generate refills the same mesh, so pointers from GetMesh stay good across it.
    if (m_Mesh == nullptr)
    {
        m_Mesh = NewObjectFromCode<Mesh>(kMemBaseObject);
        m_Mesh->FinishLoad(kFinishLoadCreated);
        m_Mesh->SetHideFlags(kHideAndDontSave);
    }
    else
        m_Mesh->Clear(true);

    const UInt32 count = UInt32(state.GetVertexCount());
    m_Mesh->ResizeVertices(count, kTextMeshChannels);
    VertexData& data = m_Mesh->GetVertexData();
    StrideIterator<Vector3f> position = data.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    StrideIterator<ColorRGBA32> color = data.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
    StrideIterator<Vector2f> uv = data.MakeChannelIterator<Vector2f>(kVertexChannelUV0);
    if (!position.IsNull() && !color.IsNull() && !uv.IsNull())
        for (UInt32 i = 0; i < count; ++i)
        {
            position[i] = vertices[i].position;
            color[i] = vertices[i].color;
            uv[i] = vertices[i].uv0;
        }

    // One submesh per material. A material without indices keeps its empty submesh, so submesh and
    // material numbers stay equal.
    m_Mesh->SetSubMeshCount(size_t(state.GetMaterialCount()), false);
    for (int material = 0; material < state.GetMaterialCount(); ++material)
    {
        const DynamicArray<UInt16>& indices = state.GetIndices(material);
        if (!indices.empty())
            m_Mesh->SetIndices(indices.data(), indices.size(), size_t(material), kPrimitiveTopologyTriangles,
                               kIndicesAre16Bit | kIndicesDontRecalculateBounds);
    }
    // The indices were set without recalculating bounds, so they come from the text rectangle: a
    // point at one corner grown to the opposite one, flat in z. With x -20 and width 40 the box
    // runs from -20 to 20.
    const Rectf& r = m_TextRect;
    AABB box(Vector3f(r.x, r.y, 0), Vector3f(0, 0, 0));
    box.Encapsulate(Vector3f(r.x + r.width, r.y + r.height, 0));
    m_Mesh->SetBounds(box);
    // The vertices were written through iterators, past the mesh's own setters, so the mesh is
    // told here which channels changed.
    m_Mesh->SetChannelsDirty(kTextMeshChannels, true);
    m_CursorPositions = state.GetCursorPositions();
}

Vector2f TextMeshGenerator::GetTextOffset(const Rectf& rect) const
{
    // An entry made by an any-anchor lookup is stored with anchor 0 and so does not end here.
    if (m_Key.anchor < 0 || m_Key.anchor > 8)
        return Vector2f(0, 0);
    // Anchors run row by row: 5 is column 2, row 1.
    const int column = m_Key.anchor % 3, row = m_Key.anchor / 3;
    // No text width enters here, since the layout's x already counts from the alignment origin; y
    // counts from the top of the first line, so the height has to be taken off below.
    const float x = column == 0 ? rect.x : column == 1 ? rect.x + rect.width / 2 : rect.x + rect.width;
    const float height = m_TextRect.height;
    // For a rectangle at y 10 with height 100 and a text of height 20, the rows give 10, 50 and
    // 90. A text of height 120 in the middle row starts at 0 and overhangs by 10 at both ends.
    const float y = row == 0   ? rect.y
                    : row == 1 ? (rect.y + (rect.y + rect.height) - height) / 2
                               : rect.y + rect.height - height;
    if (m_Key.pixelCorrect)
        return Vector2f(RoundHalfUp(x), RoundHalfUp(y));
    return Vector2f(x, y);
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int index) const
{
    if (m_CursorPositions.empty())
        return GetTextOffset(rect);
    // The last index that text length, layout limit and stored positions all allow. With 5 units
    // and 6 positions it is 5, the cursor behind the last character; index 9 becomes 5 and -1
    // becomes 0.
    const int last =
        std::min(std::min(m_Key.text.GetLength(), kMaxLayoutCharacters), int(m_CursorPositions.size()) - 1);
    index = std::clamp(index, 0, std::max(last, 0));
    const Vector2f offset = GetTextOffset(rect);
    const Vector2f& cursor = m_CursorPositions[size_t(index)];
    return Vector2f(offset.x + cursor.x, offset.y + cursor.y);
}

int TextMeshGenerator::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    // A binary search over the cursor positions, first by line and then by x. It relies on them
    // being ordered down the lines and left to right within a line.
    const Vector2f offset = GetTextOffset(rect);
    const float px = point.x - offset.x, py = point.y - offset.y;
    Font* font = GetFont();
    float lineHeight = font ? font->GetLineSpacing(m_Key.fontSize) : 0;
    if (m_Key.pixelCorrect)
        lineHeight = RoundHalfUp(lineHeight);
    const int count = int(m_CursorPositions.size());
    int lo = 0, hi = count - 1;
    while (lo <= hi)
    {
        const int mid = lo + (hi - lo) / 2;
        const Vector2f& at = m_CursorPositions[size_t(mid)];
        // A line covers its y up to, but not including, y plus the line height. With height 16 and
        // py 20, a cursor at y 0 is too early (0 <= 4) and one at y 16 is on the right line.
        if (at.y <= py - lineHeight)
        {
            lo = mid + 1;
            continue;
        }
        if (at.y > py)
        {
            hi = mid - 1;
            continue;
        }
        const Vector2f& next = m_CursorPositions[size_t(mid + 1 < count ? mid + 1 : mid)];
        // A neighbour on another line counts as far away, so the end of a line also takes points
        // well to its right.
        const float nextX = next.y == at.y ? next.x : 10000.0f;
        // Cursors split the line at midpoints. With x positions 0, 10 and 20, px 14 lies between 5
        // and 15 and gives the middle one; px 16 moves on to the next.
        if ((at.x + nextX) / 2 < px)
        {
            lo = mid + 1;
            continue;
        }
        // The first position is its own neighbour here, as the last one is above; a point beyond
        // either end then closes the search and is settled after the loop.
        const Vector2f& previous = m_CursorPositions[size_t(mid > 0 ? mid - 1 : mid)];
        const float previousX = previous.y == at.y ? previous.x : -10000.0f;
        if ((at.x + previousX) / 2 > px)
        {
            hi = mid - 1;
            continue;
        }
        return mid;
    }
    // Nothing matched: hi is the position before the gap. A point below the text gives the last
    // index, while a point above it, or an empty list, leaves hi at -1 and gives 0.
    return hi < 0 ? 0 : hi;
}

void TextMeshGenerator::Render(const ChannelBindings& channels)
{
    // Stamped before the early returns, so an entry with nothing to draw still counts as used.
    m_LastUsedFrame = GetTextMeshFrame();
    GfxDevice* device = CurrentGfxDevice();
    DynamicVBO* vbo = device ? device->GetDynamicVBO() : nullptr;
    if (vbo == nullptr || m_Mesh == nullptr)
        return;
    const int vertexCount = int(m_Mesh->GetVertexCount());
    const int indexCount = int(m_Mesh->GetTotalIndexCount());
    if (vertexCount == 0 || indexCount == 0)
        return;
    void* vertexData = nullptr;
    void* indexData = nullptr;
    // Once this succeeds, each way out has to release the chunk; zero counts hand it back unused.
    if (!vbo->GetChunk(kTextShaderChannels, vertexCount, indexCount, kDrawIndexedTriangles, &vertexData, &indexData))
        return;
    // The copy below steps by sizeof(TextVertex); with another stride the vertices would land in
    // the wrong places.
    if (vbo->GetChunkStride() != sizeof(TextVertex))
    {
        vbo->ReleaseChunk(0, 0);
        return;
    }
    const VertexData& data = m_Mesh->GetVertexData();
    const StrideIterator<Vector3f> position = data.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    const StrideIterator<ColorRGBA32> color = data.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
    const StrideIterator<Vector2f> uv = data.MakeChannelIterator<Vector2f>(kVertexChannelUV0);
    if (position.IsNull() || color.IsNull() || uv.IsNull())
    {
        vbo->ReleaseChunk(0, 0);
        return;
    }
    TextVertex* out = static_cast<TextVertex*>(vertexData);
    for (int i = 0; i < vertexCount; ++i)
        out[i] = TextVertex{position[i], color[i], uv[i]};
    // Copies the indices of all submeshes together as 16-bit values, so one DrawChunk call draws
    // every material's triangles.
    std::memcpy(indexData, m_Mesh->GetIndexBuffer().data(), size_t(indexCount) * sizeof(UInt16));
    // The chunk is released with the counts really written before it is drawn.
    vbo->ReleaseChunk(vertexCount, indexCount);
    vbo->DrawChunk(channels);
}

// ---------------------------------------------------------------------------
// The cache

TextMeshGenerator* GetTextMeshGenerator(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                        float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                        ColorRGBA32 color, int fontSize, int fontStyle)
{
    // Settled before the key is filled, so a null font and the default font passed by name share
    // an entry.
    if (font == nullptr)
        font = GetBuiltinDefaultFont();
    bool overrides = false;
    if (font != nullptr && !font->IsDynamic())
    {
        // Overrides are dropped before hashing, so sizes 0 and 20 of a static font find the same
        // entry. The flag remembers them for the warning.
        overrides = fontSize != 0 || fontStyle != 0;
        fontSize = 0;
        fontStyle = 0;
    }
    // Also before hashing: anchor 4 with alignment 3 becomes alignment 1 and meets a caller who
    // passed 1 directly.
    if (alignment == kTextAlignmentFromAnchor)
        alignment = AlignmentOfAnchorColumn(anchor);

    TextMeshKey key;
    key.fontInstanceID = font ? font->GetInstanceID() : 0;
    key.anchor = anchor;
    key.alignment = alignment;
    key.wrapWidth = wrapWidth;
    key.tabSize = tabSize;
    key.lineSpacing = lineSpacing;
    key.richText = richText;
    key.pixelCorrect = pixelCorrect;
    key.color = color;
    key.fontSize = fontSize;
    key.fontStyle = fontStyle;

    TextMeshCache& cache = Cache();
    const bool anyAnchor = anchor == kTextAnchorAny;
    const size_t loose = LooseHash(key, text);
    TextMeshGenerator* found = anyAnchor ? FindIn(cache.loose, loose, key, text, true)
                                         : FindIn(cache.exact, ExactHash(key, loose), key, text, false);
    if (found != nullptr)
    {
        // A hit counts as use even if the caller does not draw.
        found->Touch(GetTextMeshFrame());
        return found;
    }

    // Reached on a miss alone, so text found again every frame does not repeat the warning.
    if (overrides)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    // The any-anchor value is not stored. The loose hash ignores the anchor and stays valid; the
    // exact one is taken from the stored key further down.
    if (anyAnchor)
        key.anchor = kTextAnchorUpperLeft;
    // The caller's text may borrow a managed string's characters; this assignment gives the key
    // its own copy, which the entry needs to outlive the call.
    key.text = text;
    TextMeshGenerator* entry = KAVRA_NEW(TextMeshGenerator, kMemFont)(key);
    entry->Generate();
    const UInt64 sequence = cache.nextSequence++;
    cache.entries.push_back(entry);
    cache.sequences.push_back(sequence);
    cache.loose.emplace(loose, IndexedEntry{entry, sequence});
    cache.exact.emplace(ExactHash(entry->GetKey(), loose), IndexedEntry{entry, sequence});
    return entry;
}

void GarbageCollectTextMeshGenerators()
{
    TextMeshCache& cache = Cache();
    const int frame = GetTextMeshFrame();
    // Survivors slide down in place and keep their creation order. kept does not pass i, so no
    // unread slot is overwritten.
    size_t kept = 0;
    for (size_t i = 0; i < cache.entries.size(); ++i)
    {
        TextMeshGenerator* entry = cache.entries[i];
        // An entry last used in frame 10 survives frame 15 and goes in frame 16.
        if (frame - entry->GetLastUsedFrame() >= kUnusedFramesBeforeCollection)
        {
            DestroyEntry(cache, entry);
            continue;
        }
        cache.entries[kept] = entry;
        cache.sequences[kept] = cache.sequences[i];
        ++kept;
    }
    // Cuts off the tail, which still holds moved or deleted pointers.
    cache.entries.resize(kept);
    cache.sequences.resize(kept);
}

void ClearTextMeshGenerators()
{
    TextMeshCache& cache = Cache();
    // Destroying a mesh may not reach the cache, but take the list first all the same.
    DynamicArray<TextMeshGenerator*> entries(kMemFont);
    entries.swap(cache.entries);
    // The indices are not cleared here, because DestroyEntry takes each entry out of them.
    cache.sequences.clear();
    for (TextMeshGenerator* entry : entries)
        DestroyEntry(cache, entry);
}

size_t GetTextMeshGeneratorCount()
{
    return Cache().entries.size();
}
