#include "TextLines.h"

#include "FileLock.h"
#include "TextFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace persist_detail {

namespace {

using vexa::templates::platform::FileLockKind;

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

// Reads the open file to its end into `text` (see readTextLines); false on a read error or
// a line too long.
bool readLines(int fd, std::string& text, size_t longestLine) {
    size_t lineStart = 0;  // where the line read so far begins in `text`
    // Ends the line read so far: false when it is too long.
    const auto endLine = [&] {
        if (text.size() > lineStart && text.back() == '\r') text.pop_back();
        if (text.size() - lineStart > longestLine) return false;
        text.push_back('\n');
        lineStart = text.size();
        return true;
    };
    bool atStart = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return text.size() == lineStart || endLine();
        std::string_view chunk(buf, static_cast<size_t>(n));
        // A regular file's first read holds its first three bytes when it has them.
        if (atStart) chunk = vexa::templates::platform::withoutByteOrderMark(chunk);
        atStart = false;
        for (size_t lf; (lf = chunk.find('\n')) != std::string_view::npos; chunk.remove_prefix(lf + 1)) {
            text.append(chunk.substr(0, lf));
            if (!endLine()) return false;
        }
        text.append(chunk);
        if (text.size() - lineStart > longestLine + 1) return false;  // too long even with a CR at its end
    }
}

} // namespace

bool readTextLines(const char* path, std::string& text, size_t longestLine) {
    text.clear();
    const int fd = openRegular(path);
    if (fd < 0) return false;
    const bool ok = vexa::templates::platform::lockFileWithin(fd, FileLockKind::Shared) &&
                    readLines(fd, text, longestLine);
    ::close(fd);  // ends the lock
    if (!ok) {
        text.clear();
        text.shrink_to_fit();
    }
    return ok;
}

bool fileReadable(const char* path) {
    const int fd = openRegular(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string_view trimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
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
    text = trimBlanks(text);
    size_t i = 0;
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
    text = trimBlanks(text);
    size_t i = 0;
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
