// Camera types, regions, the line RGB tap-geometry sorter and the line-scan Bayer image
// trigger of the colour applets, on both ports, against the host journal.
#include "ColourFixture.h"

using namespace colourtest;

namespace {

// Joins the port's prefix from kP with a design path, which gives the full register name that the
// journal, peek and fail compare against.
std::string name(int port, const std::string& path) { return kP[port] + path; }

// One setter call and the return code it must give. In a table the steps build on each other: a
// refused one must leave the state as it was, or a later step gets the wrong code.
struct Step {
    int id;
    std::int32_t value;
    int result;
};

}  // namespace

// 500 comes first and is accepted, so the three refusals after it start from a known value. The
// read after every step shows that a refused type does not replace it.
TEST_F(ColourRgb, CameraTypeTakesOnlyTheRgbTypeAndWritesNothing) {
    for (int port : {0, 1}) {
        for (const Step& s : {Step{id::kCamType, 500, 0}, Step{id::kCamType, 8, -6000},
                              Step{id::kCamType, 108, -6000}, Step{id::kCamType, 0, -6000}}) {
            clearJournal();
            EXPECT_EQ(set(s.id, s.value, port), s.result) << s.value;
            EXPECT_TRUE(journal().empty()) << s.value;
            EXPECT_EQ(get(id::kCamType, port), 500);
        }
    }
}

TEST_F(ColourBayer, CameraTypeWritesTheBaseModeOfItsEightTypes) {
    struct Case {
        std::int32_t type;
        int result;
        std::int32_t baseMode;  // -1: nothing written
    };
    // The accepted types come first and the refused ones last, because the check after the loop
    // relies on 112 being the last type taken.
    const Case cases[] = {{8, 0, 0}, {16, 0, 4}, {108, 0, 5}, {112, 0, 7},
                          {120, -6000, -1}, {500, -6000, -1}, {308, -6000, -1}};
    for (int port : {0, 1}) {
        for (const Case& c : cases) {
            clearJournal();
            ASSERT_EQ(set(id::kCamType, c.type, port), c.result) << c.type;
            // A base mode of -1 turns into an empty journal, so a refused type must not write even
            // a part. An accepted type makes exactly one write, on the port's own DMA index.
            const std::vector<Write> expected =
                c.baseMode < 0 ? std::vector<Write>{}
                               : std::vector<Write>{{name(port, "Camera_BaseMode"), std::to_string(c.baseMode),
                                                     static_cast<std::uint32_t>(port)}};
            EXPECT_EQ(journal(), expected) << c.type;
        }
        // Three refused types followed 112, and it is still the one reported.
        EXPECT_EQ(get(id::kCamType, port), 112);
    }
}

// Offset plus width may reach the limit but not pass it. At vantage point 0, 31768 + 1000 = 32768
// is taken and 31769 is refused, while a sensor width of 2000 does not matter yet. At vantage
// point 1 that 2000 becomes the limit: with offset 3, width 1998 makes 2001 and fails, 1997 makes
// 2000 and passes. Odd values such as 1001 and 3 pass because nothing is aligned.
TEST_F(ColourRgb, WidthAndXOffsetShareTheLineLimitWithoutAlignment) {
    // In order, at vantage point 0 (limit 32768) and then 1 (the sensor width).
    const Step steps[] = {
        {id::kWidth, 1001, 0},        {id::kWidth, 7, -6000},         {id::kSensorWidth, 32768, 0},
        {id::kWidth, 32768, 0},       {id::kWidth, 32772, -6000},     {id::kXOffset, 1, -6000},
        {id::kWidth, 1000, 0},        {id::kXOffset, 31768, 0},       {id::kXOffset, 31769, -6000},
        {id::kSensorWidth, 32769, -6000}, {id::kXOffset, 3, 0},       {id::kSensorWidth, 2000, 0},
        {id::kVantagePoint, 1, 0},    {id::kWidth, 1998, -6000},      {id::kWidth, 1997, 0},
    };
    // Port 1 must start from its own state. The offset of 3 that port 0 ends with would make the
    // width of 32768 fail there.
    for (int port : {0, 1}) {
        for (const Step& s : steps) expectSet(s.id, s.value, port, s.result);
        EXPECT_EQ(peek(name(port, "Buffer_0_DRAM_A_0_XLength")), "1997");
        EXPECT_EQ(peek(name(port, "Buffer_0_DRAM_A_0_XOffset")), "3");
    }
}

