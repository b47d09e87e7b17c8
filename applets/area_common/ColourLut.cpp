// Per-colour lookup tables: the colour applets' state, the processing rebuild, the LUT data
// files and the element and block accessors of FG_LUT_VALUE_RED, _GREEN and _BLUE.
#include <array>
#include <string>
#include <vector>

#include "AreaCommon.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "LutFile.h"
#include "PortParameters.h"
#include "vexa/host_api.h"

namespace vexa::area_common {

namespace error = vexa::core::error;
namespace id = vexa::access::id;
using vexa::access::LutChannel;
using vexa::core::SetValue;

namespace {

// The position in this list is the channel number used throughout: 0 red, 1 green, 2 blue. The
// section names below, the parameter ids and the two state arrays follow the same order, so they
// must change together.
constexpr const char* kChannelDesign[ColourState::kChannels] = {
    "LookupTable_R_LUTcontent", "LookupTable_G_LUTcontent", "LookupTable_B_LUTcontent"};
constexpr const char* kChannelSection[ColourState::kChannels] = {"[red]", "[green]", "[blue]"};
constexpr std::int32_t kLutValueRed = 300009;  // _GREEN and _BLUE follow

// Returns the live copy, not a snapshot: writing through the reference would change what getters
// and saved files show without the design having the value. A port or channel outside the arrays
// throws std::out_of_range.
std::vector<std::int32_t>& tableOf(ColourState& state, int port, int channel) {
    return state.colourLut.at(static_cast<std::size_t>(port)).at(static_cast<std::size_t>(channel));
}

// Sends the port's three new tables (red, green, blue) whole or nothing: each copy takes
// its table once the design took it (vexa::access::writeLutTables).
void writeAllTables(FgPxWrapperImpl& applet, ColourState& state, int port,
                    std::array<std::vector<std::int32_t>, ColourState::kChannels>&& tables,
                    bool changedOnly = false) {
    // The new tables are moved into this list, so the caller's array holds nothing useful after
    // the call.
    std::vector<vexa::access::LutTableWrite> writes;
    for (int c = 0; c < ColourState::kChannels; ++c)
        writes.push_back({tableOf(state, port, c),
                          state.colourLutDesign.at(static_cast<std::size_t>(port))[static_cast<std::size_t>(c)],
                          std::move(tables[static_cast<std::size_t>(c)])});
    vexa::access::writeLutTables(applet, port, writes, changedOnly);
}

// Type 3 lets updateColourLut compute the tables and type 0 lets loadColourLutFile fill them; each
// returns without an error for other types.
std::int64_t lutType(FgPxWrapperImpl& applet, int port) {
    return vexa::access::shadowInt(applet, port, id::kLutType);
}

// Picks the channel by the id's distance from the red one: 300009 gives 0 and 300011 gives 2,
// while 300012 gives 3 and is refused as an invalid argument. The result bundles the stored table,
// its design index and the largest entry value.
LutChannel channelOf(FgPxWrapperImpl& applet, int port, std::int32_t parameter) {
    ColourState& state = colourState(applet);
    const int channel = parameter - kLutValueRed;
    if (channel < 0 || channel >= ColourState::kChannels) throw error::kInvalidArgument;
    return {tableOf(state, port, channel),
            state.colourLutDesign.at(static_cast<std::size_t>(port))[static_cast<std::size_t>(channel)],
            state.lutMaximum()};
}

// One body serves the three colour parameters; the row's id alone selects the table.
void colourLutValue(FgPxWrapperImpl& applet, const vexa::tables::SetterRow& row, int port,
                    const SetValue& value) {
    vexa::access::setLutValue(applet, channelOf(applet, port, row.id), port, value);
}

void colourLutValueGetter(FgPxWrapperImpl& applet, std::int32_t parameter, int port, void* out,
                          int type) {
    vexa::access::getLutValue(channelOf(applet, port, parameter), out, type);
}

}  // namespace

ColourState::ColourState(FgPxWrapperImpl& applet, const vexa::tables::AccessRows& accessRows)
    : AccessState(applet, accessRows) {
    // This bit is what colourState() tests before its downcast, so without it each later lookup
    // would throw. It is or-ed in to keep bits already set.
    derivedKinds |= kKind;
    // Position k here becomes slot k of areaSorterIds, which the area tap sorter reads by named
    // index. Reordering the names would send its writes to the wrong registers.
    static constexpr const char* kAreaSorterNames[kAreaSorterParamCount] = {
        "Buffer_0_LineAddrGen_Taps",          "Buffer_0_DRAM_A_0_OperationMode",
        "Buffer_0_DRAM_A_0_YLength",          "Buffer_0_DRAM_A_0_YOffset",
        "Buffer_0_DRAM_A_0_InputFrameHeight", "Buffer_0_InterleaveLines_LineLength",
        "Buffer_0_LineAddrGen_StartLine",     "Buffer_0_LineAddrGen_StepLine"};
    for (int port = 0; port < 2 && port < applet.processCount(); ++port)
        for (std::size_t k = 0; k < kAreaSorterParamCount; ++k)
            areaSorterIds[static_cast<std::size_t>(port)][k] =
                vexa::access::resolveDesignIndex(applet, port, kAreaSorterNames[k]);
    // No colour tables in an applet without the colour form or without published widths
    // (the rebuild then refuses).
    if (lutForm == nullptr || lutInBits == 0) return;
    // One entry per input value, so 10 input bits would give 1024 entries.
    const std::size_t entries = std::size_t{1} << lutInBits;
    for (int port = 0; port < 2 && port < applet.processCount(); ++port) {
        for (int c = 0; c < kChannels; ++c) {
            // This fixes the table length for the later code: rebuilds and file loads take their
            // size from the stored table.
            colourLut[static_cast<std::size_t>(port)][static_cast<std::size_t>(c)].assign(entries, 0);
            colourLutDesign[static_cast<std::size_t>(port)][static_cast<std::size_t>(c)] =
                vexa::access::resolveDesignIndex(applet, port, kChannelDesign[c]);
        }
    }
}

std::unique_ptr<vexa::core::FamilyState> makeColourState(FgPxWrapperImpl& applet,
                                                         const vexa::tables::AccessRows& rows) {
    return std::make_unique<ColourState>(applet, rows);
}

ColourState& colourState(FgPxWrapperImpl& applet) {
    // Every family state is an AccessState (accessState()).
    auto* state = static_cast<vexa::access::AccessState*>(applet.familyState());
    // The check has to come before the cast, because static_cast would accept a state of another
    // kind without complaint.
    if (state == nullptr || (state->derivedKinds & ColourState::kKind) == 0) throw error::kInternalFailure;
    return static_cast<ColourState&>(*state);
}

// Computes one curve from the port's gain, gamma, offset and invert settings and sends it to the
// three channels, replacing their former contents.
void updateColourLut(FgPxWrapperImpl& applet, int port, bool changedOnly) {
    if (lutType(applet, port) != 3) return;
    ColourState& state = colourState(applet);
    // Without widths the constructor left the tables empty, so there is no room to build a curve
    // in.
    if (state.lutInBits == 0) throw error::kInternalFailure;
    const double gain = vexa::access::shadowReal(applet, port, id::kProcessingGain);
    const double gamma = vexa::access::shadowReal(applet, port, id::kProcessingGamma);
    const double offset = vexa::access::shadowReal(applet, port, id::kProcessingOffset);
    const auto invert = static_cast<std::int32_t>(vexa::access::shadowInt(applet, port, id::kProcessingInvert));
    std::array<std::vector<std::int32_t>, ColourState::kChannels> tables;
    for (int c = 0; c < ColourState::kChannels; ++c) {
        auto& table = tables[static_cast<std::size_t>(c)];
        // buildGammaLut gets a bare pointer, so the vector must have its full length before the
        // call.
        table.resize(tableOf(state, port, c).size());
        vexa::access::buildGammaLut(table.data(), state.lutInBits, state.lutOutBits, gain, gamma, offset, invert);
    }
    writeAllTables(applet, state, port, std::move(tables), changedOnly);
}

// A null or empty path is a silent no-op, as is a LUT type other than 0.
void loadColourLutFile(FgPxWrapperImpl& applet, int port, const char* path) {
    if (lutType(applet, port) != 0 || path == nullptr || *path == '\0') return;
    ColourState& state = colourState(applet);
    // Every section is read into a copy first, all from one reading of the file, so that a
    // bad section changes no table and the channels come from one version of the file
    // (LutFile::applyLutSections: the first min(nrOfElements, N) entries are replaced).
    std::array<std::vector<std::int32_t>, ColourState::kChannels> copies;
    std::array<std::vector<std::int32_t>*, ColourState::kChannels> targets{};
    std::array<std::string_view, ColourState::kChannels> sections;
    for (int c = 0; c < ColourState::kChannels; ++c) {
        const auto i = static_cast<std::size_t>(c);
        // Starting from the current table keeps the entries that a shorter section doesn't reach:
        // with 1024 entries and a section of 256, entries 256 to 1023 stay as they are.
        copies[i] = tableOf(state, port, c);
        // These pointers lead into copies, which therefore must not be moved until the file has
        // been read.
        targets[i] = &copies[i];
        sections[i] = kChannelSection[c];
    }
    vexa::access::readLutFile(applet, path, [&](LutFile& file) {
        return file.applyLutSections(path, sections, targets, state.lutMaximum());
    });
    writeAllTables(applet, state, port, std::move(copies));
}

// Writes the stored copies without reading the design back. Unlike loading, saving does not depend
// on the LUT type, so computed tables can be exported too.
void saveColourLutFile(FgPxWrapperImpl& applet, int port, const char* path) {
    if (path == nullptr || *path == '\0') return;
    ColourState& state = colourState(applet);
    std::array<LutTable, ColourState::kChannels> tables;
    for (int c = 0; c < ColourState::kChannels; ++c) {
        LutTable& t = tables[static_cast<std::size_t>(c)];
        t.values = tableOf(state, port, c);
        t.id = c;
        // Taken from the copied values, so it must follow the assignment above.
        t.nrOfElements = static_cast<std::uint32_t>(t.values.size());
        t.format = 0;
        t.number = 0;
    }
    vexa::access::writeLutFile(
        applet, path, [&](LutFile& file) { return file.writeRgbLut(path, tables[0], tables[1], tables[2]); });
}

namespace detail {
void registerColourLut() {
    // Registers the rebuild, load and save functions together under one form name, in that order.
    vexa::access::registerLutForm("colour", {&updateColourLut, &loadColourLutFile, &saveColourLutFile});
    // Setter and getter share one name in separate registries.
    vexa::access::registerSetterBody("colourLutValue", &colourLutValue);
    vexa::access::registerGetterBody("colourLutValue", &colourLutValueGetter);
}
}  // namespace detail

}  // namespace vexa::area_common
