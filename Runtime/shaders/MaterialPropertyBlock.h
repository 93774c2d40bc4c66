/*
 * Declares a container that keeps 16-byte entry records apart from the floats they describe. The
 * typed getters go through a search by name and shape and return pointers into the float array, or
 * null, so results should be used before the block is modified. Entry storage is either owned or
 * borrowed, and one flag decides whether it may be freed.
 */
#pragma once
// A flat list of property values a renderer draws with on top of its
// materials' values: entries in order of addition and their values back to
// back. Lookups take the first entry of a name.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector4.h"

#include <cstdint>

class MaterialPropertyBlock
{
public:
    // Copied with memcpy and cleared with memset, so it must stay a plain struct without
    // constructors or pointers it owns.
    struct Entry
    {
        int32_t name;
        uint8_t rows;
        uint8_t cols;
        // Nonzero only for textures; it tells an ID from a float, as both are stored 1x1.
        uint8_t texDim;
        uint8_t unused;
        int32_t count;
        // Index of the first value in m_Values, counted in floats, not bytes.
        int32_t offset;
    };
    static_assert(sizeof(Entry) == 16, "property block entries are 16 bytes");

    MaterialPropertyBlock() = default;
    MaterialPropertyBlock(const MaterialPropertyBlock& other);
    MaterialPropertyBlock& operator=(const MaterialPropertyBlock& other);
    ~MaterialPropertyBlock();

    void AddProperty(int name, const float* values, int rows, int cols, int count);
    void AddFloat(int name, float value);
    void AddVector(int name, const Vector4f& value);
    void AddColor(int name, const ColorRGBAf& color);
    void AddMatrix(int name, const Matrix4x4f& value);
    void AddTexture(int name, uint32_t textureID, int dimension);

    // A float is treated as a row of one column, so it shares the shape check and the append path
    // of SetComponent.
    void SetFloat(int name, float value) { SetComponent(name, value, 1, 0); }
    void SetComponent(int name, float value, int cols, int component);
    void SetColorComponent(int name, float value, int cols, int component);
    void SetVector(int name, const Vector4f& value);
    void SetColor(int name, const ColorRGBAf& color);
    void SetMatrix(int name, const Matrix4x4f& value);
    void SetTexture(int name, uint32_t textureID, int dimension);

    const float* FindValues(int name, int rows, int cols) const;
    // Null when no entry has this name and shape, which lets a caller tell a missing value from a
    // stored 0.
    const float* GetFloat(int name) const { return FindValues(name, 1, 1); }
    const float* GetVector(int name) const { return FindValues(name, 1, 4); }
    const float* GetMatrix(int name) const { return FindValues(name, 4, 4); }
    bool GetColor(int name, ColorRGBAf& out) const;
    uint32_t GetTextureID(int name) const;

    void Clear();
    // Refers to entries it does not own; the values are copied.
    void InitFromExternal(const Entry* entries, size_t entryCount, const float* values, size_t valueCount);

    size_t GetEntryCount() const { return m_EntryCount; }
    // Null while nothing has been stored; read no more than GetEntryCount entries.
    const Entry* GetEntries() const { return m_Entries; }
    const DynamicArray<float>& GetValues() const { return m_Values; }

private:
    Entry* FindEntry(int name);
    Entry& AppendEntry();
    void FreeEntries();
    // The pointer goes stale once m_Values grows, so it is used at once and not kept.
    float* ValuesOf(const Entry& e) { return m_Values.data() + e.offset; }

    Entry* m_Entries = nullptr;
    size_t m_EntryCount = 0;
    // Can exceed m_EntryCount after Clear or a doubling; the slots beyond the count hold no valid
    // entries.
    size_t m_EntryCapacity = 0;
    // False only while m_Entries points at the caller's array, which must not be freed here.
    bool m_OwnsEntries = true;
    DynamicArray<float> m_Values;
};
