// What every reader of a text file of the system takes alike.
#pragma once

#include <string_view>

namespace vexa::templates::platform {

// A UTF-8 byte order mark, which editors may put at the start of a text file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The text of a file's start without its byte order mark, where it has one.
constexpr std::string_view withoutByteOrderMark(std::string_view start) {
    return start.starts_with(kByteOrderMark) ? start.substr(kByteOrderMark.size()) : start;
}

}  // namespace vexa::templates::platform
