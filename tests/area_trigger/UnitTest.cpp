// The area trigger unit inside the test process, for what the exports cannot show: the
// access modes and limits it publishes in a port's description records (records of this
// test stand for the description), on an applet object of every dual area-scan applet built
// from its tables and its family's registration; and the software trigger's pause on a
// clock of this test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "AccessLayer.h"
#include "AppletFacts.h"
#include "AppletHarness.h"
#include "AreaTrigger.h"
#include "FgPxWrapperImpl.h"
#include "ParameterInfoTable.h"
#include "StartUp.h"
#include "vexa/sim_control.h"

namespace {

using vexa::facts::AppletFacts;

constexpr std::int32_t kFrameRate = 90, kSoftwareTrigger = 8800, kMode = 300200, kState = 300201;
constexpr std::int32_t kDownscale = 300205, kPhase = 300206, kQueueMode = 300214, kGenerator0 = 300216;
constexpr int kGen = 1, kExt = 2, kSync = 3, kSoft = 4, kActive = 0, kSyncStop = 2;

// The port's trigger parameters that every transition makes read-write (the software
// trigger read-only in ATM_EXTERNAL).
const std::int32_t kTriggerParameters[] = {
    kMode,  kState, kFrameRate, 300203, 300240, 300241, 300242, 300204, 8110,   8116,   kSoftwareTrigger,
    kDownscale, kPhase, 300213, kQueueMode, 300216, 300217, 300218, 300219, 300220, 300221, 300222,
    300223, 300224, 300225, 300226, 300227, 300228, 300229, 300230, 300231, 300249};

// The applet's definition as its library's glue makes it, built once per test process.
struct InProcessApplet {
    static const AppletFacts* facts;
    static vexa::core::FamilyHooks hooks;

    static std::unique_ptr<vexa::core::FamilyState> makeState(FgPxWrapperImpl& applet) {
        return hooks.makeState(applet, facts->accessRows());
    }
    static const vexa::core::AppletDefinition& definition(const AppletFacts& applet) {
        static const vexa::core::AppletDefinition d = [&] {
            facts = &applet;
            vexa::core::registerFamily(hooks);
            static vexa::core::ParameterHandlers handlers;
            vexa::access::registerAccessLayer(handlers, applet.accessRows());
            vexa::core::addShadowGetters(handlers, applet.tables());
            vexa::core::FamilySteps steps;
            steps.makeState = &makeState;
            steps.retrievePxParameterIds = &vexa::access::retrievePxParameterIds;
            return vexa::core::AppletDefinition{applet.tables(), handlers, steps};
        }();
        return d;
    }
};
const AppletFacts* InProcessApplet::facts = nullptr;
vexa::core::FamilyHooks InProcessApplet::hooks;

class TriggerDescriptions : public ::testing::TestWithParam<const AppletFacts*> {
protected:
    void SetUp() override {
        setenv("VEXADIR5", VEXA_BUILD_DIR, 1);
        int error = 1;
        object.reset(vexa::core::startApplet(InProcessApplet::definition(*GetParam()), 0, &error, 1));
        ASSERT_EQ(error, 0);
        applet = dynamic_cast<FgPxWrapperImpl*>(object.get());
        ASSERT_NE(applet, nullptr);
        for (int port : {0, 1}) {
            for (std::int32_t id : kTriggerParameters) {
                ParameterInfoNode& node = records[port][id];
                node.kind = PARAMINFO_UINT32;
                node.accessMode = 1;
                applet->parameterInfoByProcess[port][id] = &node;
            }
        }
    }
    void TearDown() override {
        object.reset();
        simhost_reset();
    }

    // The result of a set with the throw flag set.
    int set(std::int32_t id, std::int32_t value, int port) {
        vexa::core::SetValue v;
        v.int32 = value;
        try {
            applet->handlers().setter(id)(*applet, id, port, v, true);
        } catch (int code) {
            return code;
        }
        return 0;
    }
    void reach(int port, int mode, int state) {
        ASSERT_EQ(set(kState, kSyncStop, port), 0);
        ASSERT_EQ(set(kMode, mode, port), 0);
        ASSERT_EQ(set(kState, state, port), 0);
    }
    void allReadOnly() {
        for (auto& [port, nodes] : records)
            for (auto& [id, node] : nodes) node.accessMode = 1;
    }
    // The ids of the port's records in access mode `mode`.
    std::vector<std::int32_t> inMode(int port, std::int32_t mode) {
        std::vector<std::int32_t> out;
        for (auto& [id, node] : records[port])
            if (ParameterInfoTable::accessMode(&node) == mode) out.push_back(id);
        return out;
    }
    const ParameterInfoNode& record(int port, std::int32_t id) { return records[port][id]; }

    std::unique_ptr<FgPxWrapper> object;
    FgPxWrapperImpl* applet = nullptr;
    std::map<int, std::map<std::int32_t, ParameterInfoNode>> records;
};

// After every transition, also one that writes nothing, the port's trigger parameters are
// read-write, but the software trigger is read-only in ATM_EXTERNAL; the other port's
// records stay.
TEST_P(TriggerDescriptions, EveryTransitionSetsTheAccessModes) {
    struct Case {
        int port, mode, state;
    } const cases[] = {{0, kExt, kActive}, {0, kGen, kActive}, {0, kSoft, kSyncStop}, {0, kExt, kSyncStop},
                       {1, kSync, kActive}, {1, kExt, kActive}, {1, kSoft, kActive}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << c.port << ", mode " << c.mode);
        reach(c.port, c.mode, c.state);
        const std::vector<std::int32_t> readOnly =
            c.mode == kExt ? std::vector<std::int32_t>{kSoftwareTrigger} : std::vector<std::int32_t>{};
        EXPECT_EQ(inMode(c.port, 1), readOnly);
        allReadOnly();
        ASSERT_EQ(set(kState, c.state, c.port), 0);  // the current value: no write, the access step
        EXPECT_EQ(inMode(c.port, 1), readOnly);
        EXPECT_EQ(inMode(c.port, 7).size(), std::size(kTriggerParameters) - readOnly.size());
        EXPECT_EQ(inMode(1 - c.port, 7).size(), 0u);
        allReadOnly();
    }
}

