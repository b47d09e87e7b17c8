// Area trigger modes and states through the exports, on each port of every dual and single
// area-scan applet (the trigger unit in the applet's trigger process, port p on DMA index p),
// against the host's journal: every transition of a pair (mode, state) that differs in one
// half, the refusals, and a transition that a host error ends.
#include <sstream>

#include "TriggerSession.h"

namespace {
using namespace triggertest;

// One transition: the port's pair before and after, and its steps as the trigger block's
// documentation names them.
struct Cell {
    // A cell whose modes differ is driven through kMode alone and any other through kState alone,
    // so a cell that changed both halves would never have its new state set.
    int oldMode, oldState, newMode, newState;
    // The order of the names is the order of the expected writes. One name can stand for several
    // of them: "reset" gives two writes, "start" and "qstart" five each.
    const char* steps;
};

// Every transition between pairs that differ in one half (ATM_SYNCHRONIZED only on port 1).
const Cell kCells[] = {
    // state changes within one mode
    {kGen, kActive, kGen, kAsyncStop, "clear-on, stop"},
    {kGen, kActive, kGen, kSyncStop, "stop"},
    {kGen, kAsyncStop, kGen, kActive, "reset, clear-off, start"},
    {kGen, kAsyncStop, kGen, kSyncStop, ""},
    {kGen, kSyncStop, kGen, kActive, "reset, start"},
    {kGen, kSyncStop, kGen, kAsyncStop, "clear-on"},
    {kExt, kActive, kExt, kAsyncStop, "clear-on, ext-off"},
    {kExt, kActive, kExt, kSyncStop, "ext-off"},
    {kExt, kAsyncStop, kExt, kActive, "dsclear, qstart, gdsclear, reset, clear-off, ext-on"},
    {kExt, kAsyncStop, kExt, kSyncStop, ""},
    {kExt, kSyncStop, kExt, kActive, "clear-on, dsclear, qstart, gdsclear, reset, clear-off, ext-on"},
    {kExt, kSyncStop, kExt, kAsyncStop, "clear-on"},
    {kSoft, kActive, kSoft, kAsyncStop, "clear-on"},
    {kSoft, kActive, kSoft, kSyncStop, ""},
    {kSoft, kAsyncStop, kSoft, kActive, "dsclear, qstart, gdsclear, reset, clear-off"},
    {kSoft, kAsyncStop, kSoft, kSyncStop, ""},
    {kSoft, kSyncStop, kSoft, kActive, "clear-on, dsclear, qstart, gdsclear, reset, clear-off"},
    {kSoft, kSyncStop, kSoft, kAsyncStop, "clear-on"},
    {kSync, kActive, kSync, kAsyncStop, "clear-on, pfg-off"},
    {kSync, kActive, kSync, kSyncStop, "pfg-off"},
    {kSync, kAsyncStop, kSync, kActive, "reset, clear-off, pfg-on"},
    {kSync, kAsyncStop, kSync, kSyncStop, ""},
    {kSync, kSyncStop, kSync, kActive, "clear-on, reset, clear-off, pfg-on"},
    {kSync, kSyncStop, kSync, kAsyncStop, "clear-on"},
    // mode changes within one state
    {kGen, kActive, kExt, kActive, "clear-on, dsclear, qstart, gdsclear, reset, clear-off, ext-on"},
    {kGen, kAsyncStop, kExt, kAsyncStop, ""},
    {kGen, kSyncStop, kExt, kSyncStop, ""},
    {kGen, kActive, kSoft, kActive, "clear-on, dsclear, qstart, gdsclear, reset, clear-off"},
    {kGen, kAsyncStop, kSoft, kAsyncStop, ""},
    {kGen, kSyncStop, kSoft, kSyncStop, ""},
    {kGen, kActive, kSync, kActive, "clear-on, slave-on, reset, clear-off, pfg-on"},
    {kGen, kAsyncStop, kSync, kAsyncStop, "slave-on, pfg-off"},
    {kGen, kSyncStop, kSync, kSyncStop, "clear-on, slave-on, pfg-off"},
    {kExt, kActive, kGen, kActive, "ext-off, clear-on, reset, clear-off, start"},
    {kExt, kAsyncStop, kGen, kAsyncStop, "stop"},
    {kExt, kSyncStop, kGen, kSyncStop, "stop"},
    {kExt, kActive, kSoft, kActive, "ext-off, clear-on, dsclear, qstart, gdsclear, reset, clear-off"},
    {kExt, kAsyncStop, kSoft, kAsyncStop, ""},
    {kExt, kSyncStop, kSoft, kSyncStop, ""},
    {kExt, kActive, kSync, kActive, "ext-off, clear-on, slave-on, reset, clear-off, pfg-on"},
    {kExt, kAsyncStop, kSync, kAsyncStop, "slave-on, pfg-off"},
    {kExt, kSyncStop, kSync, kSyncStop, "clear-on, slave-on, pfg-off"},
    {kSoft, kActive, kGen, kActive, "clear-on, reset, clear-off, start"},
    {kSoft, kAsyncStop, kGen, kAsyncStop, "stop"},
    {kSoft, kSyncStop, kGen, kSyncStop, "stop"},
    {kSoft, kActive, kExt, kActive, "clear-on, dsclear, qstart, gdsclear, reset, clear-off, ext-on"},
    {kSoft, kAsyncStop, kExt, kAsyncStop, ""},
    {kSoft, kSyncStop, kExt, kSyncStop, ""},
    {kSoft, kActive, kSync, kActive, "clear-on, slave-on, reset, clear-off, pfg-on"},
    {kSoft, kAsyncStop, kSync, kAsyncStop, "slave-on, pfg-off"},
    {kSoft, kSyncStop, kSync, kSyncStop, "clear-on, slave-on, pfg-off"},
    {kSync, kActive, kGen, kActive, "clear-on, slave-off, reset, clear-off, start"},
    {kSync, kActive, kExt, kActive, "clear-on, slave-off, dsclear, qstart, gdsclear, reset, clear-off, ext-on"},
    {kSync, kActive, kSoft, kActive, "clear-on, slave-off, dsclear, qstart, gdsclear, reset, clear-off"},
    // leaving ATM_SYNCHRONIZED while stopped releases camera 1 from camera 0
    {kSync, kAsyncStop, kGen, kAsyncStop, "slave-off"},
    {kSync, kSyncStop, kGen, kSyncStop, "slave-off"},
    {kSync, kAsyncStop, kExt, kAsyncStop, "slave-off"},
    {kSync, kSyncStop, kExt, kSyncStop, "slave-off"},
    {kSync, kAsyncStop, kSoft, kAsyncStop, "slave-off"},
    {kSync, kSyncStop, kSoft, kSyncStop, "slave-off"},
};

// The generator's minimum period that the stored 8 Hz gives: 1 / (8 Hz x 8 ns) is
// 15624999.999999998 in doubles, truncated to 15624999 ticks, less 9.
constexpr const char* kPeriodAt8Hz = "15624990";

// Turns the step names of the table into the register writes they stand for, so that a cell can be
// compared with the journal write by write.
class Modes : public TriggerSession {
protected:
    // The writes of one named step on the port.
    std::vector<Write> stepWrites(const std::string& step, int port) const {
        const std::string c = cam(port);
        const auto w = [&](const std::string& name, const char* value) { return Write{name, value, dma(port)}; };
        // Both ways of starting write the same five registers and differ only in
        // EnableQueue_Select. The queue pulse clear is set first and released last, around the
        // writes of the source, the period and the enable. The fixed period holds only while the
        // port's frame rate is 8 Hz, so a test that changes the rate can't use this step
        // unaltered.
        const auto start = [&](const char* fromQueue) {
            return std::vector<Write>{w(c + "Generators_ClearQueuePulse_Mode", "1"),
                                      w(c + "Generators_EnableQueue_Select", fromQueue),
                                      w(c + "Generators_Generator_MinimumPeriod_Number", kPeriodAt8Hz),
                                      w(c + "PulseFormGenerators_Enable_Select", "1"),
                                      w(c + "Generators_ClearQueuePulse_Mode", "0")};
        };
        if (step == "clear-on") return {w(c + "PulseFormGenerators_Clear_Mode", "1")};
        if (step == "clear-off") return {w(c + "PulseFormGenerators_Clear_Mode", "0")};
        if (step == "ext-on") return {w(c + "TriggerMode_SelectExternal_Select", "1")};
        if (step == "ext-off") return {w(c + "TriggerMode_SelectExternal_Select", "0")};
        if (step == "slave-on") return {w(c + "Synchronize_SlaveMode_Select", "1")};
        if (step == "slave-off") return {w(c + "Synchronize_SlaveMode_Select", "0")};
        // This is also the fourth write of "start" and "qstart"; the cells that enter kSync with
        // kActive expect it alone, without the queue and period writes.
        if (step == "pfg-on") return {w(c + "PulseFormGenerators_Enable_Select", "1")};
        if (step == "pfg-off") return {w(c + "PulseFormGenerators_Enable_Select", "0")};
        // The first write goes to a register of the whole trigger unit that carries the port in
        // its name, Cam1 for port 1, and not to one under the camera's prefix. The second uses the
        // register of "clear-on" and "clear-off" with a third value, 2.
        if (step == "reset")
            return {w(trigger() + "Monitoring_CheckForMissingFrame_Cam" + std::to_string(port) + "_ResetMissing_Mode", "2"),
                    w(c + "PulseFormGenerators_Clear_Mode", "2")};
        if (step == "dsclear") return {w(c + "Downscale_Clear_Mode", "2")};
        if (step == "gdsclear") return {w(c + "Generators_ClearDownscale_Mode", "2")};
        // The same write opens "start" and "qstart", but there a 0 follows at the end; here the
        // register stays at 1 until the next start.
        if (step == "stop") return {w(c + "Generators_ClearQueuePulse_Mode", "1")};
        if (step == "start") return start("0");
        if (step == "qstart") return start("1");
        // A misspelt name in the table is reported here and adds no writes, so the test goes on to
        // the comparison.
        ADD_FAILURE() << "unknown step " << step;
        return {};
    }
    // Joins the writes of the steps in list order: "clear-on, stop" gives Clear_Mode 1 and then
    // ClearQueuePulse_Mode 1.
    std::vector<Write> writesOf(const char* steps, int port) const {
        std::vector<Write> out;
        std::istringstream list(steps);
        // std::ws drops the blank after each comma; without it the second name would arrive as "
        // stop" and match no step. After the last name the stream is at its end, so the next read
        // fails and ends the loop.
        for (std::string step; std::getline(list >> std::ws, step, ',');)
            for (const Write& w : stepWrites(step, port)) out.push_back(w);
        return out;
    }
};

TEST_P(Modes, EveryTransitionWritesItsStepsOnItsPort) {
    for (int port : ports()) {
        for (const Cell& c : kCells) {
            // Port 0 refuses kSync, so it can neither start from nor enter these pairs; 36 of the
            // 60 cells remain for it.
            if (port == 0 && (c.oldMode == kSync || c.newMode == kSync)) continue;
            SCOPED_TRACE(testing::Message() << "port " << port << ": (" << c.oldMode << ", " << c.oldState
                                            << ") to (" << c.newMode << ", " << c.newState << ")");
            reach(port, c.oldMode, c.oldState);
            // Must follow reach, whose own writes on the way to the old pair would otherwise be
            // compared with the cell's steps.
            clearJournal();
            const bool modeChange = c.oldMode != c.newMode;
            EXPECT_EQ(modeChange ? set(kMode, c.newMode, port) : set(kState, c.newState, port), 0);
            // The whole sequence is compared, so an extra, missing or reordered write fails as
            // well as a wrong value.
            EXPECT_EQ(journal(), writesOf(c.steps, port));
            EXPECT_EQ(get(kMode, port), c.newMode);
            // Both halves are read back because setting one must leave the other alone: going from
            // kGen to kExt while kActive must still read kActive.
            EXPECT_EQ(get(kState, port), c.newState);
        }
    }
}

// Entering this pair from kSyncStop takes seven steps, so a set that ran the entry again would
// show in the journal. The second set is checked together with the first.
TEST_P(Modes, ASetToTheCurrentValueWritesNothing) {
    for (int port : ports()) {
        reach(port, kExt, kActive);
        clearJournal();
        EXPECT_EQ(set(kMode, kExt, port), 0);
        EXPECT_EQ(set(kState, kActive, port), 0);
        EXPECT_TRUE(journal().empty());
    }
}

TEST_P(Modes, OnlyPortOneHasTheSynchronizedMode) {
    struct Case {
        int id, value, port, result;
    } const cases[] = {
        {kMode, kSync, 0, -6000}, {kMode, 0, 0, -6000}, {kMode, 5, 1, -6000},  {kState, 3, 0, -6000},
        {kState, -1, 1, -6000},   {kMode, kSync, 1, 0}, {kMode, kSoft, 0, 0},
    };
    for (const Case& c : cases) {
        // An applet with one port skips the cases for port 1, among them the accepted kSync.
        if (c.port >= applet().ports) continue;
        clearJournal();
        expectSet(c.id, c.value, c.port, c.result);
        // An accepted mode may write steps, as kSync does with "slave-on", so only refusals
        // require an empty journal.
        if (c.result != 0) {
            EXPECT_TRUE(journal().empty()) << c.id << "=" << c.value;
        }
    }
}

// A host error in the third step of a transition: the first two steps stay written, the set
// answers the host's code and the state keeps its old value.
TEST_P(Modes, AHostErrorEndsTheTransitionAtItsStep) {
    for (int port : ports()) {
        reach(port, kExt, kSyncStop);
        clearJournal();
        // The error is tied to the register, not to a step number, so it is set after reach, which
        // may need that register itself. It strikes the first write of "qstart", and none of that
        // step's five writes is expected in the journal.
        fail(cam(port) + "Generators_ClearQueuePulse_Mode", -2031);  // qstart, the third step
        EXPECT_EQ(set(kState, kActive, port), -2031);
        EXPECT_EQ(journal(), writesOf("clear-on, dsclear", port));
        EXPECT_EQ(get(kState, port), kSyncStop);
        // Code 0 lifts the error again, so that later starts and stops on this port are not
        // refused.
        fail(cam(port) + "Generators_ClearQueuePulse_Mode", 0);
    }
}

INSTANTIATE_TEST_SUITE_P(DualArea, Modes, ::testing::ValuesIn(areaApplets()), vexa::facts::AppletName());
// The same tests serve both suites because the loops take their ports from the applet.
INSTANTIATE_TEST_SUITE_P(SingleArea, Modes, ::testing::ValuesIn(singleAreaApplets()), vexa::facts::AppletName());

}  // namespace
