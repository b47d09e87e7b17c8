/*
 * Checks, converts and shortens byte strings, keeping no state between calls. jsonSafe ties the
 * first two functions together: bytes that pass the UTF-8 check go through unchanged, the rest are
 * widened one by one, which cannot fail. shortened looks at continuation bits only, so it also
 * takes text that is not UTF-8.
 */
#include "Text.h"

namespace grabctl {

std::string latin1ToUtf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Two bytes carry the eight bits: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool isUtf8(const std::string& text) {
    size_t i = 0;
    const size_t n = text.size();
    auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    while (i < n) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // the length of the sequence and the range of its second byte, which rules out
        // overlong forms, surrogates and code points beyond U+10FFFF
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // The length is tested first, so a sequence cut off at the end is rejected before its
        // second byte is read.
        if (n - i < length || byte(i + 1) < low || byte(i + 1) > high) return false;
        for (size_t k = 2; k < length; ++k)
            if ((byte(i + k) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

std::string jsonSafe(const std::string& text) { return isUtf8(text) ? text : latin1ToUtf8(text); }

std::string shortened(const std::string& text, size_t tail) {
    constexpr size_t kLongestShown = 200, kShownPart = 60;
    // Adding the tail to the limit keeps head and tail apart: with a tail of 20, 220 bytes stay
    // whole.
    if (text.size() <= kLongestShown + tail) return text;
    // a character's continuation bytes stay with it
    auto isContinuation = [&](size_t at) {
        return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    // A cut inside a character moves back to its lead byte, so the head may shrink and the tail
    // grow.
    size_t end = kShownPart, start = text.size() - tail;
    while (end > 0 && isContinuation(end)) --end;
    while (start > end && isContinuation(start)) --start;
    return text.substr(0, end) + "... (" + std::to_string(text.size()) + " bytes)" +
           (tail ? " ..." + text.substr(start) : "");
}

}  // namespace grabctl
