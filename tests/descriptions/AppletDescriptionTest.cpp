// The description trees and GenApi documents of the dual line-scan, dual area-scan, single
// area-scan and single line-scan applets, read through their C interface as an application
// reads them.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "TestFiles.h"

namespace {

using namespace coretest;
using Node = HostParameterInfoNode;
using vexa::tables::NodeKind;

// Turns a null text into a visible word, because building a std::string from a null pointer is
// undefined. It also keeps "no text" apart from the empty text, which matters for units: a
// parameter without a unit has "", a category has null.
std::string text(const char* t) { return t ? t : "<null>"; }

// --- tree walking -----------------------------------------------------------------------

struct Visit {
    // Both pointers lead into the applet's own tree and nothing is copied, so a later change of a
    // record by a setter is seen through them.
    const Node* node;
    const Node* parent;  // null at top level
};

// Pre-order walk in creation order: oldest top-level category first.
void walk(const Node* node, const Node* parent, std::vector<Visit>& out) {
    // A node is recorded before its children, so a parent's index in the list is lower than those
    // of its children. Only kind 0 is a category, so the child list is read for that kind alone.
    out.push_back({node, parent});
    if (node->kind != 0) return;
    for (int i = 0; i < node->value.category.childCount; ++i)
        walk(node->value.category.children[i], node, out);
}

std::vector<const Node*> topLevel(const Node* root) {
    std::vector<const Node*> chain;
    // Top-level categories are linked through next, each new one placed in front, whereas the
    // children of a category stand in an array in the order they were made.
    for (const Node* n = root; n != nullptr; n = n->next) chain.push_back(n);
    return chain;  // newest first
}

std::vector<Visit> creationOrder(const Node* root) {
    std::vector<Visit> out;
    auto chain = topLevel(root);
    // Reversing the chain restores the order of creation. If A was made before B, the list reads
    // B, A, and the walk gives A, the nodes below A, B, the nodes below B.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) walk(*it, nullptr, out);
    return out;
}

const Node* findTop(const Node* root, const std::string& description) {
    for (const Node* n : topLevel(root))
        if (text(n->description) == description) return n;
    return nullptr;
}

const Node* findChild(const Node* category, const std::string& name) {
    // Looks at direct children only, so a category such as "Statistics", which occurs below two
    // parents, can be reached through the right one. A child category matches by its name or by
    // its text, a parameter by its name alone.
    for (int i = 0; i < category->value.category.childCount; ++i) {
        const Node* c = category->value.category.children[i];
        if (text(c->name) == name || (c->kind == 0 && text(c->description) == name)) return c;
    }
    return nullptr;
}

std::string formatDouble(double v) {
    char buf[64];
    // Documents state floating-point limits with twelve significant digits, so the tree's exact
    // value must be cut the same way before the texts are compared: 0.0291038304567337 becomes
    // 0.0291038304567, and 12500000.0 becomes 12500000.
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

int kindOf(NodeKind kind) {
    // Translates the tables' kinds to the numbers that the nodes carry. The switch has no default,
    // so a compiler can warn about a kind added later; the -1 after it equals no node kind used
    // here.
    switch (kind) {
    case NodeKind::Category: return 0;
    case NodeKind::Enumeration: return 3;
    case NodeKind::UInt32: return 1;
    case NodeKind::Int32: return 11;
    case NodeKind::UInt64: return 9;
    case NodeKind::Int64: return 12;
    case NodeKind::Double: return 6;
    case NodeKind::String: return 5;
    case NodeKind::IntArray: return 7;
    }
    return -1;
}

// --- the applets ------------------------------------------------------------------------

using vexa::facts::AppletFacts;

// The parameters of an applet's description tree per node kind, as its facts state them.
std::map<int, int> parametersByKind(const AppletFacts& a) {
    const struct {
        int kind;
        const char* fact;
    } kinds[] = {{VEXA_NODE_ENUM, "describedEnum"},     {VEXA_NODE_UINT32, "describedUInt32"},
                 {VEXA_NODE_INT32, "describedInt32"},   {VEXA_NODE_UINT64, "describedUInt64"},
                 {VEXA_NODE_INT64, "describedInt64"},   {VEXA_NODE_DOUBLE, "describedDouble"},
                 {VEXA_NODE_STRING, "describedString"}, {VEXA_NODE_INT_FIELD, "describedIntArray"}};
    std::map<int, int> out;
    // Kinds with a count of zero are left out. The tests compare this map with one that gains an
    // entry only when a node of that kind is met, and an entry holding 0 would make the two maps
    // unequal.
    for (const auto& k : kinds)
        if (a.number(k.fact) != 0) out[k.kind] = static_cast<int>(a.number(k.fact));
    return out;
}

// Maxima that start-up code other than the description step may rewrite.
bool maximumMayChange(int id) { return id == 30106; /* FG_CAMERASIMULATOR_PIXEL_FREQUENCY */ }

class DescApplet : public ::testing::TestWithParam<const AppletFacts*> {
protected:
    void SetUp() override {
        prepareStandIns();
    }
    // A member of the fixture, so it is built before SetUp runs, and each test works with its own
    // object for the applet that its parameter names.
    AppletApi api{appletPath(GetParam()->name)};

    std::string document(VexaGrabber* h, int port) {
        // Fetches the text in two calls: the first, without a buffer, only reports the length, the
        // second fills a buffer of that length.
        unsigned length = 0;
        EXPECT_EQ(api.Fg_getParameterInfoXML(h, port, nullptr, &length), 0);
        std::string doc(length, '\0');
        EXPECT_EQ(api.Fg_getParameterInfoXML(h, port, doc.data(), &length), 0);
        // The reported length counts the closing zero, which is cut off here so that comparisons
        // and the XML parser see the text alone. The test for an empty string keeps 0 - 1 from
        // wrapping to a huge size.
        doc.resize(doc.empty() ? 0 : doc.size() - 1);
        return doc;
    }
};

// The description rows a port is made of (rows of every port and of that port), in order,
// with the parent of each as an index into this list.
struct PortRow {
    // The row itself stays in the applet's tables. Only the parent index is worked out anew for
    // the port, with -1 for a top-level row.
    const vexa::tables::DescriptionRow* row;
    int parent;
};
std::vector<PortRow> rowsOfPort(const AppletFacts& a, int port) {
    const auto rows = a.tables().descriptions;
    // Maps a row's index in the whole table to its index in this port's list, -1 for rows the port
    // does not have. Suppose row 1 belongs to the other port, row 2 has parent 0 and row 3 has
    // parent 2: the map reads 0, -1, 1, 2, and row 3 gets parent 1.
    std::vector<int> at(rows.size(), -1);
    std::vector<PortRow> out;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].madeOn(port)) continue;
        at[i] = static_cast<int>(out.size());
        // The parent's entry in the map must already be filled, so this relies on a parent
        // standing before its children in the table.
        out.push_back({&rows[i], rows[i].parent < 0 ? -1 : at[static_cast<size_t>(rows[i].parent)]});
    }
    return out;
}

