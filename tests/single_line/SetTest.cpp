// The set side of the single line-scan applets through their exports, against the host
// stand-in's journal and the applets' own description trees: the dispatch's refusals and
// their texts, the camera types, the tap-geometry sorters, the width rules, the output
// routing, the LUT value forms, the simulator's pixel frequency and the line Bayer setters.
// Every case is computed from the applet's data (its tables, rows and constants), so one
// table serves every applet of the family.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AppletSession.h"
#include "LogCapture.h"

using namespace coretest;
using vexa::facts::AppletFacts;

namespace {

constexpr int kWidth = 100, kHeight = 200, kXOffset = 300, kYOffset = 400, kFormat = 700;
constexpr int kCamType = 11011, kSensorWidth = 200220, kTapGeometry = 300111, kVantage = 300112;
constexpr int kImgTriggerMode = 8104, kAsyncHeight = 110067, kImgTriggerInSource = 8113;
constexpr int kBayerInit = 13020, kSamplingRate = 200365;
constexpr int kSelectMode = 200328, kPixelFrequency = 30106, kActive = 30101, kPassive = 30100;
constexpr int kGpo0Source = 200384, kGpo0Polarity = 200410;

const std::string P0 = "Device1_Process0_";
const std::string kSorter = P0 + "Buffer_0_TapGeometrySorter_";

// A constant of the applet (its tables or its access constants), or `fallback`.
std::int64_t constantOf(const AppletFacts& a, const char* name, std::int64_t fallback) {
    if (const auto* c = a.tables().findConstant(name)) return c->value.integer;
    if (const auto* c = a.accessRows().findConstant(name)) return c->value.integer;
    return fallback;
}
bool catalogued(const AppletFacts& a, int id) {
    for (const auto& e : a.tables().catalogue)
        if (e.id == id) return true;
    return false;
}

std::vector<const AppletFacts*> lineApplets() { return vexa::facts::appletsOf("single_line"); }
std::vector<const AppletFacts*> bayerApplets() {
    return vexa::facts::appletsOf("single_line", [](const AppletFacts& a) { return a.is("colour", "bayer"); });
}

class LineSet : public AppletSession, public ::testing::WithParamInterface<const AppletFacts*> {
protected:
    LineSet() : AppletSession({.applet = GetParam()->name, .initFlags = 1}) {}

    const AppletFacts& applet() const { return *GetParam(); }
    std::int64_t constant(const char* name, std::int64_t fallback) const { return constantOf(applet(), name, fallback); }

    // The value of the design parameter `name` (after the port prefix) in the journal's last
    // write of it, "" without one.
    std::string lastWrite(const std::string& name) {
        std::string value;
        for (const auto& w : journal())
            if (w.name == P0 + name) value = w.value;
        return value;
    }
    // The sorter writes of the journal, by name after the block's prefix.
    std::vector<std::pair<std::string, std::string>> sorterWrites() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& w : journal())
            if (w.name.rfind(kSorter, 0) == 0) out.push_back({w.name.substr(kSorter.size()), w.value});
        return out;
    }
    // Sets a sorter geometry (sensor width and width, the vantage point, then the code) and
    // answers the writes of the code's set.
    std::vector<std::pair<std::string, std::string>> sorterOf(std::int32_t code, std::int32_t sensorWidth,
                                                              std::int32_t vantage) {
        EXPECT_EQ(set(kVantage, 0, 0), 0);
        EXPECT_EQ(set(kSensorWidth, sensorWidth, 0), 0);
        EXPECT_EQ(set(kWidth, sensorWidth, 0), 0);
        EXPECT_EQ(set(kVantage, vantage, 0), 0);
        clearJournal();
        EXPECT_EQ(set(kTapGeometry, code, 0), 0) << code;
        return sorterWrites();
    }

    LogCapture log;
};

// --- the dispatch ---------------------------------------------------------------------------

