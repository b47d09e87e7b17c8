// Dependent limits: after a successful set, updaters rewrite the maxima that a port's
// parameter descriptions publish for the parameters depending on the new value. They
// change no shadow value and write nothing to the design; the setter engine drops every
// failure of one, and the record keeps its maximum.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "AccessWriters.h"
#include "ImageCommon.h"
#include "ParameterInfoTable.h"
#include "PortParameters.h"
#include "vexa/host_api.h"

namespace vexa::access {

namespace error = vexa::core::error;

namespace detail {
// The integer bounds go through publishMaximum, which clamps them to the record's kind; the two
// rate bounds are real numbers and go through publishReal.
std::int64_t simulatorWidthBound(FgPxWrapperImpl& a, int p);
std::int64_t simulatorLineGapBound(FgPxWrapperImpl& a, int p);
std::int64_t simulatorHeightBound(FgPxWrapperImpl& a, int p);
std::int64_t simulatorFrameGapBound(FgPxWrapperImpl& a, int p);
double simulatorLineRateBound(FgPxWrapperImpl& a, int p);
double simulatorFrameRateBound(FgPxWrapperImpl& a, int p);
}  // namespace detail

// Looks up with find at both levels, so asking for an unknown port or id adds no empty entry to
// the maps. A null result means that the port describes no such parameter.
ParameterInfoNode* descriptionNode(FgPxWrapperImpl& applet, int port, std::int32_t id) {
    const auto process = applet.parameterInfoByProcess.find(port);
    if (process == applet.parameterInfoByProcess.end()) return nullptr;
    const auto node = process->second.find(id);
    return node == process->second.end() ? nullptr : node->second;
}

// Takes 64 bits so that callers can calculate without wrapping; the value is narrowed only here. A
// missing record, or one of another kind than the two integer ones, is left alone without an
// error.
void publishLimit(FgPxWrapperImpl& applet, int port, std::int32_t id, Limit which, std::int64_t value) noexcept {
    ParameterInfoNode* node = descriptionNode(applet, port, id);
    if (node == nullptr) return;
    const bool minimum = which == Limit::Minimum;
    if (node->kind == PARAMINFO_INT32) {
        // Clamped, not cut: 5000000000 becomes 2147483647. Negative values survive in a signed
        // record.
        const auto v = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
        minimum ? ParameterInfoTable::setInt32Minimum(node, v) : ParameterInfoTable::setInt32Maximum(node, v);
    } else if (node->kind == PARAMINFO_UINT32) {
        // An unsigned record turns a negative limit into 0: a line limit of 1000 less an offset of
        // 1200 gives -200 and is published as 0.
        const auto v = static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, UINT32_MAX));
        minimum ? ParameterInfoTable::setUInt32Minimum(node, v) : ParameterInfoTable::setUInt32Maximum(node, v);
    }
}

