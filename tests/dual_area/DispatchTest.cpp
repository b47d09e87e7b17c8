// The set and get dispatch of the dual area-scan applets and their start values, through
// the exports on both ports, against the host stand-in's journal and the log.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <variant>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "LogCapture.h"

namespace {
using namespace coretest;
using vexa::facts::AppletFacts;

// The ids whose set the dispatch refuses, the same in the three applets.
const std::set<int> kReadOnly = {
    601,    2000,   2050,   3050,   3060,   3070,   3080,   3090,   4000,   5210,   8802,   11013,
    24010,  24011,  24020,  24030,  24092,  24108,  24114,  30100,  30101,  110075, 110086, 110087,
    140100, 200341, 200342, 200343, 200349, 200372, 200373, 200374, 200375, 200376, 200377, 200378,
    200379, 200380, 200381, 200382, 300006, 300007, 300008, 300202, 300207, 300209, 300210, 300211,
    300215, 300237, 300248, 900006, 900007, 900008, 900009, 900012};

class Dispatch : public ::testing::TestWithParam<const AppletFacts*> {
protected:
    void SetUp() override {
        if (hostLoaded()) GTEST_SKIP() << "needs a process of its own";
        prepareStandIns();
    }
    const AppletFacts& applet() const { return *GetParam(); }
    bool is(const char* colour) const { return applet().is("colour", colour); }
    // Opens the applet without its defaults, capturing the log from here on.
    VexaGrabber* open() {
        EXPECT_TRUE(log.available());
        grabber = std::make_unique<Grabber>(api, 1);
        EXPECT_TRUE(grabber->open());
        log.clear();
        return grabber->open() ? grabber->handle() : nullptr;
    }

    AppletApi api{appletPath(GetParam()->name)};
    LogCapture log;
    std::unique_ptr<Grabber> grabber;
};

TEST_P(Dispatch, TheListHoldsTheCatalogueAndTheDescriptionQuery) {
    ASSERT_EQ(kReadOnly.size(), applet().count("readOnly"));
    const auto& dispatch = applet().tables().dispatch;
    EXPECT_EQ(dispatch.size(), applet().count("catalogue") + 1);
    Grabber g(api);
    ASSERT_TRUE(g.open());
    std::set<int> listed = {24114};
    for (int i = 0; i < static_cast<int>(applet().count("catalogue")); ++i) listed.insert(api.Fg_getParameterId(g.handle(), i));
    std::set<int> dispatched;
    for (const auto& row : dispatch) {
        dispatched.insert(row.id);
        EXPECT_EQ(row.readOnly, kReadOnly.count(row.id) == 1) << row.name;
    }
    EXPECT_EQ(dispatched, listed);
}

// Every listed id reaches its row on both ports: read-only ids are refused with their text,
// the others reach a setter (or -2130 where none is registered yet); no id is unknown.
TEST_P(Dispatch, EveryListedIdOnBothPorts) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    for (const auto& row : applet().tables().dispatch) {
        for (int port : {0, 1}) {
            SCOPED_TRACE(testing::Message() << row.name << " on port " << port);
            log.clear();
            alignas(8) unsigned char value[64] = {};
            const int result = api.Fg_setParameterWithType(h, row.id, value, port, 2);
            const std::string refused = std::string("trying to set read-only SDK parameter '") + row.name +
                                        "' on process " + std::to_string(port) + "!";
            if (kReadOnly.count(row.id) == 1) {
                EXPECT_EQ(result, -12);
                EXPECT_TRUE(log.contains(4, refused));
            } else {
                EXPECT_NE(result, -12);
                EXPECT_FALSE(log.contains(4, refused));
            }
            char buffer[1024] = "FG_TIMEOUT";
            api.Fg_getParameterWithType(h, row.id, buffer, port, 2);
            for (const auto& r : log.records()) EXPECT_EQ(r.text.find("unknown SDK parameter"), std::string::npos) << r.text;
        }
    }
}

