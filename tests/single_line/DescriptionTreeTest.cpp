// The description trees of the single line-scan applets as an application reads them
// through Fg_getParameterInfo: the order of the top-level categories, where subcategories
// stand among their siblings, the values that differ from what a reader would guess, the
// allowed-value tables as enumeration entries, and the parameters left undescribed.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "RegistrationFixture.h"

namespace {
using namespace coretest;
using Node = HostParameterInfoNode;

// A null pointer becomes the visible text "<null>", because building a std::string from null is
// undefined. A missing text then shows up as a failed comparison instead of a crash.
std::string text(const char* t) { return t ? t : "<null>"; }

// Follows the next links from the given node, so the vector keeps the chain's own order. A null
// root gives an empty vector.
std::vector<const Node*> topLevel(const Node* root) {
    std::vector<const Node*> chain;
    for (const Node* n = root; n != nullptr; n = n->next) chain.push_back(n);
    return chain;  // newest first
}

// Returns null for a missing category or an index past the last child, but checks neither for a
// negative index nor for the node's kind. Callers must pass a group node, and those that
// dereference the result directly rely on the child being there.
const Node* child(const Node* category, int index) {
    if (category == nullptr || index >= category->value.category.childCount) return nullptr;
    return category->value.category.children[index];
}

// A category by its path of display texts from the top level.
const Node* category(const Node* root, const std::vector<std::string>& path) {
    // The path needs at least one element, since front() is read for any non-empty tree. The
    // result stays null when no top-level text matches.
    const Node* at = nullptr;
    // The loop does not stop at a match, so if two categories shared a text the later one in the
    // chain, the older, would be taken.
    for (const Node* n : topLevel(root))
        if (text(n->description) == path.front()) at = n;
    // Starts at 1 because path[0] was matched above. For {"Line Trigger / ExSync", "Line Trigger
    // Input"} the body runs once, among the children of the first. A step that is not found sets
    // at to null, which ends the loop and is returned.
    for (std::size_t i = 1; at != nullptr && i < path.size(); ++i) {
        const Node* next = nullptr;
        for (int c = 0; c < at->value.category.childCount; ++c) {
            const Node* n = at->value.category.children[c];
            // The kind is tested as well as the text, so a parameter row that reads like a
            // subcategory is not descended into as if it had children.
            if (n->kind == VEXA_NODE_GROUP && text(n->description) == path[i]) next = n;
        }
        at = next;
    }
    return at;
}

// One row of an allowed-value table in comparable form. It holds copies of the texts, so it does
// not depend on the node it came from.
struct Entry {
    std::string display;
    int value;
    std::string symbol;
    // The defaulted comparison covers all three members, so a wrong symbol fails a test just as a
    // wrong value does.
    bool operator==(const Entry&) const = default;
};
// GoogleTest finds this operator by argument-dependent lookup and prints entries readably in
// failure messages instead of dumping their bytes.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << '"' << e.display << "\" = " << e.value << ' ' << e.symbol;
}
// The node's names array supplies the display text and its descriptions array the symbol, which is
// easy to swap by mistake. A null or non-enumeration node gives an empty vector, so comparing it
// with an expected table fails without touching the wrong member of value.
std::vector<Entry> entries(const Node* n) {
    std::vector<Entry> out;
    if (n == nullptr || n->kind != VEXA_NODE_ENUM) return out;
    for (int i = 0; i < n->value.enumeration.count; ++i)
        out.push_back({text(n->value.enumeration.names[i]), n->value.enumeration.values[i],
                       text(n->value.enumeration.descriptions[i])});
    return out;
}