// At vantage point 0 the sorter width is offset plus width, 16 + 1000 = 1016 in the region case;
// at vantage point 1 it is the sensor width. The tap width is that divided by the tap count, and
// an odd sensor of 1001 with two taps is first cut to 1000, giving 500 each. Vantage point 1 also
// reverses the order of the taps in use: 1,0 for two and 3,2,1,0 for four.
TEST_F(ColourRgb, LineRgbSorterWritesItsWholeBlockInOrder) {
    struct Case {
        const char* label;
        std::int32_t code, sensorWidth, vantage, xOffset, width;
        int sorterWidth, translate, tapWidth, taps;
        const char *order, *mirror;
        int selects[4];
    };
    const Case cases[] = {
        {"2X2E at V1", 0x2210000, 2048, 1, 0, 2048, 2048, 1, 1024, 2, "[0]1,0,2,3", "[0]1,0,0,0", {0, 2, 1, 3}},
        {"1X region", 0x1100000, 2048, 0, 16, 1000, 1016, 0, 1016, 1, "[0]0,1,2,3", "[0]0,0,0,0", {0, 1, 2, 3}},
        {"1X at V1", 0x1100000, 2048, 1, 16, 1000, 2048, 1, 2048, 1, "[0]0,1,2,3", "[0]1,0,0,0", {0, 1, 2, 3}},
        {"2XE", 0x2110000, 1000, 0, 0, 1000, 1000, 0, 500, 2, "[0]0,1,2,3", "[0]0,1,0,0", {0, 1, 2, 3}},
        {"2XM odd sensor at V1", 0x2120000, 1001, 1, 0, 1001, 1000, 1, 500, 2, "[0]1,0,2,3", "[0]0,1,0,0", {0, 1, 2, 3}},
        {"4X at V1", 0x4100000, 2048, 1, 0, 2048, 2048, 1, 512, 4, "[0]3,2,1,0", "[0]1,1,1,1", {0, 1, 2, 3}},
        {"2X2M", 0x2220000, 4096, 0, 0, 4096, 4096, 0, 2048, 2, "[0]0,1,2,3", "[0]1,0,0,0", {0, 2, 1, 3}},
    };
    for (int port : {0, 1}) {
        const auto dma = static_cast<std::uint32_t>(port);
        for (const Case& c : cases) {
            // Each case first returns to one tap, vantage point 0 and offset 0. This lifts the
            // sensor-width limit, so the new sizes can be set one after another. Otherwise the
            // step from "1X at V1" to "2XE" would put a sensor of 1000 under the old region of 16
            // + 1000. The vantage point under test goes last, when the region already fits the
            // sensor.
            ASSERT_EQ(set(id::kTapGeometry, 0x1100000, port), 0);
            ASSERT_EQ(set(id::kVantagePoint, 0, port), 0);
            ASSERT_EQ(set(id::kXOffset, 0, port), 0);
            ASSERT_EQ(set(id::kSensorWidth, c.sensorWidth, port), 0) << c.label;
            ASSERT_EQ(set(id::kWidth, c.width, port), 0) << c.label;
            ASSERT_EQ(set(id::kXOffset, c.xOffset, port), 0) << c.label;
            ASSERT_EQ(set(id::kVantagePoint, c.vantage, port), 0) << c.label;
            clearJournal();
            // In the two 1X cases this repeats the code that is already set, and the whole block
            // is still expected: an unchanged code does not skip the writes.
            ASSERT_EQ(set(id::kTapGeometry, c.code, port), 0) << c.label;
            const std::string s = name(port, "Buffer_0_TapGeometrySorter_");
            std::vector<Write> expected = {
                {s + "SensorWidth", std::to_string(c.sorterWidth), dma},
                {s + "TranslateVantagePoint_Value", std::to_string(c.translate), dma},
                {s + "TapWidth", std::to_string(c.tapWidth), dma},
                {s + "TapCount", std::to_string(c.taps), dma},
                {s + "TapOrder", c.order, dma},
                {s + "ReferenceTapMirror_Field", c.mirror, dma}};
            // The four resort selects follow the six tap registers. The journal is compared as an
            // ordered list, so a changed order fails as well as a changed value. Only the 2X2
            // codes swap the middle two, 0,2,1,3.
            for (int k = 0; k < 4; ++k)
                expected.push_back({s + "ParallelResort_Select" + std::to_string(k) + "_Select_Value",
                                    std::to_string(c.selects[k]), dma});
            EXPECT_EQ(journal(), expected) << c.label << " port " << port;
        }
        // An area code is not a line code: refused before any write, the code kept.
        clearJournal();
        EXPECT_EQ(set(id::kTapGeometry, 0x1100110, port), -6000);
        EXPECT_TRUE(journal().empty());
        // This is the code of the last case in the table, so a new last case needs a new value
        // here.
        EXPECT_EQ(get(id::kTapGeometry, port), 0x2220000);
    }
}

