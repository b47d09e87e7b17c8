// The description builder engine on small fixtures: generated rows, the register block
// and the direct design-parameter block.
#include "DescriptionBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vexa::persist;
using vexa::tables::DescriptionRow;
using vexa::tables::NodeKind;
using vexa::tables::ParameterValueEntry;
using vexa::tables::ValueTable;

// Turns a null pointer into the visible text "<null>", so a comparison can tell a missing string
// from an empty one. Constructing std::string from null directly would be undefined behaviour.
std::string text(const char* t) { return t ? t : "<null>"; }

// Does no bounds or kind check: the caller must pass a category and an index below its childCount.
// That is why the tests use ASSERT on childCount before they call it; an EXPECT would carry on and
// read past the children.
ParameterInfoNode* child(const ParameterInfoNode* category, int i) {
    return category->value.category.children[i];
}

// --- generated rows ---------------------------------------------------------------------

const std::string kLongDisplay(300, 'x');
// The values 0, 2, -1 differ from the indexes 0, 1, 2 in the later entries, so a builder that
// stored the index instead of the value would be caught. The second entry borrows the characters
// of kLongDisplay, which must therefore stay defined above this array.
const ParameterValueEntry kModes[] = {
    {"Free Run", 0, "FREE_RUN"}, {kLongDisplay.c_str(), 2, "LONG"}, {"Other", -1, "FG_OTHER"}};
// A row's valueTable is an index into this array, so 0 selects kModes.
const ValueTable kTables[] = {{"Modes", kModes}};

// Fills the fields that every fixture row shares; callers then adjust the row through rows.back().
// A valueTable of -1 means that no table is attached, and port keeps its default, with which a row
// is built on whichever port is asked for.
DescriptionRow row(NodeKind kind, const char* name, int parent, int id, const char* label) {
    DescriptionRow r{};
    r.kind = kind;
    r.name = name;
    r.parent = parent;
    r.id = id;
    r.access = kind == NodeKind::Category ? 0 : 7;
    r.valueTable = -1;
    r.initialText = "";
    r.unit = "";
    r.label = label;
    r.attribute = 1;
    return r;
}

// Eleven rows: three categories and eight parameters. The parent argument is the index of another
// row in this vector, or -1 for top level, and the trailing numbers give those indexes. Inserting
// a row in the middle shifts every later index, so parents and the expected counts in the tests
// must then be adjusted.
std::vector<DescriptionRow> fixtureRows() {
    std::vector<DescriptionRow> rows;
    rows.push_back(row(NodeKind::Category, "Top", -1, 0, "Top"));                   // 0
    rows.push_back(row(NodeKind::Enumeration, "FG_MODE", 0, 10, "Mode"));           // 1
    rows.back().valueTable = 0;
    rows.push_back(row(NodeKind::Category, "Sub", 0, 0, "Sub"));                    // 2
    rows.push_back(row(NodeKind::UInt32, "FG_U32", 2, 11, "U32"));                  // 3
    rows.back().minimum = 8;
    // The largest unsigned 32-bit value; it would turn into -1 if the builder passed it through a
    // signed 32-bit integer.
    rows.back().maximum = 4294967295;
    rows.back().increment = 4;
    rows.back().access = 3;
    rows.back().attribute = 2;
    rows.back().unit = "pixel";
    rows.push_back(row(NodeKind::Int64, "FG_I64", 2, 12, "I64"));                   // 4
    // This is -(2^32), which needs more than 32 bits, so a narrowed limit would show up as 0.
    rows.back().minimum = -4294967296;
    rows.back().maximum = 4294967295;
    rows.back().increment = 1;
    rows.back().access = 1;
    // The hex escape ends at "s" because that is not a hex digit, which leaves two bytes: 0xB5,
    // the Latin-1 micro sign, and "s".
    rows.back().unit = "\xB5s";
    rows.push_back(row(NodeKind::Category, "Second", -1, 0, "Second"));             // 5
    rows.push_back(row(NodeKind::UInt64, "FG_U64", 5, 13, "U64"));                  // 6
    // The one is made 64 bits wide before the shift; shifting a 32-bit int by 57 would be
    // undefined.
    rows.back().maximum = (std::int64_t{1} << 57) - 1;
    rows.back().increment = 1;
    rows.push_back(row(NodeKind::Double, "FG_D", 5, 14, "D"));                      // 7
    // Floating-point limits have fields of their own, since the integer ones could not hold 0.512.
    rows.back().minimumReal = 0.512;
    rows.back().maximumReal = 1048;
    rows.back().incrementReal = 0.008;
    rows.push_back(row(NodeKind::String, "FG_S", 5, 15, "S"));                      // 8
    rows.back().initialText = "*.lut";
    rows.push_back(row(NodeKind::IntArray, "FG_A", 5, 16, "A"));                    // 9
    rows.back().elementCount = 4096;
    rows.back().maximum = 4095;
    rows.back().increment = 1;
    rows.push_back(row(NodeKind::Int32, "FG_I32", 5, 17, "I32"));                   // 10
    rows.back().minimum = -1;
    rows.back().maximum = 3;
    rows.back().increment = 1;
    return rows;
}

