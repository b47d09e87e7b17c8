// What the line family's get dispatch answers of its own, through the exports (the get
// dispatch both single families share is tested in tests/single_get): the LUT values of
// every channel in both forms and the per-applet constants.
#include <memory>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "LogCapture.h"
#include "RegistrationFixture.h"

namespace {
using namespace coretest;

class LineGet : public RegistrationFixture {
protected:
    // Opens the applet without its defaults; the log is captured from here on.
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

// The LUT values of the applet's channels: the block form for type code 4096, the element
// form for any other code; both read the applet's copy (all 0 before any write).
TEST_P(LineGet, LutValuesInBothForms) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    const bool gray = applet().is("colour", "gray");
    const std::vector<int> channels = gray ? std::vector<int>{300001} : std::vector<int>{300009, 300010, 300011};
    for (int id : channels) {
        SCOPED_TRACE(id);
        std::vector<std::int32_t> values(8, 0x5555);
        FieldValueBlock block{2, 4, static_cast<std::uint32_t>(values.size()), values.data()};
        EXPECT_EQ(api.Fg_getParameterWithType(h, id, &block, 0, 4096), 0);
        EXPECT_EQ(values, std::vector<std::int32_t>(8, 0));
        for (int type : {2, 1, 5}) {
            IndexedValue element{0x5555, 7};
            EXPECT_EQ(api.Fg_getParameterWithType(h, id, &element, 0, type), 0) << type;
            EXPECT_EQ(element.value, 0);
            EXPECT_EQ(element.index, 7u);
        }
    }
    // the other family members' channels are unknown here
    for (int id : gray ? std::vector<int>{300009} : std::vector<int>{300001}) {
        IndexedValue element{0, 0};
        EXPECT_EQ(api.Fg_getParameterWithType(h, id, &element, 0, 2), -2070) << id;
    }
}

// The constants of the applet: pixel depth, LUT widths, version and revision.
TEST_P(LineGet, AppletConstants) {
    auto* h = open();
    ASSERT_NE(h, nullptr);
    const struct {
        int id;
        std::int64_t value;
    } cases[] = {
        {4000, applet().number("pixelDepth")},   {300007, applet().number("lutInBits")},
        {300008, applet().number("lutOutBits")}, {300006, 0},  // FG_LUT_IMPLEMENTATION_TYPE
        {24020, 2},                              {24030, 1},   // FG_APPLET_VERSION, FG_APPLET_REVISION
    };
    for (const auto& c : cases) EXPECT_EQ(readAs<std::int32_t>(api, h, c.id, 0, 2, 0, -12345), c.value) << c.id;
}

INSTANTIATE_TEST_SUITE_P(SingleLine, LineGet, ::testing::ValuesIn(vexa::facts::appletsOf("single_line")),
                         vexa::facts::AppletName());

}  // namespace
