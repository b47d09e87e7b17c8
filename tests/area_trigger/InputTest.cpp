// Trigger input and statistics through the exports, on each port of every dual and single
// area-scan applet (the trigger unit in the applet's trigger process, port p on DMA index p):
// the debounce register both ports share, the input downscale and phase, the pulse
// multiplier's write order, the input sources, the clear actions, the measured frequencies and
// the monitoring flags.
#include <cmath>
#include <limits>

#include "TestFiles.h"
#include "TriggerSession.h"

namespace {
using namespace triggertest;

constexpr int kStatsSource = 200398, kPulseCountClear = 300208, kMinMaxClear = 300212;
constexpr int kFrequency = 300209, kMinFrequency = 300210, kMaxFrequency = 300211;
constexpr int kOutPulseCountClear = 300238, kMissingFrameClear = 300249;

class Input : public TriggerSession {
protected:
    std::string debounceRegister() const { return trigger() + "TriggerInput_Debounce8_Prescale_Period"; }
};

// Microseconds in 24 ns counts, rounded; the getter answers the register's value, the same
// on every port, whichever port set it last.
TEST_P(Input, DebounceIsOneRegisterInCountsOf24Nanoseconds) {
    struct Case {
        double value;
        int result;
        const char* counts;
        double reads;
    } const cases[] = {
        {0.048, 0, "2", 0.048},
        {1.0, 0, "42", 1.008},
        {1.512, 0, "63", 1.512},
        {0.047, -6000, nullptr, 0},
        {1.513, -6000, nullptr, 0},
        {std::numeric_limits<double>::quiet_NaN(), -6000, nullptr, 0},
        {std::numeric_limits<double>::infinity(), -6000, nullptr, 0},
    };
    for (int port : ports()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "port " << port << ": " << c.value);
            clearJournal();
            EXPECT_EQ(setDouble(kDebounce, c.value, port), c.result);
            if (c.result != 0) {
                EXPECT_TRUE(journal().empty());
                continue;
            }
            EXPECT_EQ(journal(), (std::vector<Write>{{debounceRegister(), c.counts, dma(port)}}));
            for (int reader : ports()) EXPECT_DOUBLE_EQ(getDouble(kDebounce, reader), c.reads);
        }
    }
    ASSERT_EQ(setDouble(kDebounce, 0.5, 0), 0);
    ASSERT_EQ(setDouble(kDebounce, 1.0, ports().back()), 0);
    EXPECT_DOUBLE_EQ(getDouble(kDebounce, 0), 1.008);
}

// The two-port applets: a configuration file keeps what the getter answers, the last
// debounce, on both ports.
class TwoPortInput : public Input {};

