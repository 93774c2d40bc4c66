/*
 * Maps tag names to small ids and back, and turns render queue texts into numbers. The map and the
 * reverse table must grow and empty together, since a new id is both the map size before insertion
 * and the index into names.
 */
#include "Runtime/shaders/ShaderTags.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
struct TagLess
{
    // Folds A-Z only; other bytes compare as signed chars, as written.
    bool operator()(const std::string& a, const std::string& b) const
    {
        const char* p = a.c_str();
        const char* q = b.c_str();
        for (;; ++p, ++q)
        {
            // Bytes from 0x80 up turn negative, so they sort before letters and even before the
            // end of a string.
            signed char c = (signed char)*p, d = (signed char)*q;
            if (c >= 'A' && c <= 'Z')
                c = (signed char)(c + 32);
            if (d >= 'A' && d <= 'Z')
                d = (signed char)(d + 32);
            if (c != d)
                return c < d;
            if (c == 0)
                return false;
        }
    }
};

struct TagTable
{
    std::map<std::string, int, TagLess> ids;
    // Points at the map's own keys, which stay put as the map grows but die when ids is cleared.
    std::vector<const std::string*> names; // by id
};

TagTable& Tags()
{
    static TagTable t;
    return t;
}
} // namespace

int GetShaderTagID(const std::string& name)
{
    TagTable& t = Tags();
    auto it = t.ids.find(name);
    if (it != t.ids.end())
        return it->second;
    int id = (int)t.ids.size();
    auto res = t.ids.emplace(name, id);
    t.names.push_back(&res.first->first);
    return id;
}

// For a known id the reference is good only until CleanupShaderTags.
const std::string& GetShaderTagName(int id)
{
    static const std::string kUnknown = "<unknown tag>";
    TagTable& t = Tags();
    if (id < 0 || id >= (int)t.names.size())
        return kUnknown;
    return *t.names[id];
}

void CleanupShaderTags()
{
    TagTable& t = Tags();
    t.ids.clear();
    t.names.clear();
}

bool ParseRenderQueue(const std::string& text, int& queue)
{
    static const struct
    {
        const char* name;
        int value;
    } kQueues[] = {
        {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 32);
    for (const auto& q : kQueues)
    {
        size_t len = strlen(q.name);
        if (upper.size() < len || upper.compare(0, len, q.name) != 0)
            continue;
        if (upper.size() == len)
        {
            queue = q.value;
            return true;
        }
        const char* rest = upper.c_str() + len;
        char* end = nullptr;
        errno = 0;
        long n = strtol(rest, &end, 10);
        // At least one digit must follow the name; text after the number is ignored.
        // "Transparent-1" gives 3000 - 1 = 2999 and "Overlay 10" gives 4010, as strtol skips the
        // space.
        if (end != rest)
        {
            // Out-of-range offsets saturate rather than wrap.
            if (n > INT_MAX)
                n = INT_MAX;
            if (n < INT_MIN)
                n = INT_MIN;
            // Summed in 64 bits, because 2000 + INT_MAX would overflow an int.
            long long v = (long long)q.value + n;
            if (v > INT_MAX)
                v = INT_MAX;
            if (v < INT_MIN)
                v = INT_MIN;
            queue = (int)v;
            return true;
        }
    }
    return false;
}
