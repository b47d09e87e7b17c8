// The generated tables of every applet hold exactly the rows their data
// states (the counts come from the data, through the applet facts), and the rows agree
// with each other.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "AppletFacts.h"

using namespace vexa::tables;
using vexa::facts::AppletFacts;

namespace {

class TablesCounts : public ::testing::TestWithParam<const AppletFacts*> {};

// Translates the family text of the facts into the enum of the tables, so that the two can be
// compared.
Family familyOf(const AppletFacts& a) {
    const struct { const char* name; Family family; } families[] = {
        {"dual_line", Family::DualLine}, {"dual_area", Family::DualArea},
        {"single_line", Family::SingleLine}, {"single_area", Family::SingleArea}};
    for (const auto& f : families)
        if (std::strcmp(f.name, a.family) == 0) return f.family;
    // The failure is recorded without stopping the test. The family returned next only satisfies
    // the signature; the test has failed already.
    ADD_FAILURE() << a.name << ": unknown family " << a.family;
    return Family::DualLine;
}

TEST_P(TablesCounts, EveryStatedCountHolds) {
    const AppletFacts& e = *GetParam();
    const AppletTables& t = e.tables();
    EXPECT_STREQ(t.info.appletName, e.name);
    EXPECT_EQ(t.family, familyOf(e));
    EXPECT_EQ(t.catalogue.size(), e.count("catalogue"));
    EXPECT_EQ(t.dispatch.size(), e.count("dispatch"));
    EXPECT_EQ(t.designParameterNames.size(), e.count("designParameters"));
    EXPECT_EQ(t.defaults.size(), e.count("defaults"));
    EXPECT_EQ(t.configKeys.size(), e.count("configKeys"));
    EXPECT_EQ(t.symbols.size(), e.count("symbols"));

    size_t readOnly = 0, host = 0, texts = 0;
    // The comparisons add 0 or 1 to each counter. A text getter is a row with either of two
    // actions, TextGetter or Description.
    for (const auto& r : t.dispatch) {
        readOnly += r.readOnly;
        host += r.get == GetAction::Host;
        texts += r.get == GetAction::TextGetter || r.get == GetAction::Description;
    }
    EXPECT_EQ(readOnly, e.count("readOnly"));
    EXPECT_EQ(host, e.count("hostGetters"));
    EXPECT_EQ(texts, e.count("textGetters"));

    size_t read = 0, stored = 0, appliedOnly = 0;
    // The stored and applied-only keys are also part of the read count, which takes in everything
    // except NotRead.
    for (const auto& k : t.configKeys) {
        read += k.read != ConfigRead::NotRead;
        stored += k.read == ConfigRead::Stored;
        appliedOnly += k.read == ConfigRead::AppliedOnly;
    }
    EXPECT_EQ(read, e.count("configRead"));
    EXPECT_EQ(stored, e.count("configStored"));
    // The facts may leave this count out. It is then taken as zero, so an applet that has such
    // keys without stating them fails.
    EXPECT_EQ(appliedOnly, e.find("configAppliedOnly") ? e.count("configAppliedOnly") : 0u);

    size_t top = 0, sub = 0;
    for (const auto& d : t.descriptions) {
        // A negative parent marks a category at the top level; any other category counts as a
        // subcategory.
        if (d.kind == NodeKind::Category) (d.parent < 0 ? top : sub)++;
    }
    EXPECT_EQ(top, e.count("topCategories"));
    EXPECT_EQ(sub, e.count("subCategories"));
    // Every port describes the stated number of parameters, each of them once.
    for (int port = 0; port < e.ports; ++port) {
        // The set starts empty for each port, so a name may occur once on port 0 and again on port
        // 1, but not twice on the same port.
        std::set<std::string> described;
        for (const auto& d : t.descriptions)
            if (d.kind != NodeKind::Category && d.madeOn(port)) {
                EXPECT_TRUE(described.insert(d.name).second) << d.name << " port " << port;
            }
        EXPECT_EQ(described.size(), e.count("descriptionParameters")) << "port " << port;
    }

    // line scan: one registration pass of bindings per port; area scan: the rows of both
    // camera ports in one pass
    EXPECT_EQ(t.eventBindings.size(), e.count("eventBindings"));
}

TEST_P(TablesCounts, RowsReferToEachOther) {
    const AppletTables& t = GetParam()->tables();
    std::set<int> ids;
    std::set<std::string> names;
    for (const auto& c : t.catalogue) {
        // The insertion reports false for a value already in the set, which is how a repeated id
        // or name shows up.
        EXPECT_TRUE(ids.insert(c.id).second) << c.name;
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        const DispatchRow* row = t.findDispatch(c.id);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_STREQ(row->name, c.name);
    }
    // reached by number only
    ASSERT_NE(t.findDispatch(24114), nullptr);
    EXPECT_EQ(t.findCatalogue("FG_PARAM_DESCR"), nullptr);

    // Strictly rising ids rule out duplicates as well as disorder. Starting at 1 lets an empty
    // table or a single row pass.
    for (size_t i = 1; i < t.dispatch.size(); ++i) EXPECT_LT(t.dispatch[i - 1].id, t.dispatch[i].id);
    // The order is by byte value, so capitals come before the underscore and the underscore before
    // small letters. A new symbol has to be placed by that rule.
    for (size_t i = 1; i < t.symbols.size(); ++i)
        EXPECT_LT(std::strcmp(t.symbols[i - 1].name, t.symbols[i].name), 0);

    // A default has to be something that can be written: its parameter needs a dispatch row that
    // is not read-only and has the same value form.
    for (const auto& d : t.defaults) {
        const DispatchRow* row = t.findDispatch(d.id);
        ASSERT_NE(row, nullptr) << d.name;
        EXPECT_FALSE(row->readOnly) << d.name;
        EXPECT_EQ(row->form, d.form) << d.name;
    }
    for (const auto& d : t.descriptions) {
        if (d.parent >= 0) {
            // The parent is an index into this same table, so moving description rows means
            // renumbering the parents that point to them.
            EXPECT_EQ(t.descriptions[d.parent].kind, NodeKind::Category) << d.name;
        }
        if (d.kind == NodeKind::Enumeration) {
            // The lower bound is checked while the index is still signed; cast first, -1 would
            // become a huge number.
            ASSERT_GE(d.valueTable, 0) << d.name;
            ASSERT_LT(static_cast<size_t>(d.valueTable), t.valueTables.size());
        }
        if (d.kind != NodeKind::Category) {
            EXPECT_NE(t.findCatalogue(d.name), nullptr) << d.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DualLine, TablesCounts, ::testing::ValuesIn(vexa::facts::appletsOf("dual_line")),
                         vexa::facts::AppletName());
// The same tests run again for the area-scan applets; the prefix keeps the two sets of test names
// apart.
INSTANTIATE_TEST_SUITE_P(DualArea, TablesCounts, ::testing::ValuesIn(vexa::facts::appletsOf("dual_area")),
                         vexa::facts::AppletName());

TEST(TablesCounts, GrayHasTheAllowedValueTablesItStates) {
    const AppletFacts& gray = vexa::facts::appletOfColour("dual_line", "gray");
    EXPECT_EQ(gray.tables().valueTables.size(), gray.count("valueTables"));
}

}  // namespace
