// The Info export of every applet, without any applet object (but for the board cells,
// which follow the last successful open).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <latch>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AppletFacts.h"
#include "AppletHarness.h"

namespace {
using coretest::AppletApi;
using coretest::appletPath;
using vexa::facts::AppletFacts;

using Symbols = std::vector<std::pair<std::string, int>>;

// The symbolic names of the dual area-scan Bayer applet with their values.
Symbols areaBayerSymbols() {
    // Several names share one number: FG_NO, FG_OFF and FG_INITIALIZE are all 0, so a value does
    // not identify its name. A name must stand here once only, because SymbolsAreExactNames counts
    // the entries and compares the count with the applet's `symbols` fact.
    Symbols s = {{"FG_NO", 0}, {"FG_YES", 1}, {"FG_OFF", 0}, {"FG_ON", 1}, {"FG_INITIALIZE", 0},
                 {"FG_POCL_CONNECTION_SENSE", 1}, {"FG_POCL_CAMERA_DETECTED", 2},
                 {"FG_POCL_CAMERA_CLOCK_DETECTED", 3}, {"FG_CL_CAMERA_DETECTED", 4},
                 {"FG_CL_CAMERA_CLOCK_DETECTED", 5}, {"FG_POCL_WAIT_FOR_CONNECTION", 6},
                 {"FG_CL_WAIT_FOR_CONNECTION", 7}, {"FG_POCL_DISABLED", 8},
                 {"FG_CL_SINGLETAP_8_BIT", 8}, {"FG_CL_SINGLETAP_10_BIT", 10}, {"FG_CL_SINGLETAP_12_BIT", 12},
                 {"FG_CL_SINGLETAP_14_BIT", 14}, {"FG_CL_SINGLETAP_16_BIT", 16}, {"FG_CL_DUALTAP_8_BIT", 108},
                 {"FG_CL_DUALTAP_10_BIT", 110}, {"FG_CL_DUALTAP_12_BIT", 112}, {"FG_CL_TRIPLETAP_8_BIT", 120},
                 {"FG_APPLY", 1}, {"FG_ENDOFLINE", 0}, {"FG_ENDOFFRAME", 1},
                 {"FG_GEOMETRY_1X_1Y", 17826064}, {"FG_GEOMETRY_1X_2Y", 17826320}, {"FG_GEOMETRY_1X_2YE", 17826321},
                 {"FG_GEOMETRY_1X2_1Y", 18874640}, {"FG_GEOMETRY_1X2_2YE", 18874897},
                 {"FG_GEOMETRY_1X3_1Y", 19923216}, {"FG_GEOMETRY_1X4_1Y", 20971792}, {"FG_GEOMETRY_2X_1Y", 34603280},
                 {"FG_GEOMETRY_2XE_1Y", 34668816}, {"FG_GEOMETRY_2XM_1Y", 34734352}, {"FG_GEOMETRY_2X_2Y", 34603536},
                 {"FG_GEOMETRY_2X_2YE", 34603537}, {"FG_GEOMETRY_2XE_2Y", 34669072},
                 {"FG_GEOMETRY_2XE_2YE", 34669073}, {"FG_GEOMETRY_2XM_2Y", 34734608},
                 {"FG_GEOMETRY_2XM_2YE", 34734609}, {"FG_GEOMETRY_2X2_1Y", 35651856},
                 {"FG_GEOMETRY_2X2E_1Y", 35717392}, {"FG_GEOMETRY_2X2M_1Y", 35782928}, {"FG_GEOMETRY_4X_1Y", 68157712},
                 {"FG_VANTAGEPOINT_TOP_LEFT", 0}, {"FG_VANTAGEPOINT_TOP_RIGHT", 1},
                 {"FG_VANTAGEPOINT_BOTTOM_LEFT", 2}, {"FG_VANTAGEPOINT_BOTTOM_RIGHT", 3}, {"FG_COL24", 2},
                 {"FG_CAMPORT", 0}, {"FG_CAMERASIMULATOR", 1}, {"FG_HORIZONTAL", 1}, {"FG_VERTICAL", 2},
                 {"FG_DIAGONAL", 3}, {"FG_PIXEL_FREQUENCY", 0}, {"FG_LINERATE", 1}, {"FG_FRAMERATE", 2},
                 {"SIMULATION_FREE_RUN", 0}, {"RISING_EDGE_TRIGGERS_LINE", 8}, {"RISING_EDGE_TRIGGERS_FRAME", 9},
                 {"LUT_TYPE_CUSTOM", 0}, {"LUT_TYPE_PROCESSING", 3}, {"LUT_IMPLEMENTATION_FULL_LUT", 0},
                 {"LUT_IMPLEMENTATION_KNEELUT", 1}, {"GreenFollowedByBlue", 0}, {"BlueFollowedByGreen", 1},
                 {"RedFollowedByGreen", 2}, {"GreenFollowedByRed", 3}, {"ATM_GENERATOR", 1}, {"ATM_EXTERNAL", 2},
                 {"ATM_SYNCHRONIZED", 3}, {"ATM_SOFTWARE", 4}, {"TS_ACTIVE", 0}, {"TS_ASYNC_STOP", 1},
                 {"TS_SYNC_STOP", 2}, {"HIGH_ACTIVE", 0}, {"LOW_ACTIVE", 1}, {"IS_NOT_BUSY", 0}, {"IS_BUSY", 1},
                 {"GND", 4}, {"VCC", 5}};
    // Runs of names ending in a digit n, valued first + n.
    const struct { const char* stem; int count, first; } runs[] = {
        {"TRGINSRC_GPI_", 8, 0},         {"TRGINSRC_FRONT_GPI_", 4, 16}, {"PULSEGEN", 4, 0},
        {"NOT_PULSEGEN", 4, 6},          {"BYPASS_GPI_", 8, 10},         {"NOT_BYPASS_GPI_", 8, 20},
        {"BYPASS_FRONT_GPI_", 4, 30},    {"NOT_BYPASS_FRONT_GPI_", 4, 40}, {"CAM_A_PULSEGEN", 4, 50},
        {"CAM_B_PULSEGEN", 4, 54},       {"CAM_A_NOT_PULSEGEN", 4, 60},  {"CAM_B_NOT_PULSEGEN", 4, 64},
    };
    // The twelve runs add 60 names. The row with stem CAM_B_NOT_PULSEGEN, count 4 and first 64
    // gives CAM_B_NOT_PULSEGEN0 = 64 up to CAM_B_NOT_PULSEGEN3 = 67.
    for (const auto& run : runs)
        for (int n = 0; n < run.count; ++n) s.push_back({run.stem + std::to_string(n), run.first + n});
    return s;
}

// The Bayer applet's names less `dropped`, plus `added`; a dropped name answers -2070.
Symbols areaSymbols(const std::vector<std::string>& dropped, const Symbols& added) {
    Symbols s;
    // A dropped name stays in the list with the refusal as its value, so the tests still ask for
    // it and fail if the applet knows it after all. An entry of `dropped` that the Bayer list
    // lacks has no effect and raises nothing: a misspelt name leaves the real one expected with
    // its Bayer value.
    for (auto& [name, value] : areaBayerSymbols()) {
        const bool drop = std::find(dropped.begin(), dropped.end(), name) != dropped.end();
        s.push_back({name, drop ? -2070 : value});
    }
    // Added names go in unchecked; one that the Bayer list already holds would stand twice and be
    // counted twice.
    s.insert(s.end(), added.begin(), added.end());
    return s;
}

// The names a dual area-scan applet of the given colour knows.
Symbols areaSymbols(const std::string& colour) {
    // Gray and RGB both drop these four names, and each branch extends the list with its own. Gray
    // drops 5 and adds 7, so it knows two names more than Bayer; RGB drops 13 and adds 1, so it
    // knows twelve fewer.
    std::vector<std::string> bayerOrders = {"GreenFollowedByBlue", "BlueFollowedByGreen", "RedFollowedByGreen",
                                            "GreenFollowedByRed"};
    if (colour == "bayer") return areaSymbols({}, {});
    if (colour == "gray") {
        bayerOrders.push_back("FG_COL24");
        return areaSymbols(bayerOrders, {{"FG_GRAY", 3}, {"FG_GRAY10", 21}, {"FG_GRAY12", 22}, {"FG_GRAY16", 1},
                                         {"FG_LEFT_ALIGNED", 1}, {"FG_RIGHT_ALIGNED", 0},
                                         {"FG_CUSTOM_BIT_SHIFT_MODE", 2}});
    }
    if (colour == "rgb") {
        for (const char* n : {"FG_CL_SINGLETAP_8_BIT", "FG_CL_SINGLETAP_10_BIT", "FG_CL_SINGLETAP_12_BIT",
                              "FG_CL_SINGLETAP_14_BIT", "FG_CL_SINGLETAP_16_BIT", "FG_CL_DUALTAP_8_BIT",
                              "FG_CL_DUALTAP_10_BIT", "FG_CL_DUALTAP_12_BIT", "FG_CL_TRIPLETAP_8_BIT"})
            bayerOrders.push_back(n);
        return areaSymbols(bayerOrders, {{"FG_CL_RGB", 500}});
    }
    // GoogleTest's ASSERT macros need a function returning void, so the failure is recorded here
    // and an empty list returned. Loops over that list take no step, so the modulo by its size in
    // the thread test is not reached either.
    ADD_FAILURE() << "no dual area-scan applet in " << colour;
    return {};
}

// Names a single area-scan applet knows or not, by its colour and Camera Link interface:
// one port's trigger names, its pixel formats and Bayer orders, its camera types.
Symbols singleAreaSymbols(const AppletFacts& a) {
    // The numbers follow the runs of the dual applets: CAM_A_NOT_PULSEGEN3 is 60 + 3 = 63 and
    // NOT_BYPASS_FRONT_GPI_3 is 40 + 3 = 43.
    Symbols s = {{"FG_YES", 1}, {"FG_NO", 0}, {"PULSEGEN2", 2}, {"NOT_PULSEGEN3", 9}, {"VCC", 5},
                 {"CAM_A_PULSEGEN1", 51}, {"CAM_A_NOT_PULSEGEN3", 63}, {"NOT_BYPASS_FRONT_GPI_3", 43},
                 {"TRGINSRC_FRONT_GPI_3", 19}, {"ATM_SOFTWARE", 4}, {"TS_SYNC_STOP", 2},
                 {"FG_POCL_DISABLED", 8}, {"RISING_EDGE_TRIGGERS_FRAME", 9}, {"LUT_TYPE_PROCESSING", 3},
                 {"FG_VANTAGEPOINT_TOP_RIGHT", 1},
                 // the second camera's names of the dual applets
                 {"ATM_SYNCHRONIZED", -2070}, {"CAM_B_PULSEGEN0", -2070}, {"CAM_B_NOT_PULSEGEN3", -2070}};
    const std::string colour = a.text("colour"), interface = a.text("interface");
    const bool gray = colour == "gray", bayer = colour == "bayer", rgb = colour == "rgb";
    s.push_back({"FG_GRAY", gray ? 3 : -2070});
    s.push_back({"FG_GRAY16", gray ? 1 : -2070});
    s.push_back({"FG_COL24", gray ? -2070 : 2});
    s.push_back({"GreenFollowedByRed", bayer ? 3 : -2070});
    const struct { const char* interface; const char* monochrome; int monoValue; const char* colourName; int colourValue; }
        cameras[] = {{"cl-base", "FG_CL_DUALTAP_8_BIT", 108, "FG_CL_RGB", 500},
                     {"cl-medium", "FG_CL_MEDIUM_4_TAP_8_BIT", 208, "FG_CL_MEDIUM_RGB_24", 214},
                     {"cl-full", "FG_CL_FULL_8_TAP_8_BIT", 308, "FG_CL_FULL_8_TAP_RGB_24", 320}};
    // All six camera names are asked of every applet, and one at most is expected to be known. A
    // cl-medium RGB applet must answer 214 for FG_CL_MEDIUM_RGB_24 and -2070 for the other five; a
    // cl-medium gray or Bayer applet must answer 208 for FG_CL_MEDIUM_4_TAP_8_BIT instead, since
    // anything but RGB takes the monochrome name.
    for (const auto& c : cameras) {
        const bool own = interface == c.interface;
        s.push_back({c.monochrome, own && !rgb ? c.monoValue : -2070});
        s.push_back({c.colourName, own && rgb ? c.colourValue : -2070});
    }
    return s;
}

// Names of a single line-scan applet with their answers: names of the tables all eight
// share, and names of the tables that differ, known where the applet's kind has them.
Symbols singleLineSymbols(const AppletFacts& a) {
    const bool gray = a.is("colour", "gray"), rgb = a.is("colour", "rgb"), bayer = a.is("colour", "bayer");
    const bool base = a.is("interface", "cl-base"), medium = a.is("interface", "cl-medium");
    const bool full = a.is("interface", "cl-full");
    const bool eightTaps = full && !rgb;             // the Full gray and Bayer applets' geometries
    const bool ownCcTable = medium && rgb;           // the medium RGB applet's eight CC selections
    const bool alignment = a.is("metadataForm", "full");  // the applets that read output formats
    // The refusal has to be -2070 and not simply a negative number, because -1 is a real value
    // here: TRGINSOFTWARE and FG_OTHER have it.
    const auto known = [](bool has, int value) { return has ? value : -2070; };
    // The fact is read for Bayer applets only. The -1 of the others equals neither 2 nor 11, so
    // the Bayer order names come out as refused, while `bayerStart != 11` holds and a Full gray
    // applet is still expected to know FG_CL_FULL_8_TAP_10_BIT. A Full Bayer applet with 11 must
    // refuse that name but know the 8 bit one.
    const std::int64_t bayerStart = bayer ? a.number("startBayerPattern") : -1;
    return {{"TRGINSOFTWARE", -1}, {"ASYNC_TRIGGER", 2}, {"ASYNC_GATED", 5}, {"GND", 4}, {"VCC", 5},
            {"FG_SIGNAL_CAM0_LINE_START", 2100}, {"FG_SIGNAL_FRONT_GPI_3", 1111}, {"HIGH_ON_ZERO_LOW", 1},
            {"HIGH_ON_ZERO_HIGH", 0}, {"FG_LOW", 0}, {"FG_HIGH", 1}, {"TRGINSRC_FRONT_GPI_3", 19},
            {"TRGINSRC_GPI_7", 7}, {"GRABBER_CONTROLLED_GATED", 6}, {"CAMERA_FVAL_MULTIFRAME", 9},
            {"FILTER_X4", 3}, {"SOURCE_B", 1}, {"IS_BUSY", 1}, {"LUT_IMPLEMENTATION_KNEELUT", 1},
            {"LUT_TYPE_PROCESSING", 3}, {"FG_CAMERASIMULATOR", 1}, {"FG_DIAGONAL", 3}, {"FG_FRAMERATE", 2},
            {"RISING_EDGE_TRIGGERS_FRAME", 9}, {"FG_ENDOFFRAME", 1}, {"FG_POCL_WAIT_FOR_CONNECTION", 6},
            {"FG_POCL_DISABLED", 8}, {"FG_APPLY", 1}, {"FG_VANTAGEPOINT_TOP_RIGHT", 1},
            {"FG_VANTAGEPOINT_BOTTOM_LEFT", -2070}, {"PULSEGEN0", -2070}, {"CC_EXSYNC", 0},
            {"CC_STROBEPULSE", 2}, {"FG_OTHER", known(!ownCcTable, -1)}, {"CC_PRESCALER", known(!ownCcTable, 1)},
            {"CC_NOT_FRONT_GPI_3", known(!ownCcTable, 1110)}, {"CC_EXSYNC2", known(ownCcTable, 1)},
            {"CC_NOT_EXSYNC2", known(ownCcTable, 7)}, {"FG_CL_RGB", known(rgb && base, 500)},
            {"FG_CL_FULL_8_TAP_RGB_30", known(rgb && full, 322)}, {"FG_CL_MEDIUM_RGB_36", known(rgb && medium, 218)},
            {"FG_CL_SINGLETAP_16_BIT", known(gray && base, 16)}, {"FG_CL_MEDIUM_3_TAP_12_BIT", known(gray && medium, 220)},
            {"FG_CL_FULL_8_TAP_8_BIT", known(eightTaps, 308)},
            {"FG_CL_FULL_8_TAP_10_BIT", known(eightTaps && bayerStart != 11, 311)},
            {"FG_GEOMETRY_1X", known(!eightTaps, 17825792)}, {"FG_GEOMETRY_2X2M", known(!eightTaps, 35782656)},
            {"FG_GEOMETRY_3X", known(gray && !full, 51380224)}, {"FG_GEOMETRY_4XE", known(gray && medium, 68222976)},
            {"FG_GEOMETRY_4X2E", known(eightTaps || (gray && medium), 69271552)},
            {"FG_GEOMETRY_10X", known(eightTaps, 168820736)}, {"FG_GRAY", known(gray, 3)},
            {"FG_GRAY16", known(gray, 1)}, {"FG_COL24", known(!gray, 2)}, {"FG_COL48", known(rgb && !base, 6)},
            {"FG_CUSTOM_BIT_SHIFT_MODE", known(alignment, 2)}, {"FG_RIGHT_ALIGNED", known(alignment, 0)},
            {"FG_DOUBLE", known(bayer, 2)}, {"FG_SINGLE", known(bayer, 1)},
            {"BlueRedLineFollowedByGreenLine", known(bayerStart == 11, 11)},
            {"GreenLineFollowedByBlueRedLine", known(bayerStart == 11, 13)},
            {"GreenFollowedByRed", known(bayerStart == 2, 3)}, {"BlueFollowedByGreen", known(bayerStart == 2, 1)}};
}

// Names with their answers (-2070 for a name the applet does not know). For a dual
// area-scan applet every name it knows; for a single area-scan or line-scan applet the names
// above; for a dual line-scan applet the names every one of them knows
// (InfoSymbols.DifferPerApplet checks their own).
Symbols expectedSymbols(const AppletFacts& a) {
    // The family is a C string, so it is compared by content. A family not named here falls
    // through to the short list of the dual line-scan applets.
    if (std::strcmp(a.family, "dual_area") == 0) return areaSymbols(a.text("colour"));
    if (std::strcmp(a.family, "single_area") == 0) return singleAreaSymbols(a);
    if (std::strcmp(a.family, "single_line") == 0) return singleLineSymbols(a);
    return {{"FG_OTHER", -1}, {"TRGINSOFTWARE", -1}, {"ASYNC_TRIGGER", 2}, {"CC_NOT_FRONT_GPI_3", 1110}};
}

// The answers a test expects of each applet are its facts (families/<family>/expected.json).
class InfoOfApplet : public ::testing::TestWithParam<const AppletFacts*> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() is valid in
    // this initialiser. Each test gets an api object of its own.
    AppletApi api{appletPath(GetParam()->name)};

