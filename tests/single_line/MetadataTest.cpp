// What the start-up read of the design metadata leaves behind in the single line-scan
// applets, through the exports (their start values are read in tests/single_get): the
// output formats that only the full form reads, and a read that stops early (one warning,
// the applet opens and keeps its start values).
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "DesignText.h"
#include "LogCapture.h"
#include "RegistrationFixture.h"

namespace {
using namespace coretest;

constexpr int kSimulatorWidth = 30102;
constexpr int kPixelFrequency = 30106;
constexpr const char* kStopped =
    "design metadata read stopped on process 0 (-2031); the rest keeps its start values";

class LineMetadata : public RegistrationFixture {
protected:
    // Opens the applet without its defaults on `design`; the log is captured from here on.
    void open(const DesignText& design) {
        ASSERT_TRUE(log.available());
        ASSERT_EQ(simrun_useDesign(design.text().c_str()), 0);
        log.clear();
        grabber = std::make_unique<Grabber>(api, 1);
        ASSERT_TRUE(grabber->open());
    }
    DesignText design() const { return DesignText(applet().name); }
    double pixelFrequencyMaximum() {
        const HostParameterInfoNode* n = findRecord(api.Fg_getParameterInfo(grabber->handle(), 0), kPixelFrequency);
        EXPECT_NE(n, nullptr);
        return n != nullptr ? n->value.dbl.max : -1.0;
    }
    std::int32_t simulatorWidth() {
        return readAs<std::int32_t>(api, grabber->handle(), kSimulatorWidth, 0, 2, 0, -1);
    }
    std::vector<std::string> stops() const { return warnings(log, "design metadata read stopped"); }

    AppletApi api{appletPath(GetParam()->name)};
    LogCapture log;
    std::unique_ptr<Grabber> grabber;
};

// A read that stops (an unknown debug type, letter case counts; a count that is no decimal
// number) says so once; the applet opens with its start values, and the steps after the
// stop leave the description as the list made it.
TEST_P(LineMetadata, AReadThatStopsLeavesAWorkingApplet) {
    const std::pair<const char*, const char*> cases[] = {
        {"Device1_Process0_Debug_Type0", "injectmonitor"},
        {"Device1_Process0_Debug_Entries", "A"},
    };
    for (const auto& [name, init] : cases) {
        SCOPED_TRACE(name);
        open(design().init(name, init));
        EXPECT_EQ(stops(), std::vector<std::string>{kStopped});
        EXPECT_EQ(simulatorWidth(), applet().number("startSimulatorWidth"));
        EXPECT_EQ(pixelFrequencyMaximum(), 4000.0);
        grabber.reset();
    }
}

// The maximal output bit count is read from its leading digits, 1 to 64, by the full form
// only: a short-form applet passes over what its design says there.
TEST_P(LineMetadata, MaxBitsOnlyInTheFullForm) {
    const bool full = applet().is("metadataForm", "full");
    const struct {
        const char* init;
        bool stops;
    } cases[] = {{"08", false}, {"16bits", false}, {"64", false}, {"65", true}, {"0", true}, {"A", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.init);
        open(design().init("Device1_Process0_OutputFormat_FG_FORMAT_MaxBits", c.init));
        EXPECT_EQ(stops(), full && c.stops ? std::vector<std::string>{kStopped} : std::vector<std::string>{});
        grabber.reset();
    }
}

// Without the output-format texts a short-form applet opens as with them; a full-form
// applet's read stops there, with its one warning, and the applet still opens.
TEST_P(LineMetadata, OnlyTheFullFormReadsOutputFormats) {
    const std::regex metadata("Device1_Process0_OutputFormat_FG_FORMAT_(NoOfInputs|MaxBits|Input[0-9]+|InputFlag[0-9]+)");
    DesignText without = design();
    for (const auto& name : without.names("param"))
        if (std::regex_match(name, metadata)) without.drop("param", name);
    open(without);
    const bool full = applet().is("metadataForm", "full");
    EXPECT_EQ(stops(), full ? std::vector<std::string>{kStopped} : std::vector<std::string>{});
    EXPECT_EQ(simulatorWidth(), applet().number("startSimulatorWidth"));
    EXPECT_EQ(pixelFrequencyMaximum() == 4000.0, full);  // set by the steps after the formats
}

INSTANTIATE_TEST_SUITE_P(SingleLine, LineMetadata, ::testing::ValuesIn(vexa::facts::appletsOf("single_line")),
                         vexa::facts::AppletName());

}  // namespace
