/*
 * Answers questions about memory, processors and the system version from sysconf and uname, with
 * overrides for the generation and the version. The version string is fetched on first use and
 * cached under a lock, and range checks compare it numerically, component by component.
 */
#include "platform/linux/DeviceInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

namespace
{
std::atomic<int32_t> g_DeviceGeneration{0};
std::mutex g_VersionLock;
std::string g_SystemVersion;
bool g_SystemVersionKnown = false;

// Reads one numeric component and advances past it and its dot.
long NextComponent(const char*& p)
{
    if (!p || !*p)
        return 0;
    long value = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Further digits are dropped once the value has nine, so it stays at or below 999999999
        // and fits a 32-bit long.
        if (value < 100000000)
            value = value * 10 + (*p - '0');
        ++p;
    }
    // Anything after the digits up to the next dot (for example "-amd64") is
    // not part of the number.
    while (*p && *p != '.')
        ++p;
    if (*p == '.')
        ++p;
    return value;
}
} // namespace

int32_t GetPhysicalMemoryMB()
{
    static const int32_t memoryMB = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        if (pages <= 0 || pageSize <= 0)
            return 0;
        // Multiplied in 64 bits because the byte count can exceed a 32-bit long: 2097152 pages of
        // 4096 bytes give 8192 MB.
        return (int32_t)(((unsigned long long)pages * (unsigned long long)pageSize) / (1024ull * 1024ull));
    }();
    return memoryMB;
}

int32_t GetProcessorCount()
{
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : (int32_t)n;
}

int32_t GetDeviceGeneration()
{
    return g_DeviceGeneration.load();
}

void SetDeviceGenerationOverride(int32_t generation)
{
    g_DeviceGeneration.store(generation);
}

const char* GetSystemVersion()
{
    std::lock_guard<std::mutex> lock(g_VersionLock);
    if (!g_SystemVersionKnown)
    {
        struct utsname name;
        g_SystemVersion = uname(&name) == 0 ? name.release : "0";
        g_SystemVersionKnown = true;
    }
    // Points into the cached string, so the pointer holds only until the next
    // SetSystemVersionOverride.
    return g_SystemVersion.c_str();
}

void SetSystemVersionOverride(const char* version)
{
    std::lock_guard<std::mutex> lock(g_VersionLock);
    // A null override clears the cache, and the next GetSystemVersion asks uname again.
    g_SystemVersionKnown = version != nullptr;
    g_SystemVersion = version ? version : "";
}

int CompareVersionStrings(const char* a, const char* b)
{
    const char* pa = a ? a : "";
    const char* pb = b ? b : "";
    // Runs until both strings are used up; the shorter one supplies zeros, so "4.10" equals
    // "4.10.0". For "4.10" against "4.9" the first components tie and 10 > 9 returns 1.
    while (*pa || *pb)
    {
        const long va = NextComponent(pa);
        const long vb = NextComponent(pb);
        if (va != vb)
            return va < vb ? -1 : 1;
    }
    return 0;
}

bool IsSystemVersionInRange(const char* low, const char* high)
{
    // A null low sets no lower limit, while a null high reads as version 0 and makes the answer
    // false.
    const std::string version = GetSystemVersion();
    return CompareVersionStrings(version.c_str(), low) >= 0 && CompareVersionStrings(version.c_str(), high) < 0;
}
