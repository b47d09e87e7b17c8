/*
 * Reads and writes a settings file made of named sections with one key and value per line, and
 * keeps a log beside it. For reading, the constructor loads the text and the lookups scan it line
 * by line, find the section, then the key, and convert the value. For writing, setSaveFile comes
 * first, the writers then collect text in memory, and commitSaveFile hands it over in one piece.
 * Closing drops both the loaded text and the collected text, so opening a save file ends reading
 * from the same object.
 */
#include "Fg_ConfigFileParser.h"

#include "TextLines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>

using namespace persist_detail;

namespace {

constexpr std::string_view kHeaderSection = "[Kamerasektion]";
constexpr const char* kLineEnd = "\r\n";

// Position after a run of the given delimiter characters.
size_t skipDelims(std::string_view s, size_t pos, std::string_view delims) {
    while (pos < s.size() && delims.find(s[pos]) != std::string_view::npos) ++pos;
    // Equals the length of the text when nothing but delimiters follows.
    return pos;
}

// The piece that starts at pos (after skipping delimiters), up to the next delimiter.
std::string_view pieceAt(std::string_view s, size_t pos, std::string_view delims) {
    pos = skipDelims(s, pos, delims);
    // Reached when no piece is left; without the test the searches below would start past the
    // text.
    if (pos >= s.size()) return {};
    size_t end = s.find_first_of(delims, pos);
    if (end == std::string_view::npos) end = s.size();
    return s.substr(pos, end - pos);
}

// Value of the line of a key of `keyLength` characters. A text value, the key's "=" followed
// by a single quote and the line ending in a single quote and ";" (blanks after it, which
// editors leave, allowed), is the text between the two, so a text holding quotes, "=" or ";"
// comes back as it was saved. Any other line's value is the piece after the key, split at
// '=', ';' and single quotes.
std::string keyLineValue(std::string_view line, size_t keyLength) {
    // Index of the character after the "=", where a text value has its opening quote.
    const size_t open = keyLength + 1;
    line = trimBlanks(line);  // the line begins with its key
    // For Name='a=b'; the key has 4 characters, open is 5 and the line has 11, so the 3 characters
    // from index 6 are taken: a=b. The length test needs two separate quotes: Name=''; passes and
    // gives an empty text, while Name='; does not.
    if (line.size() > open + 2 && line[open] == '\'' && line.ends_with("';"))
        return std::string(line.substr(open + 1, line.size() - 2 - (open + 1)));
    size_t pos = skipDelims(line, 0, "=;");
    const size_t keyEnd = line.find_first_of("=;", pos);
    if (keyEnd == std::string_view::npos) return {};
    // Width=1024; gives 1024, and Width=; gives an empty text, because the ";" is skipped as a
    // delimiter.
    return std::string(pieceAt(line, keyEnd + 1, "=;'"));
}

// true for the name of a section that ends the one before it: a port's or the header.
bool endsSection(std::string_view name) {
    // "[Port A]" has 8 characters, so exactly one character stands for the port. Other bracketed
    // names do not end a section.
    return name == kHeaderSection ||
           (name.size() == 8 && name.starts_with("[Port ") && name.ends_with(']'));
}

} // namespace

// The text is tested too, so a stored value containing "Error" counts as not found even if its key
// exists.
bool Fg_ConfigFileParser::numberTextFound(int lookup, const std::string& value) {
    return lookup == 0 && value.find("Error") == std::string::npos;
}

// --- ConfigParserLog ---------------------------------------------------------------

bool ConfigParserLog::open(const char* path) {
    // An already open log is closed first, so its handle is not lost. A null path therefore just
    // closes the log and returns false.
    close();
    // Appends to what is there, and binary mode keeps the line ends as written.
    if (path) file_ = std::fopen(path, "ab");
    return file_ != nullptr;
}

int ConfigParserLog::close() {
    if (!file_) return 0;
    // Both calls run before their results are judged, so a failed flush still closes the file. The
    // handle is cleared in either case, as it must not be used after fclose.
    const int flushed = std::fflush(file_);
    const int closed = std::fclose(file_);
    file_ = nullptr;
    return flushed != 0 || closed != 0 ? -1 : 0;
}