// Two refusals are told apart: -6000 for a value outside its range and -7080 for one inside it but
// misaligned. Width 12 is too small, while 1002 is only misaligned. Offset 15388 is refused
// because 15388 + 1000 = 16388 passes the line limit of 16384. The vertical pair has no such
// shared limit: y offset 65534 is taken with height 4.
TEST_F(ColourBayer, RegionKeepsItsAlignmentAndEvenLines) {
    const Step steps[] = {
        {id::kWidth, 12, -6000},     {id::kWidth, 1002, -7080},   {id::kWidth, 16384, 0},
        {id::kXOffset, 4, -6000},    {id::kWidth, 1000, 0},       {id::kXOffset, 15384, 0},
        {id::kXOffset, 15388, -6000}, {id::kXOffset, 102, -7080}, {id::kHeight, 1001, -7080},
        {id::kHeight, 2, -6000},     {id::kHeight, 65536, -6000}, {id::kHeight, 4, 0},
        {id::kYOffset, 65536, -6000}, {id::kYOffset, 11, -7080},  {id::kYOffset, 65534, 0},
    };
    for (int port : {0, 1}) {
        for (const Step& s : steps) expectSet(s.id, s.value, port, s.result);
        EXPECT_EQ(peek(name(port, "Buffer_0_DRAM_A_0_XLength")), "1000");
        EXPECT_EQ(peek(name(port, "Buffer_0_DRAM_A_0_XOffset")), "15384");
    }
}

// The buffer keeps the height in lines, 1000, while the trigger window and the image height count
// line pairs: 1000 becomes 500, and offsets 10 and 14 become 5 and 7. The window offset is set to
// 0 before the length and to its value after it, so a new length never meets the old offset. A new
// y offset rewrites the whole window and the image height, but no buffer register.
TEST_F(ColourBayer, HeightAndYOffsetReachTheTriggerWindowHalved) {
    for (int port : {0, 1}) {
        const auto dma = static_cast<std::uint32_t>(port);
        ASSERT_EQ(set(id::kYOffset, 10, port), 0);
        clearJournal();
        ASSERT_EQ(set(id::kHeight, 1000, port), 0);
        const std::vector<Write> expected = {
            {name(port, "Buffer_0_DRAM_A_0_YLength"), "1000", dma},
            {name(port, "Trigger_Trigger_YOffset"), "0", dma},
            {name(port, "Trigger_Trigger_YLength"), "500", dma},
            {name(port, "Trigger_Trigger_YOffset"), "5", dma},
            {name(port, "ImageHeight_ImageHeight"), "500", dma}};
        EXPECT_EQ(journal(), expected);
        clearJournal();
        ASSERT_EQ(set(id::kYOffset, 14, port), 0);
        EXPECT_EQ(journal(), (std::vector<Write>{{name(port, "Trigger_Trigger_YOffset"), "0", dma},
                                                 {name(port, "Trigger_Trigger_YLength"), "500", dma},
                                                 {name(port, "Trigger_Trigger_YOffset"), "7", dma},
                                                 {name(port, "ImageHeight_ImageHeight"), "500", dma}}));
    }
}

