// The start-up defaults of every applet whose defaults set the line period, through the
// exports on the simulated host: the camera type and the geometry they leave, the camera
// type's design writes made once, and a host refusing the line period's write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AppletFacts.h"
#include "AppletSession.h"
#include "ParameterValues.h"

namespace {

using namespace coretest;
using vexa::facts::AppletFacts;

constexpr int kCameraType = 11011;  // FG_CAMERA_LINK_CAMTYPE
constexpr int kSensorWidth = 200220;
constexpr int kWidth = 100;
constexpr int kLinePeriod = 96;

bool setsLinePeriod(const AppletFacts& a) {
    const auto rows = a.tables().defaults;
    return std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.id == kLinePeriod; });
}
std::vector<const AppletFacts*> lineApplets() {
    std::vector<const AppletFacts*> out;
    for (const AppletFacts& a : vexa::facts::applets())
        if (setsLinePeriod(a) && a.find("startCameraType") != nullptr) out.push_back(&a);
    return out;
}

class StartDefaults : public ::testing::TestWithParam<const AppletFacts*> {
protected:
    void SetUp() override { prepareStandIns(); }
    AppletApi api{appletPath(GetParam()->name)};

    // The design writes a setter call makes on an object opened without the defaults.
    std::vector<Write> writesOf(int id, std::int32_t value) {
        Grabber g(api, 1);
        EXPECT_TRUE(g.open());
        clearJournal();
        EXPECT_EQ(api.Fg_setParameterWithType(g.handle(), id, &value, 0, 2), 0) << id;
        std::vector<Write> out = readJournal(true);
        clearJournal();
        return out;
    }
};

// The defaults leave the applet's camera type and widths, and write the camera type's
// design parameters once (the geometry rows after it write other parameters; an applet
// without a camera-mode register, the Base RGB one, writes none for it).
TEST_P(StartDefaults, CameraTypeAndWidthsAfterStartUpAndTheCameraModeWrittenOnce) {
    const AppletFacts& a = *GetParam();
    const std::vector<Write> own = writesOf(kCameraType, static_cast<std::int32_t>(a.number("startCameraType")));
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    const std::pair<int, std::int64_t> expected[] = {
        {kCameraType, a.number("startCameraType")}, {kSensorWidth, a.number("startWidth")}, {kWidth, a.number("startWidth")}};
    for (int port = 0; port < a.ports; ++port)
        for (const auto& [id, value] : expected)
            EXPECT_EQ(getKey(api, g, id, vexa::tables::ValueForm::Int32, port), (Answer{0, std::to_string(value)}))
                << id << " port " << port;
    const std::vector<Write> startUp = readJournal(true);
    for (const Write& w : own) {
        if (w.dma != 0) continue;
        EXPECT_EQ(std::count_if(startUp.begin(), startUp.end(), [&](const Write& s) { return s.name == w.name && s.dma == 0; }),
                  1)
            << w.name;
    }
}

// A host that refuses the line period's write still gets its object: the period keeps the
// value it has without the defaults, and every parameter the defaults set after it answers
// as in a start-up the host took whole.
TEST_P(StartDefaults, RefusedLinePeriodWriteStillOpensAndTheRowsAfterItApply) {
    const AppletFacts& a = *GetParam();
    std::map<std::string, Answer> whole, before;
    {
        Grabber g(api, 0);
        ASSERT_TRUE(g.open());
        whole = getterAnswers(api, g, a.tables(), 0);
    }
    {
        Grabber g(api, 1);
        ASSERT_TRUE(g.open());
        before = getterAnswers(api, g, a.tables(), 0);
    }
    const double period = 333.0;
    std::vector<Write> periodWrites;
    {
        Grabber g(api, 1);
        ASSERT_TRUE(g.open());
        clearJournal();
        ASSERT_EQ(api.Fg_setParameterWithType(g.handle(), kLinePeriod, &period, 0, 5), 0);
        periodWrites = readJournal(true);
    }
    ASSERT_FALSE(periodWrites.empty());
    resetHost();
    failParameter(periodWrites.front().name, -2031);
    Grabber g(api, 0);
    ASSERT_TRUE(g.open());
    EXPECT_EQ(g.error(), 0);
    const std::map<std::string, Answer> refused = getterAnswers(api, g, a.tables(), 0);
    EXPECT_EQ(refused.at("FG_LINEPERIODE"), before.at("FG_LINEPERIODE"));
    bool after = false;
    int checked = 0;
    for (const auto& row : a.tables().defaults) {
        if (after) {
            EXPECT_EQ(refused.at(row.name), whole.at(row.name)) << row.name;
            ++checked;
        }
        after |= row.id == kLinePeriod;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Line, StartDefaults, ::testing::ValuesIn(lineApplets()), vexa::facts::AppletName());
