// The camera simulator of a port: geometry, line and frame rate, select mode and pixel
// frequency setters, their computations and the status getters. Requested values are the
// shadow values; effective values (rounded to whole clocks) live in AccessState::simulator.
// Every setter runs its writes as one simulator set (simulatorSet): a failure part-way
// writes back what the set changed and leaves the effective values as they were. Before it
// writes, a setter works out the timing its writes leave and refuses (-6000) one in which a
// rate or size the getters report lies outside its range (within its described range), so
// every accepted state loads back.
// Bounds and rates are computed in doubles, so no product wraps and nothing divides by an
// integer zero.
#include <cmath>
#include <utility>

#include "ImageCommon.h"
#include "PortParameters.h"

namespace vexa::access {

namespace error = vexa::core::error;
using vexa::core::SetValue;
using vexa::tables::SetterRow;

namespace {

constexpr double kClockPeriod = 8e-9;
constexpr std::int64_t kSimulatorSpan = 0x10000;

AccessState::SimulatorGeometry& geometry(FgPxWrapperImpl& applet, int port) {
    return accessState(applet).simulator.at(static_cast<std::size_t>(port));
}

std::int32_t selectMode(FgPxWrapperImpl& applet, int port) {
    return detail::shadowI32(applet, port, ids::kSimSelectMode);
}

double clockOf(FgPxWrapperImpl& applet, int port) { return geometry(applet, port).clock; }

// The gaps as their getters report them: the line gap only in mode 0, the frame gap
// except in mode 2.
std::uint32_t lineGapInForce(FgPxWrapperImpl& applet, int port) {
    return selectMode(applet, port) == 0 ? geometry(applet, port).lineGap : 0;
}
std::uint32_t frameGapInForce(FgPxWrapperImpl& applet, int port) {
    return selectMode(applet, port) == 2 ? 0 : geometry(applet, port).frameGap;
}

std::uint32_t readRegister(FgPxWrapperImpl& applet, int port, WriterParam which) {
    std::uint32_t value = 0;
    readDesign(applet, accessState(applet).writerIds.at(static_cast<std::size_t>(port))[which], &value,
               static_cast<std::uint32_t>(port), 2);
    return value;
}

std::uint32_t sequenceLength(FgPxWrapperImpl& applet, int port) {
    return readRegister(applet, port, kSimulatorSequenceLength);
}

// What the rate computations read: the select mode, the applied width and gaps, the height,
// the pixel frequency of the active clocks (MHz) and the sequence length (clocks). A setter
// fills it with the values its writes would leave, so the rates are known before any write.
struct Timing {
    std::int32_t select = 0;
    double width = 0.0, lineGap = 0.0, height = 0.0, frameGap = 0.0;
    double pixelFrequency = 0.0, sequence = 0.0;
    double pixelsPerClock = 1.0;

    // The gaps as their getters report them.
    double lineGapInForce() const { return select == 0 ? lineGap : 0.0; }
    double frameGapInForce() const { return select == 2 ? 0.0 : frameGap; }

