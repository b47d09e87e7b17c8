// The single-camera applets of both families through their exports against the stand-ins:
// the object opens on its one port and closes, the register and direct design-parameter
// entries follow the public names, the switches and the settings section decide which,
// the event masks follow the design's event list, and the design-parameter binding warns
// once per path the design lacks. What each family states of itself comes from its data
// facts (tests/core/AppletFacts.h); the families' own orders and texts are tested in
// tests/single_area and tests/single_line.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "DesignText.h"
#include "LogCapture.h"
#include "RegistrationFixture.h"

namespace {
using namespace coretest;

class SingleRegistration : public RegistrationFixture {
protected:
    // The applet's design with its event list replaced by `events` (lines of the design format).
    std::string designWithEvents(const std::string& events) const {
        DesignText design(applet().name);
        for (const auto& name : design.names("event")) design.drop("event", name);
        return design.text() + events;
    }
    // The design event that the applet binds to the public event `publicEvent`.
    std::string designEventOf(const char* publicEvent) const {
        for (const auto& e : applet().tables().eventBindings)
            if (std::strcmp(e.publicEvent, publicEvent) == 0) return e.designEvent;
        ADD_FAILURE() << "no binding of " << publicEvent;
        return {};
    }
    // The family's last public name at the last public index.
    IndexRow lastPublicRow() const {
        return {count() - 1, lastName_.c_str(), static_cast<int>(applet().number("lastParameterId"))};
    }
    static constexpr const char* kMissingEvent = "cannot retrieve event id for internal event: '";

private:
    const std::string lastName_ = GetParam()->text("lastParameter");
};

// Opened without the defaults, the object holds its start values; DMA index 1 names no
// process. Freeing it releases everything (the sanitizer build checks the leaks).
TEST_P(SingleRegistration, OpensWithItsStartValuesOnOnePort) {
    Grabber g(api, 1);
    ASSERT_TRUE(g.open());
    ASSERT_EQ(g.error(), 0);
    auto* h = g.handle();
    const struct {
        int id;
        std::int64_t value;
    } cases[] = {
        {600, 1000000},                                 // FG_TIMEOUT
        {11011, applet().number("startCameraType")},    // FG_CAMERA_LINK_CAMTYPE
        {300111, applet().number("startTapGeometry")},  // FG_TAPGEOMETRY
        {700, applet().number("startFormat")},          // FG_FORMAT
        {100, applet().number("startWidth")},           // FG_WIDTH
        {300, 0},                                       // FG_XOFFSET
        {5025, 1},                                      // FG_USEDVAL
    };
    for (const auto& c : cases) EXPECT_EQ(readAs<std::int32_t>(api, h, c.id, 0, 2, 0, -12345), c.value) << c.id;
    EXPECT_EQ(readAs<std::int32_t>(api, h, 600, 1, 2, -2070, -12345), -12345);
    std::int32_t timeout = 5000;
    EXPECT_EQ(api.Fg_setParameterWithType(h, 600, &timeout, 1, 2), -2070);
    EXPECT_EQ(readAs<std::int32_t>(api, h, 3070, 0, 2, 0, -12345), 1);  // FG_NR_OF_PROCESSES
}

// The public names run from FG_TIMEOUT to the family's last name; no name past them.
TEST_P(SingleRegistration, PublicNamesFromFirstToLast) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    EXPECT_EQ(api.Fg_getNrOfParameter(h), count());
    expectRows(api, h, {{0, "FG_TIMEOUT", 600}, {29, "FG_APC_STOP_TIMEOUT", 601}, lastPublicRow()});
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_WIDTH"), 100);
    EXPECT_EQ(api.Fg_getParameterName(h, count()), nullptr);
    EXPECT_EQ(g.lastError(), -2070);
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "FG_PARAM_DESCR"), -2070);  // dispatched, not registered
    EXPECT_EQ(api.Fg_getParameterIdByName(h, "fg_timeout"), -2070);
}