    // Fetches an answer that is returned as an address. The placeholder keeps a null address out
    // of the std::string constructor, where it would be undefined behaviour, and makes the
    // comparison in the caller fail with readable output.
    std::string text(int query) {
        const void* address = nullptr;
        EXPECT_EQ(api.Info(query, 0, 0, nullptr, &address), 0) << std::hex << query;
        return address != nullptr ? static_cast<const char*>(address) : "<null>";
    }
    // The name goes in through the pointer that other queries use for their output, hence the
    // const_cast. The answer is the return value itself, either the symbol's number or -2070.
    int symbol(const char* name) {
        return api.Info(0x1100, 0, 0, const_cast<char*>(name), nullptr);
    }
};

// These queries answer through the return value alone and must leave the caller's cell as it was,
// unlike the cells read in BlocksAndCells.
TEST_P(InfoOfApplet, PlainAnswers) {
    const AppletFacts& a = *GetParam();
    // Camera ports and processes are the same number; Medium and Full say so.
    const int ports = a.ports;
    const int medium = a.is("interface", "cl-medium") ? 1 : 0, full = a.is("interface", "cl-full") ? 1 : 0;
    // The rows expecting -2130 are numbers that are no query, some of them right beside valid
    // ones: 0x0416 follows 0x0415, and 0x1001 lies between 0x1000 and 0x1010. An implementation
    // that matched ranges instead of exact numbers would fail there.
    const struct { int query; int result; } cases[] = {
        {0x0350, static_cast<int>(a.number("rgbCamera"))}, {0x0410, 0}, {0x0415, 1}, {0x0700, ports},
        {0x0750, ports}, {0x0760, ports}, {0x0800, 0x00020001}, {0x0870, 0}, {0x0880, 30017}, {0x0890, 0},
        {0x0A00, 0}, {0x0B00, static_cast<int>(a.number("areaScan"))}, {0x0C00, medium}, {0x0D00, full},
        {0x1200, ports}, {0, -2130}, {0x0416, -2130}, {0x1001, -2130}, {0x1080, -2130}, {0x1270, -2130},
    };
    for (const auto& c : cases) {
        // Set anew for each query, so that a write is reported for the query that made it.
        int32_t value = 77;
        EXPECT_EQ(api.Info(c.query, 0, 0, &value, nullptr), c.result) << std::hex << c.query;
        EXPECT_EQ(value, 77) << std::hex << c.query;
    }
}