TEST_P(LineSet, DispatchRefusalsAndTheirTexts) {
    struct Case {
        int id, dma, result;
        std::string text;  // level-4 text, empty for none
    };
    const auto readOnly = [](const std::string& name) {
        return "trying to set read-only SDK parameter '" + name + "' on process 0!";
    };
    const auto unknown = [](int id) { return "trying to set unknown SDK parameter '" + std::to_string(id) + "' on process 0!"; };
    std::vector<Case> cases = {
        {kWidth, 1, -2070, ""},  // DMA index 1 has no process
        {3070, 0, -12, readOnly("FG_NR_OF_PROCESSES")},
        {24114, 0, -12, readOnly("FG_PARAM_DESCR")},  // known to the dispatch, not registered
        {12345, 0, -2070, unknown(12345)},
    };
    // Parameters that only some applets of the family have: the pixel clocks by the Camera
    // Link interface (one clock in Base, X and Y in Medium, a third chip's Z in Full).
    const bool base = applet().is("interface", "cl-base"), full = applet().is("interface", "cl-full");
    const std::pair<int, bool> clocks[] = {{11013, base}, {11014, !base}, {11016, full}};
    const char* const clockNames[] = {"FG_CAMERA_LINK_PIXEL_CLOCK", "FG_CAMERA_LINK_PIXEL_CLOCK_X",
                                      "FG_CAMERA_LINK_PIXEL_CLOCK_Z"};
    for (std::size_t i = 0; i < std::size(clocks); ++i) {
        const auto [id, present] = clocks[i];
        if (present) cases.push_back({id, 0, -12, readOnly(clockNames[i])});
        else cases.push_back({id, 0, -2070, unknown(id)});
    }
    if (!catalogued(applet(), kBayerInit)) cases.push_back({kBayerInit, 0, -2070, unknown(kBayerInit)});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " on " << c.dma);
        log.clear();
        clearJournal();
        std::int32_t value = 1024;
        EXPECT_EQ(api->Fg_setParameterWithType(grabber->handle(), c.id, &value, c.dma, 2), c.result);
        EXPECT_TRUE(journal().empty());
        if (c.text.empty()) EXPECT_TRUE(log.records().empty());
        else EXPECT_TRUE(log.contains(4, c.text));
    }
}

// Every id of the dispatch is set once: exactly the applet's stated number of read-only ids
// is refused (-12), each with its own text and without a design write.
TEST_P(LineSet, EveryReadOnlyIdIsRefusedWithItsOwnText) {
    std::size_t refused = 0, dispatched = 0;
    for (const auto& row : applet().tables().dispatch) {
        ++dispatched;
        alignas(8) char value[64] = {};
        log.clear();
        clearJournal();
        const int result = api->Fg_setParameterWithType(grabber->handle(), row.id, value, 0, 2);
        if (result != -12) continue;
        ++refused;
        EXPECT_TRUE(row.readOnly) << row.name;
        EXPECT_TRUE(log.contains(4, std::string("trying to set read-only SDK parameter '") + row.name + "' on process 0!"))
            << row.name;
        EXPECT_TRUE(journal().empty()) << row.name;
    }
    EXPECT_EQ(dispatched, applet().count("dispatch"));
    EXPECT_EQ(refused, applet().count("readOnly"));
}

// A failing setter's code is the call's result and the value in force stays.
TEST_P(LineSet, AFailingSetterAnswersItsCodeAndKeepsTheValue) {
    expectSet(kFormat, 9999, 0, -6000);
    expectSet(kImgTriggerMode, 7, 0, -6000);
    expectSet(kWidth, static_cast<std::int32_t>(applet().number("sensorWidthLimit") + 4), 0, -6000);
    const std::string failing = P0 + "Trigger_Trigger_ImgTriggerMode";
    fail(failing, -4711);
    expectSet(kImgTriggerMode, 2, 0, -4711);
    fail(failing, 0);
}

