/*
 * Turns bundle data from memory, a download or an uncompressed file into a live AssetBundle. Each
 * route first obtains the names and places of the contained files, has IsAcceptedBundleDirectory
 * check the names, and registers the files with the persistent manager under its lock.
 * CreateAssetBundleObject then reads the bundle object from the first file, attaches the stream or
 * file list and, if asked, compares the recorded hashes with the running program through the
 * global hooks. A registration that fails partway is rolled back, and a bundle that proves
 * incompatible is unloaded with its files.
 */
#include "Runtime/persistence/AssetBundleCreation.h"

#include <algorithm>
#include <cstring>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/persistence/CachedDownload.h"
#include "Runtime/persistence/KavraWebStream.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PreloadManager.h"
#include "Runtime/persistence/WWW.h"
#include "Runtime/persistence/FileStream.h"

namespace
{

// Shared by all compatibility checks. Either callback may be null, in which case the hashes it
// would supply are not compared.
AssetBundleCompatibilityHooks g_CompatibilityHooks;

constexpr UInt32 kBundleHeaderPrefixSize = 43;
constexpr UInt32 kBundleHeaderPrefixMax = 256;
constexpr const char* kNotAValidBundle = "The kavra3d file is not a valid asset bundle.";
constexpr const char* kWrongVersionOrTarget =
    "The asset bundle '%s' can't be loaded because it was not built with the right version or build target.";

bool StartsWith(const EngineString& text, const char* prefix)
{
    // A text shorter than the prefix compares as unequal, so no length check is needed.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The header check of bytes in memory: complete and well formed.
bool CheckBundleBytes(const UInt8* data, size_t length)
{
    // The parsed header is thrown away; only the verdict counts. The stream parses the bytes
    // itself later.
    KavraWebStreamHeader header;
    switch (ParseKavraWebStreamHeader(data, data + length, header))
    {
    case kWebStreamHeaderComplete: return true;
    case kWebStreamHeaderNeedsMoreData: ErrorString("Asset bundle is incomplete"); return false;
    default: ErrorString("Error parsing asset bundle"); return false;
    }
}

// A stream decompressing the bytes in the background; reference count 0.
KavraWebStream* StartStreamOverBytes()
{
    KavraWebStream* stream = new KavraWebStream({}, 0, 0);
    stream->ChangePriority(GetPreloadManager().GetThreadPriority());
    return stream;
}

void FeedAllBytes(KavraWebStream& stream, const UInt8* data, size_t length)
{
    stream.FeedData(data, length, true);
}

// Names of files registered so far, unregistered again when a later one fails.
void UnregisterFiles(PersistentManager& manager, const std::vector<EngineString>& names)
{
    for (const EngineString& name : names)
        manager.UnloadStream(name);
}

EngineString ScriptFullName(const AssetBundleScriptInfo& info)
{
    // A class Door in the namespace Game gives "Game.Door"; without a namespace there is no
    // leading dot.
    return info.nameSpace.empty() ? info.className : info.nameSpace + "." + info.className;
}

} // namespace

void SetAssetBundleCompatibilityHooks(const AssetBundleCompatibilityHooks& hooks)
{
    // Replaces both callbacks at once with a copy, so a null member in the new set switches that
    // comparison off.
    g_CompatibilityHooks = hooks;
}

const AssetBundleCompatibilityHooks& GetAssetBundleCompatibilityHooks()
{
    return g_CompatibilityHooks;
}

bool IsAcceptedBundleDirectory(const DynamicArray<EngineString>& names, bool fromStream)
{
    // The first name decides by its prefix. An empty directory is refused, which lets callers use
    // names[0] afterwards.
    if (names.empty())
        return false;
    const EngineString& first = names[0];
    bool accepted =
        StartsWith(first, "BuildPlayer-") || StartsWith(first, "CustomAssetBundle") || StartsWith(first, "CAB");
    // A streamed bundle may also carry its "BuildPlayer-" file in second place: the names "x" and
    // "BuildPlayer-a" pass from a stream but not from a file. The check of each name below still
    // applies.
    if (!accepted && fromStream && names.size() > 1)
        accepted = StartsWith(names[1], "BuildPlayer-");
    if (!accepted)
        return false;
    // Every name becomes a persistent-manager path: none may shadow a data
    // folder file or a built-in resource, or reach outside with separators.
    for (const EngineString& name : names)
        if (!IsAcceptableBundleFileName(name))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
AssetBundleCreateRequest::AssetBundleCreateRequest(const UInt8* data, size_t length)
{
    // Unusable input completes the request on the spot with a null stream. The other methods test
    // for that null, and the request is not queued.
    if (data == nullptr || !CheckBundleBytes(data, length))
    {
        Complete();
        return;
    }
    m_Stream = StartStreamOverBytes();
    // The stream starts with a count of 0, so the request takes its reference at once and holds it
    // until its destructor.
    m_Stream->Retain();
    FeedAllBytes(*m_Stream, data, length);
}

AssetBundleCreateRequest::~AssetBundleCreateRequest()
{
    if (m_Stream != nullptr)
        m_Stream->Release();
}

AssetBundleCreateRequest* CreateAssetBundleCreateRequest(const UInt8* data, size_t length)
{
    AssetBundleCreateRequest* request = new AssetBundleCreateRequest(data, length);
    // A request that already failed in its constructor is done and has no work for the queue.
    if (!request->IsDone())
        GetPreloadManager().AddToQueue(request);
    return request;
}

float AssetBundleCreateRequest::GetProgress()
{
    // No stream means the input was refused, which counts as finished.
    if (m_Stream == nullptr)
        return 1.0f;
    // The levels are updated first so that the progress read next reflects the data decoded so
    // far.
    m_Stream->UpdateLevels();
    const float progress = m_Stream->GetProgress();
    SetProgress(progress);
    return progress;
}

void AssetBundleCreateRequest::Perform()
{
    // Only waits for the decompression. Objects are created in IntegrateMainThread, which
    // therefore finds the stream complete.
    if (m_Stream != nullptr)
        m_Stream->WaitForCompletion();
}

void AssetBundleCreateRequest::IntegrateMainThread()
{
    AssetBundle* bundle = CreateAssetBundleFromStream(m_Stream, "<unknown>", m_CheckCompatibility);
    // The result is stored before Complete, so it is in place once the request reports being done;
    // 0 stands for failure. The release store pairs with the acquire load in GetAssetBundle.
    m_Bundle.store(bundle != nullptr ? bundle->GetInstanceID() : 0, std::memory_order_release);
    Complete();
}

AssetBundle* AssetBundleCreateRequest::GetAssetBundle() const
{
    // The request keeps an ID, not a pointer, so it holds nothing that could dangle if the bundle
    // is unloaded in the meantime.
    return PPtr<AssetBundle>(m_Bundle.load(std::memory_order_acquire)).Dereference();
}

// ---------------------------------------------------------------------------
AssetBundle* CreateAssetBundleFromMemoryImmediate(const UInt8* data, size_t length, bool checkCompatibility)
{
    // Null or empty input fails silently, while malformed bytes are reported by the header check.
    if (data == nullptr || length == 0)
        return nullptr;
    if (!CheckBundleBytes(data, length))
        return nullptr;
    // Held here so that a stream that yields no bundle is freed again.
    KavraWebStream* stream = StartStreamOverBytes();
    stream->Retain();
    FeedAllBytes(*stream, data, length);
    // Blocks the calling thread until all the data is decoded; AssetBundleCreateRequest is the
    // variant that spreads this work out.
    stream->WaitForCompletion();
    AssetBundle* bundle = CreateAssetBundleFromStream(stream, "<unknown>", checkCompatibility);
    // A created bundle holds its own reference through SetSourceStream. If none was created, this
    // was the last one and the stream goes away.
    stream->Release();
    return bundle;
}

AssetBundle* GetAssetBundleFromWWW(WWW& download)
{
    // Returns null until the download has arrived, so the wait below does not stand in for the
    // transfer itself.
    if (!download.HasDownloaded())
        return nullptr;
    download.BlockUntilDone();
    // A cached download supplies its own bundle; other kinds are built from their stream, with the
    // URL used as the name in error messages.
    if (download.GetType() == kWWWTypeCached)
        return static_cast<WWWCached&>(download).GetAssetBundle();
    return CreateAssetBundleFromStream(download.GetWebStream(), download.GetURL(), true);
}

AssetBundle* CreateAssetBundleFromStream(KavraWebStream* stream, std::string_view name, bool checkCompatibility)
{
    if (stream == nullptr || stream->GetFileStream() == nullptr)
        return nullptr;
    // A copy, so the loops below do not depend on the stream's own list.
    const DynamicArray<FileStreamEntry> entries = stream->GetFileStream()->GetEntries();
    if (!entries.empty())
    {
        // CreateAssetBundleObject stores the bundle's ID in the stream. Asking again for the same
        // stream thus returns the live bundle; without this step the second call would fail below
        // because its own files are open.
        Object* existing = FindObjectByInstanceID(stream->GetAssetBundleInstanceID());
        if (existing != nullptr && existing->IsDerivedFrom(kClassAssetBundle))
            return static_cast<AssetBundle*>(existing);
    }
    if (stream->HasError())
    {
        // A payload that failed to decode or check must not be half used.
        ErrorString(stream->GetErrorMessage());
        return nullptr;
    }
    DynamicArray<EngineString> names;
    for (const FileStreamEntry& entry : entries)
        names.push_back(entry.name);
    if (!IsAcceptedBundleDirectory(names, true))
    {
        ErrorString(kNotAValidBundle);
        return nullptr;
    }

    PersistentManager& manager = GetPersistentManager();
    {
        // One lock spans the check and the registration, so no other thread can open a file of the
        // same name in between.
        PersistentManagerAutoLock lock(manager);
        // All names are checked before the first is registered. A conflict therefore leaves
        // nothing to undo, and the rollback below can't close a file that belongs to another
        // bundle.
        for (const EngineString& file : names)
        {
            if (manager.IsSerializedFileOpen(file))
            {
                ErrorString(FormatString("The asset bundle '%s' can't be loaded because another asset bundle with the "
                                         "same files are already loaded",
                                         EngineString(name).c_str()));
                return nullptr;
            }
        }
        std::vector<EngineString> registered;
        for (const FileStreamEntry& entry : entries)
        {
            if (entry.blocks == nullptr || !manager.LoadMemoryStream(entry.name, entry.blocks, entry.end, entry.start))
            {
                // The registered list holds only the files that succeeded, so the failing entry is
                // unloaded separately before the earlier ones are rolled back.
                manager.UnloadStream(entry.name);
                UnregisterFiles(manager, registered);
                ErrorString(FormatString(kWrongVersionOrTarget, EngineString(name).c_str()));
                return nullptr;
            }
            registered.push_back(entry.name);
        }
    }
    return CreateAssetBundleObject(name, names[0], nullptr, stream, checkCompatibility);
}

// ---------------------------------------------------------------------------
bool ReadAssetBundleDirectory(DynamicArray<AssetBundleFileEntry>& list, const UInt8* begin, const UInt8* end,
                              UInt32 baseOffset)
{
    // The layout is a big-endian file count followed, for each file, by a NUL-terminated name, an
    // offset and a size. Entries read before a failure remain in the list;
    // ReadAssetBundleFileDirectory clears them.
    const UInt8* cursor = begin;
    UInt32 count = 0;
    if (!ReadBigEndianUInt32(cursor, end, count))
        return false;
    // Each entry needs at least a NUL and two integers.
    list.reserve(std::min<size_t>(count, static_cast<size_t>(end - cursor) / 9));
    // A count larger than the data allows is not trusted: the reads run out of bytes and the
    // function returns false.
    for (UInt32 i = 0; i < count; ++i)
    {
        AssetBundleFileEntry entry;
        UInt32 offset = 0, size = 0;
        if (!ReadHeaderString(cursor, end, entry.name) || !ReadBigEndianUInt32(cursor, end, offset) ||
            !ReadBigEndianUInt32(cursor, end, size))
            return false;
        // Stored offsets count from the end of the header, so adding the base gives a position in
        // the whole file. The sum needs 64 bits: 0xFFFFFFFF plus 60 would wrap to 59 in 32 bits
        // and pass the range check.
        const UInt64 absolute = static_cast<UInt64>(offset) + baseOffset;
        // Offsets are handed on as signed 32-bit values: larger ones are corrupt.
        if (absolute > 0x7FFFFFFFu || size > 0x7FFFFFFFu)
            return false;
        entry.offset = static_cast<SInt32>(absolute);
        entry.size = static_cast<SInt32>(size);
        list.push_back(std::move(entry));
    }
    return true;
}

bool ReadAssetBundleFileDirectory(const AssetBundleFileSource& source, DynamicArray<AssetBundleFileEntry>& list)
{
    const UInt64 fileSize = source.size;
    // At least the 43 bytes of the usual header; more when the file has them,
    // so that longer version strings still leave the fixed fields readable.
    UInt8 prefix[kBundleHeaderPrefixMax];
    const size_t prefixSize = static_cast<size_t>(std::min<UInt64>(fileSize, kBundleHeaderPrefixMax));
    if (prefixSize < kBundleHeaderPrefixSize || source.readAt(source.context, 0, prefix, prefixSize) != prefixSize)
    {
        ErrorString("Error while reading asset bundle header!");
        return false;
    }
    const UInt8* cursor = prefix;
    const UInt8* prefixEnd = prefix + prefixSize;
    EngineString signature;
    if (!ReadHeaderString(cursor, prefixEnd, signature))
        return false;
    // Files are later read in place at their offsets, which works only if the contents are stored
    // uncompressed.
    if (signature != "KavraRaw")
    {
        ErrorString(FormatString(
            "This asset bundle was not created with UncompressedAssetBundle flag, expected id 'KavraRaw', got '%s'",
            signature.c_str()));
        return false;
    }
    UInt32 formatVersion = 0, reserved = 0, headerSize = 0, requiredLevels = 0, levelCount = 0;
    EngineString versionA, versionB;
    // All reads advance the same cursor, so their order is the layout of the header. The first one
    // to run past the prefix makes the whole header unreadable.
    if (!ReadBigEndianUInt32(cursor, prefixEnd, formatVersion) || !ReadHeaderString(cursor, prefixEnd, versionA) ||
        !ReadHeaderString(cursor, prefixEnd, versionB) || !ReadBigEndianUInt32(cursor, prefixEnd, reserved) ||
        !ReadBigEndianUInt32(cursor, prefixEnd, headerSize) ||
        !ReadBigEndianUInt32(cursor, prefixEnd, requiredLevels) || !ReadBigEndianUInt32(cursor, prefixEnd, levelCount))
        return false;
    // The level table starts where the level count ends, whatever the
    // lengths of the version strings; buffers never exceed the file.
    const UInt64 levelTableStart = static_cast<UInt64>(cursor - prefix);
    // Each level takes 8 bytes, and two 4-byte fields follow, the second being the directory size.
    // With the table at 48 and one level, the fields end at 64 and the size is at 60 to 63. In 64
    // bits even the largest level count can't wrap.
    const UInt64 directorySizeEnd = levelTableStart + static_cast<UInt64>(levelCount) * 8 + 8;
    // A header larger than the file is refused here, which also keeps the subtraction of the two
    // sizes below from wrapping.
    if (headerSize > fileSize || directorySizeEnd > headerSize)
        return false;
    UInt8 field[4];
    // Read from the file and not from the prefix, because a long level table can push this field
    // beyond the bytes already loaded.
    if (source.readAt(source.context, directorySizeEnd - 4, field, 4) != 4)
        return false;
    const UInt8* fieldCursor = field;
    UInt32 directorySize = 0;
    // Can't run short, as the buffer holds exactly the four bytes it needs.
    ReadBigEndianUInt32(fieldCursor, field + 4, directorySize);

    std::vector<UInt8> directory;
    // A directory needs at least its file count.
    bool directoryRead = directorySize >= 4 && directorySize <= fileSize - headerSize;
    // The directory starts right after the header and must fit in the rest of the file: with 1000
    // bytes and a header of 64 it may take at most 936.
    if (directoryRead)
    {
        directory.resize(directorySize);
        directoryRead = source.readAt(source.context, headerSize, directory.data(), directorySize) == directorySize;
    }
    if (!directoryRead ||
        !ReadAssetBundleDirectory(list, directory.data(), directory.data() + directory.size(), headerSize))
    {
        // A directory that couldn't be read and one that couldn't be parsed end the same way, and
        // the caller never sees a half-filled list.
        ErrorString("Failed to parsed asset bundle header");
        list.clear();
        return false;
    }
    return true;
}

AssetBundle* CreateAssetBundleFromFile(std::string_view path)
{
    File file;
    // A file that can't be opened gives null without an error message, unlike the failures further
    // down.
    if (!file.Open(path, File::kReadPermission, File::kSilentReturnOnOpenFail))
        return nullptr;
    AssetBundleFileSource source;
    source.context = &file;
    source.size = GetFileLength(path);
    source.readAt = [](void* context, UInt64 position, void* buffer, size_t count) {
        return static_cast<File*>(context)->ReadAt(position, buffer, count);
    };
    // Owned here until it is handed to CreateAssetBundleObject, so each earlier return has to
    // delete it.
    auto* list = new DynamicArray<AssetBundleFileEntry>();
    const bool read = ReadAssetBundleFileDirectory(source, *list);
    // The handle served only to read the directory. The manager gets the path and offsets instead
    // of this handle.
    file.Close();
    if (!read)
    {
        delete list;
        return nullptr;
    }
    DynamicArray<EngineString> names;
    for (const AssetBundleFileEntry& entry : *list)
        names.push_back(entry.name);
    if (!IsAcceptedBundleDirectory(names, false))
    {
        ErrorString(kNotAValidBundle);
        delete list;
        return nullptr;
    }

    PersistentManager& manager = GetPersistentManager();
    {
        // As for streams, the lock covers both loops so that the names stay free between the check
        // and the registration.
        PersistentManagerAutoLock lock(manager);
        for (const EngineString& name : names)
        {
            if (manager.IsSerializedFileOpen(name))
            {
                ErrorString(FormatString("The asset bundle '%s' can't be loaded because another asset bundle with the "
                                         "same files are already loaded.",
                                         EngineString(path).c_str()));
                delete list;
                return nullptr;
            }
        }
        std::vector<EngineString> registered;
        for (const AssetBundleFileEntry& entry : *list)
        {
            // The offset is already absolute, and the cast back to unsigned loses nothing since
            // the directory reader refused values above 0x7FFFFFFF.
            if (!manager.LoadExternalStreamAtOffset(entry.name, path, 0x100, static_cast<UInt32>(entry.offset)))
            {
                UnregisterFiles(manager, registered);
                ErrorString(FormatString(kWrongVersionOrTarget, EngineString(path).c_str()));
                delete list;
                return nullptr;
            }
            registered.push_back(entry.name);
        }
    }
    // The bundle now owns the list. If the compatibility check fails, UnloadAssetBundle takes the
    // list back from it to find the paths and then frees it.
    return CreateAssetBundleObject(path, names[0], list, nullptr, true);
}

// ---------------------------------------------------------------------------
AssetBundle* CreateAssetBundleObject(std::string_view name, std::string_view firstPath,
                                     DynamicArray<AssetBundleFileEntry>* fileList, KavraWebStream* stream,
                                     bool checkCompatibility)
{
    PersistentManager& manager = GetPersistentManager();
    // The bundle object is looked for only in the first file, under identifier 1 and then 2; 0
    // means neither of them is an AssetBundle.
    SInt32 localIdentifier = 0;
    if (manager.GetClassIDFromPathAndFileID(firstPath, 1) == kClassAssetBundle)
        localIdentifier = 1;
    else if (manager.GetClassIDFromPathAndFileID(firstPath, 2) == kClassAssetBundle)
        localIdentifier = 2;

    AssetBundle* bundle = nullptr;
    if (localIdentifier != 0)
        bundle = PPtr<AssetBundle>(manager.GetInstanceIDFromPathAndFileID(firstPath, localIdentifier)).Dereference();
    if (bundle == nullptr)
    {
        // Without a readable bundle object an empty one stands in, so that the registered files
        // still have an owner that can unload them. Its compatibility value of 0 makes the check
        // below refuse it, so it survives only when the caller asked for no check.
        bundle = NewObjectFromCode<AssetBundle>(kMemBaseObject);
        bundle->FinishLoad(kFinishLoadCreated);
        // Nothing is known about this bundle's build.
        bundle->m_RuntimeCompatibility = 0;
    }
    // The list and the stream must be attached before the check, because UnloadAssetBundle learns
    // from them which files to close.
    bundle->SetFileList(fileList);
    if (stream != nullptr)
    {
        bundle->SetSourceStream(stream);
        // Lets CreateAssetBundleFromStream find this bundle again when it is given the same
        // stream.
        stream->SetAssetBundleInstanceID(bundle->GetInstanceID());
    }
    if (checkCompatibility)
    {
        if (!CheckAssetBundleCompatibility(*bundle, name))
        {
            // Closes the registered files as well; if they stayed open, the next attempt to load
            // this bundle would be turned away as already loaded.
            UnloadAssetBundle(*bundle, true);
            return nullptr;
        }
    }
    return bundle;
}

bool CheckAssetBundleCompatibility(AssetBundle& bundle, std::string_view name, EngineString* error)
{
    auto refuse = [&](const EngineString& sentence) {
        ErrorStringTo(error, sentence);
        return false;
    };
    // Mismatches are collected and not returned at once, so the log names each incompatible script
    // before the bundle is refused. The class check below works the same way.
    bool scriptFailure = false;
    for (const AssetBundleScriptInfo& info : bundle.m_ScriptCompatibility)
    {
        UInt32 running = 0;
        // A script the hook doesn't find is skipped and does not count as a mismatch; only a
        // script that is found with a different hash does.
        if (g_CompatibilityHooks.findScriptHash == nullptr ||
            !g_CompatibilityHooks.findScriptHash(info.className, info.nameSpace, info.assemblyName, running))
            continue;
        if (running != info.hash)
        {
            WarningString(FormatString("AssetBundle loading failed because the %s script serialization hash does not "
                                       "match. Supported: %08x, loading: %08x\n",
                                       ScriptFullName(info).c_str(), running, info.hash));
            scriptFailure = true;
        }
    }
    if (scriptFailure)
    {
        return refuse(
            FormatString("The asset bundle '%s' could not be loaded because it references scripts that are not "
                         "compatible with the currently "
                         "loaded ones. Rebuild the AssetBundle to fix this error.",
                         EngineString(name).c_str()));
    }

    bool classFailure = false;
    for (const auto& [classID, hash] : bundle.m_ClassCompatibility)
    {
        // A supported hash of 0 means there is nothing to compare with, either because no hook is
        // set or because it returned 0, and the class is let through.
        const UInt32 supported =
            g_CompatibilityHooks.runtimeClassHash != nullptr ? g_CompatibilityHooks.runtimeClassHash(classID) : 0;
        if (supported != 0 && supported != hash)
        {
            WarningString(FormatString("AssetBundle loading failed because the %s class serialization hash does not "
                                       "match. Supported: %08x, loading: %08x\n",
                                       ClassNameOf(classID), supported, hash));
            classFailure = true;
        }
    }
    if (classFailure)
    {
        return refuse(FormatString("The asset bundle '%s' could not be loaded because it contains run-time classes of "
                                   "incompatible version. Rebuild the "
                                   "AssetBundle to fix this error.",
                                   EngineString(name).c_str()));
    }
    if (bundle.m_RuntimeCompatibility == 0)
    {
        return refuse(
            FormatString("The asset bundle '%s' could not be loaded because it is not compatible with this newer "
                         "version of the Kavra runtime. "
                         "Rebuild the AssetBundle to fix this error.",
                         EngineString(name).c_str()));
    }
    return true;
}
