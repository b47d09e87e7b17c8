// The start-up read of the design's metadata texts: per port the debug points, the output
// formats and the maximal output bits, then the camera simulator's start values.
#include <string>

#include "ImageCommon.h"
#include "Logging.h"
#include "ParameterInfoTable.h"
#include "vexa/host_api.h"

namespace vexa::access {

namespace error = vexa::core::error;

namespace {

struct FormatName {
    const char* text;
    std::int32_t format;
    std::int32_t bits;
};

constexpr FormatName kFormats[] = {
    {"FG_GRAY", 3, 8},     {"FG_GRAY10", 21, 10}, {"FG_GRAY12", 22, 12}, {"FG_GRAY14", 23, 14},
    {"FG_GRAY16", 1, 16},  {"FG_COL24", 2, 8},    {"FG_COL30", 5, 10},   {"FG_COL36", 7, 12},
    {"FG_COL42", 9, 14},   {"FG_COL48", 6, 16},   {"FG_RGBX32", 408, 8}, {"FG_RGBX40", 410, 10},
    {"FG_RGBX48", 412, 12}, {"FG_RGBX56", 414, 14}, {"FG_RGBX64", 416, 16}};

// The largest output bit count a design may state.
constexpr std::int32_t kMaxOutputBits = 64;

// The maximal output bits: the number of the text's leading decimal digits, 1 to 64
// ("16", "08", "8 bit"); -2031 for a text without leading digits or a number outside.
std::int32_t parseMaxBits(const char* text) {
    std::int32_t bits = 0;
    const char* c = text;
    for (; *c >= '0' && *c <= '9'; ++c) {
        bits = bits * 10 + (*c - '0');
        if (bits > kMaxOutputBits) throw error::kBindFailed;
    }
    if (c == text || bits < 1) throw error::kBindFailed;
    return bits;
}

void readOutputFormats(FgPxWrapperImpl& applet, int port, AccessState& state) {
    const std::string prefix = "Device1_Process" + std::to_string(port) + "_OutputFormat_";
    char text[VEXA_HOST_TEXT_CAPACITY] = {};
    readDesignText(applet, (prefix + "FG_FORMAT_NoOfInputs").c_str(), port, text, sizeof text);
    const std::int32_t count = parseMetadataCount(text, kMaxOutputFormats);
    readDesignText(applet, (prefix + "FG_FORMAT_MaxBits").c_str(), port, text, sizeof text);
    state.maxOutputBits.at(static_cast<std::size_t>(port)) = parseMaxBits(text);

    // Every text is read with the port's DMA index; an applet whose design answers the input
    // flags on DMA index 0 alone says so with the access constant outputFormatFlagsOnDma0.
    const int flagDma = detail::intConstant(applet, "outputFormatFlagsOnDma0", 0) != 0 ? 0 : port;
    OutputFormatTable& table = state.outputFormats.at(static_cast<std::size_t>(port));
    table = OutputFormatTable{};
    for (std::int32_t j = 0; j < count; ++j) {
        const std::string index = std::to_string(j);
        OutputFormatEntry entry;
        readDesignText(applet, (prefix + "FG_FORMAT_Input" + index).c_str(), port, text, sizeof text);
        const FormatName* found = nullptr;
        for (const FormatName& f : kFormats)
            if (std::strcmp(f.text, text) == 0) found = &f;
        if (found == nullptr) throw error::kBindFailed;
        entry.format = found->format;
        entry.bits = found->bits;
        readDesignText(applet, (prefix + "FG_FORMAT_InputFlag" + index).c_str(), flagDma, text, sizeof text);
        entry.hasSelect = text[0] == '1';
        if (entry.hasSelect)
            entry.selectRegister = applet.getPxParameterIdByName(
                (prefix + "Convert" + index + "_VirtualTrash_EnableTrash_Value").c_str());
        table.entries[static_cast<std::size_t>(j)] = entry;
        table.count = j + 1;
    }
}

void setSimulatorStart(FgPxWrapperImpl& applet, AccessState::SimulatorGeometry& s) {
    s.width = AccessState::simulatorStartWidth(applet);
    s.lineGap = 0;
    s.height = 1024;
    s.frameGap = 0;
    s.clock = accessState(applet).simulatorClockHz(applet);
    s.frameRate = 10.0;
}

// The area trigger's pulse-form generators of a port, reset at start-up: held cleared, the
// generator queue held cleared (generators stopped), then released.
void resetPulseFormGenerators(FgPxWrapperImpl& applet, int port) {
    const int process = applet.tables().triggerProcess;
    const std::string cam = "Trigger_TriggerCam" + std::to_string(port) + "_";
    const auto write = [&](const std::string& name, std::int32_t value) {
        writeDesign(applet, resolveDesignIndex(applet, process, name), &value,
                    static_cast<std::uint32_t>(port), 2);
    };
    write(cam + "PulseFormGenerators_Clear_Mode", 1);
    write(cam + "Generators_ClearQueuePulse_Mode", 1);
    write(cam + "PulseFormGenerators_Clear_Mode", 0);
}

}  // namespace

void readDesignMetadata(FgPxWrapperImpl& applet) {
    int port = 0;
    try {
        AccessState& state = accessState(applet);
        const auto& tables = applet.tables();
        const int ports = applet.processCount() < 2 ? applet.processCount() : 2;
        const bool outputFormats = tables.findCatalogue("FG_BITALIGNMENT") != nullptr;
        const bool areaTrigger = tables.findCatalogue("FG_AREATRIGGERMODE") != nullptr;
        const auto* bayerStart = tables.findConstant("bayerPatternStart");
        // Defined start values first, so that a read that stops early leaves none unset.
        for (port = 0; port < ports; ++port) {
            state.debugPoints[static_cast<std::size_t>(port)] = DebugPointTable{};
            state.outputFormats[static_cast<std::size_t>(port)] = OutputFormatTable{};
            setSimulatorStart(applet, state.simulator[static_cast<std::size_t>(port)]);
        }
        for (port = 0; port < ports; ++port) {
            const auto p = static_cast<std::size_t>(port);
            readDebugPoints(applet, port, state.debugPoints[p]);
            if (outputFormats) readOutputFormats(applet, port, state);
            setSimulatorStart(applet, state.simulator[p]);
            if (ParameterInfoNode* node = descriptionNode(applet, port, ids::kSimPixelFrequency))
                ParameterInfoTable::setDoubleMaximum(
                    node, detail::realConstant(applet, "pixelFrequencyMaxMHz",
                                               state.simulatorClockHz(applet) / 1e6));
            if (bayerStart != nullptr) state.bayerPattern[p] = static_cast<std::int32_t>(bayerStart->value.integer);
            if (areaTrigger) {
                resetPulseFormGenerators(applet, port);
                // The board outputs that both ports share start on their start codes.
                if (port == 0) state.resetShared();
            }
        }
    } catch (int code) {
        // A failed read ends the reading; what it did not reach keeps its start value and
        // start-up goes on.
        vexa::tools::logging::logIf(applet.getLogger(), vexa::tools::logging::LevelUnresolved, [&] {
            return "design metadata read stopped on process " + std::to_string(port) + " (" +
                   std::to_string(code) + "); the rest keeps its start values";
        });
    }
}

}  // namespace vexa::access
