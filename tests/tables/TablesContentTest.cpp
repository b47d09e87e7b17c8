// Spot checks of the generated rows, the icon and the embedded design.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "AppletFacts.h"
#include "Design.h"

using namespace vexa::tables;
using vexa::facts::AppletFacts;

namespace {

const AppletFacts& grayFacts() { return vexa::facts::appletOfColour("dual_line", "gray"); }
const AppletFacts& rgbFacts() { return vexa::facts::appletOfColour("dual_line", "rgb"); }
const AppletFacts& bayerFacts() { return vexa::facts::appletOfColour("dual_line", "bayer"); }
// The table accessors are plain functions, so the case tables below can hold them as pointers and
// each lookup runs inside a test, not while the program starts.
const AppletTables& gray() { return grayFacts().tables(); }
const AppletTables& rgb() { return rgbFacts().tables(); }
const AppletTables& bayer() { return bayerFacts().tables(); }
const AppletTables& areaBayer() { return vexa::facts::appletOfColour("dual_area", "bayer").tables(); }
const AppletTables& areaGray() { return vexa::facts::appletOfColour("dual_area", "gray").tables(); }
const AppletTables& areaRgb() { return vexa::facts::appletOfColour("dual_area", "rgb").tables(); }

// Walks the rows in table order and returns the first whose name matches exactly, or null when
// none does. The pointer leads into the applet's own tables, so callers check it for null and
// never free it.
const DescriptionRow* findDescription(const AppletTables& t, const char* name) {
    for (const auto& d : t.descriptions)
        if (std::strcmp(d.name, name) == 0) return &d;
    return nullptr;
}

TEST(TablesContent, SymbolsAnswerTheirValuesPerApplet) {
    struct Case {
        const AppletTables& (*tables)();
        const char* symbol;
        bool present;
        int value;
    };
    // FG_COL24 is here for all three applets: absent for gray, 2 for rgb and bayer. This shows
    // that each applet answers from its own symbol map. In rows marked absent the value is a
    // filler that is not compared.
    const Case cases[] = {
        {gray, "FG_OTHER", true, -1},
        {gray, "TRGINSOFTWARE", true, -1},
        {gray, "FG_GEOMETRY_2XE", true, 0x2110000},
        {gray, "ASYNC_TRIGGER", true, 2},
        {gray, "fg_yes", false, 0},
        {gray, "FG_COL24", false, 0},
        {rgb, "FG_CL_RGB", true, 500},
        {rgb, "FG_COL24", true, 2},
        {rgb, "FG_GRAY", false, 0},
        {bayer, "FG_COL24", true, 2},
        {bayer, "FG_GEOMETRY_1X", false, 0},
        {bayer, "GreenFollowedByRed", false, 0},  // its table is not in the symbol map
    };
    for (const auto& c : cases) {
        const InfoSymbol* s = c.tables().findSymbol(c.symbol);
        // This stops the test at the first symbol whose presence is wrong. After it, a null
        // pointer can only mean that absence was expected, which is why the value check is
        // conditional.
        ASSERT_EQ(s != nullptr, c.present) << c.tables().info.appletName << " " << c.symbol;
        if (s) {
            EXPECT_EQ(s->value, c.value) << c.symbol;
        }
    }
    // The order names are missing from the symbol map, but their value table must still be found.
    // It has four entries, yet 4 is not an allowed value: the entry count says nothing about the
    // highest value.
    const ValueTable* bayerOrders = bayer().findValueTable("Bayer orders");
    ASSERT_NE(bayerOrders, nullptr);
    EXPECT_EQ(bayerOrders->entries.size(), 4u);
    EXPECT_TRUE(contains(bayerOrders->entries, 3));
    EXPECT_FALSE(contains(bayerOrders->entries, 4));
}

TEST(TablesContent, DefaultsDifferPerPortOnlyInTheFirstCameraControlSource) {
    for (const AppletTables* t : {&gray(), &rgb(), &bayer()}) {
        // Both the integer and the real field are compared whatever form a row has, so the field a
        // row does not use must agree between the ports too.
        for (const auto& d : t->defaults) {
            if (std::strcmp(d.name, "FG_CC1_SOURCE") == 0) {
                EXPECT_EQ(d.port[0].integer, 2000);
                EXPECT_EQ(d.port[1].integer, 2010);
            } else {
                EXPECT_EQ(d.port[0].integer, d.port[1].integer) << d.name;
                EXPECT_EQ(d.port[0].real, d.port[1].real) << d.name;
            }
        }
    }
    // This pins the position as well as the value: FG_TIMEOUT has to stay the first row of the
    // defaults.
    EXPECT_STREQ(gray().defaults[0].name, "FG_TIMEOUT");
    EXPECT_EQ(gray().defaults[0].port[0].integer, 1000000);
}

TEST(TablesContent, TextsKeepTheirBytes) {
    const CatalogueEntry* timeout = gray().findCatalogue("FG_TIMEOUT");
    ASSERT_NE(timeout, nullptr);
    // The spelling "independend" belongs to the expected bytes. Correcting it here alone makes the
    // test fail.
    EXPECT_STREQ(timeout->description,
                 "Internal framegrabber image timeout. This is independend of the runtime timeout value.");
    const DescriptionRow* period = findDescription(gray(), "FG_LINEPERIODE");
    ASSERT_NE(period, nullptr);
    // The unit is the single Latin-1 byte B5 followed by "s", not the two-byte UTF-8 form. The
    // escape ends before the "s" because that is no hexadecimal digit.
    EXPECT_STREQ(period->unit, "\xB5s");
    EXPECT_EQ(period->minimumReal, 0.512);
    const DescriptionRow* dna = findDescription(gray(), "FG_SYSTEMMONITOR_FPGA_DNA");
    ASSERT_NE(dna, nullptr);
    // The limit is 2^57 - 1, more than a double can hold exactly, so it has to stay an integer.
    // The cast makes both sides unsigned for the comparison.
    EXPECT_EQ(static_cast<std::uint64_t>(dna->maximum), 144115188075855871ull);
    const DescriptionRow* diff = findDescription(gray(), "FG_SIGNAL_ANALYZER_PULSE_COUNT_DIFFERENCE");
    ASSERT_NE(diff, nullptr);
    // This is -2^32, which does not fit in 32 bits, so the minimum needs a signed 64-bit field.
    EXPECT_EQ(diff->minimum, -4294967296LL);
    // every public parameter carries a description entry, the same in every applet
    EXPECT_STREQ(rgb().findCatalogue("FG_TIMEOUT")->description, timeout->description);
}

TEST(TablesContent, InfoIdentifiesEachApplet) {
    // The expected values come from the applet facts and not from literals, so a changed applet
    // needs no edit here.
    EXPECT_EQ(rgb().info.hardwareAppletId, rgbFacts().text("hardwareAppletId"));
    EXPECT_EQ(bayer().info.classString, bayerFacts().text("classString"));
    EXPECT_EQ(gray().info.perPortNumber, grayFacts().number("perPortNumber"));
    EXPECT_EQ(rgb().info.rgbCamera, rgbFacts().number("rgbCamera"));
    const NamedConstant* clock = bayer().findConstant("simulatorClockHz");
    ASSERT_NE(clock, nullptr);
    // This is the largest double below 500000000, where neighbouring values lie 2^-24 (about
    // 0.00000006) apart. The comparison is exact, so a constant rounded to 500000000 fails.
    EXPECT_EQ(clock->value.real, 499999999.99999994);
}

TEST(TablesContent, IconIsA32By32RgbaPng) {
    for (const AppletTables* t : {&gray(), &rgb(), &bayer()}) {
        const Blob& icon = t->info.icon;
        // A PNG starts with 8 signature bytes, then the IHDR chunk: 4 bytes of length, 4 of type,
        // 13 of data and 4 of checksum, 33 in all. Stopping here on a shorter icon keeps the fixed
        // offsets below inside the data.
        ASSERT_GT(icon.size, 33u);
        EXPECT_EQ(std::memcmp(icon.data, "\x89PNG\r\n\x1a\n", 8), 0);
        EXPECT_EQ(std::memcmp(icon.data + 12, "IHDR", 4), 0);
        // PNG stores numbers with the highest byte first. A width of 32 is the bytes 00 00 00 20
        // at offset 16, with the height in the same form at offset 20.
        auto be32 = [&](size_t at) {
            return (icon.data[at] << 24) | (icon.data[at + 1] << 16) | (icon.data[at + 2] << 8) | icon.data[at + 3];
        };
        EXPECT_EQ(be32(16), 32);
        EXPECT_EQ(be32(20), 32);
        EXPECT_EQ(icon.data[24], 8);  // bit depth
        EXPECT_EQ(icon.data[25], 6);  // RGBA
    }
}

// The parameter is a pointer to an applet's facts, so each instance checks one applet and a
// failure names it.
class TablesDesign : public ::testing::TestWithParam<const AppletFacts*> {};

TEST_P(TablesDesign, EmbeddedDesignParsesAndHoldsEveryBoundName) {
    const AppletTables& t = GetParam()->tables();
    // The text is built from pointer and size, so the embedded design needs no terminating NUL.
    std::string text(reinterpret_cast<const char*>(t.info.design.data), t.info.design.size);
    vexa::sim::Design design;
    std::string error;
    ASSERT_TRUE(vexa::sim::parseDesign(text, design, error)) << error;
    EXPECT_EQ(design.name, t.info.appletName);
    // A missing name does not stop the loop, so one run reports all the bound names the design
    // lacks.
    for (const char* name : t.designParameterNames) EXPECT_NE(design.findParam(name), nullptr) << name;

    // what the start-up metadata read expects, per port
    for (const char* port : {"Device1_Process0_", "Device1_Process1_"}) {
        for (const char* suffix : {"Debug_Entries", "OutputFormat_FG_FORMAT_MaxBits",
                                   "OutputFormat_FG_FORMAT_NoOfInputs", "OutputFormat_FG_FORMAT_Input0"}) {
            // Prefix and suffix are joined into names such as Device1_Process1_Debug_Entries,
            // which makes eight lookups for each design.
            const auto* p = design.findParam(std::string(port) + suffix);
            ASSERT_NE(p, nullptr) << port << suffix;
            EXPECT_EQ(p->type, vexa::sim::ValueType::String);
            EXPECT_FALSE(p->initText.empty());
        }
    }
    // Each width has to occur in at least one register. Registers of other widths are neither
    // counted nor refused.
    bool has32 = false, has33 = false, has64 = false;
    for (const auto& r : design.registers) {
        has32 |= r.bits == 32;
        has33 |= r.bits == 33;
        has64 |= r.bits == 64;
    }
    EXPECT_TRUE(has32 && has33 && has64);
    // every bound design event is in the design's event list
    for (const auto& b : t.eventBindings) {
        bool found = false;
        for (const auto& e : design.events) found |= e.name == b.designEvent;
        EXPECT_TRUE(found) << b.designEvent;
    }

    // the build writes the same bytes as <applet>.hap
    std::ifstream file(std::string(VEXA_BUILD_DIR) + "/designs/" + t.info.appletName + ".hap", std::ios::binary);
    // A design file that was not built fails the test instead of skipping it, so the build must
    // have written the designs first.
    ASSERT_TRUE(file.good());
    // The stream buffer iterators copy raw characters without skipping blanks. The extra
    // parentheses around the first argument keep the line from being read as a function
    // declaration.
    std::string onDisk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, text);
}

