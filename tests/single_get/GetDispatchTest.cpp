// The get dispatch of the single-camera applets of both families through their exports,
// against the host stand-in and the log: the one DMA index, the number of processes, text
// copies and their release (also while another thread gets, and the host's copies), the
// description query, the LUT forms, live design reads with their host types, every
// readable id, and the debug sources that a stopped design-metadata read leaves.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "DesignText.h"
#include "LogCapture.h"

namespace {
using namespace coretest;
using vexa::facts::AppletFacts;
using vexa::tables::GetAction;
using vexa::tables::ValueForm;

constexpr int kWidth = 100, kTimeout = 600, kCamStatus = 2000, kNrOfProcesses = 3070;
constexpr int kHapFile = 24108, kParamDescr = 24114;

class GetDispatch : public ::testing::TestWithParam<const AppletFacts*> {
protected:
    void SetUp() override {
        if (hostLoaded()) GTEST_SKIP() << "needs a process of its own";
        prepareStandIns();
    }
    const AppletFacts& applet() const { return *GetParam(); }
    // Opens the applet without its defaults; the log is captured from here on.
    VexaGrabber* open() {
        grabber = std::make_unique<Grabber>(api, 1);
        if (!grabber->open()) return nullptr;
        log.clear();
        return grabber->handle();
    }
    // A type-22 get of `id` on DMA index 0: the address of the copy, null when refused.
    char* textCopy(VexaGrabber* h, int id) {
        char cell[sizeof(char*)] = {};
        if (api.Fg_getParameterWithType(h, id, cell, 0, 22) != 0) return nullptr;
        char* copy = nullptr;
        std::memcpy(&copy, cell, sizeof copy);
        return copy;
    }
    bool hasId(int id) const {
        for (const auto& row : applet().tables().dispatch)
            if (row.id == id) return true;
        return false;
    }

    AppletApi api{appletPath(GetParam()->name)};
    LogCapture log;
    std::unique_ptr<Grabber> grabber;
};

// The number of processes is answered before the DMA index is looked at; every other id
// needs DMA index 0, and is refused on any other without a log line.
TEST_P(GetDispatch, OneDmaIndexButTheProcessCountOnAny) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    for (const int type : {5, 22}) {  // whatever the type code: 4 bytes
        std::int32_t processes[2] = {0, -1};
        EXPECT_EQ(api.Fg_getParameterWithType(h, kNrOfProcesses, processes, 5, type), 0) << type;
        EXPECT_EQ(processes[0], 1);
        EXPECT_EQ(processes[1], -1);
    }
    for (const auto& row : applet().tables().dispatch) {
        if (row.id == kNrOfProcesses) continue;
        alignas(8) char value[64] = "FG_TIMEOUT";
        EXPECT_EQ(api.Fg_getParameterWithType(h, row.id, value, 5, 2), -2070) << row.name;
    }
    EXPECT_TRUE(log.records().empty());
    for (const int dma : {0, 1, 5, -1}) {
        SCOPED_TRACE(dma);
        std::int32_t processes = 0;
        EXPECT_EQ(api.Fg_getParameterWithType(h, kNrOfProcesses, &processes, dma, 2), 0);
        EXPECT_EQ(processes, 1);
        log.clear();
        std::int32_t width = -1;
        const int expected = dma == 0 ? 0 : -2070;
        EXPECT_EQ(api.Fg_getParameterWithType(h, kWidth, &width, dma, 2), expected);
        EXPECT_EQ(grabber->lastError(), expected);
        if (dma != 0) {
            EXPECT_EQ(width, -1);
            EXPECT_TRUE(log.records().empty());
        }
    }
}