// A transition that a host error ends leaves every access mode as it was.
TEST_P(TriggerDescriptions, AFailedTransitionLeavesTheAccessModes) {
    for (int port : {0, 1}) {
        const std::string cam = "Device1_Process" + std::to_string(GetParam()->triggerProcess) +
                                "_Trigger_TriggerCam" + std::to_string(port) + "_";
        simhost_failParameter((cam + "TriggerMode_SelectExternal_Select").c_str(), -2031, SIMHOST_FAIL_SET);
        EXPECT_EQ(set(kMode, kExt, port), 0);  // stopped: nothing written yet
        allReadOnly();
        EXPECT_EQ(set(kState, kActive, port), -2031);
        EXPECT_EQ(inMode(port, 7).size(), 0u);
        simhost_failParameter((cam + "TriggerMode_SelectExternal_Select").c_str(), 0, SIMHOST_FAIL_SET);
    }
}

// Downscale and phase publish each other's limits after a successful set only; the queue mode
// publishes the largest software trigger, also in ATM_GENERATOR.
TEST_P(TriggerDescriptions, LimitsFollowTheirParameters) {
    const auto minimum = [&](int port, std::int32_t id) { return ParameterInfoTable::uint32Minimum(&record(port, id)); };
    const auto maximum = [&](int port, std::int32_t id) { return ParameterInfoTable::uint32Maximum(&record(port, id)); };
    for (int port : {0, 1}) {
        SCOPED_TRACE(port);
        for (auto [downscale, phase] : {std::pair{kDownscale, kPhase}, std::pair{kGenerator0 + 8, kGenerator0 + 9}}) {
            ASSERT_EQ(set(downscale, 4, port), 0);
            EXPECT_EQ(maximum(port, phase), 3u);
            ASSERT_EQ(set(phase, 2, port), 0);
            EXPECT_EQ(minimum(port, downscale), 3u);
            EXPECT_EQ(set(downscale, 2, port), -6000);
            EXPECT_EQ(set(phase, 4, port), -6000);
            EXPECT_EQ(maximum(port, phase), 3u);
            EXPECT_EQ(minimum(port, downscale), 3u);
        }
        if (port == 0) {
            EXPECT_EQ(minimum(1, kDownscale), 0u);  // the other port's records stay
        }
        reach(port, kGen, kActive);
        ASSERT_EQ(set(kQueueMode, 1, port), 0);
        EXPECT_EQ(maximum(port, kSoftwareTrigger), 2040u);
        ASSERT_EQ(set(kQueueMode, 0, port), 0);
        EXPECT_EQ(maximum(port, kSoftwareTrigger), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(DualArea, TriggerDescriptions, ::testing::ValuesIn(vexa::facts::appletsOf("dual_area")),
                         vexa::facts::AppletName());

// --- the software trigger's pause -------------------------------------------------------------

// A clock of this test: every reading is one grain later than the one before.
struct GrainClock {
    static inline std::int64_t grain = 0;
    static inline std::int64_t now = 0;
    static inline int readings = 0;
    static std::int64_t read() {
        ++readings;
        return now += grain;
    }
};

class Pause : public ::testing::Test {
protected:
    void SetUp() override { previous = vexa::area_common::setPauseClock(&GrainClock::read); }
    void TearDown() override { vexa::area_common::setPauseClock(previous); }
    // The time the pause took on the test's clock.
    std::int64_t pause(std::int64_t seconds, std::int32_t nanoseconds, std::int64_t grain) {
        GrainClock::grain = grain;
        GrainClock::now = 0;
        GrainClock::readings = 0;
        vexa::area_common::sleepForInterval({seconds, nanoseconds});
        return GrainClock::now - grain;  // from the first reading to the last
    }
    vexa::area_common::SteadyNanoseconds previous = nullptr;
};

// It waits the whole microseconds asked and returns at the first reading past them: never
// later than asked by more than one grain of the clock.
TEST_F(Pause, WaitsWhatWasAskedWithinOneGrain) {
    struct Case {
        std::int64_t seconds;
        std::int32_t nanoseconds;
        std::int64_t grain;
        std::int64_t asked;  // ns
    } const cases[] = {
        {1, 500000000, 3000000, 1500000000},
        {0, 1234567, 7, 1234000},
        {0, 2500, 700, 2000},  // the part below a microsecond is dropped
        {0, 999, 1000, 0},
        {0, 80, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s " << c.nanoseconds << " ns, grain " << c.grain);
        const std::int64_t took = pause(c.seconds, c.nanoseconds, c.grain);
        EXPECT_GE(took, c.asked);
        EXPECT_LE(took, c.asked + c.grain);
    }
    pause(0, 80, 1);
    EXPECT_EQ(GrainClock::readings, 2);  // nothing to wait: the start and one look
}

// The clock the pause uses by default is steady and the wait real.
TEST(PauseClock, TheDefaultClockWaits) {
    const auto steady = vexa::area_common::setPauseClock(nullptr);
    const std::int64_t start = steady();
    vexa::area_common::sleepForInterval({0, 2000000});
    EXPECT_GE(steady() - start, 2000000);
}

}  // namespace
