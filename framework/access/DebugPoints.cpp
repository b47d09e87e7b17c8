// Reading the debug-point table of a port from the design's metadata texts.
#include "DebugPoints.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "AccessLayer.h"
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

namespace {

// A count of decimal digits only, at most 16; -2031 otherwise.
std::int32_t parseCount(const char* text) {
    if (*text == '\0') throw error::kBindFailed;
    std::int32_t count = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') throw error::kBindFailed;
        count = count * 10 + (*c - '0');
        if (count > kMaxDebugPoints) throw error::kBindFailed;
    }
    return count;
}

}  // namespace

void readDebugPoints(FgPxWrapperImpl& applet, int port, DebugPointTable& table) {
    table = DebugPointTable{};
    const std::string prefix = "Device1_Process" + std::to_string(port) + "_Debug_";
    char text[VEXA_HOST_TEXT_CAPACITY] = {};
    readDesignText(applet, (prefix + "Entries").c_str(), port, text, sizeof text);
    const std::int32_t count = parseCount(text);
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

}  // namespace vexa::access