// Builds the fixture into slot 1 of a two-slot table, then checks it twice: by walking the tree
// from the root and by looking nodes up in the id map. Slot 0 must stay empty, which shows that
// the port argument selects the slot.
TEST(DescGenerated, RowsBecomeTheTreeInCreationOrder) {
    ParameterInfoTable table(2);
    const auto rows = fixtureRows();
    DescriptionNodes nodes;
    addGeneratedDescriptions(table, 1, rows, kTables, nodes);
    EXPECT_EQ(table.getRoot(0), nullptr);

    // Newest top-level category first.
    const ParameterInfoNode* second = table.getRoot(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(text(second->description), "Second");
    // Top-level categories are chained through next with the latest at the head, whereas children
    // keep row order. "Top" was added first and so ends the chain.
    const ParameterInfoNode* top = second->next;
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(text(top->description), "Top");
    EXPECT_EQ(top->next, nullptr);
    ASSERT_EQ(top->value.category.childCount, 2);
    ASSERT_EQ(second->value.category.childCount, 5);
    // Index 1, because FG_MODE comes before "Sub" among the rows whose parent is row 0.
    const ParameterInfoNode* sub = child(top, 1);
    EXPECT_EQ(text(sub->parentName), "Top");
    EXPECT_EQ(sub->depth, 1);
    ASSERT_EQ(sub->value.category.childCount, 2);

    // Every parameter, and nothing else, is in the map under its id, in slot 1.
    EXPECT_EQ(nodes.size(), 8u);
    for (const auto& [id, node] : nodes) {
        EXPECT_EQ(node->id, id);
        EXPECT_EQ(node->slot, 1);
        EXPECT_EQ(node->visible, 1);
        EXPECT_NE(node->kind, PARAMINFO_CATEGORY);
    }

    const ParameterInfoNode* u32 = nodes.at(11);
    // The map must point at the very node that hangs in the tree, not at a copy; hence the pointer
    // comparison.
    EXPECT_EQ(u32, child(sub, 0));
    EXPECT_EQ(u32->kind, PARAMINFO_UINT32);
    EXPECT_EQ(text(u32->description), "U32");
    EXPECT_EQ(text(u32->name), "FG_U32");
    EXPECT_EQ(u32->accessMode, 3);
    EXPECT_EQ(u32->attribute, 2);
    EXPECT_EQ(u32->value.u32.min, 8u);
    EXPECT_EQ(u32->value.u32.max, 4294967295u);
    EXPECT_EQ(u32->value.u32.inc, 4u);
    EXPECT_EQ(text(u32->unit), "pixel");

    const ParameterInfoNode* i64 = nodes.at(12);
    EXPECT_EQ(i64->kind, PARAMINFO_INT64);
    EXPECT_EQ(i64->value.i64.min, -4294967296);
    EXPECT_EQ(i64->accessMode, 1);
    EXPECT_EQ(text(i64->unit), "\xB5s");  // kept as the Latin-1 bytes

    EXPECT_EQ(nodes.at(13)->value.u64.max, (std::uint64_t{1} << 57) - 1);
    EXPECT_EQ(nodes.at(14)->value.dbl.max, 1048.0);
    // Exact comparison of doubles is fine here, because the value is only carried over and never
    // computed.
    EXPECT_EQ(nodes.at(14)->value.dbl.inc, 0.008);
    EXPECT_EQ(text(nodes.at(15)->value.string.initial), "*.lut");
    EXPECT_EQ(text(nodes.at(15)->unit), "");  // an empty unit, not a missing one
    EXPECT_EQ(nodes.at(16)->kind, PARAMINFO_INT_FIELD);
    EXPECT_EQ(nodes.at(16)->value.intField.count, 4096);
    EXPECT_EQ(nodes.at(16)->value.intField.max, 4095);
    EXPECT_EQ(nodes.at(17)->value.i32.min, -1);
}

// Shows which text goes where: names receives the display text and descriptions the symbolic name.
// The order and the values follow the table unchanged.
TEST(DescGenerated, EnumerationEntriesFollowTheValueTable) {
    ParameterInfoTable table(1);
    const auto rows = fixtureRows();
    DescriptionNodes nodes;
    addGeneratedDescriptions(table, 0, rows, kTables, nodes);
    const ParameterInfoNode* e = nodes.at(10);
    ASSERT_EQ(e->kind, PARAMINFO_ENUM);
    ASSERT_EQ(e->value.enumeration.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e->value.enumeration.values[i], kModes[i].value);
        EXPECT_STREQ(e->value.enumeration.descriptions[i], kModes[i].symbolicName);
    }
    EXPECT_STREQ(e->value.enumeration.names[0], "Free Run");
    // The display text has 300 characters and 255 of them are kept.
    EXPECT_EQ(std::string(e->value.enumeration.names[1]), std::string(255, 'x'));  // cut
}