    double lineRate(std::int32_t mode) const {
        switch (mode) {
        case 0: return pixelFrequency * 1e6 / (width + lineGapInForce());
        case 1: return 1.0 / (sequence * kClockPeriod);
        case 2: return pixelsPerClock / (width * kClockPeriod);
        default: throw error::kOutOfTable;
        }
    }
    double frameRate(std::int32_t mode) const {
        const double lines = height + frameGapInForce();
        switch (mode) {
        case 0: return pixelFrequency * 1e6 / ((width + lineGapInForce()) * lines);
        case 1: return lineRate(1) / lines;
        case 2: return 1.0 / (sequence * height * kClockPeriod);
        default: throw error::kOutOfTable;
        }
    }
};

// The timing in effect. The design is read only for what the rates of `mode` need: the
// active clocks in mode 0, the sequence length in modes 1 and 2.
Timing timingInEffect(FgPxWrapperImpl& applet, int port, std::int32_t mode) {
    const auto& g = geometry(applet, port);
    Timing t;
    t.select = selectMode(applet, port);
    t.width = g.width;
    t.lineGap = g.lineGap;
    t.height = detail::shadowU32(applet, port, ids::kSimHeight);
    t.frameGap = g.frameGap;
    t.pixelsPerClock = detail::pixelsPerClock(applet);
    if (mode == 0) t.pixelFrequency = computeCameraSimulatorPixelFrequency(applet, port, 0);
    if (mode == 1 || mode == 2) t.sequence = sequenceLength(applet, port);
    return t;
}

// Both registers read: what a setter starts from.
Timing timingInEffect(FgPxWrapperImpl& applet, int port) {
    Timing t = timingInEffect(applet, port, 0);
    t.sequence = sequenceLength(applet, port);
    return t;
}

// Lowers the bound to trunc(t) when 0 <= t < bound; a negative, infinite or NaN limit
// leaves it.
void lowerTo(std::int64_t& bound, double t) {
    if (std::isfinite(t) && t >= 0.0 && t < static_cast<double>(bound))
        bound = static_cast<std::int64_t>(std::trunc(t));
}

// A clock count: the double rounded half up; -6000 when it is not a 32-bit count.
std::int32_t clocks(double x) {
    const double p = std::floor(x + 0.5);
    if (!(p >= 0.0 && p <= 2147483647.0)) throw error::kOutOfRange;
    return static_cast<std::int32_t>(p);
}

void rewriteWidth(FgPxWrapperImpl& applet, int port, std::uint32_t width, std::uint32_t gap) {
    writeCameraSimulatorWidth(applet, port, width, gap);
}

void rewriteHeight(FgPxWrapperImpl& applet, int port, std::uint32_t height, std::uint32_t gap) {
    writeCameraSimulatorHeight(applet, port, height, gap);
    geometry(applet, port).height = height;
}

// --- bounds of the checks (also the published maxima) ---------------------------------------

std::int64_t widthBound(FgPxWrapperImpl& applet, int port) {
    const double c = clockOf(applet, port);
    const double k = detail::pixelsPerClock(applet);
    const std::uint32_t g = lineGapInForce(applet, port);
    std::int64_t bound = kSimulatorSpan - g;
    const std::int32_t mode = selectMode(applet, port);
    if (mode == 1) lowerTo(bound, c / simulatorLineRate(applet, port, 1) - g - k);
    if (mode == 2)
        lowerTo(bound, c / (detail::shadowU32(applet, port, ids::kSimHeight) *
                            simulatorFrameRate(applet, port, 2)) - g - k);
    return bound;
}

std::int64_t lineGapBound(FgPxWrapperImpl& applet, int port) {
    const std::uint32_t w = geometry(applet, port).width;
    std::int64_t bound = kSimulatorSpan - w;
    const std::int32_t mode = selectMode(applet, port);
    if (mode == 1)
        lowerTo(bound, clockOf(applet, port) / simulatorLineRate(applet, port, 1) - w -
                           detail::pixelsPerClock(applet));
    if (mode == 2) bound = 0;
    return bound;
}

std::int64_t heightBound(FgPxWrapperImpl& applet, int port) {
    std::int64_t bound = kSimulatorSpan - frameGapInForce(applet, port);
    if (selectMode(applet, port) == 2)
        lowerTo(bound, clockOf(applet, port) /
                           ((static_cast<double>(geometry(applet, port).width) + detail::pixelsPerClock(applet)) *
                            simulatorFrameRate(applet, port, 2)));
    return bound;
}

std::int64_t frameGapBound(FgPxWrapperImpl& applet, int port) {
    return selectMode(applet, port) == 0
               ? kSimulatorSpan - detail::shadowU32(applet, port, ids::kSimHeight)
               : 0;
}

double lineRateBound(FgPxWrapperImpl& applet, int port) {
    return clockOf(applet, port) /
           (static_cast<double>(geometry(applet, port).width) + detail::pixelsPerClock(applet));
}

double frameRateBound(FgPxWrapperImpl& applet, int port) {
    return lineRateBound(applet, port) / detail::shadowU32(applet, port, ids::kSimHeight);
}

void refuseAbove(std::int64_t value, std::int64_t bound) {
    if (value > bound) throw error::kOutOfRange;
}

// --- the ranges the values keep ----------------------------------------------------------

struct Range {
    double low, high;
    bool holds(double v) const { return v >= low && v <= high; }
};

// The range a value's description gives (its first row).
Range described(FgPxWrapperImpl& applet, std::int32_t id) {
    for (const auto& row : applet.tables().descriptions)
        if (row.id == id)
            return row.kind == vexa::tables::NodeKind::Double
                       ? Range{row.minimumReal, row.maximumReal}
                       : Range{static_cast<double>(row.minimum), static_cast<double>(row.maximum)};
    throw error::kInvalidArgument;
}

// --- the bounds in their widest form ---------------------------------------------------------
// What a setter accepts in the most open state: select mode 0, no gaps, and the smallest
// frame (the width one granule of the design, one line), which leaves the highest rates.

std::int64_t widthGranule(FgPxWrapperImpl& applet) {
    const std::int64_t granule = accessState(applet).constant("simulatorWidthGranule", 1);
    return granule < 1 ? 1 : granule;
}

// The narrowest line the frame-rate mode allows: whole granules, no fewer than one granule
// and one clock, so that the line rate it derives (a line without a spare clock) stays
// within the highest line rate, and so many that this line rate keeps its described maximum.
double narrowestFrameRateLine(FgPxWrapperImpl& applet) {
    const std::int64_t granule = widthGranule(applet);
    const double k = detail::pixelsPerClock(applet);
    const double highest = described(applet, ids::kSimLineRate).high;
    const auto wholeGranulesOf = [granule](double v) {
        return static_cast<std::int64_t>(std::ceil(v / static_cast<double>(granule))) * granule;
    };
    std::int64_t width =
        wholeGranulesOf(std::fmax(static_cast<double>(granule) + k, std::floor(k / (kClockPeriod * highest))));
    while (width < kSimulatorSpan && k / (static_cast<double>(width) * kClockPeriod) > highest) width += granule;
    return static_cast<double>(width);
}

// The highest line rate: a line of one granule and one spare clock, or the line rate the
// frame-rate mode derives from its narrowest line where the last digit of the simulator
// clock leaves that one higher.
double highestLineRate(FgPxWrapperImpl& applet, int port) {
    const double k = detail::pixelsPerClock(applet);
    return std::fmax(clockOf(applet, port) / (static_cast<double>(widthGranule(applet)) + k),
                     k / (narrowestFrameRateLine(applet) * kClockPeriod));
}

void refuseOutside(std::int64_t value, std::int64_t low, std::int64_t high) {
    if (value < low || value > high) throw error::kOutOfRange;
}

std::int64_t sizeOf(const SetValue& value) { return static_cast<std::uint32_t>(value.int32); }

// The design takes the width and the line gap in whole granules, rounded up: what fits
// into the span ends at its last whole granule.
std::int64_t wholeGranules(FgPxWrapperImpl& applet, std::int64_t span) {
    return span / widthGranule(applet) * widthGranule(applet);
}

void widestWidth(FgPxWrapperImpl& applet, const SetterRow&, int, const SetValue& v) {
    refuseOutside(sizeOf(v), 1, wholeGranules(applet, kSimulatorSpan));
}
void widestHeight(FgPxWrapperImpl&, const SetterRow&, int, const SetValue& v) { refuseOutside(sizeOf(v), 1, kSimulatorSpan); }
void widestLineGap(FgPxWrapperImpl& applet, const SetterRow&, int, const SetValue& v) {
    refuseOutside(sizeOf(v), 0, wholeGranules(applet, kSimulatorSpan - widthGranule(applet)));
}
void widestFrameGap(FgPxWrapperImpl&, const SetterRow&, int, const SetValue& v) {
    refuseOutside(sizeOf(v), 0, kSimulatorSpan - 1);
}
// The highest frame rate: one line a frame, of the narrowest line the frame-rate mode allows.
double highestFrameRate(FgPxWrapperImpl& applet, int port) {
    return clockOf(applet, port) / (narrowestFrameRateLine(applet) + detail::pixelsPerClock(applet));
}

// --- the ranges the rates keep -------------------------------------------------------------

// A rate's described range, its top lowered to `high` where that is lower.
Range describedUpTo(FgPxWrapperImpl& applet, std::int32_t id, double high) {
    const Range range = described(applet, id);
    return {range.low, std::fmin(range.high, high)};
}

// The rates a select mode sets keep what their setter accepts with the geometry of `t`:
// their described range, at most the line rate of the line plus one clock, or the frame
// rate of those lines.
Range setLineRateRange(FgPxWrapperImpl& applet, int port, const Timing& t) {
    return describedUpTo(applet, ids::kSimLineRate, clockOf(applet, port) / (t.width + t.pixelsPerClock));
}
Range setFrameRateRange(FgPxWrapperImpl& applet, int port, const Timing& t) {
    return describedUpTo(applet, ids::kSimFrameRate,
                         clockOf(applet, port) / (t.width + t.pixelsPerClock) / t.height);
}

// The range of a rate the select mode derives from the others: its described range, at
// most the highest rate its setter accepts in its widest form, which is also what the store
// pass of a load holds the saved rate to.
Range derivedLineRateRange(FgPxWrapperImpl& applet, int port) {
    return describedUpTo(applet, ids::kSimLineRate, highestLineRate(applet, port));
}
Range derivedFrameRateRange(FgPxWrapperImpl& applet, int port) {
    return describedUpTo(applet, ids::kSimFrameRate, highestFrameRate(applet, port));
}

// The rates as requested or as put into effect: the sequence of whole clocks a rate setter
// writes keeps its rate within the same range (wholeClocks).
void widestLineRate(FgPxWrapperImpl& applet, const SetterRow&, int port, const SetValue& v) {
    if (!derivedLineRateRange(applet, port).holds(v.real)) throw error::kOutOfRange;
}
void widestFrameRate(FgPxWrapperImpl& applet, const SetterRow&, int port, const SetValue& v) {
    if (!derivedFrameRateRange(applet, port).holds(v.real)) throw error::kOutOfRange;
}

// After every simulator set the rates and sizes the getters report lie within their
// ranges: the rate of the select mode within what its setter accepts, every rate the mode
// derives from the others within its widest range, the sizes (as the design takes them)
// and the pixel frequency within their described ranges. A set that would leave one outside
// is refused (-6000) before it writes, as a dependent limit refuses it; then a save and a
// load bring back every accepted state.
void refuseRatesOutOfRange(FgPxWrapperImpl& applet, int port, const Timing& t) {
    const Range line =
        t.select == 1 ? setLineRateRange(applet, port, t) : derivedLineRateRange(applet, port);
    const Range frame =
        t.select == 2 ? setFrameRateRange(applet, port, t) : derivedFrameRateRange(applet, port);
    if (!line.holds(t.lineRate(t.select)) || !frame.holds(t.frameRate(t.select))) throw error::kOutOfRange;
    const double pixelFrequency =
        t.select == 0 ? t.pixelFrequency : computeCameraSimulatorPixelFrequency(applet, port, t.select);
    for (const auto& [id, value] :
         {std::pair{ids::kSimWidth, t.width}, std::pair{ids::kSimLineGap, t.lineGapInForce()},
          std::pair{ids::kSimHeight, t.height}, std::pair{ids::kSimFrameGap, t.frameGapInForce()},
          std::pair{ids::kSimPixelFrequency, pixelFrequency}})
        if (!described(applet, id).holds(value)) throw error::kOutOfRange;
}

// The sequence length of a rate: `exact` clocks rounded half up, moved by one clock where
// the rounding alone takes the rate it gives (`rateOf`) outside `range`.
template <typename RateOf>
std::int32_t wholeClocks(double exact, const Range& range, RateOf&& rateOf) {
    std::int32_t n = clocks(exact);
    if (n > 1 && rateOf(n) < range.low) --n;
    else if (n < 2147483647 && rateOf(n) > range.high) ++n;
    return n;
}

// The timing of a line rate `r` over the line of `t`: its sequence, one active clock, no
// line gap; -6000 when `r` is outside what the line allows.
void takeLineRate(FgPxWrapperImpl& applet, int port, Timing& t, double r) {
    const Range range = setLineRateRange(applet, port, t);
    if (!range.holds(r)) throw error::kOutOfRange;
    t.lineGap = 0.0;
    t.pixelFrequency = simulatorPixelFrequencyOf(applet, 1);
    t.sequence = wholeClocks(1.0 / (r * kClockPeriod), range, [&](std::int32_t n) {
        t.sequence = n;
        return t.lineRate(1);
    });
}

// The timing of a frame rate `f` over the height of `t`: its sequence, one active clock, no
// gaps; -6000 when `f` is outside what the frame allows.
void takeFrameRate(FgPxWrapperImpl& applet, int port, Timing& t, double f) {
    const Range range = setFrameRateRange(applet, port, t);
    if (!range.holds(f)) throw error::kOutOfRange;
    t.lineGap = t.frameGap = 0.0;
    t.pixelFrequency = simulatorPixelFrequencyOf(applet, 1);
    t.sequence = wholeClocks(1.0 / (f * kClockPeriod) / t.height, range, [&](std::int32_t n) {
        t.sequence = n;
        return t.frameRate(2);
    });
}

// The design takes the width and the line gap in whole granules, rounded up.
std::uint32_t roundedToGranule(FgPxWrapperImpl& applet, std::uint32_t v) {
    const std::int64_t g = widthGranule(applet);
    return static_cast<std::uint32_t>((std::int64_t{v} + g - 1) / g * g);
}

// --- setters ------------------------------------------------------------------------------

// Every simulator body: the row's shadow value stored, `work` run as one simulator set
// (whole or nothing), the shadow value put back when it fails.
template <typename Work>
void simulatorBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value, Work&& work) {
    storeAndApply(shadowOf(applet, port, row.id), value, [&] { simulatorSet(applet, port, work); });
}

// The width and the line gap are checked as the design takes them, in whole granules.
void widthBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const auto w = static_cast<std::uint32_t>(value.int32);
    if (w < 1) throw error::kOutOfRange;
    refuseAbove(roundedToGranule(applet, w), widthBound(applet, port));
    const std::uint32_t gap = lineGapInForce(applet, port);
    Timing t = timingInEffect(applet, port);
    t.width = roundedToGranule(applet, w);
    t.lineGap = roundedToGranule(applet, gap);
    refuseRatesOutOfRange(applet, port, t);
    simulatorBody(applet, row, port, value, [&] { rewriteWidth(applet, port, w, gap); });
}

void lineGapBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const auto g = static_cast<std::uint32_t>(value.int32);
    refuseAbove(roundedToGranule(applet, g), lineGapBound(applet, port));
    Timing t = timingInEffect(applet, port);
    t.lineGap = roundedToGranule(applet, g);
    refuseRatesOutOfRange(applet, port, t);
    simulatorBody(applet, row, port, value, [&] { rewriteWidth(applet, port, geometry(applet, port).width, g); });
}

void frameGapBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const auto fg = static_cast<std::uint32_t>(value.int32);
    refuseAbove(fg, frameGapBound(applet, port));
    Timing t = timingInEffect(applet, port);
    t.frameGap = fg;
    refuseRatesOutOfRange(applet, port, t);
    simulatorBody(applet, row, port, value, [&] {
        rewriteHeight(applet, port, detail::shadowU32(applet, port, ids::kSimHeight), fg);
    });
}

void heightBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const auto h = static_cast<std::uint32_t>(value.int32);
    if (h < 1) throw error::kOutOfRange;
    refuseAbove(h, heightBound(applet, port));
    Timing t = timingInEffect(applet, port);
    t.height = h;
    // In the frame-rate mode the frame rate is taken again over the new height.
    if (t.select == 2) takeFrameRate(applet, port, t, detail::shadowReal(applet, port, ids::kSimFrameRate));
    refuseRatesOutOfRange(applet, port, t);
    simulatorBody(applet, row, port, value, [&] {
        rewriteHeight(applet, port, h, frameGapInForce(applet, port));
        if (selectMode(applet, port) == 2)
            detail::chainSetterReal(applet, ids::kSimFrameRate, port,
                                    detail::shadowReal(applet, port, ids::kSimFrameRate));
    });
}

