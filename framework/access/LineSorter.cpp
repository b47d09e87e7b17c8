// The table-driven line tap-geometry sorter: one writer for every sorter block form of the
// line designs (the gray sorter of the dual and Medium applets, the single-camera RGB
// sorter with its sixteen selects, the Full sorter with ten taps, the dual RGB sorter with
// four selects). A form says which codes it knows and which registers its block has.
#include <algorithm>
#include <limits>

#include "AccessLayer.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "vexa/host_api.h"

namespace vexa::access {

namespace error = vexa::core::error;

namespace {

constexpr std::array<std::int32_t, 10> kFlat{};
constexpr std::array<std::int32_t, 10> kSecondMirrored{0, 1};
constexpr std::array<std::int32_t, 10> kFirstMirrored{1, 0};
constexpr std::array<std::int32_t, 10> kUpperMirrored{0, 0, 1, 1};

constexpr LineSorterCode kLineTapCodes[] = {
    {0x1100000, 1, 1, 0, true, kFlat, 0x0123456789ABCDEF},            // 1X
    {0x1200000, 1, 1, 0, true, kFlat, 0x0123456789ABCDEF},            // 1X2
    {0x1300000, 1, 1, 0, true, kFlat, 0x0123456789ABCDEF},            // 1X3
    {0x1400000, 1, 1, 0, true, kFlat, 0x0123456789ABCDEF},            // 1X4
    {0x2100000, 2, 2, 0, false, kFlat, 0x024613578ACE9BDF},           // 2X
    {0x2110000, 2, 2, 0, false, kSecondMirrored, 0x024675318ACEFDB9}, // 2XE
    {0x2120000, 2, 2, 0, false, kFirstMirrored, 0x64201357ECA89BDF},  // 2XM
    {0x2200000, 2, 2, 0, false, kFlat, 0x0145236789CDABEF},           // 2X2
    {0x2210000, 2, 2, 0, false, kSecondMirrored, 0x0145763289CDFEBA}, // 2X2E
    {0x2220000, 2, 2, 0, false, kFirstMirrored, 0x54102367DC98ABEF},  // 2X2M
    {0x4100000, 4, 4, 0, false, kFlat, 0x048C159D26AE37BF},           // 4X
    {0x3100000, 3, 4, 1, false, kFlat, 0x048C159D26AE37BF},           // 3X
    {0x4110000, 4, 4, 0, false, kUpperMirrored, 0x048C159DEA62FB73},  // 4XE
    {0x4200000, 4, 4, 0, false, kFlat, 0x018923AB45CD67EF},           // 4X2
    {0x4210000, 4, 4, 0, false, kUpperMirrored, 0x018923ABDC54FE76},  // 4X2E
};

void writeInt(FgPxWrapperImpl& applet, int port, std::int32_t index, std::int32_t value) {
    writeDesign(applet, index, &value, static_cast<std::uint32_t>(port), 2);
}

void writeBlock(FgPxWrapperImpl& applet, int port, std::int32_t index, std::int32_t* values,
                std::uint32_t count) {
    FieldValueBlock block{};
    block.valueType = 2;
    block.firstIndex = 0;
    block.count = count;
    block.values = values;
    writeDesign(applet, index, &block, static_cast<std::uint32_t>(port), VEXA_VALUE_FIELD_BLOCK);
}

}  // namespace

std::span<const LineSorterCode> lineTapCodes() { return kLineTapCodes; }

void writeLineTapSorter(const LineSorterForm& form, FgPxWrapperImpl& applet, int port,
                        std::int32_t tapGeometry, std::int32_t sensorWidth,
                        std::int32_t vantagePoint, std::int32_t xOffset, std::int32_t width) {
    const LineSorterCode* code = nullptr;
    for (const LineSorterCode& c : form.codes)
        if (c.code == tapGeometry) code = &c;
    if (code == nullptr || (vantagePoint != 0 && vantagePoint != 1)) throw error::kOutOfRange;

    // In 64 bits: an offset and width beyond 32 bits must not wrap into range.
    const auto u = [](std::int32_t v) { return std::uint64_t{static_cast<std::uint32_t>(v)}; };
    const auto factor = static_cast<std::uint64_t>(
        std::max<std::int64_t>(accessState(applet).constant("sorterSpanFactor", 1), 1));
    const std::uint64_t span =
        (code->regionCut && vantagePoint != 1 ? u(xOffset) + u(width) : u(sensorWidth)) * factor;
    const std::uint64_t tapWidth = span / static_cast<std::uint64_t>(code->taps);
    const std::uint64_t granule = std::max<std::uint32_t>(form.granule, 1);
    const std::uint64_t sorterWidth =
        (tapWidth + granule - 1) / granule * granule * static_cast<std::uint64_t>(code->tapCount);
    if (sorterWidth > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw error::kOutOfRange;

    std::array<std::int32_t, 10> order = form.startOrder;
    std::array<std::int32_t, 10> mirror = code->mirror;
    for (std::int32_t i = 0; i < code->taps; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (vantagePoint == 1) {
            order[at] = code->taps - 1 - i;
            mirror[at] = mirror[at] == 0 ? 1 : 0;
        } else {
            order[at] = i;
        }
    }

    const WriterIds& ids = accessState(applet).writerIds.at(static_cast<std::size_t>(port));
    writeInt(applet, port, ids[kSorterSensorWidth], static_cast<std::int32_t>(sorterWidth));
    writeInt(applet, port, ids[kSorterVantagePoint], vantagePoint != 0 ? 1 : 0);
    writeInt(applet, port, ids[kSorterTapWidth], static_cast<std::int32_t>(tapWidth));
    writeInt(applet, port, ids[kSorterTapCount], code->tapCount);
    if (form.dummyTaps) writeInt(applet, port, ids[kSorterDummyTaps], code->dummyTaps);
    if (form.enable4x2e) writeInt(applet, port, ids[kSorterEnable4x2e], 0);
    writeBlock(applet, port, ids[kSorterTapOrder], order.data(), form.entries);
    writeBlock(applet, port, ids[kSorterMirror], mirror.data(), form.entries);
    for (std::size_t k = 0; k < form.selectCount && k < 16; ++k) {
        // Select k is hex digit k; a mirrored line reverses each group of four.
        const std::size_t digit =
            form.mirrorSelects && vantagePoint == 1 ? (k & ~std::size_t{3}) + 3 - (k & 3) : k;
        writeInt(applet, port, ids[kSorterSelect0 + k],
                 static_cast<std::int32_t>((code->selects >> (60 - 4 * digit)) & 0xF));
    }
}

}  // namespace vexa::access
