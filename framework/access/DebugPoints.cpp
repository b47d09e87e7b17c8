// Reading the debug-point table of a port from the design's metadata texts.
#include "DebugPoints.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "AccessLayer.h"
#include "PortParameters.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "vexa/host_api.h"

namespace vexa::access {

namespace error = vexa::core::error;

void readDesignText(FgPxWrapperImpl& applet, const char* name, int dmaIndex, char* out,
                    std::size_t size) {
    // The buffer is checked before the name is looked up, so an unusable buffer gives
    // kInvalidArgument even when the name would not resolve. The overload for a resolved id does
    // the rest.
    if (out == nullptr || size == 0) throw error::kInvalidArgument;
    readDesignText(applet, applet.getPxParameterIdByName(name), dmaIndex, out, size);
}

// Reads into a local buffer of the host's full capacity first and copies from there, because the
// host is given no size and the caller's room may be smaller.
void readDesignText(FgPxWrapperImpl& applet, std::int32_t id, int dmaIndex, char* out, std::size_t size) {
    if (out == nullptr || size == 0) throw error::kInvalidArgument;
    // Ids below 1 stand for a name that did not resolve. They are refused here, so callers may
    // pass a lookup result on without testing it.
    if (id < 1) throw error::kBindFailed;
    // The host writes at most its text capacity, terminator included.
    char text[VEXA_HOST_TEXT_CAPACITY + 1] = {};
    if (applet.hostGetParameterWithType(id, text, dmaIndex, VEXA_VALUE_TEXT) != 0)
        throw error::kBindFailed;
    // The array has one byte more than the host's capacity. Ending the text there keeps strlen
    // inside the array even if the host fills its whole room without a terminator.
    text[VEXA_HOST_TEXT_CAPACITY] = '\0';
    // One byte of the caller's room is kept for the terminator: with size 128, a longer text is
    // cut to 127 characters, and with size 1 only the empty text is left.
    const std::size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

std::int32_t parseMetadataCount(const char* text, std::int32_t limit) {
    if (text == nullptr || *text == '\0') throw error::kBindFailed;
    std::int32_t count = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') throw error::kBindFailed;
        count = count * 10 + (*c - '0');
        // The limit is tested after each digit, not once at the end, so a long row of digits is
        // refused before the sum can overflow. With limit 16, "12" goes 1, 12 and passes, "017"
        // goes 0, 1, 17 and throws; leading zeros do no harm.
        if (count > limit) throw error::kBindFailed;
    }
    return count;
}

void readDebugPoints(FgPxWrapperImpl& applet, int port, DebugPointTable& table) {
    table = DebugPointTable{};
    // A new table: the ids resolved for the old one's rows are void.
    if (auto* state = static_cast<AccessState*>(applet.familyState()); state != nullptr && port >= 0 && port < 2)
        state->debugPointIds[static_cast<std::size_t>(port)].point = -1;
    const std::string prefix = "Device1_Process" + std::to_string(port) + "_Debug_";
    char text[VEXA_HOST_TEXT_CAPACITY] = {};
    readDesignText(applet, (prefix + "Entries").c_str(), port, text, sizeof text);
    // A bad count throws here, after the table was cleared and before a row is read, so the port
    // is left with no points.
    const std::int32_t count = parseMetadataCount(text, kMaxDebugPoints);
    for (std::int32_t i = 0; i < count; ++i) {
        // Each row is built in a local entry. If one of its texts fails, the half-read row is
        // dropped with it and the table never shows it.
        DebugPointEntry entry;
        const std::string index = std::to_string(i);
        readDesignText(applet, (prefix + "Name" + index).c_str(), port, entry.name,
                       sizeof entry.name);
        readDesignText(applet, (prefix + "Type" + index).c_str(), port, text, sizeof text);
        // The comparison is exact, including case; any other text ends the reading of the table.
        if (std::strcmp(text, "Inject") == 0) entry.type = kDebugInject;
        else if (std::strcmp(text, "InjectMonitor") == 0) entry.type = kDebugInjectMonitor;
        else throw error::kBindFailed;
        readDesignText(applet, (prefix + "Path" + index).c_str(), port, entry.path,
                       sizeof entry.path);
        table.entries[static_cast<std::size_t>(i)] = entry;
        // The count is raised only after the row is stored. If the design states 4 points and row
        // 2 fails, count stays 2 and rows 0 and 1 remain selectable.
        table.count = i + 1;
    }
}

DebugPointTable& debugPoints(FgPxWrapperImpl& applet, int port) {
    if (port < 0 || port > 1) throw error::kInvalidArgument;
    return accessState(applet).debugPoints[static_cast<std::size_t>(port)];
}

// --- the debug-point parameters ------------------------------------------------------------

namespace {

using vexa::core::SetValue;
using vexa::tables::SetterRow;

// The point that the port's FG_DEBUGSOURCE selects; -2031 when it selects no read row.
const DebugPointEntry& selectedPoint(FgPxWrapperImpl& applet, int port) {
    const DebugPointTable& table = debugPoints(applet, port);
    // The cast folds both range tests into one: a shadow value of -1 becomes 4294967295, which is
    // above every count. An empty table has count 0 and refuses every index.
    const auto index = static_cast<std::uint32_t>(shadowInt(applet, port, id::kDebugSource));
    if (index >= static_cast<std::uint32_t>(table.count)) throw error::kBindFailed;
    return table.entries[index];
}

// The host id of the port's count text, resolved once.
std::int32_t entriesId(FgPxWrapperImpl& applet, int port) {
    DebugPointIds& ids = accessState(applet).debugPointIds.at(static_cast<std::size_t>(port));
    if (!ids.entriesResolved) {
        ids.entries = applet.getPxParameterIdByName(
            ("Device1_Process" + std::to_string(port) + "_Debug_Entries").c_str());
        // Set even when the lookup gave an id below 1, so an unknown name is not looked up at each
        // call. readDesignText then refuses that id each time.
        ids.entriesResolved = true;
    }
    return ids.entries;
}

// Reads the word from the host at every call; no shadow value is involved. The port doubles as the
// DMA index, as in the writes below.
std::uint32_t readPointWord(FgPxWrapperImpl& applet, int port, DebugPointPart part) {
    std::uint32_t word = 0;
    const std::int32_t id = selectedPointId(applet, port, part);
    if (id < 1 || applet.hostGetParameterWithType(id, &word, port, VEXA_VALUE_UINT32) != 0)
        throw error::kBindFailed;
    return word;
}

// The type code tells the host how to read the memory behind value, so the two must agree: a
// 32-bit word, a 64-bit word or a terminated text.
void writePointValue(FgPxWrapperImpl& applet, int port, DebugPointPart part, const void* value,
                     std::int32_t type) {
    const std::int32_t id = selectedPointId(applet, port, part);
    if (id < 1 || applet.hostSetParameterWithType(id, value, port, type) != 0) throw error::kBindFailed;
}

void writePointWord(FgPxWrapperImpl& applet, int port, DebugPointPart part, std::uint32_t value) {
    writePointValue(applet, port, part, &value, VEXA_VALUE_UINT32);
}

void debugSource(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    // The design's count, checked; only rows that were read completely can be selected. A
    // count that is no number (or above the table) let no point be read at start-up: no
    // value selects one.
    char text[VEXA_HOST_TEXT_CAPACITY] = {};
    // This read stands outside the try block: a host that refuses the text fails the set with
    // kBindFailed, while a text that is no valid count only leads to count 0.
    readDesignText(applet, entriesId(applet, port), port, text, sizeof text);
    std::int32_t count = 0;
    try {
        // The smaller number wins. If the design states 5 points but start-up read only 3 rows,
        // the values 0 to 2 are accepted.
        count = std::min(parseMetadataCount(text, kMaxDebugPoints), debugPoints(applet, port).count);
    } catch (int) {
        count = 0;
    }
    // Compared unsigned, so negative values are out of range too. This happens before the shadow
    // is touched.
    if (static_cast<std::uint32_t>(value.int32) >= static_cast<std::uint32_t>(count))
        throw error::kOutOfRange;
    // selectedPoint reads the selection from the shadow, so the lambda depends on the new value
    // being stored before it runs.
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        const DebugPointEntry& point = selectedPoint(applet, port);
        if (point.type != kDebugInject && point.type != kDebugInjectMonitor) throw error::kBindFailed;
        // Output enable becomes writable only for a point that can be watched; selecting an Inject
        // point makes it read-only.
        requestAccessMode(applet, port, id::kDebugOutEnable,
                          point.type == kDebugInjectMonitor ? kReadWrite : kReadOnly);
    });
}

