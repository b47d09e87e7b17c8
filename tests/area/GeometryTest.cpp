// The image geometry of the dual area-scan applets through their exports, on both ports
// (the one-line sensor also in the single area-scan applets),
// against the host stand-in's journal: the region and sensor checks by vantage point and
// frame-buffer size, the tap-geometry sorter's write lists and the Bayer phase.
#include <string>
#include <vector>

#include "LogCapture.h"
#include "OpenedApplet.h"

namespace {

using namespace coretest;
using vexa::facts::AppletFacts;

constexpr int kWidth = 100, kHeight = 200, kXOffset = 300, kYOffset = 400, kCamType = 11011;
constexpr int kBayerInit = 13020, kSensorWidth = 200220, kSensorHeight = 200221;
constexpr int kTapGeometry = 300111, kVantagePoint = 300112;

struct Step {
    int id;
    std::int32_t value;
    int result;
};

class AreaGeometry : public OpenedApplet, public ::testing::WithParamInterface<const AppletFacts*> {
protected:
    AreaGeometry() : OpenedApplet(GetParam()->name) {}
    bool is(const char* colour) const { return GetParam()->is("colour", colour); }

    // The frame buffer of every port: 2^27 / 2 words of 64 bits per bank.
    void SetUp() override {
        OpenedApplet::SetUp();
        for (int port = 0; port < GetParam()->ports; ++port) {
            preset(memory(port) + "RamAddressWidth", "27");
            preset(memory(port) + "RamDataWidth", "64");
        }
    }
    // Where the applet's frame buffer states its widths.
    std::string memory(int port) const {
        const auto* memory = GetParam()->accessRows().findConstant("frameBufferMemory");
        return kP[port] + (memory != nullptr ? memory->value.text : "Buffer_0_DRAM_A_0_");
    }
    void steps(std::initializer_list<Step> list, int port) {
        for (const Step& s : list) expectSet(s.id, s.value, port, s.result);
    }
};

// Width, offsets and heights keep within the X and Y limits: 16384 and 65535 without
// mirroring, the sensor size in a mirrored direction. Below its minimum a width is refused
// before its alignment is looked at; the RGB applet has no alignment rule and a least
// height of 1, the Bayer one a least height of 4.
TEST_P(AreaGeometry, RegionKeepsWithinTheLimitsOfItsVantagePoint) {
    const int aligned = is("rgb") ? 0 : -7080;
    const int height3 = is("bayer") ? -6000 : 0;
    for (int port : {0, 1}) {
        SCOPED_TRACE(port);
        steps({{kWidth, 4, -6000}, {kWidth, 6, -6000}, {kWidth, 1002, aligned}, {kWidth, 16384, 0},
               {kWidth, 16388, -6000}, {kXOffset, 4, -6000}, {kWidth, 1000, 0}, {kXOffset, 15384, 0},
               {kXOffset, 15388, -6000}, {kXOffset, 102, aligned}, {kXOffset, 24, 0},
               {kSensorHeight, 3, height3}, {kHeight, 3, height3}, {kSensorHeight, 4, 0},
               {kHeight, 65535, 0}, {kYOffset, 1, -6000}, {kHeight, 1000, 0}, {kYOffset, 64535, 0},
               {kYOffset, 64536, -6000}, {kYOffset, 0, 0}, {kSensorWidth, 7, -6000},
               {kSensorWidth, 16388, -6000}, {kSensorWidth, 1024, 0}, {kSensorHeight, 1000, 0}},
              port);
        // Mirrored in x the region must lie inside the sensor: 24 + 1000 fits 1024.
        steps({{kVantagePoint, 1, 0}, {kWidth, 1004, -6000}, {kXOffset, 28, -6000}, {kSensorWidth, 1023, -6000},
               {kVantagePoint, 3, 0}, {kHeight, 1001, -6000}, {kSensorHeight, 999, -6000},
               {kVantagePoint, 0, 0}, {kWidth, 1100, 0}},
              port);
        // A vantage point the region does not fit is refused before the sorter is touched.
        clearJournal();
        steps({{kVantagePoint, 1, -6000}, {kVantagePoint, 3, -6000}, {kVantagePoint, 5, -6000}}, port);
        EXPECT_TRUE(journal().empty());
        EXPECT_EQ(peek(kP[port] + "Buffer_0_DRAM_A_0_XLength"), "1100");
        EXPECT_EQ(peek(kP[port] + "Buffer_0_DRAM_A_0_XOffset"), "24");
        EXPECT_EQ(peek(kP[port] + "Buffer_0_DRAM_A_0_YLength"), "1000");
    }
}

// Mirrored in y the whole frame must fit the frame buffer: 2^26 x 64 bits x the applet's
// banks, in pixels of the camera type's bits, per line of the sensor's other size plus the
// data width less one. Without mirroring the frame buffer is not asked.
TEST_P(AreaGeometry, FrameBufferBoundsTheSensorWhenMirroredInY) {
    struct Bounds {
        std::int32_t height;  // sensor height bound for a sensor width of 16384
        std::int32_t width;   // sensor width bound for a sensor height of 50000
    };
    // Each size is also bounded by the other's bound at its new value: the size set must
    // leave the other within it. Bayer: 8-bit pixels, one bank (2^26 x 64 / 8 / 16447 =
    // 32642, whose width bound 16412 keeps 16384; / 50063 = 10723, to 4, but at 10720 the
    // height bound is 49788: 10672, whose height bound is 50011). Gray: two banks (65284;
    // 21447 is above 16384). RGB: 24-bit pixels, no rounding (10880 leaves the width bound
    // at 16353: 10859; 3574 leaves the height bound at 49204: 3516).
    const Bounds bounds = is("bayer") ? Bounds{32642, 10672} : is("gray") ? Bounds{65284, 16384} : Bounds{10859, 3516};
    for (int port : {0, 1}) {
        SCOPED_TRACE(port);
        // With a sensor width of 1024 the capacity 493,901 (and more) lies above 65535.
        steps({{kVantagePoint, 2, 0}, {kSensorHeight, 65535, 0}, {kSensorHeight, 65536, -6000},
               {kVantagePoint, 0, 0}, {kSensorWidth, 16384, 0}, {kSensorHeight, 40000, 0},
               {kSensorHeight, 1024, 0}, {kVantagePoint, 2, 0}},
              port);
        const int at40000 = bounds.height < 40000 ? -6000 : 0;
        // A mirror in y that the sensor in effect does not fit is refused as well: the
        // sensor width beyond its bound for a height of 50000 keeps the image unmirrored.
        const int beyond = bounds.width < 16384 ? -6000 : 0;
        steps({{kSensorHeight, 40000, at40000}, {kSensorHeight, bounds.height + 1, -6000},
               {kSensorHeight, bounds.height, 0}, {kVantagePoint, 0, 0}, {kSensorHeight, 50000, 0},
               {kVantagePoint, 3, beyond}, {kVantagePoint, 2, beyond}, {kVantagePoint, 0, 0},
               {kSensorWidth, 1024, 0}, {kVantagePoint, 3, 0},
               {kSensorWidth, bounds.width + (is("rgb") ? 1 : 4), -6000}, {kSensorWidth, bounds.width, 0}},
              port);
    }
}

// Address widths outside 1..62, a data width of 0 and a memory beyond 64 bits (2^61 words
// of 64 bits) are refused as a design fault (-2031), each with one level-4 line; a failed
// read of the memory is the host's code. The sensor keeps its size.
TEST_P(AreaGeometry, FrameBufferOfABadDesignIsRefused) {
    struct Case {
        const char* addressWidth;
        const char* dataWidth;
        int result;
    };
    const Case cases[] = {{"0", "64", -2031}, {"63", "64", -2031}, {"27", "0", -2031},
                          {"62", "64", -2031}, {"27", "64", 0},    {"1", "64", -6000}};
    LogCapture log;
    ASSERT_TRUE(log.available());
    for (int port : {0, 1}) {
        ASSERT_EQ(set(kVantagePoint, 2, port), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.addressWidth << " " << c.dataWidth);
            preset(memory(port) + "RamAddressWidth", c.addressWidth);
            preset(memory(port) + "RamDataWidth", c.dataWidth);
            log.clear();
            expectSet(kSensorHeight, 2000, port, c.result);
            const std::string line = "frame buffer of process " + std::to_string(port) +
                                     " has no capacity: RamAddressWidth " + c.addressWidth + ", RamDataWidth " +
                                     c.dataWidth + ", line length 1024, " + (is("rgb") ? "24" : "8") +
                                     " bits per pixel";
            std::vector<std::string> expected;
            if (c.result == -2031) expected.push_back(line);
            std::vector<std::string> logged;
            for (const LogRecord& r : log.records())
                if (r.level == 4) logged.push_back(r.text);
            EXPECT_EQ(logged, expected);
        }
        fail(memory(port) + "RamDataWidth", -77, SIMHOST_FAIL_GET);
        EXPECT_EQ(set(kSensorHeight, 3000, port), -77);
        EXPECT_EQ(get(kSensorHeight, port), 2000);
    }
}

