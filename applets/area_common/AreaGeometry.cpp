// Image geometry of the area-scan applets: sensor size, vantage point, tap geometry and
// region of a port, their limits by vantage point and frame-buffer size, the maxima they
// publish, and the Bayer phase that follows them.
//
// Per applet (access constants, with their defaults):
//   sensorWidthLimit 16384, sensorHeightLimit 65535  the X and Y limits without mirroring
//   minimumWidth 8     least FG_WIDTH and FG_SENSORWIDTH
//   minimumHeight 1    least FG_HEIGHT and FG_SENSORHEIGHT
//   widthAlignment 1   FG_WIDTH and FG_XOFFSET in multiples of it (-7080)
//   sensorWidthGranule = widthAlignment   the frame buffer's width bound rounded down to it
//   frameBufferBanks 1 the memory factor of the frame buffer (its banks)
//   frameBufferMemory "Buffer_0_DRAM_A_0_"   where the memory's RamAddressWidth and
//                      RamDataWidth are found
// An applet with the constant bayerPatternStart rewrites its Bayer phase after every
// geometry change.
#include <limits>
#include <string>

#include "AreaCommon.h"
#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "ImageCommon.h"
#include "Logging.h"
#include "PortParameters.h"

namespace vexa::area_common {

namespace error = vexa::core::error;
namespace ids = vexa::access::ids;
using vexa::access::detail::intConstant;
using vexa::access::detail::shadowI32;
using vexa::access::detail::shadowU32;
using vexa::core::SetValue;
using vexa::tables::SetterRow;

namespace {

constexpr std::int32_t kSensorHeight = 200221;

// One axis of the region: its size and offset, the sensor size that bounds it when the
// vantage point mirrors it, and the applet's limit otherwise.
struct Axis {
    std::int32_t size, offset, sensor;
    std::int32_t mirrorBit;  // vantage points with this bit mirror the axis
    vexa::access::LiteralName limit;
    std::int64_t limitDefault;
};
constexpr Axis kX{ids::kWidth, ids::kXOffset, ids::kSensorWidth, 1, "sensorWidthLimit", 0x4000};
constexpr Axis kY{ids::kHeight, ids::kYOffset, kSensorHeight, 2, "sensorHeightLimit", 0xFFFF};

// The port's sensor size on an axis; an applet without a sensor height (the Full
// configurations, bounded by the line counter and never mirrored in y) reads it as 0.
std::uint32_t sensorOf(FgPxWrapperImpl& applet, int port, std::int32_t id) {
    const ShadowCell* cell = applet.portShadow(port).find(id);
    return cell == nullptr ? 0u : static_cast<std::uint32_t>(cell->integer);
}

std::int32_t vantageOf(FgPxWrapperImpl& applet, int port) {
    return shadowI32(applet, port, ids::kVantagePoint);
}

// Vantage points 1 and 3 mirror x, 2 and 3 mirror y; any other value mirrors nothing.
bool mirrors(std::int32_t vantage, const Axis& axis) {
    return vantage >= 0 && vantage <= 3 && (vantage & axis.mirrorBit) != 0;
}

std::int64_t fixedLimit(FgPxWrapperImpl& applet, const Axis& axis) {
    return intConstant(applet, axis.limit, axis.limitDefault);
}

// The bound of offset + size on the axis.
std::int64_t limitOf(FgPxWrapperImpl& applet, int port, const Axis& axis) {
    return mirrors(vantageOf(applet, port), axis) ? std::int64_t{sensorOf(applet, port, axis.sensor)}
                                                  : fixedLimit(applet, axis);
}

// What the limit leaves for one of size and offset beside the other (negative: nothing).
std::int64_t roomBeside(FgPxWrapperImpl& applet, int port, const Axis& axis, std::int32_t other) {
    return limitOf(applet, port, axis) - shadowU32(applet, port, other);
}

void checkFits(FgPxWrapperImpl& applet, int port, const Axis& axis) {
    if (std::int64_t{shadowU32(applet, port, axis.offset)} + shadowU32(applet, port, axis.size) >
        limitOf(applet, port, axis))
        throw error::kOutOfRange;
}

// Bits per pixel of the port's camera type, three components for an RGB type; -2031 for a
// type without a row.
std::uint32_t bitsPerPixel(FgPxWrapperImpl& applet, int port) {
    std::int32_t bits = 8;
    bool three = false;
    vexa::access::decodeCameraLinkCamType(shadowI32(applet, port, ids::kCamType), &bits, &three);
    return static_cast<std::uint32_t>(three ? bits * 3 : bits);
}

// How many pixels wide (`other` the sensor height) or lines high (`other` the sensor width)
// a frame of `bits`-bit pixels may be for the port's frame buffer:
// (2^AW / 2 x DW x banks / bits) / (other + DW - 1). A failed read gives the host's code.
// Design widths that give no capacity (an address width outside 1..62, a data width of 0,
// a memory size beyond 64 bits or a zero divisor) are bad design data: -2031 and one
// level-4 line naming them. A capacity beyond 32 bits (far above every limit) is given as
// the largest 32-bit number.
std::uint32_t frameBufferCapacity(FgPxWrapperImpl& applet, int port, std::uint32_t other,
                                  std::uint32_t bits) {
    // The memory's registers are named after the applet's constant: resolved once.
    const auto memoryWord = [&](vexa::access::LiteralName suffix) {
        const std::int32_t index = vexa::access::designIndexOf(applet, port, suffix, 0, [&] {
            const auto* memory = vexa::access::accessState(applet).accessConstant("frameBufferMemory");
            return std::string(memory != nullptr && memory->form == vexa::tables::ValueForm::Text
                                   ? memory->value.text
                                   : "Buffer_0_DRAM_A_0_") +
                   suffix.text();
        });
        std::uint32_t word = 0;
        vexa::access::readDesign(applet, index, &word, static_cast<std::uint32_t>(port), 2);
        return word;
    };
    const std::uint32_t addressWidth = memoryWord("RamAddressWidth");
    const std::uint32_t dataWidth = memoryWord("RamDataWidth");
    const auto banks = static_cast<std::uint64_t>(intConstant(applet, "frameBufferBanks", 1));
    std::uint64_t capacity = 0;
    const std::uint64_t divisor = std::uint64_t{other} + dataWidth - 1;
    if (addressWidth < 1 || addressWidth > 62 || dataWidth == 0 || bits == 0 || divisor == 0 ||
        __builtin_mul_overflow(std::uint64_t{1} << (addressWidth - 1), std::uint64_t{dataWidth}, &capacity) ||
        __builtin_mul_overflow(capacity, banks, &capacity)) {
        vexa::tools::logging::logIf(applet.getLogger(), vexa::tools::logging::LevelUnresolved, [&] {
            return "frame buffer of process " + std::to_string(port) + " has no capacity: RamAddressWidth " +
                   std::to_string(addressWidth) + ", RamDataWidth " + std::to_string(dataWidth) + ", line length " +
                   std::to_string(other) + ", " + std::to_string(bits) + " bits per pixel";
        });
        throw error::kBindFailed;
    }
    const std::uint64_t result = capacity / bits / divisor;
    return result > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                              : static_cast<std::uint32_t>(result);
}

// The sensor size limits beside the other size: without mirroring in y the applet's
// limits; with it the frame buffer must hold the whole frame (the width bound rounded down
// to the applet's granule).
std::int64_t sensorWidthMax(FgPxWrapperImpl& applet, int port, std::uint32_t height) {
    const std::int64_t limit = fixedLimit(applet, kX);
    if (!mirrors(vantageOf(applet, port), kY)) return limit;
    const std::int64_t capacity = frameBufferCapacity(applet, port, height, bitsPerPixel(applet, port));
    const std::int64_t granule = intConstant(applet, "sensorWidthGranule", intConstant(applet, "widthAlignment", 1));
    const std::int64_t bound = granule > 1 ? capacity / granule * granule : capacity;
    return bound < limit ? bound : limit;
}

std::int64_t sensorHeightMax(FgPxWrapperImpl& applet, int port, std::uint32_t width) {
    const std::int64_t limit = fixedLimit(applet, kY);
    if (!mirrors(vantageOf(applet, port), kY)) return limit;
    const std::int64_t capacity = frameBufferCapacity(applet, port, width, bitsPerPixel(applet, port));
    return capacity < limit ? capacity : limit;
}

std::int64_t sensorWidthMax(FgPxWrapperImpl& applet, int port) {
    return sensorWidthMax(applet, port, sensorOf(applet, port, kSensorHeight));
}
std::int64_t sensorHeightMax(FgPxWrapperImpl& applet, int port) {
    return sensorHeightMax(applet, port, shadowU32(applet, port, ids::kSensorWidth));
}

// The largest sensor size a set takes on one axis (and so the maximum it publishes): at most
// its bound beside the other size, and no larger than leaves the other size within the
// bound this one brings it (which falls as this one grows). At least the size's minimum less
// one: then it takes none.
std::int64_t sensorSizeMax(FgPxWrapperImpl& applet, int port, std::int32_t id, std::int64_t minimum) {
    const bool width = id == ids::kSensorWidth;
    const std::uint32_t other = width ? sensorOf(applet, port, kSensorHeight) : shadowU32(applet, port, ids::kSensorWidth);
    const auto otherFits = [&](std::int64_t v) {
        const auto size = static_cast<std::uint32_t>(v);
        return other <= (width ? sensorHeightMax(applet, port, size) : sensorWidthMax(applet, port, size));
    };
    std::int64_t low = minimum - 1;
    std::int64_t high = width ? sensorWidthMax(applet, port) : sensorHeightMax(applet, port);
    if (high < low || otherFits(high)) return high < low ? low : high;
    // otherFits(low) counts as true; otherFits(high) is false.
    while (high - low > 1) {
        const std::int64_t mid = low + (high - low) / 2;
        (otherFits(mid) ? low : high) = mid;
    }
    return low;
}

std::int64_t minimumOf(FgPxWrapperImpl& applet, std::int32_t id) {
    return id == ids::kSensorWidth || id == ids::kWidth ? intConstant(applet, "minimumWidth", 8)
                                                        : intConstant(applet, "minimumHeight", 1);
}

// The sensor size in effect within the limits of the values stored: a vantage point that
// mirrors y, a camera type with wider pixels, or one sensor size (which bounds the other
// under the mirror) lowers them, and a sensor beyond them could not be stored (a load
// would refuse it). A frame buffer without capacity (bad design data, logged) sets no
// limit here: the size setters refuse with its fault.
void checkSensorFits(FgPxWrapperImpl& applet, int port) {
    try {
        if (std::int64_t{shadowU32(applet, port, ids::kSensorWidth)} > sensorWidthMax(applet, port) ||
            std::int64_t{sensorOf(applet, port, kSensorHeight)} > sensorHeightMax(applet, port))
            throw error::kOutOfRange;
    } catch (int code) {
        if (code != error::kBindFailed) throw;
    }
}

void checkAlignment(FgPxWrapperImpl& applet, std::uint32_t value) {
    const auto multiple = static_cast<std::uint32_t>(intConstant(applet, "widthAlignment", 1));
    if (multiple > 1 && value % multiple != 0) throw error::kAlignment;
}

// The checks of a new value against the port's other values, before it is stored; the
// row's own check (vantage point and tap geometry tables) has run before.
void checkValue(FgPxWrapperImpl& applet, int port, std::int32_t id, std::uint32_t v) {
    const std::int64_t minWidth = minimumOf(applet, ids::kWidth);
    const std::int64_t minHeight = minimumOf(applet, ids::kHeight);
    const auto refuse = [](bool bad) {
        if (bad) throw error::kOutOfRange;
    };
    switch (id) {
    case ids::kSensorWidth:
    case kSensorHeight: {
        const std::int64_t minimum = minimumOf(applet, id);
        refuse(v < minimum || v > sensorSizeMax(applet, port, id, minimum));
        return;
    }
    case ids::kWidth:
        refuse(v < minWidth || v > roomBeside(applet, port, kX, kX.offset));
        checkAlignment(applet, v);
        return;
    case ids::kXOffset:
        refuse(v > roomBeside(applet, port, kX, kX.size));
        checkAlignment(applet, v);
        return;
    case ids::kHeight: refuse(v < minHeight || v > roomBeside(applet, port, kY, kY.offset)); return;
    case ids::kYOffset: refuse(v > roomBeside(applet, port, kY, kY.size)); return;
    default: return;
    }
}

// The Bayer phase writer of the area blocks: the requested pattern corrected for the
// mirroring of the vantage point and the parity of the region, written to
// Bayer_White_BayerInit, then Bayer_Bayer_BayerInit (type 1). A pattern outside 0..3 is
// written unchanged. It runs inside applyBayerPhase (whole or nothing).
void writeAreaBayerPhase(FgPxWrapperImpl& applet, int port, std::int32_t requested, std::int32_t vantagePoint) {
    std::int32_t effective = requested;
    if (requested >= 0 && requested <= 3) {
        // Parities of the region's distance from the first column and row read; only the
        // lowest bit of each difference counts, so they are taken unsigned.
        const auto u = [&](std::int32_t p) { return shadowU32(applet, port, p); };
        const bool mirrorX = mirrors(vantagePoint, kX);
        const bool mirrorY = mirrors(vantagePoint, kY);
        const std::uint32_t column =
            (mirrorX ? u(ids::kSensorWidth) - u(ids::kWidth) - u(ids::kXOffset) : u(ids::kXOffset)) & 1u;
        const std::uint32_t row =
            (mirrorY ? sensorOf(applet, port, kSensorHeight) - u(ids::kHeight) - u(ids::kYOffset) : u(ids::kYOffset)) & 1u;
        const std::uint32_t flips = ((mirrorX ? 1u : 0u) ^ column) | (((mirrorY ? 1u : 0u) ^ row) << 1);
        effective = static_cast<std::int32_t>(static_cast<std::uint32_t>(requested) ^ flips);
    }
    vexa::access::writeBayerPhaseRegister(applet, port, "Bayer_White_BayerInit", effective, 1);
    vexa::access::writeBayerPhaseRegister(applet, port, "Bayer_Bayer_BayerInit", effective, 1);
}

// With the new value stored: the region still fits on the axes it changes, the sorter and
// the Bayer phase follow, and a region value reaches the frame buffer's window.
void apply(FgPxWrapperImpl& applet, int port, std::int32_t id) {
    const bool x = id == ids::kSensorWidth || id == ids::kVantagePoint || id == ids::kWidth || id == ids::kXOffset;
    const bool y = id == kSensorHeight || id == ids::kVantagePoint || id == ids::kHeight || id == ids::kYOffset;
    if (id == ids::kVantagePoint || id == ids::kSensorWidth || id == kSensorHeight) checkSensorFits(applet, port);
    if (x) checkFits(applet, port, kX);
    if (y) checkFits(applet, port, kY);
    const auto value = [&](std::int32_t p) { return shadowI32(applet, port, p); };
    vexa::access::writeTapGeometrySorter(applet, port, value(ids::kTapGeometry), value(ids::kSensorWidth),
                                         static_cast<std::int32_t>(sensorOf(applet, port, kSensorHeight)), value(ids::kVantagePoint), value(ids::kXOffset),
                                         value(ids::kWidth), value(ids::kYOffset), value(ids::kHeight));
    if (id == ids::kTapGeometry) return;
    if (vexa::access::accessState(applet).tableConstant("bayerPatternStart") != nullptr)
        vexa::access::applyBayerPhase(applet, port, &writeAreaBayerPhase,
                                      vexa::access::accessState(applet).bayerPattern.at(static_cast<std::size_t>(port)),
                                      value(ids::kVantagePoint));
    const auto window = [&](vexa::access::LiteralName name) {
        vexa::access::detail::writePortInt(applet, port, name, value(id));
    };
    switch (id) {
    case ids::kWidth: window("Buffer_0_DRAM_A_0_XLength"); break;
    case ids::kHeight: window("Buffer_0_DRAM_A_0_YLength"); break;
    case ids::kXOffset: window("Buffer_0_DRAM_A_0_XOffset"); break;
    case ids::kYOffset: window("Buffer_0_DRAM_A_0_YOffset"); break;
    default: return;
    }
}

// One body for the sensor size, vantage point, tap geometry and region: check, keep,
// store, apply, restore on failure (the writes made stay).
void areaGeometry(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    checkValue(applet, port, row.id, static_cast<std::uint32_t>(value.int32));
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value,
                                [&] { apply(applet, port, row.id); });
}

// FG_CAMERA_LINK_CAMTYPE: the sensor size checked against the frame buffer's capacity at
// the new type's pixel size, before the type is set.
void areaCameraType(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    ShadowCell& cell = vexa::access::shadowOf(applet, port, row.id);
    const std::int64_t kept = cell.integer;
    cell.integer = value.int32;
    try {
        checkSensorFits(applet, port);
    } catch (int) {
        cell.integer = kept;
        throw;
    }
    cell.integer = kept;
    vexa::access::detail::setCameraType(applet, row, port, value);
}

// FG_BAYERINIT: the requested pattern, corrected by the phase writer.
void bayerPhase(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        vexa::access::applyBayerPhase(applet, port, &writeAreaBayerPhase, value.int32, vantageOf(applet, port));
    });
}

