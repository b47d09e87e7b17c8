// Plain setters, cached getters and output routing through the exported C interface of the
// gray applet, against the host stand-in's journal of design writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AppletSession.h"
#include "LogCapture.h"

using namespace coretest;

namespace {

// Drives the applet through set and get calls by parameter id and compares the return code, the
// journalled design writes and the value read back. Most tests follow one cycle: bring the applet
// to a known value, clear the journal, make the call under test, then read the journal and the
// getters. Clearing must come after the preparation, or its writes would be counted too. Injected
// write failures show what stays stored when a set stops halfway. The last test opens its own
// applet without the fixture, because it has to capture the log during opening.
class AccessSetters : public AppletSession {};

constexpr int kTimeout = 600;
constexpr int kDownscale = 24040;
constexpr int kDownscaleInit = 24050;
constexpr int kPatternOffset = 200356;
constexpr int kPattern = 200326;
constexpr int kImgTriggerInSrc = 8113;
constexpr int kAnalyzerClear = 200438;
constexpr int kLineTriggerInSrc = 8112;
constexpr int kLineDebouncing = 110063;
constexpr int kGpo0Source = 200384;
constexpr int kGpo0Polarity = 200410;
constexpr int kGpo2Source = 200386;
constexpr int kGpo3Source = 200387;
constexpr int kGpo7Source = 200391;
constexpr int kCcsel0 = 14001;
constexpr int kCc1Source = 14041;
constexpr int kCc1Polarity = 14031;
constexpr int kDigioOutput = 14020;

// Prefixes of the design names. P0 and P1 belong to the two ports. P2 belongs to the trigger
// process, whose settings are reached from either port, so a write under P2 still carries the
// calling port as its dma index.
const std::string P0 = prefix(0);
const std::string P1 = prefix(1);
const std::string P2 = prefix(grayApplet().triggerProcess);

}  // namespace

TEST_F(AccessSetters, IntegerSettersCheckConvertAndWriteInOrder) {
    // One call with its expected return code and exact journal. An empty list means the value must
    // be refused before anything is written.
    struct Case {
        int id;
        std::int32_t value;
        int port;
        int result;
        std::vector<Write> writes;
    };
    // Refused values sit just outside the accepted range: the timeout takes neither 1 nor
    // 2147483647, and the downscaler neither 0 nor 256. The analyzer clear expects a pulse, 1 and
    // then 0 on the same name, so swapping or merging those two writes fails the case.
    const Case cases[] = {
        {kTimeout, 1, 0, -6000, {}},
        {kTimeout, 2147483647, 0, -6000, {}},
        {kDownscale, 0, 0, -6000, {}},
        {kDownscale, 256, 1, -6000, {}},
        {kDownscaleInit, 0, 0, -6000, {}},
        {kDownscale, 1, 0, 0, {{P0 + "Trigger_Trigger_LineTrgDownscaler", "1", 0}}},
        {kDownscaleInit, 255, 1, 0, {{P1 + "Trigger_Trigger_LineTrgPhase", "255", 1}}},
        {kPatternOffset, -1, 0, -6000, {}},
        {kImgTriggerInSrc, 8, 0, -6000, {}},
        {kImgTriggerInSrc, -1, 0, 0,
         {{P0 + "Trigger_Trigger_ImgTrgInSource", "4", 0},
          {P0 + "Trigger_InputSignal_ImgTrgInSource_Input_Select", "0", 0}}},
        {kImgTriggerInSrc, 16, 1, 0,
         {{P1 + "Trigger_Trigger_ImgTrgInSource", "2", 1},
          {P1 + "Trigger_InputSignal_ImgTrgInSource_Input_Select", "8", 1}}},
        {kPattern, 3, 0, 0,
         {{P0 + "CameraSimulator_EnableX_Enable_Value", "1", 0},
          {P0 + "CameraSimulator_Y_Divisor", "256", 0}}},
        {kPattern, 2, 1, 0,
         {{P1 + "CameraSimulator_EnableX_Enable_Value", "0", 1},
          {P1 + "CameraSimulator_Y_Divisor", "256", 1}}},
        {kAnalyzerClear, 0, 0, -6000, {}},
        {kAnalyzerClear, 1, 1, 0,
         {{P2 + "Trigger_Analyzer_Clear_Value", "1", 1}, {P2 + "Trigger_Analyzer_Clear_Value", "0", 1}}},
        {kLineTriggerInSrc, 17, 1, 0,
         {{P1 + "Trigger_Trigger_LineTrgInSourceA", "0", 1},
          {P1 + "Trigger_InputSignal_LineTrgInSourceA_Input_Select", "9", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " value " + std::to_string(c.value) + " port " +
                     std::to_string(c.port));
        clearJournal();
        EXPECT_EQ(set(c.id, c.value, c.port), c.result);
        // Comparing whole vectors checks order and count as well as content, so an extra or
        // swapped write also fails.
        EXPECT_EQ(journal(), c.writes);
    }
}

TEST_F(AccessSetters, TimeoutReachesTheHostWithThePortAsDmaIndex) {
    // These are the two ends of the accepted range, one step inside the values refused in the
    // table above.
    for (const auto& [value, port] : {std::pair{2, 0}, std::pair{2147483646, 1}}) {
        clearJournal();
        ASSERT_EQ(set(kTimeout, value, port), 0);
        const auto writes = journal();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].value, std::to_string(value));
        EXPECT_EQ(writes[0].dma, static_cast<std::uint32_t>(port));
        EXPECT_EQ(get(kTimeout, port), value);
    }
}