// The value's form is the parameter's, whatever type code the caller gives: a double reads
// eight bytes, the debug pixel a 64-bit value.
TEST_P(LineSet, TheValueFormIsTheParametersWhateverTheTypeCode) {
    for (const int type : {2, 0, 22}) {
        SCOPED_TRACE(type);
        const double period = 250.0 + type;
        ASSERT_EQ(setAs(96, period, 0, type), 0);  // FG_LINEPERIODE
        EXPECT_EQ(getDouble(96, 0), period);
        const std::int64_t pixel = (std::int64_t{1} << 40) + type;
        ASSERT_EQ(setAs(900010, pixel, 0, type), 0);  // FG_DEBUGWRITEPIXEL
        EXPECT_EQ(getAs<std::int64_t>(900010, 0, 4, 0, -1), pixel);
    }
}

// The image trigger window: the height in free run and the triggered modes, the
// asynchronous height in mode 8, and in the gated multi-buffer and camera-frame modes the
// applet's longest window (one line less in the Bayer applets, which count even lines).
TEST_P(LineSet, ImageTriggerModesWriteTheirWindowLength) {
    const std::string longest = applet().is("colour", "bayer") ? "16777214" : "16777215";
    ASSERT_EQ(set(kAsyncHeight, 300, 0), 0);
    const std::pair<std::int32_t, std::string> cases[] = {{0, "1024"}, {2, "1024"}, {5, "1024"},
                                                          {8, "300"},  {6, longest}, {9, longest}};
    for (const auto& [mode, length] : cases) {
        clearJournal();
        ASSERT_EQ(set(kImgTriggerMode, mode, 0), 0) << mode;
        EXPECT_EQ(lastWrite("Trigger_Trigger_YLength"), length) << mode;
    }
}

// Where the applet has a custom bit shift, its maximum follows the format: one less than the
// format's bits per component (8 for gray 8 bit and colour 24 bit, 16 for gray 16 bit and
// colour 48 bit).
// The applets with a custom bit shift (FG_CUSTOM_BIT_SHIFT_RIGHT).
class LineCustomShift : public LineSet {};

std::vector<const AppletFacts*> customShiftApplets() {
    return vexa::facts::appletsOf("single_line", [](const AppletFacts& a) { return catalogued(a, 200396); });
}

TEST_P(LineCustomShift, ItsMaximumFollowsTheFormat) {
    const auto* formats = applet().tables().findValueTable("Output formats");
    ASSERT_NE(formats, nullptr);
    ASSERT_EQ(formats->entries.size(), 2u);
    for (const auto& entry : formats->entries) {
        SCOPED_TRACE(entry.symbolicName);
        ASSERT_EQ(set(kFormat, entry.value, 0), 0);
        const bool wide = entry.value == 1 || entry.value == 6;  // FG_GRAY16, FG_COL48
        EXPECT_EQ(findNode(200396, 0)->value.u32.max, wide ? 15u : 7u);
    }
}

// --- camera types: the mode of each type to the applet's mode register -----------------------

TEST_P(LineSet, EveryCameraTypeWritesItsModeAndPublishesTheSensorWidthLimit) {
    static const std::map<std::int32_t, std::int32_t> kMode = {
        {8, 0},   {216, 0}, {219, 0}, {308, 0}, {320, 0}, {500, 0}, {10, 1},  {218, 1},
        {220, 1}, {310, 1}, {321, 1}, {12, 2},  {208, 2}, {214, 2}, {14, 3},  {210, 3},
        {311, 3}, {322, 3}, {16, 4},  {212, 4}, {108, 5}, {110, 6}, {112, 7}, {120, 8}};
    // The applet's camera types in table order, its mode register (none in the Base RGB
    // applet) and the sensor width limit a type publishes, as the applet's facts state them.
    const std::string modeRegister = applet().text("cameraModeRegister");
    const std::string reg = modeRegister.empty() ? "" : P0 + "Camera_" + modeRegister;
    const auto* types = applet().tables().findValueTable("Camera types");
    ASSERT_NE(types, nullptr);
    std::string listed;
    for (const auto& entry : types->entries) listed += (listed.empty() ? "" : " ") + std::to_string(entry.value);
    EXPECT_EQ(listed, applet().text("cameraTypes"));
    for (const auto& entry : types->entries) {
        SCOPED_TRACE(entry.symbolicName);
        liveRecord(kSensorWidth, 0).value.u32.max = 1;
        clearJournal();
        EXPECT_EQ(set(kCamType, entry.value, 0), 0);
        std::vector<Write> expected;
        if (!reg.empty()) expected.push_back({reg, std::to_string(kMode.at(entry.value)), 0});
        EXPECT_EQ(journal(), expected);
        EXPECT_EQ(get(kCamType, 0), entry.value);
        EXPECT_EQ(findNode(kSensorWidth, 0)->value.u32.max, static_cast<std::uint32_t>(applet().number("sensorWidthLimit")));
    }
    // A type of another applet of the family (311 in the RB/GG Bayer applet) is refused.
    for (const auto& known : kMode) {
        const std::int32_t code = known.first;
        if (std::any_of(types->entries.begin(), types->entries.end(), [&](const auto& e) { return e.value == code; }))
            continue;
        clearJournal();
        expectSet(kCamType, code, 0, -6000);
        EXPECT_TRUE(journal().empty());
    }
}

