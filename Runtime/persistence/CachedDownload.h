#pragma once
// Opening a cached download's files from the download cache: reads the
// entry's "__info", renews its last use, checks the CRC and registers each
// file with the persistent manager under its bundle name.
#include <string>
#include <vector>

#include "Runtime/foundation/Types.h"

struct CachedBundleFiles
{
    std::string folder;
    std::vector<std::string> names;
    std::string error;
    // A file of that name was already open: final, no new download helps.
    bool fileAlreadyLoaded = false;
};

// Loading thread or main thread. False with result.error set on failure.
bool LoadCachedBundleFiles(const std::string& url, int version, UInt32 crc, CachedBundleFiles& result);
// Names a bundle may register: safe as a file name, not a built-in resource
// path and not a file of the data folder, which it would otherwise shadow.
bool IsAcceptableBundleFileName(const std::string& name);