// Opens one applet per test and keeps the root of its description tree for port 0. The tests reach
// nodes by parameter id through node(), or by display texts through category().
class LineTree : public RegistrationFixture {
protected:
    void SetUp() override {
        RegistrationFixture::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // here before the applet is opened.
        if (IsSkipped()) return;
        grabber = std::make_unique<Grabber>(api, 1);
        ASSERT_TRUE(grabber->open());
        root = api.Fg_getParameterInfo(grabber->handle(), 0);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use root
        // without checking it again.
        ASSERT_NE(root, nullptr);
    }
    // Gives null when the tree has no node with this id; HostOwnedIdsAreNotDescribed depends on
    // that.
    const Node* node(int id) const { return findRecord(root, id); }
    bool is(const char* key, const char* value) const { return applet().is(key, value); }

    // Declared before grabber on purpose of order: members are destroyed in reverse, so the
    // grabber, which was built on api, goes first.
    AppletApi api{appletPath(GetParam()->name)};
    std::unique_ptr<Grabber> grabber;
    const Node* root = nullptr;
};

// Newest first: "Legacy Parameter" leads and "Camera Link" closes; the gray applets have no
// "White Balance", the Bayer applets their "Color Interpolation" made after it.
TEST_P(LineTree, TopLevelCategoriesNewestFirst) {
    // This is the list for the rgb applets, with 17 categories. Gray drops one and leaves 16,
    // Bayer adds one and makes 18.
    std::vector<std::string> expected = {
        "Legacy Parameter", "Miscellaneous",  "Camera Simulator",      "Output Format",
        "Processing",       "Lookup Table",   "White Balance",         "Image Selector",
        "Overflow",         "Signal Analyzer", "Image Trigger / Flash", "Line Trigger / ExSync",
        "CC Signal Mapping", "Digital I/O",   "ROI",                   "Tap Geometry",
        "Camera Link"};
    const auto whiteBalance = std::find(expected.begin(), expected.end(), "White Balance");
    // Erasing invalidates the whiteBalance iterator. That does no harm because the colour cannot
    // also be "bayer", so the insertion below is not reached with it.
    if (is("colour", "gray")) expected.erase(whiteBalance);
    // Inserting at the iterator puts "Color Interpolation" directly ahead of "White Balance",
    // which in a newest-first list means it was made later.
    if (is("colour", "bayer")) expected.insert(whiteBalance, "Color Interpolation");
    std::vector<std::string> tops;
    for (const Node* n : topLevel(root)) tops.push_back(text(n->description));
    EXPECT_EQ(tops, expected);
    // nothing past the one port
    EXPECT_EQ(api.Fg_getParameterInfo(grabber->handle(), 1), nullptr);

    // With register and direct design-parameter access on, their categories come first.
    setenv("VEXA_ENABLE_DRA", "1", 1);
    // The two variables are given different values, "1" and "yes", and both are expected to switch
    // their category on.
    setenv("VEXA_ENABLE_DPXA", "yes", 1);
    // The variables are set before this constructor and removed before open(), so the test also
    // requires that they take effect during construction. Removing them ahead of the assertion
    // below keeps a fatal failure from leaving them set for later tests.
    Grabber direct(api, 1);
    unsetenv("VEXA_ENABLE_DRA");
    unsetenv("VEXA_ENABLE_DPXA");
    ASSERT_TRUE(direct.open());
    std::vector<std::string> withBranches;
    for (const Node* n : topLevel(api.Fg_getParameterInfo(direct.handle(), 0))) withBranches.push_back(text(n->description));
    // Goes in front of the list already adjusted for the applet's colour, so an rgb applet ends up
    // with 19 entries.
    expected.insert(expected.begin(), {"Direct PX Access", "Direct Register Access"});
    EXPECT_EQ(withBranches, expected);
}

