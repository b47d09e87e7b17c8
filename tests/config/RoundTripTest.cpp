// What a set accepts, a configuration save and load bring back. One table of combinations
// of sets, run on every applet and port that has their parameters: the camera simulator's
// rates and sizes (a set, the select mode's included, that would leave a rate or size the
// getters report outside its range, its described range included, is refused), a CC line
// driven by GND or VCC with either polarity or by an input its CCSEL list lacks, and the area
// sensor sizes against the frame buffer of an image mirrored in y and each other. Each
// set answers as the table says, a refused one writes nothing and changes no value it
// touches, and the state the accepted sets leave, saved and loaded into a fresh object,
// reads back the same on every parameter the case touched, with no key refused by the load.
#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AppletSession.h"
#include "LogCapture.h"
#include "TestFiles.h"

using namespace coretest;
using vexa::facts::AppletFacts;

namespace {

constexpr int kGnd = 4, kVcc = 5, kLow = 0, kHigh = 1;
constexpr int kGpi3 = 1031;  // FG_SIGNAL_GPI_3

struct Step {
    std::string name;
    double value;
    int result = 0;
};

struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<std::string> touched;                        // read back after the load
    std::vector<std::pair<std::string, double>> reads = {};  // what they read after the steps
};

const std::vector<std::string> kSimulator = {
    "FG_CAMERASIMULATOR_SELECT_MODE", "FG_CAMERASIMULATOR_WIDTH",           "FG_CAMERASIMULATOR_LINE_GAP",
    "FG_CAMERASIMULATOR_HEIGHT",      "FG_CAMERASIMULATOR_FRAME_GAP",       "FG_CAMERASIMULATOR_PIXEL_FREQUENCY",
    "FG_CAMERASIMULATOR_LINERATE",    "FG_CAMERASIMULATOR_FRAMERATE"};

std::vector<Case> cases() {
    const auto mode = [](int m) { return Step{"FG_CAMERASIMULATOR_SELECT_MODE", double(m)}; };
    std::vector<Case> out = {
        {"line rate 0.1 in the frame-rate mode: the frame rate would fall below 0.1",
         {mode(2), {"FG_CAMERASIMULATOR_LINERATE", 0.1, -6000}},
         kSimulator},
        {"pixel frequency whose frame rate the frame-rate mode's frame cannot reach",
         {mode(2), {"FG_CAMERASIMULATOR_HEIGHT", 100}, {"FG_CAMERASIMULATOR_WIDTH", 20000},
          {"FG_CAMERASIMULATOR_PIXEL_FREQUENCY", 29.72, -6000}},
         kSimulator},
        {"pixel frequency whose frame rate the frame-rate mode's frame allows",
         {mode(2), {"FG_CAMERASIMULATOR_HEIGHT", 100}, {"FG_CAMERASIMULATOR_WIDTH", 1024},
          {"FG_CAMERASIMULATOR_PIXEL_FREQUENCY", 29.72}},
         kSimulator},
        {"frame rate 0.1, then a height: the frame rate is taken again at 0.1 or above",
         {mode(2), {"FG_CAMERASIMULATOR_FRAMERATE", 0.1}, {"FG_CAMERASIMULATOR_HEIGHT", 42}},
         kSimulator},
        {"a height, then frame rate 0.1",
         {mode(2), {"FG_CAMERASIMULATOR_FRAMERATE", 0.1}, {"FG_CAMERASIMULATOR_HEIGHT", 30151},
          {"FG_CAMERASIMULATOR_FRAMERATE", 0.1}},
         kSimulator},
        {"width 1 in the frame-rate mode: the line rate would pass the highest",
         {mode(2), {"FG_CAMERASIMULATOR_WIDTH", 1, -6000}},
         kSimulator},
        {"line rate 0.1 over one line",
         {mode(1), {"FG_CAMERASIMULATOR_HEIGHT", 1}, {"FG_CAMERASIMULATOR_LINERATE", 0.1}},
         kSimulator},
        {"line rate 0.1 over 1024 lines: the frame rate would fall below 0.1",
         {mode(1), {"FG_CAMERASIMULATOR_HEIGHT", 1024}, {"FG_CAMERASIMULATOR_LINERATE", 0.1, -6000}},
         kSimulator},
        {"line rate beyond its described maximum over a narrow line",
         {mode(1), {"FG_CAMERASIMULATOR_WIDTH", 8}, {"FG_CAMERASIMULATOR_LINERATE", 10000001, -6000}},
         kSimulator},
        {"back to the line-rate mode, whose line rate 0.1 over 1024 lines the frame rate cannot keep",
         {mode(1), {"FG_CAMERASIMULATOR_HEIGHT", 1}, {"FG_CAMERASIMULATOR_LINERATE", 0.1}, mode(2),
          {"FG_CAMERASIMULATOR_HEIGHT", 1024}, {"FG_CAMERASIMULATOR_SELECT_MODE", 1, -6000}},
         kSimulator},
        {"back to the line-rate mode over one line",
         {mode(1), {"FG_CAMERASIMULATOR_HEIGHT", 1}, {"FG_CAMERASIMULATOR_LINERATE", 0.1}, mode(2), mode(1)},
         kSimulator},
    };
    // Every CC line driven by a level with either polarity: FG_CCSEL reads the level.
    for (int line = 1; line <= 4; ++line) {
        const std::string cc = "FG_CC" + std::to_string(line), ccsel = "FG_CCSEL" + std::to_string(line - 1);
        for (int level : {kGnd, kVcc})
            for (int polarity : {kLow, kHigh})
                out.push_back({cc + " driven by " + (level == kGnd ? "GND" : "VCC") + " with polarity " +
                                   std::to_string(polarity),
                               {{cc + "_SOURCE", double(level)}, {cc + "_POLARITY", double(polarity)}},
                               {cc + "_SOURCE", cc + "_POLARITY", ccsel},
                               {{ccsel, double(level)}}});
    }
    // An inverted input, whose code not every applet's CCSEL list holds.
    out.push_back({"FG_CC2 driven by GPI 3 inverted",
                   {{"FG_CC2_SOURCE", kGpi3}, {"FG_CC2_POLARITY", kLow}},
                   {"FG_CC2_SOURCE", "FG_CC2_POLARITY", "FG_CCSEL1"},
                   {{"FG_CCSEL1", kGpi3 - 1}}});
    return out;
}

