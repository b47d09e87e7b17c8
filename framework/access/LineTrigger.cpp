// Line trigger mode, period and exposure; the image selector, the shaft-encoder mode, the
// line trigger delay, the asynchronous image-trigger height and the tap geometry.
#include <algorithm>
#include <cmath>

#include "ErrorCodes.h"
#include "FgPxWrapperImpl.h"
#include "PortParameters.h"

namespace vexa::access {

namespace error = vexa::core::error;
using vexa::core::SetValue;
using vexa::tables::SetterRow;

namespace {

// Checks and writes a port's line trigger timing, image selection, encoder mode, asynchronous
// trigger height and tap geometry. Several checks use the port's other shadow values, so the order
// of calls matters: a delay is measured against the line period, and a selector phase against its
// divisor. The encoder mode and asynchronous height reach the design only while the governing
// switch or mode is active, and are otherwise just stored. Exposure and delay also register a
// second, wider check that does not depend on the port's current values.
constexpr double kExposureLeast = 0.512;
constexpr double kExposureLimit = 1048.568;

void writeWord(FgPxWrapperImpl& applet, int port, LiteralName name, std::int32_t value) {
    writeDesign(applet, designIndex(applet, port, name), &value, static_cast<std::uint32_t>(port), 2);
}

void writeReal(FgPxWrapperImpl& applet, int port, LiteralName name, double value) {
    // Type code 5 accompanies a double, as code 2 accompanies a 32-bit integer in writeWord; the
    // code has to match the type behind the pointer.
    writeDesign(applet, designIndex(applet, port, name), &value, static_cast<std::uint32_t>(port), 5);
}

// --- line trigger -------------------------------------------------------------------------------

constexpr std::int32_t kLineTriggerGroup[] = {
    id::kLineTriggerInSource, id::kLineTriggerInPolarity, id::kLineTriggerDebouncing,
    id::kLineDownscale,       id::kLineDownscaleInit,     id::kShaftEncoderOn};
// Kept apart from the group above because these parameters depend on the encoder switch as well as
// on the trigger mode.
constexpr std::int32_t kShaftEncoderGroup[] = {
    id::kShaftEncoderMode, id::kShaftEncoderInSource, id::kShaftEncoderLeading,
    id::kShaftEncoderCompensationEnable, id::kShaftEncoderCompensationCount};

void lineTriggerMode(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    std::int32_t designValue = 0;
    // The design codes do not follow the public order: 6 becomes 2 and 5 becomes 3. A mode without
    // a case throws before anything is stored.
    switch (value.int32) {
    case 1: designValue = 0; break;
    case 2: designValue = 1; break;
    case 6: designValue = 2; break;
    case 5: designValue = 3; break;
    default: throw error::kOutOfTable;
    }
    const bool external = value.int32 == 2 || value.int32 == 5;
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        writeWord(applet, port, "Trigger_Trigger_LineTriggerMode", designValue);
    });
    const std::int32_t mode = external ? kReadWrite : kReadOnly;
    for (const std::int32_t dependent : kLineTriggerGroup) requestAccessMode(applet, port, dependent, mode);
    // With the encoder off its parameters are left as they are, and shaftEncoderOn sets their
    // access when the switch changes. Mode 2 with the encoder off therefore opens the six
    // parameters above, including the switch, but none of these five.
    if (shadowInt(applet, port, id::kShaftEncoderOn) == 1)
        for (const std::int32_t dependent : kShaftEncoderGroup) requestAccessMode(applet, port, dependent, mode);
}

void lineExposure(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    const std::int64_t mode = shadowInt(applet, port, id::kLineTriggerMode);
    // In modes 1 and 6 the exposure must also fit into the line period. With a period of 100, an
    // exposure of 120 is refused in mode 1 but accepted in mode 2; with a period of 2000 the fixed
    // limit applies in both.
    const double bound = (mode == 1 || mode == 6)
                             ? std::min(shadowReal(applet, port, id::kLinePeriod), kExposureLimit)
                             : kExposureLimit;
    // Written so that NaN fails too.
    if (!(value.real >= kExposureLeast && value.real <= bound)) throw error::kOutOfRange;
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        writeReal(applet, port, "Trigger_Trigger_ExsyncExposure", value.real);
    });
}

// The exposure and the delay in their widest form: the exposure up to its limit, the delay
// up to the longest line period (either with a period that long), more than their
// descriptions publish.
void widestLineExposure(FgPxWrapperImpl&, const SetterRow&, int, const SetValue& value) {
    // Reads no shadow value, so 120 passes here even where lineExposure would refuse it for a
    // period of 100.
    if (!(value.real >= kExposureLeast && value.real <= kExposureLimit)) throw error::kOutOfRange;
}

void widestLineTriggerDelay(FgPxWrapperImpl& applet, const SetterRow&, int, const SetValue& value) {
    // The bound is the maximum in the period's setter row, not the period the port has now.
    if (!(value.real >= 0.0 && value.real <= setterRow(applet, id::kLinePeriod).maximumReal)) throw error::kOutOfRange;
}

