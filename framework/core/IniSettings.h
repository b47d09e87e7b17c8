#pragma once
// The settings store behind "inspect.conf": INI-style text read into an ordered map.
// With sections on, a key is stored as "<section>::<key>". Thread-safe for load,
// getValue and setValue (one recursive mutex); getSectionKeys takes no lock.
#include <map>
#include <mutex>
#include <set>
#include <string>

class IniSettings {
public:
    IniSettings(bool sectionsEnabled, bool caseSensitive);
    ~IniSettings() = default;
    IniSettings(const IniSettings&) = delete;
    IniSettings& operator=(const IniSettings&) = delete;

    // false when the file cannot be read (the store is then unchanged): a missing file, one
    // that is no regular file (a fifo, a device, a folder), one locked by a save for longer
    // than the lock's wait, or one with a line longer than persist_detail::kLongestLine.
    bool load(const std::string& path, bool keepExisting, bool replaceExisting);
    // The stored value, or the empty default; *found tells whether the key exists.
    const std::string& getValue(const std::string& key, bool* found = nullptr);
    bool setValue(const std::string& key, const std::string& value);
    std::set<std::string> getSectionKeys(const std::string& section) const;

    void setSectionsEnabled(bool on) { sectionsEnabled_ = on; }
    void setCaseSensitive(bool on) { caseSensitive_ = on; }

private:
    std::string fold(std::string text) const;

    std::map<std::string, std::string> entries_;
    bool sectionsEnabled_;
    bool caseSensitive_;
    mutable std::recursive_mutex lock_;
    const std::string defaultValue_;
};

namespace vexa::core {
// A switch value is on when it is "yes", "true", "on" or "1", ignoring ASCII case.
bool isSwitchValueOn(const std::string& value);
}