TEST_P(InfoOfApplet, Texts) {
    const AppletFacts& a = *GetParam();
    // The two identifiers have the form of a GUID; the embedded design carries the first as
    // its applet id.
    int32_t size = 0;
    const void* image = nullptr;
    ASSERT_EQ(api.Info(0x0412, 0, 0, &size, &image), 0);
    // The length is passed explicitly, so the copy does not end at a zero byte inside the image.
    const std::string design(static_cast<const char*>(image), static_cast<std::size_t>(size));
    for (const int query : {0x0413, 0x0414}) {
        const std::string id = text(query);
        ASSERT_EQ(id.size(), 36u) << std::hex << query;
        // A GUID has 36 characters with dashes at positions 8, 13, 18 and 23. The conditional
        // binds more loosely than &&, so each other character must pass both tests: a hex digit,
        // and not an upper-case one. isupper needs no cast because it is reached only for a
        // character that isxdigit has accepted.
        for (std::size_t i = 0; i < id.size(); ++i) {
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            EXPECT_TRUE(dash ? id[i] == '-' : std::isxdigit(static_cast<unsigned char>(id[i])) && !std::isupper(id[i]))
                << id;
        }
        if (query == 0x0413) {
            EXPECT_NE(design.find("init=" + id), std::string::npos) << id;
        }
    }
    // Applets whose facts lack the identifiers get the form check above only.
    if (a.find("hardwareAppletId") != nullptr) {
        EXPECT_EQ(text(0x0413), a.text("hardwareAppletId"));
        EXPECT_EQ(text(0x0414), a.text("hardwareAppletMultiDataId"));
    }
    EXPECT_EQ(text(0x1000), a.text("description"));
    EXPECT_EQ(text(0x1010), a.text("category"));
    EXPECT_EQ(text(0x1020), a.text("classString"));
    EXPECT_EQ(text(0x1050), a.name);
    EXPECT_EQ(text(0x1060), a.text("version"));
    EXPECT_EQ(text(0x1070), a.text("build"));
}
TEST_P(InfoOfApplet, BlocksAndCells) {
    int32_t size = 0;
    const void* address = nullptr;
    // Index 3 and parameter 7 are passed on purpose where the other block queries pass 0: the
    // query must succeed with them as well.
    EXPECT_EQ(api.Info(0x0411, 3, 7, &size, &address), 0);
    ASSERT_NE(address, nullptr);
    // More than 8 bytes means that something follows the PNG signature, which is 8 bytes long; the
    // first four of them are compared below.
    EXPECT_GT(size, 8);
    EXPECT_EQ(std::memcmp(address, "\x89PNG", 4), 0);

    // Cleared so that the address left by the previous query cannot satisfy the check that
    // follows.
    address = nullptr;
    EXPECT_EQ(api.Info(0x0412, 0, 0, &size, &address), 0);
    ASSERT_NE(address, nullptr);
    // The format line "vexa-design 1" is 13 characters long. If it changes, the count must change
    // with it.
    EXPECT_EQ(std::string(static_cast<const char*>(address), 13), "vexa-design 1");

    for (int query : {0x0900, 0x1030, 0x1040}) {
        // Starting from 77 shows that the 0 was written by the call and was not there before. The
        // expected 0 depends on no open having gone before, since the cells keep the values of the
        // last one.
        int32_t value = 77;
        EXPECT_EQ(api.Info(query, 0, 0, &value, nullptr), 0);
        EXPECT_EQ(value, 0) << std::hex << query;  // no board opened yet
    }
    address = nullptr;
    EXPECT_EQ(api.Info(0x0412, 0, 0, nullptr, &address), 0);  // the address alone
    EXPECT_NE(address, nullptr);
}

