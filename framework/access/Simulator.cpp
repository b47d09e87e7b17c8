// The camera simulator of a port: geometry, line and frame rate, select mode and pixel
// frequency setters, their computations and the status getters. Requested values are the
// shadow values; effective values (rounded to whole clocks) live in AccessState::simulator.
// Every setter runs its writes as one simulator set (simulatorSet): a failure part-way
// writes back what the set changed and leaves the effective values as they were. Before it
// writes, a setter works out the timing its writes leave (Timing) and refuses (-6000) one in
// which the rate the select mode sets lies outside what that rate's setter takes; the
// rates the mode derives from the others read whatever their formulas give.
// Bounds and rates are computed in doubles, so no product wraps and nothing divides by an
// integer zero; the bounds that a line period sets are counted in its whole clocks.
#include <algorithm>
#include <cmath>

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
    // The pixels of one line period of the sequence: the line, its gap and the spare clock
    // of the rate modes fit into it.
    double lineSpan() const { return sequence * pixelsPerClock; }
    // The fewest whole clocks of a line of the width and one spare clock.
    double fewestClocks() const { return std::ceil(width / pixelsPerClock) + 1.0; }
};

// The timing in effect. The design is read only for what the rates of `mode` need: the
// active clocks in mode 0, the sequence length in modes 1 and 2, nothing for another.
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

// --- the ranges of the rates ------------------------------------------------------------------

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

// What the rate setters take with the geometry of `t`: their described range (0.1 Hz to
// 10 MHz), at most a line of the width and one spare clock, C / (We + k), or over H lines
// C / ((We + k) x H). A line in whole clocks may take one clock more than that rate allows
// by its last digit; the rate of those fewest whole clocks counts then, so that a sequence
// the line fits in always lies within the range.
Range lineRateRange(FgPxWrapperImpl& applet, int port, const Timing& t) {
    Timing fewest = t;
    fewest.sequence = t.fewestClocks();
    const Range range = described(applet, ids::kSimLineRate);
    return {range.low, std::fmin(range.high, std::fmax(clockOf(applet, port) / (t.width + t.pixelsPerClock),
                                                       fewest.lineRate(1)))};
}
Range frameRateRange(FgPxWrapperImpl& applet, int port, const Timing& t) {
    Timing fewest = t;
    fewest.sequence = t.fewestClocks();
    const Range range = described(applet, ids::kSimFrameRate);
    return {range.low,
            std::fmin(range.high, std::fmax(clockOf(applet, port) / ((t.width + t.pixelsPerClock) * t.height),
                                            fewest.frameRate(2)))};
}

// The rate the select mode of `t` sets stays within what its setter takes (the pixel
// frequency of mode 0 always does); the rates the mode derives read what they give.
void refuseSetRateOutOfRange(FgPxWrapperImpl& applet, int port, const Timing& t) {
    if ((t.select == 1 && !lineRateRange(applet, port, t).holds(t.lineRate(1))) ||
        (t.select == 2 && !frameRateRange(applet, port, t).holds(t.frameRate(2))))
        throw error::kOutOfRange;
}

// The sequence length of a rate: `exact` clocks rounded half up, moved by one clock where
// the rounding alone takes the rate it gives (`rateOf`) outside `range`; -6000 when no
// whole clocks near it give a rate within the range.
template <typename RateOf>
std::int32_t wholeClocks(double exact, const Range& range, RateOf&& rateOf) {
    std::int32_t n = clocks(exact);
    if (n > 1 && rateOf(n) < range.low) --n;
    else if (n < 2147483647 && rateOf(n) > range.high) ++n;
    if (!range.holds(rateOf(n))) throw error::kOutOfRange;
    return n;
}

// How a rate setter meets a rate outside its range: refused, or (re-applied by the select
// mode or over a new height) taken at the end of the range it passes.
enum class Outside { Refused, TakenAtEnd };

double within(const Range& range, double r, Outside outside) {
    if (range.holds(r)) return r;
    if (outside == Outside::Refused || !(range.low <= range.high)) throw error::kOutOfRange;
    return r < range.low ? range.low : range.high;
}

// The timing of a line rate `r` over the line of `t`: its sequence, one active clock, no
// line gap. Returns the rate taken.
double takeLineRate(FgPxWrapperImpl& applet, int port, Timing& t, double r, Outside outside) {
    t.lineGap = 0.0;
    const Range range = lineRateRange(applet, port, t);
    const double rate = within(range, r, outside);
    t.pixelFrequency = simulatorPixelFrequencyOf(applet, 1);
    t.sequence = wholeClocks(1.0 / (rate * kClockPeriod), range, [&](std::int32_t n) {
        t.sequence = n;
        return t.lineRate(1);
    });
    return rate;
}

