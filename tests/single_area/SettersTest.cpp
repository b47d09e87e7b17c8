// The setters of the single area-scan applets through their exports, against the host
// stand-in's journal and the log: the set dispatch of the one port (DMA index 0), the ids
// each applet answers, the LUT value forms, the camera types, the trigger output codes of the
// one camera, the frame buffer's bound of the sensor width and its fill level, the Full
// applets' 16-bit line counter and Bayer phase, and the output formats.
#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "DesignText.h"
#include "LogCapture.h"
#include "vexa/sim_control.h"

namespace {

using namespace coretest;
using vexa::facts::AppletFacts;

constexpr int kWidth = 100, kHeight = 200, kXOffset = 300, kYOffset = 400, kFormat = 700;
constexpr int kCamType = 11011, kScalingRed = 13000, kSensorWidth = 200220, kSensorHeight = 200221;
constexpr int kVantagePoint = 300112;

// The single area-scan applets that keep `keep`.
std::vector<const AppletFacts*> applets(std::function<bool(const AppletFacts&)> keep) {
    return vexa::facts::appletsOf("single_area", [&](const AppletFacts& a) { return keep(a); });
}
bool any(const AppletFacts&) { return true; }
bool full(const AppletFacts& a) { return a.is("interface", "cl-full"); }
bool withSensorHeight(const AppletFacts& a) { return !full(a); }

class SingleAreaSetters : public AppletSession, public ::testing::WithParamInterface<const AppletFacts*> {
protected:
    SingleAreaSetters()
        : AppletSession({.applet = GetParam()->name, .openInSetUp = false, .successfulWritesOnly = true}) {}
    void TearDown() override {
        AppletSession::TearDown();
        simrun_useDesign(nullptr);
    }
    const AppletFacts& applet() const { return *GetParam(); }
    bool is(const char* key, const char* value) const { return applet().is(key, value); }
    // Opens the applet (defaults not applied) on its design with some initial values
    // replaced; the log is captured from here on.
    void openWith(const std::vector<std::pair<std::string, std::string>>& inits = {}) {
        DesignText design(applet().name);
        for (const auto& [name, init] : inits) design.init(name, init);
        ASSERT_EQ(simrun_useDesign(design.text().c_str()), 0);
        open();
        clearJournal();
        log.clear();
    }
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const LogRecord& r : log.records())
            if (r.level == 4) out.push_back(r.text);
        return out;
    }
    // Where the applet's frame buffer states its widths.
    std::string memory() const {
        const auto* memory = applet().accessRows().findConstant("frameBufferMemory");
        return prefix(0) + (memory != nullptr ? memory->value.text : "Buffer_0_DRAM_A_0_");
    }

    LogCapture log;
};

// --- set dispatch -------------------------------------------------------------------------------

class Dispatch : public SingleAreaSetters {};

// DMA index 0 is the only process: any other index is refused before the id is looked at,
// without a log line, read-only ids too. Read-only and unknown ids name themselves at level
// 4; the description query 24114 is read-only although it is not registered.
TEST_P(Dispatch, RefusalsAndTheirTexts) {
    openWith();
    ASSERT_TRUE(log.available());
    struct Case {
        int id;
        std::uint32_t dma;
        int result;
        const char* text;  // the level-4 line, or null for none
    } const cases[] = {
        {600, 1, -2070, nullptr},
        {2000, 1, -2070, nullptr},
        {24114, 7, -2070, nullptr},
        {2000, 0, -12, "trying to set read-only SDK parameter 'FG_CAMSTATUS' on process 0!"},
        {24114, 0, -12, "trying to set read-only SDK parameter 'FG_PARAM_DESCR' on process 0!"},
        {123456, 0, -2070, "trying to set unknown SDK parameter '123456' on process 0!"},
        {8102, 0, -2070, "trying to set unknown SDK parameter '8102' on process 0!"},  // a line-scan id
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " on DMA " << c.dma);
        log.clear();
        std::int32_t value = 5000;
        EXPECT_EQ(api->Fg_setParameterWithType(grabber->handle(), c.id, &value, c.dma, 2), c.result);
        EXPECT_EQ(grabber->lastError(), c.result);
        EXPECT_EQ(warnings(), c.text == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.text});
    }
    EXPECT_TRUE(journal().empty());
}