TEST_P(AreaGeometry, CameraTypeWritesTheBaseModeOfItsTypes) {
    struct Case {
        std::int32_t type;
        int result;
        const char* baseMode;  // null: nothing written
    };
    const std::vector<Case> cases =
        is("rgb") ? std::vector<Case>{{500, 0, nullptr}, {8, -6000, nullptr}}
                  : std::vector<Case>{{8, 0, "0"},     {16, 0, "4"},        {110, 0, "6"},
                                      {120, 0, "8"},   {500, -6000, nullptr}, {208, -6000, nullptr}};
    for (int port : {0, 1}) {
        for (const Case& c : cases) {
            clearJournal();
            expectSet(kCamType, c.type, port, c.result);
            const std::vector<Write> expected =
                c.baseMode == nullptr ? std::vector<Write>{}
                                      : std::vector<Write>{{kP[port] + "Camera_BaseMode", c.baseMode,
                                                            static_cast<std::uint32_t>(port)}};
            EXPECT_EQ(journal(), expected) << c.type;
        }
    }
}

// --- the tap-geometry sorter ------------------------------------------------------------------

// One worked geometry and the writes of its sorter.
struct SorterCase {
    const char* label;
    std::int32_t code, sensorWidth, sensorHeight, vantage, xOffset, width, yOffset, height;
    std::int32_t sorterWidth, tapWidth, taps, zones;
    std::int32_t windowLength, windowOffset, frameHeight, mode, lineLength;
    const char *order, *mirror, *start, *step;
    const char* selects;  // sixteen hex digits, Select0 first
};