int ConfigParserLog::writeLine(const std::string& text) {
    // Having no log counts as success, so callers can log without checking for one.
    if (!file_) return 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) return -1;
    // Flushing after each write hands the line to the system at once, so it is not lost in the
    // buffer if the program ends abruptly.
    return std::fflush(file_) == 0 ? 0 : -1;
}

// A null text is written as an empty one, here and in the next three methods.
int ConfigParserLog::logError(const char* text) {
    return writeLine(std::string("quadrillIV::Error >> ") + (text ? text : "") + ";\r\n");
}

int ConfigParserLog::logInfo(const char* text, int value) {
    return writeLine(std::string("quadrillIV::Info >> ") + (text ? text : "") + " >> " +
                     formatInt(value) + ";\r\n");
}

int ConfigParserLog::logErrorInt(const char* text, const char* what, int value) {
    return writeLine(std::string("quadrillIV::Error >> ") + (text ? text : "") + " >> " +
                     (what ? what : "") + " >> " + formatInt(value) + ";\r\n");
}

// Uses 12 digits, as formatDouble does, so a value looks the same in the log and in the settings
// file.
int ConfigParserLog::logErrorDouble(const char* text, const char* what, double value) {
    return writeLine(std::string("quadrillIV::Error >> ") + (text ? text : "") + " >> " +
                     (what ? what : "") + " >> " + formatGeneral(value, 12) + ";\r\n");
}

void ConfigParserLog::writeLogHeader() {
    const std::string rule = std::string(73, '-') + "\r\n";
    // The time text brings its own line end, which puts the closing rule on a line of its own.
    writeLine(rule + "Korvanne acquisition applets\r\nContents: Log details for quadrill Dll\r\n" +
              currentTimeText() + rule);
}

std::string ConfigParserLog::currentTimeText() {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    // Zeroed so that the fields have defined values even if the conversion fails.
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    // Lays the time out as asctime does, with English names whatever the locale. The day takes
    // three columns, so day 2 of January reads "Jan  2".
    std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[tm.tm_wday % 7],
                  months[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  1900 + tm.tm_year);
    return buf;
}

void ConfigParserLog::logPrintf(const char* format, ...) {
    // Adds no line end and does not flush; the text stays buffered until a later flush or the
    // close.
    if (!file_ || !format) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file_, format, args);
    va_end(args);
}

// --- Fg_ConfigFileParser: files ------------------------------------------------------

Fg_ConfigFileParser::Fg_ConfigFileParser(ConfigParserLog* log, const char* path, int readOnly,
                                         size_t longestLine)
    : log_(log) {
    (void)readOnly;
    if (log_) log_->trace("Fg_ConfigFileParser::Fg_ConfigFileParser");
    // With a null path or a wrong file type nothing is read, and later lookups find no section.
    if (path && checkFileType(path)) loaded_ = readTextLines(path, text_, longestLine);
}

Fg_ConfigFileParser::~Fg_ConfigFileParser() { close(); }

void Fg_ConfigFileParser::close() {
    // Resets reading and writing together. Clearing the failure flag matters because writeRaw
    // refuses text as long as it is set.
    text_.clear();
    loaded_ = false;
    file_.discard();
    content_.clear();
    writeFailed_ = false;
}

bool Fg_ConfigFileParser::checkFileType(const char* path) {
    // Looks for ".mcf" anywhere in the path and in lower case: "a.mcf.bak" passes and "a.MCF" does
    // not.
    return path && std::strstr(path, ".mcf") != nullptr;
}

bool Fg_ConfigFileParser::checkFileExist(const char* path) { return fileReadable(path); }

bool Fg_ConfigFileParser::setSaveFile(const char* path) {
    if (log_) log_->trace("Fg_ConfigFileParser::setSaveFile");
    // Comes before the checks, so loaded text and uncommitted output are gone even when this call
    // then fails.
    close();
    if (!checkFileType(path)) {
        if (log_) log_->logError("Config File is Invalid");
        return false;
    }
    if (log_) log_->note("Config File is valid");
    if (!file_.open(path)) {
        if (log_) log_->logError("Config File: fopen failed");
        return false;
    }
    return true;
}

