// What a set accepts, a configuration save and load bring back. One table of combinations
// of sets, run on every applet and port that has their parameters: the camera simulator's
// rates and sizes (the rate a select mode sets keeps within what its setter takes; the rates
// it derives read what their formulas give, beyond their described range too), a CC line
// driven by GND or VCC with either polarity or by an input its CCSEL list lacks, and the area
// sensor sizes against the frame buffer of an image mirrored in y and each other. Each
// set answers as the table says, a refused one writes nothing and changes no value it
// touches, every value the description marks writable reads within its published range and
// its setter takes what it reads, changing nothing else, and the state the accepted sets
// leave, saved and loaded into a fresh object, reads back the same on every parameter the
// case touched, with no key refused by the load. A seeded random walk over the simulator and
// sensor-size sets holds the same after every set it makes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <map>
#include <optional>
#include <random>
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
    bool atMaximum = false;  // the value is the maximum the description publishes
};

struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<std::string> touched;                        // read back after the load
    std::vector<std::pair<std::string, double>> reads = {};  // what they read after the steps
    const char* applet = nullptr;                            // only in this applet
};

const std::vector<std::string> kSimulator = {
    "FG_CAMERASIMULATOR_SELECT_MODE", "FG_CAMERASIMULATOR_WIDTH",           "FG_CAMERASIMULATOR_LINE_GAP",
    "FG_CAMERASIMULATOR_HEIGHT",      "FG_CAMERASIMULATOR_FRAME_GAP",       "FG_CAMERASIMULATOR_PIXEL_FREQUENCY",
    "FG_CAMERASIMULATOR_LINERATE",    "FG_CAMERASIMULATOR_FRAMERATE"};
const std::vector<std::string> kSensor = {"FG_CAMERA_LINK_CAMTYPE", "FG_SENSORWIDTH", "FG_SENSORHEIGHT",
                                          "FG_VANTAGEPOINT"};

