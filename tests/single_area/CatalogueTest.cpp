// The single area-scan applets through their exports against the stand-ins: the object
// opens and closes, its start values read back, the catalogue in registration order with
// its descriptions, register and direct design-parameter entries, the event masks, and the
// design-parameter binding with its warnings. One camera port: DMA index 0 only.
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
    // The applet's design with its event list replaced by `events` (lines of the design format).
    std::string designWithEvents(const std::string& events) const {
        DesignText design(applet().name);
        for (const auto& name : design.names("event")) design.drop("event", name);
        return design.text() + events;
    }
};

// Opened without the defaults, the object holds its start values; DMA index 1 names no
// process. Freeing it releases everything (the sanitizer build checks the leaks).
TEST_P(SingleArea, OpensWithItsStartValuesOnOnePort) {
    Grabber g(api, 1);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(g.error(), 0);
    auto* h = g.handle();
    const struct {
        int id;
        std::int64_t value;
    } cases[] = {
        {600, 1000000},                                   // FG_TIMEOUT
        {11011, applet().number("startCameraType")},      // FG_CAMERA_LINK_CAMTYPE
        {300111, applet().number("startTapGeometry")},    // FG_TAPGEOMETRY
        {700, applet().number("startFormat")},            // FG_FORMAT
        {100, 1024},                                      // FG_WIDTH
        {300, 0},                                         // FG_XOFFSET
        {300200, 1},                                      // FG_AREATRIGGERMODE
        {300201, 2},                                      // FG_TRIGGERSTATE
        {300240, 2047},                                   // FG_TRIGGER_QUEUE_FILLLEVEL_EVENT_ON_THRESHOLD
        {300250, 6},                                      // FG_TRIGGERCC_SELECT0
        {300216, 1},                                      // FG_TRIGGER_PULSEFORMGEN0_DOWNSCALE
    };
    for (const auto& c : cases) EXPECT_EQ(readAs<std::int32_t>(api, h, c.id, 0, 2, 0, -12345), c.value) << c.id;
    // FG_TRIGGER_FRAMESPERSECOND reads as the rate its whole period of ticks gives; a pulse
    // width reads its register, which nothing wrote without the defaults.
    EXPECT_NEAR(readAs<double>(api, h, 90, 0, 5, 0, -1.0), 8.0, 1e-5);
    EXPECT_EQ(readAs<double>(api, h, 300219, 0, 5, 0, -1.0), 0.0);   // FG_TRIGGER_PULSEFORMGEN0_WIDTH
    EXPECT_EQ(readAs<std::int32_t>(api, h, 600, 1, 2, -2070, -12345), -12345);
    std::int32_t timeout = 5000;
    EXPECT_EQ(api.Fg_setParameterWithType(h, 600, &timeout, 1, 2), -2070);
    EXPECT_EQ(readAs<std::int32_t>(api, h, 3070, 0, 2, 0, -12345), 1);  // FG_NR_OF_PROCESSES
}

// Where the registration orders differ: the pixel clocks by Camera Link interface, the
// colour parameters by colour.
const std::map<std::string, std::vector<IndexRow>> kInterfaceRows = {
    {"cl-base", {{33, "FG_CAMERA_LINK_PIXEL_CLOCK", 11013}, {34, "FG_DEBUGSOURCE", 900001}}},
    {"cl-medium",
     {{33, "FG_CAMERA_LINK_PIXEL_CLOCK_X", 11014}, {34, "FG_CAMERA_LINK_PIXEL_CLOCK_Y", 11015},
      {35, "FG_DEBUGSOURCE", 900001}}},
    {"cl-full",
     {{34, "FG_CAMERA_LINK_PIXEL_CLOCK_Y", 11015}, {35, "FG_CAMERA_LINK_PIXEL_CLOCK_Z", 11016},
      {36, "FG_DEBUGSOURCE", 900001}}},
};