// The window length depends on the mode. Modes 2, 5 and 0 use half the height, 1000 / 2 = 500;
// modes 9 and 6 use 65535 whatever the height; mode 8 uses the asynchronous height without halving
// it, here the 1024 the applet starts with. The image height stays 500 in every case.
TEST_F(ColourBayer, ImageTriggerModesSetTheirAccessModesAndHalvedWindow) {
    struct Case {
        std::int32_t mode;
        int selectSource, designMode, maxGated;
        std::int32_t inputs, asyncHeight;  // access modes
        const char* length;                // the window's length
    };
    const Case cases[] = {
        {8, 0, 1, 0, 7, 7, "1024"}, {9, 1, 0, 0, 1, 1, "65535"}, {2, 0, 1, 0, 7, 1, "500"},
        {5, 0, 2, 0, 7, 1, "500"},  {6, 0, 2, 1, 7, 1, "65535"}, {0, 0, 0, 0, 1, 1, "500"},
    };
    for (int port : {0, 1}) {
        const auto dma = static_cast<std::uint32_t>(port);
        // Height and offset are set once, before the modes, so the 500 and the 5 expected in each
        // case come from values the mode changes must preserve.
        ASSERT_EQ(set(id::kHeight, 1000, port), 0);
        ASSERT_EQ(set(id::kYOffset, 10, port), 0);
        for (const Case& c : cases) {
            clearJournal();
            ASSERT_EQ(set(id::kImgTriggerMode, c.mode, port), 0) << c.mode;
            const std::vector<Write> expected = {
                {name(port, "Camera_FvalMode"), "0", dma},
                {name(port, "Trigger_CameraFVALMode_SelectSource"), std::to_string(c.selectSource), dma},
                {name(port, "Trigger_Trigger_ImgTriggerMode"), std::to_string(c.designMode), dma},
                {name(port, "Trigger_Trigger_MaxGatedHeight"), std::to_string(c.maxGated), dma},
                {name(port, "Trigger_Trigger_YOffset"), "0", dma},
                {name(port, "Trigger_Trigger_YLength"), c.length, dma},
                {name(port, "Trigger_Trigger_YOffset"), "5", dma},
                {name(port, "ImageHeight_ImageHeight"), "500", dma}};
            EXPECT_EQ(journal(), expected) << c.mode;
            // The four trigger inputs change their access mode together, while the asynchronous
            // height has its own and gets 7 in mode 8 alone.
            for (int input : {id::kImgTriggerInSource, id::kImgTriggerInPolarity, id::kImgTriggerGateDelay,
                              id::kImgTriggerDebouncing})
                EXPECT_EQ(accessMode(input, port), c.inputs) << c.mode << " " << input;
            EXPECT_EQ(accessMode(id::kImgTriggerAsyncHeight, port), c.asyncHeight) << c.mode;
        }
        clearJournal();
        EXPECT_EQ(set(id::kImgTriggerMode, 3, port), -6000);
        EXPECT_TRUE(journal().empty());
    }
}

TEST_F(ColourBayer, FailedImageTriggerWriteRestoresTheModeAndLeavesTheAccessModes) {
    ASSERT_EQ(set(id::kImgTriggerMode, 0, 1), 0);
    const std::int32_t portZero = accessMode(id::kImgTriggerAsyncHeight, 0);
    // The failing register is the third write of a mode change, so two writes have already
    // succeeded when -77 comes back.
    fail(name(1, "Trigger_Trigger_ImgTriggerMode"), -77);
    EXPECT_EQ(set(id::kImgTriggerMode, 8, 1), -77);
    EXPECT_EQ(get(id::kImgTriggerMode, 1), 0);
    // Mode 8 would give both parameters 7. The 1 of mode 0 shows that access modes change only
    // once the design writes have succeeded.
    EXPECT_EQ(accessMode(id::kImgTriggerAsyncHeight, 1), 1);
    EXPECT_EQ(accessMode(id::kImgTriggerInSource, 1), 1);
    EXPECT_EQ(accessMode(id::kImgTriggerAsyncHeight, 0), portZero);  // port 0 untouched
}

namespace {

// The published maximum of an unsigned record of the port's description.
std::uint32_t maximumOf(const HostParameterInfoNode* node) {
    // A missing node gives 0, which matches none of the maxima the tests expect, so it shows up as
    // a failed comparison and not as a crash. The u32 member is meaningful only for unsigned
    // parameters.
    return node == nullptr ? 0u : node->value.u32.max;
}

}  // namespace

