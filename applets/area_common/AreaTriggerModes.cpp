// Area trigger modes and states: FG_AREATRIGGERMODE and FG_TRIGGERSTATE of a port form a
// pair (mode, state); every change of one half runs the transition from the old pair to the
// new one. The transitions are data: the step lists below, indexed by the half that changes;
// the steps are written for the port's trigger block. After the writes the access step asks
// for the access modes of the port's trigger parameters.
#include <array>
#include <initializer_list>

#include "AreaTriggerUnit.h"

namespace vexa::area_common::trigger {

namespace {

using vexa::core::SetValue;
using vexa::tables::SetterRow;

enum class Step : std::uint8_t {
    ClearOn,   // pulse-form generators held cleared
    ClearOff,  // ... released
    ExtOn,     // external input selected
    ExtOff,
    SlaveOn,   // camera 1 slaved to camera 0 (the port with ATM_SYNCHRONIZED)
    SlaveOff,
    PfgOn,     // pulse-form generators enabled
    PfgOff,
    Reset,     // one reset pulse of the missing-frame check, then one clear pulse of the generators
    DsClear,   // one clear pulse of the input downscaler
    GdsClear,  // one clear pulse of the pulse multiplier
    Stop,      // generator queue held cleared
    Start,     // generator started free running (frame rate written again)
    QStart     // generator started from its queue (frame rate written again)
};

struct Steps {
    std::array<Step, 8> at{};
    std::size_t count = 0;
};

constexpr Steps steps(std::initializer_list<Step> list) {
    Steps s;
    for (Step step : list) s.at[s.count++] = step;
    return s;
}

using enum Step;
constexpr Steps kNone{};
// The steps that start the mode's triggers from a stopped pair.
constexpr Steps kIntoExternal = steps({ClearOn, DsClear, QStart, GdsClear, Reset, ClearOff, ExtOn});
constexpr Steps kIntoSoftware = steps({ClearOn, DsClear, QStart, GdsClear, Reset, ClearOff});
constexpr Steps kIntoSynchronized = steps({ClearOn, SlaveOn, Reset, ClearOff, PfgOn});
constexpr Steps kStoppedIntoSynchronized[] = {steps({SlaveOn, PfgOff}), steps({ClearOn, SlaveOn, PfgOff})};

// Mode indexes: ATM_GENERATOR 0, ATM_EXTERNAL 1, ATM_SYNCHRONIZED 2, ATM_SOFTWARE 3 (the mode
// less 1); states TS_ACTIVE 0, TS_ASYNC_STOP 1, TS_SYNC_STOP 2.
//
// State changes within one mode: [mode][from state][to state].
constexpr Steps kStateChanges[4][3][3] = {
    // ATM_GENERATOR
    {{kNone, steps({ClearOn, Stop}), steps({Stop})},
     {steps({Reset, ClearOff, Start}), kNone, kNone},
     {steps({Reset, Start}), steps({ClearOn}), kNone}},
    // ATM_EXTERNAL
    {{kNone, steps({ClearOn, ExtOff}), steps({ExtOff})},
     {steps({DsClear, QStart, GdsClear, Reset, ClearOff, ExtOn}), kNone, kNone},
     {kIntoExternal, steps({ClearOn}), kNone}},
    // ATM_SYNCHRONIZED
    {{kNone, steps({ClearOn, PfgOff}), steps({PfgOff})},
     {steps({Reset, ClearOff, PfgOn}), kNone, kNone},
     {steps({ClearOn, Reset, ClearOff, PfgOn}), steps({ClearOn}), kNone}},
    // ATM_SOFTWARE
    {{kNone, steps({ClearOn}), kNone},
     {steps({DsClear, QStart, GdsClear, Reset, ClearOff}), kNone, kNone},
     {kIntoSoftware, steps({ClearOn}), kNone}},
};

// Mode changes within one state: [from mode][to mode][state]. Leaving ATM_SYNCHRONIZED in a
// stopped state writes slave-off, so that camera 1 is not left slaved to camera 0 after
// another mode was chosen (the active cells write it too).
constexpr Steps kModeChanges[4][4][3] = {
    // from ATM_GENERATOR
    {{},
     {kIntoExternal, kNone, kNone},
     {kIntoSynchronized, kStoppedIntoSynchronized[0], kStoppedIntoSynchronized[1]},
     {kIntoSoftware, kNone, kNone}},
    // from ATM_EXTERNAL
    {{steps({ExtOff, ClearOn, Reset, ClearOff, Start}), steps({Stop}), steps({Stop})},
     {},
     {steps({ExtOff, ClearOn, SlaveOn, Reset, ClearOff, PfgOn}), kStoppedIntoSynchronized[0],
      kStoppedIntoSynchronized[1]},
     {steps({ExtOff, ClearOn, DsClear, QStart, GdsClear, Reset, ClearOff}), kNone, kNone}},
    // from ATM_SYNCHRONIZED
    {{steps({ClearOn, SlaveOff, Reset, ClearOff, Start}), steps({SlaveOff}), steps({SlaveOff})},
     {steps({ClearOn, SlaveOff, DsClear, QStart, GdsClear, Reset, ClearOff, ExtOn}), steps({SlaveOff}),
      steps({SlaveOff})},
     {},
     {steps({ClearOn, SlaveOff, DsClear, QStart, GdsClear, Reset, ClearOff}), steps({SlaveOff}),
      steps({SlaveOff})}},
    // from ATM_SOFTWARE
    {{steps({ClearOn, Reset, ClearOff, Start}), steps({Stop}), steps({Stop})},
     {kIntoExternal, kNone, kNone},
     {kIntoSynchronized, kStoppedIntoSynchronized[0], kStoppedIntoSynchronized[1]},
     {}},
};

std::size_t modeIndex(std::int32_t mode) {
    if (mode < kGenerator || mode > kSoftware) throw error::kInternalFailure;
    return static_cast<std::size_t>(mode - 1);
}
std::size_t stateIndex(std::int32_t state) {
    if (state < kActive || state > kSyncStop) throw error::kInternalFailure;
    return static_cast<std::size_t>(state);
}

// The steps from one pair to another that differs in one half at most.
const Steps& transition(std::int32_t oldMode, std::int32_t oldState, std::int32_t newMode,
                        std::int32_t newState) {
    if (oldMode == newMode) return kStateChanges[modeIndex(oldMode)][stateIndex(oldState)][stateIndex(newState)];
    if (oldState != newState) throw error::kInternalFailure;  // a setter changes one half
    return kModeChanges[modeIndex(oldMode)][modeIndex(newMode)][stateIndex(oldState)];
}

// Starts the generator, fed from its queue or free running: queue held cleared, queue
// input chosen, frame rate written again, generators enabled, queue released.
void startGenerator(FgPxWrapperImpl& applet, int port, bool fromQueue) {
    write32(applet, port, kClearQueuePulse, 1);
    write32(applet, port, kEnableQueue, fromQueue ? 1 : 0);
    reapplyFrameRate(applet, port);
    write32(applet, port, kPulseFormEnable, 1);
    write32(applet, port, kClearQueuePulse, 0);
}

void run(FgPxWrapperImpl& applet, int port, Step step) {
    switch (step) {
    case ClearOn: write32(applet, port, kPulseFormClear, 1); return;
    case ClearOff: write32(applet, port, kPulseFormClear, 0); return;
    case ExtOn: write32(applet, port, kSelectExternal, 1); return;
    case ExtOff: write32(applet, port, kSelectExternal, 0); return;
    case SlaveOn: write32(applet, port, kSlaveMode, 1); return;
    case SlaveOff: write32(applet, port, kSlaveMode, 0); return;
    case PfgOn: write32(applet, port, kPulseFormEnable, 1); return;
    case PfgOff: write32(applet, port, kPulseFormEnable, 0); return;
    case Reset:
        write32(applet, port, kResetMissing, 2);
        write32(applet, port, kPulseFormClear, 2);
        return;
    case DsClear: write32(applet, port, kDownscaleClear, 2); return;
    case GdsClear: write32(applet, port, kSequenceClear, 2); return;
    case Stop: write32(applet, port, kClearQueuePulse, 1); return;
    case Start: startGenerator(applet, port, false); return;
    case QStart: startGenerator(applet, port, true); return;
    }
}

// The port's trigger parameters, read-write after every transition, in this order.
constexpr std::int32_t kTriggerParameters[] = {
    kAreaTriggerMode, kTriggerState, kFramesPerSecond, kExceededPeriodClear, kQueueOnThreshold,
    kQueueOffThreshold, kOutputEventSelect, kDebounce, kInputSource, kInputPolarity,
    kSendSoftwareTrigger, kInputDownscale, kInputDownscalePhase, kMultiplyPulses, kQueueMode,
    // the sixteen parameters of the four pulse-form generators
    kPulseFormGenerator0, kPulseFormGenerator0 + 1, kPulseFormGenerator0 + 2, kPulseFormGenerator0 + 3,
    kPulseFormGenerator0 + 4, kPulseFormGenerator0 + 5, kPulseFormGenerator0 + 6, kPulseFormGenerator0 + 7,
    kPulseFormGenerator0 + 8, kPulseFormGenerator0 + 9, kPulseFormGenerator0 + 10, kPulseFormGenerator0 + 11,
    kPulseFormGenerator0 + 12, kPulseFormGenerator0 + 13, kPulseFormGenerator0 + 14, kPulseFormGenerator0 + 15,
    kMissingFrameClear};

// The access step: every trigger parameter read-write; in ATM_EXTERNAL the software
// trigger read-only.
void requestTriggerAccess(FgPxWrapperImpl& applet, int port, std::int32_t mode) {
    for (const std::int32_t id : kTriggerParameters)
        vexa::access::requestAccessMode(applet, port, id, vexa::access::kReadWrite);
    if (mode == kExternal)
        vexa::access::requestAccessMode(applet, port, kSendSoftwareTrigger, vexa::access::kReadOnly);
}

// FG_AREATRIGGERMODE and FG_TRIGGERSTATE: keep, store, run the transition from the old pair
// to the new one; the old value comes back when a write fails (the writes made stay).
void areaTriggerBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    ShadowCell& cell = vexa::access::shadowOf(applet, port, row.id);
    const auto old = static_cast<std::int32_t>(cell.integer);
    vexa::access::storeAndApply(cell, value, [&] {
        const bool modeSet = row.id == kAreaTriggerMode;
        const std::int32_t mode = shadow(applet, port, kAreaTriggerMode);
        const std::int32_t state = shadow(applet, port, kTriggerState);
        const Steps& list = transition(modeSet ? old : mode, modeSet ? state : old, mode, state);
        for (std::size_t i = 0; i < list.count; ++i) run(applet, port, list.at[i]);
        requestTriggerAccess(applet, port, mode);
    });
}

}  // namespace

void registerModes() { vexa::access::registerSetterBody("areaTrigger", &areaTriggerBody); }

}  // namespace vexa::area_common::trigger
