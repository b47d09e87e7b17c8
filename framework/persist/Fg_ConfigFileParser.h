#pragma once
// Reader and writer of the camera configuration file (.mcf).
//
// File format: Windows text. A header section "[Kamerasektion]" with the identity keys,
// then one section "[Port A]", "[Port B]", ... per camera port. A key line is
// key=value; with text values between single quotes. Lines end in CR LF when written;
// the reader takes LF or CR LF and skips a UTF-8 byte order mark at the start. Numbers
// never depend on the process locale.
//
// Saving renders the whole file in memory; commitSaveFile() writes it through the
// platform's FileWriter, as an editor saves (links followed, mode and owner kept, the
// earlier file whole until the new one is complete). A parser destroyed or closed before
// the commit leaves the target as it was.
//
// A section line is a line whose first character other than a blank is "[", named by the
// text up to its "]" (text after it allowed); a key line begins with its key, so a text
// value that holds a section name never starts a section.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "FileWriter.h"
#include "TextLines.h"

// Optional debug text log of the parser. Writes only while a log file is open.
class ConfigParserLog {
public:
    ConfigParserLog() = default;
    ~ConfigParserLog() { close(); }
    ConfigParserLog(const ConfigParserLog&) = delete;
    ConfigParserLog& operator=(const ConfigParserLog&) = delete;

    bool open(const char* path); // appends; false when the file cannot be opened
    int close();

    void trace(const char*) {}
    void note(const char*) {}
    int logError(const char* text);
    int logInfo(const char* text, int value);
    int logErrorInt(const char* text, const char* what, int value);
    int logErrorDouble(const char* text, const char* what, double value);
    void writeLogHeader();
    static std::string currentTimeText();
    void logPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    int writeLine(const std::string& text);
    std::FILE* file_ = nullptr;
};

class Fg_ConfigFileParser {
public:
    static constexpr size_t kValueBufferSize = 256;  // what char* readers assume by default
    static constexpr int kNotFound = -8000;
    static constexpr int kWriteFailed = -5001;

    // With a path of type ".mcf" that is a regular file, the file is read for lookups
    // (opened without blocking, under a shared lock; see persist_detail::readTextLines). A
    // file with a line longer than `longestLine` characters, or one locked by a save for
    // longer than the lock's wait, is not read: hasFile() is then false, as for a file that
    // cannot be read. readOnly is kept for the callers' sake; the parser never writes to a
    // file it reads.
    Fg_ConfigFileParser(ConfigParserLog* log, const char* path, int readOnly,
                        size_t longestLine = persist_detail::kLongestLine);
    ~Fg_ConfigFileParser();
    Fg_ConfigFileParser(const Fg_ConfigFileParser&) = delete;
    Fg_ConfigFileParser& operator=(const Fg_ConfigFileParser&) = delete;

    bool hasFile() const { return loaded_ || file_.isOpen(); }
    // Ends every state; an uncommitted save is discarded.
    void close();

    // --- writing ---------------------------------------------------------------------
    // false (nothing created) for a path without ".mcf" or one the FileWriter refuses
    // (an existing file the caller may not write, no file possible there).
    bool setSaveFile(const char* path);
    // Writes the rendered file to the target. 0, or -5001 when the save was marked
    // failed or any step of the write failed; the target is then unchanged, unless it was
    // being written in place or only the sync of its folder failed (see FileWriter).
    int commitSaveFile();
    // Marks the save in progress failed: commitSaveFile then answers -5001.
    void markWriteFailed() { writeFailed_ = true; }

    void writeConfigFileHeader();
    // Key writers answer 0, or -5001 once a write has failed.
    int writeConfigFile(const char* key, const char* text);
    int writeConfigFileValue(const char* key, const char* valueText);
    int writeConfigFileIntKey(const char* key, int32_t value);
    int writeConfigFileUInt64Key(const char* key, uint64_t value);
    int writeConfigFileUInt64Key(const char* key, int64_t value);
    int wrtiteConfigFileDoubleKey(const char* key, double value);
    int writePortSection(int port);
    static std::string makePortSectionName(int port);

    static bool checkFileType(const char* path);
    static bool checkFileExist(const char* path);

    // --- reading ---------------------------------------------------------------------
    // A key is searched in its section only: from the section line (a line end given with
    // the name is ignored) to the next section line of a port or the header; other section
    // lines ("[note]") are passed over. A key line begins with the key followed by "=". A
    // text value ("key='text';", blanks allowed after the ";") is the text between its first
    // and its last quote; any other value is the piece after "=" up to "=", ";" or a quote. The value is copied with
    // its terminator, cut to fit outSize.
    int parseKey(std::string_view section, const char* key, char* out,
                 size_t outSize = kValueBufferSize);
    int parseKey(std::string_view section, const char* key, std::string& out);
    // true when the file read holds the section line of `section`.
    bool hasSection(std::string_view section) const;
    // Typed readers: 0, or -1 (out untouched) when the key is missing or its text holds
    // "Error".
    int parseIntKey(std::string_view section, const char* key, int32_t* out);
    int parseIntKey(std::string_view section, const char* key, uint64_t* out);
    int parseIntKey(std::string_view section, const char* key, int64_t* out);
    int parseDoubleKey(std::string_view section, const char* key, double* out);
    int parseIntKeyFromHeader(const char* key, int32_t* out);

    int parsePortKey(int port, const char* key, char* out, size_t outSize = kValueBufferSize);
    int parsePortDoubleKey(int port, const char* key, double* out);
    int parsePortIntKey(int port, const char* key, int32_t* out);
    int parsePortIntKey(int port, const char* key, uint64_t* out);
    int parsePortIntKey(int port, const char* key, int64_t* out);

    // A number's text is taken when the key was found (`lookup` is 0) and the text holds no
    // "Error": the not-found text of a lookup never passes for a value.
    static bool numberTextFound(int lookup, const std::string& value);

    // Identity lookup: the first line of the whole file that contains the key.
    int parseKeyFromLine(const char* key, char* out, size_t outSize = kValueBufferSize);

    // Text to number, independent of the locale. int32: leading blanks and a sign, stops
    // at the first non-digit, 0 without a number, saturated at the int32 range. The
    // 64-bit forms leave out untouched when the text holds no number (int64 also reads
    // "0x" hexadecimal and leading-zero octal). double: 0.0 without a number, ±HUGE_VAL
    // above the double range, 0.0 below its smallest magnitude, as the C library reads it.
    static int getIntValue(std::string_view text, int32_t* out);
    static int getIntValue(std::string_view text, uint64_t* out);
    static int getIntValue(std::string_view text, int64_t* out);
    static int getDoubleValue(std::string_view text, double* out);

    // Number texts as the writers put them into the file.
    static std::string formatDouble(double value);
    // A double is written to 12 significant digits, so a file's value stands for every
    // value within half a unit of its last digit. The values just inside that interval,
    // below and above `value`: the file writes each of them as it writes `value` (0 and
    // values that are not finite stand for themselves).
    static std::array<double, 2> sameInFile(double value);

private:
    int writeRaw(std::string_view text);
    int findKeyInSection(std::string_view section, const char* key, std::string& out) const;
    static void copyBounded(const std::string& value, char* out, size_t outSize);

    ConfigParserLog* log_ = nullptr;
    std::string text_;  // the file read for lookups (persist_detail::readTextLines)
    bool loaded_ = false;

    vexa::templates::platform::FileWriter file_;  // the save in progress
    std::string content_;                         // what it has rendered
    bool writeFailed_ = false;
};
