// Software trigger and trigger queue: FG_SENDSOFTWARETRIGGER writes one software pulse per
// count into the port's trigger block; the queue mode switches the generator queue (and so
// the largest count); the busy flag and the fill levels are read from the design at every
// get. The queue thresholds are plain rows.
#include "AreaTriggerUnit.h"

namespace vexa::area_common::trigger {

namespace {

using vexa::core::SetValue;
using vexa::tables::SetterRow;

bool queueOn(FgPxWrapperImpl& applet, int port) { return shadow(applet, port, kQueueMode) == 1; }

// The generator still works on a trigger: it has not reached its maximum, or its queue holds
// triggers. Only in ATM_SOFTWARE; 0 in the other modes.
bool softwareTriggerBusy(FgPxWrapperImpl& applet, int port) {
    if (shadow(applet, port, kAreaTriggerMode) != kSoftware) return false;
    const std::uint32_t maximumReached = read32(applet, port, kMaximumReached);
    const std::uint32_t queued = read32(applet, port, kQueueValue);
    return maximumReached == 0 || queued != 0;
}

// The generator queue's fill level: 0 where the queue does not feed the generator
// (ATM_GENERATOR, ATM_SYNCHRONIZED) or the port is stopped at once; the capacity when the
// port's queue-full flag is set; else the queued triggers, or 1 for the trigger the
// generator still works on.
std::int32_t triggerQueueFillLevel(FgPxWrapperImpl& applet, int port) {
    const std::int32_t mode = shadow(applet, port, kAreaTriggerMode);
    if (mode == kGenerator || mode == kSynchronized || shadow(applet, port, kTriggerState) == kAsyncStop)
        return 0;
    const auto& flags = areaState(applet).trigger.flags.at(static_cast<std::size_t>(port));
    if ((read32(applet, port, kMonitoringStatus) & flags.queueFull) != 0) return kQueueCapacity;
    if (const std::uint32_t queued = read32(applet, port, kQueueValue); queued != 0)
        return static_cast<std::int32_t>(queued);
    return read32(applet, port, kMaximumReached) == 0 ? 1 : 0;
}

// FG_SENDSOFTWARETRIGGER: the count (at least 1, at most the queue's capacity with the queue
// on, else 1), then the mode, the state and, with the queue off, the busy flag; then one
// pulse per count with the pause between them.
void softwareTriggerBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const auto count = static_cast<std::uint32_t>(value.int32);
    const std::uint32_t limit = queueOn(applet, port) ? kQueueCapacity : 1;
    if (count == 0 || count > limit) throw error::kOutOfRange;
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        if (shadow(applet, port, kAreaTriggerMode) != kSoftware) throw error::kNotSoftwareTriggerMode;
        if (shadow(applet, port, kTriggerState) != kActive) throw error::kTriggerNotActive;
        if (!queueOn(applet, port) && softwareTriggerBusy(applet, port)) throw error::kSoftwareTriggerBusy;
        for (std::uint32_t i = 0; i < count; ++i) {
            write32(applet, port, kSoftwareTrigger, 2);
            sleepForInterval({0, 80});
        }
    });
}

// FG_TRIGGERQUEUE_MODE: outside ATM_GENERATOR the queue is switched: off writes the
// generator's minimum period 10 (the next frame-rate set writes it from the frame rate
// again), on writes the frame rate again; then the row's queue-full value and queue
// select. In ATM_GENERATOR only the value changes.
void queueModeBody(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    vexa::access::storeAndApply(vexa::access::shadowOf(applet, port, row.id), value, [&] {
        if (shadow(applet, port, kAreaTriggerMode) == kGenerator) return;
        if (value.int32 == 1) reapplyFrameRate(applet, port);
        else write64(applet, port, kMinimumPeriod, 10);
        for (const auto& w : row.writes) vexa::access::writeSetterWrite(applet, w, port, value);
    });
}

// The largest software trigger the description offers: the capacity with the queue on, else 1.
void sendSoftwareTriggerMax(FgPxWrapperImpl& applet, int port) {
    publishLimit(applet, port, kSendSoftwareTrigger, Limit::Maximum,
                 queueOn(applet, port) ? kQueueCapacity : 1);
}

template <typename Read>
void putInt(FgPxWrapperImpl& applet, int port, void* out, Read read) {
    if (out == nullptr) throw error::kInvalidArgument;
    vexa::access::putOut(out, static_cast<std::int32_t>(read(applet, port)));
}

void busyGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    putInt(applet, port, out, [](FgPxWrapperImpl& a, int p) { return softwareTriggerBusy(a, p) ? 1 : 0; });
}

void triggerQueueFillLevelGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    putInt(applet, port, out, &triggerQueueFillLevel);
}

// The software trigger's fill level: the trigger queue's times the pulses per trigger, in
// ATM_SOFTWARE only.
void softwareTriggerFillLevelGetter(FgPxWrapperImpl& applet, std::int32_t, int port, void* out, int) {
    putInt(applet, port, out, [](FgPxWrapperImpl& a, int p) {
        if (shadow(a, p, kAreaTriggerMode) != kSoftware) return 0;
        return triggerQueueFillLevel(a, p) * shadow(a, p, kMultiplyPulses);
    });
}

}  // namespace

void registerQueue() {
    vexa::access::registerSetterBody("softwareTrigger", &softwareTriggerBody);
    vexa::access::registerSetterBody("triggerQueueMode", &queueModeBody);
    vexa::access::registerUpdater("sendsoftwaretriggerMax", &sendSoftwareTriggerMax);
    vexa::access::registerGetterBody("softwareTriggerBusy", &busyGetter);
    vexa::access::registerGetterBody("triggerQueueFillLevel", &triggerQueueFillLevelGetter);
    vexa::access::registerGetterBody("softwareTriggerFillLevel", &softwareTriggerFillLevelGetter);
}

}  // namespace vexa::area_common::trigger