const SorterCase kAreaCases[] = {
    {"2XE-1Y at 0", 0x2110110, 1000, 1024, 0, 0, 1000, 0, 1024, 1000, 500, 2, 1, 1024, 0, 1024, 1, 1000,
     "0,1,2,3", "0,1,0,1", "0,0", "1,1", "024675318acefdb9"},
    {"2XE-1Y at 1", 0x2110110, 1000, 1024, 1, 0, 1000, 0, 1024, 1000, 500, 2, 1, 1024, 0, 1024, 1, 1000,
     "1,0,2,3", "1,0,0,1", "0,0", "1,1", "64201357eca89bdf"},
    {"1X-2YE at 0", 0x1100211, 1024, 1000, 0, 0, 1024, 0, 1000, 2048, 1024, 2, 2, 1000, 0, 1000, 0, 1024,
     "0,1,2,3", "0,0,0,0", "0,999", "1,-1", "024613578ace9bdf"},
    {"1X-2YE at 2", 0x1100211, 1024, 1000, 2, 0, 1024, 0, 1000, 2048, 1024, 2, 2, 1000, 0, 1000, 0, 1024,
     "1,0,2,3", "0,0,0,0", "0,999", "1,-1", "024613578ace9bdf"},
    {"1X-2Y at 2", 0x1100210, 1024, 1000, 2, 0, 1024, 0, 1000, 2048, 1024, 2, 2, 1000, 0, 1000, 0, 1024,
     "1,0,2,3", "0,0,0,0", "499,999", "-1,-1", "024613578ace9bdf"},
    {"1X-1Y at 3", 0x1100110, 1024, 1000, 3, 0, 1024, 0, 1000, 1024, 1024, 1, 1, 1000, 0, 1000, 0, 1024,
     "0,1,2,3", "1,0,0,0", "999,0", "-1,1", "32107654ba98fedc"},
    {"1X-1Y region at 0", 0x1100110, 2048, 1024, 0, 16, 1000, 0, 1024, 1016, 1016, 1, 1, 1024, 0, 1024, 1,
     1016, "0,1,2,3", "0,0,0,0", "0,0", "1,1", "0123456789abcdef"},
    {"1X-1Y region at 1", 0x1100110, 2048, 1024, 1, 16, 1000, 0, 1024, 2048, 2048, 1, 1, 1024, 0, 1024, 1,
     2048, "0,1,2,3", "1,0,0,0", "0,0", "1,1", "32107654ba98fedc"},
    {"2X-1Y odd tap width", 0x2100110, 2046, 1024, 0, 0, 1024, 0, 1024, 2048, 1023, 2, 1, 1024, 0, 1024, 1,
     2046, "0,1,2,3", "0,0,0,0", "0,0", "1,1", "024613578ace9bdf"},
    {"2X-2Y window cut", 0x2100210, 1024, 1000, 0, 0, 1024, 900, 200, 2048, 512, 4, 2, 100, 900, 1000, 0,
     1024, "0,1,2,3", "0,0,0,0", "0,500", "1,1", "048c159d26ae37bf"},
    {"2X-2Y window at the frame end", 0x2100210, 1024, 1000, 0, 0, 1024, 1000, 200, 2048, 512, 4, 2, 1, 999,
     1000, 0, 1024, "0,1,2,3", "0,0,0,0", "0,500", "1,1", "048c159d26ae37bf"},
    {"2X-2Y window beyond the frame", 0x2100210, 1024, 1000, 0, 0, 1024, 1200, 200, 2048, 512, 4, 2, 1, 999,
     1000, 0, 1024, "0,1,2,3", "0,0,0,0", "0,500", "1,1", "048c159d26ae37bf"},
    {"2XM-2YE at 3", 0x2120211, 1024, 1000, 3, 0, 1024, 0, 1000, 2048, 512, 4, 2, 1000, 0, 1000, 0, 1024,
     "3,2,1,0", "0,1,0,1", "0,999", "1,-1", "048cd95126aefb73"},
};

