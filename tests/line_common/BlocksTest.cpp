// The routines of the line blocks inside the test process, on every applet whose data
// chooses them (the tap-geometry sorter form, the camera-mode register, the bit alignment
// cap, the pixel-frequency factor), against the host stand-in's journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AppletSession.h"
#include "InProcessApplet.h"
#include "LineCommon.h"
#include "ParameterInfoTable.h"

using namespace vexa::access;
using coretest::Write;
using vexa::facts::AppletFacts;

namespace {

const std::string kSorter = "Device1_Process0_Buffer_0_TapGeometrySorter_";

// A text access constant of the applet, or "" without it.
std::string textConstant(const AppletFacts& facts, const char* name) {
    const auto* c = facts.accessRows().findConstant(name);
    return c != nullptr && c->form == vexa::tables::ValueForm::Text ? c->value.text : "";
}
// An integer constant of the applet's tables or access constants, or `fallback`.
std::int64_t intConstant(const AppletFacts& facts, const char* name, std::int64_t fallback) {
    if (const auto* c = facts.tables().findConstant(name)) return c->value.integer;
    if (const auto* c = facts.accessRows().findConstant(name)) return c->value.integer;
    return fallback;
}
bool hasDesign(const AppletFacts& facts, const std::string& name) {
    return facts.tables().designParameterIndex(name.c_str()) >= 0;
}

// The single-family applets that choose what `keep` asks for.
template <typename Keep>
std::vector<const AppletFacts*> singleApplets(Keep keep) {
    std::vector<const AppletFacts*> out;
    for (const char* family : {"single_line", "single_area"})
        for (const AppletFacts* a : vexa::facts::appletsOf(family, keep)) out.push_back(a);
    return out;
}

// Every applet's rows with extra setter rows in their places, for bodies whose rows the
// applet's data does not hold yet.
struct ExtraRows {
    static inline std::vector<vexa::tables::SetterRow> setters;
    static inline vexa::tables::AccessRows rows;
    static const vexa::tables::AccessRows& get() { return rows; }
};

class LineBlocks : public coretest::InProcessApplet<::testing::TestWithParam<const AppletFacts*>> {
protected:
    // Starts the applet with its own rows and `extra` added, the image-access bodies and the
    // line routines registered.
    AccessState& start(const std::vector<vexa::tables::SetterRow>& extra = {}, const coretest::Inits& inits = {}) {
        registerImageAccess();
        vexa::line_common::registerLineCommon();
        const AppletFacts& own = *GetParam();
        ExtraRows::setters.assign(own.accessRows().setters.begin(), own.accessRows().setters.end());
        for (const auto& row : extra) {
            std::erase_if(ExtraRows::setters, [&](const auto& r) { return r.id == row.id; });
            ExtraRows::setters.push_back(row);
        }
        std::sort(ExtraRows::setters.begin(), ExtraRows::setters.end(),
                  [](const auto& a, const auto& b) { return a.id < b.id; });
        ExtraRows::rows = own.accessRows();
        ExtraRows::rows.setters = ExtraRows::setters;
        facts = own;
        facts.accessRows = &ExtraRows::get;
        AccessState& state = InProcessApplet::start(facts, inits);
        simhost_clearJournal();
        return state;
    }
    std::int32_t designOf(const std::string& name) {
        return GetParam()->tables().designParameterIndex(name.c_str());
    }
    // Runs the applet's setter of `id` with the throw flag set; the thrown code or 0.
    int set(std::int32_t id, std::int32_t value) {
        vexa::core::SetValue v;
        v.int32 = value;
        v.int64 = value;
        try {
            const auto setter = applet->handlers().setter(id);
            if (setter == nullptr) return -2130;
            setter(*applet, id, 0, v, true);
        } catch (int e) {
            return e;
        }
        return 0;
    }
    int sorter(std::int32_t code, std::int32_t sensorWidth, std::int32_t vantage, std::int32_t x, std::int32_t width) {
        try {
            writeTapGeometrySorter(*applet, 0, code, sensorWidth, 0, vantage, x, width, 0, 0);
        } catch (int e) {
            return e;
        }
        return 0;
    }
    std::vector<Write> journal() { return coretest::readJournal(); }