TEST_P(GetDispatch, UnknownIdIsRefusedWithItsText) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    std::int32_t value = 0;
    // an id of no applet, and the ids of the other family or of a sibling the applet lacks
    // (the Bayer pattern, the line trigger mode, the area trigger mode)
    for (const int id : {123456, 13020, 8102, 300200}) {
        if (hasId(id)) continue;
        log.clear();
        EXPECT_EQ(api.Fg_getParameterWithType(h, id, &value, 0, 2), -2070) << id;
        EXPECT_EQ(grabber->lastError(), -2070);
        EXPECT_TRUE(log.contains(4, "trying to get unknown SDK parameter '" + std::to_string(id) + "' on process 0!"));
    }
    // A read-only parameter reads although its set is refused.
    log.clear();
    EXPECT_EQ(api.Fg_setParameterWithType(h, kCamStatus, &value, 0, 2), -12);
    value = -1;
    EXPECT_EQ(api.Fg_getParameterWithType(h, kCamStatus, &value, 0, 2), 0);
    EXPECT_TRUE(value == 0 || value == 1) << value;
}

// Type 22 hands out a new copy per get; each is released once.
TEST_P(GetDispatch, TextCopiesOfTypeTwentyTwo) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    const std::string hap = std::string(applet().name) + ".hap";
    char* copies[2] = {};
    for (char*& copy : copies) {
        char buffer[sizeof(char*)] = {};
        ASSERT_EQ(api.Fg_getParameterWithType(h, kHapFile, buffer, 0, 22), 0);
        std::memcpy(&copy, buffer, sizeof copy);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::string(copy), hap);
    }
    EXPECT_NE(copies[0], copies[1]);
    // A DMA index without a process, or an address never handed out, is refused (also as
    // the last error) and the copy stays; a copy is released under any id, once.
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, copies[0], 1, 22), -2070);
    EXPECT_EQ(std::string(copies[0]), hap);
    std::int32_t timeout = 0;
    ASSERT_EQ(api.Fg_getParameterWithType(h, kTimeout, &timeout, 0, 2), 0);
    char never[8] = {};
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, never, 1, 22), -2070);
    EXPECT_EQ(grabber->lastError(), -2070);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, copies[0], 0, 22), 0);
    EXPECT_EQ(grabber->lastError(), -2070);  // a release that succeeds leaves the last error
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kTimeout, copies[1], 0, 22), 0);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, copies[0], 0, 22), -2070);
    EXPECT_EQ(grabber->lastError(), -2070);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, copies[1], 0, 6), -2078);

    // Any other type writes the text into the caller's buffer.
    char text[128] = {};
    EXPECT_EQ(api.Fg_getParameterWithType(h, kHapFile, text, 0, 6), 0);
    EXPECT_EQ(std::string(text), hap);
}

// The description query reads a parameter name from the buffer and answers its help text,
// "-" for a name without one, in the buffer or as a copy.
TEST_P(GetDispatch, DescriptionQuery) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"FG_TIMEOUT", "Internal framegrabber image timeout. This is independend of the runtime timeout value."},
        {"FG_WIDTH", "Image width of the acquisition ROI."},
        {"FG_NO_SUCH_PARAMETER", "-"},
        {"fg_timeout", "-"},
        {"", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[256] = {};
        std::strcpy(buffer, c.name);
        ASSERT_EQ(api.Fg_getParameterWithType(h, kParamDescr, buffer, 0, 6), 0);
        EXPECT_STREQ(buffer, c.text);

        std::strcpy(buffer, c.name);
        ASSERT_EQ(api.Fg_getParameterWithType(h, kParamDescr, buffer, 0, 22), 0);
        char* copy = nullptr;
        std::memcpy(&copy, buffer, sizeof copy);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy, c.text);
        EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kParamDescr, copy, 0, 22), 0);
    }
}

