/*
 * Maps a property name to an int id. An installed hook answers everything, null included; without
 * one, built-in names come first and other names go to a mutex-guarded table.
 */
#include "Runtime/gfxdevice/ShaderPropertyHooks.h"

#include "Runtime/gfxdevice/BuiltinShaderParams.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
std::atomic<ShaderPropertyNameInitFn> g_NameHook{nullptr};
std::mutex g_FallbackLock;
std::unordered_map<std::string, int>* g_FallbackNames = nullptr;
int g_NextFallbackId = 0;
} // namespace

void SetShaderPropertyNameHook(ShaderPropertyNameInitFn hook)
{
    g_NameHook.store(hook);
}

int InternShaderPropertyName(const char* name)
{
    if (ShaderPropertyNameInitFn hook = g_NameHook.load())
        return hook(name);
    if (!name)
        return -1;
    const int builtin = GetBuiltinPropertyNameId(name);
    if (builtin != -1)
        return builtin;
    std::lock_guard<std::mutex> lock(g_FallbackLock);
    if (!g_FallbackNames)
        g_FallbackNames = new std::unordered_map<std::string, int>();
    auto it = g_FallbackNames->find(name);
    if (it != g_FallbackNames->end())
        return it->second;
    // Ids count up from 0 in order of first use, and a repeated name gets its earlier id.
    const int id = g_NextFallbackId++;
    g_FallbackNames->emplace(name, id);
    return id;
}
