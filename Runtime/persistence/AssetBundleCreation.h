#pragma once
// Making asset bundles: from bytes in memory (at once or in the background),
// from a finished web stream and from an uncompressed bundle file on disk.
// The bundle's files are registered with the persistent manager under their
// directory names; the bundle is then checked against the running player.
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/persistence/AssetBundle.h"
#include "Runtime/persistence/AsyncOperation.h"

class KavraWebStream;

// What the bundle is compared with: filled by the scripting layer and the
// player. Empty hooks pass every entry.
struct AssetBundleCompatibilityHooks
{
    // The running script's serialized-layout hash; false when there is no such script.
    bool (*findScriptHash)(std::string_view className, std::string_view nameSpace, std::string_view assemblyName,
                           UInt32& hash) = nullptr;
    // The layout hash the build recorded for the class; 0 when not recorded.
    UInt32 (*runtimeClassHash)(int classID) = nullptr;
};
void SetAssetBundleCompatibilityHooks(const AssetBundleCompatibilityHooks& hooks);
const AssetBundleCompatibilityHooks& GetAssetBundleCompatibilityHooks();

class AssetBundleCreateRequest : public PreloadManagerOperation
{
public:
    // Reads the bytes only here; the caller owns the first reference.
    AssetBundleCreateRequest(const UInt8* data, size_t length);

    float GetProgress() override;
    void Perform() override;
    void IntegrateMainThread() override;
    void DisableCompatibilityChecks() { m_CheckCompatibility = false; }
    // 0 while none.
    SInt32 GetAssetBundleInstanceID() const { return m_Bundle; }
    AssetBundle* GetAssetBundle() const;

protected:
    ~AssetBundleCreateRequest() override;

private:
    KavraWebStream* m_Stream = nullptr;
    std::atomic<SInt32> m_Bundle{0};
    bool m_CheckCompatibility = true;
};
// Constructs the request and queues it unless its bytes were refused.
AssetBundleCreateRequest* CreateAssetBundleCreateRequest(const UInt8* data, size_t length);

class WWW;
// A finished download's bundle (a cached download hands out its own).
AssetBundle* GetAssetBundleFromWWW(WWW& download);
AssetBundle* CreateAssetBundleFromMemoryImmediate(const UInt8* data, size_t length, bool checkCompatibility);
AssetBundle* CreateAssetBundleFromStream(KavraWebStream* stream, std::string_view name, bool checkCompatibility);
AssetBundle* CreateAssetBundleFromFile(std::string_view path);
// Where an uncompressed bundle file's bytes come from.
struct AssetBundleFileSource
{
    void* context = nullptr;
    UInt64 size = 0;
    // Bytes read; fewer than asked is a failure.
    size_t (*readAt)(void* context, UInt64 position, void* buffer, size_t count) = nullptr;
};
// The header and directory of an uncompressed bundle file (offsets made
// absolute). False on failure, with the error logged where there is one.
bool ReadAssetBundleFileDirectory(const AssetBundleFileSource& source, DynamicArray<AssetBundleFileEntry>& list);
bool ReadAssetBundleDirectory(DynamicArray<AssetBundleFileEntry>& list, const UInt8* begin, const UInt8* end,
                              UInt32 baseOffset);
AssetBundle* CreateAssetBundleObject(std::string_view name, std::string_view firstPath,
                                     DynamicArray<AssetBundleFileEntry>* fileList, KavraWebStream* stream,
                                     bool checkCompatibility);
// False when the bundle's scripts, classes or build do not match the running
// program; the reason goes to error when given, else to the log.
bool CheckAssetBundleCompatibility(AssetBundle& bundle, std::string_view name, EngineString* error = nullptr);

// The directory names a bundle may register: an accepted prefix on the first
// name ("BuildPlayer-", "CustomAssetBundle", "CAB"; from a stream also a
// second name starting "BuildPlayer-") and every name safe to register.
bool IsAcceptedBundleDirectory(const DynamicArray<EngineString>& names, bool fromStream);