// The LUT ids of the applet (the gray LUT, or the red, green and blue ones): type 4096 reads
// a block, any other type one element, both from the applet's copy.
TEST_P(GetDispatch, LutIdsRoutedByTypeCode) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    const std::vector<int> luts =
        applet().is("colour", "gray") ? std::vector<int>{300001} : std::vector<int>{300009, 300010, 300011};
    for (const int lut : luts) {
        SCOPED_TRACE(lut);
        std::int32_t values[3] = {-1, -1, -1};
        FieldValueBlock block{2, 4, 3, values};
        EXPECT_EQ(api.Fg_getParameterWithType(h, lut, &block, 0, 4096), 0);
        for (const std::int32_t v : values) EXPECT_GE(v, 0);
        for (const int type : {1, 2, 5}) {
            IndexedValue element{-1, 5};
            EXPECT_EQ(api.Fg_getParameterWithType(h, lut, &element, 0, type), 0) << type;
            EXPECT_EQ(element.value, values[1]);
            EXPECT_EQ(element.index, 5u);
        }
        // A block of an element type the getter does not answer, read as a block only.
        FieldValueBlock odd{99, 0, 1, values};
        EXPECT_EQ(api.Fg_getParameterWithType(h, lut, &odd, 0, 4096), -2070);
    }
    // the other LUT form's ids are unknown
    IndexedValue element{0, 0};
    EXPECT_EQ(api.Fg_getParameterWithType(h, luts.size() == 1 ? 300009 : 300001, &element, 0, 2), -2070);
}

// The applet's constants: version and revision, the LUT implementation, and the pixel depth
// and LUT widths where the applet's facts state them.
TEST_P(GetDispatch, AppletConstants) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    struct Case {
        int id;
        std::int64_t value;
    };
    std::vector<Case> cases = {{24020, 2}, {24030, 1}, {300006, 0}};  // version, revision, implementation
    const std::pair<int, const char*> stated[] = {{4000, "pixelDepth"}, {300007, "lutInBits"}, {300008, "lutOutBits"}};
    for (const auto& [id, fact] : stated)
        if (applet().find(fact) != nullptr) cases.push_back({id, applet().number(fact)});
    for (const Case& c : cases) EXPECT_EQ(readAs<std::int32_t>(api, h, c.id, 0, 2, 0, -12345), c.value) << c.id;
}

