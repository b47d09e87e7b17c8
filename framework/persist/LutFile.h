#pragma once
// Reader and writer of LUT data files: a gray table ("[gray]"), three colour tables
// ("[red]", "[green]", "[blue]") and the knee-point forms with double entries.
//
// Layout of a table section: the section line, the key lines id=, nrOfElements=,
// format=, number= and one entry line "index,value;" per entry. Lines are written with
// CR LF; the reader takes LF or CR LF, skips a UTF-8 byte order mark at the start and
// takes only a regular file, opened without blocking and read under a shared lock, whose
// lines are at most the reader's longest line (persist_detail::readTextLines). A key and the entries of a table
// are taken from that table's own section only: from its section line (a line whose first
// character other than a blank is "[", named by the text up to its "]") up to the next
// section line of a channel ("[gray]", "[red]", "[green]", "[blue]"); other section lines
// are passed over. Blanks around keys, "=", "," and values are allowed. A file is rendered
// whole, then saved through the platform's FileWriter, as the configuration file is.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TextLines.h"

struct LutTable {
    std::vector<int32_t> values;
    int32_t id = 0;
    uint32_t nrOfElements = 0;
    int32_t format = 0;
    uint8_t number = 0;
};

struct KneeLutTable {
    std::vector<double> values;
    uint32_t count = 0; // entries to read; set by the caller
};

class LutFile {
public:
    static constexpr int kParseFailed = -5001;
    // The most entries a section may declare: far above any table (at most 2^16 entries),
    // and a bound on what a file's nrOfElements makes the reader allocate.
    static constexpr uint32_t kMostEntries = 1u << 20;

    LutFile() = default;
    // A reader that refuses a file with a line longer than `longestLine` characters.
    explicit LutFile(size_t longestLine) : longestLine_(longestLine) {}
    LutFile(const LutFile&) = delete;
    LutFile& operator=(const LutFile&) = delete;

    static bool exists(const char* path);
    static bool checkFileType(const char*) { return true; }

    // Reads the table of the named section; `maximum` is the largest value an entry may
    // have. 0; -1 when the file cannot be read (no regular file, a line too long, locked by
    // a save for longer than the lock's wait); -5001
    // (the table empty) when the section is missing, its nrOfElements is negative or above
    // kMostEntries, or an entry lies outside 0..maximum. A missing or empty nrOfElements
    // gives an empty table; entries without a line stay 0; missing keys give 0.
    int readLutSection(const char* path, LutTable& table, std::string_view section, uint32_t maximum);
    int readRgbLut(const char* path, LutTable& red, LutTable& green, LutTable& blue, uint32_t maximum);

    // Reads the section into the caller's table: the first min(nrOfElements, size of `lut`)
    // entries are replaced; the ones beyond a short section keep their values, the values
    // beyond the table of a long one are neither used nor checked against the maximum.
    // Results as readLutSection; on failure `lut` is unchanged.
    int applyLutSection(const char* path, std::string_view section, std::vector<int32_t>& lut,
                        uint32_t maximum);
    // The same for several sections, each into its table, all from one reading of the file;
    // on failure no table is changed.
    int applyLutSections(const char* path, std::span<const std::string_view> sections,
                         std::span<std::vector<int32_t>* const> luts, uint32_t maximum);

    // Knee-point forms: `count` of each table says how many entries to read.
    int readKneeSection(const char* path, KneeLutTable& table, std::string_view section);
    int readRgbKneeLut(const char* path, KneeLutTable& red, KneeLutTable& green,
                       KneeLutTable& blue);

    // Writers: 0, or -1 when the FileWriter refuses the path or a step of the write
    // fails. nrOfElements entries are written (at most the entries the table holds).
    int writeGrayLut(const char* path, const LutTable& table);
    int writeRgbLut(const char* path, const LutTable& red, const LutTable& green,
                    const LutTable& blue);
    int writeKneeLut(const char* path, const KneeLutTable& table, std::string_view sectionText);
    int writeRgbKneeLut(const char* path, const KneeLutTable& red, const KneeLutTable& green,
                        const KneeLutTable& blue);
    int writeValueList(const char* path, std::string_view headerText, const int32_t* values,
                       uint32_t count);

private:
    int finishWrite(const char* path);
    void writeText(std::string_view text);
    void writeKeyLine(std::string_view name, std::string_view value, std::string_view separator);
    void writeIntKey(std::string_view key, int64_t value);
    void writeTableBody(const LutTable& table);
    void writeKneeEntries(const KneeLutTable& table);

    std::string out_;  // the file being rendered
    size_t longestLine_ = persist_detail::kLongestLine;  // the longest line a read takes
};