// --- tap-geometry sorters -----------------------------------------------------------------------

using Writes = std::vector<std::pair<std::string, std::string>>;

Writes withSelects(Writes w, const std::string& hex) {
    for (std::size_t k = 0; k < hex.size(); ++k)
        w.push_back({"ParallelResort_Select" + std::to_string(k) + "_Select_Value",
                     std::to_string(std::stoi(hex.substr(k, 1), nullptr, 16))});
    return w;
}

// The applets whose tap sorter is a form of their own (the two Base applets run the dual
// line-scan forms, tested with those applets).
class LineSorterForm : public LineSet {};

std::vector<const AppletFacts*> ownSorterApplets() {
    return vexa::facts::appletsOf("single_line", [](const AppletFacts& a) {
        const std::string form = a.text("tapSorter");
        return form == "full" || form == "fullDoubled" || form == "medium" || form == "rgbSelects";
    });
}

TEST_P(LineSorterForm, WritesItsWorkedCases) {
    const std::string form = applet().text("tapSorter");
    const std::int64_t f = form == "fullDoubled" ? 2 : 1;  // the red/blue Bayer applet doubles the span
    const auto n = [](std::int64_t v) { return std::to_string(v); };
    struct Case {
        std::int32_t code, sensorWidth, vantage;
        Writes writes;
    };
    std::vector<Case> cases;
    if (form == "full" || form == "fullDoubled") {
        // 8X of 1000 pixels: tap width 125 (250 with the span doubled), ten taps of 128 (256).
        cases.push_back({135266304, 1000, 0,
                         {{"SensorWidth", n(f == 2 ? 2560 : 1280)}, {"TranslateVantagePoint_Value", "0"},
                          {"TapWidth", n(125 * f)}, {"TapCount", "10"}, {"DummyTaps", "1"},
                          {"ParallelResort_4X2E_Enable_Value", "0"}, {"TapOrder", "[0]0,1,2,3,4,5,6,7,8,8"},
                          {"ReferenceTapMirror_Field", "[0]0,0,0,0,0,0,0,0,0,0"}}});
        cases.push_back({168820736, 1000, 1,
                         {{"SensorWidth", n((100 * f + 7) / 8 * 8 * 10)}, {"TranslateVantagePoint_Value", "1"},
                          {"TapWidth", n(100 * f)}, {"TapCount", "10"}, {"DummyTaps", "0"},
                          {"ParallelResort_4X2E_Enable_Value", "0"}, {"TapOrder", "[0]9,8,7,6,5,4,3,2,1,0"},
                          {"ReferenceTapMirror_Field", "[0]1,1,1,1,1,1,1,1,1,1"}}});
    } else if (form == "medium") {
        cases.push_back({17825792, 1000, 1,
                         withSelects({{"SensorWidth", "1000"}, {"TranslateVantagePoint_Value", "1"}, {"TapWidth", "1000"},
                                      {"TapCount", "1"}, {"DummyTaps", "0"}, {"TapOrder", "[0]0,1,2,3"},
                                      {"ReferenceTapMirror_Field", "[0]1,0,0,0"}},
                                     "32107654ba98fedc")});
        // 3X: three taps carry pixels, the design is given four and one dummy.
        cases.push_back({51380224, 1200, 0,
                         withSelects({{"SensorWidth", "1600"}, {"TranslateVantagePoint_Value", "0"}, {"TapWidth", "400"},
                                      {"TapCount", "4"}, {"DummyTaps", "1"}, {"TapOrder", "[0]0,1,2,3"},
                                      {"ReferenceTapMirror_Field", "[0]0,0,0,0"}},
                                     "048c159d26ae37bf")});
    } else if (form == "rgbSelects") {
        cases.push_back({0x2110000, 2000, 0,
                         withSelects({{"SensorWidth", "2000"}, {"TranslateVantagePoint_Value", "0"}, {"TapWidth", "1000"},
                                      {"TapCount", "2"}, {"TapOrder", "[0]0,1,2,3"}, {"ReferenceTapMirror_Field", "[0]0,1,0,0"}},
                                     "024675318acefdb9")});
        cases.push_back({0x2110000, 2000, 1,
                         withSelects({{"SensorWidth", "2000"}, {"TranslateVantagePoint_Value", "1"}, {"TapWidth", "1000"},
                                      {"TapCount", "2"}, {"TapOrder", "[0]1,0,2,3"}, {"ReferenceTapMirror_Field", "[0]1,0,0,0"}},
                                     "64201357eca89bdf")});
    }
    ASSERT_FALSE(cases.empty()) << form;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " vantage " << c.vantage);
        EXPECT_EQ(sorterOf(c.code, c.sensorWidth, c.vantage), c.writes);
    }
}