// Input and output enable share the operation-mode word: bit 0 in, bit 1 out.
void debugEnable(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const DebugPointEntry& point = selectedPoint(applet, port);
    // Only the lowest bit counts: 3 switches on, 2 switches off.
    const auto bit = static_cast<std::uint32_t>(value.int32) & 1u;
    if (row.id == id::kDebugInEnable) {
        // The word is written whole, so the output bit is read first and put back. With the word
        // at 2, switching the input on writes 3. An Inject point needs no read, its output bit is
        // written as 0.
        const std::uint32_t out = point.type == kDebugInjectMonitor
                                      ? (readPointWord(applet, port, kPartOperationMode) >> 1) & 1u
                                      : 0u;
        writePointWord(applet, port, kPartOperationMode, bit | (out << 1));
        return;
    }
    // An Inject point has no output: the value is accepted and nothing is written.
    if (point.type != kDebugInjectMonitor) return;
    // The mirror case keeps the input bit: with the word at 1, output on writes 3 and output off
    // writes 1.
    const std::uint32_t in = readPointWord(applet, port, kPartOperationMode) & 1u;
    writePointWord(applet, port, kPartOperationMode, (bit << 1) | in);
}

void debugWrite(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    // The largest pixel is 2^57 - 1. The unsigned cast turns negative values into huge ones, so
    // they are refused as well, before anything is stored.
    if (row.id == id::kDebugWritePixel &&
        static_cast<std::uint64_t>(value.int64) > (std::uint64_t{1} << 57) - 1)
        throw error::kOutOfRange;
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        switch (row.id) {
        // Insert is a trigger: 1 is written whatever value was set.
        case id::kDebugInsert: writePointWord(applet, port, kPartInsert, 1); break;
        case id::kDebugWriteFlag:
            writePointWord(applet, port, kPartWriteFlag, static_cast<std::uint32_t>(value.int32));
            break;
        case id::kDebugWritePixel: {
            const auto pixel = static_cast<std::uint64_t>(value.int64);
            // Written with the 64-bit type, as a pixel of up to 57 bits does not fit the word that
            // writePointWord sends.
            writePointValue(applet, port, kPartWritePixel, &pixel, VEXA_VALUE_UINT64);
            break;
        }
        default: throw error::kInvalidArgument;
        }
    });
}