// The timing of a frame rate `f` over the height of `t`: its sequence, one active clock, no
// gaps. Returns the rate taken.
double takeFrameRate(FgPxWrapperImpl& applet, int port, Timing& t, double f, Outside outside) {
    t.lineGap = t.frameGap = 0.0;
    const Range range = frameRateRange(applet, port, t);
    const double rate = within(range, f, outside);
    t.pixelFrequency = simulatorPixelFrequencyOf(applet, 1);
    t.sequence = wholeClocks(1.0 / (rate * kClockPeriod) / t.height, range, [&](std::int32_t n) {
        t.sequence = n;
        return t.frameRate(2);
    });
    return rate;
}

// --- the bounds of the sizes (also their published maxima) ------------------------------------

std::int64_t widthGranule(FgPxWrapperImpl& applet) {
    const std::int64_t granule = accessState(applet).constant("simulatorWidthGranule", 1);
    return granule < 1 ? 1 : granule;
}

// The design takes the width and the line gap in whole granules, rounded up: what fits
// into a bound ends at its last whole granule.
std::int64_t wholeGranules(FgPxWrapperImpl& applet, std::int64_t bound) {
    return bound < 0 ? bound : bound / widthGranule(applet) * widthGranule(applet);
}

std::uint32_t roundedToGranule(FgPxWrapperImpl& applet, std::uint32_t v) {
    const std::int64_t g = widthGranule(applet);
    return static_cast<std::uint32_t>((std::int64_t{v} + g - 1) / g * g);
}

// In the rate modes the line, its gap in force and a spare clock fill at most the line
// period in effect (the sequence's clocks); in mode 2 the lines of the height at the frame
// rate in effect likewise.
std::int64_t widthMax(FgPxWrapperImpl& applet, const Timing& t) {
    const double g = t.lineGapInForce();
    std::int64_t bound = kSimulatorSpan - static_cast<std::int64_t>(g);
    if (t.select != 0) lowerTo(bound, t.lineSpan() - g - t.pixelsPerClock);
    return wholeGranules(applet, bound);
}

std::int64_t lineGapMax(FgPxWrapperImpl& applet, const Timing& t) {
    std::int64_t bound = kSimulatorSpan - static_cast<std::int64_t>(t.width);
    if (t.select == 1) lowerTo(bound, t.lineSpan() - t.width - t.pixelsPerClock);
    if (t.select == 2) bound = 0;
    return wholeGranules(applet, bound);
}

// In mode 2 also no more lines of the fewest whole clocks than keep the least frame rate,
// so that the frame rate taken again over the height has a sequence.
std::int64_t heightMax(FgPxWrapperImpl& applet, const Timing& t) {
    std::int64_t bound = kSimulatorSpan - static_cast<std::int64_t>(t.frameGapInForce());
    if (t.select == 2) {
        lowerTo(bound, std::floor(t.lineSpan() * t.height / (t.width + t.pixelsPerClock)));
        const double least = described(applet, ids::kSimFrameRate).low;
        Timing slowest = t;
        slowest.sequence = t.fewestClocks();
        slowest.height = std::floor(1.0 / (least * kClockPeriod) / slowest.sequence);
        while (slowest.height > 0.0 && slowest.frameRate(2) < least) slowest.height -= 1.0;
        lowerTo(bound, slowest.height);
    }
    return bound;
}

// Up to the span wherever the frame gap is read-write (modes 0 and 1), 0 in mode 2.
std::int64_t frameGapMax(const Timing& t) {
    return t.select == 2 ? 0 : kSimulatorSpan - static_cast<std::int64_t>(t.height);
}

void refuseOutside(std::int64_t value, std::int64_t low, std::int64_t high) {
    if (value < low || value > high) throw error::kOutOfRange;
}

std::int64_t sizeOf(const SetValue& value) { return static_cast<std::uint32_t>(value.int32); }

// --- what the setters take in their widest form ------------------------------------------------
// The sizes as in the most open state: select mode 0, no gaps.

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

// The rates a file holds are the getters' answers: the rate the select mode sets, or one it
// derives. These span from the slowest to the fastest timing that any sequence of sets
// leaves: in mode 0 from one active clock over the longest line and frame to the fastest
// pixel frequency over one line of one granule; in mode 1 a line rate of 0.1 Hz over the
// longest frame; in mode 2 a line of one granule; and the described range of the setters.
struct RateExtremes {
    Range line, frame;
};