void writeSequence(FgPxWrapperImpl& applet, int port, std::int32_t length) {
    writeSimulatorRegister(applet, port, kSimulatorSequenceLength, length);
    writeSimulatorRegister(applet, port, kSimulatorActivePixel, 1);
}

void lineRateBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    Timing t = timingInEffect(applet, port);
    takeLineRate(applet, port, t, value.real);
    refuseRatesOutOfRange(applet, port, t);
    const auto length = static_cast<std::int32_t>(t.sequence);
    simulatorBody(applet, row, port, value, [&] {
        writeSequence(applet, port, length);
        rewriteWidth(applet, port, geometry(applet, port).width, 0);
        geometry(applet, port).frameRate = simulatorFrameRate(applet, port, selectMode(applet, port));
    });
}

void frameRateBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    Timing t = timingInEffect(applet, port);
    takeFrameRate(applet, port, t, value.real);
    refuseRatesOutOfRange(applet, port, t);
    const std::uint32_t h = detail::shadowU32(applet, port, ids::kSimHeight);
    const auto length = static_cast<std::int32_t>(t.sequence);
    simulatorBody(applet, row, port, value, [&] {
        writeSequence(applet, port, length);
        rewriteWidth(applet, port, geometry(applet, port).width, 0);
        rewriteHeight(applet, port, h, 0);
        geometry(applet, port).frameRate = simulatorFrameRate(applet, port, 2);
    });
}