TEST_P(ColourEach, FormatTakesOnlyColour24WithoutAnyWrite) {
    for (int port : {0, 1}) {
        for (const Step& s : {Step{id::kFormat, 2, 0}, Step{id::kFormat, 3, -6000}, Step{id::kFormat, 1, -6000}}) {
            clearJournal();
            EXPECT_EQ(set(s.id, s.value, port), s.result) << s.value;
            EXPECT_TRUE(journal().empty()) << s.value;
            EXPECT_EQ(get(id::kFormat, port), 2);
        }
    }
}

// The image-trigger height of the asynchronous multi-buffer mode: its range per applet, only
// stored outside mode 8, and in mode 8 the window rewritten with the height as it is and the
// y offset in the window's unit (line pairs in the Bayer applet, as its region setters write).
TEST_P(ColourEach, AsyncTriggerHeightIsStoredAndWrittenOnlyInMultiBufferMode) {
    const bool bayer = isBayer();
    // The Bayer applet starts at 4 and the RGB one at 1; both end at 16777216.
    const Step steps[] = {{id::kImgTriggerAsyncHeight, 0, -6000},
                          {id::kImgTriggerAsyncHeight, 1, bayer ? -6000 : 0},
                          {id::kImgTriggerAsyncHeight, 3, bayer ? -6000 : 0},
                          {id::kImgTriggerAsyncHeight, 4, 0},
                          {id::kImgTriggerAsyncHeight, 16777216, 0},
                          {id::kImgTriggerAsyncHeight, 16777217, -6000}};
    for (int port : {0, 1}) {
        const auto dma = static_cast<std::uint32_t>(port);
        ASSERT_EQ(set(id::kYOffset, 10, port), 0);
        ASSERT_EQ(set(id::kImgTriggerMode, 2, port), 0);
        clearJournal();
        for (const Step& s : steps) expectSet(s.id, s.value, port, s.result);
        EXPECT_TRUE(journal().empty());
        // Entering mode 8 writes the window itself, so the journal is cleared again before the
        // height is set. The three writes expected below then belong to the height alone, and the
        // image height register is not among them.
        ASSERT_EQ(set(id::kImgTriggerMode, 8, port), 0);
        clearJournal();
        ASSERT_EQ(set(id::kImgTriggerAsyncHeight, 600, port), 0);
        EXPECT_EQ(journal(), (std::vector<Write>{{name(port, "Trigger_Trigger_YOffset"), "0", dma},
                                                 {name(port, "Trigger_Trigger_YLength"), "600", dma},
                                                 {name(port, "Trigger_Trigger_YOffset"), bayer ? "5" : "10", dma}}));
    }
}

// The simulator line layout keeps width and line gap in multiples of the applet's granule
// (4 in the Bayer applet, none in the RGB one) and writes them in units of it.
TEST_P(ColourEach, SimulatorWidthIsRoundedToTheGranule) {
    constexpr int kSimWidth = 30102, kSimLineGap = 30105;
    const bool bayer = isBayer();
    for (int port : {0, 1}) {
        ASSERT_EQ(set(id::kSimSelectMode, 0, port), 0);
        ASSERT_EQ(set(kSimLineGap, 0, port), 0);
        clearJournal();
        ASSERT_EQ(set(kSimWidth, 1001, port), 0);
        // 1001 rounds up to 1004 in the Bayer applet, and 1004 / 4 = 251 units. The gap is 0, yet
        // LineGap_Number receives the same number as the width, so it does not hold the bare gap.
        const std::string units = bayer ? "251" : "1001";
        EXPECT_EQ(journalOf("CameraSimulator_Size_ImageWidth"),
                  (std::vector<Write>{{name(port, "CameraSimulator_Size_ImageWidth"), units,
                                       static_cast<std::uint32_t>(port)}}));
        EXPECT_EQ(journalOf("CameraSimulator_LineGap_Number"),
                  (std::vector<Write>{{name(port, "CameraSimulator_LineGap_Number"), units,
                                       static_cast<std::uint32_t>(port)}}));
        EXPECT_EQ(get(kSimWidth, port), bayer ? 1004 : 1001);
        // 32766 + 32769 fits 65536 as given, not once both are rounded up to 4.
        ASSERT_EQ(set(kSimLineGap, 32769, port), 0);
        EXPECT_EQ(get(kSimLineGap, port), bayer ? 32772 : 32769);
        // Rounded to 4, the pair becomes 32768 + 32772 = 65540 and is refused, so the limit is
        // checked on rounded values and the old width of 1004 stays.
        EXPECT_EQ(set(kSimWidth, 32766, port), bayer ? -6000 : 0);
        EXPECT_EQ(get(kSimWidth, port), bayer ? 1004 : 32766);
    }
}