// The parameters are pointers collected when the tests are registered, so the facts behind them
// must outlive the whole run.
INSTANTIATE_TEST_SUITE_P(DualLine, TablesDesign, ::testing::ValuesIn(vexa::facts::appletsOf("dual_line")),
                         vexa::facts::AppletName());

TEST(TablesContent, DesignTypesFollowTheWrites) {
    std::string text(reinterpret_cast<const char*>(gray().info.design.data), gray().info.design.size);
    vexa::sim::Design design;
    std::string error;
    ASSERT_TRUE(vexa::sim::parseDesign(text, design, error)) << error;
    struct Case {
        const char* name;
        vexa::sim::ValueType type;
        uint32_t count;
    };
    const Case cases[] = {
        {"Device1_Process0_Trigger_Trigger_ExsyncPeriod", vexa::sim::ValueType::Double, 1},
        {"Device1_Process1_LookupTable_LookupTable_LUTcontent", vexa::sim::ValueType::UInt32, 4096},
        {"Device1_Process0_AppletProperties_AppletUid", vexa::sim::ValueType::String, 1},
        {"Device1_Process0_BoardStatus_FpgaDNA", vexa::sim::ValueType::UInt64, 1},
        {"Device1_Process0_Camera_DvalMode", vexa::sim::ValueType::UInt32, 1},
    };
    for (const auto& c : cases) {
        const auto* p = design.findParam(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->type, c.type) << c.name;
        EXPECT_EQ(p->count, c.count) << c.name;
    }
    std::string rgbText(reinterpret_cast<const char*>(rgb().info.design.data), rgb().info.design.size);
    vexa::sim::Design rgbDesign;
    ASSERT_TRUE(vexa::sim::parseDesign(rgbText, rgbDesign, error)) << error;
    // The rgb design has R in the name of this table and gives it 256 elements, where the gray
    // design's table has 4096.
    const auto* red = rgbDesign.findParam("Device1_Process0_LookupTable_R_LUTcontent");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->count, 256u);
}