// The RGB form: no rounding of the sorter width, four selects (0 2 1 3 where two taps share
// a region) whatever the vantage point.
const SorterCase kRgbCases[] = {
    {"2X-1Y odd tap width", 0x2100110, 2046, 1024, 0, 0, 1024, 0, 1024, 2046, 1023, 2, 1, 1024, 0, 1024, 1,
     2046, "0,1,2,3", "0,0,0,0", "0,0", "1,1", "0123"},
    {"2X2E-1Y at 1", 0x2210110, 1024, 1024, 1, 0, 1024, 0, 1024, 1024, 512, 2, 1, 1024, 0, 1024, 1, 1024,
     "1,0,2,3", "1,0,0,1", "0,0", "1,1", "0213"},
    {"1X2-2YE at 2", 0x1200211, 1024, 1000, 2, 0, 1024, 0, 1000, 2048, 1024, 2, 2, 1000, 0, 1000, 0, 1024,
     "1,0,2,3", "0,0,0,0", "0,999", "1,-1", "0213"},
};

std::vector<Write> sorterWrites(const SorterCase& c, int port) {
    const auto dma = static_cast<std::uint32_t>(port);
    const std::string b = kP[port] + "Buffer_0_";
    const auto n = [](std::int32_t v) { return std::to_string(v); };
    std::vector<Write> out = {
        {b + "TapGeometrySorter_SensorWidth", n(c.sorterWidth), dma},
        {b + "TapGeometrySorter_TranslateVantagePoint_Value", n(c.vantage == 1 || c.vantage == 3 ? 1 : 0), dma},
        {b + "TapGeometrySorter_TapWidth", n(c.tapWidth), dma},
        {b + "TapGeometrySorter_TapCount", n(c.taps), dma},
        {b + "LineAddrGen_Taps", n(c.zones), dma},
        {b + "DRAM_A_0_OperationMode", "1", dma},
        {b + "DRAM_A_0_YLength", n(c.windowLength), dma},
        {b + "DRAM_A_0_YOffset", n(c.windowOffset), dma},
        {b + "DRAM_A_0_InputFrameHeight", n(c.frameHeight), dma},
        {b + "DRAM_A_0_OperationMode", n(c.mode), dma},
        {b + "InterleaveLines_LineLength", n(c.lineLength), dma},
        {b + "TapGeometrySorter_TapOrder", std::string("[0]") + c.order, dma},
        {b + "TapGeometrySorter_ReferenceTapMirror_Field", std::string("[0]") + c.mirror, dma},
        {b + "LineAddrGen_StartLine", std::string("[0]") + c.start, dma},
        {b + "LineAddrGen_StepLine", std::string("[0]") + c.step, dma}};
    const std::string selects = c.selects;
    for (std::size_t k = 0; k < selects.size(); ++k)
        out.push_back({b + "TapGeometrySorter_ParallelResort_Select" + std::to_string(k) + "_Select_Value",
                       n(std::stoi(selects.substr(k, 1), nullptr, 16)), dma});
    return out;
}

