/*
 * Resolves the app's folders from the bundle, data and home paths, creates the writable ones and
 * keeps the result for the getters. SetupAppFolders has to succeed first, as the folder getters
 * return empty paths until then. It also keeps a device identifier in a file in the library
 * folder, loaded or created on first request and then cached under its own mutex. The folder set
 * itself is read and written without a lock.
 */
#include "platform/linux/AppFolders.h"

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/UUID.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
AppFolders g_Folders;
std::mutex g_IdentifierMutex;
std::string g_Identifier;

const char kBackupAttribute[] = "user.com.apple.MobileBackup";

bool MakeFolder(const std::string& path, mode_t mode, std::string& error)
{
    // An existing entry is accepted only if the stat shows a folder, so a plain file with that
    // name is an error.
    if (mkdir(path.c_str(), mode) == 0 || errno == EEXIST)
    {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return true;
    }
    error = "the folder " + path + " could not be created: " + std::strerror(errno);
    return false;
}

bool MakeFolderPath(const std::string& path, mode_t mode, std::string& error)
{
    // The search starts at 1 to skip the root slash: "/a/b/c" makes "/a" and "/a/b" here, and
    // MakeFolder makes the last level with the caller's mode.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        const std::string parent = path.substr(0, slash);
        if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST)
        {
            error = "the folder " + parent + " could not be created: " + std::strerror(errno);
            return false;
        }
    }
    return MakeFolder(path, mode, error);
}

// "/opt/game/" gives "game", and "/" gives an empty string.
std::string BaseName(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool IsIdentifierText(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit((unsigned char)text[i]))
            return false;
    }
    return true;
}
} // namespace

bool SetupAppFolders(const std::string& bundle, const std::string& data, const std::string& home, AppFolders& out,
                     std::string& error)
{
    // Filled locally and published only at the end, so a failure leaves the stored folders and the
    // caller's output as they were.
    AppFolders f;
    f.bundle = MakeAbsolutePath(bundle).c_str();
    f.data = data.empty() ? JoinPath(f.bundle, "Data").c_str() : MakeAbsolutePath(data).c_str();
    f.managed = JoinPath(f.data, "Managed").c_str();
    f.raw = JoinPath(f.data, "Raw").c_str();
    if (!home.empty())
        f.home = MakeAbsolutePath(home).c_str();
    else
    {
        std::string base;
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* userHome = std::getenv("HOME");
        // Relative values are ignored, as the home must not depend on the working directory.
        if (xdg && xdg[0] == '/')
            base = xdg;
        else if (userHome && userHome[0] == '/')
            base = std::string(userHome) + "/.local/share";
        else
        {
            error = "no app home: set HOME or XDG_DATA_HOME, or pass --app-home";
            return false;
        }
        std::string name = BaseName(f.bundle);
        // A name such as ".." would move the home out of the player's own folder.
        if (name.empty() || name == "/" || name == "." || name == "..")
            name = "default";
        f.home = base + "/kavra-player/" + name;
    }
    if (!MakeFolderPath(f.home, 0700, error))
        return false;
    // mkdir does not change the mode of a folder that already exists, so it is narrowed here.
    chmod(f.home.c_str(), 0700);
    f.documents = f.home + "/Documents";
    f.library = f.home + "/Library";
    f.preferences = f.library + "/Preferences";
    f.caches = f.home + "/Caches";
    f.temporary = f.home + "/tmp";
    f.crashReports = f.home + "/CrashReports";
    // The library comes before the preferences inside it, because MakeFolder creates one level
    // only.
    for (const std::string* folder :
         {&f.documents, &f.library, &f.preferences, &f.caches, &f.temporary, &f.crashReports})
        if (!MakeFolder(*folder, 0700, error))
            return false;
    // The foundation's documents and caches folders live in the app home.
    SetFolderRoot(f.home);
    g_Folders = f;
    {
        std::lock_guard<std::mutex> lock(g_IdentifierMutex);
        // Forces the next request to read the identifier from the new library folder.
        g_Identifier.clear();
    }
    out = f;
    return true;
}

const AppFolders& GetAppFolders()
{
    return g_Folders;
}

std::string GetDocumentsFolder()
{
    return g_Folders.documents;
}

std::string GetLibraryFolderPath()
{
    return g_Folders.library;
}

void ExcludeFromBackup(const std::string& path)
{
    const char one = 1;
    setxattr(path.c_str(), kBackupAttribute, &one, 1, 0);
}

void ResetExcludeFromBackup(const std::string& path)
{
    removexattr(path.c_str(), kBackupAttribute);
}

std::string LoadOrCreateDeviceIdentifier(const std::string& libraryFolder)
{
    if (libraryFolder.empty())
        return std::string();
    const std::string path = libraryFolder + "/.device-id";
    EngineString existing;
    if (ReadWholeFile(existing, path))
    {
        std::string text = existing.c_str();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // A missing or malformed file falls through to a new identifier.
        if (IsIdentifierText(text))
            return text;
    }
    UInt8 bytes[16];
    CreateUUID(bytes);
    const std::string hex = UUIDToHexString(bytes).c_str();
    std::string text;
    for (size_t i = 0; i < hex.size(); ++i)
    {
        // Counted in hex digits, so 32 digits become 36 characters with dashes at 8, 13, 18 and
        // 23, the positions IsIdentifierText checks.
        if (i == 8 || i == 12 || i == 16 || i == 20)
            text.push_back('-');
        text.push_back(char(std::toupper((unsigned char)hex[i])));
    }
    // Written aside, synced and then renamed over the target, so a reader never finds a
    // half-written identifier. If saving fails, the text is still returned but not kept on disk.
    const std::string temp = path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        const std::string line = text + "\n";
        const bool ok = write(fd, line.data(), line.size()) == ssize_t(line.size()) && fsync(fd) == 0;
        close(fd);
        if (!ok || rename(temp.c_str(), path.c_str()) != 0)
            unlink(temp.c_str());
    }
    return text;
}

std::string GetUniqueIdentifier()
{
    // Held through the load, so two first callers cannot create different identifiers. An empty
    // result is not treated as cached, and the next call tries again.
    std::lock_guard<std::mutex> lock(g_IdentifierMutex);
    if (g_Identifier.empty())
        g_Identifier = LoadOrCreateDeviceIdentifier(g_Folders.library);
    return g_Identifier;
}

std::string GetDeviceUniqueIdentifier()
{
    return GetUniqueIdentifier();
}

std::string GetVendorIdentifier()
{
    return GetUniqueIdentifier();
}

const char* GetAdvertisingIdentifier()
{
    return nullptr;
}

bool IsAdvertisingTrackingEnabled()
{
    return false;
}
