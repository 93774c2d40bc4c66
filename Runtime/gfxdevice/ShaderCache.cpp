/*
 * Keeps linked program binaries as files named by a hash of the program's texts, fog mode and
 * driver strings. InitShaderCache must succeed first: it fills the folder string that reading,
 * writing and clearing test, and while that string is empty they do nothing. The mutex guards the
 * folder strings, while file reads and writes run on a copied path outside it. A caller computes a
 * key, tries to read it, and writes the binary under the same key after a miss.
 */
#include "Runtime/gfxdevice/ShaderCache.h"

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/gfxdevice/GLESEntryPoints.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace
{
std::mutex g_CacheLock;
std::string g_CachesFolder;
// Tells a folder deliberately set to empty, which turns the cache off, from one never set, where
// InitShaderCache asks GetCachesFolder instead.
bool g_CachesFolderSet = false;
std::string g_CacheFolder;

uint64_t Hash64(const std::string& text, uint64_t seed)
{
    // FNV-1a with a final avalanche; two seeds give 128 bits of key.
    uint64_t h = 1469598103934665603ull ^ seed;
    // The unsigned type matters: a signed char above 127 would be sign-extended and give other
    // keys.
    for (unsigned char c : text)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}
} // namespace

void SetShaderCacheCachesFolder(const std::string& cachesFolder)
{
    std::lock_guard<std::mutex> lock(g_CacheLock);
    g_CachesFolder = cachesFolder;
    g_CachesFolderSet = true;
}

bool InitShaderCache(const GfxDeviceCaps& caps)
{
    std::lock_guard<std::mutex> lock(g_CacheLock);
    // Cleared before the checks, so a failed call leaves the cache off even if an earlier one
    // succeeded.
    g_CacheFolder.clear();
    if (caps.renderer.find("Immersion") != std::string::npos || caps.renderer.find("GC1000") != std::string::npos)
        return false;
    if (!gGLES->getProgramBinary || !gGLES->programBinary)
        return false;
    // Starts at 0 because a failing query leaves the variable as it was, which then counts as no
    // formats.
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0)
        return false;
    // Without a caches folder there is no cache: never fall back to "/".
    std::string folder = g_CachesFolderSet ? g_CachesFolder : GetCachesFolder().str();
    if (folder.empty() || folder == "/")
        return false;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The trailing slash is relied on later: file paths are built as folder + key.
    folder += "/KavraShaderCache/";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error code is not consulted; what counts is that the folder exists now, whether new or
    // old.
    if (!DirectoryExists(folder))
        return false;
    g_CacheFolder = folder;
    return true;
}

void ClearShaderCache()
{
    std::lock_guard<std::mutex> lock(g_CacheLock);
    if (g_CacheFolder.empty())
        return;
    RemovePathRecursive(g_CacheFolder);
    CreateDirectoryIfMissing(g_CacheFolder);
}

const std::string& GetShaderCacheFolder()
{
    return g_CacheFolder;
}

std::string ComputeShaderCacheKey(const std::string& vertexText, const std::string& fragmentText, int fogMode,
                                  const std::string& renderer, const std::string& glVersion)
{
    std::string all;
    all.reserve(vertexText.size() + fragmentText.size() + renderer.size() + glVersion.size() + 16);
    // Lengths first so that moving text between the parts changes the key.
    for (const std::string* part : {&vertexText, &fragmentText, &renderer, &glVersion})
    {
        // Texts "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc".
        all += std::to_string(part->size());
        all += ':';
        all += *part;
    }
    all += "fog";
    all += std::to_string(fogMode);
    char key[33];
    // Zero padding keeps both halves at 16 digits, so the key is 32 characters plus the
    // terminator.
    std::snprintf(key, sizeof(key), "%016llx%016llx", (unsigned long long)Hash64(all, 0),
                  (unsigned long long)Hash64(all, 0x9e3779b97f4a7c15ull));
    return key;
}

bool ReadShaderCacheFile(const std::string& key, uint32_t& format, std::vector<uint8_t>& binary)
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_CacheLock);
        folder = g_CacheFolder;
    }
    if (folder.empty())
        return false;
    FILE* f = std::fopen((folder + key).c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // fread returns 0 both at the end and on an error, so ferror has to tell them apart.
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    // A usable file has the 4-byte format and at least one byte of binary; otherwise the outputs
    // stay untouched.
    if (readError || bytes.size() <= 4)
        return false;
    std::memcpy(&format, bytes.data(), 4);
    binary.assign(bytes.begin() + 4, bytes.end());
    return true;
}

void WriteShaderCacheFile(const std::string& key, uint32_t format, const void* binary, size_t size)
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_CacheLock);
        folder = g_CacheFolder;
    }
    if (folder.empty() || !binary || size == 0)
        return;
    // Written whole to a temporary name and renamed, so a reader never sees
    // half a file. Write errors are ignored: the cache is only an optimisation.
    const std::string path = folder + key;
    static std::atomic<unsigned> counter{0};
    // Process id and counter keep two writers of one key, in different threads or processes, off
    // each other's temporary file.
    const std::string temp = path + "." + std::to_string((long)getpid()) + "." + std::to_string(counter++) + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return;
    bool ok = std::fwrite(&format, 4, 1, f) == 1 && std::fwrite(binary, 1, size, f) == size;
    // fclose flushes buffered data and can fail on a full disk, so its result counts too.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0)
        std::remove(temp.c_str());
}