void debugFile(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    // The design keeps at most its text room, and the getter reads the name back from the
    // design: a longer name would be read, and saved, cut.
    if (value.text == nullptr || strnlen(value.text, VEXA_HOST_TEXT_CAPACITY) >= VEXA_HOST_TEXT_CAPACITY)
        throw error::kOutOfRange;
    std::string& text = shadowOf(applet, port, row.id).text;
    // The old name is kept because the shadow is changed before the write. When the write fails
    // with an error code, the old name is put back and the same code goes on to the caller.
    std::string kept = text;
    text = value.text;
    try {
        writePointValue(applet, port, kPartDebugFile, text.c_str(), VEXA_VALUE_TEXT);
    } catch (int) {
        text = std::move(kept);
        throw;
    }
}

// --- getters ---------------------------------------------------------------------------------

void debugSourceName(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    // The name comes from the table read at start-up, so this getter asks the host nothing.
    copyTextOut(out, selectedPoint(applet, port).name);
}

void debugFileGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    char text[VEXA_HOST_TEXT_CAPACITY] = {};
    // Read from the design, not from the shadow that the setter keeps. A part whose name did not
    // resolve is refused inside readDesignText.
    readDesignText(applet, selectedPointId(applet, port, kPartDebugFile), port, text, sizeof text);
    copyTextOut(out, text);
}

