// The camera simulator's frame rate in its frame-rate mode, in one applet of every family
// with the simulator: a configuration saved in that mode loads into a fresh object with
// the frame rate it was saved with (at most what the frame allows), while a switch to the
// mode made by the application keeps the frame rate the simulator ran at, not the one last
// requested. In every mode a load brings the saved simulator geometry into effect.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "AppletSession.h"
#include "TestFiles.h"

using namespace coretest;

namespace {

constexpr int kWidth = 30102, kLineGap = 30105, kPixelFrequency = 30106;
constexpr int kHeight = 200322, kFrameGap = 200325, kSelectMode = 200328, kLineRate = 200329,
              kFrameRate = 200352;

// The first applet of each family whose rows run the simulator bodies.
std::vector<const vexa::facts::AppletFacts*> oneSimulatorAppletPerFamily() {
    std::vector<const vexa::facts::AppletFacts*> out;
    std::set<std::string> families;
    for (const auto& a : vexa::facts::applets())
        for (const auto& row : a.accessRows().setters)
            if (std::strcmp(row.body, "simulatorSelectMode") == 0 && families.insert(a.family).second) {
                out.push_back(&a);
                break;
            }
    return out;
}

// Every simulator value a load brings back, as the getters answer it.
struct Simulator {
    std::vector<std::int32_t> integers;
    std::vector<double> rates;
    bool operator==(const Simulator&) const = default;
};

void PrintTo(const Simulator& s, std::ostream* out) {
    for (std::int32_t v : s.integers) *out << v << " ";
    for (double v : s.rates) *out << v << " ";
}

class SimulatorFrameRate : public AppletSession,
                           public ::testing::WithParamInterface<const vexa::facts::AppletFacts*> {
protected:
    SimulatorFrameRate() : AppletSession({.applet = GetParam()->name, .initFlags = 0}) {}

    int ports() const { return GetParam()->ports; }

    Simulator observe(int port) {
        Simulator s;
        for (int id : {kSelectMode, kWidth, kLineGap, kHeight, kFrameGap}) s.integers.push_back(get(id, port));
        for (int id : {kPixelFrequency, kLineRate, kFrameRate}) s.rates.push_back(getDouble(id, port));
        return s;
    }

    std::string save() {
        const std::string path = dir.file("simulator.mcf");
        EXPECT_EQ(api->Fg_saveConfig(grabber->handle(), path.c_str()), 0);
        return path;
    }

    // Opens a fresh object (start-up defaults applied) and loads the file into it.
    void loadIntoFreshObject(const std::string& path) {
        open(0);
        ASSERT_EQ(api->Fg_loadConfig(grabber->handle(), path.c_str()), 0);
        EXPECT_EQ(grabber->lastError(), 0);
    }

    TempDir dir;
};

// A frame rate of its own on each port; every simulator value, the frame rate included,
// reads back alike after the load.
TEST_P(SimulatorFrameRate, LoadBringsTheSavedFrameRateIntoEffect) {
    const double rates[] = {5.0, 2.5};
    std::vector<Simulator> saved;
    for (int port = 0; port < ports(); ++port) {
        ASSERT_EQ(set(kSelectMode, 2, port), 0);
        ASSERT_EQ(setDouble(kFrameRate, rates[port], port), 0);
        saved.push_back(observe(port));
        // Within the rounding of the line period to whole clocks; not the start rate.
        EXPECT_NEAR(saved.back().rates[2], rates[port], rates[port] * 1e-3);
    }
    loadIntoFreshObject(save());
    for (int port = 0; port < ports(); ++port) EXPECT_EQ(observe(port), saved[port]) << "port " << port;
}

// Width and height of their own on each port (and the gaps in the pixel-frequency mode): in every select mode
// they read back alike after the load (the simulator width, which the load only stores, is
// brought into effect with the rest instead of keeping the fresh object's width).
TEST_P(SimulatorFrameRate, LoadBringsTheSavedGeometryIntoEffectInEveryMode) {
    for (int mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        open(0);
        std::vector<Simulator> saved;
        for (int port = 0; port < ports(); ++port) {
            ASSERT_EQ(set(kSelectMode, mode, port), 0);
            ASSERT_EQ(set(kWidth, 1500 + 96 * port, port), 0);
            ASSERT_EQ(set(kHeight, 600 + 48 * port, port), 0);
            if (mode == 0) {
                ASSERT_EQ(set(kLineGap, 16, port), 0);
                ASSERT_EQ(set(kFrameGap, 8, port), 0);
            }
            saved.push_back(observe(port));
            EXPECT_GE(saved.back().integers[1], 1500 + 96 * port);  // the width, to the applet's granule
        }
        const std::string path = save();
        // The board keeps its registers from object to object, and a new object takes the
        // simulator width from the design: leave another one there.
        for (int port = 0; port < ports(); ++port) ASSERT_EQ(set(kWidth, 1100, port), 0);
        loadIntoFreshObject(path);
        for (int port = 0; port < ports(); ++port) EXPECT_EQ(observe(port), saved[port]) << "port " << port;
    }
}

// A file whose frame rate the frame cannot reach (1 MHz, within the range the load takes a
// frame rate in): the load brings in the highest rate the frame allows, as it does with a
// line rate above the line's.
TEST_P(SimulatorFrameRate, LoadLowersAFrameRateTheFrameCannotReach) {
    for (int port = 0; port < ports(); ++port) ASSERT_EQ(set(kSelectMode, 2, port), 0);
    std::string text = readFile(save());
    for (const char* section : {"[Port A]", "[Port B]"}) {
        const std::size_t from = text.find(section);
        if (from == std::string::npos) continue;
        const std::string key = "FG_CAMERASIMULATOR_FRAMERATE=";
        const std::size_t at = text.find(key, from) + key.size();
        text.replace(at, text.find(';', at) - at, "1000000.0");
    }
    const std::string edited = dir.file("edited.mcf");
    writeFile(edited, text);
    loadIntoFreshObject(edited);
    for (int port = 0; port < ports(); ++port) {
        SCOPED_TRACE("port " + std::to_string(port));
        EXPECT_EQ(get(kSelectMode, port), 2);
        // At the top of what the frame allows (within the rounding to whole clocks): a
        // rate 1 % higher is refused, one 1 % lower taken.
        const double loaded = getDouble(kFrameRate, port);
        EXPECT_LT(loaded, 1000000.0 / 2);
        EXPECT_EQ(setDouble(kFrameRate, loaded * 1.01, port), -6000);
        EXPECT_EQ(setDouble(kFrameRate, loaded * 0.99, port), 0);
    }
}

// Requested 5 Hz in the frame-rate mode, then run by line rate: switched back, the
// simulator keeps the frame rate of the line rate, and a save and load keeps that one.
TEST_P(SimulatorFrameRate, SwitchToFrameRateModeKeepsTheRunningRateNotTheRequestedOne) {
    std::vector<Simulator> switched;
    for (int port = 0; port < ports(); ++port) {
        SCOPED_TRACE("port " + std::to_string(port));
        ASSERT_EQ(set(kSelectMode, 2, port), 0);
        ASSERT_EQ(setDouble(kFrameRate, 5.0, port), 0);
        ASSERT_EQ(set(kSelectMode, 1, port), 0);
        ASSERT_EQ(setDouble(kLineRate, 20000.0, port), 0);
        const double running = getDouble(kFrameRate, port);
        ASSERT_GT(std::fabs(running - 5.0), 1.0);
        ASSERT_EQ(set(kSelectMode, 2, port), 0);
        EXPECT_NEAR(getDouble(kFrameRate, port), running, running * 1e-3);
        switched.push_back(observe(port));
    }
    loadIntoFreshObject(save());
    for (int port = 0; port < ports(); ++port) EXPECT_EQ(observe(port), switched[port]) << "port " << port;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(WithSimulator, SimulatorFrameRate, ::testing::ValuesIn(oneSimulatorAppletPerFamily()),
                         vexa::facts::AppletName());
