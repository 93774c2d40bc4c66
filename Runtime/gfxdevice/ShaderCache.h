#pragma once
// Linked GLSL program binaries kept on disk between runs, one file per program
// in "KavraShaderCache" under the application's caches folder. Each file holds
// the binary format (uint32) followed by the binary.
#include <cstdint>
#include <string>
#include <vector>

struct GfxDeviceCaps;

// The caches folder the cache lives in; empty disables the cache (it is never
// created at the file-system root). Set by the shell before device creation.
void SetShaderCacheCachesFolder(const std::string& cachesFolder);

// Decides whether the cache can be used with this driver and creates its
// folder; the result becomes hasProgramBinaryCache.
bool InitShaderCache(const GfxDeviceCaps& caps);
// Deletes the folder with everything in it and creates it again.
void ClearShaderCache();
// The remembered folder ("" when the cache is off).
const std::string& GetShaderCacheFolder();

// A 32-character key for a program: covers its texts, fog mode and the driver.
std::string ComputeShaderCacheKey(const std::string& vertexText, const std::string& fragmentText, int fogMode,
                                  const std::string& renderer, const std::string& glVersion);

bool ReadShaderCacheFile(const std::string& key, uint32_t& format, std::vector<uint8_t>& binary);
void WriteShaderCacheFile(const std::string& key, uint32_t format, const void* binary, size_t size);
