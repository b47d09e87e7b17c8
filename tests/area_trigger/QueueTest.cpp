// Software trigger and trigger queue through the exports, on each port of every dual and
// single area-scan applet (the trigger unit in the applet's trigger process, port p on DMA
// index p): the count limits, the order of the software trigger's checks, the busy flag and
// the fill levels read from the design, the queue mode and the thresholds.
#include "TriggerSession.h"

namespace {
using namespace triggertest;

constexpr int kOnThreshold = 300240, kOffThreshold = 300241;

class Queue : public TriggerSession {
protected:
    // The port's status registers as the board would show them.
    void status(int port, const char* maximumReached, const char* queued) {
        preset(cam(port) + "Generators_Generator_MaximumReached_Status", maximumReached);
        preset(cam(port) + "Generators_QueueValue_Status", queued);
    }
    std::vector<Write> pulses(int port, int count) {
        return std::vector<Write>(static_cast<std::size_t>(count),
                                  {cam(port) + "TriggerMode_SoftwareTrigger_Mode", "2", dma(port)});
    }
};

TEST_P(Queue, TheCountIsOneWithTheQueueOffAndUpToTheCapacityWithItOn) {
    for (int port : ports()) {
        reach(port, kSoft, kActive);
        status(port, "1", "0");
        for (auto [queue, limit] : {std::pair{0, 1}, std::pair{1, 2040}}) {
            SCOPED_TRACE(testing::Message() << "port " << port << ", queue " << queue);
            ASSERT_EQ(set(kQueueMode, queue, port), 0);
            clearJournal();
            expectSet(kSoftwareTrigger, limit + 1, port, -6000);
            EXPECT_TRUE(journal().empty());
            expectSet(kSoftwareTrigger, limit, port, 0);
            EXPECT_EQ(journal(), pulses(port, limit));
        }
        ASSERT_EQ(set(kQueueMode, 0, port), 0);
    }
}

// Count 0, limit, mode, state, busy: the first check that fails decides; the count keeps its
// old value and no pulse is written.
TEST_P(Queue, TheChecksRunInTheirOrder) {
    struct Case {
        const char* what;
        int mode, state, count;
        const char* maximumReached;
        int result;
    } const cases[] = {
        {"count 0 before the mode", kExt, kSyncStop, 0, "0", -6000},
        {"limit before the mode", kExt, kSyncStop, 2, "0", -6000},
        {"mode before the state", kExt, kSyncStop, 1, "0", -2140},
        {"mode in ATM_GENERATOR", kGen, kActive, 1, "0", -2140},
        {"state before the busy flag", kSoft, kSyncStop, 1, "0", -2141},
        {"busy with the queue off", kSoft, kActive, 1, "0", -60},
    };
    for (int port : ports()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "port " << port << ": " << c.what);
            reach(port, c.mode, c.state);
            status(port, c.maximumReached, "0");
            clearJournal();
            expectSet(kSoftwareTrigger, c.count, port, c.result);
            EXPECT_TRUE(journal().empty());
        }
    }
}

// With the queue on the busy flag is not asked: pulses are queued while the generator works.
TEST_P(Queue, TheQueueTakesPulsesWhileTheGeneratorWorks) {
    for (int port : ports()) {
        reach(port, kSoft, kActive);
        ASSERT_EQ(set(kQueueMode, 1, port), 0);
        status(port, "0", "3");
        EXPECT_EQ(get(kBusy, port), 1);
        clearJournal();
        EXPECT_EQ(set(kSoftwareTrigger, 3, port), 0);
        EXPECT_EQ(journal(), pulses(port, 3));
    }
}

// The simulated board's trigger generator on the host's test clock: with the queue off a
// software trigger sets the port's generator to work for one frame period (100 Hz: 10 ms),
// during which a second trigger is refused as busy and the busy flag and fill level read 1;
// after it the port takes a trigger again.
TEST_P(Queue, ASoftwareTriggerKeepsTheGeneratorBusyForOneFramePeriod) {
    constexpr std::int64_t kFramePeriod = 10000000;
    std::int64_t now = 1000;
    coretest::setHostClock(now);
    for (int port : ports()) {
        SCOPED_TRACE(testing::Message() << "port " << port);
        reach(port, kSoft, kActive);
        ASSERT_EQ(set(kQueueMode, 0, port), 0);
        ASSERT_EQ(setDouble(kFrameRate, 100.0, port), 0);
        EXPECT_EQ(get(kBusy, port), 0);
        EXPECT_EQ(set(kSoftwareTrigger, 1, port), 0);
        for (std::int64_t busy : {std::int64_t{0}, kFramePeriod - 1}) {
            coretest::setHostClock(now + busy);
            EXPECT_EQ(get(kBusy, port), 1);
            EXPECT_EQ(get(kQueueFillLevel, port), 1);
            EXPECT_EQ(set(kSoftwareTrigger, 1, port), -60);
        }
        now += kFramePeriod;
        coretest::setHostClock(now);
        EXPECT_EQ(get(kBusy, port), 0);
        EXPECT_EQ(get(kQueueFillLevel, port), 0);
        EXPECT_EQ(set(kSoftwareTrigger, 1, port), 0);
        EXPECT_EQ(get(kBusy, port), 1);
        now += kFramePeriod;
        coretest::setHostClock(now);
    }
}