// --- width: the applet's minimum and alignment -------------------------------------------------

TEST_P(LineSet, WidthKeepsTheMinimumAndTheAlignment) {
    const auto minimum = static_cast<std::int32_t>(constant("minimumWidth", 8));
    const auto alignment = static_cast<std::int32_t>(constant("widthAlignment", 1));
    if (applet().is("interface", "cl-base") && applet().is("colour", "gray")) {
        // the Base gray applet takes widths from 4, in steps of 4: 4 is taken, 6 refused
        EXPECT_EQ(minimum, 4);
        EXPECT_EQ(alignment, 4);
    }
    expectSet(kWidth, minimum - 1, 0, -6000);
    expectSet(kWidth, minimum, 0, 0);
    expectSet(kWidth, minimum + 2, 0, (minimum + 2) % alignment == 0 ? 0 : -7080);
    EXPECT_EQ(lastWrite("Buffer_0_DRAM_A_0_XLength"), std::to_string(get(kWidth, 0)));
    // Sums and differences in 64 bits: a width or offset near 2^32 never wraps into range.
    expectSet(kWidth, static_cast<std::int32_t>(0xFFFFFFF0u), 0, -6000);
    expectSet(kXOffset, static_cast<std::int32_t>(0xFFFFFFF0u), 0, -6000);
}

// --- output routing: the source decoder's select index and invert flag ---------------------------

TEST_P(LineSet, OutputSourcesDecodeToSelectAndInvert) {
    const std::string select = "Device1_Process1_Trigger_OutputMapping_SelectGPO_Select0_SelectSignal_Select";
    const std::string invert = "Device1_Process1_Trigger_OutputMapping_SelectGPO_Select0_Polarity_Invert";
    struct Case {
        int id;
        std::int32_t value;
        std::string select, invert;
    };
    // GPI 3 high and low active, VCC low active (inverted ground), the camera's LVAL.
    const Case cases[] = {{kGpo0Polarity, 1, "", ""},          {kGpo0Source, 1031, "24", "0"},
                          {kGpo0Polarity, 0, "24", "1"},       {kGpo0Source, 5, "0", "1"},
                          {kGpo0Source, 2007, "4", "1"},       {kGpo0Polarity, 1, "4", "0"}};
    for (const Case& c : cases) {
        clearJournal();
        ASSERT_EQ(set(c.id, c.value, 0), 0) << c.id << "=" << c.value;
        if (c.select.empty()) continue;
        EXPECT_EQ(journal(), (std::vector<Write>{{select, c.select, 0}, {invert, c.invert, 0}})) << c.id << "=" << c.value;
    }
    // A code outside the output sources is refused before any write.
    clearJournal();
    expectSet(kGpo0Source, 2003, 0, -6000);
    EXPECT_TRUE(journal().empty());
}