// The board and design handles of the last successful open stay after the grabber is freed.
TEST_P(InfoOfApplet, BoardCellsFollowTheLastOpen) {
    // An open elsewhere in the same process could already have filled the cells, so the test is
    // left out when the host is loaded.
    if (coretest::hostLoaded()) GTEST_SKIP() << "needs a process of its own";
    ASSERT_NE(coretest::preloadHost(), nullptr);
    {
        // The inner scope ends the grabber's life before the cells are read. Reading them inside
        // it would not show that the values outlast the grabber.
        coretest::Grabber g(api, 1, 3);
        ASSERT_TRUE(g.open());
    }
    // Both start at a value that the checks below reject, so a call that wrote nothing would be
    // noticed. The design handle is checked for a lower bound only.
    int32_t board = 0, design = 0;
    EXPECT_EQ(api.Info(0x1030, 0, 0, &board, nullptr), 0);
    EXPECT_EQ(api.Info(0x1040, 0, 0, &design, nullptr), 0);
    EXPECT_EQ(board, 3);
    EXPECT_GE(design, 1);
}

TEST_P(InfoOfApplet, PerPortQueries) {
    const int perPort = static_cast<int>(GetParam()->number("perPortNumber"));
    // The last port and the first index past the ports.
    const auto last = static_cast<uint32_t>(GetParam()->ports - 1), past = last + 1;
    // With two ports `last` is 1 and `past` is 2; with one port they are 0 and 1, and some rows
    // then repeat each other. 0x1230 answers the index itself. The index 0xFFFFFFFF guards the
    // range check: compared as a signed number it would be -1 and pass as less than the port
    // count.
    const struct { int query; uint32_t index; int parameter; int result; } cases[] = {
        {0x1210, 0, 0, 1}, {0x1210, past, 0, -2070}, {0x1220, last, 0, 1}, {0x1220, past, 0, -2070},
        {0x1250, last, 0, 1}, {0x1230, last, 0, static_cast<int>(last)}, {0x1230, 0, 0, 0},
        {0x1230, last, 1, -2070}, {0x1230, past, 0, -2070}, {0x1240, 0, 0, 0}, {0x1240, 0, 1, -2070},
        {0x1260, 0, 0, perPort}, {0x1260, last, 0, perPort}, {0x1260, past, 0, -2070},
        {0x1260, 0xFFFFFFFFu, 0, -2070},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(api.Info(c.query, c.index, c.parameter, nullptr, nullptr), c.result)
            << std::hex << c.query << " index " << c.index << " parameter " << c.parameter;
    }
}

