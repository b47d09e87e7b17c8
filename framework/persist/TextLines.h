#pragma once
// Helpers shared by the file readers: Windows text lines and locale-independent numbers.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace persist_detail {

// The longest line a reader takes when its user names no other: far above any line an
// applet writes, and a bound on what one line makes a reader hold.
constexpr size_t kLongestLine = size_t{1} << 20;

// Reads the whole file into `text`, one line after another, each ended by one LF (a CR
// before a line's LF is removed; a last line without LF gets one); a UTF-8 byte order mark
// at the start of the file is skipped. The file is held in this one buffer, so a read takes
// no more memory than the file's size. The path is opened without blocking and taken only
// when it is a regular file, so a fifo or a device neither hangs nor feeds the reader
// without end; the file is read under a shared lock (taken within
// platform::kFileLockWait), so a save in place, which writes under the exclusive one, is
// never read half-written. false (an empty text) when the file cannot be opened, locked or
// read, is no regular file, or holds a line longer than `longestLine` characters.
bool readTextLines(const char* path, std::string& text, size_t longestLine = kLongestLine);

// The lines of a text as readTextLines leaves it, each without its LF, for a range-for.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = std::string_view;

        iterator() = default;
        explicit iterator(std::string_view rest) : rest_(rest), line_(rest.substr(0, rest.find('\n'))) {}
        std::string_view operator*() const { return line_; }
        iterator& operator++() {
            rest_.remove_prefix(line_.size() < rest_.size() ? line_.size() + 1 : rest_.size());
            line_ = rest_.substr(0, rest_.find('\n'));
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        // Iterators of one text are equal where the same text remains.
        bool operator==(const iterator& other) const { return rest_.size() == other.rest_.size(); }
        // The text from this line to the end.
        std::string_view rest() const { return rest_; }

    private:
        std::string_view rest_;
        std::string_view line_;
    };

    iterator begin() const { return iterator(text_); }
    iterator end() const { return iterator(text_.substr(text_.size())); }

private:
    std::string_view text_;
};

// true when the path opens for reading, without blocking, as a regular file.
bool fileReadable(const char* path);

// The text without the blanks (space, tab, CR, LF, vertical tab, form feed) at its ends.
std::string_view trimBlanks(std::string_view text);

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