// The bound is the port's current period, inclusive: at a period of 100 a delay of 100 passes and
// 100.5 does not.
void lineTriggerDelay(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    // A NaN is refused as well: it has no place in the delay register.
    if (!(value.real >= 0.0 && value.real <= shadowReal(applet, port, id::kLinePeriod)))
        throw error::kOutOfRange;
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        writeReal(applet, port, "Trigger_Trigger_Exsync2Delay", value.real);
    });
}

// --- image selector, encoder mode, asynchronous height, tap geometry ------------------------

void imageSelect(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    // One body serves divisor and phase; this flag decides which register is written.
    const bool period = row.id == id::kImageSelectPeriod;
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        // Both numbers are read from the shadow, which relies on storeAndApply storing the new
        // value before it calls this step. Either setter thus tests the resulting pair.
        const auto p = static_cast<std::uint32_t>(shadowInt(applet, port, id::kImageSelectPeriod));
        const auto phase = static_cast<std::uint32_t>(shadowInt(applet, port, id::kImageSelect));
        // A period of 4 allows phases 0 to 3. Going from period 4 with phase 3 to period 2 fails
        // until the phase is lowered. As unsigned numbers, a phase of -1 becomes huge and fails,
        // and a period of 0 admits no phase.
        if (!(phase < p)) throw error::kOutOfRange;
        if (period) writeWord(applet, port, "ImageSelector_FG_IMG_SELECT_PERIOD_Divisor", value.int32);
        else writeWord(applet, port, "ImageSelector_FG_IMG_SELECT_PHASE_Number", value.int32);
    });
}

// Shares its register with shaftEncoderOn, which writes 0 there for off. Writing a mode while the
// switch is off would overwrite that 0.
void shaftEncoderMode(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        // While the encoder is off the mode is only kept; switching it on writes it.
        if (shadowInt(applet, port, id::kShaftEncoderOn) != 0)
            writeWord(applet, port, "Trigger_Trigger_EncoderABMode", value.int32);
    });
}

void imageTriggerAsyncHeight(FgPxWrapperImpl& applet, const SetterRow& row, int port,
                             const SetValue& value) {
    setImageTriggerAsyncHeight(applet, row, port, value, imageTriggerWindowYOffset(applet, port));
}

void tapGeometry(FgPxWrapperImpl& applet, const SetterRow& row, int port, const SetValue& value) {
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        const auto get = [&](std::int32_t id) {
            return static_cast<std::int32_t>(shadowInt(applet, port, id));
        };
        // The new tap geometry comes from the value, the rest from the shadow. The arguments are
        // plain integers in a fixed order, so a swapped pair would still compile.
        writeTapGeometrySorter(applet, port, value.int32, get(id::kSensorWidth), 0,
                               get(id::kVantagePoint), get(id::kXOffset), get(id::kWidth),
                               get(id::kYOffset), get(id::kHeight));
    });
}

}  // namespace

// The range is checked in every trigger mode, but the design is written only in mode 8. The caller
// supplies the window offset to be left in the register.
void setImageTriggerAsyncHeight(FgPxWrapperImpl& applet, const SetterRow& row, int port,
                                const SetValue& value, std::int32_t windowYOffset) {
    const std::int64_t minimum = accessState(applet).constant("imageTriggerAsyncHeightMinimum", 1);
    const auto v = static_cast<std::uint32_t>(value.int32);
    // The upper bound itself is accepted. A negative height turns into a large unsigned number and
    // fails here; with the default minimum, 0 fails as well.
    if (v < minimum || v > 0x1000000u) throw error::kOutOfRange;
    storeAndApply(shadowOf(applet, port, row.id), value, [&] {
        // Leaves only the apply step, without an error, so the height stays stored for other
        // modes.
        if (shadowInt(applet, port, id::kImageTriggerMode) != 8) return;
        // The offset is set to 0 before the length changes, so the new length never stands beside
        // the old offset. The last write is what puts the wanted offset in place; without it the
        // window would stay at 0.
        writeWord(applet, port, "Trigger_Trigger_YOffset", 0);
        writeWord(applet, port, "Trigger_Trigger_YLength", value.int32);
        writeWord(applet, port, "Trigger_Trigger_YOffset", windowYOffset);
    });
}

// Exposure and delay pass a second function, their wider check; the other bodies register without
// one.
void registerLineTriggerBodies() {
    registerSetterBody("lineTriggerMode", &lineTriggerMode);
    registerSetterBody("lineExposure", &lineExposure, &widestLineExposure);
    registerSetterBody("lineTriggerDelay", &lineTriggerDelay, &widestLineTriggerDelay);
    registerSetterBody("imageSelect", &imageSelect);
    registerSetterBody("shaftEncoderMode", &shaftEncoderMode);
    registerSetterBody("imageTriggerAsyncHeight", &imageTriggerAsyncHeight);
    registerSetterBody("tapGeometry", &tapGeometry);
}

}  // namespace vexa::access