namespace {

// The maximum of an integer record.
void publishMaximum(FgPxWrapperImpl& applet, int port, std::int32_t id, std::int64_t max) {
    publishLimit(applet, port, id, Limit::Maximum, max);
}

// A double maximum not above the smallest positive normal double (or NaN) becomes that value.
void publishReal(FgPxWrapperImpl& applet, int port, std::int32_t id, double max) {
    ParameterInfoNode* node = descriptionNode(applet, port, id);
    if (node == nullptr || node->kind != PARAMINFO_DOUBLE) return;
    // For a double, min() is the smallest positive normal value, not the most negative one.
    constexpr double kFloor = std::numeric_limits<double>::min();
    // Written as max > kFloor because a comparison with NaN is false, so NaN takes the floor along
    // with 0 and negative values.
    ParameterInfoTable::setDoubleMaximum(node, (max > kFloor) ? max : kFloor);
}

using detail::shadowI32;
using detail::shadowReal;
using detail::shadowU32;

// The longest line that offset and width may fill together. Vantage points 1 and 3 tie it to the
// port's sensor width; the others use the applet's maximal line length. The signed 64-bit result
// lets callers subtract a 32-bit value without wrapping below 0.
std::int64_t lineLimit(FgPxWrapperImpl& applet, int port) {
    // An applet without a vantage point reads the image from the top left.
    const std::int32_t vantage = applet.portShadow(port).has(ids::kVantagePoint)
                                     ? shadowI32(applet, port, ids::kVantagePoint)
                                     : 0;
    return (vantage == 1 || vantage == 3) ? std::int64_t{shadowU32(applet, port, ids::kSensorWidth)}
                                          : std::int64_t{detail::maxLineLength(applet)};
}

void sensorWidthMax(FgPxWrapperImpl& applet, int port) {
    // Both outputs are null, so nothing decoded is used here. The call matters only if it throws,
    // which ends the updater before the maximum is published.
    decodeCameraLinkCamType(shadowI32(applet, port, ids::kCamType), nullptr, nullptr);
    publishMaximum(applet, port, ids::kSensorWidth, detail::maxLineLength(applet));
}
// What the offset leaves of the line: with a limit of 4096 and an offset of 96 the width may reach
// 4000.
void widthMax(FgPxWrapperImpl& applet, int port) {
    publishMaximum(applet, port, ids::kWidth, lineLimit(applet, port) - shadowU32(applet, port, ids::kXOffset));
}
// The counterpart of widthMax: with a limit of 4096 and a width of 1024 the offset may reach 3072.
void xOffsetMax(FgPxWrapperImpl& applet, int port) {
    publishMaximum(applet, port, ids::kXOffset, lineLimit(applet, port) - shadowU32(applet, port, ids::kWidth));
}
// The applet's largest height and y offset (access constant heightLimit, 0xFFFFFF by default).
std::int64_t heightLimit(FgPxWrapperImpl& applet) { return detail::intConstant(applet, "heightLimit", 0xFFFFFF); }
// Unlike width and x offset, height and y offset do not reduce each other; both get the full
// limit, 16777215 by default.
void heightMax(FgPxWrapperImpl& applet, int port) { publishMaximum(applet, port, ids::kHeight, heightLimit(applet)); }
void yOffsetMax(FgPxWrapperImpl& applet, int port) { publishMaximum(applet, port, ids::kYOffset, heightLimit(applet)); }
void customBitShiftMax(FgPxWrapperImpl& applet, int port) {
    // One less than the format's bit count, so that a shift leaves at least one bit: 12 bits give
    // a maximum of 11.
    publishMaximum(applet, port, ids::kCustomBitShift, formatBits(shadowI32(applet, port, ids::kFormat)) - 1);
}

void simulatorWidthMax(FgPxWrapperImpl& a, int p) {
    publishMaximum(a, p, ids::kSimWidth, detail::simulatorWidthBound(a, p));
}
void simulatorLineGapMax(FgPxWrapperImpl& a, int p) {
    publishMaximum(a, p, ids::kSimLineGap, detail::simulatorLineGapBound(a, p));
}
void simulatorHeightMax(FgPxWrapperImpl& a, int p) {
    publishMaximum(a, p, ids::kSimHeight, detail::simulatorHeightBound(a, p));
}
void simulatorFrameGapMax(FgPxWrapperImpl& a, int p) {
    publishMaximum(a, p, ids::kSimFrameGap, detail::simulatorFrameGapBound(a, p));
}
void simulatorLineRateMax(FgPxWrapperImpl& a, int p) {
    publishReal(a, p, ids::kSimLineRate, detail::simulatorLineRateBound(a, p));
}
void simulatorFrameRateMax(FgPxWrapperImpl& a, int p) {
    publishReal(a, p, ids::kSimFrameRate, detail::simulatorFrameRateBound(a, p));
}

}  // namespace

void refreshSimulatorLimits(FgPxWrapperImpl& applet, int port) noexcept {
    // Each updater has its own try block, so one that throws does not keep the later ones from
    // publishing. Since the function is noexcept, an exception that got out would end the process.
    for (const auto updater : {&simulatorWidthMax, &simulatorLineGapMax, &simulatorHeightMax,
                               &simulatorFrameGapMax, &simulatorLineRateMax, &simulatorFrameRateMax}) {
        try {
            updater(applet, port);
        } catch (...) {
            // The record keeps its maximum, as after any failed updater.
        }
    }
}