TEST_P(DescApplet, TreesOfBothPortsHaveTheGeneratedShape) {
    const AppletFacts& c = *GetParam();
    Grabber g(api);
    ASSERT_TRUE(g.open());
    const int ports = c.ports;
    std::vector<const Node*> roots;
    // The roots of all ports are fetched before any is examined, so they can be compared with each
    // other at the end. A port number equal to the port count is the first invalid one and gives
    // null.
    for (int port = 0; port < ports; ++port) roots.push_back(api.Fg_getParameterInfo(g.handle(), port));
    EXPECT_EQ(api.Fg_getParameterInfo(g.handle(), ports), nullptr);
    for (int port = 0; port < ports; ++port) {
        SCOPED_TRACE(port);
        ASSERT_NE(roots[port], nullptr);
        const auto rows = rowsOfPort(c, port);
        std::vector<std::string> tops;
        // Collects the top-level labels in table order, which is the order of creation. The root
        // must therefore carry the last label and the end of the chain the first.
        for (const PortRow& r : rows)
            if (r.row->kind == NodeKind::Category && r.parent < 0) tops.push_back(r.row->label);
        ASSERT_FALSE(tops.empty());
        // Newest top-level category first.
        EXPECT_EQ(text(roots[port]->description), tops.back());
        const auto chain = topLevel(roots[port]);
        EXPECT_EQ(text(chain.back()->description), tops.front());

        const auto visits = creationOrder(roots[port]);
        // Counts categories with a parent apart from those without one, and parameters per kind.
        // The totals come from the applet's facts, so they check the tree independently of the
        // row-by-row comparison below.
        int top = 0, sub = 0;
        std::map<int, int> kinds;
        for (const Visit& v : visits) {
            if (v.node->kind == 0) (v.parent ? sub : top)++;
            else kinds[v.node->kind]++;
            EXPECT_EQ(v.node->slot, port);
        }
        EXPECT_EQ(top, c.number("topCategories"));
        EXPECT_EQ(sub, c.number("subCategories"));
        EXPECT_EQ(kinds, parametersByKind(c));
        // The two direct access branches exist only when they are switched on through the
        // environment, as a later test does. A grabber opened without that has neither.
        EXPECT_EQ(findTop(roots[port], "Direct Register Access"), nullptr);
        EXPECT_EQ(findTop(roots[port], "Direct PX Access"), nullptr);

        // Node by node, in creation order, the applet's rows.
        ASSERT_EQ(visits.size(), rows.size());
        // From here visits[i] and rows[i] describe the same node. That holds because both lists
        // are in creation order and their sizes were just found equal; with unequal sizes the
        // index could run past the end of visits.
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& r = *rows[i].row;
            const Node* n = visits[i].node;
            SCOPED_TRACE(r.name);
            // Must stop the test on a mismatch, because the switch below picks the member of the
            // node's value by the row's kind.
            ASSERT_EQ(n->kind, kindOf(r.kind));
            EXPECT_EQ(text(n->description), r.label);
            if (rows[i].parent >= 0) {
                ASSERT_NE(visits[i].parent, nullptr);
                // Compares addresses: the parent met on the walk must be the very node found at
                // the parent row's index, not merely one with the same text.
                EXPECT_EQ(visits[i].parent, visits[static_cast<size_t>(rows[i].parent)].node);
            }
            // For a category only the kind, text and parent are compared; the fields below belong
            // to parameters.
            if (r.kind == NodeKind::Category) continue;
            EXPECT_EQ(text(n->name), r.name);
            EXPECT_EQ(n->id, r.id);
            EXPECT_EQ(n->accessMode, r.access);
            EXPECT_EQ(n->attribute, static_cast<int>(r.attribute));
            EXPECT_EQ(n->visible, 1);
            EXPECT_EQ(text(n->unit), r.unit);
            const auto& v = n->value;
            switch (r.kind) {
            case NodeKind::UInt32:
                EXPECT_EQ(v.u32.min, static_cast<uint32_t>(r.minimum));
                // The simulator's pixel frequency is left out here, since its maximum may already
                // differ from the row once the grabber is open. Its minimum and increment must
                // still match.
                if (!maximumMayChange(r.id)) {
                    EXPECT_EQ(v.u32.max, static_cast<uint32_t>(r.maximum));
                }
                EXPECT_EQ(v.u32.inc, static_cast<uint32_t>(r.increment));
                break;
            case NodeKind::Double:
                // Compared without a tolerance, since the tree must hold the same double that the
                // row states.
                EXPECT_EQ(v.dbl.min, r.minimumReal);
                if (!maximumMayChange(r.id)) {
                    EXPECT_EQ(v.dbl.max, r.maximumReal);
                }
                EXPECT_EQ(v.dbl.inc, r.incrementReal);
                break;
            case NodeKind::Enumeration: {
                // A row refers to its entries by an index into the value tables. The count is
                // asserted first because it bounds the three parallel arrays of the node: names
                // holds the displayed text, descriptions the symbolic name.
                const auto entries = c.tables().valueTables[static_cast<size_t>(r.valueTable)].entries;
                ASSERT_EQ(v.enumeration.count, static_cast<int>(entries.size()));
                for (size_t e = 0; e < entries.size(); ++e) {
                    EXPECT_STREQ(v.enumeration.names[e], entries[e].displayText);
                    EXPECT_EQ(v.enumeration.values[e], entries[e].value);
                    EXPECT_STREQ(v.enumeration.descriptions[e], entries[e].symbolicName);
                }
                break;
            }
            case NodeKind::String:
                EXPECT_EQ(text(v.string.initial), r.initialText);
                break;
            // The remaining kinds have no check of their limits here; their common fields were
            // compared above.
            default:
                break;
            }
        }
    }
    // The ports hold distinct records with the same content.
    if (ports > 1) {
        EXPECT_NE(roots[0], roots[1]);
    }
}

TEST(DescGrayApplet, SpotValuesOfTheTable) {
    // This test does not use the DescApplet fixture, so it loads the host itself before it builds
    // the applet's interface.
    ASSERT_NE(preloadHost(), nullptr);
    AppletApi api{appletPath(vexa::facts::appletOfColour("dual_line", "gray").name)};
    Grabber g(api);
    ASSERT_TRUE(g.open());
    const Node* root = api.Fg_getParameterInfo(g.handle(), 1);
    ASSERT_NE(root, nullptr);
    const Node* link = findTop(root, "Camera Link");
    ASSERT_NE(link, nullptr);
    // Asserted because the pixel clock is taken by position as the fourth child; with fewer
    // children the index 3 would lie outside the array.
    ASSERT_EQ(link->value.category.childCount, 4);
    const Node* clock = link->value.category.children[3];
    EXPECT_EQ(text(clock->name), "FG_CAMERA_LINK_PIXEL_CLOCK");
    EXPECT_EQ(clock->value.u32.max, 85u);
    EXPECT_EQ(text(clock->unit), "MHz");
    EXPECT_EQ(clock->slot, 1);
    const Node* trigger = findTop(root, "Line Trigger / ExSync");
    ASSERT_NE(trigger, nullptr);
    const Node* exsync = findChild(trigger, "ExSync Output");
    ASSERT_NE(exsync, nullptr);
    const Node* exposure = findChild(exsync, "FG_LINEEXPOSURE");
    ASSERT_NE(exposure, nullptr);
    EXPECT_EQ(exposure->value.dbl.max, 1048.0);
    // The tree holds the micro sign as the single Latin-1 byte B5. A UTF-8 literal would be the
    // two bytes C2 B5, which is the form found in the XML document.
    EXPECT_EQ(text(exposure->unit), "\xB5s");
    EXPECT_EQ(exposure->attribute, 2);
    const Node* misc = findTop(root, "Miscellaneous");
    ASSERT_NE(misc, nullptr);
    // Without this flag the loop would also pass for a tree that has no software trigger at all,
    // as its checks would then never run.
    bool sawApply = false;
    for (const Visit& v : creationOrder(root)) {
        if (text(v.node->name) == "FG_SENDSOFTWARETRIGGER") {
            ASSERT_EQ(v.node->value.enumeration.count, 1);
            EXPECT_STREQ(v.node->value.enumeration.names[0], "Apply");
            EXPECT_EQ(v.node->value.enumeration.values[0], 1);
            sawApply = true;
        }
    }
    EXPECT_TRUE(sawApply);
}

// The node of a parameter (or the first category of that text) in a port's tree.
const Node* findNode(const Node* root, const std::string& name) {
    // Searches the whole tree and takes the first match in creation order. For a category text
    // that occurs more than once, use findChild below the wanted parent instead.
    for (const Visit& v : creationOrder(root))
        if (text(v.node->name) == name || (v.node->kind == 0 && text(v.node->description) == name))
            return v.node;
    return nullptr;
}