// A subcategory stands among its siblings where it was made: before the rows of its parent.
TEST_P(LineTree, SubcategoriesComeBeforeTheirParentsRows) {
    const Node* misc = category(root, {"Miscellaneous"});
    ASSERT_NE(misc, nullptr);
    // Index 0 must be the subcategory and index 1 the first parameter row; the checks on the other
    // categories below use the same pair of positions.
    EXPECT_EQ(text(child(misc, 0)->description), "Debug");
    EXPECT_EQ(child(misc, 0)->kind, VEXA_NODE_GROUP);
    EXPECT_EQ(text(child(misc, 1)->name), "FG_TIMEOUT");
    const Node* input = category(root, {"Line Trigger / ExSync", "Line Trigger Input"});
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(text(child(input, 0)->description), "Downscale");
    EXPECT_EQ(text(child(input, 1)->name), "FG_LINETRIGGERINSRC");
    const Node* lut = category(root, {"Lookup Table"});
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(text(child(lut, 0)->description), "Applet Properties");
    // The conjunction binds tighter than the conditional, so FG_LUT_ENABLE is expected just for
    // the gray applet on cl-base and FG_LUT_TYPE for the rest.
    EXPECT_EQ(text(child(lut, 1)->name), is("interface", "cl-base") && is("colour", "gray") ? "FG_LUT_ENABLE" : "FG_LUT_TYPE");
    const Node* digital = category(root, {"Digital I/O"});
    ASSERT_NE(digital, nullptr);
    // Fatal, because the loop below dereferences children 0 to 2 and child() returns null past the
    // last one.
    ASSERT_EQ(digital->value.category.childCount, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(text(child(digital, i)->description), (std::vector<std::string>{"GPO", "GPI", "Event Source"}[i]));
}

// The values a reader would not guess: the exposure's maximum below the delay's, the only
// signed nodes, full 32-bit maxima, zero steps, the micro sign as one Latin-1 byte.
TEST_P(LineTree, ValuesOfNote) {
    const Node* exposure = node(10030);
    const Node* delay = node(8900);
    ASSERT_NE(exposure, nullptr);
    ASSERT_NE(delay, nullptr);
    // The doubles are compared exactly, without a tolerance. In steps of 0.008 the exposure ends
    // at step 131000 (1048.0) and the delay at step 131071 (1048.568).
    EXPECT_EQ(exposure->value.dbl.max, 1048.0);
    EXPECT_EQ(delay->value.dbl.max, 1048.568);
    EXPECT_EQ(exposure->value.dbl.inc, 0.008);
    EXPECT_EQ(delay->value.dbl.inc, 0.008);
    // The hex escape ends before the "s", which is not a hex digit, so the literal is the byte B5
    // followed by "s".
    EXPECT_EQ(text(exposure->unit), "\xB5s");
    // Two bytes rule out UTF-8, where the micro sign alone takes two and the unit would be three
    // long.
    EXPECT_EQ(std::strlen(exposure->unit), 2u);

    // the only int64 and int32 nodes
    std::vector<std::string> int64s, int32s;
    // A depth-first walk over the whole tree with an explicit stack, seeded with the top-level
    // categories. Groups push their children and other nodes are sorted by kind. The visiting
    // order does not matter, since each list is expected to hold a single name.
    std::vector<const Node*> stack = topLevel(root);
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (n->kind == VEXA_NODE_GROUP) {
            for (int c = 0; c < n->value.category.childCount; ++c) stack.push_back(n->value.category.children[c]);
        } else if (n->kind == VEXA_NODE_INT64) {
            int64s.push_back(text(n->name));
        } else if (n->kind == VEXA_NODE_INT32) {
            int32s.push_back(text(n->name));
        }
    }
    EXPECT_EQ(int64s, std::vector<std::string>{"FG_SIGNAL_ANALYZER_PULSE_COUNT_DIFFERENCE"});
    EXPECT_EQ(int32s, std::vector<std::string>{"FG_DIGIO_OUTPUT"});
    // The range runs from -2^32 to 2^32 - 1, which does not fit in 32 bits and so needs the int64
    // node.
    EXPECT_EQ(node(200439)->value.i64.min, -4294967296);
    EXPECT_EQ(node(200439)->value.i64.max, 4294967295);
    EXPECT_EQ(node(14020)->value.i32.min, -1);
    EXPECT_EQ(node(14020)->value.i32.max, 3);

    for (int id : {200425, 200435, 900009})  // the pulse counts and the debug output pixel
        EXPECT_EQ(node(id)->value.u32.max, 4294967295u) << id;
    for (int id : {200341, 200342, 200343, 200372, 200374}) EXPECT_EQ(node(id)->value.dbl.inc, 0.0) << id;
    for (int id : {200373, 200377}) EXPECT_EQ(node(id)->value.u32.inc, 0u) << id;
    for (int id : {300007, 300008, 24020, 24030, 24092}) {  // LUT widths, version, revision, DMA status
        const Node* n = node(id);
        ASSERT_NE(n, nullptr) << id;
        EXPECT_EQ(n->value.u32.min, 0u) << id;
        EXPECT_EQ(n->value.u32.max, 0u) << id;
        EXPECT_EQ(n->value.u32.inc, 0u) << id;
    }
    // The operand is widened before the shift, since shifting a 32-bit one by 57 is undefined. The
    // maximum is 144115188075855871.
    EXPECT_EQ(node(200349)->value.u64.max, (std::uint64_t{1} << 57) - 1);  // FG_SYSTEMMONITOR_FPGA_DNA
}