// Raw register access on, with the design's three registers (12, 40 and 64 bits): the
// register entries follow the public names; the settings file's switched-on design
// parameters follow those, in key order; a key that is off or unknown to the host takes no
// index.
TEST_P(SingleRegistration, RegisterThenDirectEntriesFollowThePublicOnes) {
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
        lastPublicRow(),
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
TEST_P(SingleRegistration, RegisterSwitchValues) {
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
TEST_P(SingleRegistration, SettingsSectionIsTheLibraryBaseName) {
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
TEST_P(SingleRegistration, EnvironmentSwitchesEveryScalarDesignParameter) {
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

// Every internal event on the applet's own design: its public name carries the mask of its
// design event's index, the design event itself (kind 1) keeps its own name, and the mask
// names the public event.
TEST_P(SingleRegistration, InternalEventsCarryTheMaskOfTheirDesignEvent) {
    const std::vector<std::string> designEvents = DesignText(applet().name).names("event");
    ASSERT_EQ(designEvents.size(), applet().count("designEvents"));
    ASSERT_EQ(applet().tables().eventBindings.size(), applet().count("eventBindings"));
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    for (const auto& e : applet().tables().eventBindings) {
        SCOPED_TRACE(e.publicEvent);
        EXPECT_EQ(e.process, 0);  // one pass for the one camera port
        const auto at = std::find(designEvents.begin(), designEvents.end(), e.designEvent);
        ASSERT_NE(at, designEvents.end());
        const std::uint64_t mask = std::uint64_t{1} << (at - designEvents.begin());
        EXPECT_EQ(api.Fg_getEventMask(h, e.publicEvent), mask);
        EXPECT_EQ(api.Fg_getEventMask(h, e.designEvent), mask);
        EXPECT_STREQ(api.Fg_getEventName(h, mask), e.publicEvent);
    }
    EXPECT_EQ(api.Fg_getEventMask(h, "FG_OVERFLOW_CAM1"), 0u);
    EXPECT_EQ(g.lastError(), -2070);
}

// Descriptor j always has mask bit j: a descriptor of kind 0 is no runtime name but keeps
// its bit, and a null entry ends the numbering, so an internal event behind it is missing.
TEST_P(SingleRegistration, EventMasksFollowTheDescriptorIndex) {
    const std::string frameEnd = designEventOf("FG_END_OF_FRAME_CAM_PORT_0");
    ASSERT_EQ(simrun_useDesign(designWithEvents("event E0 kind=1\n"
                                                "event Device1_Process0_Overflow_Overflow kind=0\n"
                                                "event E2 kind=1\n"
                                                "event-gap\n"
                                                "event E4 kind=1\n"
                                                "event " + frameEnd + " kind=1\n")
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
    EXPECT_EQ(warnings(log, kMissingEvent).size(), applet().count("eventBindings") - 1);
}

// A design without events: no mask at all, and one warning per internal event, in the
// order of the applet's bindings; start-up completes.
TEST_P(SingleRegistration, EmptyEventListWarnsOncePerInternalEvent) {
    ASSERT_EQ(simrun_useDesign(designWithEvents("").c_str()), 0);
    LogCapture log;
    ASSERT_TRUE(log.available());
    Grabber g(api);
    ASSERT_TRUE(g.open());
    EXPECT_EQ(g.error(), 0);
    std::vector<std::string> expected;
    for (const auto& e : applet().tables().eventBindings) expected.push_back(kMissingEvent + std::string(e.designEvent) + "'");
    EXPECT_EQ(expected.size(), applet().count("eventBindings"));
    EXPECT_EQ(warnings(log, kMissingEvent), expected);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(api.Fg_getEventName(g.handle(), std::uint64_t{1} << i), nullptr) << i;
    EXPECT_EQ(api.Fg_getEventMask(g.handle(), "FG_OVERFLOW_CAM0"), 0u);
}

// With more than 64 events, descriptor 63 takes bit 63 and no descriptor beyond is asked
// for; the applet's last internal event stands at index 63 (kind 2: no runtime name), the
// overflow event beyond it.
TEST_P(SingleRegistration, SixtyFourEventsAtMost) {
    const auto& last = applet().tables().eventBindings.back();
    std::string events;
    for (int i = 0; i < 63; ++i) events += "event E" + std::to_string(i) + " kind=1\n";
    events += "event " + std::string(last.designEvent) + " kind=2\n";
    events += "event Device1_Process0_Overflow_Overflow kind=1\n";  // index 64: never numbered
    ASSERT_EQ(simrun_useDesign(designWithEvents(events).c_str()), 0);
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    EXPECT_EQ(api.Fg_getEventMask(h, "E62"), std::uint64_t{1} << 62);
    EXPECT_EQ(api.Fg_getEventMask(h, last.publicEvent), std::uint64_t{1} << 63);
    EXPECT_STREQ(api.Fg_getEventName(h, std::uint64_t{1} << 63), last.publicEvent);
    EXPECT_EQ(api.Fg_getEventMask(h, "FG_OVERFLOW_CAM0"), 0u);
}

// A design that lacks the events of input pins 4 to 7: one warning per missing design
// event, in the bindings' order; every other public event name is published.
TEST_P(SingleRegistration, MissingInternalEventsAreReportedInOrder) {
    DesignText design(applet().name);
    std::vector<std::string> expected;
    for (int pin = 4; pin < 8; ++pin)
        for (const char* edge : {"_RISING", "_FALLING"}) {
            const std::string event = designEventOf(("FG_TRIGGER_INPUT" + std::to_string(pin) + edge).c_str());
            design.drop("event", event);
            expected.push_back(kMissingEvent + event + "'");
        }
    ASSERT_EQ(simrun_useDesign(design.text().c_str()), 0);
    LogCapture log;
    ASSERT_TRUE(log.available());
    Grabber g(api);
    ASSERT_TRUE(g.open());
    EXPECT_EQ(warnings(log, kMissingEvent), expected);
    std::size_t published = 0;
    for (int i = 0; i < 64; ++i) {
        const char* name = api.Fg_getEventName(g.handle(), std::uint64_t{1} << i);
        published += name != nullptr && std::strncmp(name, "FG_", 3) == 0;
    }
    EXPECT_EQ(published, applet().count("eventBindings") - 8);
    EXPECT_EQ(api.Fg_getEventMask(g.handle(), "FG_TRIGGER_INPUT4_RISING"), 0u);
    EXPECT_NE(api.Fg_getEventMask(g.handle(), "FG_TRIGGER_INPUT3_FALLING"), 0u);
}

// A host that knows none of the names: one warning per path of the binding list, in list
// order, and start-up completes; the list names the camera path (process 0) and the
// trigger process, never a process beyond.
TEST_P(SingleRegistration, EveryPathOfTheBindingListIsAskedInOrder) {
    const auto asked = bindingWarningsWithoutAnyPath();
    ASSERT_FALSE(asked.empty());
    const std::string trigger = "Device1_Process" + std::to_string(applet().triggerProcess) + "_";
    for (const std::string name : applet().tables().designParameterNames)
        EXPECT_TRUE(name.rfind("Device1_Process0_", 0) == 0 || name.rfind(trigger, 0) == 0) << name;
    EXPECT_EQ(asked.back().find(std::string(kUnresolved) + trigger), 0u);
}

// One path missing (the list's last, in the trigger process): exactly one warning naming
// it, and the applet opens.
TEST_P(SingleRegistration, OneMissingPathGivesOneWarning) {
    const std::string missing = applet().tables().designParameterNames.back();
    ASSERT_EQ(simrun_useDesign(DesignText(applet().name).drop("param", missing).text().c_str()), 0);
    LogCapture log;
    ASSERT_TRUE(log.available());
    Grabber g(api);
    ASSERT_TRUE(g.open());
    EXPECT_EQ(g.error(), 0);
    EXPECT_EQ(warnings(log, kUnresolved), std::vector<std::string>{kUnresolved + missing + "'"});
}

std::vector<const vexa::facts::AppletFacts*> singleApplets() {
    auto out = vexa::facts::appletsOf("single_area");
    for (const auto* a : vexa::facts::appletsOf("single_line")) out.push_back(a);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Single, SingleRegistration, ::testing::ValuesIn(singleApplets()), vexa::facts::AppletName());

}  // namespace