std::vector<std::pair<std::string, int>> entriesOf(const Node* n) {
    std::vector<std::pair<std::string, int>> out;
    // Keeps the order of the tree, so a comparison with an expected list checks the order of the
    // entries as well as their content.
    for (int e = 0; e < n->value.enumeration.count; ++e)
        out.emplace_back(n->value.enumeration.names[e], n->value.enumeration.values[e]);
    return out;
}

// The names of a category's children; a category child by its text.
std::vector<std::string> childNames(const Node* category) {
    std::vector<std::string> out;
    for (int i = 0; i < category->value.category.childCount; ++i) {
        const Node* c = category->value.category.children[i];
        out.push_back(text(c->kind == 0 ? c->description : c->name));
    }
    return out;
}

// Values that the trees of both area-scan families state alike (the trigger-output selects
// list `outputSources` entries), read from one port's tree.
void expectAreaTreeValues(const Node* root, int outputSources) {
    auto node = [&](const std::string& name) {
        // Reports a missing name but returns null and lets the test go on. Callers that cannot do
        // without the node assert it before they use it.
        const Node* n = findNode(root, name);
        EXPECT_NE(n, nullptr) << name;
        return n;
    };
    const Node* rate = node("FG_TRIGGER_FRAMESPERSECOND");
    ASSERT_NE(rate, nullptr);
    // The minimum is the fifteen-digit decimal value and not the quotient itself. 125000000 /
    // 4294967296 is 0.029103830456733703..., slightly larger, which is why the next line expects a
    // strict "less than".
    EXPECT_EQ(rate->value.dbl.min, 0.0291038304567337);
    EXPECT_LT(rate->value.dbl.min, 125000000.0 / 4294967296.0);
    EXPECT_EQ(rate->value.dbl.max, 12500000.0);
    // 0x1p-52 is 2^-52, about 2.2e-16, the distance from 1.0 to the next larger double.
    EXPECT_EQ(rate->value.dbl.inc, 0x1p-52);
    EXPECT_EQ(text(rate->unit), "Hz");
    for (const char* micro : {"FG_TRIGGERIN_DEBOUNCE", "FG_TRIGGER_PULSEFORMGEN3_WIDTH"}) {
        ASSERT_NE(node(micro), nullptr);
        EXPECT_EQ(text(node(micro)->unit), "\xB5s") << micro;
    }
    EXPECT_EQ(text(node("FG_TRIGGERIN_SRC")->unit), "");  // no unit: the empty text
    EXPECT_EQ(node("Trigger Input")->unit, nullptr);       // a category has none
    // 4294967294 is 2^32 - 2, one less than the largest unsigned 32-bit value, so a limit taken
    // from the type's own maximum would fail here.
    EXPECT_EQ(node("FG_TRIGGERIN_DOWNSCALE_PHASE")->value.u32.max, 4294967294u);
    EXPECT_EQ(node("FG_DEBUGWRITEPIXEL")->value.u64.max, (uint64_t{1} << 57) - 1);
    EXPECT_EQ(node("FG_SYSTEMMONITOR_FPGA_DNA")->value.u64.inc, 0u);
    EXPECT_EQ(text(node("FG_SYSTEMMONITOR_FPGA_VCC_INT")->description), "FGPA Vcc Int");
    for (const char* zero :
         {"FG_APPLET_VERSION", "FG_APPLET_REVISION", "FG_DMASTATUS", "FG_LUT_IN_BITS", "FG_LUT_OUT_BITS"}) {
        const auto& v = node(zero)->value.u32;
        EXPECT_EQ(v.min + v.max + v.inc, 0u) << zero;
    }
    for (const char* apply :
         {"FG_TRIGGERIN_STATS_PULSECOUNT_CLEAR", "FG_TRIGGERIN_STATS_MINMAXFREQUENCY_CLEAR",
          "FG_TRIGGER_EXCEEDED_PERIOD_LIMITS_CLEAR", "FG_TRIGGEROUT_STATS_PULSECOUNT_CLEAR",
          "FG_MISSING_CAMERA_FRAME_RESPONSE_CLEAR", "FG_DEBUGINSERT"}) {
        // These enumerations work as commands: value 1 is their only entry, so there is no second
        // value to choose or to return to.
        EXPECT_EQ(entriesOf(node(apply)), (std::vector<std::pair<std::string, int>>{{"Apply", 1}})) << apply;
        EXPECT_STREQ(node(apply)->value.enumeration.descriptions[0], "FG_APPLY");
    }
    // The three selects belong to different outputs but offer the same number of sources. The
    // caller passes the number because it differs by family: 50 in the dual area-scan trees, 42 in
    // the single ones.
    for (const char* select : {"FG_TRIGGERCC_SELECT0", "FG_TRIGGEROUT_SELECT_GPO_7",
                               "FG_TRIGGEROUT_SELECT_FRONT_GPO_1"})
        EXPECT_EQ(node(select)->value.enumeration.count, outputSources) << select;
    // Two "Statistics" categories, one for the trigger input, one for the digital output.
    EXPECT_EQ(childNames(findChild(node("Trigger Input"), "Statistics")).front(), "FG_TRIGGERIN_STATS_SOURCE");
    EXPECT_EQ(childNames(findChild(node("Digital Output"), "Statistics")).front(),
              "FG_TRIGGER_EXCEEDED_PERIOD_LIMITS");

}

// Values of the dual area-scan trees stated exactly, on both ports of every applet.
using DescAreaTree = DescApplet;

