/*
 * Moves material values between the saved sheet and the runtime sheet a shader reads. Values go
 * out only under names the runtime sheet already holds, and come back in only under names the
 * saved sheet lacks, so a saved value is not overwritten by either path. Texture lookup and the
 * active colour space come from two installed callbacks, both of which may be unset.
 */
#include "Runtime/shaders/SavedPropertySheet.h"

#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/TextureEnvironment.h"

namespace
{
ShaderTextureResolverFn g_TextureResolver = nullptr;
ActiveColorSpaceFn g_ColorSpaceQuery = nullptr;
} // namespace

ShaderTexture* ShaderTextureRef::Resolve() const
{
    return m_InstanceID != 0 && g_TextureResolver ? g_TextureResolver(m_InstanceID) : nullptr;
}

void SetShaderTextureResolver(ShaderTextureResolverFn resolver)
{
    g_TextureResolver = resolver;
}

void SetActiveColorSpaceQuery(ActiveColorSpaceFn query)
{
    g_ColorSpaceQuery = query;
}

int GetActiveColorSpace()
{
    return g_ColorSpaceQuery ? g_ColorSpaceQuery() : kGammaColorSpace;
}

void SavedPropertySheet::AssignDefinedPropertiesTo(Lumaform::RuntimePropertySheet& target) const
{
    // Names are collected first: setters may add companion vectors.
    std::vector<std::pair<FastPropertyName, float>> floats;
    // The target's names drive the loop, so saved values the current shader does not declare are
    // skipped and stay in this sheet.
    for (const auto& kv : target.GetFloats())
    {
        auto it = m_Floats.find(kv.first);
        if (it != m_Floats.end())
            floats.emplace_back(kv.first, it->second);
    }
    for (const auto& f : floats)
        target.SetFloat(f.first, f.second);

    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    std::vector<std::pair<FastPropertyName, Vector4f>> vectors;
    for (const auto& kv : target.GetVectors())
    {
        auto it = m_Colors.find(kv.first);
        if (it == m_Colors.end())
            continue;
        ColorRGBAf c = it->second;
        // Only names the target marks as colours are converted: in linear space a saved 0.5 grey
        // goes out as roughly 0.2, while a plain vector holding 0.5 stays 0.5. Alpha is passed on
        // unconverted.
        if (linear && target.IsColorProperty(kv.first))
            c = ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
        vectors.emplace_back(kv.first, Vector4f(c.r, c.g, c.b, c.a));
    }
    for (const auto& v : vectors)
        target.SetVector(v.first, v.second);

    // The pointers refer to entries of m_TexEnvs, which this const method leaves unchanged, so
    // they stay valid until the setters below have run.
    std::vector<std::pair<FastPropertyName, const KavraTexEnv*>> textures;
    for (const auto& kv : target.GetTexEnvsMap())
    {
        auto it = m_TexEnvs.find(kv.first);
        if (it != m_TexEnvs.end())
            textures.emplace_back(kv.first, &it->second);
    }
    for (const auto& t : textures)
        target.SetTextureWithPlacement(t.first, t.second->m_Texture.Resolve(), t.second->m_Scale.x, t.second->m_Scale.y,
                                       t.second->m_Offset.x, t.second->m_Offset.y);
}

bool SavedPropertySheet::AddNewPropertiesFrom(const Lumaform::RuntimePropertySheet& source)
{
    bool added = false;
    for (const auto& kv : source.GetFloats())
        added |= m_Floats.emplace(kv.first, kv.second).second;
    for (const auto& kv : source.GetVectors())
    {
        // A texture's scale/offset and texel size vectors also sit in the vector map. They are
        // recognised by address, so kv must stay a reference: a copy would match nothing, and the
        // companions would be saved as colours.
        bool companion = false;
        for (const auto& t : source.GetTexEnvsMap())
            if (t.second.scaleOffsetValue == &kv.second.x || t.second.texelSizeValue == &kv.second.x)
                companion = true;
        if (!companion)
            added |= m_Colors.emplace(kv.first, ColorRGBAf(kv.second.x, kv.second.y, kv.second.z, kv.second.w)).second;
    }
    for (const auto& kv : source.GetTexEnvsMap())
    {
        if (m_TexEnvs.count(kv.first))
            continue;
        const Matrix4x4f& m = kv.second.texEnv->m_Matrix;
        KavraTexEnv env;
        // Scale is on the matrix diagonal and offset in elements 12 and 13: scale (2, 3) with
        // offset (0.5, 0) is read from m[0], m[5], m[12], m[13]. The texture is not taken over, so
        // m_Texture keeps ID 0 and resolves to null.
        env.m_Scale = Vector2f(m[0], m[5]);
        env.m_Offset = Vector2f(m[12], m[13]);
        m_TexEnvs.emplace(kv.first, env);
        added = true;
    }
    return added;
}

// Map insertion leaves an existing key alone, so this sheet's values win and a second call with
// the same sheet changes nothing.
void SavedPropertySheet::AddMissingFrom(const SavedPropertySheet& other)
{
    for (const auto& kv : other.m_Floats)
        m_Floats.insert(kv);
    for (const auto& kv : other.m_Colors)
        m_Colors.insert(kv);
    for (const auto& kv : other.m_TexEnvs)
        m_TexEnvs.insert(kv);
}