// The allowed-value tables as the enumeration entries show them.
TEST_P(LineTree, AllowedValuesAsEnumerationEntries) {
    // These three parameters offer a single value, 1, so their tables have one entry and are
    // compared against the same list.
    const std::vector<Entry> apply = {{"Apply", 1, "FG_APPLY"}};
    for (int id : {8800, 200438, 900003}) EXPECT_EQ(entries(node(id)), apply) << id;
    // input polarities and active levels read "Low Active" the other way round
    EXPECT_EQ(entries(node(8115)), (std::vector<Entry>{{"Low Active", 1, "HIGH_ON_ZERO_LOW"},
                                                        {"High Active", 0, "HIGH_ON_ZERO_HIGH"}}));
    // Here "Low Active" is 0, while in the table above it is 1; the order of the entries is the
    // same in both.
    EXPECT_EQ(entries(node(8420)), (std::vector<Entry>{{"Low Active", 0, "FG_LOW"}, {"High Active", 1, "FG_HIGH"}}));

    const auto sources = entries(node(8112));  // FG_LINETRIGGERINSRC
    // Size checks before indexing are fatal throughout this test, because reading past the end of
    // a vector is undefined.
    ASSERT_EQ(sources.size(), 12u);
    EXPECT_EQ(sources[3], (Entry{"GPI Trigger Source 3", 3, "TRGINSRC_GPI_3"}));
    EXPECT_EQ(sources[4], (Entry{"GPI Trigger Source 4 (not available on Tessaline)", 4, "TRGINSRC_GPI_4"}));
    // Position and value part ways in this table: index 3 holds value 3, but index 11 holds 19.
    // Code must look entries up by value, not by position.
    EXPECT_EQ(sources[11], (Entry{"Front GPI Trigger Source 3", 19, "TRGINSRC_FRONT_GPI_3"}));
    const auto imageSources = entries(node(8113));
    ASSERT_EQ(imageSources.size(), 13u);
    EXPECT_EQ(imageSources.back(), (Entry{"Software Trigger", -1, "TRGINSOFTWARE"}));

    const auto outputs = entries(node(200384));
    ASSERT_EQ(outputs.size(), 19u);
    EXPECT_EQ(outputs.front(), (Entry{"Gnd", 4, "GND"}));
    EXPECT_EQ(outputs.back(), (Entry{"Front GPI 3", 1111, "FG_SIGNAL_FRONT_GPI_3"}));
    const auto analyzer = entries(node(200420));
    ASSERT_EQ(analyzer.size(), 23u);
    EXPECT_EQ(analyzer[7], (Entry{"Cam0 Line Transfer Start", 2100, "FG_SIGNAL_CAM0_LINE_START"}));

    const auto cc = entries(node(14001));  // FG_CCSEL0
    // The rgb applet on cl-medium has its own short table. Value 1 sits at index 2 in both tables
    // but means "Exsync2" here and "Prescaler" in the other, so a CC value cannot be carried over
    // between the two.
    if (is("colour", "rgb") && is("interface", "cl-medium")) {
        ASSERT_EQ(cc.size(), 8u);
        EXPECT_EQ(cc[2], (Entry{"Exsync2", 1, "CC_EXSYNC2"}));
        EXPECT_EQ(cc.back(), (Entry{"Vcc", 5, "CC_VCC"}));
    } else {
        ASSERT_EQ(cc.size(), 33u);
        EXPECT_EQ(cc[2], (Entry{"Prescaler", 1, "CC_PRESCALER"}));
        EXPECT_EQ(cc.back(), (Entry{"Other", -1, "FG_OTHER"}));
    }

    // the start values are allowed values
    const auto holds = [](const std::vector<Entry>& table, std::int64_t value) {
        return std::any_of(table.begin(), table.end(), [&](const Entry& e) { return e.value == value; });
    };
    const auto cameras = entries(node(11011));
    EXPECT_TRUE(holds(cameras, applet().number("startCameraType")));
    if (is("colour", "rgb") && is("interface", "cl-base")) {
        EXPECT_EQ(cameras, (std::vector<Entry>{{"1x24bit RGB (Parallel 8bit)", 500, "FG_CL_RGB"}}));
    }
    EXPECT_TRUE(holds(entries(node(300111)), applet().number("startTapGeometry")));
    const auto formats = entries(node(700));
    EXPECT_TRUE(holds(formats, applet().number("startFormat")));
    // The "or" is evaluated before the conditional: one format for Bayer and for rgb on cl-base,
    // two for gray and the other rgb applets. PerAppletTablesAsEnumerationEntries checks the
    // entries themselves.
    EXPECT_EQ(formats.size(), is("colour", "bayer") || (is("colour", "rgb") && is("interface", "cl-base")) ? 1u : 2u);
    if (is("colour", "bayer")) {
        const auto orders = entries(node(13020));
        ASSERT_EQ(orders.size(), 4u);
        EXPECT_TRUE(holds(orders, applet().number("startBayerPattern")));
        EXPECT_EQ(entries(node(200365)), (std::vector<Entry>{{"Single", 1, "FG_SINGLE"}, {"Double", 2, "FG_DOUBLE"}}));
    }
}

