/*
 * Interns shader property names: one table behind one lock maps names to ids. Init returns the
 * known id or, for a new name, the built-in parameter id if there is one and otherwise the next
 * plain number. GetName and FindPropertyIdByNameHash search the same table in reverse, and the
 * graphics device reaches Init through a hook set during static initialisation.
 */
#include "Runtime/shaders/FastPropertyName.h"

#include "Runtime/gfxdevice/ShaderPropertyHooks.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace
{
// Names are interned from the loading thread (material reads) as well as the
// main thread, so the table and the counter share one lock.
std::mutex& NameMutex()
{
    static std::mutex m;
    return m;
}

// The transparent comparison lets Init look up a string_view without building a std::string.
typedef std::map<std::string, int, std::less<>> NameMap;
NameMap* g_Names = nullptr;
int g_NextPlainId = 0;

// Table-driven CRC-32 of a null-terminated string; the table is built on the first call.
uint32_t Crc32(const char* s)
{
    static const auto table = [] {
        struct T
        {
            uint32_t v[256];
        } t;
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.v[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = (const unsigned char*)s; *p; ++p)
        crc = table.v[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
} // namespace

namespace
{
int InternForDevice(const char* name)
{
    FastPropertyName n;
    return n.Init(name);
}

// The device interns names through this table from the start.
const bool g_HookInstalled = (SetShaderPropertyNameHook(&InternForDevice), true);
} // namespace

void InstallPropertyNameHook()
{
    SetShaderPropertyNameHook(&InternForDevice);
}

int FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
        name = "";
    std::lock_guard<std::mutex> lock(NameMutex());
    if (g_Names == nullptr)
        g_Names = new NameMap;
    auto it = g_Names->find(std::string_view(name));
    if (it != g_Names->end())
    {
        index = it->second;
        return index;
    }
    int id = GetBuiltinPropertyNameId(name);
    if (id == -1)
        id = g_NextPlainId++;
    g_Names->emplace(name, id);
    index = id;
    return id;
}

const char* FastPropertyName::GetName() const
{
    static const char kNonInit[] = "<noninit>";
    if (index == -1)
        return kNonInit;
    // Built-in ids carry their table and index in their own bits, so neither the lock nor the name
    // table is needed.
    if (IsBuiltin())
    {
        const char* n = nullptr;
        switch ((uint32_t)index & kBuiltinTagMask)
        {
        case kBuiltinMatrixTag: n = GetBuiltinMatrixParamName(BuiltinIndex()); break;
        case kBuiltinTexEnvTag: n = GetBuiltinTexEnvParamName(BuiltinIndex()); break;
        default: n = GetBuiltinVectorParamName(BuiltinIndex()); break;
        }
        return n ? n : kNonInit;
    }
    std::lock_guard<std::mutex> lock(NameMutex());
    if (g_Names == nullptr)
        return kNonInit;
    // A linear search, so the cost grows with the number of names. The pointer stays valid while
    // other names are added, because map nodes do not move.
    for (const auto& kv : *g_Names)
        if (kv.second == index)
            return kv.first.c_str();
    return kNonInit;
}

uint32_t ComputePropertyNameHash(const char* name)
{
    return Crc32(name ? name : "") & 0x0FFFFFFFu;
}

int FindPropertyIdByNameHash(uint32_t hash)
{
    int result = -1;
    std::lock_guard<std::mutex> lock(NameMutex());
    if (g_Names == nullptr)
        return result;
    for (const auto& kv : *g_Names)
        if (ComputePropertyNameHash(kv.first.c_str()) == hash)
            result = kv.second;
    return result;
}

void CleanupPropertyNames()
{
    std::lock_guard<std::mutex> lock(NameMutex());
    // The counter is left alone, so a plain id handed out before does not come to mean another
    // name; clearing the pointer makes the next Init build a new table.
    delete g_Names;
    g_Names = nullptr;
    CleanupBuiltinShaderParamNames();
}