std::vector<Case> cases() {
    const auto mode = [](int m) { return Step{"FG_CAMERASIMULATOR_SELECT_MODE", double(m)}; };
    const auto maximum = [](const char* name) { return Step{name, 0, 0, true}; };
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
        {"width 1 in the frame-rate mode: the line rate it derives passes 10 MHz",
         {mode(2), {"FG_CAMERASIMULATOR_WIDTH", 1}},
         kSimulator},
        {"width 1 in the pixel-frequency mode",
         {mode(0), {"FG_CAMERASIMULATOR_WIDTH", 1}},
         kSimulator},
        {"width 1 and one line at the published pixel frequency maximum",
         {mode(0), maximum("FG_CAMERASIMULATOR_PIXEL_FREQUENCY"), {"FG_CAMERASIMULATOR_HEIGHT", 1},
          {"FG_CAMERASIMULATOR_WIDTH", 1}},
         kSimulator},
        {"line rate 0.1 over one line",
         {mode(1), {"FG_CAMERASIMULATOR_HEIGHT", 1}, {"FG_CAMERASIMULATOR_LINERATE", 0.1}},
         kSimulator},
        {"line rate 0.1 over 1024 lines: the frame rate it derives falls below 0.1",
         {mode(1), {"FG_CAMERASIMULATOR_HEIGHT", 1024}, {"FG_CAMERASIMULATOR_LINERATE", 0.1}},
         kSimulator},
        {"line rate 50 over 1024 lines",
         {mode(1), {"FG_CAMERASIMULATOR_HEIGHT", 1024}, {"FG_CAMERASIMULATOR_LINERATE", 50}},
         kSimulator},
        {"line rate 0.1 over the longest frame: the lowest frame rate a getter reads",
         {mode(1), {"FG_CAMERASIMULATOR_HEIGHT", 1}, {"FG_CAMERASIMULATOR_FRAME_GAP", 65535},
          {"FG_CAMERASIMULATOR_LINERATE", 0.1}},
         kSimulator},
        {"line rate beyond its described maximum over a narrow line",
         {mode(1), {"FG_CAMERASIMULATOR_WIDTH", 8}, {"FG_CAMERASIMULATOR_LINERATE", 10000001, -6000}},
         kSimulator},
        {"back to the line-rate mode with a line rate of 0.1 over 1024 lines",
         {mode(1), {"FG_CAMERASIMULATOR_HEIGHT", 1}, {"FG_CAMERASIMULATOR_LINERATE", 0.1}, mode(2),
          {"FG_CAMERASIMULATOR_HEIGHT", 1024}, mode(1)},
         kSimulator},
        {"back to the line-rate mode over one line",
         {mode(1), {"FG_CAMERASIMULATOR_HEIGHT", 1}, {"FG_CAMERASIMULATOR_LINERATE", 0.1}, mode(2), mode(1)},
         kSimulator},
        {"to the frame-rate mode from a frame rate below 0.1: the frame rate is taken at 0.1",
         {mode(1), {"FG_CAMERASIMULATOR_HEIGHT", 1024}, {"FG_CAMERASIMULATOR_LINERATE", 0.1}, mode(2)},
         kSimulator},
        {"a frame gap set in the pixel-frequency mode, in force in the line-rate mode",
         {mode(0), {"FG_CAMERASIMULATOR_FRAME_GAP", 15472}, mode(1)},
         kSimulator,
         {{"FG_CAMERASIMULATOR_FRAME_GAP", 15472}}},
        // Where the frame rate in effect and the one requested differ by the rounding of
        // the whole clocks, the width bound of the first and the height's frame rate agree.
        {"a frame rate, then a width as wide as it allows, then the height in force",
         {mode(2), {"FG_CAMERASIMULATOR_FRAMERATE", 841.864224138}, {"FG_CAMERASIMULATOR_WIDTH", 1152},
          {"FG_CAMERASIMULATOR_HEIGHT", 1024}},
         kSimulator,
         {},
         "grab_single_full_area_bayer"},
        {"a height, then a width as wide as the frame rate allows",
         {mode(2), {"FG_CAMERASIMULATOR_HEIGHT", 14922}, {"FG_CAMERASIMULATOR_WIDTH", 3348}},
         kSimulator,
         {{"FG_CAMERASIMULATOR_HEIGHT", 14922}},
         "grab_single_base_area_gray"},
        {"mirrored in y at the widest sensor: the sensor height's maximum",
         {{"FG_SENSORWIDTH", 16384}, {"FG_VANTAGEPOINT", 2}, maximum("FG_SENSORHEIGHT")},
         kSensor,
         {{"FG_SENSORHEIGHT", 10859}},
         "grab_dual_base_area_rgb"},
    };
    // Every published size maximum of the simulator, in each select mode, and the maximum
    // of the rate each rate mode sets.
    for (int m : {0, 1, 2})
        for (const char* size : {"FG_CAMERASIMULATOR_WIDTH", "FG_CAMERASIMULATOR_LINE_GAP",
                                 "FG_CAMERASIMULATOR_HEIGHT", "FG_CAMERASIMULATOR_FRAME_GAP"})
            out.push_back({std::string("the published maximum of ") + size + " in mode " + std::to_string(m),
                           {mode(m), maximum(size)},
                           kSimulator});
    out.push_back({"the published line rate maximum", {mode(1), maximum("FG_CAMERASIMULATOR_LINERATE")}, kSimulator});
    out.push_back(
        {"the published frame rate maximum", {mode(2), maximum("FG_CAMERASIMULATOR_FRAMERATE")}, kSimulator});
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

    // The range the port's description publishes for `name`; none for a list of values.
    std::optional<std::pair<double, double>> published(const std::string& name, int port) {
        const HostParameterInfoNode* node = findNode(idOf(name), port);
        if (node == nullptr) return std::nullopt;
        switch (node->kind) {
        case VEXA_NODE_UINT32: return std::pair{double(node->value.u32.min), double(node->value.u32.max)};
        case VEXA_NODE_INT32: return std::pair{double(node->value.i32.min), double(node->value.i32.max)};
        case VEXA_NODE_DOUBLE: return std::pair{node->value.dbl.min, node->value.dbl.max};
        default: return std::nullopt;
        }
    }
    bool writable(const std::string& name, int port) { return (accessMode(idOf(name), port) & 2) != 0; }

    // The step's answer (false when another); a refused step writes nothing and changes
    // none of `touched`. A step at the published maximum sets what the description holds.
    bool run(const Step& step, const std::vector<std::string>& touched, int port) {
        const double value = step.atMaximum ? published(step.name, port).value().second : step.value;
        SCOPED_TRACE(step.name + " " + std::to_string(value));
        const auto before = observe(touched, port);
        clearJournal();
        const int result = setNamed(step.name, value, port);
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

    // Every value of `watched` that the description marks writable reads within its
    // published range, and its setter takes what it reads, changing none of `watched`.
    void expectReadingsTaken(const std::vector<std::string>& watched, int port) {
        const auto readings = observe(watched, port);
        for (const auto& name : watched) {
            if (!writable(name, port)) continue;
            const double reading = readings.at(name);
            SCOPED_TRACE(testing::Message() << name << " reads " << std::setprecision(17) << reading);
            if (const auto range = published(name, port)) {
                EXPECT_GE(reading, range->first);
                EXPECT_LE(reading, range->second);
            }
            EXPECT_EQ(setNamed(name, reading, port), 0);
            EXPECT_EQ(observe(watched, port), readings);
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
        if (!has(names) || (c.applet != nullptr && std::string(c.applet) != GetParam()->name)) continue;
        for (int port = 0; port < GetParam()->ports; ++port) {
            SCOPED_TRACE(c.name + ", port " + std::to_string(port));
            open(0);
            if (!std::all_of(c.steps.begin(), c.steps.end(), [&](const Step& s) { return run(s, c.touched, port); }))
                continue;
            for (const auto& [name, value] : c.reads) EXPECT_EQ(getNamed(name, port), value) << name;
            if (c.touched == kSimulator || c.touched == kSensor) expectReadingsTaken(c.touched, port);
            expectRoundTrip(c.touched, port);
            ++ran;
        }
    }
    EXPECT_GT(ran, 0);
}

// The width the frame-rate mode allows at most, in whole granules: the largest width typed
// that is accepted reads back as typed (none is stored rounded up beyond the maximum), and
// it is the maximum the description publishes.
TEST_P(RoundTrip, LargestSimulatorWidthIsAWholeGranule) {
    for (int port = 0; port < GetParam()->ports; ++port) {
        SCOPED_TRACE(port);
        open(0);
        ASSERT_EQ(setNamed("FG_CAMERASIMULATOR_SELECT_MODE", 2, port), 0);
        const double published = this->published("FG_CAMERASIMULATOR_WIDTH", port).value().second;
        const std::int64_t width = farthestAccepted(
            "FG_CAMERASIMULATOR_WIDTH", static_cast<std::int64_t>(getNamed("FG_CAMERASIMULATOR_WIDTH", port)), 65536, port);
        EXPECT_EQ(getNamed("FG_CAMERASIMULATOR_WIDTH", port), double(width));
        EXPECT_EQ(published, double(width));
        expectRoundTrip(kSimulator, port);
    }
}

// A seeded random walk over the sets of the simulator and, in the area applets, of the
// sensor sizes and the vantage point, each of a value the description marks writable (as a
// client that follows the description): a set of the published maximum is taken, a refused
// set changes nothing, and after every set taken each writable value reads within its
// published range and its setter takes what it reads, changing nothing else.
TEST_P(RoundTrip, RandomWalkReadsWhatItsSettersTake) {
    std::vector<std::string> watched = kSimulator;
    if (has(kSensor)) watched.insert(watched.end(), kSensor.begin() + 1, kSensor.end());
    constexpr int kSteps = 1000;
    for (int port = 0; port < GetParam()->ports; ++port) {
        open(0);
        std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(GetParam()->name)) + unsigned(port));
        std::ostringstream walk;  // the sets so far, to repeat a failure
        walk << std::setprecision(17) << "port " << port << ":";
        for (int i = 0; i < kSteps && !HasFailure(); ++i) {
            std::vector<std::string> settable;
            for (const auto& name : watched)
                if (writable(name, port)) settable.push_back(name);
            const std::string& name = settable[random() % settable.size()];
            const auto range = published(name, port);
            double value = 0;
            const unsigned kind = random() % 3;
            if (!range) {
                value = double(random() % (name == "FG_VANTAGEPOINT" ? 4 : 3));
            } else if (kind == 0) {
                value = range->second;
            } else {
                // Evenly over the range, or over its decades (from 1 where it starts at 0).
                const double low = kind == 2 ? std::log(range->first > 0 ? range->first : 1.0) : range->first;
                const double high = kind == 2 ? std::log(range->second) : range->second;
                value = std::uniform_real_distribution<double>(low, std::fmax(low, high))(random);
                if (kind == 2) value = std::exp(value);
                if (!isReal(name)) value = std::floor(value);
            }
            const auto before = observe(watched, port);
            const int result = setNamed(name, value, port);
            walk << " " << name << "=" << value << (result == 0 ? "" : " (refused)");
            SCOPED_TRACE(walk.str());
            if (range && kind == 0) EXPECT_EQ(result, 0) << "the published maximum";
            if (result != 0) {
                EXPECT_EQ(observe(watched, port), before);
                continue;
            }
            expectReadingsTaken(watched, port);
        }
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
