// Tap-geometry sorter variants. Each recomputes and rewrites the port's whole sorter block
// from its arguments and keeps no state.
#include <cstdint>
#include <limits>

#include "AreaCommon.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "vexa/host_api.h"

namespace vexa::area_common {

namespace error = vexa::core::error;
using vexa::access::WriterIds;

namespace {

// One line code: taps T, the reference-tap mirror flags before the vantage point, the four
// parallel-resort selects, and whether the x extent may be cut to the region.
struct LineRgbCode {
    std::int32_t code;
    std::int32_t taps;
    std::int32_t mirror[4];
    std::int32_t selects[4];
    bool regionCut;
};

constexpr LineRgbCode kLineRgbCodes[] = {
    {0x1100000, 1, {0, 0, 0, 0}, {0, 1, 2, 3}, true},   // 1X
    {0x1200000, 1, {0, 0, 0, 0}, {0, 1, 2, 3}, true},   // 1X2
    {0x1300000, 1, {0, 0, 0, 0}, {0, 1, 2, 3}, true},   // 1X3
    {0x1400000, 1, {0, 0, 0, 0}, {0, 1, 2, 3}, true},   // 1X4
    {0x2100000, 2, {0, 0, 0, 0}, {0, 1, 2, 3}, false},  // 2X
    {0x2110000, 2, {0, 1, 0, 0}, {0, 1, 2, 3}, false},  // 2XE
    {0x2120000, 2, {1, 0, 0, 0}, {0, 1, 2, 3}, false},  // 2XM
    {0x2200000, 2, {0, 0, 0, 0}, {0, 2, 1, 3}, false},  // 2X2
    {0x2210000, 2, {0, 1, 0, 0}, {0, 2, 1, 3}, false},  // 2X2E
    {0x2220000, 2, {1, 0, 0, 0}, {0, 2, 1, 3}, false},  // 2X2M
    {0x4100000, 4, {0, 0, 0, 0}, {0, 1, 2, 3}, false},  // 4X
};

void writeInt(FgPxWrapperImpl& applet, int port, std::int32_t index, std::int32_t value) {
    vexa::access::writeDesign(applet, index, &value, static_cast<std::uint32_t>(port), 2);
}

void writeBlock(FgPxWrapperImpl& applet, int port, std::int32_t index, std::int32_t* values) {
    FieldValueBlock block{};
    block.valueType = 2;
    block.firstIndex = 0;
    block.count = 4;
    block.values = values;
    vexa::access::writeDesign(applet, index, &block, static_cast<std::uint32_t>(port),
                              VEXA_VALUE_FIELD_BLOCK);
}

}  // namespace

void writeLineRgbTapSorter(FgPxWrapperImpl& applet, int port, std::int32_t tapGeometry,
                           std::int32_t sensorWidth, std::int32_t, std::int32_t vantagePoint,
                           std::int32_t xOffset, std::int32_t width, std::int32_t, std::int32_t) {
    const LineRgbCode* code = nullptr;
    for (const LineRgbCode& c : kLineRgbCodes)
        if (c.code == tapGeometry) code = &c;
    if (code == nullptr || (vantagePoint != 0 && vantagePoint != 1)) throw error::kOutOfRange;

    // The extent in 64 bits, so that an offset and width beyond 32 bits cannot wrap.
    const std::uint64_t extent =
        (code->regionCut && vantagePoint != 1)
            ? std::uint64_t{static_cast<std::uint32_t>(xOffset)} + static_cast<std::uint32_t>(width)
            : std::uint64_t{static_cast<std::uint32_t>(sensorWidth)};
    const std::uint64_t tapWidth = extent / static_cast<std::uint64_t>(code->taps);
    const std::uint64_t sorterWidth = tapWidth * static_cast<std::uint64_t>(code->taps);
    if (sorterWidth > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw error::kOutOfRange;

    std::int32_t order[4] = {0, 1, 2, 3};
    std::int32_t mirror[4] = {code->mirror[0], code->mirror[1], code->mirror[2], code->mirror[3]};
    if (vantagePoint == 1) {
        for (std::int32_t i = 0; i < code->taps; ++i) {
            order[i] = code->taps - 1 - i;
            mirror[i] = mirror[i] == 0 ? 1 : 0;
        }
    }

    const WriterIds& ids = vexa::access::accessState(applet).writerIds.at(static_cast<std::size_t>(port));
    writeInt(applet, port, ids[vexa::access::kSorterSensorWidth], static_cast<std::int32_t>(sorterWidth));
    writeInt(applet, port, ids[vexa::access::kSorterVantagePoint], vantagePoint != 0 ? 1 : 0);
    writeInt(applet, port, ids[vexa::access::kSorterTapWidth], static_cast<std::int32_t>(tapWidth));
    writeInt(applet, port, ids[vexa::access::kSorterTapCount], code->taps);
    writeBlock(applet, port, ids[vexa::access::kSorterTapOrder], order);
    writeBlock(applet, port, ids[vexa::access::kSorterMirror], mirror);
    for (std::size_t k = 0; k < 4; ++k)
        writeInt(applet, port, ids[vexa::access::kSorterSelect0 + k], code->selects[k]);
}

namespace detail {
void registerTapSorters() {
    vexa::access::registerTapSorter("lineRgb", &writeLineRgbTapSorter);
}
}  // namespace detail

}  // namespace vexa::area_common