// The tables that differ per applet, entry by entry, chosen by what the applet's facts
// state: its camera types (in their order), its tap geometries by sorter form, its output
// formats by colour, its Bayer table by phase block.
const std::map<int, Entry> kCameraTypes = {
    {320, {"8 Tap RGB 24Bit", 320, "FG_CL_FULL_8_TAP_RGB_24"}},
    {321, {"10 Tap RGB 24Bit", 321, "FG_CL_FULL_10_TAP_RGB_24"}},
    {322, {"8 Tap RGB 30Bit", 322, "FG_CL_FULL_8_TAP_RGB_30"}},
    {214, {"24bit RGB Medium", 214, "FG_CL_MEDIUM_RGB_24"}},
    {216, {"30bit RGB Medium", 216, "FG_CL_MEDIUM_RGB_30"}},
    {218, {"36bit RGB Medium", 218, "FG_CL_MEDIUM_RGB_36"}},
    {8, {"Single Tap 8bit", 8, "FG_CL_SINGLETAP_8_BIT"}},
    {10, {"Single Tap 10bit", 10, "FG_CL_SINGLETAP_10_BIT"}},
    {12, {"Single Tap 12bit", 12, "FG_CL_SINGLETAP_12_BIT"}},
    {14, {"Single Tap 14bit", 14, "FG_CL_SINGLETAP_14_BIT"}},
    {16, {"Single Tap 16bit", 16, "FG_CL_SINGLETAP_16_BIT"}},
    {108, {"Dual Tap 8bit", 108, "FG_CL_DUALTAP_8_BIT"}},
    {110, {"Dual Tap 10bit", 110, "FG_CL_DUALTAP_10_BIT"}},
    {112, {"Dual Tap 12bit", 112, "FG_CL_DUALTAP_12_BIT"}},
    {120, {"Triple Tap 8bit", 120, "FG_CL_TRIPLETAP_8_BIT"}},
    {208, {"Medium 4 Tap 8bit", 208, "FG_CL_MEDIUM_4_TAP_8_BIT"}},
    {210, {"Medium 4 Tap 10bit", 210, "FG_CL_MEDIUM_4_TAP_10_BIT"}},
    {212, {"Medium 4 Tap 12bit", 212, "FG_CL_MEDIUM_4_TAP_12_BIT"}},
    {219, {"Medium 3 Tap 10bit", 219, "FG_CL_MEDIUM_3_TAP_10_BIT"}},
    {220, {"Medium 3 Tap 12bit", 220, "FG_CL_MEDIUM_3_TAP_12_BIT"}},
    {308, {"8 Tap 8bit", 308, "FG_CL_FULL_8_TAP_8_BIT"}},
    {310, {"10 Tap 8bit", 310, "FG_CL_FULL_10_TAP_8_BIT"}},
    {311, {"8 Tap 10bit", 311, "FG_CL_FULL_8_TAP_10_BIT"}},
    {500, {"1x24bit RGB (Parallel 8bit)", 500, "FG_CL_RGB"}},
};
// The keys double as symbol endings: "2XE" gives the entry with display "2XE", value 34668544 and
// symbol "FG_GEOMETRY_2XE". A new geometry needs a row here before it can be named in the test
// below.
const std::map<std::string, int> kGeometryCodes = {
    {"1X", 17825792},  {"1X2", 18874368},  {"1X3", 19922944},  {"1X4", 20971520},  {"2X", 34603008},
    {"2XE", 34668544}, {"2XM", 34734080},  {"2X2", 35651584},  {"2X2E", 35717120}, {"2X2M", 35782656},
    {"3X", 51380224},  {"4X", 68157440},   {"4XE", 68222976},  {"4X2", 69206016},  {"4X2E", 69271552},
    {"1X8", 25165824}, {"1X10", 27262976}, {"5X2", 85983232},  {"8X", 135266304}, {"10X", 168820736},
};

