#pragma once
// What the shader runtime needs to know of a texture: its device id,
// dimension, sizes, UV scale and mip bias, and its users: the texture
// environments that use it (they follow its UV scale and mip bias changes).
// Texture classes derive from it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lumaform
{
class TextureEnvironment;
}

// Texture dimensions.
enum TextureDimension
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDimAny = 5,
};

// Device id of the built-in default texture of a dimension; the texture
// system installs the answer (0 until then).
typedef uint32_t (*DefaultTextureIdFn)(int dimension);
void SetDefaultTextureIdHook(DefaultTextureIdFn hook);
uint32_t GetDefaultTextureIdForDimension(int dimension);

class ShaderTexture
{
public:
    ShaderTexture() = default;
    ShaderTexture(const ShaderTexture&) = delete;
    ShaderTexture& operator=(const ShaderTexture&) = delete;
    // Users still attached forget the texture.
    virtual ~ShaderTexture();

    virtual uint32_t GetTextureID() const = 0;
    virtual int GetDimension() const = 0;
    virtual float GetTexelSizeX() const = 0;
    virtual float GetTexelSizeY() const = 0;
    virtual int GetGLWidth() const = 0;
    virtual int GetGLHeight() const = 0;
    virtual float GetUVScaleX() const { return 1.0f; }
    virtual float GetUVScaleY() const { return 1.0f; }
    virtual float GetMipBias() const { return 0.0f; }

    // The user points back at the texture and knows its index in the list.
    void AddTextureUser(Lumaform::TextureEnvironment* user);
    // Removes the user at its index (the last user takes its place).
    void RemoveTextureUser(Lumaform::TextureEnvironment* user, int index);
    // Every user forgets the texture and hears of its changes no more.
    void DetachAllTextureUsers();
    size_t GetTextureUserCount() const { return m_TexEnvUsers.size(); }

    // Call after the UV scale or mip bias changed.
    void NotifyUVScaleChanged();
    void NotifyMipBiasChanged();

private:
    std::vector<Lumaform::TextureEnvironment*> m_TexEnvUsers;
};

// A texture known only by its facts, for tools and tests.
class SimpleShaderTexture : public ShaderTexture
{
public:
    SimpleShaderTexture(uint32_t id, int dimension, int width, int height)
        : m_ID(id), m_Dimension(dimension), m_Width(width), m_Height(height)
    {
    }
    uint32_t GetTextureID() const override { return m_ID; }
    int GetDimension() const override { return m_Dimension; }
    float GetTexelSizeX() const override { return m_Width ? 1.0f / m_Width : 1.0f; }
    float GetTexelSizeY() const override { return m_Height ? 1.0f / m_Height : 1.0f; }
    int GetGLWidth() const override { return m_Width; }
    int GetGLHeight() const override { return m_Height; }
    float GetUVScaleX() const override { return m_UVScale[0]; }
    float GetUVScaleY() const override { return m_UVScale[1]; }
    float GetMipBias() const override { return m_MipBias; }

    void SetUVScale(float x, float y)
    {
        m_UVScale[0] = x;
        m_UVScale[1] = y;
        NotifyUVScaleChanged();
    }
    void SetMipBias(float b)
    {
        m_MipBias = b;
        NotifyMipBiasChanged();
    }

private:
    uint32_t m_ID;
    int m_Dimension;
    int m_Width, m_Height;
    float m_UVScale[2] = {1, 1};
    float m_MipBias = 0;
};
