// Frame rate and pulse-form generators. The trigger block counts in ticks of 8 ns; every
// conversion below uses the factors 8 (ns per tick), 1e-9 (s per ns), 1000 (ns per us) and
// 0.125 (ticks per ns) in the order written, in doubles, so that the registers get exactly
// the tick counts the design expects. A generator fits into the frame period when the
// period (us) is strictly above the largest of its width and delay, each divided by its
// downscale. Every fit check judges the frame rate as it was set (the rate the getter
// answers) and delays and widths in the whole ticks their registers hold (what their getters
// answer), so that a value the getters answer sets again with the other values as they are.
#include <algorithm>

#include "AreaTriggerUnit.h"

namespace vexa::area_common::trigger {

namespace {

using vexa::core::SetValue;
using vexa::tables::SetterRow;

// The generator and the parameter of one of the sixteen generator ids.
struct GeneratorId {
    int generator;
    std::int32_t parameter;  // kGeneratorDownscale ... kGeneratorWidth
};
GeneratorId generatorOf(std::int32_t id) {
    const std::int32_t offset = id - kPulseFormGenerator0;
    if (offset < 0 || offset >= kGenerators * kIdsPerGenerator) throw error::kInternalFailure;
    return {offset / kIdsPerGenerator, offset % kIdsPerGenerator};
}
std::int32_t generatorParameter(int generator, std::int32_t parameter) {
    return kPulseFormGenerator0 + generator * kIdsPerGenerator + parameter;
}
TriggerParam delayOf(int generator) { return static_cast<TriggerParam>(kPulseDelay0 + static_cast<std::size_t>(generator)); }
TriggerParam widthOf(int generator) { return static_cast<TriggerParam>(kPulseWidth0 + static_cast<std::size_t>(generator)); }

// Ticks in microseconds.
double microseconds(std::uint64_t ticks) { return static_cast<double>(ticks) * 8 / 1000; }

// A delay or width register's ticks in microseconds.
double microseconds(FgPxWrapperImpl& applet, int port, TriggerParam param) {
    return microseconds(read64(applet, port, param));
}

// A delay or width in the ticks its register takes: rounded to the nearest (halves up); a
// width whole, a delay its low 32 bits, 1 for 0.
std::uint64_t registerTicks(bool delay, double us) {
    const auto t = static_cast<std::int64_t>(((us * 1000) * 0.125) + 0.5);
    if (!delay) return static_cast<std::uint64_t>(t);
    const auto low = static_cast<std::uint32_t>(t);
    return low == 0 ? 1 : low;
}

// One generator: its downscale and its delay and width in microseconds, as the design holds
// them unless a candidate takes their place.
struct Generator {
    double downscale;
    double delay;
    double width;
    double span() const { return std::max({0.0, width / downscale, delay / downscale}); }
};

Generator generator(FgPxWrapperImpl& applet, int port, int n) {
    return {static_cast<double>(static_cast<std::uint32_t>(shadow(applet, port, generatorParameter(n, kGeneratorDownscale)))),
            microseconds(applet, port, delayOf(n)), microseconds(applet, port, widthOf(n))};
}

bool fitsFrameRate(double frameRate, const Generator& g) { return 1e6 / frameRate > g.span(); }

// Generator n of the port with a candidate in place of one of its values fits into the
// stored frame rate's period; else `code`.
void requireFit(FgPxWrapperImpl& applet, int port, const Generator& candidate, int code) {
    if (!fitsFrameRate(vexa::access::shadowReal(applet, port, kFramesPerSecond), candidate)) throw code;
}

void downscaleFits(FgPxWrapperImpl& applet, int port, std::int32_t id, std::uint32_t downscale) {
    Generator g = generator(applet, port, generatorOf(id).generator);
    g.downscale = static_cast<double>(downscale);
    requireFit(applet, port, g, error::kGeneratorDownscale);
}

// FG_TRIGGER_FRAMESPERSECOND's check in effect: every generator fits into the candidate's
// period (-2079).
void generatorsFit(FgPxWrapperImpl& applet, const SetterRow&, int port, const SetValue& value) {
    for (int n = 0; n < kGenerators; ++n)
        if (!fitsFrameRate(value.real, generator(applet, port, n))) throw error::kGeneratorFit;
}

// FG_TRIGGER_FRAMESPERSECOND: the generators fit; the generator's minimum period in whole
// ticks (truncated) less 9, as a 64-bit cell.
void frameRateBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        generatorsFit(applet, row, port, value);
        const auto period = static_cast<std::int64_t>(1 / ((value.real * 8) * 1e-9));
        write64(applet, port, kMinimumPeriod, static_cast<std::uint64_t>(period - 9));
    });
}

// FG_TRIGGER_PULSEFORMGEN<n>_DELAY and _WIDTH: the generator fits with the new value as its
// register will hold it (-2079); then those ticks, a delay's as a 32-bit cell, a width's as
// a 64-bit cell.
void pulseTimeBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const GeneratorId id = generatorOf(row.id);
    const bool delay = id.parameter == kGeneratorDelay;
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        const std::uint64_t t = registerTicks(delay, value.real);
        Generator g = generator(applet, port, id.generator);
        (delay ? g.delay : g.width) = microseconds(t);
        requireFit(applet, port, g, error::kGeneratorFit);
        if (delay)
            write32(applet, port, delayOf(id.generator), static_cast<std::int32_t>(static_cast<std::uint32_t>(t)));
        else
            write64(applet, port, widthOf(id.generator), t);
    });
}

// FG_TRIGGER_PULSEFORMGEN<n>_DOWNSCALE: the pair's rule and the fit (-2078).
void pulseDownscaleBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    setDownscale(applet, row, port, value, &downscaleFits);
}

// A generator's delay or width as its register holds it, in microseconds.
void pulseTimeGetter(FgPxWrapperImpl& applet, std::int32_t id, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const GeneratorId g = generatorOf(id);
    vexa::access::putOut(out, microseconds(applet, port, g.parameter == kGeneratorDelay ? delayOf(g.generator)
                                                                                     : widthOf(g.generator)));
}

}  // namespace

void registerPulses() {
    vexa::access::registerSetterBody("frameRate", &frameRateBody, nullptr, &generatorsFit);
    vexa::access::registerSetterBody("pulseTime", &pulseTimeBody);
    vexa::access::registerSetterBody("pulseDownscale", &pulseDownscaleBody);
    vexa::access::registerGetterBody("pulseTime", &pulseTimeGetter);
}

}  // namespace vexa::area_common::trigger
