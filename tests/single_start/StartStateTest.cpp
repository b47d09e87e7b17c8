// The start state of the single-camera applet objects (both single families) inside the
// test process: what the start-up read of the design metadata fills has its start value
// from construction, whether the read gets there or stops at a bad text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "InProcessApplet.h"

using namespace vexa::access;
using vexa::facts::AppletFacts;

namespace {

class StartState : public coretest::InProcessApplet<::testing::TestWithParam<const AppletFacts*>> {
protected:
    // An object of the applet with one text of its design replaced (none when `name` is empty).
    AccessState& start(const std::string& name, const std::string& init) {
        return InProcessApplet::start(*GetParam(), name.empty() ? coretest::Inits{} : coretest::Inits{{name, init}});
    }
};

// The trigger-output start codes of each family: the area family's ten selects are the
// shadow values their getters return; the line family's ten board outputs with their
// polarities, its two signal analyzers and its two custom signal events are getter-side
// routing values (the port's own copy is requested only).
struct RoutingStarts {
    bool requested;
    std::vector<std::pair<std::int32_t, std::int64_t>> values;
};
const std::map<std::string, RoutingStarts> kRoutingStarts = {
    {"single_area",
     {false,
      {{200384, 60}, {200385, 61}, {200386, 5}, {200387, 5}, {200388, 5}, {200389, 5}, {200390, 5}, {200391, 5},
       {200392, 60}, {200393, 61}}}},
    {"single_line",
     {true,
      {{200384, 2002}, {200385, 2001}, {200386, 2000}, {200387, 5},    {200388, 5},    {200389, 5},
       {200390, 5},    {200391, 5},    {200392, 2002}, {200393, 2001}, {200410, 1},    {200419, 1},
       {200420, 2000}, {200421, 1},    {200430, 2100}, {200431, 1},    {200440, 2000}, {200441, 1},
       {200442, 2002}, {200443, 1}}}},
};

// The simulator geometry, the output formats (in the applets whose reader reads them), the
// routing values the getters will answer, and the Bayer start pattern.
TEST_P(StartState, MetadataValuesStartWithTheirStartValues) {
    const struct {
        std::string name, init;
        bool stops;
    } cases[] = {
        {"", "", false},
        {"Device1_Process0_Debug_Type0", "injectmonitor", true},  // case-sensitive: unknown
        {"Device1_Process0_Debug_Entries", "?", true},
    };
    const std::int64_t width = GetParam()->number("startSimulatorWidth");
    std::vector<std::pair<std::int32_t, std::int64_t>> requested = {
        {30102, width}, {30105, 0}, {200325, 0},  // simulator width, line gap, frame gap
    };
    const RoutingStarts& routing = kRoutingStarts.at(GetParam()->family);
    if (routing.requested) requested.insert(requested.end(), routing.values.begin(), routing.values.end());
    // the output-format inputs of the design (two), read by the applets of the full form
    const auto* form = GetParam()->find("metadataForm");
    const double clock = GetParam()->tables().findConstant("simulatorClockHz")->value.real;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + "=" + c.init);
        AccessState& state = start(c.name, c.init);
        EXPECT_EQ(state.debugPoints[0].count, c.stops ? 0 : 2);  // the points read whole
        const auto& sim = state.simulator[0];
        EXPECT_EQ(sim.width, static_cast<std::uint32_t>(width));
        EXPECT_EQ(sim.height, 1024u);
        EXPECT_EQ(sim.lineGap, 0u);
        EXPECT_EQ(sim.frameGap, 0u);
        EXPECT_EQ(sim.clock, clock);
        EXPECT_EQ(sim.frameRate, 10.0);
        EXPECT_EQ(state.bayerPattern[0], GetParam()->number("startBayerPattern"));
        if (form != nullptr) {
            const bool read = !c.stops && GetParam()->is("metadataForm", "full");
            EXPECT_EQ(state.outputFormats[0].count, read ? 2 : 0);
        }
        auto& shadow = applet->portShadow(0);
        for (const auto& [id, value] : requested) {
            ASSERT_TRUE(shadow.hasRequested(id)) << id;
            EXPECT_EQ(shadow.requested(id).integer, value) << id;
        }
        EXPECT_EQ(shadow.requested(30106).real, 40.0);  // simulator pixel frequency
        if (!routing.requested) {
            for (const auto& [id, value] : routing.values) EXPECT_EQ(shadow.cell(id).integer, value) << id;
        }
        object.reset();
    }
}

std::vector<const AppletFacts*> singleApplets() {
    auto out = vexa::facts::appletsOf("single_area");
    for (const auto* a : vexa::facts::appletsOf("single_line")) out.push_back(a);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Single, StartState, ::testing::ValuesIn(singleApplets()), vexa::facts::AppletName());

}  // namespace
