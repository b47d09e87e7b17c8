#pragma once
// The debug points of a camera port: places in the pixel path where test pixels can be
// injected ("Inject") or injected and watched ("InjectMonitor"). The design lists them in
// its metadata texts; the table of each port is read once at start-up and kept in the
// applet object's AccessState (AccessState::debugPoints).
#include <array>
#include <cstddef>
#include <cstdint>

class FgPxWrapperImpl;

namespace vexa::access {

inline constexpr std::int32_t kMaxDebugPoints = 16;
inline constexpr std::size_t kDebugPointTextSize = 128;  // terminator included

enum DebugPointType : std::int32_t { kDebugInject = 0, kDebugInjectMonitor = 1 };

struct DebugPointEntry {
    std::int32_t type = kDebugInject;
    char name[kDebugPointTextSize] = {};  // display name of the point
    char path[kDebugPointTextSize] = {};  // design path of the point's module
};

// The valid rows are entries[0 .. count - 1]; count only ever counts rows that were read
// completely.
struct DebugPointTable {
    std::int32_t count = 0;
    std::array<DebugPointEntry, kMaxDebugPoints> entries{};
};

// Reads one port's table from the design texts "Device1_Process<port>_Debug_Entries"
// (the number of points, decimal digits, at most 16) and, per point i,
// "..._Debug_Name<i>", "..._Debug_Type<i>" ("Inject" 0, "InjectMonitor" 1) and
// "..._Debug_Path<i>" (type code 6, DMA index = port; names resolved by name). A refused
// read, a count that is not decimal digits or above 16, or an unknown type throws -2031;
// the rows read before the failure stay (and are counted), the rest of the table is
// cleared. Longer names and paths are cut to 127 characters.
void readDebugPoints(FgPxWrapperImpl& applet, int port, DebugPointTable& table);

// Reads a text design parameter named `name` into `out` (room `size`, terminator
// included; the host's text is cut to fit): -2031 when the name does not resolve or the
// host refuses the read.
void readDesignText(FgPxWrapperImpl& applet, const char* name, int dmaIndex, char* out,
                    std::size_t size);

// A metadata count: the whole text is decimal digits and its number is at most `limit`;
// -2031 otherwise (so "12" is twelve, never one, and nothing past the table is read).
std::int32_t parseMetadataCount(const char* text, std::int32_t limit);

// The port's table in the applet's AccessState.
DebugPointTable& debugPoints(FgPxWrapperImpl& applet, int port);

}  // namespace vexa::access
