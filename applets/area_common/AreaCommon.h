#pragma once
// Geometry and colour routines shared by the colour and area applets, written once and
// parameterised by port, applet constants and the setter rows: the tap-geometry sorter
// variants, the area image geometry with its frame-buffer limits and Bayer phase, and the
// per-colour lookup tables with their LUT files and value accessors.
// Every routine takes the port; port p writes Device1_Process<p>_... with DMA index p.
//
// A family that uses them calls registerAreaCommon() in its registerFamily() and takes
// makeColourState for its FamilyHooks::makeState. What an applet uses is chosen by its
// rows and access constants:
//   setter/getter bodies  "colourLutValue", "areaGeometry", "bayerPhase"
//   updaters              "areaSensorwidthMax", "areaSensorheightMax", "areaWidthMax",
//                         "areaHeightMax", "areaXoffsetMax", "areaYoffsetMax"
//   access constant       tapSorter = lineRgb | area | areaRgb   (tap-geometry sorter variant)
//   access constant       lutForm = colour            (three tables per port)
//   access constants      of the area geometry: see AreaGeometry.cpp
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "AccessLayer.h"

namespace vexa::area_common {

// The design parameters of one port that the area sorter writes beside the sorter's own
// (AccessState::writerIds), resolved by name once per applet object (-1 when the applet's
// list lacks one).
enum AreaSorterParam : std::size_t {
    kZones, kMemoryMode, kWindowLength, kWindowOffset, kFrameHeight, kLineLength, kStartLines,
    kLineSteps, kAreaSorterParamCount
};
using AreaSorterIds = std::array<std::int32_t, kAreaSorterParamCount>;

// The access state of the families that use these routines: beside AccessState, the red,
// green and blue tables of each port (2^lutInBits entries each, the width the applet
// publishes, all 0 at start; empty in applets without the colour LUT form) with their
// design parameters, and the area sorter's design parameters.
class ColourState : public vexa::access::AccessState {
public:
    ColourState(FgPxWrapperImpl& applet, const vexa::tables::AccessRows& rows);
    static constexpr std::uint32_t kKind = 1u;  // in derivedKinds

    static constexpr int kChannels = 3;  // red, green, blue
    std::array<std::array<std::vector<std::int32_t>, kChannels>, 2> colourLut{};
    std::array<std::array<std::int32_t, kChannels>, 2> colourLutDesign{};
    std::array<AreaSorterIds, 2> areaSorterIds{};
};

// FamilyHooks::makeState of the families that use these routines.
std::unique_ptr<vexa::core::FamilyState> makeColourState(FgPxWrapperImpl& applet,
                                                         const vexa::tables::AccessRows& rows);
// The applet's ColourState; -2090 when the family made another state.
ColourState& colourState(FgPxWrapperImpl& applet);

// Registers the bodies, getters, sorter variants and LUT forms of this library by name.
void registerAreaCommon();

// --- tap-geometry sorter -------------------------------------------------------------------

// The line RGB sorter: taps and their order, mirror flags and the four parallel-resort
// selects from the line code (no Y part), the vantage point (0 or 1) and the region.
// -6000 for a code outside its table or another vantage point, before any write; a refused
// write is thrown at once. Sensor height, y offset and height are not used.
void writeLineRgbTapSorter(FgPxWrapperImpl& applet, int port, std::int32_t tapGeometry,
                           std::int32_t sensorWidth, std::int32_t sensorHeight,
                           std::int32_t vantagePoint, std::int32_t xOffset, std::int32_t width,
                           std::int32_t yOffset, std::int32_t height);

// --- per-colour lookup tables ----------------------------------------------------------------

// With FG_LUT_TYPE 3: the three tables from offset, gain, gamma and invert, written red,
// green, blue (one block each, whole or nothing: vexa::access::writeLutTables; with
// `changedOnly` a table its copy holds is not written again); else nothing.
void updateColourLut(FgPxWrapperImpl& applet, int port, bool changedOnly);
// With FG_LUT_TYPE 0 and a path: the "[red]", "[green]", "[blue]" sections of a LUT data
// file replace the first min(nrOfElements, N) entries of their tables (-2076 when the file
// does not open, -5001 when a section is missing, declares an absurd count or holds a value
// outside 0 .. the output maximum; the tables are then unchanged), then the three tables
// are written.
void loadColourLutFile(FgPxWrapperImpl& applet, int port, const char* path);
// The three tables as a LUT data file (ids 0, 1, 2); nothing for an empty path, -5001 when
// the file cannot be written.
void saveColourLutFile(FgPxWrapperImpl& applet, int port, const char* path);

}  // namespace vexa::area_common
