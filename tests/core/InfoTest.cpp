// The Info export of the dual line-scan applets, without any applet object.
#include <cstring>

#include "AppletFacts.h"
#include "AppletHarness.h"

namespace {
using coretest::AppletApi;
using coretest::appletPath;
using vexa::facts::AppletFacts;

// The answers a test expects of each applet are its facts (families/<family>/expected.json).
class InfoOfApplet : public ::testing::TestWithParam<const AppletFacts*> {
protected:
    AppletApi api{appletPath(GetParam()->name)};

    std::string text(int query) {
        const void* address = nullptr;
        EXPECT_EQ(api.Info(query, 0, 0, nullptr, &address), 0) << std::hex << query;
        return address != nullptr ? static_cast<const char*>(address) : "<null>";
    }
    int symbol(const char* name) {
        return api.Info(0x1100, 0, 0, const_cast<char*>(name), nullptr);
    }
};

TEST_P(InfoOfApplet, PlainAnswers) {
    const AppletFacts& a = *GetParam();
    const struct { int query; int result; } cases[] = {
        {0x0350, static_cast<int>(a.number("rgbCamera"))}, {0x0410, 0}, {0x0415, 1}, {0x0700, 2}, {0x0750, 2}, {0x0760, 2},
        {0x0800, 0x00020001}, {0x0870, 0}, {0x0880, 30017}, {0x0890, 0}, {0x0A00, 0},
        {0x0B00, 0}, {0x0C00, 0}, {0x0D00, 0}, {0x1200, 2}, {0, -2130}, {0x0416, -2130},
    };
    for (const auto& c : cases) {
        int32_t value = 77;
        EXPECT_EQ(api.Info(c.query, 0, 0, &value, nullptr), c.result) << std::hex << c.query;
        EXPECT_EQ(value, 77) << std::hex << c.query;
    }
}

TEST_P(InfoOfApplet, Texts) {
    const AppletFacts& a = *GetParam();
    EXPECT_EQ(text(0x0413), a.text("hardwareAppletId"));
    EXPECT_EQ(text(0x0414), a.text("hardwareAppletMultiDataId"));
    EXPECT_EQ(text(0x1000), a.text("description"));
    EXPECT_EQ(text(0x1010), "CaptureSuites:Line");
    EXPECT_EQ(text(0x1020), a.text("classString"));
    EXPECT_EQ(text(0x1050), a.name);
    EXPECT_EQ(text(0x1060), a.text("version"));
    EXPECT_EQ(text(0x1070), a.text("build"));
}

TEST_P(InfoOfApplet, BlocksAndCells) {
    int32_t size = 0;
    const void* address = nullptr;
    EXPECT_EQ(api.Info(0x0411, 3, 7, &size, &address), 0);
    ASSERT_NE(address, nullptr);
    EXPECT_GT(size, 8);
    EXPECT_EQ(std::memcmp(address, "\x89PNG", 4), 0);

    address = nullptr;
    EXPECT_EQ(api.Info(0x0412, 0, 0, &size, &address), 0);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(address), 13), "vexa-design 1");

    for (int query : {0x0900, 0x1030, 0x1040}) {
        int32_t value = 77;
        EXPECT_EQ(api.Info(query, 0, 0, &value, nullptr), 0);
        EXPECT_EQ(value, 0) << std::hex << query;  // no board opened yet
    }
}

TEST_P(InfoOfApplet, PerPortQueries) {
    const int perPort = static_cast<int>(GetParam()->number("perPortNumber"));
    const struct { int query; uint32_t index; int parameter; int result; } cases[] = {
        {0x1210, 0, 0, 1}, {0x1210, 2, 0, -2070}, {0x1220, 1, 0, 1}, {0x1250, 1, 0, 1},
        {0x1230, 1, 0, 1}, {0x1230, 1, 1, -2070}, {0x1230, 2, 0, -2070}, {0x1240, 0, 0, 0},
        {0x1260, 0, 0, perPort}, {0x1260, 1, 0, perPort}, {0x1260, 2, 0, -2070},
        {0x1260, 0xFFFFFFFFu, 0, -2070},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(api.Info(c.query, c.index, c.parameter, nullptr, nullptr), c.result)
            << std::hex << c.query << " index " << c.index << " parameter " << c.parameter;
    }
}

TEST_P(InfoOfApplet, SymbolsAreExactNames) {
    EXPECT_EQ(symbol("FG_OTHER"), -1);
    EXPECT_EQ(symbol("TRGINSOFTWARE"), -1);
    EXPECT_EQ(symbol("ASYNC_TRIGGER"), 2);
    EXPECT_EQ(symbol("CC_NOT_FRONT_GPI_3"), 1110);
    EXPECT_EQ(symbol("fg_yes"), -2070);
    EXPECT_EQ(api.Info(0x1100, 0, 0, nullptr, nullptr), -2070);
}

INSTANTIATE_TEST_SUITE_P(DualLine, InfoOfApplet, ::testing::ValuesIn(vexa::facts::appletsOf("dual_line")),
                         vexa::facts::AppletName());

TEST(InfoSymbols, DifferPerApplet) {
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