// Which ids an applet answers: the white balance only in the colour applets, the sensor
// height only where the sensor has one, the Bayer pattern only in the Bayer applets; an id
// an applet lacks is unknown.
TEST_P(Dispatch, EachAppletAnswersItsOwnIds) {
    openWith();
    struct Case {
        const char* name;
        int id;
        bool has;
        std::int32_t value;  // a value of its range
    } const cases[] = {
        {"FG_SCALINGFACTOR_RED", kScalingRed, !is("colour", "gray"), 0},
        {"FG_SENSORHEIGHT", kSensorHeight, withSensorHeight(applet()), 1024},
        {"FG_BAYERINIT", 13020, is("colour", "bayer"), 1},
        {"FG_LUT_ENABLE", 12030, is("colour", "gray") && is("interface", "cl-base"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const int result = c.id == kScalingRed ? setDouble(c.id, 1.5, 0) : set(c.id, c.value, 0);
        if (c.has) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(warnings().empty());
        } else {
            EXPECT_EQ(result, -2070);
            EXPECT_EQ(warnings(), (std::vector<std::string>{"trying to set unknown SDK parameter '" +
                                                            std::to_string(c.id) + "' on process 0!"}));
        }
    }
}

// The LUT value parameter (the gray LUT, the red one of the colour applets): type code 4096
// reaches the block form, every other type code the element form.
TEST_P(Dispatch, LutValueRoutedByTypeCode) {
    openWith();
    const bool gray = is("colour", "gray");
    const int lut = gray ? 300001 : 300009;
    const std::string design = prefix(0) + (gray ? "LookupTable_LookupTable_LUTcontent" : "LookupTable_R_LUTcontent");
    std::int32_t values[2] = {7, 9};
    FieldValueBlock block{2, 3, 2, values};
    EXPECT_EQ(api->Fg_setParameterWithType(grabber->handle(), lut, &block, 0, 4096), 0);
    std::vector<Write> expected = {{design, "[3]7,9", 0}};
    std::vector<int> types = {4096};
    for (std::uint32_t type : {2u, 0u, 22u}) {
        IndexedValue element{11, 5 + type};
        EXPECT_EQ(api->Fg_setParameterWithType(grabber->handle(), lut, &element, 0, static_cast<int>(type)), 0) << type;
        expected.push_back({design, "[" + std::to_string(5 + type) + "]11", 0});
        types.push_back(4098);
    }
    EXPECT_EQ(journal(), expected);
    EXPECT_EQ(journalTypes(design), types);
}

// A processing parameter rebuilds every LUT of the applet (one gray table, or red, green
// and blue) and writes each as one block of 2^FG_LUT_IN_BITS entries, the gain-1 ramp up
// to the FG_LUT_OUT_BITS maximum, which the design holds whole.
TEST_P(Dispatch, ProcessingWritesWholeTablesOfThePublishedWidths) {
    openWith();
    constexpr int kGain = 300002;
    const std::size_t entries = std::size_t{1} << applet().number("lutInBits");
    const std::int64_t maximum = (std::int64_t{1} << applet().number("lutOutBits")) - 1;
    std::vector<std::string> tables;
    for (const char* t : is("colour", "gray") ? std::vector<const char*>{"LookupTable"} : std::vector<const char*>{"R", "G", "B"})
        tables.push_back(prefix(0) + "LookupTable_" + t + "_LUTcontent");
    ASSERT_EQ(setDouble(kGain, 1.0, 0), 0);
    std::vector<std::string> written;
    for (const Write& w : journal()) written.push_back(w.name);
    EXPECT_EQ(written, tables);
    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(journalTypes(table), std::vector<int>{4096});
        const std::string design = peek(table);
        EXPECT_EQ(static_cast<std::size_t>(std::count(design.begin(), design.end(), ',')), entries - 1);
        const auto second = static_cast<std::int64_t>(static_cast<double>(maximum) / static_cast<double>(entries - 1) + 0.5);
        EXPECT_EQ(design.substr(0, design.find(',', 2)), "0," + std::to_string(second));
        EXPECT_EQ(design.substr(design.rfind(',') + 1), std::to_string(maximum));
    }
}

INSTANTIATE_TEST_SUITE_P(SingleArea, Dispatch, ::testing::ValuesIn(applets(any)), vexa::facts::AppletName());

// --- camera types -------------------------------------------------------------------------------