// The colour parameters in registration order (the order of their indexes); absent ones
// have no id.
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
    EXPECT_EQ(api.Fg_getNrOfParameter(h), n);
    std::vector<IndexRow> rows = {{0, "FG_TIMEOUT", 600},
                                  {29, "FG_APC_STOP_TIMEOUT", 601},
                                  {32, "FG_CAMERA_LINK_CORE_RESET", 11012},
                                  {n - 1, "FG_TRIGGER_OUTPUT_EVENT_SELECT", 300242}};
    for (const IndexRow& row : kInterfaceRows.at(applet().text("interface"))) rows.push_back(row);
    expectRows(api, h, rows);
    EXPECT_EQ(api.Fg_getParameterName(h, n), nullptr);
    EXPECT_EQ(g.lastError(), -2070);
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_PARAM_DESCR"), -2070);
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "fg_timeout"), -2070);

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

// Raw register access on, with the design's three registers (12, 40 and 64 bits): the
// register entries follow the public names; the settings file's switched-on design
// parameters follow those, in key order; a key that is off or unknown to the host takes no
// index.
TEST_P(SingleArea, RegisterThenDirectEntriesFollowThePublicOnes) {
    const std::string section = std::string("[") + applet().name + "]\n";
    AppletApi copy{copyWithSettings(section +
                                    "Device1_Process0_Camera_DvalMode = Yes\n"
                                    "Device1_Process0_Camera_CameraLinkCoreReset = TRUE\n"
                                    "Device1_Process0_Overflow_OverflowOccurred = no\n"
                                    "Device1_Process0_NoSuchParameter = on\n")};
    setenv("VEXA_ENABLE_DRA", "Yes", 1);
    Grabber g(copy);
    unsetenv("VEXA_ENABLE_DRA");
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    const int n = count();
    EXPECT_EQ(copy.Fg_getNrOfParameter(h), n + 3 + 2);
    const IndexRow rows[] = {
        {n - 1, "FG_TRIGGER_OUTPUT_EVENT_SELECT", 300242},
        {n, "DRA_ControlWord", 1000016},
        {n + 1, "DRA_PulseCounter", 1000017},
        {n + 2, "DRA_Timestamp", 1000018},
        {n + 3, "DPXA_Device1_Process0_Camera_CameraLinkCoreReset", -2070},  // not an id of the catalogue
        {n + 4, "DPXA_Device1_Process0_Camera_DvalMode", -2070},
    };
    expectRows(copy, h, {std::begin(rows), std::end(rows)});
    EXPECT_EQ(copy.Fg_getParameterIdByName(h, "DRA_PulseCounter"), 1000017);
    EXPECT_EQ(copy.Fg_getParameterIdByName(h, "DPXA_Device1_Process0_Camera_DvalMode"), -2070);
    EXPECT_EQ(copy.Fg_getParameterName(h, n + 5), nullptr);
}

// The register switch is the whole value, lower-cased, untrimmed.
TEST_P(SingleArea, RegisterSwitchValues) {
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"TRUE", true}, {"Yes", true}, {"1", true}, {" yes", false}, {"yes ", false}, {"2", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("VEXA_ENABLE_DRA", c.value, 1);
        Grabber g(api);
        unsetenv("VEXA_ENABLE_DRA");
        ASSERT_TRUE(g.open());
        EXPECT_EQ(api.Fg_getNrOfParameter(g.handle()), count() + (c.on ? 3 : 0));
    }
}

// The settings section is the library's file name up to its last '.', compared in its case.
TEST_P(SingleArea, SettingsSectionIsTheLibraryBaseName) {
    const std::string name = applet().name;
    const std::string key = "Device1_Process0_Camera_DvalMode = yes\n";
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    const struct {
        std::string file, section;
        int direct;
    } cases[] = {
        {name + ".so", name, 1},
        {name + ".v2.so", name + ".v2", 1},
        {name + ".so", upper, 0},
        {name + "_copy.so", name, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " [" + c.section + "]");
        AppletApi copy{copyWithSettings("[" + c.section + "]\n" + key, c.file)};
        Grabber g(copy);
        ASSERT_TRUE(g.open());
        EXPECT_EQ(copy.Fg_getNrOfParameter(g.handle()), count() + c.direct);
    }
}

