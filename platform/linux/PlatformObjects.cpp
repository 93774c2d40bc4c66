/*
 * Keeps reference-counted objects in a table and gives callers handles made of a slot number and a
 * generation. Lookup checks each handle against the table while the mutex is held, so the handle
 * itself is never used as a pointer. Creation reuses a freed slot or adds one; the last release
 * empties the slot, raises its generation and queues it for reuse. The packing needs a 64-bit
 * uintptr_t.
 */
#include "platform/linux/PlatformObjects.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
struct Entry
{
    int kind = 0; // 0 free
    uint32_t generation = 1;
    int references = 0;
    int64_t code = 0;
    std::string text1, text2; // description and reason, or the name
};

std::mutex g_Mutex;
std::vector<Entry> g_Entries;
std::vector<uint32_t> g_Free;

PlatformHandle MakeHandle(uint32_t index, uint32_t generation)
{
    // The low half holds index + 1, so no handle is null: slot 0 with generation 1 gives
    // 0x100000001.
    return (PlatformHandle(generation) << 32) | PlatformHandle(index + 1);
}

// The entry a handle names when it is live and of the kind asked for (0: any).
Entry* Lookup(PlatformHandle handle, int kind)
{
    const uint32_t index = uint32_t(handle & 0xffffffffu);
    const uint32_t generation = uint32_t(uint64_t(handle) >> 32);
    if (index == 0 || index > g_Entries.size())
        return nullptr;
    // The pointer returned is good only while g_Mutex is held, because Create can grow the vector
    // and move its entries.
    Entry& e = g_Entries[index - 1];
    if (e.kind == 0 || e.generation != generation || (kind != 0 && e.kind != kind))
        return nullptr;
    return &e;
}

PlatformHandle Create(int kind, int64_t code, const std::string& a, const std::string& b)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    uint32_t index;
    // A reused slot already got its new generation at release, so only the other fields are filled
    // in below.
    if (!g_Free.empty())
    {
        index = g_Free.back();
        g_Free.pop_back();
    }
    else
    {
        index = uint32_t(g_Entries.size());
        g_Entries.emplace_back();
    }
    Entry& e = g_Entries[index];
    e.kind = kind;
    e.references = 1;
    e.code = code;
    e.text1 = a;
    e.text2 = b;
    return MakeHandle(index, e.generation);
}

char* Copy(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Copies the string under the lock and allocates after it. A dead or wrong-kind handle yields an
// empty string to free; null comes back only when malloc fails.
char* Text(void* handle, int kind, bool second)
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        if (Entry* e = Lookup(PlatformHandle(handle), kind))
            text = second ? e->text2 : e->text1;
    }
    return Copy(text);
}
} // namespace

PlatformHandle CreatePlatformError(int64_t code, const std::string& description, const std::string& reason)
{
    return Create(kPlatformError, code, description, reason);
}

PlatformHandle CreatePlatformNotificationObject(const std::string& name)
{
    return Create(kPlatformNotificationObject, 0, name, std::string());
}

bool IsLivePlatformHandle(PlatformHandle handle)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return Lookup(handle, 0) != nullptr;
}

int PlatformObjectReferences(PlatformHandle handle)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    const Entry* e = Lookup(handle, 0);
    return e ? e->references : 0;
}

// Returns the same handle, or null when it is no longer live, so a caller can tell that no
// reference was taken.
extern "C" void* KavraNSObject_RetainObject(void* handle)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    Entry* e = Lookup(PlatformHandle(handle), 0);
    if (!e)
        return nullptr;
    ++e->references;
    return handle;
}

extern "C" void KavraNSObject_ReleaseObject(void* handle)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    Entry* e = Lookup(PlatformHandle(handle), 0);
    // Unknown handles are ignored, and the slot is freed only when the count reaches zero.
    if (!e || --e->references > 0)
        return;
    const uint32_t index = uint32_t(PlatformHandle(handle) & 0xffffffffu) - 1;
    // Has to be read before the entry is reset, which puts the generation back to 1. After handle
    // 0x100000001 is released, the slot's next handle is 0x200000001.
    const uint32_t generation = e->generation + 1;
    *e = Entry();
    e->generation = generation == 0 ? 1 : generation; // a stale handle never matches again
    g_Free.push_back(index);
}

extern "C" int64_t KavraNSError_Code(void* handle)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    Entry* e = Lookup(PlatformHandle(handle), kPlatformError);
    return e ? e->code : 0;
}

extern "C" char* KavraNSError_Description(void* handle)
{
    return Text(handle, kPlatformError, false);
}

extern "C" char* KavraNSError_Reason(void* handle)
{
    return Text(handle, kPlatformError, true);
}

extern "C" char* KavraNSNotification_Name(void* handle)
{
    return Text(handle, kPlatformNotificationObject, false);
}