    // One sorter call and the writes it makes, in order.
    struct SorterCase {
        const char* what;
        std::int32_t code, sensorWidth, vantage, x, width;
        std::vector<Write> writes;
    };
    void expectSorterWrites(const std::vector<SorterCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            simhost_clearJournal();
            EXPECT_EQ(sorter(c.code, c.sensorWidth, c.vantage, c.x, c.width), 0);
            EXPECT_EQ(journal(), c.writes);
        }
    }
    // Codes of other blocks and vantage points beyond 1: refused before any write.
    void expectRefusedWithoutWrites(std::initializer_list<std::pair<std::int32_t, std::int32_t>> codeAndVantage) {
        for (const auto& [code, vantage] : codeAndVantage) {
            simhost_clearJournal();
            EXPECT_EQ(sorter(code, 1000, vantage, 0, 1000), -6000) << code << " " << vantage;
            EXPECT_TRUE(journal().empty());
        }
    }

    AppletFacts facts{};
};

std::vector<Write> sorterWrites(std::int32_t sorterWidth, int vantage, std::int32_t tapWidth, std::int32_t tapCount,
                                const std::vector<std::pair<std::string, std::string>>& rest) {
    std::vector<Write> w = {{kSorter + "SensorWidth", std::to_string(sorterWidth), 0},
                            {kSorter + "TranslateVantagePoint_Value", std::to_string(vantage), 0},
                            {kSorter + "TapWidth", std::to_string(tapWidth), 0},
                            {kSorter + "TapCount", std::to_string(tapCount), 0}};
    for (const auto& [name, value] : rest) w.push_back({kSorter + name, value, 0});
    return w;
}

std::vector<std::pair<std::string, std::string>> selects(const std::string& hex) {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t k = 0; k < hex.size(); ++k)
        out.push_back({"ParallelResort_Select" + std::to_string(k) + "_Select_Value",
                       std::to_string(std::stoi(hex.substr(k, 1), nullptr, 16))});
    return out;
}

// A setter row of a 32-bit parameter with no check of its own, run by `body`.
vexa::tables::SetterRow bodyRow(const char* name, std::int32_t id, const char* body) {
    vexa::tables::SetterRow row{};
    row.name = name;
    row.id = id;
    row.form = vexa::tables::ValueForm::Int32;
    row.check = vexa::tables::CheckKind::None;
    row.valueTable[0] = row.valueTable[1] = -1;
    row.body = body;
    return row;
}

