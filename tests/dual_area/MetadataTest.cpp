// What the start-up read of the design metadata leaves behind in the dual area-scan
// applets, through the exports: the reset of the pulse-form generators, the debug points,
// the shared board outputs and the warning of a read that stops early.
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "DesignText.h"
#include "LogCapture.h"

namespace {
using namespace coretest;
using vexa::facts::AppletFacts;

constexpr int kDebugSource = 900001;
const int kOutputs[] = {200384, 200385, 200386, 200387, 200388, 200389, 200390, 200391, 200392, 200393};
const std::int32_t kOutputStarts[] = {60, 61, 5, 5, 6, 7, 5, 5, 60, 64};

class Metadata : public ::testing::TestWithParam<const AppletFacts*> {
protected:
    void SetUp() override {
        if (hostLoaded()) GTEST_SKIP() << "needs a process of its own";
        prepareStandIns();
        ASSERT_TRUE(log.available());
    }
    void TearDown() override { simrun_useDesign(nullptr); }

    // Opens the applet on its design with some metadata texts replaced.
    void open(const std::vector<std::pair<std::string, std::string>>& inits = {}) {
        DesignText design(GetParam()->name);
        for (const auto& [name, init] : inits) design.init(name, init);
        ASSERT_EQ(simrun_useDesign(design.text().c_str()), 0);
        log.clear();
        clearJournal();
        grabber = std::make_unique<Grabber>(api, 1);
        ASSERT_TRUE(grabber->open());
    }
    int set(int id, std::int32_t value, int port) {
        return api.Fg_setParameterWithType(grabber->handle(), id, &value, port, 2);
    }
    std::vector<std::int32_t> outputs(int port) {
        std::vector<std::int32_t> out;
        for (int id : kOutputs) out.push_back(readAs<std::int32_t>(api, grabber->handle(), id, port, 2));
        return out;
    }
    std::vector<Write> generatorResets() {
        std::vector<Write> out;
        for (const auto& w : readJournal())
            if (w.name.find("Generators_Clear") != std::string::npos ||
                w.name.find("_ClearQueuePulse_Mode") != std::string::npos)
                out.push_back(w);
        return out;
    }

    LogCapture log;
    AppletApi api{appletPath(GetParam()->name)};
    std::unique_ptr<Grabber> grabber;
};

const std::vector<std::int32_t> kStarts(std::begin(kOutputStarts), std::end(kOutputStarts));

// Held cleared, generators stopped, released: per port, with the port's DMA index. Nothing
// else is written while the defaults are left out.
TEST_P(Metadata, StartUpResetsThePulseFormGeneratorsOfEachPort) {
    open();
    std::vector<Write> expected;
    for (std::uint32_t port : {0u, 1u}) {
        const std::string cam = prefix(GetParam()->triggerProcess) + "Trigger_TriggerCam" + std::to_string(port) + "_";
        expected.push_back({cam + "PulseFormGenerators_Clear_Mode", "1", port});
        expected.push_back({cam + "Generators_ClearQueuePulse_Mode", "1", port});
        expected.push_back({cam + "PulseFormGenerators_Clear_Mode", "0", port});
    }
    EXPECT_EQ(readJournal(), expected);
    EXPECT_TRUE(log.records().empty());
    for (int port : {0, 1}) {
        EXPECT_EQ(outputs(port), kStarts);
        EXPECT_EQ(set(kDebugSource, 1, port), 0);  // both debug points were read
        EXPECT_EQ(set(kDebugSource, 2, port), -6000);
    }
}

// Until the defaults run, the simulator's pixel frequency is described up to the applet's
// fixed clock (the value just below 500 MHz, 125 MHz in the RGB applet) on both ports.
TEST_P(Metadata, PixelFrequencyMaximumIsTheApplets) {
    open();
    const double maximum = GetParam()->is("colour", "rgb") ? 124.99999999999999 : 499.99999999999994;
    for (int port : {0, 1}) {
        const HostParameterInfoNode* node = findRecord(api.Fg_getParameterInfo(grabber->handle(), port), 30106);
        ASSERT_NE(node, nullptr) << port;
        EXPECT_EQ(node->value.dbl.max, maximum) << port;
    }
}

// A count of "0" leaves the port without debug points and the reading goes on.
TEST_P(Metadata, ACountOfZeroLeavesThePortWithoutDebugPoints) {
    open({{"Device1_Process0_Debug_Entries", "0"}});
    EXPECT_EQ(set(kDebugSource, 0, 0), -6000);
    EXPECT_EQ(set(kDebugSource, 1, 1), 0);
    EXPECT_EQ(generatorResets().size(), 6u);
    EXPECT_TRUE(log.records().empty());
}

// A debug point of an unknown type ends the reading on port 0: the points read before it
// stay, everything later keeps its start value, with one warning.
TEST_P(Metadata, AnUnknownDebugTypeStopsTheReading) {
    open({{"Device1_Process0_Debug_Type1", "Monitor"}});
    EXPECT_TRUE(log.contains(4, "design metadata read stopped on process 0 (-2031); the rest keeps its start values"));
    EXPECT_EQ(set(kDebugSource, 0, 0), 0);
    EXPECT_EQ(set(kDebugSource, 1, 0), -6000);
    EXPECT_EQ(set(kDebugSource, 0, 1), -6000);  // port 1 was not reached
    EXPECT_TRUE(generatorResets().empty());
    for (int port : {0, 1}) EXPECT_EQ(outputs(port), kStarts);
}

// Counts that are not decimal digits, or above the 16 rows of the table, end the reading.
TEST_P(Metadata, CountsAreDigitsAndAtMostSixteen) {
    for (const char* count : {"17", "?", "-1", "\"\""}) {
        SCOPED_TRACE(count);
        open({{"Device1_Process1_Debug_Entries", count}});
        EXPECT_TRUE(log.contains(4, "design metadata read stopped on process 1 (-2031); the rest keeps its start values"));
        EXPECT_EQ(set(kDebugSource, 1, 0), 0);
        EXPECT_EQ(set(kDebugSource, 0, 1), -6000);  // no point was read: nothing to select
        EXPECT_EQ(generatorResets().size(), 3u);  // port 0's
        grabber.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(DualArea, Metadata, ::testing::ValuesIn(vexa::facts::appletsOf("dual_area")),
                         vexa::facts::AppletName());

}  // namespace
