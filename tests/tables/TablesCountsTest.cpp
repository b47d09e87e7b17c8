// The generated tables of the three dual line-scan applets hold exactly the rows their
// data states, and the rows agree with each other.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "DualAreaTables.h"
#include "DualLineTables.h"

using namespace vexa::tables;

namespace {

struct Expected {
    const char* applet;
    const AppletTables& (*tables)();
    size_t catalogue, dispatch, designNames, defaults, configKeys, configRead;
    size_t topCategories, subCategories, described, symbols;
    Family family = Family::DualLine;
    size_t readOnly = 55, configStored = 12, eventBindings = 62;
};

const Expected kApplets[] = {
    {"grab_dual_base_line_gray", tables_grab_dual_base_line_gray, 170, 171, 254, 93, 120, 105, 16, 14, 163, 156},
    {"grab_dual_base_line_rgb", tables_grab_dual_base_line_rgb, 173, 174, 232, 94, 121, 106, 17, 14, 166, 143},
    {"grab_dual_base_line_bayer_rg_gb", tables_grab_dual_base_line_bayer_rg_gb, 171, 172, 214, 92, 119, 104, 17,
     14, 164, 137},
    // The dual area-scan applets have no defaults, configuration keys or description rows yet;
    // their 64 event rows are bound in one registration pass.
    {"grab_dual_base_area_bayer", tables_grab_dual_base_area_bayer, 157, 158, 291, 0, 0, 0, 0, 0, 0, 142,
     Family::DualArea, 56, 0, 64},
    {"grab_dual_base_area_gray", tables_grab_dual_base_area_gray, 154, 155, 285, 0, 0, 0, 0, 0, 0, 144,
     Family::DualArea, 56, 0, 64},
    {"grab_dual_base_area_rgb", tables_grab_dual_base_area_rgb, 156, 157, 261, 0, 0, 0, 0, 0, 0, 130,
     Family::DualArea, 56, 0, 64},
};

void PrintTo(const Expected& e, std::ostream* out) { *out << e.applet; }

class TablesCounts : public ::testing::TestWithParam<Expected> {};

TEST_P(TablesCounts, EveryStatedCountHolds) {
    const Expected& e = GetParam();
    const AppletTables& t = e.tables();
    EXPECT_STREQ(t.info.appletName, e.applet);
    EXPECT_EQ(t.family, e.family);
    EXPECT_EQ(t.catalogue.size(), e.catalogue);
    EXPECT_EQ(t.dispatch.size(), e.dispatch);
    EXPECT_EQ(t.designParameterNames.size(), e.designNames);
    EXPECT_EQ(t.defaults.size(), e.defaults);
    EXPECT_EQ(t.configKeys.size(), e.configKeys);
    EXPECT_EQ(t.symbols.size(), e.symbols);

    size_t readOnly = 0, host = 0, texts = 0;
    for (const auto& r : t.dispatch) {
        readOnly += r.readOnly;
        host += r.get == GetAction::Host;
        texts += r.get == GetAction::TextGetter || r.get == GetAction::Description;
    }
    EXPECT_EQ(readOnly, e.readOnly);
    EXPECT_EQ(host, 6u);
    EXPECT_EQ(texts, 9u);

    size_t read = 0, stored = 0;
    for (const auto& k : t.configKeys) {
        read += k.read != ConfigRead::NotRead;
        stored += k.read == ConfigRead::Stored;
    }
    EXPECT_EQ(read, e.configRead);
    EXPECT_EQ(stored, e.configStored);

    size_t top = 0, sub = 0, described = 0;
    for (const auto& d : t.descriptions) {
        if (d.kind != NodeKind::Category) {
            ++described;
        } else if (d.parent < 0) {
            ++top;
        } else {
            ++sub;
        }
    }
    EXPECT_EQ(top, e.topCategories);
    EXPECT_EQ(sub, e.subCategories);
    EXPECT_EQ(described, e.described);

    // line scan: 31 bindings per registration pass, one pass per port; area scan: 32 rows
    // per camera port in one pass
    EXPECT_EQ(t.eventBindings.size(), e.eventBindings);
}

TEST_P(TablesCounts, RowsReferToEachOther) {
    const AppletTables& t = GetParam().tables();
    std::set<int> ids;
    std::set<std::string> names;
    for (const auto& c : t.catalogue) {
        EXPECT_TRUE(ids.insert(c.id).second) << c.name;
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        const DispatchRow* row = t.findDispatch(c.id);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_STREQ(row->name, c.name);
    }
    // reached by number only
    ASSERT_NE(t.findDispatch(24114), nullptr);
    EXPECT_EQ(t.findCatalogue("FG_PARAM_DESCR"), nullptr);

    for (size_t i = 1; i < t.dispatch.size(); ++i) EXPECT_LT(t.dispatch[i - 1].id, t.dispatch[i].id);
    for (size_t i = 1; i < t.symbols.size(); ++i)
        EXPECT_LT(std::strcmp(t.symbols[i - 1].name, t.symbols[i].name), 0);

    for (const auto& d : t.defaults) {
        const DispatchRow* row = t.findDispatch(d.id);
        ASSERT_NE(row, nullptr) << d.name;
        EXPECT_FALSE(row->readOnly) << d.name;
        EXPECT_EQ(row->form, d.form) << d.name;
    }
    for (const auto& d : t.descriptions) {
        if (d.parent >= 0) {
            EXPECT_EQ(t.descriptions[d.parent].kind, NodeKind::Category) << d.name;
        }
        if (d.kind == NodeKind::Enumeration) {
            ASSERT_GE(d.valueTable, 0) << d.name;
            ASSERT_LT(static_cast<size_t>(d.valueTable), t.valueTables.size());
        }
        if (d.kind != NodeKind::Category) {
            EXPECT_NE(t.findCatalogue(d.name), nullptr) << d.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DualFamilies, TablesCounts, ::testing::ValuesIn(kApplets),
                         [](const auto& info) { return std::string(info.param.applet); });

TEST(TablesCounts, GrayHasTwentyEightAllowedValueTables) {
    EXPECT_EQ(tables_grab_dual_base_line_gray().valueTables.size(), 28u);
}

}  // namespace
