#pragma once
// Shader keywords: names mapped once to indices 0-63; a keyword set is a
// 64-bit mask with one bit per index.
#include <cstdint>
#include <string>
#include <vector>

enum
{
    kMaxShaderKeywords = 64
};

int GetShaderKeywordIndex(const std::string& name);
void RegisterBuiltinShaderKeywords();
void CleanupShaderKeywords();

class ShaderKeywordSet
{
public:
    void Enable(int index)
    {
        if (index >= 0 && index < kMaxShaderKeywords)
            m_Mask |= (uint64_t)1 << index;
    }
    void Disable(int index)
    {
        if (index >= 0 && index < kMaxShaderKeywords)
            m_Mask &= ~((uint64_t)1 << index);
    }
    bool IsEnabled(int index) const { return index >= 0 && index < kMaxShaderKeywords && (m_Mask >> index) & 1; }
    void Reset() { m_Mask = 0; }
    uint64_t GetMask() const { return m_Mask; }
    void SetMask(uint64_t m) { m_Mask = m; }
    bool operator==(const ShaderKeywordSet& o) const { return m_Mask == o.m_Mask; }

private:
    uint64_t m_Mask = 0;
};

// The keyword set currently switched on by render loops and scripts.
extern ShaderKeywordSet g_ShaderKeywords;

inline void EnableShaderKeyword(const std::string& name)
{
    g_ShaderKeywords.Enable(GetShaderKeywordIndex(name));
}
inline void DisableShaderKeyword(const std::string& name)
{
    g_ShaderKeywords.Disable(GetShaderKeywordIndex(name));
}
ShaderKeywordSet MakeShaderKeywordSet(const std::vector<std::string>& names);
