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

// The dual line RGB sorter's codes: the eleven line codes with their taps and mirror flags
// and four parallel-resort selects (0 2 1 3 where two taps share a region).
using vexa::access::LineSorterCode;
constexpr std::array<std::int32_t, 10> kFlat{};
constexpr std::array<std::int32_t, 10> kSecond{0, 1};
constexpr std::array<std::int32_t, 10> kFirst{1, 0};
constexpr std::uint64_t kPlain = 0x0123ull << 48, kPaired = 0x0213ull << 48;
constexpr LineSorterCode kLineRgbCodes[] = {
    {0x1100000, 1, 1, 0, true, kFlat, kPlain},    {0x1200000, 1, 1, 0, true, kFlat, kPlain},
    {0x1300000, 1, 1, 0, true, kFlat, kPlain},    {0x1400000, 1, 1, 0, true, kFlat, kPlain},
    {0x2100000, 2, 2, 0, false, kFlat, kPlain},   {0x2110000, 2, 2, 0, false, kSecond, kPlain},
    {0x2120000, 2, 2, 0, false, kFirst, kPlain},  {0x2200000, 2, 2, 0, false, kFlat, kPaired},
    {0x2210000, 2, 2, 0, false, kSecond, kPaired}, {0x2220000, 2, 2, 0, false, kFirst, kPaired},
    {0x4100000, 4, 4, 0, false, kFlat, kPlain},
};
constexpr vexa::access::LineSorterForm kLineRgbForm{kLineRgbCodes, 4, {0, 1, 2, 3}, 1, 4, false, false, false};

// One area code: its taps T, the reference-tap mirror flags before the vantage point, the
// sixteen parallel-resort selects (one hex digit each, Select0 first), whether the x extent
// may be cut to the region, and whether two taps share a region (the RGB form's selects
// 0 2 1 3). The Y zones and their order are the code's own bits 8..11 and 0..3.
struct AreaCode {
    std::int32_t code;
    std::int32_t taps;
    std::int32_t mirror[4];
    std::uint64_t selects;
    bool regionCut;
    bool pairedTaps;
};

constexpr AreaCode kAreaCodes[] = {
    {0x1100110, 1, {0, 0, 0, 0}, 0x0123456789ABCDEF, true, false},   // 1X-1Y
    {0x1100210, 2, {0, 0, 0, 0}, 0x024613578ACE9BDF, true, false},   // 1X-2Y
    {0x1100211, 2, {0, 0, 0, 0}, 0x024613578ACE9BDF, true, false},   // 1X-2YE
    {0x1200110, 1, {0, 0, 0, 0}, 0x0123456789ABCDEF, true, false},   // 1X2-1Y
    {0x1200211, 2, {0, 0, 0, 0}, 0x0145236789CDABEF, false, true},   // 1X2-2YE
    {0x1300110, 1, {0, 0, 0, 0}, 0x0123456789ABCDEF, true, false},   // 1X3-1Y
    {0x1400110, 1, {0, 0, 0, 0}, 0x0123456789ABCDEF, true, false},   // 1X4-1Y
    {0x2100110, 2, {0, 0, 0, 0}, 0x024613578ACE9BDF, false, false},  // 2X-1Y
    {0x2110110, 2, {0, 1, 0, 1}, 0x024675318ACEFDB9, false, false},  // 2XE-1Y
    {0x2120110, 2, {1, 0, 1, 0}, 0x64201357ECA89BDF, false, false},  // 2XM-1Y
    {0x2100210, 4, {0, 0, 0, 0}, 0x048C159D26AE37BF, false, false},  // 2X-2Y
    {0x2100211, 4, {0, 0, 0, 0}, 0x048C159D26AE37BF, false, false},  // 2X-2YE
    {0x2110210, 4, {0, 1, 0, 1}, 0x048CD95126AEFB73, false, false},  // 2XE-2Y
    {0x2110211, 4, {0, 1, 0, 1}, 0x048CD95126AEFB73, false, false},  // 2XE-2YE
    {0x2120210, 4, {1, 0, 1, 0}, 0xC840159DEA6237BF, false, false},  // 2XM-2Y
    {0x2120211, 4, {1, 0, 1, 0}, 0xC840159DEA6237BF, false, false},  // 2XM-2YE
    {0x2200110, 2, {0, 0, 0, 0}, 0x0145236789CDABEF, false, true},   // 2X2-1Y
    {0x2210110, 2, {0, 1, 0, 1}, 0x0145763289CDFEBA, false, true},   // 2X2E-1Y
    {0x2220110, 2, {1, 0, 1, 0}, 0x54102367DC98ABEF, false, true},   // 2X2M-1Y
    {0x4100110, 4, {0, 0, 0, 0}, 0x048C159D26AE37BF, false, false},  // 4X-1Y
};

