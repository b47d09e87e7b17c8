/*
 * Reads and writes tables of indexed numbers stored as text sections, using one set of helpers for
 * integer tables and another for double tables. A read loads the whole file into one string, cuts
 * out the wanted section as a view and turns its key and entry lines into table values, so that
 * string must outlive each view. The integer path also checks the declared size and the value
 * range. A write works the other way: the public writers append to the shared buffer `out_`, and
 * finishWrite saves and empties it, so it must be the last step of each of them.
 */
#include "LutFile.h"

#include "FileWriter.h"
#include "TextLines.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

using namespace persist_detail;

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A table's section: the lines after its section line, up to the next channel section
// line or the end of the file.
struct Section {
    // A view into the file text, not a copy. An empty body is possible for a section that exists,
    // so `found` alone tells a missing section from an empty one.
    std::string_view body;
    bool found = false;
};

// The section lines that end a table's section; other "[...]" lines are passed over.
bool isChannelSection(std::string_view name) {
    // Names are compared with their brackets on. A second "[gray]" also ends the first one, so
    // entries of repeated sections are never merged.
    return name == "[gray]" || name == "[red]" || name == "[green]" || name == "[blue]";
}

Section findSection(std::string_view text, std::string_view name) {
    const Lines lines(text);
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (!isSectionLine(*it, name)) continue;
        // Stepping past the section line first matters: otherwise the loop below would stop at
        // once on the table's own name. The body's length is the text from here minus what remains
        // at the stopping line, so with 100 characters from here and 30 left at the next channel
        // section, the body is the first 70.
        const std::string_view from = (++it).rest();
        while (it != lines.end() && !isChannelSection(sectionName(*it))) ++it;
        return {from.substr(0, from.size() - it.rest().size()), true};
    }
    return {};
}

// Value text of "key=value;" within the section, blanks around the key and "=" allowed;
// false when no line holds the key.
bool findKeyValue(const Section& s, std::string_view key, std::string_view& value) {
    // The first line with the key wins; later duplicates are not looked at. The value runs from
    // the "=" to the end of the line, so it still holds the ";" and the number conversion has to
    // cope with it.
    for (const std::string_view line : Lines(s.body)) {
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || trimBlanks(line.substr(0, eq)) != key) continue;
        value = line.substr(eq + 1);
        return true;
    }
    return false;
}

int32_t readIntKey(const Section& s, std::string_view key) {
    std::string_view value;
    return findKeyValue(s, key, value) ? textToInt32(value) : 0;
}

// Entry lines "index,value;" of the section, blanks around the index allowed: calls
// store(index, valueText) for each line whose index parses; the caller decides which
// indexes it keeps.
template <typename Store>
void forEachEntry(const Section& s, Store store) {
    for (const std::string_view line : Lines(s.body)) {
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos) continue;
        // from_chars accepts neither leading blanks nor a plus sign, hence the trim.
        const std::string_view indexText = trimBlanks(line.substr(0, comma));
        int64_t index = -1;
        auto res = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
        // The whole index text must be a number: "12" passes, while "3x" or an index beyond int64
        // skips the line. Key lines fall out here or at the comma test. A negative index such as
        // "-1" does parse, so `store` must check the range itself.
        if (res.ec != std::errc() || res.ptr != indexText.data() + indexText.size()) continue;
        store(index, line.substr(comma + 1));
    }
}

// Reads the table of the named section from the file's lines (see readLutSection); only
// the first `taken` entries are checked against 0..maximum.
int readSection(std::string_view text, LutTable& table, std::string_view section, uint32_t maximum,
                size_t taken) {
    table.values.clear();
    const Section s = findSection(text, section);
    if (!s.found) return LutFile::kParseFailed;
    const int32_t count = readIntKey(s, "nrOfElements");
    // Tested before anything is allocated: at the limit of 1048576 entries the values take 4 MiB.
    if (count < 0 || static_cast<uint32_t>(count) > LutFile::kMostEntries) return LutFile::kParseFailed;

    table.id = readIntKey(s, "id");
    table.nrOfElements = static_cast<uint32_t>(count);
    table.format = readIntKey(s, "format");
    // Keeps the low eight bits, so 300 in the file becomes 44.
    table.number = static_cast<uint8_t>(readIntKey(s, "number") & 0xFF);
    table.values.assign(static_cast<size_t>(count), 0);
    std::vector<bool> seen(table.values.size(), false);
    forEachEntry(s, [&](int64_t index, std::string_view value) {
        // The range test comes first because `seen` is indexed with the same number. The first
        // line for an index wins: after "3,10;" a later "3,99;" is ignored and entry 3 stays 10.
        if (index < 0 || index >= count || seen[static_cast<size_t>(index)]) return;
        seen[static_cast<size_t>(index)] = true;
        table.values[static_cast<size_t>(index)] = textToInt32(value);
    });
    // An entry the table cannot hold would reach the design as it stands: the file is refused.
    const size_t checked = std::min(taken, table.values.size());
    for (size_t i = 0; i < checked; ++i) {
        const int32_t v = table.values[i];
        if (v < 0 || static_cast<uint32_t>(v) > maximum) {
            table.values.clear();
            return LutFile::kParseFailed;
        }
    }
    return 0;
}

