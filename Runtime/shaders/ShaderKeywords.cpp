/*
 * Hands out keyword indices in order of first request, from a map created on demand. The built-in
 * names always go in first, so they hold the lowest indices. Cleanup drops the map and the next
 * lookup rebuilds it; masks made earlier keep their bits, whatever later names take those indices.
 */
#include "Runtime/shaders/ShaderKeywords.h"

#include <map>

ShaderKeywordSet g_ShaderKeywords;

namespace
{
std::map<std::string, int>* g_Keywords = nullptr;

int LookupOrAdd(const std::string& name)
{
    auto it = g_Keywords->find(name);
    if (it != g_Keywords->end())
        return it->second;
    int n = (int)g_Keywords->size();
    if (n >= kMaxShaderKeywords)
        return n; // no bit left: ignored by every set
    // Only names that got a bit are stored, so the map never grows past kMaxShaderKeywords.
    g_Keywords->emplace(name, n);
    return n;
}
} // namespace

void RegisterBuiltinShaderKeywords()
{
    if (g_Keywords == nullptr)
        g_Keywords = new std::map<std::string, int>;
    static const char* const kBuiltin[] = {
        "SPOT",           "DIRECTIONAL",      "DIRECTIONAL_COOKIE",    "POINT",
        "POINT_COOKIE",   "SHADOWS_OFF",      "SHADOWS_DEPTH",         "SHADOWS_SCREEN",
        "SHADOWS_CUBE",   "SHADOWS_SOFT",     "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
        "LIGHTMAP_OFF",   "LIGHTMAP_ON",      "DIRLIGHTMAP_OFF",       "DIRLIGHTMAP_ON",
        "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON"};
    // Array order fixes the indices: SPOT gets 0, HDR_LIGHT_PREPASS_ON 18.
    for (const char* k : kBuiltin)
        LookupOrAdd(k);
}

int GetShaderKeywordIndex(const std::string& name)
{
    if (g_Keywords == nullptr)
        RegisterBuiltinShaderKeywords();
    return LookupOrAdd(name);
}

void CleanupShaderKeywords()
{
    delete g_Keywords;
    g_Keywords = nullptr;
}

ShaderKeywordSet MakeShaderKeywordSet(const std::vector<std::string>& names)
{
    ShaderKeywordSet s;
    for (const std::string& n : names)
        s.Enable(GetShaderKeywordIndex(n));
    return s;
}
