// The single area-scan applets through their exports against the stand-ins: what is the
// area family's own of the start values, the catalogue order, the descriptions, the event
// names and the binding list. What both single families share (one port, register and
// direct entries, event masks, binding warnings) is tested over both in
// tests/single_registration.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "DesignText.h"
#include "LogCapture.h"
#include "RegistrationFixture.h"

namespace {
using namespace coretest;

class SingleArea : public RegistrationFixture {
protected:
    bool is(const char* key, const char* value) const { return applet().is(key, value); }
    std::string description(AppletApi& a, VexaGrabber* h, const char* name) {
        return RegistrationFixture::description(a, h, name, 0);
    }
};

// Opened without the defaults, the area trigger holds its start values.
TEST_P(SingleArea, AreaTriggerStartValues) {
    Grabber g(api, 1);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(g.error(), 0);
    auto* h = g.handle();
    const struct {
        int id;
        std::int64_t value;
    } cases[] = {
        {300200, 1},     // FG_AREATRIGGERMODE
        {300201, 2},     // FG_TRIGGERSTATE
        {300240, 2047},  // FG_TRIGGER_QUEUE_FILLLEVEL_EVENT_ON_THRESHOLD
        {300250, 6},     // FG_TRIGGERCC_SELECT0
        {300216, 1},     // FG_TRIGGER_PULSEFORMGEN0_DOWNSCALE
    };
    for (const auto& c : cases) EXPECT_EQ(readAs<std::int32_t>(api, h, c.id, 0, 2, 0, -12345), c.value) << c.id;
    // FG_TRIGGER_FRAMESPERSECOND answers its start value through whole trigger ticks and back;
    // the pulse delays and widths answer what the design holds (tests/area_trigger).
    EXPECT_DOUBLE_EQ(readAs<double>(api, h, 90, 0, 5, 0, -1.0), 8.0);
}

// Where the registration orders differ: the pixel clocks by Camera Link interface
// (kSingleInterfaceRows), and the colour parameters by colour, here in registration order
// (the order of their indexes); absent ones have no id.
const std::map<std::string, std::vector<const char*>> kColourOrder = {
    {"bayer", {"FG_LUT_VALUE_RED", "FG_BAYERINIT", "FG_SCALINGFACTOR_GREEN", "FG_SCALINGFACTOR_RED",
               "FG_SCALINGFACTOR_BLUE", "FG_AREATRIGGERMODE"}},
    {"rgb", {"FG_LUT_VALUE_RED", "FG_SCALINGFACTOR_RED", "FG_SCALINGFACTOR_BLUE", "FG_SCALINGFACTOR_GREEN",
             "FG_AREATRIGGERMODE"}},
    {"gray", {"FG_LUT_VALUE", "FG_PROCESSING_INVERT", "FG_AREATRIGGERMODE"}},
};
const char* const kColourNames[] = {"FG_LUT_VALUE",          "FG_LUT_VALUE_RED",     "FG_BAYERINIT",
                                    "FG_SCALINGFACTOR_GREEN", "FG_SCALINGFACTOR_RED", "FG_SCALINGFACTOR_BLUE"};

TEST_P(SingleArea, PublicNamesInRegistrationOrder) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    const int n = count();
    std::vector<IndexRow> rows = {{32, "FG_CAMERA_LINK_CORE_RESET", 11012},
                                  {n - 1, "FG_TRIGGER_OUTPUT_EVENT_SELECT", 300242}};
    for (const IndexRow& row : kSingleInterfaceRows.at(applet().text("interface"))) rows.push_back(row);
    expectRows(api, h, rows);

    // index of every public name, to compare orders
    std::map<std::string, int> indexOf;
    for (int i = 0; i < n; ++i) indexOf[api.Fg_getParameterName(h, i)] = i;
    const auto& order = kColourOrder.at(applet().text("colour"));
    for (std::size_t i = 1; i < order.size(); ++i) {
        ASSERT_TRUE(indexOf.count(order[i - 1]) && indexOf.count(order[i])) << order[i];
        EXPECT_LT(indexOf[order[i - 1]], indexOf[order[i]]) << order[i];
    }
    for (const char* name : kColourNames) {
        const bool listed =
            std::find_if(order.begin(), order.end(), [&](const char* o) { return std::strcmp(o, name) == 0; }) !=
            order.end();
        if (!listed) {
            EXPECT_EQ(api.Fg_getParameterIdByName(h, name), -2070) << name;
        }
    }

    // The full applets have no sensor height, the Base RGB applet no bit alignment, and only
    // the Base gray applet switches its LUT (at index 78).
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_SENSORHEIGHT") == 200221, !is("interface", "cl-full"));
    const bool baseRgb = is("interface", "cl-base") && is("colour", "rgb");
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_BITALIGNMENT") == 4010, !baseRgb);
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_CUSTOM_BIT_SHIFT_RIGHT") == 200396, !baseRgb);
    if (is("interface", "cl-base") && is("colour", "gray"))
        EXPECT_STREQ(api.Fg_getParameterName(h, 78), "FG_LUT_ENABLE");
    else
        EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_LUT_ENABLE"), -2070);
    // the ids that carry other names in the line-scan applets carry the area names here
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_TRIGGERIN_POLARITY"), 8116);
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_TRIGGEROUT_SELECT_GPO_0"), 200384);
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_TRIGGEROUT_SELECT_FRONT_GPO_1"), 200393);
}

