// A camera-simulator set that the host refuses part-way leaves the simulator as it was, in
// every applet with the simulator and on each of its ports: each simulator setter with each
// of its design writes refused in turn answers the host's code, writes back what it had
// already changed (in reverse order, to the values from before), and afterwards every
// simulator getter, the described maxima and the answer to a set just above each maximum
// are those from before the set; a configuration saved then holds the values from before.
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "AppletSession.h"
#include "TestFiles.h"

using namespace coretest;

namespace {

constexpr int kHostCode = -2067;

constexpr int kWidth = 30102, kLineGap = 30105, kPixelFrequency = 30106, kActive = 30101, kPassive = 30100;
constexpr int kHeight = 200322, kFrameGap = 200325, kSelectMode = 200328, kLineRate = 200329,
              kFrameRate = 200352;

// The applets whose rows run the simulator bodies.
std::vector<const vexa::facts::AppletFacts*> simulatorApplets() {
    std::vector<const vexa::facts::AppletFacts*> out;
    for (const auto& a : vexa::facts::applets())
        for (const auto& row : a.accessRows().setters)
            if (std::strcmp(row.body, "simulatorWidth") == 0) out.push_back(&a);
    return out;
}

// Of those, the applets that save the simulator width in their configuration files.
std::vector<const vexa::facts::AppletFacts*> simulatorAppletsSavingTheWidth() {
    std::vector<const vexa::facts::AppletFacts*> out;
    for (const auto* a : simulatorApplets())
        for (const auto& key : a->tables().configKeys)
            if (key.id == kWidth) {
                out.push_back(a);
                break;
            }
    return out;
}

struct Value {
    int id;
    bool real;
    double value;
};

struct Case {
    const char* what;
    std::vector<Value> setup;  // sets before the refused one
    Value set;
};

// Each setter, in each select mode whose writes differ (the height re-applies the frame
// rate in mode 2); every value differs from the one in effect when its case runs.
const Case kCases[] = {
    {"width", {{kSelectMode, false, 0}}, {kWidth, false, 500}},
    {"line gap", {}, {kLineGap, false, 100}},
    {"height", {}, {kHeight, false, 512}},
    {"frame gap", {}, {kFrameGap, false, 50}},
    {"pixel frequency", {}, {kPixelFrequency, true, 50.0}},
    {"select mode 1", {}, {kSelectMode, false, 1}},
    {"line rate", {}, {kLineRate, true, 1000.0}},
    {"select mode 2", {}, {kSelectMode, false, 2}},
    {"frame rate", {}, {kFrameRate, true, 5.0}},
    {"height in mode 2", {}, {kHeight, false, 700}},
    {"select mode 0", {}, {kSelectMode, false, 0}},
};

// What a failed set must leave as it was.
struct Observed {
    std::map<int, double> values;           // every simulator getter
    std::map<int, double> maxima;           // the described maxima
    std::map<int, int> aboveMaximum;        // answer to a set just above each maximum
    std::map<std::string, std::string> registers;  // the port's simulator registers
    bool operator==(const Observed&) const = default;
};

void PrintTo(const Observed& o, std::ostream* out) {
    for (const auto& [id, v] : o.values) *out << id << "=" << v << " ";
    for (const auto& [id, v] : o.maxima) *out << "max" << id << "=" << v << " ";
    for (const auto& [id, v] : o.aboveMaximum) *out << "above" << id << ":" << v << " ";
    for (const auto& [n, v] : o.registers) *out << n << "=" << v << " ";
}

class SimulatorFailedSet : public AppletSession, public ::testing::WithParamInterface<const vexa::facts::AppletFacts*> {
protected:
    SimulatorFailedSet() : AppletSession({.applet = GetParam()->name, .initFlags = 0}) {}

    int apply(const Value& v, int port) {
        return v.real ? setDouble(v.id, v.value, port) : set(v.id, static_cast<std::int32_t>(v.value), port);
    }

    // The names of the port's simulator registers in the applet's design.
    std::vector<std::string> registers(int port) {
        std::vector<std::string> out;
        for (const char* name : GetParam()->tables().designParameterNames)
            if (std::string(name).starts_with(prefix(port) + "CameraSimulator_")) out.push_back(name);
        return out;
    }

    Observed observe(int port) {
        Observed o;
        for (int id : {kWidth, kLineGap, kHeight, kFrameGap, kSelectMode, kActive, kPassive})
            o.values[id] = get(id, port);
        for (int id : {kPixelFrequency, kLineRate, kFrameRate}) o.values[id] = getDouble(id, port);
        for (int id : {kWidth, kLineGap, kHeight, kFrameGap}) {
            const HostParameterInfoNode* node = findNode(id, port);
            if (node == nullptr) continue;
            const std::int64_t max = node->kind == VEXA_NODE_INT32 ? node->value.i32.max : node->value.u32.max;
            o.maxima[id] = static_cast<double>(max);
            if (max < 0x7FFFFFFF) o.aboveMaximum[id] = set(id, static_cast<std::int32_t>(max + 1), port);
        }
        for (int id : {kLineRate, kFrameRate}) {
            const HostParameterInfoNode* node = findNode(id, port);
            if (node == nullptr) continue;
            o.maxima[id] = node->value.dbl.max;
            o.aboveMaximum[id] =
                setDouble(id, std::nextafter(node->value.dbl.max, std::numeric_limits<double>::infinity()), port);
        }
        for (const std::string& name : registers(port)) o.registers[name] = peek(name);
        return o;
    }

    void failNthWrite(int n, int code) {
        hostFunction<simhost_failNthWrite_t>("simhost_failNthWrite")(n, code);
    }

