/*
 * Reads numbers from text and writes doubles as text, independent of the locale. The 32-bit
 * parsers call the 64-bit ones and then check the range; those handle the sign and leave the
 * digits to parseMagnitude. Bad syntax and overflow both give nullopt, and isIntegerText lets a
 * caller tell them apart.
 */
#include "Values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace grabctl {

namespace {

// A bare "0x" is no prefix; read as decimal, it fails at the 'x'.
bool isHexPrefix(std::string_view text) {
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

std::optional<uint64_t> parseMagnitude(std::string_view text) {
    int base = 10;
    if (isHexPrefix(text)) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    // from_chars stops quietly at the first character that is no digit, so the end is compared
    // too: "12ab" is refused.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// Tests the shape only: "99999999999" passes here though parseInt32 refuses it.
bool isIntegerText(std::string_view text) {
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    const bool hex = isHexPrefix(text);
    if (hex) text.remove_prefix(2);
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        return (c >= '0' && c <= '9') || (hex && letter);
    });
}

std::optional<uint64_t> parseUInt64(std::string_view text) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    // Refuses a minus, and a second sign as in "+-5".
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    return parseMagnitude(text);
}

std::optional<int64_t> parseInt64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    auto magnitude = parseMagnitude(text);
    if (!magnitude) return std::nullopt;
    constexpr uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (!negative) {
        if (*magnitude > maxPositive) return std::nullopt;
        return static_cast<int64_t>(*magnitude);
    }
    if (*magnitude > maxPositive + 1) return std::nullopt;
    // The magnitude 9223372036854775808 has no positive int64_t, so the minimum is returned
    // directly instead of being negated.
    if (*magnitude == maxPositive + 1) return std::numeric_limits<int64_t>::min();
    return -static_cast<int64_t>(*magnitude);
}

std::optional<int32_t> parseInt32(std::string_view text) {
    auto value = parseInt64(text);
    if (!value || *value < std::numeric_limits<int32_t>::min() ||
        *value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

std::optional<uint32_t> parseUInt32(std::string_view text) {
    auto value = parseUInt64(text);
    if (!value || *value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(*value);
}

std::optional<double> parseDouble(std::string_view text) {
    // from_chars accepts a leading minus but no plus.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                     std::chars_format::general);
    // from_chars also reads "inf" and "nan"; isfinite turns them away.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string formatDouble(double value) {
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double:
    // 0.1 gives "0.1".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "?";
    return std::string(buffer, end);
}

}  // namespace grabctl
