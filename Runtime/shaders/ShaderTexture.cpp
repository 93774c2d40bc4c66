/*
 * Keeps the two-way link between a texture and the environments using it, and passes UV scale and
 * mip bias changes along it. Each user stores its own list index, so removal normally needs no
 * search.
 */
#include "Runtime/shaders/ShaderTexture.h"

#include "Runtime/shaders/TextureEnvironment.h"

#include <algorithm>

ShaderTexture::~ShaderTexture()
{
    DetachAllTextureUsers();
}

void ShaderTexture::AddTextureUser(Lumaform::TextureEnvironment* user)
{
    // Adding a user twice changes nothing. A user still attached to another texture must be
    // removed there first, as TextureEnvironment::AttachTo does, or the old list keeps a stale
    // entry.
    if (!user || user->m_Texture == this)
        return;
    user->m_Texture = this;
    user->m_TextureUserIndex = (int)m_TexEnvUsers.size();
    m_TexEnvUsers.push_back(user);
}

void ShaderTexture::RemoveTextureUser(Lumaform::TextureEnvironment* user, int index)
{
    // A stale index is looked up rather than trusted.
    if (index < 0 || (size_t)index >= m_TexEnvUsers.size() || m_TexEnvUsers[(size_t)index] != user)
    {
        auto it = std::find(m_TexEnvUsers.begin(), m_TexEnvUsers.end(), user);
        if (it == m_TexEnvUsers.end())
            return;
        index = (int)(it - m_TexEnvUsers.begin());
    }
    // Removing A from A, B, C leaves C, B, and C's stored index becomes 0. If the user is itself
    // the last, it is written over itself and popped.
    Lumaform::TextureEnvironment* last = m_TexEnvUsers.back();
    m_TexEnvUsers[(size_t)index] = last;
    last->m_TextureUserIndex = index;
    m_TexEnvUsers.pop_back();
    user->ForgetTexture();
}

void ShaderTexture::DetachAllTextureUsers()
{
    for (Lumaform::TextureEnvironment* user : m_TexEnvUsers)
        user->ForgetTexture();
    m_TexEnvUsers.clear();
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
