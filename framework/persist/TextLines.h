#pragma once
// Helpers shared by the configuration and LUT file engines: Windows text lines and
// locale-independent numbers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace persist_detail {

// Reads the whole file as lines of any length; a line ends in LF, an optional CR before
// it is removed. false when the file cannot be opened or read.
bool readTextLines(const char* path, std::vector<std::string>& lines);

// true when the path opens for reading.
bool fileReadable(const char* path);

// true when the line is the section line of `name`: the name alone, blanks (spaces, tabs)
// and a line end aside. A line that holds the name among other text (a text value that
// names a section) is no section line.
bool isSectionLine(std::string_view line, std::string_view name);

// Decimal text of a number, as printf's "%d" / "%llu" / "%lld" in the C locale.
std::string formatInt(int64_t value);
std::string formatUInt(uint64_t value);
// General form with the given significant digits, as "%.*g" in the C locale.
std::string formatGeneral(double value, int precision);
// Fixed form with the given digits after the point, as "%.*f" in the C locale.
std::string formatFixed(double value, int decimals);

// As the C library's atoi in the C locale, saturated at the int32 range.
int32_t textToInt32(std::string_view text);
// As strtod in the C locale: leading blanks, sign, decimal form with any exponent width;
// 0.0 without a number.
double textToDouble(std::string_view text);

} // namespace persist_detail