class RoundTrip : public AppletSession, public ::testing::WithParamInterface<const AppletFacts*> {
protected:
    RoundTrip() : AppletSession({.applet = GetParam()->name, .initFlags = 0}) {}

    int idOf(const std::string& name) const {
        const auto* entry = GetParam()->tables().findCatalogue(name.c_str());
        return entry == nullptr ? 0 : entry->id;
    }
    bool has(const std::vector<std::string>& names) const {
        for (const auto& n : names)
            if (idOf(n) == 0) return false;
        return true;
    }
    bool isReal(const std::string& name) const {
        for (const auto& row : GetParam()->accessRows().setters)
            if (row.name == name) return row.form == vexa::tables::ValueForm::Double;
        return false;
    }
    int setNamed(const std::string& name, double value, int port) {
        return isReal(name) ? setDouble(idOf(name), value, port) : set(idOf(name), static_cast<std::int32_t>(value), port);
    }
    double getNamed(const std::string& name, int port) {
        return isReal(name) ? getDouble(idOf(name), port) : get(idOf(name), port);
    }
    std::map<std::string, double> observe(const std::vector<std::string>& names, int port) {
        std::map<std::string, double> out;
        for (const auto& n : names) out[n] = getNamed(n, port);
        return out;
    }

    // The step's answer (false when another); a refused step writes nothing and changes
    // none of `touched`.
    bool run(const Step& step, const std::vector<std::string>& touched, int port) {
        SCOPED_TRACE(step.name + " " + std::to_string(step.value));
        const auto before = observe(touched, port);
        clearJournal();
        const int result = setNamed(step.name, step.value, port);
        EXPECT_EQ(result, step.result);
        if (result != step.result) return false;
        if (step.result == 0) return true;
        EXPECT_TRUE(journal().empty());
        EXPECT_EQ(observe(touched, port), before);
        return true;
    }

