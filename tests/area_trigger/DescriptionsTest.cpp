// What the area trigger unit publishes in the applets' own description trees, through the
// exports on each port of every dual and single area-scan applet: the access modes every transition
// sets on the port's trigger parameters, and the limits that the downscale-and-phase pairs
// and the queue mode set.
#include <vector>

#include "TriggerSession.h"

namespace {
using namespace triggertest;

// The port's trigger parameters that every transition makes read-write (the software
// trigger read-only in ATM_EXTERNAL).
const int kTriggerParameters[] = {
    kMode,  kState, kFrameRate, 300203, 300240, 300241, 300242, kDebounce, kInputSource, 8116, kSoftwareTrigger,
    kDownscale, kPhase, kMultiply, kQueueMode, 300216, 300217, 300218, 300219, 300220, 300221, 300222,
    300223, 300224, 300225, 300226, 300227, 300228, 300229, 300230, 300231, 300249};

class TriggerDescriptions : public TriggerSession {
protected:
    // The ids of the port's trigger parameters in access mode `mode`.
    std::vector<int> inMode(int port, int mode) {
        std::vector<int> out;
        for (int id : kTriggerParameters)
            if (accessMode(id, port) == mode) out.push_back(id);
        return out;
    }
    // Every trigger parameter of the port read-only, as if something else had changed them.
    void allReadOnly(int port) {
        for (int id : kTriggerParameters) liveRecord(id, port).accessMode = 1;
    }
    std::uint32_t minimum(int id, int port) { return liveRecord(id, port).value.u32.min; }
    std::uint32_t maximum(int id, int port) { return liveRecord(id, port).value.u32.max; }
};

// After every transition the port's trigger parameters are read-write, but the software
// trigger is read-only in ATM_EXTERNAL. A set to the current value writes nothing and still
// runs this access step; the other port's records stay.
TEST_P(TriggerDescriptions, EveryTransitionSetsTheAccessModes) {
    struct Case {
        int port, mode, state;
    } const cases[] = {{0, kExt, kActive}, {0, kGen, kActive}, {0, kSoft, kSyncStop}, {0, kExt, kSyncStop},
                       {1, kSync, kActive}, {1, kExt, kActive}, {1, kSoft, kAsyncStop}, {1, kGen, kSyncStop}};
    const bool twoPorts = applet().ports > 1;
    for (const Case& c : cases) {
        if (c.port >= applet().ports) continue;
        SCOPED_TRACE(testing::Message() << "port " << c.port << ", mode " << c.mode << ", state " << c.state);
        reach(c.port, c.mode, c.state);
        const std::vector<int> readOnly = c.mode == kExt ? std::vector<int>{kSoftwareTrigger} : std::vector<int>{};
        EXPECT_EQ(inMode(c.port, 1), readOnly);
        EXPECT_EQ(inMode(c.port, 7).size(), std::size(kTriggerParameters) - readOnly.size());
        allReadOnly(c.port);
        if (twoPorts) allReadOnly(1 - c.port);
        clearJournal();
        ASSERT_EQ(set(kState, c.state, c.port), 0);
        EXPECT_TRUE(journal().empty());
        EXPECT_EQ(inMode(c.port, 1), readOnly);
        if (twoPorts) {
            EXPECT_EQ(inMode(1 - c.port, 1).size(), std::size(kTriggerParameters));
        }
    }
}

// A transition that a host error ends leaves every access mode as it was: into ATM_EXTERNAL
// the software trigger stays read-write, out of it read-only.
TEST_P(TriggerDescriptions, AFailedTransitionLeavesTheAccessModes) {
    for (int port : ports()) {
        SCOPED_TRACE(port);
        reach(port, kSoft, kActive);
        fail(cam(port) + "TriggerMode_SelectExternal_Select", -2031);  // ext-on, the last step
        EXPECT_EQ(set(kMode, kExt, port), -2031);
        EXPECT_EQ(get(kMode, port), kSoft);
        EXPECT_EQ(accessMode(kSoftwareTrigger, port), 7);
        fail(cam(port) + "TriggerMode_SelectExternal_Select", 0);

        reach(port, kExt, kSyncStop);
        ASSERT_EQ(accessMode(kSoftwareTrigger, port), 1);
        fail(cam(port) + "Generators_ClearQueuePulse_Mode", -2031);  // stop
        EXPECT_EQ(set(kMode, kGen, port), -2031);
        EXPECT_EQ(get(kMode, port), kExt);
        EXPECT_EQ(accessMode(kSoftwareTrigger, port), 1);
        fail(cam(port) + "Generators_ClearQueuePulse_Mode", 0);
    }
}

// Downscale and phase of the input and of each pulse-form generator publish each other's
// limits after a successful set only: the phase's maximum is the downscale - 1, the
// downscale's minimum the phase + 1. The queue mode publishes the largest software trigger,
// also in ATM_GENERATOR, where it writes nothing. The other port's records stay.
TEST_P(TriggerDescriptions, LimitsFollowTheirParameters) {
    struct Pair {
        int downscale, phase;
        std::uint32_t phaseMaximum;  // as the description starts
    } const pairs[] = {{kDownscale, kPhase, 4294967294u}, {kGenerator0 + 8, kGenerator0 + 9, 6}};
    for (int port : ports()) {
        SCOPED_TRACE(port);
        EXPECT_EQ(maximum(kSoftwareTrigger, port), 1u);
        for (const Pair& p : pairs) {
            SCOPED_TRACE(p.downscale);
            EXPECT_EQ(minimum(p.downscale, port), 1u);
            EXPECT_EQ(maximum(p.phase, port), p.phaseMaximum);
            ASSERT_EQ(set(p.downscale, 4, port), 0);
            EXPECT_EQ(maximum(p.phase, port), 3u);
            ASSERT_EQ(set(p.phase, 3, port), 0);
            EXPECT_EQ(minimum(p.downscale, port), 4u);
            EXPECT_EQ(set(p.downscale, 3, port), -6000);
            EXPECT_EQ(set(p.phase, 4, port), -6000);
            const std::string selected = p.downscale == kDownscale
                                             ? cam(port) + "Downscale_Downscale_SelectedPulse"
                                             : cam(port) + "PulseFormGenerators_PulseFormGenerator2_Downscale_SelectedPulse";
            fail(selected, -2031);
            EXPECT_EQ(set(p.phase, 1, port), -2031);
            fail(selected, 0);
            EXPECT_EQ(maximum(p.phase, port), 3u);
            EXPECT_EQ(minimum(p.downscale, port), 4u);
            if (port == 0 && applet().ports > 1) {
                EXPECT_EQ(minimum(p.downscale, 1), 1u);
                EXPECT_EQ(maximum(p.phase, 1), p.phaseMaximum);
            }
        }
        reach(port, kGen, kActive);
        clearJournal();
        ASSERT_EQ(set(kQueueMode, 1, port), 0);
        EXPECT_EQ(maximum(kSoftwareTrigger, port), 2040u);
        if (applet().ports > 1) {
            EXPECT_EQ(maximum(kSoftwareTrigger, 1 - port), port == 0 ? 1u : 2040u);
        }
        ASSERT_EQ(set(kQueueMode, 0, port), 0);
        EXPECT_EQ(maximum(kSoftwareTrigger, port), 1u);
        EXPECT_TRUE(journal().empty());
        ASSERT_EQ(set(kQueueMode, 1, port), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(DualArea, TriggerDescriptions, ::testing::ValuesIn(areaApplets()),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleArea, TriggerDescriptions, ::testing::ValuesIn(singleAreaApplets()),
                         vexa::facts::AppletName());

}  // namespace
