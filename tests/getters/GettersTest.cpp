// Port getters through the exports: live design reads, the host's own parameters, the
// composed status values, the CCSEL codes per port and the constants.
#include <cstring>

#include "OpenedApplet.h"

using namespace coretest;

namespace {
// Presets design parameters or host values in the simulated host, reads them back through the
// applet's exported get calls and compares the results, mostly on both ports. PortGetters adds
// nothing to OpenedApplet, whose helpers do the presetting, setting and reading. Presets and set
// values stay in force from one step to the next, so a row writes its inputs again before it
// reads. The last test also issues two commands and checks their design writes in the journal.
class PortGetters : public OpenedApplet {};

constexpr int kCamStatus = 2000, kCamStatusExtended = 2050, kFillLevel = 110086;
constexpr int kSimulatorEnable = 30099, kDifference = 200439, kAltBoard = 200381;
constexpr int kDmaStatus = 24092, kCcsel1 = 14002, kCc2Source = 14042, kCc2Polarity = 14032;
}  // namespace

TEST_F(PortGetters, LiveReadsComeFromTheRightDesignParameter) {
    struct Case {
        int id;
        std::string design;  // process-relative ("{p}" is the port, "{t}" the trigger process) or absolute
        const char* preset;
        // Chooses the read in the loop below: 5 goes through getDouble, 4 through a 64-bit read
        // and the 2 used here through the 32-bit get.
        int type;
        double expected;
    };
    // Rows with a full Device1_Process0 name are read on both ports, so port 1 must also find its
    // board values in process 0.
    const Case cases[] = {
        {200341, "Device1_Process0_BoardStatus_FpgaTemperature", "41.5", 5, 41.5},
        {200374, "Device1_Process0_BoardStatus_PcieCurrentLinkSpeed", "2.5", 5, 2.5},
        {200373, "Device1_Process0_BoardStatus_PcieCurrentLinkWidth", "4", 2, 4},
        {200379, "Device1_Process0_BoardStatus_PoCLStatePortA", "2", 2, 2},
        {11013, "{p}Camera_PixelClock", "85", 2, 85},
        {110087, "{p}Overflow_OverflowOccurred", "1", 2, 1},
        {110066, "{p}Trigger_Trigger_ImgTrgIsBusy", "1", 2, 1},
        {200371, "{p}Trigger_Trigger_EncoderCompensationCount", "77", 2, 77},
        {14010, "{t}Trigger_Inputs_InputStatus_Status", "9", 2, 9},
        {200423, "{t}Trigger_Analyzer_Analyzer0_PeriodMax", "12.25", 5, 12.25},
        {200435, "{t}Trigger_Analyzer_Analyzer1_PulseCountSignal_Status", "300", 2, 300},
        {200349, "Device1_Process0_BoardStatus_FpgaDNA", "123456789012", 4, 123456789012.0},
    };
    for (int port : {0, 1}) {
        for (const Case& c : cases) {
            std::string name = c.design;
            // rfind at position 0 tests only the start of the name; substr(3) then drops the three
            // characters of the placeholder.
            if (name.rfind("{p}", 0) == 0) name = kP[port] + name.substr(3);
            // The trigger prefix does not depend on the port, so both ports must read the same
            // parameter for these rows.
            if (name.rfind("{t}", 0) == 0) name = kTriggerP + name.substr(3);
            preset(name, c.preset);
            double got = 0;
            if (c.type == 5) got = getDouble(c.id, port);
            else if (c.type == 4) got = static_cast<double>(getAs<std::int64_t>(c.id, port, 4));
            else got = get(c.id, port);
            EXPECT_EQ(got, c.expected) << c.id << " port " << port;
        }
    }
    // The failure sits on port 0's process while the read is made on port 1, so getting -31 shows
    // where port 1 reads and that the host's code comes back unchanged.
    fail(kP[0] + "BoardStatus_FpgaTemperature", -31, SIMHOST_FAIL_GET);
    getAs<double>(200341, 1, 5, -31);
}

TEST_F(PortGetters, CamStatusExtendedComposesFillClassOverflowAndSimulator) {
    struct Case {
        const char *fill, *overflow;
        std::int64_t host;
        std::int32_t simulator;
        std::uint32_t expected, fillLevel;
    };
    // Fill levels 25 and 75 are the first of their classes. Overflow gives 0xE0 and a level of 100
    // although the design reports 10. Host value 0x12E comes back as 0x10E: bit 5 (0x20) is
    // dropped and the other bits are kept. The simulator sets bit 0.
    const Case cases[] = {
        {"24", "0", 0, 0, 0x00, 24},          {"25", "0", 0, 0, 0x40, 25},
        {"74", "0", 0, 0, 0x80, 74},          {"75", "0", 0, 0, 0xC0, 75},
        {"10", "1", 0, 0, 0xE0, 100},         {"10", "0", 0x12E, 0, 0x10E, 10},
        {"10", "0", 0, 1, 0x01, 10},
    };
    for (int port : {0, 1}) {
        for (const Case& c : cases) {
            preset(kP[port] + "Buffer_0_DRAM_A_0_FillLevel", c.fill);
            preset(kP[port] + "Overflow_OverflowOccurred", c.overflow);
            ASSERT_EQ(hostFunction<simhost_presetHostValue_t>("simhost_presetHostValue")(2050, port, c.host), 0);
            ASSERT_EQ(set(kSimulatorEnable, c.simulator, port), 0);
            EXPECT_EQ(static_cast<std::uint32_t>(get(kCamStatusExtended, port)), c.expected) << c.fill;
            // The plain status is bit 0 of the extended one, so in these rows it is 1 only with
            // the simulator enabled.
            EXPECT_EQ(get(kCamStatus, port), static_cast<std::int32_t>(c.expected & 1));
            EXPECT_EQ(static_cast<std::uint32_t>(get(kFillLevel, port)), c.fillLevel);
        }
    }
}

