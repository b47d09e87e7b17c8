// The Info export of the three dual line-scan applets, without any applet object.
#include <cstring>

#include "AppletHarness.h"

namespace {
using coretest::AppletApi;
using coretest::appletPath;

struct AppletAnswers {
    const char* applet;
    int rgb;
    const char* id;
    const char* multiDataId;
    const char* description;
    const char* classString;
    const char* version;
    const char* build;
    int perPort;
};

void PrintTo(const AppletAnswers& answers, std::ostream* out) { *out << answers.applet; }

const AppletAnswers kApplets[] = {
    {"grab_dual_base_line_gray", 0, "0090a575-f4eb-4a33-9a8f-29c854a3ca29",
     "6c1a90f2-79f2-40cb-a628-5d8f720c261e",
     "Advanced CaptureSuites with 12Bit image processing and lookup table for two Camera Link "
     "BASE configuration monochrome line scan cameras.",
     "class=standard,family=acquisition,type=dual,sensortype=line,color=gray,interface=cl-base",
     "2.1.1.5", "2.1.1.5.20180718.115538", 9},
    {"grab_dual_base_line_rgb", 1, "277319e5-350d-476c-8474-5ab343549b97",
     "86670ab9-c484-46f6-8697-77bb896c8841",
     "Advanced CaptureSuites with 8Bit image processing per component and lookup table for two "
     "Camera Link BASE configuration RGB line scan cameras.",
     "class=standard,family=acquisition,type=dual,sensortype=line,color=rgb,interface=cl-base",
     "2.1.1.5", "2.1.1.5.20180718.115925", 8},
    {"grab_dual_base_line_bayer_rg_gb", 0, "48e01006-7056-4c23-b4bf-08b38a41e8f5",
     "1c1e8d18-6103-4f80-b0a5-ea4acaef4ec1", ".",
     "class=standard,family=acquisition,type=dual,sensortype=line,color=bayer,interface=cl-Base",
     "2.1.0.4", "2.1.0.4.20180718.115318", 8},
};

class InfoOfApplet : public ::testing::TestWithParam<AppletAnswers> {
protected:
    AppletApi api{appletPath(GetParam().applet)};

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
    const auto& a = GetParam();
    const struct { int query; int result; } cases[] = {
        {0x0350, a.rgb}, {0x0410, 0}, {0x0415, 1}, {0x0700, 2}, {0x0750, 2}, {0x0760, 2},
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
    const auto& a = GetParam();
    EXPECT_EQ(text(0x0413), a.id);
    EXPECT_EQ(text(0x0414), a.multiDataId);
    EXPECT_EQ(text(0x1000), a.description);
    EXPECT_EQ(text(0x1010), "CaptureSuites:Line");
    EXPECT_EQ(text(0x1020), a.classString);
    EXPECT_EQ(text(0x1050), a.applet);
    EXPECT_EQ(text(0x1060), a.version);
    EXPECT_EQ(text(0x1070), a.build);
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
    const int perPort = GetParam().perPort;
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

INSTANTIATE_TEST_SUITE_P(DualLine, InfoOfApplet, ::testing::ValuesIn(kApplets),
                         [](const auto& info) { return std::string(info.param.applet); });

TEST(InfoSymbols, DifferPerApplet) {
    AppletApi gray{appletPath("grab_dual_base_line_gray")};
    AppletApi rgb{appletPath("grab_dual_base_line_rgb")};
    AppletApi bayer{appletPath("grab_dual_base_line_bayer_rg_gb")};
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
