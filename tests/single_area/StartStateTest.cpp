// The start state of the single area-scan applet objects inside the test process: what the
// start-up read of the design metadata fills has its start value from construction, whether
// the read gets there or stops at a bad text.
#include <gtest/gtest.h>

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

// The simulator geometry and the ten trigger-output selects the getters will answer, and the
// Bayer start pattern.
TEST_P(StartState, MetadataValuesStartWithTheirStartValues) {
    const struct {
        std::string name, init;
        bool stops;
    } cases[] = {
        {"", "", false},
        {"Device1_Process0_Debug_Type0", "injectmonitor", true},  // case-sensitive: unknown
        {"Device1_Process0_Debug_Entries", "?", true},
    };
    const std::pair<std::int32_t, std::int64_t> requested[] = {
        {30102, 1024}, {30105, 0}, {200325, 0},  // simulator width, line gap, frame gap
        {200384, 60}, {200385, 61}, {200386, 5}, {200387, 5}, {200388, 5},
        {200389, 5}, {200390, 5}, {200391, 5}, {200392, 60}, {200393, 61},
    };
    const double clock = GetParam()->tables().findConstant("simulatorClockHz")->value.real;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + "=" + c.init);
        AccessState& state = start(c.name, c.init);
        EXPECT_EQ(state.debugPoints[0].count, c.stops ? 0 : 2);  // the points read whole
        const auto& sim = state.simulator[0];
        EXPECT_EQ(sim.width, 1024u);
        EXPECT_EQ(sim.height, 1024u);
        EXPECT_EQ(sim.lineGap, 0u);
        EXPECT_EQ(sim.frameGap, 0u);
        EXPECT_EQ(sim.clock, clock);
        EXPECT_EQ(sim.frameRate, 10.0);
        EXPECT_EQ(state.bayerPattern[0], GetParam()->is("colour", "bayer") ? 2 : 0);
        auto& shadow = applet->portShadow(0);
        for (const auto& [id, value] : requested) {
            ASSERT_TRUE(shadow.hasRequested(id)) << id;
            EXPECT_EQ(shadow.requested(id).integer, value) << id;
        }
        EXPECT_EQ(shadow.requested(30106).real, 40.0);  // simulator pixel frequency
        object.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(SingleArea, StartState, ::testing::ValuesIn(vexa::facts::appletsOf("single_area")),
                         vexa::facts::AppletName());

}  // namespace
