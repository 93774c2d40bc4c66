/*
 * Stores property values as small entry records plus one shared float array, each entry holding
 * the offset of its first float. Add calls append without looking for an existing name, while Set
 * calls overwrite the first entry of that name if its shape matches and append if there is none.
 * Entries may be borrowed from a caller; the first append moves them into owned memory. Colours
 * are converted to linear on the way in and back to gamma by GetColor when the active colour space
 * is linear, and texture IDs travel as raw bits in a float slot.
 */
#include "Runtime/shaders/MaterialPropertyBlock.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/shaders/SavedPropertySheet.h"

#include <cstring>

namespace
{
bool IsLinear()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// Alpha is passed through unconverted; only the three colour channels are gamma encoded.
ColorRGBAf ToLinear(const ColorRGBAf& c)
{
    if (!IsLinear())
        return c;
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

const char kShapeMismatch[] = "The material property is different from already stored property.";
} // namespace

// The member initializers have already run here, so the assignment starts from an empty block that
// owns its storage.
MaterialPropertyBlock::MaterialPropertyBlock(const MaterialPropertyBlock& other)
{
    *this = other;
}

MaterialPropertyBlock& MaterialPropertyBlock::operator=(const MaterialPropertyBlock& other)
{
    // Without this test the Clear below would empty the source before it is copied.
    if (this == &other)
        return *this;
    // Afterwards the block owns its entries, so the copy is independent even when the other block
    // borrows its entries.
    Clear();
    for (size_t i = 0; i < other.m_EntryCount; ++i)
        AppendEntry() = other.m_Entries[i];
    m_Values.assign(other.m_Values.begin(), other.m_Values.end());
    return *this;
}

MaterialPropertyBlock::~MaterialPropertyBlock()
{
    FreeEntries();
}

// Frees only owned memory and returns to the empty owning state, so a second call does nothing and
// appending can start again at once.
void MaterialPropertyBlock::FreeEntries()
{
    if (m_OwnsEntries && m_Entries)
        FreeWithLabel(m_Entries, kMemDynamicArray);
    m_Entries = nullptr;
    m_EntryCount = m_EntryCapacity = 0;
    m_OwnsEntries = true;
}

// Returns a zeroed entry at the end of the list. Owned capacity grows 1, 2, 4, 8; three borrowed
// entries move to an owned array of six. The reference is good only until the next append, which
// may move the array.
MaterialPropertyBlock::Entry& MaterialPropertyBlock::AppendEntry()
{
    if (!m_OwnsEntries || m_EntryCount == m_EntryCapacity)
    {
        // External entries are copied into owned storage before growing.
        const size_t capacity = m_EntryCapacity ? m_EntryCapacity * 2 : 1;
        Entry* grown = (Entry*)MallocWithLabel(capacity * sizeof(Entry), alignof(Entry), kMemDynamicArray);
        if (m_EntryCount)
            std::memcpy(grown, m_Entries, m_EntryCount * sizeof(Entry));
        // The old array is freed after the copy, and only if owned; a borrowed one stays with its
        // caller.
        if (m_OwnsEntries && m_Entries)
            FreeWithLabel(m_Entries, kMemDynamicArray);
        m_Entries = grown;
        m_EntryCapacity = capacity;
        m_OwnsEntries = true;
    }
    Entry& e = m_Entries[m_EntryCount++];
    // Zeroing leaves texDim at 0, which marks the entry as not a texture for GetTextureID.
    std::memset(&e, 0, sizeof(e));
    return e;
}

// Appends rows * cols * count floats. After a single float, a 4x4 property with count 2 gets
// offset 1 and 32 floats, bringing the array to 33. The source must not lie inside m_Values, since
// the resize may move that storage before the copy.
void MaterialPropertyBlock::AddProperty(int name, const float* values, int rows, int cols, int count)
{
    Entry& e = AppendEntry();
    e.name = name;
    e.rows = (uint8_t)rows;
    e.cols = (uint8_t)cols;
    e.count = count;
    e.offset = (int32_t)m_Values.size();
    const size_t n = (size_t)rows * (size_t)cols * (size_t)count;
    const size_t start = m_Values.size();
    // The new floats need no initial value because the copy below overwrites all of them.
    m_Values.resize_uninitialized(start + n);
    std::memcpy(m_Values.data() + start, values, n * sizeof(float));
}

void MaterialPropertyBlock::AddFloat(int name, float value)
{
    AddProperty(name, &value, 1, 1, 1);
}

void MaterialPropertyBlock::AddVector(int name, const Vector4f& value)
{
    const float v[4] = {value.x, value.y, value.z, value.w};
    AddProperty(name, v, 1, 4, 1);
}

void MaterialPropertyBlock::AddColor(int name, const ColorRGBAf& color)
{
    const ColorRGBAf c = ToLinear(color);
    AddVector(name, Vector4f(c.r, c.g, c.b, c.a));
}

void MaterialPropertyBlock::AddMatrix(int name, const Matrix4x4f& value)
{
    AddProperty(name, value.GetPtr(), 4, 4, 1);
}

void MaterialPropertyBlock::AddTexture(int name, uint32_t textureID, int dimension)
{
    float word;
    // Copies the bits rather than converting the number, so the ID comes back exactly, even where
    // a float could not represent it.
    std::memcpy(&word, &textureID, sizeof(word));
    AddProperty(name, &word, 1, 1, 1);
    // AddProperty has just appended the entry, so it is the last one.
    m_Entries[m_EntryCount - 1].texDim = (uint8_t)dimension;
}

// Matches by name alone, whatever the shape; the Set methods check the shape afterwards.
MaterialPropertyBlock::Entry* MaterialPropertyBlock::FindEntry(int name)
{
    for (size_t i = 0; i < m_EntryCount; ++i)
        if (m_Entries[i].name == name)
            return &m_Entries[i];
    return nullptr;
}

// Changes one element of a row of cols floats and ignores out-of-range arguments. With no entry
// yet, cols 4, component 2 and value 0.5 add {0, 0, 0.5, 0}.
void MaterialPropertyBlock::SetComponent(int name, float value, int cols, int component)
{
    if (cols < 1 || cols > 4 || component < 0 || component >= cols)
        return;
    if (Entry* e = FindEntry(name))
    {
        // The stored size cannot change in place because the next entry's floats follow directly,
        // so a mismatch is reported and the old value kept.
        if (e->rows != 1 || e->cols != cols || e->count != 1)
        {
            ErrorString(kShapeMismatch);
            return;
        }
        ValuesOf(*e)[component] = value;
        return;
    }
    float v[4] = {0, 0, 0, 0};
    v[component] = value;
    AddProperty(name, v, 1, cols, 1);
}

void MaterialPropertyBlock::SetColorComponent(int name, float value, int cols, int component)
{
    SetComponent(name, IsLinear() ? GammaToLinearSpace(value) : value, cols, component);
}

void MaterialPropertyBlock::SetVector(int name, const Vector4f& value)
{
    if (Entry* e = FindEntry(name))
    {
        if (e->rows != 1 || e->cols != 4 || e->count != 1)
        {
            ErrorString(kShapeMismatch);
            return;
        }
        const float v[4] = {value.x, value.y, value.z, value.w};
        std::memcpy(ValuesOf(*e), v, sizeof(v));
        return;
    }
    AddVector(name, value);
}

void MaterialPropertyBlock::SetColor(int name, const ColorRGBAf& color)
{
    // Converted here, once; SetVector stores what it gets unchanged.
    const ColorRGBAf c = ToLinear(color);
    SetVector(name, Vector4f(c.r, c.g, c.b, c.a));
}

void MaterialPropertyBlock::SetMatrix(int name, const Matrix4x4f& value)
{
    if (Entry* e = FindEntry(name))
    {
        if (e->rows != 4 || e->cols != 4 || e->count != 1)
        {
            ErrorString(kShapeMismatch);
            return;
        }
        std::memcpy(ValuesOf(*e), value.GetPtr(), 16 * sizeof(float));
        return;
    }
    AddMatrix(name, value);
}

void MaterialPropertyBlock::SetTexture(int name, uint32_t textureID, int dimension)
{
    if (Entry* e = FindEntry(name))
    {
        if (e->rows != 1 || e->cols != 1 || e->count != 1)
        {
            ErrorString(kShapeMismatch);
            return;
        }
        std::memcpy(ValuesOf(*e), &textureID, sizeof(float));
        e->texDim = (uint8_t)dimension;
        return;
    }
    AddTexture(name, textureID, dimension);
}

// Skips entries of the same name but another shape. Count is not compared, so an array property
// yields its first element. The pointer is valid until the values are next changed.
const float* MaterialPropertyBlock::FindValues(int name, int rows, int cols) const
{
    for (size_t i = 0; i < m_EntryCount; ++i)
    {
        const Entry& e = m_Entries[i];
        if (e.name == name && e.rows == rows && e.cols == cols)
        {
            // With offset 4, a 1x4 entry needs 8 stored floats; if there are only 7 the result is
            // null.
            if ((size_t)e.offset + (size_t)rows * cols > m_Values.size())
                return nullptr; // external entries that outrun the values
            return m_Values.data() + e.offset;
        }
    }
    return nullptr;
}

// On failure out is left untouched. The round trip gives back the original colour only if the
// active colour space is the same as when it was stored.
bool MaterialPropertyBlock::GetColor(int name, ColorRGBAf& out) const
{
    const float* v = GetVector(name);
    if (!v)
        return false;
    out = ColorRGBAf(v[0], v[1], v[2], v[3]);
    if (IsLinear())
        out = ColorRGBAf(LinearToGammaSpace(out.r), LinearToGammaSpace(out.g), LinearToGammaSpace(out.b), out.a);
    return true;
}

uint32_t MaterialPropertyBlock::GetTextureID(int name) const
{
    for (size_t i = 0; i < m_EntryCount; ++i)
    {
        const Entry& e = m_Entries[i];
        // The texDim test keeps plain float entries of the same name from being read as IDs.
        if (e.name == name && e.texDim != 0)
        {
            if ((size_t)e.offset >= m_Values.size())
                return 0;
            uint32_t id;
            std::memcpy(&id, &m_Values[e.offset], sizeof(id));
            return id;
        }
    }
    // Zero also stands for not found.
    return 0;
}

void MaterialPropertyBlock::Clear()
{
    // Borrowed entries are let go, while an owned array is kept with its capacity so that
    // refilling need not allocate.
    if (!m_OwnsEntries)
        FreeEntries();
    m_EntryCount = 0;
    m_Values.clear();
}

void MaterialPropertyBlock::InitFromExternal(const Entry* entries, size_t entryCount, const float* values,
                                             size_t valueCount)
{
    // Must come first, while m_OwnsEntries still describes the old array.
    FreeEntries();
    m_Entries = const_cast<Entry*>(entries);
    m_EntryCount = m_EntryCapacity = entryCount;
    // From here on the caller must keep the entries alive until the block is cleared, reassigned,
    // destroyed or appended to.
    m_OwnsEntries = false;
    m_Values.assign(values, values + valueCount);
}