// --- LUT values: the type code chooses the element or the block form -----------------------------

TEST_P(LineSet, LutValuesTakeTheirFormFromTheTypeCode) {
    const bool colour = catalogued(applet(), 300009);
    const int id = colour ? 300009 : 300001;
    const std::string reg = P0 + (colour ? "LookupTable_R_LUTcontent" : "LookupTable_LookupTable_LUTcontent");
    clearJournal();
    IndexedValue element{};
    element.index = 5;
    element.value = 7;
    EXPECT_EQ(api->Fg_setParameterWithType(grabber->handle(), id, &element, 0, 4098), 0);
    std::int32_t values[3] = {1, 2, 3};
    FieldValueBlock block{};
    block.valueType = 2;
    block.firstIndex = 8;
    block.count = 3;
    block.values = values;
    EXPECT_EQ(api->Fg_setParameterWithType(grabber->handle(), id, &block, 0, 4096), 0);
    EXPECT_EQ(journal(), (std::vector<Write>{{reg, "[5]7", 0}, {reg, "[8]1,2,3", 0}}));
}

// --- the simulator's pixel frequency ----------------------------------------------------------

TEST_P(LineSet, PixelFrequencyFollowsTheActiveClocksAndRateModesReportNoClocks) {
    const auto k = static_cast<double>(constant("pixelFrequencyFactor", 1));
    ASSERT_EQ(set(kSelectMode, 0, 0), 0);
    preset(P0 + "CameraSimulator_PixelFrequency_ActivePixel_Number", "1000");
    EXPECT_EQ(getDouble(kPixelFrequency, 0), 1000.0 * k / 2000.0 / 8e-9 / 1000000.0);
    EXPECT_NEAR(getDouble(kPixelFrequency, 0), 62.5 * k, 1e-9);  // 125 MHz at two pixels a clock
    EXPECT_EQ(getAs<std::uint32_t>(kActive, 0, 2, 0, 77), 1000u);
    // 2000 active clocks give the applet's stated maximum, bit for bit.
    preset(P0 + "CameraSimulator_PixelFrequency_ActivePixel_Number", "2000");
    EXPECT_EQ(getDouble(kPixelFrequency, 0), std::strtod(applet().text("simulatorMaxMHz").c_str(), nullptr));
    // In a rate mode the active and passive clocks are 0, always written.
    ASSERT_EQ(set(kSelectMode, 1, 0), 0);
    EXPECT_EQ(getAs<std::uint32_t>(kActive, 0, 2, 0, 77), 0u);
    EXPECT_EQ(getAs<std::uint32_t>(kPassive, 0, 2, 0, 77), 0u);
}

INSTANTIATE_TEST_SUITE_P(SingleLine, LineSet, ::testing::ValuesIn(lineApplets()), vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleLine, LineCustomShift, ::testing::ValuesIn(customShiftApplets()), vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleLine, LineSorterForm, ::testing::ValuesIn(ownSorterApplets()), vexa::facts::AppletName());

// --- the line Bayer applets --------------------------------------------------------------------

class LineBayerSet : public LineSet {
protected:
    // The image trigger window as the journal's last four writes of it.
    std::vector<Write> window(std::int32_t yOffset, std::int32_t length, std::int32_t height) {
        return {{P0 + "Trigger_Trigger_YOffset", "0", 0},
                {P0 + "Trigger_Trigger_YLength", std::to_string(length), 0},
                {P0 + "Trigger_Trigger_YOffset", std::to_string(yOffset), 0},
                {P0 + "ImageHeight_ImageHeight", std::to_string(height), 0}};
    }
    std::vector<Write> windowWrites() {
        std::vector<Write> out;
        for (const auto& w : journal())
            if (w.name.find("Trigger_Trigger_Y") != std::string::npos || w.name.find("ImageHeight_ImageHeight") != std::string::npos)
                out.push_back(w);
        return out;
    }
};