// Reads `table.count` knee entries of the named section from the file's lines.
int readKneeLines(std::string_view text, KneeLutTable& table, std::string_view section) {
    table.values.clear();
    const Section s = findSection(text, section);
    if (!s.found) return LutFile::kParseFailed;
    // The size comes from the caller, as this form reads no nrOfElements key. Entries without a
    // line stay 0.0, and values are not checked against a range.
    table.values.assign(table.count, 0.0);
    std::vector<bool> seen(table.values.size(), false);
    forEachEntry(s, [&](int64_t index, std::string_view value) {
        if (index < 0 || index >= static_cast<int64_t>(table.count) || seen[static_cast<size_t>(index)]) return;
        seen[static_cast<size_t>(index)] = true;
        table.values[static_cast<size_t>(index)] = textToDouble(value);
    });
    return 0;
}

} // namespace

bool LutFile::exists(const char* path) { return fileReadable(path); }

int LutFile::readLutSection(const char* path, LutTable& table, std::string_view section,
                            uint32_t maximum) {
    table.values.clear();
    std::string text;
    if (!readTextLines(path, text, longestLine_)) return -1;
    return readSection(text, table, section, maximum, SIZE_MAX);
}

int LutFile::readRgbLut(const char* path, LutTable& red, LutTable& green, LutTable& blue,
                        uint32_t maximum) {
    red.values.clear();
    std::string text;
    if (!readTextLines(path, text, longestLine_)) return -1;
    // All three channels come from one reading of the file. They fill in order and the first
    // failure ends the call, so `red` can already hold new values when "[green]" is refused.
    if (int rc = readSection(text, red, "[red]", maximum, SIZE_MAX)) return rc;
    if (int rc = readSection(text, green, "[green]", maximum, SIZE_MAX)) return rc;
    return readSection(text, blue, "[blue]", maximum, SIZE_MAX);
}

int LutFile::applyLutSection(const char* path, std::string_view section,
                             std::vector<int32_t>& lut, uint32_t maximum) {
    std::vector<int32_t>* const luts[] = {&lut};
    return applyLutSections(path, {&section, 1}, luts, maximum);
}

int LutFile::applyLutSections(const char* path, std::span<const std::string_view> sections,
                              std::span<std::vector<int32_t>* const> luts, uint32_t maximum) {
    std::string text;
    if (!readTextLines(path, text, longestLine_)) return -1;
    // Only complete pairs of section and table are handled; surplus items in the longer span are
    // ignored.
    const size_t n = std::min(sections.size(), luts.size());
    std::vector<LutTable> tables(n);
    // Each section is parsed into a temporary table before any caller's table is touched, which is
    // what makes a failure leave them all unchanged. Passing the target's size limits the range
    // check to the entries that will be copied: with 256 entries in the target, a bad value at
    // index 300 does not matter.
    for (size_t i = 0; i < n; ++i)
        if (int rc = readSection(text, tables[i], sections[i], maximum, luts[i]->size())) return rc;
    for (size_t i = 0; i < n; ++i) {
        std::vector<int32_t>& lut = *luts[i];
        std::copy_n(tables[i].values.begin(), std::min(tables[i].values.size(), lut.size()), lut.begin());
    }
    return 0;
}

int LutFile::readKneeSection(const char* path, KneeLutTable& table, std::string_view section) {
    table.values.clear();
    std::string text;
    if (!readTextLines(path, text, longestLine_)) return -1;
    return readKneeLines(text, table, section);
}