int Fg_ConfigFileParser::commitSaveFile() {
    // Commits if no write has failed. The result must be taken before close(), which clears both
    // the flag and the content.
    const bool ok = !writeFailed_ && file_.commit(content_);
    close();
    return ok ? 0 : kWriteFailed;
}

// --- writers ---------------------------------------------------------------------------

int Fg_ConfigFileParser::writeRaw(std::string_view text) {
    // A failure sticks: once a write comes without an open file, later ones are refused and the
    // commit fails. Callers may thus ignore single results and check the commit.
    if (!file_.isOpen()) writeFailed_ = true;
    if (!writeFailed_) content_ += text;
    return writeFailed_ ? kWriteFailed : 0;
}

void Fg_ConfigFileParser::writeConfigFileHeader() {
    writeRaw(std::string(kHeaderSection) + kLineEnd + kLineEnd + "ConfigFileVersion=2.0;" +
             kLineEnd);
}

// Puts the text in single quotes without escaping. keyLineValue relies on this form to return a
// text holding quotes or ";" unchanged.
int Fg_ConfigFileParser::writeConfigFile(const char* key, const char* text) {
    return writeRaw(std::string(key ? key : "") + "='" + (text ? text : "") + "';" + kLineEnd);
}

// Writes the value without quotes, as in Width=1024; which is the form the number writers below
// use.
int Fg_ConfigFileParser::writeConfigFileValue(const char* key, const char* valueText) {
    return writeRaw(std::string(key ? key : "") + "=" + (valueText ? valueText : "") + ";" +
                    kLineEnd);
}

int Fg_ConfigFileParser::writeConfigFileIntKey(const char* key, int32_t value) {
    return writeConfigFileValue(key, formatInt(value).c_str());
}

int Fg_ConfigFileParser::writeConfigFileUInt64Key(const char* key, uint64_t value) {
    return writeConfigFileValue(key, formatUInt(value).c_str());
}

int Fg_ConfigFileParser::writeConfigFileUInt64Key(const char* key, int64_t value) {
    return writeConfigFileValue(key, formatInt(value).c_str());
}

int Fg_ConfigFileParser::wrtiteConfigFileDoubleKey(const char* key, double value) {
    return writeConfigFileValue(key, formatDouble(value).c_str());
}

// Twelve significant digits. sameInFile does its sums for this count, so the two must change
// together.
std::string Fg_ConfigFileParser::formatDouble(double value) { return formatGeneral(value, 12); }

// Returns the lower and upper end of a range around the value whose numbers are written as the
// same text.
std::array<double, 2> Fg_ConfigFileParser::sameInFile(double value) {
    // Zero, infinities and NaN have no leading digit from which to work out a step, so the range
    // is the value itself.
    if (!std::isfinite(value) || value == 0.0) return {value, value};
    // The magnitude as the file holds it, in the form d.ddddddddddde±x: its last digit is
    // one unit of 10^(x - 11); below a leading 1.00000000000 the digits are one place finer.
    double m = 0.0;
    // Going through the text gives the number a later load would return, and the range is centred
    // on that, not on the original value.
    getDoubleValue(formatDouble(std::fabs(value)), &m);
    char text[32] = {};
    // Eleven digits after the point plus the one before it make the 12 that are saved.
    const auto end = std::to_chars(text, text + sizeof text, m, std::chars_format::scientific, 11).ptr;
    const std::string_view digits(text, static_cast<std::size_t>(end - text));
    const std::size_t e = digits.find('e') + 1;  // from_chars takes no '+'
    int exponent = 0;
    std::from_chars(digits.data() + e + (digits[e] == '+' ? 1 : 0), end, exponent);
    // For 2.5 the exponent is 0 and the unit 10^-11, so the range is 2.5 minus and plus 0.49 times
    // 10^-11.
    const double unit = std::pow(10.0, exponent - 11);
    // Staying at 0.49 of a unit, not half, keeps the ends clear of the midpoint, where rounding
    // could go to the neighbouring text.
    const double inward = m - 0.49 * (digits.starts_with("1.00000000000") ? unit / 10 : unit);
    const double outward = m + 0.49 * unit;
    // The sums were done on the magnitude. For a negative value the ends change sign and places,
    // so the lower one still comes first.
    return value < 0 ? std::array{-outward, -inward} : std::array{inward, outward};
}