TEST_P(LineTree, PerAppletTablesAsEnumerationEntries) {
    std::vector<Entry> cameras;
    std::istringstream types(applet().text("cameraTypes"));
    // Reads whitespace-separated numbers until extraction fails, keeping their order. A fact text
    // of "8 10" would expect "Single Tap 8bit" and then "Single Tap 10bit". A type missing from
    // the map makes at() throw, which fails the test.
    for (int type = 0; types >> type;) cameras.push_back(kCameraTypes.at(type));
    EXPECT_EQ(entries(node(11011)), cameras);

    const std::string sorter = applet().text("tapSorter");
    std::vector<std::string> names;
    // Both full forms share one list of 7 geometries. The other branch gives 15 for "medium", 12
    // for gray applets with another sorter and 11 for the remaining ones.
    if (sorter == "full" || sorter == "fullDoubled") {
        names = {"1X8", "1X10", "4X2", "4X2E", "5X2", "8X", "10X"};
    } else {
        names = {"1X", "1X2", "1X3", "1X4", "2X", "2XE", "2XM", "2X2", "2X2E", "2X2M"};
        // "3X" has to be added before "4X", because the comparison at the end is sensitive to
        // order.
        if (sorter == "medium" || is("colour", "gray")) names.push_back("3X");
        names.push_back("4X");
        if (sorter == "medium") names.insert(names.end(), {"4XE", "4X2", "4X2E"});
    }
    std::vector<Entry> geometries;
    for (const std::string& name : names) geometries.push_back({name, kGeometryCodes.at(name), "FG_GEOMETRY_" + name});
    EXPECT_EQ(entries(node(300111)), geometries);

    std::vector<Entry> formats;
    if (is("colour", "gray")) formats = {{"Gray 8bit", 3, "FG_GRAY"}, {"Gray 16bit", 1, "FG_GRAY16"}};
    else formats = {{"Color 24bit", 2, "FG_COL24"}};
    // Extends the colour list set just above, so the 48-bit format comes second. Bayer applets and
    // rgb on cl-base stay with 24 bits alone.
    if (is("colour", "rgb") && !is("interface", "cl-base")) formats.push_back({"Color 48bit", 6, "FG_COL48"});
    EXPECT_EQ(entries(node(700)), formats);

    // The two phase blocks use separate codes, 10 to 13 here and 0 to 3 below, and neither table
    // is in ascending order. An applet with neither phase must have no node 13020 at all.
    if (is("bayerPhase", "rbGg")) {
        EXPECT_EQ(entries(node(13020)),
                  (std::vector<Entry>{{"Green Line Followed by Red Blue Line", 12, "GreenLineFollowedByRedBlueLine"},
                                      {"Green Line Followed by Blue Red Line", 13, "GreenLineFollowedByBlueRedLine"},
                                      {"Red Blue Line Followed by Green Line", 10, "RedBlueLineFollowedByGreenLine"},
                                      {"Blue Red Line Followed by Green Line", 11, "BlueRedLineFollowedByGreenLine"}}));
    } else if (is("bayerPhase", "rgGb")) {
        EXPECT_EQ(entries(node(13020)), (std::vector<Entry>{{"Green Followed By Red", 3, "GreenFollowedByRed"},
                                                             {"Green Followed By Blue", 0, "GreenFollowedByBlue"},
                                                             {"Red Followed By Green", 2, "RedFollowedByGreen"},
                                                             {"Blue Followed By Green", 1, "BlueFollowedByGreen"}}));
    } else {
        EXPECT_EQ(node(13020), nullptr);
    }
}