TEST_P(Queue, BusyFlagAndFillLevels) {
    struct Case {
        const char* what;
        int mode, state;
        const char* maximumReached;
        const char* queued;
        const char* monitoring;  // the queue-full flags of both cameras, 0x2 and 0x10
        int busy, fillLevel, softwareFillLevel;
    } const cases[] = {
        {"ATM_GENERATOR reads nothing", kGen, kActive, "0", "5", "18", 0, 0, 0},
        {"stopped at once", kSoft, kAsyncStop, "0", "5", "18", 1, 0, 0},
        {"queue full", kExt, kSyncStop, "0", "5", "18", 0, 2040, 0},
        {"queued triggers", kSoft, kActive, "1", "5", "0", 1, 5, 15},
        {"empty queue, generator working", kSoft, kActive, "0", "0", "0", 1, 1, 3},
        {"empty queue, generator done", kSoft, kSyncStop, "1", "0", "0", 0, 0, 0},
    };
    for (int port : ports()) {
        ASSERT_EQ(set(kMultiply, 3, port), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "port " << port << ": " << c.what);
            reach(port, c.mode, c.state);
            status(port, c.maximumReached, c.queued);
            preset(trigger() + "Monitoring_ReadQueueStatus_Status", c.monitoring);
            EXPECT_EQ(get(kBusy, port), c.busy);
            EXPECT_EQ(get(kQueueFillLevel, port), c.fillLevel);
            EXPECT_EQ(get(kFillLevel, port), c.softwareFillLevel);
        }
        // Only the port's own queue-full flag counts.
        reach(port, kExt, kActive);
        status(port, "1", "0");
        preset(trigger() + "Monitoring_ReadQueueStatus_Status", port == 0 ? "16" : "2");
        EXPECT_EQ(get(kQueueFillLevel, port), 0);
    }
    // In ATM_SYNCHRONIZED (port 1 of a two-port applet) the queue does not feed the generator.
    if (applet().ports < 2) return;
    reach(1, kSync, kActive);
    status(1, "0", "5");
    EXPECT_EQ(get(kQueueFillLevel, 1), 0);
}

// In ATM_GENERATOR the queue mode writes nothing; in the other modes off writes the minimum
// period 10, the queue-full value 1 and the queue off, on the period from the frame rate,
// 2040 and the queue on.
TEST_P(Queue, TheQueueModeSwitchesTheQueueOutsideTheGeneratorMode) {
    for (int port : ports()) {
        const std::string c = cam(port);
        const auto w = [&](const char* name, const char* value) { return Write{c + name, value, dma(port)}; };
        reach(port, kGen, kActive);
        clearJournal();
        expectSet(kQueueMode, 1, port, 0);
        EXPECT_TRUE(journal().empty());
        ASSERT_EQ(set(kQueueMode, 0, port), 0);

        reach(port, kExt, kSyncStop);
        clearJournal();
        expectSet(kQueueMode, 1, port, 0);
        expectSet(kQueueMode, 0, port, 0);
        EXPECT_EQ(journal(), (std::vector<Write>{w("Generators_Generator_MinimumPeriod_Number", "15624990"),
                                                 w("Generators_Queue_QueueFullValue_Number", "2040"),
                                                 w("Generators_Queue_QueueEnabled_Select", "1"),
                                                 w("Generators_Generator_MinimumPeriod_Number", "10"),
                                                 w("Generators_Queue_QueueFullValue_Number", "1"),
                                                 w("Generators_Queue_QueueEnabled_Select", "0")}));
        // A refused write puts the old mode back.
        fail(c + "Generators_Queue_QueueEnabled_Select", -2031);
        expectSet(kQueueMode, 1, port, -2031);
        fail(c + "Generators_Queue_QueueEnabled_Select", 0);
    }
}

// 2 to 2047, written in every mode; neither is compared with the other.
TEST_P(Queue, ThresholdsAreWrittenAsTheyCome) {
    for (int port : ports()) {
        clearJournal();
        for (int id : {kOnThreshold, kOffThreshold})
            for (int refused : {1, 2048, -1}) expectSet(id, refused, port, -6000);
        expectSet(kOnThreshold, 2, port, 0);
        expectSet(kOffThreshold, 2047, port, 0);
        EXPECT_EQ(journal(), (std::vector<Write>{{cam(port) + "Hysteresis_OnLevel_Number", "2", dma(port)},
                                                 {cam(port) + "Hysteresis_OffLevel_Number", "2047", dma(port)}}));
    }
}

INSTANTIATE_TEST_SUITE_P(DualArea, Queue, ::testing::ValuesIn(areaApplets()), vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleArea, Queue, ::testing::ValuesIn(singleAreaApplets()), vexa::facts::AppletName());

}  // namespace