    // The values saved, loaded into a fresh object: the load answers 0, refuses no key and
    // brings back every value of `touched` on the port.
    void expectRoundTrip(const std::vector<std::string>& touched, int port) {
        const auto saved = observe(touched, port);
        const std::string path = dir.file("round.mcf");
        ASSERT_EQ(api->Fg_saveConfig(grabber->handle(), path.c_str()), 0);
        open(0);
        LogCapture log;
        log.clear();
        ASSERT_EQ(api->Fg_loadConfig(grabber->handle(), path.c_str()), 0);
        EXPECT_EQ(grabber->lastError(), 0);
        EXPECT_EQ(observe(touched, port), saved);
        for (const auto& r : log.records()) EXPECT_EQ(r.text.find("refused"), std::string::npos) << r.text;
    }

    // The value of `name` farthest from `from` (accepted) toward `to` that its setter
    // accepts, set; the values accepted between them are one run.
    std::int64_t farthestAccepted(const std::string& name, std::int64_t from, std::int64_t to, int port) {
        EXPECT_EQ(setNamed(name, double(from), port), 0) << name;
        const std::int64_t step = to < from ? -1 : 1;
        while (from != to) {
            const std::int64_t mid = from + (to - from + step) / 2;
            if (setNamed(name, double(mid), port) == 0)
                from = mid;
            else
                to = mid - step;
        }
        EXPECT_EQ(setNamed(name, double(from), port), 0);
        return from;
    }

    // Every simulator rate and size the getters report lies within its described range.
    void expectSimulatorWithinDescribed(int port) {
        for (const auto& name : kSimulator) {
            if (name == "FG_CAMERASIMULATOR_SELECT_MODE") continue;
            for (const auto& row : GetParam()->tables().descriptions)
                if (row.id == idOf(name)) {
                    const bool real = row.kind == vexa::tables::NodeKind::Double;
                    const double value = getNamed(name, port);
                    EXPECT_GE(value, real ? row.minimumReal : double(row.minimum)) << name;
                    EXPECT_LE(value, real ? row.maximumReal : double(row.maximum)) << name;
                    break;
                }
        }
    }

    TempDir dir;
};

// The area applets with a sensor height and a vantage point.
class AreaRoundTrip : public RoundTrip {};

std::vector<const AppletFacts*> appletsWith(std::vector<const char*> names) {
    std::vector<const AppletFacts*> out;
    for (const auto& a : vexa::facts::applets())
        if (std::all_of(names.begin(), names.end(), [&](const char* n) { return a.tables().findCatalogue(n) != nullptr; }))
            out.push_back(&a);
    return out;
}

}  // namespace

TEST_P(RoundTrip, EveryAcceptedCombinationComesBack) {
    int ran = 0;
    for (const Case& c : cases()) {
        std::vector<std::string> names = c.touched;
        for (const auto& s : c.steps) names.push_back(s.name);
        if (!has(names)) continue;
        for (int port = 0; port < GetParam()->ports; ++port) {
            SCOPED_TRACE(c.name + ", port " + std::to_string(port));
            open(0);
            if (!std::all_of(c.steps.begin(), c.steps.end(), [&](const Step& s) { return run(s, c.touched, port); }))
                continue;
            for (const auto& [name, value] : c.reads) EXPECT_EQ(getNamed(name, port), value) << name;
            if (c.touched == kSimulator) expectSimulatorWithinDescribed(port);
            expectRoundTrip(c.touched, port);
            ++ran;
        }
    }
    EXPECT_GT(ran, 0);
}

// The width the frame-rate mode allows at most, in whole granules: the largest width typed
// that is accepted reads back as typed (none is stored rounded up beyond the maximum).
TEST_P(RoundTrip, LargestSimulatorWidthIsAWholeGranule) {
    for (int port = 0; port < GetParam()->ports; ++port) {
        SCOPED_TRACE(port);
        open(0);
        ASSERT_EQ(setNamed("FG_CAMERASIMULATOR_SELECT_MODE", 2, port), 0);
        const std::int64_t width = farthestAccepted(
            "FG_CAMERASIMULATOR_WIDTH", static_cast<std::int64_t>(getNamed("FG_CAMERASIMULATOR_WIDTH", port)), 65536, port);
        EXPECT_EQ(getNamed("FG_CAMERASIMULATOR_WIDTH", port), double(width));
        expectRoundTrip(kSimulator, port);
    }
}

