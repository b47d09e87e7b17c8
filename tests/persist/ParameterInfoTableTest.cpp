/*
 * Checks the in-memory parameter tree: how the adders link nodes, what they refuse and what each
 * kind of node stores. A table has a fixed number of slots, each with its own chain of top-level
 * categories; parameters and sub-categories hang in a category's child array. Tests create a
 * category first, because a parameter needs one of the same slot as its parent, and then read the
 * node fields directly. The setters are static and change the node they are handed, so slots stay
 * independent.
 */
#include "ParameterInfoTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Adds a read-only parameter with the range 0 to 85 for tests that care about linking and not
// about values. Parent and slot must agree, or the result is null.
ParameterInfoNode* addU32(ParameterInfoTable& t, ParameterInfoNode* parent, const char* name,
                          int slot = 0, int id = 1) {
    return t.addNumberParameter<uint32_t>(parent, "Label", name, 0, 85, 1, 1, 1, 1, "MHz", id, slot);
}

// Each new top-level category goes in at the head, so adding A, B, C gives the chain C, B, A. The
// previous pointers lead towards the newer nodes and are null at the root.
TEST(PersistParameterInfoTable, RootIsNewestTopLevelCategoryAndChainRunsBackwards) {
    ParameterInfoTable t(2);
    ParameterInfoNode* a = t.addCategory(0, nullptr, "A");
    ParameterInfoNode* b = t.addCategory(0, nullptr, "B");
    ParameterInfoNode* c = t.addCategory(0, nullptr, "C");
    ASSERT_EQ(t.getRoot(0), c);
    EXPECT_EQ(c->next, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(a->previous, b);
    EXPECT_EQ(b->previous, c);
    EXPECT_EQ(c->previous, nullptr);
    EXPECT_EQ(a->depth, 0);
    EXPECT_EQ(a->name, nullptr);
    EXPECT_EQ(a->parentName, nullptr);
}

TEST(PersistParameterInfoTable, GetRootAnswersNullForBadOrEmptySlots) {
    ParameterInfoTable t(2);
    t.addCategory(0, nullptr, "A");
    // Slot 1 exists but has no category; the others lie outside the two slots. A caller can't tell
    // these situations apart by the null result.
    for (int slot : {-1, 2, 1, 1000}) EXPECT_EQ(t.getRoot(slot), nullptr) << slot;
}

TEST(PersistParameterInfoTable, AddersRefuseAndChangeNothing) {
    ParameterInfoTable t(2);
    ParameterInfoNode* cat = t.addCategory(0, nullptr, "Cat");
    ParameterInfoNode* param = addU32(t, cat, "FG_P");
    ASSERT_NE(param, nullptr);
    // Each row breaks one rule and keeps the other arguments valid, so a refusal can be traced to
    // that rule. In the row with the foreign parent, slot 1 itself is valid, but the category
    // belongs to slot 0.
    struct Case {
        const char* what;
        ParameterInfoNode* parent;
        const char* name;
        int slot;
    } cases[] = {
        {"no parent", nullptr, "FG_X", 0},
        {"parameter as parent", param, "FG_X", 0},
        {"slot -1", cat, "FG_X", -1},
        {"slot past the end", cat, "FG_X", 2},
        {"parent of another slot", cat, "FG_X", 1},
        {"null name", cat, nullptr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.addNumberParameter<uint32_t>(c.parent, "L", c.name, 0, 1, 1, 1, 1, 1, nullptr, 5, c.slot),
                  nullptr)
            << c.what;
        EXPECT_EQ(t.addStringParameter(c.parent, "L", c.name, "", 1, 1, 1, nullptr, 5, c.slot),
                  nullptr)
            << c.what;
        // The single child is the parameter added above; a higher count would mean a refused node
        // had been linked before the check failed.
        EXPECT_EQ(cat->value.category.childCount, 1) << c.what;
    }
    // A null parent is fine for a category, but a parameter can't hold children, so it is refused
    // as a parent here as well.
    EXPECT_EQ(t.addCategory(0, param, "Sub"), nullptr);
    EXPECT_EQ(t.addCategory(3, nullptr, "X"), nullptr);
    EXPECT_EQ(t.addCategory(0, nullptr, nullptr), nullptr);
    EXPECT_EQ(t.addEnumeration(cat, "L", "FG_E", -1, 7, 1, 1, nullptr, 9, 0), nullptr);
    // A refused top-level category must not have become the new head of the chain.
    EXPECT_EQ(t.getRoot(0), cat);
    EXPECT_EQ(cat->value.category.childCount, 1);
}

TEST(PersistParameterInfoTable, ChildArrayGrowsAndIndexesMatch) {
    ParameterInfoTable t(1);
    ParameterInfoNode* cat = t.addCategory(0, nullptr, "Camera Link");
    ParameterInfoNode* kids[3];
    for (int i = 0; i < 3; ++i) {
        // The same name and id are added three times and each gets its own node: duplicates are
        // accepted.
        kids[i] = addU32(t, cat, "FG_P");
        ASSERT_EQ(cat->value.category.childCount, i + 1);
        EXPECT_EQ(cat->value.category.nextChildIndex, i + 1);
        // Rechecks the earlier children after every insertion, so entries lost or reordered while
        // the array grows are noticed at the step that caused it.
        for (int j = 0; j <= i; ++j) {
            EXPECT_EQ(cat->value.category.children[j], kids[j]);
            EXPECT_EQ(kids[j]->indexInParent, j);
        }
    }
    // Sub-categories share the child array with parameters, so this one takes index 3 after the
    // three parameters.
    ParameterInfoNode* sub = t.addCategory(0, cat, "Sub");
    ParameterInfoNode* subsub = t.addCategory(0, sub, "SubSub");
    EXPECT_EQ(sub->indexInParent, 3);
    EXPECT_EQ(sub->depth, 1);
    EXPECT_EQ(subsub->depth, 2);
    // A category has no name, so its children record its title as the parent name.
    EXPECT_STREQ(sub->parentName, "Camera Link");
    EXPECT_STREQ(subsub->parentName, "Sub");
    // Only top-level categories are chained; a sub-category is reached through its parent's array
    // and leaves the root unchanged.
    EXPECT_EQ(sub->next, nullptr);
    EXPECT_EQ(t.getRoot(0), cat);
}

TEST(PersistParameterInfoTable, ValuePartsOfEveryKind) {
    ParameterInfoTable t(1);
    ParameterInfoNode* cat = t.addCategory(0, nullptr, "C");
    // A named array gives the label a known address, which the check for a private copy compares
    // against.
    const char label[] = "Pixel Clock";
    ParameterInfoNode* u = t.addNumberParameter<uint32_t>(cat, label, "FG_U", 0, 85, 1, 1, 2, 1, "MHz", 11013, 0);
    ParameterInfoNode* i = t.addNumberParameter<int32_t>(cat, "I", "FG_I", -1, 3, 1, 7, 1, 0, "", 14020, 0);
    ParameterInfoNode* u64 = t.addNumberParameter<uint64_t>(cat, "U64", "FG_U64", 0, ~0ULL, 1, 1, 1, 1, nullptr, 3, 0);
    ParameterInfoNode* i64 = t.addNumberParameter<int64_t>(cat, "I64", "FG_I64", INT64_MIN, INT64_MAX, 2, 1, 1, 1, nullptr, 4, 0);
    ParameterInfoNode* d = t.addNumberParameter<double>(cat, "D", "FG_D", 0.5, 1e9, 0.25, 7, 1, 1, "Hz", 5, 0);
    // Null and empty strings are kept apart, both for the initial text and for the unit, so
    // readers of a node must handle null.
    ParameterInfoNode* sNull = t.addStringParameter(cat, "S", "FG_S", nullptr, 7, 1, 1, nullptr, 6, 0);
    ParameterInfoNode* sEmpty = t.addStringParameter(cat, "S", "FG_S2", "", 7, 1, 1, nullptr, 7, 0);
    // The element count 4096 comes before the value range 0 to 4095 and is stored separately from
    // it.
    ParameterInfoNode* f = t.addIntFieldParameter(cat, "F", "FG_F", 4096, 0, 4095, 1, 7, 1, 1, nullptr, 8, 0);

    EXPECT_EQ(u->kind, PARAMINFO_UINT32);
    EXPECT_STREQ(u->description, "Pixel Clock");
    EXPECT_NE(u->description, label); // a private copy
    EXPECT_STREQ(u->name, "FG_U");
    EXPECT_EQ(u->accessMode, 1);
    EXPECT_EQ(u->attribute, 2);
    EXPECT_EQ(u->visible, 1);
    EXPECT_EQ(u->id, 11013);
    EXPECT_STREQ(u->unit, "MHz");
    EXPECT_EQ(u->slot, 0);
    EXPECT_EQ(u->value.u32.min, 0u);
    EXPECT_EQ(u->value.u32.max, 85u);
    EXPECT_EQ(u->value.u32.inc, 1u);

    EXPECT_EQ(i->kind, PARAMINFO_INT32);
    EXPECT_EQ(i->value.i32.min, -1);
    EXPECT_EQ(i->value.i32.max, 3);
    EXPECT_EQ(i->visible, 0);
    EXPECT_STREQ(i->unit, "");
    EXPECT_EQ(u64->kind, PARAMINFO_UINT64);
    EXPECT_EQ(u64->value.u64.max, ~0ULL);
    EXPECT_EQ(u64->unit, nullptr);
    EXPECT_EQ(i64->kind, PARAMINFO_INT64);
    EXPECT_EQ(i64->value.i64.min, INT64_MIN);
    EXPECT_EQ(i64->value.i64.inc, 2);
    EXPECT_EQ(d->kind, PARAMINFO_DOUBLE);
    EXPECT_EQ(d->value.dbl.max, 1e9);
    EXPECT_EQ(d->value.dbl.inc, 0.25);
    EXPECT_EQ(sNull->kind, PARAMINFO_STRING);
    EXPECT_EQ(sNull->value.string.initial, nullptr);
    ASSERT_NE(sEmpty->value.string.initial, nullptr);
    EXPECT_STREQ(sEmpty->value.string.initial, "");
    EXPECT_EQ(f->kind, PARAMINFO_INT_FIELD);
    EXPECT_EQ(f->value.intField.min, 0);
    EXPECT_EQ(f->value.intField.max, 4095);
    EXPECT_EQ(f->value.intField.count, 4096);
    EXPECT_EQ(f->value.intField.zero, 0);
    EXPECT_EQ(f->value.intField.minAgain, 0);
    EXPECT_EQ(f->next, nullptr);
    // A parameter has the depth of its category, here 0, whereas a sub-category is one level
    // deeper than its parent.
    EXPECT_EQ(f->depth, 0);
}

TEST(PersistParameterInfoTable, EnumerationEntries) {
    ParameterInfoTable t(1);
    ParameterInfoNode* cat = t.addCategory(0, nullptr, "C");
    ParameterInfoNode* e = t.addEnumeration(cat, "Input Format", "FG_CAMTYPE", 3, 7, 1, 1, nullptr, 11011, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, PARAMINFO_ENUM);
    EXPECT_EQ(e->value.enumeration.count, 3);
    EXPECT_EQ(t.setEnumEntry(e, 0, "Single Tap 8bit", 8, "FG_CL_SINGLETAP_8_BIT"), 0);
    EXPECT_EQ(t.setEnumEntry(e, 2, "Dual Tap", 9, "FG_DUAL"), 0);
    // A reference to the node's own arrays, so the checks below see each later change without
    // fetching it again.
    const auto& en = e->value.enumeration;
    EXPECT_STREQ(en.names[0], "Single Tap 8bit");
    EXPECT_EQ(en.values[0], 8);
    EXPECT_STREQ(en.descriptions[0], "FG_CL_SINGLETAP_8_BIT");
    // Entry 1 was skipped on purpose: entries that are not set read as null, 0 and null.
    EXPECT_EQ(en.names[1], nullptr);
    EXPECT_EQ(en.values[1], 0);
    EXPECT_EQ(en.descriptions[1], nullptr);

    EXPECT_EQ(t.setEnumEntry(e, 2, "Other", 11, "FG_OTHER"), 0);
    EXPECT_STREQ(en.names[2], "Other");
    EXPECT_EQ(en.values[2], 11);
    EXPECT_STREQ(en.descriptions[2], "FG_OTHER");
    // Setting an entry again replaces all three parts, so a null symbol clears the earlier one
    // instead of keeping it.
    EXPECT_EQ(t.setEnumEntry(e, 2, "Again", 12, nullptr), 0);
    EXPECT_STREQ(en.names[2], "Again");
    EXPECT_EQ(en.descriptions[2], nullptr);

    ParameterInfoNode* notEnum = t.addNumberParameter<uint32_t>(cat, "U", "FG_U", 0, 1, 1, 1, 1, 1, nullptr, 2, 0);
    struct Case {
        ParameterInfoNode* node;
        int index;
        const char* name;
    } bad[] = {{e, -1, "x"}, {e, 3, "x"}, {e, 0, nullptr}, {notEnum, 0, "x"}, {nullptr, 0, "x"}};
    // With three entries, index 3 is the first past the end. A null display name is refused,
    // although a null symbol was accepted above.
    for (const Case& c : bad) EXPECT_EQ(t.setEnumEntry(c.node, c.index, c.name, 1, "S"), -2070);
    // One of the refused calls aimed at entry 0, which must still hold its first text.
    EXPECT_STREQ(en.names[0], "Single Tap 8bit");
}

TEST(PersistParameterInfoTable, SlotsHoldDistinctNodes) {
    ParameterInfoTable t(2);
    ParameterInfoNode* p0 = addU32(t, t.addCategory(0, nullptr, "C"), "FG_W", 0, 100);
    ParameterInfoNode* p1 = addU32(t, t.addCategory(1, nullptr, "C"), "FG_W", 1, 100);
    ASSERT_NE(p0, p1);
    // Both slots hold FG_W with id 100. Changing the first node must leave the second at 85 and
    // access mode 1.
    ParameterInfoTable::setUInt32Maximum(p0, 4096);
    ParameterInfoTable::setAccessMode(p0, 7);
    EXPECT_EQ(ParameterInfoTable::uint32Maximum(p0), 4096u);
    EXPECT_EQ(p1->value.u32.max, 85u);
    EXPECT_EQ(p1->accessMode, 1);
    EXPECT_EQ(p1->slot, 1);
    EXPECT_NE(p0->name, p1->name);
}

TEST(PersistParameterInfoTable, RegisterMaximumHasAllWidthBitsSet) {
    // A width of n bits gives 2^n - 1, so 8 gives 255 and 33 gives 8589934591, which needs 64-bit
    // arithmetic. Widths of 0 or less give 0, and 64 or more give all ones. Those edges matter
    // because shifting a 64-bit value by 64 or by a negative count is undefined in C++.
    const std::pair<int, uint64_t> cases[] = {
        {-1, 0}, {0, 0}, {1, 1}, {8, 255}, {32, 4294967295ULL}, {33, 8589934591ULL},
        {63, 0x7FFFFFFFFFFFFFFFULL}, {64, ~0ULL}, {65, ~0ULL}, {200, ~0ULL}};
    for (auto [width, max] : cases) EXPECT_EQ(ParameterInfoTable::registerMaximum(width), max) << width;
}

} // namespace