TEST_P(Dispatch, RefusalsAndTheirTexts) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    struct Case {
        bool set;
        int id;
        int dma;
        int result;
        const char* text;  // level-4 text, or null for none
    };
    const Case cases[] = {
        {true, 2000, 1, -12, "trying to set read-only SDK parameter 'FG_CAMSTATUS' on process 1!"},
        {true, 3070, 0, -12, "trying to set read-only SDK parameter 'FG_NR_OF_PROCESSES' on process 0!"},
        {true, 12345, 0, -2070, "trying to set unknown SDK parameter '12345' on process 0!"},
        {false, 12345, 1, -2070, "trying to get unknown SDK parameter '12345' on process 1!"},
        {true, 8102, 1, -2070, "trying to set unknown SDK parameter '8102' on process 1!"},  // a line-scan id
        {true, 600, 2, -2070, nullptr},
        {false, 600, 2, -2070, nullptr},
        {false, 600, -1, -2070, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.set ? "set " : "get ") << c.id << " on " << c.dma);
        log.clear();
        std::int32_t value = 5000;
        const int result = c.set ? api.Fg_setParameterWithType(h, c.id, &value, c.dma, 2)
                                 : api.Fg_getParameterWithType(h, c.id, &value, c.dma, 2);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(grabber->lastError(), c.result);
        if (c.text != nullptr) {
            EXPECT_TRUE(log.contains(4, c.text));
        } else {
            EXPECT_TRUE(log.records().empty());
        }
    }
    std::int32_t processes = 0;
    EXPECT_EQ(api.Fg_getParameterWithType(h, 3070, &processes, 2, 2), 0);
    EXPECT_EQ(processes, 2);
}

// Type 22 hands out a copy per get; the object frees the copies that were not given back.
TEST_P(Dispatch, TextCopiesOfTypeTwentyTwo) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    const std::string hap = std::string(applet().name) + ".hap";
    char* copies[2] = {};
    for (char*& copy : copies) {
        char buffer[sizeof(char*)] = {};
        ASSERT_EQ(api.Fg_getParameterWithType(h, 24108, buffer, 1, 22), 0);
        std::memcpy(&copy, buffer, sizeof copy);
        ASSERT_NE(copy, nullptr);
    }
    EXPECT_NE(copies[0], copies[1]);
    EXPECT_EQ(copies[0], hap);
    EXPECT_EQ(copies[1], hap);
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, 24108, copies[0], 1, 22), 0);
    EXPECT_EQ(copies[1], hap);  // still valid; the object frees it when it ends

    char name[64] = "FG_TRIGGERSTATE";
    ASSERT_EQ(api.Fg_getParameterWithType(h, 24114, name, 0, 22), 0);
    char* description = nullptr;
    std::memcpy(&description, name, sizeof description);
    EXPECT_STREQ(description, "State of the trigger system.");
    EXPECT_EQ(api.Fg_freeParameterStringWithType(h, 24114, description, 0, 22), 0);
}

// A LUT id (the gray LUT, the green one of the colour applets): type 4096 reaches the
// block form, any other type the element form.
TEST_P(Dispatch, LutIdRoutedByTypeCode) {
    const bool gray = is("gray");
    const int lut = gray ? 300001 : 300010;
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    for (int port : {0, 1}) {
        SCOPED_TRACE(port);
        clearJournal();
        std::int32_t values[2] = {7, 9};
        FieldValueBlock block{2, 3, 2, values};
        EXPECT_EQ(api.Fg_setParameterWithType(h, lut, &block, port, 4096), 0);
        IndexedValue element{11, 5};
        EXPECT_EQ(api.Fg_setParameterWithType(h, lut, &element, port, 2), 0);
        const std::string design =
            prefix(port) + (gray ? "LookupTable_LookupTable_LUTcontent" : "LookupTable_G_LUTcontent");
        const auto dma = static_cast<std::uint32_t>(port);
        EXPECT_EQ(readJournal(), (std::vector<Write>{{design, "[3]7,9", dma}, {design, "[5]11", dma}}));
        EXPECT_EQ(journalTypes(design), (std::vector<int>{4096, 4098}));

        IndexedValue read{0, 4};
        EXPECT_EQ(api.Fg_getParameterWithType(h, lut, &read, port, 2), 0);
        EXPECT_EQ(read.value, 9);
        std::int32_t out[3] = {};
        FieldValueBlock run{2, 3, 3, out};
        EXPECT_EQ(api.Fg_getParameterWithType(h, lut, &run, port, 4096), 0);
        EXPECT_EQ(std::vector<std::int32_t>(out, out + 3), (std::vector<std::int32_t>{7, 9, 11}));
    }
}

using Start = std::variant<std::int32_t, double, std::int64_t>;

struct StartCase {
    int id;
    Start value;
};