// Live reads: each getter asks the host for its design parameter with the parameter's type
// (the stand-in refuses a type that does not fit) and answers what the design holds.
TEST_P(GetDispatch, LiveReadsWithTheHostTypes) {
    struct Case {
        int id;
        const char* design;
        const char* preset;
        ValueForm form;
    };
    const Case cases[] = {
        {11013, "Device1_Process0_Camera_PixelClock", "66", ValueForm::Int32},
        {11014, "Device1_Process0_Camera_PixelClockX", "71", ValueForm::Int32},
        {11015, "Device1_Process0_Camera_PixelClockY", "72", ValueForm::Int32},
        {11016, "Device1_Process0_Camera_PixelClockZ", "73", ValueForm::Int32},
        {110087, "Device1_Process0_Overflow_OverflowOccurred", "1", ValueForm::Int32},
        {110066, "Device1_Process0_Trigger_Trigger_ImgTrgIsBusy", "1", ValueForm::Int32},
        {200371, "Device1_Process0_Trigger_Trigger_EncoderCompensationCount", "17", ValueForm::Int32},
        {14010, "Device1_Process1_Trigger_Inputs_InputStatus_Status", "165", ValueForm::Int32},
        {200422, "Device1_Process1_Trigger_Analyzer_Analyzer0_PeriodCurrent", "12.5", ValueForm::Double},
        {200435, "Device1_Process1_Trigger_Analyzer_Analyzer1_PulseCountSignal_Status", "3", ValueForm::Int32},
        {140100, "Device1_Process1_Trigger_TriggerInput_InputStatus_Status", "165", ValueForm::Int32},
        {200382, "Device1_Process1_Trigger_TriggerInput_InputStatusFrontGPI_Status", "9", ValueForm::Int32},
        {200341, "Device1_Process0_BoardStatus_FpgaTemperature", "41.5", ValueForm::Double},
        {200342, "Device1_Process0_BoardStatus_FpgaVccInt", "0.25", ValueForm::Double},
        {200343, "Device1_Process0_BoardStatus_FpgaVccAux", "1.75", ValueForm::Double},
        {200372, "Device1_Process0_BoardStatus_FpgaVccBram", "1.5", ValueForm::Double},
        {200349, "Device1_Process0_BoardStatus_FpgaDNA", "81985529216486895", ValueForm::Int64},
        {200373, "Device1_Process0_BoardStatus_PcieCurrentLinkWidth", "4", ValueForm::Int32},
        {200374, "Device1_Process0_BoardStatus_PcieCurrentLinkSpeed", "2.5", ValueForm::Double},
        {200375, "Device1_Process0_BoardStatus_PcieLinkGen2Capable", "1", ValueForm::Int32},
        {200376, "Device1_Process0_BoardStatus_PcieLinkPartnerGen2Capable", "1", ValueForm::Int32},
        {200377, "Device1_Process0_BoardStatus_PcieTrainedPayloadSize", "2", ValueForm::Int32},
        {200378, "Device1_Process0_BoardStatus_ExtensionConnectorPresent", "1", ValueForm::Int32},
        {200379, "Device1_Process0_BoardStatus_PoCLStatePortA", "6", ValueForm::Int32},
        {200380, "Device1_Process0_BoardStatus_PoCLStatePortB", "7", ValueForm::Int32},
        {300207, "Device1_Process1_Trigger_TriggerCam0_InputStatistics_ReadPulses_Status", "12", ValueForm::Int32},
        {300237, "Device1_Process1_Trigger_TriggerCam0_OutputStatistics_ReadPulses_Status", "13", ValueForm::Int32},
        {24010, "Device1_Process0_AppletProperties_AppletUid", "uid-of-the-test", ValueForm::Text},
        {24011, "Device1_Process0_AppletProperties_BuildTime", "built today", ValueForm::Text},
    };
    for (const Case& c : cases)
        if (hasId(c.id)) presetValue(c.design, c.preset);
    auto* h = open();
    ASSERT_NE(h, nullptr);
    int read = 0;
    for (const Case& c : cases) {
        if (!hasId(c.id)) continue;
        SCOPED_TRACE(c.design);
        ++read;
        switch (c.form) {
        case ValueForm::Int32:
            EXPECT_EQ(readAs<std::int32_t>(api, h, c.id, 0, 2), std::stoi(c.preset));
            break;
        case ValueForm::Double:
            EXPECT_EQ(readAs<double>(api, h, c.id, 0, 5), std::stod(c.preset));
            break;
        case ValueForm::Int64:
            EXPECT_EQ(readAs<std::int64_t>(api, h, c.id, 0, 4), std::stoll(c.preset));
            break;
        default: {
            char text[256] = {};
            EXPECT_EQ(api.Fg_getParameterWithType(h, c.id, text, 0, 6), 0);
            EXPECT_STREQ(text, c.preset);
            break;
        }
        }
    }
    // Every applet has one, two or three of the clocks, and its family's inputs and
    // analyzers (five line rows, four area rows).
    EXPECT_GE(read, static_cast<int>(std::size(cases)) - 8);

    // A failed host read is the call's result.
    failParameter("Device1_Process0_BoardStatus_FpgaTemperature", -2031, SIMHOST_FAIL_GET);
    double temperature = 0;
    EXPECT_EQ(api.Fg_getParameterWithType(h, 200341, &temperature, 0, 5), -2031);
}

// Every id the applet dispatches reads on DMA index 0 with its value form.
TEST_P(GetDispatch, EveryDispatchedIdReads) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    for (const auto& row : applet().tables().dispatch) {
        SCOPED_TRACE(row.name);
        alignas(8) char buffer[1024] = "FG_TIMEOUT";
        IndexedValue element{0, 1};
        void* value = buffer;
        int type = 2;
        switch (row.form) {
        case ValueForm::Int32: type = 2; break;
        case ValueForm::Int64: type = 4; break;
        case ValueForm::Double: type = 5; break;
        case ValueForm::Text: type = 6; break;
        case ValueForm::Array: value = &element; break;
        }
        EXPECT_EQ(api.Fg_getParameterWithType(h, row.id, value, 0, type), 0);
    }
    for (const auto& r : log.records()) ADD_FAILURE() << r.text;
}