namespace {

constexpr double kLongestExposure = 1048.568;

// In modes 1 and 6 the exposure may not outlast the line period: a period of 50 gives 50, a period
// of 2000 gives 1048.568. In the other modes the period plays no part. fmin returns the constant
// if the period is NaN.
void lineExposureMax(FgPxWrapperImpl& a, int p) {
    const std::int32_t mode = shadowI32(a, p, ids::kLineTriggerMode);
    const double period = shadowReal(a, p, ids::kLinePeriod);
    publishReal(a, p, ids::kLineExposure,
                (mode == 1 || mode == 6) ? std::fmin(period, kLongestExposure) : kLongestExposure);
}
// The delay may reach one full line period, whatever the trigger mode. A period of 0 is published
// as publishReal's floor.
void lineTriggerDelayMax(FgPxWrapperImpl& a, int p) {
    publishReal(a, p, ids::kLineTriggerDelay, shadowReal(a, p, ids::kLinePeriod));
}

// The monitor's pixel maximum, from the host's record of the selected point's
// "<path>_PixelValue"; 0 for an "Inject" point. A missing host tree or record leaves the
// published maximum.
void debugOutPixelMax(FgPxWrapperImpl& a, int p) {
    const DebugPointTable& table = accessState(a).debugPoints.at(static_cast<std::size_t>(p));
    const std::int32_t source = shadowI32(a, p, ids::kDebugSource);
    // The selection is checked against the rows that were read. A throw here or below reaches no
    // record, so the last published maximum stays.
    if (source < 0 || source >= table.count) throw error::kOutOfRange;
    const DebugPointEntry& point = table.entries[static_cast<std::size_t>(source)];
    // Settled before any id is needed, so an Inject point gets its 0 even when the host does not
    // know its pixel value name.
    if (point.type != kDebugInjectMonitor) {
        publishMaximum(a, p, ids::kDebugOutPixel, 0);
        return;
    }
    // Uses the ids kept for the selected row, so repeated updates for the same selection look up
    // no names.
    const std::int32_t id = selectedPointId(a, p, kPartPixelValue);
    if (id < 1) throw error::kBindFailed;
    const HostParameterInfoNode* node = findParameterInfoNode(a.hostGetParameterInfo(), id);
    if (node == nullptr) throw error::kBindFailed;
    // The host's unsigned maximum is widened to 64 bits; publishLimit then fits it to the kind of
    // the port's own record.
    publishMaximum(a, p, ids::kDebugOutPixel, node->value.u32.max);
}

}  // namespace

// The texts are lookup keys, and some differ from the function names in case or wording:
// xoffsetMax stands for xOffsetMax, customBitShiftRightMax for customBitShiftMax. Renaming a
// function is harmless, changing a key is not.
void registerDependentLimits() {
    registerUpdater("sensorwidthMax", &sensorWidthMax);
    registerUpdater("widthMax", &widthMax);
    registerUpdater("heightMax", &heightMax);
    registerUpdater("xoffsetMax", &xOffsetMax);
    registerUpdater("yoffsetMax", &yOffsetMax);
    registerUpdater("customBitShiftRightMax", &customBitShiftMax);
    registerUpdater("simulatorWidthMax", &simulatorWidthMax);
    registerUpdater("simulatorLineGapMax", &simulatorLineGapMax);
    registerUpdater("simulatorHeightMax", &simulatorHeightMax);
    registerUpdater("simulatorFrameGapMax", &simulatorFrameGapMax);
    registerUpdater("simulatorLinerateMax", &simulatorLineRateMax);
    registerUpdater("simulatorFramerateMax", &simulatorFrameRateMax);
    registerUpdater("lineexposureMax", &lineExposureMax);
    registerUpdater("linetriggerdelayMax", &lineTriggerDelayMax);
    registerUpdater("debugoutpixelMax", &debugOutPixelMax);
}

// One call registers the geometry, output format and simulator groups together with the updaters
// above. The debug point bodies are not among them, although debugoutpixelMax is; they have
// registerDebugPointBodies.
void registerImageAccess() {
    detail::registerGeometry();
    detail::registerOutputFormat();
    detail::registerSimulator();
    registerDependentLimits();
}

}  // namespace vexa::access