// The construction values that the getters answer before anything was set, on both ports,
// with and without the defaults.
// (The frame rate answers its value through whole ticks and back, the debounce, pulse
// delays and widths what the design holds: tests/area_trigger.)
TEST_P(Dispatch, StartValuesOnBothPorts) {
    std::vector<StartCase> cases = {
        {600, 1000000},        {11011, is("rgb") ? 500 : 108}, {5025, 1},        {11012, 0},
        {900001, 0},           {900003, 1},    {900010, std::int64_t{0}},       {900011, 0},
        {300111, 17826064},    {200220, 1024}, {200221, 1024},   {300112, 0},   {100, 1024},
        {200, 1024},           {300, 0},       {400, 0},         {700, is("gray") ? 3 : 2},
        {30099, 0},            {200322, 1024}, {200326, 3},      {200356, 0},   {200327, 1},
        {200328, 2},           {200355, 0},    {25110, 1},       {25111, 0},    {110017, 3},
        {300004, 0.0},         {300002, 1.0},  {300003, 1.0},    {300005, 0},   {300200, 1},
        {300201, 2},           {300203, 1},    {8110, 0},
        {8116, 0},             {300205, 1},    {300206, 0},      {8800, 1},     {200398, 0},
        {200399, 0},           {300208, 1},    {300212, 1},      {300213, 1},   {300214, 0},
        {300240, 2047},        {300241, 2},    {300216, 1},      {300217, 0},   {300250, 6},
        {300251, 5},           {300253, 5},
        {300236, 0},           {300238, 1},    {300249, 1},      {300242, 0},
        // the board outputs that both ports share
        {200384, 60},          {200385, 61},   {200386, 5},      {200387, 5},   {200388, 6},
        {200389, 7},           {200390, 5},    {200391, 5},      {200392, 60},  {200393, 64},
    };
    if (is("gray")) {
        cases.insert(cases.end(), {{4010, 1}, {200396, 0}, {12030, 0}});
    } else {
        cases.insert(cases.end(), {{13000, 1.0}, {13010, 1.0}, {13030, 1.0}});
        if (is("bayer")) cases.push_back({13020, 2});
    }
    // The defaults write the start values again, but for the shared GPO 4 and 5: port 1's
    // defaults come last and route camera B's inverted generators 0 and 1 there.
    const std::map<int, std::int32_t> afterDefaults = {{200388, 64}, {200389, 65}};
    for (int flags : {1, 0}) {
        Grabber g(api, flags);
        ASSERT_TRUE(g.open());
        for (StartCase c : cases) {
            if (flags == 0 && afterDefaults.count(c.id)) c.value = afterDefaults.at(c.id);
            for (int port : {0, 1}) {
                SCOPED_TRACE(testing::Message() << c.id << " on port " << port << ", flags " << flags);
                std::visit(
                    [&](auto expected) {
                        decltype(expected) value{};
                        const int type = std::is_same_v<decltype(expected), double> ? 5
                                         : sizeof expected == 8                       ? 4
                                                                                      : 2;
                        EXPECT_EQ(api.Fg_getParameterWithType(g.handle(), c.id, &value, port, type), 0);
                        EXPECT_EQ(value, expected);
                    },
                    c.value);
            }
        }
    }
}

// A port's shadow value is its own.
TEST_P(Dispatch, PortsKeepTheirOwnValues) {
    Grabber g(api);
    ASSERT_TRUE(g.open());
    auto* h = g.handle();
    std::int32_t timeout = 5000, polarity = 1;
    ASSERT_EQ(api.Fg_setParameterWithType(h, 600, &timeout, 0, 2), 0);
    ASSERT_EQ(api.Fg_setParameterWithType(h, 8116, &polarity, 1, 2), 0);
    EXPECT_EQ(readAs<std::int32_t>(api, h, 600, 0, 2), 5000);
    EXPECT_EQ(readAs<std::int32_t>(api, h, 600, 1, 2), 1000000);
    EXPECT_EQ(readAs<std::int32_t>(api, h, 8116, 0, 2), 0);
    EXPECT_EQ(readAs<std::int32_t>(api, h, 8116, 1, 2), 1);
}

// Board-wide values exist under process 0 only: both ports read them there.
TEST_P(Dispatch, BoardValuesOfBothPortsComeFromProcessZero) {
    presetValue("Device1_Process0_BoardStatus_FpgaTemperature", "41.5");
    presetValue("Device1_Process0_BoardStatus_PoCLStatePortB", "7");
    presetValue("Device1_Process0_AppletProperties_BuildTime", "built");
    Grabber g(api);
    ASSERT_TRUE(g.open());
    for (int port : {0, 1}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(readAs<double>(api, g.handle(), 200341, port, 5), 41.5);
        EXPECT_EQ(readAs<std::int32_t>(api, g.handle(), 200380, port, 2), 7);
        char text[64] = {};
        EXPECT_EQ(api.Fg_getParameterWithType(g.handle(), 24011, text, port, 6), 0);
        EXPECT_STREQ(text, "built");
    }
}

INSTANTIATE_TEST_SUITE_P(DualArea, Dispatch, ::testing::ValuesIn(vexa::facts::appletsOf("dual_area")),
                         vexa::facts::AppletName());

}  // namespace
