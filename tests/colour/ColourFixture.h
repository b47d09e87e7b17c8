#pragma once
// One opened colour applet (defaults not applied) against the host stand-in: the access
// fixture with the applet as test parameter, and the colour applets' ids.
#include "Access3Fixture.h"

namespace colourtest {

using namespace access3test;

inline constexpr const char* kRgb = "grab_dual_base_line_rgb";
inline constexpr const char* kBayer = "grab_dual_base_line_bayer_rg_gb";

namespace id {
inline constexpr int kWidth = 100, kHeight = 200, kXOffset = 300, kYOffset = 400, kFormat = 700;
inline constexpr int kImgTriggerMode = 8104, kImgTriggerInSource = 8113, kImgTriggerInPolarity = 8116;
inline constexpr int kImgTriggerGateDelay = 8118, kImgTriggerDebouncing = 110064;
inline constexpr int kImgTriggerAsyncHeight = 110067, kCamType = 11011;
inline constexpr int kScalingRed = 13000, kScalingBlue = 13010, kBayerInit = 13020, kScalingGreen = 13030;
inline constexpr int kLutType = 110017, kLutSaveFile = 110021, kLutCustomFile = 300000;
inline constexpr int kGain = 300002, kGamma = 300003, kOffset = 300004, kInvert = 300005;
inline constexpr int kLutRed = 300009, kLutGreen = 300010, kLutBlue = 300011;
inline constexpr int kSensorWidth = 200220, kTapGeometry = 300111, kVantagePoint = 300112;
inline constexpr int kSimPixelFrequency = 30106, kSimSelectMode = 200328, kSimLineRate = 200329;
}  // namespace id

class Colour : public Access3 {
protected:
    explicit Colour(const char* applet) : Access3(applet) {}
};

// The fixture over one applet given as test parameter, and those of each applet.
class ColourEach : public Colour, public ::testing::WithParamInterface<const char*> {
protected:
    ColourEach() : Colour(GetParam()) {}
};
struct ColourRgb : Colour {
    ColourRgb() : Colour(kRgb) {}
};
struct ColourBayer : Colour {
    ColourBayer() : Colour(kBayer) {}
};

}  // namespace colourtest