TEST_F(ColourRgb, RegionMaximaFollowTheLineLimitAndTheVantagePoint) {
    struct Case {
        Step step;
        std::uint32_t width, xOffset;  // the published maxima after the step
    };
    // Each maximum is the line limit less the other value: width 1000 leaves 32768 - 1000 = 31768
    // for the offset. The sensor width of 4096 changes nothing until vantage point 1 makes it the
    // limit, giving 4096 - 100 = 3996 and 4096 - 1000 = 3096. A 0 in the table means the maximum
    // is not checked after that step.
    const Case cases[] = {
        {{id::kWidth, 1000, 0}, 0, 31768},
        {{id::kXOffset, 100, 0}, 32668, 0},
        {{id::kSensorWidth, 4096, 0}, 32668, 31768},
        {{id::kVantagePoint, 1, 0}, 3996, 3096},
    };
    for (int port : {0, 1}) {
        for (const Case& c : cases) {
            ASSERT_EQ(set(c.step.id, c.step.value, port), 0) << c.step.id;
            if (c.width != 0) {
                EXPECT_EQ(maximumOf(findNode(id::kWidth, port)), c.width) << c.step.id;
            }
            if (c.xOffset != 0) {
                EXPECT_EQ(maximumOf(findNode(id::kXOffset, port)), c.xOffset) << c.step.id;
            }
        }
        EXPECT_EQ(maximumOf(findNode(id::kSensorWidth, port)), 32768u);
        EXPECT_EQ(maximumOf(findNode(id::kHeight, port)), 16777215u);
        EXPECT_EQ(maximumOf(findNode(id::kYOffset, port)), 16777215u);
    }
}

// The shared limit is 16384, so width 1000 leaves 15384 and offset 100 leaves 16284. Setting one
// value moves the other's maximum and not its own.
TEST_F(ColourBayer, WidthAndXOffsetPublishEachOthersMaximum) {
    for (int port : {0, 1}) {
        ASSERT_EQ(set(id::kWidth, 1000, port), 0);
        EXPECT_EQ(maximumOf(findNode(id::kXOffset, port)), 15384u);
        ASSERT_EQ(set(id::kXOffset, 100, port), 0);
        EXPECT_EQ(maximumOf(findNode(id::kWidth, port)), 16284u);
        EXPECT_EQ(maximumOf(findNode(id::kXOffset, port)), 15384u);
    }
}

// The gray parameters each colour applet leaves out are unknown ids there, for set and get.
TEST_P(ColourEach, GrayParametersLeftOutAreUnknown) {
    constexpr int kBitAlignment = 4010, kCustomBitShiftRight = 200396, kLutValue = 300001;
    std::vector<int> absent = {kBitAlignment, kCustomBitShiftRight, kLutValue};
    // The Bayer applet also lacks the tap geometry and the two parameters that belong to its line
    // limit in the RGB applet.
    if (isBayer())
        absent.insert(absent.end(), {id::kTapGeometry, id::kSensorWidth, id::kVantagePoint});
    for (int port : {0, 1}) {
        for (int parameter : absent) {
            clearJournal();
            EXPECT_EQ(set(parameter, 0, port), -2070) << parameter;
            // The 7 passed in comes back, so the refused get delivers no value.
            EXPECT_EQ(getAs<std::int32_t>(parameter, port, 2, -2070, 7), 7) << parameter;
            EXPECT_TRUE(journal().empty()) << parameter;
        }
    }
}

// Only the dual line-scan colour applets run here, so each isBayer() choice above has the RGB line
// applet as its other side.
INSTANTIATE_TEST_SUITE_P(Colour, ColourEach, ::testing::ValuesIn(colourApplets()), vexa::facts::AppletName());