TEST_P(InfoOfApplet, SymbolsAreExactNames) {
    const AppletFacts& a = *GetParam();
    // A first query without a name is refused and leaves the later lookups whole.
    EXPECT_EQ(api.Info(0x1100, 0, 0, nullptr, nullptr), -2070);
    const Symbols expected = expectedSymbols(a);
    for (const auto& [name, value] : expected) EXPECT_EQ(symbol(name.c_str()), value) << name;
    if (std::strcmp(a.family, "dual_area") == 0) {
        // the list holds every name the applet knows
        EXPECT_EQ(std::count_if(expected.begin(), expected.end(), [](const auto& s) { return s.second != -2070; }),
                  a.number("symbols"));
    }
    // Lookups neither fold case nor trim blanks.
    EXPECT_EQ(symbol("fg_yes"), -2070);
    EXPECT_EQ(symbol("FG_YES "), -2070);
    // A missing name must still be refused once the map has been used, not only on the first
    // query.
    EXPECT_EQ(api.Info(0x1100, 0, 0, nullptr, nullptr), -2070);
}

// First lookups from several threads at once all see the complete map.
TEST_P(InfoOfApplet, SymbolMapBuiltOnceUnderConcurrentFirstQueries) {
    // Built before the threads start and only read by them, so it needs no lock.
    const Symbols expected = expectedSymbols(*GetParam());
    constexpr int kThreads = 8;
    // The outer vector has its full size from the start and each thread appends to its own
    // element, so the threads share no vector they change.
    std::vector<std::vector<int>> answers(kThreads);
    // The count must equal the number of threads. Each one arrives once and waits, so the lookups
    // start together when the last has arrived; with a higher count they would wait forever.
    std::latch go(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            go.arrive_and_wait();
            // each thread starts at another name, so that every name may be the first lookup
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // The step of 7 is reduced by the list's length. With the four names of a dual
                // line-scan applet, threads 0 to 3 start at names 0, 3, 2 and 1, and thread 4 at
                // name 0 again.
                const auto& name = expected[(i + static_cast<std::size_t>(t) * 7) % expected.size()].first;
                answers[static_cast<std::size_t>(t)].push_back(symbol(name.c_str()));
            }
        });
    }
    // The answers may be read only after every join; the checks then run on the test's own thread.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Has to be the same index formula as in the thread, or answers would be compared with
            // the values of other names.
            const auto& [name, value] = expected[(i + static_cast<std::size_t>(t) * 7) % expected.size()];
            EXPECT_EQ(answers[static_cast<std::size_t>(t)][i], value) << name << " in thread " << t;
        }
    }
}