// The active clocks of a pixel frequency. The row's check keeps 0..4000 (NaN fails); the
// active clocks must not be 0, or the divisor 2000 / A has no value.
std::int32_t activeClocks(FgPxWrapperImpl& applet, double frequency) {
    const double active = std::floor(frequency * 1e6 * 2000.0 * kClockPeriod /
                                     detail::pixelsPerClock(applet) + 0.5);
    if (!(active >= 1.0)) throw error::kOutOfRange;
    return static_cast<std::int32_t>(active);
}

void widestPixelFrequency(FgPxWrapperImpl& applet, const SetterRow&, int, const SetValue& v) {
    activeClocks(applet, v.real);
}

// The timing of a pixel frequency `f`: its active clocks (returned) in a sequence of 2000.
std::int32_t takePixelFrequency(FgPxWrapperImpl& applet, Timing& t, double f) {
    const std::int32_t a = activeClocks(applet, f);
    t.pixelFrequency = simulatorPixelFrequencyOf(applet, static_cast<std::uint32_t>(a));
    t.sequence = 2000;
    return a;
}

void pixelFrequencyBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    Timing t = timingInEffect(applet, port);
    const std::int32_t a = takePixelFrequency(applet, t, value.real);
    refuseRatesOutOfRange(applet, port, t);
    simulatorBody(applet, row, port, value, [&] {
        writeSimulatorRegister(applet, port, kSimulatorActivePixel, a);
        writeSimulatorRegister(applet, port, kSimulatorRepeatDivisor, 2000 / a);
        writeSimulatorRegister(applet, port, kSimulatorSequenceLength, 2000);
        geometry(applet, port).frameRate = simulatorFrameRate(applet, port, selectMode(applet, port));
    });
}