// VEXA_ENABLE_DPXA switches on every design parameter that is not an array, whatever the
// settings file says of it.
TEST_P(SingleArea, EnvironmentSwitchesEveryScalarDesignParameter) {
    const std::vector<std::string> expected = directEntriesOfDesign();
    AppletApi copy{copyWithSettings(std::string("[") + applet().name + "]\nDevice1_Process0_Camera_DvalMode = no\n")};
    for (const char* value : {"On", "YES", "1", " yes", "2", ""}) {
        SCOPED_TRACE(value);
        const bool on = value[0] != ' ' && value[0] != '2' && value[0] != '\0';
        setenv("VEXA_ENABLE_DPXA", value, 1);
        Grabber g(copy);
        unsetenv("VEXA_ENABLE_DPXA");
        ASSERT_TRUE(g.open());
        auto* h = g.handle();
        ASSERT_EQ(copy.Fg_getNrOfParameter(h), count() + (on ? static_cast<int>(expected.size()) : 0));
        if (!on) continue;
        const std::vector<std::string> registered = namesAfterThePublicOnes(copy, h);
        EXPECT_EQ(registered, expected);
    }
}

// The 32 internal events on the applet's own design: each public name carries the mask of
// its design event's index, and the design event itself (kind 1) keeps its own name.
TEST_P(SingleArea, InternalEventsCarryTheMaskOfTheirDesignEvent) {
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

// Descriptor j always has mask bit j: a descriptor of kind 0 is no runtime name but keeps
// its bit, and a null entry ends the numbering, so an internal event behind it is missing.
TEST_P(SingleArea, EventMasksFollowTheDescriptorIndex) {
    ASSERT_EQ(simrun_useDesign(designWithEvents("event E0 kind=1\n"
                                                "event Device1_Process0_Overflow_Overflow kind=0\n"
                                                "event E2 kind=1\n"
                                                "event-gap\n"
                                                "event E4 kind=1\n"
                                                "event Device1_Process1_Trigger_Monitoring_FVALEvents_Cam0_FrameEnd kind=1\n")
                                   .c_str()),
              0);
    LogCapture log;
    ASSERT_TRUE(log.available());
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    EXPECT_EQ(api.Fg_getEventMask(h, "E0"), 1u);
    EXPECT_EQ(api.Fg_getEventMask(h, "E2"), 4u);
    EXPECT_EQ(api.Fg_getEventMask(h, "FG_OVERFLOW_CAM0"), 2u);  // an internal event of kind 0
    EXPECT_STREQ(api.Fg_getEventName(h, 2), "FG_OVERFLOW_CAM0");
    EXPECT_EQ(api.Fg_getEventMask(h, "Device1_Process0_Overflow_Overflow"), 0u);
    EXPECT_EQ(api.Fg_getEventMask(h, "E4"), 0u);  // beyond the null entry
    EXPECT_EQ(api.Fg_getEventMask(h, "FG_END_OF_FRAME_CAM_PORT_0"), 0u);
    EXPECT_EQ(api.Fg_getEventName(h, 8), nullptr);
    EXPECT_EQ(warnings(log, "cannot retrieve event id for internal event: ").size(), 31u);
}

// With more than 64 events, descriptor 63 takes bit 63 and no descriptor beyond is asked
// for; the internal events of the applet's design all stand beyond it here.
TEST_P(SingleArea, SixtyFourEventsAtMost) {
    std::string events;
    for (int i = 0; i < 63; ++i) events += "event E" + std::to_string(i) + " kind=1\n";
    events += "event Device1_Process1_Trigger_Monitoring_MonitoringEvents_Cam0OutputEvent kind=2\n";
    events += "event Device1_Process0_Overflow_Overflow kind=1\n";  // index 64: never numbered
    ASSERT_EQ(simrun_useDesign(designWithEvents(events).c_str()), 0);
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    EXPECT_EQ(api.Fg_getEventMask(h, "E62"), std::uint64_t{1} << 62);
    EXPECT_EQ(api.Fg_getEventMask(h, "FG_TRIGGER_OUTPUT_CAM0"), std::uint64_t{1} << 63);
    EXPECT_STREQ(api.Fg_getEventName(h, std::uint64_t{1} << 63), "FG_TRIGGER_OUTPUT_CAM0");
    EXPECT_EQ(api.Fg_getEventMask(h, "FG_OVERFLOW_CAM0"), 0u);
}

// A design that lacks the events of pins 4 to 7: one warning per missing design event, in
// the table's order; the other 24 public event names are published.
TEST_P(SingleArea, MissingInternalEventsAreReportedInOrder) {
    DesignText design(applet().name);
    std::vector<std::string> expected;
    const std::string prefix = "cannot retrieve event id for internal event: '";
    for (int pin = 4; pin < 8; ++pin)
        for (const char* edge : {"Pin", "NotPin"}) {
            const std::string event =
                "Device1_Process1_Trigger_TriggerInput_InputEvents_InputEvents_" + std::string(edge) + std::to_string(pin);
            design.drop("event", event);
            expected.push_back(prefix + event + "'");
        }
    ASSERT_EQ(simrun_useDesign(design.text().c_str()), 0);
    LogCapture log;
    ASSERT_TRUE(log.available());
    Grabber g(api);
    ASSERT_TRUE(g.open());
    EXPECT_EQ(warnings(log, prefix), expected);
    int published = 0;
    for (int i = 0; i < 64; ++i) {
        const char* name = api.Fg_getEventName(g.handle(), std::uint64_t{1} << i);
        published += name != nullptr && std::strncmp(name, "FG_", 3) == 0;
    }
    EXPECT_EQ(published, 24);
    EXPECT_EQ(api.Fg_getEventMask(g.handle(), "FG_TRIGGER_INPUT4_RISING"), 0u);
    EXPECT_NE(api.Fg_getEventMask(g.handle(), "FG_TRIGGER_INPUT3_FALLING"), 0u);
}

// A host that knows none of the names: one warning per path, in list order (the camera path
// in process 0, the trigger unit in process 1 last), and start-up completes.
TEST_P(SingleArea, EveryPathOfTheBindingListIsAskedInOrder) {
    const auto asked = bindingWarningsWithoutAnyPath();
    ASSERT_FALSE(asked.empty());
    const bool longBuffer = !is("colour", "rgb") && !is("interface", "cl-full");
    EXPECT_EQ(asked.front(), std::string(kUnresolved) + "Device1_Process0_Buffer_0_DRAM_A_0_" +
                                 (longBuffer ? "DRAM_A_0_" : "") + "RamAddressWidth'");
    EXPECT_EQ(asked.back(), std::string(kUnresolved) + "Device1_Process1_Trigger_TriggerCam0_OutputEvent_Select_Select'");
}

// One path missing: exactly one warning naming it, and the applet opens.
TEST_P(SingleArea, OneMissingPathGivesOneWarning) {
    const std::string missing = "Device1_Process1_Trigger_TriggerCam0_Generators_Sequence_Downscale";
    ASSERT_EQ(simrun_useDesign(DesignText(applet().name).drop("param", missing).text().c_str()), 0);
    LogCapture log;
    ASSERT_TRUE(log.available());
    Grabber g(api);
    ASSERT_TRUE(g.open());
    EXPECT_EQ(g.error(), 0);
    EXPECT_EQ(warnings(log, kUnresolved), std::vector<std::string>{kUnresolved + missing + "'"});
}

INSTANTIATE_TEST_SUITE_P(SingleArea, SingleArea, ::testing::ValuesIn(vexa::facts::appletsOf("single_area")),
                         vexa::facts::AppletName());

}  // namespace
