// The single line-scan applets through their exports against the stand-ins: what is the
// line family's own of the start values, the catalogue order (with the line names of the
// ids that other families name otherwise), the descriptions, the event names and the
// binding list. What both single families share is tested over both in
// tests/single_registration.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "DesignText.h"
#include "RegistrationFixture.h"

namespace {
using namespace coretest;

class SingleLine : public RegistrationFixture {
protected:
    bool is(const char* key, const char* value) const { return applet().is(key, value); }
};

// Opened without the defaults, every value the object keeps holds its start value: the
// geometry and formats of the applet, the line trigger, the simulator, the LUT and
// processing values, the routing values the getters answer; the colour rows where the
// applet has them, the Bayer applets on their own pattern and a wide sensor.
TEST_P(SingleLine, LineStartValues) {
    Grabber g(api, 1);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(g.error(), 0);
    auto* h = g.handle();
    const bool aligned = !is("colour", "bayer") && !(is("colour", "rgb") && is("interface", "cl-base"));
    struct Case {
        int id;
        std::int64_t value;
        bool present;
    };
    const Case cases[] = {
        {600, 1000000, true},                                  // FG_TIMEOUT
        {11011, applet().number("startCameraType"), true},     // FG_CAMERA_LINK_CAMTYPE
        {5025, 1, true},                                       // FG_USEDVAL
        {11012, 0, true},                                      // FG_CAMERA_LINK_CORE_RESET
        {900001, 0, true},                                     // FG_DEBUGSOURCE
        {900003, 1, true},                                     // FG_DEBUGINSERT
        {900011, 0, true},                                     // FG_DEBUGWRITEFLAG
        {300111, applet().number("startTapGeometry"), true},   // FG_TAPGEOMETRY
        {200220, applet().number("startWidth"), true},         // FG_SENSORWIDTH
        {300112, 0, true},                                     // FG_VANTAGEPOINT
        {100, applet().number("startWidth"), true},            // FG_WIDTH
        {200, 1024, true},                                     // FG_HEIGHT
        {300, 0, true},                                        // FG_XOFFSET
        {400, 0, true},                                        // FG_YOFFSET
        {700, applet().number("startFormat"), true},           // FG_FORMAT
        {4010, 1, aligned},                                    // FG_BITALIGNMENT
        {200396, 0, aligned},                                  // FG_CUSTOM_BIT_SHIFT_RIGHT
        {30099, 0, true},                                      // FG_CAMERASIMULATOR_ENABLE
        {30102, applet().number("startSimulatorWidth"), true}, // FG_CAMERASIMULATOR_WIDTH
        {30105, 0, true},                                      // FG_CAMERASIMULATOR_LINE_GAP
        {200322, 1024, true},                                  // FG_CAMERASIMULATOR_HEIGHT
        {200325, 0, true},                                     // FG_CAMERASIMULATOR_FRAME_GAP
        {200326, 3, true},                                     // FG_CAMERASIMULATOR_PATTERN
        {200356, 0, true},                                     // FG_CAMERASIMULATOR_PATTERN_OFFSET
        {200327, 1, true},                                     // FG_CAMERASIMULATOR_ROLL
        {200328, 1, true},                                     // FG_CAMERASIMULATOR_SELECT_MODE (2 in the area applets)
        {200355, 0, true},                                     // FG_CAMERASIMULATOR_TRIGGER_MODE
        {25110, 1, true},                                      // FG_IMG_SELECT_PERIOD
        {25111, 0, true},                                      // FG_IMG_SELECT
        {13020, applet().number("startBayerPattern"), is("colour", "bayer")},  // FG_BAYERINIT
        {200365, 2, is("colour", "bayer")},                    // FG_SAMPLING_RATE
        {12030, 0, is("colour", "gray") && is("interface", "cl-base")},  // FG_LUT_ENABLE
        {110017, 3, true},                                     // FG_LUT_TYPE
        {300005, 0, true},                                     // FG_PROCESSING_INVERT
        {8102, 1, true},                                       // FG_LINETRIGGERMODE
        {8300, 1, true},                                       // FG_EXSYNCON
        {8112, 1, true},                                       // FG_LINETRIGGERINSRC
        {8115, 0, true},                                       // FG_LINETRIGGERINPOLARITY
        {24040, 1, true},                                      // FG_LINE_DOWNSCALE
        {24050, 1, true},                                      // FG_LINE_DOWNSCALEINIT
        {9110, 0, true},                                       // FG_SHAFTENCODERON
        {110065, 1, true},                                     // FG_SHAFTENCODERMODE
        {9100, 2, true},                                       // FG_SHAFTENCODERINSRC
        {9120, 0, true},                                       // FG_SHAFTENCODERLEADING
        {200370, 1, true},                                     // FG_SHAFTENCODER_COMPENSATION_ENABLE
        {8420, 1, true},                                       // FG_EXSYNCPOLARITY
        {8104, 0, true},                                       // FG_IMGTRIGGERMODE
        {8106, 1, true},                                       // FG_IMGTRIGGERON
        {8600, 1, true},                                       // FG_FLASHON
        {110067, 1024, true},                                  // FG_IMGTRIGGER_ASYNC_HEIGHT
        {8113, 0, true},                                       // FG_IMGTRIGGERINSRC
        {8116, 0, true},                                       // FG_IMGTRIGGERINPOLARITY
        {8118, 0, true},                                       // FG_IMGTRIGGERGATEDELAY
        {24060, 1, true},                                      // FG_FLASH_POLARITY
        {8700, 0, true},                                       // FG_STROBEPULSEDELAY
        {8800, 1, true},                                       // FG_SENDSOFTWARETRIGGER
        {8801, 0, true},                                       // FG_SETSOFTWARETRIGGER
        {14041, 2000, true}, {14031, 1, true},                 // FG_CC1_SOURCE, FG_CC1_POLARITY
        {14042, 5, true}, {14032, 1, true},                    // CC2
        {14043, 5, true}, {14033, 1, true},                    // CC3
        {14044, 5, true}, {14034, 1, true},                    // CC4
        {14020, 3, true},                                      // FG_DIGIO_OUTPUT
        {200420, 2000, true}, {200421, 1, true},               // FG_SIGNAL_ANALYZER_0_SOURCE, _POLARITY
        {200430, 2100, true}, {200431, 1, true},               // FG_SIGNAL_ANALYZER_1_SOURCE, _POLARITY
        {200438, 1, true},                                     // FG_SIGNAL_ANALYZER_CLEAR
        {14001, 0, true}, {14002, 5, true}, {14003, 5, true}, {14004, 5, true},  // FG_CCSEL0 .. 3
        {200440, 2000, true}, {200441, 1, true},               // FG_CUSTOM_SIGNAL_EVENT_0_SOURCE, _POLARITY
        {200442, 2002, true}, {200443, 1, true},               // FG_CUSTOM_SIGNAL_EVENT_1_SOURCE, _POLARITY
    };
    // A start value where the applet has the parameter, else an unknown id (-2070).
    const auto expectStart = [&](int id, auto value, bool present, int type) {
        using T = decltype(value);
        const T untouched = T(-12345);
        EXPECT_EQ(readAs<T>(api, h, id, 0, type, present ? 0 : -2070, untouched), present ? value : untouched) << id;
    };
    for (const Case& c : cases) expectStart(c.id, static_cast<std::int32_t>(c.value), c.present, 2);
    // The board outputs (GPO 0 to 7, front GPO 0 and 1) with their polarities, all high active.
    const std::int32_t outputs[] = {2002, 2001, 2000, 5, 5, 5, 5, 5, 2002, 2001};
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(readAs<std::int32_t>(api, h, 200384 + n, 0, 2, 0, -12345), outputs[n]) << n;
        EXPECT_EQ(readAs<std::int32_t>(api, h, 200410 + n, 0, 2, 0, -12345), 1) << n;
    }
    EXPECT_EQ(readAs<std::int64_t>(api, h, 900010, 0, 4, 0, -12345), 0);  // FG_DEBUGWRITEPIXEL
    const bool colour = !is("colour", "gray");
    const struct {
        int id;
        double value;
        bool present;
    } doubles[] = {
        {96, 200.0, true},      // FG_LINEPERIODE
        {10030, 19.0, true},    // FG_LINEEXPOSURE
        {8900, 0.0, true},      // FG_LINETRIGGERDELAY
        {110063, 0.112, true},  // FG_LINETRIGGERDEBOUNCING
        {110064, 0.112, true},  // FG_IMGTRIGGERDEBOUNCING
        {300004, 0.0, true},    // FG_PROCESSING_OFFSET
        {300002, 1.0, true},    // FG_PROCESSING_GAIN
        {300003, 1.0, true},    // FG_PROCESSING_GAMMA
        {13000, 1.0, colour},   // FG_SCALINGFACTOR_RED
        {13010, 1.0, colour},   // FG_SCALINGFACTOR_BLUE
        {13030, 1.0, colour},   // FG_SCALINGFACTOR_GREEN
    };
    for (const auto& d : doubles) expectStart(d.id, d.value, d.present, 5);
    // The file names start empty.
    for (const int id : {900000, 900013, 300000, 110021}) {  // debug file, debug save, LUT load and save
        char text[64] = "not empty";
        EXPECT_EQ(api.Fg_getParameterWithType(h, id, text, 0, 6), 0) << id;
        EXPECT_STREQ(text, "") << id;
    }
}