template <typename A, typename B>
std::vector<A> operator+(std::vector<A> a, const B& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// --- the Full sorter: ten taps, widths rounded up to 8 taps' granule, no selects ----------------

class FullSorter : public LineBlocks {};

TEST_P(FullSorter, WritesTheWorkedGeometriesAndRefusesOthersBeforeAnyWrite) {
    start();
    const std::int64_t span = intConstant(*GetParam(), "sorterSpanFactor", 1);
    const auto full = [](std::int32_t dummy, const std::string& order, const std::string& mirror) {
        return std::vector<std::pair<std::string, std::string>>{
            {"DummyTaps", std::to_string(dummy)},
            {"ParallelResort_4X2E_Enable_Value", "0"},
            {"TapOrder", order},
            {"ReferenceTapMirror_Field", mirror}};
    };
    const std::string flat = "[0]0,0,0,0,0,0,0,0,0,0";
    expectSorterWrites({
        // 8X of 1000 pixels: tap width 125 (250 with the span doubled), 10 taps of 128 (256).
        {"8X", 135266304, 1000, 0, 0, 1000,
         sorterWrites(span == 2 ? 2560 : 1280, 0, span == 2 ? 250 : 125, 10,
                      full(1, "[0]0,1,2,3,4,5,6,7,8,8", flat))},
        {"10X mirrored", 168820736, 1000, 1, 0, 1000,
         sorterWrites(static_cast<std::int32_t>(((100 * span + 7) / 8) * 8 * 10), 1,
                      static_cast<std::int32_t>(100 * span), 10,
                      full(0, "[0]9,8,7,6,5,4,3,2,1,0", "[0]1,1,1,1,1,1,1,1,1,1"))},
        {"4X2E", 69271552, 4000, 0, 0, 4000,
         sorterWrites(static_cast<std::int32_t>(((1000 * span + 7) / 8) * 8 * 5), 0,
                      static_cast<std::int32_t>(1000 * span), 5,
                      full(1, "[0]0,1,2,3,4,5,6,7,8,8", "[0]0,0,1,1,0,0,0,1,1,0"))},
        // One tap: the region's extent at vantage point 0, the sensor width at 1.
        {"1X8 region", 25165824, 4000, 0, 8, 1012,
         sorterWrites(static_cast<std::int32_t>(((1020 * span + 7) / 8) * 8), 0,
                      static_cast<std::int32_t>(1020 * span), 1,
                      full(0, "[0]0,1,2,3,4,5,6,7,8,8", flat))},
        {"1X10 mirrored", 27262976, 4000, 1, 8, 1012,
         sorterWrites(static_cast<std::int32_t>(4000 * span), 1, static_cast<std::int32_t>(4000 * span), 1,
                      full(0, "[0]0,1,2,3,4,5,6,7,8,8", "[0]1,0,0,0,0,0,0,0,0,0"))},
    });
    // 1X and 4X belong to the gray block.
    expectRefusedWithoutWrites({{0x1100000, 0}, {0x4100000, 0}, {135266304, 2}});
}

INSTANTIATE_TEST_SUITE_P(LineBlocks, FullSorter,
                         ::testing::ValuesIn(singleApplets([](const AppletFacts& a) {
                             return textConstant(a, "tapSorter") == "lineFull";
                         })),
                         vexa::facts::AppletName());

// --- the single-camera RGB sorter: the eleven line codes with sixteen selects ------------------------

class RgbSelectsSorter : public LineBlocks {};

TEST_P(RgbSelectsSorter, WritesTheWorkedGeometriesAndRefusesOthersBeforeAnyWrite) {
    start();
    const auto rgb = [](const std::string& order, const std::string& mirror, const std::string& hex) {
        return std::vector<std::pair<std::string, std::string>>{{"TapOrder", order},
                                                                {"ReferenceTapMirror_Field", mirror}} +
               selects(hex);
    };
    expectSorterWrites({
        {"2XE", 0x2110000, 2000, 0, 0, 2000,
         sorterWrites(2000, 0, 1000, 2, rgb("[0]0,1,2,3", "[0]0,1,0,0", "024675318acefdb9"))},
        {"2XE mirrored", 0x2110000, 2000, 1, 0, 2000,
         sorterWrites(2000, 1, 1000, 2, rgb("[0]1,0,2,3", "[0]1,0,0,0", "64201357eca89bdf"))},
        // One tap at vantage point 0: the region's extent, whatever the sensor width.
        {"1X region", 0x1100000, 3000, 0, 8, 1016,
         sorterWrites(1024, 0, 1024, 1, rgb("[0]0,1,2,3", "[0]0,0,0,0", "0123456789abcdef"))},
        {"1X mirrored", 0x1100000, 3000, 1, 8, 1016,
         sorterWrites(3000, 1, 3000, 1, rgb("[0]0,1,2,3", "[0]1,0,0,0", "32107654ba98fedc"))},
        // Tap width 1023 rounded up to 1024 before it is multiplied.
        {"4X", 0x4100000, 4094, 0, 0, 4094,
         sorterWrites(4096, 0, 1023, 4, rgb("[0]0,1,2,3", "[0]0,0,0,0", "048c159d26ae37bf"))},
    });
    // 3X belongs to the gray block, 8X to the Full one.
    expectRefusedWithoutWrites({{0x3100000, 0}, {135266304, 0}, {0x2100000, 2}});
}

INSTANTIATE_TEST_SUITE_P(LineBlocks, RgbSelectsSorter,
                         ::testing::ValuesIn(singleApplets([](const AppletFacts& a) {
                             return textConstant(a, "tapSorter") == "lineRgbSelects";
                         })),
                         vexa::facts::AppletName());

// --- camera type: the mode goes to the applet's own mode register -----------------------------------

class CameraMode : public LineBlocks {
protected:
    static constexpr std::int32_t kCamType = 11011;
    static constexpr std::int32_t kSensorWidth = 200220;
    AccessState& startWithRow() {
        static std::vector<vexa::tables::DesignWrite> writes;
        static std::vector<const char*> updaters = {"sensorwidthMax"};
        describe = true;
        const std::int32_t mode = designOf("Device1_Process0_Camera_FullMode");
        writes = {vexa::tables::DesignWrite{{mode, mode}, vexa::tables::Conversion::Value, 0, {}, 0, 0}};
        vexa::tables::SetterRow row = bodyRow("FG_CAMERA_LINK_CAMTYPE", kCamType, "cameraType");
        row.writes = writes;
        row.updaters = updaters;
        return start({row});
    }
};

TEST_P(CameraMode, WritesTheModeOfTheTypeAndPublishesTheSensorWidthLimit) {
    startWithRow();
    // The limit is published where the applet describes the sensor width.
    ParameterInfoNode* sensorWidth = descriptionNode(*applet, 0, kSensorWidth);
    const auto limit = intConstant(*GetParam(), "sensorWidthLimit", 49140);
    // 322 shares the mode of 14, 210 and 311.
    for (const auto& [type, mode] : {std::pair{322, 3}, std::pair{311, 3}, std::pair{320, 0}, std::pair{310, 1}}) {
        simhost_clearJournal();
        if (sensorWidth != nullptr) ParameterInfoTable::setUInt32Maximum(sensorWidth, 1);
        EXPECT_EQ(set(kCamType, type), 0) << type;
        EXPECT_EQ(journal(), (std::vector<Write>{{"Device1_Process0_Camera_FullMode", std::to_string(mode), 0}}));
        EXPECT_EQ(applet->portShadow(0).cell(kCamType).integer, type);
        if (sensorWidth != nullptr) {
            EXPECT_EQ(sensorWidth->value.u32.max, static_cast<std::uint32_t>(limit));
        }
    }
}

// A type without a camera mode (-2075) and a refused write: the shadow and the limit stay.
TEST_P(CameraMode, AFailureKeepsTheTypeAndTheLimit) {
    startWithRow();
    EXPECT_EQ(set(kCamType, 308), 0);
    ParameterInfoNode* sensorWidth = descriptionNode(*applet, 0, kSensorWidth);
    if (sensorWidth != nullptr) ParameterInfoTable::setUInt32Maximum(sensorWidth, 1);
    simhost_clearJournal();
    EXPECT_EQ(set(kCamType, 309), -2075);
    EXPECT_TRUE(journal().empty());
    simhost_failParameter("Device1_Process0_Camera_FullMode", -2031, SIMHOST_FAIL_SET);
    EXPECT_EQ(set(kCamType, 310), -2031);
    EXPECT_EQ(applet->portShadow(0).cell(kCamType).integer, 308);
    if (sensorWidth != nullptr) {
        EXPECT_EQ(sensorWidth->value.u32.max, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(LineBlocks, CameraMode,
                         ::testing::ValuesIn(singleApplets([](const AppletFacts& a) {
                             return hasDesign(a, "Device1_Process0_Camera_FullMode");
                         })),
                         vexa::facts::AppletName());

// --- output format: the right-aligned shift is capped by the applet's pixel depth -------------------

class FormatCap : public LineBlocks {
protected:
    static constexpr std::int32_t kFormat = 700;
    static constexpr std::int32_t kBitAlignment = 4010;
};

TEST_P(FormatCap, TheRightAlignedShiftSubtractsAtMostTheCap) {
    const vexa::tables::SetterRow row = bodyRow("FG_FORMAT", kFormat, "format");
    // Sixteen output bits and the 16-bit input in place of the applet's second one.
    AccessState& state = start({row}, {{"Device1_Process0_OutputFormat_FG_FORMAT_MaxBits", "16"},
                                       {"Device1_Process0_OutputFormat_FG_FORMAT_Input1", "FG_GRAY16"}});
    ASSERT_EQ(state.maxOutputBits[0], 16);
    const std::int64_t cap = intConstant(*GetParam(), "bitAlignmentCap", 12);
    std::string selected;  // the last input offering the format
    for (std::int32_t j = 0; j < state.outputFormats[0].count; ++j)
        if (state.outputFormats[0].entries[static_cast<std::size_t>(j)].format == 1) selected = std::to_string(j);
    ASSERT_FALSE(selected.empty());
    for (const auto& [alignment, shift] : {std::pair{0, 16 - std::min<std::int64_t>(16, cap)}, std::pair{1, std::int64_t{0}}}) {
        applet->portShadow(0).cell(kBitAlignment).integer = alignment;
        simhost_clearJournal();
        EXPECT_EQ(set(kFormat, 1), 0);
        const auto writes = journal();
        ASSERT_FALSE(writes.empty());
        const auto at = std::find_if(writes.begin(), writes.end(), [](const Write& w) {
            return w.name == "Device1_Process0_OutputFormat_DynamicShift_Shift_Value";
        });
        ASSERT_NE(at, writes.end());
        EXPECT_EQ(at->value, std::to_string(shift)) << "alignment " << alignment;
        EXPECT_EQ(writes.back(), (Write{"Device1_Process0_OutputFormat_FG_FORMAT_SelectSource", selected, 0}));
    }
    // A format the design lacks: refused before any select register is written.
    simhost_clearJournal();
    EXPECT_EQ(set(kFormat, 9), -6000);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(applet->portShadow(0).cell(kFormat).integer, 1);
}

INSTANTIATE_TEST_SUITE_P(LineBlocks, FormatCap,
                         ::testing::ValuesIn(singleApplets([](const AppletFacts& a) {
                             return a.accessRows().findConstant("bitAlignmentCap") != nullptr &&
                                    a.tables().findCatalogue("FG_BITALIGNMENT") != nullptr &&
                                    hasDesign(a, "Device1_Process0_OutputFormat_FG_FORMAT_SelectSource");
                         })),
                         vexa::facts::AppletName());

// --- the simulator's pixel frequency: k pixels per clock ------------------------------------------

class PixelFrequency : public LineBlocks {};

TEST_P(PixelFrequency, ActiveClocksTimesTheFactorAndTheMaximumAtTwoThousand) {
    start();
    ASSERT_EQ(simhost_presetValue("Device1_Process0_CameraSimulator_PixelFrequency_ActivePixel_Number", "1000"), 0);
    const auto k = static_cast<double>(GetParam()->accessRows().findConstant("pixelFrequencyFactor")->value.integer);
    const double maximum = GetParam()->tables().findConstant("pixelFrequencyMaxMHz")->value.real;
    EXPECT_EQ(maximum, 2000.0 * k / 2000.0 / 8e-9 / 1000000.0);
    EXPECT_EQ(computeCameraSimulatorPixelFrequency(*applet, 0, 1), maximum);
    EXPECT_EQ(computeCameraSimulatorPixelFrequency(*applet, 0, 0), 1000.0 * k / 2000.0 / 8e-9 / 1000000.0);
    EXPECT_NEAR(computeCameraSimulatorPixelFrequency(*applet, 0, 0), 62.5 * k, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(LineBlocks, PixelFrequency,
                         ::testing::ValuesIn(singleApplets([](const AppletFacts& a) {
                             return a.accessRows().findConstant("pixelFrequencyFactor") != nullptr &&
                                    a.tables().findConstant("pixelFrequencyMaxMHz") != nullptr;
                         })),
                         vexa::facts::AppletName());

}  // namespace

namespace {

// --- the Bayer phase of the RG/GB block: the region's parities correct the pattern -------------

class RgGbPhase : public LineBlocks {};

TEST_P(RgGbPhase, TheRegionsParitiesCorrectThePattern) {
    AccessState& state = start();
    ASSERT_NE(state.bayerPhase, nullptr);
    struct Case {
        std::int32_t pattern, vantage, sensorWidth, width, x, y;
        std::int32_t mode, effective;
    };
    // An odd first column swaps the columns, an odd first line the lines; mirrored, the
    // column parity is counted from the right-hand edge.
    const Case cases[] = {{0, 0, 1024, 1000, 1, 0, 1, 1}, {0, 0, 1024, 1000, 0, 1, 0, 2},
                          {3, 0, 1024, 1000, 1, 1, 2, 0}, {0, 1, 1024, 1000, 0, 0, 1, 1},
                          {2, 1, 1024, 999, 0, 0, 0, 2}};
    auto& shadow = applet->portShadow(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " vantage " << c.vantage << " x " << c.x << " y " << c.y);
        shadow.cell(200220).integer = c.sensorWidth;
        shadow.cell(100).integer = c.width;
        shadow.cell(300).integer = c.x;
        shadow.cell(400).integer = c.y;
        simhost_clearJournal();
        applyBayerPhase(*applet, 0, state.bayerPhase, c.pattern, c.vantage);
        EXPECT_EQ(journal(), (std::vector<Write>{{"Device1_Process0_DeBayerEnhancedRAW_Mode_Mode_Value", std::to_string(c.mode), 0},
                                                 {"Device1_Process0_DeBayerRAW_Bayer_BayerInit", std::to_string(c.effective), 0},
                                                 {"Device1_Process0_WhiteBalance_White_BayerInit", std::to_string(c.pattern), 0}}));
        EXPECT_EQ(state.bayerPattern[0], c.pattern);
    }
}

INSTANTIATE_TEST_SUITE_P(LineBlocks, RgGbPhase,
                         ::testing::ValuesIn(singleApplets([](const AppletFacts& a) {
                             return textConstant(a, "bayerPhase") == "lineRgGb";
                         })),
                         vexa::facts::AppletName());

// --- the output-source decoder over the family's routing tables ---------------------------------

class SourceDecoder : public ::testing::TestWithParam<const AppletFacts*> {};

TEST_P(SourceDecoder, CodesGiveTheirSelectAndThePolarityTheInvertFlag) {
    const auto& routing = GetParam()->accessRows().routing;
    struct Case {
        std::int32_t code, polarity, select, invert;
    };
    const Case cases[] = {{4, 1, 0, 0},       {5, 0, 0, 1},       {5, 1, 0, 1},       {2000, 1, 1, 0},
                          {2008, 0, 5, 1},    {1031, 1, 24, 0},   {1031, 0, 24, 1},   {1071, 1, 28, 0},
                          {1081, 1, 29, 0},   {1111, 0, 32, 1},   {2100, 1, 33, 0},   {2103, 1, 36, 0}};
    for (const Case& c : cases) {
        std::int32_t select = -1, invert = -1;
        mapSignalCodeToSelect(routing, &select, &invert, c.code, c.polarity);
        EXPECT_EQ(select, c.select) << c.code;
        EXPECT_EQ(invert, c.invert) << c.code << " polarity " << c.polarity;
    }
    // A code without a select (another camera's signal) is refused; the select is untouched.
    std::int32_t select = -1, invert = -1;
    EXPECT_EQ([&] {
        try {
            mapSignalCodeToSelect(routing, &select, &invert, 2003, 1);
        } catch (int e) {
            return e;
        }
        return 0;
    }(), -2031);
    EXPECT_EQ(select, -1);
}

INSTANTIATE_TEST_SUITE_P(LineBlocks, SourceDecoder, ::testing::ValuesIn(vexa::facts::appletsOf("single_line")),
                         vexa::facts::AppletName());

}  // namespace
