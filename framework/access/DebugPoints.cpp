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
    if (out == nullptr || size == 0) throw error::kInvalidArgument;
    const int id = applet.getPxParameterIdByName(name);
    if (id < 1) throw error::kBindFailed;
    // The host writes at most its text capacity, terminator included.
    char text[VEXA_HOST_TEXT_CAPACITY + 1] = {};
    if (applet.hostGetParameterWithType(id, text, dmaIndex, VEXA_VALUE_TEXT) != 0)
        throw error::kBindFailed;
    text[VEXA_HOST_TEXT_CAPACITY] = '\0';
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
        if (count > limit) throw error::kBindFailed;
    }
    return count;
}

void readDebugPoints(FgPxWrapperImpl& applet, int port, DebugPointTable& table) {
    table = DebugPointTable{};
    const std::string prefix = "Device1_Process" + std::to_string(port) + "_Debug_";
    char text[VEXA_HOST_TEXT_CAPACITY] = {};
    readDesignText(applet, (prefix + "Entries").c_str(), port, text, sizeof text);
    const std::int32_t count = parseMetadataCount(text, kMaxDebugPoints);
    for (std::int32_t i = 0; i < count; ++i) {
        DebugPointEntry entry;
        const std::string index = std::to_string(i);
        readDesignText(applet, (prefix + "Name" + index).c_str(), port, entry.name,
                       sizeof entry.name);
        readDesignText(applet, (prefix + "Type" + index).c_str(), port, text, sizeof text);
        if (std::strcmp(text, "Inject") == 0) entry.type = kDebugInject;
        else if (std::strcmp(text, "InjectMonitor") == 0) entry.type = kDebugInjectMonitor;
        else throw error::kBindFailed;
        readDesignText(applet, (prefix + "Path" + index).c_str(), port, entry.path,
                       sizeof entry.path);
        table.entries[static_cast<std::size_t>(i)] = entry;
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
    const auto index = static_cast<std::uint32_t>(shadowInt(applet, port, id::kDebugSource));
    if (index >= static_cast<std::uint32_t>(table.count)) throw error::kBindFailed;
    return table.entries[index];
}

// "Device1_Process<port>_" + the point's design path + suffix.
std::string pointParameter(int port, const DebugPointEntry& point, const char* suffix) {
    return "Device1_Process" + std::to_string(port) + "_" + point.path + suffix;
}

std::uint32_t readPointWord(FgPxWrapperImpl& applet, int port, const DebugPointEntry& point,
                            const char* suffix) {
    std::uint32_t word = 0;
    readNamed(applet, pointParameter(port, point, suffix).c_str(), port, &word, VEXA_VALUE_UINT32);
    return word;
}

void writePointWord(FgPxWrapperImpl& applet, int port, const DebugPointEntry& point,
                    const char* suffix, std::uint32_t value) {
    writeNamed(applet, pointParameter(port, point, suffix).c_str(), port, &value, VEXA_VALUE_UINT32);
}

void debugSource(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    // The design's count, checked; only rows that were read completely can be selected.
    char text[VEXA_HOST_TEXT_CAPACITY] = {};
    readDesignText(applet, ("Device1_Process" + std::to_string(port) + "_Debug_Entries").c_str(),
                   port, text, sizeof text);
    const std::int32_t count = std::min(parseMetadataCount(text, kMaxDebugPoints), debugPoints(applet, port).count);
    if (static_cast<std::uint32_t>(value.int32) >= static_cast<std::uint32_t>(count))
        throw error::kOutOfRange;
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        const DebugPointEntry& point = selectedPoint(applet, port);
        if (point.type != kDebugInject && point.type != kDebugInjectMonitor) throw error::kBindFailed;
        requestAccessMode(applet, port, id::kDebugOutEnable,
                          point.type == kDebugInjectMonitor ? kReadWrite : kReadOnly);
    });
}

// Input and output enable share the operation-mode word: bit 0 in, bit 1 out.
void debugEnable(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const DebugPointEntry& point = selectedPoint(applet, port);
    const auto bit = static_cast<std::uint32_t>(value.int32) & 1u;
    if (row.id == id::kDebugInEnable) {
        const std::uint32_t out = point.type == kDebugInjectMonitor
                                      ? (readPointWord(applet, port, point, "_OperationMode") >> 1) & 1u
                                      : 0u;
        writePointWord(applet, port, point, "_OperationMode", bit | (out << 1));
        return;
    }
    // An Inject point has no output: the value is accepted and nothing is written.
    if (point.type != kDebugInjectMonitor) return;
    const std::uint32_t in = readPointWord(applet, port, point, "_OperationMode") & 1u;
    writePointWord(applet, port, point, "_OperationMode", (bit << 1) | in);
}

void debugWrite(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    if (row.id == id::kDebugWritePixel &&
        static_cast<std::uint64_t>(value.int64) > (std::uint64_t{1} << 57) - 1)
        throw error::kOutOfRange;
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        const DebugPointEntry& point = selectedPoint(applet, port);
        switch (row.id) {
        case id::kDebugInsert: writePointWord(applet, port, point, "_Insert", 1); break;
        case id::kDebugWriteFlag:
            writePointWord(applet, port, point, "_Inject_WriteFlag", static_cast<std::uint32_t>(value.int32));
            break;
        case id::kDebugWritePixel: {
            const auto pixel = static_cast<std::uint64_t>(value.int64);
            writeNamed(applet, pointParameter(port, point, "_Inject_WritePixel").c_str(), port,
                       &pixel, VEXA_VALUE_UINT64);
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
    std::string kept = text;
    text = value.text;
    try {
        const DebugPointEntry& point = selectedPoint(applet, port);
        writeNamed(applet, pointParameter(port, point, "_DebugFile").c_str(), port, text.c_str(),
                   VEXA_VALUE_TEXT);
    } catch (int) {
        text = std::move(kept);
        throw;
    }
}

// --- getters ---------------------------------------------------------------------------------

void debugSourceName(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    copyTextOut(out, selectedPoint(applet, port).name);
}

void debugFileGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    char text[VEXA_HOST_TEXT_CAPACITY] = {};
    readDesignText(applet, pointParameter(port, selectedPoint(applet, port), "_DebugFile").c_str(),
                   port, text, sizeof text);
    copyTextOut(out, text);
}

// The live values of the selected point; the monitor values read 0 on an Inject point.
void debugReading(FgPxWrapperImpl& applet, std::int32_t id, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const DebugPointEntry& point = selectedPoint(applet, port);
    const bool monitor = point.type == kDebugInjectMonitor;
    std::uint32_t value = 0;
    switch (id) {
    case id::kDebugInEnable: value = readPointWord(applet, port, point, "_OperationMode") & 1u; break;
    case id::kDebugOutEnable:
        if (monitor) value = (readPointWord(applet, port, point, "_OperationMode") >> 1) & 1u;
        break;
    case id::kDebugOutXPos: if (monitor) value = readPointWord(applet, port, point, "_XPosition"); break;
    case id::kDebugOutYPos: if (monitor) value = readPointWord(applet, port, point, "_YPosition"); break;
    case id::kDebugOutPixel: if (monitor) value = readPointWord(applet, port, point, "_PixelValue"); break;
    case id::kDebugReady: value = readPointWord(applet, port, point, "_Inject_ReadyForInjection"); break;
    default: throw error::kInvalidArgument;
    }
    putOut(out, value);
}

}  // namespace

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