// The rows that follow the applet's sensor and LUT: the sensor width, width, x offset and
// debug x position from the applet's minimum width to its limit (the offset up to the limit
// less the minimum, width and offset in the width's steps); the LUT arrays of 2^in-bits
// entries up to 2^out-bits - 1 and the processing gain up to 2^in-bits; the Bayer applets'
// even heights and offsets below 2^24 - 1.
TEST_P(LineTree, GeometryAndLutRowsFollowTheApplet) {
    // The facts are converted to the 32-bit unsigned type of the node fields, so the rows below
    // compare like with like.
    const auto limit = static_cast<std::uint32_t>(applet().number("sensorWidthLimit"));
    const auto minimum = static_cast<std::uint32_t>(applet().number("widthMinimum"));
    const auto step = static_cast<std::uint32_t>(applet().number("widthStep"));
    const bool bayer = is("colour", "bayer");
    // The vertical offset's maximum is the height's maximum less its minimum: 16777214 - 4 =
    // 16777210 for Bayer, 16777215 - 1 = 16777214 otherwise. The horizontal offset follows the
    // same rule with limit - minimum, so changing a minimum means changing the offset row too.
    const struct {
        int id;
        std::uint32_t min, max, inc;
    } rows[] = {
        {200220, minimum, limit, 1},                                              // FG_SENSORWIDTH
        {100, minimum, limit, step},                                              // FG_WIDTH
        {300, 0, limit - minimum, step},                                          // FG_XOFFSET
        {900007, minimum, limit, 1},                                              // FG_DEBUGOUTXPOS
        {200, bayer ? 4u : 1u, bayer ? 16777214u : 16777215u, bayer ? 2u : 1u},  // FG_HEIGHT
        {400, 0, bayer ? 16777210u : 16777214u, bayer ? 2u : 1u},               // FG_YOFFSET
        {900008, bayer ? 4u : 1u, bayer ? 16777214u : 16777215u, 1},            // FG_DEBUGOUTYPOS
        {110067, bayer ? 4u : 1u, 16777216u, 1},                                // FG_IMGTRIGGER_ASYNC_HEIGHT
        {30101, bayer ? 4u : 1u, 2000, 1},                                      // FG_CAMERASIMULATOR_ACTIVE
        {30100, bayer ? 4u : 1u, 2000, 1},                                      // FG_CAMERASIMULATOR_PASSIVE
    };
    for (const auto& r : rows) {
        // A missing node ends the test at once, since the checks below dereference it; the id in
        // the message tells which row it was.
        const Node* n = node(r.id);
        ASSERT_NE(n, nullptr) << r.id;
        EXPECT_EQ(n->value.u32.min, r.min) << r.id;
        EXPECT_EQ(n->value.u32.max, r.max) << r.id;
        EXPECT_EQ(n->value.u32.inc, r.inc) << r.id;
    }

    // With 10 input bits and 8 output bits this would give 1024 entries with values from 0 to 255.
    // Shifting in 64 bits avoids overflow of int for large widths.
    const std::int64_t entriesOfLut = std::int64_t{1} << applet().number("lutInBits");
    const std::int64_t largest = (std::int64_t{1} << applet().number("lutOutBits")) - 1;
    // Gray applets have one table, the colour applets three under other ids.
    const std::vector<int> luts = is("colour", "gray") ? std::vector<int>{300001} : std::vector<int>{300009, 300010, 300011};
    for (const int id : luts) {
        const Node* n = node(id);
        ASSERT_NE(n, nullptr) << id;
        // The kind is checked first, because intField holds meaningful values just for a field
        // node.
        ASSERT_EQ(n->kind, VEXA_NODE_INT_FIELD) << id;
        EXPECT_EQ(n->value.intField.count, entriesOfLut) << id;
        EXPECT_EQ(n->value.intField.min, 0) << id;
        EXPECT_EQ(n->value.intField.max, largest) << id;
    }
    EXPECT_EQ(node(300002)->value.dbl.max, static_cast<double>(entriesOfLut));  // FG_PROCESSING_GAIN
}