TEST_P(DescAreaTree, TreesHoldTheirExactValues) {
    const AppletFacts& a = *GetParam();
    Grabber g(api);
    ASSERT_TRUE(g.open());
    const std::string colour = a.text("colour");
    for (int port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        const Node* root = api.Fg_getParameterInfo(g.handle(), port);
        ASSERT_NE(root, nullptr);
        auto node = [&](const std::string& name) {
            const Node* n = findNode(root, name);
            EXPECT_NE(n, nullptr) << name;
            return n;
        };

        // Port 1 alone offers the synchronized trigger mode, last.
        std::vector<std::pair<std::string, int>> modes = {{"Generator", 1}, {"External", 2}, {"Software", 4}};
        if (port == 1) modes.emplace_back("Synchronized", 3);
        ASSERT_NE(node("FG_AREATRIGGERMODE"), nullptr);
        EXPECT_EQ(entriesOf(node("FG_AREATRIGGERMODE")), modes);
        // The entries are not sorted by value. On port 1 index 3 is "Synchronized" with value 3,
        // placed after "Software" with value 4; on port 0 the last index is 2, "Software".
        EXPECT_STREQ(node("FG_AREATRIGGERMODE")->value.enumeration.descriptions[port == 1 ? 3 : 2],
                     port == 1 ? "ATM_SYNCHRONIZED" : "ATM_SOFTWARE");

        expectAreaTreeValues(root, 50);

        // What the applets' colours change.
        const Node* format = node("FG_FORMAT");
        const Node* width = node("FG_WIDTH");
        const Node* lut = findTop(root, "Lookup Table");
        // Asserted together, because the branches below read through these pointers directly.
        ASSERT_TRUE(format && width && lut);
        if (colour == "gray") {
            EXPECT_EQ(format->value.enumeration.count, 4);
            EXPECT_EQ(findNode(root, "FG_SCALINGFACTOR_RED"), nullptr);
            EXPECT_EQ(findTop(root, "Bayer Filter"), nullptr);
            const Node* values = node("FG_LUT_VALUE");
            // The gray applets have one table of 4096 elements up to 65535. The colour applets
            // instead have tables of their own per colour, of which the blue one is checked below:
            // 256 elements up to 255.
            EXPECT_EQ(values->value.intField.count, 4096);
            EXPECT_EQ(values->value.intField.max, 65535);
            EXPECT_EQ(childNames(lut), (std::vector<std::string>{"Applet Properties", "FG_LUT_ENABLE", "FG_LUT_TYPE",
                                                                 "FG_LUT_VALUE", "FG_LUT_CUSTOM_FILE",
                                                                 "FG_LUT_SAVE_FILE"}));
        } else {
            EXPECT_EQ(entriesOf(format), (std::vector<std::pair<std::string, int>>{{"Color 24bit", 2}}));
            EXPECT_STREQ(format->value.enumeration.descriptions[0], "FG_COL24");
            EXPECT_EQ(node("FG_LUT_VALUE_BLUE")->value.intField.count, 256);
            EXPECT_EQ(node("FG_LUT_VALUE_BLUE")->value.intField.max, 255);
            // The order of the three factors is part of the expectation: rgb trees begin with red,
            // bayer trees with green.
            EXPECT_EQ(childNames(findTop(root, "White Balance")),
                      colour == "rgb" ? (std::vector<std::string>{"FG_SCALINGFACTOR_RED", "FG_SCALINGFACTOR_BLUE",
                                                                  "FG_SCALINGFACTOR_GREEN"})
                                      : (std::vector<std::string>{"FG_SCALINGFACTOR_GREEN", "FG_SCALINGFACTOR_RED",
                                                                  "FG_SCALINGFACTOR_BLUE"}));
        }
        EXPECT_EQ(width->value.u32.inc, colour == "rgb" ? 1u : 4u);
        EXPECT_EQ(node("FG_HEIGHT")->value.u32.min, colour == "bayer" ? 4u : 1u);
        // The largest offset leaves room for the smallest height within 65535 lines: 65535 - 4 =
        // 65531 for bayer, 65535 - 1 = 65534 for the others.
        EXPECT_EQ(node("FG_YOFFSET")->value.u32.max, colour == "bayer" ? 65531u : 65534u);
        EXPECT_EQ(findTop(root, "Bayer Filter") != nullptr, colour == "bayer");
        // The settable geometry and format parameters carry access mode 3.
        for (const char* geometry : {"FG_TAPGEOMETRY", "FG_SENSORWIDTH", "FG_VANTAGEPOINT", "FG_XOFFSET", "FG_FORMAT"})
            EXPECT_EQ(node(geometry)->accessMode, 3) << geometry;
        EXPECT_EQ(node("FG_TIMEOUT")->accessMode, 7);
    }
}

// Values of the single area-scan trees stated exactly, per applet by its Camera Link
// interface and colour.
using DescSingleAreaTree = DescApplet;

// What one applet's tree must state. Limits that follow from another field, such as the maxima of
// the two offsets, are not stored but computed in the test.
struct SingleAreaTree {
    const char* interface;
    const char* colour;
    std::pair<const char*, int> firstCameraType;
    int cameraTypes;
    std::uint32_t widthMin, widthStep;  // FG_WIDTH; FG_XOFFSET's maximum is 16384 less the minimum
    std::uint32_t heightMin;            // FG_HEIGHT; FG_YOFFSET's maximum is 65535 less it
    int lutElements, lutMaximum;        // each LUT parameter's elements and element maximum
    int formats;
};
// One row for each pairing of the three interfaces with the three colours. The first row, for
// example, has a smallest width of 8 and a smallest height of 4, which gives offset maxima of
// 16384 - 8 = 16376 and 65535 - 4 = 65531.
const SingleAreaTree kSingleAreaTrees[] = {
    {"cl-medium", "bayer", {"Medium 4 Tap 8bit", 208}, 5, 8, 4, 4, 4096, 4095, 2},
    {"cl-base", "bayer", {"Single Tap 8bit", 8}, 9, 8, 4, 1, 4096, 4095, 2},
    {"cl-medium", "rgb", {"24bit RGB Medium", 214}, 3, 8, 4, 1, 4096, 4095, 2},
    {"cl-base", "gray", {"Single Tap 8bit", 8}, 9, 8, 4, 1, 4096, 65535, 2},
    {"cl-medium", "gray", {"Medium 4 Tap 8bit", 208}, 5, 8, 4, 1, 4096, 4095, 2},
    {"cl-full", "rgb", {"8 Tap RGB 24Bit", 320}, 3, 8, 4, 1, 1024, 1023, 2},
    {"cl-full", "bayer", {"8 Tap 8bit", 308}, 3, 16, 8, 4, 1024, 1023, 2},
    {"cl-base", "rgb", {"1x24bit RGB (Parallel 8bit)", 500}, 1, 4, 1, 1, 256, 255, 1},
    {"cl-full", "gray", {"8 Tap 8bit", 308}, 3, 8, 8, 1, 1024, 1023, 3},
};

