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

// The parts of a point's module that its parameters reach: "Device1_Process<port>_" + the
// point's path + the part's suffix ("_OperationMode", "_Insert", "_Inject_WriteFlag",
// "_Inject_WritePixel", "_DebugFile", "_XPosition", "_YPosition", "_PixelValue",
// "_Inject_ReadyForInjection").
enum DebugPointPart : std::size_t {
    kPartOperationMode, kPartInsert, kPartWriteFlag, kPartWritePixel, kPartDebugFile,
    kPartXPosition, kPartYPosition, kPartPixelValue, kPartReady, kDebugPointPartCount
};

// The host ids of one port's debug parameters. The names of a point's parts are built and
// resolved when the port's selection (FG_DEBUGSOURCE) differs from `point`, the row they
// were resolved for, never on a call that finds the same selection; the count text's id
// once. An id below 1 (a name the host does not know) gives -2031 at the call that needs it.
struct DebugPointIds {
    std::int32_t point = -1;  // -1: nothing resolved
    std::array<std::int32_t, kDebugPointPartCount> parts{};
    bool entriesResolved = false;
    std::int32_t entries = 0;  // "Device1_Process<port>_Debug_Entries"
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
// The same for a host id already resolved (-2031 for an id below 1).
void readDesignText(FgPxWrapperImpl& applet, std::int32_t hostId, int dmaIndex, char* out,
                    std::size_t size);

// The host id of `part` of the point that the port's FG_DEBUGSOURCE selects (resolved when
// the selection changed, DebugPointIds); -2031 when it selects no read row.
std::int32_t selectedPointId(FgPxWrapperImpl& applet, int port, DebugPointPart part);

// A metadata count: the whole text is decimal digits and its number is at most `limit`;
// -2031 otherwise (so "12" is twelve, never one, and nothing past the table is read).
std::int32_t parseMetadataCount(const char* text, std::int32_t limit);

// The port's table in the applet's AccessState.
DebugPointTable& debugPoints(FgPxWrapperImpl& applet, int port);

}  // namespace vexa::access
