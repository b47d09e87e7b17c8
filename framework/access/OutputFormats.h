#pragma once
// The output formats of a camera port: the inputs of the design's output stage, each
// offering one pixel format, read once at start-up from the design's metadata texts.
#include <array>
#include <cstdint>

namespace vexa::access {

inline constexpr std::int32_t kMaxOutputFormats = 16;

struct OutputFormatEntry {
    std::int32_t format = 0;          // an FG_FORMAT value
    std::int32_t bits = 0;            // bits per colour component of the format
    bool hasSelect = false;           // the input has a select register
    std::int32_t selectRegister = 0;  // its design id (0 without one)
};

// The valid rows are entries[0 .. count - 1]; count only counts rows read completely.
struct OutputFormatTable {
    std::int32_t count = 0;
    std::array<OutputFormatEntry, kMaxOutputFormats> entries{};
};

}  // namespace vexa::access
