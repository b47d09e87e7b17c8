#pragma once
// Internal wiring of the bespoke setters and getters of the line trigger, the image
// trigger and selection, the debug points, the processing LUT, the file-path and mode
// parameters and the port getters: public ids, small helpers and the registration
// functions that registerAccessLayer runs.
#include <cstdint>
#include <cstring>

#include "AccessLayer.h"
#include "vexa/host_api.h"

namespace vexa::access {

// Public ids (the same in every applet).
namespace id {
inline constexpr std::int32_t kLinePeriod = 96;
inline constexpr std::int32_t kHeight = 200;
inline constexpr std::int32_t kYOffset = 400;
inline constexpr std::int32_t kLineTriggerMode = 8102;
inline constexpr std::int32_t kImageTriggerMode = 8104;
inline constexpr std::int32_t kLineTriggerInSource = 8112;
inline constexpr std::int32_t kImageTriggerInSource = 8113;
inline constexpr std::int32_t kLineTriggerInPolarity = 8115;
inline constexpr std::int32_t kImageTriggerInPolarity = 8116;
inline constexpr std::int32_t kImageTriggerGateDelay = 8118;
inline constexpr std::int32_t kShaftEncoderInSource = 9100;
inline constexpr std::int32_t kShaftEncoderOn = 9110;
inline constexpr std::int32_t kShaftEncoderLeading = 9120;
inline constexpr std::int32_t kLineExposure = 10030;
inline constexpr std::int32_t kLutEnable = 12030;
inline constexpr std::int32_t kLineDownscale = 24040;
inline constexpr std::int32_t kLineDownscaleInit = 24050;
inline constexpr std::int32_t kImageSelectPeriod = 25110;
inline constexpr std::int32_t kImageSelect = 25111;
inline constexpr std::int32_t kSimulatorEnable = 30099;
inline constexpr std::int32_t kLutType = 110017;
inline constexpr std::int32_t kLutSaveFile = 110021;
inline constexpr std::int32_t kLineTriggerDebouncing = 110063;
inline constexpr std::int32_t kImageTriggerDebouncing = 110064;
inline constexpr std::int32_t kShaftEncoderMode = 110065;
inline constexpr std::int32_t kImageTriggerAsyncHeight = 110067;
inline constexpr std::int32_t kFillLevel = 110086;
inline constexpr std::int32_t kOverflow = 110087;
inline constexpr std::int32_t kSensorWidth = 200220;
inline constexpr std::int32_t kShaftEncoderCompensationEnable = 200370;
inline constexpr std::int32_t kShaftEncoderCompensationCount = 200371;
inline constexpr std::int32_t kLutCustomFile = 300000;
inline constexpr std::int32_t kLutValue = 300001;
inline constexpr std::int32_t kProcessingGain = 300002;
inline constexpr std::int32_t kProcessingGamma = 300003;
inline constexpr std::int32_t kProcessingOffset = 300004;
inline constexpr std::int32_t kProcessingInvert = 300005;
inline constexpr std::int32_t kVantagePoint = 300112;
inline constexpr std::int32_t kWidth = 100;
inline constexpr std::int32_t kXOffset = 300;
inline constexpr std::int32_t kDebugFile = 900000;
inline constexpr std::int32_t kDebugSource = 900001;
inline constexpr std::int32_t kDebugInEnable = 900002;
inline constexpr std::int32_t kDebugInsert = 900003;
inline constexpr std::int32_t kDebugOutEnable = 900004;
inline constexpr std::int32_t kDebugOutXPos = 900007;
inline constexpr std::int32_t kDebugOutYPos = 900008;
inline constexpr std::int32_t kDebugOutPixel = 900009;
inline constexpr std::int32_t kDebugWritePixel = 900010;
inline constexpr std::int32_t kDebugWriteFlag = 900011;
inline constexpr std::int32_t kDebugReady = 900012;
inline constexpr std::int32_t kDebugSaveConfig = 900013;
}  // namespace id

inline constexpr std::int32_t kReadOnly = 1;
inline constexpr std::int32_t kReadWrite = 7;

// The access mode of a parameter in the port's description (0 without a description
// node). Bodies change access modes through requestAccessMode only.
std::int32_t accessModeOf(FgPxWrapperImpl& applet, int port, std::int32_t id);

// Integer, real and text shadow values of a port.
inline std::int64_t& shadowInt(FgPxWrapperImpl& applet, int port, std::int32_t id) {
    return shadowOf(applet, port, id).integer;
}
inline double& shadowReal(FgPxWrapperImpl& applet, int port, std::int32_t id) {
    return shadowOf(applet, port, id).real;
}

// Stores the new value in the cell, runs `work` and puts the cell back when it throws.
template <typename Work>
void storeAndApply(ShadowCell& cell, const vexa::core::SetValue& value, Work&& work) {
    const std::int64_t keptInteger = cell.integer;
    const double keptReal = cell.real;
    if (value.form == vexa::tables::ValueForm::Double) cell.real = value.real;
    else if (value.form == vexa::tables::ValueForm::Int64) cell.integer = value.int64;
    else cell.integer = value.int32;
    try {
        work();
    } catch (int) {
        cell.integer = keptInteger;
        cell.real = keptReal;
        throw;
    }
}

// FG_IMGTRIGGER_ASYNC_HEIGHT: from the access constant imageTriggerAsyncHeightMinimum (1
// by default) to 16777216; stored, and in image trigger mode 8 the window is rewritten:
// y offset 0, the height, then `windowYOffset` (the window's unit is the applet's).
void setImageTriggerAsyncHeight(FgPxWrapperImpl& applet, const vexa::tables::SetterRow& row,
                                int port, const vexa::core::SetValue& value,
                                std::int32_t windowYOffset);

// Requests the access modes that image trigger mode `mode` gives: the four trigger input
// parameters read-write except in modes 0 and 9, FG_IMGTRIGGER_ASYNC_HEIGHT only in mode 8.
void requestImageTriggerAccessModes(FgPxWrapperImpl& applet, int port, std::int32_t mode);

// Copies a text into a getter's out buffer, bounded by the scratch buffer of string gets.
void copyTextOut(void* out, const char* text);

template <typename T>
void putOut(void* out, T value) {
    std::memcpy(out, &value, sizeof value);
}

// Depth-first search of a parameter-information tree for the first parameter node (kind
// not 0) with `designId`: a group's children in order, each before its own subtree, then
// the next node. Null when none.
HostParameterInfoNode* findParameterInfoNode(HostParameterInfoNode* node, std::int32_t designId);

void registerLineTriggerBodies();
void registerFileAndModeBodies();
void registerDebugPointBodies();
void registerLutBodies();
void registerPortGetters();

}  // namespace vexa::access
