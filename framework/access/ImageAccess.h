#pragma once
// Camera type and image geometry, output format and bit alignment, the camera simulator,
// the start-up read of the design's metadata and the dependent limits of the parameter
// descriptions. The setter bodies, getters and updaters are registered by name
// (registerImageAccess) and bound to the parameters by the family's setter and getter rows.
#include <cstdint>

#include "ParameterInfoTable.h"

class FgPxWrapperImpl;

namespace vexa::access {

// Public parameter ids used here (fixed numbers shared by every applet).
namespace ids {
inline constexpr std::int32_t kWidth = 100, kHeight = 200, kXOffset = 300, kYOffset = 400;
inline constexpr std::int32_t kFormat = 700, kBitAlignment = 4010, kCamType = 11011;
inline constexpr std::int32_t kSensorWidth = 200220, kTapGeometry = 300111, kVantagePoint = 300112;
inline constexpr std::int32_t kImgTriggerMode = 8104, kCustomBitShift = 200396;
inline constexpr std::int32_t kSimPassive = 30100, kSimActive = 30101, kSimWidth = 30102;
inline constexpr std::int32_t kSimLineGap = 30105, kSimPixelFrequency = 30106;
inline constexpr std::int32_t kSimHeight = 200322, kSimFrameGap = 200325, kSimSelectMode = 200328;
inline constexpr std::int32_t kSimLineRate = 200329, kSimFrameRate = 200352;
inline constexpr std::int32_t kDebugSource = 900001, kDebugOutPixel = 900009;
inline constexpr std::int32_t kLineTriggerMode = 8102, kLinePeriod = 96, kLineExposure = 10030;
inline constexpr std::int32_t kLineTriggerDelay = 8900;
inline constexpr std::int32_t kSamplingRate = 200365;  // 1 single, 2 double
}  // namespace ids

// Registers the bodies ("geometry", "format", "bitAlignment", "customBitShift",
// "simulatorWidth", "simulatorLineGap", "simulatorHeight", "simulatorFrameGap",
// "simulatorLineRate", "simulatorFrameRate", "simulatorSelectMode",
// "simulatorPixelFrequency"), the getters and the updaters (DependentLimits.cpp) of this
// file. Call before registerAccessLayer.
void registerImageAccess();
void registerDependentLimits();

// FamilySteps::readDesignMetadata: per port the debug points, the output formats and the
// maximal output bits M (applets with FG_BITALIGNMENT), the simulator's start values and the
// pixel-frequency maximum, the start Bayer pattern (applets with the constant
// "bayerPatternStart"), and in applets with an area trigger the reset of the port's
// pulse-form generators (in the applet's trigger process) and,
// after port 0, the start codes of the shared board outputs. Never throws; a failed read
// ends the reading with a level-4 warning, and what it did not reach keeps its start value.
void readDesignMetadata(FgPxWrapperImpl& applet);

// Bits per colour component of an FG_FORMAT value for the custom bit shift; -2031 for a
// value without a row.
std::int32_t formatBits(std::int32_t format);

// The description record of a public parameter of a port, or null when the port's map
// lacks it (the map is not extended).
ParameterInfoNode* descriptionNode(FgPxWrapperImpl& applet, int port, std::int32_t id);
// Publishes an integer limit (minimum or maximum) in the port's description record of `id`,
// in the record's own kind (unsigned or signed 32-bit), clamped to the kind's range; a
// missing record or one of another kind is passed over. Never throws.
enum class Limit { Minimum, Maximum };
void publishLimit(FgPxWrapperImpl& applet, int port, std::int32_t id, Limit which, std::int64_t value) noexcept;

// Camera-simulator computations of a port (rates in Hz) for a select mode; -2075 for a
// mode outside 0..2; design reads throw the host's code.
double simulatorLineRate(FgPxWrapperImpl& applet, int port, std::int32_t mode);
double simulatorFrameRate(FgPxWrapperImpl& applet, int port, std::int32_t mode);

}  // namespace vexa::access
