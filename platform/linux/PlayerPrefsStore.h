#pragma once
// Player preferences: typed values by key, kept in one file per app home.
//
// File (little-endian): "KPREFS1\0", u32 entry count, then per entry a u8 type
// code, u32 key length + UTF-8 key, and the value: 8 bytes (int64 for the
// integer codes "cCiIsSlLqQ", double for "f" and "d") or, for strings (code
// '@'), u32 length + UTF-8 bytes. Values are never logged.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class PlayerPrefsStore
{
public:
    PlayerPrefsStore() = default;
    explicit PlayerPrefsStore(std::string path);

    // Loads the file; a missing file is an empty store. A file that does not
    // parse is renamed to "<path>.corrupt" with one error line, and the store
    // starts empty. Returns false only for a corrupt or unreadable file.
    bool Load();
    // Writes the store when it changed: temp file (0600), fsync, rename, fsync
    // of the folder. True when nothing needed writing or the write succeeded.
    bool Save();
    // Saves when the store has been dirty for at least `minAge` seconds.
    void SyncIfDirtyFor(double minAge);

    const std::string& GetPath() const { return m_Path; }
    void SetPath(std::string path);
    bool IsDirty() const;

    // Every '@' in a key becomes '_' before it is used.
    static std::string EscapeKey(const std::string& key);

    bool SetInt(const std::string& key, int value);
    bool SetFloat(const std::string& key, float value);
    bool SetString(const std::string& key, const std::string& value);
    // Only stored integer codes answer GetInt, float codes GetFloat and
    // strings GetString; anything else gives the default.
    int GetInt(const std::string& key, int defaultValue) const;
    float GetFloat(const std::string& key, float defaultValue) const;
    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    std::vector<std::string> GetKeys() const;

    // Parses file bytes into a map; false on any out-of-bounds length, unknown
    // type code or trailing garbage. For tests and tools.
    struct Value
    {
        char type = 'i';
        int64_t integer = 0;
        double real = 0;
        std::string text;
    };
    typedef std::map<std::string, Value> ValueMap;
    static bool Parse(const std::string& bytes, ValueMap& out);
    static std::string Serialize(const ValueMap& values);

private:
    void MarkDirty();

    mutable std::recursive_mutex m_Mutex;
    std::string m_Path;
    ValueMap m_Values;
    bool m_Dirty = false;
    double m_DirtySince = -1;
};

// The process-wide store of the running player (the app home's file).
PlayerPrefsStore& GetPlayerPrefsStore();

bool PlayerPrefsSetInt(const std::string& key, int value);
bool PlayerPrefsSetFloat(const std::string& key, float value);
bool PlayerPrefsSetString(const std::string& key, const std::string& value);
int PlayerPrefsGetInt(const std::string& key, int defaultValue);
float PlayerPrefsGetFloat(const std::string& key, float defaultValue);
std::string PlayerPrefsGetString(const std::string& key, const std::string& defaultValue);
bool PlayerPrefsHasKey(const std::string& key);
void PlayerPrefsDeleteKey(const std::string& key);
void PlayerPrefsDeleteAll();
// Writes the store now.
void PlayerPrefsSave();
// Makes the stored preferences durable (on pause and at shutdown).
void SyncPlayerPrefs();