TEST_P(DescSingleAreaTree, TreesHoldTheirExactValues) {
    const AppletFacts& a = *GetParam();
    const SingleAreaTree* want = nullptr;
    // The row is found by interface and colour and not by the applet's name. An applet that
    // matches no row fails at the assertion below instead of going unchecked.
    for (const auto& t : kSingleAreaTrees)
        if (a.is("interface", t.interface) && a.is("colour", t.colour)) want = &t;
    ASSERT_NE(want, nullptr);
    const std::string colour = want->colour;
    const bool full = std::string(want->interface) == "cl-full";
    Grabber g(api);
    ASSERT_TRUE(g.open());
    const Node* root = api.Fg_getParameterInfo(g.handle(), 0);
    ASSERT_NE(root, nullptr);
    auto node = [&](const std::string& name) {
        const Node* n = findNode(root, name);
        EXPECT_NE(n, nullptr) << name;
        return n;
    };
    expectAreaTreeValues(root, 42);
    EXPECT_STREQ(node("FG_TRIGGEROUT_SELECT_GPO_0")->value.enumeration.names[0], "Vcc");
    EXPECT_EQ(entriesOf(node("FG_AREATRIGGERMODE")),
              (std::vector<std::pair<std::string, int>>{{"Generator", 1}, {"External", 2}, {"Software", 4}}));

    // Top-level categories, newest first, without the colour categories the applet lacks.
    std::vector<std::string> tops = {"Miscellaneous", "Camera Simulator", "Output Format", "Processing",
                                     "Lookup Table",  "Bayer Filter",     "White Balance", "Image Selector",
                                     "Overflow",      "Trigger",          "ROI",           "Tap Geometry",
                                     "Camera Link"};
    // Bayer applets keep all thirteen categories, rgb applets lose "Bayer Filter", and gray
    // applets lose that and "White Balance".
    std::erase_if(tops, [&](const std::string& t) {
        return (t == "Bayer Filter" && colour != "bayer") || (t == "White Balance" && colour == "gray");
    });
    std::vector<std::string> seen;
    for (const Node* n : topLevel(root)) seen.push_back(text(n->description));
    // Comparing the whole list also proves that no further category, such as a direct access
    // branch, is present.
    EXPECT_EQ(seen, tops);

    const Node* link = findTop(root, "Camera Link");
    ASSERT_NE(link, nullptr);
    const Node* camType = link->value.category.children[0];
    EXPECT_EQ(text(camType->name), "FG_CAMERA_LINK_CAMTYPE");
    ASSERT_EQ(camType->value.enumeration.count, want->cameraTypes);
    // The table's pair holds a plain character pointer. Converting it to a pair with std::string
    // makes the comparison look at the text and not at the address.
    EXPECT_EQ(entriesOf(camType).front(), (std::pair<std::string, int>{want->firstCameraType}));

    const auto& width = node("FG_WIDTH")->value.u32;
    EXPECT_EQ(width.min, want->widthMin);
    EXPECT_EQ(width.max, 16384u);
    EXPECT_EQ(width.inc, want->widthStep);
    // The largest offset still leaves room for the narrowest image: with a smallest width of 16 it
    // is 16384 - 16 = 16368. The offset moves in the same steps as the width.
    EXPECT_EQ(node("FG_XOFFSET")->value.u32.max, 16384u - want->widthMin);
    EXPECT_EQ(node("FG_XOFFSET")->value.u32.inc, want->widthStep);
    EXPECT_EQ(node("FG_HEIGHT")->value.u32.min, want->heightMin);
    EXPECT_EQ(node("FG_YOFFSET")->value.u32.max, 65535u - want->heightMin);
    EXPECT_EQ(node("FG_WIDTH")->accessMode, 3);
    EXPECT_EQ(node("FG_WIDTH")->attribute, 2);
    // The cl-full applets have no sensor height and offer two vantage points, the others have the
    // parameter and offer four. Comparing two booleans checks presence and absence in one line.
    EXPECT_EQ(findNode(root, "FG_SENSORHEIGHT") == nullptr, full);
    EXPECT_EQ(node("FG_VANTAGEPOINT")->value.enumeration.count, full ? 2 : 4);

    // Colour: white balance order, Bayer orders in table order, the LUT parameters.
    if (colour != "gray") {
        EXPECT_EQ(childNames(findTop(root, "White Balance")),
                  colour == "rgb" ? (std::vector<std::string>{"FG_SCALINGFACTOR_RED", "FG_SCALINGFACTOR_BLUE",
                                                              "FG_SCALINGFACTOR_GREEN"})
                                  : (std::vector<std::string>{"FG_SCALINGFACTOR_GREEN", "FG_SCALINGFACTOR_RED",
                                                              "FG_SCALINGFACTOR_BLUE"}));
    }
    if (colour == "bayer") {
        EXPECT_EQ(entriesOf(node("FG_BAYERINIT")).front(), (std::pair<std::string, int>{"Green Followed By Red", 3}));
    }
    const std::vector<std::string> luts = colour == "gray"
                                              ? std::vector<std::string>{"FG_LUT_VALUE"}
                                              : std::vector<std::string>{"FG_LUT_VALUE_RED", "FG_LUT_VALUE_GREEN",
                                                                         "FG_LUT_VALUE_BLUE"};
    for (const auto& lut : luts) {
        EXPECT_EQ(node(lut)->value.intField.count, want->lutElements) << lut;
        EXPECT_EQ(node(lut)->value.intField.max, want->lutMaximum) << lut;
    }
    // The gain's upper limit equals the number of lookup table elements, for example 256.0 for the
    // cl-base rgb applet and 4096.0 for the cl-medium ones.
    EXPECT_EQ(node("FG_PROCESSING_GAIN")->value.dbl.max, static_cast<double>(want->lutElements));
    const bool lutSwitch = colour == "gray" && want->lutMaximum == 65535;  // the Base gray applet alone
    EXPECT_EQ(findNode(root, "FG_LUT_ENABLE") != nullptr, lutSwitch);
    EXPECT_EQ(node("FG_FORMAT")->value.enumeration.count, want->formats);
    // In the table only the cl-base rgb row has a single format, so that applet alone lacks both
    // the bit alignment and the custom shift.
    const bool alignment = want->formats > 1 || colour == "gray";
    EXPECT_EQ(findNode(root, "FG_BITALIGNMENT") != nullptr, alignment);
    EXPECT_EQ(findNode(root, "FG_CUSTOM_BIT_SHIFT_RIGHT") != nullptr, alignment);
    // The host's own parameters are not described.
    for (const char* hostOwn : {"FG_NR_OF_DMAS", "FG_CAM_PORT", "FG_NR_OF_PROCESSES", "FG_TRANSFER_LEN"})
        EXPECT_EQ(findNode(root, hostOwn), nullptr) << hostOwn;
}

// --- the XML document -------------------------------------------------------------------

struct XmlFeature {
    // Everything is kept as text, because the comparison is made with the exact spelling of the
    // numbers in the document.
    std::string element;
    std::map<std::string, std::string> children;        // Min, Max, Inc, AccessMode of the feature
    std::vector<std::pair<std::string, std::string>> entries;  // EnumEntry name, value
};

