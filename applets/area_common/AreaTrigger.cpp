// The trigger unit's instance: its design parameters resolved per port, the accessors of
// the trigger block, the software trigger's pause and the registration of its sources.
#include <atomic>
#include <chrono>
#include <string>

#include "AreaTriggerUnit.h"
#include "ImageCommon.h"

namespace vexa::area_common {

namespace {

// The trigger-block parameters by TriggerParam, below "Device1_Process<process>_"; {p} is
// the port's camera and {n} a pulse-form generator.
constexpr const char* kNames[] = {
    "Trigger_TriggerCam{p}_PulseFormGenerators_Clear_Mode",
    "Trigger_TriggerCam{p}_TriggerMode_SelectExternal_Select",
    "Trigger_TriggerCam{p}_Synchronize_SlaveMode_Select",
    "Trigger_TriggerCam{p}_PulseFormGenerators_Enable_Select",
    "Trigger_Monitoring_CheckForMissingFrame_Cam{p}_ResetMissing_Mode",
    "Trigger_TriggerCam{p}_Downscale_Clear_Mode",
    "Trigger_TriggerCam{p}_Generators_ClearDownscale_Mode",
    "Trigger_TriggerCam{p}_Generators_ClearQueuePulse_Mode",
    "Trigger_TriggerCam{p}_Generators_EnableQueue_Select",
    "Trigger_TriggerCam{p}_Generators_Generator_MinimumPeriod_Number",
    "Trigger_TriggerCam{p}_TriggerMode_SoftwareTrigger_Mode",
    "Trigger_TriggerCam{p}_Generators_Generator_MaximumReached_Status",
    "Trigger_TriggerCam{p}_Generators_QueueValue_Status",
    "Trigger_Monitoring_ReadQueueStatus_Status",
    "Trigger_TriggerInput_Debounce8_Prescale_Period",
    "Trigger_TriggerCam{p}_InputStatistics_ReadPeriod_Status",
    "Trigger_TriggerCam{p}_InputStatistics_ReadMax_Status",
    "Trigger_TriggerCam{p}_InputStatistics_ReadMin_Status",
};
// The constructor uses a name's position in kNames as its TriggerParam index, so both lists must
// keep the same order. This check catches a missing or extra name, but not two that are swapped.
static_assert(std::size(kNames) == kPulseDelay0);
constexpr const char* kDelayName = "Trigger_TriggerCam{p}_PulseFormGenerators_PulseFormGenerator{n}_Delay_Delay_Width";
constexpr const char* kWidthName = "Trigger_TriggerCam{p}_PulseFormGenerators_PulseFormGenerator{n}_Width_Width";

// Replaces each occurrence of key. The key must be three characters long, as "{p}" and "{n}" are,
// because replace() cuts exactly three. The loop ends because the digits put in can't form the key
// again.
std::string expand(std::string name, const char* key, int value) {
    for (auto at = name.find(key); at != std::string::npos; at = name.find(key))
        name.replace(at, 3, std::to_string(value));
    return name;
}

// Port 1 and generator 2 turn kDelayName into
// "Trigger_TriggerCam1_PulseFormGenerators_PulseFormGenerator2_Delay_Delay_Width". Names without
// {n} ignore the generator, hence its default of 0.
std::int32_t resolve(FgPxWrapperImpl& applet, int process, const char* name, int port, int generator = 0) {
    const std::string full = expand(expand(name, "{p}", port), "{n}", generator);
    return vexa::access::resolveDesignIndex(applet, process, full);
}

// A steady clock never runs backwards, so a change of the system time can't stretch or cut a
// pause.
std::int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<SteadyNanoseconds> pauseClock{&steadyNow};

}  // namespace

AreaState::AreaState(FgPxWrapperImpl& applet, const vexa::tables::AccessRows& rows)
    : ColourState(applet, rows) {
    // The mark areaState() tests before it casts down to AreaState.
    derivedKinds |= kKind;
    trigger.process = applet.tables().triggerProcess;
    // Capped at two because flags and design hold two ports; a higher count would index past them.
    trigger.ports = applet.processCount() < 2 ? applet.processCount() : 2;
    for (int port = 0; port < trigger.ports; ++port) {
        const auto p = static_cast<std::size_t>(port);
        // Three flags per camera: exceeded period limits, queue full, missing frame response.
        const std::uint32_t shift = 3u * static_cast<std::uint32_t>(port);
        // Port 0 gets the masks 1, 2 and 4; port 1, shifted by 3, gets 8, 16 and 32.
        trigger.flags[p] = {1u << shift, 2u << shift, 4u << shift};
        auto& design = trigger.design[p];
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            design[i] = resolve(applet, trigger.process, kNames[i], port);
        // The enum leaves four slots for delays and four for widths, so a fifth generator's delay
        // would land on the first width's slot.
        for (int n = 0; n < trigger::kGenerators; ++n) {
            design[kPulseDelay0 + static_cast<std::size_t>(n)] = resolve(applet, trigger.process, kDelayName, port, n);
            design[kPulseWidth0 + static_cast<std::size_t>(n)] = resolve(applet, trigger.process, kWidthName, port, n);
        }
    }
}

std::unique_ptr<vexa::core::FamilyState> makeAreaState(FgPxWrapperImpl& applet,
                                                       const vexa::tables::AccessRows& rows) {
    return std::make_unique<AreaState>(applet, rows);
}

AreaState& areaState(FgPxWrapperImpl& applet) {
    // Every family state is an AccessState (accessState()).
    auto* state = static_cast<vexa::access::AccessState*>(applet.familyState());
    // The kind bit must be tested before the cast, since a static_cast to a type the object
    // doesn't have is undefined behaviour.
    if (state == nullptr || (state->derivedKinds & AreaState::kKind) == 0) throw trigger::error::kInternalFailure;
    return static_cast<AreaState&>(*state);
}

void registerAreaTrigger() {
    trigger::registerModes();
    trigger::registerQueue();
    trigger::registerInput();
    trigger::registerPulses();
    trigger::registerOutputs();
}

// A null clock brings back the steady clock. Keep the returned pointer to restore the previous
// one.
SteadyNanoseconds setPauseClock(SteadyNanoseconds clock) {
    return pauseClock.exchange(clock != nullptr ? clock : &steadyNow);
}

void sleepForInterval(const Interval& interval) {
    // Loaded once, so the start and all later readings come from the same clock even if
    // setPauseClock runs during the wait.
    const SteadyNanoseconds now = pauseClock.load();
    // The integer division comes first to drop the part below a microsecond: 2 s and 1999 ns give
    // 2000001000 ns.
    const std::int64_t wait = interval.seconds * 1000000000 + interval.nanoseconds / 1000 * 1000;
    const std::int64_t start = now();
    // Comparing elapsed time lets a zero wait end at the first check. A clock that stands still
    // would keep a positive wait spinning forever.
    while (now() - start < wait) {
    }
}

namespace trigger {

namespace {
std::uint32_t dmaOf(int port) { return static_cast<std::uint32_t>(port); }
}  // namespace

// The port travels as the DMA index, while the process is already fixed in the resolved design
// index: both cameras' blocks belong to the one trigger process.
void write32(FgPxWrapperImpl& applet, int port, TriggerParam param, std::int32_t value) {
    vexa::access::writeDesign(applet, designOf(applet, port, param), &value, dmaOf(port), 2);
}

void write64(FgPxWrapperImpl& applet, int port, TriggerParam param, std::uint64_t value) {
    vexa::access::writeDesign(applet, designOf(applet, port, param), &value, dmaOf(port), 2);
}

std::uint32_t read32(FgPxWrapperImpl& applet, int port, TriggerParam param) {
    std::uint32_t value = 0;
    vexa::access::readDesign(applet, designOf(applet, port, param), &value, dmaOf(port), 2);
    return value;
}

std::uint64_t read64(FgPxWrapperImpl& applet, int port, TriggerParam param) {
    std::uint64_t value = 0;
    vexa::access::readDesign(applet, designOf(applet, port, param), &value, dmaOf(port), 2);
    return value;
}

// Passes the stored frame rate through its setter chain again with the value unchanged.
void reapplyFrameRate(FgPxWrapperImpl& applet, int port) {
    vexa::access::detail::chainSetterReal(applet, kFramesPerSecond, port,
                                          vexa::access::shadowReal(applet, port, kFramesPerSecond));
}

}  // namespace trigger

}  // namespace vexa::area_common