// The allowed-value tables of the dual area-scan applets keep their rows in table order,
// which is not the order of the values.
TEST(TablesContent, AreaValueTablesKeepTheirOrder) {
    struct Case {
        const AppletTables& (*tables)();
        const char* table;
        std::size_t rows;
        std::size_t row;  // one row of the table
        const char* display;
        int value;
        const char* symbol;
    };
    // In the Bayer orders, row 0 holds the value 3, so using a value as an index would reach the
    // wrong entry. For the trigger output sources the first row, one in between and the last (49
    // of 50) are checked, which catches a shift anywhere between them.
    const Case cases[] = {
        {areaBayer, "Bayer orders", 4, 0, "Green Followed By Red", 3, "GreenFollowedByRed"},
        {areaBayer, "PoCL states", 9, 2, "PoCL wait for Connection", 6,
         "FG_POCL_WAIT_FOR_CONNECTION"},
        {areaBayer, "Area trigger modes, port 0", 3, 2, "Software", 4, "ATM_SOFTWARE"},
        {areaBayer, "Area trigger modes, port 1", 4, 3, "Synchronized", 3, "ATM_SYNCHRONIZED"},
        {areaBayer, "Trigger output sources", 50, 0, "Vcc", 5, "VCC"},
        {areaBayer, "Trigger output sources", 50, 33, "Not Bypass GPI 7 (not available on Tessaline)",
         27, "NOT_BYPASS_GPI_7"},
        {areaBayer, "Trigger output sources", 50, 49, "Not Pulse Generator 3", 9, "NOT_PULSEGEN3"},
        {areaBayer, "Tap geometries", 20, 17, "2X2E-1Y", 35717392, "FG_GEOMETRY_2X2E_1Y"},
        {areaGray, "Gray formats", 4, 3, "Gray 16bit", 1, "FG_GRAY16"},
        {areaGray, "Bit alignments", 3, 2, "Custom Bit Shift", 2, "FG_CUSTOM_BIT_SHIFT_MODE"},
        {areaRgb, "Camera Link formats (RGB)", 1, 0, "1x24bit RGB (Parallel 8bit)", 500,
         "FG_CL_RGB"},
        {areaRgb, "Colour format", 1, 0, "Color 24bit", 2, "FG_COL24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tables().info.appletName << " " << c.table);
        const ValueTable* table = c.tables().findValueTable(c.table);
        ASSERT_NE(table, nullptr);
        // The size has to be right before the row is read: every row number in the cases is below
        // its stated size, so this check also keeps the index in range.
        ASSERT_EQ(table->entries.size(), c.rows);
        const ParameterValueEntry& e = table->entries[c.row];
        EXPECT_STREQ(e.displayText, c.display);
        EXPECT_EQ(e.value, c.value);
        EXPECT_STREQ(e.symbolicName, c.symbol);
    }
    // A table the applet does not have answers null. The rgb applet's table is called "Camera Link
    // formats (RGB)", so the shorter name must not match as a prefix.
    EXPECT_EQ(areaGray().findValueTable("Bayer orders"), nullptr);
    EXPECT_EQ(areaRgb().findValueTable("Camera Link formats"), nullptr);
}

}  // namespace