TEST_F(PortGetters, PulseCountDifferenceIsSignExtendedFromBit32) {
    // 8589934591 is 2^33 - 1: bit 32 is set and the value becomes -1. 4294967296 has bit 32 alone
    // and becomes -2^32, while 4294967295 leaves it clear and stays positive.
    const struct {
        const char* design;
        std::int64_t expected;
    } cases[] = {{"8589934591", -1}, {"5", 5}, {"4294967296", -4294967296LL}, {"4294967295", 4294967295LL}};
    for (const auto& c : cases) {
        preset(kTriggerP + "Trigger_Analyzer_Difference_Status", c.design);
        for (int port : {0, 1}) EXPECT_EQ(getAs<std::int64_t>(kDifference, port, 4), c.expected) << c.design;
    }
}

TEST_F(PortGetters, AlternativeBoardDetectionInvertsAndRefusesOtherValues) {
    preset(kP[0] + "BoardStatus_AlternativeBoardDetection", "0");
    // Read on port 1 although the preset is on port 0's process: the detection is shared by the
    // board.
    EXPECT_EQ(get(kAltBoard, 1), 1);
    preset(kP[0] + "BoardStatus_AlternativeBoardDetection", "1");
    EXPECT_EQ(get(kAltBoard, 0), 0);
    preset(kP[0] + "BoardStatus_AlternativeBoardDetection", "2");
    // A value other than 0 or 1 cannot be inverted, so the read gives -2031 and the result stays
    // 0.
    EXPECT_EQ(getAs<std::int32_t>(kAltBoard, 0, 2, -2031), 0);
}

TEST_F(PortGetters, CcselReadsThePortsOwnCameraSignals) {
    struct Case {
        std::int32_t source, polarity;
        std::int32_t port0, port1;
    };
    // Polarity picks between two codes: 1021 gives 1021 at 1 and 1020 at 0. Sources 2010 and 2000
    // each belong to one port's camera and read as -1 on the other; source 4 is the same on both.
    const Case cases[] = {{1021, 0, 1020, 1020}, {1021, 1, 1021, 1021}, {2010, 1, -1, 0},
                          {2010, 0, -1, 6},      {2000, 1, 0, -1},      {4, 0, 4, 4}};
    for (const Case& c : cases) {
        for (int port : {0, 1}) {
            ASSERT_EQ(set(kCc2Source, c.source, port), 0);
            ASSERT_EQ(set(kCc2Polarity, c.polarity, port), 0);
            EXPECT_EQ(get(kCcsel1, port), port == 0 ? c.port0 : c.port1) << c.source << "/" << c.polarity;
        }
    }
}

TEST_F(PortGetters, HostParametersConstantsAndTexts) {
    ASSERT_EQ(hostFunction<simhost_presetHostValue_t>("simhost_presetHostValue")(kDmaStatus, 1, 7), 0);
    EXPECT_EQ(get(kDmaStatus, 1), 7);
    const struct {
        int id;
        std::int32_t value;
    } constants[] = {{24020, 2}, {24030, 1}, {4000, 12}, {300006, 0}, {300007, 12}, {300008, 12}};
    for (const auto& c : constants)
        for (int port : {0, 1}) EXPECT_EQ(get(c.id, port), c.value) << c.id;
    EXPECT_EQ(getText(24108, 1), std::string(grayApplet().name) + ".hap");
    EXPECT_FALSE(getText(24010, 0).empty());
    EXPECT_FALSE(getText(24011, 1).empty());
    // A null destination for the text is refused with -2070.
    EXPECT_EQ(api->Fg_getParameterWithType(grabber->handle(), 24010, nullptr, 0, 6), -2070);
    // Core reset and software trigger.
    EXPECT_EQ(set(11012, 2, 0), -6000);
    EXPECT_EQ(set(8800, 0, 1), -6000);
    // Cleared after the two refused values, so the comparison below covers just the accepted
    // commands, in call order.
    clearJournal();
    EXPECT_EQ(set(11012, 1, 1), 0);
    EXPECT_EQ(set(8800, 1, 1), 0);
    const std::vector<Write> expected = {{kP[1] + "Camera_CameraLinkCoreReset", "1", 1},
                                         {kP[1] + "Trigger_Trigger_SoftwareTrgPulse", "1", 1}};
    EXPECT_EQ(journal(), expected);
}
