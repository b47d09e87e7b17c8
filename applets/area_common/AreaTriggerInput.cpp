// Trigger input and statistics: the input debounce (one register for every input), the
// downscale-and-phase pairs with the limits they set on each other, the pulse multiplier,
// the min/max clear toggle, the measured frequencies and the monitoring flags. Sources,
// polarities and the other clear actions are plain rows.
#include <cstddef>
#include <limits>
#include <utility>

#include "AreaTriggerUnit.h"

namespace vexa::area_common::trigger {

namespace {

using vexa::core::SetValue;
using vexa::tables::SetterRow;

std::int32_t partnerOf(const SetterRow& row) {
    if (row.partners.empty()) throw error::kBindFailed;
    return row.partners[0];
}

// FG_TRIGGERIN_DEBOUNCE: microseconds in counts of 24 ns, rounded to the nearest count.
void debounceBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        write32(applet, port, kDebouncePeriod, static_cast<std::int32_t>(value.real * 1000 / 24 + 0.5));
    });
}

// The debounce the hardware uses: the register's counts in microseconds.
void debounceGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    vexa::access::putOut(out, static_cast<double>(read32(applet, port, kDebouncePeriod)) * 8 * 3 / 1000);
}

// A downscale phase: at most the partner downscale - 1 (compared unsigned, so a negative
// phase is refused), written 1-based.
void phaseBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const auto downscale = static_cast<std::uint32_t>(shadow(applet, port, partnerOf(row)));
    if (static_cast<std::uint32_t>(value.int32) > downscale - 1) throw error::kOutOfRange;
    if (row.writes.empty()) throw error::kBindFailed;
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        SetValue selected = value;
        selected.int32 = value.int32 + 1;
        vexa::access::writeSetterWrite(applet, row.writes[0], port, selected);
    });
}

void inputDownscaleBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    setDownscale(applet, row, port, value, nullptr);
}

// FG_TRIGGER_MULTIPLY_PULSES: the sequence's downscale and selected pulse (the row's first
// two writes) in the order that never leaves the selected pulse above the downscale, then
// the row's clear pulse.
void multiplyPulsesBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    if (row.writes.size() != 3) throw error::kBindFailed;
    ShadowCell& cell = vexa::access::shadowOf(applet, port, row.id);
    const bool growing = static_cast<std::uint32_t>(value.int32) > static_cast<std::uint32_t>(cell.integer);
    vexa::access::storeAndApply(cell, value, [&] {
        vexa::access::writeSetterWrite(applet, row.writes[growing ? 0 : 1], port, value);
        vexa::access::writeSetterWrite(applet, row.writes[growing ? 1 : 0], port, value);
        vexa::access::writeSetterWrite(applet, row.writes[2], port, value);
    });
}

// FG_TRIGGERIN_STATS_MINMAXFREQUENCY_CLEAR: toggles the row's register (1 after 0, else 0).
void toggleClearBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    if (row.writes.empty()) throw error::kBindFailed;
    const std::int32_t design = row.writes[0].design[port == 0 ? 0 : 1];
    const auto dma = static_cast<std::uint32_t>(port);
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        std::uint32_t current = 0;
        vexa::access::readDesign(applet, design, &current, dma, 2);
        const std::int32_t next = current == 0 ? 1 : 0;
        vexa::access::writeDesign(applet, design, &next, dma, 2);
    });
}

// The measured frequency of a period register (8 ns counts): positive infinity for a count
// of 0, computed in doubles.
double frequencyOf(std::uint32_t count) {
    if (count == 0) return std::numeric_limits<double>::infinity();
    return 1 / (static_cast<double>(count) * 8 * 1e-9);
}

// FG_TRIGGERIN_STATS_FREQUENCY, _MINFREQUENCY (the longest period), _MAXFREQUENCY (the
// shortest period).
void frequencyGetter(FgPxWrapperImpl& applet, std::int32_t id, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    constexpr std::int32_t kFrequency = 300209, kMinFrequency = 300210;
    const TriggerParam param = id == kFrequency      ? kInputPeriod
                               : id == kMinFrequency ? kInputLongestPeriod
                                                     : kInputShortestPeriod;
    vexa::access::putOut(out, frequencyOf(read32(applet, port, param)));
}

// FG_TRIGGER_EXCEEDED_PERIOD_LIMITS: 0 where the generator runs by itself (ATM_GENERATOR,
// ATM_SYNCHRONIZED) without a read; else the port's flag.
void exceededPeriodGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const std::int32_t mode = shadow(applet, port, kAreaTriggerMode);
    std::int32_t flag = 0;
    if (mode != kGenerator && mode != kSynchronized) {
        const auto& flags = areaState(applet).trigger.flags.at(static_cast<std::size_t>(port));
        flag = (read32(applet, port, kMonitoringStatus) & flags.exceededPeriod) != 0 ? 1 : 0;
    }
    vexa::access::putOut(out, flag);
}