// The narrowest simulator width a select mode accepts leaves every rate within its range:
// the pixel-frequency mode at 4000 MHz, whose line rate grows as the line narrows, and the
// frame-rate mode, whose line rate is a line of the width per its clocks.
TEST_P(RoundTrip, NarrowestSimulatorWidthKeepsTheRatesInRange) {
    const std::vector<std::vector<Step>> setups = {
        {{"FG_CAMERASIMULATOR_SELECT_MODE", 0}, {"FG_CAMERASIMULATOR_PIXEL_FREQUENCY", 4000}},
        {{"FG_CAMERASIMULATOR_SELECT_MODE", 2}},
    };
    for (int port = 0; port < GetParam()->ports; ++port)
        for (const auto& setup : setups) {
            SCOPED_TRACE("port " + std::to_string(port) + ", mode " + std::to_string(setup.front().value));
            open(0);
            for (const Step& s : setup) ASSERT_EQ(setNamed(s.name, s.value, port), 0) << s.name;
            const auto start = static_cast<std::int64_t>(getNamed("FG_CAMERASIMULATOR_WIDTH", port));
            const std::int64_t width = farthestAccepted("FG_CAMERASIMULATOR_WIDTH", start, 1, port);
            EXPECT_GT(width, 1);
            expectSimulatorWithinDescribed(port);
            EXPECT_TRUE(run({"FG_CAMERASIMULATOR_WIDTH", double(width - 1), -6000}, kSimulator, port));
            expectRoundTrip(kSimulator, port);
        }
}

// Mirrored in y, each sensor size bounds the other: a size set as large as accepted leaves
// the other within its bound too, one beyond is refused, and the sizes come back.
TEST_P(AreaRoundTrip, SensorSizesKeepEachOtherWithinTheMirror) {
    const std::vector<std::string> area = {"FG_CAMERA_LINK_CAMTYPE", "FG_SENSORWIDTH", "FG_SENSORHEIGHT",
                                           "FG_VANTAGEPOINT"};
    const std::vector<std::pair<std::string, std::string>> orders = {{"FG_SENSORWIDTH", "FG_SENSORHEIGHT"},
                                                                     {"FG_SENSORHEIGHT", "FG_SENSORWIDTH"}};
    for (int port = 0; port < GetParam()->ports; ++port)
        for (const auto& [first, second] : orders) {
            SCOPED_TRACE("port " + std::to_string(port) + ", " + first + " then " + second);
            open(0);
            // The first size as large as accepted unmirrored, the mirror turned on where it fits.
            farthestAccepted(first, static_cast<std::int64_t>(getNamed(first, port)), 65535, port);
            if (setNamed("FG_VANTAGEPOINT", 2, port) != 0) continue;
            const std::int64_t other =
                farthestAccepted(second, static_cast<std::int64_t>(getNamed(second, port)), 65535, port);
            if (other < 65535) EXPECT_TRUE(run({second, double(other + 1), -6000}, area, port));
            // Both sizes set again as they read: each within the bound the other brings.
            EXPECT_EQ(setNamed(first, getNamed(first, port), port), 0) << first;
            EXPECT_EQ(setNamed(second, getNamed(second, port), port), 0) << second;
            expectRoundTrip(area, port);
        }
}

