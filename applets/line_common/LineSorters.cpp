// The tap-geometry sorter forms of the single-camera line blocks, over the table-driven
// line sorter of the access layer.
#include "LineCommon.h"

namespace vexa::line_common {

namespace {

using vexa::access::LineSorterCode;
constexpr std::array<std::int32_t, 10> kFlat{};

// The Full block: taps used U, the tap count T the design is given (U plus its dummy
// taps), the single-tap codes cut to the region.
constexpr LineSorterCode kFullCodes[] = {
    {0x1800000, 1, 1, 0, true, kFlat, 0},                                  // 1X8
    {0x1A00000, 1, 1, 0, true, kFlat, 0},                                  // 1X10
    {0x4200000, 4, 5, 1, false, kFlat, 0},                                 // 4X2
    {0x4210000, 4, 5, 1, false, {0, 0, 1, 1, 0, 0, 0, 1, 1, 0}, 0},        // 4X2E
    {0x5200000, 5, 5, 0, false, kFlat, 0},                                 // 5X2
    {0x8100000, 8, 10, 1, false, kFlat, 0},                                // 8X
    {0xA100000, 10, 10, 0, false, kFlat, 0},                               // 10X
};

template <const vexa::access::LineSorterForm& Form>
void writeSorter(FgPxWrapperImpl& applet, int port, std::int32_t tapGeometry, std::int32_t sensorWidth,
                 std::int32_t, std::int32_t vantagePoint, std::int32_t xOffset, std::int32_t width,
                 std::int32_t, std::int32_t) {
    vexa::access::writeLineTapSorter(Form, applet, port, tapGeometry, sensorWidth, vantagePoint, xOffset,
                                     width);
}

}  // namespace

const vexa::access::LineSorterForm kFullSorter{kFullCodes, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 8}, 8, 0,
                                               false, true, true};
const vexa::access::LineSorterForm kMediumSorter{vexa::access::lineTapCodes(), 4, {0, 1, 2, 3}, 4, 16,
                                                 true, true, false};
const vexa::access::LineSorterForm kRgbSelectsSorter{vexa::access::lineTapCodes().first(11), 4,
                                                     {0, 1, 2, 3}, 4, 16, true, false, false};

namespace detail {
void registerLineSorters() {
    vexa::access::registerTapSorter("lineFull", &writeSorter<kFullSorter>);
    vexa::access::registerTapSorter("lineMedium", &writeSorter<kMediumSorter>);
    vexa::access::registerTapSorter("lineRgbSelects", &writeSorter<kRgbSelectsSorter>);
}
}  // namespace detail

}  // namespace vexa::line_common