void writeInt(FgPxWrapperImpl& applet, int port, std::int32_t index, std::int32_t value) {
    vexa::access::writeDesign(applet, index, &value, static_cast<std::uint32_t>(port), 2);
}

// The area sorter of both forms (the area RGB form with `Rgb`): taps, zones, the line
// address generator, the frame memory window and the interleaver from the area code, the
// vantage point (0..3), the sensor size and the region. -6000 for a code outside the table,
// another vantage point, or a start line or window that comes out negative, before any
// write; a refused write is thrown at once.
template <bool Rgb>
void writeAreaSorter(FgPxWrapperImpl& applet, int port, std::int32_t tapGeometry,
                     std::int32_t sensorWidth, std::int32_t sensorHeight, std::int32_t vantage,
                     std::int32_t xOffset, std::int32_t width, std::int32_t yOffset,
                     std::int32_t height) {
    const auto u = [](std::int32_t v) { return std::int64_t{static_cast<std::uint32_t>(v)}; };
    const AreaCode* code = nullptr;
    for (const AreaCode& c : kAreaCodes)
        if (c.code == tapGeometry) code = &c;
    if (code == nullptr || vantage < 0 || vantage > 3) throw error::kOutOfRange;
    const bool mirrorX = vantage == 1 || vantage == 3;
    const bool mirrorY = vantage == 2 || vantage == 3;

    // Y part: zones Z, lines per zone L, start line and step per zone, the final memory
    // mode M and the frame height F; sums in 64 bits.
    const std::int64_t zones = (tapGeometry >> 8) & 0xF;
    const bool readUp = (tapGeometry & 0xF) != 0;  // the second zone bottom up
    const std::int64_t h = u(sensorHeight);
    const std::int64_t lines = zones == 1 ? h : h / 2;
    std::int64_t start[2] = {0, zones == 1 ? 0 : (readUp ? h - 1 : h / 2)};
    std::int64_t step[2] = {1, zones == 2 && readUp ? -1 : 1};
    std::int32_t mode = zones == 1 ? 1 : 0;
    const std::int64_t frameHeight = zones == 1 && !mirrorY ? u(yOffset) + u(height) : h;
    if (mirrorY && step[1] == 1) {  // the zones read their lines from the bottom up
        for (std::int64_t z = 0; z < zones; ++z) {
            start[z] += (lines - 1) * step[z];
            step[z] = -step[z];
        }
        mode = 0;
    }

    // X part: the extent, the tap width, the sorter width and the interleaved line length.
    const std::int64_t taps = code->taps;
    const std::int64_t extent = code->regionCut && !mirrorX ? u(xOffset) + u(width) : u(sensorWidth);
    const std::int64_t tapWidth = extent / taps * zones;
    const std::int64_t sorterWidth = (Rgb ? tapWidth : (tapWidth + 3) / 4 * 4) * taps;
    const std::int64_t lineLength = taps / zones * tapWidth;
    if (sorterWidth > std::numeric_limits<std::int32_t>::max()) throw error::kOutOfRange;

    // Tap order and mirror flags: per zone z and tap j of its n taps, the vantage point
    // reverses the taps of a zone (x) and the order of the zones (y).
    std::int32_t order[4] = {0, 1, 2, 3};
    std::int32_t mirror[4] = {code->mirror[0], code->mirror[1], code->mirror[2], code->mirror[3]};
    const std::int64_t n = taps / zones;
    for (std::int64_t z = 0; z < zones; ++z) {
        for (std::int64_t j = 0; j < n; ++j) {
            const std::int64_t at = (mirrorY ? zones - 1 - z : z) * n + j;
            order[at] = static_cast<std::int32_t>(z * n + (mirrorX ? n - 1 - j : j));
            if (mirrorX) mirror[at] = mirror[at] == 0 ? 1 : 0;
        }
    }

    // The stored window: the region, cut to the frame when the memory does not hold it
    // whole. Signed: an offset at or beyond the frame takes its last line.
    std::int64_t yLength = u(height);
    std::int64_t yStart = u(yOffset);
    if (yStart + yLength > frameHeight && mode != 1) {
        if (frameHeight - yStart >= 1) {
            yLength = frameHeight - yStart;
        } else {
            yLength = 1;
            yStart = frameHeight - 1;
        }
    }
    // A sensor too short for its zones (two zones of one line read from the bottom, an
    // empty frame) gives a line before the first: refused before any write.
    if (start[0] < 0 || start[1] < 0 || yStart < 0 || yLength < 0) throw error::kOutOfRange;

    const WriterIds& ids = vexa::access::accessState(applet).writerIds.at(static_cast<std::size_t>(port));
    const AreaSorterIds& area = colourState(applet).areaSorterIds.at(static_cast<std::size_t>(port));
    const auto i32 = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
    writeInt(applet, port, ids[vexa::access::kSorterSensorWidth], i32(sorterWidth));
    writeInt(applet, port, ids[vexa::access::kSorterVantagePoint], mirrorX ? 1 : 0);
    writeInt(applet, port, ids[vexa::access::kSorterTapWidth], i32(tapWidth));
    writeInt(applet, port, ids[vexa::access::kSorterTapCount], code->taps);
    writeInt(applet, port, area[kZones], i32(zones));
    writeInt(applet, port, area[kMemoryMode], 1);
    writeInt(applet, port, area[kWindowLength], i32(yLength));
    writeInt(applet, port, area[kWindowOffset], i32(yStart));
    writeInt(applet, port, area[kFrameHeight], i32(frameHeight));
    writeInt(applet, port, area[kMemoryMode], mode);
    writeInt(applet, port, area[kLineLength], i32(lineLength));
    vexa::access::writeBlock(applet, port, ids[vexa::access::kSorterTapOrder], order, 4);
    vexa::access::writeBlock(applet, port, ids[vexa::access::kSorterMirror], mirror, 4);
    std::int32_t startLines[2] = {i32(start[0]), i32(start[1])};
    std::int32_t steps[2] = {i32(step[0]), i32(step[1])};
    vexa::access::writeBlock(applet, port, area[kStartLines], startLines, 2);
    vexa::access::writeBlock(applet, port, area[kLineSteps], steps, 2, 1);

    if (Rgb) {
        const std::int32_t selects[4] = {0, code->pairedTaps ? 2 : 1, code->pairedTaps ? 1 : 2, 3};
        for (std::size_t k = 0; k < 4; ++k)
            writeInt(applet, port, ids[vexa::access::kSorterSelect0 + k], selects[k]);
        return;
    }
    // Select k is hex digit k; a mirrored x reverses each group of four.
    for (std::size_t k = 0; k < 16; ++k) {
        const std::size_t digit = mirrorX ? (k & ~std::size_t{3}) + 3 - (k & 3) : k;
        writeInt(applet, port, ids[vexa::access::kSorterSelect0 + k],
                 static_cast<std::int32_t>((code->selects >> (60 - 4 * digit)) & 0xF));
    }
}

}  // namespace

void writeLineRgbTapSorter(FgPxWrapperImpl& applet, int port, std::int32_t tapGeometry,
                           std::int32_t sensorWidth, std::int32_t, std::int32_t vantagePoint,
                           std::int32_t xOffset, std::int32_t width, std::int32_t, std::int32_t) {
    vexa::access::writeLineTapSorter(kLineRgbForm, applet, port, tapGeometry, sensorWidth, vantagePoint,
                                     xOffset, width);
}

namespace detail {
void registerTapSorters() {
    vexa::access::registerTapSorter("lineRgb", &writeLineRgbTapSorter);
    vexa::access::registerTapSorter("area", &writeAreaSorter<false>);
    vexa::access::registerTapSorter("areaRgb", &writeAreaSorter<true>);
}
}  // namespace detail

}  // namespace vexa::area_common