std::string contentOf(xmlNode* node) {
    // libxml2 allocates the returned text and leaves it to the caller, so it is copied into the
    // string before xmlFree releases it. No content gives the empty string.
    xmlChar* c = xmlNodeGetContent(node);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

std::string attr(xmlNode* node, const char* name) {
    // The attribute's text is also a copy owned by the caller. A missing attribute reads as the
    // empty string and cannot be told from an empty one.
    xmlChar* a = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string s = a ? reinterpret_cast<const char*>(a) : "";
    xmlFree(a);
    return s;
}

// Parses the document (null when it is not well-formed) and collects its features by
// name, and the feature names that categories list.
struct XmlDocument {
    xmlDoc* doc = nullptr;
    std::map<std::string, XmlFeature> features;
    std::vector<std::string> listed;

    explicit XmlDocument(const std::string& text) {
        // A text that is not well-formed leaves doc null and both lists empty, so callers must
        // assert doc before they rely on the features. The options keep the parser off the network
        // and stop it from printing; the failure shows only in the null result.
        doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "applet.xml", nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (doc == nullptr) return;
        // Collected over the whole document before the listed names are filtered, because a
        // category may list another one that is defined further down.
        std::map<std::string, bool> categoryNames;
        for (xmlNode* n = xmlDocGetRootElement(doc)->children; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            const std::string element = reinterpret_cast<const char*>(n->name);
            if (element == "Category") {
                categoryNames[attr(n, "Name")] = true;
                for (xmlNode* p = n->children; p; p = p->next)
                    if (p->type == XML_ELEMENT_NODE) listed.push_back(contentOf(p));
                continue;
            }
            // Other elements, such as the IntReg registers behind the features, are no features
            // and must not enter the map, whose size is compared with the number of exported
            // nodes.
            if (element != "Integer" && element != "Float" && element != "Enumeration" &&
                element != "StringReg")
                continue;
            XmlFeature f{element, {}, {}};
            for (xmlNode* p = n->children; p; p = p->next) {
                if (p->type != XML_ELEMENT_NODE) continue;
                const std::string child = reinterpret_cast<const char*>(p->name);
                if (child == "EnumEntry") {
                    std::string value;
                    // The value is the text of the entry's last child element, whatever that
                    // element is called.
                    for (xmlNode* q = p->children; q; q = q->next)
                        if (q->type == XML_ELEMENT_NODE) value = contentOf(q);
                    f.entries.emplace_back(attr(p, "Name"), value);
                } else {
                    f.children[child] = contentOf(p);
                }
            }
            // A second feature of the same name would replace the first in this map. The list of
            // names keeps duplicates, so its size is checked separately.
            features[attr(n, "Name")] = f;
        }
        // Category names listed as pFeature of the root are not features.
        std::vector<std::string> kept;
        for (const auto& name : listed)
            if (!categoryNames.count(name)) kept.push_back(name);
        listed = kept;
    }
    // The object owns the parsed document and frees it once, which is why it is passed by
    // reference. xmlFreeDoc accepts null, so a failed parse needs no special case; the features
    // are string copies and do not point into the document.
    ~XmlDocument() { xmlFreeDoc(doc); }
};

bool exported(const Visit& v) {
    // The document covers unsigned and signed 32-bit integers, enumerations, strings and doubles.
    // Categories (0), 64-bit integers (9 and 12) and integer arrays (7) are no features in it.
    const int k = v.node->kind;
    if (k != 1 && k != 11 && k != 3 && k != 5 && k != 6) return false;
    if (v.node->visible == 0) return false;
    // Registers narrow enough for kind 1 would pass the test above, so they are excluded by the
    // text of their parent category.
    return !(v.parent && text(v.parent->description) == "Direct Register Access");
}

// Every exported node appears once with its limits and entries, and nothing else does.
void expectFeaturesMatchTree(const XmlDocument& xml, const Node* root) {
    size_t count = 0;
    for (const Visit& v : creationOrder(root)) {
        if (!exported(v)) {
            // A node that is not exported must be absent from the document too. Those without a
            // name have nothing to look up.
            if (v.node->name) {
                EXPECT_EQ(xml.features.count(v.node->name), 0u) << v.node->name;
            }
            continue;
        }
        ++count;
        const Node* n = v.node;
        SCOPED_TRACE(text(n->name));
        auto it = xml.features.find(text(n->name));
        // Ends this helper when the feature is missing, before the iterator is used. The calling
        // test itself goes on.
        ASSERT_NE(it, xml.features.end());
        const XmlFeature& f = it->second;
        switch (n->kind) {
        case 1:
            EXPECT_EQ(f.element, "Integer");
            EXPECT_EQ(f.children.at("Min"), std::to_string(n->value.u32.min));
            EXPECT_EQ(f.children.at("Max"), std::to_string(n->value.u32.max));
            break;
        case 11:
            EXPECT_EQ(f.element, "Integer");
            EXPECT_EQ(f.children.at("Min"), std::to_string(n->value.i32.min));
            EXPECT_EQ(f.children.at("Max"), std::to_string(n->value.i32.max));
            break;
        case 6:
            EXPECT_EQ(f.element, "Float");
            EXPECT_EQ(f.children.at("Min"), formatDouble(n->value.dbl.min));
            EXPECT_EQ(f.children.at("Max"), formatDouble(n->value.dbl.max));
            break;
        case 5:
            EXPECT_EQ(f.element, "StringReg");
            break;
        case 3: {
            EXPECT_EQ(f.element, "Enumeration");
            // The map sorts by value, because the document lists entries in ascending order while
            // the tree keeps table order. The modes 1, 2, 4, 3 of a dual area-scan port are thus
            // expected as 1, 2, 3, 4. For a value that occurs twice, the last symbolic name
            // counts.
            std::map<int, std::string> byValue;  // rows without a symbolic name are skipped
            for (int e = 0; e < n->value.enumeration.count; ++e)
                if (n->value.enumeration.descriptions[e])
                    byValue[n->value.enumeration.values[e]] = n->value.enumeration.descriptions[e];
            std::vector<std::pair<std::string, std::string>> want;
            for (const auto& [value, symbol] : byValue) want.emplace_back(symbol, std::to_string(value));
            EXPECT_EQ(f.entries, want);
            break;
        }
        }
    }
    // The loop has shown that each exported node has a feature. Equal totals now show that the
    // document has no others, and that categories list as many names as there are features.
    EXPECT_EQ(xml.features.size(), count);
    EXPECT_EQ(xml.listed.size(), count);
}

TEST_P(DescApplet, DocumentsOfBothPortsAreWellFormedAndMatchTheTree) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    std::vector<std::string> docs;
    for (int port = 0; port < GetParam()->ports; ++port) docs.push_back(document(g.handle(), port));
    // The ports' trees are alike unless the applet has rows of one port.
    bool portRows = false;
    // A single row bound to one port is enough to make the two documents differ. Without such a
    // row they must be equal to the last byte, so the comparison works in both directions.
    for (const auto& r : GetParam()->tables().descriptions) portRows |= r.port != vexa::tables::kEveryPort;
    if (docs.size() > 1) {
        EXPECT_EQ(docs[0] == docs[1], !portRows);
    }
    EXPECT_NE(docs[0].find(std::string("ModelName=\"") + GetParam()->name + "\""), std::string::npos);
    for (int port = 0; port < GetParam()->ports; ++port) {
        XmlDocument xml(docs[static_cast<size_t>(port)]);
        ASSERT_NE(xml.doc, nullptr) << "port " << port;
        expectFeaturesMatchTree(xml, api.Fg_getParameterInfo(g.handle(), port));
    }
}

TEST_P(DescApplet, BufferRulesOfTheDocumentCall) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    unsigned size = 0;
    // Called without a buffer, the function reports the size it needs, closing zero included, and
    // this counts as a success and not as an error.
    ASSERT_EQ(api.Fg_getParameterInfoXML(h, 0, nullptr, &size), 0);
    EXPECT_EQ(g.lastError(), 0);
    ASSERT_GT(size, 1000u);

    // The four extra bytes serve as a guard. A length of exactly size must suffice, the text must
    // end at size - 1, and the byte at index size must still be 'x'.
    std::vector<char> exact(size + 4, 'x');
    unsigned length = size;
    EXPECT_EQ(api.Fg_getParameterInfoXML(h, 0, exact.data(), &length), 0);
    EXPECT_EQ(length, size);
    EXPECT_EQ(std::strlen(exact.data()), size - 1);
    EXPECT_EQ(exact[size], 'x');

    std::vector<char> shortBuffer(size, 'x');
    // One byte too few is refused as a whole: the length keeps the caller's value and the first
    // byte of the buffer is untouched, so no shortened text is delivered.
    length = size - 1;
    EXPECT_EQ(api.Fg_getParameterInfoXML(h, 0, shortBuffer.data(), &length), -500);
    EXPECT_EQ(g.lastError(), -500);
    EXPECT_EQ(length, size - 1);
    EXPECT_EQ(shortBuffer[0], 'x');

    length = 0;
    // A length of zero with a real buffer is a buffer that is too small and not a question for the
    // size; only a null buffer asks for that. A null length pointer gives the same error.
    EXPECT_EQ(api.Fg_getParameterInfoXML(h, 0, shortBuffer.data(), &length), -500);
    EXPECT_EQ(api.Fg_getParameterInfoXML(h, 0, nullptr, nullptr), -500);
    length = size;
    // The buffer is large enough here, so the error can only come from the port. Port numbers run
    // from 0 to ports - 1; both ends are tried, and the length stays as it was.
    EXPECT_EQ(api.Fg_getParameterInfoXML(h, GetParam()->ports, exact.data(), &length), -2075);
    EXPECT_EQ(g.lastError(), -2075);
    EXPECT_EQ(api.Fg_getParameterInfoXML(h, -1, nullptr, &length), -2075);
    EXPECT_EQ(length, size);

    // Stands for a handle that is not null but leads to memory holding only a null pointer. It
    // must be refused with -2001 just like a null handle.
    void* empty = nullptr;
    EXPECT_EQ(api.Fg_getParameterInfoXML(reinterpret_cast<VexaGrabber*>(&empty), 0, nullptr,
                                         &length), -2001);
    EXPECT_EQ(api.Fg_getParameterInfoXML(nullptr, 0, nullptr, &length), -2001);
    EXPECT_EQ(api.Fg_getParameterInfo(nullptr, 0), nullptr);
}

// The access mode of a feature's register in a document ("RW", "RO"); "" without one.
std::string registerAccess(const std::string& doc, const std::string& name) {
    // The access mode is read from the register named after the feature with "_Reg" added. The
    // search takes the first AccessMode after that opening tag, so the register must carry one
    // itself, or the next element's would be found.
    const size_t at = doc.find("<IntReg Name=\"" + name + "_Reg\">");
    const size_t mode = doc.find("<AccessMode>", at);
    if (at == std::string::npos || mode == std::string::npos) return "";
    // 12 is the length of the opening tag <AccessMode>, so the result begins right behind it and
    // ends before the closing tag.
    return doc.substr(mode + 12, doc.find("</AccessMode>", mode) - mode - 12);
}