int Fg_ConfigFileParser::writePortSection(int port) {
    return writeRaw(std::string(kLineEnd) + makePortSectionName(port) + kLineEnd);
}

std::string Fg_ConfigFileParser::makePortSectionName(int port) {
    // Port 0 gives "[Port A]" and port 2 "[Port C]". Ports are expected to be 0 to 25, to stay
    // within the letters.
    return std::string("[Port ") + static_cast<char>('A' + port) + "]";
}

// --- readers ---------------------------------------------------------------------------

int Fg_ConfigFileParser::findKeyInSection(std::string_view section, const char* key,
                                          std::string& out) const {
    // A string view must not be built from a null pointer; the null key itself is turned away
    // below.
    const std::string_view k = key ? key : "";
    const Lines lines(text_);
    auto it = lines.begin();
    while (it != lines.end() && !isSectionLine(*it, section)) ++it;
    if (it == lines.end() || !key) return kNotFound;
    for (++it; it != lines.end(); ++it) {
        const std::string_view line = *it;
        const std::string_view name = sectionName(line);
        // Stops at the next port or header, so a key missing here is not taken from another port.
        if (endsSection(name)) break;
        if (!name.empty()) continue; // a line such as "[note]" within the section
        // The "=" must follow the key directly, so Width does not match WidthMax=5; and the length
        // test keeps the index within the line. The first match wins.
        if (line.size() > k.size() && line.starts_with(k) && line[k.size()] == '=') {
            out = keyLineValue(line, k.size());
            return 0;
        }
    }
    return kNotFound;
}

// Cuts the text to fit and terminates it: "Error" in a buffer of 4 becomes "Err". Without a buffer
// nothing is written, and the caller can still use the lookup's return code.
void Fg_ConfigFileParser::copyBounded(const std::string& value, char* out, size_t outSize) {
    if (!out || outSize == 0) return;
    const size_t n = value.size() < outSize - 1 ? value.size() : outSize - 1;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
}

bool Fg_ConfigFileParser::hasSection(std::string_view section) const {
    const Lines lines(text_);
    return std::any_of(lines.begin(), lines.end(), [&](std::string_view line) { return isSectionLine(line, section); });
}

int Fg_ConfigFileParser::parseKey(std::string_view section, const char* key, std::string& out) {
    if (log_) log_->trace("Fg_ConfigFileParser::parseKey");
    while (section.ends_with('\n') || section.ends_with('\r')) section.remove_suffix(1);
    const int rc = findKeyInSection(section, key, out);
    // Replaces whatever the caller had in the text, so a miss can be told from an empty value by
    // the text as well as by the code.
    if (rc != 0) out = "Error";
    return rc;
}

int Fg_ConfigFileParser::parseKey(std::string_view section, const char* key, char* out,
                                  size_t outSize) {
    std::string value;
    const int rc = parseKey(section, key, value);
    copyBounded(value, out, outSize);
    return rc;
}

int Fg_ConfigFileParser::parseIntKey(std::string_view section, const char* key, int32_t* out) {
    std::string value;
    // A missing key and a null target both give -1, and the target keeps its value.
    if (!numberTextFound(parseKey(section, key, value), value) || !out) return -1;
    return getIntValue(value, out);
}

int Fg_ConfigFileParser::parseIntKey(std::string_view section, const char* key, uint64_t* out) {
    std::string value;
    // After a successful lookup the result is 0 even if the text is no number. The target then
    // keeps its old value, so callers should set a default first. The signed 64-bit form behaves
    // alike.
    if (!numberTextFound(parseKey(section, key, value), value) || !out) return -1;
    return getIntValue(value, out);
}

int Fg_ConfigFileParser::parseIntKey(std::string_view section, const char* key, int64_t* out) {
    std::string value;
    if (!numberTextFound(parseKey(section, key, value), value) || !out) return -1;
    return getIntValue(value, out);
}

