// Registration of the dual area-scan applets through their exports: the catalogue in
// registration order with its descriptions, register and direct design-parameter entries,
// the event masks, and the design-parameter binding with its warnings.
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
using vexa::facts::AppletFacts;
namespace fs = std::filesystem;

// The suite at the end of the file runs each test here once per applet of the dual_area group, so
// every expectation is either read from the applet's facts or picked by its colour. The two
// helpers cover what differs between the applets: the colour, and the number of the process that
// holds the trigger.
class Registration : public RegistrationFixture {
protected:
    bool is(const char* colour) const { return applet().is("colour", colour); }
    // A design name with {t} standing for the applet's trigger process.
    std::string resolved(std::string name) const {
        // The 3 is the length of "{t}". With a trigger process of 2,
        // "Device1_Process{t}_Trigger_X" becomes "Device1_Process2_Trigger_X"; a name without the
        // mark comes back unchanged. One occurrence is replaced, so a name may carry the mark
        // once.
        if (const auto at = name.find("{t}"); at != std::string::npos)
            name.replace(at, 3, std::to_string(applet().triggerProcess));
        return name;
    }
};

// Rows of the registration order of each applet by colour, where the three lists differ
// and at their ends.
const std::map<std::string, std::vector<IndexRow>> kIndexRows = {
    {"bayer",
     {{0, "FG_TIMEOUT", 600}, {23, "FG_TRANSFER_LEN", 5210}, {29, "FG_APC_STOP_TIMEOUT", 601},
      {57, "FG_FORMAT", 700}, {58, "FG_PIXELDEPTH", 4000}, {80, "FG_LUT_VALUE_RED", 300009},
      {89, "FG_BAYERINIT", 13020}, {90, "FG_SCALINGFACTOR_GREEN", 13030},
      {93, "FG_AREATRIGGERMODE", 300200}, {156, "FG_TRIGGER_OUTPUT_EVENT_SELECT", 300242}}},
    {"gray",
     {{0, "FG_TIMEOUT", 600}, {57, "FG_FORMAT", 700}, {58, "FG_BITALIGNMENT", 4010},
      {59, "FG_PIXELDEPTH", 4000}, {60, "FG_CUSTOM_BIT_SHIFT_RIGHT", 200396},
      {78, "FG_LUT_ENABLE", 12030}, {79, "FG_LUT_TYPE", 110017}, {83, "FG_LUT_VALUE", 300001},
      {89, "FG_PROCESSING_INVERT", 300005}, {90, "FG_AREATRIGGERMODE", 300200},
      {93, "FG_TRIGGER_EXCEEDED_PERIOD_LIMITS", 300202}, {153, "FG_TRIGGER_OUTPUT_EVENT_SELECT", 300242}}},
    {"rgb",
     {{0, "FG_TIMEOUT", 600}, {88, "FG_PROCESSING_INVERT", 300005}, {89, "FG_SCALINGFACTOR_RED", 13000},
      {90, "FG_SCALINGFACTOR_BLUE", 13010}, {91, "FG_SCALINGFACTOR_GREEN", 13030},
      {92, "FG_AREATRIGGERMODE", 300200}, {93, "FG_TRIGGERSTATE", 300201},
      {155, "FG_TRIGGER_OUTPUT_EVENT_SELECT", 300242}}},
};

// Valid indices run from 0 to count() - 1, and the last row of each table is that final index. For
// bayer the last row is 156, so its catalogue holds 157 names; gray ends at 153 and rgb at 155.
TEST_P(Registration, PublicNamesInRegistrationOrder) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    EXPECT_EQ(api.Fg_getNrOfParameter(h), count());
    // at() throws for a colour that has no rows, so an applet of a new colour needs its own entry
    // in the table before this test can run.
    expectRows(api, h, kIndexRows.at(applet().text("colour")));
    // One past the end gives a null name, and the code has to be fetched from the grabber straight
    // after that call. The lookup by name below differs: it hands the same -2070 back as its
    // result, in place of an id.
    EXPECT_EQ(api.Fg_getParameterName(h, count()), nullptr);
    EXPECT_EQ(g.lastError(), -2070);
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_PARAM_DESCR"), -2070);
}