// Each geometry is set up at vantage point 0 (where every region of the cases fits), then
// turned to its vantage point; the tap geometry set last writes only the sorter.
TEST_P(AreaGeometry, SorterWritesItsWholeBlockInOrder) {
    const auto& cases = is("rgb") ? std::vector<SorterCase>(std::begin(kRgbCases), std::end(kRgbCases))
                                  : std::vector<SorterCase>(std::begin(kAreaCases), std::end(kAreaCases));
    for (int port : {0, 1}) {
        for (const SorterCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.label << " on port " << port);
            for (const Step& s : {Step{kVantagePoint, 0, 0}, Step{kTapGeometry, 0x1100110, 0}, Step{kXOffset, 0, 0},
                                  Step{kYOffset, 0, 0}, Step{kSensorWidth, c.sensorWidth, 0},
                                  Step{kSensorHeight, c.sensorHeight, 0}, Step{kWidth, c.width, 0},
                                  Step{kHeight, c.height, 0}, Step{kXOffset, c.xOffset, 0},
                                  Step{kYOffset, c.yOffset, 0}, Step{kVantagePoint, c.vantage, 0}})
                ASSERT_EQ(set(s.id, s.value, port), 0) << s.id << "=" << s.value;
            clearJournal();
            ASSERT_EQ(set(kTapGeometry, c.code, port), 0);
            EXPECT_EQ(journal(), sorterWrites(c, port));
            EXPECT_EQ(journalTypes(kP[port] + "Buffer_0_LineAddrGen_StepLine"), std::vector<int>{4096});
        }
        // A line code is not an area code: refused before any write, the code kept.
        clearJournal();
        EXPECT_EQ(set(kTapGeometry, 0x1100000, port), -6000);
        EXPECT_TRUE(journal().empty());
    }
}