// The live values of the selected point; the monitor values read 0 on an Inject point.
void debugReading(FgPxWrapperImpl& applet, std::int32_t id, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const DebugPointEntry& point = selectedPoint(applet, port);
    const bool monitor = point.type == kDebugInjectMonitor;
    // Stays 0 on the paths that read nothing, which is how an Inject point reports its output and
    // monitor values.
    std::uint32_t value = 0;
    switch (id) {
    case id::kDebugInEnable: value = readPointWord(applet, port, kPartOperationMode) & 1u; break;
    case id::kDebugOutEnable:
        if (monitor) value = (readPointWord(applet, port, kPartOperationMode) >> 1) & 1u;
        break;
    case id::kDebugOutXPos: if (monitor) value = readPointWord(applet, port, kPartXPosition); break;
    case id::kDebugOutYPos: if (monitor) value = readPointWord(applet, port, kPartYPosition); break;
    case id::kDebugOutPixel: if (monitor) value = readPointWord(applet, port, kPartPixelValue); break;
    case id::kDebugReady: value = readPointWord(applet, port, kPartReady); break;
    default: throw error::kInvalidArgument;
    }
    putOut(out, value);
}

}  // namespace

std::int32_t selectedPointId(FgPxWrapperImpl& applet, int port, DebugPointPart part) {
    const DebugPointEntry& point = selectedPoint(applet, port);
    // selectedPoint returns a reference into this same table, so the pointer difference is the
    // row's index.
    const auto row = static_cast<std::int32_t>(&point - debugPoints(applet, port).entries.data());
    DebugPointIds& ids = accessState(applet).debugPointIds.at(static_cast<std::size_t>(port));
    if (ids.point != row) {
        // The order must follow DebugPointPart, since one index picks both the suffix and the slot
        // in parts. A new part needs its suffix at the same place.
        static constexpr const char* kSuffixes[kDebugPointPartCount] = {
            "_OperationMode", "_Insert",    "_Inject_WriteFlag", "_Inject_WritePixel",       "_DebugFile",
            "_XPosition",     "_YPosition", "_PixelValue",       "_Inject_ReadyForInjection"};
        // For port 0 and a path P, the insert part becomes "Device1_Process0_P_Insert".
        const std::string prefix = "Device1_Process" + std::to_string(port) + "_" + point.path;
        for (std::size_t k = 0; k < kDebugPointPartCount; ++k)
            ids.parts[k] = applet.getPxParameterIdByName((prefix + kSuffixes[k]).c_str());
        ids.point = row;
    }
    // May be below 1 for a name the host does not know; the result is passed on unchecked, and
    // each user tests it before the host is called.
    return ids.parts[part];
}

void registerDebugPointBodies() {
    registerSetterBody("debugSource", &debugSource);
    registerSetterBody("debugEnable", &debugEnable);
    registerSetterBody("debugWrite", &debugWrite);
    registerSetterBody("debugFile", &debugFile);
    registerGetterBody("debugSourceName", &debugSourceName);
    registerGetterBody("debugFile", &debugFileGetter);
    registerGetterBody("debugReading", &debugReading);
}

}  // namespace vexa::access
