#pragma once
// The area trigger unit: per camera port a trigger block in the design (trigger generator
// with its queue, four pulse-form generators, input downscaler, pulse multiplier,
// monitoring) and the board's output multiplexers, written once for every area-scan
// family. What differs between the families is the instance description below and data:
//   - the trigger process and the port count come from the applet's manifest line;
//   - the output source codes an output accepts are the allowed-value table of its rows
//     ("Trigger output sources": 50 rows with camera B in the dual applets, 42 without);
//   - the board outputs' start codes are port 0's start values (start_values.csv);
//   - the monitoring flags of a port sit at three bits per camera of the status word.
// Bodies, getters and updaters are registered by name (registerAreaTrigger) and bound to
// the parameters by the family's setter and getter rows.
#include <array>
#include <cstdint>
#include <memory>

#include "AreaCommon.h"

namespace vexa::area_common {

// The design parameters of one port's trigger block that the unit reaches beyond its rows'
// own writes, resolved once per applet object (-1 where the applet's list lacks one, which
// then answers -2031 at the access).
enum TriggerParam : std::size_t {
    kPulseFormClear, kSelectExternal, kSlaveMode, kPulseFormEnable, kResetMissing,
    kDownscaleClear, kSequenceClear, kClearQueuePulse, kEnableQueue, kMinimumPeriod,
    kSoftwareTrigger, kMaximumReached, kQueueValue, kMonitoringStatus, kDebouncePeriod,
    kInputPeriod, kInputLongestPeriod, kInputShortestPeriod,
    kPulseDelay0, kPulseWidth0 = kPulseDelay0 + 4,
    kTriggerParamCount = kPulseWidth0 + 4
};

// One instance of the unit.
struct AreaTriggerInstance {
    int process = 0;  // design process of the trigger blocks (Device1_Process<process>_Trigger_...)
    int ports = 0;    // camera ports, one trigger block each (TriggerCam<port>)
    // The port's bits in the monitoring status word.
    struct Flags {
        std::uint32_t exceededPeriod;
        std::uint32_t queueFull;
        std::uint32_t missingFrame;
    };
    std::array<Flags, 2> flags{};
    // Per port: the design indexes of TriggerParam.
    std::array<std::array<std::int32_t, kTriggerParamCount>, 2> design{};
};

// The access state of the area-scan applets: the colour state and the trigger unit.
class AreaState : public ColourState {
public:
    AreaState(FgPxWrapperImpl& applet, const vexa::tables::AccessRows& rows);
    static constexpr std::uint32_t kKind = 2u;  // in derivedKinds

    AreaTriggerInstance trigger;
};

// FamilyHooks::makeState of the area-scan families.
std::unique_ptr<vexa::core::FamilyState> makeAreaState(FgPxWrapperImpl& applet,
                                                       const vexa::tables::AccessRows& rows);
// The applet's AreaState; -2090 when the family made another state.
AreaState& areaState(FgPxWrapperImpl& applet);

// Registers the trigger unit's bodies, getters and updaters by name.
void registerAreaTrigger();

// --- the software trigger's pause ------------------------------------------------------

// A steady clock in nanoseconds. The pause reads the one set here (std::chrono's steady
// clock unless a test sets another); setPauseClock returns the clock it replaces.
using SteadyNanoseconds = std::int64_t (*)();
SteadyNanoseconds setPauseClock(SteadyNanoseconds clock);

struct Interval {
    std::int64_t seconds;
    std::int32_t nanoseconds;
};
// Waits, spinning on the pause clock, for the whole microseconds of the interval (the part
// below a microsecond is dropped, so 80 ns do not wait). It returns at the first reading
// that shows the time has passed: never later than asked by more than the clock's grain.
void sleepForInterval(const Interval& interval);

}  // namespace vexa::area_common