// A refused sorter write ends the set: the height keeps its value, the frame buffer's
// window is not written, and the other port is not touched.
TEST_P(AreaGeometry, SorterFailureRestoresTheHeight) {
    for (int port : {0, 1}) {
        fail(kP[port] + "Buffer_0_TapGeometrySorter_SensorWidth", -77);
        clearJournal();
        EXPECT_EQ(set(kHeight, 500, port), -77);
        EXPECT_EQ(get(kHeight, port), 1024);
        EXPECT_TRUE(journal().empty());
        EXPECT_EQ(peek(kP[port] + "Buffer_0_DRAM_A_0_YLength"), "0");
        EXPECT_EQ(get(kHeight, 1 - port), 1024);
    }
}

INSTANTIATE_TEST_SUITE_P(Area, AreaGeometry, ::testing::ValuesIn(vexa::facts::appletsOf("dual_area")),
                         vexa::facts::AppletName());

// The applets whose sensor may be one line high.
class OneLineSensor : public AreaGeometry {};

// Two zones of a one-line sensor read from the bottom (vantage point 2 or 3) would start a
// line before the first: whichever geometry setter reaches that geometry is refused
// (-6000) before any write, and its value stays.
TEST_P(OneLineSensor, SorterRefusesAStartLineBeforeTheFirst) {
    const struct {
        const char* what;
        std::vector<Step> before;  // from vantage point 0, one-zone code, a region of one line
        Step refused;
    } cases[] = {
        {"vantage point 2 under a two-zone code", {{kSensorHeight, 1, 0}, {kTapGeometry, 0x1100210, 0}},
         {kVantagePoint, 2, -6000}},
        {"vantage point 3 under two regions of two zones", {{kSensorHeight, 1, 0}, {kTapGeometry, 0x2100210, 0}},
         {kVantagePoint, 3, -6000}},
        {"a two-zone code at vantage point 2", {{kSensorHeight, 1, 0}, {kVantagePoint, 2, 0}},
         {kTapGeometry, 0x1100210, -6000}},
        {"a sensor of one line under a two-zone code at vantage point 2",
         {{kSensorHeight, 2, 0}, {kTapGeometry, 0x1100210, 0}, {kVantagePoint, 2, 0}},
         {kSensorHeight, 1, -6000}},
    };
    for (int port = 0; port < GetParam()->ports; ++port) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " on port " << port);
            steps({{kVantagePoint, 0, 0}, {kTapGeometry, 0x1100110, 0}, {kYOffset, 0, 0}, {kHeight, 1, 0}}, port);
            for (const Step& s : c.before) expectSet(s.id, s.value, port, s.result);
            const std::int32_t kept = get(c.refused.id, port);
            clearJournal();
            expectSet(c.refused.id, c.refused.value, port, c.refused.result);
            EXPECT_TRUE(journal().empty());
            EXPECT_EQ(get(c.refused.id, port), kept);
        }
    }
}

// The area-scan applets, dual and single, with a sensor height that may be one line.
std::vector<const AppletFacts*> oneLineSensors(const char* family) {
    return vexa::facts::appletsOf(family, [](const AppletFacts& a) {
        const auto* least = a.accessRows().findConstant("minimumHeight");
        return least != nullptr && least->value.integer <= 1 && a.tables().findDispatch(kSensorHeight) != nullptr;
    });
}

