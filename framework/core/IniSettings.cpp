/*
 * Parses INI text into one flat map and answers lookups from it. Loading, lookup and setting pass
 * keys through the same folding, so with case sensitivity off "Sec::Key" and "SEC::KEY" meet in
 * one upper-case entry. Stored keys are not folded again when a flag changes, so the section and
 * case flags belong before the first entry.
 */
#include "IniSettings.h"

#include "TextLines.h"

namespace {

using persist_detail::trimBlanks;

// Case is classified in ASCII, independent of the process locale (and so are blanks).
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

namespace vexa::core {
bool isSwitchValueOn(const std::string& value) {
    std::string folded;
    folded.reserve(value.size());
    for (char c : value) folded.push_back(upper(c));
    return folded == "YES" || folded == "TRUE" || folded == "ON" || folded == "1";
}
}  // namespace vexa::core

IniSettings::IniSettings(bool sectionsEnabled, bool caseSensitive)
    : sectionsEnabled_(sectionsEnabled), caseSensitive_(caseSensitive) {}

std::string IniSettings::fold(std::string text) const {
    if (!caseSensitive_) {
        for (char& c : text) c = upper(c);
    }
    return text;
}

bool IniSettings::load(const std::string& path, bool keepExisting, bool replaceExisting) {
    std::lock_guard guard(lock_);
    // Read as every file of the applet is: a regular file of bounded lines, or nothing.
    std::string text;
    if (!persist_detail::readTextLines(path.c_str(), text)) return false;
    if (!keepExisting) entries_.clear();

    std::string section;
    for (std::string_view line : persist_detail::Lines(text)) {
        // A '#' starts a comment anywhere in the line, even inside a value: "a = b#c" stores "b".
        line = trimBlanks(line.substr(0, line.find('#')));
        if (line.empty()) continue;

        if (sectionsEnabled_) {
            if (line.front() == '[') {
                // An empty "[]" is skipped and leaves the previous section in force; a '[' line
                // without a closing ']' falls through and is read as a key line.
                if (line.size() <= 2) continue;
                if (line.back() == ']') {
                    section = fold(std::string(trimBlanks(line.substr(1, line.size() - 2))));
                    continue;
                }
            }
            if (section.empty()) continue;
        }

        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string key(trimBlanks(line.substr(0, equals)));
        const std::string value(trimBlanks(line.substr(equals + 1)));
        const std::string fullKey = fold(sectionsEnabled_ ? section + "::" + key : key);
        // Keys stored earlier from this same file count as existing too, so with replacement off
        // the first duplicate wins, and with it on the last.
        if (!replaceExisting && entries_.count(fullKey) != 0) continue;
        entries_[fullKey] = value;
    }
    return true;
}

// The reference points into the store: a later setValue on the key changes the text behind it, and
// a load that clears the store ends its life, so copy the value to keep it.
const std::string& IniSettings::getValue(const std::string& key, bool* found) {
    std::lock_guard guard(lock_);
    const auto it = entries_.find(fold(key));
    if (found != nullptr) *found = it != entries_.end();
    return it != entries_.end() ? it->second : defaultValue_;
}

bool IniSettings::setValue(const std::string& key, const std::string& value) {
    std::lock_guard guard(lock_);
    if (key.empty()) return false;
    if (sectionsEnabled_) {
        const std::size_t separator = key.find("::");
        // Both sides of the first "::" must be non-empty: "a::" has its separator at 1 and size 3,
        // so 1 + 2 == 3 refuses it.
        if (separator == std::string::npos || separator == 0 || separator + 2 == key.size()) {
            return false;
        }
    }
    entries_[fold(key)] = value;
    return true;
}

std::set<std::string> IniSettings::getSectionKeys(const std::string& section) const {
    std::set<std::string> keys;
    if (!sectionsEnabled_) return keys;
    const std::string wanted = fold(section);
    for (const auto& [key, value] : entries_) {
        const std::size_t separator = key.find("::");
        if (separator != std::string::npos && key.compare(0, separator, wanted) == 0 &&
            separator == wanted.size()) {
            keys.insert(key.substr(separator + 2));
        }
    }
    return keys;
}