RateExtremes rateExtremes(FgPxWrapperImpl& applet) {
    Timing slowest;
    slowest.pixelsPerClock = detail::pixelsPerClock(applet);
    slowest.width = slowest.height = static_cast<double>(kSimulatorSpan);
    slowest.pixelFrequency = simulatorPixelFrequencyOf(applet, 1);
    Timing fastest = slowest;
    fastest.width = static_cast<double>(widthGranule(applet));
    fastest.height = 1.0;
    fastest.pixelFrequency = simulatorPixelFrequencyOf(
        applet, static_cast<std::uint32_t>(activeClocks(applet, described(applet, ids::kSimPixelFrequency).high)));
    const Range lineRates = described(applet, ids::kSimLineRate);
    Timing slowestLines = slowest;
    slowestLines.select = 1;
    slowestLines.sequence = wholeClocks(1.0 / (lineRates.low * kClockPeriod), lineRates, [&](std::int32_t n) {
        slowestLines.sequence = n;
        return slowestLines.lineRate(1);
    });
    const Range frameRates = described(applet, ids::kSimFrameRate);
    return {{std::min({lineRates.low, slowest.lineRate(0), slowest.lineRate(2)}),
             std::max({lineRates.high, fastest.lineRate(0), fastest.lineRate(2)})},
            {std::min({frameRates.low, slowest.frameRate(0), slowestLines.frameRate(1)}),
             std::fmax(frameRates.high, fastest.frameRate(0))}};
}

void widestLineRate(FgPxWrapperImpl& applet, const SetterRow&, int, const SetValue& v) {
    if (!rateExtremes(applet).line.holds(v.real)) throw error::kOutOfRange;
}
void widestFrameRate(FgPxWrapperImpl& applet, const SetterRow&, int, const SetValue& v) {
    if (!rateExtremes(applet).frame.holds(v.real)) throw error::kOutOfRange;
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
    Timing t = timingInEffect(applet, port);
    if (w < 1 || w > widthMax(applet, t)) throw error::kOutOfRange;
    const std::uint32_t gap = lineGapInForce(applet, port);
    t.width = roundedToGranule(applet, w);
    t.lineGap = roundedToGranule(applet, gap);
    refuseSetRateOutOfRange(applet, port, t);
    simulatorBody(applet, row, port, value, [&] { rewriteWidth(applet, port, w, gap); });
}

void lineGapBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const auto g = static_cast<std::uint32_t>(value.int32);
    Timing t = timingInEffect(applet, port);
    if (g > lineGapMax(applet, t)) throw error::kOutOfRange;
    t.lineGap = roundedToGranule(applet, g);
    refuseSetRateOutOfRange(applet, port, t);
    simulatorBody(applet, row, port, value, [&] { rewriteWidth(applet, port, geometry(applet, port).width, g); });
}

void frameGapBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const auto fg = static_cast<std::uint32_t>(value.int32);
    Timing t = timingInEffect(applet, port);
    if (fg > frameGapMax(t)) throw error::kOutOfRange;
    t.frameGap = fg;
    refuseSetRateOutOfRange(applet, port, t);
    simulatorBody(applet, row, port, value, [&] {
        rewriteHeight(applet, port, detail::shadowU32(applet, port, ids::kSimHeight), fg);
    });
}

void heightBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const auto h = static_cast<std::uint32_t>(value.int32);
    Timing t = timingInEffect(applet, port);
    if (h < 1 || h > heightMax(applet, t)) throw error::kOutOfRange;
    t.height = h;
    // In the frame-rate mode the frame rate is taken again over the new height, at most
    // what the frame allows.
    double frameRate = 0.0;
    if (t.select == 2)
        frameRate = takeFrameRate(applet, port, t, detail::shadowReal(applet, port, ids::kSimFrameRate),
                                  Outside::TakenAtEnd);
    refuseSetRateOutOfRange(applet, port, t);
    simulatorBody(applet, row, port, value, [&] {
        rewriteHeight(applet, port, h, frameGapInForce(applet, port));
        if (selectMode(applet, port) == 2) detail::chainSetterReal(applet, ids::kSimFrameRate, port, frameRate);
    });
}

void writeSequence(FgPxWrapperImpl& applet, int port, std::int32_t length) {
    writeSimulatorRegister(applet, port, kSimulatorSequenceLength, length);
    writeSimulatorRegister(applet, port, kSimulatorActivePixel, 1);
}

void lineRateBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    Timing t = timingInEffect(applet, port);
    takeLineRate(applet, port, t, value.real, Outside::Refused);
    refuseSetRateOutOfRange(applet, port, t);
    const auto length = static_cast<std::int32_t>(t.sequence);
    simulatorBody(applet, row, port, value, [&] {
        writeSequence(applet, port, length);
        rewriteWidth(applet, port, geometry(applet, port).width, 0);
        geometry(applet, port).frameRate = simulatorFrameRate(applet, port, selectMode(applet, port));
    });
}

void frameRateBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    Timing t = timingInEffect(applet, port);
    takeFrameRate(applet, port, t, value.real, Outside::Refused);
    refuseSetRateOutOfRange(applet, port, t);
    const std::uint32_t h = detail::shadowU32(applet, port, ids::kSimHeight);
    const auto length = static_cast<std::int32_t>(t.sequence);
    simulatorBody(applet, row, port, value, [&] {
        writeSequence(applet, port, length);
        rewriteWidth(applet, port, geometry(applet, port).width, 0);
        rewriteHeight(applet, port, h, 0);
        geometry(applet, port).frameRate = simulatorFrameRate(applet, port, 2);
    });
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
    refuseSetRateOutOfRange(applet, port, t);
    simulatorBody(applet, row, port, value, [&] {
        writeSimulatorRegister(applet, port, kSimulatorActivePixel, a);
        writeSimulatorRegister(applet, port, kSimulatorRepeatDivisor, 2000 / a);
        writeSimulatorRegister(applet, port, kSimulatorSequenceLength, 2000);
        geometry(applet, port).frameRate = simulatorFrameRate(applet, port, selectMode(applet, port));
    });
}

// What a select-mode set writes: the width and the gaps the mode puts in force, and the rate
// of the mode, at the value its setter is called with.
struct ModeSwitch {
    std::uint32_t width, lineGap, frameGap;
    double rate;
};

// The width a select mode puts into effect: the one in effect, or the file's width when a
// configuration load, which only stores the simulator width, brings it into effect. The
// gaps the mode does not hold in force are 0, as its rate setter leaves them. The rate is
// the requested one of its mode (in mode 2 the frame rate the simulator runs at, but in a
// load the file's), taken as its setter takes it, and at the end of that setter's range
// where it lies beyond. -6000 where a rewrite or the rate setter would refuse; `t` is the
// timing the set leaves.
ModeSwitch switchTo(FgPxWrapperImpl& applet, int port, std::int32_t mode, Timing& t) {
    const bool loading = applet.loadingConfiguration();
    ModeSwitch s{loading ? detail::shadowU32(applet, port, ids::kSimWidth) : geometry(applet, port).width,
                 mode == 0 ? detail::shadowU32(applet, port, ids::kSimLineGap) : 0u,
                 mode == 2 ? 0u : detail::shadowU32(applet, port, ids::kSimFrameGap), 0.0};
    t.select = mode;
    t.pixelsPerClock = detail::pixelsPerClock(applet);
    t.width = roundedToGranule(applet, s.width);
    t.lineGap = roundedToGranule(applet, s.lineGap);
    t.height = detail::shadowU32(applet, port, ids::kSimHeight);
    t.frameGap = s.frameGap;
    if (t.width + t.lineGap > kSimulatorSpan || t.height + t.frameGap > kSimulatorSpan) throw error::kOutOfRange;
    switch (mode) {
    case 0:
        s.rate = detail::shadowReal(applet, port, ids::kSimPixelFrequency);
        takePixelFrequency(applet, t, s.rate);
        break;
    case 1:
        s.rate = takeLineRate(applet, port, t, detail::shadowReal(applet, port, ids::kSimLineRate), Outside::TakenAtEnd);
        break;
    default:
        s.rate = takeFrameRate(applet, port, t,
                               loading ? detail::shadowReal(applet, port, ids::kSimFrameRate)
                                       : geometry(applet, port).frameRate,
                               Outside::TakenAtEnd);
        break;
    }
    return s;
}