int Fg_ConfigFileParser::parseDoubleKey(std::string_view section, const char* key, double* out) {
    std::string value;
    if (!numberTextFound(parseKey(section, key, value), value) || !out) return -1;
    return getDoubleValue(value, out);
}

int Fg_ConfigFileParser::parseIntKeyFromHeader(const char* key, int32_t* out) {
    // parseKey strips the line end added here before it compares section names.
    return parseIntKey(std::string(kHeaderSection) + "\n", key, out);
}

int Fg_ConfigFileParser::parsePortKey(int port, const char* key, char* out, size_t outSize) {
    // Returns before the buffer is touched, unlike a missing key, which puts "Error" into it.
    if (!key) return -1;
    return parseKey(makePortSectionName(port), key, out, outSize);
}

int Fg_ConfigFileParser::parsePortDoubleKey(int port, const char* key, double* out) {
    if (!key) return -1;
    return parseDoubleKey(makePortSectionName(port), key, out);
}

int Fg_ConfigFileParser::parsePortIntKey(int port, const char* key, int32_t* out) {
    if (!key) return -1;
    return parseIntKey(makePortSectionName(port), key, out);
}

int Fg_ConfigFileParser::parsePortIntKey(int port, const char* key, uint64_t* out) {
    if (!key) return -1;
    return parseIntKey(makePortSectionName(port), key, out);
}

int Fg_ConfigFileParser::parsePortIntKey(int port, const char* key, int64_t* out) {
    if (!key) return -1;
    return parseIntKey(makePortSectionName(port), key, out);
}

int Fg_ConfigFileParser::parseKeyFromLine(const char* key, char* out, size_t outSize) {
    if (log_) log_->trace("Fg_ConfigFileParser::parseKeyFromLine");
    if (key) {
        for (const std::string_view l : Lines(text_)) {
            // Takes the first line containing the key at any position and in whichever section,
            // unlike findKeyInSection.
            if (l.find(key) == std::string_view::npos) continue;
            const size_t start = skipDelims(l, 0, "='");
            // ";" is no delimiter here: Width=1024; gives "1024;" with the semicolon, while
            // Name='a'; gives "a" because the quote ends it. A line without a delimiter after its
            // first piece counts as found, with an empty value.
            const size_t end = l.find_first_of("='", start);
            const std::string value =
                end == std::string_view::npos ? std::string() : std::string(pieceAt(l, end, "='"));
            copyBounded(value, out, outSize);
            return 0;
        }
    }
    copyBounded("Error", out, outSize);
    return kNotFound;
}

// --- conversions -------------------------------------------------------------------

int Fg_ConfigFileParser::getIntValue(std::string_view text, int32_t* out) {
    if (out) *out = textToInt32(text);
    return 0;
}

int Fg_ConfigFileParser::getIntValue(std::string_view text, uint64_t* out) {
    text = trimBlanks(text);
    // from_chars accepts no plus sign. A minus is left in place and makes the conversion fail.
    if (text.starts_with('+')) text.remove_prefix(1);
    uint64_t value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // Reads decimal digits and ignores what follows, so "12abc" gives 12. Text without leading
    // digits, or a number too large for 64 bits, leaves the target alone.
    if (res.ec == std::errc() && out) *out = value;
    return 0;
}

int Fg_ConfigFileParser::getIntValue(std::string_view text, int64_t* out) {
    text = trimBlanks(text);
    bool negative = false;
    // The sign is taken off first so that a base prefix can follow it: "-0x10" gives -16.
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // A prefix needs at least one character after it. "0x1F" gives 31, "017" is octal and gives
    // 15, and a single "0" stays decimal.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
    }
    uint64_t magnitude = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (res.ec != std::errc() || !out) return 0;
    // The negative side reaches one further: 9223372036854775808 is accepted with a minus but not
    // without. Negating while still unsigned avoids overflow for that value.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (magnitude > limit) return 0;
    *out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return 0;
}

int Fg_ConfigFileParser::getDoubleValue(std::string_view text, double* out) {
    // The result does not report whether the text was a number; 0 is returned in either case.
    if (out) *out = textToDouble(text);
    return 0;
}
