#include "Runtime/persistence/CachedDownload.h"

#include <cstdio>
#include <memory>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/persistence/CachingManager.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/WebStreamFile.h"

namespace {

constexpr size_t kCRCPiece = 65536;

UInt32 ComputeFilesCRC(const std::string& folder, const std::vector<std::string>& names)
{
    std::unique_ptr<UInt8[]> buffer(new UInt8[kCRCPiece]);
    UInt32 reg = CRC32Begin();
    for (const std::string& name : names) {
        const std::string path(JoinPath(folder, name));
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            continue;
        size_t read;
        while ((read = std::fread(buffer.get(), 1, kCRCPiece, file)) > 0)
            reg = CRC32RegisterUpdate(reg, buffer.get(), read);
        std::fclose(file);
    }
    return CRC32End(reg);
}

} // namespace

bool IsAcceptableBundleFileName(const std::string& name)
{
    if (!IsSafeCacheFileName(name) || PersistentManager::IsBuiltinResourcesPath(name))
        return false;
    const EngineString data = GetDataFolder();
    return data.empty() || !FileExists(JoinPath(data, name));
}

bool LoadCachedBundleFiles(const std::string& url, int version, UInt32 crc, CachedBundleFiles& result)
{
    CachingManager& caching = GetCachingManager();
    DownloadCache& cache = caching.GetCurrentCache();
    result.folder = caching.GetEntryFolder(url, version);
    CacheEntryInfo info;
    // An entry written for another URL with the same file name is a miss.
    if (result.folder.empty() || !ReadCacheEntryInfo(result.folder, info, true) || (!info.url.empty() && info.url != url)) {
        result.error = "Could not read __info file.";
        return false;
    }
    result.names = info.names;
    const int now = GetCacheTimeNow();
    WriteCacheEntryInfo(result.folder, info.names, now, info.url.empty() ? url : info.url);
    cache.Touch(result.folder, now);

    if (crc != 0) {
        const UInt32 calculated = ComputeFilesCRC(result.folder, info.names);
        if (calculated != crc) {
            RemovePathRecursive(result.folder);
            result.error = FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load cached AssetBundle",
                                        crc, calculated).c_str();
            return false;
        }
    }

    PersistentManager& pm = GetPersistentManager();
    PersistentManagerAutoLock lock(pm);
    std::vector<std::string> registered;
    for (const std::string& name : info.names) {
        if (pm.IsSerializedFileOpen(name)) {
            result.error = "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.";
            result.fileAlreadyLoaded = true;
        } else if (!IsAcceptableBundleFileName(name) || !pm.LoadExternalStream(name, std::string(JoinPath(result.folder, name)))) {
            result.error = "Cannot load cached AssetBundle.";
        } else {
            registered.push_back(name);
            continue;
        }
        // Leave nothing half-registered behind.
        for (const std::string& done : registered)
            pm.UnloadStream(done);
        return false;
    }
    return true;
}