// A load whose select mode is refused stored simulator values that never came into effect:
// they go back to those in effect, what the getters answer (as a save would write them).
// A rate the design does not answer keeps the file's value.
void keepInEffect(FgPxWrapperImpl& applet, int port) {
    try {
        const auto& g = geometry(applet, port);
        const std::int32_t mode = selectMode(applet, port);
        shadowOf(applet, port, ids::kSimWidth).integer = g.width;
        shadowOf(applet, port, ids::kSimLineGap).integer = lineGapInForce(applet, port);
        shadowOf(applet, port, ids::kSimHeight).integer = g.height;
        shadowOf(applet, port, ids::kSimFrameGap).integer = frameGapInForce(applet, port);
        shadowOf(applet, port, ids::kSimPixelFrequency).real = computeCameraSimulatorPixelFrequency(applet, port, mode);
        shadowOf(applet, port, ids::kSimLineRate).real = simulatorLineRate(applet, port, mode);
        shadowOf(applet, port, ids::kSimFrameRate).real = simulatorFrameRate(applet, port, mode);
    } catch (int) {
    }
}

void selectModeBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const std::int32_t mode = value.int32;
    Timing t;
    const ModeSwitch s = switchTo(applet, port, mode, t);
    refuseSetRateOutOfRange(applet, port, t);
    simulatorBody(applet, row, port, value, [&] {
        // Read-write for the rate of the mode, the line gap in mode 0, the frame gap in 0 and 1.
        const auto access = [](bool open) { return open ? kReadWrite : kReadOnly; };
        requestAccessMode(applet, port, ids::kSimPixelFrequency, access(mode == 0));
        requestAccessMode(applet, port, ids::kSimLineRate, access(mode == 1));
        requestAccessMode(applet, port, ids::kSimFrameRate, access(mode == 2));
        requestAccessMode(applet, port, ids::kSimLineGap, access(mode == 0));
        requestAccessMode(applet, port, ids::kSimFrameGap, access(mode != 2));
        writeSimulatorRegister(applet, port, kSimulatorClockMode, mode == 0 ? 0 : 1);
        rewriteWidth(applet, port, s.width, s.lineGap);
        rewriteHeight(applet, port, detail::shadowU32(applet, port, ids::kSimHeight), s.frameGap);
        constexpr std::int32_t kRateOfMode[] = {ids::kSimPixelFrequency, ids::kSimLineRate, ids::kSimFrameRate};
        detail::chainSetterReal(applet, kRateOfMode[mode], port, s.rate);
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

// The maxima the limit updaters publish: the bounds of the size setters' checks, and the top
// of what the rate setters take over the line (its gap zeroed, as they zero it) and frame in
// effect.
std::int64_t simulatorWidthBound(FgPxWrapperImpl& a, int p) { return widthMax(a, timingInEffect(a, p)); }
std::int64_t simulatorLineGapBound(FgPxWrapperImpl& a, int p) { return lineGapMax(a, timingInEffect(a, p)); }
std::int64_t simulatorHeightBound(FgPxWrapperImpl& a, int p) { return heightMax(a, timingInEffect(a, p)); }
std::int64_t simulatorFrameGapBound(FgPxWrapperImpl& a, int p) { return frameGapMax(timingInEffect(a, p, -1)); }
double simulatorLineRateBound(FgPxWrapperImpl& a, int p) {
    Timing t = timingInEffect(a, p, -1);
    t.lineGap = 0.0;
    return lineRateRange(a, p, t).high;
}
double simulatorFrameRateBound(FgPxWrapperImpl& a, int p) {
    Timing t = timingInEffect(a, p, -1);
    t.lineGap = t.frameGap = 0.0;
    return frameRateRange(a, p, t).high;
}

void registerSimulator() {
    registerSetterBody("simulatorWidth", &widthBody, &widestWidth);
    registerSetterBody("simulatorLineGap", &lineGapBody, &widestLineGap);
    registerSetterBody("simulatorFrameGap", &frameGapBody, &widestFrameGap);
    registerSetterBody("simulatorHeight", &heightBody, &widestHeight);
    registerSetterBody("simulatorLineRate", &lineRateBody, &widestLineRate);
    registerSetterBody("simulatorFrameRate", &frameRateBody, &widestFrameRate);
    registerSetterBody("simulatorPixelFrequency", &pixelFrequencyBody, &widestPixelFrequency);
    registerSetterBody("simulatorSelectMode", &selectModeBody);
    registerRefusedInLoad("simulatorSelectMode", &keepInEffect);
    registerGetterBody("simulatorLineGap", &lineGapGetter);
    registerGetterBody("simulatorFrameGap", &frameGapGetter);
    registerGetterBody("simulatorLineRate", &lineRateGetter);
    registerGetterBody("simulatorFrameRate", &frameRateGetter);
    registerGetterBody("simulatorPixelFrequency", &pixelFrequencyGetter);
    registerGetterBody("simulatorActivity", &activeGetter);
}

}  // namespace detail
}  // namespace vexa::access