// The setters rewrite the records of the applets' own trees, and the documents show them:
// the software trigger is read-only in the external trigger mode only, and the x offset's
// maximum follows the width.
TEST_P(DescAreaTree, SettersRewriteTheirRecordsInTheTreesAndDocuments) {
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    constexpr int kAreaTriggerMode = 300200, kWidth = 100;
    auto set = [&](int id, int32_t value, int port) {
        return api.Fg_setParameterWithType(g.handle(), id, &value, port, 2);
    };
    for (int port = 0; port < 2; ++port) {
        SCOPED_TRACE(port);
        const Node* root = api.Fg_getParameterInfo(g.handle(), port);
        // The nodes are looked up once, before any setter runs. The checks below read through the
        // same pointers, so they pass only if the setters change the existing records and do not
        // build new ones.
        const Node* send = findNode(root, "FG_SENDSOFTWARETRIGGER");
        const Node* xOffset = findNode(root, "FG_XOFFSET");
        ASSERT_TRUE(send && xOffset);
        // Mode 2 is the external trigger, where the software trigger becomes read-only: access
        // mode 1 in the tree, "RO" in the document. Mode 1, the generator, restores 7 and "RW".
        ASSERT_EQ(set(kAreaTriggerMode, 2, port), 0);
        EXPECT_EQ(send->accessMode, 1);
        // The document is requested again after each setter, so it must be made from the current
        // records; a text kept from the first request would fail.
        EXPECT_EQ(registerAccess(document(g.handle(), port), "FG_SENDSOFTWARETRIGGER"), "RO");
        ASSERT_EQ(set(kAreaTriggerMode, 1, port), 0);
        EXPECT_EQ(send->accessMode, 7);
        EXPECT_EQ(registerAccess(document(g.handle(), port), "FG_SENDSOFTWARETRIGGER"), "RW");
        ASSERT_EQ(set(kWidth, 1000, port), 0);
        // The offset and the width together may not pass 16384, so a width of 1000 leaves 16384 -
        // 1000 = 15384.
        EXPECT_EQ(xOffset->value.u32.max, 15384u);
        XmlDocument xml(document(g.handle(), port));
        ASSERT_NE(xml.doc, nullptr);
        EXPECT_EQ(xml.features.at("FG_XOFFSET").children.at("Max"), "15384");
    }
}

// --- direct access branches --------------------------------------------------------------

// The applet's own design with three registers and a small group of extra parameters.
std::string designWithDirectAccess(const std::string& applet) {
    std::string design = readFile(buildDir() + "/designs/" + applet + ".hap");
    // The register widths lie on both sides of the limits that matter: 32 and 33 bits, where the
    // node kind changes, and 63, 64 and 100 bits, where the maximum reaches the end of 64 bits.
    // The texts hold a Latin-1 byte, a control character and XML's special characters, which the
    // document must cope with. The leading line break keeps the first register apart from the
    // design's last line.
    design +=
        "\nregister TestReg8 id=900005 bits=8 writable=1\n"
        "register TestReg12 id=900007 bits=12 writable=0\n"
        "register TestReg32 id=900001 bits=32 writable=1\n"
        "register TestReg33 id=900002 bits=33 writable=0\n"
        "register TestReg40 id=900008 bits=40 writable=1\n"
        "register TestReg63 id=900006 bits=63 writable=1\n"
        "register TestReg64 id=900003 bits=64 writable=1\n"
        "register TestReg100 id=900004 bits=100 writable=1\n"
        "group VexaTest desc=\"Test \\xB5 Group\"\n"
        "group VexaTest/Inner desc=\"Inner <&>\"\n"
        "param VexaTest_Inner_Gain id=1048000 type=double group=VexaTest/Inner min=0 max=2 "
        "desc=\"Gain \\xB5\\x01\"\n"
        "param VexaTest_Inner_Mode id=1048001 group=VexaTest/Inner entry=0:OFF entry=1:ON\n"
        "param VexaTest_Lut id=1048002 count=4 group=VexaTest\n";
    return design;
}

TEST_P(DescApplet, RegisterAndDirectDesignBranchesWhenSwitchedOn) {
    const std::string design = designWithDirectAccess(GetParam()->name);
    // A design file that cannot be opened reads as empty text, and the added lines alone are
    // shorter than 1000 characters, so this catches a missing file.
    ASSERT_GT(design.size(), 1000u);
    ASSERT_EQ(simrun_useDesign(design.c_str()), 0) << simrun_lastError();
    // Both switches are set only while the grabber object is built and are removed before it is
    // opened, so that they do not reach later tests. "1" and "yes" both count as on.
    setenv("VEXA_ENABLE_DRA", "1", 1);
    setenv("VEXA_ENABLE_DPXA", "yes", 1);
    Grabber g(api);
    unsetenv("VEXA_ENABLE_DRA");
    unsetenv("VEXA_ENABLE_DPXA");
    ASSERT_TRUE(g.open()) << g.error();
    auto* h = g.handle();

    // The catalogue's direct names; the register entries with their ids.
    std::map<std::string, int> dra;
    std::set<std::string> dpxa;
    for (int i = 0; i < api.Fg_getNrOfParameter(h); ++i) {
        const std::string name = text(api.Fg_getParameterName(h, i));
        // rfind with position 0 can match only at the start of the name, so it serves as a prefix
        // test. The registers keep their ids, to be compared with the ids of their nodes.
        if (name.rfind("DRA_", 0) == 0) dra[name] = api.Fg_getParameterId(h, i);
        if (name.rfind("DPXA_", 0) == 0) dpxa.insert(name);
    }
    ASSERT_GE(dra.size(), 5u);
    ASSERT_GT(dpxa.size(), 3u);
    // Wide registers get all their bits, at most the family's largest register maximum.
    const uint64_t wide = GetParam()->tables().descriptionOptions.registerMaximumCap;

    for (int port = 0; port < GetParam()->ports; ++port) {
        SCOPED_TRACE(port);
        const Node* root = api.Fg_getParameterInfo(h, port);
        ASSERT_NE(root, nullptr);
        // The two branches come last, so they are newest.
        const auto chain = topLevel(root);
        // The two branches are read by position below, so the chain must have at least two
        // members.
        ASSERT_GE(chain.size(), 2u);
        EXPECT_EQ(text(chain[0]->description), "Direct PX Access");
        EXPECT_EQ(text(chain[1]->description), "Direct Register Access");

        const Node* regs = chain[1];
        // A register of n bits has the maximum 2^n - 1, for example 2^12 - 1 = 4095. Up to 32 bits
        // it is a node of kind 1, above that of kind 9. Writable registers have access mode 7, the
        // others 1.
        struct Want {
            const char* name;
            const char* description;
            int kind;
            uint64_t maximum;
            int access;
        } wants[] = {
            {"DRA_TestReg8", "TestReg8 (8)", 1, 255u, 7},
            {"DRA_TestReg12", "TestReg12 (12)", 1, 4095u, 1},
            {"DRA_TestReg32", "TestReg32 (32)", 1, 4294967295u, 7},
            {"DRA_TestReg33", "TestReg33 (33)", 9, 8589934591u, 1},
            {"DRA_TestReg40", "TestReg40 (40)", 9, 1099511627775u, 7},
            {"DRA_TestReg63", "TestReg63 (63)", 9, 9223372036854775807u, 7},
            {"DRA_TestReg64", "TestReg64 (64)", 9, wide, 7},
            {"DRA_TestReg100", "TestReg100 (100)", 9, wide, 7},
        };
        // Equal counts, together with the lookup of each child's name, tie the branch to the
        // catalogue. A name that the catalogue lacks makes at() throw, which fails the test.
        ASSERT_EQ(regs->value.category.childCount, static_cast<int>(dra.size()));
        for (int i = 0; i < regs->value.category.childCount; ++i) {
            const Node* n = regs->value.category.children[i];
            EXPECT_EQ(n->id, dra.at(text(n->name)));
        }
        for (size_t i = 0; i < std::size(wants); ++i) {
            const Node* n = findChild(regs, wants[i].name);
            ASSERT_NE(n, nullptr) << wants[i].name;
            EXPECT_EQ(text(n->description), wants[i].description);
            EXPECT_EQ(n->kind, wants[i].kind);
            // The maximum is read from the member that fits the node's kind and widened to 64 bits
            // for the comparison.
            EXPECT_EQ(n->kind == 1 ? n->value.u32.max : n->value.u64.max, wants[i].maximum);
            EXPECT_EQ(n->accessMode, wants[i].access);
            EXPECT_EQ(n->id, dra.at(wants[i].name));
            EXPECT_EQ(n->unit, nullptr);
        }

        // Every direct name of the catalogue has its node below the branch, and no other.
        std::set<std::string> described;
        std::vector<Visit> below;
        // The walk starts at the branch itself, which is a category and is skipped below along
        // with the mirrored groups, so only parameters are collected.
        walk(chain[0], nullptr, below);
        for (const Visit& v : below) {
            if (v.node->kind == 0) continue;
            described.insert(text(v.node->name));
            EXPECT_GT(v.node->id, 2000000);
        }
        EXPECT_EQ(described, dpxa);

        // The mirrored groups of the extra parameters; the array is not described.
        const Node* test = findChild(chain[0], "Test \xB5 Group");
        ASSERT_NE(test, nullptr);
        EXPECT_EQ(text(test->name), "VexaTest");
        // VexaTest holds a group and an array in the design, but only the group gets a node, so
        // one child is expected.
        ASSERT_EQ(test->value.category.childCount, 1);
        const Node* inner = test->value.category.children[0];
        EXPECT_EQ(text(inner->description), "Inner <&>");
        EXPECT_EQ(text(inner->name), "VexaTest_Inner");
        ASSERT_EQ(inner->value.category.childCount, 2);
        EXPECT_EQ(text(inner->value.category.children[0]->name), "DPXA_VexaTest_Inner_Gain");
        EXPECT_EQ(text(inner->value.category.children[1]->name), "DPXA_VexaTest_Inner_Mode");
        EXPECT_EQ(inner->value.category.children[0]->value.dbl.max, 2.0);
        // Direct design parameters get their id in the design plus 2000000, here 3048000, which
        // puts them above the bound checked for the whole branch.
        EXPECT_EQ(inner->value.category.children[0]->id, 2000000 + 1048000);
        EXPECT_EQ(inner->value.category.children[1]->id, 2000000 + 1048001);

        // The document stays well-formed with the copied host texts, leaves the registers
        // out and describes the direct design parameters.
        unsigned size = 0;
        ASSERT_EQ(api.Fg_getParameterInfoXML(h, port, nullptr, &size), 0);
        std::string doc(size, '\0');
        ASSERT_EQ(api.Fg_getParameterInfoXML(h, port, doc.data(), &size), 0);
        // The size includes the closing zero, which must go before the text is parsed.
        doc.resize(size - 1);
        XmlDocument xml(doc);
        ASSERT_NE(xml.doc, nullptr);
        expectFeaturesMatchTree(xml, root);
        EXPECT_EQ(doc.find("DRA_"), std::string::npos);
        // The Latin-1 byte B5 has become the UTF-8 pair C2 B5, and the control character 01 that
        // followed it is gone, as XML 1.0 does not allow it.
        EXPECT_NE(doc.find("<Description>Gain \xC2\xB5</Description>"), std::string::npos);
        EXPECT_NE(doc.find("<EnumEntry Name=\"ON\">"), std::string::npos);
    }
    // The chosen design is not tied to the grabber or the fixture, so it is given up here;
    // otherwise a later test could open an applet with the extra registers.
    simrun_useDesign(nullptr);
}

