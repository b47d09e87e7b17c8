#pragma once
// Internal wiring of the area trigger unit: public ids, the accessors of the trigger
// block's design parameters and the registration functions of its sources.
#include <cstdint>

#include "AreaTrigger.h"
#include "ErrorCodes.h"
#include "ImageAccess.h"
#include "FgPxWrapperImpl.h"
#include "PortParameters.h"

namespace vexa::area_common::trigger {

namespace error = vexa::core::error;
using vexa::access::Limit;
using vexa::access::publishLimit;

// Public ids (the same in every area-scan applet).
inline constexpr std::int32_t kFramesPerSecond = 90;
inline constexpr std::int32_t kInputSource = 8110;
inline constexpr std::int32_t kInputPolarity = 8116;
inline constexpr std::int32_t kSendSoftwareTrigger = 8800;
inline constexpr std::int32_t kAreaTriggerMode = 300200;
inline constexpr std::int32_t kTriggerState = 300201;
inline constexpr std::int32_t kExceededPeriodClear = 300203;
inline constexpr std::int32_t kDebounce = 300204;
inline constexpr std::int32_t kInputDownscale = 300205;
inline constexpr std::int32_t kInputDownscalePhase = 300206;
inline constexpr std::int32_t kMultiplyPulses = 300213;
inline constexpr std::int32_t kQueueMode = 300214;
// The four parameters of pulse-form generator n are kPulseFormGenerator0 + 4n + kDownscale,
// kPhase, kDelay, kWidth.
inline constexpr std::int32_t kPulseFormGenerator0 = 300216;
inline constexpr std::int32_t kGeneratorDownscale = 0, kGeneratorPhase = 1, kGeneratorDelay = 2,
                              kGeneratorWidth = 3, kIdsPerGenerator = 4, kGenerators = 4;
inline constexpr std::int32_t kQueueOnThreshold = 300240;
inline constexpr std::int32_t kQueueOffThreshold = 300241;
inline constexpr std::int32_t kOutputEventSelect = 300242;
inline constexpr std::int32_t kMissingFrameClear = 300249;

// Area trigger modes and trigger states.
inline constexpr std::int32_t kGenerator = 1, kExternal = 2, kSynchronized = 3, kSoftware = 4;
inline constexpr std::int32_t kActive = 0, kAsyncStop = 1, kSyncStop = 2;

// The entries of the generator queue when it is on: the queue-full value and the largest
// software trigger.
inline constexpr std::int32_t kQueueCapacity = 2040;

// A 32-bit shadow value of a port.
inline std::int32_t shadow(FgPxWrapperImpl& applet, int port, std::int32_t id) {
    return static_cast<std::int32_t>(vexa::access::shadowInt(applet, port, id));
}

// The design index of a trigger-block parameter of the port.
inline std::int32_t designOf(FgPxWrapperImpl& applet, int port, TriggerParam param) {
    return areaState(applet).trigger.design.at(static_cast<std::size_t>(port))[param];
}

// Writes and reads with the port's DMA index and type code 2: a 32-bit cell, or a whole
// 64-bit cell for the period and width registers. A refused access is thrown.
void write32(FgPxWrapperImpl& applet, int port, TriggerParam param, std::int32_t value);
void write64(FgPxWrapperImpl& applet, int port, TriggerParam param, std::uint64_t value);
std::uint32_t read32(FgPxWrapperImpl& applet, int port, TriggerParam param);
std::uint64_t read64(FgPxWrapperImpl& applet, int port, TriggerParam param);

// A downscale of a downscale-and-phase pair (the input downscaler, a pulse-form generator):
// at least the partner phase + 1 (-6000), kept and stored, `fits` (may throw; none for the
// input) run on the new value, then the row's write.
using DownscaleCheck = void (*)(FgPxWrapperImpl& applet, int port, std::int32_t id, std::uint32_t downscale);
void setDownscale(FgPxWrapperImpl& applet, const vexa::tables::SetterRow& row, int port,
                  const vexa::core::SetValue& value, DownscaleCheck fits);

// Calls the port's frame-rate setter with its stored frame rate and the throw flag set, so
// that the generator's minimum period is written again.
void reapplyFrameRate(FgPxWrapperImpl& applet, int port);

void registerModes();
void registerQueue();
void registerInput();
void registerPulses();
void registerOutputs();

}  // namespace vexa::area_common::trigger