// The ten trigger outputs' start codes of each family (ids 200384 to 200393).
const std::map<std::string, std::vector<std::int32_t>> kOutputStarts = {
    {"single_area", {60, 61, 5, 5, 5, 5, 5, 5, 60, 61}},
    {"single_line", {2002, 2001, 2000, 5, 5, 5, 5, 5, 2002, 2001}},
};

// Opened without the defaults, what the design-metadata read set answers: the simulator's
// start width, the pixel-frequency maximum of the applet's rate class in the description
// (the largest double below the class's whole number of MHz, or that number itself), the
// trigger outputs' start codes.
TEST_P(GetDispatch, StartValuesOfTheMetadataRead) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(readAs<std::int32_t>(api, h, 30102, 0, 2), applet().number("startSimulatorWidth"));
    const HostParameterInfoNode* frequency = findRecord(api.Fg_getParameterInfo(h, 0), 30106);
    ASSERT_NE(frequency, nullptr);
    const std::string stated = applet().text("simulatorMaxMHz");
    const double maximum = frequency->value.dbl.max;
    EXPECT_EQ(maximum, std::strtod(stated.c_str(), nullptr)) << stated;
    if (stated.find('.') == std::string::npos) {
        EXPECT_EQ(maximum, std::floor(maximum));
    } else {
        EXPECT_EQ(std::nextafter(maximum, HUGE_VAL), std::ceil(maximum)) << stated;
    }
    std::vector<std::int32_t> outputs;
    for (int id = 200384; id <= 200393; ++id) outputs.push_back(readAs<std::int32_t>(api, h, id, 0, 2));
    EXPECT_EQ(outputs, kOutputStarts.at(applet().family));
    EXPECT_TRUE(log.records().empty());
}

// Ids above 2000000 are the host's: a design text copied by the host is released by the
// host, and the host's answer to an address it never handed out is the result and the
// last error.
TEST_P(GetDispatch, DirectCopiesAreTheHosts) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    auto outstanding = hostFunction<int (*)()>("simhost_outstandingStrings");
    ASSERT_NE(outstanding, nullptr);
    const auto& names = applet().tables().designParameterNames;
    std::size_t uid = 0;
    while (uid < names.size() && std::strcmp(names[uid], "Device1_Process0_AppletProperties_AppletUid") != 0) ++uid;
    ASSERT_LT(uid, names.size());
    const int direct = 2000000 + static_cast<int>(uid) + 1;  // the design's ids run 1..N in list order
    const int before = outstanding();
    char* copy = textCopy(h, direct);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(outstanding(), before + 1);
    const void* uidText = nullptr;
    ASSERT_EQ(api.Info(0x0413, 0, 0, nullptr, &uidText), 0);  // the design carries the applet's id
    EXPECT_EQ(std::string(copy), static_cast<const char*>(uidText));
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, direct, copy, 0, 22), 0);
    EXPECT_EQ(outstanding(), before);

    copy = textCopy(h, kHapFile);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, direct, copy, 0, 22), SIMHOST_E_STRING);
    EXPECT_EQ(grabber->lastError(), SIMHOST_E_STRING);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, copy, 0, 22), 0);  // still the applet's
}

