#include "Runtime/shaders/ShaderTexture.h"

#include "Runtime/shaders/TextureEnvironment.h"

#include <algorithm>

ShaderTexture::~ShaderTexture()
{
    for (Lumaform::TextureEnvironment* env : m_TexEnvUsers)
        env->ForgetTexture();
}

void ShaderTexture::AddTexEnvUser(Lumaform::TextureEnvironment* env)
{
    if (std::find(m_TexEnvUsers.begin(), m_TexEnvUsers.end(), env) == m_TexEnvUsers.end())
        m_TexEnvUsers.push_back(env);
}

void ShaderTexture::RemoveTexEnvUser(Lumaform::TextureEnvironment* env)
{
    auto it = std::find(m_TexEnvUsers.begin(), m_TexEnvUsers.end(), env);
    if (it != m_TexEnvUsers.end())
        m_TexEnvUsers.erase(it);
}

void ShaderTexture::NotifyUVScaleChanged()
{
    for (Lumaform::TextureEnvironment* env : m_TexEnvUsers)
        env->SetUVScale(GetUVScaleX(), GetUVScaleY());
}

void ShaderTexture::NotifyMipBiasChanged()
{
    for (Lumaform::TextureEnvironment* env : m_TexEnvUsers)
        env->SetMipBias(GetMipBias());
}

namespace
{
DefaultTextureIdFn g_DefaultTextureIdHook = nullptr;
}

void SetDefaultTextureIdHook(DefaultTextureIdFn hook)
{
    g_DefaultTextureIdHook = hook;
}

uint32_t GetDefaultTextureIdForDimension(int dimension)
{
    return g_DefaultTextureIdHook ? g_DefaultTextureIdHook(dimension) : 0;
}