// A row of one port is made on that port only, in its place among the rows of every port.
TEST(DescGenerated, RowsOfOnePortAreMadeOnThatPortOnly) {
    const ParameterValueEntry shortModes[] = {{"Free Run", 0, "FREE_RUN"}};
    const ValueTable tables[] = {{"Modes", kModes}, {"Short", shortModes}};
    std::vector<DescriptionRow> rows;
    rows.push_back(row(NodeKind::Category, "Top", -1, 0, "Top"));
    rows.push_back(row(NodeKind::Enumeration, "FG_MODE", 0, 10, "Mode"));
    rows.back().valueTable = 1;
    rows.back().port = 0;
    rows.push_back(row(NodeKind::Enumeration, "FG_MODE", 0, 10, "Mode"));
    rows.back().valueTable = 0;
    rows.back().port = 1;
    rows.push_back(row(NodeKind::UInt32, "FG_U32", 0, 11, "U32"));
    ParameterInfoTable table(2);
    for (int port = 0; port < 2; ++port) {
        // A fresh map for each port, because both ports use the ids 10 and 11 and the size check
        // below would otherwise see leftovers.
        DescriptionNodes nodes;
        addGeneratedDescriptions(table, port, rows, tables, nodes);
        ASSERT_EQ(nodes.size(), 2u);
        const ParameterInfoNode* top = table.getRoot(port);
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->value.category.childCount, 2);
        // The enumeration stays ahead of FG_U32 on both ports, even though a different row
        // supplies it.
        EXPECT_EQ(child(top, 0), nodes.at(10));
        EXPECT_EQ(child(top, 1), nodes.at(11));
        EXPECT_EQ(nodes.at(10)->value.enumeration.count, port == 0 ? 1 : 3);
    }
}

