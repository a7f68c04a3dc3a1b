#pragma once
// Saved settings: ints and floats by key, kept in memory and written to <dataDir>/settings.db.
// Reads never touch the disk; writes go to memory at once and reach the file in one transaction
// per flush(), which the engine calls at the end of each frame. Use from one thread only.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace ds {

// Keys of the platform's own services (localization, ads, analytics) start with this; game keys
// never do, so the two can't collide.
inline constexpr std::string_view kPlatformKeyPrefix = "platform.";

// platformKey("locale", "language") == "platform.locale.language".
std::string platformKey(std::string_view service, std::string_view name);

// $XDG_DATA_HOME/dayshift, else $HOME/.local/share/dayshift, else ./dayshift-data.
std::filesystem::path defaultDataDir();

class SettingsStore {
  public:
    struct OpenOptions {
        // Start from an empty store. The old file is renamed aside, never deleted.
        bool fresh = false;
    };

    // Creates dataDir if needed and locks it for the store's lifetime. Returns null with a message
    // in *error (if given) when the folder is in use by another store, in this process or another,
    // or the file can't be opened or created. A damaged file is not an error: it is renamed aside
    // and the store starts from defaults.
    static std::unique_ptr<SettingsStore> open(const std::filesystem::path& dataDir, OpenOptions opts,
                                               std::string* error);

    // Flushes what is pending.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A key holds either an int or a float; asking for the other kind gives def.
    int getInt(std::string_view key, int def = 0) const;
    float getFloat(std::string_view key, float def = 0) const;
    bool hasKey(std::string_view key) const;

    // Setting a key with the other kind replaces it. A write of an unchanged value is still written.
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void deleteKey(std::string_view key);

    // Writes everything pending in one transaction; no-op when nothing is pending. Survives the
    // process being killed at any moment after it returns.
    void flush();
    // Like flush(), and also survives power loss once it returns.
    void save();

    const std::filesystem::path& filePath() const;

  private:
    struct Impl;
    explicit SettingsStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace ds
