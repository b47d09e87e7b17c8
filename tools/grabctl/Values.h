#pragma once
// Locale-independent number parsing and formatting for the command line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace grabctl {

// Whole text as a decimal or 0x-prefixed hexadecimal integer, with an optional sign.
std::optional<int64_t> parseInt64(std::string_view text);
// Whole text as a non-negative decimal or 0x-prefixed hexadecimal integer.
std::optional<uint64_t> parseUInt64(std::string_view text);
// Whole text as a finite decimal floating-point number ("1.5", "-2e3", "7").
std::optional<double> parseDouble(std::string_view text);

// True when the whole text is written as an integer (sign, decimal or 0x-prefixed
// hexadecimal digits), whatever its size.
bool isIntegerText(std::string_view text);

// Integers narrowed to 32 bits; nullopt when the value does not fit.
std::optional<int32_t> parseInt32(std::string_view text);
std::optional<uint32_t> parseUInt32(std::string_view text);

// Shortest text that reads back to the same double ("0.1", "375", "1e+300").
std::string formatDouble(double value);

}  // namespace grabctl