TEST_P(LineBayerSet, HeightsAreEvenAndWithinTheLimit) {
    expectSet(kHeight, 0xFFFFFF, 0, -6000);
    expectSet(kHeight, 1025, 0, -7080);
    expectSet(kHeight, 4, 0, 0);
    EXPECT_EQ(findNode(kYOffset, 0)->value.u32.max, 16777214u);
}

// At a single sampling rate the window counts line pairs, whichever setter writes it.
TEST_P(LineBayerSet, TheWindowIsInLinePairsAtSingleRateWhicheverSetterWritesIt) {
    ASSERT_EQ(set(kImgTriggerMode, 0, 0), 0);
    ASSERT_EQ(set(kYOffset, 10, 0), 0);
    clearJournal();
    ASSERT_EQ(set(kSamplingRate, 1, 0), 0);
    // The height, then the y offset again, then the line source.
    EXPECT_EQ(windowWrites().size(), 8u);
    // the red/blue applet's line source is its fast select, the other one's its fast enable
    const std::string lineSource = applet().is("bayerPhase", "rbGg") ? "SelectFast_SelectSource" : "EnableFast_SelectSource";
    EXPECT_EQ(journal().back().name, P0 + lineSource);
    EXPECT_EQ(journal().back().value, "1");
    clearJournal();
    ASSERT_EQ(set(kHeight, 1024, 0), 0);
    EXPECT_EQ(windowWrites(), window(5, 512, 512));
    EXPECT_EQ(lastWrite("Buffer_0_DRAM_A_0_YLength"), "1024");
    clearJournal();
    ASSERT_EQ(set(kYOffset, 10, 0), 0);
    EXPECT_EQ(windowWrites(), window(5, 512, 512));
    // Mode 8: the asynchronous height and the halved y offset.
    ASSERT_EQ(set(kImgTriggerMode, 8, 0), 0);
    clearJournal();
    ASSERT_EQ(set(kAsyncHeight, 300, 0), 0);
    EXPECT_EQ(windowWrites(), (std::vector<Write>{{P0 + "Trigger_Trigger_YOffset", "0", 0},
                                                  {P0 + "Trigger_Trigger_YLength", "300", 0},
                                                  {P0 + "Trigger_Trigger_YOffset", "5", 0}}));
    // Double rate: whole lines; the frame buffer holds twice the height where it follows the rate.
    ASSERT_EQ(set(kImgTriggerMode, 0, 0), 0);
    clearJournal();
    ASSERT_EQ(set(kSamplingRate, 2, 0), 0);
    EXPECT_EQ(lastWrite("Buffer_0_DRAM_A_0_YLength"), applet().is("bayerPhase", "rbGg") ? "2048" : "1024");
    EXPECT_EQ(journal().back().value, "0");
    clearJournal();
    ASSERT_EQ(set(kYOffset, 10, 0), 0);
    EXPECT_EQ(windowWrites(), window(10, 1024, 1024));
}

TEST_P(LineBayerSet, ImageTriggerModesWriteTheFrameValidSourceAndSwitchAccessModes) {
    clearJournal();
    ASSERT_EQ(set(kImgTriggerMode, 9, 0), 0);
    EXPECT_EQ(lastWrite("Camera_FvalMode"), "0");
    EXPECT_EQ(lastWrite("Trigger_CameraFVALMode_SelectSource"), "1");
    EXPECT_EQ(lastWrite("Trigger_Trigger_YLength"), "16777214");
    EXPECT_EQ(accessMode(kImgTriggerInSource, 0), 1);
    ASSERT_EQ(set(kImgTriggerMode, 8, 0), 0);
    EXPECT_EQ(lastWrite("Camera_FvalMode"), "1");
    EXPECT_EQ(accessMode(kAsyncHeight, 0), 7);
    EXPECT_EQ(accessMode(kImgTriggerInSource, 0), 7);
}