// Where the registration orders differ: the pixel clocks by Camera Link interface
// (kSingleInterfaceRows), and the colour and lookup-table rows of each applet, here at their
// indexes; a name of the other applets of the family has no id. These rows are keyed by the
// applet's name on purpose: they are the reference the generated catalogue is checked
// against, so they are written out here and not taken from the tables that generate it.
const std::map<std::string, std::vector<IndexRow>> kColourRows = {
    {"grab_single_full_line_rgb",
     {{79, "FG_SCALINGFACTOR_RED", 13000}, {81, "FG_SCALINGFACTOR_GREEN", 13030}, {86, "FG_LUT_VALUE_RED", 300009}}},
    {"grab_single_medium_line_rgb", {{78, "FG_SCALINGFACTOR_RED", 13000}, {85, "FG_LUT_VALUE_RED", 300009}}},
    {"grab_single_base_line_rgb", {{75, "FG_SCALINGFACTOR_RED", 13000}, {82, "FG_LUT_VALUE_RED", 300009}}},
    {"grab_single_base_line_gray", {{77, "FG_LUT_ENABLE", 12030}, {82, "FG_LUT_VALUE", 300001}}},
    {"grab_single_medium_line_gray", {{82, "FG_LUT_VALUE", 300001}}},
    {"grab_single_full_line_gray", {{83, "FG_LUT_VALUE", 300001}}},
    {"grab_single_full_line_bayer_rb_gg",
     {{79, "FG_SCALINGFACTOR_GREEN", 13030}, {80, "FG_BAYERINIT", 13020}, {81, "FG_SAMPLING_RATE", 200365},
      {86, "FG_LUT_VALUE_RED", 300009}}},
    {"grab_single_full_line_bayer_rg_gb",
     {{79, "FG_SCALINGFACTOR_GREEN", 13030}, {80, "FG_BAYERINIT", 13020}, {81, "FG_SAMPLING_RATE", 200365},
      {86, "FG_LUT_VALUE_RED", 300009}}},
};
const char* const kColourNames[] = {"FG_LUT_VALUE_RED", "FG_LUT_VALUE", "FG_LUT_ENABLE", "FG_BAYERINIT",
                                    "FG_SAMPLING_RATE"};