// The width a select mode puts into effect: the one in effect, or the file's width when a
// configuration load, which only stores the simulator width, brings it into effect.
std::uint32_t widthOfSelectMode(FgPxWrapperImpl& applet, int port) {
    return applet.loadingConfiguration() ? detail::shadowU32(applet, port, ids::kSimWidth)
                                         : geometry(applet, port).width;
}

// The timing a select-mode set leaves: the width and the stored gaps and height rewritten,
// then the rate of the mode taken as its setter takes it. -6000 where a rewrite or the rate
// setter would refuse.
Timing timingOfSelectMode(FgPxWrapperImpl& applet, int port, std::int32_t mode) {
    Timing t;
    t.select = mode;
    t.pixelsPerClock = detail::pixelsPerClock(applet);
    t.width = roundedToGranule(applet, widthOfSelectMode(applet, port));
    t.lineGap = roundedToGranule(applet, detail::shadowU32(applet, port, ids::kSimLineGap));
    t.height = detail::shadowU32(applet, port, ids::kSimHeight);
    t.frameGap = detail::shadowU32(applet, port, ids::kSimFrameGap);
    if (t.width + t.lineGap > kSimulatorSpan || t.height + t.frameGap > kSimulatorSpan) throw error::kOutOfRange;
    const double lineBound = clockOf(applet, port) / (t.width + t.pixelsPerClock);
    switch (mode) {
    case 0: takePixelFrequency(applet, t, detail::shadowReal(applet, port, ids::kSimPixelFrequency)); break;
    case 1:
        takeLineRate(applet, port, t, std::fmin(detail::shadowReal(applet, port, ids::kSimLineRate), lineBound));
        break;
    default:
        takeFrameRate(applet, port, t,
                      applet.loadingConfiguration()
                          ? std::fmin(detail::shadowReal(applet, port, ids::kSimFrameRate), lineBound / t.height)
                          : geometry(applet, port).frameRate);
        break;
    }
    return t;
}

void selectModeBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const std::int32_t mode = value.int32;
    refuseRatesOutOfRange(applet, port, timingOfSelectMode(applet, port, mode));
    simulatorBody(applet, row, port, value, [&] {
        // Read-write for the rate of the mode, the line gap in mode 0, the frame gap in 0 and 1.
        const auto access = [](bool open) { return open ? kReadWrite : kReadOnly; };
        requestAccessMode(applet, port, ids::kSimPixelFrequency, access(mode == 0));
        requestAccessMode(applet, port, ids::kSimLineRate, access(mode == 1));
        requestAccessMode(applet, port, ids::kSimFrameRate, access(mode == 2));
        requestAccessMode(applet, port, ids::kSimLineGap, access(mode == 0));
        requestAccessMode(applet, port, ids::kSimFrameGap, access(mode != 2));
        writeSimulatorRegister(applet, port, kSimulatorClockMode, mode == 0 ? 0 : 1);
        rewriteWidth(applet, port, widthOfSelectMode(applet, port), detail::shadowU32(applet, port, ids::kSimLineGap));
        rewriteHeight(applet, port, detail::shadowU32(applet, port, ids::kSimHeight),
                      detail::shadowU32(applet, port, ids::kSimFrameGap));
        switch (mode) {
        case 0:
            detail::chainSetterReal(applet, ids::kSimPixelFrequency, port,
                                    detail::shadowReal(applet, port, ids::kSimPixelFrequency));
            break;
        case 1:
            detail::chainSetterReal(applet, ids::kSimLineRate, port,
                                    std::fmin(detail::shadowReal(applet, port, ids::kSimLineRate),
                                              lineRateBound(applet, port)));
            break;
        default:
            // Switched to interactively, the simulator keeps the frame rate it had. A
            // configuration load brings the file's frame rate into effect instead, at most
            // what the frame allows, as mode 1 does with the line rate.
            detail::chainSetterReal(applet, ids::kSimFrameRate, port,
                                    applet.loadingConfiguration()
                                        ? std::fmin(detail::shadowReal(applet, port, ids::kSimFrameRate),
                                                    frameRateBound(applet, port))
                                        : geometry(applet, port).frameRate);
            break;
        }
    });
}