// Two outcomes must stay distinct: a registered name with an empty text yields "", while a name
// that this applet does not register yields "-". That is why the colour-dependent rows expect "-",
// for instance the red gain on gray, just like the made-up name at the end.
TEST_P(Registration, DescriptionsAreTheSameOnBothPorts) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    const bool rgb = is("rgb");
    const bool gray = is("gray");
    const std::pair<const char*, std::string> cases[] = {
        {"FG_TIMEOUT", "Internal framegrabber image timeout. This is independend of the runtime timeout value."},
        {"FG_CAMSTATUS_EXTENDED",
         "Returns the extended status of the camera. Bit = meaning: 0 = CameraPixelClk, 1 = CameraLval, "
         "2 = CameraFval, 3 = Camera CC1 Signal, 4 = ExTrg / external trigger, 5 = BufferOverflow, "
         "6 = BufferStatus-LSB, 7 = BufferStatus-MSB"},
        {"FG_TRANSFER_LEN", ""},  // an empty text, not a missing one
        {"FG_APC_STOP_TIMEOUT", ""},
        {"FG_TRIGGER_MULTIPLY_PULSES",
         "Upscale i.e. duplicate each external or software generated trigger pulse with a period "
         "specified by FG_TRIGGER_FRAMESPERSEC."},
        {"FG_SCALINGFACTOR_RED", gray ? "-" : rgb ? "Red gain of the Rgb white balancing."
                                                  : "Red gain of the Bayer white balancing."},
        {"FG_CUSTOM_BIT_SHIFT_RIGHT", gray ? "Define a custom right bit shift. Set FG_BITALIGNEMENT to custom." : "-"},
        {"FG_PARAM_DESCR", "-"},
        {"FG_NO_SUCH_NAME", "-"},
    };
    // Each text is asked for on port 0 and port 1 against one expected value, so a description
    // that depended on the port would fail for one of them.
    for (const auto& [name, text] : cases)
        for (int port : {0, 1}) EXPECT_EQ(description(api, g.handle(), name, port), text) << name << " " << port;
}

// With raw register access on, the register entries follow the public names, and the
// switched-on design parameters of the settings file follow those, by name.
TEST_P(Registration, RegisterThenDirectEntriesFollowThePublicOnes) {
    const std::string section = std::string("[") + applet().name + "]\n";
    // Of the seven settings, two count: TRUE and Yes switch an entry on, while no, off, 0 and an
    // empty value leave it off. The last line is switched on but names no parameter of the design,
    // so it adds nothing. The file lists Process1 before Process0 on purpose, because the expected
    // rows are sorted by name.
    AppletApi copy{copyWithSettings(section +
                                    "Device1_Process1_Camera_PixelClock = TRUE\n"
                                    "Device1_Process0_Camera_DvalMode = Yes\n"
                                    "Device1_Process1_Camera_DvalMode = no\n"
                                    "Device1_Process0_Camera_CameraLinkCoreReset = off\n"
                                    "Device1_Process1_Camera_CameraLinkCoreReset = 0\n"
                                    "Device1_Process0_Camera_PixelClock =\n"
                                    "Device1_Process0_NoSuchParameter = on\n")};
    // The variable is set just around the construction of the grabber, which is when it has to be
    // visible. It is removed before the first ASSERT, since a failing ASSERT leaves the function
    // at once and would otherwise carry the setting into later tests of the same process.
    setenv("VEXA_ENABLE_DRA", "On", 1);
    Grabber g(copy);
    unsetenv("VEXA_ENABLE_DRA");
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    const int n = count();
    // The 5 is three register entries plus the two design parameters that the settings switch on.
    EXPECT_EQ(copy.Fg_getNrOfParameter(h), n + 5);
    // The row at n - 1 pins the seam: the public list still ends with its usual last name, and the
    // additions start right at index n without shifting it.
    const IndexRow rows[] = {
        {n - 1, "FG_TRIGGER_OUTPUT_EVENT_SELECT", 300242},
        {n, "DRA_ControlByte", 1000016},
        {n + 1, "DRA_PulseCounter", 1000017},
        {n + 2, "DRA_Timestamp", 1000018},
        {n + 3, "DPXA_Device1_Process0_Camera_DvalMode", -2070},  // not an id of the catalogue
        {n + 4, "DPXA_Device1_Process1_Camera_PixelClock", -2070},
    };
    expectRows(copy, h, {std::begin(rows), std::end(rows)});
    EXPECT_EQ(copy.Fg_getParameterIdByName(h, "DRA_Timestamp"), 1000018);
    EXPECT_EQ(description(copy, h, "DRA_ControlByte", 1), "-");
    EXPECT_EQ(description(copy, h, "DPXA_Device1_Process0_Camera_DvalMode", 0), "-");
}