int LutFile::readRgbKneeLut(const char* path, KneeLutTable& red, KneeLutTable& green,
                            KneeLutTable& blue) {
    red.values.clear();
    std::string text;
    if (!readTextLines(path, text, longestLine_)) return -1;
    if (int rc = readKneeLines(text, red, "[red]")) return rc;
    if (int rc = readKneeLines(text, green, "[green]")) return rc;
    return readKneeLines(text, blue, "[blue]");
}

// --- writing ---------------------------------------------------------------------------

int LutFile::finishWrite(const char* path) {
    const bool ok = vexa::templates::platform::FileWriter::writeWhole(path, out_);
    // Emptied after a failure too, so the next write on this object does not start with leftovers.
    out_.clear();
    return ok ? 0 : -1;
}

void LutFile::writeText(std::string_view text) { out_.append(text); }

void LutFile::writeKeyLine(std::string_view name, std::string_view value,
                           std::string_view separator) {
    std::string line;
    // The 4 extra characters are the separator, the ";" and the CR LF, as in "7,255;" with its
    // line end.
    line.reserve(name.size() + value.size() + 4);
    line.append(name).append(separator).append(value).append(";").append(kLineEnd);
    writeText(line);
}

void LutFile::writeIntKey(std::string_view key, int64_t value) {
    writeKeyLine(key, formatInt(value), "=");
}

void LutFile::writeTableBody(const LutTable& table) {
    writeIntKey("id", table.id);
    writeIntKey("nrOfElements", table.nrOfElements);
    writeIntKey("format", table.format);
    writeIntKey("number", table.number);
    // Bounding by the vector's size keeps the loop inside `values` when nrOfElements is larger.
    const size_t n = std::min<size_t>(table.nrOfElements, table.values.size());
    for (size_t i = 0; i < n; ++i)
        writeKeyLine(formatInt(static_cast<int64_t>(i)), formatInt(table.values[i]), ",");
}

void LutFile::writeKneeEntries(const KneeLutTable& table) {
    const size_t n = std::min<size_t>(table.count, table.values.size());
    for (size_t i = 0; i < n; ++i)
        writeKeyLine(formatInt(static_cast<int64_t>(i)), formatFixed(table.values[i], 12), ",");
}

int LutFile::writeGrayLut(const char* path, const LutTable& table) {
    // The "#" line stands before the section line, where the reader does not look for keys or
    // entries.
    writeText("# Lut data file v1.1\r\n\r\n\r\n\r\n[gray]\r\n\r\n");
    writeTableBody(table);
    return finishWrite(path);
}

int LutFile::writeRgbLut(const char* path, const LutTable& red, const LutTable& green,
                         const LutTable& blue) {
    writeText("# Lut data file v1.1\r\n\r\n");
    writeText("[red]\r\n\r\n");
    writeTableBody(red);
    writeText("\r\n\r\n[green]\r\n\r\n");
    writeTableBody(green);
    writeText("\r\n\r\n[blue]\r\n\r\n");
    writeTableBody(blue);
    return finishWrite(path);
}

int LutFile::writeKneeLut(const char* path, const KneeLutTable& table,
                          std::string_view sectionText) {
    writeText("# KneeLut data file v1.0\r\n\r\n");
    // Written as given: the caller supplies the brackets, and readKneeSection finds the table
    // again only by that same name.
    writeText(sectionText);
    writeText("\r\n\r\n");
    writeKneeEntries(table);
    return finishWrite(path);
}

int LutFile::writeRgbKneeLut(const char* path, const KneeLutTable& red,
                             const KneeLutTable& green, const KneeLutTable& blue) {
    writeText("# KneeLut data file v1.1");
    const std::pair<const char*, const KneeLutTable*> channels[] = {
        {"[red]", &red}, {"[green]", &green}, {"[blue]", &blue}};
    for (const auto& [name, table] : channels) {
        // The first pass also ends the "#" line above, which has no line end of its own; later
        // passes set the channels apart with blank lines.
        writeText("\r\n\r\n");
        writeText(name);
        writeText("\r\n\r\n");
        writeKneeEntries(*table);
    }
    return finishWrite(path);
}

int LutFile::writeValueList(const char* path, std::string_view headerText,
                            const int32_t* values, uint32_t count) {
    // The header text must bring its own line end, or the nrOfElements key would join its last
    // line. With null `values` no entry lines follow the key.
    writeText(headerText);
    writeIntKey("nrOfElements", count);
    for (uint32_t i = 0; values && i < count; ++i)
        writeKeyLine(formatInt(i), formatInt(values[i]), ",");
    return finishWrite(path);
}