// Bad references must be contained: an unknown table costs an enumeration only its entries, while
// an unusable parent costs the row itself. The other rows are still built.
TEST(DescGenerated, RowsWithoutAUsableParentOrTableAddNothingWrong) {
    std::vector<DescriptionRow> rows = fixtureRows();
    rows[1].valueTable = 7;  // no such table: an enumeration without entries
    // With both extra rows the list has 13 entries, so index 20 names no row that has already been
    // made.
    rows.push_back(row(NodeKind::UInt32, "FG_FORWARD", 20, 30, "Forward"));  // parent below
    // Row 3 is FG_U32, which cannot hold children.
    rows.push_back(row(NodeKind::UInt32, "FG_UNDER_PARAM", 3, 31, "Under"));  // parent a parameter
    ParameterInfoTable table(1);
    DescriptionNodes nodes;
    addGeneratedDescriptions(table, 0, rows, kTables, nodes);
    EXPECT_EQ(nodes.at(10)->value.enumeration.count, 0);
    EXPECT_EQ(nodes.count(30), 0u);
    EXPECT_EQ(nodes.count(31), 0u);
    // The eight fixture parameters remain, including the enumeration without entries; both extra
    // rows were dropped.
    EXPECT_EQ(nodes.size(), 8u);
}

// --- register block ---------------------------------------------------------------------

struct FakeRegister {
    // May be null, which stands for a register without a name.
    const char* name;
    std::int32_t id;
    std::int32_t width;
    bool writable;
};

// An in-memory register list with two ways of addressing: name() takes a position counted from 1,
// while bitWidth() and writable() take an id. The path from one to the other is position, name,
// idByName(), id. The test ids differ from the positions, so mixing the two up is noticed.
class FakeRegisters : public RegisterList {
public:
    explicit FakeRegisters(std::vector<FakeRegister> regs) : regs_(std::move(regs)) {}
    std::int32_t count() override { return static_cast<std::int32_t>(regs_.size()); }
    // Positions run from 1 to count(). Position 0 becomes a huge index after the subtraction, and
    // at() throws instead of reading outside the vector.
    const char* name(std::int32_t number) override { return regs_.at(number - 1).name; }
    // Null names are skipped because strcmp must not receive null. An unknown name gives -1, and
    // of two equal names the first wins.
    std::int32_t idByName(const char* name) override {
        for (const auto& r : regs_)
            if (r.name && std::strcmp(r.name, name) == 0) return r.id;
        return -1;
    }
    std::int32_t bitWidth(std::int32_t id) override { return find(id).width; }
    bool writable(std::int32_t id) override { return find(id).writable; }

private:
    // Throws for an unknown id, so a caller that passes a position or the -1 of a failed lookup
    // fails the test instead of getting made-up data.
    const FakeRegister& find(std::int32_t id) const {
        for (const auto& r : regs_)
            if (r.id == id) return r;
        throw std::out_of_range("register id");
    }
    std::vector<FakeRegister> regs_;
};

