/*
 * In builds with AddressSanitizer, marks the GL driver libraries already in the process so that
 * they are never unloaded; in other builds the function is empty. It must run after the driver is
 * loaded, because RTLD_NOLOAD makes dlopen touch only libraries that are present.
 */
#include "platform/linux/DriverPinning.h"

#if defined(__SANITIZE_ADDRESS__)
#define KAVRA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVRA_LEAK_CHECKED 1
#endif
#endif

#ifdef KAVRA_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
bool IsDriverLibrary(const char* path)
{
    return std::strstr(path, "/dri/") || std::strstr(path, "libEGL_mesa") || std::strstr(path, "libgallium") ||
           std::strstr(path, "libLLVM");
}
} // namespace

void KeepGLDriverLoaded()
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            // The path is copied into a string for use after the iteration; returning 0 continues
            // to the next library.
            if (info->dlpi_name && IsDriverLibrary(info->dlpi_name))
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &paths);
    // Outside the iteration: it holds the loader's lock.
    for (const std::string& path : paths)
        dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void KeepGLDriverLoaded()
{
}
#endif