// The host's own numbers (FG_NR_OF_CAMS here) read as text are the host's copies: their
// release under their id goes to the host and leaves the last error; the applet's set never
// holds them, and the host never holds the applet's copies.
TEST_P(GetDispatch, HostOwnedTextsAreReleasedByTheHost) {
    constexpr int kNrOfCams = 3060;
    auto* h = open();
    ASSERT_NE(h, nullptr);
    auto outstanding = hostFunction<int (*)()>("simhost_outstandingStrings");
    ASSERT_NE(outstanding, nullptr);
    const int before = outstanding();
    char* copy = textCopy(h, kNrOfCams);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(outstanding(), before + 1);
    // not the applet's: refused under an id of its own, and the copy stays the host's
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, copy, 0, 22), -2070);
    EXPECT_EQ(outstanding(), before + 1);
    std::int32_t timeout = 0;
    ASSERT_EQ(api.Fg_getParameterWithType(h, kTimeout, &timeout, 0, 2), 0);  // last error 0
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kNrOfCams, copy, 0, 22), 0);
    EXPECT_EQ(outstanding(), before);
    EXPECT_EQ(grabber->lastError(), 0);

    // The applet's copy released under the host's id goes to the host, which refuses it;
    // the applet still holds it.
    copy = textCopy(h, kHapFile);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kNrOfCams, copy, 0, 22), SIMHOST_E_STRING);
    EXPECT_EQ(grabber->lastError(), 0);  // a host-owned release leaves the last error
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, copy, 0, 22), 0);
}

// Releases on one thread while another thread gets copies: every copy is released once and
// the set of copies stays whole (the release takes the object's lock).
TEST_P(GetDispatch, ReleasesRacingGetsLoseNoCopy) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    constexpr int kCopies = 2000;
    std::mutex lock;
    std::deque<char*> handedOut;
    std::atomic<bool> done{false};
    std::atomic<int> released{0}, refused{0};
    std::thread getter([&] {
        for (int i = 0; i < kCopies; ++i) {
            char cell[sizeof(char*)] = {};
            if (api.Fg_getParameterWithType(h, kHapFile, cell, 0, 22) != 0) continue;
            char* copy = nullptr;
            std::memcpy(&copy, cell, sizeof copy);
            std::lock_guard guard(lock);
            handedOut.push_back(copy);
        }
        done = true;
    });
    std::thread releaser([&] {
        for (;;) {
            char* copy = nullptr;
            {
                std::lock_guard guard(lock);
                if (!handedOut.empty()) {
                    copy = handedOut.front();
                    handedOut.pop_front();
                }
            }
            if (copy == nullptr) {
                if (done) break;
                std::this_thread::yield();
                continue;
            }
            (api.Fg_freeParameterStringWithType(h, kHapFile, copy, 0, 22) == 0 ? released : refused)++;
        }
    });
    getter.join();
    releaser.join();
    EXPECT_EQ(released.load(), kCopies);
    EXPECT_EQ(refused.load(), 0);
}

// A design-metadata read that stops counts only the debug points it read whole: a debug
// source behind them is refused (-6000) and the held source stays, although the design's
// count ("12", a whole decimal number) names more.
using StoppedMetadataRead = GetDispatch;

TEST_P(StoppedMetadataRead, DebugSourcesBehindItAreRefused) {
    constexpr int kDebugSource = 900001;
    const struct {
        const char* name;
        const char* init;
        int readWhole;
    } cases[] = {{"Device1_Process0_Debug_Entries", "12", 2}, {"Device1_Process0_Debug_Type1", "inject", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "=" << c.init);
        DesignText design(applet().name);
        design.init(c.name, c.init);
        ASSERT_EQ(simrun_useDesign(design.text().c_str()), 0);
        auto* h = open();
        ASSERT_NE(h, nullptr);
        for (std::int32_t source = 0; source < 4; ++source) {
            const int expected = source < c.readWhole ? 0 : -6000;
            EXPECT_EQ(api.Fg_setParameterWithType(h, kDebugSource, &source, 0, 2), expected) << source;
        }
        EXPECT_EQ(readAs<std::int32_t>(api, h, kDebugSource, 0, 2), c.readWhole - 1);
        grabber.reset();
        simrun_useDesign(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(SingleArea, GetDispatch, ::testing::ValuesIn(vexa::facts::appletsOf("single_area")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleLine, GetDispatch, ::testing::ValuesIn(vexa::facts::appletsOf("single_line")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleArea, StoppedMetadataRead, ::testing::ValuesIn(vexa::facts::appletsOf("single_area")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleLine, StoppedMetadataRead, ::testing::ValuesIn(vexa::facts::appletsOf("single_line")),
                         vexa::facts::AppletName());

}  // namespace