// A register of width w gets the maximum 2^w - 1, for example 255 for 8 bits and 8589934591 for
// 33. Up to 32 bits it becomes a UINT32 node, above that a UINT64 node. From 64 bits on the
// maximum stays at all ones, since a 64-bit value cannot hold more. The table runs twice, without
// and with the cap.
TEST(DescRegisters, WidthsKindsMaximaAndAccess) {
    constexpr std::uint64_t kAllOnes = std::numeric_limits<std::uint64_t>::max();
    constexpr std::uint64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        FakeRegister reg;
        int kind;
        std::uint64_t maximum;           // uncapped
        // Differs from the uncapped value only for widths 64 and 100; at 63 bits the maximum 2^63
        // - 1 equals the cap exactly.
        std::uint64_t cappedMaximum;     // capped at the largest signed 64-bit value
    } cases[] = {
        {{"R8", 5, 8, true}, PARAMINFO_UINT32, 255, 255},
        {{"R32", 6, 32, true}, PARAMINFO_UINT32, 4294967295u, 4294967295u},
        {{"R33", 7, 33, false}, PARAMINFO_UINT64, 8589934591u, 8589934591u},
        {{"R63", 8, 63, true}, PARAMINFO_UINT64, kInt64Max, kInt64Max},
        {{"R64", 9, 64, true}, PARAMINFO_UINT64, kAllOnes, kInt64Max},
        {{"R100", 10, 100, true}, PARAMINFO_UINT64, kAllOnes, kInt64Max},
        {{"R0", 11, 0, true}, PARAMINFO_UINT32, 0, 0},
    };
    std::vector<FakeRegister> regs;
    for (const Case& c : cases) regs.push_back(c.reg);
    // Placed in the middle on purpose: the builder has to skip it and carry on, and the children
    // after it must still line up with cases by index.
    regs.insert(regs.begin() + 2, FakeRegister{nullptr, 99, 8, true});  // no name: left out
    FakeRegisters list(regs);

    for (const bool capped : {false, true}) {
        ParameterInfoTable table(2);
        DescriptionNodes nodes;
        DescriptionOptions options;
        // The uncapped pass leaves this option at its default, which must let even the all-ones
        // maximum through.
        if (capped) options.registerMaximumCap = kInt64Max;
        addRegisterDescriptions(table, 1, list, options, nodes);
        const ParameterInfoNode* category = table.getRoot(1);
        ASSERT_NE(category, nullptr);
        EXPECT_EQ(text(category->description), "Direct Register Access");
        // Seven children from eight registers, as the nameless one gives no node.
        ASSERT_EQ(category->value.category.childCount, static_cast<int>(std::size(cases)));
        EXPECT_EQ(nodes.size(), std::size(cases));
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const ParameterInfoNode* n = child(category, static_cast<int>(i));
            // Adds the register name to each failure message below, which would otherwise not tell
            // which case failed.
            SCOPED_TRACE(c.reg.name);
            EXPECT_EQ(text(n->name), std::string("DRA_") + c.reg.name);
            // For example "R8 (8)" for the register R8 with a width of 8.
            EXPECT_EQ(text(n->description),
                      std::string(c.reg.name) + " (" + std::to_string(c.reg.width) + ")");
            // The offset keeps register nodes apart from the small ids of generated parameters:
            // register 5 becomes node 1000005.
            EXPECT_EQ(n->id, c.reg.id + 1000000);
            EXPECT_EQ(nodes.at(n->id), n);
            EXPECT_EQ(n->kind, c.kind);
            EXPECT_EQ(n->accessMode, c.reg.writable ? 7 : 1);
            // Register nodes have no unit at all, unlike generated rows, where an empty unit stays
            // an empty string.
            EXPECT_EQ(n->unit, nullptr);
            EXPECT_EQ(n->attribute, 1);
            EXPECT_EQ(n->visible, 1);
            const std::uint64_t want = capped ? c.cappedMaximum : c.maximum;
            // Only the value member that matches the node's kind may be read.
            if (c.kind == PARAMINFO_UINT32) {
                EXPECT_EQ(n->value.u32.max, want);
                EXPECT_EQ(n->value.u32.inc, 1u);
            } else {
                EXPECT_EQ(n->value.u64.max, want);
                EXPECT_EQ(n->value.u64.inc, 1u);
            }
        }
    }
}

// The category is created before any register is looked at, so it exists even when the list is
// empty.
TEST(DescRegisters, NoRegistersLeaveAnEmptyCategory) {
    FakeRegisters none({});
    ParameterInfoTable table(1);
    DescriptionNodes nodes;
    addRegisterDescriptions(table, 0, none, {}, nodes);
    ASSERT_NE(table.getRoot(0), nullptr);
    EXPECT_EQ(table.getRoot(0)->value.category.childCount, 0);
    EXPECT_TRUE(nodes.empty());
}

