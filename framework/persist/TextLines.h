#pragma once
// Helpers shared by the configuration and LUT file engines: Windows text lines and
// locale-independent numbers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace persist_detail {

// The longest line a reader takes when its user names no other: far above any line an
// applet writes, and a bound on what one line makes a reader hold.
constexpr size_t kLongestLine = size_t{1} << 20;

// Reads the whole file as lines; a line ends in LF, an optional CR before it is removed,
// a UTF-8 byte order mark at the start of the file is skipped. The path is opened without
// blocking and taken only when it is a regular file, so a fifo or a device neither hangs
// nor feeds the reader without end. false (no lines) when the file cannot be opened or
// read, is no regular file, or holds a line longer than `longestLine` characters.
bool readTextLines(const char* path, std::vector<std::string>& lines,
                   size_t longestLine = kLongestLine);

// true when the path opens for reading, without blocking, as a regular file.
bool fileReadable(const char* path);

// The name of the section a line starts: for a line whose first character other than a
// blank (space, tab) is "[", the text from there up to and with its "]" (the rest of the
// line when it has none; text after the "]" is allowed); empty for any other line.
std::string_view sectionName(std::string_view line);

// true when the line is the section line of `name` (sectionName). A line that holds the
// name after other text (a key line whose text value names a section) is no section line.
bool isSectionLine(std::string_view line, std::string_view name);

// Decimal text of a number, as printf's "%d" / "%llu" / "%lld" in the C locale.
std::string formatInt(int64_t value);
std::string formatUInt(uint64_t value);
// General form with the given significant digits, as "%.*g" in the C locale.
std::string formatGeneral(double value, int precision);
// Fixed form with the given digits after the point, as "%.*f" in the C locale.
std::string formatFixed(double value, int decimals);

// As the C library's atoi in the C locale, saturated at the int32 range. `beyond`, when
// given, tells whether the number lay beyond that range.
int32_t textToInt32(std::string_view text, bool* beyond = nullptr);
// As strtod in the C locale: leading blanks, sign, decimal form with any exponent width;
// 0.0 without a number; a number beyond the double range is ±HUGE_VAL (infinite), one
// below its smallest magnitude ±0.0. `beyond`, when given, tells whether the number lay
// above the double range.
double textToDouble(std::string_view text, bool* beyond = nullptr);

} // namespace persist_detail
