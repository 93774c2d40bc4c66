#pragma once
// The application's folders: the read-only bundle with its data folder, and a
// private app home (0700) for documents, library, preferences and caches.
#include <string>

struct AppFolders
{
    std::string bundle;  // the application folder
    std::string data;    // bundle/Data unless given
    std::string managed; // data/Managed
    std::string raw;     // data/Raw (streaming assets)
    std::string home;    // the app home
    std::string documents, library, preferences, caches, temporary, crashReports;
};

// Lays out the folders from the bundle, an optional data folder and an
// optional app home (default $XDG_DATA_HOME/kavra-player/<bundle name>).
// Creates the app home's folders (home 0700) and points the foundation's
// writable folders at it. False with a message when the home cannot be made.
bool SetupAppFolders(const std::string& bundle, const std::string& data, const std::string& home, AppFolders& out,
                     std::string& error);
const AppFolders& GetAppFolders();

std::string GetDocumentsFolder();
// The Library folder, or "" before the folders exist.
std::string GetLibraryFolderPath();

// Marks a file or folder to be left out of backups (extended attribute);
// failures are ignored, as callers expect.
void ExcludeFromBackup(const std::string& path);
void ResetExcludeFromBackup(const std::string& path);

// Device identifiers: a random UUID made once per app home and kept in
// Library/.device-id (0600); never derived from the hardware. Vendor and
// device identifiers are the same value.
std::string GetUniqueIdentifier();
std::string GetDeviceUniqueIdentifier();
std::string GetVendorIdentifier();
// No advertising service here: null and false.
const char* GetAdvertisingIdentifier();
bool IsAdvertisingTrackingEnabled();

// Reads or creates the identifier file in `libraryFolder`; "" on failure.
std::string LoadOrCreateDeviceIdentifier(const std::string& libraryFolder);