class CameraType : public SingleAreaSetters {};

// A camera type writes its camera mode to the design's mode register of the applet's
// interface; the RGB Base applet has one type and no register. A type outside the applet's
// list writes nothing.
TEST_P(CameraType, WritesTheModeOfItsInterface) {
    openWith();
    struct Case {
        std::int32_t type;
        const char* mode;  // null: refused, nothing written
    };
    const bool rgb = is("colour", "rgb");
    const std::string base = is("interface", "cl-base") ? "BaseMode" : is("interface", "cl-full") ? "FullMode" : "MediumMode";
    std::vector<Case> cases;
    if (is("interface", "cl-medium")) {
        cases = rgb ? std::vector<Case>{{214, "2"}, {216, "0"}, {218, "1"}, {208, nullptr}}
                    : std::vector<Case>{{219, "0"}, {208, "2"}, {220, "1"}, {212, "4"}, {214, nullptr}};
    } else if (is("interface", "cl-base")) {
        cases = rgb ? std::vector<Case>{{500, nullptr}, {8, nullptr}}
                    : std::vector<Case>{{8, "0"}, {120, "8"}, {110, "6"}, {208, nullptr}};
    } else {
        cases = rgb ? std::vector<Case>{{320, "0"}, {322, "3"}, {308, nullptr}}
                    : std::vector<Case>{{308, "0"}, {311, "3"}, {310, "1"}, {320, nullptr}};
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        clearJournal();
        const bool accepted = c.mode != nullptr || c.type == 500;
        expectSet(kCamType, c.type, 0, accepted ? 0 : -6000);
        std::vector<Write> expected;
        if (c.mode != nullptr) expected.push_back({prefix(0) + "Camera_" + base, c.mode, 0});
        EXPECT_EQ(journal(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(SingleArea, CameraType, ::testing::ValuesIn(applets(any)), vexa::facts::AppletName());

// --- trigger outputs ------------------------------------------------------------------------------

class TriggerOutputs : public SingleAreaSetters {
protected:
    std::string trigger() const { return prefix(applet().triggerProcess) + "Trigger_TriggerOutput_"; }
};

// The one camera's source codes (42, none of camera B) go to an output's multiplexer input
// and invert flag; a board output reads the code last set through it (a generator code as
// set, not camera A's), and keeps its code when a write fails. A camera-control line takes the code itself.
TEST_P(TriggerOutputs, SourceCodesOfTheOneCamera) {
    openWith();
    constexpr int kGpo0 = 200384, kFrontGpo1 = 200393, kCc2 = 300252;
    struct Case {
        int id;
        std::int32_t code;
        const char* output;  // null: refused, nothing written
        const char* select;
        const char* invert;
        std::int32_t reads;
    } const cases[] = {
        {kGpo0, 0, "SelectOutput_Select0_", "0", "0", 0},           // PULSEGEN0: the camera's own
        {kGpo0 + 3, 8, "SelectOutput_Select3_", "2", "1", 8},       // NOT_PULSEGEN2
        {kGpo0 + 7, 53, "SelectOutput_Select7_", "3", "0", 53},     // CAM_A_PULSEGEN3
        {kFrontGpo1, 43, "SelectFrontOutput_Select1_", "19", "1", 43},
        {kGpo0 + 1, 5, "SelectOutput_Select1_", "20", "1", 5},      // VCC
        {kCc2, 9, "CameraControl0_Select2_", "3", "1", 9},          // NOT_PULSEGEN3 on the camera line
        {kGpo0, 54, nullptr, nullptr, nullptr, 0},                  // CAM_B_PULSEGEN0
        {kGpo0, 67, nullptr, nullptr, nullptr, 0},                  // CAM_B_NOT_PULSEGEN3
        {kCc2, 57, nullptr, nullptr, nullptr, 9},
        {kGpo0, 18, nullptr, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << "=" << c.code);
        clearJournal();
        EXPECT_EQ(set(c.id, c.code, 0), c.output == nullptr ? -6000 : 0);
        std::vector<Write> expected;
        if (c.output != nullptr) {
            expected = {{trigger() + c.output + "Select_Select_Value", c.select, 0},
                        {trigger() + c.output + "Polarity_Invert", c.invert, 0}};
        }
        EXPECT_EQ(journal(), expected);
        EXPECT_EQ(get(c.id, 0), c.reads);
    }
    fail(trigger() + "SelectOutput_Select0_Polarity_Invert", -2031);
    EXPECT_EQ(set(kGpo0, 2, 0), -2031);
    EXPECT_EQ(get(kGpo0, 0), 0);
}

// Of the codes -1 to 70 an output takes exactly the 42 of the one camera's source list.
TEST_P(TriggerOutputs, TheSourceListHoldsFortyTwoCodes) {
    openWith();
    constexpr int kGpo7 = 200391;
    const std::vector<int> list = {5,  4,  50, 51, 52, 53, 60, 61, 62, 63, 10, 20, 11, 21, 12, 22, 13, 23, 14, 24, 15,
                                   25, 16, 26, 17, 27, 30, 40, 31, 41, 32, 42, 33, 43, 0,  1,  2,  3,  6,  7,  8,  9};
    ASSERT_EQ(list.size(), 42u);
    for (int code = -1; code <= 70; ++code) {
        const bool listed = std::find(list.begin(), list.end(), code) != list.end();
        EXPECT_EQ(set(kGpo7, code, 0), listed ? 0 : -6000) << code;
    }
    EXPECT_EQ(journal().size(), 2 * list.size());
}

INSTANTIATE_TEST_SUITE_P(SingleArea, TriggerOutputs, ::testing::ValuesIn(applets(any)), vexa::facts::AppletName());

// --- the geometry constants of each applet ----------------------------------------------------

class GeometryConstants : public SingleAreaSetters {};

// Minima and alignments of the region and the sensor, per applet by its interface and
// colour: the width's minimum and the multiple of width and x offset (none in the Base RGB
// applet), the height's minimum, the sensor's minima (no sensor height in the Full applets).
TEST_P(GeometryConstants, MinimaAndAlignments) {
    const struct {
        const char* interface;
        const char* colour;
        std::int32_t widthMin, multiple, heightMin, sensorWidthMin, sensorHeightMin;  // 0: none
    } table[] = {
        {"cl-medium", "bayer", 8, 4, 4, 8, 4}, {"cl-base", "bayer", 8, 4, 1, 8, 1}, {"cl-medium", "rgb", 8, 4, 1, 8, 1},
        {"cl-base", "gray", 8, 4, 1, 8, 1},    {"cl-medium", "gray", 8, 4, 1, 8, 1}, {"cl-base", "rgb", 4, 1, 1, 4, 1},
        {"cl-full", "rgb", 8, 4, 1, 8, 0},     {"cl-full", "bayer", 16, 8, 4, 16, 0}, {"cl-full", "gray", 8, 8, 1, 8, 0},
    };
    const auto* want = std::find_if(std::begin(table), std::end(table), [&](const auto& t) {
        return is("interface", t.interface) && is("colour", t.colour);
    });
    ASSERT_NE(want, std::end(table));
    openWith();
    expectSet(kWidth, want->widthMin - want->multiple, 0, -6000);
    expectSet(kWidth, want->widthMin, 0, 0);
    expectSet(kXOffset, want->multiple / 2, 0, want->multiple > 1 ? -7080 : 0);
    expectSet(kXOffset, 0, 0, 0);
    if (want->multiple > 1) expectSet(kWidth, want->widthMin + want->multiple / 2, 0, -7080);
    expectSet(kWidth, want->widthMin + want->multiple, 0, 0);
    expectSet(kHeight, want->heightMin - 1, 0, -6000);
    expectSet(kHeight, want->heightMin, 0, 0);
    expectSet(kSensorWidth, want->sensorWidthMin - 1, 0, -6000);
    expectSet(kSensorWidth, want->sensorWidthMin, 0, 0);
    if (want->sensorHeightMin > 0) {
        expectSet(kSensorHeight, want->sensorHeightMin - 1, 0, -6000);
        expectSet(kSensorHeight, want->sensorHeightMin, 0, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(SingleArea, GeometryConstants, ::testing::ValuesIn(applets(any)), vexa::facts::AppletName());

// --- the frame buffer bounds the sensor width --------------------------------------------------

class FrameBuffer : public SingleAreaSetters {};

// Read from the bottom the whole frame must fit the frame buffer: with an address width of
// 20, a data width of 64 and a sensor height of 1000, (2^19 x 64 x banks / bits per pixel) /
// (1000 + 63) pixels, rounded down to the applet's granule. Four banks and 8-bit pixels in
// the Bayer and gray applets (15782, to 15780), one bank in the RGB ones: 30-bit pixels of
// the Medium camera (1052), 24-bit ones of the Base camera (1315, not rounded).
TEST_P(FrameBuffer, BoundsTheSensorWidthFromTheBottom) {
    openWith({{memory() + "RamAddressWidth", "20"}, {memory() + "RamDataWidth", "64"}});
    const bool rgb = is("colour", "rgb");
    const std::int32_t bound = !rgb ? 15780 : is("interface", "cl-medium") ? 1052 : 1315;
    const std::int32_t step = !rgb ? 4 : is("interface", "cl-medium") ? 2 : 1;
    ASSERT_EQ(set(kWidth, 16, 0), 0);
    ASSERT_EQ(set(kHeight, 16, 0), 0);
    ASSERT_EQ(set(kSensorHeight, 1000, 0), 0);
    expectSet(kSensorWidth, 16384, 0, 0);  // from the top the applet's limit
    ASSERT_EQ(set(kSensorWidth, 1024, 0), 0);
    ASSERT_EQ(set(kVantagePoint, 2, 0), 0);
    EXPECT_EQ(findNode(kSensorWidth, 0)->value.u32.max, static_cast<std::uint32_t>(bound));
    expectSet(kSensorWidth, bound + step, 0, -6000);
    expectSet(kSensorWidth, bound, 0, 0);
    // One line more: 15768 pixels (already a multiple of 4), 1051 rounded down to 1050 in
    // the Medium RGB applet, 1314 in the Base RGB one.
    ASSERT_EQ(set(kSensorWidth, 1024, 0), 0);
    ASSERT_EQ(set(kSensorHeight, 1001, 0), 0);
    EXPECT_EQ(findNode(kSensorWidth, 0)->value.u32.max,
              static_cast<std::uint32_t>(!rgb ? 15768 : is("interface", "cl-medium") ? 1050 : 1314));
}

// The sensor height likewise, from the sensor width and not rounded: with a sensor width of
// 1024, (2^19 x 64 x banks / bits per pixel) / (1024 + 63) lines, 15434 with four banks of
// 8-bit pixels, 1028 with one bank of 30-bit pixels, 1286 with one of 24-bit pixels; from
// the top the 16-bit line counter.
TEST_P(FrameBuffer, BoundsTheSensorHeightFromTheBottom) {
    openWith({{memory() + "RamAddressWidth", "20"}, {memory() + "RamDataWidth", "64"}});
    const bool rgb = is("colour", "rgb");
    const std::int32_t bound = !rgb ? 15434 : is("interface", "cl-medium") ? 1028 : 1286;
    ASSERT_EQ(set(kWidth, 16, 0), 0);
    ASSERT_EQ(set(kHeight, 16, 0), 0);
    ASSERT_EQ(set(kSensorWidth, 1024, 0), 0);
    expectSet(kSensorHeight, 65535, 0, 0);
    expectSet(kSensorHeight, 65536, 0, -6000);
    ASSERT_EQ(set(kSensorHeight, 1000, 0), 0);
    ASSERT_EQ(set(kVantagePoint, 3, 0), 0);
    EXPECT_EQ(findNode(kSensorHeight, 0)->value.u32.max, static_cast<std::uint32_t>(bound));
    expectSet(kSensorHeight, bound + 1, 0, -6000);
    expectSet(kSensorHeight, bound, 0, 0);
}

// A design whose memory gives no capacity (a memory beyond 64 bits, a data width of 0) is
// refused as a design fault (-2031) with one level-4 line; the sensor keeps its width and
// the described maxima stay as they were.
TEST_P(FrameBuffer, ADesignWithoutCapacityIsRefused) {
    struct Case {
        const char* addressWidth;
        const char* dataWidth;
    } const cases[] = {{"62", "64"}, {"27", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.addressWidth << " " << c.dataWidth);
        openWith({{memory() + "RamAddressWidth", c.addressWidth}, {memory() + "RamDataWidth", c.dataWidth}});
        const std::uint32_t widthMax = findNode(kSensorWidth, 0)->value.u32.max;
        const std::uint32_t heightMax = findNode(kSensorHeight, 0)->value.u32.max;
        ASSERT_EQ(set(kVantagePoint, 2, 0), 0);  // its range updaters find no capacity
        EXPECT_EQ(findNode(kSensorWidth, 0)->value.u32.max, widthMax);
        EXPECT_EQ(findNode(kSensorHeight, 0)->value.u32.max, heightMax);
        log.clear();
        expectSet(kSensorWidth, 2048, 0, -2031);
        EXPECT_EQ(warnings().size(), 1u);
        expectSet(kSensorHeight, 2048, 0, -2031);
        EXPECT_EQ(warnings().size(), 2u);
        EXPECT_EQ(findNode(kSensorWidth, 0)->value.u32.max, widthMax);
    }
}

INSTANTIATE_TEST_SUITE_P(SingleArea, FrameBuffer, ::testing::ValuesIn(applets(withSensorHeight)),
                         vexa::facts::AppletName());

class FillLevel : public SingleAreaSetters {};

// 100 after an overflow (no bank is read then), else the fullest of the frame buffer's banks:
// four in the Bayer and gray applets of the Base and Medium interfaces, one in the others.
TEST_P(FillLevel, IsTheFullestBank) {
    const auto* banks = applet().accessRows().findConstant("frameBufferBanks");
    const bool four = banks != nullptr && banks->value.integer == 4;
    EXPECT_EQ(four, !is("colour", "rgb") && !full(applet()));
    const std::string buffer = prefix(0) + "Buffer_0_DRAM_A_0_";
    struct Case {
        const char* overflow;
        const char* levels[4];
        std::uint32_t fourBanks, oneBank;
    } const cases[] = {
        {"1", {"10", "70", "30", "5"}, 100, 100},
        {"0", {"10", "70", "30", "5"}, 70, 10},
        {"0", {"10", "7", "30", "95"}, 95, 10},
        {"0", {"0", "0", "0", "0"}, 0, 0},
    };
    openWith();
    for (const Case& c : cases) {
        preset(prefix(0) + "Overflow_OverflowOccurred", c.overflow);
        preset(buffer + "FillLevel", c.levels[0]);
        if (four)
            for (int bank = 1; bank < 4; ++bank)
                preset(buffer + "DRAM_A_" + std::to_string(bank) + "_FillLevel", c.levels[bank]);
        EXPECT_EQ(getAs<std::uint32_t>(110086, 0, 2), four ? c.fourBanks : c.oneBank) << c.overflow << " " << c.levels[3];
    }
}

INSTANTIATE_TEST_SUITE_P(SingleArea, FillLevel, ::testing::ValuesIn(applets(any)), vexa::facts::AppletName());

// --- the Full applets ---------------------------------------------------------------------------

class FullArea : public SingleAreaSetters {};

// Without a sensor height the vertical limit is the 16-bit line counter: y offset + height
// at most 65535, each bounding the other; only the two top vantage points exist.
TEST_P(FullArea, TheLineCounterBoundsHeightAndOffset) {
    openWith();
    ASSERT_EQ(set(kHeight, 100, 0), 0);
    expectSet(kYOffset, 65000, 0, 0);
    expectSet(kHeight, 536, 0, -6000);
    expectSet(kHeight, 535, 0, 0);
    EXPECT_EQ(findNode(kYOffset, 0)->value.u32.max, 65000u);
    EXPECT_EQ(findNode(kHeight, 0)->value.u32.max, 535u);
    expectSet(kYOffset, 65001, 0, -6000);
    expectSet(kYOffset, -1, 0, -6000);
    EXPECT_EQ(peek(prefix(0) + "Buffer_0_DRAM_A_0_YLength"), "535");
    EXPECT_EQ(peek(prefix(0) + "Buffer_0_DRAM_A_0_YOffset"), "65000");
    clearJournal();
    for (std::int32_t vantage : {2, 3}) expectSet(kVantagePoint, vantage, 0, -6000);
    EXPECT_TRUE(journal().empty());
}

INSTANTIATE_TEST_SUITE_P(SingleArea, FullArea, ::testing::ValuesIn(applets(full)), vexa::facts::AppletName());

class FullBayer : public SingleAreaSetters {};

// The Full Bayer applet's phase follows every geometry setter: the requested pattern, its
// columns swapped when the image is mirrored (vantage point 1) and shifted by the parity
// of the first column read (the x offset, or mirrored the columns right of the region) and
// of the y offset; written to both Bayer registers with type code 1.
TEST_P(FullBayer, PhaseFollowsTheGeometry) {
    openWith();
    struct Step {
        int id;
        std::int32_t value;
        const char* phase;
    } const steps[] = {
        {13020, 2, "2"},           // RedFollowedByGreen from the top left
        {kYOffset, 1, "0"},        // an odd first row
        {kYOffset, 0, "2"},
        {kWidth, 512, "2"},
        {kVantagePoint, 1, "3"},   // mirrored: 1024 - 512 - 0 columns right of the region, even
        {kSensorWidth, 1025, "2"}, // odd
        {kYOffset, 1, "0"},
        {13020, 3, "1"},          // GreenFollowedByRed under the same geometry
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.id << "=" << s.value);
        clearJournal();
        ASSERT_EQ(set(s.id, s.value, 0), 0);
        EXPECT_EQ(journalOf("Bayer_"), (std::vector<Write>{{prefix(0) + "Bayer_White_BayerInit", s.phase, 0},
                                                           {prefix(0) + "Bayer_Bayer_BayerInit", s.phase, 0}}));
        EXPECT_EQ(journalTypes(prefix(0) + "Bayer_Bayer_BayerInit"), std::vector<int>{1});
    }
}

INSTANTIATE_TEST_SUITE_P(SingleArea, FullBayer,
                         ::testing::ValuesIn(applets([](const AppletFacts& a) { return full(a) && a.is("colour", "bayer"); })),
                         vexa::facts::AppletName());

class OutputFormat : public SingleAreaSetters {};

// The format is found among the design's output formats before anything is written: the
// second input's format (48-bit colour, 16-bit gray, 10-bit gray in the Full gray applet) is
// taken while the design lists it and refused with nothing written (not even a refused
// write) when the design's second input offers the first input's format instead.
TEST_P(OutputFormat, OnlyWhereTheDesignListsIt) {
    const bool gray = is("colour", "gray");
    const std::string first = gray ? "FG_GRAY" : "FG_COL24";
    const std::int32_t firstCode = gray ? 3 : 2;
    const std::int32_t second = !gray ? 6 : full(applet()) ? 21 : 1;
    for (bool listed : {true, false}) {
        SCOPED_TRACE(listed);
        if (listed) openWith();
        else openWith({{prefix(0) + "OutputFormat_FG_FORMAT_Input1", first}});
        ASSERT_EQ(set(kFormat, firstCode, 0), 0);
        clearJournal();
        expectSet(kFormat, second, 0, listed ? 0 : -6000);
        if (!listed) {
            EXPECT_TRUE(readJournal().empty());
        }
    }
    // The format's input is selected and bounds the custom shift by its bit count less 1:
    // 16 bits, or 10 for the Full gray applet's second format; 8 for the first. The Full
    // and Medium Bayer applets' format setter also sets that bound as the shift's maximum in
    // the description; the others leave the description's 15.
    constexpr int kCustomShift = 200396;
    const bool describesBound = full(applet()) || (is("interface", "cl-medium") && is("colour", "bayer"));
    openWith();
    for (const auto& [format, bits, index] : {std::tuple{second, second == 21 ? 10 : 16, "1"}, std::tuple{firstCode, 8, "0"}}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(set(kCustomShift, 0, 0), 0);
        ASSERT_EQ(set(kFormat, format, 0), 0);
        EXPECT_EQ(peek(prefix(0) + "OutputFormat_FG_FORMAT_SelectSource"), index);
        EXPECT_EQ(findNode(kCustomShift, 0)->value.u32.max, describesBound ? static_cast<std::uint32_t>(bits) - 1 : 15u);
        expectSet(kCustomShift, bits - 1, 0, 0);
        expectSet(kCustomShift, bits, 0, -6000);
    }
}

// The applets whose FG_FORMAT selects one of the design's output formats.
bool selectsOutputFormat(const AppletFacts& a) {
    for (const auto& row : a.accessRows().setters)
        if (row.id == kFormat) return std::string(row.body) == "format";
    return false;
}

INSTANTIATE_TEST_SUITE_P(SingleArea, OutputFormat, ::testing::ValuesIn(applets(selectsOutputFormat)),
                         vexa::facts::AppletName());

}  // namespace