INSTANTIATE_TEST_SUITE_P(Area, OneLineSensor, ::testing::ValuesIn(oneLineSensors("dual_area")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleArea, OneLineSensor, ::testing::ValuesIn(oneLineSensors("single_area")),
                         vexa::facts::AppletName());

// --- the Bayer phase ----------------------------------------------------------------------------

class BayerPhase : public OpenedApplet {
protected:
    BayerPhase() : OpenedApplet(vexa::facts::appletOfColour("dual_area", "bayer").name) {}
    std::vector<Write> phaseWrites(int port, std::int32_t phase) {
        const auto dma = static_cast<std::uint32_t>(port);
        return {{kP[port] + "Bayer_White_BayerInit", std::to_string(phase), dma},
                {kP[port] + "Bayer_Bayer_BayerInit", std::to_string(phase), dma}};
    }
    std::vector<Write> phaseOf(int port) { return journalOf(kP[port] + "Bayer_"); }
};

// With a region that leaves even distances to every sensor edge the phase follows the
// mirroring only: x flips the column (bit 0), y the row (bit 1).
TEST_F(BayerPhase, RequestedPatternIsCorrectedForTheVantagePoint) {
    const std::int32_t expected[4][4] = {  // [requested][vantage point]
        {0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
    for (int port : {0, 1}) {
        for (std::int32_t vantage = 0; vantage < 4; ++vantage) {
            ASSERT_EQ(set(kVantagePoint, vantage, port), 0);
            for (std::int32_t requested : {3, 0, 2, 1}) {
                clearJournal();
                ASSERT_EQ(set(kBayerInit, requested, port), 0);
                EXPECT_EQ(journal(), phaseWrites(port, expected[requested][vantage]))
                    << requested << " at " << vantage;
                EXPECT_EQ(journalTypes(kP[port] + "Bayer_Bayer_BayerInit"), std::vector<int>{1});
            }
        }
        clearJournal();
        EXPECT_EQ(set(kBayerInit, 4, port), -6000);
        EXPECT_TRUE(journal().empty());
        EXPECT_EQ(get(kBayerInit, port), 1);
    }
}

// Every geometry change rewrites the phase of the pattern last requested; an odd distance
// to the first column or row read flips bit 0 or bit 1.
TEST_F(BayerPhase, GeometryChangesRewriteThePhase) {
    for (int port : {0, 1}) {
        ASSERT_EQ(set(kBayerInit, 2, port), 0);
        clearJournal();
        ASSERT_EQ(set(kYOffset, 1, port), 0);
        EXPECT_EQ(phaseOf(port), phaseWrites(port, 0));
        // The phase comes after the sorter and before the window.
        const auto all = journal();
        EXPECT_EQ(all.back().name, kP[port] + "Buffer_0_DRAM_A_0_YOffset");
        EXPECT_EQ(all[all.size() - 2].name, kP[port] + "Bayer_Bayer_BayerInit");

        // The phase after each step (the result column).
        const Step steps[] = {
            {kYOffset, 0, 2},      {kSensorWidth, 1023, 2}, {kWidth, 1000, 2}, {kXOffset, 4, 2},
            {kVantagePoint, 1, 2},     // mirrored in x, 1023 - 1000 - 4 = 19 columns: odd, 2 ^ 1 ^ 1
            {kXOffset, 0, 2},          // 23: odd
            {kSensorWidth, 1024, 3},   // 24: even, 2 ^ 1
            {kVantagePoint, 3, 1},     // mirrored in y too, 1024 - 1024 - 0 rows: even, 3 ^ 2
            {kHeight, 1023, 3},        // one row: odd
            {kSensorHeight, 1023, 1},  // none: even
        };
        for (const Step& s : steps) {
            clearJournal();
            ASSERT_EQ(set(s.id, s.value, port), 0) << s.id << "=" << s.value;
            EXPECT_EQ(phaseOf(port), phaseWrites(port, s.result)) << s.id << "=" << s.value;
        }
        // A refused phase write ends the set with the host's code and restores the value.
        fail(kP[port] + "Bayer_White_BayerInit", -55);
        clearJournal();
        EXPECT_EQ(set(kHeight, 1000, port), -55);
        EXPECT_EQ(get(kHeight, port), 1023);
        EXPECT_TRUE(phaseOf(port).empty());
        EXPECT_EQ(journalOf("DRAM_A_0_YLength").size(), 1u);  // the sorter's window only
    }
}

}  // namespace