// FG_MISSING_CAMERA_FRAME_RESPONSE: the port's flag, read in every mode.
void missingFrameGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    if (out == nullptr) throw error::kInvalidArgument;
    const auto& flags = areaState(applet).trigger.flags.at(static_cast<std::size_t>(port));
    const std::int32_t flag = (read32(applet, port, kMonitoringStatus) & flags.missingFrame) != 0 ? 1 : 0;
    vexa::access::putOut(out, flag);
}

// The limits the downscale-and-phase pairs set on each other's descriptions after a
// successful set: the phase's maximum is the downscale - 1, the downscale's minimum the
// phase + 1.
struct PairLimit {
    const char* name;
    std::int32_t record;
    std::int32_t source;
    Limit which;
};
constexpr std::int32_t kG0 = kPulseFormGenerator0, kPhase = kGeneratorPhase, kStep = kIdsPerGenerator;
constexpr PairLimit kPairLimits[] = {
    {"triggerinDownscalePhaseMax", kInputDownscalePhase, kInputDownscale, Limit::Maximum},
    {"triggerinDownscaleMin", kInputDownscale, kInputDownscalePhase, Limit::Minimum},
    {"pulseformgen0DownscalePhaseMax", kG0 + kPhase, kG0, Limit::Maximum},
    {"pulseformgen0DownscaleMin", kG0, kG0 + kPhase, Limit::Minimum},
    {"pulseformgen1DownscalePhaseMax", kG0 + kStep + kPhase, kG0 + kStep, Limit::Maximum},
    {"pulseformgen1DownscaleMin", kG0 + kStep, kG0 + kStep + kPhase, Limit::Minimum},
    {"pulseformgen2DownscalePhaseMax", kG0 + 2 * kStep + kPhase, kG0 + 2 * kStep, Limit::Maximum},
    {"pulseformgen2DownscaleMin", kG0 + 2 * kStep, kG0 + 2 * kStep + kPhase, Limit::Minimum},
    {"pulseformgen3DownscalePhaseMax", kG0 + 3 * kStep + kPhase, kG0 + 3 * kStep, Limit::Maximum},
    {"pulseformgen3DownscaleMin", kG0 + 3 * kStep, kG0 + 3 * kStep + kPhase, Limit::Minimum},
};

template <std::size_t I>
void pairLimit(FgPxWrapperImpl& applet, int port) {
    constexpr PairLimit limit = kPairLimits[I];
    const std::int64_t source = static_cast<std::uint32_t>(shadow(applet, port, limit.source));
    publishLimit(applet, port, limit.record, limit.which, limit.which == Limit::Maximum ? source - 1 : source + 1);
}

template <std::size_t... I>
void registerPairLimits(std::index_sequence<I...>) {
    (vexa::access::registerUpdater(kPairLimits[I].name, &pairLimit<I>), ...);
}

}  // namespace

void setDownscale(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value,
                  DownscaleCheck fits) {
    const auto phase = static_cast<std::uint32_t>(shadow(applet, port, partnerOf(row)));
    const auto downscale = static_cast<std::uint32_t>(value.int32);
    if (downscale < phase + 1) throw error::kOutOfRange;
    if (row.writes.empty()) throw error::kBindFailed;
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        if (fits != nullptr) fits(applet, port, row.id, downscale);
        vexa::access::writeSetterWrite(applet, row.writes[0], port, value);
    });
}

void registerInput() {
    vexa::access::registerSetterBody("triggerDebounce", &debounceBody);
    vexa::access::registerSetterBody("inputDownscale", &inputDownscaleBody);
    vexa::access::registerSetterBody("downscalePhase", &phaseBody);
    vexa::access::registerSetterBody("multiplyPulses", &multiplyPulsesBody);
    vexa::access::registerSetterBody("toggleClear", &toggleClearBody);
    vexa::access::registerGetterBody("triggerDebounce", &debounceGetter);
    vexa::access::registerGetterBody("triggerFrequency", &frequencyGetter);
    vexa::access::registerGetterBody("exceededPeriodLimits", &exceededPeriodGetter);
    vexa::access::registerGetterBody("missingFrameResponse", &missingFrameGetter);
    registerPairLimits(std::make_index_sequence<std::size(kPairLimits)>{});
}

}  // namespace vexa::area_common::trigger