// The settings section is the library's file name up to its last '.' (the whole name when
// it has none), and inspect.conf is read from the library's folder: a file of the same
// section in the working folder is not read.
TEST_P(Registration, SettingsSectionIsTheLibraryBaseName) {
    const std::string name = applet().name;
    const std::string key = "Device1_Process0_Camera_DvalMode = yes\n";
    // Only the part after the last dot is cut: "x.so" and "x" both look for section [x], but
    // "x.v2.so" looks for [x.v2]. The last case keeps section [x] in a file named "x_copy.so", so
    // the section does not match and no entry is added.
    const struct {
        std::string file, section;
        int direct;  // the direct design-parameter entries registered
    } cases[] = {
        {name + ".so", name, 1},
        {name, name, 1},
        {name + ".v2.so", name + ".v2", 1},
        {name + "_copy.so", name, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        AppletApi copy{copyWithSettings("[" + c.section + "]\n" + key, c.file)};
        Grabber g(copy);
        ASSERT_TRUE(g.open());
        EXPECT_EQ(copy.Fg_getNrOfParameter(g.handle()), count() + c.direct);
    }
    // The process id in the folder name keeps test processes that run at the same time from
    // sharing, or deleting, each other's folder.
    const fs::path work = fs::path(::testing::TempDir()) / ("dual_area_work_" + std::to_string(getpid()));
    fs::create_directories(work);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the library is loaded.
    std::ofstream(work / "inspect.conf") << "[" + name + "]\n" + key;
    const fs::path previous = fs::current_path();
    fs::current_path(work);
    // The settings beside the library are empty here while the working folder holds a matching
    // section, so any entry beyond count() could have come just from the working folder.
    AppletApi copy{copyWithSettings("", name + ".so")};
    Grabber g(copy);
    // The outcome is kept and asserted after the clean-up. Asserting here would return early on
    // failure and leave the process in the temporary folder, with that folder still on disk.
    const bool opened = g.open();
    fs::current_path(previous);
    fs::remove_all(work);
    ASSERT_TRUE(opened);
    EXPECT_EQ(copy.Fg_getNrOfParameter(g.handle()), count());
}

// VEXA_ENABLE_DPXA switches on every design parameter that is not an array.
TEST_P(Registration, EnvironmentSwitchesEveryScalarDesignParameter) {
    const std::vector<std::string> expected = directEntriesOfDesign();
    setenv("VEXA_ENABLE_DPXA", "TRUE", 1);
    Grabber g(api);
    unsetenv("VEXA_ENABLE_DPXA");
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    // The sizes are compared first, so that a wrong total stops the test before the names behind
    // the public ones are read. The vector comparison that follows checks their order as well as
    // their presence.
    ASSERT_EQ(api.Fg_getNrOfParameter(h), count() + static_cast<int>(expected.size()));
    const std::vector<std::string> registered = namesAfterThePublicOnes(api, h);
    EXPECT_EQ(registered, expected);
    // The look-up table content is an array and must stay out. It is checked by name, apart from
    // the expected list, so that a list which wrongly included it would not hide the error. Gray
    // has a single table; the other colours have one per component, of which R is tried.
    EXPECT_EQ(std::count(registered.begin(), registered.end(),
                         "DPXA_Device1_Process0_LookupTable_" +
                             std::string(is("gray") ? "LookupTable_LUTcontent" : "R_LUTcontent")),
              0);
}

// The internal events of both camera groups, with the design event that carries each ({t}:
// the trigger process).
struct InternalEvent {
    const char* name;
    // The position of this event among the design's events decides the bit of the mask. The text
    // may hold {t} and has to go through resolved() before it is compared.
    const char* designEvent;
};
// A selection, not the full set: it mixes events of both cameras, of fixed processes and of the
// trigger process.
const InternalEvent kInternalEvents[] = {
    {"FG_OVERFLOW_CAM0", "Device1_Process0_Overflow_Overflow"},
    {"FG_OVERFLOW_CAM1", "Device1_Process1_Overflow_Overflow"},
    {"FG_START_OF_FRAME_CAM_PORT_1", "Device1_Process{t}_Trigger_Monitoring_FVALEvents_Cam1_FrameStart"},
    {"FG_TRIGGER_INPUT0_RISING", "Device1_Process{t}_Trigger_TriggerInput_InputEvents_InputEvents_Pin0"},
    {"FG_TRIGGER_FRONT_GPI3_FALLING",
     "Device1_Process{t}_Trigger_TriggerInput_InputEvents_InputFrontEvents_FrontNotPin3"},
    {"FG_TRIGGER_EXCEEDED_PERIOD_LIMITS_CAM0", "Device1_Process{t}_Trigger_Monitoring_MonitoringEvents_Cam0Override"},
    {"FG_TRIGGER_QUEUE_FILLLEVEL_THRESHOLD_CAM1_OFF",
     "Device1_Process{t}_Trigger_Monitoring_MonitoringEvents_Cam1HysteresisOff"},
    {"FG_TRIGGER_OUTPUT_CAM1", "Device1_Process{t}_Trigger_Monitoring_MonitoringEvents_Cam1OutputEvent"},
};

// Masks by the index of the design event; the runtime's own names (kind 1) are registered
// once before the internal events, so every mask names its internal event.
TEST_P(Registration, EventMasksByDescriptorIndex) {
    // The order of this list matters, not just its content, because an event's index is its bit
    // number. The size check guards against a design text that does not match the applet's facts.
    const std::vector<std::string> designEvents = DesignText(applet().name).names("event");
    ASSERT_EQ(designEvents.size(), applet().count("designEvents"));
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    for (const InternalEvent& e : kInternalEvents) {
        SCOPED_TRACE(e.name);
        const std::string designEvent = resolved(e.designEvent);
        const auto at = std::find(designEvents.begin(), designEvents.end(), designEvent);
        ASSERT_NE(at, designEvents.end());
        // An event at index 2 gets mask 4. The one being shifted is 64 bits wide because indices
        // can go up to 63, beyond what a plain int can shift.
        const std::uint64_t mask = std::uint64_t{1} << (at - designEvents.begin());
        // Forward, the internal name and the design name lead to the same mask; backward, the mask
        // yields the internal name.
        EXPECT_EQ(api.Fg_getEventMask(h, e.name), mask);
        EXPECT_EQ(api.Fg_getEventMask(h, designEvent.c_str()), mask);
        EXPECT_STREQ(api.Fg_getEventName(h, mask), e.name);
    }
    // Every one of the 64 bits is tried, so the total also fails when a bit beyond the design's
    // events has a name.
    int named = 0;
    for (int i = 0; i < 64; ++i) named += api.Fg_getEventName(h, std::uint64_t{1} << i) != nullptr;
    EXPECT_EQ(named, applet().number("designEvents"));
}

// A design event that the design lacks is reported once per row that names it.
TEST_P(Registration, EachMissingInternalEventIsReportedPerRow) {
    const std::string pin0 = resolved("Device1_Process{t}_Trigger_TriggerInput_InputEvents_InputEvents_Pin0");
    const std::string overflow = "Device1_Process0_Overflow_Overflow";
    // The design has to be replaced, and the log capture started, before the grabber is built,
    // because the warnings arise while it opens.
    ASSERT_EQ(simrun_useDesign(DesignText(applet().name).drop("event", pin0).drop("event", overflow).text().c_str()), 0);
    LogCapture log;
    ASSERT_TRUE(log.available());
    Grabber g(api);
    ASSERT_TRUE(g.open());
    const std::string prefix = "cannot retrieve event id for internal event: '";
    // The whole list is compared, so order and repeats count: the overflow event is named by one
    // row and comes first, the pin 0 event by two rows and gives two identical lines.
    EXPECT_EQ(warnings(log, prefix),
              (std::vector<std::string>{prefix + overflow + "'", prefix + pin0 + "'", prefix + pin0 + "'"}));
    // A missing event leaves its internal name with mask 0 and does not stop the opening. The
    // falling edge of the same input rests on another design event and keeps its mask.
    EXPECT_EQ(api.Fg_getEventMask(g.handle(), "FG_TRIGGER_INPUT0_RISING"), 0u);
    EXPECT_NE(api.Fg_getEventMask(g.handle(), "FG_TRIGGER_INPUT0_FALLING"), 0u);
}

// Slots of each binding list by colour, as the host is asked for them ({t}: the trigger
// process).
const std::map<std::string, std::vector<std::pair<int, const char*>>> kSlots = {
    {"bayer",
     {{0, "Device1_Process0_Buffer_0_DRAM_A_0_RamAddressWidth"},
      {31, "Device1_Process0_Buffer_0_TapGeometrySorter_ParallelResort_Select15_Select_Value"},
      {43, "Device1_Process{t}_Trigger_TriggerCam0_PulseFormGenerators_Clear_Mode"},
      {51, "Device1_Process1_Buffer_0_DRAM_A_0_RamAddressWidth"},
      {93, "Device1_Process1_Bayer_Bayer_BayerInit"},
      {95, "Device1_Process{t}_Trigger_TriggerCam1_Synchronize_SlaveMode_Select"},
      {103, "Device1_Process0_AppletProperties_AppletUid"},
      {157, "Device1_Process0_Bayer_White_GreenCoefficient"},
      {163, "Device1_Process{t}_Trigger_TriggerCam0_Generators_Generator_MinimumPeriod_Number"},
      {290, "Device1_Process{t}_Trigger_TriggerCam1_OutputEvent_Select_Select"}}},
    {"gray",
     {{0, "Device1_Process0_Buffer_0_DRAM_A_0_DRAM_A_0_RamAddressWidth"},
      {32, "Device1_Process0_OutputFormat_DynamicShift_Shift_Value"},
      {39, "Device1_Process0_LookupTable_LookupTable_LUTcontent"},
      {49, "Device1_Process1_Buffer_0_DRAM_A_0_DRAM_A_0_RamDataWidth"},
      {87, "Device1_Process1_LookupTable_LookupTable_LUTcontent"},
      {113, "Device1_Process0_Camera_BaseMode"},
      {127, "Device1_Process0_Buffer_0_DRAM_A_0_DRAM_A_1_FillLevel"},
      {131, "Device1_Process0_OutputFormat_FG_FORMAT_SelectSource"},
      {155, "Device1_Process0_LookupTable_EnableLUT_Value"},
      {157, "Device1_Process{t}_Trigger_TriggerCam0_Generators_Generator_MinimumPeriod_Number"},
      {284, "Device1_Process{t}_Trigger_TriggerCam1_OutputEvent_Select_Select"}}},
    {"rgb",
     {{28, "Device1_Process0_LookupTable_B_LUTcontent"},
      {29, "Device1_Process{t}_Trigger_TriggerCam0_PulseFormGenerators_Clear_Mode"},
      {37, "Device1_Process1_Buffer_0_DRAM_A_0_RamAddressWidth"},
      {91, "Device1_Process0_Camera_DvalMode"},
      {127, "Device1_Process0_WhiteBalance_White_RedCoefficient"},
      {132, "Device1_Process1_WhiteBalance_White_GreenCoefficient"},
      {133, "Device1_Process{t}_Trigger_TriggerCam0_Generators_Generator_MinimumPeriod_Number"},
      {260, "Device1_Process{t}_Trigger_TriggerCam1_OutputEvent_Select_Select"}}},
};

// A host that knows none of the names: one warning per path, in list order, and start-up
// completes.
TEST_P(Registration, EveryPathOfTheBindingListIsAskedInOrder) {
    // The position of a warning equals the slot of its path, counted from 0. The size is asserted
    // first because operator[] checks no bounds: slot 290 of bayer needs at least 291 warnings.
    const auto asked = bindingWarningsWithoutAnyPath();
    ASSERT_EQ(asked.size(), applet().count("designParameters"));
    for (const auto& [slot, path] : kSlots.at(applet().text("colour")))
        EXPECT_EQ(asked[static_cast<std::size_t>(slot)], kUnresolved + resolved(path) + "'") << slot;
}

// One path missing: one warning naming it; its writes fail in the host, the others work.
TEST_P(Registration, OneMissingPathGivesOneWarning) {
    const std::string missing = "Device1_Process1_Camera_DvalMode";
    ASSERT_EQ(simrun_useDesign(DesignText(applet().name).drop("param", missing).text().c_str()), 0);
    LogCapture log;
    ASSERT_TRUE(log.available());
    Grabber g(api);
    ASSERT_TRUE(g.open());
    // Comparing with a one-element list also proves that no other path lost its binding.
    EXPECT_EQ(warnings(log, kUnresolved), std::vector<std::string>{kUnresolved + missing + "'"});
    std::int32_t on = 1;
    // The same id and value go to port 0 and then to port 1. Just the Process1 path is gone, so
    // port 0 still succeeds and port 1 passes on the host's own error code.
    EXPECT_EQ(api.Fg_setParameterWithType(g.handle(), 5025, &on, 0, 2), 0);
    EXPECT_EQ(api.Fg_setParameterWithType(g.handle(), 5025, &on, 1, 2), SIMHOST_E_INVALID_PARAMETER);
}

// One instance per applet of the group, with the generator in the last argument supplying the
// instance names. The tables keyed by colour must cover every applet that this list returns.
INSTANTIATE_TEST_SUITE_P(DualArea, Registration, ::testing::ValuesIn(vexa::facts::appletsOf("dual_area")),
                         vexa::facts::AppletName());

}  // namespace