TEST_F(AccessSetters, DebouncingWritesThePrescaleAndRefusesValuesOutsideItsRange) {
    struct Case {
        double value;
        int result;
        const char* prescale;
    };
    // The prescales fit value * 1250 / 30 rounded to the nearest integer: 1.0 gives 41.67, written
    // as 42, and 0.008 gives 0.33, written as 0. NaN needs its own case because it compares false
    // with both limits.
    const Case cases[] = {{0.008, 0, "0"},
                          {1.0, 0, "42"},
                          {30.0, 0, "1250"},
                          {0.0079, -6000, nullptr},
                          {30.0001, -6000, nullptr},
                          {std::numeric_limits<double>::quiet_NaN(), -6000, nullptr},
                          {std::numeric_limits<double>::infinity(), -6000, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Taken before the call so that a refused value can be shown to leave the stored time
        // alone. A NaN stored by mistake would fail this too, since NaN never equals itself.
        const double before = getDouble(kLineDebouncing, 1);
        clearJournal();
        EXPECT_EQ(setDouble(kLineDebouncing, c.value, 1), c.result);
        const auto writes = journal();
        if (c.prescale == nullptr) {
            EXPECT_TRUE(writes.empty());
            EXPECT_EQ(getDouble(kLineDebouncing, 1), before);
            continue;
        }
        // Stops the test here if the count is wrong, because the lines below index both writes.
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].name, P1 + "Trigger_Trigger_LineTrgDebouncingTime");
        EXPECT_EQ(writes[1], (Write{P2 + "Trigger_Inputs_Debounce8_Prescale_Period", c.prescale, 1}));
        // The getter returns the time exactly as set, not one recomputed from the rounded
        // prescale.
        EXPECT_EQ(getDouble(kLineDebouncing, 1), c.value);
    }
}

TEST_F(AccessSetters, FailedSecondWriteRestoresTheShadowAndKeepsTheFirstWrite) {
    ASSERT_EQ(set(kLineTriggerInSrc, 2, 0), 0);
    // Only the second of the setter's two writes is made to fail, so the first has already reached
    // the design by then.
    fail(P0 + "Trigger_InputSignal_LineTrgInSourceA_Input_Select", -2031);
    clearJournal();
    EXPECT_EQ(set(kLineTriggerInSrc, 3, 0), -2031);
    const auto writes = journal();
    // The refused write is journalled as well, and no third write follows to undo the first. Only
    // the stored value goes back to 2.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], (Write{P0 + "Trigger_Trigger_LineTrgInSourceA", "0", 0}));
    EXPECT_EQ(get(kLineTriggerInSrc, 0), 2);
}