// The sensor size of an area applet against the frame buffer that an image mirrored in y
// must hold: a vantage point that mirrors y, or a camera type of wider pixels, is refused
// where the sensor in effect is beyond what it allows, and the state before comes back.
TEST_P(AreaRoundTrip, MirrorNeverLeavesTheSensorBeyondTheFrameBuffer) {
    const std::vector<std::string> area = {"FG_CAMERA_LINK_CAMTYPE", "FG_SENSORWIDTH", "FG_SENSORHEIGHT",
                                           "FG_VANTAGEPOINT"};
    const vexa::tables::SetterRow* typeRow = nullptr;
    for (const auto& row : GetParam()->accessRows().setters)
        if (std::strcmp(row.name, "FG_CAMERA_LINK_CAMTYPE") == 0) typeRow = &row;
    ASSERT_NE(typeRow, nullptr);
    int bounded = 0;
    for (int port = 0; port < GetParam()->ports; ++port) {
        SCOPED_TRACE(port);
        open(0);
        // The camera types of the applet's list; an applet of one type has none.
        std::vector<std::int32_t> types = {get(idOf("FG_CAMERA_LINK_CAMTYPE"), port)};
        if (const std::int32_t table = typeRow->valueTable[port == 0 ? 0 : 1]; table >= 0) {
            types.clear();
            for (const auto& e : GetParam()->tables().valueTables[static_cast<std::size_t>(table)].entries)
                types.push_back(e.value);
        }
        // The widest sensor, whose lines leave the frame buffer room for fewer of them; the
        // highest sensor a mirror in y allows for each camera type (from the start height,
        // which the start region fits).
        const std::int64_t widest =
            farthestAccepted("FG_SENSORWIDTH", static_cast<std::int64_t>(getNamed("FG_SENSORWIDTH", port)), 65535, port);
        const auto start = static_cast<std::int64_t>(getNamed("FG_SENSORHEIGHT", port));
        std::map<std::int32_t, std::int64_t> tallest;
        for (const auto& type : types) {
            ASSERT_EQ(setNamed("FG_VANTAGEPOINT", 0, port), 0);
            ASSERT_EQ(setNamed("FG_SENSORHEIGHT", double(start), port), 0);
            if (setNamed("FG_CAMERA_LINK_CAMTYPE", type, port) != 0) continue;
            ASSERT_EQ(setNamed("FG_VANTAGEPOINT", 2, port), 0);
            tallest[type] = farthestAccepted("FG_SENSORHEIGHT", start, 65535, port);
        }
        ASSERT_FALSE(tallest.empty());
        auto roomiest = tallest.begin(), tightest = tallest.begin();
        for (auto it = tallest.begin(); it != tallest.end(); ++it) {
            if (it->second > roomiest->second) roomiest = it;
            if (it->second < tightest->second) tightest = it;
        }
        // A frame buffer that holds every sensor (four banks) sets no bound to cross.
        if (tightest->second == 65535) continue;
        ++bounded;
        // Unmirrored, a sensor one line beyond: the mirror in y is refused.
        ASSERT_EQ(setNamed("FG_VANTAGEPOINT", 0, port), 0);
        ASSERT_EQ(setNamed("FG_CAMERA_LINK_CAMTYPE", roomiest->first, port), 0);
        if (roomiest->second < 65535) {
            ASSERT_EQ(setNamed("FG_SENSORHEIGHT", double(roomiest->second + 1), port), 0);
            EXPECT_TRUE(run({"FG_VANTAGEPOINT", 2, -6000}, area, port));
            EXPECT_TRUE(run({"FG_VANTAGEPOINT", 3, -6000}, area, port));
            EXPECT_TRUE(run({"FG_VANTAGEPOINT", 1}, area, port));
            expectRoundTrip(area, port);
            open(0);
            ASSERT_EQ(setNamed("FG_SENSORWIDTH", double(widest), port), 0);
        }
        // Mirrored at the tallest sensor of the roomiest type: a type of wider pixels is refused.
        ASSERT_EQ(setNamed("FG_CAMERA_LINK_CAMTYPE", roomiest->first, port), 0);
        ASSERT_EQ(setNamed("FG_VANTAGEPOINT", 2, port), 0);
        ASSERT_EQ(setNamed("FG_SENSORHEIGHT", double(roomiest->second), port), 0);
        if (tightest->second < roomiest->second)
            EXPECT_TRUE(run({"FG_CAMERA_LINK_CAMTYPE", double(tightest->first), -6000}, area, port));
        // The width as wide as that height leaves it (each size setter bounds its own axis).
        farthestAccepted("FG_SENSORWIDTH", 64, widest, port);
        expectRoundTrip(area, port);
    }
    // At least the dual applets' frame buffers bound a sensor.
    if (GetParam()->ports == 2) EXPECT_GT(bounded, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryApplet, RoundTrip, ::testing::ValuesIn(appletsWith({})), vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(WithSensorHeight, AreaRoundTrip,
                         ::testing::ValuesIn(appletsWith({"FG_SENSORHEIGHT", "FG_VANTAGEPOINT"})),
                         vexa::facts::AppletName());
