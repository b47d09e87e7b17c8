#include "TextLines.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace persist_detail {

namespace {

// A descriptor of the path opened for reading without blocking, when it is a regular file;
// -1 otherwise (the descriptor closed again).
int openRegular(const char* path) {
    if (!path) return -1;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

bool readTextLines(const char* path, std::vector<std::string>& lines, size_t longestLine) {
    lines.clear();
    const int fd = openRegular(path);
    if (fd < 0) return false;
    std::string line;
    // Ends the line read so far: false when it is too long.
    const auto endLine = [&] {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > longestLine) return false;
        lines.push_back(std::move(line));
        line.clear();
        return true;
    };
    bool ok = true;
    bool atStart = true;
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0 && (line.empty() || endLine());
            break;
        }
        std::string_view chunk(buf, static_cast<size_t>(n));
        // A regular file's first read holds its first three bytes when it has them.
        if (atStart && chunk.starts_with(kByteOrderMark)) chunk.remove_prefix(kByteOrderMark.size());
        atStart = false;
        for (size_t lf; ok && (lf = chunk.find('\n')) != std::string_view::npos; chunk.remove_prefix(lf + 1)) {
            line.append(chunk.substr(0, lf));
            ok = endLine();
        }
        line.append(chunk.substr(0, ok ? chunk.size() : 0));
        if (line.size() > longestLine + 1) ok = false;  // too long even with a CR at its end
    }
    ::close(fd);
    if (!ok) lines.clear();
    return ok;
}

bool fileReadable(const char* path) {
    const int fd = openRegular(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string_view sectionName(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] != '[') return {};
    const size_t close = line.find(']', first);
    return line.substr(first, close == std::string_view::npos ? std::string_view::npos : close + 1 - first);
}

bool isSectionLine(std::string_view line, std::string_view name) {
    return !name.empty() && sectionName(line) == name;
}

std::string formatInt(int64_t value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string formatUInt(uint64_t value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::string formatGeneral(double value, int precision) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
    return std::string(buf, res.ptr);
}

std::string formatFixed(double value, int decimals) {
    char buf[400]; // the largest double in fixed form with 12 decimals fits
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return {};
    return std::string(buf, res.ptr);
}

namespace {
size_t skipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    return i;
}
// For a decimal number text that lies beyond the double range: true when it lies above
// it, false when below its smallest magnitude. The decimal exponent of its first digit
// other than 0 tells: overflow needs one above 300, underflow one below -300.
bool aboveTheRange(std::string_view number) {
    size_t i = number.starts_with('-') ? 1 : 0;
    int64_t exponent = 0;  // of the first digit other than 0, plus one
    bool leading = true;   // no digit other than 0 seen yet
    bool fraction = false;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        if (number[i] == '.') {
            fraction = true;
        } else if (leading && number[i] == '0') {
            if (fraction) --exponent;
        } else {
            leading = false;
            if (!fraction && exponent < (int64_t{1} << 40)) ++exponent;
        }
    }
    if (i < number.size()) {
        ++i;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
        int64_t written = 0;
        for (; i < number.size() && written < (int64_t{1} << 40); ++i) written = written * 10 + (number[i] - '0');
        exponent += negative ? -written : written;
    }
    return exponent > 0;
}

} // namespace

int32_t textToInt32(std::string_view text, bool* beyond) {
    size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{1} << 32) value = int64_t{1} << 32; // saturate below
    }
    if (negative) value = -value;
    const bool outside = value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min();
    if (beyond) *beyond = outside;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double textToDouble(std::string_view text, bool* beyond) {
    if (beyond) *beyond = false;
    size_t i = skipBlanks(text);
    if (i < text.size() && text[i] == '+') {
        ++i;
        if (i < text.size() && text[i] == '-') return 0.0; // "+-" is no number
    }
    double value = 0.0;
    auto res = std::from_chars(text.data() + i, text.data() + text.size(), value,
                               std::chars_format::general);
    if (res.ec == std::errc::invalid_argument) return 0.0;
    if (res.ec == std::errc::result_out_of_range) {
        const std::string_view number(text.data() + i, static_cast<size_t>(res.ptr - (text.data() + i)));
        const bool above = aboveTheRange(number);
        if (beyond) *beyond = above;
        const double magnitude = above ? HUGE_VAL : 0.0;
        return number.starts_with('-') ? -magnitude : magnitude;
    }
    return value;
}

} // namespace persist_detail