TEST_P(TwoPortInput, ASavedConfigurationKeepsTheLastDebounceOnBothPorts) {
    ASSERT_EQ(setDouble(kDebounce, 0.5, 0), 0);
    ASSERT_EQ(setDouble(kDebounce, 1.0, 1), 0);
    const TempDir dir;
    const std::string file = dir.file("debounce.mcf");
    ASSERT_EQ(api->Fg_saveConfig(grabber->handle(), file.c_str()), 0);
    const std::string text = readFile(file);
    const std::size_t portB = text.find("[Port B]");
    ASSERT_NE(portB, std::string::npos);
    EXPECT_NE(text.substr(0, portB).find("\r\nFG_TRIGGERIN_DEBOUNCE=1.008;\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nFG_TRIGGERIN_DEBOUNCE=1.008;\r\n", portB), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(DualArea, TwoPortInput, ::testing::ValuesIn(areaApplets()), vexa::facts::AppletName());

// Downscale at least phase + 1, phase at most downscale - 1 (written 1-based): lowering both
// sets the phase first.
TEST_P(Input, DownscaleAndPhaseLimitEachOther) {
    for (int port : ports()) {
        const std::string c = cam(port);
        clearJournal();
        expectSet(kPhase, 3, port, -6000);
        expectSet(kPhase, -1, port, -6000);
        expectSet(kPhase, 0, port, 0);
        expectSet(kDownscale, 4, port, 0);
        expectSet(kPhase, 3, port, 0);
        expectSet(kDownscale, 3, port, -6000);
        expectSet(kDownscale, 0, port, -6000);
        expectSet(kDownscale, static_cast<std::int32_t>(0x80000000u), port, -6000);
        expectSet(kPhase, 0, port, 0);
        expectSet(kDownscale, 1, port, 0);
        EXPECT_EQ(journal(), (std::vector<Write>{{c + "Downscale_Downscale_SelectedPulse", "1", dma(port)},
                                                 {c + "Downscale_Downscale_Downscale", "4", dma(port)},
                                                 {c + "Downscale_Downscale_SelectedPulse", "4", dma(port)},
                                                 {c + "Downscale_Downscale_SelectedPulse", "1", dma(port)},
                                                 {c + "Downscale_Downscale_Downscale", "1", dma(port)}}));
    }
}

// Growing writes the sequence's downscale before its selected pulse, shrinking (or the same
// value) the selected pulse first; a clear pulse follows.
TEST_P(Input, MultiplyPulsesKeepTheSelectedPulseWithinTheDownscale) {
    for (int port : ports()) {
        const std::string c = cam(port);
        const auto w = [&](const char* name, const char* value) { return Write{c + name, value, dma(port)}; };
        for (int refused : {0, 65536}) expectSet(kMultiply, refused, port, -6000);
        clearJournal();
        expectSet(kMultiply, 5, port, 0);
        expectSet(kMultiply, 2, port, 0);
        EXPECT_EQ(journal(), (std::vector<Write>{w("Generators_Sequence_Downscale", "5"),
                                                 w("Generators_Sequence_SelectedPulse", "5"),
                                                 w("Generators_ClearDownscale_Mode", "2"),
                                                 w("Generators_Sequence_SelectedPulse", "2"),
                                                 w("Generators_Sequence_Downscale", "2"),
                                                 w("Generators_ClearDownscale_Mode", "2")}));
        expectSet(kMultiply, 65535, port, 0);
    }
}

// Inputs 0 to 7 keep their index, front inputs 16 to 19 become 8 to 11; other codes are refused.
TEST_P(Input, SourcesWriteTheInputIndex) {
    for (int port : ports()) {
        clearJournal();
        for (int refused : {8, 15, 20, -1}) {
            expectSet(kInputSource, refused, port, -6000);
            expectSet(kStatsSource, refused, port, -6000);
        }
        expectSet(kInputSource, 16, port, 0);
        expectSet(kStatsSource, 19, port, 0);
        expectSet(kInputSource, 7, port, 0);
        EXPECT_EQ(journal(), (std::vector<Write>{{cam(port) + "InputSelect_Select_Value", "8", dma(port)},
                                                 {cam(port) + "StatisticsSelect_Select_Value", "11", dma(port)},
                                                 {cam(port) + "InputSelect_Select_Value", "7", dma(port)}}));
    }
}

// Each clear action takes only 1; four write one pulse, the min/max clear toggles its register.
TEST_P(Input, ClearActions) {
    for (int port : ports()) {
        const std::string p = std::to_string(port);
        const std::string minMax = cam(port) + "InputStatistics_ClearMinMax_Value";
        preset(minMax, "1");
        clearJournal();
        for (int id : {kPulseCountClear, kMinMaxClear, kExceededClear, kOutPulseCountClear, kMissingFrameClear})
            expectSet(id, 0, port, -6000);
        for (int id : {kPulseCountClear, kMinMaxClear, kMinMaxClear, kExceededClear, kOutPulseCountClear,
                       kMissingFrameClear})
            expectSet(id, 1, port, 0);
        EXPECT_EQ(journal(),
                  (std::vector<Write>{{cam(port) + "InputStatistics_ClearPulses_Mode", "2", dma(port)},
                                      {minMax, "0", dma(port)},
                                      {minMax, "1", dma(port)},
                                      {trigger() + "Monitoring_ClearOverrideCam" + p + "_Mode", "2", dma(port)},
                                      {cam(port) + "OutputStatistics_ClearPulses_Mode", "2", dma(port)},
                                      {trigger() + "Monitoring_ClearMissingFrame_Cam" + p + "_Mode", "2", dma(port)}}));
    }
}

// A period register of 8 ns counts as a frequency; a count of 0 is positive infinity.
TEST_P(Input, FrequenciesFromPeriodCounts) {
    for (int port : ports()) {
        preset(cam(port) + "InputStatistics_ReadPeriod_Status", "125000");
        preset(cam(port) + "InputStatistics_ReadMax_Status", "0");
        preset(cam(port) + "InputStatistics_ReadMin_Status", "1");
        EXPECT_DOUBLE_EQ(getDouble(kFrequency, port), 1000.0);
        EXPECT_EQ(getDouble(kMinFrequency, port), std::numeric_limits<double>::infinity());
        EXPECT_DOUBLE_EQ(getDouble(kMaxFrequency, port), 125e6);
    }
}

// The exceeded-period flag is 0 without a read where the generator runs by itself; the
// missing-frame flag is read in every mode. Each port has its own bits.
TEST_P(Input, MonitoringFlagsOfEachPort) {
    struct Case {
        int port, mode;
        const char* status;
        int exceeded, missing;
    } const cases[] = {
        {0, kGen, "63", 0, 1}, {0, kExt, "1", 1, 0},  {0, kSoft, "62", 0, 1}, {0, kExt, "4", 0, 1},
        {1, kGen, "63", 0, 1}, {1, kSync, "63", 0, 1}, {1, kExt, "8", 1, 0}, {1, kSoft, "7", 0, 0},
        {1, kExt, "32", 0, 1},
    };
    for (const Case& c : cases) {
        if (c.port >= applet().ports) continue;
        SCOPED_TRACE(testing::Message() << "port " << c.port << ", mode " << c.mode << ", status " << c.status);
        reach(c.port, c.mode, kSyncStop);
        preset(trigger() + "Monitoring_ReadQueueStatus_Status", c.status);
        EXPECT_EQ(get(kExceeded, c.port), c.exceeded);
        EXPECT_EQ(get(kMissingFrame, c.port), c.missing);
    }
}

INSTANTIATE_TEST_SUITE_P(DualArea, Input, ::testing::ValuesIn(areaApplets()), vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleArea, Input, ::testing::ValuesIn(singleAreaApplets()), vexa::facts::AppletName());

}  // namespace
