#pragma once
// The shader property values that drawing reads, keyed by FastPropertyName:
// floats, vectors, float arrays (matrices), textures with their environments,
// and buffer handles. One per material, one per runtime shader (its defaults)
// and one global. A material's saved values are a SavedPropertySheet.
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/gfxdevice/ShaderPropertyHooks.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ThreadSharedObject.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

class ShaderTexture;

// The material (or other owner) told when a texture's placement changes.
class PropertySheetOwner
{
public:
    virtual void MarkPropertiesChanged() = 0;

protected:
    ~PropertySheetOwner() = default;
};

namespace Lumaform
{
class TextureEnvironment;

class RuntimePropertySheet : public ThreadSharedObject, public ShaderValueLookup
{
public:
    struct TextureProperty
    {
        TextureEnvironment* texEnv = nullptr;
        float* scaleOffsetValue = nullptr; // the "_ST" companion
        float* texelSizeValue = nullptr;   // the "_TexelSize" companion
    };
    struct ArrayRange
    {
        int offset;
        int count;
    };

    typedef std::map<FastPropertyName, float> Floats;
    typedef std::map<FastPropertyName, Vector4f> Vectors;
    typedef std::map<FastPropertyName, ArrayRange> Arrays;
    typedef std::map<FastPropertyName, TextureProperty> TexEnvs;
    typedef std::map<FastPropertyName, int> Buffers;
    typedef std::set<FastPropertyName> ColorNames;

    RuntimePropertySheet() = default;
    RuntimePropertySheet(const RuntimePropertySheet& other);
    RuntimePropertySheet& operator=(const RuntimePropertySheet&) = delete;

    // Floats, vectors, arrays, buffers.
    void SetFloat(FastPropertyName name, float value) { m_Floats[name] = value; }
    const float& GetFloat(FastPropertyName name) const;
    void SetVector(FastPropertyName name, const Vector4f& value) { m_Vectors[name] = value; }
    void SetVectorComponents(FastPropertyName name, float x, float y, float z, float w)
    {
        SetVector(name, Vector4f(x, y, z, w));
    }
    void SetVectorComponent(FastPropertyName name, int index, float value);
    const Vector4f& GetVector(FastPropertyName name) const;
    void SetArray(FastPropertyName name, int count, const float* values);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& m) { SetArray(name, 16, m.GetPtr()); }
    // Pointer to the first float and the stored count, or null.
    const float* GetArray(FastPropertyName name, int* outCount = nullptr) const;
    void SetBuffer(FastPropertyName name, int handle) { m_Buffers[name] = handle; }
    const int& GetBuffer(FastPropertyName name) const;
    void AddColorPropertyName(FastPropertyName name) { m_ColorNames.insert(name); }
    bool IsColorProperty(FastPropertyName name) const { return m_ColorNames.count(name) != 0; }
    bool HasProperty(FastPropertyName name) const;

    // Textures.
    TextureProperty& GetOrCreateTextureProperty(FastPropertyName name);
    void EnsureTextureCompanions(FastPropertyName name, TextureProperty& entry);
    void SetTexture(FastPropertyName name, ShaderTexture* texture);
    void SetTextureWithPlacement(FastPropertyName name, ShaderTexture* texture, float scaleX, float scaleY,
                                 float offsetX, float offsetY);
    void SetTextureById(FastPropertyName name, uint32_t textureID, int width, int height, float texelWidth,
                        float texelHeight, float uvScaleX, float uvScaleY);
    void SetTextureScale(FastPropertyName name, float x, float y);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value);
    TextureEnvironment* GetTexEnv(FastPropertyName name) const;
    const TextureProperty* FindTextureProperty(FastPropertyName name) const;

    void LerpProperties(const RuntimePropertySheet& start, const RuntimePropertySheet& end, float t);
    int GetMemoryUsage() const;

    PropertySheetOwner* GetOwner() const { return m_Owner; }
    void SetOwner(PropertySheetOwner* owner) { m_Owner = owner; }

    const Floats& GetFloats() const { return m_Floats; }
    const Vectors& GetVectors() const { return m_Vectors; }
    const Arrays& GetArrays() const { return m_Arrays; }
    const TexEnvs& GetTexEnvsMap() const { return m_TexEnvs; }
    const ColorNames& GetColorNames() const { return m_ColorNames; }
    const Buffers& GetBuffers() const { return m_Buffers; }
    size_t GetValueStoreSize() const { return m_ValueStore.size(); }
    size_t GetValueStoreCapacity() const { return m_ValueStore.capacity(); }

    // Lookups for passes: never fail; source says where the value came from
    // (kShaderValueFromSheet ... kShaderValueNotFound).
    static const float& FindFloatValue(const RuntimePropertySheet* sheet, FastPropertyName name, int& source);
    static const Vector4f& FindVectorValue(const RuntimePropertySheet* sheet, FastPropertyName name, int& source);
    static TextureEnvironment& FindTextureValue(FastPropertyName name, const RuntimePropertySheet* sheet);
    static TextureEnvironment& FindTexEnv(const RuntimePropertySheet* sheet, FastPropertyName name, int dimension,
                                          int& source);
    // Dimension and texgen mode of the property's environment, -1 each when none.
    static void FindTexEnvInfo(const RuntimePropertySheet* sheet, FastPropertyName name, int& dimension, int& texGen);
    static const float* FindMatrixValue(const RuntimePropertySheet* sheet, FastPropertyName name, int wantedCount,
                                        int& count, int& source);
    static const int& FindBufferValue(const RuntimePropertySheet* sheet, FastPropertyName name, int& source);

    // ShaderValueLookup: what program parameters read.
    const float* FindFloat(int nameId, int& source) const override;
    const float* FindVector(int nameId, int& source) const override;
    const float* FindMatrix(int nameId, int wantedCount, int& count, int& source) const override;
    int PrepareTextureBinding(int nameId, int dimension, TextureBindingRecord& out, const void*& texEnv,
                              int& matrixSource) const override;
    const uint32_t* FindBuffer(int nameId, int& source) const override;

protected:
    ~RuntimePropertySheet() override;

private:
    void RecomputeST(TextureProperty& entry);
    void CheckDimension(FastPropertyName name, const TextureEnvironment& env, ShaderTexture* texture) const;

    Floats m_Floats;
    Vectors m_Vectors;
    Arrays m_Arrays;
    std::vector<float> m_ValueStore;
    TexEnvs m_TexEnvs;
    ColorNames m_ColorNames;
    Buffers m_Buffers;
    PropertySheetOwner* m_Owner = nullptr;
};
} // namespace Lumaform

// Process-wide state of the shader runtime.
namespace Lumaform
{
// The sheet of values set for all shaders; null before InitializeLumaform.
RuntimePropertySheet* GetGlobalProperties();
// Default environment of a texture dimension (0-5).
TextureEnvironment& GetDefaultTexEnv(int dimension);
// The device's built-in texture environment of an index (0-13).
TextureEnvironment& GetBuiltinTexEnv(int index);
// The device's built-in values: the current device's, or a process-wide
// set while no device exists (tools, tests).
BuiltinShaderParamValues& GetBuiltinParamValues();
} // namespace Lumaform
