// Several threads on one applet object: typed sets, gets, text gets and releases on both
// ports, while another thread saves and loads configuration files and renders the XML
// of both ports. Bounded in time; also meant to run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "AppletFacts.h"
#include "AppletHarness.h"

namespace {
using namespace coretest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPorts = 2;
constexpr int32_t kTypeInt32 = 2;
constexpr int32_t kTypeText = 22;
constexpr int kNotSupported = -2130;  // a setter or getter that has not landed yet
constexpr auto kRunTime = std::chrono::milliseconds(1500);
constexpr int kMaxRounds = 200000;    // per thread, in case the clock is very slow

// A parameter whose written values the readers check. Every value in [low, high] may be
// written by a set or a load; the start value lies in it too.
struct Checked {
    int32_t id;
    const char* name;
    int32_t low;
    int32_t high;
    int32_t step;
    const char* design;  // design parameter of port 0, or null; "{p}" stands for the port
};

const Checked kChecked[] = {
    {24040, "FG_LINE_DOWNSCALE", 1, 16, 1, "Device1_Process{p}_Trigger_Trigger_LineTrgDownscaler"},
    {24050, "FG_LINE_DOWNSCALEINIT", 1, 16, 1, "Device1_Process{p}_Trigger_Trigger_LineTrgPhase"},
    {100, "FG_WIDTH", 1024, 1024 + 4 * 15, 4, nullptr},
};
constexpr int32_t kTextId = 24108;  // FG_HAP_FILE

std::string designName(const char* pattern, int port) {
    std::string name = pattern;
    name.replace(name.find("{p}"), 3, std::to_string(port));
    return name;
}

// Collects failures from the worker threads; gtest assertions stay on the main thread.
class Failures {
public:
    void add(std::string text) {
        std::lock_guard lock(mutex_);
        if (texts_.size() < 20) texts_.push_back(std::move(text));
        ++count_;
    }
    int count() const { return count_; }
    std::string summary() const {
        std::string all;
        for (const auto& t : texts_) all += t + "\n";
        return all;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
    std::atomic<int> count_{0};
};

class StressGray : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TRACE_FANOUT_HUB_LEVEL", "7", 1);  // refusals of missing setters are logged
        ASSERT_NE(preloadHost(), nullptr);
        if (auto reset = hostFunction<simhost_reset_t>("simhost_reset")) reset();
        api = std::make_unique<AppletApi>(appletPath(vexa::facts::appletOfColour("dual_line", "gray").name));
        ASSERT_NE(api->Std_entry, nullptr);
        grabber = std::make_unique<Grabber>(*api, 0);
        ASSERT_TRUE(grabber->open()) << grabber->error();
        dir = fs::path(::testing::TempDir()) / ("stress_applet." + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        grabber.reset();
        if (!dir.empty()) fs::remove_all(dir);
    }

    // One round of typed calls on a port: set a value of every checked parameter, read
    // each back and check it is one that may have been written.
    void typedRound(int port, int round, Failures& failures) {
        VexaGrabber* h = grabber->handle();
        for (const Checked& c : kChecked) {
            const int32_t span = (c.high - c.low) / c.step + 1;
            const int32_t value = c.low + ((round * 7 + port) % span) * c.step;
            const int rc = api->Fg_setParameterWithType(h, c.id, &value, port, kTypeInt32);
            if (rc != 0 && rc != kNotSupported)
                failures.add(std::string("set ") + c.name + " = " + std::to_string(value) +
                             " answered " + std::to_string(rc));
            int32_t read = -1;
            const int got = api->Fg_getParameterWithType(h, c.id, &read, port, kTypeInt32);
            if (got != 0 && got != kNotSupported)
                failures.add(std::string("get ") + c.name + " answered " + std::to_string(got));
            if (got == 0 && (read < c.low || read > c.high || (read - c.low) % c.step != 0))
                failures.add(std::string("get ") + c.name + " read " + std::to_string(read) +
                             ", never written");
        }
        char* text = nullptr;
        const int rc = api->Fg_getParameterWithType(h, kTextId, &text, port, kTypeText);
        if (rc == 0) {
            if (text == nullptr) failures.add("text get gave a null text");
            const int freed = api->Fg_freeParameterStringWithType(h, kTextId, text, port, kTypeText);
            if (freed != 0) failures.add("text release answered " + std::to_string(freed));
        } else if (rc != kNotSupported) {
            failures.add("text get answered " + std::to_string(rc));
        }
    }

    // Saves, loads what was saved, and renders the XML of both ports.
    void persistRound(int round, Failures& failures) {
        VexaGrabber* h = grabber->handle();
        const std::string path = (dir / ("stress" + std::to_string(round % 4) + ".mcf")).string();
        const int saved = api->Fg_saveConfig(h, path.c_str());
        if (saved != 0) {
            failures.add("save answered " + std::to_string(saved));
        } else {
            const int loaded = api->Fg_loadConfig(h, path.c_str());
            if (loaded != 0) failures.add("load of a saved file answered " + std::to_string(loaded));
        }
        for (int port = 0; port < kPorts; ++port) {
            unsigned int length = 0;
            int rc = api->Fg_getParameterInfoXML(h, port, nullptr, &length);
            std::string doc(length, '\0');
            if (rc == 0) rc = api->Fg_getParameterInfoXML(h, port, doc.data(), &length);
            if (rc != 0) failures.add("XML of port " + std::to_string(port) + " answered " +
                                      std::to_string(rc));
            else if (doc.rfind("<?xml", 0) != 0) failures.add("XML does not begin with <?xml");
        }
    }

    std::unique_ptr<AppletApi> api;
    std::unique_ptr<Grabber> grabber;
    fs::path dir;
};

TEST_F(StressGray, ConcurrentTypedCallsSavesLoadsAndXmlKeepWrittenValues) {
    Failures failures;
    std::atomic<int> typedRounds{0};
    std::atomic<int> persistRounds{0};
    const auto deadline = Clock::now() + kRunTime;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kMaxRounds && Clock::now() < deadline; ++round) {
                typedRound(t % kPorts, round + t, failures);
                typedRounds.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    threads.emplace_back([&] {
        for (int round = 0; round < kMaxRounds && Clock::now() < deadline; ++round) {
            persistRound(round, failures);
            persistRounds.fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(failures.count(), 0) << failures.summary();
    EXPECT_GT(typedRounds.load(), 0);
    EXPECT_GT(persistRounds.load(), 0);

    // Quiet now: the value each port shows is the one its design holds.
    auto peek = hostFunction<simhost_peekValue_t>("simhost_peekValue");
    ASSERT_NE(peek, nullptr);
    for (const Checked& c : kChecked) {
        if (c.design == nullptr) continue;
        for (int port = 0; port < kPorts; ++port) {
            int32_t value = -1;
            ASSERT_EQ(api->Fg_getParameterWithType(grabber->handle(), c.id, &value, port, kTypeInt32), 0);
            const char* design = peek(designName(c.design, port).c_str());
            ASSERT_NE(design, nullptr) << c.name;
            EXPECT_EQ(std::to_string(value), design) << c.name << " port " << port;
        }
    }
}

}  // namespace