// A public name without a description row has no node: the host's own numbers.
TEST_P(LineTree, HostOwnedIdsAreNotDescribed) {
    const int count = static_cast<int>(applet().number("catalogue"));
    std::vector<std::string> undescribed;
    // Goes from catalogue index to id to node, so the names are collected in catalogue order and
    // the expected list must keep that order.
    for (int i = 0; i < count; ++i)
        if (node(api.Fg_getParameterId(grabber->handle(), i)) == nullptr)
            undescribed.push_back(api.Fg_getParameterName(grabber->handle(), i));
    EXPECT_EQ(undescribed, (std::vector<std::string>{"FG_TRANSFER_LEN", "FG_NR_OF_PROCESSES", "FG_NR_OF_DMAS",
                                                     "FG_NR_OF_CAMS", "FG_DMA_PORT", "FG_CAM_PORT",
                                                     "FG_APC_STOP_TIMEOUT"}));
    // Ties the two facts together: the catalogue must be larger than the described parameters by
    // exactly the seven names above. Adding a public name therefore means updating the facts, plus
    // this list if it gets no description.
    EXPECT_EQ(count - static_cast<int>(undescribed.size()), applet().number("descriptionParameters"));
}

// Runs every LineTree test once for each applet the facts list under "single_line"; AppletName
// supplies the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(SingleLine, LineTree, ::testing::ValuesIn(vexa::facts::appletsOf("single_line")),
                         vexa::facts::AppletName());

}  // namespace