// --- direct design-parameter block ------------------------------------------------------

// A host tree, built as the host builds it (same record): top-level groups "Device" and
// "Board" (Board newest, so the root); Device/Trigger holds two parameters.
struct HostFixture {
    ParameterInfoTable host{1};
    // Points into host, so it is usable only as long as the fixture lives.
    const HostParameterInfoNode* root = nullptr;
    ParameterInfoNode* trigger = nullptr;

    // The host ids run from 5 to 9. Group names and descriptions mostly differ ("Device1" and
    // "Device"), so the tests can tell which of the two a copy used. The order of the addCategory
    // calls matters: the group added last becomes the root.
    HostFixture() {
        ParameterInfoNode* device = host.addCategory(0, nullptr, "Device");
        host.setCategoryName(device, "Device1");
        trigger = host.addCategory(0, device, "Trigger");
        host.setCategoryName(trigger, "Device1_Trigger");
        host.addNumberParameter<uint32_t>(trigger, "Period", "Trigger_Period", 1, 99, 1, 7, 1, 1, "ns", 5, 0);
        ParameterInfoNode* e = host.addEnumeration(trigger, "Mode", "Trigger_Mode", 2, 7, 2, 1,
                                                   nullptr, 6, 0);
        host.setEnumEntry(e, 0, "On", 1, "ON");
        // Without a symbolic name; the copy must keep this null rather than turn it into an empty
        // string.
        host.setEnumEntry(e, 1, "Off", 0, nullptr);
        // An array parameter, present so that the tests can check that this kind is not copied.
        host.addIntFieldParameter(device, "Lut", "Lut", 16, 0, 255, 1, 7, 1, 1, nullptr, 7, 0);
        ParameterInfoNode* board = host.addCategory(0, nullptr, "Board");
        host.setCategoryName(board, "Board");
        host.addNumberParameter<double>(board, "Temp \xB5", "Temperature", -40, 125, 0.5, 1, 1, 0, "C", 8, 0);
        host.addStringParameter(board, "Id", "BoardId", "abc", 1, 1, 1, nullptr, 9, 0);
        // Read only after "Board" has been added; taken earlier, the root would be "Device" and
        // "Board" could not be reached through next.
        root = reinterpret_cast<const HostParameterInfoNode*>(host.getRoot(0));
    }
};

// Makes the id map in the form the builder takes: {"Lut", 7} becomes "DPXA_Lut" with 2000007.
// std::map sorts by key, so the order in which callers list the pairs has no effect on the result.
std::map<std::string, int> directIds(std::initializer_list<std::pair<const char*, int>> designIds) {
    std::map<std::string, int> ids;
    for (auto [name, id] : designIds) ids[std::string("DPXA_") + name] = id + 2000000;
    return ids;
}