// Every pattern of the applet's table is taken; the others are refused. The phase writes
// follow the applet's block.
TEST_P(LineBayerSet, BayerPatternsAndThePhaseOfTheBlock) {
    const auto* table = applet().tables().findValueTable("Bayer orders");
    ASSERT_NE(table, nullptr);
    for (std::int32_t p : {0, 1, 2, 3, 10, 11, 12, 13}) {
        const bool listed = std::any_of(table->entries.begin(), table->entries.end(), [&](const auto& e) { return e.value == p; });
        expectSet(kBayerInit, p, 0, listed ? 0 : -6000);
    }
    const std::string phase = applet().text("bayerPhase");
    clearJournal();
    if (phase == "rbGg") {
        const std::pair<std::int32_t, std::vector<std::string>> cases[] = {{12, {"1", "1", "0", "1", "1", "1"}},
                                                                           {11, {"0", "0", "1", "0", "0", "0"}}};
        const char* names[] = {"DeBayerEnhanced_Interpolation_IsRB_Number", "WhiteBalance_White_WhereAmI_Colour_InvX_Number",
                               "DeBayerEnhanced_Swap_IsBRthenGG_Value", "WhiteBalance_White_WhereAmI_Colour_InvY_Number",
                               "DeBayerFast_Interpolation5x5_IsBCol_FirstR_Number",
                               "DeBayerFast_Interpolation5x5_G_Line_FirstG_Number"};
        for (const auto& [pattern, values] : cases) {
            clearJournal();
            ASSERT_EQ(set(kBayerInit, pattern, 0), 0);
            std::vector<Write> expected;
            for (std::size_t i = 0; i < values.size(); ++i) expected.push_back({P0 + names[i], values[i], 0});
            EXPECT_EQ(journal(), expected) << pattern;
        }
    } else {
        ASSERT_EQ(phase, "rgGb");
        // Mirrored: the column parity counts from the right-hand edge (1024 - 1000 - 0, even).
        ASSERT_EQ(set(kSensorWidth, 1024, 0), 0);
        ASSERT_EQ(set(kWidth, 1000, 0), 0);
        ASSERT_EQ(set(kVantage, 1, 0), 0);
        clearJournal();
        ASSERT_EQ(set(kBayerInit, 0, 0), 0);
        EXPECT_EQ(journal(), (std::vector<Write>{{P0 + "DeBayerEnhancedRAW_Mode_Mode_Value", "1", 0},
                                                 {P0 + "DeBayerRAW_Bayer_BayerInit", "1", 0},
                                                 {P0 + "WhiteBalance_White_BayerInit", "0", 0}}));
    }
    // A geometry change applies the pattern again after the sorter.
    clearJournal();
    ASSERT_EQ(set(kXOffset, 0, 0), 0);
    const auto writes = journal();
    const auto sorterEnd = std::find_if(writes.rbegin(), writes.rend(), [](const Write& w) {
        return w.name.find("TapGeometrySorter") != std::string::npos;
    });
    ASSERT_NE(sorterEnd, writes.rend());
    EXPECT_NE(std::find_if(writes.rbegin(), sorterEnd, [](const Write& w) {
                  return w.name.find("WhiteBalance_White_") != std::string::npos;
              }),
              sorterEnd);
    // The tap geometry alone programs the sorter and leaves the phase as it is.
    clearJournal();
    ASSERT_EQ(set(kTapGeometry, static_cast<std::int32_t>(applet().number("startTapGeometry")), 0), 0);
    EXPECT_FALSE(sorterWrites().empty());
    for (const Write& w : journal()) EXPECT_EQ(w.name.find("Bayer"), std::string::npos) << w.name;
    for (const Write& w : journal()) EXPECT_EQ(w.name.find("WhiteBalance_White_"), std::string::npos) << w.name;
}

INSTANTIATE_TEST_SUITE_P(SingleLine, LineBayerSet, ::testing::ValuesIn(bayerApplets()), vexa::facts::AppletName());

}  // namespace