INSTANTIATE_TEST_SUITE_P(DescDualLine, DescApplet, ::testing::ValuesIn(vexa::facts::appletsOf("dual_line")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(DescDualArea, DescApplet, ::testing::ValuesIn(vexa::facts::appletsOf("dual_area")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(DescSingleArea, DescApplet, ::testing::ValuesIn(vexa::facts::appletsOf("single_area")),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(DescSingleLine, DescApplet, ::testing::ValuesIn(vexa::facts::appletsOf("single_line")),
                         vexa::facts::AppletName());
// The two tree suites share the DescApplet class through an alias but have names of their own.
// They therefore run only on the family given here, while the tests named DescApplet run on all
// four families.
INSTANTIATE_TEST_SUITE_P(DescSingleArea, DescSingleAreaTree,
                         ::testing::ValuesIn(vexa::facts::appletsOf("single_area")), vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(DescDualArea, DescAreaTree, ::testing::ValuesIn(vexa::facts::appletsOf("dual_area")),
                         vexa::facts::AppletName());

// The register maxima of an applet's trees for registers of 63 bits and more, which its
// family's options decide; narrower registers get all their bits in every family.
void expectWideRegisterMaxima(const AppletFacts& applet, uint64_t wide) {
    // Called from plain tests without the fixture, so it does the fixture's preparation itself
    // before the applet's interface is built.
    prepareStandIns();
    AppletApi api{appletPath(applet.name)};
    ASSERT_EQ(simrun_useDesign(designWithDirectAccess(applet.name).c_str()), 0) << simrun_lastError();
    // Only the register branch is switched on. It is then not second in the chain as in the test
    // above, which is why it is looked up by its text.
    setenv("VEXA_ENABLE_DRA", "1", 1);
    Grabber g(api);
    unsetenv("VEXA_ENABLE_DRA");
    ASSERT_TRUE(g.open()) << g.error();
    // The narrow registers act as a control: their maxima are the same in every family, so only
    // the last two rows depend on the argument.
    const struct {
        const char* name;
        uint64_t maximum;
    } wants[] = {{"DRA_TestReg8", 255u},
                 {"DRA_TestReg12", 4095u},
                 {"DRA_TestReg32", 4294967295u},
                 {"DRA_TestReg33", 8589934591u},
                 {"DRA_TestReg40", 1099511627775u},
                 {"DRA_TestReg63", 9223372036854775807u},
                 {"DRA_TestReg64", wide},
                 {"DRA_TestReg100", wide}};
    for (int port = 0; port < applet.ports; ++port) {
        SCOPED_TRACE(port);
        const Node* root = api.Fg_getParameterInfo(g.handle(), port);
        ASSERT_NE(root, nullptr);
        const Node* regs = findTop(root, "Direct Register Access");
        ASSERT_NE(regs, nullptr);
        for (const auto& want : wants) {
            const Node* n = findChild(regs, want.name);
            ASSERT_NE(n, nullptr) << want.name;
            // Registers of up to 32 bits keep their maximum in the 32-bit member, wider ones in
            // the 64-bit member.
            EXPECT_EQ(n->kind == 1 ? n->value.u32.max : n->value.u64.max, want.maximum) << want.name;
        }
    }
    simrun_useDesign(nullptr);
}

// The dual area-scan family stops at the largest signed 64-bit value (its family.json).
TEST(DescAreaApplet, WideRegistersStopAtTheLargestSigned64BitValue) {
    // The value is 2^63 - 1, so registers of 63, 64 and 100 bits all get the same maximum in this
    // family.
    expectWideRegisterMaxima(vexa::facts::appletOfColour("dual_area", "bayer"), 9223372036854775807u);
}

// The single families describe a register of n bits with all n bits set, all 64 for 64 bits
// and more.
TEST(DescSingleAreaApplet, WideRegistersHaveAllTheirBitsSet) {
    // The value is 2^64 - 1, the most a 64-bit field can hold, so the 100-bit register cannot
    // state more than the 64-bit one. One applet is enough, since the family's options decide the
    // limit.
    expectWideRegisterMaxima(*vexa::facts::appletsOf("single_area").front(), 18446744073709551615u);
}
TEST(DescSingleLineApplet, WideRegistersHaveAllTheirBitsSet) {
    expectWideRegisterMaxima(*vexa::facts::appletsOf("single_line").front(), 18446744073709551615u);
}

}  // namespace