// Runs the same expectations for both search orders, because the choice may change how a host node
// is found but not the tree that comes out.
TEST(DescDirect, CopiesNodesUnderMirroredGroupsInKeyOrder) {
    for (const HostTreeSearch search : {HostTreeSearch::BreadthFirst, HostTreeSearch::DepthFirst}) {
        HostFixture fx;
        ParameterInfoTable table(2);
        DescriptionNodes nodes;
        DescriptionOptions options;
        options.search = search;
        // Deliberately not in key order, and with two entries that give no node: "Lut" is an array
        // and host id 77 does not exist.
        const auto ids = directIds({{"Trigger_Period", 5}, {"Trigger_Mode", 6}, {"Lut", 7},
                                    {"Missing", 77}, {"Temperature", 8}, {"BoardId", 9}});
        addDirectDesignDescriptions(table, 1, ids, fx.root, options, nodes);

        const ParameterInfoNode* direct = table.getRoot(1);
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(text(direct->description), "Direct PX Access");
        // Key order: BoardId, Temperature (one "Board" copy), then Trigger_Mode and
        // Trigger_Period (one "Device"/"Trigger" chain); the array and the missing id
        // leave nothing.
        ASSERT_EQ(direct->value.category.childCount, 2);
        // "Board" comes first because DPXA_BoardId is the smallest key; a group is created when
        // the first parameter inside it is copied, and then shared by the later ones.
        const ParameterInfoNode* board = child(direct, 0);
        const ParameterInfoNode* device = child(direct, 1);
        EXPECT_EQ(text(board->description), "Board");
        EXPECT_EQ(text(device->name), "Device1");
        ASSERT_EQ(board->value.category.childCount, 2);
        EXPECT_EQ(text(child(board, 0)->name), "DPXA_BoardId");
        EXPECT_EQ(text(child(board, 1)->name), "DPXA_Temperature");
        ASSERT_EQ(device->value.category.childCount, 1);
        const ParameterInfoNode* trigger = child(device, 0);
        EXPECT_EQ(text(trigger->description), "Trigger");
        EXPECT_EQ(text(trigger->name), "Device1_Trigger");
        // parentName holds the parent's description, "Device", not its name "Device1".
        EXPECT_EQ(text(trigger->parentName), "Device");
        ASSERT_EQ(trigger->value.category.childCount, 2);
        EXPECT_EQ(text(child(trigger, 0)->name), "DPXA_Trigger_Mode");
        EXPECT_EQ(text(child(trigger, 1)->name), "DPXA_Trigger_Period");

        // Six ids went in, less the array and the missing one.
        EXPECT_EQ(nodes.size(), 4u);
        for (const auto& [id, node] : nodes) {
            EXPECT_EQ(node->id, id);
            // The copies take the slot of the target port, here 1, although the host tree was
            // built in slot 0.
            EXPECT_EQ(node->slot, 1);
        }
        // Host id 5 plus the offset of 2000000.
        const ParameterInfoNode* period = nodes.at(2000005);
        EXPECT_EQ(period->kind, PARAMINFO_UINT32);
        EXPECT_EQ(period->value.u32.max, 99u);
        EXPECT_EQ(text(period->unit), "ns");
        const ParameterInfoNode* mode = nodes.at(2000006);
        EXPECT_EQ(mode->attribute, 2);
        ASSERT_EQ(mode->value.enumeration.count, 2);
        EXPECT_STREQ(mode->value.enumeration.descriptions[0], "ON");
        EXPECT_EQ(mode->value.enumeration.descriptions[1], nullptr);
        const ParameterInfoNode* temp = nodes.at(2000008);
        EXPECT_EQ(temp->visible, 0);  // copied from the host
        EXPECT_EQ(temp->value.dbl.min, -40.0);
        EXPECT_EQ(text(temp->description), "Temp \xB5");
        EXPECT_EQ(text(nodes.at(2000009)->value.string.initial), "abc");
        // count() is used because at() would throw for an absent id.
        EXPECT_EQ(nodes.count(2000007), 0u);
        EXPECT_EQ(nodes.count(2000077), 0u);
    }
}

// A null host tree counts as one in which nothing is found: the category is still made, and the
// requested id is left out without an error.
TEST(DescDirect, MissingHostTreeLeavesAnEmptyCategory) {
    ParameterInfoTable table(1);
    DescriptionNodes nodes;
    addDirectDesignDescriptions(table, 0, directIds({{"A", 1}}), nullptr, {}, nodes);
    ASSERT_NE(table.getRoot(0), nullptr);
    EXPECT_EQ(table.getRoot(0)->value.category.childCount, 0);
    EXPECT_TRUE(nodes.empty());
}

