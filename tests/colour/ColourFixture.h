#pragma once
// One opened colour applet (defaults not applied) against the host stand-in: the access
// fixture with the applet as test parameter, and the colour applets' ids.
#include <string>
#include <vector>

#include "OpenedApplet.h"

namespace colourtest {

using namespace coretest;
using vexa::facts::AppletFacts;

inline const AppletFacts& rgbApplet() { return vexa::facts::appletOfColour("dual_line", "rgb"); }
inline const AppletFacts& bayerApplet() { return vexa::facts::appletOfColour("dual_line", "bayer"); }
// The dual line-scan applets that are not gray.
inline std::vector<const AppletFacts*> colourApplets() {
    return vexa::facts::appletsOf("dual_line", [](const AppletFacts& a) { return !a.is("colour", "gray"); });
}
// The applets with the per-colour LUT: the colour applets of both dual families.
inline std::vector<const AppletFacts*> colourLutApplets() {
    auto out = colourApplets();
    for (const AppletFacts* a : vexa::facts::appletsOf("dual_area", [](const AppletFacts& a) { return !a.is("colour", "gray"); }))
        out.push_back(a);
    return out;
}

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

class Colour : public OpenedApplet {
protected:
    explicit Colour(const char* applet) : OpenedApplet(applet) {}
};

// The fixture over one applet given as test parameter, and those of each applet.
class ColourEach : public Colour, public ::testing::WithParamInterface<const AppletFacts*> {
protected:
    ColourEach() : Colour(GetParam()->name) {}
    bool isBayer() const { return GetParam()->is("colour", "bayer"); }
    bool isRgb() const { return GetParam()->is("colour", "rgb"); }
    bool isArea() const { return std::string(GetParam()->family) == "dual_area"; }
};
struct ColourRgb : Colour {
    ColourRgb() : Colour(rgbApplet().name) {}
};
struct ColourBayer : Colour {
    ColourBayer() : Colour(bayerApplet().name) {}
};

}  // namespace colourtest