// --- published maxima (never below 0) --------------------------------------------------------

void publish(FgPxWrapperImpl& applet, int port, std::int32_t id, std::int64_t max) {
    vexa::access::publishLimit(applet, port, id, vexa::access::Limit::Maximum, max < 0 ? 0 : max);
}
void sensorWidthMaxUpdater(FgPxWrapperImpl& a, int p) {
    publish(a, p, ids::kSensorWidth, sensorSizeMax(a, p, ids::kSensorWidth, minimumOf(a, ids::kSensorWidth)));
}
void sensorHeightMaxUpdater(FgPxWrapperImpl& a, int p) {
    publish(a, p, kSensorHeight, sensorSizeMax(a, p, kSensorHeight, minimumOf(a, kSensorHeight)));
}
void widthMax(FgPxWrapperImpl& a, int p) { publish(a, p, kX.size, roomBeside(a, p, kX, kX.offset)); }
void xOffsetMax(FgPxWrapperImpl& a, int p) { publish(a, p, kX.offset, roomBeside(a, p, kX, kX.size)); }
void heightMax(FgPxWrapperImpl& a, int p) { publish(a, p, kY.size, roomBeside(a, p, kY, kY.offset)); }
void yOffsetMax(FgPxWrapperImpl& a, int p) { publish(a, p, kY.offset, roomBeside(a, p, kY, kY.size)); }

}  // namespace

namespace detail {
void registerAreaGeometry() {
    vexa::access::registerSetterBody("areaGeometry", &areaGeometry);
    vexa::access::registerSetterBody("areaCameraType", &areaCameraType);
    vexa::access::registerSetterBody("bayerPhase", &bayerPhase);
    vexa::access::registerUpdater("areaSensorwidthMax", &sensorWidthMaxUpdater);
    vexa::access::registerUpdater("areaSensorheightMax", &sensorHeightMaxUpdater);
    vexa::access::registerUpdater("areaWidthMax", &widthMax);
    vexa::access::registerUpdater("areaXoffsetMax", &xOffsetMax);
    vexa::access::registerUpdater("areaHeightMax", &heightMax);
    vexa::access::registerUpdater("areaYoffsetMax", &yOffsetMax);
}
}  // namespace detail

}  // namespace vexa::area_common