TEST_P(SingleLine, PublicNamesInRegistrationOrder) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    std::vector<IndexRow> rows = {{30, "FG_CAMERA_LINK_CAMTYPE", 11011}, {32, "FG_CAMERA_LINK_CORE_RESET", 11012}};
    for (const IndexRow& row : kSingleInterfaceRows.at(applet().text("interface"))) rows.push_back(row);
    const auto& colour = kColourRows.at(applet().name);
    for (const IndexRow& row : colour) rows.push_back(row);
    expectRows(api, h, rows);
    for (const char* name : kColourNames) {
        const bool listed = std::any_of(colour.begin(), colour.end(),
                                        [&](const IndexRow& r) { return std::strcmp(r.name, name) == 0; });
        if (!listed) {
            EXPECT_EQ(api.Fg_getParameterIdByName(h, name), -2070) << name;
        }
    }
    // white balance in every colour applet
    for (const char* name : {"FG_SCALINGFACTOR_RED", "FG_SCALINGFACTOR_BLUE", "FG_SCALINGFACTOR_GREEN"})
        EXPECT_EQ(api.Fg_getParameterIdByName(h, name) > 0, !is("colour", "gray")) << name;

    // The Bayer applets and the Base RGB applet have no bit alignment; no line applet has a
    // sensor height or an area trigger.
    const bool aligned = !is("colour", "bayer") && !(is("colour", "rgb") && is("interface", "cl-base"));
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_BITALIGNMENT") == 4010, aligned);
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_CUSTOM_BIT_SHIFT_RIGHT") == 200396, aligned);
    for (const char* name : {"FG_SENSORHEIGHT", "FG_AREATRIGGERMODE", "FG_TRIGGERSTATE", "FG_TRIGGERCC_SELECT0"})
        EXPECT_EQ(api.Fg_getParameterIdByName(h, name), -2070) << name;

    // the ids that carry other names in the area-scan applets carry the line names here
    const std::pair<const char*, int> lineNames[] = {
        {"FG_IMGTRIGGERINPOLARITY", 8116},         {"FG_TRIGGEROUT_GPO_0_SOURCE", 200384},
        {"FG_TRIGGEROUT_GPO_7_SOURCE", 200391},    {"FG_TRIGGEROUT_FRONT_GPO_1_SOURCE", 200393},
        {"FG_CUSTOM_SIGNAL_EVENT_1_POLARITY", 200443},
    };
    for (const auto& [name, id] : lineNames) EXPECT_EQ(api.Fg_getParameterIdByName(h, name), id) << name;
    for (const char* area : {"FG_TRIGGERIN_POLARITY", "FG_TRIGGEROUT_SELECT_GPO_0", "FG_TRIGGEROUT_SELECT_FRONT_GPO_1"})
        EXPECT_EQ(api.Fg_getParameterIdByName(h, area), -2070) << area;
}