TEST_F(AccessSetters, SharedRoutingValuesAreCommonToBothPorts) {
    ASSERT_EQ(set(kGpo2Source, 1031, 1), 0);
    EXPECT_EQ(get(kGpo2Source, 0), 1031);
    EXPECT_EQ(get(kGpo2Source, 1), 1031);

    // The port-0 polarity setter combines with the source applied through port 1.
    ASSERT_EQ(set(kGpo0Source, 1011, 1), 0);
    // Drops the write made by the source setter, leaving just what the polarity setter does: it
    // rewrites the select for source 1011 as 22 and inverts for polarity 0, both with port 0 as
    // dma index.
    clearJournal();
    ASSERT_EQ(set(kGpo0Polarity, 0, 0), 0);
    const std::string gpo0 = P2 + "Trigger_OutputMapping_SelectGPO_Select0_";
    EXPECT_EQ(journal(), (std::vector<Write>{{gpo0 + "SelectSignal_Select", "22", 0},
                                             {gpo0 + "Polarity_Invert", "1", 0}}));

    // A failed invert write keeps the shared source and the port's own value.
    fail(gpo0 + "Polarity_Invert", -2031);
    EXPECT_EQ(set(kGpo0Source, 5, 1), -2031);
    EXPECT_EQ(get(kGpo0Source, 0), 1011);
    EXPECT_EQ(get(kGpo0Source, 1), 1011);

    // Analyzer-only signals are refused by the GPO sources.
    EXPECT_EQ(set(kGpo0Source, 2100, 0), -6000);
}

TEST_F(AccessSetters, CcselSetsTheCcLineOfThePort) {
    // One value sets both source and polarity of the CC line: 1 gives 2011 with polarity 1, while
    // 7 below gives 2001 with polarity 0.
    ASSERT_EQ(set(kCcsel0, 1, 1), 0);  // CC_PRESCALER
    EXPECT_EQ(get(kCc1Source, 1), 2011);
    EXPECT_EQ(get(kCc1Polarity, 1), 1);
    EXPECT_EQ(get(kCcsel0, 1), 1);
    ASSERT_EQ(set(kCcsel0, 7, 0), 0);  // CC_NOT_PRESCALER
    EXPECT_EQ(get(kCc1Source, 0), 2001);
    EXPECT_EQ(get(kCc1Polarity, 0), 0);
    EXPECT_EQ(get(kCcsel0, 0), 7);

    clearJournal();
    EXPECT_EQ(set(kCcsel0, -1, 0), 0);  // FG_OTHER: stored, no CC change
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(get(kCc1Source, 0), 2001);
    // 3 is refused although it lies between the accepted 1 and 7, so a plain range check would not
    // be enough.
    EXPECT_EQ(set(kCcsel0, 3, 0), -6000);
}

TEST_F(AccessSetters, DigitalOutputDrivesGpo3AndGpo7) {
    // Binary 10 fits one bit per output: GPO3 gets source 4 and GPO7 source 5. Setting through
    // port 0 and reading through port 1 shows that the routing is shared.
    ASSERT_EQ(set(kDigioOutput, 2, 0), 0);
    EXPECT_EQ(get(kGpo3Source, 1), 4);
    EXPECT_EQ(get(kGpo7Source, 1), 5);
    EXPECT_EQ(get(kDigioOutput, 1), 2);

    clearJournal();
    // -1 is accepted but drives nothing, whereas -2 and 4 are refused.
    EXPECT_EQ(set(kDigioOutput, -1, 1), 0);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(set(kDigioOutput, 4, 0), -6000);
    EXPECT_EQ(set(kDigioOutput, -2, 0), -6000);

    // Changing one source directly makes the digital output read -1, so its getter follows the
    // current sources and not the last value set.
    ASSERT_EQ(set(kGpo3Source, 2000, 0), 0);  // neither GND nor VCC
    EXPECT_EQ(get(kDigioOutput, 0), -1);
}

TEST(AccessBinding, AllNamesResolvedLogsNothing) {
    // The test needs to load the host itself, so it is skipped when an earlier test in the same
    // process has already done so.
    if (hostLoaded()) GTEST_SKIP() << "a host is already loaded in this process";
    ASSERT_NE(preloadHost(), nullptr);
    // Capture starts before the applet is loaded and opened, otherwise messages logged during
    // those steps would be missed.
    LogCapture log;
    ASSERT_TRUE(log.available());
    AppletApi api{appletPath(grayApplet().name)};
    Grabber g(api, 0);  // with the start-up defaults through the setters
    ASSERT_TRUE(g.open());
    // Only records with this text fail the test; other log output is tolerated.
    for (const auto& r : log.records())
        EXPECT_EQ(r.text.find("cannot retrieve PX id"), std::string::npos) << r.text;
}