// --- getters ------------------------------------------------------------------------------

void lineGapGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    detail::put(out, static_cast<std::int32_t>(lineGapInForce(applet, port)));
}
void frameGapGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    detail::put(out, static_cast<std::int32_t>(frameGapInForce(applet, port)));
}
void lineRateGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    detail::put(out, simulatorLineRate(applet, port, selectMode(applet, port)));
}
void frameRateGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    detail::put(out, simulatorFrameRate(applet, port, selectMode(applet, port)));
}
void pixelFrequencyGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    detail::put(out, computeCameraSimulatorPixelFrequency(applet, port, selectMode(applet, port)));
}
// Active and passive clocks of the sequence; outside mode 0 they report 0.
void activeGetter(FgPxWrapperImpl& applet, std::int32_t id, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    std::uint32_t value = 0;
    if (selectMode(applet, port) == 0) {
        value = readRegister(applet, port, kSimulatorActivePixel);
        if (id == ids::kSimPassive) value = 2000 - value;
    }
    detail::put(out, value);
}

}  // namespace

double simulatorLineRate(FgPxWrapperImpl& applet, int port, std::int32_t mode) {
    return timingInEffect(applet, port, mode).lineRate(mode);
}

double simulatorFrameRate(FgPxWrapperImpl& applet, int port, std::int32_t mode) {
    return timingInEffect(applet, port, mode).frameRate(mode);
}

namespace detail {

// The bounds, for the limit updaters.
std::int64_t simulatorWidthBound(FgPxWrapperImpl& a, int p) { return widthBound(a, p); }
std::int64_t simulatorLineGapBound(FgPxWrapperImpl& a, int p) { return lineGapBound(a, p); }
std::int64_t simulatorHeightBound(FgPxWrapperImpl& a, int p) { return heightBound(a, p); }
std::int64_t simulatorFrameGapBound(FgPxWrapperImpl& a, int p) { return frameGapBound(a, p); }
double simulatorLineRateBound(FgPxWrapperImpl& a, int p) { return lineRateBound(a, p); }
double simulatorFrameRateBound(FgPxWrapperImpl& a, int p) { return frameRateBound(a, p); }

void registerSimulator() {
    registerSetterBody("simulatorWidth", &widthBody, &widestWidth);
    registerSetterBody("simulatorLineGap", &lineGapBody, &widestLineGap);
    registerSetterBody("simulatorFrameGap", &frameGapBody, &widestFrameGap);
    registerSetterBody("simulatorHeight", &heightBody, &widestHeight);
    registerSetterBody("simulatorLineRate", &lineRateBody, &widestLineRate);
    registerSetterBody("simulatorFrameRate", &frameRateBody, &widestFrameRate);
    registerSetterBody("simulatorPixelFrequency", &pixelFrequencyBody, &widestPixelFrequency);
    registerSetterBody("simulatorSelectMode", &selectModeBody);
    registerGetterBody("simulatorLineGap", &lineGapGetter);
    registerGetterBody("simulatorFrameGap", &frameGapGetter);
    registerGetterBody("simulatorLineRate", &lineRateGetter);
    registerGetterBody("simulatorFrameRate", &frameRateGetter);
    registerGetterBody("simulatorPixelFrequency", &pixelFrequencyGetter);
    registerGetterBody("simulatorActivity", &activeGetter);
}

}  // namespace detail
}  // namespace vexa::access