    std::string savedWidthLine(int port) {
        const std::string path = dir.file("simulator.mcf");
        EXPECT_EQ(api->Fg_saveConfig(grabber->handle(), path.c_str()), 0);
        const std::string text = readFile(path);
        const std::string section = port == 0 ? "[Port A]" : "[Port B]";
        const std::size_t at = text.find("FG_CAMERASIMULATOR_WIDTH=", text.find(section));
        return at == std::string::npos ? "" : text.substr(at, text.find(';', at) - at + 1);
    }

    TempDir dir;
};

}  // namespace

TEST_P(SimulatorFailedSet, EachRefusedWriteLeavesTheSimulatorAsItWas) {
    for (int port = 0; port < GetParam()->ports; ++port) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.what) + " port " + std::to_string(port));
            for (const Value& v : c.setup) ASSERT_EQ(apply(v, port), 0);
            int writes = 0;
            // The n-th write refused, for n = 1, 2, ... until the set has fewer writes.
            for (int n = 1;; ++n) {
                const Observed before = observe(port);
                clearJournal();
                failNthWrite(n, kHostCode);
                const int result = apply(c.set, port);
                failNthWrite(0, 0);
                if (result == 0) break;
                SCOPED_TRACE("write " + std::to_string(n) + " refused");
                ASSERT_EQ(result, kHostCode);
                writes = n;
                // The n - 1 writes that succeeded, the refused one, then the write-backs: the
                // same registers in reverse order, each with the value it held before its
                // write (the value from before the set, or an earlier write of this set).
                const std::vector<SimHostWrite> journal = journalEntries();
                ASSERT_EQ(journal.size(), static_cast<std::size_t>(2 * n - 1));
                EXPECT_EQ(journal[static_cast<std::size_t>(n - 1)].result, kHostCode);
                std::map<std::string, std::string> held = before.registers;
                std::vector<std::string> heldBefore;
                for (int k = 0; k < n - 1; ++k) {
                    const SimHostWrite& forward = journal[static_cast<std::size_t>(k)];
                    ASSERT_TRUE(held.contains(forward.name)) << forward.name;
                    heldBefore.push_back(held[forward.name]);
                    held[forward.name] = forward.value;
                }
                for (int k = 0; k < n - 1; ++k) {
                    const SimHostWrite& forward = journal[static_cast<std::size_t>(k)];
                    const SimHostWrite& back = journal[static_cast<std::size_t>(2 * n - 2 - k)];
                    EXPECT_STREQ(back.name, forward.name);
                    EXPECT_EQ(back.result, 0);
                    EXPECT_EQ(back.value, heldBefore[static_cast<std::size_t>(k)]) << forward.name;
                }
                EXPECT_EQ(observe(port), before);
            }
            EXPECT_GE(writes, 2) << "every simulator set writes several registers";
        }
    }
}

class SimulatorFailedSave : public SimulatorFailedSet {};

// The width's two writes, each refused: the width reads as before, and so does the
// configuration saved afterwards.
TEST_P(SimulatorFailedSave, RefusedWidthIsNeitherReadNorSaved) {
    for (int port = 0; port < GetParam()->ports; ++port) {
        const std::int32_t width = get(kWidth, port);
        const std::string saved = savedWidthLine(port);
        // An applet whose configuration keys do not hold the width saves no line for it.
        bool keyed = false;
        for (const auto& key : GetParam()->tables().configKeys)
            keyed = keyed || std::strcmp(key.name, "FG_CAMERASIMULATOR_WIDTH") == 0;
        EXPECT_EQ(saved, keyed ? "FG_CAMERASIMULATOR_WIDTH=" + std::to_string(width) + ";" : "");
        for (int n : {1, 2}) {
            failNthWrite(n, kHostCode);
            EXPECT_EQ(set(kWidth, 500, port), kHostCode);
            EXPECT_EQ(get(kWidth, port), width);
            EXPECT_EQ(savedWidthLine(port), saved);
        }
    }
}

// Mode 2, the height's fourth write (the second of the frame rate it re-applies) refused:
// the frame rate, the width's maximum and the answers at and above it stay.
TEST_P(SimulatorFailedSet, RefusedHeightInModeTwoKeepsFrameRateAndWidthRange) {
    for (int port = 0; port < GetParam()->ports; ++port) {
        ASSERT_EQ(set(kSelectMode, 2, port), 0);
        const std::int32_t height = get(kHeight, port);
        const double rate = getDouble(kFrameRate, port);
        const HostParameterInfoNode* node = findNode(kWidth, port);
        ASSERT_NE(node, nullptr);
        const std::int64_t max = node->kind == VEXA_NODE_INT32 ? node->value.i32.max : node->value.u32.max;
        ASSERT_EQ(set(kWidth, static_cast<std::int32_t>(max + 1), port), -6000);

        failNthWrite(4, kHostCode);
        EXPECT_EQ(set(kHeight, 512, port), kHostCode);
        EXPECT_EQ(get(kHeight, port), height);
        EXPECT_EQ(getDouble(kFrameRate, port), rate);
        const std::int64_t after = node->kind == VEXA_NODE_INT32 ? node->value.i32.max : node->value.u32.max;
        EXPECT_EQ(after, max);
        for (std::int64_t width : {max + 1, max + 1000, std::int64_t{20000}})
            if (width > max) {
                EXPECT_EQ(set(kWidth, static_cast<std::int32_t>(width), port), -6000) << width;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(WithSimulator, SimulatorFailedSet, ::testing::ValuesIn(simulatorApplets()),
                         vexa::facts::AppletName());
INSTANTIATE_TEST_SUITE_P(WithSimulator, SimulatorFailedSave, ::testing::ValuesIn(simulatorAppletsSavingTheWidth()),
                         vexa::facts::AppletName());