TEST(DescDirect, AHostTreeWhoseLinksRunInACircleStillEnds) {
    HostFixture fx;
    // The root's next sibling points back to the root, and a group lists its parent as
    // a child: a broken host tree must not hang the applet.
    auto* board = const_cast<HostParameterInfoNode*>(fx.root);
    HostParameterInfoNode* device = board->next;
    // First circle, among siblings: Board, Device, Board again.
    device->next = board;
    auto* trigger = reinterpret_cast<HostParameterInfoNode*>(fx.trigger);
    HostParameterInfoNode** kids = trigger->value.category.children;
    HostParameterInfoNode* saved = kids[0];
    // Second circle, between parent and child: Device, Trigger, Device. It takes the place of the
    // "Period" parameter, while "Mode" at index 1 can still be reached.
    kids[0] = device;
    ParameterInfoTable table(1);
    DescriptionNodes nodes;
    // "Nowhere" matches no node, so its search has to exhaust the whole tree and would run forever
    // if it followed the circles. "Trigger_Mode" then shows that a real parameter is still found.
    addDirectDesignDescriptions(table, 0, directIds({{"Nowhere", 1234}, {"Trigger_Mode", 6}}),
                                fx.root, {}, nodes);
    // Has to stay an EXPECT: a failing ASSERT would return at once and skip the repair of the
    // links below.
    EXPECT_EQ(nodes.size(), 1u);
    // Both links are put back before fx goes out of scope, so that its table is destroyed with the
    // tree it built. Device was the first group added, hence its next was null.
    kids[0] = saved;
    device->next = nullptr;
}

// Runs the whole build for two ports with each combination of the optional blocks. Generated rows
// come first, then registers, then direct access; since new categories go to the head of the
// chain, the expected lists read in reverse.
TEST(DescPort, BlocksComeInOrderAndOnlyWhenSwitchedOn) {
    const auto rows = fixtureRows();
    HostFixture fx;
    FakeRegisters regs({{"R", 3, 8, true}});
    const auto ids = directIds({{"BoardId", 9}});
    struct Case {
        bool registers;
        bool direct;
        std::vector<std::string> topLevel;  // newest first
    } cases[] = {
        {false, false, {"Second", "Top"}},
        {true, false, {"Direct Register Access", "Second", "Top"}},
        {false, true, {"Direct PX Access", "Second", "Top"}},
        {true, true, {"Direct PX Access", "Direct Register Access", "Second", "Top"}},
    };
    for (const Case& c : cases) {
        ParameterInfoTable table(2);
        // One map per port, as both ports use the same ids and would collide in a shared one.
        std::map<int, DescriptionNodes> byPort;
        const std::map<std::string, int> none;
        for (int port = 0; port < 2; ++port) {
            DescriptionSources sources;
            sources.rows = rows;
            sources.valueTables = kTables;
            // The two blocks are switched off in different ways: registers by a null pointer,
            // direct access by an empty id map.
            sources.registers = c.registers ? &regs : nullptr;
            sources.directDesignIds = c.direct ? &ids : &none;
            sources.hostTree = fx.root;
            buildPortDescriptions(table, port, sources, byPort[port]);
        }
        // Checked only after both ports are built, so that any damage port 1 did to port 0 would
        // show.
        for (int port = 0; port < 2; ++port) {
            std::vector<std::string> seen;
            for (const ParameterInfoNode* n = table.getRoot(port); n; n = n->next)
                seen.push_back(text(n->description));
            EXPECT_EQ(seen, c.topLevel) << port;
            // Each flag counts as 0 or 1, which fits because there is exactly one register and one
            // direct id: 8 nodes with both off, 10 with both on.
            EXPECT_EQ(byPort[port].size(), 8u + c.registers + c.direct);
            for (const auto& [id, node] : byPort[port]) EXPECT_EQ(node->slot, port);
        }
        // Both ports have their own nodes.
        EXPECT_NE(byPort[0].at(11), byPort[1].at(11));
    }
}

}  // namespace