TEST_P(SingleLine, DescriptionsOfThePublicNames) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    const bool gray = is("colour", "gray");
    const std::pair<const char*, std::string> cases[] = {
        {"FG_TIMEOUT", "Internal framegrabber image timeout. This is independend of the runtime timeout value."},
        {"FG_TRANSFER_LEN", "FG_TRANSFER_LEN"},  // the own name, where the area applets have none
        {"FG_APC_STOP_TIMEOUT", "FG_APC_STOP_TIMEOUT"},
        {"FG_DEBUGREADY", "Debug-Interface, Internal Use ONLY."},
        {"FG_SIGNAL_ANALYZER_1_SOURCE", "Select the signal source analyzer module 0"},
        {"FG_SIGNAL_ANALYZER_CLEAR", "Clear all measurement results. "},
        {"FG_CUSTOM_SIGNAL_EVENT_1_POLARITY", "Select the signal polarity for the custom signal event 1"},
        {"FG_CAMERA_LINK_PIXEL_CLOCK_Z",
         is("interface", "cl-full") ? "Returns the currently measured pixel clock for Camera Link chip Z." : "-"},
        {"FG_SCALINGFACTOR_GREEN", gray ? "-" : "Green gain of the Rgb white balancing."},
        {"FG_LUT_VALUE", gray ? "Field with LUT Values." : "-"},
        {"FG_BAYERINIT", is("colour", "bayer") ? "Select the Bayer pattern starting at the top left corner." : "-"},
        {"FG_PARAM_DESCR", "-"},
    };
    for (const auto& [name, text] : cases) EXPECT_EQ(description(api, g.handle(), name, 0), text) << name;
}

// The line family's design events of the internal events: the overflow of the camera path
// and the inputs, frame, line and custom events of the trigger block in process 1.
TEST_P(SingleLine, InternalEventsOfTheLineDesign) {
    const std::vector<std::string> designEvents = DesignText(applet().name).names("event");
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    const std::pair<const char*, const char*> cases[] = {
        {"FG_OVERFLOW_CAM0", "Device1_Process0_Overflow_Overflow"},
        {"FG_TRIGGER_INPUT0_RISING", "Device1_Process1_Trigger_Inputs_InputEvents_InputEvents_Pin0"},
        {"FG_TRIGGER_FRONT_GPI3_FALLING", "Device1_Process1_Trigger_Inputs_InputEvents_InputFrontEvents_FrontNotPin3"},
        {"FG_START_OF_LINE_CAM_PORT_0", "Device1_Process1_Trigger_Events_Events_LVAL_FVAL_Cam0LineStart"},
        {"FG_CUSTOM_SIGNAL_EVENT_1", "Device1_Process1_Trigger_Events_Events_LVAL_FVAL_CustomSignalEvent1"},
    };
    for (const auto& [name, designEvent] : cases) {
        SCOPED_TRACE(name);
        const auto at = std::find(designEvents.begin(), designEvents.end(), designEvent);
        ASSERT_NE(at, designEvents.end());
        EXPECT_EQ(api.Fg_getEventMask(h, name), std::uint64_t{1} << (at - designEvents.begin()));
    }
}

// The binding list runs from the frame buffer to the custom signal events of the trigger
// block; its 48 names in process 1 are the same in every applet of the family.
TEST_P(SingleLine, BindingListRunsFromTheBufferToTheTriggerBlock) {
    const auto asked = bindingWarningsWithoutAnyPath();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), std::string(kUnresolved) + "Device1_Process0_Buffer_0_DRAM_A_0_RamAddressWidth'");
    EXPECT_EQ(asked.back(),
              std::string(kUnresolved) + "Device1_Process1_Trigger_Events_SelectCustomSignalEvent1_Polarity_Invert'");
    const std::string trigger = std::string(kUnresolved) + "Device1_Process1_";
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [&](const std::string& w) { return w.rfind(trigger, 0) == 0; }),
              48);
}

INSTANTIATE_TEST_SUITE_P(SingleLine, SingleLine, ::testing::ValuesIn(vexa::facts::appletsOf("single_line")),
                         vexa::facts::AppletName());

}  // namespace