// The prefixes keep the four families apart in the test names. A new family needs an instantiation
// here and a branch in expectedSymbols, or it is not tested or is held to the dual line-scan
// names.
INSTANTIATE_TEST_SUITE_P(DualLine, InfoOfApplet, ::testing::ValuesIn(vexa::facts::appletsOf("dual_line")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(DualArea, InfoOfApplet, ::testing::ValuesIn(vexa::facts::appletsOf("dual_area")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleArea, InfoOfApplet, ::testing::ValuesIn(vexa::facts::appletsOf("single_area")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(SingleLine, InfoOfApplet, ::testing::ValuesIn(vexa::facts::appletsOf("single_line")),
                         vexa::facts::AppletName());

// The symbol map of a single line-scan applet holds every row of its allowed-value tables
// (their stated count), each name once: the 33 names that two tables share agree on their
// value, and no other name stands in two tables.
class InfoSingleLineTables : public ::testing::TestWithParam<const AppletFacts*> {};

TEST_P(InfoSingleLineTables, EveryRowOfEveryTableIsKnownOnce) {
    const AppletFacts& a = *GetParam();
    AppletApi api{appletPath(a.name)};
    // Collects every value under its name, so a name found in two tables shows up as a list of
    // two.
    std::map<std::string, std::vector<int>> valuesByName;
    std::size_t rows = 0;
    for (const auto& table : a.tables().valueTables) {
        for (const auto& entry : table.entries) {
            ++rows;
            valuesByName[entry.symbolicName].push_back(entry.value);
            EXPECT_EQ(api.Info(0x1100, 0, 0, const_cast<char*>(entry.symbolicName), nullptr), entry.value)
                << entry.symbolicName;
        }
    }
    // The two counts are tied together: a name in two tables adds two rows but one symbol, so with
    // 33 such names there are 33 more rows than symbols.
    EXPECT_EQ(rows, a.count("valueRows"));
    EXPECT_EQ(valuesByName.size(), a.count("symbols"));
    std::set<std::string> twice;
    for (const auto& [name, values] : valuesByName) {
        if (values.size() < 2) continue;
        twice.insert(name);
        // With exactly two values, comparing the first with the last covers them all. A third
        // occurrence fails the size check.
        EXPECT_EQ(values.size(), 2u) << name;
        EXPECT_EQ(values.front(), values.back()) << name;
    }
    // Nine names here, 16 from the loop over the eight GPIs and 8 from the loop over the four
    // front GPIs make the 33.
    std::set<std::string> shared = {"ASYNC_TRIGGER", "ASYNC_GATED", "VCC", "GND", "FG_SIGNAL_CAM0_EXSYNC",
                                    "FG_SIGNAL_CAM0_EXSYNC2", "FG_SIGNAL_CAM0_FLASH", "FG_SIGNAL_CAM0_FVAL",
                                    "FG_SIGNAL_CAM0_LVAL"};
    for (int k = 0; k < 8; ++k) {
        shared.insert("TRGINSRC_GPI_" + std::to_string(k));
        shared.insert("FG_SIGNAL_GPI_" + std::to_string(k));
    }
    for (int k = 0; k < 4; ++k) {
        shared.insert("TRGINSRC_FRONT_GPI_" + std::to_string(k));
        shared.insert("FG_SIGNAL_FRONT_GPI_" + std::to_string(k));
    }
    // Checks the list itself: a name entered twice would vanish in the set and lower the count.
    EXPECT_EQ(shared.size(), 33u);
    // Comparing whole sets catches both a new name that two tables share and an expected one that
    // no longer is.
    EXPECT_EQ(twice, shared);
}

INSTANTIATE_TEST_SUITE_P(SingleLine, InfoSingleLineTables,
                         ::testing::ValuesIn(vexa::facts::appletsOf("single_line")), vexa::facts::AppletName());


TEST(InfoSymbols, DifferPerApplet) {
    // The three applets are held at the same time, so the checks also show that each answers from
    // its own names: FG_CL_RGB is 500 in one and refused in another.
    AppletApi gray{appletPath(vexa::facts::appletOfColour("dual_line", "gray").name)};
    AppletApi rgb{appletPath(vexa::facts::appletOfColour("dual_line", "rgb").name)};
    AppletApi bayer{appletPath(vexa::facts::appletOfColour("dual_line", "bayer").name)};
    auto symbol = [](AppletApi& api, const char* name) {
        return api.Info(0x1100, 0, 0, const_cast<char*>(name), nullptr);
    };
    EXPECT_EQ(symbol(gray, "FG_GEOMETRY_2XE"), 0x2110000);
    EXPECT_EQ(symbol(gray, "FG_CL_RGB"), -2070);
    EXPECT_EQ(symbol(rgb, "FG_CL_RGB"), 500);
    EXPECT_EQ(symbol(rgb, "FG_GRAY"), -2070);
    EXPECT_EQ(symbol(bayer, "FG_COL24"), 2);
    EXPECT_EQ(symbol(bayer, "FG_GEOMETRY_1X"), -2070);
    EXPECT_EQ(symbol(bayer, "RedFollowedByGreen"), -2070);
}

}  // namespace