TEST_P(SingleArea, DescriptionsOfThePublicNames) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    const bool rgb = is("colour", "rgb");
    const bool gray = is("colour", "gray");
    const std::pair<const char*, std::string> cases[] = {
        {"FG_TIMEOUT", "Internal framegrabber image timeout. This is independend of the runtime timeout value."},
        {"FG_SENSORWIDTH",
         "Sensor width in selected tap geometry. Value is ignored if only one X-zone and vantage pont = Top-Left"},
        {"FG_TRANSFER_LEN", ""},  // an empty text, not a missing one
        {"FG_APC_STOP_TIMEOUT", ""},
        {"FG_CAMERA_LINK_PIXEL_CLOCK_Z",
         is("interface", "cl-full") ? "Returns the currently measured pixel clock for Camera Link chip Z." : "-"},
        {"FG_CAMERA_LINK_PIXEL_CLOCK",
         is("interface", "cl-base") ? "Returns the currently measured pixel clock." : "-"},
        {"FG_SCALINGFACTOR_GREEN", gray ? "-" : rgb ? "Green gain of the Rgb white balancing."
                                                    : "Green gain of the Bayer white balancing."},
        {"FG_LUT_VALUE", gray ? "Field with LUT Values." : "-"},
        {"FG_PARAM_DESCR", "-"},
        {"FG_NO_SUCH_NAME", "-"},
    };
    for (const auto& [name, text] : cases) EXPECT_EQ(description(api, g.handle(), name), text) << name;
    char buffer[64] = "FG_TIMEOUT";
    EXPECT_EQ(api.Fg_getParameterWithType(g.handle(), 24114, buffer, 1, 6), -2070);
}

// The area family's design events of the internal events: each public name carries the
// mask of its design event's index.
TEST_P(SingleArea, InternalEventsOfTheAreaDesign) {
    const std::vector<std::string> designEvents = DesignText(applet().name).names("event");
    ASSERT_EQ(designEvents.size(), applet().count("designEvents"));
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    const std::pair<const char*, const char*> cases[] = {
        {"FG_OVERFLOW_CAM0", "Device1_Process0_Overflow_Overflow"},
        {"FG_START_OF_FRAME_CAM_PORT_0", "Device1_Process1_Trigger_Monitoring_FVALEvents_Cam0_FrameStart"},
        {"FG_TRIGGER_INPUT7_FALLING", "Device1_Process1_Trigger_TriggerInput_InputEvents_InputEvents_NotPin7"},
        {"FG_TRIGGER_FRONT_GPI3_FALLING",
         "Device1_Process1_Trigger_TriggerInput_InputEvents_InputFrontEvents_FrontNotPin3"},
        {"FG_TRIGGER_OUTPUT_CAM0", "Device1_Process1_Trigger_Monitoring_MonitoringEvents_Cam0OutputEvent"},
    };
    for (const auto& [name, designEvent] : cases) {
        SCOPED_TRACE(name);
        const auto at = std::find(designEvents.begin(), designEvents.end(), designEvent);
        ASSERT_NE(at, designEvents.end());
        const std::uint64_t mask = std::uint64_t{1} << (at - designEvents.begin());
        EXPECT_EQ(api.Fg_getEventMask(h, name), mask);
        EXPECT_EQ(api.Fg_getEventMask(h, designEvent), mask);
        EXPECT_STREQ(api.Fg_getEventName(h, mask), name);
    }
    EXPECT_EQ(api.Fg_getEventMask(h, "FG_OVERFLOW_CAM1"), 0u);
    EXPECT_EQ(g.lastError(), -2070);
}

// The binding list runs from the frame buffer to the area trigger unit in process 1.
TEST_P(SingleArea, BindingListRunsFromTheBufferToTheTriggerUnit) {
    const auto asked = bindingWarningsWithoutAnyPath();
    ASSERT_FALSE(asked.empty());
    const bool longBuffer = !is("colour", "rgb") && !is("interface", "cl-full");
    EXPECT_EQ(asked.front(), std::string(kUnresolved) + "Device1_Process0_Buffer_0_DRAM_A_0_" +
                                 (longBuffer ? "DRAM_A_0_" : "") + "RamAddressWidth'");
    EXPECT_EQ(asked.back(), std::string(kUnresolved) + "Device1_Process1_Trigger_TriggerCam0_OutputEvent_Select_Select'");
}

INSTANTIATE_TEST_SUITE_P(SingleArea, SingleArea, ::testing::ValuesIn(vexa::facts::appletsOf("single_area")),
                         vexa::facts::AppletName());

}  // namespace
