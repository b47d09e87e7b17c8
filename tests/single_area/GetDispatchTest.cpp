// The get dispatch of the single area-scan applets through their exports, against the host
// stand-in and the log: the one DMA index, the number of processes, text copies, the
// description query, the LUT forms, live design reads with their host types, and every
// readable id.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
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
    // The colour LUT getters read the per-colour tables of an applet whose LUT form is
    // "colour"; until its access constants say so they are left out here.
    bool lutReadable(int id) const {
        const bool colourLut = id == 300009 || id == 300010 || id == 300011;
        return !colourLut || applet().accessRows().findConstant("lutForm") != nullptr;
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
    EXPECT_EQ(api.Fg_getParameterWithType(h, 123456, &value, 0, 2), -2070);
    EXPECT_TRUE(log.contains(4, "trying to get unknown SDK parameter '123456' on process 0!"));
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
    for (char* copy : copies) EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, copy, 0, 22), 0);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, kHapFile, copies[0], 0, 22), -2070);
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

// The LUT id of the applet (the gray LUT, the green one of the colour applets): type 4096
// reads a block, any other type one element.
TEST_P(GetDispatch, LutIdRoutedByTypeCode) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    const int lut = applet().is("colour", "gray") ? 300001 : 300010;
    if (!lutReadable(lut)) GTEST_SKIP() << "no colour LUT form";
    std::int32_t values[3] = {-1, -1, -1};
    FieldValueBlock block{2, 4, 3, values};
    EXPECT_EQ(api.Fg_getParameterWithType(h, lut, &block, 0, 4096), 0);
    for (const std::int32_t v : values) EXPECT_GE(v, 0);
    IndexedValue element{-1, 5};
    EXPECT_EQ(api.Fg_getParameterWithType(h, lut, &element, 0, 2), 0);
    EXPECT_EQ(element.value, values[1]);
    // A block of an element type the getter does not answer, read as a block only.
    FieldValueBlock odd{99, 0, 1, values};
    EXPECT_EQ(api.Fg_getParameterWithType(h, lut, &odd, 0, 4096), -2070);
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
    // Every applet has one, two or three of the clocks.
    EXPECT_GE(read, static_cast<int>(std::size(cases)) - 3);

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
        if (!lutReadable(row.id)) continue;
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

// Opened without the defaults, what the design-metadata read set answers: the simulator's
// start width, the pixel-frequency maximum of the applet's rate class in the description,
// the trigger outputs' start codes.
TEST_P(GetDispatch, StartValuesOfTheMetadataRead) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(readAs<std::int32_t>(api, h, 30102, 0, 2), 1024);  // FG_CAMERASIMULATOR_WIDTH
    const HostParameterInfoNode* frequency = findRecord(api.Fg_getParameterInfo(h, 0), 30106);
    ASSERT_NE(frequency, nullptr);
    EXPECT_EQ(frequency->value.dbl.max, std::strtod(applet().text("simulatorMaxMHz").c_str(), nullptr));
    const struct {
        int id;
        std::int32_t code;
    } outputs[] = {{200384, 60}, {200385, 61}, {200386, 5}, {200387, 5}, {200388, 5},
                   {200389, 5},  {200390, 5},  {200391, 5}, {200392, 60}, {200393, 61}};
    for (const auto& o : outputs) EXPECT_EQ(readAs<std::int32_t>(api, h, o.id, 0, 2), o.code) << o.id;
}

INSTANTIATE_TEST_SUITE_P(SingleArea, GetDispatch, ::testing::ValuesIn(vexa::facts::appletsOf("single_area")),
                         vexa::facts::AppletName());

}  // namespace
